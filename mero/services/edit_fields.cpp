/*
 * Edit fields that filter and validate typed text and tell their owner about a change once typing
 * has paused. In the single-line fields a key passes the character filter and reaches the virtual
 * OnChar, where derived fields add their steps; the memo field handles keys directly.
 * CChangeNotifier compares the text with its reference, fills the bound variables and stamps a
 * pending change, and its timer posts the command once the stamp has expired. That timer follows
 * the focus, so focus handlers must keep calling the notifier. Tick source, current date field and
 * key hook are shared by all fields.
 */
#include "mero/services/edit_fields.h"

#include "mero/services/error_window.h"
#include "mero/services/res_strings.h"
#include "mero/services/text_utils.h"
#include "platform/ui/commands.h"
#include "platform/ui/dialog_builder.h"
#include "platform/ui/looks.h"
#include "platform/ui/resource_script.h"
#include "platform/win/tick_count.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

#include <cstdlib>

// Read when a field is constructed, so a later change leaves existing fields with their old delay.
DWORD g_nEditNotifyDelay = 3000;

namespace {

EditTickSource& TickSource() {
  static EditTickSource source;
  return source;
}

// The QPointer turns null when the field is destroyed, so CurrentDateField does not hand out a
// dangling pointer.
QPointer<QLineEdit>& DateField() {
  static QPointer<QLineEdit> field;
  return field;
}

std::function<void(const QString&)>& FieldKeyHook() {
  static std::function<void(const QString&)> hook;
  return hook;
}

// The timer only samples the stamp, so the real wait is longer than the delay. With a delay of 100
// ms, a change 150 ms after a tick is 50 ms old at the next tick and goes out at the one after,
// 250 ms old.
constexpr int kFocusedInterval = 200;

QColor ToColor(COLORREF c) {
  return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}
COLORREF FromColor(const QColor& c) {
  return RGB(static_cast<BYTE>(c.red()), static_cast<BYTE>(c.green()), static_cast<BYTE>(c.blue()));
}

// A string of the table, or the built-in text when the table lacks it.
QString ResText(unsigned id, const char* fallback) {
  const QString text = LoadResString(id);
  return text.isEmpty() ? QString::fromUtf8(fallback) : text;
}

// The plus of the main keyboard lacks the keypad modifier and is typed as an ordinary character.
bool IsKeypadPlus(const QKeyEvent* event) {
  return event->text() == QLatin1String("+") && (event->modifiers() & Qt::KeypadModifier);
}

}  // namespace

void SetEditTickSource(EditTickSource source) {
  TickSource() = std::move(source);
}
DWORD EditTickNow() {
  return TickSource() ? TickSource()() : GetTickCount();
}

unsigned UpdateDocumentCommandId() {
  static const unsigned id = ui::RegisterWindowMessage(u"VantoUpdateDocument");
  return id;
}

unsigned PlusPressedCommandId() {
  static const unsigned id = ui::RegisterWindowMessage(u"VantoPlusPressed");
  return id;
}

QLineEdit* CurrentDateField() {
  return DateField().data();
}
void SetCurrentDateField(QLineEdit* field) {
  DateField() = field;
}
void SetFieldKeyHook(std::function<void(const QString&)> hook) {
  FieldKeyHook() = std::move(hook);
}

CCharFilter::~CCharFilter() = default;

// --- CEditEx ----------------------------------------------------------------

CEditEx::CEditEx(QWidget* parent) : QLineEdit(parent) {
  // These two serve the getters until a colour is set; while the own-colour flags are false,
  // ApplyColours takes the look's colours instead.
  m_bkColor = FromColor(palette().color(QPalette::Base));
  m_textColor = FromColor(palette().color(QPalette::Text));
}

CEditEx::~CEditEx() = default;

void CEditEx::SetFontSpec(int height, int weight, BYTE pitchAndFamily, const QString& faceName) {
  QFont f(faceName);
  // A logical font's height is in pixels; 0 keeps the present size.
  if (height != 0) f.setPixelSize(height < 0 ? -height : height);
  f.setWeight(weight >= 700 ? QFont::Bold : QFont::Normal);
  // The two low bits hold the pitch, and 1 means fixed: 0x31 & 0x3 is 1, whatever the family bits
  // above say.
  if ((pitchAndFamily & 0x3) == 1) {
    f.setFixedPitch(true);
    f.setStyleHint(QFont::TypeWriter);
  }
  m_bOwnFont = true;
  setFont(f);
  update();
}

