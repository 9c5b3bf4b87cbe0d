/*
 * Builds the edit page for one folder entry and keeps its name and its directory on disk in step.
 * A static table binds control ids to the entry's fields, and the constructor hands that table to
 * the base form and the tab lists to m_tabs. Before the base class fills the controls, an empty
 * directory name is derived from the name. Once the directory exists its edit field is locked, and
 * OnRename changes entry, field and disk together or puts the old name back. The tab last shown is
 * static, so it outlives a single page.
 */
#include "mero/projects/ordner_dialog.h"

#include "mero/framework/document.h"
#include "mero/framework/job.h"
#include "mero/framework/page_tabs.h"
#include "mero/projects/disk_mirror.h"
#include "mero/projects/ordner.h"
#include "mero/services/disk_operation.h"
#include "mero/services/path_utils.h"
#include "platform/mfc/exception.h"
#include "platform/ui/dialog_builder.h"
#include "platform/ui/prompt.h"

#include <QAbstractButton>
#include <QLineEdit>

#include <vector>

IMPLEMENT_DYNCREATE(COrdner_Dialog, CEntryFormPage)

int COrdner_Dialog::s_nLastTab = COrdner_Dialog::kTabKommentar;

namespace {

// The order of the tabs must match kTabKommentar, kTabSpeicheroptionen and kTabAnzeigeoptionen,
// which are used as indexes. Controls in a list are hidden while another tab is shown. Name,
// directory name and the rename button are in no list and so stay visible on all three tabs.
std::vector<CPageTab> OrdnerTabs() {
  using D = COrdner_Dialog;
  return {{1147, "Kommentar", {D::kIdAktuell, D::kIdMemo}},
          {1203,
           "Speicheroptionen",
           {D::kIdDateibezeichnung, D::kIdDateibezeichnungLabel, D::kIdAnzahlStellen,
            D::kIdAnzahlStellenLabel, D::kIdNaechsteIdLabel, D::kIdNaechsteId,
            D::kIdRueckseiteLabel, D::kIdRueckseite, D::kIdStrukturSpeichern, D::kIdErfassenMit,
            D::kIdScanDatum, D::kIdObenEinfuegen, D::kIdDateinameManuell}},
          {1370,
           "Anzeigeoptionen",
           {D::kIdAlphabetisch, D::kIdNichtBeiSuche, D::kIdVerwendeIndexdatei, D::kIdSchnelltaste,
            D::kIdSchnelltasteLabel}}};
}

}  // namespace

COrdner_Dialog::COrdner_Dialog()
    : CEntryFormPage(PageInfo()), m_tabs(this, kIdTabs, OrdnerTabs(), s_nLastTab) {}

const CFormPageInfo& COrdner_Dialog::PageInfo() {
  // Built on the first call and kept until the program ends, so the returned reference stays valid
  // for the pages constructed with it.
  static const CFormPageInfo info = [] {
    using K = CFormFieldBinding::Kind;
    CFormPageInfo p;
    p.templateId = kTemplate;
    p.typeWord = QStringLiteral("Ordner");
    p.titleId = 1149;  // "Ordner"
    CFormFieldBinding shortcut = FormField(kIdSchnelltaste, K::List, COrdner::kSchnelltaste);
    // No shortcut first, then Ctrl+A to Ctrl+Z: the index is the stored value.
    shortcut.items << QString();
    // With the empty item at index 0, A is 1, B is 2 and Z is 26, so a stored 2 shows "B".
    // Inserting or sorting items would change the meaning of stored values.
    for (char c = 'A'; c <= 'Z'; ++c) shortcut.items << QString(QLatin1Char(c));
    // The text in fourth place becomes the field key of the edit control. The id in fifth place
    // names the check box a field depends on: scan date and insert-at-top are disabled while
    // kIdErfassenMit is cleared, but keep their values.
    p.fields = {
        FormField(kIdBezeichner, K::Text, COrdner::kBezeichner),
        FormField(kIdPfad, K::Text, COrdner::kPfad, "COrdner_PFAD"),
        FormField(kIdAktuell, K::Check, COrdner::kAktuell),
        FormField(kIdMemo, K::Memo, COrdner::kMemo, "COrdner_MEMO"),
        FormField(kIdDateibezeichnung, K::Text, COrdner::kDateibezeichnung,
                  "COrdner_DATEIBEZEICHNUNG"),
        FormField(kIdAnzahlStellen, K::Integer, COrdner::kAnzahlStellen, "COrdner_ANZAHL_STELLEN"),
        FormField(kIdNaechsteId, K::Integer, COrdner::kNaechsteId, "COrdner_NACHSTE_ID"),
        FormField(kIdRueckseite, K::Integer, COrdner::kRueckseite, "COrdner_RUCKSEITE"),
        FormField(kIdStrukturSpeichern, K::Check, COrdner::kStrukturSpeichern),
        FormField(kIdErfassenMit, K::Check, COrdner::kErfassenMit),
        FormField(kIdScanDatum, K::Check, COrdner::kScanDatumUebernehmen, nullptr, kIdErfassenMit),
        FormField(kIdObenEinfuegen, K::Check, COrdner::kObenEinfuegen, nullptr, kIdErfassenMit),
        FormField(kIdDateinameManuell, K::Check, COrdner::kDateinameManuell),
        FormField(kIdAlphabetisch, K::Check, COrdner::kAlphabetischSortieren),
        FormField(kIdNichtBeiSuche, K::Check, COrdner::kNichtBeiSuche),
        FormField(kIdVerwendeIndexdatei, K::Check, COrdner::kVerwendeIndexdatei),
        shortcut,
    };
    p.stretch = TabbedPageStretches(kIdTabs, {kIdBezeichner, kIdPfad}, 8, kIdMemo, 360);
    return p;
  }();
  return info;
}

