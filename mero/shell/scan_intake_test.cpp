#include "mero/shell/scan_intake.h"

#include "mero/documents/document_passes.h"
#include "mero/documents/document_services.h"
#include "mero/documents/recognition_program.h"
#include "mero/framework/requests.h"
#include "mero/projects/folder_test_support.h"
#include "mero/projects/scan_state.h"
#include "mero/services/dib.h"
#include "mero/services/image_library_loader.h"
#include "mero/shell/scan_source_dialog.h"
#include "platform/com/access_string.h"
#include "platform/twain/source_manager.h"
#include "platform/ui/application.h"
#include "platform/win/file_modes_test_support.h"
#include "platform/win/global_memory.h"
#include "platform/win/process.h"
#include "platform/win/shell_folders.h"
#include "platform/win/tool_test_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QProcess>
#include <QTimer>
#include <QWidget>

#include <cstdlib>

namespace {

// Runs a public tool from PATH; its standard output.
QString Tool(const QStringList& argv, int* exitCode = nullptr) {
  QProcess process;
  process.start(argv[0], argv.mid(1));
  process.waitForFinished(60000);
  if (exitCode) *exitCode = process.exitCode();
  return QString::fromUtf8(process.readAllStandardOutput());
}

// The raster view as the intake drives it: every call written down, and a
// content score from the page's dark pixels (0 for an empty page).
class RecordingViewer : public IScanViewer {
 public:
  explicit RecordingViewer(const ImageLibraryLoader* library) : m_library(library) {}
  void LoadHDIB(HGLOBAL) override { calls << QStringLiteral("LoadHDIB"); }
  void LoadRaster(const QString& file, int image) override {
    calls << QStringLiteral("LoadRaster %1 %2").arg(QFileInfo(file).fileName()).arg(image);
  }
  void ZoomTotal() override { calls << QStringLiteral("ZoomTotal"); }
  void Redraw() override { calls << QStringLiteral("Redraw"); }
  QString GetHDIBString(HGLOBAL) override { return codeText; }
  long SemantischerWert(const QString& file) override {
    scored << file;
    HGLOBAL dib = nullptr;
    if (m_library->ZEVFileToDIB(file, kZevAccessString, &dib) <= 0 || !dib) return -1;
    CDib page(dib);
    GlobalFree(dib);
    CDib colour;
    if (!page.ToTrueColor(colour)) return -1;
    long dark = 0;
    for (int y = 0; y < colour.Height(); ++y)
      for (int x = 0; x < colour.Width(); ++x)
        if ((colour.GetPixel24(x, y) & 0xFF) < 128) ++dark;
    return dark * 1000 / (long(colour.Width()) * colour.Height()) > 5 ? 60 : 3;
  }
  QStringList calls;
  QStringList scored;
  QString codeText;

