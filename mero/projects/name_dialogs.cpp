/*
 * Lets the user edit one text in a modal dialog and keeps it in an object that can be stored in an
 * archive. Edit copies the text into a dialog and copies it back only on "Ok", so a cancelled
 * dialog changes nothing. The dialog keeps a plain pointer to the object for its template id and
 * field key, so the object has to outlive it. A runner set from outside takes the place of the
 * dialog.
 */
#include "mero/projects/name_dialogs.h"

#include "mero/framework/project_tree.h"
#include "mero/framework/stored_version.h"
#include "mero/services/edit_fields.h"
#include "mero/services/image_button.h"
#include "platform/mfc/archive.h"
#include "platform/ui/data_exchange.h"

IMPLEMENT_DYNAMIC(CNameInput, CObject)
IMPLEMENT_SERIAL(CEingabe_Dateiname, CNameInput, 1)
IMPLEMENT_SERIAL(CNameDesOrdners, CNameInput, 1)
IMPLEMENT_SERIAL(CNeuerName, CNameInput, 1)

namespace {
NameInputRunner g_runner;
constexpr COLORREF kEditColour = RGB(255, 255, 225);
}  // namespace

CNameInput::CNameInput(int templateId, QString fieldKey)
    : m_nTemplate(templateId), m_strFieldKey(std::move(fieldKey)) {}

CNameInput::~CNameInput() = default;

void CNameInput::Serialize(CArchive& ar) {
  // A refused version throws here, before any text is read. On a load from a file the reset has
  // already run by then, so the text is left empty.
  SerializeVersionOne(ar, m_nObjectVersion, [this] { Reset(); });
  if (ar.IsStoring())
    ar << m_strText;
  else
    ar >> m_strText;
}

BOOL CNameInput::Edit(QWidget* parent) {
  // The runner has to change the text itself; its answer is returned as it is.
  if (g_runner) return g_runner(*this, parent);
  CNameInputDialog dialog(this, parent);
  dialog.m_strText = m_strText;
  if (dialog.DoModal() != ui::IDOK) return FALSE;
  m_strText = dialog.m_strText;
  return TRUE;
}

void SetNameInputRunner(NameInputRunner runner) {
  g_runner = std::move(runner);
}

CEingabe_Dateiname::CEingabe_Dateiname()
    : CNameInput(kTemplate, QStringLiteral("CEingabe_Dateiname_DATEINAME")) {}

CNameDesOrdners::CNameDesOrdners()
    : CNameInput(kTemplate, QStringLiteral("CNameDesOrdners_NAME_DES_NEUEN_ORDNERS")) {}

CNeuerName::CNeuerName() : CNameInput(kTemplate, QStringLiteral("CNeuerName_NEUER_NAME")) {}

CNameInputDialog::CNameInputDialog(CNameInput* input, QWidget* parent)
    : ui::CDialog(input->GetTemplateId(), parent), m_pInput(input) {
  // A field that has checked its text asks for its colour again.
  MapCommand(GetUpdateDocumentCommandId(), [this] { ColourEdit(); });
}

CNameInputDialog::~CNameInputDialog() = default;

void CNameInputDialog::ColourEdit() {
  // The edit is null until the first data exchange has attached it.
  if (m_pEdit) m_pEdit->SetBkColor(kEditColour);
}

void CNameInputDialog::DoDataExchange(ui::CDataExchange* dx) {
  // The exchange runs more than once per dialog, so the controls are attached only the first time,
  // and before DDX_Text, which needs the edit in place.
  if (!m_bControlsReady) {
    m_bControlsReady = true;
    if (auto* edit = SubclassDlgItem(kEdit, new CNotifyChangeEdit)) {
      edit->SetFieldKey(m_pInput->GetFieldKey());
      edit->SetNotifyDelay(100);
      m_pEdit = edit;
    }
    if (auto* cancel = SubclassDlgItem(ui::IDCANCEL, new CImageButton))
      cancel->SetImages(566, 20, 20, RGB(255, 255, 255));
  }
  ui::DDX_Text(dx, kEdit, m_strText);
  ColourEdit();
}
