// Writes the fuzz corpora of the readers of stored entries into
// mero/projects/corpus: project files (project_files/), the clipboard data
// of entries as their fuzz entry takes it, the type word, a zero byte and
// the data (entry_data/), and the XML form of entries (entry_xml/), among
// them export definitions with their columns and conditions and import
// definitions with their fields, rules and extra columns. All of it is
// stored by the program's own writers. A developer tool, built with the
// tree; the files are kept in the tree:
//
//   build/test/tools/make_entry_corpus [source folder]
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include <QByteArray>
#include <QString>

#include <tinyxml.h>

#include "mero/export/export_column.h"
#include "mero/export/export_condition.h"
#include "mero/export/export_definition.h"
#include "mero/framework/entry_class.h"
#include "mero/framework/entry_clipboard.h"
#include "mero/import/extra_column.h"
#include "mero/import/import_definition.h"
#include "mero/import/import_field.h"
#include "mero/import/number_range_rule.h"
#include "mero/import/search_text_rule.h"
#include "mero/import/sign_rule.h"
#include "mero/projects/entry_factory.h"
#include "mero/projects/mero_dokument.h"
#include "mero/projects/projekt.h"
#include "mero/projects/verzeichnis.h"
#include "platform/mfc/archive.h"
#include "platform/win/safe_file.h"

namespace {

namespace fs = std::filesystem;

bool Write(const fs::path& path, const QByteArray& bytes) {
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  std::string error;
  if (WriteFileAtomically(path.string(), std::string_view(bytes.constData(), size_t(bytes.size())),
                          &error))
    return true;
  std::fprintf(stderr, "%s: %s\n", path.c_str(), error.c_str());
  return false;
}

QByteArray ProjectFile(CMero_Dokument& document) {
  CArchive ar = CArchive::ForStoring(QStringLiteral("projekt.qrf"));
  document.Serialize(ar);
  ar.Close();
  return ar.TakeData();
}

// The clipboard data of the entry's own format behind its type word.
QByteArray ClipboardData(CPatternEntry& entry) {
  const std::unique_ptr<CEntryMimeData> data = entry.CreateDataSource();
  if (!data) return {};
  QByteArray bytes = entry.GetClassInfo().GetTypeWord().toUtf8();
  bytes.append('\0');
  bytes.append(data->GetData(entry.GetClassInfo().GetMimeType()));
  return bytes;
}

QByteArray XmlForm(CTreeEntry& entry, const QString& name) {
  TiXmlDocument xml;
  entry.WriteXml(&xml, name);
  TiXmlPrinter printer;
  xml.Accept(&printer);
  return QByteArray(printer.CStr());
}

// An export definition of the project with two columns, one of them with
// conditions, as the form pages fill them.
CExport* AddExport(CProjekt& project) {
  auto* definition = new CExport;
  definition->SetDateiname(QStringLiteral("/srv/export/Pläne; Stand \"neu\".csv"));
  definition->SetTrennzeichen(QStringLiteral("Semikolon"));
  definition->SetKopfzeileErstellen(TRUE);
  definition->SetMitAnfuehrungsstrichen(TRUE);
  definition->SetProgrammStarten(TRUE);
  definition->SetProgramm(QStringLiteral("/usr/bin/libreoffice --calc"));
  definition->AddChild(project.ListRef(CProjekt::kExport), &project, FALSE);
  auto* name = new CExport_Feld;
  name->SetFeldname(QStringLiteral("Bezeichnung"));
  name->SetExportname(QStringLiteral("Titel <Plan>"));
  name->SetZeichenanzahlBegrenzen(TRUE);
  name->SetAnzahlZeichen(40);
  name->AddChild(definition->ListRef(CExport::kExportFeld), definition, FALSE);
  auto* area = new CExport_Feld;
  area->SetFeldname(QStringLiteral("Fläche"));
  area->SetExportname(QStringLiteral("Fläche m²"));
  area->AddChild(definition->ListRef(CExport::kExportFeld), definition, FALSE);
  for (const auto& [relation, value] : {std::pair{">=", "12,5"}, std::pair{"<>", "0"}}) {
    auto* condition = new CBedingung;
    condition->SetBeziehung(QString::fromUtf8(relation));
    condition->SetWert(QString::fromUtf8(value));
    condition->AddChild(area->ListRef(CExport_Feld::kBedingung), area, FALSE);
  }
  return definition;
}

// An import definition of the directory with three fields: one by column
// name with an extra column, one with a number range and a search text,
// one with a sign rule.
CImport_aus_Textdatei* AddImport(CVerzeichnis& directory) {
  auto* definition = new CImport_aus_Textdatei;
  definition->SetDateiname(QStringLiteral("/srv/eingang/Liste \"Süd\".csv"));
  definition->SetTrennzeichen(QStringLiteral("Tabulator"));
  definition->SetKopfzeile(TRUE);
  definition->SetObenEinfuegen(TRUE);
  definition->SetDateiLoeschen(TRUE);
  definition->AddChild(directory.ListRef(CVerzeichnis::kImport), &directory, FALSE);
  auto field = [&](const char* name, const char* column, int number) {
    auto* f = new CImport_Feld;
    f->SetImportname(QString::fromUtf8(name));
    f->SetSpaltenname(QString::fromUtf8(column));
    f->SetSpalte(number);
    f->AddChild(definition->ListRef(CImport_aus_Textdatei::kImportFeld), definition, FALSE);
    return f;
  };
  CImport_Feld* title = field("Bezeichnung", "Titel", 2);
  auto* extra = new CZusatzspalte;
  extra->SetSpaltenname(QStringLiteral("Geschoss"));
  extra->SetSpalte(3);
  extra->SetPrefix(QStringLiteral(" – "));
  extra->AddChild(title->ListRef(CImport_Feld::kZusatzspalten), title, FALSE);
  CImport_Feld* number = field("Dateiname", "Nummer", 1);
  auto* range = new CNummernkreis;
  range->SetWert(QStringLiteral("1000-1999"));
  range->SetAlternativtext(QStringLiteral("außerhalb"));
  range->AddChild(number->ListRef(CImport_Feld::kRegeln), number, FALSE);
  auto* search = new CSuchtext;
  search->SetSuchtext(QStringLiteral("Entwurf"));
  search->SetWert(QStringLiteral("E-"));
  search->AddChild(number->ListRef(CImport_Feld::kRegeln), number, FALSE);
  CImport_Feld* balance = field("Kommentar", "Saldo", 4);
  auto* sign = new CVorzeichen;
  sign->SetGroesserwert(QStringLiteral("Guthaben"));
  sign->SetKleinerwert(QStringLiteral("Schuld"));
  sign->AddChild(balance->ListRef(CImport_Feld::kRegeln), balance, FALSE);
  return definition;
}

}  // namespace

