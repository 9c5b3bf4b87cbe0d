// The debugging window of command scripts, "Debug-Fenster": the record
// CDebug_Fenster (program text, the flag "Nur dieses Programm debugen" and
// a line text) and its modal dialog CDebug_FensterDlg (dialog 19901) with
// the variable and program lists. Nothing in the program opens it; its
// "Stop" ends every running script, and "Programm laden" runs a chosen file
// through the script file runner that the shell installs
// (SetDebugScriptRunner).
#pragma once

#include "platform/mfc/object.h"
#include "platform/ui/dialog_builder.h"
#include "platform/win/win_types.h"

#include <QString>

#include <functional>

class CMemoEdit;
class CNotifyChangeEdit;
class QCheckBox;
class QTreeWidget;

class CDebug_Fenster : public CObject {
  DECLARE_SERIAL(CDebug_Fenster)

 public:
  CDebug_Fenster();
  ~CDebug_Fenster() override;

  virtual QString GetProgrammtext() const { return m_strProgrammtext; }
  virtual void SetProgrammtext(QString text) { m_strProgrammtext = std::move(text); }
  virtual int GetNurDiesesProgramm() const { return m_bNurDiesesProgramm; }
  virtual void SetNurDiesesProgramm(int on) { m_bNurDiesesProgramm = on; }
  virtual QString GetZeile() const { return m_strZeile; }
  virtual void SetZeile(QString text) { m_strZeile = std::move(text); }
  // Shows the record in the window; TRUE when confirmed with "Ok" (the
  // three fields are copied back then).
  virtual BOOL Edit(QWidget* parent);
  virtual void Clear();

 private:
  QString m_strProgrammtext;
  int m_bNurDiesesProgramm = 1;
  QString m_strZeile;
};

// Runs a script file to its end (the shell's script file runner).
using DebugScriptRunner = std::function<void(const QString& path)>;
void SetDebugScriptRunner(DebugScriptRunner runner);

class CDebug_FensterDlg : public ui::CDialog {
 public:
  enum { IDD = 19901 };
  enum : unsigned {
    kIdBreak = 5500,
    kIdStop = 5501,
    kIdAktualisieren = 5502,
    kIdStep = 5503,
    kIdNurDiesesProgramm = 5504,
    kIdProgrammliste = 5506,
    kIdVariablenliste = 5509,
    kIdProgrammLaden = 5510,
    kIdProgrammtext = 5511,
    kIdZeile = 5512,
  };

  explicit CDebug_FensterDlg(QWidget* parent = nullptr);
  ~CDebug_FensterDlg() override;

  bool OnInitDialog() override;
  bool HandleCommand(unsigned id) override;
  void DoDataExchange(ui::CDataExchange* dx) override;

  // "Programm laden": the chosen file runs to its end.
  void LoadProgram();
  // "Stop": every running script ends; the text and both lists are emptied.
  void StopAll();

  QString m_strProgrammtext;
  int m_bNurDiesesProgramm = 1;
  QString m_strZeile;
  CMemoEdit* TextField() const { return m_pText; }
  QTreeWidget* VariableList() const { return m_pVariables; }
  QTreeWidget* ProgramList() const { return m_pPrograms; }

 private:
  bool m_bControlsReady = false;
  CMemoEdit* m_pText = nullptr;
  CNotifyChangeEdit* m_pLine = nullptr;
  QCheckBox* m_pOnlyThis = nullptr;
  QTreeWidget* m_pVariables = nullptr;
  QTreeWidget* m_pPrograms = nullptr;
};
