// A driver of the raster program's windows for the tests that run the
// program as a whole process: a small library that the test preloads into
// the program (LD_PRELOAD). When the application object is made it reads
// the steps of the file that ZEVRASTER_DRIVE names, one a line, and runs
// them in turn on the program's windows as a user would, each once the
// windows it needs are shown:
//   wait NAME            a shown widget or an item of that object name
//   waittitle TEXT       a shown window whose title begins with TEXT
//   waiteditor TEXT      an editor window whose title begins with TEXT
//   click NAME           chooses the item or presses the button NAME
//   rclick NAME          a right-button click on the widget NAME
//   file PATH            the shown file dialog takes PATH and is confirmed
//   answer TEXT[|TEXT]   the shown message box's button TEXT (without "&")
//   enter NAME           the Return key in the edit field NAME
//   set NAME TEXT        the text of an edit field or combo box
//   check NAME 0|1       a check box or radio button
//   select NAME TEXT     the item TEXT of a list or combo box
//   report FILE          what is shown (windows, menus, buttons, editors)
//   stamp FILE           the clock's milliseconds since 1970, once the
//                        events before it (the paints) are handled
//   grab NAME FILE       a picture of the window NAME
//   close NAME           closes the window NAME
// A step that finds nothing to act on is tried again on the next round; a
// step tried for more than a bounded number of rounds ends the program
// with exit code 3 and writes "failed at <line>: <step>" into the file
// that ZEVRASTER_DRIVE_LOG names.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QSpinBox>
#include <QTextStream>
#include <QTimer>
#include <QToolButton>
#include <QWidget>
#include <functional>

namespace {

// Rounds of 10 ms and more that a step may wait for its window.
constexpr int kRoundsPerStep = 30000;

class TProgramDriver : public QObject {
 public:
  explicit TProgramDriver(QStringList steps, QString log)
      : steps_(std::move(steps)), log_(std::move(log)) {
    timer_.setInterval(10);
    connect(&timer_, &QTimer::timeout, this, [this] { Round(); });
    timer_.start();
  }

 private:
  static QWidget* ShownWidget(const QString& name) {
    for (QWidget* top : QApplication::topLevelWidgets()) {
      if (!top->isVisible()) continue;
      if (top->objectName() == name) return top;
      for (QWidget* child : top->findChildren<QWidget*>(name))
        if (child->isVisible()) return child;
    }
    return nullptr;
  }

  static QAction* ShownAction(const QString& name) {
    for (QWidget* top : QApplication::topLevelWidgets()) {
      if (!top->isVisible()) continue;
      for (QAction* action : top->findChildren<QAction*>(name))
        if (action->isEnabled()) return action;
    }
    return nullptr;
  }

  template <class T>
  static T* ShownTop() {
    for (QWidget* top : QApplication::topLevelWidgets())
      if (auto* t = qobject_cast<T*>(top); t && t->isVisible()) return t;
    return nullptr;
  }

  void Log(const QString& text) {
    if (log_.isEmpty()) return;
    QFile file(log_);
    if (!file.open(QIODevice::Append | QIODevice::Text)) return;
    QTextStream(&file) << text << '\n';
  }

  // Runs an action after this round, so that a modal window it opens
  // leaves the driver's rounds going. Until it is done the next step waits,
  // unless the action waits for a modal window itself.
  void Later(std::function<void()> run) {
    ++running_;
    QTimer::singleShot(0, qApp, [this, run = std::move(run)] {
      run();
      --running_;
    });
  }

