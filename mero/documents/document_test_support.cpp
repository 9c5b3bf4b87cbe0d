/*
 * Provides a small archive for the documents' tests: folder and file entry classes, a document
 * that owns a tree of them, recording services and a folder of files on disk. Entries added to the
 * tree get their path and caption from requests that climb through the test folders, each putting
 * its own part in front. The fixture folder writes the files, including real TIFF pages made with
 * an external program.
 */
#include "mero/documents/document_test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "mero/framework/requests.h"
#include "mero/services/path_utils.h"
#include "platform/mfc/archive.h"
#include "platform/win/process.h"

IMPLEMENT_SERIAL(CTestOrdner, CPatternEntry, 1)
IMPLEMENT_SERIAL(CTestMappeneintrag, CPatternEntry, 1)

const CEntryClassInfo& CTestOrdner::Info() {
  // Built once, on the first call, and shared from then on. Version 1 stores the note and each
  // field and list added above, so a field added here needs a place in a version to be stored.
  static const CEntryClassInfo info = [] {
    CEntryClassInfo c(QStringLiteral("TestOrdner"), QStringLiteral("Test Ordner"),
                      RUNTIME_CLASS(CTestOrdner));
    c.AddText(QStringLiteral("Bezeichnung"), kFieldStandard | kFieldKey | kFieldDisplayName);
    c.AddText(QStringLiteral("Pfad"));
    c.AddText(QStringLiteral("Dateibezeichnung"), kFieldStandard, QStringLiteral("Bild"));
    c.AddInt(QStringLiteral("Anzahl Stellen"), kFieldByName, 4);
    c.AddInt(QStringLiteral("nächste ID"), kFieldByName, 0);
    c.AddList(QStringLiteral("Dokumentendatei"));
    c.AddList(QStringLiteral("Ordner"));
    c.AddList(QStringLiteral("Mappeneintrag"));
    c.AddVersion(
        1, {StoreNote(), StoreField(kBezeichnung), StoreField(kPfad), StoreField(kDateibezeichnung),
            StoreField(kAnzahlStellen), StoreField(kNaechsteId), StoreList(kDokumente),
            StoreList(kOrdner), StoreList(kMappeneintraege)});
    c.Finish();
    return c;
  }();
  return info;
}

// Answers path and caption requests on their way up and lets them go on. The inner folder answers
// first, so outer parts are put in front: "b" becomes "a/b". With nothing collected yet the part
// stands alone, without a separator.
BOOL CTestOrdner::AnswerRequestUp(CTreeUpRequest* request, BOOL& bContinue) {
  bContinue = TRUE;
  const auto prepend = [](const QString& part, const QString& separator, const QString& rest) {
    return rest.isEmpty() ? part : part + separator + rest;
  };
  if (auto* path = RequestAs<CFolderPathRequest>(request)) {
    path->SetPath(prepend(GetTextField(kPfad), QStringLiteral("/"), path->GetPath()));
  } else if (auto* caption = RequestAs<CFolderCaptionRequest>(request)) {
    caption->SetText(prepend(GetTextField(kBezeichnung), QStringLiteral(", "), caption->GetText()));
  }
  return TRUE;
}

const CEntryClassInfo& CTestMappeneintrag::Info() {
  static const CEntryClassInfo info = [] {
    CEntryClassInfo c(QStringLiteral("Mappeneintrag"), QStringLiteral("Mappeneintrag"),
                      RUNTIME_CLASS(CTestMappeneintrag));
    c.AddText(QStringLiteral("Bezeichnung"), kFieldStandard | kFieldKey | kFieldDisplayName);
    c.AddText(QStringLiteral("Dateiname"), kFieldStandard | kFieldKey);
    c.AddVersion(1, {StoreNote(), StoreField(kBezeichnung), StoreField(kDateiname)});
    c.Finish();
    return c;
  }();
  return info;
}

