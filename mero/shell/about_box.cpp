/*
 * Builds the version and build date texts and shows them in a modal dialog. ShowAboutBox fills a
 * CAboutbox and passes it to the runner set by SetAboutBoxRunner, or to Edit when there is none.
 * Edit copies the texts into the dialog and takes them back only on OK. The dialog swaps in its
 * own field classes during the first data exchange.
 */
#include "mero/shell/about_box.h"

#include "version.h"

#include "mero/framework/project_tree.h"
#include "mero/services/date_utils.h"
#include "mero/services/edit_fields.h"
#include "mero/services/image_button.h"
#include "platform/mfc/archive.h"
#include "platform/ui/data_exchange.h"

#include <QAbstractButton>

IMPLEMENT_SERIAL(CAboutbox, CObject, 1)

namespace {
AboutBoxRunner g_pAboutBoxRunner = nullptr;
constexpr COLORREF kFieldColour = RGB(255, 255, 225);
}  // namespace

// Storing writes nothing. Loading reads one LONG to move the archive past it and drops the value.
void CAboutbox::Serialize(CArchive& ar) {
  if (ar.IsLoading()) {
    LONG version = 0;
    ar >> version;
  }
}

// The parts 1, 0 and 28 give "Vers. 1.0.28"; they are not padded with zeros.
QString CAboutbox::ProgramVersionText() {
  return QStringLiteral("Vers. ") + QString::number(mero_version::kFileMajor) + u'.' +
         QString::number(mero_version::kFileMinor) + u'.' +
         QString::number(mero_version::kFileBuild);
}

QString CAboutbox::BuildDateText(const QString& date, const QString& time) {
  return FormatBuildDate(date) + u' ' + time;
}

// The compiler sets both macros when it compiles this source file, so the text changes only when
// this file is compiled again.
QString CAboutbox::ProgramBuildDateText() {
  return BuildDateText(QStringLiteral(__DATE__), QStringLiteral(__TIME__));
}

BOOL CAboutbox::Edit(QWidget* parent) {
  CAboutbox_Dialog dialog(this, parent);
  dialog.m_strVersion = m_strVersion;
  dialog.m_strDatum = m_strDatum;
  if (dialog.DoModal() != ui::IDOK) return FALSE;
  m_strVersion = dialog.m_strVersion;
  m_strDatum = dialog.m_strDatum;
  return TRUE;
}

CAboutbox_Dialog::CAboutbox_Dialog(CAboutbox* aboutbox, QWidget* parent)
    : ui::CDialog(kTemplate, parent), m_pAboutbox(aboutbox) {
  // A field that checked its text asks the dialog to colour the fields anew.
  MapCommand(GetUpdateDocumentCommandId(), [this] { SetFieldColours(); });
}

void CAboutbox_Dialog::DoDataExchange(ui::CDataExchange* dx) {
  // Later exchanges skip this block, so the fields are replaced and set up only once; after that
  // only texts and colours are set.
  if (!m_bAttached) {
    m_bAttached = true;
    // The two fields check 100 ms after typing instead of the program's
    // usual delay; they are read-only, so nothing ever changes.
    m_pVersion = SubclassDlgItem(kVersionEdit, new CNotifyChangeEdit);
    m_pDatum = SubclassDlgItem(kDatumEdit, new CNotifyChangeEdit);
    if (m_pVersion) {
      m_pVersion->SetFieldKey(QStringLiteral("CAboutbox_VERSION"));
      m_pVersion->SetNotifyDelay(100);
      m_pVersion->setReadOnly(true);
    }
    if (m_pDatum) {
      m_pDatum->SetFieldKey(QStringLiteral("CAboutbox_DATUM"));
      m_pDatum->SetNotifyDelay(100);
      m_pDatum->setReadOnly(true);
    }
    auto* ok = SubclassDlgItem(ui::IDOK, new CImageButton);
    if (ok) ok->SetImages(565, 20, 20, RGB(255, 255, 255));
  }
  ui::DDX_Text(dx, kVersionEdit, m_strVersion);
  ui::DDX_Text(dx, kDatumEdit, m_strDatum);
  SetFieldColours();
}

// Both pointers are null until the first exchange, and the mapped command can also lead here,
// hence the checks.
void CAboutbox_Dialog::SetFieldColours() {
  if (m_pVersion) m_pVersion->SetBkColor(kFieldColour);
  if (m_pDatum) m_pDatum->SetBkColor(kFieldColour);
}

bool CAboutbox_Dialog::OnInitDialog() {
  return ui::CDialog::OnInitDialog();
}

void CAboutbox_Dialog::OnOK() {
  ui::CDialog::OnOK();
}

void SetAboutBoxRunner(AboutBoxRunner runner) {
  g_pAboutBoxRunner = runner;
}

// The box lives only for this call, so a runner must not keep the reference. The result is not
// used.
void ShowAboutBox(QWidget* parent) {
  CAboutbox box;
  box.SetVersion(CAboutbox::ProgramVersionText());
  box.SetDatum(CAboutbox::ProgramBuildDateText());
  if (g_pAboutBoxRunner) {
    g_pAboutBoxRunner(box, parent);
  } else {
    box.Edit(parent);
  }
}
