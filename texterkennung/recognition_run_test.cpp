#include "texterkennung/recognition_run.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/win/codepage.h"
#include "platform/win/common_test_support.h"
#include "platform/win/process.h"
#include "platform/win/tool_test_support.h"
#include "texterkennung/page_recognition.h"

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

}  // namespace
