#include "mero/indexing/bundle_entry.h"

#include "mero/documents/document_selection.h"
#include "mero/documents/record_bytes_test_support.h"
#include "mero/framework/data_note.h"
#include "mero/framework/entry_clipboard.h"
#include "mero/framework/requests.h"
#include "mero/indexing/bundle.h"
#include "mero/indexing/bundle_mail_pdf.h"
#include "mero/indexing/bundle_test_support.h"
#include "platform/win/fax_page_test_support.h"
#include "platform/win/numeric_locale_test_support.h"

#include <gtest/gtest.h>
#include <tiffio.h>
#include <tinyxml.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// The fraction .25 is exact in binary, so the stamp can be compared byte for byte after storing.
constexpr double kEntryStamp = 45000.25;

// Gives the entries' display names in list order. The bundle must already have its entry list,
// since the pointer is dereferenced unchecked.
QStringList Labels(const CMappe* bundle) {
  QStringList labels;
  for (CObject* object : *bundle->GetMappeneintraege())
    labels << static_cast<CTreeEntry*>(object)->GetDisplayName();
  return labels;
}

// Builds the expected bytes by hand: version, note, then designation, memo and file name. The
// version is a parameter so that the same valid body can be given a number the entry must refuse.
QByteArray Record(int version) {
  CRecordBytes b;
  b.Int(version).Note(12, kEntryStamp, QStringLiteral("Mappeneintrag"));
  b.Text(QStringLiteral("Vertrag")).Text(QStringLiteral("zwei\r\nZeilen"));
  b.Text(QStringLiteral("/daten/Verträge/V0001.tif"));
  return b.Bytes();
}

TEST(BundleEntry, TheRecordIsVersion1AndUnknownVersionsAreRefused) {
  CMappeneintrag entry;
  entry.SetBezeichnung(QStringLiteral("Vertrag"));
  entry.SetMemo(QStringLiteral("zwei\r\nZeilen"));
  entry.SetDateiname(QStringLiteral("/daten/Verträge/V0001.tif"));
  auto* note = new CDataNote;
  note->SetId(12);
  // All four stamps get the same value, the one with which the expected record is built.
  note->SetStamp1(COleDateTime(kEntryStamp));
  note->SetStamp2(COleDateTime(kEntryStamp));
  note->SetStamp3(COleDateTime(kEntryStamp));
  note->SetStamp4(COleDateTime(kEntryStamp));
  note->SetTypeText(QStringLiteral("Mappeneintrag"));
  // The note is handed over to the entry and not deleted here.
  entry.SetDataNote(note);
  EXPECT_EQ(StoreBundleRecord(entry), Record(1));

  std::unique_ptr<CMappeneintrag> read = LoadBundleRecord<CMappeneintrag>(Record(1));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->GetBezeichnung(), QStringLiteral("Vertrag"));
  EXPECT_EQ(read->GetMemo(), QStringLiteral("zwei\r\nZeilen"));
  EXPECT_EQ(read->GetDateiname(), QStringLiteral("/daten/Verträge/V0001.tif"));
  EXPECT_EQ(read->GetDataNote()->GetId(), 12);
  // Storing what was read must give the same bytes again, so nothing is lost or reordered on the
  // way.
  EXPECT_EQ(StoreBundleRecord(*read), Record(1));
  // Only the version number differs from the accepted record, so a refusal can come from nothing
  // else.
  for (int version : {0, 2, -1}) EXPECT_FALSE(LoadBundleRecord<CMappeneintrag>(Record(version)));
}

