#include "mero/documents/dokumentendatei.h"

#include "mero/documents/record_bytes_test_support.h"
#include "mero/framework/hint.h"
#include "mero/framework/requests.h"
#include "mero/framework/stored_version.h"
#include "mero/framework/tree_document.h"
#include "platform/mfc/archive.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

constexpr double kStamp = 45292.5;  // 1 January 2024, 12:00
constexpr double kDatum = 45300.25;
const QString kFile = QStringLiteral("/daten/Ordner.inf");

// Loads a record as a folder file does (an archive with a file name, so
// the child lists are read).
void Load(CDokumentendatei& document, const QByteArray& bytes,
          const QString& fileName = QStringLiteral("/daten/Ordner.inf")) {
  CArchive ar = CArchive::ForLoading(bytes, fileName);
  document.Serialize(ar);
}

QByteArray Store(CDokumentendatei& document, const QString& fileName = QString()) {
  CArchive ar = CArchive::ForStoring(fileName);
  document.Serialize(ar);
  ar.Close();
  return ar.TakeData();
}

// One record of each version, written field by field as the record
// tables give them, with the same values wherever a version has the field.
struct VersionRecord {
  int version;
  QByteArray bytes;
};

QByteArray RecordOfVersion(int v) {
  CRecordBytes b;
  b.Int(v).Note(7, kStamp, QStringLiteral("Dokumentendatei"));
  b.Text(QStringLiteral("Rechnung"));
  if (v >= 8) b.Text(QStringLiteral("Miete;2024")).Text(QStringLiteral("bezahlt"));
  b.Text(QStringLiteral("Bild0007.TIF")).Int(1).Date(kDatum);
  if (v >= 2) b.Text(QStringLiteral("10:15:00"));
  if (v >= 10) b.Date(45301.0);
  if (v >= 4) b.Int(1).Int(1).Text(QStringLiteral("Jörg"));
  if (v >= 5) b.Int(1);
  if (v >= 6) b.Int(1).Int(1);
  if (v >= 7) b.Double(0.0625);
  if (v >= 9) b.Int(1).Text(QStringLiteral("/ocr/0001"));
  if (v >= 2) b.List(0);
  if (v >= 3) b.List(0);
  return b.Bytes();
}

TEST(Dokumentendatei, NewAndClearedEntriesCarryTheDefaults) {
  const COleDateTime before = COleDateTime::GetCurrentTime();
  CDokumentendatei document;
  EXPECT_EQ(document.GetScandatum(), COleDateTime(1900, 1, 1, 0, 0, 0));
  EXPECT_GE(document.GetDatum().m_dt, before.m_dt - 1e-9);
  EXPECT_FALSE(document.GetZeit().isEmpty());
  EXPECT_EQ(document.GetWriteVersion(), 10);
  EXPECT_EQ(document.GetTypeName(), QStringLiteral("Dokumentendatei"));
  EXPECT_EQ(document.GetImageFileName(), QStringLiteral("Dokumentendatei.jpg"));

  Load(document, RecordOfVersion(10));
  ASSERT_NE(document.GetDataNote(), nullptr);
  document.ClearFields();
  EXPECT_EQ(document.GetDataNote(), nullptr);
  EXPECT_TRUE(document.GetBezeichnung().isEmpty());
  EXPECT_TRUE(document.GetDateiname().isEmpty());
  EXPECT_EQ(document.GetScandatum(), COleDateTime(1900, 1, 1, 0, 0, 0));
  EXPECT_GE(document.GetDatum().m_dt, before.m_dt - 1e-9);
  EXPECT_EQ(document.GetFlaeche(), 0.0);
  EXPECT_EQ(document.GetFolgeseiten(), nullptr);
  EXPECT_EQ(document.GetWiedervorlage(), nullptr);
}

