// The raster program as a user starts it: bin/zevraster as a whole process
// on the offscreen platform, in a home of its own, its windows driven
// through the driver library the test preloads into it (ZEVRASTER_DRIVE:
// one step a line, see program_driver_test_support.cpp). Each run ends by
// closing the main window, and the program must then end by itself.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QTextStream>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/win/process.h"
#include "platform/win/tool_test_support.h"

namespace zevraster_main_test {

namespace fs = std::filesystem;

// Sets an environment variable for the children started in its scope.
class TScopedEnv {
 public:
  TScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old, had_ = true;
    setenv(name, value.c_str(), 1);
  }
  ~TScopedEnv() {
    if (had_)
      setenv(name_, old_.c_str(), 1);
    else
      unsetenv(name_);
  }
  TScopedEnv(const TScopedEnv&) = delete;
  TScopedEnv& operator=(const TScopedEnv&) = delete;

 private:
  const char* name_;
  std::string old_;
  bool had_ = false;
};

// A bilevel G4 page, width x height at 200 dpi, black left of blackUntil.
void WritePage(const std::string& path, uint32_t width, uint32_t height, uint32_t blackUntil) {
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  ASSERT_NE(tif, nullptr) << path;
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, height);
  TIFFSetField(tif, TIFFTAG_XRESOLUTION, 200.0);
  TIFFSetField(tif, TIFFTAG_YRESOLUTION, 200.0);
  TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
  std::vector<uint8_t> row((width + 7) / 8, 0);
  for (uint32_t x = 0; x < blackUntil; ++x) row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
  for (uint32_t y = 0; y < height; ++y) ASSERT_EQ(TIFFWriteScanline(tif, row.data(), y, 0), 1);
  TIFFClose(tif);
}

// The share of ink in a row of a bilevel TIFF page (0 to 1).
double InkOfRow(const std::string& path, uint32_t y) {
  TIFF* tif = TIFFOpen(path.c_str(), "r");
  if (!tif) return -1;
  uint32_t width = 0;
  uint16_t photometric = PHOTOMETRIC_MINISWHITE;
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
  std::vector<uint8_t> row(static_cast<size_t>(TIFFScanlineSize(tif)));
  double ink = -1;
  // G4 rows are read in order up to the one asked for.
  for (uint32_t i = 0; i <= y; ++i) {
    if (TIFFReadScanline(tif, row.data(), i, 0) != 1) {
      TIFFClose(tif);
      return -1;
    }
  }
  uint32_t set = 0;
  for (uint32_t x = 0; x < width; ++x) set += (row[x / 8] >> (7 - x % 8)) & 1;
  const uint32_t black = photometric == PHOTOMETRIC_MINISWHITE ? set : width - set;
  ink = width ? static_cast<double>(black) / width : -1;
  TIFFClose(tif);
  return ink;
}