int main(int argc, char** argv) {
#ifdef MERO_SOURCE_FOLDER
  fs::path root = MERO_SOURCE_FOLDER;
#else
  fs::path root = ".";
#endif
  if (argc > 1) root = argv[1];
  const fs::path corpus = root / "mero/projects/corpus";
  RegisterProjectClasses();
  bool ok = true;

  CMero_Dokument plain;
  plain.GetProjekt()->OnNewEntry();
  ok = Write(corpus / "project_files/neu.qrf", ProjectFile(plain)) && ok;

  CMero_Dokument document;
  CProjekt* project = document.GetProjekt();
  project->OnNewEntry();
  project->SetBezeichnung(QStringLiteral("Bauakten Süd & <Nord>"));
  project->SetPublizieren(TRUE);
  project->SetPfad(QStringLiteral("/srv/web/bauakten"));
  project->SetThemenvorlage(QStringLiteral("blau.htm"));
  project->NewDocumentDirectory();
  auto* directory = static_cast<CVerzeichnis*>(project->GetVerzeichnis()->GetAt(0));
  directory->SetBezeichnung(QStringLiteral("Pläne"));
  directory->SetVerzeichnis(QStringLiteral("/srv/akten/plaene"));
  directory->SetMemo(QStringLiteral("Zeile 1\nZeile 2"));
  ok = Write(corpus / "project_files/bauakten.qrf", ProjectFile(document)) && ok;

  ok = Write(corpus / "entry_data/projekt", ClipboardData(*project)) && ok;
  ok = Write(corpus / "entry_data/verzeichnis", ClipboardData(*directory)) && ok;
  ok = Write(corpus / "entry_xml/projekt.xml", XmlForm(*project, QStringLiteral("Projekt"))) && ok;
  ok = Write(corpus / "entry_xml/verzeichnis.xml",
             XmlForm(*directory, QStringLiteral("Verzeichnis"))) &&
       ok;

  CMero_Dokument definitions;
  CProjekt* owner = definitions.GetProjekt();
  owner->OnNewEntry();
  owner->NewDocumentDirectory();
  auto* inbox = static_cast<CVerzeichnis*>(owner->GetVerzeichnis()->GetAt(0));
  CExport* exporting = AddExport(*owner);
  CImport_aus_Textdatei* importing = AddImport(*inbox);
  ok = Write(corpus / "project_files/export_und_import.qrf", ProjectFile(definitions)) && ok;
  ok = Write(corpus / "entry_data/export", ClipboardData(*exporting)) && ok;
  ok = Write(corpus / "entry_data/import_aus_textdatei", ClipboardData(*importing)) && ok;
  ok = Write(corpus / "entry_xml/export.xml", XmlForm(*exporting, QStringLiteral("Export"))) && ok;
  ok = Write(corpus / "entry_xml/import_aus_textdatei.xml",
             XmlForm(*importing, QStringLiteral("Import_aus_Textdatei"))) &&
       ok;
  return ok ? 0 : 1;
}
