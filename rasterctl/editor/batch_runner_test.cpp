// The batch runners: job properties, the overwrite warning, the names of
// combined and sorted outputs (read back by tiffinfo and qpdf), the log,
// outputs that exist already, a failed page, renaming, the indexing batch
// with its tables and text search, and the log handed to the desktop.
#include "rasterctl/editor/batch_runner.h"

#include <tiffio.h>

#include <QCoreApplication>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/ui/prompt.h"
#include "platform/win/codepage.h"
#include "platform/win/common_test_support.h"
#include "platform/win/fax_page_test_support.h"
#include "platform/win/numeric_locale_test_support.h"
#include "platform/win/process.h"
#include "platform/win/tool_test_support.h"
#include "rasterctl/core/raster_status.h"
#include "rasterctl/core/raster_types.h"
#include "rasterctl/editor/batch_log.h"
#include "rasterctl/editor/digitiser_commands.h"
#include "rasterctl/editor/editor_test_support.h"
#include "rasterctl/editor/library_startup.h"
#include "rasterctl/editor/progress_callback.h"
#include "rasterctl/raster/in_memory_raster.h"
#include "rasterctl/recognition/connected_components.h"
#include "rasterctl/recognition/recognition_services.h"
#include "rasterctl/vector/vector_state.h"
#include "rasterctl/writers/raster_saving.h"

namespace {

namespace fs = std::filesystem;
using test_support::ReadText;
using test_support::RunPeerTool;

// Each test gets its own temporary folder with "src" and "dst" inside, so outputs of one test
// never meet those of another. The engine behind RasterEngine() is shared, which is why SetUp puts
// its settings back. A test writes its source pages, builds a job, calls Run, and then judges the
// log, the error count and the files.
class BatchRunnerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::EnsureGuiApplication();
    ASSERT_TRUE(folder.IsValid());
    fs::create_directories(Src());
    fs::create_directories(Dst());
    RasterEngine().RasterSettings.MaxColorMB = 128;
    RasterEngine().LastMessageText.clear();
    // Recognition as the library's start-up installs it (the vectorising
    // steps), whichever tests ran before.
    StartRecognition(RasterEngine());
    SetRecognitionServices(RasterEngine(), nullptr);
    InstallRecognitionForEditors();
  }
  // Without a name this is the folder itself. A name may hold a subfolder, as in "sub/scan1.tif",
  // but nothing is created here, so the test has to make the subfolder first.
  std::string Src(const std::string& name = {}) const {
    return name.empty() ? folder.File("src") : folder.File("src/" + name);
  }
  std::string Dst(const std::string& name = {}) const {
    return name.empty() ? folder.File("dst") : folder.File("dst/" + name);
  }
  // A bilevel page (or a colour one) as a TIFF file.
  void Page(const std::string& file, int32_t bits = 1) {
    // Compression 4 (G4) codes bilevel rows only, so a colour page is saved with 5 (LZW) instead.
    // Both kinds of page have 200 dpi, the value the indexing test later expects in its tables.
    std::unique_ptr<TCRaster> r = bits == 1
                                      ? editor_test::MakePage(200, 150, 200)
                                      : TCRaster::CreateBlank(RasterEngine(), 60, 40, 24, 200, 90);
    // An ASSERT in a helper leaves only the helper. The calling test goes on without its page and
    // then fails at its own expectations.
    ASSERT_EQ(SaveAs(*r, file, kSignatureTiff, bits == 1 ? 4 : 5, nullptr, nullptr), 1);
  }
  // SourceFiles and DestFiles stay empty here. The runner then gathers the files from the source
  // folder itself; a test that needs a certain order or an entry without a file fills both lists.
  TBatchJobSpec Job(std::vector<std::string> steps, int32_t format = 0) {
    TBatchJobSpec job;
    job.SourceFolder = Src();
    job.DestFolder = Dst();
    job.Steps = std::move(steps);
    job.OutputFormat = format;
    return job;
  }
  // The scripted prompt answers for the user only while this call lasts, and AskToOpenLog is off
  // so that the end of the run adds no question. The return value is 0 when the user declines to
  // start and 1 when the run took place, even with failed files; those are counted in errors,
  // which each call sets anew.
  int32_t Run(const TBatchJobSpec& job) {
    ui::CPromptScope scope(prompt);
    TBatchRunner runner(RasterEngine());
    runner.AskToOpenLog = false;
    const int32_t result = runner.Run(job);
    errors = runner.ErrorCount();
    return result;
  }
  // This reads the log under its usual name only. A run that had to choose another name must be
  // read through the runner's LogPath().
  std::string Log() { return ReadText(Dst(kBatchLogName)); }
  // The number of pages tiffinfo finds, -1 when it refuses the file.
  int TiffPages(const std::string& file) {
    const std::string out = folder.File("tiffinfo.txt");
    if (RunPeerTool("tiffinfo", {file}, out) != 0) return -1;
    const std::string text = ReadText(out);
    int n = 0;
    // tiffinfo prints this phrase once for each directory, and each page is one directory. The
    // step by one after a hit keeps find from returning the same place again.
    for (size_t at = 0; (at = text.find("TIFF Directory at offset", at)) != std::string::npos; ++at)
      ++n;
    return n;
  }
  // The exit status is not looked at, so a refused file yields whatever tiffinfo printed. The
  // output file is the same one TiffPages uses, and each call replaces it.
  std::string TiffInfo(const std::string& file) {
    const std::string out = folder.File("tiffinfo.txt");
    RunPeerTool("tiffinfo", {file}, out);
    return ReadText(out);
  }

  test_support::CTempFolder folder;
  // Answers are queued before Run, and the questions asked can be read afterwards. The object
  // lives as long as the test, so a second Run in the same test adds to the same list.
  ui::CScriptedPrompt prompt;
  int32_t errors = 0;
};

