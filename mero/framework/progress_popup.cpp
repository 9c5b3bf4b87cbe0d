/*
 * Shows the progress of a long operation in a Qt window and lets the user cancel it while the
 * operation keeps running. SetPos, SetText, ShowIfHidden and PumpMessages handle waiting events,
 * so the window can be closed in the middle of them; code that goes on to use the window asks
 * HasWindow() again. Label, bar and button belong to the window, and their plain pointers count
 * only while HasWindow() is true. A cancel sets a flag and hides the window; the operation has to
 * poll IsCancelled() and stop by itself.
 */
#include "mero/framework/progress_popup.h"

#include "mero/services/process_utils.h"
#include "platform/registry/profile.h"
#include "platform/ui/prompt.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QWidget>

#include <cmath>
#include <utility>

namespace {

constexpr const char* kSection = "Settings";
constexpr int kWidth = 390;
constexpr int kHeight = 130;
// The 3-D edge of the window frame, in pixels.
constexpr int kEdge = 2;

// Held in a QPointer, so the main window reads as null once it is destroyed and later popups and
// cancels do not touch it.
QPointer<QWidget>& MainWindow() {
  static QPointer<QWidget> window;
  return window;
}

// Catches Escape and a release on the cancel button while the popup
// handles events, as the popup looks at the waiting messages before they
// are dispatched.
class CancelFilter : public QObject {
 public:
  CancelFilter(bool escape, QWidget* button) : m_bEscape(escape), m_pButton(button) {}
  bool cancel = false;

 protected:
  // An application filter sees the events of many objects, so a click is compared in global
  // coordinates and not by the watched object. Returning true consumes the event; after the first
  // hit the rest pass through. m_pButton is null outside the modal state, where the button's own
  // clicked signal does the work, and becomes null by itself if the window dies during the pump.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (cancel) return false;
    if (m_bEscape && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
      cancel = true;
      return true;
    }
    if (m_pButton && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
      const QPoint global = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
      const QRect rect(m_pButton->mapToGlobal(QPoint(0, 0)), m_pButton->size());
      if (rect.contains(global)) {
        cancel = true;
        return true;
      }
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  bool m_bEscape;
  QPointer<QWidget> m_pButton;
};

}  // namespace

// The popup's window: closing it by the system destroys it.
class CProgressPopup::Window : public QWidget {
 public:
  Window(CProgressPopup* owner, QWidget* parent)
      : QWidget(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint |
                            Qt::WindowTitleHint),
        m_pOwner(owner) {
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_ShowWithoutActivating);
  }
  void Detach() { m_pOwner = nullptr; }

 protected:
  void closeEvent(QCloseEvent* event) override {
    QWidget::closeEvent(event);
    if (m_pOwner && event->isAccepted()) {
      // Closed by the system: the window is gone for the popup at once
      // (it is deleted later).
      CProgressPopup* owner = std::exchange(m_pOwner, nullptr);
      // StorePosition needs the window that WindowGone forgets, so the order matters. m_pOwner is
      // already null here, and a second close event reports nothing.
      owner->StorePosition();
      owner->WindowGone();
    }
  }

 private:
  CProgressPopup* m_pOwner;
};

CProgressPopup::CProgressPopup() : m_pClock(&SystemTickClock()) {}

CProgressPopup::CProgressPopup(QWidget* parent, const QString& title, BOOL smooth,
                               const ITickClock* clock)
    : m_pClock(clock ? clock : &SystemTickClock()) {
  Create(parent, title, smooth);
}

CProgressPopup::~CProgressPopup() {
  Destroy();
}

void CProgressPopup::SetMainWindow(QWidget* window) {
  MainWindow() = window;
}
QWidget* CProgressPopup::GetMainWindow() {
  return MainWindow().data();
}