QString ReadText(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

class RasterProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(home.isValid());
    work = home.path().toStdString() + "/Plaene";
    fs::create_directories(work);
    // The program keeps its settings beside itself when it closes: the
    // build's file is put back as it was, so that no run reaches another.
    if (const char* program = std::getenv("MERO_RASTER_PROGRAM")) {
      settings = fs::path(program).parent_path() / "zev.cfg";
      std::error_code ec;
      had_settings = fs::exists(settings, ec);
      if (had_settings) fs::copy_file(settings, home.path().toStdString() + "/zev.cfg.kept", ec);
    }
  }
  void TearDown() override {
    if (settings.empty()) return;
    std::error_code ec;
    if (had_settings)
      fs::copy_file(home.path().toStdString() + "/zev.cfg.kept", settings,
                    fs::copy_options::overwrite_existing, ec);
    else
      fs::remove(settings, ec);
  }

  // Runs the program on the files with the steps; its exit code, and the
  // driver's log in *log.
  int RunProgram(const std::vector<std::string>& files, const QStringList& steps,
                 QString* log = nullptr) {
    const char* program = std::getenv("MERO_RASTER_PROGRAM");
    const char* driver = std::getenv("MERO_RASTER_DRIVER");
    if (!program || !driver) {
      ADD_FAILURE() << "MERO_RASTER_PROGRAM and MERO_RASTER_DRIVER are not set";
      return -1;
    }
    const QString base = home.path();
    const QString script = base + QStringLiteral("/steps.txt");
    const QString driveLog = base + QStringLiteral("/driver.log");
    {
      QFile file(script);
      if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return -1;
      file.write(steps.join(QLatin1Char('\n')).toUtf8());
    }
    QFile::remove(driveLog);
    const std::string h = base.toStdString();
    std::string asan = std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "";
    // The driver comes before the sanitizer's run time in the list of
    // libraries the program starts with.
    asan += std::string(asan.empty() ? "" : ":") + "verify_asan_link_order=0";
    TScopedEnv e1("HOME", h), e2("XDG_CONFIG_HOME", h + "/.config"),
        e3("XDG_DATA_HOME", h + "/.local/share"), e4("XDG_CACHE_HOME", h + "/.cache"),
        e5("QT_QPA_PLATFORM", "offscreen"), e6("ZEVRASTER_DRIVE", script.toStdString()),
        e7("ZEVRASTER_DRIVE_LOG", driveLog.toStdString()), e8("ASAN_OPTIONS", asan),
        e9("LD_PRELOAD", driver);
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), files.begin(), files.end());
    DWORD code = 0;
    std::string why;
    if (!RunProgramAndWait(argv, {}, &code, &why)) {
      ADD_FAILURE() << "cannot start " << program << ": " << why;
      return -1;
    }
    if (log) *log = ReadText(driveLog);
    return static_cast<int>(code);
  }

  std::set<std::string> FilesOfWork() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(work))
      names.insert(entry.path().filename().string());
    return names;
  }

  QTemporaryDir home;
  std::string work;
  fs::path settings;
  bool had_settings = false;
};

// It starts maximised with its menus, tool bar and status bar, opens the
// TIFF of its command line, turns it to the right, saves it through
// "&Export Raster...", and ends when its main window closes, leaving only
// the two pages behind.
TEST_F(RasterProgramTest, OpensTurnsAndSavesTheFileOfItsCommandLine) {
  const std::string page = work + "/plan.tif";
  WritePage(page, 240, 120, 60);
  const std::string turned = work + "/gedreht.tif";
  const QString start = home.path() + QStringLiteral("/start.txt");
  QString log;
  const int code = RunProgram(
      {work + "/plan"},  // without an extension: the TIFF
      {QStringLiteral("wait Form1"), QStringLiteral("waiteditor plan.tif"),
       QStringLiteral("wait Panel2"), QStringLiteral("waittitle QK Palmet"),
       QStringLiteral("report ") + start, QStringLiteral("click N90Gradrechts1"),
       QStringLiteral("click Export1"), QStringLiteral("file ") + QString::fromStdString(turned),
       QStringLiteral("close Form1")},
      &log);
  EXPECT_EQ(code, 0) << log.toStdString();
  const QStringList report = ReadText(start).split(QLatin1Char('\n'));
  EXPECT_EQ(report.filter(QStringLiteral("window Form1 ")).size(), 1);
  EXPECT_TRUE(report.filter(QStringLiteral("window Form1 "))
                  .value(0)
                  .endsWith(QStringLiteral(" maximised QK Palmet")))
      << report.join(QLatin1Char('\n')).toStdString();
  for (const char* menu : {"&Datei", "&Bearbeiten", "&Raster", "&Ansicht", "&Vektor", "&Zeichnen",
                           "&Optionen", "&Fenster", "&Hilfe"})
    EXPECT_TRUE(report.contains(QStringLiteral("menu Form1 ") + QString::fromUtf8(menu))) << menu;
  for (const char* button : {"SB_Preview1", "SB_Import1", "SB_ZoomPlus1", "SB_ZoomXY1",
                             "SB_Radier1", "SB_StiftfarbeWeiss1"})
    EXPECT_TRUE(report.filter(QStringLiteral("button ") + QLatin1String(button) + u' ').size() == 1)
        << button;
  // The marker and the black pen are pressed at the start.
  EXPECT_TRUE(report.contains(QStringLiteral("button SB_Markierer1 1")));
  EXPECT_TRUE(report.contains(QStringLiteral("button SB_StiftfarbeSchwarz1 1")));
  EXPECT_EQ(report.filter(QStringLiteral("editor ")).size(), 1);
  EXPECT_FALSE(report.filter(QStringLiteral("plan.tif")).isEmpty());

  // The saved page is the turned one: 120 wide, 240 high, the black band
  // at its top.
  std::string info;
  ASSERT_EQ(test_support::RunPeerTool("tiffinfo", "libtiff-tools", {turned},
                                      home.path().toStdString() + "/tiffinfo.txt"),
            0);
  info = ReadText(home.path() + QStringLiteral("/tiffinfo.txt")).toStdString();
  EXPECT_NE(info.find("Image Width: 120 Image Length: 240"), std::string::npos) << info;
  EXPECT_GT(InkOfRow(turned, 10), 0.99);
  EXPECT_LT(InkOfRow(turned, 200), 0.01);
  EXPECT_EQ(FilesOfWork(), (std::set<std::string>{"plan.tif", "gedreht.tif"}));
}