TEST(BundleEntry, FieldsByNamePlaceholdersAndTexts) {
  CMappeneintrag entry;
  // An entry without a data note shows "-" for its id.
  EXPECT_EQ(entry.GetFieldValue(QStringLiteral("DataNoteId")), QStringLiteral("-"));
  for (const char* name : {"Bezeichnung", "Memo", "Dateiname"})
    EXPECT_TRUE(entry.SetFieldValue(QString::fromUtf8(name), QStringLiteral("v ") + name));
  // Names with the "Key " prefix can be read but not written, and neither can the note's id. The
  // next read shows that the refused write left the value alone.
  EXPECT_FALSE(entry.SetFieldValue(QStringLiteral("Key Dateiname"), QStringLiteral("x")));
  EXPECT_FALSE(entry.SetFieldValue(QStringLiteral("DataNoteId"), QStringLiteral("3")));
  EXPECT_EQ(entry.GetFieldValue(QStringLiteral("Key Dateiname")), QStringLiteral("v Dateiname"));
  EXPECT_EQ(entry.GetFieldValue(QStringLiteral("Key Memo")), QStringLiteral("v Memo"));
  // An unknown name gives an empty text, not an error.
  EXPECT_EQ(entry.GetFieldValue(QStringLiteral("Unbekannt")), QString());
  entry.SetBezeichnung(QStringLiteral("Vertrag"));
  entry.SetDateiname(QStringLiteral("/a/V.tif"));
  // The memo still holds "v Memo" from the loop above, which is why that text turns up in all the
  // outputs below.
  QString text = QStringLiteral("[Bezeichnung] - [Dateiname] [Memo]");
  entry.ExpandPlaceholders(text);
  EXPECT_EQ(text, QStringLiteral("Vertrag - /a/V.tif v Memo"));
  EXPECT_EQ(entry.GetPlainText(),
            QStringLiteral("Bezeichnung:\tVertrag\r\nMemo:\tv Memo\r\nDateiname:\t/a/V.tif\r\n"));
  // The designation has no group and stands directly under the title. Memo and file name follow
  // their group headings, indented by \li568 and set back with \li0.
  EXPECT_EQ(entry.GetRtfText(),
            QStringLiteral(
                "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1031{\\fonttbl{\\f0\\fnil\\fcharset0 "
                "Times New Roman;}}\\viewkind4\\uc1\\pard\\f0\\fs20\\tx3408\\b\\f0\\fs28 "
                "Mappeneintrag\\b0\\fs20\\par {\\b Bezeichnung}:\\tab Vertrag\\par "
                "Kommentar\\par \\pard\\li568\\tx3408 {\\b Memo}:\\tab v Memo\\par \\pard\\li0 "
                "Eigenschaften\\par \\pard\\li568\\tx3408 {\\b Dateiname}:\\tab /a/V.tif\\par "
                "\\pard\\li0 \\par}"));
}

TEST(BundleEntry, XmlRoundTripWritesOnlyTheFilledFields) {
  CMappeneintrag entry;
  // The values hold characters that XML must escape, in an element text with markup and one with
  // quotes.
  entry.SetBezeichnung(QStringLiteral("Ä & <B>"));
  entry.SetDateiname(QStringLiteral("/a/\"x\".tif"));
  auto* note = new CDataNote;
  note->SetId(5);
  entry.SetDataNote(note);
  TiXmlDocument xml;
  ASSERT_TRUE(entry.WriteXml(&xml, QStringLiteral("Mappeneintrag")));
  const TiXmlElement* element = xml.FirstChildElement("Mappeneintrag");
  ASSERT_NE(element, nullptr);
  EXPECT_STREQ(element->Attribute("TypeOf"), "Mappeneintrag");
  EXPECT_NE(element->FirstChildElement("Bezeichnung"), nullptr);
  // An empty field gets no element at all.
  EXPECT_EQ(element->FirstChildElement("Memo"), nullptr);
  EXPECT_NE(element->FirstChildElement("Dateiname"), nullptr);
  CMappeneintrag read;
  // The old memo must be gone after reading: a field without an element is emptied and does not
  // keep its former value.
  read.SetMemo(QStringLiteral("alt"));
  ASSERT_TRUE(read.ReadXml(element));
  EXPECT_EQ(read.GetBezeichnung(), QStringLiteral("Ä & <B>"));
  EXPECT_EQ(read.GetMemo(), QString());
  EXPECT_EQ(read.GetDateiname(), QStringLiteral("/a/\"x\".tif"));
  ASSERT_NE(read.GetDataNote(), nullptr);
  EXPECT_EQ(read.GetDataNote()->GetId(), 5);
}