// Answers FALSE when there is a window already or when the application object is missing or not a
// QApplication; the popup then stays windowless. The window is laid out and placed before it is
// shown, so it does not jump on the screen.
BOOL CProgressPopup::Create(QWidget* parent, const QString& title, BOOL smooth) {
  if (HasWindow() || !qobject_cast<QApplication*>(QCoreApplication::instance())) return FALSE;
  m_strTitle = title;
  if (!parent) parent = GetMainWindow();
  auto* window = new Window(this, parent);
  m_pWindow = window;
  window->setWindowTitle(m_strTitle);
  window->resize(kWidth, kHeight);
  window->setAutoFillBackground(true);
  window->setFont(ui::MessageBoxFont());

  m_pText = new QLabel(window);
  m_pText->setObjectName(QStringLiteral("%1").arg(kTextId));
  // Plain text, so a message with characters such as < appears as written and is not read as
  // markup.
  m_pText->setTextFormat(Qt::PlainText);
  m_pText->setWordWrap(false);
  m_pText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  m_pBar = new QProgressBar(window);
  m_pBar->setObjectName(QStringLiteral("%1").arg(kBarId));
  m_pBar->setTextVisible(false);
  m_pBar->setRange(m_nLower, m_nUpper);
  m_pBar->setValue(m_nLower);
  // A smooth bar is one filled area; the other draws chunks (the style
  // decides how they look).
  m_pBar->setProperty("smooth", smooth ? true : false);
  m_pButton = new QPushButton(m_strCancelText, window);
  m_pButton->setObjectName(QStringLiteral("%1").arg(kCancelId));
  m_pButton->setAutoDefault(false);
  QObject::connect(m_pButton, &QPushButton::clicked, window, [this] { OnCancel(); });

  ApplyLayout(m_nTextLines, kWidth);
  PlaceWindow();
  ShowIfHidden();
  return TRUE;
}

// Works down from the text box. With width 390, a text height of 60 and a button of 80 by 20, the
// text covers x 10 to 399 and y 10 to 69, the button x 320 to 399 and y 80 to 99, the bar x 10 to
// 309 and y 82 to 97, and the client area is 410 by 110. The + 1 terms are there because
// QRect::right() and bottom() name the last pixel inside.
CProgressPopup::Layout CProgressPopup::ComputeLayout(int lines, int width) const {
  const int m = 10;
  const QFont font = m_pWindow ? m_pWindow->font() : ui::MessageBoxFont();
  const QFontMetrics metrics(font);
  QString sample = QStringLiteral("M");
  for (int i = 1; i < lines; ++i) sample += QStringLiteral("\nM");
  const int textHeight = metrics.boundingRect(QRect(0, 0, 10000, 10000), 0, sample).height();
  Layout layout;
  layout.text = QRect(m, m, width, textHeight);
  const QSize extent = metrics.size(Qt::TextSingleLine, m_strCancelText + QStringLiteral("  "));
  const QSize buttonSize(extent.width() + 4 * kEdge, extent.height() + 3 * kEdge);
  layout.button =
      QRect(QPoint(layout.text.right() + 1 - buttonSize.width(), layout.text.bottom() + 1 + m),
            buttonSize);
  layout.bar = QRect(QPoint(layout.text.left(), layout.button.top() + kEdge),
                     QPoint(layout.button.left() - m - 1, layout.button.bottom() - kEdge));
  layout.client = QSize(width + 2 * m, textHeight + m + buttonSize.height() + 2 * m);
  return layout;
}

void CProgressPopup::ApplyLayout(int lines, int width) {
  if (!HasWindow()) return;
  const Layout layout = ComputeLayout(lines, width);
  m_pWindow->setFixedSize(layout.client);
  m_pText->setGeometry(layout.text);
  m_pBar->setGeometry(layout.bar);
  m_pButton->setGeometry(layout.button);
}

void CProgressPopup::PlaceWindow() {
  QScreen* screen = m_pWindow->screen() ? m_pWindow->screen() : QGuiApplication::primaryScreen();
  const QRect area = screen ? screen->geometry() : QRect(0, 0, 800, 600);
  const QSize frame = m_pWindow->frameGeometry().size();
  const QPoint centre(area.left() + (area.width() - frame.width()) / 2,
                      area.top() + (area.height() - frame.height()) / 2);
  if (!m_bPersistentPosition) {
    m_pWindow->move(centre);
    return;
  }
  // A missing value reads as -1 and centres the popup, as does a negative one or one past the
  // screen's size: with a width of 1920, x = 1919 is used and 1920 is not.
  const int x = GetProfileInt(kSection, "X", -1);
  const int y = GetProfileInt(kSection, "Y", -1);
  if (x < 0 || y < 0 || x >= area.width() || y >= area.height()) {
    m_pWindow->move(centre);
  } else {
    m_pWindow->move(x, y);
  }
}