  void Report(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) return;
    QTextStream out(&file);
    for (QWidget* top : QApplication::topLevelWidgets()) {
      if (!top->isVisible()) continue;
      out << "window " << top->objectName() << ' ' << top->metaObject()->className() << ' '
          << (top->isMaximized() ? "maximised" : "normal") << ' ' << top->windowTitle() << '\n';
      for (QMenuBar* bar : top->findChildren<QMenuBar*>())
        for (QAction* menu : bar->actions())
          if (menu->isVisible()) out << "menu " << top->objectName() << ' ' << menu->text() << '\n';
      for (QToolButton* button : top->findChildren<QToolButton*>())
        if (button->isVisible() && !button->objectName().isEmpty())
          out << "button " << button->objectName() << ' ' << (button->isChecked() ? 1 : 0) << '\n';
      for (QMdiArea* area : top->findChildren<QMdiArea*>())
        for (QMdiSubWindow* child : area->subWindowList())
          out << "editor " << child->windowTitle() << '\n';
      for (QLabel* label : top->findChildren<QLabel*>())
        if (label->isVisible() && label->objectName().startsWith(QLatin1String("Label")))
          out << "label " << label->objectName() << ' ' << label->text() << '\n';
      // The rows of the shown lists.
      for (QAbstractItemView* view : top->findChildren<QAbstractItemView*>()) {
        if (!view->isVisible() || view->objectName().isEmpty() || !view->model()) continue;
        const QAbstractItemModel* model = view->model();
        for (int row = 0; row < model->rowCount(view->rootIndex()) && row < 200; ++row)
          out << "row " << view->objectName() << ' '
              << model->index(row, 0, view->rootIndex()).data().toString() << '\n';
      }
    }
  }

