/*
 * Describes the export entry by one table, built in Info(), that names its fields, child lists,
 * menu and stored layouts; the constructor hands it to the base class. Commands come in through
 * OnCommand, which does the column request and the run itself and leaves the rest to the base
 * class. Questions between entries travel up the tree as request objects: this entry fills in its
 * file name and separator on the way and sends its own request for columns.
 */
#include "mero/export/export_definition.h"

#include "mero/export/export_column.h"
#include "mero/export/export_format.h"
#include "mero/export/export_requests.h"
#include "mero/services/res_strings.h"
#include "platform/mfc/archive.h"
#include "platform/ui/commands.h"
#include "platform/win/process.h"

IMPLEMENT_SERIAL(CExport, CPatternEntry, 1)

namespace {

// Builds a yes/no field that is found by name, rendered and written to XML. The XML name is given
// separately because the shown names contain spaces, which an XML name cannot hold.
CFieldDef Flag(const char* name, const char* xmlName, bool def = false) {
  CFieldDef f;
  f.name = QString::fromUtf8(name);
  f.kind = FieldKind::Bool;
  f.flags = kFieldByName | kFieldRendered | kFieldXml;
  f.defaultNumber = def ? 1 : 0;
  f.xmlName = QString::fromUtf8(xmlName);
  return f;
}

}  // namespace

const CEntryClassInfo& CExport::Info() {
  // Built on the first call and then shared by all definitions. The fields are added without an
  // index, so they must come in the order of the Field enum that the accessors and StoreField use.
  static const CEntryClassInfo info = [] {
    CEntryClassInfo c(QStringLiteral("Export"), QStringLiteral("Export"), RUNTIME_CLASS(CExport));
    c.AddText(QStringLiteral("Dateiname"), kFieldStandard | kFieldKey);
    c.AddText(QStringLiteral("Trennzeichen"), kFieldStandard | kFieldKey,
              LoadResString(kStringSemikolon));
    c.AddField(Flag("Kopfzeile erstellen", "Kopfzeile_erstellen"));
    c.AddField(Flag("bei jedem Speichern des Projektes exportieren",
                    "bei_jedem_Speichern_des_Projektes_exportieren"));
    c.AddField(Flag("Textfelder mit Anführungsstrichen", "Textfelder_mit_Anfuhrungsstrichen"));
    c.AddField(Flag("Programm nach Export starten", "Programm_nach_Export_starten"));
    CFieldDef program;
    program.name = QStringLiteral("Programm");
    program.flags = kFieldStandard | kFieldKey;
    // Program and wait are rendered only while kProgrammStarten is on; their values are kept
    // either way.
    program.renderedWhen = kProgrammStarten;
    c.AddField(program);
    // On by default, so an object of version 1 or 2, which does not store it, reads back with
    // waiting switched on.
    CFieldDef wait = Flag("Warten nach Programmausführung", "Warten_nach_Programmausfuhrung", true);
    wait.renderedWhen = kProgrammStarten;
    c.AddField(wait);
    c.AddField(Flag("Extra1", "Extra1"));
    c.AddField(Flag("Extra2", "Extra2"));
    c.AddField(Flag("Extra3", "Extra3"));
    c.AddList(QStringLiteral("Export-Feld"), QStringLiteral("CExport_Feld"));
    c.SetListXmlName(kExportFeld, QStringLiteral("Export_Feld"));
    c.SetListRendered(kExportFeld);
    c.AddChildType(kChildExport, QStringLiteral("Export"));
    c.AddChildType(kChildExport_Feld, QStringLiteral("Export_Feld"), kExportFeld);
    // New and pasted columns go in at index 0, so the later of two new columns stands first.
    c.SetNewChildrenFirst();
    // Menu 10106.
    c.SetMenu({{ID_BEARBEITEN_LOESCHEN, QStringLiteral("&Löschen")},
               {ID_BEARBEITEN_KOPIEREN, QStringLiteral("&Kopieren")},
               {ID_BEARBEITEN_EINFUEGEN, QStringLiteral("&Einfügen")},
               {0, QString()},
               {kCmdNewColumn, QStringLiteral("neues &Exportfeld")},
               {0, QString()},
               {kCmdExport, QStringLiteral("&Exportieren")}});
    // Short names for the rows below. A row lists what one stored version holds, in sequence, and
    // objects already stored depend on it: a new field needs a new version, not a change to an old
    // row. A field absent from a row keeps its default, so version 3 reads with quoting off.
    const CStoreItem D = StoreField(kDateiname), T = StoreField(kTrennzeichen),
                     K = StoreField(kKopfzeileErstellen), S = StoreField(kExportBeimSpeichern),
                     Q = StoreField(kMitAnfuehrungsstrichen), PS = StoreField(kProgrammStarten),
                     P = StoreField(kProgramm), W = StoreField(kWarten), L = StoreList(kExportFeld),
                     N = StoreNote();
    c.AddVersion(1, {D, T, K, L});
    c.AddVersion(2, {D, T, K, S, L});
    c.AddVersion(3, {D, T, K, S, PS, P, W, L});
    c.AddVersion(4, {D, T, K, S, Q, PS, P, W, L});
    c.AddVersion(5, {N, D, T, K, S, Q, PS, P, W, L});
    // Version 6 objects of a project archive carry no column list.
    c.AddVersion(6, {N, D, T, K, S, Q, PS, P, W});
    c.AddVersion(7, {N, D, T, K, S, Q, PS, P, W, L});
    c.AddVersion(8, {N, D, T, K, S, Q, PS, P, W, StoreField(kExtra1), StoreField(kExtra2),
                     StoreField(kExtra3), L});
    c.Finish();
    return c;
  }();
  return info;
}