 private:
  const ImageLibraryLoader* m_library;
};

class ScanIntakeTest : public ::testing::Test {
 protected:
  ScanIntakeTest() {
    programFolder = f.temp.Q("bin");
    QDir().mkpath(programFolder);
    QFile::link(qEnvironmentVariable("MERO_ZEVV_LIBRARY"),
                programFolder + QStringLiteral("/libzevv.so"));
    library = std::make_unique<ImageLibraryLoader>(programFolder);
    viewer = std::make_unique<RecordingViewer>(library.get());
    g_Options.SetSpeichernAls(1);
    g_Options.SetTifKompression(0);
    g_Options.SetLeereSeitenNichtSpeichern(0);
    g_Options.SetAutomatikverarbeitungVonGrauwertbildern(0);
    ClearMultiPageScanState();
    f.MakeDir(QStringLiteral("Akten"));
    folder = f.AddFolder(QStringLiteral("Akten"));
    pages = f.temp.Q("pages");
    QDir().mkpath(pages);
    SetTwainSaneEnabled(false);
    SetTwainFolderSourcePath(pages.toStdString());
    session.SetIntake(library.get(), viewer.get());
    session.Intake().SetStartEntry(folder);
    session.Init(&window);
  }
  ~ScanIntakeTest() override {
    session.Release();
    SetTwainSaneEnabled(true);
  }
  // A page of the folder source: a black bar in the upper part, unless blank.
  void MakePage(const QString& name, const QStringList& options, bool blank = false) {
    QStringList argv = {QStringLiteral("convert"), QStringLiteral("-size"),
                        QStringLiteral("400x600"), QStringLiteral("xc:white")};
    if (!blank)
      argv << QStringLiteral("-fill") << QStringLiteral("black") << QStringLiteral("-draw")
           << QStringLiteral("rectangle 40,40 360,200");
    argv << options << pages + u'/' + name;
    int code = -1;
    Tool(argv, &code);
    ASSERT_EQ(code, 0) << name.toStdString();
  }
  QStringList Bitonal() const {
    return {QStringLiteral("-monochrome"), QStringLiteral("-compress"), QStringLiteral("Group4")};
  }
  QString Akten(const QString& name) const { return f.Path(QStringLiteral("Akten/") + name); }
  QString Info(const QString& path) const { return Tool({QStringLiteral("tiffinfo"), path}); }
  static int Directories(const QString& info) {
    return int(info.count(QStringLiteral("TIFF Directory at")));
  }
  QStringList ReportTexts() const {
    QStringList texts;
    for (const auto& report : f.reports)
      texts << report.message + QStringLiteral(" | ") + report.description;
    return texts;
  }

