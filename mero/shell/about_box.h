// The About box: the program's name, its version text and its build date
// in a small modal dialog (dialog 1388). The data object holds the two
// texts; its dialog works on copies and gives them back on OK.
#pragma once

#include "platform/mfc/object.h"
#include "platform/ui/dialog_builder.h"

#include <QString>

class CAboutbox;
class CImageButton;
class CNotifyChangeEdit;

class CAboutbox : public CObject {
  DECLARE_SERIAL(CAboutbox)

 public:
  CAboutbox() = default;

  virtual QString GetVersion() const { return m_strVersion; }
  virtual void SetVersion(QString version) { m_strVersion = std::move(version); }
  virtual QString GetDatum() const { return m_strDatum; }
  virtual void SetDatum(QString datum) { m_strDatum = std::move(datum); }
  // Runs the dialog; TRUE on OK (the texts are taken back then).
  virtual BOOL Edit(QWidget* parent);

  // Nothing is stored; a load reads the object version only.
  void Serialize(CArchive& ar) override;

  // "Vers. 1.0.28" and the build date and time ("15.12.2026 07:55:31").
  static QString ProgramVersionText();
  static QString BuildDateText(const QString& date, const QString& time);
  static QString ProgramBuildDateText();

 private:
  QString m_strVersion;
  QString m_strDatum;
};

class CAboutbox_Dialog : public ui::CDialog {
  Q_OBJECT
 public:
  enum : int { kTemplate = 1388, kVersionEdit = 5503, kDatumEdit = 5502, kTitle = 5509 };

  CAboutbox_Dialog(CAboutbox* aboutbox, QWidget* parent);

  QString m_strVersion;
  QString m_strDatum;

  void DoDataExchange(ui::CDataExchange* dx) override;
  bool OnInitDialog() override;
  void OnOK() override;

 private:
  void SetFieldColours();

  CAboutbox* m_pAboutbox;
  bool m_bAttached = false;
  CNotifyChangeEdit* m_pVersion = nullptr;
  CNotifyChangeEdit* m_pDatum = nullptr;
};

// Command ID_HILFE_UEBER: the About box over the parent window.
void ShowAboutBox(QWidget* parent);
// Replaces the dialog that ShowAboutBox runs (tests); null restores it.
using AboutBoxRunner = BOOL (*)(CAboutbox& box, QWidget* parent);
void SetAboutBoxRunner(AboutBoxRunner runner);