CExport::CExport() : CPatternEntry(Info()) {}

QString CExport::GetDisplayName() const {
  return QStringLiteral("Export: ") + GetDateiname();
}

void CExport::SendColumnsRequest() {
  CExportColumnsRequest request;
  request.SetExport(this);
  request.SetColumnList(GetColumnList());
  HandleRequestUp(&request);
}

void CExport::RequestColumns() {
  // ListRef gives the entry's own slot by reference, so the new array stays with the entry. It
  // must exist before the request goes out, because the request carries the list pointer.
  CObArray*& list = ListRef(kExportFeld);
  if (!list) list = new CObArray;
  SendColumnsRequest();
}

void CExport::AnswerTextFileRequest(CTextFileRequest& request, BOOL& bContinue) {
  request.SetFileName(GetDateiname());
  // The field holds a word such as "Semikolon" or "Komma"; the request gets the separator that the
  // word stands for.
  request.SetSeparator(ExportSeparatorOf(GetTrennzeichen()));
  bContinue = TRUE;
}

BOOL CExport::AnswerRequestUp(CTreeUpRequest* request, BOOL& bContinue) {
  // Set before the type test, so requests of other kinds also travel on upward.
  bContinue = TRUE;
  if (auto* file = RequestAs<CTextFileRequest>(request)) AnswerTextFileRequest(*file, bContinue);
  return TRUE;
}

BOOL CExport::OnInserted() {
  const BOOL result = CPatternEntry::OnInserted();
  // Only a definition without columns asks for them; one pasted with its columns keeps them
  // unasked.
  if (!GetColumnList() || GetColumnList()->IsEmpty()) RequestColumns();
  return result;
}

QStringList CExport::GetProgramArguments() const {
  QStringList argv;
  // The text passes through UTF-8 in both directions, so umlauts in a path survive the split.
  for (const std::string& arg : SplitCommandLine(GetProgramm().trimmed().toStdString()))
    argv << QString::fromStdString(arg);
  return argv;
}

BOOL CExport::OnCommand(UINT id, LPARAM extra, CTreeDocument* document) {
  // Only the low 16 bits choose the case; the id is passed on unmasked.
  switch (id & 0xFFFF) {
    case kCmdRequestColumns:
      CTreeEntry::OnCommand(id, extra, document);
      AttachToDocument(document);
      RequestColumns();
      return TRUE;
    case kCmdExport:
      CTreeEntry::OnCommand(id, extra, document);
      AttachToDocument(document);
      // The result is dropped: TRUE below means that the command was handled, not that a file was
      // written.
      RunExport();
      return TRUE;
    case ID_ENTRY_PASTE_CHILD + kChildExport_Feld: {
      // A column from the clipboard, or else a new one.
      const std::shared_ptr<const CEntryMimeData> data = GetEntryClipboard().GetData();
      if (data && data->HasFormat(CExport_Feld::Info().GetMimeType()) && IsEditable())
        return CPatternEntry::OnCommand(id, extra, document);
      return CPatternEntry::OnCommand(kCmdNewColumn, extra, document);
    }
    default:
      return CPatternEntry::OnCommand(id, extra, document);
  }
}

BOOL CExport::OnUpdateCommandUI(UINT id, ui::CCmdUI* state) {
  if (id == kCmdRequestColumns || id == kCmdExport) {
    if (state) state->Enable(TRUE);
    return TRUE;
  }
  return CPatternEntry::OnUpdateCommandUI(id, state);
}
