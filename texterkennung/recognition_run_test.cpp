#include "texterkennung/recognition_run.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/win/codepage.h"
#include "platform/win/common_test_support.h"
#include "platform/win/corpus_test_support.h"
#include "platform/win/other_user_test_support.h"
#include "platform/win/process.h"
#include "platform/win/processor_time_test_support.h"
#include "platform/win/tool_test_support.h"
#include "texterkennung/page_recognition.h"

// The sanitizers' allocation hooks: the test counts what the page reading
// allocates (in a build without them the count stays 0).
extern "C" {
void __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, size_t),
                                               void (*)(const volatile void*))
    __attribute__((weak));
size_t __sanitizer_get_allocated_size(const volatile void*) __attribute__((weak));
}

namespace {

using test_support::CTempFolder;

const char* kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// A page of printed lines at 300 dpi, written by ImageMagick in a font the
// test chooses, as a scanner's G4 TIFF.
bool RenderPage(const std::string& file, const std::vector<std::string>& lines) {
  std::vector<std::string> args = {"-size", "2480x1200",  "xc:white", "-font", kFont,  "-density",
                                   "300",   "-pointsize", "12",       "-fill", "black"};
  int y = 250;
  for (const std::string& line : lines) {
    args.insert(args.end(), {"-annotate", "+200+" + std::to_string(y), line});
    y += 100;
  }
  args.insert(args.end(), {"-monochrome", "-units", "PixelsPerInch", "-density", "300", "-compress",
                           "Group4", file});
  return test_support::RunPeerTool("convert", "imagemagick", args, file + ".out") == 0;
}

std::string Program() {
  const char* program = std::getenv("MERO_TEXTERKENNUNG");
  return program ? program : "";
}

// Runs the program with the arguments; its exit code, or -1.
int RunProgram(const std::vector<std::string>& arguments, const std::string& output) {
  if (Program().empty()) {
    ADD_FAILURE() << "MERO_TEXTERKENNUNG is not set";
    return -1;
  }
  std::vector<std::string> argv{Program()};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  FILE* out = std::fopen(output.c_str(), "w");
  if (!out) return -1;
  std::fflush(stderr);
  const int saved = dup(2);
  dup2(fileno(out), 2);
  DWORD code = 0;
  const bool ran = RunProgramAndWait(argv, {}, &code);
  dup2(saved, 2);
  close(saved);
  std::fclose(out);
  return ran ? static_cast<int>(code) : -1;
}

bool Exists(const std::string& path) {
  return access(path.c_str(), F_OK) == 0;
}

// The most memory held at once since the last Reset, counted by the
// sanitizers' hooks on every allocation of the process.
class CAllocationPeak {
 public:
  CAllocationPeak() {
    static const bool installed = [] {
      if (!__sanitizer_install_malloc_and_free_hooks || !__sanitizer_get_allocated_size)
        return false;
      __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree);
      return true;
    }();
    counted_ = installed;
    live_ = 0;
    peak_ = 0;
  }
  bool Counted() const { return counted_; }
  int64_t PeakBytes() const { return peak_; }

 private:
  static void OnMalloc(const volatile void*, size_t size) {
    const int64_t now = live_ += static_cast<int64_t>(size);
    int64_t peak = peak_;
    while (now > peak && !peak_.compare_exchange_weak(peak, now)) {
    }
  }
  static void OnFree(const volatile void* p) {
    live_ -= static_cast<int64_t>(__sanitizer_get_allocated_size(p));
  }
  static inline std::atomic<int64_t> live_{0};
  static inline std::atomic<int64_t> peak_{0};
  bool counted_ = false;
};

std::string CorpusFile(const char* name) {
  return (test_support::FolderCorpus("read_pages") / name).string();
}

// A copy of the file with the byte at the offset (from the end when
// negative) flipped, or cut to its first bytes.
std::string Changed(const std::string& file, long offset, size_t keep = std::string::npos) {
  std::string bytes = test_support::ReadText(file);
  if (keep != std::string::npos) bytes.resize(std::min(keep, bytes.size()));
  if (offset != 0) bytes[offset < 0 ? bytes.size() + offset : offset] ^= 0x55;
  return bytes;
}

