/*
 * Binds a document entity to the form's controls, spreads these over four tabs and lists the
 * numbered copies of the document's file. The field table from PageInfo goes to the base page, and
 * the methods here add what that table does not cover. SubclassControls puts the special controls
 * in place and connects their signals; the list gets its columns once a document is set, and its
 * rows are read from disk again when the versions tab is shown. Opening a row works on a copy in
 * the temporary folder. The remembered tab is static, so the pages share it.
 */
#include "mero/documents/dokumentendatei_dialog.h"

#include "mero/documents/document_services.h"
#include "mero/documents/dokumentendatei.h"
#include "mero/documents/recognition_handover.h"
#include "mero/framework/entry_list_view.h"
#include "mero/services/date_utils.h"
#include "mero/services/image_button.h"
#include "mero/services/options.h"
#include "mero/services/path_utils.h"
#include "mero/services/res_strings.h"
#include "mero/services/text_utils.h"
#include "platform/ui/dialog_builder.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QFileInfo>
#include <QLineEdit>

#include <exception>
#include <vector>

IMPLEMENT_DYNCREATE(CDokumentendatei_Dialog, CEntryFormPage)

int CDokumentendatei_Dialog::s_nLastTab = CDokumentendatei_Dialog::kTabKommentar;

namespace {

using D = CDokumentendatei_Dialog;

// The position in this list is the tab index, so the order has to match the kTab constants: "alte
// Versionen" stands third because the constructor's handler compares the index with kTabVersionen
// = 2. The designation is in no group and so belongs to no tab.
std::vector<CPageTab> Tabs() {
  return {{1315,
           "Kommentar",
           {D::kIdKeywortLabel, D::kIdKeywort, D::kIdKommentarLabel, D::kIdKommentar}},
          {1156,
           "Eigenschaften",
           {D::kIdDateinameLabel, D::kIdDateiname, D::kIdDatumsangabe, D::kIdDatum,
            D::kIdDatumLabel, D::kIdZeitLabel, D::kIdZeit, D::kIdMarkiert, D::kIdScandatum,
            D::kIdScandatumLabel, D::kIdNichtIndizieren, D::kIdFlaeche, D::kIdFlaecheLabel}},
          {1340, "alte Versionen", {D::kIdOpenVersion, D::kIdVersionList}},
          {1266,
           "Prüfung",
           {D::kIdNochMalUeberpruefen, D::kIdUeberprueft, D::kIdUeberprueftVonLabel,
            D::kIdUeberprueftVon, D::kIdLoeschen, D::kIdAutomatischIndiziert, D::kIdTexterkennung,
            D::kIdTexterkennungsdateiLabel, D::kIdTexterkennungsdatei}}};
}

QString ColumnTitle(unsigned id, const char* fallback) {
  const QString text = LoadResString(id);
  return text.isEmpty() ? QString::fromUtf8(fallback) : text;
}

}  // namespace

CDokumentendatei_Dialog::CDokumentendatei_Dialog()
    : CEntryFormPage(PageInfo()), m_tabs(this, kIdTabs, Tabs(), s_nLastTab) {
  // After the tabs' own handler: the versions are listed again whenever
  // their tab is shown.
  if (auto* control = GetDlgItemAs<ui::CTabControl>(kIdTabs))
    QObject::connect(control, &ui::CTabControl::currentChanged, this, [this](int index) {
      if (index == kTabVersionen && s_nLastTab == kTabVersionen) FillVersionList();
    });
}

