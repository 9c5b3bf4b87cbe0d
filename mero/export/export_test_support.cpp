/*
 * Builds the small tree that the export tests run on and wraps the file and profile calls they
 * share. CExportTestDocument owns a CTest_Ablage as its root and passes requests to it; documents
 * and export definitions hang in the root's two lists, columns under a definition and conditions
 * under a column. The Add functions set an entry's fields first and then attach it to its parent's
 * list.
 */
#include "mero/export/export_test_support.h"

#include "mero/export/export_format.h"
#include "mero/export/export_trust.h"
#include "mero/framework/data_note.h"

IMPLEMENT_SERIAL(CTest_Ablage, CPatternEntry, 1)

const CEntryClassInfo& CTest_Ablage::Info() {
  // Built once, on the first call. The export and document classes are registered before the lists
  // that refer to them by name.
  static const CEntryClassInfo info = [] {
    RegisterExportClasses();
    CDokumentendatei::Info();
    CEntryClassInfo c(QStringLiteral("Test_Ablage"), QStringLiteral("Ablage"),
                      RUNTIME_CLASS(CTest_Ablage));
    c.AddList(QStringLiteral("Dokumentendatei"), QStringLiteral("CDokumentendatei"));
    c.AddList(QStringLiteral("Export"), QStringLiteral("CExport"));
    c.AddChildType(1, QStringLiteral("Dokumentendatei"), kDokumente);
    c.AddChildType(3, QStringLiteral("Export"), kExporte);
    c.AddVersion(1, {StoreNote(), StoreList(kDokumente), StoreList(kExporte)});
    c.Finish();
    return c;
  }();
  return info;
}

CDokumentendatei* CTest_Ablage::AddDocument(const QString& bezeichnung, const QString& keywort,
                                            const QString& kommentar) {
  auto* document = new CDokumentendatei;
  document->SetBezeichnung(bezeichnung);
  document->SetKeywort(keywort);
  document->SetKommentar(kommentar);
  document->AddChild(ListRef(kDokumente), this, FALSE);
  return document;
}

CExport* CTest_Ablage::AddExport() {
  auto* definition = new CExport;
  definition->AddChild(ListRef(kExporte), this, FALSE);
  return definition;
}

CExportTestDocument::CExportTestDocument() : m_pRoot(std::make_unique<CTest_Ablage>()) {
  m_pRoot->AttachToDocument(this);
}

CExportTestDocument::~CExportTestDocument() = default;

void CExportTestDocument::SendToRoot(CTreeRequest* request) {
  m_pRoot->HandleRequest(request);
}

CExport_Feld* AddColumn(CExport* definition, const QString& feld, const QString& title) {
  auto* column = new CExport_Feld;
  column->SetFeldname(feld);
  column->SetExportname(title);
  column->AddChild(definition->ListRef(CExport::kExportFeld), definition, FALSE);
  return column;
}

CBedingung* AddCondition(CExport_Feld* column, const QString& relation, const QString& wert) {
  auto* condition = new CBedingung;
  condition->SetBeziehung(relation);
  condition->SetWert(wert);
  condition->AddChild(column->ListRef(CExport_Feld::kBedingung), column, FALSE);
  return condition;
}

QByteArray StoreEntry(CTreeEntry& entry) {
  return entry.StoredBytes(QStringLiteral("test.qrf"));
}

// A file that cannot be opened reads as empty bytes, so a missing file and an empty one look alike
// to the caller.
QByteArray ReadBytes(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return QByteArray();
  return file.readAll();
}

void WriteBytes(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) file.write(bytes);
}

int CCancelAtPopup::SetPos(int position) {
  // Compares with >= because a run may step over the exact position.
  if (position >= m_nAt) Cancel();
  return CSilentProgressPopup::SetPos(position);
}

QString ExportSeparatorName(const char* trennzeichen) {
  // Uses the export's own mapping, so names such as "Komma" and literal characters are resolved as
  // in a run.
  return QString(ExportSeparatorOf(QString::fromUtf8(trennzeichen)));
}

void RecordExportWrittenForTest(const QString& path) {
  RecordExportWritten(path);
}
