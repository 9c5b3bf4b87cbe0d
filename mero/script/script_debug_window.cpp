/*
 * Moves a record of program text, flag and line through a modal dialog and back, and lets that
 * dialog start or stop scripts. The first data exchange binds the controls and sets up the lists;
 * every exchange, the first included, then carries the values in the direction the exchange object
 * asks for. Commands arrive in HandleCommand: loading hands the chosen path to a process-wide
 * runner, which has to be installed beforehand, and stopping empties the shared CScriptRunList.
 */
#include "mero/script/script_debug_window.h"

#include "mero/script/script_run_list.h"
#include "mero/services/edit_fields.h"
#include "platform/mfc/archive.h"
#include "platform/ui/application.h"
#include "platform/ui/data_exchange.h"
#include "platform/ui/prompt.h"

#include <QApplication>
#include <QCheckBox>
#include <QFont>
#include <QHeaderView>
#include <QTreeWidget>

#include <utility>

IMPLEMENT_SERIAL(CDebug_Fenster, CObject, 1)

namespace {

// The static inside the function is built at the first call, so a runner can be installed however
// early in the program start. It begins empty, which LoadProgram tests for.
DebugScriptRunner& Runner() {
  static DebugScriptRunner runner;
  return runner;
}

void SetColumns(QTreeWidget* list, const QStringList& titles, const std::vector<int>& widths) {
  if (!list) return;
  list->setColumnCount(static_cast<int>(titles.size()));
  list->setHeaderLabels(titles);
  // Widths are pixels by column index: {120, 368} makes column 0 120 wide and column 1 368. The
  // column count comes from the titles, so both lists should have the same length.
  for (std::size_t i = 0; i < widths.size(); ++i) {
    list->setColumnWidth(static_cast<int>(i), widths[i]);
  }
  list->setSelectionBehavior(QAbstractItemView::SelectRows);
  list->setRootIsDecorated(false);
  list->setSortingEnabled(true);
  list->header()->setSectionsClickable(true);
}

}  // namespace

void SetDebugScriptRunner(DebugScriptRunner runner) {
  Runner() = std::move(runner);
}

// --- CDebug_Fenster ---------------------------------------------------------------------------

CDebug_Fenster::CDebug_Fenster() = default;
CDebug_Fenster::~CDebug_Fenster() = default;

void CDebug_Fenster::Clear() {
  m_strProgrammtext.clear();
  // The flag goes back to 1, the value of a new record, and not to 0.
  m_bNurDiesesProgramm = 1;
  m_strZeile.clear();
}

BOOL CDebug_Fenster::Edit(QWidget* parent) {
  // Widgets need a QApplication; under a plain QCoreApplication, or with none at all, the answer
  // is the same as for a cancelled dialog and the record stays untouched.
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return FALSE;
  CDebug_FensterDlg dialog(ui::OwnerWindow(parent));
  // The dialog edits copies, so leaving it by anything but "Ok" changes nothing in the record.
  dialog.m_strProgrammtext = m_strProgrammtext;
  dialog.m_bNurDiesesProgramm = m_bNurDiesesProgramm;
  dialog.m_strZeile = m_strZeile;
  if (dialog.DoModal() != ui::IDOK) return FALSE;
  m_strProgrammtext = dialog.m_strProgrammtext;
  m_bNurDiesesProgramm = dialog.m_bNurDiesesProgramm;
  m_strZeile = dialog.m_strZeile;
  return TRUE;
}

// --- CDebug_FensterDlg ------------------------------------------------------------------------

CDebug_FensterDlg::CDebug_FensterDlg(QWidget* parent) : ui::CDialog(IDD, parent) {}
CDebug_FensterDlg::~CDebug_FensterDlg() = default;

void CDebug_FensterDlg::DoDataExchange(ui::CDataExchange* dx) {
  // The exchange runs again for each load and save, but the fields may be replaced by new edit
  // controls only once, hence the flag.
  if (!m_bControlsReady) {
    m_pText = SubclassDlgItem(kIdProgrammtext, new CMemoEdit());
    if (m_pText) {
      QFont font(QStringLiteral("Courier new"));
      font.setPixelSize(14);
      font.setWeight(QFont::Normal);
      m_pText->setFont(font);
    }
    m_pLine = SubclassDlgItem(kIdZeile, new CNotifyChangeEdit());
    m_pOnlyThis = GetDlgItemAs<QCheckBox>(kIdNurDiesesProgramm);
    m_pVariables = GetDlgItemAs<QTreeWidget>(kIdVariablenliste);
    m_pPrograms = GetDlgItemAs<QTreeWidget>(kIdProgrammliste);
    SetColumns(m_pVariables, {QStringLiteral("Variable"), QStringLiteral("Wert")}, {120, 368});
    SetColumns(m_pPrograms, {QStringLiteral("Programmname"), QStringLiteral("Pfad")}, {152, 328});
    m_bControlsReady = true;
  }
  if (m_pText) {
    if (dx->m_bSaveAndValidate) {
      m_strProgrammtext = m_pText->toPlainText();
    } else if (!m_pText->hasFocus()) {
      // Skipped while the user is in the field, because setPlainText resets the caret and the undo
      // history.
      m_pText->setPlainText(m_strProgrammtext);
    }
  }
  if (m_pOnlyThis) {
    if (dx->m_bSaveAndValidate) {
      m_bNurDiesesProgramm = m_pOnlyThis->isChecked() ? 1 : 0;
    } else {
      m_pOnlyThis->setChecked(m_bNurDiesesProgramm != 0);
    }
  }
  if (m_pLine) {
    if (dx->m_bSaveAndValidate) {
      m_strZeile = m_pLine->text();
    } else {
      m_pLine->setText(m_strZeile);
    }
  }
}

bool CDebug_FensterDlg::OnInitDialog() {
  const bool result = ui::CDialog::OnInitDialog();
  // Posted, not called directly, so that the file prompt opens only after the initialisation has
  // returned.
  if (CScriptRunList::Get().IsEmpty()) PostCommand(kIdProgrammLaden);
  return result;
}

bool CDebug_FensterDlg::HandleCommand(unsigned id) {
  switch (id) {
    case kIdProgrammLaden:
      LoadProgram();
      return true;
    case kIdStop:
      StopAll();
      return true;
    case kIdAktualisieren:
    case kIdStep:
    case kIdBreak:
      // The lists are not filled: refreshing shows nothing new.
      return true;
    default:
      return ui::CDialog::HandleCommand(id);
  }
}

void CDebug_FensterDlg::LoadProgram() {
  ui::FileDialogRequest request;
  request.filter = QStringLiteral("Script (*.spp)|*.spp||");
  request.parent = this;
  const std::optional<QString> path = ui::GetOpenFileName(request);
  // A cancelled prompt gives no path; without an installed runner the chosen path is ignored.
  if (!path || !Runner()) return;
  Runner()(*path);
}

void CDebug_FensterDlg::StopAll() {
  // If a script is being stepped at this moment, the run list keeps it alive until its step has
  // returned, so this may be called from within a step.
  CScriptRunList::Get().Clear();
  // The member is emptied along with the control; otherwise the next load exchange would bring the
  // old text back.
  m_strProgrammtext.clear();
  if (m_pText) m_pText->clear();
  if (m_pVariables) m_pVariables->clear();
  if (m_pPrograms) m_pPrograms->clear();
}
