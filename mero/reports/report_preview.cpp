/*
 * Builds the project's report on demand, shows it as text lines and prints it. Refresh is the
 * centre: it makes or empties the report the entry owns, sends a request up the tree to have it
 * filled, and renders the result into m_lines, from which the page fills its box. The layout name
 * decides the kind of report, so it has to be set before Refresh runs. Refresh may delete the old
 * report, so a pointer from GetReport must be fetched again afterwards.
 */
#include "mero/reports/report_preview.h"

#include "mero/framework/data_note.h"
#include "mero/framework/tree_document.h"
#include "mero/layouts/form_layout.h"
#include "mero/layouts/layout_print.h"
#include "mero/projects/projekt.h"
#include "mero/projects/report_request.h"
#include "mero/reports/layout_report.h"
#include "mero/reports/report_document.h"
#include "mero/reports/report_print.h"
#include "mero/services/edit_fields.h"
#include "mero/services/res_strings.h"
#include "platform/mfc/archive.h"
#include "platform/ui/commands.h"

#include <QComboBox>
#include <QFont>
#include <QPrinter>

IMPLEMENT_SERIAL(CBericht_Vorschau, CPatternEntry, 1)
IMPLEMENT_DYNCREATE(CBericht_Vorschau_Dialog, CBericht_Form)

namespace {

// The title that versions 2 and 3 stored: read and dropped.
enum : int { kStoreSkippedTitle = 1 };

QString DefaultTitle() {
  const QString text = LoadResString(10190);
  return text.isEmpty() ? QStringLiteral("Bericht Vorschau") : text;
}

}  // namespace

// Built once and then shared by all entries of the class, menu included. The texts are added in
// the order of the Field enum, so keep the two alike when a field is added. Versions 2 and 3 store
// the data note and the title, version 4 the note alone, version 1 neither.
const CEntryClassInfo& CBericht_Vorschau::Info() {
  static const CEntryClassInfo info = [] {
    CEntryClassInfo c(QStringLiteral("Bericht_Vorschau"), QStringLiteral("Bericht Vorschau"),
                      RUNTIME_CLASS(CBericht_Vorschau));
    const unsigned shown = kFieldByName | kFieldKey | kFieldPlaceholder | kFieldRendered;
    c.AddText(QStringLiteral("Titel"), shown | kFieldDisplayName, DefaultTitle());
    c.AddText(QStringLiteral("Preview"), shown);
    // The layout choice lives as long as the entry: it is neither stored
    // nor a field by name.
    c.AddText(QStringLiteral("Formularlayout"), 0);
    c.AddVersion(1, {});
    c.AddVersion(2, {StoreNote(), StoreCustom(kStoreSkippedTitle)});
    c.AddVersion(3, {StoreNote(), StoreCustom(kStoreSkippedTitle)});
    c.AddVersion(4, {StoreNote()});
    // Menu 881.
    c.SetMenu({{kCmdCopy, QStringLiteral("&Kopieren")}, {kCmdPrint, QStringLiteral("&Drucken")}});
    c.Finish();
    return c;
  }();
  return info;
}

CBericht_Vorschau::CBericht_Vorschau() : CPatternEntry(Info()), m_pReport(CreateReport()) {}

CBericht_Vorschau::~CBericht_Vorschau() {
  delete m_pReport;
}

void CBericht_Vorschau::SerializeCustom(CArchive& ar, int tag) {
  if (tag != kStoreSkippedTitle) {
    CPatternEntry::SerializeCustom(ar, tag);
    return;
  }
  // Versions 2 and 3 have the title after the note, so it is still written when one of them is
  // stored, and loading must read it to leave the archive at the right place.
  if (ar.IsStoring()) {
    ar << GetTitel();
    return;
  }
  // A loaded entry always has the default title.
  QString skipped;
  ar >> skipped;
}

