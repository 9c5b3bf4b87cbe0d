// Writes the fuzz corpora of the readers of stored entries into
// mero/projects/corpus: project files (project_files/), the clipboard data
// of entries as their fuzz entry takes it, the type word, a zero byte and
// the data (entry_data/), and the XML form of entries (entry_xml/). All of
// it is stored by the program's own writers. A developer tool, built with
// the tree; the files are kept in the tree:
//
//   build/test/tools/make_entry_corpus [source folder]
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include <QByteArray>
#include <QString>

#include <tinyxml.h>

#include "mero/framework/entry_class.h"
#include "mero/framework/entry_clipboard.h"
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
  return ok ? 0 : 1;
}