// Gives null when the page has no entry or one of another type, so callers test the result.
COrdner* COrdner_Dialog::GetOrdner() const {
  return dynamic_cast<COrdner*>(GetEntry());
}

void COrdner_Dialog::SubclassControls() {
  CEntryFormPage::SubclassControls();
  auto* button = GetDlgItemAs<QAbstractButton>(kIdRename);
  // The flag keeps a repeated call from connecting the button twice, which would ask and rename
  // twice for one click.
  if (button && !m_bRenameConnected) {
    m_bRenameConnected = true;
    button->setToolTip(QStringLiteral("Verzeichnis nach dem Bezeichner umbenennen"));
    QObject::connect(button, &QAbstractButton::clicked, this, [this] { OnRename(); });
  }
  m_tabs.Insert();
}

void COrdner_Dialog::OnInitialUpdate() {
  if (COrdner* folder = GetOrdner();
      folder && !IsInitialised() &&
      (!folder->GetBezeichner().isEmpty() || !folder->GetPfad().isEmpty())) {
    // A folder shown for the first time gets its directory name from its
    // name, or its name from its directory name.
    if (folder->GetPfad().isEmpty()) folder->SetPfad(MakeValidFileName(folder->GetBezeichner()));
    // The name is copied from the directory name unchanged, while the other direction goes through
    // MakeValidFileName: "Zwei Worte" becomes "Zwei_Worte". At most one of the two assignments
    // runs, since one of the names is known to be filled.
    if (folder->GetBezeichner().isEmpty()) folder->SetBezeichner(folder->GetPfad());
  }
  CEntryFormPage::OnInitialUpdate();
  // An existing directory is renamed only with the button.
  if (COrdner* folder = GetOrdner()) {
    const QString path = WithoutTrailingSlash(folder->GetFolderPath());
    // The field stays editable while the directory name is empty, the path is not a disk folder,
    // or nothing exists there yet. Typing over the name of an existing directory would leave its
    // files behind under the old one.
    if (auto* edit = GetDlgItemAs<QLineEdit>(kIdPfad))
      edit->setEnabled(folder->GetPfad().isEmpty() || !IsDiskFolderPath(path) ||
                       !FolderExists(path));
  }
}

// Runs before the base call so that the controls receive the derived name. A directory name
// already set is left alone, even if the name has changed since.
BOOL COrdner_Dialog::LoadFromEntity() {
  // An empty directory name follows the name.
  if (COrdner* folder = GetOrdner();
      folder && folder->GetPfad().isEmpty() && !folder->GetBezeichner().isEmpty())
    folder->SetPfad(MakeValidFileName(folder->GetBezeichner()));
  return CEntryFormPage::LoadFromEntity();
}

void COrdner_Dialog::EnableEditing(BOOL enable) {
  CEntryFormPage::EnableEditing(enable);
  // The button is not among the bound fields of PageInfo, so it is switched here along with them.
  if (QWidget* button = GetDlgItem(kIdRename)) button->setEnabled(enable != FALSE);
}

void COrdner_Dialog::OnRename() {
  COrdner* folder = GetOrdner();
  if (!folder) return;
  if (AskYesNo(QStringLiteral("Pfad wirklich umbenennen?")) != PromptAnswer::Yes) return;
  // Pending writes of folder files run first: none may write into the
  // directory of a name that is changing.
  try {
    CJobQueue::Instance().Flush();
  } catch (const CException&) {
    // The failing write has been reported by its folder.
  }
  const QString oldName = folder->GetPfad();
  // Must be read before SetPfad, because GetFolderPath follows the entry's current directory name.
  const QString oldPath = WithoutTrailingSlash(folder->GetFolderPath());
  // Taken from the control, so a name just typed counts.
  const QString newName = MakeValidFileName(GetDlgItemText(kIdBezeichner));
  folder->SetPfad(newName);
  SetDlgItemText(kIdPfad, newName);
  const QString newPath = WithoutTrailingSlash(folder->GetFolderPath());

  // An unchanged path counts as success without touching the disk, so no error is shown.
  bool renamed = newPath == oldPath;
  if (!renamed && !newName.isEmpty() && IsDiskFolderPath(oldPath)) {
    // A folder that has no directory yet gets one first, so that there is something to rename.
    CreateDirectoryPath(oldPath, true);
    CDiskOperation rename;
    // A target that already exists is refused, so two folders' files are never merged here.
    renamed = CDiskOperation::GetPathType(newPath) == 0 && rename.Rename(oldPath, newPath);
  }
  if (!renamed) {
    // Entry and control were changed before the attempt, so both go back to the old name.
    folder->SetPfad(oldName);
    SetDlgItemText(kIdPfad, oldName);
    ui::MessageBox(QStringLiteral("Fehler beim Umbenennen."), ui::MB_OK, this);
  }
  try {
    // Runs after success and failure alike. By now the entry holds the name that is valid on disk,
    // so the file lands in the right directory.
    folder->WriteFolderFile();
  } catch (const CException&) {
    folder->MarkChanged();  // written again, and reported, by the deferred job
  }
  PostUpdateDocument();
}