// Each version reads its own fields; what it lacks keeps the defaults of a
// cleared entry. The lists exist from version 2 (follow-ups) and 3 (sequel
// pages) on.
TEST(Dokumentendatei, ReadsEveryVersionWithTheDefaultsOfMissingFields) {
  for (int v = 1; v <= 10; ++v) {
    SCOPED_TRACE(v);
    CDokumentendatei document;
    Load(document, RecordOfVersion(v));
    ASSERT_NE(document.GetDataNote(), nullptr);
    EXPECT_EQ(document.GetDataNote()->GetId(), 7);
    EXPECT_EQ(document.GetBezeichnung(), QStringLiteral("Rechnung"));
    EXPECT_EQ(document.GetDateiname(), QStringLiteral("Bild0007.TIF"));
    EXPECT_TRUE(document.GetDatumsangabe());
    EXPECT_DOUBLE_EQ(document.GetDatum().m_dt, kDatum);
    EXPECT_EQ(document.GetKeywort(), v >= 8 ? QStringLiteral("Miete;2024") : QString());
    EXPECT_EQ(document.GetKommentar(), v >= 8 ? QStringLiteral("bezahlt") : QString());
    if (v >= 2) {
      EXPECT_EQ(document.GetZeit(), QStringLiteral("10:15:00"));
    }
    EXPECT_EQ(document.GetScandatum(),
              v >= 10 ? COleDateTime(45301.0) : COleDateTime(1900, 1, 1, 0, 0, 0));
    EXPECT_EQ(document.GetNochMalUeberpruefen(), v >= 4);
    EXPECT_EQ(document.GetUeberprueft(), v >= 4);
    EXPECT_EQ(document.GetUeberprueftVon(), v >= 4 ? QStringLiteral("Jörg") : QString());
    EXPECT_EQ(document.GetLoeschen(), v >= 5);
    EXPECT_EQ(document.GetNichtAutomatischIndizieren(), v >= 6);
    EXPECT_EQ(document.GetIstAutomatischIndiziert(), v >= 6);
    EXPECT_EQ(document.GetFlaeche(), v >= 7 ? 0.0625 : 0.0);
    EXPECT_EQ(document.GetTexterkennungBearbeitet(), v >= 9);
    EXPECT_EQ(document.GetTexterkennungsdatei(), v >= 9 ? QStringLiteral("/ocr/0001") : QString());
    EXPECT_EQ(document.GetWiedervorlage() != nullptr, v >= 2);
    EXPECT_EQ(document.GetFolgeseiten() != nullptr, v >= 3);
    EXPECT_FALSE(document.GetMarkiert());
    // Without "NOUPDATE" every entry is written back as version 10.
    EXPECT_EQ(document.GetWriteVersion(), 10);
  }
}

// With "NOUPDATE" an entry keeps the version it was read with, and writes
// exactly the record it read.
TEST(Dokumentendatei, KeepsTheVersionReadWithNoUpdate) {
  NOUPDATE = TRUE;
  for (int v = 1; v <= 10; ++v) {
    SCOPED_TRACE(v);
    CDokumentendatei document;
    Load(document, RecordOfVersion(v));
    EXPECT_EQ(document.GetWriteVersion(), v);
    EXPECT_EQ(Store(document, kFile).toHex(' '), RecordOfVersion(v).toHex(' '));
  }
  NOUPDATE = FALSE;
}

// A version the class does not know is refused with the archive exception:
// nothing after the number is taken for a field.
TEST(Dokumentendatei, RefusesAnUnknownVersion) {
  for (int version : {0, 11, 70000, -1}) {
    SCOPED_TRACE(version);
    QByteArray bytes = RecordOfVersion(10);
    bytes.replace(0, 4, CRecordBytes().Int(version).Bytes());
    CDokumentendatei document;
    EXPECT_THROW(Load(document, bytes), CArchiveException);
  }
}

