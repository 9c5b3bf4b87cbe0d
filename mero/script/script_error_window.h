// The script error window: the record CErrorwin (script text, message and
// error position) and its modal dialog CErrorwinDlg (dialog 12405), in
// which the user sees the whole script with the caret at the failing
// character, the line of the error ten lines below the top, corrects the
// text and confirms. The window can be replaced
// (SetScriptErrorWindowFunction), so that tests and programs without a
// display answer it without a modal loop.
#pragma once

#include "platform/mfc/object.h"
#include "platform/ui/dialog_builder.h"
#include "platform/win/win_types.h"

#include <QString>

#include <functional>

class CMemoEdit;
class CNotifyChangeEdit;

class CErrorwin : public CObject {
  DECLARE_SERIAL(CErrorwin)

 public:
  CErrorwin();
  ~CErrorwin() override;

  // The character offset of the failure in the script text; -1 when none
  // was recorded.
  virtual int GetErrorPosition() const { return m_nErrorPosition; }
  virtual void SetErrorPosition(int position) { m_nErrorPosition = position; }
  virtual int GetReserved() const { return m_nReserved; }
  virtual void SetReserved(int value) { m_nReserved = value; }
  virtual QString GetScriptText() const { return m_strScriptText; }
  virtual void SetScriptText(QString text) { m_strScriptText = std::move(text); }
  virtual QString GetMessage() const { return m_strMessage; }
  virtual void SetMessage(QString text) { m_strMessage = std::move(text); }
  // Shows the record in the window; TRUE when the user confirmed with "Ok"
  // (text and message, as edited, are then copied back). Cancelling leaves
  // the record as it was.
  virtual BOOL Edit(QWidget* parent);
  virtual void Clear();

 private:
  int m_nErrorPosition = 0;
  int m_nReserved = 0;
  QString m_strScriptText;
  QString m_strMessage;
};

// Replaces the window that Edit shows: it gets the record and the parent
// and answers TRUE for "Ok". Null restores the window.
using ScriptErrorWindowFunction = std::function<BOOL(CErrorwin& record, QWidget* parent)>;
ScriptErrorWindowFunction SetScriptErrorWindowFunction(ScriptErrorWindowFunction function);

// The dialog on template 12405: the script text (5501) and the message
// (5500).
class CErrorwinDlg : public ui::CDialog {
 public:
  enum { IDD = 12405 };
  // The line of the error stands this many lines below the top.
  static constexpr int kLinesAboveError = 10;

  explicit CErrorwinDlg(CErrorwin* record, QWidget* parent = nullptr);
  ~CErrorwinDlg() override;

  void DoDataExchange(ui::CDataExchange* dx) override;

  QString m_strScriptText;
  QString m_strMessage;
  CMemoEdit* TextField() const { return m_pText; }
  CNotifyChangeEdit* MessageField() const { return m_pMessage; }

 private:
  void PlaceCaret();

  CErrorwin* m_pRecord;
  bool m_bControlsReady = false;
  CMemoEdit* m_pText = nullptr;
  CNotifyChangeEdit* m_pMessage = nullptr;
};
