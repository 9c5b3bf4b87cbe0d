/*
 * Drops, pastes and damaged data are tried on document entries that sit in a folder list A, B, C.
 * CanDrop both decides and inserts, so the tests call it once and then compare the lists. The
 * folder's acceptDocuments flag chooses the place: beside the target document, or among its sequel
 * pages. The paste tests go through the entry clipboard instead, which is a global setting that
 * each of them puts back to null.
 */
#include "mero/documents/document_tree_test_support.h"
#include "mero/documents/dokumentendatei.h"
#include "mero/documents/record_bytes_test_support.h"
#include "mero/framework/entry_clipboard.h"

#include <gtest/gtest.h>

namespace {

QStringList Names(CObArray* list) {
  QStringList names;
  if (!list) return names;
  for (CObject* object : *list) names << static_cast<CTreeEntry*>(object)->GetDisplayName();
  return names;
}

// Drag data of a document with that designation (and one sequel page).
std::unique_ptr<CEntryMimeData> DataOf(const QString& name) {
  // The source dies on return, so the tests work only with what CreateDataSource put into the
  // data. Its one sequel page makes the display name count two, as in "Neu (2) ".
  CDokumentendatei source;
  source.SetBezeichnung(name);
  auto* page = new CDokumentendatei;
  page->SetBezeichnung(name + QStringLiteral("/2"));
  page->AddChild(source.ListRef(CDokumentendatei::kFolgeseiten), &source, FALSE);
  return source.CreateDataSource();
}

// Data that offers the document's format with bytes that are no document.
CEntryMimeData ForgedData(const QByteArray& bytes) {
  CEntryMimeData data;
  data.SetData(CDokumentendatei::Info().GetMimeType(), bytes);
  return data;
}

class DocumentDrop : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"A", "B", "C"}) {
      auto* doc = new CDokumentendatei;
      doc->SetBezeichnung(QString::fromUtf8(name));
      folder.Add(doc);
    }
  }
  CDokumentendatei* At(int i) {
    return static_cast<CDokumentendatei*>(folder.Documents()->GetAt(i));
  }
  CTestFolderEntry folder;
};

TEST_F(DocumentDrop, ADocumentDroppedOnADocumentLandsAfterItWhenTheFolderTakesIt) {
  folder.acceptDocuments = true;
  auto data = DataOf(QStringLiteral("Neu"));
  // Only asks: the list below holds "Neu" once, so this call inserted nothing.
  EXPECT_TRUE(At(1)->CreateFromDataObject(*data, 0));
  // B stands at index 1, so the document goes in at 1 + 1 = 2, between B and C.
  EXPECT_TRUE(At(1)->CanDrop(*data, DROPEFFECT_COPY, nullptr));
  EXPECT_EQ(Names(folder.Documents()), (QStringList{"A", "B", "Neu (2) ", "C"}));
  EXPECT_EQ(At(1)->GetFolgeseiten(), nullptr);
}

TEST_F(DocumentDrop, WhenTheFolderRefusesItBecomesTheFirstSequelPage) {
  auto data = DataOf(QStringLiteral("Neu"));
  auto* first = new CDokumentendatei;
  first->SetBezeichnung(QStringLiteral("alt"));
  first->AddChild(At(1)->ListRef(CDokumentendatei::kFolgeseiten), At(1), FALSE);
  // With the folder refusing, CanDrop ends in Drop at index 0, which puts the new page before
  // "alt".
  EXPECT_TRUE(At(1)->CanDrop(*data, DROPEFFECT_COPY, nullptr));
  EXPECT_EQ(Names(At(1)->GetFolgeseiten()), (QStringList{"Neu (2) ", "alt"}));
  // The count is B plus its two direct pages; the page below "Neu" is not counted.
  EXPECT_EQ(Names(folder.Documents()), (QStringList{"A", "B (3) ", "C"}));
  CDokumentendatei* dropped = static_cast<CDokumentendatei*>(At(1)->GetFolgeseiten()->GetAt(0));
  // Both links must be set, because a later drop on this page finds its place through its parent
  // and its index in the owning list.
  EXPECT_EQ(dropped->GetParent(), At(1));
  EXPECT_EQ(dropped->GetOwnerArray(), At(1)->GetFolgeseiten());
}

