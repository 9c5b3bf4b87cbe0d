/*
 * Turns dialog templates into Qt widgets and lets dialogs and form pages reach them by id.
 * BuildControls scales dialog units by the font, makes one widget per template entry and keeps
 * widgets, ids and template entries in the same order, which the lookups and ReplaceDlgItem depend
 * on. A click goes through the virtual OnControlClicked: a page sends the command up its parents,
 * a dialog handles it itself. Values move through UpdateData, which loads them when a dialog
 * initialises, once and before it is shown, and saves them on OK.
 */
#include "platform/ui/dialog_builder.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QStyleOptionTabWidgetFrame>
#include <QStylePainter>
#include <QTimerEvent>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <map>

#include "platform/ui/data_exchange.h"
#include "platform/ui/resource_script.h"

namespace ui {

namespace {

// Each built or replacing widget carries its id under this property; GetDlgItem does not read it
// but searches m_ids.
constexpr char kIdProperty[] = "ui_control_id";

// Rounds a * b / c to the nearest integer, halves away from zero.
int MulDiv(int a, int b, int c) {
  // A zero divisor gives 0 instead of a crash.
  if (c == 0) return 0;
  // The product is formed in 64 bits, since two ints can overflow 32. Half the divisor is then
  // added away from zero: 7 * 6 / 4 becomes (42 + 2) / 4 = 11 for the exact 10.5, and -42 becomes
  // -11.
  const long long n = static_cast<long long>(a) * b;
  const long long half = (c > 0 ? c : -c) / 2;
  const long long q = n >= 0 ? (n + half) / c : (n - half) / c;
  return static_cast<int>(q);
}

// Created on first use, so that static initialisers in other files can register classes in
// whatever order they run, and never destroyed, so that it outlives other statics at exit.
std::map<QString, ControlFactory>& ControlClasses() {
  static auto* classes = new std::map<QString, ControlFactory>;
  return *classes;
}

// Gives the caller its own copy. For an unknown id it logs a warning and yields a template of 100
// by 50 units without controls, so the constructors still produce a window.
DialogTemplate TemplateOrEmpty(int id) {
  if (const DialogTemplate* found = FindDialogTemplate(id)) return *found;
  qWarning("ui: dialog template %d is missing", id);
  DialogTemplate empty;
  empty.id = id;
  empty.cx = 100;
  empty.cy = 50;
  return empty;
}

// CENTER is tested last and therefore wins when RIGHT is set too.
Qt::Alignment LabelAlignment(const ControlTemplate& c) {
  Qt::Alignment h = Qt::AlignLeft;
  if (c.Has(style::RIGHT)) h = Qt::AlignRight;
  if (c.Has(style::CENTER)) h = Qt::AlignHCenter;
  return h | Qt::AlignTop;
}

// Accepts null. A control that takes the focus by click alone counts as focusable too.
bool Focusable(const QWidget* w) {
  return w != nullptr && w->focusPolicy() != Qt::NoFocus;
}

// A multi-line edit without WANTRETURN leaves Enter to the dialog (its
// default button), as such an edit does on the platform the templates
// come from; Ctrl+Enter still breaks the line.
class ReturnToDialog : public QObject {
 public:
  using QObject::QObject;
  // Returning true swallows the key press; false leaves it to the edit, which then breaks the
  // line.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) ||
        (key->modifiers() & Qt::ControlModifier) != 0)
      return false;
    auto* edit = qobject_cast<QWidget*>(watched);
    // Outside a QDialog, on a page of a main window for instance, there is no default button to
    // press, so Enter stays with the edit.
    QDialog* dialog = edit != nullptr ? qobject_cast<QDialog*>(edit->window()) : nullptr;
    if (dialog == nullptr) return false;
    // The first default button that is enabled and visible is clicked. If there is none, Enter
    // breaks the line after all.
    for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
      if (button->isDefault() && button->isEnabled() && button->isVisible()) {
        button->click();
        return true;
      }
    }
    return false;
  }
};

}  // namespace

// --- Units -----------------------------------------------------------------

QFont DialogFont(const DialogTemplate& tmpl) {
  // A font that is not installed is replaced by the application's font, and a size of zero or less
  // by 8 points. The base units are measured with the result, so the layout scales with the font
  // actually used.
  QFont font;
  if (QFontDatabase::families().contains(tmpl.fontName, Qt::CaseInsensitive)) {
    font = QFont(tmpl.fontName);
  } else {
    font = QApplication::font();
  }
  font.setPointSize(tmpl.fontSize > 0 ? tmpl.fontSize : 8);
  return font;
}

