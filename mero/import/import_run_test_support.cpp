/*
 * Builds the tree, the files and the stored bytes that import tests work on. One folder entry
 * holds a list of documents and a list of import definitions, and a tree document owns that folder
 * and passes tree requests to it. The Add functions create an entry and link it into its parent's
 * list, so tests change it through the returned pointer while the tree holds it. The record
 * functions give bytes in the form that LoadRecord reads back.
 */
#include "mero/import/import_run_test_support.h"

#include "mero/import/import_classes.h"
#include "mero/services/file_test_support.h"

#include <QFile>

IMPLEMENT_SERIAL(CTest_Importordner, CPatternEntry, 1)

const CEntryClassInfo& CTest_Importordner::Info() {
  // Built once, on the first call, and shared by every folder. The element classes are set up
  // first because the lists below name them only by text.
  static const CEntryClassInfo info = [] {
    RegisterImportClasses();
    CDokumentendatei::Info();
    CEntryClassInfo c(QStringLiteral("Test_Importordner"), QStringLiteral("Ordner"),
                      RUNTIME_CLASS(CTest_Importordner));
    c.AddList(QStringLiteral("Dokumentendatei"), QStringLiteral("CDokumentendatei"));
    c.AddList(QStringLiteral("Import"), QStringLiteral("CImport_aus_Textdatei"));
    c.AddChildType(1, QStringLiteral("Dokumentendatei"), kDokumente);
    c.AddChildType(2, QStringLiteral("Import_aus_Textdatei"), kImporte);
    // The order here is the order in the stored record: note, documents, definitions.
    c.AddVersion(1, {StoreNote(), StoreList(kDokumente), StoreList(kImporte)});
    c.Finish();
    return c;
  }();
  return info;
}

CDokumentendatei* CTest_Importordner::AddDocument(const QString& dateiname,
                                                  const QString& bezeichnung) {
  auto* document = new CDokumentendatei;
  document->SetDateiname(dateiname);
  document->SetBezeichnung(bezeichnung);
  // Linked last, so the document already has its file name and label when it joins the list.
  document->AddChild(ListRef(kDokumente), this, FALSE);
  return document;
}

CImport_aus_Textdatei* CTest_Importordner::AddDefinition() {
  auto* definition = new CImport_aus_Textdatei;
  definition->AddChild(ListRef(kImporte), this, FALSE);
  return definition;
}

std::vector<CDokumentendatei*> CTest_Importordner::Documents() const {
  std::vector<CDokumentendatei*> documents;
  // Without a list the result is empty. The cast relies on this list holding nothing but
  // CDokumentendatei entries, as declared in Info.
  if (const CObArray* list = GetList(kDokumente))
    for (CObject* object : *list) documents.push_back(static_cast<CDokumentendatei*>(object));
  return documents;
}

CImportRunTestDocument::CImportRunTestDocument() : m_pRoot(std::make_unique<CTest_Importordner>()) {
  // The root exists by now, since members are initialised before the constructor body runs.
  m_pRoot->AttachToDocument(this);
}

CImportRunTestDocument::~CImportRunTestDocument() = default;

void CImportRunTestDocument::SendToRoot(CTreeRequest* request) {
  m_pRoot->HandleRequest(request);
}

CImport_Feld* AddImportField(CImport_aus_Textdatei* definition, const QString& importname,
                             int spalte) {
  auto* field = new CImport_Feld;
  field->SetImportname(importname);
  field->SetSpalte(spalte);
  field->AddChild(definition->ListRef(CImport_aus_Textdatei::kImportFeld), definition, FALSE);
  return field;
}

// Path and rows travel as program arguments, not inside the script text, so quotes in them need no
// escaping. A field that contains the separator is quoted by the csv module: [["a;b","c"]] becomes
// "a;b";c.
bool WriteCsvWithPython(const QString& path, const char* rowsAsJson, QString* error) {
  const QString script = QStringLiteral(
      "import csv, json, sys\n"
      "with open(sys.argv[1], 'w', newline='', encoding='cp1252') as f:\n"
      "    csv.writer(f, delimiter=';', lineterminator='\\r\\n')"
      ".writerows(json.loads(sys.argv[2]))\n");
  int status = 0;
  const std::string output = RunTool(
      {"python3", "-c", script.toStdString(), path.toStdString(), rowsAsJson}, &status, true);
  if (status == 0) return true;
  if (error) *error = QString::fromStdString(output);
  return false;
}

// A file that cannot be opened gives the same empty result as an empty file.
QByteArray ReadImportBytes(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll();
}

void WriteImportBytes(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) file.write(bytes);
}

QByteArray HandMadeRecord(const std::function<void(CArchive&)>& write) {
  CArchive ar = CArchive::ForStoring(QStringLiteral("test.qrf"));
  write(ar);
  ar.Close();
  return ar.TakeData();
}

QByteArray StoreRecord(CTreeEntry& entry) {
  return entry.StoredBytes(QStringLiteral("test.qrf"));
}

// Cancels at or beyond the position, so a run that steps over it is stopped too: with 3, SetPos(2)
// goes on, while SetPos(3) or SetPos(5) cancels.
int CImportCancelPopup::SetPos(int position) {
  const int previous = CSilentProgressPopup::SetPos(position);
  if (position >= m_nAt) Cancel();
  return previous;
}
