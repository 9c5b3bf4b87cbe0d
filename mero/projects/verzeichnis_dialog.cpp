/*
 * Binds the controls of the directory's form page to the fields of its entry and adds the two tabs
 * and the folder button. A chosen folder passes from OnChooseFolder to SetChosenFolder, which
 * checks it against the project's other directories, writes it into the control and posts the
 * update that brings it into the entry. The tab last shown is a static value handed to the tab
 * helper, so it outlasts the single page.
 */
#include "mero/projects/verzeichnis_dialog.h"

#include "mero/framework/page_tabs.h"
#include "mero/framework/tree_entry.h"
#include "mero/projects/verzeichnis.h"
#include "mero/services/image_button.h"
#include "mero/services/res_strings.h"
#include "platform/ui/dialog_builder.h"
#include "platform/ui/prompt.h"

#include <QAbstractButton>
#include <QLineEdit>

#include <vector>

IMPLEMENT_DYNCREATE(CVerzeichnis_Dialog, CEntryFormPage)

int CVerzeichnis_Dialog::s_nLastTab = CVerzeichnis_Dialog::kTabKommentar;

namespace {

// The controls of each tab, as the page hides and shows them.
std::vector<CPageTab> VerzeichnisTabs() {
  using D = CVerzeichnis_Dialog;
  // A control named in neither list, such as the name or the folder, stays visible on both tabs. A
  // new control that belongs to one tab must be added here together with its label.
  return {{1204, "Kommentar", {D::kIdMemo}},
          {1205,
           "Setup",
           {D::kIdDateibezeichnung, D::kIdDateibezeichnungLabel, D::kIdAnzahlStellen,
            D::kIdAnzahlStellenLabel, D::kIdNaechsteIdLabel, D::kIdNaechsteId, D::kIdSchnelltaste,
            D::kIdSchnelltasteLabel, D::kIdSofortUntersuchen}}};
}

}  // namespace

CVerzeichnis_Dialog::CVerzeichnis_Dialog()
    : CEntryFormPage(PageInfo()), m_tabs(this, kIdTabs, VerzeichnisTabs(), s_nLastTab) {}

const CFormPageInfo& CVerzeichnis_Dialog::PageInfo() {
  // Built once and shared by all directory pages, so nothing that depends on a single entry may go
  // in.
  static const CFormPageInfo info = [] {
    using K = CFormFieldBinding::Kind;
    CFormPageInfo p;
    p.templateId = kTemplate;
    p.typeWord = QStringLiteral("Verzeichnis");
    p.titleId = 1403;  // "Archiv"
    CFormFieldBinding shortcut =
        FormField(kIdSchnelltaste, K::List, CVerzeichnis::kSchnelltaste, nullptr);
    // No shortcut first, then Ctrl+A to Ctrl+Z: the index is the stored value.
    shortcut.items << QString();
    // Index 3 thus shows "C", the same letter that CVerzeichnis::ShortcutLetter gives for 3.
    for (char c = 'A'; c <= 'Z'; ++c) shortcut.items << QString(QLatin1Char(c));
    p.fields = {
        FormField(kIdBezeichnung, K::Text, CVerzeichnis::kBezeichnung, "CVerzeichnis_BEZEICHNUNG"),
        FormField(kIdVerzeichnis, K::Text, CVerzeichnis::kVerzeichnis, "CVerzeichnis__VERZEICHNIS"),
        FormField(kIdMemo, K::Memo, CVerzeichnis::kMemo, "CVerzeichnis_MEMO"),
        FormField(kIdDateibezeichnung, K::Text, CVerzeichnis::kDateibezeichnung,
                  "CVerzeichnis_DATEIBEZEICHNUNG"),
        FormField(kIdAnzahlStellen, K::Integer, CVerzeichnis::kAnzahlStellen,
                  "CVerzeichnis_ANZAHL_STELLEN"),
        FormField(kIdNaechsteId, K::Integer, CVerzeichnis::kNaechsteId, "CVerzeichnis_NACHSTE_ID"),
        shortcut,
        FormField(kIdSofortUntersuchen, K::Check, CVerzeichnis::kSofortUntersuchen, nullptr),
    };
    // The name and folder fields keep 16 pixels to the right edge, and the memo never gets lower
    // than 200.
    p.stretch = TabbedPageStretches(kIdTabs, {kIdBezeichnung, kIdVerzeichnis}, 16, kIdMemo, 200);
    return p;
  }();
  return info;
}

// Null when the page has no entry or one of another class; the folder methods check for this.
CVerzeichnis* CVerzeichnis_Dialog::GetVerzeichnis() const {
  return dynamic_cast<CVerzeichnis*>(GetEntry());
}

ui::CTabControl* CVerzeichnis_Dialog::GetTabControl() const {
  return GetDlgItemAs<ui::CTabControl>(kIdTabs);
}

void CVerzeichnis_Dialog::SubclassControls() {
  CEntryFormPage::SubclassControls();
  // The cast keeps a repeated call from replacing the button and connecting its click a second
  // time.
  if (GetDlgItem(kIdChooseFolder) && !dynamic_cast<CImageButton*>(GetDlgItem(kIdChooseFolder))) {
    if (auto* button = SubclassDlgItem(kIdChooseFolder, new CImageButton())) {
      button->SetImages(570, 16, 16, RGB(255, 255, 255));
      button->setToolTip(QStringLiteral("Verzeichnis wählen"));
      QObject::connect(button, &QAbstractButton::clicked, this, [this] { OnChooseFolder(); });
    }
  }
  m_tabs.Insert();
  // The field is filled by the folder button and the entry's own
  // operations only.
  if (auto* folder = GetDlgItemAs<QLineEdit>(kIdVerzeichnis)) folder->setReadOnly(true);
}

void CVerzeichnis_Dialog::OnTabChanged(int index) {
  m_tabs.OnTabChanged(index);
}

void CVerzeichnis_Dialog::OnChooseFolder() {
  if (!GetVerzeichnis()) return;
  // Starts from the text in the control, which may hold a choice not yet committed to the entry.
  const QString current = GetDlgItemText(kIdVerzeichnis);
  if (const auto folder =
          ui::Prompt().BrowseForFolder(QStringLiteral("Verzeichnis wählen"), current, this))
    SetChosenFolder(*folder);
}

void CVerzeichnis_Dialog::SetChosenFolder(const QString& folder) {
  if (!GetVerzeichnis() || folder.isEmpty()) return;
  // Choosing the same folder again ends here, so no update is posted and nothing is marked as
  // changed.
  if (folder == GetDlgItemText(kIdVerzeichnis)) return;
  // A folder that another directory of the project already mirrors, or
  // one inside or around it, would list its documents twice.
  if (const CVerzeichnis* other = GetVerzeichnis()->FindOverlappingDirectory(folder)) {
    ui::MessageBox(CVerzeichnis::OverlapMessage(folder, *other), ui::MB_OK | ui::MB_ICONEXCLAMATION,
                   window());
    return;
  }
  SetDlgItemText(kIdVerzeichnis, folder);
  // The tree copies the page into the entry as for any other edit.
  PostUpdateDocument();
}

void CVerzeichnis_Dialog::EnableEditing(BOOL enable) {
  CEntryFormPage::EnableEditing(enable);
  // The base call treats this like any other text field and would open it for typing, so read-only
  // is set again afterwards.
  if (auto* folder = GetDlgItemAs<QLineEdit>(kIdVerzeichnis)) folder->setReadOnly(true);
  if (QWidget* button = GetDlgItem(kIdChooseFolder)) button->setEnabled(enable != FALSE);
}