  // True when the step was done.
  bool Step(const QString& line) {
    const QString verb = line.section(QLatin1Char(' '), 0, 0);
    const QString first = line.section(QLatin1Char(' '), 1, 1);
    const QString rest = line.section(QLatin1Char(' '), 2);
    const QString all = line.section(QLatin1Char(' '), 1);
    if (verb == QLatin1String("wait")) return ShownWidget(first) || ShownAction(first);
    if (verb == QLatin1String("waiteditor")) {
      for (QWidget* top : QApplication::topLevelWidgets())
        for (QMdiArea* area : top->findChildren<QMdiArea*>())
          for (QMdiSubWindow* child : area->subWindowList())
            if (child->isVisible() && child->windowTitle().startsWith(all)) return true;
      return false;
    }
    if (verb == QLatin1String("waittitle")) {
      for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible() && top->windowTitle().startsWith(all)) return true;
      return false;
    }
    if (verb == QLatin1String("click")) {
      if (QWidget* w = ShownWidget(first)) {
        if (auto* button = qobject_cast<QAbstractButton*>(w)) {
          // A window that a running task disabled takes no clicks yet.
          if (!button->isEnabled()) return false;
          QPointer<QAbstractButton> b(button);
          Later([b] {
            if (b) b->click();
          });
          return true;
        }
      }
      if (QAction* action = ShownAction(first)) {
        QPointer<QAction> a(action);
        Later([a] {
          if (a) a->trigger();
        });
        return true;
      }
      return false;
    }
    if (verb == QLatin1String("rclick")) {
      QWidget* w = ShownWidget(first);
      if (!w) return false;
      QPointer<QWidget> target(w);
      Later([target] {
        if (!target) return;
        const QPointF local(target->width() / 2.0, target->height() / 2.0);
        const QPointF global = target->mapToGlobal(local);
        QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::RightButton, Qt::RightButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(target, &press);
        if (!target) return;
        QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::RightButton,
                            Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &release);
      });
      return true;
    }
    if (verb == QLatin1String("file")) {
      QFileDialog* dialog = ShownTop<QFileDialog>();
      if (!dialog) return false;
      dialog->selectFile(all);
      if (auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
        edit->setText(all);
      static_cast<QDialog*>(dialog)->accept();
      return true;
    }
    if (verb == QLatin1String("answer")) {
      QMessageBox* box = ShownTop<QMessageBox>();
      if (!box) return false;
      const QStringList texts = all.split(QLatin1Char('|'));
      for (QAbstractButton* button : box->buttons()) {
        if (texts.contains(button->text().remove(QLatin1Char('&')))) {
          QPointer<QAbstractButton> b(button);
          Later([b] {
            if (b) b->click();
          });
          return true;
        }
      }
      return false;
    }
    if (verb == QLatin1String("set")) {
      QWidget* w = ShownWidget(first);
      if (auto* edit = qobject_cast<QLineEdit*>(w)) {
        edit->setText(rest);
        return true;
      }
      if (auto* combo = qobject_cast<QComboBox*>(w)) {
        if (combo->isEditable())
          combo->setEditText(rest);
        else
          combo->setCurrentText(rest);
        return true;
      }
      if (auto* spin = qobject_cast<QSpinBox*>(w)) {
        spin->setValue(rest.toInt());
        return true;
      }
      return false;
    }
    if (verb == QLatin1String("enter")) {
      QWidget* w = ShownWidget(first);
      if (!w) return false;
      QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
      QCoreApplication::sendEvent(w, &press);
      QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
      QCoreApplication::sendEvent(w, &release);
      return true;
    }
    if (verb == QLatin1String("check")) {
      auto* button = qobject_cast<QAbstractButton*>(ShownWidget(first));
      if (!button) return false;
      button->setChecked(rest == QLatin1String("1"));
      return true;
    }
    if (verb == QLatin1String("select")) {
      QWidget* w = ShownWidget(first);
      if (auto* list = qobject_cast<QListWidget*>(w)) {
        const QList<QListWidgetItem*> found = list->findItems(rest, Qt::MatchExactly);
        if (found.isEmpty()) return false;
        list->setCurrentItem(found.front());
        found.front()->setSelected(true);
        return true;
      }
      if (auto* combo = qobject_cast<QComboBox*>(w)) {
        const int index = combo->findText(rest);
        if (index < 0) return false;
        combo->setCurrentIndex(index);
        return true;
      }
      return false;
    }
    if (verb == QLatin1String("report")) {
      Report(all);
      return true;
    }
    if (verb == QLatin1String("stamp")) {
      Later([all] {
        QFile file(all);
        if (file.open(QIODevice::Append | QIODevice::Text))
          QTextStream(&file) << QDateTime::currentMSecsSinceEpoch() << '\n';
      });
      return true;
    }
    if (verb == QLatin1String("grab")) {
      QWidget* w = ShownWidget(first);
      if (!w) return false;
      w->window()->grab().save(rest);
      return true;
    }
    if (verb == QLatin1String("close")) {
      QWidget* w = ShownWidget(first);
      if (!w) return false;
      QPointer<QWidget> window(w->window());
      Later([window] {
        if (window) window->close();
      });
      return true;
    }
    Log(QStringLiteral("unknown step: ") + line);
    return true;
  }

  void Round() {
    if (next_ >= steps_.size()) {
      timer_.stop();
      return;
    }
    const QString line = steps_[next_].trimmed();
    // A running action (a file read, a batch) is waited for however long
    // it takes.
    if (running_ > 0 && !QApplication::activeModalWidget()) return;
    if (line.isEmpty() || line.startsWith(QLatin1Char('#')) || Step(line)) {
      ++next_;
      rounds_ = 0;
      return;
    }
    if (++rounds_ > kRoundsPerStep) {
      Log(QStringLiteral("failed at %1: %2").arg(next_ + 1).arg(line));
      timer_.stop();
      QCoreApplication::exit(3);
    }
  }

  QStringList steps_;
  QString log_;
  QTimer timer_;
  qsizetype next_ = 0;
  int rounds_ = 0;
  int running_ = 0;
};

void StartDriver() {
  const QString path = qEnvironmentVariable("ZEVRASTER_DRIVE");
  if (path.isEmpty()) return;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return;
  const QStringList steps = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
  auto* driver = new TProgramDriver(steps, qEnvironmentVariable("ZEVRASTER_DRIVE_LOG"));
  driver->setParent(QCoreApplication::instance());
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(StartDriver)