CDocumentsTestDocument::CDocumentsTestDocument(const QString& rootPath)
    : m_pRoot(std::make_unique<CTestOrdner>()) {
  // Called only so that the class info gets built; the result is not used.
  CTestMappeneintrag::Info();
  m_pRoot->SetTextField(CTestOrdner::kBezeichnung, QStringLiteral("Archiv"));
  m_pRoot->SetTextField(CTestOrdner::kPfad, rootPath);
  m_pRoot->AttachToDocument(this);
}

CDocumentsTestDocument::~CDocumentsTestDocument() {
  // Takes the tree down while the document it is attached to is still whole.
  m_pRoot.reset();
}

CTestOrdner* CDocumentsTestDocument::AddFolder(CTestOrdner* parent, const QString& directory,
                                               const QString& caption) {
  auto* folder = new CTestOrdner;
  folder->SetTextField(CTestOrdner::kPfad, directory);
  folder->SetTextField(CTestOrdner::kBezeichnung, caption);
  // Bound as a reference to the pointer, so that AddChild gets the parent's own list pointer and
  // not a copy.
  CObArray*& list = parent->ListRef(CTestOrdner::kOrdner);
  folder->AddChild(list, parent, FALSE);
  return folder;
}

CDokumentendatei* CDocumentsTestDocument::AddDocument(CTreeEntry* parent, const QString& fileName,
                                                      const QString& designation) {
  auto* document = new CDokumentendatei;
  document->SetDateiname(fileName);
  // Without a designation the entry is called after its file.
  document->SetBezeichnung(designation.isEmpty() ? fileName : designation);
  auto* pattern = static_cast<CPatternEntry*>(parent);
  // Under another document the new one becomes a sequel page. Any other parent is treated as a
  // CTestOrdner without a check, so only these two kinds may be passed.
  const int list = dynamic_cast<CDokumentendatei*>(parent) ? int(CDokumentendatei::kFolgeseiten)
                                                           : int(CTestOrdner::kDokumente);
  CObArray*& children = pattern->ListRef(list);
  document->AddChild(children, parent, FALSE);
  return document;
}

long CRecordingDocumentServices::ContentScore(const QString& path) {
  for (const auto& [name, score] : scores)
    if (GetFileNamePart(path) == name) return score;
  return -1;
}

double CRecordingDocumentServices::RasterSizeQM(const QString& path, int minimum,
                                                int defaultResolution) {
  // Recorded before the arguments are checked, so a call with unexpected values shows up in
  // measured but yields 0.
  measured.push_back(path);
  return minimum == 1 && defaultResolution == 200 ? areaPerFile : 0.0;
}

bool CDocumentFixtureFolder::Write(const QString& name, const QByteArray& bytes) const {
  const QString path = Q(name);
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  // A partial write counts as a failure too.
  return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

QByteArray CDocumentFixtureFolder::Read(const QString& name) const {
  QFile file(Q(name));
  // A missing file and an empty one both give an empty array; Exists tells them apart.
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool CDocumentFixtureFolder::Exists(const QString& name) const {
  return QFileInfo::exists(Q(name));
}

bool CDocumentFixtureFolder::WriteTiff(const QString& name, int width, int height) const {
  const QString pbm = Q(name) + QStringLiteral(".pbm");
  QByteArray page = "P4\n" + QByteArray::number(width) + ' ' + QByteArray::number(height) + '\n';
  // The format packs eight pixels into a byte and fills each row up to a whole byte. A page 10
  // wide and 3 high takes (10 + 7) / 8 = 2 bytes a row, 6 in all. Zero bits are white, so the page
  // is blank.
  page.append(QByteArray(((width + 7) / 8) * height, '\0'));
  if (!Write(name + QStringLiteral(".pbm"), page)) return false;
  DWORD exit = 1;
  ProcessOptions options;
  options.search_path = true;
  const bool ran =
      RunProgramAndWait({"ppm2tiff", pbm.toStdString(), Q(name).toStdString()}, options, &exit);
  // Removed whether or not the conversion worked, so that tests find only the TIFF in the folder.
  QFile::remove(pbm);
  return ran && exit == 0;
}
