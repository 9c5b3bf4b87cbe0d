/*
 * Exercises bundles (CMappe) end to end against hand-written records, XML trees, HTML pages and
 * mails. The first group builds a small tree in a CBundleTestDocument, sends it through storing,
 * cloning, the clipboard, XML or a menu command, and checks names, order and ownership on the far
 * side. The publishing fixture sends a request through the document's folder and reads back the
 * pages and pictures from a temporary folder. The mail fixture replaces the mail services by a
 * recorder that copies the attachments while they exist, so the PDFs can be examined after the
 * bundle has removed them.
 */
#include "mero/indexing/bundle.h"

#include "mero/documents/dokumentendatei.h"
#include "mero/documents/record_bytes_test_support.h"
#include "mero/framework/data_note.h"
#include "mero/framework/entry_clipboard.h"
#include "mero/framework/framework_prompt_test_support.h"
#include "mero/framework/requests.h"
#include "mero/indexing/bundle_entry.h"
#include "mero/indexing/bundle_test_support.h"
#include "mero/services/disk_operation.h"
#include "mero/services/options.h"
#include "mero/services/path_utils.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <memory>

namespace {

// Shared by MakeNote and the hand-written records, so both sides hold the same stamp. The half day
// (noon) is exact in a double, which lets whole records be compared byte for byte.
constexpr double kBundleStamp = 46000.5;

// Fixes every value of the note, all four stamps included, because the storing test compares
// complete records. A note stamped with the current time would give different bytes on each run.
CDataNote* MakeNote(int id, const QString& type) {
  auto* note = new CDataNote;
  note->SetId(id);
  note->SetValue(0);
  note->SetText(QString());
  const COleDateTime stamp(kBundleStamp);
  note->SetStamp1(stamp);
  note->SetStamp2(stamp);
  note->SetStamp3(stamp);
  note->SetStamp4(stamp);
  note->SetTypeText(type);
  return note;
}

// Keeps the list's order, which the tests rely on. A null list gives the same empty answer as an
// empty list, so a test that must tell them apart has to look at the pointer itself.
QStringList Labels(const CObArray* list) {
  QStringList labels;
  // The cast is unchecked: the array may hold tree entries only.
  if (list)
    for (CObject* object : *list) labels << static_cast<CTreeEntry*>(object)->GetDisplayName();
  return labels;
}

// A bundle "Akten" with one entry and one nested bundle "B" without
// children, in the newest version: written by hand from the record.
QByteArray NewestRecord() {
  CRecordBytes b;
  // A record opens with its version number, then the data note, then the texts. Version 2 is the
  // one that carries nested bundles.
  b.Int(2).Note(7, kBundleStamp, QStringLiteral("Mappe"));
  b.Text(QStringLiteral("Akten")).Text(QStringLiteral("Zeile 1\r\nZeile 2"));
  // Each list starts with its count. Every object in it brings its class name and schema number
  // before its own record, so the entry's version 1 is independent of the bundle's version 2.
  b.List(1)
      .Object("CMappeneintrag", 1)
      .Int(1)
      .Note(8, kBundleStamp, QStringLiteral("Mappeneintrag"));
  // The three texts are name, memo and file path; the memo is empty here.
  b.Text(QStringLiteral("Rechnung")).Text(QString()).Text(QStringLiteral("/daten/A0001.tif"));
  b.List(1).Object("CMappe", 1).Int(2).Note(9, kBundleStamp, QStringLiteral("Mappe"));
  // The nested bundle ends with two empty lists, one for its entries and one for its own nested
  // bundles. Both counts are needed even though it has no children.
  b.Text(QStringLiteral("B")).Text(QString()).List(0).List(0);
  return b.Bytes();
}

// The same bundle as version 1 stored it: no nested bundles; written back
// as version 2 it gets an empty nested list.
QByteArray Version1Record(int version = 1) {
  // With version 2 the result is what the rewrite test expects: the same content, a changed
  // version number and one more count at the end.
  CRecordBytes b;
  b.Int(version).Note(7, kBundleStamp, QStringLiteral("Mappe"));
  b.Text(QStringLiteral("Akten")).Text(QStringLiteral("Zeile 1\r\nZeile 2"));
  b.List(1)
      .Object("CMappeneintrag", 1)
      .Int(1)
      .Note(8, kBundleStamp, QStringLiteral("Mappeneintrag"));
  b.Text(QStringLiteral("Rechnung")).Text(QString()).Text(QStringLiteral("/daten/A0001.tif"));
  if (version == 2) b.List(0);
  return b.Bytes();
}

// Checks storing and loading separately against the same hand-written bytes. A round trip alone
// would also pass if both directions shared the same mistake in the order of the lists.
TEST(Bundle, StoresItsNestedBundlesAfterItsEntries) {
  CBundleTestDocument doc;
  CMappe* bundle = doc.AddBundle(QStringLiteral("Akten"));
  bundle->SetMemo(QStringLiteral("Zeile 1\r\nZeile 2"));
  CMappeneintrag* entry =
      doc.AddEntry(bundle, QStringLiteral("Rechnung"), QStringLiteral("/daten/A0001.tif"));
  CMappe* nested = doc.AddBundle(QStringLiteral("B"), bundle);
  // The ids 7, 8 and 9 and the type texts must match NewestRecord, as the next comparison covers
  // the notes too.
  bundle->SetDataNote(MakeNote(7, QStringLiteral("Mappe")));
  entry->SetDataNote(MakeNote(8, QStringLiteral("Mappeneintrag")));
  nested->SetDataNote(MakeNote(9, QStringLiteral("Mappe")));
  EXPECT_EQ(StoreBundleRecord(*bundle), NewestRecord());

  std::unique_ptr<CMappe> read = LoadBundleRecord<CMappe>(NewestRecord());
  ASSERT_TRUE(read);
  EXPECT_EQ(read->GetBezeichnung(), QStringLiteral("Akten"));
  EXPECT_EQ(read->GetMemo(), QStringLiteral("Zeile 1\r\nZeile 2"));
  EXPECT_EQ(Labels(read->GetMappeneintraege()), QStringList{QStringLiteral("Rechnung")});
  EXPECT_EQ(Labels(read->GetMappen()), QStringList{QStringLiteral("B")});
  auto* readNested = static_cast<CMappe*>(read->GetMappen()->GetAt(0));
  // Parent and owner array are not in the record, so loading has to set them for each nested
  // bundle.
  EXPECT_EQ(readNested->GetParent(), read.get());
  EXPECT_EQ(readNested->GetOwnerArray(), read->GetMappen());
  EXPECT_EQ(readNested->GetDataNote()->GetId(), 9);
  // Storing what was loaded must give the same bytes again, which also covers fields not checked
  // one by one above.
  EXPECT_EQ(StoreBundleRecord(*read), NewestRecord());
}

TEST(Bundle, ReadsVersion1AndWritesItBackAsTheNewest) {
  std::unique_ptr<CMappe> read = LoadBundleRecord<CMappe>(Version1Record());
  ASSERT_TRUE(read);
  EXPECT_EQ(read->GetBezeichnung(), QStringLiteral("Akten"));
  EXPECT_EQ(Labels(read->GetMappeneintraege()), QStringList{QStringLiteral("Rechnung")});
  // Version 1 has no nested list, so none is created on reading: the pointer is null, not an empty
  // list. Code that walks the nested bundles has to allow for that.
  EXPECT_EQ(read->GetMappen(), nullptr);
  EXPECT_EQ(read->GetWriteVersion(), 2);
  // The null list is written as a count of 0, since version 2 always has that count.
  EXPECT_EQ(StoreBundleRecord(*read), Version1Record(2));
}

// Covers the values on both sides of the known versions 1 and 2: 0 below, 3 just above and 100 far
// above.
TEST(Bundle, RefusesAnUnknownVersion) {
  for (int version : {0, 3, 100}) {
    QByteArray bytes = NewestRecord();
    // The version is the first number of the record and each of these values fits its first byte,
    // so changing one byte is enough.
    bytes[0] = char(version);
    EXPECT_FALSE(LoadBundleRecord<CMappe>(bytes)) << version;
  }
  // A nested bundle of an unknown version fails the whole record.
  QByteArray bytes = NewestRecord();
  // The class name alone would not do as a search text: CMappeneintrag begins with the same six
  // letters and comes earlier in the record. Followed by the version number 2 it matches the
  // nested bundle only.
  const QByteArray nestedHead = CRecordBytes().Raw("CMappe").Int(2).Bytes();
  const qsizetype at = bytes.indexOf(nestedHead);
  // indexOf answers -1 when nothing is found, and the write below would then change an unrelated
  // byte.
  ASSERT_GT(at, 0);
  // The name takes 6 bytes, so the nested version starts at offset 6 from the match.
  bytes[at + 6] = 7;
  EXPECT_FALSE(LoadBundleRecord<CMappe>(bytes));
}

// Follows a bundle three levels deep through both ways of copying. Only a copy that goes down the
// whole tree keeps \"Ganz innen\", which hangs below the nested bundle.
TEST(Bundle, CopiesAndClipboardImagesKeepTheNestedBundles) {
  CBundleTestDocument doc;
  CMappe* outer = doc.AddBundle(QStringLiteral("Außen"));
  doc.AddEntry(outer, QStringLiteral("E1"), QStringLiteral("/a/E1.tif"));
  CMappe* inner = doc.AddBundle(QStringLiteral("Innen"), outer);
  doc.AddEntry(inner, QStringLiteral("E2"), QStringLiteral("/a/E2.tif"));
  doc.AddBundle(QStringLiteral("Ganz innen"), inner);

  // Clone answers the base type and leaves the copy to the caller, hence the owning pointer and
  // the dynamic_cast.
  std::unique_ptr<CTreeEntry> clone(outer->Clone());
  auto* copy = dynamic_cast<CMappe*>(clone.get());
  ASSERT_NE(copy, nullptr);
  ASSERT_EQ(Labels(copy->GetMappen()), QStringList{QStringLiteral("Innen")});
  auto* copiedInner = static_cast<CMappe*>(copy->GetMappen()->GetAt(0));
  EXPECT_EQ(Labels(copiedInner->GetMappeneintraege()), QStringList{QStringLiteral("E2")});
  EXPECT_EQ(Labels(copiedInner->GetMappen()), QStringList{QStringLiteral("Ganz innen")});

  // Copy and paste onto another bundle: the pasted bundle brings its own.
  CMappe* target = doc.AddBundle(QStringLiteral("Ziel"));
  std::unique_ptr<CEntryMimeData> data = outer->CreateDataSource();
  ASSERT_TRUE(data);
  // Reads the bundle back from the data object without a target, so a failure here lies in the
  // data and one at Drop lies in the insertion.
  std::unique_ptr<CMappe> fromData(CMappe::FromDataObject(*data));
  ASSERT_TRUE(fromData);
  EXPECT_EQ(Labels(fromData->GetMappen()), QStringList{QStringLiteral("Innen")});
  ASSERT_TRUE(target->Drop(*data, 0));
  ASSERT_EQ(Labels(target->GetMappen()), QStringList{QStringLiteral("Außen")});
  auto* pasted = static_cast<CMappe*>(target->GetMappen()->GetAt(0));
  EXPECT_EQ(Labels(pasted->GetMappen()), QStringList{QStringLiteral("Innen")});
  // The pasted bundle needs a note id of its own; two entries in one document with the same id
  // could not be told apart by it.
  EXPECT_NE(pasted->GetDataNote()->GetId(), outer->GetDataNote()->GetId());
}

// Covers access to fields by name and the three texts built from them. The braces in the name
// matter: they are ordinary characters in placeholders and plain text, but markup in RTF.
TEST(Bundle, FieldsByNamePlaceholdersAndTexts) {
  CMappe bundle;
  // A bundle without a data note shows a dash in place of an id.
  EXPECT_EQ(bundle.GetFieldValue(QStringLiteral("DataNoteId")), QStringLiteral("-"));
  EXPECT_TRUE(bundle.SetFieldValue(QStringLiteral("Bezeichnung"), QStringLiteral("Steuer {2024}")));
  EXPECT_TRUE(bundle.SetFieldValue(QStringLiteral("Memo"), QStringLiteral("für Herrn B.")));
  // The id can be read by name but not set, and the same holds for names with the \"Key \" prefix:
  // the prefixed form reads the field, while writing needs the bare name.
  EXPECT_FALSE(bundle.SetFieldValue(QStringLiteral("DataNoteId"), QStringLiteral("5")));
  EXPECT_FALSE(bundle.SetFieldValue(QStringLiteral("Key Memo"), QStringLiteral("x")));
  EXPECT_EQ(bundle.GetFieldValue(QStringLiteral("Key Bezeichnung")),
            QStringLiteral("Steuer {2024}"));
  EXPECT_EQ(bundle.GetFieldValue(QStringLiteral("Key Memo")), QStringLiteral("für Herrn B."));
  // This name is not in the keyed field list checked below; it reads as an empty text.
  EXPECT_EQ(bundle.GetFieldValue(QStringLiteral("Kommentar")), QString());
  EXPECT_EQ(bundle.GetClassInfo().GetKeyedFieldList(),
            (QStringList{QStringLiteral("Bezeichnung"), QStringLiteral("Memo"),
                         QStringLiteral("DataNoteId")}));
  QString text = QStringLiteral("[Bezeichnung]: [Memo] [Bezeichnung]");
  // Works on the text in place and replaces each occurrence, here the name both before and after
  // the memo.
  bundle.ExpandPlaceholders(text);
  EXPECT_EQ(text, QStringLiteral("Steuer {2024}: für Herrn B. Steuer {2024}"));
  EXPECT_EQ(bundle.GetDisplayName(), QStringLiteral("Steuer {2024}"));

  // One line per field, with a tab after the label and CR LF at the end; the line of the id is
  // left out.
  EXPECT_EQ(bundle.GetPlainText(),
            QStringLiteral("Bezeichnung:\tSteuer {2024}\r\nMemo:\tfür Herrn B.\r\n"));
  CBundleTestDocument doc;
  CMappe* filled = doc.AddBundle(QStringLiteral("A"));
  doc.AddEntry(filled, QStringLiteral("Rechnung"), QStringLiteral("/x.tif"));
  doc.AddBundle(QStringLiteral("Unter"), filled);
  // Entries and nested bundles appear by name only, under a heading for each kind and without
  // their own content. The memo label is written although the memo is empty.
  EXPECT_EQ(filled->GetRtfText(),
            QStringLiteral(
                "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1031{\\fonttbl{\\f0\\fnil\\fcharset0 "
                "Times New Roman;}}\\viewkind4\\uc1\\pard\\f0\\fs20\\tx3408\\b\\f0\\fs28 "
                "Mappe\\b0\\fs20\\par {\\b Bezeichnung}:\\tab A\\par "
                "Kommentar\\par \\pard\\li568\\tx3408 {\\b Memo}:\\tab \\par \\pard\\li0 "
                "Mappeneintrag\\par \\pard\\li568\\tx3408 Rechnung\\par \\pard\\li0 "
                "Mappe\\par \\pard\\li568\\tx3408 Unter\\par \\pard\\li0 \\par}"));
  bundle.SetBezeichnung(QStringLiteral("Steuer {2024}"));
  // Braces delimit groups in RTF, so those in a value need a backslash. Unescaped, they would
  // vanish from the shown text.
  EXPECT_TRUE(bundle.GetRtfText().contains(QStringLiteral("Steuer \\{2024\\}")));
}

// Writes a bundle as XML and reads it into a second document, checking the order of the elements
// in between.
TEST(Bundle, XmlHoldsTheEntriesThenTheNestedBundles) {
  CBundleTestDocument doc;
  CMappe* bundle = doc.AddBundle(QStringLiteral("A & B"));
  bundle->SetMemo(QStringLiteral("<wichtig>"));
  doc.AddEntry(bundle, QStringLiteral("E1"), QStringLiteral("/a/E1.tif"));
  CMappe* inner = doc.AddBundle(QStringLiteral("Innen"), bundle);
  doc.AddEntry(inner, QStringLiteral("E2"), QStringLiteral("/a/E2.tif"));
  // E3 is added after the nested bundle on purpose: the expected order below then shows that
  // elements are grouped by kind, not written in the order of insertion.
  doc.AddEntry(bundle, QStringLiteral("E3"), QStringLiteral("/a/E3.tif"));
  // Gives the bundle and its children their notes, as the iID attribute is compared with the
  // note's id.
  bundle->EnsureNotesDeep();

  TiXmlDocument xml;
  ASSERT_TRUE(bundle->WriteXml(&xml, QStringLiteral("Mappe")));
  const TiXmlElement* element = xml.FirstChildElement("Mappe");
  ASSERT_NE(element, nullptr);
  EXPECT_STREQ(element->Attribute("TypeOf"), "Mappe");
  EXPECT_EQ(QString::fromUtf8(element->Attribute("iID")),
            QString::number(bundle->GetDataNote()->GetId()));
  QStringList order;
  for (const TiXmlElement* child = element->FirstChildElement(); child;
       child = child->NextSiblingElement())
    order << QString::fromUtf8(child->Value());
  // Fields first, then both entries, then the nested bundle. The entry E2 is missing here because
  // it belongs inside the nested element.
  EXPECT_EQ(order, (QStringList{QStringLiteral("Bezeichnung"), QStringLiteral("Memo"),
                                QStringLiteral("Mappeneintrag"), QStringLiteral("Mappeneintrag"),
                                QStringLiteral("Mappe")}));

  CBundleTestDocument other;
  auto* read = new CMappe;
  other.Folder()->Append(read, CTest_Mappenordner::kMappe);
  ASSERT_TRUE(read->ReadXml(element));
  // The ampersand and the angle brackets must come back unchanged, so they have to be escaped on
  // writing and resolved on reading.
  EXPECT_EQ(read->GetBezeichnung(), QStringLiteral("A & B"));
  EXPECT_EQ(read->GetMemo(), QStringLiteral("<wichtig>"));
  EXPECT_EQ(Labels(read->GetMappeneintraege()),
            (QStringList{QStringLiteral("E1"), QStringLiteral("E3")}));
  ASSERT_EQ(Labels(read->GetMappen()), QStringList{QStringLiteral("Innen")});
  EXPECT_EQ(Labels(static_cast<CMappe*>(read->GetMappen()->GetAt(0))->GetMappeneintraege()),
            QStringList{QStringLiteral("E2")});
  // Reading from XML keeps the id of the source, unlike pasting, which gives a new one.
  EXPECT_EQ(read->GetDataNote()->GetId(), bundle->GetDataNote()->GetId());

  // An empty memo writes no element and reads back empty.
  CMappe plain;
  plain.SetBezeichnung(QStringLiteral("P"));
  TiXmlDocument plainXml;
  plain.WriteXml(&plainXml, QStringLiteral("Mappe"));
  EXPECT_EQ(plainXml.FirstChildElement("Mappe")->FirstChildElement("Memo"), nullptr);
  CMappe plainRead;
  // Starts with an old memo so that the check below proves the reset: an absent element has to
  // clear the field, not leave it alone.
  plainRead.SetMemo(QStringLiteral("alt"));
  ASSERT_TRUE(plainRead.ReadXml(plainXml.FirstChildElement("Mappe")));
  EXPECT_EQ(plainRead.GetMemo(), QString());
  // A null element is refused with FALSE.
  EXPECT_FALSE(plainRead.ReadXml(nullptr));
}

// Covers the commands for new children and the menu's paste offer, which depends on what was
// copied last.
TEST(Bundle, NewChildrenGoFirstAndTheMenuOffersPastingABundleBelow) {
  CBundleTestDocument doc;
  CMappe* bundle = doc.AddBundle(QStringLiteral("A"));
  doc.AddEntry(bundle, QStringLiteral("alt"), QStringLiteral("/a.tif"));
  doc.AddBundle(QStringLiteral("alt"), bundle);
  ASSERT_TRUE(bundle->OnCommand(CMappe::kCmdNewBundleEntry, 0, &doc));
  ASSERT_TRUE(bundle->OnCommand(CMappe::kCmdNewBundle, 0, &doc));
  // The new children are still unnamed, so the empty label in front of \"alt\" shows that they
  // were put at the start of their lists.
  EXPECT_EQ(Labels(bundle->GetMappeneintraege()), (QStringList{QString(), QStringLiteral("alt")}));
  EXPECT_EQ(Labels(bundle->GetMappen()), (QStringList{QString(), QStringLiteral("alt")}));
  EXPECT_TRUE(doc.IsModified());

  CEntryMenu* menu = bundle->GetContextMenu();
  ASSERT_NE(menu, nullptr);
  // The paste command's id is the base id plus the child type, so each kind of child has its own
  // item. Nothing has been copied yet, so it must be absent.
  EXPECT_FALSE(menu->HasItem(ID_ENTRY_PASTE_CHILD + CMappe::kChildMappe));
  bundle->Copy();
  // The menu is fetched anew after each Copy, since the offer has to follow the present content of
  // the clipboard.
  menu = bundle->GetContextMenu();
  EXPECT_TRUE(menu->HasItem(ID_ENTRY_PASTE_CHILD + CMappe::kChildMappe));
  // Index 1 is the old entry, as the new one took index 0. Copying an entry replaces the bundle on
  // the clipboard, so the offer to paste a bundle goes away.
  static_cast<CMappeneintrag*>(bundle->GetMappeneintraege()->GetAt(1))->Copy();
  menu = bundle->GetContextMenu();
  EXPECT_FALSE(menu->HasItem(ID_ENTRY_PASTE_CHILD + CMappe::kChildMappe));
  for (UINT id :
       {UINT(ID_BEARBEITEN_LOESCHEN), UINT(CMappe::kCmdNothing), UINT(CMappe::kCmdTakeOverMarked),
        UINT(CMappe::kCmdSendAsMail), UINT(CMappe::kCmdNewBundle)})
    EXPECT_TRUE(bundle->OnUpdateCommandUI(id, nullptr)) << id;
  EXPECT_FALSE(bundle->OnUpdateCommandUI(ID_ORDNER_IM_EXPLORER, nullptr));
}

// The last shown bundle is remembered outside the bundle itself as a plain pointer. Removing the
// bundle has to reset it to null, or later callers would follow a pointer to a bundle no longer in
// the tree.
TEST(Bundle, TheLastShownBundleIsForgottenWithIt) {
  CBundleTestDocument doc;
  CMappe* bundle = doc.AddBundle(QStringLiteral("A"));
  bundle->OnShowForm();
  EXPECT_EQ(CMappe::GetLastShownBundle(), bundle);
  ASSERT_TRUE(bundle->RemoveFromParent());
  EXPECT_EQ(CMappe::GetLastShownBundle(), nullptr);
}

// Taking over turns each marked document of the folder into an entry with the same name and file.
// The unmarked one checks that the mark decides.
TEST(Bundle, TakesOverTheMarkedDocumentsOnce) {
  CBundleTestDocument doc;
  CMappe* bundle = doc.AddBundle(QStringLiteral("A"));
  doc.AddEntry(bundle, QStringLiteral("schon da"), QStringLiteral("/a/alt.tif"));
  auto* marked = new CDokumentendatei;
  marked->SetBezeichnung(QStringLiteral("Rechnung"));
  marked->SetDateiname(QStringLiteral("/daten/R0001.tif"));
  marked->SetMarkiert(TRUE);
  doc.Folder()->Append(marked, CTest_Mappenordner::kDokumentendatei);
  auto* unmarked = new CDokumentendatei;
  unmarked->SetBezeichnung(QStringLiteral("Brief"));
  doc.Folder()->Append(unmarked, CTest_Mappenordner::kDokumentendatei);

  ASSERT_TRUE(bundle->OnCommand(CMappe::kCmdTakeOverMarked, 0, &doc));
  // Taken-over documents go to the end of the list, while entries made by the menu command go to
  // the front.
  EXPECT_EQ(Labels(bundle->GetMappeneintraege()),
            (QStringList{QStringLiteral("schon da"), QStringLiteral("Rechnung")}));
  auto* taken = static_cast<CMappeneintrag*>(bundle->GetMappeneintraege()->GetAt(1));
  EXPECT_EQ(taken->GetDateiname(), QStringLiteral("/daten/R0001.tif"));
  EXPECT_EQ(taken->GetParent(), bundle);
  // Clearing the mark is what keeps a second run from adding the same document again: the list
  // stays at 2 entries below.
  EXPECT_FALSE(marked->GetMarkiert());
  bundle->TakeOverMarkedDocuments();
  EXPECT_EQ(bundle->GetMappeneintraege()->GetSize(), 2);
}

// --- Publishing -----------------------------------------------------------

class BundlePublishTest : public ::testing::Test {
 protected:
  // Gives each test an empty output folder and a small template, whose [Inhalt] line is where the
  // page content goes. Tests that need another template overwrite or remove this file before they
  // publish.
  void SetUp() override {
    ASSERT_TRUE(temp.isValid());
    out = temp.filePath(QStringLiteral("web"));
    QDir().mkpath(out);
    templ = temp.filePath(QStringLiteral("mappe.htm"));
    QFile file(templ);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<html><head><title>Mappe</title></head><body>\n[Inhalt]\n</body></html>\n");
  }
  // Creates a document, including folders in its name such as \"a/\". The content is no real
  // image; that suffices because the fake picture maker never opens its source.
  QString Doc(const QString& name) {
    const QString path = temp.filePath(name);
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write("Bild");
    return path;
  }
  // Sends a fresh request through the folder, as a real publishing run would, so the page numbers
  // start at 0 again and a second call writes the same file names. The result is the list of
  // links; the number of pages goes to counter when one is given.
  QString Publish(CBundleTestDocument& doc, int* counter = nullptr) {
    CPublishRequest request;
    request.SetTargetFolder(out);
    request.SetThemeTemplate(templ);
    doc.Folder()->HandleRequest(&request);
    if (counter) *counter = request.GetPageCounter();
    return request.GetPageList();
  }
  QString Read(const QString& name) {
    QString text;
    ReadTextFile(JoinPath(out, name), text);
    return text;
  }
  // Needs both a zero exit status and no output, so a mere warning fails the test too. It also
  // fails when xmllint is not installed, because RunPublicTool then answers false.
  void ExpectValidHtml(const QString& path) {
    QString output;
    EXPECT_TRUE(RunPublicTool(QStringLiteral("xmllint"),
                              {QStringLiteral("--html"), QStringLiteral("--noout"), path}, &output))
        << path.toStdString() << "\n"
        << output.toStdString();
    EXPECT_TRUE(output.isEmpty()) << output.toStdString();
  }