// Only document entries may stand in the sequel-page list, and nothing in
// the follow-up list while the program has no follow-up class.
TEST(Dokumentendatei, ListsTakeOnlyTheirOwnClass) {
  const auto head = [] {
    CRecordBytes b;
    b.Int(10).Note(7, kStamp, QStringLiteral("Dokumentendatei"));
    b.Text(QStringLiteral("A")).Text(QString()).Text(QString()).Text(QStringLiteral("a.TIF"));
    b.Int(0).Date(kDatum).Text(QStringLiteral("10:00:00")).Date(2.0);
    b.Int(0).Int(0).Text(QString()).Int(0).Int(0).Int(0).Double(0).Int(0).Text(QString());
    return b;
  };
  // A data note standing as a sequel page.
  CRecordBytes noteAsPage = head();
  noteAsPage.List(0).List(1).Note(8, kStamp, QStringLiteral("x"));
  CDokumentendatei first;
  EXPECT_THROW(Load(first, noteAsPage.Bytes()), CArchiveException);
  // A document standing as a follow-up.
  CRecordBytes documentAsFollowUp = head();
  documentAsFollowUp.List(1).Object("CDokumentendatei", 1).Int(1);
  documentAsFollowUp.Note(9, kStamp, QStringLiteral("Dokumentendatei"));
  documentAsFollowUp.Text(QStringLiteral("B")).Text(QStringLiteral("b.TIF")).Int(0).Date(kDatum);
  documentAsFollowUp.List(0);
  CDokumentendatei second;
  EXPECT_THROW(Load(second, documentAsFollowUp.Bytes()), CArchiveException);
  // The same record with the document as a sequel page reads.
  CRecordBytes documentAsPage = head();
  documentAsPage.List(0).List(1).Object("CDokumentendatei", 1).Int(1);
  documentAsPage.Note(9, kStamp, QStringLiteral("Dokumentendatei"));
  documentAsPage.Text(QStringLiteral("B")).Text(QStringLiteral("b.TIF")).Int(0).Date(kDatum);
  CDokumentendatei third;
  Load(third, documentAsPage.Bytes());
  ASSERT_NE(third.GetFolgeseiten(), nullptr);
  ASSERT_EQ(third.GetFolgeseiten()->GetSize(), 1);
  auto* page = static_cast<CDokumentendatei*>(third.GetFolgeseiten()->GetAt(0));
  EXPECT_EQ(page->GetDateiname(), QStringLiteral("b.TIF"));
  EXPECT_EQ(page->GetParent(), &third);
}

// Copies and comparisons go through "." archives: no lists are written,
// and loading one neither clears the entry nor touches its lists.
TEST(Dokumentendatei, MemoryCopiesLeaveTheListsOut) {
  CDokumentendatei document;
  Load(document, RecordOfVersion(10));
  const QByteArray withLists = Store(document, kFile);
  const QByteArray copy = Store(document, QStringLiteral("."));
  EXPECT_LT(copy.size(), withLists.size());
  CDokumentendatei target;
  target.SetKommentar(QStringLiteral("bleibt"));
  target.GetChildList(QStringLiteral("Dokumentendatei"));
  CObArray* sequels = target.GetFolgeseiten();
  CArchive ar = CArchive::ForLoading(copy, QStringLiteral("."));
  target.Serialize(ar);
  EXPECT_EQ(target.GetFolgeseiten(), sequels);
  EXPECT_EQ(target.GetBezeichnung(), QStringLiteral("Rechnung"));
  // An entry whose follow-up list was never made stores an empty one.
  CDokumentendatei fresh;
  EXPECT_EQ(fresh.GetWiedervorlage(), nullptr);
  Store(fresh, kFile);
  ASSERT_NE(fresh.GetWiedervorlage(), nullptr);
  EXPECT_TRUE(fresh.GetWiedervorlage()->IsEmpty());
}

