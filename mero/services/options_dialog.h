// The options dialog "Parametereinstellungen" (dialog 149): seven tabs in
// one tab control, their controls lying on top of each other.
//
// The dialog edits its own copy of the shown options. Check boxes write
// into the copy when clicked, fields and lists when the dialog's data is
// exchanged; nothing reaches the options before OK, so Cancel leaves them
// as they were (also after tab switches). OK copies every value into the
// options, and COptions::Edit then saves them to the store.
//
// CFolderBrowser is the folder picker of the dialog's folder buttons.
#pragma once

#include "mero/services/options.h"
#include "platform/mfc/object.h"
#include "platform/ui/dialog_builder.h"

#include <QString>

#include <vector>

class CMemoEdit;
class CNotifyChangeEdit;

// The shell's folder picker, through the program's prompt.
class CFolderBrowser : public CObject {
 public:
  CFolderBrowser(QString title, QWidget* owner);
  ~CFolderBrowser() override;

  virtual QString GetPath() const { return m_strPath; }
  virtual void SetPath(const QString& path) { m_strPath = path; }
  virtual QString GetFolderName() const { return m_strFolderName; }
  virtual void SetFolderName(const QString& name) { m_strFolderName = name; }
  virtual QString GetTitle() const { return m_strTitle; }
  virtual void SetTitle(const QString& title) { m_strTitle = title; }
  virtual QWidget* GetOwner() const { return m_pOwner; }
  virtual void SetOwner(QWidget* owner) { m_pOwner = owner; }
  // 1 a folder was chosen (path and folder name set), 2 cancelled.
  int DoModal();

 private:
  QString m_strPath;
  QString m_strFolderName;
  QString m_strTitle;
  QWidget* m_pOwner;
};

class COptions_Dialog : public ui::CDialog {
 public:
  enum { IDD = 149, IDC_TAB = 5586 };
  explicit COptions_Dialog(QWidget* parent = nullptr);
  ~COptions_Dialog() override;

  // Takes a copy of the options' shown values; Apply writes them back.
  void SetOptions(COptions* options);
  COptions* GetOptions() const { return m_pOptions; }
  // The dialog's copy of the values.
  const COptions& Values() const { return m_values; }
  COptions& Values() { return m_values; }

  virtual int GetInitialising() const { return m_bInitialising; }
  virtual void SetModified(int modified) { m_bModified = modified; }
  int GetModified() const { return m_bModified; }
  // Copies every shown value of the dialog into the options.
  virtual void Apply();
  virtual void NoteFieldKey(const QString& /*key*/) {}
  virtual BOOL ValidateBeforeOK() { return TRUE; }
  // The text fields' background.
  virtual void ColourTextFields();
  // Selects a tab and shows its controls.
  void SelectTab(int index);
  int GetCurrentTab() const;

  bool OnInitDialog() override;
  void OnOK() override;
  void DoDataExchange(ui::CDataExchange* dx) override;
  bool HandleCommand(unsigned id) override;

  // The index of the tab shown last (every dialog opens on the first).
  static int s_nLastTab;
  // The controls of a tab (labels, fields, buttons), for tests.
  static const std::vector<int>& TabControls(int tab);
  static int TabCount();

 private:
  void SetUpControls();
  void OnTabChanged(int index);
  void OnCheckBox(int id);
  void OnHelpFileButton();
  void OnFolderButton(int buttonId, int fieldId);

  COptions* m_pOptions = nullptr;
  int m_bFirstExchange = 0;
  int m_bInitialising = 1;
  int m_bModified = 0;
  COptions m_values;
  ui::CTabControl* m_pTab = nullptr;
};

// Runs the dialog for the options: copies in, shows it, on OK copies back.
// Answers 1 for OK and 0 for Cancel. InstallOptionsDialog makes it the
// dialog of those options' Edit.
int RunOptionsDialog(COptions& options, void* ownerWindow);
void InstallOptionsDialog(COptions& options);