TEST(BatchJob, PropertiesFollowTheSteps) {
  TBatchJobSpec job;
  job.Steps = {"Umbenennen"};
  EXPECT_TRUE(BatchJobProperties(job).RenameOnly);
  EXPECT_FALSE(BatchJobProperties(job).PerFileOutput);
  // The same step list stops being a pure rename job once subfolders are included. The run then
  // takes the ordinary path of loading each file, which RenameStepWithSubfoldersOnlyLoadsAndLogs
  // follows to its end.
  job.IncludeSubfolders = true;
  EXPECT_FALSE(BatchJobProperties(job).RenameOnly);

  job.Steps = {"Sortieren in TIFF Multi Page"};
  TBatchJobProperties p = BatchJobProperties(job);
  EXPECT_TRUE(p.TiffMultiPage && p.TiffSorting);
  // Sorting is not among the steps without a per-file output.
  EXPECT_TRUE(p.PerFileOutput);

  // Two steps without a per-file output together still give none, while each sets its own flag.
  job.Steps = {"Konvertieren in PDF Multi Page", "Raumpolygone DXF"};
  p = BatchJobProperties(job);
  EXPECT_TRUE(p.PdfMultiPage && p.DxfOutput);
  EXPECT_FALSE(p.PerFileOutput || p.TiffMultiPage || p.XlsOutput);

  EXPECT_STREQ(BatchOutputExtension(5), ".bmp");
  EXPECT_STREQ(BatchOutputExtension(2), ".tif");
  // The argument is the job's output format and the result a TIFF compression tag: 4 is CCITT G4,
  // 5 is LZW and 32773 is PackBits. Format 0 is what Job() uses by default, so most runs here
  // write G4.
  EXPECT_EQ(BatchTiffCompression(0), 4);
  EXPECT_EQ(BatchTiffCompression(3), 5);
  EXPECT_EQ(BatchTiffCompression(7), 32773);
}

// Pages may skip loading only if no step needs their pixels. Combining into PDF as the sole step
// qualifies; a second step such as the DXF one needs the raster, and the combined TIFF does not
// qualify either.
TEST(BatchJob, OnlyTheCombinedPdfTakesStoredPagesUnloaded) {
  TBatchJobSpec job;
  job.Steps = {"Konvertieren in PDF Multi Page"};
  EXPECT_TRUE(BatchPdfPagesOnly(job, BatchJobProperties(job)));
  job.Steps = {"Konvertieren in PDF Multi Page", "Raumpolygone DXF"};
  EXPECT_FALSE(BatchPdfPagesOnly(job, BatchJobProperties(job)));
  job.Steps = {"Konvertieren in TIFF Multi Page"};
  EXPECT_FALSE(BatchPdfPagesOnly(job, BatchJobProperties(job)));
}

TEST(BatchJob, FloorPlanRastersBringTheirDrawing) {
  // The ending "_FM.tif" is exchanged for ".dxf". A name without the ending has no companion, and
  // neither has one that consists of nothing but the ending.
  EXPECT_EQ(BatchCompanionDxf("/a/plan_FM.tif"), "/a/plan.dxf");
  EXPECT_EQ(BatchCompanionDxf("/a/plan.tif"), "");
  EXPECT_EQ(BatchCompanionDxf("_FM.tif"), "");
}

// The warning depends on three things together: equal folders, no prefix, and an output type with
// the sources' extension. The first half changes one of them at a time; the second runs the job
// with all three met and the question answered with No.
TEST_F(BatchRunnerTest, EqualFoldersAskBeforeSourcesAreOverwritten) {
  TBatchJobSpec job = Job({"Invertieren"});
  job.DestFolder = Src();
  EXPECT_TRUE(BatchOverwritesSources(job));
  job.DestFolder = folder.File("SRC").substr(0, folder.File("SRC").size());
  EXPECT_TRUE(BatchOverwritesSources(job));  // the folders compared without regard to case
  job.DestFolder = Src();
  job.Prefix = "A";
  EXPECT_FALSE(BatchOverwritesSources(job));
  job.Prefix.clear();
  job.OutputFormat = 5;  // BMP from TIF sources
  EXPECT_FALSE(BatchOverwritesSources(job));

  Page(Src("p.tif"));
  const std::string before = ReadText(Src("p.tif"));
  // Format 0 writes TIFF again, so with the prefix already cleared the output would land on p.tif
  // itself and the question must come.
  job.OutputFormat = 0;
  prompt.AnswerMessage(ui::IDNO);
  EXPECT_EQ(Run(job), 0);
  ASSERT_EQ(prompt.Questions().size(), 1u);
  EXPECT_TRUE(prompt.Questions()[0].text.startsWith(QString::fromUtf8("Quell- und Zielordner")));
  EXPECT_EQ(ReadText(Src("p.tif")), before);
  // The destination is the source folder here, so a log would have appeared there. A declined run
  // must stop before the log is created.
  EXPECT_FALSE(fs::exists(Src(kBatchLogName)));
}

TEST_F(BatchRunnerTest, CombinedOutputsTakeAFreeName) {
  // A taken name grows by one "0" at a time until it is free: A.tif, A0.tif, A00.tif. The files
  // made here hold only "x", since their existence is all that counts. Without a prefix the name
  // starts from "Batch".
  TBatchJobSpec job = Job({});
  job.Prefix = "A";
  EXPECT_EQ(BatchOutputName(job, ".tif"), Dst("A.tif"));
  std::ofstream(Dst("A.tif")) << "x";
  EXPECT_EQ(BatchOutputName(job, ".tif"), Dst("A0.tif"));
  std::ofstream(Dst("A0.tif")) << "x";
  EXPECT_EQ(BatchOutputName(job, ".tif"), Dst("A00.tif"));
  job.Prefix.clear();
  EXPECT_EQ(BatchOutputName(job, ".pdf"), Dst("Batch.pdf"));
}