  QApplication* app = ui::EnsureGuiApplication();
  CFolderFixture f;
  QString programFolder;
  QString pages;
  std::unique_ptr<ImageLibraryLoader> library;
  std::unique_ptr<RecordingViewer> viewer;
  COrdner* folder = nullptr;
  QWidget window;
  CScanSession session;
};

// SANE's test device (the tests' configuration: a grey flatbed with its
// grid picture): three grey pages come through the grey path as black and
// white G4 TIFF files with a document each, and the folder file gives the
// same documents back.
TEST_F(ScanIntakeTest, ThreePagesOfTheSaneTestDeviceBecomeThreeDocuments) {
  if (!QFileInfo::exists(QStringLiteral("/usr/lib/x86_64-linux-gnu/sane/libsane-test.so.1")) &&
      !QFileInfo::exists(QStringLiteral("/usr/lib/sane/libsane-test.so.1")))
    GTEST_SKIP() << "libsane's test backend (libsane1) is not installed";
  SetTwainSaneEnabled(true);
  g_Options.SetAutomatikverarbeitungVonGrauwertbildern(1);
  g_Options.SetAlsSchwarzweisBildSpeichern(1);

  EXPECT_EQ(session.GetSourceNames(), (QStringList{"Bildordner", "test:0"}));
  ASSERT_TRUE(session.SelectSourceByName(QStringLiteral("test:0")));
  EXPECT_TRUE(session.Acquire(3));
  EXPECT_TRUE(f.reports.empty()) << ReportTexts().join(u'\n').toStdString();
  const QStringList names = {"Bild0001.TIF", "Bild0002.TIF", "Bild0003.TIF"};
  EXPECT_EQ(FileNames(folder->GetDokumentendatei()), names);
  for (const QString& name : names) {
    const QString info = Info(Akten(name));
    EXPECT_EQ(Directories(info), 1) << name.toStdString();
    EXPECT_TRUE(info.contains(QStringLiteral("CCITT Group 4"))) << info.toStdString();
    EXPECT_TRUE(info.contains(QStringLiteral("Bits/Sample: 1"))) << info.toStdString();
    EXPECT_TRUE(info.contains(QStringLiteral("Image Width: 314"))) << info.toStdString();
  }
  // The grey path shows each written file.
  EXPECT_EQ(viewer->calls.count(QStringLiteral("LoadRaster Bild0003.TIF 0")), 1);
  EXPECT_FALSE(session.Twain().IsSourceOpen());
  // No temporary file is left beside the pages.
  EXPECT_EQ(QDir(f.Path(QStringLiteral("Akten"))).entryList(QDir::Files),
            (QStringList{"Bild0001.TIF", "Bild0002.TIF", "Bild0003.TIF"}));

  // Written to its folder file and read back: the same documents.
  f.RunJobs();
  COrdner* again = f.AddFolder(QStringLiteral("Akten"));
  ASSERT_TRUE(again->ReadFolderFile());
  EXPECT_EQ(FileNames(again->GetDokumentendatei()), names);
  EXPECT_EQ(again->GetNaechsteId(), 3);
}

// The folder source with pages written by ImageMagick: an empty page is
// dropped after it was scored in a private temporary file (the previous
// file is shown again), the others become documents with their scan date.
TEST_F(ScanIntakeTest, AnEmptyPageOfTheFolderSourceIsDropped) {
  MakePage(QStringLiteral("1.tif"), Bitonal());
  MakePage(QStringLiteral("2.tif"), Bitonal(), true);
  MakePage(QStringLiteral("3.png"), {QStringLiteral("-monochrome")});
  g_Options.SetLeereSeitenNichtSpeichern(1);
  g_Options.SetBeimErfassenDatumSetzen(1);
  ASSERT_TRUE(session.SelectSourceByName(QStringLiteral("Bildordner")));
  EXPECT_TRUE(session.Acquire(-1));
  EXPECT_TRUE(f.reports.empty()) << ReportTexts().join(u'\n').toStdString();
  EXPECT_EQ(FileNames(folder->GetDokumentendatei()), (QStringList{"Bild0001.TIF", "Bild0002.TIF"}));
  auto* first = static_cast<CDokumentendatei*>(folder->GetDokumentendatei()->GetAt(0));
  EXPECT_TRUE(first->GetDatumsangabe());
  for (const QString& name : {QStringLiteral("Bild0001.TIF"), QStringLiteral("Bild0002.TIF")}) {
    const QString info = Info(Akten(name));
    EXPECT_TRUE(info.contains(QStringLiteral("CCITT Group 4"))) << info.toStdString();
    EXPECT_TRUE(info.contains(QStringLiteral("Image Width: 400"))) << info.toStdString();
  }
  // Three pages scored, each in the private temporary folder, none left.
  ASSERT_EQ(viewer->scored.size(), 3);
  const QString privateTemp = QString::fromStdString(GetPrivateTempFolder());
  for (const QString& file : viewer->scored) {
    EXPECT_TRUE(file.startsWith(privateTemp)) << file.toStdString();
    EXPECT_FALSE(QFileInfo::exists(file));
  }
  EXPECT_TRUE(viewer->calls.contains(QStringLiteral("LoadRaster Bild0001.TIF 0")));
}

// A rescanned page replaces a one-page file and is added to a multi-page
// one (whose pages stay); no document is filed and no number taken. The
// compression follows the target's extension, not the save format of the
// options (a JPEG quality never reaches a TIFF).
TEST_F(ScanIntakeTest, ARescanReplacesItsTarget) {
  MakePage(QStringLiteral("1.png"),
           {QStringLiteral("-fill"), QStringLiteral("red"), QStringLiteral("-draw"),
            QStringLiteral("rectangle 40,300 360,500")});
  g_Options.SetFarbeSpeichernAls(0);
  g_Options.SetFarbeJpgQualitatsstufe(60);
  g_Options.SetFarbeTifKompression(3);
  int code = -1;
  Tool(
      {QStringLiteral("convert"), QStringLiteral("-size"), QStringLiteral("50x50"),
       QStringLiteral("xc:white"), QStringLiteral("-monochrome"), Akten(QStringLiteral("Alt.TIF"))},
      &code);
  ASSERT_EQ(code, 0);
  Tool({QStringLiteral("convert"), QStringLiteral("-size"), QStringLiteral("50x50"),
        QStringLiteral("xc:white"), QStringLiteral("xc:black"), QStringLiteral("-monochrome"),
        Akten(QStringLiteral("Mappe.TIF"))},
       &code);
  ASSERT_EQ(code, 0);
  ASSERT_TRUE(session.SelectSourceByName(QStringLiteral("Bildordner")));

  session.SetRescanTarget(Akten(QStringLiteral("Alt.TIF")));
  EXPECT_TRUE(session.Acquire(1));
  QString info = Info(Akten(QStringLiteral("Alt.TIF")));
  EXPECT_EQ(Directories(info), 1);
  EXPECT_TRUE(info.contains(QStringLiteral("Image Width: 400"))) << info.toStdString();
  EXPECT_TRUE(info.contains(QStringLiteral("Compression Scheme: LZW"))) << info.toStdString();
  EXPECT_TRUE(session.Intake().GetRescanTarget().isEmpty());

  session.SetRescanTarget(Akten(QStringLiteral("Mappe.TIF")));
  EXPECT_TRUE(session.Acquire(1));
  info = Info(Akten(QStringLiteral("Mappe.TIF")));
  ASSERT_EQ(Directories(info), 3) << info.toStdString();
  EXPECT_EQ(info.count(QStringLiteral("Image Width: 50")), 2);
  EXPECT_EQ(info.count(QStringLiteral("Image Width: 400")), 1);

  EXPECT_EQ(folder->GetDokumentendatei(), nullptr);
  EXPECT_EQ(folder->GetNaechsteId(), 0);
  EXPECT_TRUE(f.reports.empty()) << ReportTexts().join(u'\n').toStdString();
  EXPECT_TRUE(viewer->calls.contains(QStringLiteral("LoadHDIB")));
}

// A page that cannot be written is reported and leaves no document and no
// number behind.
TEST_F(ScanIntakeTest, AnUnwrittenPageFilesNoDocument) {
  MakePage(QStringLiteral("1.tif"), Bitonal());
  session.SetIntake(nullptr, viewer.get());
  session.Intake().SetStartEntry(folder);
  ASSERT_TRUE(session.SelectSourceByName(QStringLiteral("Bildordner")));
  EXPECT_TRUE(session.Acquire(-1));
  EXPECT_EQ(folder->GetDokumentendatei(), nullptr);
  EXPECT_EQ(folder->GetNaechsteId(), 0);
  ASSERT_EQ(f.reports.size(), 1u);
  EXPECT_TRUE(f.reports[0].message.contains(QStringLiteral("Bild0001.TIF")));
  EXPECT_EQ(viewer->GetShownFile(), QString());
}

// A page that the folder does not take says why: its folder may not be
// written by this user; nothing is left behind.
TEST_F(ScanIntakeTest, APageTheFolderRefusesSaysWhy) {
  MakePage(QStringLiteral("1.tif"), Bitonal());
  const QString akten = f.Path(QStringLiteral("Akten"));
  ASSERT_TRUE(QFile::setPermissions(akten, QFile::ReadOwner | QFile::ExeOwner));
  {
    test_support::TFileModesBind modes;
    ASSERT_TRUE(modes.Binds());
    ASSERT_TRUE(session.SelectSourceByName(QStringLiteral("Bildordner")));
    EXPECT_TRUE(session.Acquire(-1));
  }
  QFile::setPermissions(akten, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  EXPECT_EQ(folder->GetDokumentendatei(), nullptr);
  ASSERT_EQ(f.reports.size(), 1u) << ReportTexts().join(u'\n').toStdString();
  EXPECT_TRUE(f.reports[0].message.contains(QStringLiteral("Bild0001.TIF")));
  EXPECT_EQ(
      f.reports[0].description,
      QStringLiteral("In das Verzeichnis %1 darf dieser Benutzer nicht schreiben.").arg(akten));
  EXPECT_EQ(QDir(akten).entryList(QDir::Files | QDir::Hidden), QStringList());
}

// The cause of a page the library did not write, from what its folder
// tells.
TEST(ScanIntake, APageWriteFailureNamesItsCause) {
  const QString folder = QStringLiteral("/daten/Akten");
  const qint64 page = 4 * 1024 * 1024;
  const CPageFolderState roomy{true, qint64(1) << 40, false, true};
  const CPageFolderState full{true, 8192, false, true};
  const CPageFolderState readOnly{true, qint64(1) << 40, true, false};
  const CPageFolderState locked{true, qint64(1) << 40, false, false};
  const CPageFolderState unknown{};
  const struct {
    int result;
    CPageFolderState state;
    const char* cause;
  } cases[] = {
      {-22, roomy,
       "Der Datenträger des Verzeichnisses /daten/Akten ist voll (frei: 1073741824 KB, die Seite "
       "braucht bis zu 4096 KB)."},
      {-21, full,
       "Der Datenträger des Verzeichnisses /daten/Akten ist voll (frei: 8 KB, die Seite braucht "
       "bis zu 4096 KB)."},
      {-22, unknown,
       "Der Datenträger des Verzeichnisses /daten/Akten ist voll (frei: 0 KB, die Seite braucht "
       "bis zu 4096 KB)."},
      {0, full,
       "Der Datenträger des Verzeichnisses /daten/Akten ist voll (frei: 8 KB, die Seite braucht "
       "bis zu 4096 KB)."},
      {-22, readOnly, "Der Datenträger des Verzeichnisses /daten/Akten ist schreibgeschützt."},
      {-21, locked, "In das Verzeichnis /daten/Akten darf dieser Benutzer nicht schreiben."},
      {0, roomy, "Im Verzeichnis /daten/Akten lässt sich keine Datei anlegen."},
      {-23, roomy, "Die Datei im Verzeichnis /daten/Akten ist schreibgeschützt."},
      {-40, roomy, "Die Konvertierungsbibliothek meldet den Fehler -40."},
  };
  for (const auto& c : cases)
    EXPECT_EQ(PageWriteFailureCause(folder, c.result, page, c.state), QString::fromUtf8(c.cause))
        << c.result;
}

// What a folder tells: free space, and whether this user may write there.
TEST(ScanIntake, AFolderIsProbedForSpaceAndRights) {
  const QString folder = QDir::tempPath();
  const CPageFolderState here = ProbePageFolder(folder);
  EXPECT_TRUE(here.known);
  EXPECT_GT(here.freeBytes, 0);
  EXPECT_TRUE(here.writable);
  EXPECT_FALSE(ProbePageFolder(folder + QStringLiteral("/gibt-es-nicht")).known);
}

// A damaged page ends the scan with a message; the pages before it are
// kept.
TEST_F(ScanIntakeTest, ADamagedPageEndsTheScanWithAMessage) {
  MakePage(QStringLiteral("1.tif"), Bitonal());
  QFile bad(pages + QStringLiteral("/2.tif"));
  ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
  bad.write("II*\0broken", 10);
  bad.close();
  MakePage(QStringLiteral("3.tif"), Bitonal());
  ASSERT_TRUE(session.SelectSourceByName(QStringLiteral("Bildordner")));
  EXPECT_TRUE(session.Acquire(-1));
  EXPECT_EQ(FileNames(folder->GetDokumentendatei()), QStringList{"Bild0001.TIF"});
  ASSERT_EQ(f.reports.size(), 1u);
  EXPECT_EQ(f.reports[0].message, QStringLiteral("Der Scan wurde abgebrochen."));
  EXPECT_TRUE(f.reports[0].description.contains(QStringLiteral("2.tif")));
  EXPECT_FALSE(session.Twain().IsSourceOpen());
}

// The search results of a full-text search, recorded.
class CSearchResults : public ISearchResults {
 public:
  void AddSearchResult(const QString&, const QString&, CTreeEntry* entry) override {
    entries.push_back(entry);
  }
  std::vector<CTreeEntry*> entries;
};

// A letter scanned from the folder source is handed over by
// "Texterkennung vorbereiten" on a fresh install (no hand-over folder yet),
// read by the text recognition program, and the full-text search finds the
// document by its name, amount, date and words with umlauts.
TEST_F(ScanIntakeTest, AScannedLetterIsFoundByTheFullTextSearch) {
  const std::vector<std::string> lines = {"Sehr geehrte Frau Kowalczyk,",
                                          "Ihre Rechnung über 2.345,67 € vom",
                                          "17.12.2026 ist fällig. Mit Grüßen aus Köln"};
  const std::string font = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  std::vector<std::string> argv = {"-size", "2480x1300",  "xc:white", "-font", font,   "-density",
                                   "300",   "-pointsize", "12",       "-fill", "black"};
  for (size_t i = 0; i < lines.size(); ++i)
    argv.insert(argv.end(), {"-annotate", "+200+" + std::to_string(300 + 110 * i), lines[i]});
  argv.insert(argv.end(), {"-monochrome", "-units", "PixelsPerInch", "-density", "300", "-compress",
                           "Group4", (pages + QStringLiteral("/1.tif")).toStdString()});
  ASSERT_EQ(test_support::RunPeerTool("convert", "imagemagick", argv,
                                      f.temp.Q("convert.out").toStdString()),
            0);
  ASSERT_TRUE(session.SelectSourceByName(QStringLiteral("Bildordner")));
  ASSERT_TRUE(session.Acquire(-1));
  ASSERT_EQ(FileNames(folder->GetDokumentendatei()), QStringList{"Bild0001.TIF"});
  auto* letter = static_cast<CDokumentendatei*>(folder->GetDokumentendatei()->GetAt(0));

  g_Options.SetTexterkennungsVerzeichnis(f.temp.Q("daten_mero/texterkennung/"));
  SetRecognitionProgramFile(qEnvironmentVariable("MERO_TEXTERKENNUNG"));
  ASSERT_FALSE(RecognitionProgramFile().isEmpty()) << "MERO_TEXTERKENNUNG is not set";
  CProjekt* project = f.document.GetProjekt();
  const TRecognitionRunResult run = RunTextRecognition(*project, QStringLiteral("A_"));
  SetRecognitionProgramFile(QString());
  EXPECT_EQ(run.read, 1) << run.messages.join(u'\n').toStdString();
  EXPECT_EQ(run.copiedBack, 1);
  EXPECT_TRUE(QFileInfo::exists(Akten(QStringLiteral("Bild0001.TXT"))));
  for (const char* word :
       {"KOWALCZYK", "2.345,67", "€", "17.12.2026", "FÄLLIG", "GRÜSSEN", "KÖLN"}) {
    CSearchResults results;
    CSilentProgressPopup popup;
    CSearchRequest search;
    search.SetSearchKind(1);
    search.SetSearchText(QString::fromUtf8(word));
    search.SetPopup(&popup);
    search.SetResults(&results);
    RunDocumentPass(*project, search, popup);
    EXPECT_EQ(results.entries, std::vector<CTreeEntry*>{letter}) << word;
  }
}

// Without a scanner (no SANE device, no folder of pages) the scan says so.
TEST_F(ScanIntakeTest, WithoutAScannerTheScanSaysSo) {
  SetTwainFolderSourcePath((pages + QStringLiteral("/fehlt")).toStdString());
  EXPECT_FALSE(session.Acquire(-1));
  ASSERT_EQ(f.reports.size(), 1u);
  EXPECT_EQ(f.reports[0].message, QStringLiteral("Es ist kein Scanner angeschlossen."));
}

// Choosing the scanner lists the folder source and the SANE devices (the
// tests' configuration has SANE's test device only) with the chosen one
// selected: "Ok" takes the selected source, "Abbrechen" keeps the old one.
TEST_F(ScanIntakeTest, ChoosingTheScannerListsTheFolderSourceAndTheSaneDevices) {
  SetTwainSaneEnabled(true);
  // Answers the open dialog: selects the row of that name (when given)
  // and ends it with Ok or Abbrechen; the listed names and the selection
  // the dialog opened with.
  QStringList listed;
  QString selected;
  auto choose = [&](const QString& row, bool ok) {
    QTimer::singleShot(0, [&, row, ok] {
      auto* dialog = qobject_cast<CScanSourceDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Scanner auswählen"));
      // The sources are asked on a worker thread: the dialog is open and
      // answers while they are looked for.
      ASSERT_TRUE(dialog->WaitUntilListed(30000));
      QListWidget* list = dialog->GetList();
      listed.clear();
      for (int i = 0; i < list->count(); ++i) listed << list->item(i)->text();
      selected = dialog->GetSelectedName();
      if (!row.isEmpty()) {
        EXPECT_TRUE(dialog->SelectSource(row));
      }
      ok ? dialog->accept() : dialog->reject();
    });
    return session.SelectSource();
  };
  EXPECT_TRUE(choose(QStringLiteral("test:0"), true));
  // A device by its maker and model, with its name.
  EXPECT_EQ(listed, (QStringList{"Bildordner", "Noname frontend-tester (test:0)"}));
  EXPECT_EQ(session.GetSourceName(), QStringLiteral("test:0"));
  // Opened again, the chosen source is selected; cancelled, it stays.
  EXPECT_FALSE(choose(QStringLiteral("Bildordner"), false));
  EXPECT_EQ(selected, QStringLiteral("test:0"));
  EXPECT_EQ(session.GetSourceName(), QStringLiteral("test:0"));
  EXPECT_TRUE(choose(QStringLiteral("Bildordner"), true));
  EXPECT_EQ(session.GetSourceName(), QStringLiteral("Bildordner"));
  EXPECT_TRUE(f.reports.empty()) << ReportTexts().join(u'\n').toStdString();

  // Without the source manager there is nothing to choose, and no dialog.
  CScanSession closed;
  EXPECT_FALSE(closed.SelectSource());
  ASSERT_EQ(f.reports.size(), 1u);
  EXPECT_EQ(f.reports[0].message, QStringLiteral("Es ist kein Scanner angeschlossen."));
}

TEST(ScanIntake, CompressionFollowsTheTargetsExtension) {
  g_Options.SetSpeichernAls(1);
  g_Options.SetTifKompression(0);
  g_Options.SetJpgQualitatsstufe(80);
  g_Options.SetGraustufenTifKompression(6);
  g_Options.SetGraustufenJpgQualitatsstufe(75);
  g_Options.SetFarbeSpeichernAls(0);
  g_Options.SetFarbeTifKompression(9);
  g_Options.SetFarbeJpgQualitatsstufe(60);
  struct Case {
    const char* path;
    int depth;
    const char* compression;
  };
  for (const Case& c :
       {Case{"/a/Bild0001.TIF", 1, "g4"}, Case{"/a/b.tif", 8, "lzw16"}, Case{"/a/b.jpg", 8, "75"},
        Case{"/a/b.JPG", 24, "60"}, Case{"/a/b.TIF", 24, "lzw16"}, Case{"/a/b.PDF", 1, ""},
        Case{"/a/b.bmp", 24, ""}}) {
    EXPECT_EQ(GetCompressionForFile(QString::fromUtf8(c.path), c.depth),
              QString::fromUtf8(c.compression))
        << c.path;
  }
  g_Options.ResetDefaults();
}

TEST(ScanIntake, PageCodeTexts) {
  struct Case {
    const char* text;
    const char* code;
  };
  for (const Case& c : {Case{"1FB12", "Faltblatt 12"}, Case{"xIFB", "xFaltblatt "},
                        Case{"IMAGES 4", "IMAGES 4"}, Case{"Rechnung", ""}, Case{"", ""}})
    EXPECT_EQ(CleanPageCodeText(QString::fromUtf8(c.text)), QString::fromUtf8(c.code)) << c.text;
}

}  // namespace