// Looks in the nearest project above the entry and stops there, found or not. The name is compared
// exactly, and with two layouts of one name the first in the list wins.
CFormularlayout* CBericht_Vorschau::FindLayout() const {
  const QString name = GetLayoutName();
  if (name.isEmpty()) return nullptr;
  for (CTreeEntry* up = GetParent(); up; up = up->GetParent()) {
    auto* project = dynamic_cast<CProjekt*>(up);
    if (!project) continue;
    const CObArray* layouts = project->GetFormularlayout();
    if (!layouts) return nullptr;
    for (qsizetype i = 0; i < layouts->GetSize(); ++i) {
      auto* layout = dynamic_cast<CFormularlayout*>(layouts->GetAt(i));
      if (layout && layout->GetBezeichnung() == name) return layout;
    }
    return nullptr;
  }
  return nullptr;
}

QStringList CBericht_Vorschau::GetLayoutNames() const {
  QStringList names;
  for (CTreeEntry* up = GetParent(); up; up = up->GetParent()) {
    auto* project = dynamic_cast<CProjekt*>(up);
    if (!project) continue;
    if (const CObArray* layouts = project->GetFormularlayout())
      for (qsizetype i = 0; i < layouts->GetSize(); ++i)
        if (auto* layout = dynamic_cast<CFormularlayout*>(layouts->GetAt(i)))
          names << layout->GetBezeichnung();
    break;
  }
  return names;
}

CBericht* CBericht_Vorschau::CreateReport() {
  CFormularlayout* layout = FindLayout();
  if (!layout) {
    // A page-frame script "default.txt" in the program folder frames the
    // pages when there is one; otherwise the default header and footer.
    auto* report = new CBericht;
    report->SetScriptSource(new CReportScriptSource);
    return report;
  }
  auto* report = new CBericht_Layout;
  report->SetLayout(layout);
  report->SetOwner(this);
  return report;
}

// The layout is looked up by name each time. If the chosen one was renamed or removed, FindLayout
// gives null, a framed report no longer fits, and Refresh replaces it with a plain one.
bool CBericht_Vorschau::ReportFitsChoice() const {
  auto* framed = dynamic_cast<CBericht_Layout*>(m_pReport);
  CFormularlayout* layout = FindLayout();
  if (!layout) return !framed;
  return framed && framed->GetLayout() == layout && framed->GetOwner() == this;
}

void CBericht_Vorschau::Refresh() {
  if (!m_pReport || !ReportFitsChoice()) {
    delete m_pReport;
    m_pReport = CreateReport();
  } else {
    m_pReport->Clear();
  }
  CFillReportRequest request;
  request.SetReport(m_pReport);
  request.SetTitle(GetTitel());
  HandleRequestUp(&request);
  // Rendered after the request has come back, since the report is empty until then; dropping the
  // old lines first keeps a second showing from doubling them.
  m_lines.RemoveAll();
  m_pReport->GetTextLines(m_lines, 0);
}

void CBericht_Vorschau::PrintReport() {
  if (ui::CCommandRouter* router = ui::CommandRouterOf(nullptr))
    if (g_pShownEntry == this && router->Execute(ID_FILE_PRINT)) return;
  // No page of this entry is shown: the report is printed from here.
  Refresh();
  QPrinter printer(QPrinter::HighResolution);
  printer.setPageSize(QPageSize(QPageSize::A4));
  printer.setDocName(GetTitel());
  PrepareReportPrinter(*m_pReport, printer);
  if (!UseDefaultReportPrinter(printer, nullptr)) return;
  // UseDefaultReportPrinter may have changed the printer, for instance its output format through
  // the chooser, so the report's preparation is applied again before the pages are printed.
  PrepareReportPrinter(*m_pReport, printer);
  PrintReportPages(*m_pReport, printer);
}

BOOL CBericht_Vorschau::OnCommand(UINT id, LPARAM extra, CTreeDocument* document) {
  CTreeEntry::OnCommand(id, extra, document);
  // Only the low 16 bits are compared, so 0x10000 + kCmdPrint prints as well. A handled command
  // returns TRUE even if the user then declines to print.
  switch (id & 0xFFFF) {
    case kCmdCopy:
      if (document) AttachToDocument(document);
      Copy();
      return TRUE;
    case kCmdPrint:
      if (document) AttachToDocument(document);
      PrintReport();
      return TRUE;
    default:
      return FALSE;
  }
}

BOOL CBericht_Vorschau::OnUpdateCommandUI(UINT id, ui::CCmdUI* state) {
  if (id == kCmdCopy || id == kCmdPrint) {
    if (state) state->Enable(TRUE);
    return TRUE;
  }
  return FALSE;
}