void CProgressPopup::StorePosition() {
  if (!m_bPersistentPosition || !HasWindow()) return;
  const QPoint pos = m_pWindow->pos();
  WriteProfileInt(kSection, "X", pos.x());
  WriteProfileInt(kSection, "Y", pos.y());
}

// Follows a close by the system. The parent that GoModal disabled is enabled again here, or it
// would stay locked. The window is only forgotten, since WA_DeleteOnClose deletes it.
void CProgressPopup::WindowGone() {
  if (m_bModal) {
    m_bModal = 0;
    if (m_pDisabledWindow) m_pDisabledWindow->setEnabled(true);
    m_pDisabledWindow = nullptr;
  }
  m_pWindow = nullptr;
  m_pText = nullptr;
  m_pBar = nullptr;
  m_pButton = nullptr;
}

void CProgressPopup::Destroy() {
  if (!HasWindow()) return;
  StorePosition();
  if (m_bModal) {
    m_bModal = 0;
    if (m_pDisabledWindow) m_pDisabledWindow->setEnabled(true);
    m_pDisabledWindow = nullptr;
  }
  // Here the popup deletes the window itself. Detach and the emptied m_pWindow come first, so that
  // nothing happening during the deletion finds its way back to the popup.
  auto* window = static_cast<Window*>(m_pWindow.data());
  window->Detach();
  m_pWindow = nullptr;
  delete window;
  m_pText = nullptr;
  m_pBar = nullptr;
  m_pButton = nullptr;
}

void CProgressPopup::SetRange(int lower, int upper, int step) {
  if (!HasWindow()) return;
  // A reversed range such as 7..3 becomes 7..7 for the bar but is kept as given in m_nLower and
  // m_nUpper, which makes SetPos show 0 percent.
  m_pBar->setRange(lower, upper > lower ? upper : lower);
  m_nLower = lower;
  m_nUpper = upper;
  m_nStep = step;
}

int CProgressPopup::SetPos(int position) {
  // The position is stored on every call, even without a window; only the display is held back.
  // The ticks are unsigned, so their difference stays right when the counter wraps round.
  const int previous = std::exchange(m_nPos, position);
  const DWORD now = m_pClock->GetTick();
  if (now - m_nLastPosRefresh < kRefreshInterval) return previous;
  // Stamped before the pump, so that a SetPos called by one of the events handled there returns
  // early and does not pump again.
  m_nLastPosRefresh = now;
  PumpWaitingMessages();
  if (!HasWindow()) return previous;
  ShowIfHidden();
  if (!HasWindow()) return previous;
  int percent = 0;
  if (m_nUpper > m_nLower) {
    // Adding 0.5 before the cut rounds to the nearest percent: 1 of 200 gives 0.5 + 0.5 = 1, and 2
    // of 3 gives 66.67 + 0.5, cut to 67.
    percent = static_cast<int>(static_cast<double>(m_nPos - m_nLower) * 100.0 /
                                   static_cast<double>(m_nUpper - m_nLower) +
                               0.5);
  }
  if (percent != m_nLastPercent) {
    m_nLastPercent = percent;
    m_pWindow->setWindowTitle(QStringLiteral("%1 [%2%]").arg(m_strTitle).arg(percent));
  }
  m_pBar->setValue(qBound(m_pBar->minimum(), m_nPos, m_pBar->maximum()));
  return previous;
}

int CProgressPopup::StepIt() {
  return OffsetPos(m_nStep);
}

int CProgressPopup::OffsetPos(int delta) {
  // Unlike SetPos, a step without a window leaves the position where it was.
  if (!HasWindow()) return m_nPos;
  ShowIfHidden();
  return SetPos(m_nPos + delta);
}

int CProgressPopup::SetStep(int step) {
  return std::exchange(m_nStep, step);
}

