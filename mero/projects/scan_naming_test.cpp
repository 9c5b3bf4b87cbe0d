#include "mero/projects/scan_naming.h"

#include "mero/projects/folder_test_support.h"
#include "mero/projects/name_dialogs.h"
#include "mero/projects/scan_state.h"

#include <gtest/gtest.h>

namespace {

// A folder "Akten" on disk, the save format TIF for black and white, and
// the capture state cleared before and after.
struct ScanFixture : CFolderFixture {
  ScanFixture() {
    g_Options.SetSpeichernAls(1);
    ClearMultiPageScanState();
    g_bBackSideScan = FALSE;
    MakeDir(QStringLiteral("Akten"));
    folder = AddFolder(QStringLiteral("Akten"));
  }
  ~ScanFixture() {
    ClearMultiPageScanState();
    g_bBackSideScan = FALSE;
    SetNameInputRunner(nullptr);
  }
  // A black-and-white page named by the folder; empty when refused.
  QString Scan(const QString& pageText = QString()) {
    CScannedImageRequest request;
    request.SetColourDepth(1);
    request.SetPageText(pageText);
    folder->HandleRequestUp(&request);
    lastCompression = request.GetCompression();
    return request.GetNewFilePath();
  }
  QString Name(const QString& path) const { return path.mid(path.lastIndexOf(u'/') + 1); }
  COrdner* folder = nullptr;
  QString lastCompression;
};

TEST(ScanNaming, ExtensionsAndCompressionTexts) {
  EXPECT_EQ(GetSaveFormatExtension(0), QStringLiteral(".JPG"));
  EXPECT_EQ(GetSaveFormatExtension(1), QStringLiteral(".TIF"));
  EXPECT_EQ(GetSaveFormatExtension(2), QStringLiteral(".PDF"));
  EXPECT_EQ(GetSaveFormatExtension(9), QStringLiteral(".TIF"));
  EXPECT_EQ(GetSaveCompression(0, 3, QStringLiteral("75")), QStringLiteral("75"));
  const char* tif[] = {"g4",           "huffman", "packbit", "lzw",
                       "uncompressed", "lzw4",    "lzw16",   "packbit16"};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(GetSaveCompression(1, i, QString()), QLatin1String(tif[i]));
  EXPECT_EQ(GetSaveCompression(1, 8, QString()), QString());
  EXPECT_EQ(GetSaveCompression(2, 0, QStringLiteral("75")), QString());
}

// A new folder names its first scan Bild0001.TIF in its directory, counts
// on, and files the document with that name.
TEST(ScanNaming, FirstScanOfANewFolder) {
  ScanFixture f;
  const QString path = f.Scan();
  EXPECT_EQ(path, f.Path(QStringLiteral("Akten/Bild0001.TIF")));
  EXPECT_EQ(f.lastCompression, QStringLiteral("g4"));
  EXPECT_EQ(f.folder->GetNaechsteId(), 1);
  ASSERT_EQ(FileNames(f.folder->GetDokumentendatei()), QStringList{QStringLiteral("Bild0001.TIF")});
  auto* document = static_cast<CDokumentendatei*>(f.folder->GetDokumentendatei()->GetAt(0));
  EXPECT_EQ(document->GetBezeichnung(), QStringLiteral("Bild0001"));
  EXPECT_TRUE(f.folder->GetFileNameMap().contains(QStringLiteral("BILD0001.TIF")));
  // The counter change queues the folder file.
  EXPECT_NE(
      CJobQueue::Instance().FindJob(CFolderFileSaveJob::JobName(f.folder->GetFolderFilePath())),
      nullptr);
  // A grey page takes the grey options.
  g_Options.SetGraustufenSpeichernAls(0);
  g_Options.SetGraustufenJpgQualitatsstufe(75);
  CScannedImageRequest grey;
  grey.SetColourDepth(8);
  grey.SetGrey(1);
  f.folder->HandleRequestUp(&grey);
  EXPECT_EQ(f.Name(grey.GetNewFilePath()), QStringLiteral("Bild0002.JPG"));
  EXPECT_EQ(grey.GetCompression(), QStringLiteral("75"));
}

// The page is written before its document is filed: the writer sees the
// name while the folder has no document for it yet, and a failed write
// files nothing and gives the number back.
TEST(ScanNaming, TheDocumentIsFiledOnlyAfterThePageIsWritten) {
  ScanFixture f;
  int documentsWhileWriting = -1;
  CScannedImageRequest failing;
  failing.SetColourDepth(1);
  failing.SetPageWriter([&](const QString& path, const QString& compression) {
    EXPECT_EQ(f.Name(path), QStringLiteral("Bild0001.TIF"));
    EXPECT_EQ(compression, QStringLiteral("g4"));
    return FALSE;
  });
  f.folder->HandleRequestUp(&failing);
  EXPECT_EQ(failing.GetNewFilePath(), QString());
  EXPECT_EQ(f.folder->GetNaechsteId(), 0);
  EXPECT_EQ(f.folder->GetDokumentendatei(), nullptr);

  CScannedImageRequest written;
  written.SetColourDepth(1);
  written.SetPageWriter([&](const QString& path, const QString&) {
    documentsWhileWriting =
        f.folder->GetDokumentendatei() ? int(f.folder->GetDokumentendatei()->GetSize()) : 0;
    return f.MakeFile(QStringLiteral("Akten/") + f.Name(path)) ? TRUE : FALSE;
  });
  f.folder->HandleRequestUp(&written);
  EXPECT_EQ(documentsWhileWriting, 0);
  EXPECT_EQ(f.Name(written.GetNewFilePath()), QStringLiteral("Bild0001.TIF"));
  EXPECT_EQ(FileNames(f.folder->GetDokumentendatei()), QStringList{QStringLiteral("Bild0001.TIF")});
}

// A number whose file or its "a" companion exists (in any case) is
// skipped; the digits are a minimum width.
TEST(ScanNaming, NeverTheNameOfAFileThatExists) {
  ScanFixture f;
  ASSERT_TRUE(f.MakeFile(QStringLiteral("Akten/bild0001.tif")));
  ASSERT_TRUE(f.MakeFile(QStringLiteral("Akten/Bild0002a.TIF")));
  EXPECT_EQ(f.Name(f.Scan()), QStringLiteral("Bild0003.TIF"));
  f.folder->SetAnzahlStellen(2);
  f.folder->SetNaechsteId(123);
  EXPECT_EQ(f.Name(f.Scan()), QStringLiteral("Bild124.TIF"));
}

// Back sides count down from "Rückseite" and carry an "r"; below the first
// page there is no number, and the scan is refused.
TEST(ScanNaming, BackSidesCountDown) {
  ScanFixture f;
  g_bBackSideScan = TRUE;
  f.folder->SetRueckseite(1);
  EXPECT_EQ(f.Name(f.Scan()), QStringLiteral("Bild0001r.TIF"));
  EXPECT_EQ(f.Name(f.Scan()), QStringLiteral("Bild0000r.TIF"));
  EXPECT_EQ(f.folder->GetRueckseite(), -1);
  const int documents = int(f.folder->GetDokumentendatei()->GetSize());
  EXPECT_EQ(f.Scan(), QString());
  EXPECT_EQ(f.folder->GetRueckseite(), -1);
  EXPECT_EQ(int(f.folder->GetDokumentendatei()->GetSize()), documents);
  ASSERT_EQ(f.reports.size(), 1u);
  EXPECT_EQ(f.reports[0].message, QStringLiteral("Kein Dateiname für die neue Seite"));
}

// A typed name loses the characters a file name may not keep; a name that
// exists gets a three-digit counter, never the existing file.
TEST(ScanNaming, ManualNamesNeverOverwrite) {
  ScanFixture f;
  f.folder->SetDateinameManuell(TRUE);
  QString typed = QStringLiteral("Rechnung 12.3");
  SetNameInputRunner([&typed](CNameInput& input, QWidget*) {
    EXPECT_EQ(input.GetTemplateId(), 1407);
    input.SetText(typed);
    return TRUE;
  });
  EXPECT_EQ(f.Name(f.Scan()), QStringLiteral("Rechnung_12_3.TIF"));
  ASSERT_TRUE(f.MakeFile(QStringLiteral("Akten/Rechnung_12_3.TIF")));
  EXPECT_EQ(f.Name(f.Scan()), QStringLiteral("Rechnung_12_3002.TIF"));
  typed = QStringLiteral("../../etc/x");
  EXPECT_EQ(f.Name(f.Scan()), QStringLiteral("______etc_x.TIF"));
  // Cancelled, or confirmed empty: the generated name.
  SetNameInputRunner([](CNameInput& input, QWidget*) {
    input.SetText(QString());
    return TRUE;
  });
  EXPECT_EQ(f.Name(f.Scan()), QStringLiteral("Bild0004.TIF"));
  SetNameInputRunner([](CNameInput&, QWidget*) { return FALSE; });
  EXPECT_EQ(f.Name(f.Scan()), QStringLiteral("Bild0005.TIF"));
}

// The capture options of a folder above place the new document; the text
// of the page names it.
TEST(ScanNaming, CaptureOptionsOfAFolderAbove) {
  ScanFixture f;
  f.folder->SetErfassenMit(TRUE);
  f.folder->SetObenEinfuegen(TRUE);
  f.folder->SetScanDatumUebernehmen(TRUE);
  ASSERT_TRUE(f.MakeDir(QStringLiteral("Akten/Unter")));
  COrdner* sub = AppendFolderForDirectory(f.folder, f.folder->ListRef(COrdner::kOrdner),
                                          QStringLiteral("Unter"), true);
  for (const char* text : {"", "Lieferschein"}) {
    CScannedImageRequest request;
    request.SetColourDepth(1);
    request.SetPageText(QString::fromUtf8(text));
    sub->HandleRequestUp(&request);
  }
  // The designations (the labels show the date as well).
  QStringList titles;
  for (CObject* object : *sub->GetDokumentendatei())
    titles << static_cast<CDokumentendatei*>(object)->GetBezeichnung();
  ASSERT_EQ(titles, QStringList({QStringLiteral("Lieferschein"), QStringLiteral("Bild0001")}));
  auto* first = static_cast<CDokumentendatei*>(sub->GetDokumentendatei()->GetAt(0));
  EXPECT_TRUE(first->GetDatumsangabe());
  EXPECT_EQ(f.folder->GetDokumentendatei(), nullptr);
}

// In the collection mode the second and later pages are sequel pages of
// the first, titled with their page number.
TEST(ScanNaming, CollectedPagesBecomeSequelPages) {
  ScanFixture f;
  g_bMultiPageScan = TRUE;
  for (int i = 0; i < 3; ++i) f.Scan();
  ASSERT_EQ(FileNames(f.folder->GetDokumentendatei()), QStringList{QStringLiteral("Bild0001.TIF")});
  auto* first = static_cast<CDokumentendatei*>(f.folder->GetDokumentendatei()->GetAt(0));
  EXPECT_EQ(g_pMultiPageFirstDocument, first);
  EXPECT_EQ(Names(first->GetFolgeseiten()),
            QStringList({QStringLiteral("2"), QStringLiteral("3")}));
  EXPECT_EQ(FileNames(first->GetFolgeseiten()),
            QStringList({QStringLiteral("Bild0002.TIF"), QStringLiteral("Bild0003.TIF")}));
  // The sequel pages' files are known to the folder, so a scan of the
  // directory does not take them as documents of their own.
  for (const char* name : {"Bild0001.TIF", "Bild0002.TIF", "Bild0003.TIF"})
    ASSERT_TRUE(f.MakeFile(QStringLiteral("Akten/") + name));
  f.folder->SetBereitsGetestet(TRUE);
  f.folder->ScanDirectory(0);
  EXPECT_EQ(f.folder->GetDokumentendatei()->GetSize(), 1);
  // Deleting the first page ends the collection's hold on it, and the next
  // page starts a new document.
  EXPECT_TRUE(first->RemoveAndDelete());
  EXPECT_EQ(g_pMultiPageFirstDocument, nullptr);
  EXPECT_EQ(f.Name(f.Scan()), QStringLiteral("Bild0004.TIF"));
  EXPECT_EQ(FileNames(f.folder->GetDokumentendatei()), QStringList{QStringLiteral("Bild0004.TIF")});
}

}  // namespace
