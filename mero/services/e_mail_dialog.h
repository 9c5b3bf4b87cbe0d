// The e-mail dialog of the send commands: CEMailDialog holds recipient
// ("An"), subject ("Betreff") and message text ("Text") of one mail and
// runs CEMailDialogDlg (dialog 1332 "EMailDialog") on copies of them;
// "Ok" takes the edited values back. The caller then builds the mail
// (CMapiMail, mail_sending.h) from them.
//
// The record is stored as the int 1 and the three texts; loading from a
// file resets the texts first, and a version other than 1 is refused (the
// archive exception). With "NOUPDATE" a loaded record keeps its version.
#pragma once

#include "platform/mfc/object.h"
#include "platform/ui/dialog_builder.h"

#include <QString>

#include <functional>

class CEditEx;
class CImageButton;
class CMemoEdit;
class CNotifyChangeEdit;

class CEMailDialog : public CObject {
  DECLARE_SERIAL(CEMailDialog)

 public:
  CEMailDialog();
  CEMailDialog(const CEMailDialog& other);
  CEMailDialog& operator=(const CEMailDialog& other);
  // Equal when both store the same bytes.
  bool operator==(const CEMailDialog& other) const;
  ~CEMailDialog() override;

  virtual QString GetAn() const { return m_strAn; }
  virtual void SetAn(const QString& text) { m_strAn = text; }
  virtual QString GetBetreff() const { return m_strBetreff; }
  virtual void SetBetreff(const QString& text) { m_strBetreff = text; }
  virtual QString GetText() const { return m_strText; }
  virtual void SetText(const QString& text) { m_strText = text; }
  // Runs the dialog over the parent (the main window when null): TRUE on
  // "Ok", and the three texts become the dialog's; FALSE leaves them.
  virtual BOOL Edit(QWidget* parent);
  // Empties the three texts.
  virtual void Reset();

  void Serialize(CArchive& ar) override;
  int GetObjectVersion() const { return m_nObjectVersion; }
  static constexpr int kNewestVersion = 1;

 private:
  QString m_strAn;
  QString m_strBetreff;
  QString m_strText;
  int m_nObjectVersion = kNewestVersion;
};

// Dialog 1332: "An" (5505), "Betreff" (5503) and the message text (5501,
// several lines), "Ok" (1) and "Abbrechen" (2, with the picture of bitmap
// 566). The one-line fields answer after 100 ms on a pale yellow ground.
// "Ok" is refused while the recipient text names something that is not a
// mail address (several are separated by ";" or ","); an empty one is
// left to the mail program.
class CEMailDialogDlg : public ui::CDialog {
 public:
  enum : int {
    kTemplate = 1332,
    kTextLabel = 5500,
    kTextEdit = 5501,
    kBetreffLabel = 5502,
    kBetreffEdit = 5503,
    kAnLabel = 5504,
    kAnEdit = 5505,
  };

  explicit CEMailDialogDlg(CEMailDialog* record, QWidget* parent = nullptr);
  ~CEMailDialogDlg() override;

  QString m_strAn;
  QString m_strBetreff;
  QString m_strText;

  void DoDataExchange(ui::CDataExchange* dx) override;
  void OnOK() override;
  // Whether the values may be taken; tells the user why not.
  virtual BOOL ValidateBeforeOK();

 private:
  void ColourEdits();

  CEMailDialog* m_pRecord;
  bool m_bControlsReady = false;
  CNotifyChangeEdit* m_pAn = nullptr;
  CNotifyChangeEdit* m_pBetreff = nullptr;
  CMemoEdit* m_pText = nullptr;
  CImageButton* m_pCancel = nullptr;
};

// Replaces the modal dialog that Edit runs (tests); an empty function
// restores it.
using EMailDialogRunner = std::function<BOOL(CEMailDialog& record, QWidget* parent)>;
void SetEMailDialogRunner(EMailDialogRunner runner);