  // Declared first and therefore destroyed last: the folder outlives the members that work with
  // files in it.
  QTemporaryDir temp;
  QString out;
  QString templ;
  // Constructing this member installs the fake maker and destroying it removes it again. Each test
  // gets a new fixture, so the call count is its own.
  CFakePictureMaker pictures;
  CFrameworkPromptRecorder prompt;
};

// Checks the full result of a run with two levels: the page names, the link list, the escaping,
// the content of each page and the picture files.
TEST_F(BundlePublishTest, ABundleAndItsNestedBundleWriteTwoPagesAndTwoLines) {
  CBundleTestDocument doc;
  CMappe* a = doc.AddBundle(QStringLiteral("Akte <A> & Co"));
  doc.AddEntry(a, QStringLiteral("Vertrag \"neu\""), Doc(QStringLiteral("a/Vertrag.tif")),
               QStringLiteral("Zeile <1>\r\nZeile & 2"));
  CMappe* b = doc.AddBundle(QStringLiteral("B"), a);
  doc.AddEntry(b, QStringLiteral("Brief"), Doc(QStringLiteral("b/Brief 1.tif")));
  doc.AddEntry(b, QStringLiteral("Rechnung"), Doc(QStringLiteral("b/Rechnung.tif")));
  doc.Folder()->EnsureNotesDeep();

  int counter = 0;
  const QString list = Publish(doc, &counter);
  // One page per bundle: the outer one takes number 0 and T0.htm, the nested one takes 1 and
  // T1.htm, which leaves the counter at 2.
  EXPECT_EQ(counter, 2);
  EXPECT_EQ(list, QStringLiteral("<li><a href=\"T0.htm\">Akte &lt;A&gt; &amp; Co</a></li>\r\n"
                                 "<li><a href=\"T1.htm\">B</a></li>\r\n"));
  const QString t0 = Read(QStringLiteral("T0.htm"));
  const QString t1 = Read(QStringLiteral("T1.htm"));
  // The outer page lists its own entry and then those of the nested bundle, while the nested page
  // holds only its own two.
  const qsizetype vertrag = t0.indexOf(QStringLiteral("<b>Vertrag &quot;neu&quot;</b>"));
  const qsizetype brief = t0.indexOf(QStringLiteral("<b>Brief</b>"));
  const qsizetype rechnung = t0.indexOf(QStringLiteral("<b>Rechnung</b>"));
  // indexOf gives -1 for a missing text. With the first position at least 0 and each next one
  // greater, the chain proves that all three are present and in order.
  EXPECT_TRUE(vertrag >= 0 && vertrag < brief && brief < rechnung) << t0.toStdString();
  // The memo is escaped and its line break becomes a BR tag.
  EXPECT_TRUE(t0.contains(QStringLiteral("<br>Zeile &lt;1&gt;<BR>Zeile &amp; 2<br>")));
  EXPECT_FALSE(t1.contains(QStringLiteral("Vertrag")));
  EXPECT_TRUE(t1.contains(QStringLiteral("<b>Brief</b>")) &&
              t1.contains(QStringLiteral("<b>Rechnung</b>")));
  EXPECT_FALSE(t0.contains(QStringLiteral("[Inhalt]")));

  // The picture names are URL-encoded in the page and exist beside it.
  auto* brief1 = static_cast<CMappeneintrag*>(b->GetMappeneintraege()->GetAt(0));
  // The name keeps the space on disk, while the link in the page has %20 in its place. Using one
  // form for both would break either the link or the lookup of the file.
  const QString picture = brief1->PictureName();
  EXPECT_TRUE(picture.startsWith(QStringLiteral("Brief 1_")));
  EXPECT_TRUE(t1.contains(QStringLiteral("<img SRC=\"Brief%201_")));
  EXPECT_TRUE(QFileInfo::exists(JoinPath(out, picture)));

  ExpectValidHtml(JoinPath(out, QStringLiteral("T0.htm")));
  ExpectValidHtml(JoinPath(out, QStringLiteral("T1.htm")));
  // The run answers only the list items, so a small page is built around them to let the validator
  // judge them in a legal place.
  const QString index = JoinPath(out, QStringLiteral("index.htm"));
  ASSERT_TRUE(WriteTextFile(index, QStringLiteral("<html><head><title>P</title></head><body><ul>") +
                                       list + QStringLiteral("</ul></body></html>")));
  ExpectValidHtml(index);
  EXPECT_TRUE(prompt.errors.isEmpty());
}

// Page names come from the counter, not from the bundle's name, so two equal names cannot
// overwrite each other's page.
TEST_F(BundlePublishTest, AnEmptyBundleStillWritesItsPageAndEqualNamesGetTwoPages) {
  CBundleTestDocument doc;
  doc.AddBundle(QStringLiteral("Gleich"));
  doc.AddBundle(QStringLiteral("Gleich"));
  int counter = 0;
  EXPECT_EQ(Publish(doc, &counter), QStringLiteral("<li><a href=\"T0.htm\">Gleich</a></li>\r\n"
                                                   "<li><a href=\"T1.htm\">Gleich</a></li>\r\n"));
  // The placeholder is replaced by nothing and its own line break stays, hence the two line breaks
  // in a row.
  EXPECT_EQ(Read(QStringLiteral("T0.htm")),
            QStringLiteral("<html><head><title>Mappe</title></head><body>\n\n</body></html>\n"));
}

// A missing template stops the pages quietly: no link, no file, no number used and no message.
TEST_F(BundlePublishTest, WithoutTemplateNoPageIsWrittenAndTheCounterStays) {
  QFile::remove(templ);
  CBundleTestDocument doc;
  CMappe* a = doc.AddBundle(QStringLiteral("A"));
  doc.AddBundle(QStringLiteral("B"), a);
  // Starts at -1 so that the 0 below must come from the request.
  int counter = -1;
  EXPECT_EQ(Publish(doc, &counter), QString());
  EXPECT_EQ(counter, 0);
  EXPECT_TRUE(QDir(out).entryList(QDir::Files).isEmpty());
  EXPECT_TRUE(prompt.errors.isEmpty());
}

TEST_F(BundlePublishTest, APageThatCannotBeWrittenIsReportedAndLeftOutOfTheList) {
  CBundleTestDocument doc;
  CMappe* a = doc.AddBundle(QStringLiteral("A"));
  doc.AddBundle(QStringLiteral("B"), a);
  // A folder in the place of the first page.
  ASSERT_TRUE(QDir().mkpath(JoinPath(out, QStringLiteral("T0.htm"))));
  int counter = 0;
  EXPECT_EQ(Publish(doc, &counter), QStringLiteral("<li><a href=\"T1.htm\">B</a></li>\r\n"));
  // The failed page uses up its number. The nested bundle therefore still gets T1.htm, and it is
  // published although its parent's page failed.
  EXPECT_EQ(counter, 2);
  ASSERT_EQ(prompt.errors.size(), 1);
  EXPECT_TRUE(prompt.errors[0].contains(QStringLiteral("T0.htm")))
      << prompt.errors[0].toStdString();
}

// Follows the number of calls to the picture maker over four runs: 2 for the first, still 2 when
// nothing changed, 3 after one document became newer, 4 after a failed renewal.
TEST_F(BundlePublishTest, PicturesAreOnePerEntryAndRenewedWhenTheDocumentIsNewer) {
  CBundleTestDocument doc;
  CMappe* a = doc.AddBundle(QStringLiteral("A"));
  // Both documents are called A0001.tif and all pictures land in one folder, so a picture name
  // made from the file name alone would collide.
  const QString first = Doc(QStringLiteral("eins/A0001.tif"));
  const QString second = Doc(QStringLiteral("zwei/A0001.tif"));
  auto* e1 = doc.AddEntry(a, QStringLiteral("1"), first);
  auto* e2 = doc.AddEntry(a, QStringLiteral("2"), second);
  doc.Folder()->EnsureNotesDeep();
  Publish(doc);
  EXPECT_EQ(pictures.calls, 2);
  EXPECT_NE(e1->PictureName(), e2->PictureName());
  EXPECT_TRUE(QFileInfo::exists(JoinPath(out, e1->PictureName())));
  EXPECT_TRUE(QFileInfo::exists(JoinPath(out, e2->PictureName())));
  const QString t0 = Read(QStringLiteral("T0.htm"));
  EXPECT_TRUE(t0.contains(e1->PictureName()) && t0.contains(e2->PictureName()));

  Publish(doc);
  EXPECT_EQ(pictures.calls, 2) << "up-to-date pictures are kept";

  QFile source(second);
  ASSERT_TRUE(source.open(QIODevice::ReadWrite));
  // A minute ahead makes the document clearly newer than its picture, even where the file system
  // stores coarse times. setFileTime works only on an open file.
  ASSERT_TRUE(source.setFileTime(QDateTime::currentDateTime().addSecs(60),
                                 QFileDevice::FileModificationTime));
  source.close();
  Publish(doc);
  EXPECT_EQ(pictures.calls, 3);
  EXPECT_EQ(pictures.sources.last(), second);

  // A failed picture leaves the one that was there.
  pictures.status = -1;
  ASSERT_TRUE(source.open(QIODevice::ReadWrite));
  ASSERT_TRUE(source.setFileTime(QDateTime::currentDateTime().addSecs(120),
                                 QFileDevice::FileModificationTime));
  source.close();
  Publish(doc);
  EXPECT_EQ(pictures.calls, 4);
  EXPECT_TRUE(QFileInfo::exists(JoinPath(out, e2->PictureName())));
  // The \"~\" name is the one a half-made picture would have; neither success nor failure may
  // leave it behind.
  EXPECT_FALSE(QFileInfo::exists(JoinPath(out, QStringLiteral("~") + e2->PictureName())));
}

// A link is written only when the picture file is there, so no page shows a broken image.
TEST_F(BundlePublishTest, AnEntryWithoutPictureLinksNone) {
  // A missing document, and one whose picture cannot be made in a fresh
  // output folder: neither page links a picture; the entry with a picture
  // still does.
  CBundleTestDocument doc;
  CMappe* a = doc.AddBundle(QStringLiteral("A"));
  auto* missing =
      doc.AddEntry(a, QStringLiteral("fehlt"), temp.filePath(QStringLiteral("fehlt.tif")));
  auto* shown = doc.AddEntry(a, QStringLiteral("da"), Doc(QStringLiteral("da.tif")));
  doc.Folder()->EnsureNotesDeep();
  Publish(doc);
  QString t0 = Read(QStringLiteral("T0.htm"));
  EXPECT_FALSE(t0.contains(missing->PictureName())) << t0.toStdString();
  // The two names follow each other with only line breaks between them, which shows that the
  // missing picture left no image tag behind.
  EXPECT_TRUE(t0.contains(QStringLiteral("<b>fehlt</b><br><br><b>da</b>"))) << t0.toStdString();
  EXPECT_TRUE(
      t0.contains(QStringLiteral("<img SRC=\"") + shown->PictureName() + QStringLiteral("\">")));
  EXPECT_TRUE(QFileInfo::exists(JoinPath(out, shown->PictureName())));

  // Empties the output folder first: the picture of the earlier run would otherwise be kept and
  // linked, as a failed renewal leaves the old one in place.
  QDir(out).removeRecursively();
  QDir().mkpath(out);
  pictures.status = -1;
  Publish(doc);
  t0 = Read(QStringLiteral("T0.htm"));
  EXPECT_FALSE(t0.contains(QStringLiteral("<img"))) << t0.toStdString();
  ExpectValidHtml(JoinPath(out, QStringLiteral("T0.htm")));
}

// Characters are written as numeric references, which mean the same in any encoding the template
// declares.
TEST_F(BundlePublishTest, TextsBeyondTheCodePageSurviveAUtf8Template) {
  QFile file(templ);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(
      "<html><head><meta charset=\"utf-8\"><title>M</title></head><body>\n[Inhalt]\n"
      "</body></html>\n");
  file.close();
  CBundleTestDocument doc;
  CMappe* a = doc.AddBundle(QStringLiteral("A"));
  // The literal is split before the \"d\" because a hex escape takes in every hex digit that
  // follows: unsplit, \\xb3 and d would be read as one number.
  doc.AddEntry(a,
               QString::fromUtf8("\xc5\x81\xc3\xb3"
                                 "d\xc5\xba \xe2\x82\xac \xe2\x80\x9ex\xe2\x80\x9c"),
               Doc(QStringLiteral("l.tif")));
  doc.Folder()->EnsureNotesDeep();
  Publish(doc);
  const QString t0 = Read(QStringLiteral("T0.htm"));
  // Each non-ASCII letter becomes its code point in decimal, for example U+0141 as 321 and the
  // euro sign U+20AC as 8364; the plain d and x stay as they are.
  EXPECT_TRUE(t0.contains(QStringLiteral("<b>&#321;&#243;d&#378; &#8364; &#8222;x&#8220;</b>")))
      << t0.toStdString();
}

// --- Mail --------------------------------------------------------------------

class BundleMailTest : public ::testing::Test {
 protected:
  // Loads the conversion library from a link inside the temporary folder and prepares what the
  // user would type. The recipients mix semicolon, line break and comma to exercise the splitting;
  // the sender comes from the global options.
  void SetUp() override {
    ASSERT_TRUE(temp.isValid());
    library = LoadBuiltZevv(temp.filePath(QStringLiteral("bin")));
    services = std::make_unique<CRecordingMailServices>(temp.filePath(QStringLiteral("kept")));
    services->library = library.get();
    services->typed.to = QStringLiteral("a@example.org;\r\n b@example.org, c@example.org");
    services->typed.subject = QStringLiteral("Akten");
    services->typed.text = QStringLiteral("Anbei");
    g_Options.SetEMailAdresse(QStringLiteral("absender@example.org"));
  }
  QString Path(const QString& name) {
    const QString path = temp.filePath(name);
    QDir().mkpath(QFileInfo(path).path());
    return path;
  }
  // Creates a file whose content is no image, whatever its extension says. It serves for
  // attachments that go unchanged and for a TIFF that cannot be read.
  QString Plain(const QString& name) {
    const QString path = Path(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write("kein Bild");
    return path;
  }
  // The folders the mails left in the private temporary folder.
  static QStringList MailFolders() {
    // Looks for the folders by their \"mail-\" prefix. The folder searched is the program's
    // temporary one and not the fixture's, so leftovers of a mail are found where it works.
    return QDir(CDiskOperation::GetTemporaryFolder())
        .entryList({QStringLiteral("mail-*")}, QDir::Dirs | QDir::NoDotAndDotDot);
  }
  // The images of a PDF: width of each, in page order.
  static QStringList ImageWidths(const QString& pdf) {
    QString list;
    EXPECT_TRUE(RunPublicTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf}, &list));
    QStringList widths;
    const QStringList lines = list.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The first two lines of the listing are the column titles and a rule. In the rows after them
    // the width is column 3, counting from 0 after page, number and type.
    for (int i = 2; i < lines.size(); ++i)
      widths << lines[i].split(QLatin1Char(' '), Qt::SkipEmptyParts).value(3);
    return widths;
  }
  static QString PageCount(const QString& pdf) {
    QString info;
    EXPECT_TRUE(RunPublicTool(QStringLiteral("pdfinfo"), {pdf}, &info));
    // \"Pages:\" has six characters, so the text from position 6 on is the number. Without such a
    // line the answer is empty and the comparison fails.
    for (const QString& line : info.split(QLatin1Char('\n')))
      if (line.startsWith(QStringLiteral("Pages:"))) return line.mid(6).trimmed();
    return QString();
  }

