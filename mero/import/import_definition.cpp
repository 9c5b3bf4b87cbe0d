/*
 * Holds the settings of one text file import and connects them to the tree, while the run itself
 * is started through RunImport. Three things start or feed a run: the menu command, the check
 * request for definitions set to import on opening, and requests from entries below asking for
 * file name and separator. Separators pass through one name table in both directions. Loading from
 * an archive or from XML marks the definition as coming from a file and drops any earlier
 * confirmation.
 */
#include "mero/import/import_definition.h"

#include "mero/framework/requests.h"
#include "mero/import/import_field.h"
#include "mero/import/text_file_request.h"
#include "mero/services/res_strings.h"
#include "platform/mfc/archive.h"
#include "platform/ui/commands.h"
#include "platform/win/process.h"

#include <tinyxml.h>

IMPLEMENT_SERIAL(CImport_aus_Textdatei, CPatternEntry, 1)

namespace {

// String resources of the separators' names in the active language.

struct SeparatorName {
  char character;
  const char* code;  // what is stored
  unsigned stringId;
  const char* english;
};
// Reading a name, writing the stored code and listing the codes all use this table, so a further
// separator added here takes effect in all three.
const SeparatorName kSeparatorNames[] = {
    {';', "Semikolon", kStringSemikolon, "Semicolon"},
    {'\t', "Tabulator", kStringTabulator, "Tab"},
    {',', "Komma", kStringKomma, "Comma"},
};

bool IsNameOf(const QString& text, const SeparatorName& name) {
  // A name that loads empty from the resources is skipped; otherwise an empty text would count as
  // this separator.
  for (const QString& candidate : {QString::fromLatin1(name.code),
                                   QString::fromLatin1(name.english), LoadResString(name.stringId)})
    if (!candidate.isEmpty() && text.compare(candidate, Qt::CaseInsensitive) == 0) return true;
  return false;
}

// Describes a yes/no field without a key form. The XML name is passed separately because it drops
// the umlaut dots ("enthalt"), which MakeSafeName would spell out ("enthaelt").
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

// Names are compared trimmed, single characters untrimmed. " tab " matches the English name and
// gives TAB; a lone TAB trims to nothing, matches no name and is then taken as typed; " ;" is no
// name and two characters long, so it gives QChar(0).
QChar ImportSeparatorOf(const QString& trennzeichen) {
  const QString text = trennzeichen.trimmed();
  for (const SeparatorName& name : kSeparatorNames)
    if (IsNameOf(text, name)) return QLatin1Char(name.character);
  // A typed character stands for itself (a blank too, which trimming
  // removed above).
  if (trennzeichen.size() == 1 && trennzeichen[0] != QLatin1Char('"') &&
      trennzeichen[0] != QLatin1Char('\r') && trennzeichen[0] != QLatin1Char('\n') &&
      trennzeichen[0] != QChar(0))
    return trennzeichen[0];
  return QChar(0);
}

QString ImportSeparatorCode(QChar separator) {
  // No separator becomes an empty text, which ImportSeparatorOf turns back into no separator.
  if (separator == QChar(0)) return QString();
  // For example ";" is stored as "Semikolon", while "|" is not in the table and is stored as
  // itself.
  for (const SeparatorName& name : kSeparatorNames)
    if (separator == QLatin1Char(name.character)) return QString::fromLatin1(name.code);
  return QString(separator);
}

QStringList ImportSeparatorCodes() {
  QStringList codes;
  for (const SeparatorName& name : kSeparatorNames) codes << QString::fromLatin1(name.code);
  return codes;
}

const CEntryClassInfo& CImport_aus_Textdatei::Info() {
  static const CEntryClassInfo info = [] {
    CEntryClassInfo c(QStringLiteral("Import_aus_Textdatei"),
                      QStringLiteral("Import aus Textdatei"), RUNTIME_CLASS(CImport_aus_Textdatei));
    // The fields have to be added in the order of the Field enum, because its values serve as
    // their indexes in the accessors, in renderedWhen and in StoreField.
    c.AddText(QStringLiteral("Dateiname"), kFieldStandard | kFieldKey);
    // The language-neutral code, whatever the interface language.
    c.AddText(QStringLiteral("Trennzeichen"), kFieldStandard | kFieldKey,
              QStringLiteral("Semikolon"));
    c.AddField(Flag("Textdatei enthält eine Kopfzeile", "Textdatei_enthalt_eine_Kopfzeile"));
    c.AddField(Flag("immer beim Öffnen des Projektes importieren",
                    "immer_beim_Offnen_des_Projektes_importieren"));
    c.AddField(Flag("Programm vor Import starten", "Programm_vor_Import_starten"));
    CFieldDef program;
    program.name = QStringLiteral("Programm");
    program.flags = kFieldStandard | kFieldKey;
    // Ties the display of the program, and of the wait flag below, to the flag that a program is
    // to be started.
    program.renderedWhen = kProgrammStarten;
    c.AddField(program);
    // The one flag here that is on by default.
    CFieldDef wait = Flag("Warten nach Programmausführung", "Warten_nach_Programmausfuhrung", true);
    wait.renderedWhen = kProgrammStarten;
    c.AddField(wait);
    c.AddField(Flag("Datei nach Import löschen", "Datei_nach_Import_loschen"));
    c.AddField(Flag("Oben einfügen", "Oben_einfugen"));
    c.AddList(QStringLiteral("Import-Feld"), QStringLiteral("CImport_Feld"));
    c.SetListXmlName(kImportFeld, QStringLiteral("Import_Feld"));
    c.SetListRendered(kImportFeld);
    c.AddChildType(kChildImport_aus_Textdatei, QStringLiteral("Import_aus_Textdatei"));
    // Naming the list makes new import fields children in it; the definition's own type above has
    // no list, as it goes to the parent.
    c.AddChildType(kChildImport_Feld, QStringLiteral("Import_Feld"), kImportFeld);
    c.SetNewChildrenFirst();
    // Menu 10090.
    c.SetMenu({{ID_BEARBEITEN_LOESCHEN, QStringLiteral("&Löschen")},
               {ID_BEARBEITEN_KOPIEREN, QStringLiteral("&Kopieren")},
               {ID_BEARBEITEN_EINFUEGEN, QStringLiteral("&Einfügen")},
               {0, QString()},
               {kCmdNewField, QStringLiteral("neues &Importfeld")},
               {0, QString()},
               {kCmdImport, QStringLiteral("&Importieren")}});
    const CStoreItem D = StoreField(kDateiname), T = StoreField(kTrennzeichen),
                     K = StoreField(kKopfzeile), O = StoreField(kBeimOeffnenImportieren),
                     PS = StoreField(kProgrammStarten), P = StoreField(kProgramm),
                     W = StoreField(kWarten), X = StoreField(kDateiLoeschen),
                     Top = StoreField(kObenEinfuegen), L = StoreList(kImportFeld), N = StoreNote();
    // Each version lists the parts of its records in stored order, so older files stay readable.
    // Version 4, for example, is version 3 with the note put first. An existing line must not
    // change; a new field needs a new version and a higher kNewestVersion.
    c.AddVersion(1, {D, T, K, L});
    c.AddVersion(2, {D, T, K, O, L});
    c.AddVersion(3, {D, T, K, O, PS, P, W, L});
    c.AddVersion(4, {N, D, T, K, O, PS, P, W, L});
    // Version 5 records carry no import-field list.
    c.AddVersion(5, {N, D, T, K, O, PS, P, W});
    c.AddVersion(6, {N, D, T, K, O, PS, P, W, L});
    c.AddVersion(7, {N, D, T, K, O, PS, P, W, X, L});
    c.AddVersion(8, {N, D, T, K, O, PS, P, W, X, Top, L});
    // A folder's folder file holds the import definitions below it (and
    // their fields and rules, which tell their changes up as well).
    c.SetChangesToldUp();
    c.Finish();
    return c;
  }();
  return info;
}

CImport_aus_Textdatei::CImport_aus_Textdatei() : CPatternEntry(Info()) {}

QString CImport_aus_Textdatei::GetDisplayName() const {
  return QStringLiteral("Import aus Textdatei: ") + GetDateiname();
}

void CImport_aus_Textdatei::AnswerTextFileRequest(CTextFileRequest& request) const {
  request.SetFileName(GetDateiname());
  const QChar separator = GetSeparator();
  // A text that names no separator leaves the request's as it is.
  if (separator != QChar(0)) request.SetSeparator(separator);
}

BOOL CImport_aus_Textdatei::AnswerRequestUp(CTreeUpRequest* request, BOOL& bContinue) {
  bContinue = TRUE;
  // Requests of another type give null here and pass through untouched.
  if (auto* file = RequestAs<CTextFileRequest>(request)) AnswerTextFileRequest(*file);
  return TRUE;
}

BOOL CImport_aus_Textdatei::AnswerClassRequest(CTreeRequest* request, BOOL& bContinue) {
  bContinue = TRUE;
  // The result of the run is not looked at, and bContinue stays TRUE, so a failed import does not
  // keep the request from going on.
  if (RequestFor<CImportCheckRequest>(request) && GetBeimOeffnenImportieren()) RunImport();
  return TRUE;
}

QStringList CImport_aus_Textdatei::GetProgramArguments() const {
  QStringList argv;
  // A quoted path stays one argument: "C:\Program Files\a.exe" -x gives two. Both string
  // conversions use UTF-8, so umlauts in a path are kept.
  for (const std::string& arg : SplitCommandLine(GetProgramm().trimmed().toStdString()))
    argv << QString::fromStdString(arg);
  return argv;
}

BOOL CImport_aus_Textdatei::OnCommand(UINT id, LPARAM extra, CTreeDocument* document) {
  // Only the low 16 bits hold the command number; the high ones may carry a notification code.
  if ((id & 0xFFFF) == kCmdImport) {
    // Goes straight to CTreeEntry, past CPatternEntry, and ignores the answer. The document is
    // attached before the run because the import creates its documents in the definition's folder.
    CTreeEntry::OnCommand(id, extra, document);
    AttachToDocument(document);
    RunImport();
    // The command counts as handled even when the import failed, as RunImport reports failures
    // itself.
    return TRUE;
  }
  return CPatternEntry::OnCommand(id, extra, document);
}

BOOL CImport_aus_Textdatei::OnUpdateCommandUI(UINT id, ui::CCmdUI* state) {
  if (id == kCmdImport) {
    // The state may be null when a caller merely asks whether the command is known.
    if (state) state->Enable(TRUE);
    return TRUE;
  }
  return CPatternEntry::OnUpdateCommandUI(id, state);
}

void CImport_aus_Textdatei::Serialize(CArchive& ar) {
  SerializeHoldingLists(*this, ar);
  // Storing leaves both members alone. Loading clears the confirmation, since what the user agreed
  // to earlier may differ from the program just read.
  if (!ar.IsStoring()) {
    m_bFromFile = true;
    m_strConfirmed.clear();
  }
}

BOOL CImport_aus_Textdatei::ReadXml(const TiXmlElement* element) {
  if (!element) return FALSE;
  ReportForeignXmlChildren(*this, element);
  // Set before the base reads the fields, so an element that is read in part also counts as coming
  // from a file. A null element has returned by then and changes nothing.
  m_bFromFile = true;
  m_strConfirmed.clear();
  return CPatternEntry::ReadXml(element);
}

CImport_aus_Textdatei* CImport_aus_Textdatei::FromDataObject(const CEntryMimeData& data) {
  // The type word restricts the request to this class, which the cast relies on.
  return static_cast<CImport_aus_Textdatei*>(
      CPatternEntry::FromDataObject(data, Info().GetTypeWord()));
}