TEST(BundleEntry, PastesAndDropsGoThroughItsBundle) {
  CBundleTestDocument doc;
  CMappe* bundle = doc.AddBundle(QStringLiteral("A"));
  CMappeneintrag* first = doc.AddEntry(bundle, QStringLiteral("1"), QStringLiteral("/1.tif"));
  doc.AddEntry(bundle, QStringLiteral("2"), QStringLiteral("/2.tif"));
  std::unique_ptr<CEntryMimeData> data = first->CreateDataSource();
  ASSERT_TRUE(data);
  // FromDataObject makes a separate entry that belongs to the caller, hence the unique_ptr.
  std::unique_ptr<CMappeneintrag> trial(CMappeneintrag::FromDataObject(*data));
  ASSERT_TRUE(trial);
  EXPECT_EQ(trial->GetDateiname(), QStringLiteral("/1.tif"));
  // Pasting on an entry does nothing; on the bundle it goes first.
  GetEntryClipboard().SetData(std::move(data));
  // The clipboard has taken over the data by now, which is why the drop below needs a new data
  // source.
  first->Paste();
  EXPECT_EQ(bundle->GetMappeneintraege()->GetSize(), 2);
  bundle->Paste();
  ASSERT_EQ(bundle->GetMappeneintraege()->GetSize(), 3);
  auto* pasted = static_cast<CMappeneintrag*>(bundle->GetMappeneintraege()->GetAt(0));
  EXPECT_EQ(pasted->GetBezeichnung(), QStringLiteral("1"));
  // The copy gets a data note id of its own. Picture names contain that id, so a shared one would
  // let two entries write the same picture.
  EXPECT_NE(pasted->GetDataNote()->GetId(), first->GetDataNote()->GetId());
  // Dropped on the first entry, a copy goes right after it.
  std::unique_ptr<CEntryMimeData> dragged = first->CreateDataSource();
  // With key state 0 this only reports that the data would be accepted. If it also inserted a
  // copy, the list below would have five labels instead of four.
  EXPECT_TRUE(first->CreateFromDataObject(*dragged, 0));
  // This call does the insertion. The list was pasted copy, first, "2"; the new copy lands at
  // index 2, right behind first, which stays at index 1.
  ASSERT_TRUE(first->CanDrop(*dragged, 0, &doc));
  EXPECT_EQ(Labels(bundle), (QStringList{QStringLiteral("1"), QStringLiteral("1"),
                                         QStringLiteral("1"), QStringLiteral("2")}));
  EXPECT_EQ(bundle->GetMappeneintraege()->GetAt(1), first);
  // An entry without a parent has no bundle to pass the data to, so both calls must refuse.
  CMappeneintrag loose;
  EXPECT_FALSE(loose.CreateFromDataObject(*dragged, 0));
  EXPECT_FALSE(loose.CanDrop(*dragged, 0, &doc));
  // The clipboard is shared by the whole program, so it is emptied to keep the data out of later
  // tests.
  GetEntryClipboard().SetData(nullptr);
}

// Writes every call into one list, so a test can check the order of the calls as well as their
// arguments.
class RecordingViewHost : public IDocumentViewHost {
 public:
  void SetPendingFile(const QString& path) override { calls << QStringLiteral("file ") + path; }
  void SetLastShownDocument(CDokumentendatei* document) override {
    calls << (document ? QStringLiteral("last document") : QStringLiteral("no last document"));
  }
  void SetPreviewText(const QString& text) override { calls << QStringLiteral("text ") + text; }
  void QueueShowPendingFile() override { calls << QStringLiteral("show"); }
  void OnDocumentSelected(CDokumentendatei*) override { calls << QStringLiteral("selected"); }
  QStringList calls;
};