TEST_F(BatchRunnerTest, SortingWritesOneTiffPerNameStem) {
  // The stem is the name without its "_1" or "_2" ending, so plan_1 and plan_2 share plan.tif with
  // two pages, while haus_1 gets haus.tif to itself.
  for (const char* name : {"plan_1", "plan_2", "haus_1"}) Page(Src(std::string(name) + ".tif"));
  TBatchJobSpec job = Job({"Sortieren in TIFF Multi Page"});
  // The list order of the dialog.
  for (const char* name : {"plan_1", "plan_2", "haus_1"}) {
    // The two lists belong together by index: entry i of DestFiles is the target of entry i of
    // SourceFiles. Targets are given without an extension, as the output step adds it.
    job.SourceFiles.push_back(Src(std::string(name) + ".tif"));
    job.DestFiles.push_back(Dst(name));
  }
  ASSERT_EQ(Run(job), 1);
  EXPECT_EQ(errors, 0) << Log();
  EXPECT_EQ(SortedTiffName(Dst("plan_2")), Dst("plan.tif"));
  EXPECT_EQ(TiffPages(Dst("plan.tif")), 2);
  EXPECT_EQ(TiffPages(Dst("haus.tif")), 1);
  EXPECT_NE(
      Log().find("plan_2.tif*OK\r\n\tSortieren in TIFF Multi Page*OK\r\n\tSpeichern plan.tif*OK"),
      std::string::npos)
      << Log();
}