// The tool bar's and menus' forms: the file browser on the folder of the
// opened file lists its pages, the overview window comes with the start
// (the settings' default), switches to the magnifier and back, and the
// digitiser opens on the editor; closing the main window ends the program
// with them all.
TEST_F(RasterProgramTest, ReachesTheBrowserTheOverviewAndTheDigitiser) {
  WritePage(work + "/a.tif", 200, 100, 20);
  WritePage(work + "/b.tif", 100, 200, 20);
  const QString browser = home.path() + QStringLiteral("/browser.txt");
  const QString modes = home.path() + QStringLiteral("/modes.txt");
  const QString digitiser = home.path() + QStringLiteral("/digitiser.txt");
  QString log;
  const int code =
      RunProgram({work + "/a.tif"},
                 {QStringLiteral("wait Form1"), QStringLiteral("waiteditor a.tif"),
                  QStringLiteral("wait Uebersicht1"), QStringLiteral("click SB_Preview1"),
                  QStringLiteral("wait PrevForm"), QStringLiteral("report ") + browser,
                  QStringLiteral("click SB_Preview1"), QStringLiteral("click Uebersicht1"),
                  QStringLiteral("wait MainMenu2"), QStringLiteral("click Lupe1"),
                  QStringLiteral("wait MainMenu3"), QStringLiteral("report ") + modes,
                  QStringLiteral("click Uebersicht1"), QStringLiteral("wait MainMenu2"),
                  QStringLiteral("click Digitalisieren1"), QStringLiteral("report ") + digitiser,
                  QStringLiteral("close Form1")},
                 &log);
  EXPECT_EQ(code, 0) << log.toStdString();
  const QString listed = ReadText(browser);
  EXPECT_TRUE(listed.contains(QStringLiteral("window PrevForm"))) << listed.toStdString();
  EXPECT_TRUE(listed.contains(QStringLiteral("a.tif"))) << listed.toStdString();
  EXPECT_TRUE(listed.contains(QStringLiteral("b.tif"))) << listed.toStdString();
  // In magnifier mode the overview window's menu has no "&Neu zeichnen".
  const QString magnifier = ReadText(modes);
  EXPECT_TRUE(magnifier.contains(QStringLiteral("&Lupe"))) << magnifier.toStdString();
  EXPECT_FALSE(magnifier.contains(QStringLiteral("&Neu zeichnen"))) << magnifier.toStdString();
  const QString shown = ReadText(digitiser);
  // The digitiser's window beside the main window and the overview.
  EXPECT_TRUE(shown.contains(QStringLiteral(" normal Digitalisieren\n"))) << shown.toStdString();
  EXPECT_EQ(FilesOfWork(), (std::set<std::string>{"a.tif", "b.tif"}));
}