TEST(BundleEntry, ShowingItOpensTheDocumentAndItsRecognisedText) {
  QTemporaryDir temp;
  // ".tif" inside a folder name stays; only the file's own extension goes.
  const QString folder = temp.filePath(QStringLiteral("ablage.tif"));
  QDir().mkpath(folder);
  const QString image = folder + QStringLiteral("/Seite.tif");
  QFile text(folder + QStringLiteral("/Seite.TXT"));
  ASSERT_TRUE(text.open(QIODevice::WriteOnly));
  text.write("RECHNUNG NR. 5\r\n");
  // Closed explicitly so that the text is on disk before the entry looks for it.
  text.close();
  // Host and services are declared before the document and the entry, which use them, so they are
  // destroyed after both.
  RecordingViewHost host;
  CViewHostServices services(&host);
  CBundleTestDocument doc;
  doc.SetDocumentServices(&services);
  CMappeneintrag entry;
  // The entry has no parent bundle here; attaching it to the document is enough for it to find the
  // services.
  entry.AttachToDocument(&doc);
  entry.OnShowForm();
  EXPECT_TRUE(host.calls.isEmpty()) << "nothing without a file name";
  entry.SetDateiname(image);
  entry.OnShowForm();
  // The calls have to come in this order. The text file is found although its extension is in
  // capitals, and its "\r\n" arrives as "\n".
  EXPECT_EQ(host.calls,
            (QStringList{QStringLiteral("file ") + image, QStringLiteral("no last document"),
                         QStringLiteral("show"), QStringLiteral("text RECHNUNG NR. 5\n")}));
  // Emptied so that the count below covers only the second showing.
  host.calls.clear();
  entry.SetDateiname(folder + QStringLiteral("/Ohne.tif"));
  entry.OnShowForm();
  EXPECT_EQ(host.calls.size(), 3) << "no text file: the preview keeps its text";
}

TEST(BundleEntry, ItsSectionIsEscapedAndItsPictureNameEncoded) {
  QTemporaryDir temp;
  // Takes the place of the raster view and counts its calls, so the document below need not be a
  // real image.
  CFakePictureMaker pictures;
  CMappeneintrag entry;
  entry.SetBezeichnung(QStringLiteral("<b>Ä&O</b>"));
  entry.SetMemo(QStringLiteral("\"eins\"\nzwei"));
  const QString document = temp.filePath(QStringLiteral("Plan & Bau#1.tif"));
  {
    // The inner scope closes the file before the entry reads its size and time.
    QFile file(document);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("Bild");
  }
  entry.SetDateiname(document);
  auto* note = new CDataNote;
  note->SetId(31);
  entry.SetDataNote(note);
  EXPECT_EQ(entry.PictureName(), QStringLiteral("Plan & Bau#1_31.jpg"));
  const QString out = temp.filePath(QStringLiteral("web"));
  ASSERT_TRUE(QDir().mkpath(out));
  // The request is sent to the entry directly, without a bundle, so its content is exactly this
  // one section.
  CBundleHtmlRequest request;
  request.SetOutputFolder(out);
  entry.HandleRequest(&request);
  // Text and link are encoded differently: in the designation "&" becomes "&amp;", while in the
  // picture's name it becomes "%26", the blank "%20" and "#" "%23".
  EXPECT_EQ(request.GetContent(),
            QStringLiteral("<b>&lt;b&gt;&Auml;&amp;O&lt;/b&gt;</b><br>&quot;eins&quot;<BR>zwei"
                           "<br><img SRC=\"Plan%20%26%20Bau%231_31.jpg\"><br>"));
  EXPECT_EQ(pictures.calls, 1);

  // A missing document gets no picture and its section links none.
  entry.SetDateiname(QStringLiteral("/nicht/da/Plan & Bau#1.tif"));
  CBundleHtmlRequest missing;
  // This folder does not exist, which does no harm, since a missing document has nothing written
  // for it.
  missing.SetOutputFolder(temp.filePath(QStringLiteral("leer")));
  entry.HandleRequest(&missing);
  EXPECT_EQ(
      missing.GetContent(),
      QStringLiteral("<b>&lt;b&gt;&Auml;&amp;O&lt;/b&gt;</b><br>&quot;eins&quot;<BR>zwei<br>"));
  EXPECT_EQ(pictures.calls, 1) << "a missing document gets no picture";
}