TEST_F(BatchRunnerTest, LogRecordsFilesStepsOutputsAndErrors) {
  Page(Src("a.tif"));
  Page(Src("b.tif"));
  // Step names are UTF-8 in the job but Windows-1252 in the log, hence the single byte \xF6 for
  // the umlaut in the expectation below.
  TBatchJobSpec job = Job({"Invertieren", "Löschen", "Vektorisieren", "Datei konvertieren"});
  BuildBatchFileLists(job);
  ASSERT_EQ(job.SourceFiles.size(), 2u);
  // The list builder takes up only files it finds, so the missing one is added by hand, with its
  // target at the same index. It fails on loading and must not disturb the two files before it.
  job.SourceFiles.push_back(Src("gone.tif"));
  job.DestFiles.push_back(Dst("gone"));
  ASSERT_EQ(Run(job), 1);
  const std::string log = Log();
  // rfind with position 0 can match only at the very start, so this tests that the log begins with
  // the two folder lines.
  EXPECT_EQ(log.rfind("Source: " + Src() + "\r\nDest: " + Dst() + "\r\n", 0), 0u) << log;
  EXPECT_NE(log.find("a.tif*OK\r\n\tInvertieren*OK\r\n\tL\xF6schen*OK\r\n"), std::string::npos)
      << log;
  // The vectorising step and its drawing beside the page.
  EXPECT_NE(log.find("\tVektorisieren*OK\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("\tSpeichern a.tif*OK\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("\tSpeichern a.dxf*OK\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("gone.tif*Error*"), std::string::npos);
  // The missing file.
  EXPECT_EQ(errors, 1);
  // "Batch Errors: 1" has 15 characters and the line end two more, which makes 17. Comparing
  // exactly the last 17 shows that the total is the final line of the log.
  EXPECT_TRUE(log.size() > 16 && log.substr(log.size() - 17) == "Batch Errors: 1\r\n") << log;
  EXPECT_EQ(TiffPages(Dst("a.tif")), 1);
  // "Löschen" left a white page: ImageMagick finds its mean at white.
  const std::string mean = folder.File("mean.txt");
  ASSERT_EQ(RunPeerTool("convert", {Dst("a.tif"), "-format", "%[fx:mean]", "info:"}, mean), 0);
  EXPECT_EQ(ReadText(mean), "1");
}

TEST_F(BatchRunnerTest, APlantedLinkAtTheLogsNameIsNeverWrittenThrough) {
  // A second user's link at the log's name, pointing at a file of ours.
  const std::string victim = folder.File("privat.txt");
  std::ofstream(victim) << "geheim";
  fs::create_symlink(victim, Dst(kBatchLogName));
  Page(Src("a.tif"));
  TBatchJobSpec job = Job({"Invertieren"});
  // The runner is built here rather than through Run() because its LogPath() is needed after the
  // run; Run() keeps only the error count.
  TBatchRunner runner(RasterEngine());
  runner.AskToOpenLog = false;
  {
    ui::CPromptScope scope(prompt);
    ASSERT_EQ(runner.Run(job), 1);
  }
  EXPECT_EQ(ReadText(victim), "geheim");
  // The link must remain as it was, neither followed nor replaced. The log moves to a numbered
  // name beside it instead, and the runner reports that name.
  EXPECT_TRUE(fs::is_symlink(Dst(kBatchLogName)));
  EXPECT_EQ(runner.LogPath(), Dst("zevbatch.1.log"));
  const std::string log = ReadText(runner.LogPath());
  EXPECT_EQ(log.rfind("Source: " + Src() + "\r\n", 0), 0u) << log;
  EXPECT_NE(log.find("Batch Errors: 0\r\n"), std::string::npos) << log;

  // A log of our own from an earlier run is replaced under its name.
  fs::remove(Dst(kBatchLogName));
  std::ofstream(Dst(kBatchLogName)) << "alt";
  ASSERT_EQ(Run(job), 1);
  EXPECT_EQ(Log().rfind("Source: ", 0), 0u);
  EXPECT_EQ(Log().find("alt"), std::string::npos);
}

TEST_F(BatchRunnerTest, ColourPagesAreWrittenWithPackBitsForG4) {
  Page(Src("c.tif"), 24);
  // Format 0 asks for G4, which cannot hold 24-bit pixels. The writer falls back to PackBits, and
  // the page counts as written without an error.
  ASSERT_EQ(Run(Job({"Datei konvertieren"}, 0)), 1);
  EXPECT_EQ(errors, 0) << Log();
  EXPECT_NE(TiffInfo(Dst("c.tif")).find("PackBits"), std::string::npos) << TiffInfo(Dst("c.tif"));
}

TEST_F(BatchRunnerTest, ExistingOutputsStayUnlessTheJobAllowsReplacing) {
  Page(Src("a.tif"));
  std::ofstream(Dst("a.tif")) << "earlier output";
  TBatchJobSpec job = Job({"Datei konvertieren"});
  // The run itself still returns 1. A blocked output shows only in the error count and in the log
  // line of the file concerned.
  ASSERT_EQ(Run(job), 1);
  EXPECT_EQ(errors, 1);
  EXPECT_EQ(ReadText(Dst("a.tif")), "earlier output");
  EXPECT_NE(Log().find("\tSpeichern a.tif*Error*"), std::string::npos) << Log();

  job.OverwriteExisting = true;
  ASSERT_EQ(Run(job), 1);
  EXPECT_EQ(errors, 0);
  EXPECT_EQ(TiffPages(Dst("a.tif")), 1);
}

TEST_F(BatchRunnerTest, MultiPagePdfHoldsEveryPage) {
  Page(Src("a.tif"));
  Page(Src("b.tif"), 24);
  TBatchJobSpec job = Job({"Konvertieren in PDF Multi Page"});
  job.Prefix = "Mappe";
  ASSERT_EQ(Run(job), 1);
  EXPECT_EQ(errors, 0) << Log();
  // qpdf checks the structure of the document and pdfimages its content; both write into the same
  // file, one after the other.
  const std::string out = folder.File("q.txt");
  ASSERT_EQ(RunPeerTool("qpdf", {"--check", Dst("Mappe.pdf")}, out), 0) << ReadText(out);
  ASSERT_EQ(RunPeerTool("pdfimages", {"-list", Dst("Mappe.pdf")}, out), 0);
  std::istringstream in(ReadText(out));
  int rows = 0;
  for (std::string line; std::getline(in, line);) ++rows;
  // pdfimages -list prints two header lines before its table, so four lines mean two images, one
  // for each page.
  EXPECT_EQ(rows - 2, 2) << ReadText(out);
  EXPECT_FALSE(fs::exists(Dst("Mappe.tif")));
}

// A bilevel page as libtiff writes it, one G4 strip of 300 x 200 pixels
// with a black block; its strip's bytes.
std::vector<uint8_t> WriteG4Page(const std::string& file, uint16_t photometric) {
  // An empty result means that the file could not be written or its strip not read back, so
  // callers must test for it before they use the bytes.
  TIFF* tif = TIFFOpen(file.c_str(), "w");
  if (!tif) return {};
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, 300);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 200);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, photometric);
  // The strip height equals the page height of 200 rows, so libtiff writes a single strip holding
  // the whole page.
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 200);
  TIFFSetField(tif, TIFFTAG_XRESOLUTION, 200.0);
  TIFFSetField(tif, TIFFTAG_YRESOLUTION, 200.0);
  TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
  // 300 pixels at one bit each take 37.5 bytes, rounded up to 38.
  std::vector<uint8_t> row(38);
  for (uint32_t y = 0; y < 200; ++y) {
    // The block covers rows 50 to 119 and bytes 5 to 19, that is pixels 40 to 159.
    const bool ink = y >= 50 && y < 120;
    for (size_t i = 0; i < row.size(); ++i) {
      const bool black = ink && i >= 5 && i < 20;
      // Ink is a 1 bit under MINISWHITE and a 0 bit under MINISBLACK, and paper the reverse. For a
      // paper byte under MINISBLACK both sides of the comparison are false, hence equal, and the
      // byte becomes 0xFF. Both pages thus look alike but hold opposite bits.
      row[i] = (black == (photometric == PHOTOMETRIC_MINISWHITE)) ? 0xFF : 0x00;
    }
    TIFFWriteScanline(tif, row.data(), y, 0);
  }
  TIFFClose(tif);
  std::vector<uint8_t> strip;
  // The file is opened again to fetch the coded strip undecoded, because the tests compare the
  // compressed bytes themselves. The counts array belongs to libtiff and must not be used after
  // TIFFClose.
  tif = TIFFOpen(file.c_str(), "r");
  uint64_t* counts = nullptr;
  if (tif && TIFFGetField(tif, TIFFTAG_STRIPBYTECOUNTS, &counts) && counts) {
    strip.resize(static_cast<size_t>(counts[0]));
    if (TIFFReadRawStrip(tif, 0, strip.data(), static_cast<tmsize_t>(strip.size())) !=
        static_cast<tmsize_t>(strip.size()))
      strip.clear();
  }
  if (tif) TIFFClose(tif);
  return strip;
}

// The status captions of the progress display.
class CCaptionDisplay : public IProgressDisplay {
 public:
  void BeginProgress(const std::string&, bool, bool) override {}
  void StepProgress(int32_t, bool) override {}
  void EndProgress() override {}
  // Each caption is kept on its own line in order of arrival. Loading a file announces itself
  // here, so the text shows afterwards which files were loaded.
  void SetStatusCaption(const std::string& Caption) override { Captions += Caption + "\n"; }
  bool AbortRequested() override { return false; }
  void ProcessMessages() override {}
  std::string Captions;
};