QSize DialogBaseUnits(const QFont& font) {
  const QFontMetrics metrics(font);
  const int width = metrics.horizontalAdvance(
      QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  // The average of the 52 letters, rounded to the nearest pixel.
  return {(width / 26 + 1) / 2, metrics.height()};
}

// Four horizontal units make one base width, eight vertical ones one base height. The edges are
// scaled, not the extents, so that adjoining controls still meet after rounding: with base width
// 7, x = 2 and width 1 give the edges 4 and 5, and a neighbour at x = 3 starts at 5. Scaling the
// width alone would give 2 and an overlap.
QRect MapDialogRect(const QRect& units, const QSize& base) {
  const int left = MulDiv(units.x(), base.width(), 4);
  const int top = MulDiv(units.y(), base.height(), 8);
  const int right = MulDiv(units.x() + units.width(), base.width(), 4);
  const int bottom = MulDiv(units.y() + units.height(), base.height(), 8);
  return {left, top, right - left, bottom - top};
}

QSize MapDialogSize(const QSize& units, const QSize& base) {
  return {MulDiv(units.width(), base.width(), 4), MulDiv(units.height(), base.height(), 8)};
}

// A second registration under the same name replaces the first. It affects controls built
// afterwards; existing ones stay as they are.
void RegisterControlClass(const QString& className, ControlFactory factory) {
  ControlClasses()[className] = std::move(factory);
}

// --- Host ------------------------------------------------------------------

CControlHost::CControlHost(QWidget* host, const DialogTemplate& tmpl)
    : m_host(host), m_template(tmpl) {}

CControlHost::~CControlHost() = default;

namespace {

// Makes the widget for one template entry and never returns null, so BuildControls can use the
// result unchecked. The parent owns it. Geometry, id, focus policy and visibility are left to
// BuildControls.
QWidget* MakeControl(const ControlTemplate& c, QWidget* parent, const QSize& base) {
  switch (c.kind) {
    case ControlKind::Static: {
      auto* label = new QLabel(parent);
      if (c.Has(style::NOPREFIX)) label->setTextFormat(Qt::PlainText);
      label->setText(c.text);
      label->setAlignment(LabelAlignment(c));
      // Windows wraps left-aligned labels; a one-line label is left alone
      // so that a slightly wider font clips instead of hiding a line.
      label->setWordWrap(c.cy * base.height() / 8 >= 2 * QFontMetrics(label->font()).height());
      if (c.Has(style::SUNKEN))
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
      else if (c.Has(style::BORDER))
        label->setFrameStyle(QFrame::Box | QFrame::Plain);
      return label;
    }
    case ControlKind::Edit: {
      if (c.Has(style::MULTILINE)) {
        auto* edit = new QPlainTextEdit(parent);
        edit->setPlainText(c.text);
        edit->setReadOnly(c.Has(style::READONLY));
        edit->setLineWrapMode(c.Has(style::AUTOHSCROLL) ? QPlainTextEdit::NoWrap
                                                        : QPlainTextEdit::WidgetWidth);
        edit->setVerticalScrollBarPolicy(c.Has(style::VSCROLL) ? Qt::ScrollBarAlwaysOn
                                                               : Qt::ScrollBarAsNeeded);
        edit->setHorizontalScrollBarPolicy(c.Has(style::HSCROLL) ? Qt::ScrollBarAlwaysOn
                                                                 : Qt::ScrollBarAsNeeded);
        // Tab moves on to the next control instead of being typed into the text.
        edit->setTabChangesFocus(true);
        // The filter is a child of the edit and goes away with it.
        if (!c.Has(style::WANTRETURN)) edit->installEventFilter(new ReturnToDialog(edit));
        return edit;
      }
      auto* edit = new QLineEdit(c.text, parent);
      if (c.Has(style::PASSWORD)) edit->setEchoMode(QLineEdit::Password);
      edit->setReadOnly(c.Has(style::READONLY));
      // The validator restrains typing alone; a text set by the program is not filtered.
      if (c.Has(style::NUMBER))
        edit->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
      if (c.Has(style::UPPERCASE) || c.Has(style::LOWERCASE)) {
        // Typed letters change case as they arrive, the cursor staying put.
        const bool upper = c.Has(style::UPPERCASE);
        // textEdited reports user edits but not setText, so the change below does not call this
        // handler again. The cursor is put back because setText moves it to the end.
        QObject::connect(edit, &QLineEdit::textEdited, edit, [edit, upper](const QString& text) {
          const QString changed = upper ? text.toUpper() : text.toLower();
          if (changed == text) return;
          const int cursor = edit->cursorPosition();
          edit->setText(changed);
          edit->setCursorPosition(cursor);
        });
      }
      if (c.Has(style::RIGHT)) edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
      if (c.Has(style::CENTER)) edit->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
      return edit;
    }
    case ControlKind::PushButton:
    case ControlKind::DefPushButton: {
      auto* button = new QPushButton(c.text, parent);
      button->setDefault(c.kind == ControlKind::DefPushButton);
      if (c.Has(style::FLAT)) button->setFlat(true);
      return button;
    }
    case ControlKind::CheckBox: {
      auto* box = new QCheckBox(c.text, parent);
      // CheckDlgButton relies on this flag: a box without it takes the state 2 as plainly checked.
      box->setTristate(c.Has(style::TRISTATE));
      return box;
    }
    case ControlKind::RadioButton: {
      auto* radio = new QRadioButton(c.text, parent);
      radio->setAutoExclusive(false);  // the group's QButtonGroup decides
      return radio;
    }
    case ControlKind::GroupBox:
      return new QGroupBox(c.text, parent);
    case ControlKind::ComboBox: {
      auto* combo = new QComboBox(parent);
      combo->setEditable(!c.Has(style::DROPDOWNLIST));
      // Otherwise pressing Enter would add the typed text to the list.
      if (combo->isEditable()) combo->setInsertPolicy(QComboBox::NoInsert);
      if (c.Has(style::SORT)) {
        // Items stay sorted as they are added, whatever the order of adding.
        QAbstractItemModel* model = combo->model();
        // Since each insertion sorts the whole list, an index noted while adding may belong to
        // another item once more have been added.
        QObject::connect(model, &QAbstractItemModel::rowsInserted, combo,
                         [model] { model->sort(0); });
      }
      return combo;
    }
    case ControlKind::ListBox: {
      auto* list = new QListWidget(parent);
      list->setSortingEnabled(c.Has(style::SORT));
      if (c.Has(style::MULTIPLESEL))
        list->setSelectionMode(QAbstractItemView::MultiSelection);
      else if (c.Has(style::EXTENDEDSEL))
        list->setSelectionMode(QAbstractItemView::ExtendedSelection);
      return list;
    }
    case ControlKind::ListControl: {
      auto* list = new QTreeWidget(parent);
      list->setRootIsDecorated(false);
      list->setUniformRowHeights(true);
      list->setItemsExpandable(false);
      list->setHeaderHidden(c.Has(style::NOCOLUMNHEADER));
      list->setHeaderLabels({QString()});  // columns come from the code
      list->setSelectionMode(c.Has(style::SINGLESEL) ? QAbstractItemView::SingleSelection
                                                     : QAbstractItemView::ExtendedSelection);
      list->setSelectionBehavior(QAbstractItemView::SelectRows);
      if (!c.Has(style::EDITLABELS)) list->setEditTriggers(QAbstractItemView::NoEditTriggers);
      return list;
    }
    case ControlKind::TreeControl: {
      auto* tree = new QTreeWidget(parent);
      tree->setHeaderHidden(true);
      tree->setRootIsDecorated(c.Has(style::LINESATROOT));
      tree->setEditTriggers(c.Has(style::EDITLABELS) ? QAbstractItemView::EditKeyPressed |
                                                           QAbstractItemView::SelectedClicked
                                                     : QAbstractItemView::NoEditTriggers);
      return tree;
    }
    case ControlKind::TabControl:
      return new CTabControl(parent);
    case ControlKind::DatePicker: {
      auto* date = new QDateEdit(QDate::currentDate(), parent);
      // A time field gets no calendar; a date field gets one unless UPDOWN asks for the arrows.
      if (c.Has(style::TIMEFORMAT)) {
        date->setDisplayFormat(QStringLiteral("HH:mm:ss"));
      } else {
        date->setDisplayFormat(c.Has(style::LONGDATE) ? QStringLiteral("dddd, d. MMMM yyyy")
                                                      : QStringLiteral("dd.MM.yyyy"));
        date->setCalendarPopup(!c.Has(style::UPDOWN));
      }
      return date;
    }
    case ControlKind::Spin:
      return new CSpinButtons(c.Has(style::HORZ), parent);
    case ControlKind::Progress: {
      auto* bar = new QProgressBar(parent);
      bar->setRange(0, 100);
      bar->setValue(0);
      bar->setTextVisible(false);
      if (c.Has(style::VERTICAL)) bar->setOrientation(Qt::Vertical);
      return bar;
    }
    case ControlKind::Custom: {
      // An unregistered class, or a factory that returns null, leads to an empty placeholder that
      // notes the class name. The control thus keeps its place and id, and ReplaceDlgItem can put
      // a real widget there later.
      auto& classes = ControlClasses();
      if (auto it = classes.find(c.className); it != classes.end()) {
        if (QWidget* w = it->second(c, parent)) {
          // Covers a factory that did not use the parent it was given.
          w->setParent(parent);
          return w;
        }
      }
      auto* placeholder = new QWidget(parent);
      placeholder->setProperty("ui_missing_class", c.className);
      return placeholder;
    }
  }
  return new QWidget(parent);
}

// Settles how a control gets the focus. Labels, frames, progress bars and spins never take it; tab
// stops can be reached by Tab; the others by click, except radio buttons, which keep the policy Qt
// gave them.
void ApplyFocusPolicy(QWidget* w, const ControlTemplate& c) {
  switch (c.kind) {
    case ControlKind::Static:
    case ControlKind::GroupBox:
    case ControlKind::Progress:
    case ControlKind::Spin:
      w->setFocusPolicy(Qt::NoFocus);
      return;
    default:
      break;
  }
  // A custom widget that takes no focus by itself stays that way unless the template makes it a
  // tab stop.
  if (c.kind == ControlKind::Custom && w->focusPolicy() == Qt::NoFocus && !c.Has(style::TABSTOP))
    return;
  if (c.IsTabStop()) {
    // A policy the widget already has is kept, so a custom control may, for example, accept the
    // mouse wheel as well.
    if (w->focusPolicy() == Qt::NoFocus) w->setFocusPolicy(Qt::StrongFocus);
  } else if (c.kind != ControlKind::RadioButton) {
    w->setFocusPolicy(Qt::ClickFocus);
  }
}

}  // namespace

// Meant to run once per host, from its constructor, because it appends to the lists without
// clearing them. The font comes first: the base units are measured with it and the controls
// inherit it, which their size hints depend on.
void CControlHost::BuildControls() {
  const QFont font = DialogFont(m_template);
  m_host->setFont(font);
  m_baseUnits = DialogBaseUnits(font);

  QButtonGroup* radioGroup = nullptr;
  // Frames and tab controls are siblings of the controls they surround, so they have to lie
  // beneath them wherever they stand in the template.
  std::vector<QWidget*> lowered;
  for (std::size_t i = 0; i < m_template.controls.size(); ++i) {
    const ControlTemplate& c = m_template.controls[i];
    QWidget* w = MakeControl(c, m_host, m_baseUnits);
    w->setProperty(kIdProperty, c.id);
    w->setObjectName(QStringLiteral("ctl_%1").arg(c.id));
    QRect rect = MapDialogRect(QRect(c.x, c.y, c.cx, c.cy), m_baseUnits);
    if (c.kind == ControlKind::ComboBox) {
      // The template's height includes the drop-down list.
      rect.setHeight(std::min(rect.height(), w->sizeHint().height()));
    }
    w->setGeometry(rect);
    ApplyFocusPolicy(w, c);
    if (c.Has(style::DISABLED)) w->setEnabled(false);
    // An explicit hide lasts when the host is shown later, and isHidden reports it even before
    // that.
    if (c.Has(style::HIDDEN)) w->hide();

    // GROUP on a control of whatever kind ends the current radio group. The next radio button then
    // opens a new one, even without the flag itself.
    if (c.Has(style::GROUP)) radioGroup = nullptr;
    if (c.kind == ControlKind::RadioButton) {
      if (radioGroup == nullptr) {
        radioGroup = new QButtonGroup(m_host);
        radioGroup->setExclusive(true);
      }
      radioGroup->addButton(static_cast<QAbstractButton*>(w));
    }
    if (c.kind == ControlKind::GroupBox || c.kind == ControlKind::TabControl) lowered.push_back(w);
    // Both lists grow in step with the template, so one index fits widget, id and template entry.
    m_controls.push_back(w);
    m_ids.push_back(c.id);
  }
  for (QWidget* w : lowered) w->lower();

  // A second pass, because a label's partner stands behind it in the template and did not exist
  // during the first.
  for (std::size_t i = 0; i < m_controls.size(); ++i) {
    QWidget* w = m_controls[i];
    const ControlTemplate& c = m_template.controls[i];
    // A label's mnemonic moves the focus to the next control.
    if (auto* label = qobject_cast<QLabel*>(w); label != nullptr && !c.Has(style::NOPREFIX)) {
      for (std::size_t j = i + 1; j < m_controls.size(); ++j) {
        if (Focusable(m_controls[j])) {
          label->setBuddy(m_controls[j]);
          break;
        }
      }
    }
    // A spin with AUTOBUDDY sits at the right edge of the control before it.
    if (c.kind == ControlKind::Spin && c.Has(style::AUTOBUDDY) && i > 0) {
      // The partner is simply the entry before the spin, so the template's order decides.
      QWidget* buddy = m_controls[i - 1];
      if (c.Has(style::ALIGNRIGHT) || c.Has(style::ALIGNLEFT)) {
        const QRect b = buddy->geometry();
        const int width = w->width();
        if (c.Has(style::ALIGNRIGHT)) {
          // QRect::right() is the last pixel inside, hence the + 1. For a partner at 10 with width
          // 100 and a spin of 15, the spin starts at 109 + 1 - 15 = 95 and the partner shrinks to
          // 85, ending at 94.
          w->setGeometry(b.right() + 1 - width, b.top(), width, b.height());
          buddy->setGeometry(b.left(), b.top(), b.width() - width, b.height());
        } else {
          w->setGeometry(b.left(), b.top(), width, b.height());
          buddy->setGeometry(b.left() + width, b.top(), b.width() - width, b.height());
        }
      }
      if (c.Has(style::SETBUDDYINT)) {
        if (auto* edit = qobject_cast<QLineEdit*>(buddy)) {
          QPointer<QLineEdit> guard(edit);
          QObject::connect(static_cast<CSpinButtons*>(w), &CSpinButtons::stepped, edit,
                           [guard](int delta) {
                             if (!guard) return;
                             bool ok = false;
                             // A text that is no whole number counts as 0, so the first step in an
                             // empty edit gives 1 or -1.
                             const long long value = guard->text().trimmed().toLongLong(&ok);
                             guard->setText(QString::number((ok ? value : 0) + delta));
                           });
        }
      }
    }
    if (auto* button = qobject_cast<QAbstractButton*>(w)) {
      // The handler keeps the id, not the widget, and calls a virtual method, so the override of
      // the host's class, such as CDialog's, receives the click.
      const int id = c.id;
      QObject::connect(button, &QAbstractButton::clicked, m_host,
                       [this, id] { OnControlClicked(static_cast<unsigned>(id)); });
    }
  }
  RebuildTabOrder();
}

// The default for pages: the command starts at the host and climbs from there. IDC_STATIC names no
// particular control and sends nothing.
void CControlHost::OnControlClicked(unsigned id) {
  if (static_cast<int>(id) == IDC_STATIC) return;
  SendCommand(id);
}

// Links the focusable controls pairwise in template order. It has to run again after a
// replacement, because a new widget is not yet in its predecessor's place.
void CControlHost::RebuildTabOrder() {
  QWidget* previous = nullptr;
  for (QWidget* w : m_controls) {
    if (!Focusable(w)) continue;
    if (previous != nullptr) QWidget::setTabOrder(previous, w);
    previous = w;
  }
}

// Where an id occurs twice, as IDC_STATIC may, the first control in template order is found. An
// unknown id gives null.
QWidget* CControlHost::GetDlgItem(int id) const {
  for (std::size_t i = 0; i < m_ids.size(); ++i)
    if (m_ids[i] == id) return m_controls[i];
  return nullptr;
}

// A widget that is not in the list gives IDC_STATIC, the same answer as a control that really has
// this id.
int CControlHost::GetDlgCtrlID(const QWidget* control) const {
  for (std::size_t i = 0; i < m_controls.size(); ++i)
    if (m_controls[i] == control) return m_ids[i];
  return IDC_STATIC;
}

namespace {

QString WidgetText(const QWidget* w) {
  if (auto* e = qobject_cast<const QLineEdit*>(w)) return e->text();
  if (auto* p = qobject_cast<const QPlainTextEdit*>(w)) return p->toPlainText();
  if (auto* l = qobject_cast<const QLabel*>(w)) return l->text();
  if (auto* b = qobject_cast<const QAbstractButton*>(w)) return b->text();
  if (auto* g = qobject_cast<const QGroupBox*>(w)) return g->title();
  if (auto* c = qobject_cast<const QComboBox*>(w)) return c->currentText();
  if (auto* d = qobject_cast<const QDateTimeEdit*>(w)) return d->text();
  // Custom widgets can take part by offering a "text" property.
  const QVariant text = w->property("text");
  return text.isValid() ? text.toString() : QString();
}

void SetWidgetText(QWidget* w, const QString& text) {
  if (auto* e = qobject_cast<QLineEdit*>(w))
    e->setText(text);
  else if (auto* p = qobject_cast<QPlainTextEdit*>(w))
    p->setPlainText(text);
  else if (auto* l = qobject_cast<QLabel*>(w))
    l->setText(text);
  else if (auto* b = qobject_cast<QAbstractButton*>(w))
    b->setText(text);
  else if (auto* g = qobject_cast<QGroupBox*>(w))
    g->setTitle(text);
  else if (auto* c = qobject_cast<QComboBox*>(w)) {
    // An editable box takes the text as it is. A pure list selects the matching item, or nothing
    // when findText returns -1.
    if (c->isEditable())
      c->setEditText(text);
    else
      c->setCurrentIndex(c->findText(text));
  } else if (w->property("text").isValid())
    w->setProperty("text", text);
}

}  // namespace

// Swaps a built control for another widget that takes over its place, state and id. The host owns
// the replacement from then on, and the old widget is destroyed, so pointers to it must not be
// used afterwards. Null is returned when there is no replacement or the id is unknown.
QWidget* CControlHost::ReplaceDlgItem(int id, QWidget* replacement) {
  if (replacement == nullptr) return nullptr;
  std::size_t index = m_controls.size();
  for (std::size_t i = 0; i < m_ids.size(); ++i)
    if (m_ids[i] == id) {
      index = i;
      break;
    }
  if (index == m_controls.size()) {
    // Ownership has passed on even in this case, so the caller must not touch the widget again.
    delete replacement;
    return nullptr;
  }
  QWidget* old = m_controls[index];
  // Without this check the widget would be deleted below while it is still in the list.
  if (old == replacement) return replacement;
  const ControlTemplate& c = m_template.controls[index];
  replacement->setParent(m_host);
  replacement->setGeometry(old->geometry());
  replacement->setFont(old->font());
  replacement->setProperty(kIdProperty, id);
  replacement->setObjectName(old->objectName());
  replacement->setEnabled(old->isEnabled());
  // The old text is carried over when the replacement brings none of its own.
  const QString text = WidgetText(old);
  if (!text.isEmpty() && WidgetText(replacement).isEmpty()) SetWidgetText(replacement, text);
  // The old policy is adopted unless the replacement can take the focus and the old control could
  // not.
  if (replacement->focusPolicy() == Qt::NoFocus || Focusable(old))
    replacement->setFocusPolicy(old->focusPolicy());
  replacement->stackUnder(old);
  // isHidden is asked, not isVisible, since before the host is shown its children all count as
  // invisible. The explicit call is needed because a change of parent hides a widget.
  replacement->setVisible(!old->isHidden());
  if (auto* oldButton = qobject_cast<QAbstractButton*>(old)) {
    if (QButtonGroup* group = oldButton->group()) {
      // The new button takes the old one's seat in the radio group, so the others still exclude
      // it.
      group->removeButton(oldButton);
      if (auto* newButton = qobject_cast<QAbstractButton*>(replacement)) {
        newButton->setAutoExclusive(false);
        group->addButton(newButton);
      }
    }
  }
  if (auto* newButton = qobject_cast<QAbstractButton*>(replacement)) {
    if (auto* oldPush = qobject_cast<QPushButton*>(old)) {
      if (auto* newPush = qobject_cast<QPushButton*>(replacement))
        newPush->setDefault(oldPush->isDefault());
    }
    // The connection made in BuildControls belongs to the old button and ends with it.
    QObject::connect(newButton, &QAbstractButton::clicked, m_host,
                     [this, id] { OnControlClicked(static_cast<unsigned>(id)); });
  }
  // Labels are redirected while the old widget still exists, so that their mnemonics lead to the
  // new one.
  for (QWidget* w : m_controls)
    if (auto* label = qobject_cast<QLabel*>(w); label != nullptr && label->buddy() == old)
      label->setBuddy(replacement);
  // Must be read before the deletion, which takes the focus away.
  const bool hadFocus = old->hasFocus();
  m_controls[index] = replacement;
  (void)c;
  // Deletes at once, not when control returns to the event loop, so this must not be called from
  // one of the old widget's own signals.
  delete old;
  RebuildTabOrder();
  if (hadFocus) replacement->setFocus();
  return replacement;
}

void CControlHost::SetDlgItemText(int id, const QString& text) {
  if (QWidget* w = GetDlgItem(id)) SetWidgetText(w, text);
}

// An unknown id and an empty control both give an empty string.
QString CControlHost::GetDlgItemText(int id) const {
  const QWidget* w = GetDlgItem(id);
  return w != nullptr ? WidgetText(w) : QString();
}

void CControlHost::EnableDlgItem(int id, bool enabled) {
  if (QWidget* w = GetDlgItem(id)) w->setEnabled(enabled);
}

void CControlHost::ShowDlgItem(int id, bool visible) {
  if (QWidget* w = GetDlgItem(id)) w->setVisible(visible);
}

// Sets 0, 1 or 2. The state 2 needs a tristate box; elsewhere a value other than 0 means checked.
// An id that is no button is ignored.
void CControlHost::CheckDlgButton(int id, int check) {
  auto* button = qobject_cast<QAbstractButton*>(GetDlgItem(id));
  if (button == nullptr) return;
  if (auto* box = qobject_cast<QCheckBox*>(button)) {
    box->setCheckState(check == 2 && box->isTristate() ? Qt::PartiallyChecked
                       : check != 0                    ? Qt::Checked
                                                       : Qt::Unchecked);
    return;
  }
  QButtonGroup* group = button->group();
  const bool exclusive = group != nullptr && group->exclusive();
  // An exclusive group refuses to uncheck its checked button, so exclusiveness is lifted for the
  // moment. This is how a group can end up with no button checked.
  if (exclusive && check == 0) group->setExclusive(false);
  button->setChecked(check != 0);
  if (exclusive && check == 0) group->setExclusive(true);
}

int CControlHost::IsDlgButtonChecked(int id) const {
  auto* button = qobject_cast<QAbstractButton*>(GetDlgItem(id));
  if (button == nullptr) return 0;
  if (auto* box = qobject_cast<QCheckBox*>(button)) {
    switch (box->checkState()) {
      case Qt::Checked:
        return 1;
      case Qt::PartiallyChecked:
        return 2;
      default:
        return 0;
    }
  }
  return button->isChecked() ? 1 : 0;
}

void CControlHost::DoDataExchange(CDataExchange*) {}

// Runs the host's exchange in one direction. When a value is refused the result is false, and
// variables handled before that point keep what they were given. Other exceptions pass through to
// the caller.
bool CControlHost::UpdateData(bool save) {
  CDataExchange dx(this, save);
  try {
    DoDataExchange(&dx);
  } catch (const CDataExchangeFailure&) {
    return false;
  }
  return true;
}

namespace {

// Offers the command to the start widget and then to its parents, up to and including the window.
// The first target whose HandleCommand returns true ends the walk; an id of 0 is no command.
bool RouteFrom(QWidget* start, unsigned id) {
  if (start == nullptr || id == 0) return false;
  for (QWidget* w = start; w != nullptr; w = w->parentWidget()) {
    if (auto* target = dynamic_cast<CCmdTarget*>(w))
      if (target->HandleCommand(id)) return true;
    if (w->isWindow()) break;
  }
  // A dialog keeps its commands; a page of a main window passes them on
  // to the window's chain.
  if (qobject_cast<QDialog*>(start->window()) != nullptr) return false;
  if (CCommandRouter* router = CommandRouterOf(start)) return router->Execute(id);
  return false;
}

}  // namespace

bool CControlHost::SendCommand(unsigned id) {
  return RouteFrom(m_host, id);
}

// The command runs once control is back in the event loop, so a handler may be triggered that
// destroys the sender. If the host is gone by then, the command is dropped.
void CControlHost::PostCommand(unsigned id) {
  QPointer<QWidget> guard(m_host);
  QMetaObject::invokeMethod(
      m_host,
      [guard, id] {
        if (guard) RouteFrom(guard, id);
      },
      Qt::QueuedConnection);
}

// Starts at the parent, so the sender is not asked itself. A window has no owner within its own
// chain and therefore starts with itself.
bool SendCommandToOwner(QWidget* from, unsigned id) {
  return from != nullptr &&
         RouteFrom(
             from->parentWidget() != nullptr && !from->isWindow() ? from->parentWidget() : from,
             id);
}

// The owner is determined on delivery, not now, so a widget that has moved to another parent
// meanwhile reports to the new one.
void PostCommandToOwner(QWidget* from, unsigned id) {
  if (from == nullptr) return;
  QPointer<QWidget> guard(from);
  QMetaObject::invokeMethod(
      from,
      [guard, id] {
        if (guard) SendCommandToOwner(guard, id);
      },
      Qt::QueuedConnection);
}

// The search includes the widget itself, so a host passed in is its own result.
CControlHost* FindControlHost(QWidget* widget) {
  for (QWidget* w = widget; w != nullptr; w = w->parentWidget())
    if (auto* host = dynamic_cast<CControlHost*>(w)) return host;
  return nullptr;
}

// --- Dialog ------------------------------------------------------------------

CDialog::CDialog(int templateId, QWidget* parent) : CDialog(TemplateOrEmpty(templateId), parent) {}

CDialog::CDialog(const DialogTemplate& tmpl, QWidget* parent)
    : QDialog(parent), CControlHost(this, tmpl) {
  setWindowTitle(tmpl.caption);
  // Derived classes are not constructed yet, so their OnInitDialog cannot run here; InitialiseOnce
  // calls it later. The size below depends on the base units that this call sets.
  BuildControls();
  setFixedSize(MapDialogSize(QSize(tmpl.cx, tmpl.cy), BaseUnits()));
  // The first entries of the map: a derived dialog's own entries for the
  // two come later and take their place.
  MapCommand(static_cast<unsigned>(IDOK), [this] { OnOK(); });
  MapCommand(static_cast<unsigned>(IDCANCEL), [this] { OnCancel(); });
}

CDialog::~CDialog() = default;

// Reached from DoModal, ShowModeless and showEvent; the first call does the work. The flag is set
// before OnInitDialog so that showing the dialog from there does not start over.
void CDialog::InitialiseOnce() {
  if (m_bInitialised) return;
  m_bInitialised = true;
  // True asks for the focus to go to the first usable control; false means that OnInitDialog has
  // placed it itself.
  if (OnInitDialog()) {
    for (QWidget* w : Controls()) {
      if (Focusable(w) && w->isEnabled() && !w->isHidden()) {
        w->setFocus();
        break;
      }
    }
  }
}

int CDialog::DoModal() {
  InitialiseOnce();
  return exec();
}

void CDialog::ShowModeless() {
  InitialiseOnce();
  show();
}

// Timers go first, so that none of them fires into a dialog that has ended. done() then hides the
// dialog and makes exec() in DoModal return the result.
void CDialog::EndDialog(int result) {
  for (auto& [id, timer] : m_timers) killTimer(timer);
  m_timers.clear();
  done(result);
}

bool CDialog::OnInitDialog() {
  UpdateData(false);
  return true;
}

// A refused value leaves the dialog open, with the focus already on the control concerned.
void CDialog::OnOK() {
  if (UpdateData(true)) EndDialog(IDOK);
}

void CDialog::OnCancel() {
  EndDialog(IDCANCEL);
}

// Starting an id that is already running restarts it with the new interval. Negative intervals
// count as 0.
void CDialog::SetTimer(unsigned id, int milliseconds) {
  KillTimer(id);
  m_timers[id] = startTimer(std::max(0, milliseconds));
}

void CDialog::KillTimer(unsigned id) {
  if (auto it = m_timers.find(id); it != m_timers.end()) {
    killTimer(it->second);
    m_timers.erase(it);
  }
}

bool CDialog::IsTimerRunning(unsigned id) const {
  return m_timers.count(id) != 0;
}

void CDialog::OnTimer(unsigned) {}

void CDialog::timerEvent(QTimerEvent* event) {
  for (const auto& [id, timer] : m_timers) {
    if (timer == event->timerId()) {
      OnTimer(id);
      // Leaves the loop straight after the handler, which may start or stop timers and so change
      // the map being walked.
      return;
    }
  }
  QDialog::timerEvent(event);
}

void CDialog::OnControlClicked(unsigned id) {
  // A dialog's buttons notify the dialog only.
  if (static_cast<int>(id) != IDC_STATIC) HandleCommand(id);
}

// Escape arrives here from QDialog. Sending it through the command map lets a derived class's own
// IDCANCEL entry decide. The default entry ends in done(), not in reject(), so there is no loop.
void CDialog::reject() {
  HandleCommand(static_cast<unsigned>(IDCANCEL));
}
void CDialog::accept() {
  HandleCommand(static_cast<unsigned>(IDOK));
}

// Also covers a dialog shown by plain show(), whose values would otherwise not be loaded.
void CDialog::showEvent(QShowEvent* event) {
  InitialiseOnce();
  QDialog::showEvent(event);
  // Before the window is mapped, so that it appears at its place.
  if (!m_bPlaced) {
    // Placed on the first showing alone, so a dialog that is hidden and shown again stays where
    // the user moved it.
    m_bPlaced = true;
    CentreOnOwner();
  }
}

void CDialog::CentreOnOwner() {
  QWidget* owner = parentWidget() != nullptr ? parentWidget()->window() : nullptr;
  // Without a visible owner the position is left to the window system.
  if (owner == nullptr || !owner->isVisible()) return;
  QRect placed = frameGeometry();
  placed.moveCenter(owner->frameGeometry().center());
  if (const QScreen* screen = owner->screen()) {
    // Kept on the screen; a dialog larger than the screen keeps its top
    // left corner on it.
    const QRect area = screen->availableGeometry();
    // On an area from 0 to 1919, a dialog 400 wide that would start at 1700 moves to 1919 + 1 -
    // 400 = 1520. One 2200 wide would get -280, and the outer max puts it at 0.
    placed.moveLeft(
        std::max(area.left(), std::min(placed.left(), area.right() + 1 - placed.width())));
    placed.moveTop(
        std::max(area.top(), std::min(placed.top(), area.bottom() + 1 - placed.height())));
  }
  move(placed.topLeft());
}

// QDialog answers a close by calling reject(), so the title bar's button takes the same path as
// Escape.
void CDialog::closeEvent(QCloseEvent* event) {
  QDialog::closeEvent(event);
}

// --- Form page ---------------------------------------------------------------

CFormPage::CFormPage(int templateId, QWidget* parent)
    : CFormPage(TemplateOrEmpty(templateId), parent) {}

CFormPage::CFormPage(const DialogTemplate& tmpl, QWidget* parent)
    : QWidget(parent), CControlHost(this, tmpl) {
  BuildControls();
  // Needs the base units from BuildControls. Unlike a dialog, a page is not fixed to this size; a
  // layout may stretch it.
  m_size = MapDialogSize(QSize(tmpl.cx, tmpl.cy), BaseUnits());
  resize(m_size);
}

CFormPage::~CFormPage() = default;

// The constructor does not load any values; this call brings them into the controls.
void CFormPage::OnInitialUpdate() {
  UpdateData(false);
}

QSize CFormPage::sizeHint() const {
  return m_size;
}

// --- Tab control -------------------------------------------------------------

CTabControl::CTabControl(QWidget* parent) : QWidget(parent), m_bar(new QTabBar(this)) {
  m_bar->setDrawBase(false);
  m_bar->setExpanding(false);
  // The signal is meant for changes by the user. Changes made through InsertItem and SetCurSel
  // raise m_bQuiet and stay silent.
  connect(m_bar, &QTabBar::currentChanged, this, [this](int index) {
    if (!m_bQuiet) emit currentChanged(index);
  });
  setFocusProxy(m_bar);
}

int CTabControl::InsertItem(int index, const QString& text) {
  // The first tab inserted becomes the current one, which would otherwise be announced as a
  // selection.
  m_bQuiet = true;
  const int at = m_bar->insertTab(index, text);
  m_bQuiet = false;
  m_bar->resize(m_bar->sizeHint().width(), m_bar->sizeHint().height());
  update();
  return at;
}

int CTabControl::GetItemCount() const {
  return m_bar->count();
}
int CTabControl::GetCurSel() const {
  return m_bar->currentIndex();
}

// Returns the previous index, or -1 for an index out of range, which changes nothing. The caller
// has to switch the page itself, since no signal follows.
int CTabControl::SetCurSel(int index) {
  if (index < 0 || index >= m_bar->count()) return -1;
  const int previous = m_bar->currentIndex();
  m_bQuiet = true;
  m_bar->setCurrentIndex(index);
  m_bQuiet = false;
  return previous;
}

// Given in the parent's coordinates, because pages are meant to be siblings of this control. At
// (10, 20) with size 300 by 200 and a bar 24 high, the result is (14, 48) with size 292 by 168.
QRect CTabControl::PageRect() const {
  const int top = m_bar->sizeHint().height();
  return QRect(geometry().left() + 4, geometry().top() + top + 4, width() - 8,
               std::max(0, height() - top - 8));
}

void CTabControl::paintEvent(QPaintEvent*) {
  QStylePainter painter(this);
  QStyleOptionTabWidgetFrame option;
  option.initFrom(this);
  const int top = m_bar->count() > 0 ? m_bar->sizeHint().height() : 0;
  // The frame begins one pixel above the bar's lower edge, so that the tabs join it without a gap.
  option.rect = QRect(0, top - 1, width(), height() - top + 1);
  option.shape = QTabBar::RoundedNorth;
  option.tabBarSize = m_bar->size();
  option.tabBarRect = m_bar->geometry();
  painter.drawPrimitive(QStyle::PE_FrameTabWidget, option);
}

void CTabControl::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The bar is never wider than the control; tabs that do not fit are left to QTabBar's scrolling.
  m_bar->resize(std::min(width(), m_bar->sizeHint().width()), m_bar->sizeHint().height());
}

// --- Spin --------------------------------------------------------------------

CSpinButtons::CSpinButtons(bool horizontal, QWidget* parent) : QWidget(parent) {
  auto* up = new QToolButton(this);
  auto* down = new QToolButton(this);
  up->setArrowType(horizontal ? Qt::RightArrow : Qt::UpArrow);
  down->setArrowType(horizontal ? Qt::LeftArrow : Qt::DownArrow);
  for (QToolButton* b : {up, down}) {
    // A button held down goes on clicking and so stepping. The buttons take no focus, which leaves
    // it in the edit beside them.
    b->setAutoRepeat(true);
    b->setFocusPolicy(Qt::NoFocus);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  }
  QBoxLayout* layout = horizontal ? static_cast<QBoxLayout*>(new QHBoxLayout(this))
                                  : static_cast<QBoxLayout*>(new QVBoxLayout(this));
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  // The increasing button is at the right or at the top.
  if (horizontal) {
    layout->addWidget(down);
    layout->addWidget(up);
  } else {
    layout->addWidget(up);
    layout->addWidget(down);
  }
  connect(up, &QToolButton::clicked, this, [this] { emit stepped(1); });
  connect(down, &QToolButton::clicked, this, [this] { emit stepped(-1); });
}

}  // namespace ui