TEST_F(DocumentDrop, UntergeordnetEinfuegenMakesTheFirstSequelPageEvenWhenTheFolderWouldTakeIt) {
  // A plain drop would now land beside A, so a sequel page here shows that the command does not
  // take that path.
  folder.acceptDocuments = true;
  CMemoryClipboard clipboard;
  SetEntryClipboard(&clipboard);
  clipboard.SetData(DataOf(QStringLiteral("Neu")));
  EXPECT_TRUE(At(0)->OnCommand(ID_ENTRY_PASTE_CHILD + 15, 0, nullptr));
  EXPECT_EQ(Names(At(0)->GetFolgeseiten()), (QStringList{"Neu (2) "}));
  EXPECT_EQ(folder.Documents()->GetSize(), 3);
  // The clipboard is a local object, so the global pointer must be cleared before it goes out of
  // scope.
  SetEntryClipboard(nullptr);
}

// Clipboard and drag data come from outside: a record that does not read
// as a document is refused everywhere and nothing is inserted.
TEST_F(DocumentDrop, DataThatIsNoDocumentIsRefused) {
  folder.acceptDocuments = true;
  const QByteArray good =
      DataOf(QStringLiteral("Neu"))->GetData(CDokumentendatei::Info().GetMimeType());
  QByteArray version11 = good;
  // Overwrites just the leading version number; the rest stays as in the good record.
  version11.replace(0, 4, CRecordBytes().Int(11).Bytes());
  // A whole version 10 record with a data note where a sequel page must
  // stand.
  const auto record = [](int pages) {
    CRecordBytes b;
    b.Int(10).Note(7, 45292.0, QStringLiteral("Dokumentendatei"));
    b.Text(QStringLiteral("A")).Text(QString()).Text(QString()).Text(QStringLiteral("a.TIF"));
    b.Int(0).Date(45300.0).Text(QStringLiteral("10:00:00")).Date(2.0);
    b.Int(0).Int(0).Text(QString()).Int(0).Int(0).Int(0).Double(0).Int(0).Text(QString());
    b.List(0).List(pages);
    if (pages) b.Note(8, 45292.0, QStringLiteral("x"));
    return b.Bytes();
  };
  const QByteArray noteAsPage = record(1);
  // The same builder without a page must read, otherwise noteAsPage could be refused for a mistake
  // in the builder and not for its page.
  std::unique_ptr<CDokumentendatei> plain(CDokumentendatei::FromDataObject(ForgedData(record(0))));
  ASSERT_TRUE(plain);
  CMemoryClipboard clipboard;
  SetEntryClipboard(&clipboard);
  for (const QByteArray& bytes :
       {QByteArray(), good.left(good.size() / 2), version11, noteAsPage, QByteArray(64, '\xff')}) {
    // Names the failing case by its first 20 bytes, which are 40 hex digits.
    SCOPED_TRACE(bytes.toHex().left(40).constData());
    const CEntryMimeData data = ForgedData(bytes);
    EXPECT_EQ(CDokumentendatei::FromDataObject(data), nullptr);
    EXPECT_FALSE(At(1)->CreateFromDataObject(data, 0));
    EXPECT_FALSE(At(1)->CanDrop(data, DROPEFFECT_COPY, nullptr));
    // Drop is also called directly, since that way skips the trial read CanDrop makes first.
    EXPECT_FALSE(At(1)->Drop(data, 0));
    clipboard.SetData(std::make_unique<CEntryMimeData>(data));
    At(1)->OnCommand(ID_ENTRY_PASTE_CHILD + 15, 0, nullptr);
    EXPECT_EQ(Names(folder.Documents()), (QStringList{"A", "B", "C"}));
    // An attempt may leave an empty list behind, so null and empty both count as nothing inserted.
    EXPECT_TRUE(At(1)->GetFolgeseiten() == nullptr || At(1)->GetFolgeseiten()->IsEmpty());
  }
  SetEntryClipboard(nullptr);
}

}  // namespace