// A job that only combines its files into one PDF puts pages stored as one
// clean G4 strip in as they are, white as 0 or as 1, without loading them;
// it loads the others and codes them from their rows, and refuses a damaged
// strip as loading it does. The log reads the same for every page.
TEST_F(BatchRunnerTest, StoredG4PagesGoIntoTheCombinedPdfAsTheyAre) {
  // The leading letters a to d fix the order of the pages, and with it the image numbers that
  // pdfimages gives out further down.
  const std::vector<uint8_t> white = WriteG4Page(Src("a_white.tif"), PHOTOMETRIC_MINISWHITE);
  const std::vector<uint8_t> black = WriteG4Page(Src("b_black.tif"), PHOTOMETRIC_MINISBLACK);
  ASSERT_FALSE(white.empty());
  ASSERT_FALSE(black.empty());
  Page(Src("c_colour.tif"), 24);
  {
    // The damaged page is a copy of the first with the second half of its strip zeroed. The strip
    // is located by its bytes, so the directory and all tags stay intact and only the coded data
    // is wrong.
    std::vector<uint8_t> bytes = test_support::ReadBinaryFile(Src("a_white.tif"));
    const auto at = std::search(bytes.begin(), bytes.end(), white.begin(), white.end());
    ASSERT_NE(at, bytes.end());
    std::fill(at + static_cast<long>(white.size() / 2), at + static_cast<long>(white.size()),
              uint8_t{0});
    ASSERT_TRUE(test_support::WriteBinaryFile(Src("d_damaged.tif"), bytes));
  }
  TBatchJobSpec job = Job({"Konvertieren in PDF Multi Page"});
  job.Prefix = "Mappe";
  CCaptionDisplay display;
  SetProgressDisplay(&display);
  ASSERT_EQ(Run(job), 1);
  SetProgressDisplay(nullptr);
  // The one error is the damaged page. It is left out, and the other three still go into the
  // document.
  EXPECT_EQ(errors, 1) << Log();
  // Loaded are the colour page and the damaged one.
  for (const char* name : {"a_white.tif", "b_black.tif"})
    EXPECT_EQ(display.Captions.find(std::string("Import Raster: ") + Src(name)), std::string::npos)
        << display.Captions;
  for (const char* name : {"c_colour.tif", "d_damaged.tif"})
    EXPECT_NE(display.Captions.find(std::string("Import Raster: ") + Src(name)), std::string::npos)
        << display.Captions;
  for (const char* name : {"a_white.tif", "b_black.tif", "c_colour.tif"})
    EXPECT_NE(Log().find(std::string(name) +
                         "*OK\r\n\tKonvertieren in PDF Multi Page*OK\r\n\tSpeichern Mappe.pdf*OK"),
              std::string::npos)
        << name << "\n"
        << Log();
  // The message constant is UTF-8 and the log Windows-1252, so the text is converted before it is
  // searched for.
  EXPECT_NE(Log().find("d_damaged.tif*Error*" + Utf8ToCp1252(kDamagedPageText)), std::string::npos)
      << Log();
  const std::string out = folder.File("q.txt");
  ASSERT_EQ(RunPeerTool("qpdf", {"--check", Dst("Mappe.pdf")}, out), 0) << ReadText(out);
  // With -ccitt, pdfimages writes G4 images out in their coded form, numbered by their order.
  // Equality with the strips from libtiff proves that nothing was decoded and coded again. The
  // colour page takes number 002 in another format, so a 003 would mean that the damaged page had
  // slipped in.
  ASSERT_EQ(RunPeerTool("pdfimages", {"-ccitt", Dst("Mappe.pdf"), folder.File("raw")}, out), 0);
  EXPECT_EQ(test_support::ReadBinaryFile(folder.File("raw-000.ccitt")), white);
  EXPECT_EQ(test_support::ReadBinaryFile(folder.File("raw-001.ccitt")), black);
  EXPECT_FALSE(fs::exists(folder.File("raw-003.ccitt")));
  ASSERT_EQ(RunPeerTool("pdfimages", {"-list", Dst("Mappe.pdf")}, out), 0);
  std::istringstream in(ReadText(out));
  int rows = 0;
  for (std::string line; std::getline(in, line);) ++rows;
  EXPECT_EQ(rows - 2, 3) << ReadText(out);
}

// Fax pages of normal and fine resolution and an uneven scan, combined in a
// German session: each page has the size tiff2pdf gives it, and the
// document's numbers read in qpdf.
TEST_F(BatchRunnerTest, TheCombinedPdfOfFaxPagesInAGermanSessionHasTheirSizes) {
  const std::vector<fax_test::TFaxPage>& pages = fax_test::UnevenPages();
  for (size_t i = 0; i < pages.size(); ++i)
    ASSERT_TRUE(fax_test::WriteG4Pages(Src("fax" + std::to_string(i) + ".tif"), {pages[i]}));
  // The same pages in a single file serve as tiff2pdf's input for the reference sizes. The file
  // lies outside the source folder, so the job does not pick it up.
  ASSERT_TRUE(fax_test::WriteG4Pages(folder.File("all.tif"), pages));
  TBatchJobSpec job = Job({"Konvertieren in PDF Multi Page"});
  job.Prefix = "Fax";
  {
    // German number settings write a decimal comma, which PDF syntax does not allow in numbers.
    // The settings cover the run alone; the tools and the comparison work after the block has
    // restored them.
    locale_test::CGermanNumbers german(locale_test::CGermanNumbers::kWholeSession);
    ASSERT_TRUE(german.Active());
    ASSERT_EQ(Run(job), 1);
  }
  EXPECT_EQ(errors, 0) << Log();
  const std::string out = folder.File("q.txt");
  ASSERT_EQ(RunPeerTool("qpdf", {"--check", Dst("Fax.pdf")}, out), 0) << ReadText(out);
  fax_test::ExpectPageSizesOfTiff2Pdf(Dst("Fax.pdf"), folder.File("all.tif"));
}