TEST(WindowsTextTest, TheSearchReadsWhatTesseractWrote) {
  struct Case {
    const char* utf8;
    std::string expected;
  } cases[] = {
      {"Grüße aus Köln\n",
       "Gr\xFC\xDF"
       "e aus K\xF6ln\r\n"},
      {"Betrag: 1.234,56 €\n\nDatum  \n\n\n\f", "Betrag: 1.234,56 \x80\r\n\r\nDatum\r\n"},
      {"\n\nﬁnden ﬂach\n", "finden flach\r\n"},
      {"Ωmega − 1", "?mega - 1\r\n"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(WindowsText(c.utf8), c.expected) << c.utf8;
}

TEST(PageTextFileTest, TheExtensionBecomesTxt) {
  const std::pair<const char*, const char*> cases[] = {
      {"/a/b/Seite.tif", "/a/b/Seite.TXT"},
      {"/a/b.c/Seite", "/a/b.c/Seite.TXT"},
      {"Seite.x.TIFF", "Seite.x.TXT"},
  };
  for (const auto& [image, text] : cases) EXPECT_EQ(PageTextFile(image), text);
}

TEST(PagesWithoutTextTest, OnlyImagesStillWaitingForTheirText) {
  CTempFolder dir;
  ASSERT_TRUE(dir.IsValid());
  const std::string d = dir.Path();
  for (const char* name : {"a.tif", "b.TIF", "b.txt", "c.png", "d.doc", "~e.tif", ".f.tif.tmp1",
                           "g.JPG", "G.TXT", "h.Tiff"})
    std::ofstream(d + "/" + name) << "x";
  EXPECT_EQ(PagesWithoutText(d),
            (std::vector<std::string>{d + "/a.tif", d + "/c.png", d + "/h.Tiff"}));
  EXPECT_TRUE(PagesWithoutText(d + "/fehlt").empty());
}

// The program reads a rendered page with its umlauts, amount and date, and
// names a damaged image in its log without writing a text for it.
TEST(RecognitionProgramTest, ReadsPagesAndNamesTheOnesItCannotRead) {
  CTempFolder dir;
  ASSERT_TRUE(dir.IsValid());
  const std::string d = dir.Path();
  ASSERT_TRUE(RenderPage(d + "/20261217_0001.tif",
                         {"Sehr geehrte Frau Müller,", "der Betrag von 1.234,56 € ist",
                          "am 17.12.2026 fällig. Größe und Maß"}));
  ASSERT_TRUE(RenderPage(d + "/20261217_0002.tif", {"Zweite Seite Rechnung"}));
  // A TIFF header whose directory points past the end.
  std::ofstream(d + "/20261217_0003.tif", std::ios::binary)
      << std::string("II*\0\x10\0\0\0", 8) << std::string(12, '\xFF');
  std::ofstream(d + "/notiz.doc") << "kein Bild";

  ASSERT_EQ(RunProgram({"--gleichzeitig", "2", d}, d + "/out.txt"), 1)
      << test_support::ReadText(d + "/out.txt");
  const std::string text = Cp1252ToUtf8(test_support::ReadText(d + "/20261217_0001.TXT"));
  for (const char* word : {"Müller", "1.234,56", "€", "17.12.2026", "fällig", "Größe", "Maß"})
    EXPECT_NE(text.find(word), std::string::npos) << word << " in " << text;
  EXPECT_NE(text.find("\r\n"), std::string::npos);
  EXPECT_NE(test_support::ReadText(d + "/20261217_0002.TXT").find("Rechnung"), std::string::npos);
  EXPECT_FALSE(Exists(d + "/20261217_0003.TXT"));
  const std::string log = test_support::ReadText(d + "/" + kRecognitionLogName);
  EXPECT_NE(log.find("\t20261217_0003.tif\t"), std::string::npos) << log;
  EXPECT_EQ(log.find("0001"), std::string::npos) << log;
  EXPECT_NE(test_support::ReadText(d + "/out.txt").find("20261217_0003.tif"), std::string::npos);

  // A second run finds nothing left but the damaged page.
  ASSERT_EQ(RunProgram({d}, d + "/out2.txt"), 1);
  EXPECT_EQ(PagesWithoutText(d), std::vector<std::string>{d + "/20261217_0003.tif"});
}

TEST(RecognitionProgramTest, WrongArgumentsAndMissingLanguagesReadNothing) {
  CTempFolder dir;
  ASSERT_TRUE(dir.IsValid());
  const std::string d = dir.Path();
  ASSERT_TRUE(RenderPage(d + "/s.tif", {"Text"}));
  EXPECT_EQ(RunProgram({}, d + "/o1"), 2);
  EXPECT_EQ(RunProgram({"--gleichzeitig", "0", d}, d + "/o2"), 2);
  EXPECT_EQ(RunProgram({"--unbekannt", d}, d + "/o3"), 2);
  EXPECT_EQ(RunProgram({"--sprachen", "xyz", d}, d + "/o4"), 2);
  EXPECT_NE(test_support::ReadText(d + "/o4").find("Sprachdaten"), std::string::npos);
  EXPECT_FALSE(Exists(d + "/s.TXT"));
  EXPECT_NE(test_support::ReadText(d + "/" + kRecognitionLogName).find("\ts.tif\t"),
            std::string::npos);
}

// Pages that would make the reading allocate gigabytes or run for minutes
// are refused from their headers and chunks: the reading fails with its
// reason, hands out no page, and holds little memory and processor time
// doing so.
// A page file is read whole where it is a regular file; a missing file, a
// folder or a pipe is named, and a link is followed only along links that
// the reader may follow, each of them judged (another user's link in a
// folder others may write to is refused, also behind the reader's own).
TEST(ReadPageFileTest, ReadsRegularFilesAndJudgesEveryLink) {
  CTempFolder dir;
  ASSERT_TRUE(dir.IsValid());
  const std::string file = dir.Path() + "/seite.tif";
  std::ofstream(file, std::ios::binary) << "Seitendaten";
  ASSERT_EQ(::symlink(file.c_str(), (dir.Path() + "/eigen.tif").c_str()), 0);
  ASSERT_EQ(::mkfifo((dir.Path() + "/rohr.tif").c_str(), 0600), 0);
  std::string bytes, reason;
  ASSERT_TRUE(ReadPageFile(file, bytes, &reason)) << reason;
  EXPECT_EQ(bytes, "Seitendaten");
  ASSERT_TRUE(ReadPageFile(dir.Path() + "/eigen.tif", bytes, &reason)) << reason;
  EXPECT_EQ(bytes, "Seitendaten");
  EXPECT_FALSE(ReadPageFile(dir.Path() + "/fehlt.tif", bytes, &reason));
  EXPECT_EQ(reason, "die Datei fehlt");
  for (const char* name : {"rohr.tif", ""}) {
    EXPECT_FALSE(ReadPageFile(dir.Path() + "/" + name, bytes, &reason)) << name;
    EXPECT_EQ(reason, "keine gewöhnliche Datei") << name;
    EXPECT_TRUE(bytes.empty());
  }

  if (!test_support::CanActAsOtherUser()) GTEST_SKIP() << "needs root to act as two users";
  const std::string shared = test_support::MakeSharedFolder(dir.Path(), "offen", 0777);
  ASSERT_FALSE(shared.empty());
  const std::string foreign = shared + "/fremd.tif";
  ASSERT_TRUE(
      test_support::RunAsOtherUser([&] { return ::symlink(file.c_str(), foreign.c_str()) == 0; }));
  const std::string chain = dir.Path() + "/kette.tif";
  ASSERT_EQ(::symlink(foreign.c_str(), chain.c_str()), 0);
  for (const std::string& page : {foreign, chain}) {
    EXPECT_FALSE(ReadPageFile(page, bytes, &reason)) << page;
    EXPECT_NE(reason.find("Verweis eines anderen Benutzers"), std::string::npos) << reason;
    EXPECT_TRUE(bytes.empty());
  }
}

TEST(ReadPagesTest, HostilePagesAreRefusedBeforeTheyCostMemory) {
  const struct {
    const char* file;
    const char* reason;
  } cases[] = {
      // 100,000 x 100,000 white G4 page of 12 KB.
      {"g4_of_100000x100000", "ist zu groß"},
      {"png_header_of_100000x100000", "ist zu groß"},
      // Within the limits, but 70 bytes cannot hold its rows.
      {"png_header_of_16000x16000", "beschädigt"},
      // A text chunk that claims 841 MB in a file of 113 bytes.
      {"png_text_chunk_of_841_mb", "beschädigt"},
      {"gif_image_of_4000x4000_in_4_bytes", "beschädigt"},
      // libtiff: "Bad code word" in 200 of its bytes.
      {"g4_with_bad_code_words", "beschädigt"},
  };
  QuietImageLibraries();
  for (const auto& c : cases) {
    const std::string bytes = test_support::ReadText(CorpusFile(c.file));
    ASSERT_FALSE(bytes.empty()) << c.file;
    const CAllocationPeak memory;
    const test_support::TProcessorStopwatch watch;
    std::string error;
    int pages = 0;
    EXPECT_FALSE(ReadPages(
        bytes, [&](Pix*) { return ++pages > 0; }, &error))
        << c.file;
    EXPECT_EQ(pages, 0) << c.file;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.file << ": " << error;
    EXPECT_LT(watch.Elapsed(), std::chrono::seconds(5)) << c.file;
    if (memory.Counted()) {
      EXPECT_LT(memory.PeakBytes(), int64_t{64} << 20) << c.file;
    }
  }
}

// The corpus of the page reading (the files above) and the raster
// corpora of the TIFF, PNG, GIF and BMP readers and the scan folder's
// images, run through the fuzz entry.
extern "C" int read_pages_fuzz_FuzzOne(const uint8_t* data, size_t size);

TEST(ReadPagesCorpus, CorporaRunThroughTheFuzzEntry) {
  test_support::RunFuzzCorpus(test_support::FolderCorpus("read_pages"), read_pages_fuzz_FuzzOne);
  const std::filesystem::path tree =
      test_support::FolderCorpus("read_pages").parent_path().parent_path().parent_path();
  for (const char* corpus : {"rasterctl/formats/corpus/tiff", "rasterctl/formats/corpus/png",
                             "rasterctl/formats/corpus/gif", "rasterctl/formats/corpus/bmp",
                             "platform/twain/corpus/folder_source"})
    test_support::RunFuzzCorpus(tree / corpus, read_pages_fuzz_FuzzOne);
}

// A damaged, cut-off or too large page gets no text and a German line
// naming it in the log and on the standard error, and nothing the image
// libraries say of it reaches the standard error.
TEST(RecognitionProgramTest, DamagedPagesAreNamedAndTheLibrariesKeepQuiet) {
  CTempFolder dir;
  ASSERT_TRUE(dir.IsValid());
  const std::string d = dir.Path();
  ASSERT_TRUE(RenderPage(d + "/gut.tif", {"Rechnung Nummer 4711"}));
  ASSERT_EQ(test_support::RunPeerTool("convert", "imagemagick",
                                      {d + "/gut.tif", "-quality", "90", d + "/foto.jpg"},
                                      d + "/convert.out"),
            0);
  ASSERT_EQ(test_support::RunPeerTool("convert", "imagemagick", {d + "/gut.tif", d + "/bild.png"},
                                      d + "/convert.out"),
            0);
  const std::string jpeg = test_support::ReadText(d + "/foto.jpg");
  const std::string png = test_support::ReadText(d + "/bild.png");
  const struct {
    const char* name;
    std::string bytes;
    const char* reason;
  } cases[] = {
      {"kaputt_g4.tif", test_support::ReadText(CorpusFile("g4_with_bad_code_words")), "beschädigt"},
      {"riesig.tif", test_support::ReadText(CorpusFile("g4_of_100000x100000")), "ist zu groß"},
      {"riesig.png", test_support::ReadText(CorpusFile("png_header_of_100000x100000")),
       "ist zu groß"},
      // libjpeg: "Premature end of JPEG file".
      {"halb.jpg", jpeg.substr(0, jpeg.size() / 2), "beschädigt"},
      // libpng: a CRC error in the image data.
      {"crc.png", Changed(d + "/bild.png", static_cast<long>(png.size() / 2)), "beschädigt"},
  };
  for (const auto& c : cases) {
    std::ofstream(d + "/" + c.name, std::ios::binary) << c.bytes;
    std::remove((d + "/foto.jpg").c_str());
  }
  std::remove((d + "/bild.png").c_str());
  std::remove((d + "/convert.out").c_str());

  ASSERT_EQ(RunProgram({"--gleichzeitig", "2", d}, d + "/../fehler.txt"), 1);
  const std::string errors = test_support::ReadText(d + "/../fehler.txt");
  std::remove((d + "/../fehler.txt").c_str());
  EXPECT_NE(test_support::ReadText(d + "/gut.TXT").find("4711"), std::string::npos);
  const std::string log = test_support::ReadText(d + "/" + kRecognitionLogName);
  for (const auto& c : cases) {
    EXPECT_FALSE(Exists(d + "/" + PageTextFile(c.name))) << c.name;
    const size_t at = log.find(std::string("\t") + c.name + "\t");
    ASSERT_NE(at, std::string::npos) << c.name << " in " << log;
    EXPECT_NE(log.substr(at, log.find('\n', at) - at).find(c.reason), std::string::npos)
        << c.name << " in " << log;
    EXPECT_NE(errors.find(std::string("/") + c.name + ": "), std::string::npos) << errors;
  }
  // Only the program's own lines, one a page.
  std::istringstream lines(errors);
  int count = 0;
  for (std::string line; std::getline(lines, line); ++count)
    EXPECT_EQ(line.rfind("mero-texterkennung: ", 0), 0u) << line;
  EXPECT_EQ(count, 5) << errors;
}

// In a hand-over folder others may write to, another user's file or link
// at a page's text name does not make the page read, and another user's
// log (even one everybody may write) gets none of its lines. The program
// runs as one user, the planted entries belong to another.
TEST(RecognitionProgramTest, AnotherUsersTextsAndLogCountForNothing) {
  if (!test_support::CanActAsOtherUser()) GTEST_SKIP() << "needs root to act as two users";
  constexpr uid_t kOwner = test_support::kOtherUser;
  constexpr uid_t kStranger = test_support::kOtherUser - 1;
  auto as = [](uid_t user, const std::function<bool()>& fn) {
    const pid_t child = fork();
    if (child == 0) {
      if (setgroups(0, nullptr) != 0 || setgid(user) != 0 || setuid(user) != 0) _exit(2);
      _exit(fn() ? 0 : 1);
    }
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
  };
  CTempFolder dir;
  ASSERT_TRUE(dir.IsValid());
  ASSERT_TRUE(RenderPage(dir.Path() + "/vorlage.tif", {"Rechnung Nummer 4711"}));
  const std::string page = test_support::ReadText(dir.Path() + "/vorlage.tif");
  for (const mode_t mode : {mode_t{01777}, mode_t{0777}}) {
    const bool sticky = mode == 01777;
    const std::string shared =
        test_support::MakeSharedFolder(dir.Path(), sticky ? "klebrig" : "offen", mode);
    ASSERT_FALSE(shared.empty());
    for (const char* name : {"fremd.tif", "verweis.tif"})
      std::ofstream(shared + "/" + name, std::ios::binary) << page;
    const std::string log = shared + "/" + kRecognitionLogName;
    ASSERT_TRUE(as(kStranger, [&] {
      const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
      const bool ok = fd >= 0 && ::fchmod(fd, 0666) == 0 && ::close(fd) == 0;
      std::ofstream(shared + "/fremd.TXT") << "fremd";
      return ok && ::symlink("/etc/hostname", (shared + "/verweis.txt").c_str()) == 0;
    }));
    const std::string errors = shared + "/fehler.out";
    ASSERT_TRUE(as(kOwner, [&] { return RunProgram({shared}, errors) == (sticky ? 1 : 0); }))
        << test_support::ReadText(errors);
    const std::string said = test_support::ReadText(errors);
    struct stat st;
    // The link of the other spelling is no text: the page is read.
    ASSERT_EQ(lstat((shared + "/verweis.TXT").c_str(), &st), 0) << said;
    EXPECT_EQ(st.st_uid, kOwner);
    EXPECT_NE(test_support::ReadText(shared + "/verweis.TXT").find("4711"), std::string::npos);
    if (sticky) {
      // The other user's file cannot be moved: the page is named as skipped.
      EXPECT_EQ(test_support::ReadText(shared + "/fremd.TXT"), "fremd");
      EXPECT_NE(said.find("fremd.tif: die Seite wird übersprungen"), std::string::npos) << said;
    } else {
      ASSERT_EQ(lstat((shared + "/fremd.TXT").c_str(), &st), 0);
      EXPECT_EQ(st.st_uid, kOwner);
      EXPECT_NE(test_support::ReadText(shared + "/fremd.TXT").find("4711"), std::string::npos);
    }
    // The other user's log stays empty; the program says why it was not
    // written when it had a line for it.
    EXPECT_EQ(test_support::ReadText(log), "");
    if (sticky) {
      EXPECT_NE(said.find("Protokoll"), std::string::npos) << said;
    }
  }
}

}  // namespace