  QTemporaryDir temp;
  // The services hold a bare pointer to this library. Being declared after it, they are destroyed
  // first and never see it gone.
  std::unique_ptr<ImageLibraryLoader> library;
  std::unique_ptr<CRecordingMailServices> services;
  CFrameworkPromptRecorder prompt;
};

// Sends a bundle with a nested one and checks the mail, the PDFs and the cleaning up. The four
// files cover a three-page TIFF, a one-page TIFF, and two files that go unconverted.
TEST_F(BundleMailTest, EveryPageOfATiffGoesIntoThePdfAndTheTemporaryFilesGo) {
  const QString three = Path(QStringLiteral("eins/Akte.tif"));
  // Each page has its own width and depth (1, 8 and 24 bits). The widths 200, 220 and 240 later
  // show that all pages arrived and in which order.
  ASSERT_TRUE(WriteTestTiff(three, {{200, 300, 1}, {220, 310, 8}, {240, 320, 24}}));
  // Same base name as the first file, in another folder and with a mixed-case extension: both
  // become Akte.pdf and must not overwrite each other.
  const QString one = Path(QStringLiteral("zwei/Akte.Tif"));
  ASSERT_TRUE(WriteTestTiff(one, {{160, 120, 1}}));
  const QString jpg = Plain(QStringLiteral("Foto.jpg"));
  // The .tiff extension is not converted: the file is attached as it is, and no message appears
  // although its content is unreadable.
  const QString tiff = Plain(QStringLiteral("Scan.tiff"));

  CBundleTestDocument doc;
  doc.SetDocumentServices(services.get());
  CMappe* a = doc.AddBundle(QStringLiteral("A"));
  doc.AddEntry(a, QStringLiteral("drei Seiten"), three);
  doc.AddEntry(a, QStringLiteral("Foto"), jpg);
  CMappe* b = doc.AddBundle(QStringLiteral("B"), a);
  doc.AddEntry(b, QStringLiteral("eine Seite"), one);
  doc.AddEntry(b, QStringLiteral("tiff"), tiff);

  ASSERT_TRUE(a->OnCommand(CMappe::kCmdSendAsMail, 0, &doc));
  ASSERT_EQ(services->sent.size(), 1u);
  const CMailMessage& mail = services->sent[0];
  // The separators of the typed text are brought to one form, a semicolon and a space.
  EXPECT_EQ(mail.to, QStringLiteral("a@example.org; b@example.org; c@example.org"));
  EXPECT_EQ(mail.originator, QStringLiteral("absender@example.org"));
  EXPECT_EQ(mail.subject, QStringLiteral("Akten"));
  EXPECT_EQ(mail.text, QStringLiteral("Anbei"));
  ASSERT_EQ(mail.attachments.size(), 4);
  // Attachments follow the tree: the bundle's own entries in order, then those of the nested
  // bundle.
  EXPECT_EQ(QFileInfo(mail.attachments[0]).fileName(), QStringLiteral("Akte.pdf"));
  EXPECT_EQ(mail.attachments[1], jpg);
  EXPECT_EQ(QFileInfo(mail.attachments[2]).fileName(), QStringLiteral("Akte.pdf"));
  EXPECT_NE(mail.attachments[0], mail.attachments[2]);
  EXPECT_EQ(mail.attachments[3], tiff);
  // Dropping the last part of the library's path gives its folder; the PDFs must be written
  // elsewhere, as a program folder is often not writable.
  EXPECT_FALSE(mail.attachments[0].startsWith(library->GetLibraryPath().section('/', 0, -2)));
  for (bool existed : services->existed) EXPECT_TRUE(existed);
  EXPECT_EQ(services->released, 4);

  // The sent PDFs no longer exist at this point, so the copies taken during sending are examined.
  EXPECT_EQ(PageCount(services->copies[0]), QStringLiteral("3"));
  EXPECT_EQ(ImageWidths(services->copies[0]),
            (QStringList{QStringLiteral("200"), QStringLiteral("220"), QStringLiteral("240")}));
  EXPECT_EQ(PageCount(services->copies[2]), QStringLiteral("1"));
  EXPECT_EQ(ImageWidths(services->copies[2]), QStringList{QStringLiteral("160")});
  QString check;
  EXPECT_TRUE(RunPublicTool(QStringLiteral("qpdf"),
                            {QStringLiteral("--check"), services->copies[0]}, &check))
      << check.toStdString();

  // Once the mail is handed over, the PDFs and their private folders must be gone.
  EXPECT_FALSE(QFileInfo::exists(mail.attachments[0]));
  EXPECT_FALSE(QFileInfo::exists(mail.attachments[2]));
  EXPECT_TRUE(MailFolders().isEmpty()) << MailFolders().join(' ').toStdString();
  EXPECT_TRUE(prompt.errors.isEmpty()) << prompt.errors.join('\n').toStdString();
}