TEST_F(BatchRunnerTest, FailedPageEndsTheRunAndKeepsTheEarlierPages) {
  Page(Src("a.tif"));
  // A page far larger than the file size limit below.
  auto big = TCRaster::CreateBlank(RasterEngine(), 1500, 1500, 24, 200, 0);
  for (int32_t y = 0; y < 1500; ++y) {
    uint8_t* row = big->GetRowData(y);
    // The largest sum is 4499 * 7919 + 1499 * 104729, about 193 million, which fits an int32_t.
    for (int32_t x = 0; x < 4500; ++x) row[x] = static_cast<uint8_t>((x * 7919 + y * 104729) >> 3);
    // StoreRow is given only the row number, so the pixels have to be in FRowBuffer before it is
    // called.
    std::memcpy(big->FRowBuffer.data(), row, 4500);
    big->StoreRow(y);
  }
  ASSERT_EQ(SaveAs(*big, Src("b.tif"), kSignatureTiff, 1, nullptr, nullptr), 1);
  Page(Src("c.tif"));
  TBatchJobSpec job = Job({"Konvertieren in TIFF Multi Page"});
  {
    // The page has 1500 * 1500 * 3 = 6,750,000 bytes of pixels against a limit of 200,000, so its
    // write must fail, while the small first page fits. The limit starts only after the sources
    // have been saved, and ends before the output is read.
    const test_support::TFileSizeLimit limit(200000);
    ASSERT_EQ(Run(job), 1);
  }
  EXPECT_EQ(errors, 1) << Log();
  EXPECT_EQ(TiffPages(Dst("Batch.tif")), 1);
  // The run ended with the failed page: c.tif was not loaded.
  EXPECT_EQ(Log().find("c.tif"), std::string::npos) << Log();
}

TEST_F(BatchRunnerTest, RenameOnlyRenamesIntoTheDestinationAndNeverReplaces) {
  Page(Src("scan1.tif"));
  Page(Src("scan2.tif"));
  std::ofstream(Dst("taken.tif")) << "keep";
  TBatchJobSpec job = Job({"Umbenennen"});
  // The first pair has a free target and the second one that exists already, so a single run shows
  // both outcomes.
  job.RenameTable = {{"scan1.tif", "Rechnung.tif"}, {"scan2.tif", "taken.tif"}};
  // A pure rename job asks for confirmation with the file counts before it starts; without this
  // answer the run would not go ahead.
  prompt.AnswerMessage(ui::IDOK);
  ASSERT_EQ(Run(job), 1);
  ASSERT_FALSE(prompt.Questions().empty());
  EXPECT_TRUE(
      prompt.Questions()[0].text.startsWith("2 Dateien in der Quell-Liste\r\n2 Dateien im "
                                            "Ordner"));
  EXPECT_TRUE(fs::exists(Dst("Rechnung.tif")));
  EXPECT_TRUE(fs::exists(Src("scan1.tif")));  // the source stays: the copy was renamed
  EXPECT_EQ(ReadText(Dst("taken.tif")), "keep");
  EXPECT_EQ(errors, 1);
  EXPECT_NE(Log().find("scan2.tif*\tUmbenennen: taken.tif*Error*Fehler beim Umbenennen"),
            std::string::npos)
      << Log();
}

TEST_F(BatchRunnerTest, RenameStepWithSubfoldersOnlyLoadsAndLogs) {
  fs::create_directories(Src("sub"));
  Page(Src("sub/scan1.tif"));
  TBatchJobSpec job = Job({"Umbenennen"});
  job.IncludeSubfolders = true;
  // The table matches the file's name, yet with subfolders the step only loads the page and logs
  // OK. No file may appear under the old or the new name.
  job.RenameTable = {{"scan1.tif", "Rechnung.tif"}};
  ASSERT_EQ(Run(job), 1);
  EXPECT_TRUE(prompt.Questions().empty());  // no rename confirmation
  EXPECT_EQ(errors, 0) << Log();
  EXPECT_NE(Log().find("sub/scan1.tif*OK\r\n\tUmbenennen*OK\r\n"), std::string::npos) << Log();
  EXPECT_FALSE(fs::exists(Dst("Rechnung.tif")));
  EXPECT_FALSE(fs::exists(Dst("sub/scan1.tif")));
  EXPECT_FALSE(fs::exists(Dst("sub/Rechnung.tif")));
}

TEST_F(BatchRunnerTest, CancelledStepEndsTheRunAfterTheFile) {
  Page(Src("a.tif"));
  Page(Src("b.tif"));
  // Esc while the fine filter runs.
  SetEditorProgress([](int32_t, int32_t, int32_t phase) {
    // Returning true from the callback cancels the running operation. The title limits this to the
    // fine filter, so loading the page is not interrupted.
    return phase == 1 && ProgressState().Title == "Filtern fein";
  });
  const int32_t result = Run(Job({"Filtern fein", "Invertieren"}));
  // The callback is global, so it is removed before any assertion can leave the test; otherwise it
  // would cancel the same filter in later tests.
  SetEditorProgress({});
  ASSERT_EQ(result, 1);
  const std::string log = Log();
  EXPECT_NE(log.find("a.tif*OK\r\n\tFiltern fein*Error*Proze\xDF durch Anwender abgebrochen"),
            std::string::npos)
      << log;
  // Neither the later step nor the output of the file nor the next file.
  EXPECT_EQ(log.find("Invertieren"), std::string::npos) << log;
  EXPECT_EQ(log.find("b.tif"), std::string::npos) << log;
  EXPECT_FALSE(fs::exists(Dst("a.tif")));
  EXPECT_EQ(errors, 1);
}