// The report is refilled before the base handles the showing, so the page comes up with current
// lines.
void CBericht_Vorschau::OnShowForm() {
  Refresh();
  CTreeEntry::OnShowForm();
}

// The pointer is nulled before the base runs so that nothing reached from there can meet the
// deleted report. The new report is made afterwards because CreateReport reads the fields as they
// stand once cleared.
void CBericht_Vorschau::ClearFields() {
  delete m_pReport;
  m_pReport = nullptr;
  CPatternEntry::ClearFields();
  m_pReport = CreateReport();
  DeleteDataNote();
}

// Seite and Seiten come from the report's page counters, so they change while it is being printed;
// a new entry gives 0 and 1. An unknown name gives an empty string, and the layout name counts as
// unknown here.
QString CBericht_Vorschau::GetFieldValue(const QString& name) const {
  if (name == QLatin1String("Titel") || name == QLatin1String("Key Titel")) return GetTitel();
  if (name == QLatin1String("Preview") || name == QLatin1String("Key Preview")) return GetPreview();
  if (name == QLatin1String("Seite"))
    return QString::number(m_pReport ? m_pReport->GetCurrentPage() : 0);
  if (name == QLatin1String("Seiten"))
    return QString::number(m_pReport ? m_pReport->GetMaxPage() : 1);
  if (name == QLatin1String("DataNoteId"))
    return GetDataNote() ? QString::number(GetDataNote()->GetId()) : QStringLiteral("-");
  return QString();
}

BOOL CBericht_Vorschau::SetFieldValue(const QString& name, const QString& value) {
  if (name == QLatin1String("Titel")) {
    SetTitel(value);
    return TRUE;
  }
  if (name == QLatin1String("Preview")) {
    SetPreview(value);
    return TRUE;
  }
  return FALSE;
}

// The replacements run in this order on the same text, so a title that itself holds "[Seite]" is
// expanded too, whereas "[Titel]" inside the preview text stays as it is.
void CBericht_Vorschau::ExpandPlaceholders(QString& text) const {
  text.replace(QLatin1String("[Titel]"), GetTitel());
  text.replace(QLatin1String("[Preview]"), GetPreview());
  if (text.contains(QLatin1String("[Seite]")))
    text.replace(QLatin1String("[Seite]"), GetFieldValue(QStringLiteral("Seite")));
  if (text.contains(QLatin1String("[Seiten]")))
    text.replace(QLatin1String("[Seiten]"), GetFieldValue(QStringLiteral("Seiten")));
}

// Edits the one menu shared by the class and returns a pointer to it, so the caller must not
// delete it. On a second call the ranges are already gone and the two items are enabled again.
CEntryMenu* CBericht_Vorschau::GetContextMenu() {
  CEntryMenu& menu = Info().GetMenu();
  menu.RemoveRange(ID_ENTRY_PASTE_CHILD, ID_ENTRY_PASTE_CHILD + 19);
  menu.RemoveRange(ID_ENTRY_RESERVED_2, ID_ENTRY_RESERVED_2 + 19);
  menu.EnableItem(kCmdCopy, true);
  menu.EnableItem(kCmdPrint, true);
  return &menu;
}

CBericht_Vorschau* CBericht_Vorschau::FromDataObject(const CEntryMimeData& data) {
  return static_cast<CBericht_Vorschau*>(CPatternEntry::FromDataObject(data, Info().GetTypeWord()));
}

// --- The form page --------------------------------------------------------------------------

CBericht_Vorschau_Dialog::CBericht_Vorschau_Dialog() : CBericht_Form(PageInfo()) {}

const CFormPageInfo& CBericht_Vorschau_Dialog::PageInfo() {
  static const CFormPageInfo info = [] {
    CFormPageInfo p;
    p.templateId = kTemplate;
    p.typeWord = QStringLiteral("Bericht_Vorschau");
    p.titleId = 10190;
    p.stretch = {{kIdPreview, 8, true, 40}};
    return p;
  }();
  return info;
}

CBericht_Vorschau* CBericht_Vorschau_Dialog::GetPreviewEntry() const {
  return dynamic_cast<CBericht_Vorschau*>(GetEntry());
}