// Built once, on the first call, and handed out by reference, so the pages share one table that
// must not depend on a particular entry.
const CFormPageInfo& CDokumentendatei_Dialog::PageInfo() {
  static const CFormPageInfo info = [] {
    using K = CFormFieldBinding::Kind;
    using E = CDokumentendatei;
    CFormPageInfo p;
    p.templateId = kTemplate;
    p.typeWord = QStringLiteral("Dokumentendatei");
    p.titleId = 1158;  // "Dokumentendatei"
    // The number of decimals is set before the list below is built, because the list takes a copy
    // of this binding.
    CFormFieldBinding area = FormField(kIdFlaeche, K::Decimal, E::kFlaeche);
    area.decimals = 4;
    // The last argument of some bindings names the check box that guards the field: date and time
    // stay read-only until "Datumsangabe" is checked. The open button and the version list have no
    // binding, so EnableEditing and the list methods look after them.
    p.fields = {
        FormField(kIdBezeichnung, K::Text, E::kBezeichnung),
        FormField(kIdKeywort, K::Text, E::kKeywort),
        FormField(kIdKommentar, K::Memo, E::kKommentar),
        FormField(kIdDateiname, K::Text, E::kDateiname),
        FormField(kIdDatumsangabe, K::Check, E::kDatumsangabe),
        FormField(kIdDatum, K::Date, E::kDatum, nullptr, kIdDatumsangabe),
        FormField(kIdZeit, K::Time, E::kZeit, nullptr, kIdDatumsangabe),
        FormField(kIdMarkiert, K::Check, E::kMarkiert),
        FormField(kIdScandatum, K::Date, E::kScandatum),
        FormField(kIdNichtIndizieren, K::Check, E::kNichtAutomatischIndizieren),
        area,
        FormField(kIdNochMalUeberpruefen, K::Check, E::kNochMalUeberpruefen),
        FormField(kIdUeberprueft, K::Check, E::kUeberprueft),
        FormField(kIdUeberprueftVon, K::Text, E::kUeberprueftVon, nullptr, kIdUeberprueft),
        FormField(kIdLoeschen, K::Check, E::kLoeschen),
        FormField(kIdAutomatischIndiziert, K::Check, E::kIstAutomatischIndiziert),
        FormField(kIdTexterkennung, K::Check, E::kTexterkennungBearbeitet),
        FormField(kIdTexterkennungsdatei, K::Text, E::kTexterkennungsdatei, nullptr,
                  kIdTexterkennung),
    };
    p.stretch = {FormStretch(kIdBezeichnung, 8),
                 FormStretch(kIdKeywort, 16),
                 FormStretch(kIdDateiname, 16),
                 FormStretch(kIdKommentar, 16, true, 296),
                 FormStretch(kIdVersionList, 16, true, 368),
                 TabAreaStretch(kIdTabs, 8)};
    return p;
  }();
  return info;
}

// Null when the page has no entry or one of another type; the list methods and OnOpenVersion test
// for that.
CDokumentendatei* CDokumentendatei_Dialog::GetDokument() const {
  return dynamic_cast<CDokumentendatei*>(GetEntry());
}

CTreeEntryListctrl* CDokumentendatei_Dialog::GetVersionList() const {
  return GetDlgItemAs<CTreeEntryListctrl>(kIdVersionList);
}

void CDokumentendatei_Dialog::SubclassControls() {
  CEntryFormPage::SubclassControls();
  // The controls are exchanged and connected once per page. A second connection would make one
  // click on the button run OnOpenVersion twice.
  if (!m_bConnected) {
    m_bConnected = true;
    if (!GetDlgItemAs<CTreeEntryListctrl>(kIdVersionList))
      SubclassDlgItem(kIdVersionList, new CTreeEntryListctrl);
    if (!GetDlgItemAs<CImageButton>(kIdOpenVersion))
      SubclassDlgItem(kIdOpenVersion, new CImageButton);
    if (auto* button = GetDlgItemAs<QAbstractButton>(kIdOpenVersion))
      QObject::connect(button, &QAbstractButton::clicked, this, [this] { OnOpenVersion(); });
    // Typing a designation keeps the automatic indexing away from the
    // document (the box only; the next save stores it). Text the page sets
    // itself does not count.
    if (auto* edit = GetDlgItemAs<QLineEdit>(kIdBezeichnung))
      QObject::connect(edit, &QLineEdit::textEdited, this,
                       [this] { CheckDlgButton(kIdNichtIndizieren, 1); });
  }
  m_tabs.Insert();
}

void CDokumentendatei_Dialog::OnInitialUpdate() {
  // Asked before the base call, which may change the answer. On a repeated call the method stops
  // early, so that editing switched off in the meantime is not switched on again.
  const bool first = !IsInitialised();
  CEntryFormPage::OnInitialUpdate();
  if (!first) return;
  SetUpVersionList();
  // The template makes the area disabled; an entry that may be edited
  // enables it (the tree switches editing off for the others).
  EnableEditing(TRUE);
}

BOOL CDokumentendatei_Dialog::LoadFromEntity() {
  const BOOL result = CEntryFormPage::LoadFromEntity();
  // Makes up for an entry that arrives after the first update: without a document the set-up
  // returns early and leaves m_bListReady false, so the next load tries again.
  if (!m_bListReady) SetUpVersionList();
  return result;
}

void CDokumentendatei_Dialog::SetUpVersionList() {
  CTreeEntryListctrl* list = GetVersionList();
  if (!list || !GetDokument()) return;
  if (!m_bListReady) {
    // Has to be set before FillVersionList below, which returns at once while the flag is false.
    m_bListReady = true;
    list->SetHighlightMode(2);
    list->InsertColumn(0, ColumnTitle(1344, "Nr"), CListCtrlEx::LVCFMT_LEFT, 72);
    list->InsertColumn(1, ColumnTitle(1343, "Datum"), CListCtrlEx::LVCFMT_LEFT, 184);
    list->InsertColumn(2, ColumnTitle(1342, "Dateigröße"), CListCtrlEx::LVCFMT_LEFT, 184);
    // The columns compare as text, so version 10 comes before 2, and dates sort by their day
    // first: 01.02.2025 before 31.01.2024.
    const BYTE types[] = {LVEX_NOCASE, LVEX_NOCASE, LVEX_NOCASE};
    list->SetColumnSortTypes(types, 3);
    list->EnableHeaderSort(TRUE);
  }
  FillVersionList();
}