TEST_F(BatchRunnerTest, RoomPolygonDxfWritesADxfPerFileInFmMode) {
  Page(Src("a.tif"));
  // The mode starts at a different value so that the 2 found after the run can only come from the
  // step. It goes back to 0 at the end, because the vector state outlives the test.
  VectorState(RasterEngine()).Digitizer.Mode = 0;
  ASSERT_EQ(Run(Job({"Raumpolygone DXF"})), 1);
  EXPECT_EQ(errors, 0) << Log();
  EXPECT_EQ(VectorState(RasterEngine()).Digitizer.Mode, 2);
  EXPECT_NE(Log().find("\tRaumpolygone DXF*OK\r\n\tSpeichern a.dxf*OK\r\n"), std::string::npos)
      << Log();
  // No raster is written: the step has no per-file output.
  EXPECT_FALSE(fs::exists(Dst("a.tif")));
  const std::string out = folder.File("ezdxf.txt");
  // The script exits with the audit's has_errors, so status 0 means that the drawing was readable
  // and free of errors.
  EXPECT_EQ(
      RunPeerTool(
          "/usr/bin/python3",
          {"-c", "import sys, ezdxf; sys.exit(ezdxf.readfile(sys.argv[1]).audit().has_errors)",
           Dst("a.dxf")},
          out),
      0)
      << ReadText(out);
  VectorState(RasterEngine()).Digitizer.Mode = 0;
}

TEST_F(BatchRunnerTest, AFailedStepLeavesNothingOfTheFileBeforeForTheNextSteps) {
  // A bilevel G4 page of five lines at 300 dpi, an 8-bit grey LZW page at
  // 150 dpi (which the vectoriser refuses) and a blank bilevel page.
  auto lines = TCRaster::CreateBlank(RasterEngine(), 600, 400, 1, 300, 0xFF);
  lines->OpenRowCacheDefault();
  // Four edges of a frame and one upright line in the middle, each 5 pixels thick, which gives the
  // vectoriser at least five lines to find.
  for (const TRect& r : {TRect{40, 40, 560, 45}, TRect{40, 355, 560, 360}, TRect{40, 40, 45, 360},
                         TRect{555, 40, 560, 360}, TRect{298, 40, 303, 360}})
    lines->FillRect(r, 0);
  // The rectangles are drawn through the row cache, so it is flushed before the page is saved.
  lines->FlushRowCache();
  ASSERT_EQ(SaveAs(*lines, Src("a_bilevel_g4.tif"), kSignatureTiff, 4, nullptr, nullptr), 1);
  auto grey = TCRaster::CreateBlank(RasterEngine(), 300, 200, 8, 150, 0xC0);
  ASSERT_EQ(SaveAs(*grey, Src("b_grey8_lzw.tif"), kSignatureTiff, 5, nullptr, nullptr), 1);
  auto blank = TCRaster::CreateBlank(RasterEngine(), 600, 400, 1, 300, 0xFF);
  ASSERT_EQ(SaveAs(*blank, Src("c_blank_g4.tif"), kSignatureTiff, 4, nullptr, nullptr), 1);

  // The vectorising alone, and with a later step that has an output.
  for (const std::vector<std::string>& steps :
       {std::vector<std::string>{"Vektorisieren"},
        std::vector<std::string>{"Vektorisieren", "Invertieren"}}) {
    SCOPED_TRACE(steps.size());
    // The second pass must not find drawings left by the first, or a missing one would go
    // unnoticed.
    for (const char* name : {"a_bilevel_g4.dxf", "b_grey8_lzw.dxf", "c_blank_g4.dxf"})
      fs::remove(Dst(name));
    TBatchJobSpec job = Job(steps);
    job.OverwriteExisting = true;
    ASSERT_EQ(Run(job), 1);
    const std::string log = Log();
    // The line of the next file follows directly on the error. The refused page therefore has no
    // save line, neither for a drawing nor for the later step's raster.
    EXPECT_NE(log.find("b_grey8_lzw.tif*OK\r\n\tVektorisieren*Error*Funktion nur f\xFCr "
                       "Schwarz-Wei\xDF-Bilder implementiert\r\nc_blank_g4.tif*OK"),
              std::string::npos)
        << log;
    EXPECT_EQ(errors, 1) << log;
    // Neither the refused page's drawing nor (with the later step) its raster.
    EXPECT_FALSE(fs::exists(Dst("b_grey8_lzw.dxf")));
    EXPECT_FALSE(fs::exists(Dst("b_grey8_lzw.tif")));
    // ezdxf counts the drawing's entities: the lines of the first page, and
    // none in the blank page's drawing after the refused one.
    auto entities = [&](const std::string& dxf) {
      const std::string out = folder.File("ezdxf.txt");
      // The code starts as a failure, so a program that never ran is not taken for a success. The
      // count comes back through a file, whose path the script gets as its second argument.
      DWORD code = 1;
      EXPECT_TRUE(RunProgramAndWait({"/usr/bin/python3", "-c",
                                     "import sys, ezdxf\n"
                                     "d = ezdxf.readfile(sys.argv[1])\n"
                                     "open(sys.argv[2], 'w').write(str(len(d.modelspace())))",
                                     dxf, out},
                                    {}, &code));
      EXPECT_EQ(code, 0u) << "python3-ezdxf";
      return std::atoi(ReadText(out).c_str());
    };
    EXPECT_GE(entities(Dst("a_bilevel_g4.dxf")), 5);
    // The blank page comes right after the refused one. Any entity here would be left over from
    // the first page's five lines, which the failed step should have cleared away.
    EXPECT_EQ(entities(Dst("c_blank_g4.dxf")), 0);
  }
}