// "B&atch..." with a saved batch of two steps over a folder of TIFF pages:
// each page is written as TIFF and as PDF into the destination folder, and
// the run's log counts no error.
TEST_F(RasterProgramTest, RunsATwoStepBatchIntoTiffAndPdf) {
  const std::string source = work + "/Eingang";
  const std::string target = work + "/Ausgang";
  fs::create_directories(source);
  fs::create_directories(target);
  WritePage(source + "/a.tif", 200, 100, 20);
  WritePage(source + "/b.tif", 100, 160, 50);
  const QString batch = home.path() + QStringLiteral("/zwei.txt");
  {
    QFile file(batch);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("Datei konvertieren\r\nDatei als PDF speichern\r\n");
  }
  QString log;
  const int code = RunProgram(
      {},
      {QStringLiteral("wait Form1"), QStringLiteral("click Batch1"), QStringLiteral("wait ctl_131"),
       QStringLiteral("click ctl_131"), QStringLiteral("file ") + batch,
       QStringLiteral("set ctl_121 ") + QString::fromStdString(target),
       QStringLiteral("set ctl_111 ") + QString::fromStdString(source),
       // Return takes the folder's pages into the list and starts the run.
       QStringLiteral("enter ctl_111"), QStringLiteral("answer Nein|No"),
       QStringLiteral("close Form1")},
      &log);
  EXPECT_EQ(code, 0) << log.toStdString();
  const std::string out = home.path().toStdString() + "/tool.txt";
  const struct {
    const char* name;
    const char* size;
  } pages[] = {{"a", "Image Width: 200 Image Length: 100"},
               {"b", "Image Width: 100 Image Length: 160"}};
  for (const auto& p : pages) {
    const std::string tif = target + "/" + p.name + ".tif";
    ASSERT_EQ(test_support::RunPeerTool("tiffinfo", "libtiff-tools", {tif}, out), 0)
        << ReadText(QString::fromStdString(out)).toStdString();
    EXPECT_NE(ReadText(QString::fromStdString(out)).toStdString().find(p.size), std::string::npos)
        << p.name;
    const std::string pdf = target + "/" + p.name + ".pdf";
    EXPECT_EQ(test_support::RunPeerTool("qpdf", "qpdf", {"--check", pdf}, out), 0)
        << ReadText(QString::fromStdString(out)).toStdString();
  }
  const QString runLog = ReadText(QString::fromStdString(target + "/zevbatch.log"));
  EXPECT_TRUE(runLog.contains(QStringLiteral("Batch Errors: 0"))) << runLog.toStdString();
}

// The indexing: "Indexing..." takes a definition of its own, and "Ordner
// indizieren..." opens the indexing form on a folder of pages with the
// definition's fields, one of them served by a reference table.
TEST_F(RasterProgramTest, OpensTheIndexingFormWithADefinitionAndAReferenceTable) {
  const std::string pages = work + "/Scans";
  fs::create_directories(pages);
  WritePage(pages + "/0815.tif", 200, 100, 20);
  const QString definition = home.path() + QStringLiteral("/def/zevind_d.txt");
  QDir().mkpath(home.path() + QStringLiteral("/def"));
  {
    QFile file(definition);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("Datei\tNr\tKunde\r\nfilename\tincr\tref101\"kunden.txt\"\r\n");
    QFile table(home.path() + QStringLiteral("/def/kunden.txt"));
    ASSERT_TRUE(table.open(QIODevice::WriteOnly));
    table.write("Meier\tBerlin\r\nHuber\tBonn\r\n");
  }
  const QString shown = home.path() + QStringLiteral("/indexing.txt");
  QString log;
  const int code =
      RunProgram({},
                 {QStringLiteral("wait Form1"), QStringLiteral("click Indexing1"),
                  QStringLiteral("wait ctl_111"), QStringLiteral("set ctl_111 ") + definition,
                  QStringLiteral("click ctl_1"), QStringLiteral("click IndexingForm1"),
                  QStringLiteral("file ") + QString::fromStdString(pages),
                  QStringLiteral("wait Dlg_ComboEdit"), QStringLiteral("report ") + shown,
                  QStringLiteral("close Dlg_ComboEdit"), QStringLiteral("close Form1")},
                 &log);
  EXPECT_EQ(code, 0) << log.toStdString();
  const QString report = ReadText(shown);
  EXPECT_TRUE(report.contains(QStringLiteral("window Dlg_ComboEdit"))) << report.toStdString();
  for (const char* label : {"Datei", "Nr", "Kunde"})
    EXPECT_TRUE(report.contains(QLatin1Char(' ') + QLatin1String(label) + QLatin1Char('\n')))
        << label << "\n"
        << report.toStdString();
  EXPECT_TRUE(report.contains(QStringLiteral("0815.tif"))) << report.toStdString();
}

}  // namespace zevraster_main_test