void CProgressPopup::SetText(const QString& text) {
  const DWORD now = m_pClock->GetTick();
  // Text that comes too soon is dropped, not kept for later. The interval must be exceeded: at
  // exactly 333 ms a text is still refused, while SetPos refreshes.
  if (now - m_nLastTextRefresh <= kRefreshInterval || !HasWindow()) return;
  m_pText->setText(text);
  m_pText->repaint();
  PumpWaitingMessages();
  m_nLastTextRefresh = now;
}

void CProgressPopup::ShowIfHidden() {
  if (!HasWindow() || m_pWindow->isVisible()) return;
  m_pWindow->show();
  PumpWaitingMessages();
  if (HasWindow()) m_pWindow->repaint();
}

void CProgressPopup::Hide() {
  if (HasWindow() && m_pWindow->isVisible()) m_pWindow->hide();
}

void CProgressPopup::Clear() {
  if (HasWindow()) m_pText->setText(QString());
  // May pump events and bring a hidden popup back. The cancel flag is reset only afterwards, so a
  // cancel handled during that pump is dropped as well.
  SetPos(0);
  m_bCancelled = 0;
  m_nPos = 0;
  if (HasWindow()) m_pWindow->repaint();
}

void CProgressPopup::PumpMessages(BOOL cancelOnEscape) {
  if (!HasWindow()) {
    PumpWaitingMessages();
    return;
  }
  if (m_bModal && !m_pWindow->isActiveWindow()) m_pWindow->activateWindow();
  if (m_bCancelled) return;
  // Installed for this one pump only. OnCancel runs after the pump, and not a second time if the
  // button's clicked signal has called it meanwhile.
  CancelFilter filter(cancelOnEscape != 0, m_bModal ? m_pButton : nullptr);
  QCoreApplication::instance()->installEventFilter(&filter);
  PumpWaitingMessages();
  QCoreApplication::instance()->removeEventFilter(&filter);
  if (filter.cancel && !m_bCancelled) OnCancel();
}

BOOL CProgressPopup::GoModal(const QString& title, BOOL smooth) {
  if (!HasWindow() && !Create(GetMainWindow(), title, smooth)) return FALSE;
  QWidget* last = nullptr;
  // Climbs from the popup's parent to the highest ancestor reached through enabled widgets and
  // disables that one, which takes everything below it along. The popup is enabled explicitly
  // afterwards so that it can still be cancelled. With no enabled parent the popup is modal
  // without disabling anything.
  for (QWidget* w = m_pWindow->parentWidget(); w && w->isEnabled(); w = w->parentWidget()) {
    last = w;
  }
  if (last) {
    m_pDisabledWindow = last;
    last->setEnabled(false);
  }
  m_pWindow->setEnabled(true);
  m_bModal = 1;
  return TRUE;
}

void CProgressPopup::WaitForCancel(const QString& text) {
  SetText(text);
  PumpWaitingMessages();
  while (!m_bCancelled) {
    PumpMessages(TRUE);
    if (!HasWindow()) break;  // nothing left that could cancel
  }
}

void CProgressPopup::OnCancel() {
  StorePosition();
  m_bCancelled = 1;
  Hide();
  if (m_bModal && HasWindow()) {
    QPointer<QWidget> window = m_pWindow;
    // Queued because OnCancel may be running inside the button's own click handler. The close then
    // goes through Window::closeEvent, which enables the disabled parent again; without modal
    // state the hidden window stays until the popup is destroyed.
    QMetaObject::invokeMethod(
        window,
        [window] {
          if (window) window->close();
        },
        Qt::QueuedConnection);
  }
  if (QWidget* main = GetMainWindow()) main->activateWindow();
}

QString CProgressPopup::GetCaption() const {
  return HasWindow() ? m_pWindow->windowTitle() : QString();
}

QString CProgressPopup::GetShownText() const {
  return HasWindow() ? m_pText->text() : QString();
}

int CProgressPopup::GetBarValue() const {
  return HasWindow() ? m_pBar->value() : 0;
}

void InstallProgressPopupFactory() {
  // The parent is null, so the popup sits on the main window. Without a QApplication the factory
  // still returns a popup, only one without a window, and CreateProgressPopup does not fall back
  // to the silent one.
  SetProgressPopupFactory([](const QString& title) -> std::unique_ptr<IProgressPopup> {
    return std::make_unique<CProgressPopup>(nullptr, title, FALSE);
  });
}