// The result is the keyword with the text after it, spaces and dots dropped: "NR. 4711 VOM"
// becomes NR4711VOM. Lines are tried in turn until one has a hit. The value ends at 20 characters,
// so R keeps 19 of its 25 digits. A search text without the enclosing bars finds nothing.
TEST(IndexingBatch, TextSearchTakesTheValueAfterTheKeyword) {
  struct Case {
    const char* search;
    std::vector<std::string> lines;
    const char* value;
  };
  for (const Case& c : {
           Case{"|NR|", {"RECHNUNG NR. 4711 VOM 1.2."}, "NR4711VOM"},
           Case{"|NR|", {"Kein Treffer", "\tNR 12"}, "NR12"},
           // Inside a word the keyword does not count.
           Case{"|NR|", {"KNR 1", "NRW 2"}, ""},
           // The keywords are tried in their order, each in the whole line.
           Case{"|KD|NR|", {"NR 5 KD 7"}, "KD7"},
           Case{"|R|", {"R 1234567890123456789012345"}, "R1234567890123456789"},
           Case{"N", {"N 1"}, ""},
       })
    EXPECT_EQ(IndexValueFromLines(c.lines, c.search), c.value) << c.search << " " << c.lines[0];
}

TEST(IndexingBatch, TablesAreNamedAfterTheirFirstAndLastFile) {
  // Five files in groups of two make three tables, and the last group, holding one file, carries
  // its name twice.
  const std::vector<std::string> names =
      IndexTableNames({"1.tif", "2.tif", "3.tif", "4.tif", "5.tif"}, 2);
  EXPECT_EQ(names,
            (std::vector<std::string>{"1.tif-2.tif.txt", "3.tif-4.tif.txt", "5.tif-5.tif.txt"}));
  // A group size of 0 works like 1, so each file gets a table of its own.
  EXPECT_EQ(IndexTableNames({"a", "b"}, 0), (std::vector<std::string>{"a-a.txt", "b-b.txt"}));
}

TEST_F(BatchRunnerTest, IndexingBatchFillsTablesAndMovesTheFiles) {
  for (const char* name : {"r1.tif", "r2.tif", "r3.tif"}) Page(Src(name));
  // The recognised text of a page is read from a .txt file of the same name beside it. Only r2 has
  // one, so the third column stays empty for r1 and r3.
  std::ofstream(Src("r2.txt")) << "Kunde\r\nRECHNUNG NR. 4711 VOM 1.2.\r\n";
  std::ofstream(Dst("r3.tif")) << "already there";
  TIndexJob index;
  index.GroupSize = 2;
  // Each field becomes one column, in this order, separated by tabs. A field may combine several
  // sources, and the search text belongs to TextSearch.
  index.Fields = {TIndexField{{TIndexSource::FileName}, {}}, TIndexField{{TIndexSource::Dpi}, {}},
                  TIndexField{{TIndexSource::One, TIndexSource::TextSearch}, "|NR|"}};
  const int32_t result = RunIndexingBatch(RasterEngine(), Job({}), index, false);
  EXPECT_EQ(result, 1);  // r3.tif exists in the destination
  EXPECT_EQ(ReadText(Dst("r1.tif-r2.tif.txt")), "r1.tif\t200\t\r\nr2.tif\t200\tNR4711VOM\r\n");
  // The row of r3 is written although its file cannot be moved; the failure appears only in the
  // log and in the error count.
  EXPECT_EQ(ReadText(Dst("r3.tif-r3.tif.txt")), "r3.tif\t200\t\r\n");
  EXPECT_TRUE(fs::exists(Dst("r1.tif")));
  EXPECT_FALSE(fs::exists(Src("r1.tif")));
  EXPECT_TRUE(fs::exists(Src("r3.tif")));
  EXPECT_EQ(ReadText(Dst("r3.tif")), "already there");
  const std::string log = ReadText(Dst(kBatchLogName));
  EXPECT_NE(log.find("r1.tif-r2.tif.txt\r\n\tr1.tif*OK\r\n\tr2.tif*OK\r\nr3.tif-r3.tif.txt\r\n\tr3."
                     "tif*Move Error\r\nBatch Errors: 1\r\n"),
            std::string::npos)
      << log;
}

TEST_F(BatchRunnerTest, LogIsHandedToTheDesktopAsOneArgument) {
  test_support::CRecordingOpener opener(folder);
  ASSERT_TRUE(opener.IsValid());
  SetShellOpenProgram(opener.Program());
  TBatchLog log(RasterEngine());
  // A folder name a command line would split.
  const std::string odd = folder.File("a b; c");
  fs::create_directories(odd);
  ASSERT_TRUE(log.Create(odd, Src()));
  ui::CPromptScope scope(prompt);
  prompt.AnswerMessage(ui::IDYES);
  ReportBatchEnd(RasterEngine(), log, nullptr);
  // The opener is started as a separate process, so the test waits for its record before the
  // program setting is reset.
  const std::string run = opener.WaitForRun();
  SetShellOpenProgram(std::string());
  // The record starts with the number of arguments. A single one holding the full path shows that
  // the space and the semicolon in the folder name did not split it.
  EXPECT_EQ(run, "1\n" + odd + "/zevbatch.log\n");
  ASSERT_EQ(prompt.Questions().size(), 1u);
  // The literal is broken after \xB6 because the following "ff" are hexadecimal digits and would
  // otherwise be read as part of the escape.
  EXPECT_EQ(prompt.Questions()[0].text.toStdString(),
            "Batch-Log-Datei \xC3\xB6"
            "ffnen: " +
                log.Path());
}

}  // namespace
