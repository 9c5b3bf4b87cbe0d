// The edit fields of every form page and dialog.
//
//   CEditEx            colours, font, character filter, context menu
//   CNotifyChangeEdit  tells its owner, once the user has stopped typing
//                      for the notification delay, that the text changed
//                      (the registered command "VantoUpdateDocument");
//                      validates on every keystroke, marks invalid text with
//                      a red wavy underline, draws a grey hint behind the
//                      text, cuts text beyond a maximum length and can be
//                      bound to a variable of the caller
//   CMemoEdit          the multi-line field (change notification only)
//   CControlbarEdit    the tool-bar field: a command per character
//
// The single-line fields are QLineEdits. CMemoEdit is a QPlainTextEdit (Qt
// has no multi-line QLineEdit); it carries the same change notification
// through the shared CChangeNotifier.
//
// Commands go to the owner as a control notifies its parent window
// (ui::PostCommandToOwner). Time is read from an exchangeable tick source
// so that tests can move it; the field's timer only decides how often the
// expiry is tested.
#pragma once

#include "platform/win/win_types.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>

// The program-wide notification delay of new fields (ms), set at start-up.
extern DWORD g_nEditNotifyDelay;

// The clock of the change stamps: GetTickCount unless a test sets another
// (null returns to GetTickCount).
using EditTickSource = std::function<DWORD()>;
void SetEditTickSource(EditTickSource source);
DWORD EditTickNow();

// The ids of the registered commands the fields send.
unsigned UpdateDocumentCommandId();  // "VantoUpdateDocument"
unsigned PlusPressedCommandId();     // "VantoPlusPressed"

// The date field that last gained the focus; null once another validating
// field gained it later (or the field is gone).
QLineEdit* CurrentDateField();
void SetCurrentDateField(QLineEdit* field);

// The hook of the application that is told a field's key when the field
// gains the focus (it ignores it; tests look).
void SetFieldKeyHook(std::function<void(const QString&)> hook);

// A character filter: nonzero accepts the character.
class CCharFilter {
 public:
  virtual ~CCharFilter();
  virtual int Accept(unsigned character) = 0;
};

class CEditEx : public QLineEdit {
 public:
  explicit CEditEx(QWidget* parent = nullptr);
  ~CEditEx() override;

  void SetFontSpec(int height, int weight, BYTE pitchAndFamily, const QString& faceName);
  void SetFontFromLogFont(const QFont* font);
  // A background of its own keeps the text readable: without a text
  // colour of its own the field writes in the look's text colour where it
  // stands out enough on that background, else in black or white (and
  // greyed text likewise).
  COLORREF SetBkColor(COLORREF color);
  COLORREF SetTextColor(COLORREF color);
  COLORREF GetBkColor() const { return m_bkColor; }
  COLORREF GetTextColor() const { return m_textColor; }
  // Takes the other field's colours and font.
  void CopyLook(const CEditEx* other);
  // Owned; null removes the filter.
  void SetCharFilter(CCharFilter* filter);
  // A menu resource whose first popup is the context menu; 0 the standard.
  void SetContextMenuId(UINT id) { m_nContextMenu = id; }
  UINT GetContextMenuId() const { return m_nContextMenu; }

 protected:
  virtual void CreateBackgroundBrush();
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  // The character handling after the filter; the base lets the edit take
  // the key.
  virtual void OnChar(QKeyEvent* event);
  // Whether the key produces a character (the character message).
  static bool IsCharacterKey(const QKeyEvent* event);

 private:
  void ApplyColours();
  COLORREF m_bkColor;
  COLORREF m_textColor;
  std::unique_ptr<CCharFilter> m_pFilter;
  bool m_bOwnFont = false;
  bool m_bOwnBkColor = false;
  bool m_bOwnTextColor = false;
  UINT m_nContextMenu = 0;
};

// The change notification shared by the single-line and multi-line
// fields: reference text, pending change with its stamp, bound variables,
// the timer and the focus.
class CChangeNotifier {
 public:
  explicit CChangeNotifier(QWidget* field);
  ~CChangeNotifier();

  QString m_strFieldKey;
  QString m_strReference;
  int m_bFocused = 0;
  int m_bChanged = 0;
  DWORD m_nStampStart;
  DWORD m_nStampDelay = 0;
  DWORD m_nNotifyDelay;
  QString* m_pBoundText = nullptr;
  int* m_pBoundInt = nullptr;
  double* m_pBoundDouble = nullptr;

  // Steps after a keystroke: compare with the reference, fill the bound
  // variables, and (with a parent window) note a pending change.
  void DetectChange(const QString& text);
  // The timer's test: a pending change whose stamp expired is sent.
  void OnTimer();
  bool IsStampExpired() const;
  void OnFocusIn();
  void OnFocusOut();
  // The timer: 3000 ms from creation until the first focus, 200 ms while
  // focused, off after the focus left.
  QTimer& Timer() { return m_timer; }

 private:
  QWidget* m_pField;
  QTimer m_timer;
};

class CNotifyChangeEdit : public CEditEx {
 public:
  explicit CNotifyChangeEdit(QWidget* parent = nullptr);
  ~CNotifyChangeEdit() override;