TEST(Dokumentendatei, ChildListsByExactName) {
  CDokumentendatei document;
  EXPECT_NE(document.GetChildList(QStringLiteral("Wiedervorlage")), nullptr);
  EXPECT_NE(document.GetChildList(QStringLiteral("Dokumentendatei")), nullptr);
  EXPECT_EQ(document.GetChildList(QStringLiteral("wiedervorlage")), nullptr);
  EXPECT_EQ(document.GetChildListName(document.GetFolgeseiten()),
            QStringLiteral("Dokumentendatei"));
}

// A parent that records the up-requests its children send.
class CRecordingParent : public CTreeEntry {
 public:
  BOOL HandleRequestUp(CTreeUpRequest* request) override {
    if (RequestAs<CContentChangedRequest>(request)) ++contentChanged;
    if (auto* forget = RequestAs<CForgetFileNameRequest>(request)) forgotten = forget->GetEntry();
    if (auto* capture = RequestAs<CCaptureOptionsRequest>(request)) capture->SetAnswered(1);
    return TRUE;
  }
  int contentChanged = 0;
  CTreeEntry* forgotten = nullptr;
};

// The folder above is told when a document is added, changed or removed,
// so that its folder file follows.
TEST(Dokumentendatei, TellsItsFolderOfChanges) {
  CRecordingParent parent;
  CObArray* list = nullptr;
  auto* document = new CDokumentendatei;
  document->AddChild(list, &parent, FALSE);
  document->OnAddedToParent();
  EXPECT_EQ(parent.contentChanged, 1);
  document->SetDate(COleDateTime(2024, 3, 5, 14, 30, 0));
  EXPECT_EQ(document->GetDatum(), COleDateTime(2024, 3, 5, 0, 0, 0));
  EXPECT_EQ(parent.contentChanged, 2);
  document->SetDate(COleDateTime(2024, 3, 5, 9, 0, 0));  // the same day: no change
  EXPECT_EQ(parent.contentChanged, 2);
  EXPECT_TRUE(document->RemoveAndDelete());
  EXPECT_EQ(parent.forgotten, document);
  EXPECT_EQ(parent.contentChanged, 3);
  delete list;
}

// The file-name lookup ends at the document with that name in any case;
// the folder's map gets each name once, the first entry keeping it.
TEST(Dokumentendatei, AnswersTheLookupAndTheFileNameMap) {
  CDokumentendatei document;
  document.SetDateiname(QStringLiteral("bild0001.tif"));
  CDocumentLookupRequest lookup;
  lookup.SetFileName(QStringLiteral("BILD0001.TIF"));
  document.HandleRequest(&lookup);
  EXPECT_EQ(lookup.GetFound(), 1);
  CDocumentLookupRequest other;
  other.SetFileName(QStringLiteral("BILD0002.TIF"));
  document.HandleRequest(&other);
  EXPECT_EQ(other.GetFound(), 0);

  CDokumentendatei second;
  second.SetDateiname(QStringLiteral("BILD0001.TIF"));
  CFileNameMap map;
  CFolderFileRequest request;
  request.SetFileNameMap(&map);
  document.HandleRequest(&request);
  second.HandleRequest(&request);
  ASSERT_EQ(map.size(), 1);
  EXPECT_EQ(map.value(QStringLiteral("BILD0001.TIF")), &document);
}

TEST(Dokumentendatei, DoubleClickTogglesTheMarkWithoutModifyingTheProject) {
  CTreeDocument tree;
  CDokumentendatei document;
  document.AttachToDocument(&tree);
  tree.SetModifiedFlag(FALSE);
  document.OnDoubleClick();
  EXPECT_TRUE(document.GetMarkiert());
  document.OnDoubleClick();
  EXPECT_FALSE(document.GetMarkiert());
  EXPECT_FALSE(tree.IsModified());
  // The mark is never stored.
  document.SetMarkiert(TRUE);
  CDokumentendatei copy;
  Load(copy, Store(document, kFile));
  EXPECT_FALSE(copy.GetMarkiert());
  document.AttachToDocument(nullptr);
}

}  // namespace
