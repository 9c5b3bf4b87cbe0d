/*
 * Keeps a mail's recipients, subject and text as a serializable record and lets the user edit them
 * in a modal dialog. Edit copies the three fields into the dialog, whose data exchange moves them
 * to and from the controls, and copies them back only after OK. OK is accepted only once the
 * recipients have passed an address check. A runner shared by the whole program can take the
 * dialog's place.
 */
#include "mero/services/e_mail_dialog.h"

#include "mero/services/archive_copy.h"
#include "mero/services/edit_fields.h"
#include "mero/services/image_button.h"
#include "mero/services/mail_sending.h"
#include "mero/services/stored_version.h"
#include "platform/mapi/mapi.h"
#include "platform/mfc/archive.h"
#include "platform/ui/data_exchange.h"
#include "platform/ui/prompt.h"

IMPLEMENT_SERIAL(CEMailDialog, CObject, 1)

namespace {
EMailDialogRunner g_runner;
constexpr COLORREF kEditColour = RGB(255, 255, 225);
}  // namespace

// --- The record -------------------------------------------------------------------

CEMailDialog::CEMailDialog() = default;

CEMailDialog::CEMailDialog(const CEMailDialog& other) : CObject() {
  LoadFromStoredForm(*this, other);
}

CEMailDialog& CEMailDialog::operator=(const CEMailDialog& other) {
  if (this != &other) LoadFromStoredForm(*this, other);
  return *this;
}

bool CEMailDialog::operator==(const CEMailDialog& other) const {
  return StoredFormsEqual(*this, other);
}

CEMailDialog::~CEMailDialog() = default;

void CEMailDialog::Reset() {
  m_strAn.clear();
  m_strBetreff.clear();
  m_strText.clear();
}

// Both branches must name the fields in the same order, since the values are read back by
// position; a swap in one of them would put the subject into the recipients.
void CEMailDialog::Serialize(CArchive& ar) {
  SerializeVersionOne(ar, m_nObjectVersion, [this] { Reset(); });
  if (ar.IsStoring())
    ar << m_strAn << m_strBetreff << m_strText;
  else
    ar >> m_strAn >> m_strBetreff >> m_strText;
}

BOOL CEMailDialog::Edit(QWidget* parent) {
  // An installed runner gets the record itself and its answer is returned unchanged, so no dialog
  // is built; setting an empty runner brings the dialog back.
  if (g_runner) return g_runner(*this, parent);
  CEMailDialogDlg dialog(this, parent);
  dialog.m_strAn = m_strAn;
  dialog.m_strBetreff = m_strBetreff;
  dialog.m_strText = m_strText;
  // The dialog worked on its own copies, so leaving here keeps the record as it was.
  if (dialog.DoModal() != ui::IDOK) return FALSE;
  m_strAn = dialog.m_strAn;
  m_strBetreff = dialog.m_strBetreff;
  m_strText = dialog.m_strText;
  return TRUE;
}

void SetEMailDialogRunner(EMailDialogRunner runner) {
  g_runner = std::move(runner);
}

// --- The dialog -------------------------------------------------------------------

CEMailDialogDlg::CEMailDialogDlg(CEMailDialog* record, QWidget* parent)
    : ui::CDialog(kTemplate, parent), m_pRecord(record) {
  // A field that has checked its text asks for its colour again.
  MapCommand(UpdateDocumentCommandId(), [this] { ColourEdits(); });
}

CEMailDialogDlg::~CEMailDialogDlg() = default;

void CEMailDialogDlg::ColourEdits() {
  for (CNotifyChangeEdit* edit : {m_pAn, m_pBetreff})
    if (edit) edit->SetBkColor(kEditColour);
}

void CEMailDialogDlg::DoDataExchange(ui::CDataExchange* dx) {
  // The exchange runs repeatedly, but the controls may be replaced only once, and before the first
  // transfer below uses them.
  if (!m_bControlsReady) {
    m_bControlsReady = true;
    m_pAn = SubclassDlgItem(kAnEdit, new CNotifyChangeEdit);
    m_pBetreff = SubclassDlgItem(kBetreffEdit, new CNotifyChangeEdit);
    if (m_pAn) m_pAn->SetFieldKey(QStringLiteral("CEMailDialog_AN"));
    if (m_pBetreff) m_pBetreff->SetFieldKey(QStringLiteral("CEMailDialog_BETREFF"));
    for (CNotifyChangeEdit* edit : {m_pAn, m_pBetreff})
      if (edit) edit->SetNotifyDelay(100);
    m_pText = SubclassDlgItem(kTextEdit, new CMemoEdit);
    if (m_pText) m_pText->SetFieldKey(QStringLiteral("CEMailDialog_TEXT"));
    m_pCancel = SubclassDlgItem(ui::IDCANCEL, new CImageButton);
    if (m_pCancel) m_pCancel->SetImages(566, 20, 20, RGB(255, 255, 255));
  }
  ui::DDX_Text(dx, kAnEdit, m_strAn);
  ui::DDX_Text(dx, kBetreffEdit, m_strBetreff);
  // The text is not put back into its field while the user types in it.
  if (m_pText && (dx->m_bSaveAndValidate || !m_pText->hasFocus()))
    ui::DDX_Text(dx, kTextEdit, m_strText);
  ColourEdits();
}

// Checks what the field shows now, as m_strAn may lag behind it. The first bad name ends the loop:
// with a good name before a bad one, only the second is reported. A list without names passes.
BOOL CEMailDialogDlg::ValidateBeforeOK() {
  const QString text = m_pAn ? m_pAn->text() : m_strAn;
  for (const QString& name : CMapiMail::SplitRecipients(text)) {
    if (IsPlainMailAddress(name.toStdString())) continue;
    ui::MessageBox(QStringLiteral("\"%1\" ist keine E-Mail-Adresse.").arg(name),
                   ui::MB_OK | ui::MB_ICONEXCLAMATION, this);
    if (m_pAn) m_pAn->setFocus();
    return FALSE;
  }
  return TRUE;
}

void CEMailDialogDlg::OnOK() {
  if (!ValidateBeforeOK()) return;
  ui::CDialog::OnOK();
}