void CEditEx::SetFontFromLogFont(const QFont* font) {
  if (!font) return;
  m_bOwnFont = true;
  setFont(*font);
}

COLORREF CEditEx::SetBkColor(COLORREF color) {
  const COLORREF previous = std::exchange(m_bkColor, color);
  // The flag must be set before the brush step, because ApplyColours ignores m_bkColor without it.
  m_bOwnBkColor = true;
  CreateBackgroundBrush();
  update();
  return previous;
}

COLORREF CEditEx::SetTextColor(COLORREF color) {
  const COLORREF previous = std::exchange(m_textColor, color);
  m_bOwnTextColor = true;
  ApplyColours();
  update();
  return previous;
}

// ApplyColours is private, so an override of this method reaches it only by calling this base
// version.
void CEditEx::CreateBackgroundBrush() {
  ApplyColours();
}

void CEditEx::ApplyColours() {
  // The look's colours, as the application has them now, are what a field
  // without colours of its own shows.
  const QPalette look = QApplication::palette(this);
  QPalette p = palette();
  const QColor base = ToColor(m_bkColor);
  for (const QPalette::ColorGroup group :
       {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    const bool greyed = group == QPalette::Disabled;
    if (m_bOwnBkColor) p.setColor(group, QPalette::Base, base);
    // The colour the text will really stand on; the readable text colours below are chosen against
    // it.
    const QColor onBase = m_bOwnBkColor ? base : look.color(group, QPalette::Base);
    // A text colour of its own is used unchanged in all three groups, even where it is hard to
    // read or the field is disabled.
    if (m_bOwnTextColor) {
      p.setColor(group, QPalette::Text, ToColor(m_textColor));
    } else if (greyed) {
      p.setColor(group, QPalette::Text,
                 ui::ReadableGreyedTextOn(onBase, look.color(group, QPalette::Text)));
    } else {
      p.setColor(group, QPalette::Text,
                 ui::ReadableTextOn(onBase, look.color(group, QPalette::Text)));
    }
    p.setColor(group, QPalette::PlaceholderText,
               ui::ReadableGreyedTextOn(onBase, look.color(group, QPalette::PlaceholderText)));
  }
  setPalette(p);
}

// The own-colour flags travel with the colours, since ApplyColours would otherwise show the
// look's. A font is taken over only if the other field was given one; if not, this field keeps its
// present font.
void CEditEx::CopyLook(const CEditEx* other) {
  if (!other || other == this) return;
  m_bkColor = other->m_bkColor;
  m_textColor = other->m_textColor;
  m_bOwnBkColor = other->m_bOwnBkColor;
  m_bOwnTextColor = other->m_bOwnTextColor;
  ApplyColours();
  if (other->m_bOwnFont) SetFontFromLogFont(&other->font());
  update();
}

void CEditEx::SetCharFilter(CCharFilter* filter) {
  // The earlier filter is deleted here, so pointers to it end with this call.
  m_pFilter.reset(filter);
}

// Keys without text, such as the arrows, bypass the filter. Control characters count as
// characters, so a filter must accept those it wants to keep working.
bool CEditEx::IsCharacterKey(const QKeyEvent* event) {
  if (event->text().isEmpty()) return false;
  // Ctrl+letter shortcuts give control characters as the character
  // message does; Delete gives none there.
  return event->key() != Qt::Key_Delete;
}

void CEditEx::keyPressEvent(QKeyEvent* event) {
  if (!IsCharacterKey(event)) {
    const QString before = text();
    QLineEdit::keyPressEvent(event);
    // Delete changes the text without a character; it counts as one here
    // so that a deletion is noticed like a typed change.
    if (text() != before) {
      // An event with key 0 and no text runs the OnChar overrides, with their change detection and
      // validation, while CEditEx::OnChar does not pass it to the line edit a second time.
      QKeyEvent none(QEvent::KeyPress, 0, Qt::NoModifier, QString());
      OnChar(&none);
    }
    return;
  }
  // IsCharacterKey has ruled out an empty text, so at(0) is valid; only the first UTF-16 unit is
  // tested.
  if (m_pFilter && !m_pFilter->Accept(event->text().at(0).unicode())) {
    QApplication::beep();
    return;
  }
  OnChar(event);
}

void CEditEx::OnChar(QKeyEvent* event) {
  if (event->key() != 0 || !event->text().isEmpty()) QLineEdit::keyPressEvent(event);
}

void CEditEx::contextMenuEvent(QContextMenuEvent* event) {
  // The standard menu appears when the id is 0, the template is not found, its first popup is
  // empty or there is no command router.
  if (m_nContextMenu != 0) {
    if (const ui::MenuTemplate* menu = ui::FindMenuTemplate(static_cast<int>(m_nContextMenu))) {
      if (!menu->items.empty() && !menu->items.front().items.empty()) {
        ui::CCommandRouter* router = ui::CommandRouterOf(this);
        if (router) {
          QMenu* popup = ui::BuildPopupMenu(menu->items.front().items, QString(), this, *router);
          popup->exec(event->globalPos());
          delete popup;
          return;
        }
      }
    }
  }
  QLineEdit::contextMenuEvent(event);
}

// --- CChangeNotifier ----------------------------------------------------------

CChangeNotifier::CChangeNotifier(QWidget* field)
    : m_nStampStart(EditTickNow()), m_nNotifyDelay(g_nEditNotifyDelay), m_pField(field) {
  m_timer.setInterval(static_cast<int>(g_nEditNotifyDelay));
  // The timer is a member, so this connection ends with the notifier and the captured pointer does
  // not outlive it.
  QObject::connect(&m_timer, &QTimer::timeout, [this] { OnTimer(); });
  m_timer.start();
}

CChangeNotifier::~CChangeNotifier() = default;

void CChangeNotifier::DetectChange(const QString& text) {
  if (text == m_strReference) return;
  if (m_pBoundText) *m_pBoundText = text;
  const std::string bytes = text.toStdString();
  // The leading number counts: "12abc" gives 12, and a text that starts with no number gives 0.
  if (m_pBoundInt) *m_pBoundInt = std::atoi(bytes.c_str());
  if (m_pBoundDouble) *m_pBoundDouble = std::atof(bytes.c_str());
  if (m_pField->parentWidget()) {
    m_bChanged = 1;
    // Each differing text restarts the stamp, so the delay runs from the last change. The delay is
    // copied too, so SetNotifyDelay does not alter a change already pending.
    m_nStampStart = EditTickNow();
    m_nStampDelay = m_nNotifyDelay;
  }
}

bool CChangeNotifier::IsStampExpired() const {
  // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is 32 ms.
  // The test is strict, so with a delay of 100 a stamp 100 ms old is still pending and one 101 ms
  // old has expired.
  return m_nStampDelay < EditTickNow() - m_nStampStart;
}

void CChangeNotifier::OnTimer() {
  if (m_bChanged && IsStampExpired()) {
    // Clearing the flag makes one pending change give one command; the next detected change sets
    // it again.
    m_bChanged = 0;
    ui::PostCommandToOwner(m_pField, UpdateDocumentCommandId());
  }
}

void CChangeNotifier::OnFocusIn() {
  if (!m_strFieldKey.isEmpty() && FieldKeyHook()) FieldKeyHook()(m_strFieldKey);
  m_bFocused = 1;
  // This clears the entry for whichever field gains the focus, so a date field has to register
  // itself after this call.
  SetCurrentDateField(nullptr);
  m_timer.start(kFocusedInterval);
}

// A change still pending keeps its flag and stamp; the timer tests it again once the focus has
// returned.
void CChangeNotifier::OnFocusOut() {
  m_bFocused = 0;
  m_timer.stop();
}

// --- CNotifyChangeEdit ----------------------------------------------------------

CNotifyChangeEdit::CNotifyChangeEdit(QWidget* parent) : CEditEx(parent) {
  // Changes that come without a key (paste from the menu, a drop) are
  // noticed like typed ones.
  connect(this, &QLineEdit::textEdited, this, [this](const QString& text) {
    // OnChar runs the same steps after the key. Without this guard they would run twice, and
    // EnforceMaxLength could replace the text while the line edit is still handling the key.
    if (m_bInKey) return;
    m_notify.DetectChange(text);
    Revalidate();
    EnforceMaxLength();
  });
}

CNotifyChangeEdit::~CNotifyChangeEdit() = default;

int CNotifyChangeEdit::Validate(const QString& /*text*/) {
  m_strHint.clear();
  return 1;
}

void CNotifyChangeEdit::Revalidate() {
  m_bValid = Validate(text());
  update();
}

void CNotifyChangeEdit::EnforceMaxLength() {
  // A negative limit means none. With a limit of 5, "abcdef" is reported and cut to "abcde".
  if (m_nMaxLength < 0 || text().size() <= m_nMaxLength) return;
  const QString cut = text().left(m_nMaxLength);
  QApplication::beep();
  ReportError(ResText(10000, "Eingabe mit maximal %d Zeichen")
                  .replace(QLatin1String("%d"), QString::number(m_nMaxLength)),
              QString(), TRUE);
  setText(cut);
}

void CNotifyChangeEdit::OnChar(QKeyEvent* event) {
  // The keypad plus is consumed here: it is not inserted and counts as no change.
  if (m_bPlusKeyCommand && IsKeypadPlus(event)) {
    ui::PostCommandToOwner(this, PlusPressedCommandId());
    return;
  }
  m_bInKey = true;
  CEditEx::OnChar(event);
  m_bInKey = false;
  m_notify.DetectChange(text());
  Revalidate();
  EnforceMaxLength();
}

void CNotifyChangeEdit::InsertText(const QString& inserted) {
  insert(inserted);  // replaces the selection, undoable
  setFocus();
  deselect();
}

// The variable is not owned and is written on later changes, so it must outlive the binding; null
// unbinds. Filling the field with setText emits no textEdited, so binding is not noticed as a
// change.
BOOL CNotifyChangeEdit::BindText(QString* value) {
  if (value) setText(*value);
  m_notify.m_pBoundText = value;
  return TRUE;
}

BOOL CNotifyChangeEdit::BindInt(int* value) {
  if (value) setText(FormatZeroPadded(*value, 0));
  m_notify.m_pBoundInt = value;
  return TRUE;
}

BOOL CNotifyChangeEdit::BindDouble(double* value, int decimals) {
  if (value) setText(FormatDecimal(*value, decimals, QString()));
  m_notify.m_pBoundDouble = value;
  return TRUE;
}

void CNotifyChangeEdit::focusInEvent(QFocusEvent* event) {
  m_notify.OnFocusIn();
  Revalidate();
  CEditEx::focusInEvent(event);
  // This must follow the base handler, which may select the whole text on focus. A position beyond
  // the end is limited: 10 in "abc" becomes 3. A negative one leaves Qt's caret and selection
  // alone.
  if (m_nCaretOnFocus >= 0) {
    setCursorPosition(qMin(m_nCaretOnFocus, static_cast<int>(text().size())));
    deselect();
  }
}

void CNotifyChangeEdit::focusOutEvent(QFocusEvent* event) {
  m_notify.OnFocusOut();
  CEditEx::focusOutEvent(event);
  // The hint is painted only with the focus, so it has to be wiped now.
  update();
}

CNotifyChangeEdit::Overlay CNotifyChangeEdit::ComputeOverlay() const {
  Overlay o;
  QStyleOptionFrame option;
  initStyleOption(&option);
  QRect r = style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
  const QMargins margins = textMargins();
  r = r.marginsRemoved(margins);
  // The line edit keeps 2 pixels between its contents edge and the text.
  r.adjust(2, 0, -2, 0);
  const QFontMetrics metrics(font());
  const int lineHeight = metrics.height();
  o.top = r.top() + (r.height() - lineHeight) / 2;
  o.bottom = o.top + lineHeight;
  // The wave needs three pixel rows below the text line. With contents from 3, 20 high, and a
  // 16-pixel font, top is 5 and bottom 21: a field 24 high has just enough room, one 23 high does
  // not. The other members are then incomplete, so callers must check draw first.
  if (rect().bottom() + 1 - o.bottom < 3) return o;
  o.draw = true;
  const QString shown = displayText();
  int w = metrics.horizontalAdvance(shown);
  // An empty field still gets a stretch wide enough for a visible wave.
  if (w == 0) w = 6;
  w = qMin(w, r.width());
  o.width = w;
  const Qt::Alignment align = alignment() & Qt::AlignHorizontal_Mask;
  if (align & Qt::AlignHCenter) {
    o.x0 = r.left() + (r.width() - w) / 2;
  } else if (align & Qt::AlignRight) {
    o.x0 = r.left() + (r.width() - w);
  } else {
    o.x0 = r.left();
  }
  // Steps like the wave in paintEvent, so the hint starts where the wave ends: from x0 4 with
  // width 7, x goes 6, 8, 10 and stops, as 12 would pass 11.
  int x = o.x0;
  while (x + 2 <= o.x0 + w) x += 2;
  o.hintX = x;
  return o;
}

void CNotifyChangeEdit::paintEvent(QPaintEvent* event) {
  CEditEx::paintEvent(event);
  if (isReadOnly()) return;
  const Overlay o = ComputeOverlay();
  if (!o.draw) return;
  QPainter painter(this);
  if (!m_bValid && m_bMarkInvalid) {
    painter.setPen(QPen(QColor(255, 0, 0), 1));
    int x = o.x0;
    QPoint last(x, o.bottom);
    bool up = true;
    // Strokes alternate between bottom and bottom + 2: with x0 4 and width 7 there are three,
    // ending at x 6, 8 and 10.
    while (x + 2 <= o.x0 + o.width) {
      x += 2;
      const QPoint next(x, up ? o.bottom + 2 : o.bottom);
      painter.drawLine(last, next);
      last = next;
      up = !up;
    }
  }
  if (hasFocus() && !m_strHint.isEmpty() && m_strHint != text()) {
    // The hint in the look's greyed text, readable on the field.
    painter.setPen(palette().color(QPalette::PlaceholderText));
    painter.setFont(font());
    painter.drawText(QRect(o.hintX, o.top, width() - o.hintX, o.bottom - o.top),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_strHint);
  }
}

// --- CMemoEdit -----------------------------------------------------------------

CMemoEdit::CMemoEdit(QWidget* parent) : QPlainTextEdit(parent) {
  setTabChangesFocus(true);
  connect(this, &QPlainTextEdit::textChanged, this, [this] {
    // Only edits by the user count; text set by the owner does not.
    if (m_bInKey || !hasFocus()) return;
    m_notify.DetectChange(toPlainText());
  });
}

CMemoEdit::~CMemoEdit() = default;

void CMemoEdit::SetLines(const QStringList& lines) {
  // The last line gets a break too: "a" and "b" become "a\nb\n", and an empty list empties the
  // field.
  QString text;
  // Qt keeps a line break as one "\n"; the file formats add their CR.
  for (const QString& line : lines) text += line + QLatin1Char('\n');
  setPlainText(text);
}

void CMemoEdit::keyPressEvent(QKeyEvent* event) {
  if (m_bPlusKeyCommand && IsKeypadPlus(event)) {
    ui::PostCommandToOwner(this, PlusPressedCommandId());
    return;
  }
  m_bInKey = true;
  QPlainTextEdit::keyPressEvent(event);
  m_bInKey = false;
  m_notify.DetectChange(toPlainText());
}

void CMemoEdit::focusInEvent(QFocusEvent* event) {
  m_notify.OnFocusIn();
  QPlainTextEdit::focusInEvent(event);
}

void CMemoEdit::focusOutEvent(QFocusEvent* event) {
  m_notify.OnFocusOut();
  QPlainTextEdit::focusOutEvent(event);
}

// --- CControlbarEdit -------------------------------------------------------------

CControlbarEdit::CControlbarEdit(unsigned id, QWidget* parent) : CEditEx(parent), m_nId(id) {}
CControlbarEdit::~CControlbarEdit() = default;

void CControlbarEdit::OnChar(QKeyEvent* event) {
  // The edit takes the character first, so the field already holds it when the command is posted.
  // The empty event that follows a Delete sends none.
  CEditEx::OnChar(event);
  if (!event->text().isEmpty()) ui::PostCommandToOwner(this, m_nId);
}