void CDokumentendatei_Dialog::FillVersionList() {
  CTreeEntryListctrl* list = GetVersionList();
  CDokumentendatei* document = GetDokument();
  if (!list || !document || !m_bListReady) return;
  try {
    list->DeleteAllItems();
    const QString path = document->GetFullPath();
    // Tries all 99 numbers and does not stop at a gap: with copies 0, 2 and 10 on disk the list
    // gets three rows.
    for (int n = 0; n <= kLastListedVersion; ++n) {
      const QFileInfo version(CDokumentendatei::VersionPath(path, n));
      if (!version.isFile()) continue;
      // Some file systems record no creation time; the time of the last change then stands in for
      // it.
      QDateTime made = version.birthTime();
      if (!made.isValid()) made = version.lastModified();
      // OnOpenVersion turns this text back into the version number, so column 0 must stay a plain
      // number.
      const int row = list->InsertItem(list->GetItemCount(), QString::number(n));
      list->SetItemText(row, 1, made.toString(QStringLiteral("dd.MM.yyyy HH:mm")));
      list->SetItemText(row, 2, QString::number(version.size()));
    }
  } catch (const std::exception&) {
    // The rows found so far stay.
  }
}

// "Bild0007.TIF" becomes "Bild0007.TIF_temp.TIF": the extension is repeated at the end so that the
// copy still carries the document's file type. The name holds no version number, so opening
// version 3 after version 2 overwrites the same copy.
QString CDokumentendatei_Dialog::TemporaryVersionCopy(const QString& dateiname,
                                                      const QString& fullPath) {
  // Always in the folder for temporary files: a copy beside the document
  // would be taken for a document of its folder.
  return ResolvePath(g_Options.GetPfadFurTemporareDateien(),
                     GetFileNamePart(dateiname) + QStringLiteral("_temp") + GetExtension(fullPath));
}

void CDokumentendatei_Dialog::OnOpenVersion() {
  CTreeEntryListctrl* list = GetVersionList();
  CDokumentendatei* document = GetDokument();
  const QList<QTreeWidgetItem*> selected = list ? list->selectedItems() : QList<QTreeWidgetItem*>();
  const QString number = selected.isEmpty() ? QString() : selected.first()->text(0).trimmed();
  if (document && !number.isEmpty()) {
    const QString path = document->GetFullPath();
    const QString version = CDokumentendatei::VersionPath(path, number.toInt());
    // Comes before the copying, because the target may be the very file shown from an earlier
    // opening.
    DocumentServicesOf(document).ReleaseShownDocument();
    const QString copy = TemporaryVersionCopy(document->GetDateiname(), path);
    CreateFolderOfFile(copy);
    if (CopyFileSafely(version, copy))
      DocumentServicesOf(document).OpenFile(copy);
    else
      ReportFrameworkError(
          QString(),
          QStringLiteral("Die Datei %1 kann nicht nach %2 kopiert werden.").arg(version, copy),
          TRUE);
  }
  // Reached on every path, also without a selection or after a failed copy.
  PostUpdateDocument();
}

void CDokumentendatei_Dialog::EnableEditing(BOOL enable) {
  CEntryFormPage::EnableEditing(enable);
  // Runs after the base call, so the state set here is the one that stays for these three
  // controls.
  for (int id : {kIdOpenVersion, kIdVersionList, kIdFlaeche})
    if (QWidget* control = GetDlgItem(id)) {
      control->setEnabled(enable != FALSE);
      control->update();
    }
}

void CDokumentendatei_Dialog::OnCheckBoxClicked(int controlId) {
  // Read before the base call, since a click writes to the entity at once and the old state would
  // be lost. Old and new state together tell switching on from switching off, which leaves date
  // and time alone.
  const bool before = GetCopyNumber(controlId) != 0;
  CEntryFormPage::OnCheckBoxClicked(controlId);
  // Switched on: the date and the time become now (stored by the next save).
  if (controlId == kIdDatumsangabe && !before && IsDlgButtonChecked(kIdDatumsangabe) == 1 &&
      GetEntry()) {
    // One reading serves both fields; two readings around midnight could pair the old date with
    // the new time.
    const COleDateTime now = GetCurrentDateTime();
    SetDlgItemText(kIdDatum, FormatDate(now));
    SetDlgItemText(kIdZeit, now.Format(QStringLiteral("%H:%M")));
  }
}