// Letter case does not matter, but the extension has to be exactly ".tif"; ".tiff" is attached as
// it is, like any other type.
TEST(BundleEntry, OnlyTifFilesBecomePdfFiles) {
  QTemporaryDir temp;
  std::unique_ptr<ImageLibraryLoader> library = LoadBuiltZevv(temp.filePath(QStringLiteral("bin")));
  CRecordingMailServices services(temp.filePath(QStringLiteral("kept")));
  services.library = library.get();
  CBundleTestDocument doc;
  doc.SetDocumentServices(&services);
  const struct {
    const char* name;
    bool pdf;
  } cases[] = {{"A0001.tif", true},   {"A0002.Tif", true},  {"A0003.TIF", true},
               {"A0004.tiff", false}, {"A0005.jpg", false}, {"A0006.pdf", false}};
  CMailMessage message;
  // One request serves all six cases, as in a real mail, so its attachment count rises from 0 to 6
  // and each PDF gets its own subfolder.
  CBundleMailRequest request;
  request.SetMessage(&message);
  request.SetWorkFolder(temp.filePath(QStringLiteral("work")));
  for (const auto& c : cases) {
    const QString path = temp.filePath(QString::fromUtf8(c.name));
    // Only the cases to be converted get a real TIFF. The others hold a single "x", which no
    // conversion could turn into a PDF.
    if (c.pdf) {
      ASSERT_TRUE(WriteTestTiff(path, {{64, 32, 1}}));
    } else {
      QFile file(path);
      file.open(QIODevice::WriteOnly);
      file.write("x");
    }
    CMappeneintrag entry;
    entry.AttachToDocument(&doc);
    entry.SetDateiname(path);
    entry.HandleRequest(&request);
    // The newest attachment is the last one, since entries append to the message.
    const QString attached = message.attachments.last();
    if (c.pdf) {
      EXPECT_EQ(QFileInfo(attached).fileName(),
                QFileInfo(path).completeBaseName() + QStringLiteral(".pdf"));
      EXPECT_TRUE(QFileInfo(attached).size() > 0) << c.name;
    } else {
      EXPECT_EQ(attached, path);
    }
  }
  EXPECT_EQ(request.GetAttached(), 6);
  EXPECT_TRUE(request.GetFailures().isEmpty()) << request.GetFailures().join('\n').toStdString();
}

// A fax document of normal and fine pages and an uneven scan becomes the
// mail's PDF in a German session: each page as large as tiff2pdf makes it.
TEST(BundleEntry, TheMailPdfOfFaxPagesHasTheSizesOfTiff2pdf) {
  QTemporaryDir temp;
  std::unique_ptr<ImageLibraryLoader> library = LoadBuiltZevv(temp.filePath(QStringLiteral("bin")));
  ASSERT_TRUE(library && library->IsLoaded());
  const QString tif = temp.filePath(QStringLiteral("Fax.tif"));
  ASSERT_TRUE(fax_test::WriteG4Pages(tif.toStdString(), fax_test::UnevenPages()));
  QString pdf, error;
  {
    // The German number format covers only the conversion and ends with this scope, so the size
    // check runs under the normal one. PDF numbers need a decimal point; a comma taken from the
    // locale would spoil the page sizes.
    locale_test::CGermanNumbers german(locale_test::CGermanNumbers::kWholeSession);
    ASSERT_TRUE(german.Active());
    pdf = WriteMailPdfOfAllPages(*library, tif, temp.filePath(QStringLiteral("mail")), &error);
  }
  ASSERT_FALSE(pdf.isEmpty()) << error.toStdString();
  fax_test::ExpectPageSizesOfTiff2Pdf(pdf.toStdString(), tif.toStdString());
}