  virtual QString GetFieldKey() const { return m_notify.m_strFieldKey; }
  virtual void SetFieldKey(const QString& key) { m_notify.m_strFieldKey = key; }
  virtual QString GetReferenceText() const { return m_notify.m_strReference; }
  virtual void SetReferenceText(const QString& text) { m_notify.m_strReference = text; }
  virtual int GetFocused() const { return m_notify.m_bFocused; }
  virtual void SetFocused(int focused) { m_notify.m_bFocused = focused; }
  virtual int GetMaxLength() const { return m_nMaxLength; }
  virtual void SetMaxLength(int length) { m_nMaxLength = length; }
  virtual int GetChanged() const { return m_notify.m_bChanged; }
  virtual void SetChanged(int changed) { m_notify.m_bChanged = changed; }
  virtual DWORD GetChangeStamp() const { return m_notify.m_nStampStart; }
  virtual DWORD GetNotifyDelay() const { return m_notify.m_nNotifyDelay; }
  virtual void SetNotifyDelay(DWORD delay) { m_notify.m_nNotifyDelay = delay; }
  virtual int GetPlusKeyCommand() const { return m_bPlusKeyCommand; }
  virtual void SetPlusKeyCommand(int on) { m_bPlusKeyCommand = on; }
  virtual int GetValid() const { return m_bValid; }
  virtual void SetValid(int valid) { m_bValid = valid; }
  virtual int GetErrorStart() const { return m_nErrorStart; }
  virtual void SetErrorStart(int start) { m_nErrorStart = start; }
  virtual int GetErrorEnd() const { return m_nErrorEnd; }
  virtual void SetErrorEnd(int end) { m_nErrorEnd = end; }
  virtual int GetMarkInvalid() const { return m_bMarkInvalid; }
  virtual void SetMarkInvalid(int mark) { m_bMarkInvalid = mark; }
  virtual QString GetHint() const { return m_strHint; }
  virtual void SetHint(const QString& hint) { m_strHint = hint; }
  virtual int GetCaretOnFocus() const { return m_nCaretOnFocus; }
  virtual void SetCaretOnFocus(int position) { m_nCaretOnFocus = position; }
  virtual QString* GetBoundText() const { return m_notify.m_pBoundText; }
  virtual void SetBoundText(QString* text) { m_notify.m_pBoundText = text; }
  virtual int* GetBoundInt() const { return m_notify.m_pBoundInt; }
  virtual void SetBoundInt(int* value) { m_notify.m_pBoundInt = value; }
  virtual double* GetBoundDouble() const { return m_notify.m_pBoundDouble; }
  virtual void SetBoundDouble(double* value) { m_notify.m_pBoundDouble = value; }
  // Answers 1 when the text is valid and may set the hint; the base
  // clears the hint and answers 1.
  virtual int Validate(const QString& text);

  // Replaces the selection (undoable), focuses the field and puts the
  // caret behind the text.
  void InsertText(const QString& text);
  BOOL BindText(QString* text);
  BOOL BindInt(int* value);
  BOOL BindDouble(double* value, int decimals);

  // The timer's step (also for tests, which drive time by hand).
  void OnNotifyTimer() { m_notify.OnTimer(); }
  CChangeNotifier& Notifier() { return m_notify; }

  // Where the underline and the hint go (widget coordinates).
  struct Overlay {
    bool draw = false;  // false: the field is too low for them
    int x0 = 0;         // start of the visible text
    int width = 0;      // its width (6 when empty)
    int bottom = 0;     // bottom of the text line
    int top = 0;        // top of the text line
    int hintX = 0;      // where the hint starts
  };
  Overlay ComputeOverlay() const;

 protected:
  void OnChar(QKeyEvent* event) override;
  // Validation of the current text into the valid flag, with a repaint.
  void Revalidate();
  // Cuts a text beyond the maximum length (with beep and report).
  void EnforceMaxLength();
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  CChangeNotifier m_notify{this};
  int m_nMaxLength = -1;
  int m_bPlusKeyCommand = 0;
  int m_bValid = 1;
  int m_nErrorStart = 0;
  int m_nErrorEnd = 0;
  int m_bMarkInvalid = 0;
  QString m_strHint;
  int m_nCaretOnFocus = -1;
  bool m_bInKey = false;
};

class CMemoEdit : public QPlainTextEdit {
 public:
  explicit CMemoEdit(QWidget* parent = nullptr);
  ~CMemoEdit() override;

  QString GetFieldKey() const { return m_notify.m_strFieldKey; }
  void SetFieldKey(const QString& key) { m_notify.m_strFieldKey = key; }
  QString GetReferenceText() const { return m_notify.m_strReference; }
  void SetReferenceText(const QString& text) { m_notify.m_strReference = text; }
  int GetChanged() const { return m_notify.m_bChanged; }
  DWORD GetNotifyDelay() const { return m_notify.m_nNotifyDelay; }
  void SetNotifyDelay(DWORD delay) { m_notify.m_nNotifyDelay = delay; }
  void SetBoundText(QString* text) { m_notify.m_pBoundText = text; }
  void SetPlusKeyCommand(int on) { m_bPlusKeyCommand = on; }

  // Every line followed by a line break ("\n").
  void SetLines(const QStringList& lines);
  QString GetWindowText() const { return toPlainText(); }
  void SetWindowText(const QString& text) { setPlainText(text); }
  void OnNotifyTimer() { m_notify.OnTimer(); }
  CChangeNotifier& Notifier() { return m_notify; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  CChangeNotifier m_notify{this};
  int m_bPlusKeyCommand = 0;
  bool m_bInKey = false;
};

class CControlbarEdit : public CEditEx {
 public:
  // id: the control id the field sends after every character.
  explicit CControlbarEdit(unsigned id = 0, QWidget* parent = nullptr);
  ~CControlbarEdit() override;
  void SetControlId(unsigned id) { m_nId = id; }

 protected:
  void OnChar(QKeyEvent* event) override;

 private:
  unsigned m_nId;
};