CBericht* CBericht_Vorschau_Dialog::GetReport() const {
  const CBericht_Vorschau* entry = GetPreviewEntry();
  return entry ? entry->GetReport() : nullptr;
}

void CBericht_Vorschau_Dialog::PrepareReport() {
  if (CBericht_Vorschau* entry = GetPreviewEntry()) {
    entry->Refresh();
    ShowLines();
  }
}

void CBericht_Vorschau_Dialog::SubclassControls() {
  CBericht_Form::SubclassControls();
  // A control that is already a CMemoEdit is left alone, so a repeated call does not replace it.
  // The fixed-width font and the missing line wrap keep the report's columns aligned.
  if (GetDlgItem(kIdPreview) && !GetDlgItemAs<CMemoEdit>(kIdPreview)) {
    if (auto* memo = SubclassDlgItem(kIdPreview, new CMemoEdit)) {
      memo->SetFieldKey(QStringLiteral("CBericht_Vorschau_PREVIEW"));
      QFont font(QStringLiteral("Courier New"));
      font.setStyleHint(QFont::Monospace);
      font.setPixelSize(14);
      font.setWeight(QFont::Normal);
      memo->setFont(font);
      memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    }
  }
  if (auto* combo = GetDlgItemAs<QComboBox>(kIdLayout))
    QObject::connect(combo, &QComboBox::activated, this, [this] { OnComboChosen(kIdLayout); });
}

void CBericht_Vorschau_Dialog::OnInitialUpdate() {
  CBericht_Form::OnInitialUpdate();
  SetReport(GetReport());
  ShowLines();
}

void CBericht_Vorschau_Dialog::FillLayoutChoice() {
  auto* combo = GetDlgItemAs<QComboBox>(kIdLayout);
  CBericht_Vorschau* entry = GetPreviewEntry();
  if (!combo || !entry) return;
  const QSignalBlocker quiet(combo);
  combo->clear();
  // The blank first item stands for no layout. If the entry's layout name is not in the list,
  // findText gives -1 and the blank item is shown, which matches the plain report that
  // CreateReport makes in that case.
  combo->addItem(QString());
  combo->addItems(entry->GetLayoutNames());
  const int index = combo->findText(entry->GetLayoutName());
  combo->setCurrentIndex(index < 0 ? 0 : index);
}

void CBericht_Vorschau_Dialog::ShowLines() {
  auto* memo = GetDlgItemAs<CMemoEdit>(kIdPreview);
  CBericht_Vorschau* entry = GetPreviewEntry();
  if (!memo || !entry) return;
  QStringList lines;
  for (const QString& line : *entry->GetLines()) lines << line;
  // Always the fresh lines: a box that showed earlier statistics is
  // replaced.
  memo->SetLines(lines);
}

// The box is written last so that the entry's lines replace whatever the base put there.
void CBericht_Vorschau_Dialog::CopyEntryToControls() {
  CBericht_Form::CopyEntryToControls();
  FillLayoutChoice();
  ShowLines();
}

// Shows the lines the entry already has; the report is not filled again.
void CBericht_Vorschau_Dialog::RefreshControls() {
  CopyEntryToControls();
}

void CBericht_Vorschau_Dialog::EnableEditing(BOOL enable) {
  CBericht_Form::EnableEditing(enable);
  // Read-only instead of disabled, so the text can still be selected and copied.
  if (auto* memo = GetDlgItemAs<CMemoEdit>(kIdPreview)) memo->setReadOnly(!enable);
  // Choosing the frame of the print changes nothing stored.
  if (QWidget* combo = GetDlgItem(kIdLayout)) combo->setEnabled(true);
}

void CBericht_Vorschau_Dialog::OnComboChosen(int controlId) {
  if (controlId != kIdLayout) {
    CBericht_Form::OnComboChosen(controlId);
    return;
  }
  auto* combo = GetDlgItemAs<QComboBox>(kIdLayout);
  CBericht_Vorschau* entry = GetPreviewEntry();
  if (!combo || !entry) return;
  // The name has to be set first: Refresh compares the report with it and makes a new one if the
  // frame changed. The blank item sets an empty name and so gives a plain report.
  entry->SetLayoutName(combo->currentText());
  entry->Refresh();
  ShowLines();
}