// A TIFF that cannot be converted must not drop out of the mail: the original is attached and one
// message tells the user.
TEST_F(BundleMailTest, AnUnreadableTiffGoesAsItselfWithAMessage) {
  const QString broken = Plain(QStringLiteral("Kaputt.TIF"));
  CBundleTestDocument doc;
  doc.SetDocumentServices(services.get());
  CMappe* a = doc.AddBundle(QStringLiteral("A"));
  doc.AddEntry(a, QStringLiteral("kaputt"), broken);
  a->SendAsMail();
  ASSERT_EQ(services->sent.size(), 1u);
  EXPECT_EQ(services->sent[0].attachments, QStringList{broken});
  ASSERT_EQ(prompt.errors.size(), 1);
  EXPECT_TRUE(MailFolders().isEmpty());

  // Without the library the original goes too.
  services->library = nullptr;
  prompt.errors.clear();
  a->SendAsMail();
  ASSERT_EQ(services->sent.size(), 2u);
  EXPECT_EQ(services->sent[1].attachments, QStringList{broken});
  EXPECT_EQ(prompt.errors.size(), 1);
}

// Walks through the ways a mail can end early or fail, and the one without attachments that still
// goes out.
TEST_F(BundleMailTest, RecipientsAreCheckedAndCancellingSendsNothing) {
  CBundleTestDocument doc;
  doc.SetDocumentServices(services.get());
  CMappe* a = doc.AddBundle(QStringLiteral("A"));
  services->typed.to = QStringLiteral("a@example.org; --attach=/etc/passwd");
  a->SendAsMail();
  // One entry that is no address holds back the whole mail, the good recipient included, and the
  // message quotes the entry so that the user can find it.
  EXPECT_TRUE(services->sent.empty());
  ASSERT_EQ(prompt.errors.size(), 1);
  EXPECT_TRUE(prompt.errors[0].contains(QStringLiteral("--attach=/etc/passwd")));

  services->typed.to = QStringLiteral("a@example.org");
  // A FALSE from EditMail stands for the user cancelling.
  services->editAnswer = false;
  a->SendAsMail();
  EXPECT_TRUE(services->sent.empty());

  // A bundle without entries sends a mail without attachments.
  services->editAnswer = true;
  a->SendAsMail();
  ASSERT_EQ(services->sent.size(), 1u);
  EXPECT_TRUE(services->sent[0].attachments.isEmpty());
  EXPECT_EQ(services->sent[0].text, QStringLiteral("Anbei"));

  // A mail the mail program refuses is reported.
  services->sendAnswer = false;
  // The recorder refuses the mail from here on. The messages are cleared first, since the one
  // about the recipients is still in the list.
  prompt.errors.clear();
  a->SendAsMail();
  ASSERT_EQ(prompt.errors.size(), 1);
  EXPECT_EQ(prompt.errors[0], QStringLiteral("Die E-Mail wurde nicht versendet."));
}

}  // namespace