// A page after the first whose G4 strip is damaged: the mail does not
// carry the damaged code into a PDF, and says which page it cannot convert.
TEST(BundleEntry, TheMailRefusesADocumentWithADamagedPage) {
  QTemporaryDir temp;
  std::unique_ptr<ImageLibraryLoader> library = LoadBuiltZevv(temp.filePath(QStringLiteral("bin")));
  ASSERT_TRUE(library && library->IsLoaded());
  const QString tif = temp.filePath(QStringLiteral("Fax.tif"));
  ASSERT_TRUE(fax_test::WriteG4Pages(tif.toStdString(), fax_test::UnevenPages()));
  // The middle of the second page's strip overwritten with 0 bits, which
  // no code of a G4 row holds so many of.
  {
    TIFF* in = TIFFOpen(QFile::encodeName(tif).constData(), "r");
    ASSERT_TRUE(in);
    // The arrays belong to the open TIFF handle, so their values are copied into at and size
    // before TIFFClose.
    uint64_t *offsets = nullptr, *counts = nullptr;
    // Directories count from 0, so index 1 is the second page, the "Seite 2" of the message
    // expected below.
    ASSERT_TRUE(TIFFSetDirectory(in, 1) && TIFFGetField(in, TIFFTAG_STRIPOFFSETS, &offsets) &&
                TIFFGetField(in, TIFFTAG_STRIPBYTECOUNTS, &counts));
    const qint64 at = static_cast<qint64>(offsets[0]), size = static_cast<qint64>(counts[0]);
    TIFFClose(in);
    // Makes sure that the 16 bytes written from the middle stay inside the strip: with the
    // smallest size allowed, 65, they cover bytes 32 to 47.
    ASSERT_GT(size, 64);
    QFile file(tif);
    // ReadWrite keeps the existing content, whereas opening with WriteOnly alone would empty the
    // file.
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.seek(at + size / 2));
    ASSERT_EQ(file.write(QByteArray(16, '\0')), 16);
  }
  QString error;
  const QString folder = temp.filePath(QStringLiteral("mail"));
  // An empty path is how the conversion reports failure; the reason is in error.
  EXPECT_TRUE(WriteMailPdfOfAllPages(*library, tif, folder, &error).isEmpty());
  EXPECT_EQ(error, QStringLiteral("Seite 2 der Datei %1 kann nicht umgewandelt werden.").arg(tif));
  // Neither a PDF nor a page file is left behind.
  EXPECT_TRUE(QDir(folder).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST(BundleEntry, CopiesEachKindOfTiffPage) {
  QTemporaryDir temp;
  const QString source = temp.filePath(QStringLiteral("mix.tif"));
  // Each page has its own size and bit depth, so the size alone shows which page was copied: page
  // 1 must come out as 41 by 21.
  ASSERT_TRUE(WriteTestTiff(source, {{40, 20, 1}, {41, 21, 8}, {42, 22, 24}}));
  for (int page = 0; page < 3; ++page) {
    const QString target = temp.filePath(QStringLiteral("p%1.tif").arg(page));
    ASSERT_TRUE(CopyTiffPage(source, page, target)) << page;
    QString info;
    // A separate tool reads the copy, so the result does not rest on the code under test.
    ASSERT_TRUE(RunPublicTool(QStringLiteral("tiffinfo"), {target}, &info));
    EXPECT_TRUE(info.contains(
        QStringLiteral("Image Width: %1 Image Length: %2").arg(40 + page).arg(20 + page)))
        << info.toStdString();
    EXPECT_TRUE(info.contains(QStringLiteral("Resolution: 300, 300")));
  }
  // The bilevel page was one G4 strip: the copy holds that strip as it is.
  const auto rawStrip = [](const QString& file, int page) {
    // Stays empty if the file, the page or its byte counts cannot be read.
    std::vector<unsigned char> bytes;
    TIFF* tif = TIFFOpen(QFile::encodeName(file).constData(), "r");
    uint64_t* counts = nullptr;
    if (tif && TIFFSetDirectory(tif, static_cast<tdir_t>(page)) &&
        TIFFGetField(tif, TIFFTAG_STRIPBYTECOUNTS, &counts) && counts) {
      bytes.resize(static_cast<size_t>(counts[0]));
      // TIFFReadRawStrip answers -1 on an error; the lower limit of 0 turns that into an empty
      // result instead of a huge size.
      bytes.resize(static_cast<size_t>(
          std::max<tmsize_t>(TIFFReadRawStrip(tif, 0, bytes.data(), tmsize_t(bytes.size())), 0)));
    }
    if (tif) TIFFClose(tif);
    return bytes;
  };
  const std::vector<unsigned char> stored = rawStrip(source, 0);
  // Without this check two failed reads would compare as equal and the test would pass.
  ASSERT_FALSE(stored.empty());
  EXPECT_EQ(rawStrip(temp.filePath(QStringLiteral("p0.tif")), 0), stored);
  // The source has pages 0 to 2, so 3 is the first index past the end. The copy must fail and
  // leave no target file behind.
  EXPECT_FALSE(CopyTiffPage(source, 3, temp.filePath(QStringLiteral("p3.tif"))));
  EXPECT_FALSE(QFileInfo::exists(temp.filePath(QStringLiteral("p3.tif"))));
  EXPECT_FALSE(CopyTiffPage(temp.filePath(QStringLiteral("fehlt.tif")), 0,
                            temp.filePath(QStringLiteral("p4.tif"))));
}

}  // namespace
