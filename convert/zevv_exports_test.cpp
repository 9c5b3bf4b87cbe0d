// The conversion library through its exported interface only: loaded with
// dlopen, every file made or checked by public tools (ImageMagick, libtiff's
// tools, img2pdf, qpdf, poppler).
#include "convert/zevv_exports.h"

#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

#include "convert/zevv_test_support.h"
#include "platform/win/corpus_test_support.h"
#include "platform/win/fax_page_test_support.h"
#include "platform/win/numeric_locale_test_support.h"
#include "platform/win/processor_time_test_support.h"

extern "C" int zevv_exports_fuzz_FuzzOne(const uint8_t* data, size_t size);

namespace {

using namespace zevv_test;

class ZevvTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(Zevv().Handle, nullptr) << LibraryPath() << ": " << dlerror();
    ASSERT_TRUE(dir_.IsValid());
  }
  std::string File(const std::string& name) const { return dir_.File(name); }
  // Runs an ImageMagick or libtiff tool (argv[0]) with the arguments; the
  // test fails when it does.
  void Make(const std::vector<std::string>& argv) {
    ASSERT_FALSE(argv.empty());
    ASSERT_EQ(RunPeerTool(argv[0].c_str(), {argv.begin() + 1, argv.end()}, File("tool.log")), 0)
        << argv[0] << "\n"
        << ReadText(File("tool.log"));
  }
  // The argument vector of a tool: the lists' words one after the other.
  static std::vector<std::string> Args(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> argv;
    for (const std::vector<std::string>& part : parts)
      argv.insert(argv.end(), part.begin(), part.end());
    return argv;
  }
  static bool Exists(const std::string& path) { return std::filesystem::exists(path); }

  CTempFolder dir_{"zevv-test"};
};

TEST_F(ZevvTest, TheLibraryExportsExactlyTheTwelveFunctionsAndRefusesAWrongAccess) {
  for (int ordinal = 1; ordinal <= kZevvExportCount; ++ordinal)
    EXPECT_NE(Zevv().Symbol(ordinal), nullptr) << ZevvExportName(ordinal);
  EXPECT_EQ(ZevvExportName(0), nullptr);
  EXPECT_EQ(ZevvExportName(13), nullptr);
  // Nothing of the engine is visible: the dynamic symbol table holds the
  // twelve exports and nothing else that the library defines.
  ASSERT_EQ(RunPeerTool("nm", {"-D", "--defined-only", LibraryPath()}, File("nm.txt")), 0)
      << ReadText(File("nm.txt"));
  // Lines "<address> <type> <name>": the names of the symbols that are not
  // absolute (type A), sorted.
  std::vector<std::string> names;
  std::istringstream symbols(ReadText(File("nm.txt")));
  for (std::string line; std::getline(symbols, line);) {
    std::istringstream words(line);
    std::string address, type, name;
    if (words >> address >> type >> name && type != "A") names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  std::vector<std::string> expected(std::begin(kZevvExportNames), std::end(kZevvExportNames));
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(names, expected) << ReadText(File("nm.txt"));

  Make({"convert", "-size", "40x30", "xc:white", "-monochrome", "-compress", "Group4",
        File("a.tif")});
  CStderrCapture messages(File("stderr.txt"));
  const char* wrong[] = {nullptr, "", "mero-zevv-rasterschnittstelle-1.9-00001",
                         "Mero-Zevv-Rasterschnittstelle-1.9-0000"};
  for (const char* access : wrong) {
    HGLOBAL untouched = reinterpret_cast<HGLOBAL>(uintptr_t{0x1234});
    EXPECT_EQ(Zevv().FileToDIB(File("a.tif").c_str(), access, &untouched), -1);
    EXPECT_EQ(untouched, reinterpret_cast<HGLOBAL>(uintptr_t{0x1234}));
    HGLOBAL dib = GreyDib(4, 4, std::vector<uint8_t>(16, 7));
    EXPECT_EQ(Zevv().DIBToFile(File("b.tif").c_str(), "lzw", access, dib), -1);
    GlobalFree(dib);
    EXPECT_EQ(Zevv().FileToClipboard(File("a.tif").c_str(), access), -1);
    EXPECT_EQ(Zevv().ClipboardToFile(File("c.tif").c_str(), "", access), -1);
    EXPECT_EQ(Zevv().PdfAdd(File("a.tif").c_str(), access), -1);
  }
  EXPECT_FALSE(Exists(File("b.tif")));
  EXPECT_FALSE(Exists(File("c.tif")));
  EXPECT_EQ(messages.Text(), "");
}

// The libraries a file needs by its dynamic section (readelf -d), sorted.
std::vector<std::string> NeededLibraries(const std::string& library, const std::string& report) {
  std::vector<std::string> needed;
  if (RunPeerTool("readelf", {"-d", library}, report) != 0) return needed;
  std::istringstream lines(ReadText(report));
  for (std::string line; std::getline(lines, line);) {
    const size_t open = line.find("(NEEDED)");
    const size_t from = line.find('[', open), to = line.find(']', from);
    if (open != std::string::npos && from != std::string::npos && to != std::string::npos)
      needed.push_back(line.substr(from + 1, to - from - 1));
  }
  std::sort(needed.begin(), needed.end());
  return needed;
}

// A conversion loads no Qt: the library needs none of Qt's libraries, and
// its clipboard companion beside it, loaded only by a clipboard call, needs
// Qt Gui.
TEST_F(ZevvTest, TheLibraryNeedsNoQtAndItsClipboardCompanionNeedsQtGui) {
  const std::vector<std::string> library = NeededLibraries(LibraryPath(), File("zevv.txt"));
  ASSERT_FALSE(library.empty()) << ReadText(File("zevv.txt"));
  for (const std::string& name : library) EXPECT_EQ(name.find("Qt"), std::string::npos) << name;
  EXPECT_NE(std::find(library.begin(), library.end(), "libtiff.so.6"), library.end());
  const std::string folder = LibraryPath().substr(0, LibraryPath().rfind('/') + 1);
  const std::vector<std::string> companion =
      NeededLibraries(folder + "libzevv_clipboard.so", File("clipboard.txt"));
  EXPECT_NE(std::find(companion.begin(), companion.end(), "libQt6Gui.so.6"), companion.end())
      << ReadText(File("clipboard.txt"));
}

// One input of the round trip: how ImageMagick makes it (a drawing, a grey
// ramp or a colour picture, with options and an output format prefix), and
// what the library must describe.
struct TInputCase {
  const char* name;
  char kind;  // 'p' page, 'g' grey, 'c' colour
  const char* options;
  const char* prefix;
  int bits;       // 0: not checked
  int ppm;        // 0: not checked
  int tolerance;  // 0 but for lossy inputs
};

TEST_F(ZevvTest, FilesOfThePublicToolsBecomeBitmapsAndFilesAgainPixelForPixel) {
  const std::vector<std::string> page = {"-size",
                                         "203x151",
                                         "xc:white",
                                         "-fill",
                                         "black",
                                         "-draw",
                                         "rectangle 10,10 90,60",
                                         "-draw",
                                         "circle 150,100 170,120",
                                         "-density",
                                         "300",
                                         "-units",
                                         "PixelsPerInch",
                                         "-depth",
                                         "1"};
  const std::vector<std::string> grey = {"-size",        "151x203", "gradient:black-white",
                                         "-rotate",      "90",      "-colorspace",
                                         "Gray",         "-depth",  "8",
                                         "-density",     "200",     "-units",
                                         "PixelsPerInch"};
  const std::vector<std::string> colour = {"-size",  "203x151", "gradient:red-blue",     "-fill",
                                           "yellow", "-draw",   "rectangle 20,20 80,70", "-density",
                                           "150",    "-units",  "PixelsPerInch",         "-depth",
                                           "8"};
  const TInputCase cases[] = {
      {"g4.tif", 'p', "-monochrome -compress Group4", "", 1, 11811, 0},
      {"lzw1.tif", 'p', "-monochrome -compress LZW", "", 1, 11811, 0},
      {"lzw8.tif", 'g', "-compress LZW", "", 8, 7874, 0},
      {"lzw24.tif", 'c', "-type TrueColor -compress LZW", "", 24, 5906, 0},
      {"jpeg24.tif", 'c', "-type TrueColor -compress JPEG -quality 90", "", 24, 5906, 3},
      {"mono.bmp", 'p', "-monochrome", "BMP3:", 1, 11811, 0},
      {"grey.bmp", 'g', "-type Palette", "BMP3:", 8, 7874, 0},
      {"colour.bmp", 'c', "-type TrueColor", "BMP3:", 24, 5906, 0},
      {"colour.pcx", 'c', "-type TrueColor", "", 24, 0, 0},
      {"mono.png", 'p', "-monochrome", "PNG8:", 0, 0, 0},
      {"colour.png", 'c', "", "PNG24:", 24, 0, 0},
      {"grey.gif", 'g', "-colors 64", "", 8, 0, 0},
  };
  for (const TInputCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string>& base = c.kind == 'p' ? page : c.kind == 'g' ? grey : colour;
    const std::string input = File(c.name);
    Make(Args({{"convert"}, base, test_support::Words(c.options), {c.prefix + input}}));
    const std::vector<uint8_t> expected = MagickRgb(input, dir_);
    ASSERT_EQ(expected.size(), size_t{203} * 151 * 3);

    HGLOBAL dib = nullptr;
    ASSERT_EQ(Zevv().FileToDIB(input.c_str(), kZevAccessString, &dib), 1);
    ASSERT_NE(dib, nullptr);
    const BITMAPINFOHEADER h = HeaderOf(dib);
    EXPECT_EQ(h.biSize, 40u);
    EXPECT_EQ(h.biWidth, 203);
    EXPECT_EQ(h.biHeight, 151);
    EXPECT_EQ(h.biPlanes, 1);
    if (c.bits) {
      EXPECT_EQ(h.biBitCount, c.bits);
    }
    EXPECT_EQ(h.biCompression, 0u);
    EXPECT_EQ(h.biClrUsed, 0u);
    EXPECT_EQ(h.biSizeImage, static_cast<DWORD>(RowBytes(203, h.biBitCount) * 151));
    if (c.ppm) {
      EXPECT_EQ(h.biXPelsPerMeter, c.ppm);
    }
    EXPECT_EQ(h.biXPelsPerMeter, h.biYPelsPerMeter);
    const size_t palette = h.biBitCount == 24 ? 0 : size_t{4} << h.biBitCount;
    EXPECT_EQ(GlobalSize(dib), 40 + palette + h.biSizeImage);
    EXPECT_LE(MaxDifference(DibRgb(dib), expected), c.tolerance)
        << FirstDifference(DibRgb(dib), expected);
    EXPECT_EQ(Zevv().DIBBitCount(dib), h.biBitCount);

    // And back to files: TIFF (G4 for bilevel pages, LZW else), BMP, PCX.
    const std::vector<uint8_t> source = DibRgb(dib);
    const char* compression = h.biBitCount == 1 ? "g4" : "lzw";
    for (const char* target : {"out.tif", "out.bmp", "out.pcx"}) {
      SCOPED_TRACE(target);
      std::remove(File(target).c_str());
      EXPECT_EQ(Zevv().DIBToFile(File(target).c_str(), compression, kZevAccessString, dib), 1);
      const std::vector<uint8_t> written = PeerRgb(File(target), dir_);
      EXPECT_TRUE(written == source) << FirstDifference(written, source);
    }
    EXPECT_EQ(TiffInfoField(File("out.tif"), "Compression Scheme", dir_),
              h.biBitCount == 1 ? "CCITT Group 4" : "LZW");
    GlobalFree(dib);
  }
}

TEST_F(ZevvTest, APdfPageOfImg2pdfIsReadAsItsImage) {
  Make({"convert", "-size", "320x200", "xc:white", "-fill", "black", "-draw",
        "rectangle 30,30 200,90", "-density", "200", "-units", "PixelsPerInch", "-monochrome",
        "-compress", "Group4", File("page.tif")});
  Make({"img2pdf", "-o", File("page.pdf"), File("page.tif")});
  HGLOBAL dib = nullptr;
  ASSERT_EQ(Zevv().FileToDIB(File("page.pdf").c_str(), kZevAccessString, &dib), 1);
  const BITMAPINFOHEADER h = HeaderOf(dib);
  EXPECT_EQ(h.biBitCount, 1);
  EXPECT_EQ(h.biWidth, 320);
  EXPECT_EQ(h.biHeight, 200);
  EXPECT_EQ(DibRgb(dib), MagickRgb(File("page.tif"), dir_));
  EXPECT_EQ(Zevv().FileImageCount(File("page.pdf").c_str()), 1);
  GlobalFree(dib);
}

// One line of the extension and compression table: what tiffinfo must
// report of the written file.
struct TTiffCase {
  const char* target;
  const char* compression;
  int bits;  // of the bitmap: 1, 8 (grey ramp) or 24
  const char* scheme;
  int bits_per_sample;
};

TEST_F(ZevvTest, TheExtensionAndTheCompressionNameChooseTheTiffThatIsWritten) {
  const int32_t w = 256, h = 61;
  std::vector<uint8_t> mono(static_cast<size_t>(RowBytes(w, 1) * h));
  for (size_t i = 0; i < mono.size(); ++i) mono[i] = static_cast<uint8_t>(i * 37 % 251);
  std::vector<uint8_t> grey(static_cast<size_t>(w) * h);
  for (size_t i = 0; i < grey.size(); ++i) grey[i] = static_cast<uint8_t>(i % 256);
  std::vector<uint8_t> rgb(static_cast<size_t>(RowBytes(w, 24) * h));
  for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<uint8_t>(i * 7 % 256);
  HGLOBAL dibs[25] = {};
  dibs[1] = MakeDib(w, h, 1, {{0, 0, 0, 0}, {255, 255, 255, 0}}, mono);
  dibs[8] = GreyDib(w, h, grey);
  dibs[24] = MakeDib(w, h, 24, {}, rgb);
  const TTiffCase cases[] = {
      {"a.tif", "g4", 1, "CCITT Group 4", 1},  {"b.TIF", "G4", 1, "CCITT Group 4", 1},
      {"c.tif", "huffman", 1, "CCITT RLE", 1}, {"d.tif", "packbit", 1, "PackBits", 1},
      {"e.tif", "lzw", 1, "LZW", 1},           {"f.tif", "uncompressed", 1, "None", 1},
      {"g.tif", "", 1, "CCITT Group 4", 1},    {"h.tif", "anything", 1, "CCITT Group 4", 1},
      {"i.tif", "", 8, "PackBits", 8},         {"j.tif", "lzw", 8, "LZW", 8},
      {"k.tif", "lzw16", 8, "LZW", 4},         {"l.tif", "packbit16", 8, "PackBits", 4},
      {"m.tif", "lzw4", 8, "LZW", 4},          {"n.tiff", "lzw", 8, "PackBits", 8},
      {"o.xyz", "g4", 1, "PackBits", 1},       {"p", "lzw", 24, "PackBits", 8},
      {"q.tif", "lzw", 24, "LZW", 8},          {"r.tif", "uncompressed", 24, "None", 8},
  };
  for (const TTiffCase& c : cases) {
    SCOPED_TRACE(std::string(c.target) + " " + c.compression);
    const std::string target = File(c.target);
    ASSERT_EQ(Zevv().DIBToFile(target.c_str(), c.compression, kZevAccessString, dibs[c.bits]), 1);
    EXPECT_EQ(TiffInfoField(target, "Compression Scheme", dir_), c.scheme);
    EXPECT_EQ(TiffInfoField(target, "Bits/Sample", dir_), std::to_string(c.bits_per_sample));
  }
  // The grey levels of "lzw4": 0-63, 64-127, 128-191, 192-255 as 0, 5, 10, 15.
  TIFF* tif = TIFFOpen(File("m.tif").c_str(), "r");
  ASSERT_NE(tif, nullptr);
  std::vector<uint8_t> line(static_cast<size_t>(TIFFScanlineSize(tif)));
  ASSERT_EQ(TIFFReadScanline(tif, line.data(), 0), 1);
  EXPECT_EQ(line[0], 0x00);   // samples 0 and 1
  EXPECT_EQ(line[32], 0x55);  // samples 64 and 65
  EXPECT_EQ(line[64], 0xAA);  // 128, 129
  EXPECT_EQ(line[96], 0xFF);  // 192, 193
  TIFFClose(tif);

  // A grey or colour page written with "g4" is first reduced to one bit by
  // the engine's bit-depth change: the grey ramp (dark on the left of every
  // row, light on the right) becomes black on the left and white on the
  // right.
  ASSERT_EQ(Zevv().DIBToFile(File("s.tif").c_str(), "g4", kZevAccessString, dibs[8]), 1);
  ASSERT_EQ(Zevv().DIBToFile(File("t.TIF").c_str(), "Huffman", kZevAccessString, dibs[24]), 1);
  EXPECT_EQ(TiffInfoField(File("s.tif"), "Compression Scheme", dir_), "CCITT Group 4");
  EXPECT_EQ(TiffInfoField(File("s.tif"), "Bits/Sample", dir_), "1");
  EXPECT_EQ(TiffInfoField(File("t.TIF"), "Compression Scheme", dir_), "CCITT RLE");
  EXPECT_EQ(TiffInfoField(File("t.TIF"), "Bits/Sample", dir_), "1");
  const std::vector<uint8_t> reduced = MagickRgb(File("s.tif"), dir_);
  ASSERT_EQ(reduced.size(), static_cast<size_t>(w) * h * 3);
  int64_t dark_left = 0, dark_right = 0;
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      const uint8_t v = reduced[(static_cast<size_t>(y) * w + x) * 3];
      ASSERT_TRUE(v == 0 || v == 255) << x << "," << y;
      if (v == 0 && x < w / 4) ++dark_left;
      if (v == 0 && x >= w * 3 / 4) ++dark_right;
    }
  }
  EXPECT_GT(dark_left, int64_t{w} / 4 * h * 9 / 10) << "the dark quarter is not black";
  EXPECT_LT(dark_right, int64_t{w} / 4 * h / 10) << "the light quarter is not white";
  for (HGLOBAL d : dibs) GlobalFree(d);
}

TEST_F(ZevvTest, JpegQualityPcxBmpAndOnePagePdfTargets) {
  std::vector<uint8_t> rgb(static_cast<size_t>(RowBytes(64, 24) * 48));
  for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<uint8_t>((i * 13) % 256);
  HGLOBAL dib = MakeDib(64, 48, 24, {}, rgb);
  const struct {
    const char* name;
    const char* quality;
    const char* expected;
  } jpegs[] = {{"a.jpg", "abc", "75"},
               {"b.jpg", "0", "1"},
               {"c.JPG", "150", "100"},
               {"d.jpg", "", "75"},
               {"e.jpg", "40", "40"}};
  for (const auto& j : jpegs) {
    SCOPED_TRACE(j.name);
    ASSERT_EQ(Zevv().DIBToFile(File(j.name).c_str(), j.quality, kZevAccessString, dib), 1);
    ASSERT_EQ(RunPeerTool("identify", {"-format", "%Q", File(j.name)}, File("q.txt")), 0);
    EXPECT_EQ(ReadText(File("q.txt")), j.expected);
  }
  ASSERT_EQ(Zevv().DIBToFile(File("page.pdf").c_str(), "lzw", kZevAccessString, dib), 1);
  EXPECT_EQ(RunPeerTool("qpdf", {"--check", File("page.pdf")}, File("qpdf.txt")), 0);
  ASSERT_EQ(RunPeerTool("pdfimages", {"-list", File("page.pdf")}, File("list.txt")), 0);
  EXPECT_NE(ReadText(File("list.txt")).find(" jpeg "), std::string::npos);
  GlobalFree(dib);
}

TEST_F(ZevvTest, AMultiPageTiffTargetGetsThePageAppendedAndASinglePageOneIsReplaced) {
  Make({"convert", "-size", "50x40", "xc:white", "xc:black", "xc:gray", "-monochrome", "-compress",
        "Group4", File("three.tif")});
  ASSERT_EQ(Zevv().FileImageCount(File("three.tif").c_str()), 3);
  std::vector<uint8_t> bits(static_cast<size_t>(RowBytes(30, 1) * 20), 0x0F);
  HGLOBAL dib = MakeDib(30, 20, 1, {{0, 0, 0, 0}, {255, 255, 255, 0}}, bits);
  EXPECT_EQ(Zevv().DIBToFile(File("three.tif").c_str(), "g4", kZevAccessString, dib), 1);
  EXPECT_EQ(Zevv().FileImageCount(File("three.tif").c_str()), 4);
  EXPECT_EQ(RunPeerTool("tiffinfo", {File("three.tif")}, File("info.txt")), 0);
  Make({"tiffcp", File("three.tif") + ",3", File("fourth.tif")});
  const std::vector<uint8_t> fourth = PeerRgb(File("fourth.tif"), dir_);
  EXPECT_TRUE(fourth == DibRgb(dib)) << FirstDifference(fourth, DibRgb(dib));

  Make({"convert", "-size", "50x40", "xc:white", "-monochrome", File("one.tif")});
  EXPECT_EQ(Zevv().DIBToFile(File("one.tif").c_str(), "g4", kZevAccessString, dib), 1);
  EXPECT_EQ(Zevv().FileImageCount(File("one.tif").c_str()), 1);
  EXPECT_EQ(MagickRgb(File("one.tif"), dir_), DibRgb(dib));
  GlobalFree(dib);
}

TEST_F(ZevvTest, AMultiPagePdfOfMixedPagesPassesQpdfWithTheRightFilters) {
  Make({"convert", "-size", "300x200", "xc:white", "-fill", "black", "-draw",
        "rectangle 10,10 100,100", "-density", "300", "-units", "PixelsPerInch", "-monochrome",
        "-compress", "Group4", File("p1.tif")});
  Make({"convert", "-size", "200x100", "gradient:", "-colorspace", "Gray", "-depth", "8",
        "-density", "200", "-units", "PixelsPerInch", "-compress", "LZW", File("p2.tif")});
  Make({"convert", "-size", "120x90", "gradient:red-blue", "-type", "TrueColor", File("p3.png")});
  Make({"convert", "-size", "50x40", "xc:white", "xc:black", "-monochrome", "-compress", "Group4",
        File("two.tif")});
  // Out of order: no document open.
  EXPECT_EQ(Zevv().PdfAdd(File("p1.tif").c_str(), kZevAccessString), -21);
  EXPECT_EQ(Zevv().PdfDone(), -21);

  const std::string pdf = File("doc.pdf");
  ASSERT_EQ(Zevv().PdfInit(pdf.c_str()), 1);
  {
    // A second document and a one-page PDF while it is open are refused and
    // make no file.
    CStderrCapture messages(File("stderr.txt"));
    EXPECT_EQ(Zevv().PdfInit(File("second.pdf").c_str()), -21);
    HGLOBAL dib = GreyDib(4, 4, std::vector<uint8_t>(16, 100));
    EXPECT_EQ(Zevv().DIBToFile(File("single.pdf").c_str(), "", kZevAccessString, dib), -21);
    GlobalFree(dib);
    EXPECT_EQ(messages.Text(), "File Write Error: -21\nFile Write Error: -21\n");
  }
  EXPECT_FALSE(Exists(File("second.pdf")));
  EXPECT_FALSE(Exists(File("single.pdf")));
  EXPECT_EQ(Zevv().PdfAdd(File("p1.tif").c_str(), kZevAccessString), 1);
  EXPECT_EQ(Zevv().PdfAdd(File("p2.tif").c_str(), kZevAccessString), 1);
  EXPECT_EQ(Zevv().PdfAdd(File("p3.png").c_str(), kZevAccessString), 1);
  EXPECT_EQ(Zevv().PdfAdd(File("two.tif").c_str(), kZevAccessString), 1);  // its first page only
  EXPECT_EQ(Zevv().PdfAdd(File("missing.tif").c_str(), kZevAccessString), -1);
  EXPECT_EQ(Zevv().PdfDone(), 1);
  EXPECT_EQ(Zevv().PdfDone(), -21);

  EXPECT_EQ(RunPeerTool("qpdf", {"--check", pdf}, File("qpdf.txt")), 0)
      << ReadText(File("qpdf.txt"));
  EXPECT_EQ(Zevv().FileImageCount(pdf.c_str()), 4);
  ASSERT_EQ(RunPeerTool("pdfimages", {"-list", pdf}, File("list.txt")), 0);
  // Below its two heading lines, one line an image: its page, width,
  // height and encoding (columns 1, 4, 5 and 9).
  std::string images;
  std::istringstream list(ReadText(File("list.txt")));
  int row = 0;
  for (std::string line; std::getline(list, line);) {
    if (++row <= 2) continue;
    std::istringstream in(line);
    std::vector<std::string> column;
    for (std::string word; in >> word;) column.push_back(word);
    if (column.size() >= 9)
      images += column[0] + " " + column[3] + " " + column[4] + " " + column[8] + "\n";
  }
  EXPECT_EQ(images, "1 300 200 ccitt\n2 200 100 jpeg\n3 120 90 jpeg\n4 50 40 ccitt\n")
      << ReadText(File("list.txt"));
  // The bilevel page holds its source pixels (poppler's own decoding; its
  // rendering moves image edges by a pixel at any resolution).
  ASSERT_EQ(RunPeerTool("pdfimages", {"-f", "1", "-l", "1", "-png", pdf, File("img")},
                        File("images.txt")),
            0);
  const std::vector<uint8_t> extracted = MagickRgb(File("img-000.png"), dir_);
  const std::vector<uint8_t> source = MagickRgb(File("p1.tif"), dir_);
  EXPECT_TRUE(extracted == source) << FirstDifference(extracted, source);

  // A document without pages still has its page tree.
  ASSERT_EQ(Zevv().PdfInit(File("empty.pdf").c_str()), 1);
  EXPECT_EQ(Zevv().PdfDone(), 1);
  EXPECT_EQ(RunPeerTool("qpdf", {"--check", File("empty.pdf")}, File("qpdf2.txt")), 0);
}

// Fax pages of unequal resolutions through ZEV_PDF_Init/Add/Done in a
// German session (as a host with LANG=de_DE.UTF-8 calls them): each page as
// large as tiff2pdf makes it, the numbers written with their point, and a
// grey page coded again beside them.
TEST_F(ZevvTest, FaxPagesInAGermanSessionHaveTheSizesOfTiff2pdf) {
  const std::vector<fax_test::TFaxPage>& pages = fax_test::UnevenPages();
  std::vector<std::string> files;
  for (size_t i = 0; i < pages.size(); ++i) {
    files.push_back(File("fax" + std::to_string(i) + ".tif"));
    ASSERT_TRUE(fax_test::WriteG4Pages(files.back(), {pages[i]}));
  }
  ASSERT_TRUE(fax_test::WriteG4Pages(File("all.tif"), pages));
  Make({"convert", "-size", "200x100", "gradient:", "-colorspace", "Gray", "-depth", "8",
        "-density", "150", "-units", "PixelsPerInch", File("grey.tif")});
  const std::string pdf = File("fax.pdf");
  {
    locale_test::CGermanNumbers german(locale_test::CGermanNumbers::kWholeSession);
    ASSERT_TRUE(german.Active());
    ASSERT_EQ(Zevv().PdfInit(pdf.c_str()), 1);
    for (const std::string& file : files)
      EXPECT_EQ(Zevv().PdfAdd(file.c_str(), kZevAccessString), 1) << file;
    EXPECT_EQ(Zevv().PdfAdd(File("grey.tif").c_str(), kZevAccessString), 1);
    ASSERT_EQ(Zevv().PdfDone(), 1);
  }
  EXPECT_EQ(RunPeerTool("qpdf", {"--check", pdf}, File("qpdf.txt")), 0)
      << ReadText(File("qpdf.txt"));
  std::vector<fax_test::TPageSize> sizes = fax_test::PdfPageSizes(pdf);
  ASSERT_EQ(sizes.size(), 4u);
  EXPECT_NEAR(sizes[3].Width, 96, 0.01);  // 200 pixels at 150 dpi
  EXPECT_NEAR(sizes[3].Height, 48, 0.01);
  // The fax pages against tiff2pdf's.
  const std::vector<fax_test::TPageSize> theirs = fax_test::Tiff2PdfPageSizes(File("all.tif"));
  ASSERT_EQ(theirs.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_NEAR(sizes[i].Width, theirs[i].Width, 0.011) << i;
    EXPECT_NEAR(sizes[i].Height, theirs[i].Height, 0.011) << i;
  }
}

// The raw strip of a TIFF page as libtiff reads it.
std::vector<uint8_t> RawStrip(const std::string& file) {
  std::vector<uint8_t> data;
  TIFF* tif = TIFFOpen(file.c_str(), "r");
  if (!tif) return data;
  if (TIFFNumberOfStrips(tif) == 1) {
    uint64_t* counts = nullptr;
    if (TIFFGetField(tif, TIFFTAG_STRIPBYTECOUNTS, &counts)) {
      data.resize(static_cast<size_t>(counts[0]));
      if (TIFFReadRawStrip(tif, 0, data.data(), static_cast<tmsize_t>(data.size())) < 0)
        data.clear();
    }
  }
  TIFFClose(tif);
  return data;
}

// A G4 page of a rectangle and a diagonal written by libtiff in the given
// form.
void WriteG4Page(const std::string& path, uint32_t rows_per_strip, uint16_t fill_order,
                 uint16_t photometric) {
  const int w = 400, h = 300;
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  ASSERT_NE(tif, nullptr);
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, w);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, h);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, photometric);
  TIFFSetField(tif, TIFFTAG_FILLORDER, fill_order);
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, rows_per_strip);
  std::vector<uint8_t> row(static_cast<size_t>(w + 7) / 8);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const bool ink = (x > 20 && x < 300 && y > 20 && y < 120) || std::abs(x - y - 50) < 3;
      // 1 is black for min-is-white, white for min-is-black.
      const bool bit = photometric == PHOTOMETRIC_MINISWHITE ? ink : !ink;
      if (bit)
        row[static_cast<size_t>(x / 8)] |= static_cast<uint8_t>(0x80 >> (x % 8));
      else
        row[static_cast<size_t>(x / 8)] &= static_cast<uint8_t>(~(0x80 >> (x % 8)));
    }
    ASSERT_EQ(TIFFWriteScanline(tif, row.data(), static_cast<uint32_t>(y), 0), 1);
  }
  TIFFClose(tif);
}

TEST_F(ZevvTest, AStoredG4StripGoesIntoThePdfAsItIsAndOtherFormsAreCodedAgain) {
  // One strip, MSB first: copied through, min-is-white as it is and
  // min-is-black with its white runs shown black. Several strips or the
  // bits in the other order: coded from the rows.
  WriteG4Page(File("one.tif"), 300, FILLORDER_MSB2LSB, PHOTOMETRIC_MINISWHITE);
  WriteG4Page(File("strips.tif"), 100, FILLORDER_MSB2LSB, PHOTOMETRIC_MINISWHITE);
  WriteG4Page(File("lsb.tif"), 300, FILLORDER_LSB2MSB, PHOTOMETRIC_MINISWHITE);
  WriteG4Page(File("black.tif"), 300, FILLORDER_MSB2LSB, PHOTOMETRIC_MINISBLACK);
  const std::vector<uint8_t> source = MagickRgb(File("one.tif"), dir_);
  const std::vector<uint8_t> stored = RawStrip(File("one.tif"));
  const std::vector<uint8_t> stored_black = RawStrip(File("black.tif"));
  ASSERT_FALSE(stored.empty());
  ASSERT_FALSE(stored_black.empty());
  const char* pages[] = {"one.tif", "strips.tif", "lsb.tif", "black.tif"};
  const std::string pdf = File("pages.pdf");
  ASSERT_EQ(Zevv().PdfInit(pdf.c_str()), 1);
  for (const char* page : pages) EXPECT_EQ(Zevv().PdfAdd(File(page).c_str(), kZevAccessString), 1);
  ASSERT_EQ(Zevv().PdfDone(), 1);
  EXPECT_EQ(RunPeerTool("qpdf", {"--check", pdf}, File("qpdf.txt")), 0);
  ASSERT_EQ(RunPeerTool("pdfimages", {"-ccitt", pdf, File("raw")}, File("raw.txt")), 0);
  const std::vector<uint8_t> copied = test_support::ReadBinaryFile(File("raw-000.ccitt"));
  EXPECT_TRUE(copied == stored) << FirstDifference(copied, stored);
  const std::vector<uint8_t> copied_black = test_support::ReadBinaryFile(File("raw-003.ccitt"));
  EXPECT_TRUE(copied_black == stored_black) << FirstDifference(copied_black, stored_black);
  ASSERT_EQ(RunPeerTool("pdfimages", {"-png", pdf, File("img")}, File("img.txt")), 0);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(pages[i]);
    char name[32];
    std::snprintf(name, sizeof name, "img-%03d.png", i);
    const std::vector<uint8_t> pixels = MagickRgb(File(name), dir_);
    EXPECT_TRUE(pixels == source) << FirstDifference(pixels, source);
  }
}

TEST_F(ZevvTest, ADamagedStoredG4StripIsNotCopiedIntoThePdf) {
  // The strip of one clean page, its second half overwritten: the page is
  // refused as the full read refuses it, and the document keeps its other
  // page.
  WriteG4Page(File("one.tif"), 300, FILLORDER_MSB2LSB, PHOTOMETRIC_MINISWHITE);
  std::vector<uint8_t> file = test_support::ReadBinaryFile(File("one.tif"));
  const std::vector<uint8_t> stored = RawStrip(File("one.tif"));
  ASSERT_GT(stored.size(), 16u);
  const auto at = std::search(file.begin(), file.end(), stored.begin(), stored.end());
  ASSERT_NE(at, file.end());
  std::fill(at + static_cast<std::ptrdiff_t>(stored.size() / 2),
            at + static_cast<std::ptrdiff_t>(stored.size()), uint8_t{0});
  {
    std::ofstream out(File("damaged.tif"), std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.data()),
              static_cast<std::streamsize>(file.size()));
  }
  const std::string pdf = File("doc.pdf");
  ASSERT_EQ(Zevv().PdfInit(pdf.c_str()), 1);
  {
    CStderrCapture messages(File("stderr.txt"));
    EXPECT_LT(Zevv().PdfAdd(File("damaged.tif").c_str(), kZevAccessString), 1);
  }
  EXPECT_EQ(Zevv().PdfAdd(File("one.tif").c_str(), kZevAccessString), 1);
  ASSERT_EQ(Zevv().PdfDone(), 1);
  EXPECT_EQ(RunPeerTool("qpdf", {"--check", pdf}, File("qpdf.txt")), 0);
  EXPECT_EQ(Zevv().FileImageCount(pdf.c_str()), 1);
}

TEST_F(ZevvTest, CountAndAreaComeFromTheHeadersAlsoOfADamagedImage) {
  Make({"convert", "-size", "2480x3508", "xc:white", "-fill", "black", "-draw",
        "rectangle 100,100 2000,3000", "-density", "300", "-units", "PixelsPerInch", "-monochrome",
        "-compress", "Group4", File("a4.tif")});
  Make({"convert", "-size", "2480x3508", "xc:white", "-density", "300", "-units", "PixelsPerInch",
        "-monochrome", "-compress", "Group4", File("a4.tif"), File("a4.tif"), File("three.tif")});
  // Damage the image data of every page, keeping the directories.
  TIFF* tif = TIFFOpen(File("three.tif").c_str(), "r");
  ASSERT_NE(tif, nullptr);
  std::vector<std::pair<uint64_t, uint64_t>> strips;
  do {
    uint64_t* offsets = nullptr;
    uint64_t* counts = nullptr;
    ASSERT_TRUE(TIFFGetField(tif, TIFFTAG_STRIPOFFSETS, &offsets));
    ASSERT_TRUE(TIFFGetField(tif, TIFFTAG_STRIPBYTECOUNTS, &counts));
    strips.emplace_back(offsets[0], counts[0]);
  } while (TIFFReadDirectory(tif));
  TIFFClose(tif);
  std::vector<uint8_t> bytes = test_support::ReadBinaryFile(File("three.tif"));
  for (const auto& [offset, count] : strips)
    for (uint64_t i = 0; i < count; ++i) bytes[offset + i] = static_cast<uint8_t>(i * 151 + 7);
  ASSERT_TRUE(test_support::WriteBinaryFile(File("three.tif"), bytes));

  EXPECT_EQ(Zevv().FileImageCount(File("three.tif").c_str()), 3);
  EXPECT_NEAR(Zevv().RasterSizeQM(File("three.tif").c_str(), false, 200),
              (2480 * 0.0254 / 300) * (3508 * 0.0254 / 300), 1e-12);
  EXPECT_DOUBLE_EQ(Zevv().RasterSizeQM(File("three.tif").c_str(), true, 200), 0.0625);
  EXPECT_EQ(Zevv().FileImageCount(File("missing.tif").c_str()), 0);
  EXPECT_EQ(Zevv().RasterSizeQM(File("missing.tif").c_str(), true, 200), 0.0);
  EXPECT_EQ(Zevv().RasterSizeQM(File("missing.tif").c_str(), false, 200), 0.0);

  // Without a resolution the default counts; without both the area is 0.
  Make({"convert", "-size", "400x300", "xc:white", "-monochrome", "-units", "Undefined", "-density",
        "0", File("nodpi.bmp")});
  EXPECT_DOUBLE_EQ(Zevv().RasterSizeQM(File("nodpi.bmp").c_str(), false, 0), 0.0);
  EXPECT_DOUBLE_EQ(Zevv().RasterSizeQM(File("nodpi.bmp").c_str(), true, 0), 0.0625);
  EXPECT_NEAR(Zevv().RasterSizeQM(File("nodpi.bmp").c_str(), false, 100),
              (4.0 * 0.0254) * (3.0 * 0.0254), 1e-12);
  // Resolutions that differ: each side by its own.
  Make({"convert", "-size", "600x600", "xc:white", "-monochrome", "-units", "PixelsPerInch",
        "-density", "300x150", "-compress", "Group4", File("mixed.tif")});
  EXPECT_NEAR(Zevv().RasterSizeQM(File("mixed.tif").c_str(), false, 0),
              (600 * 0.0254 / 300) * (600 * 0.0254 / 150), 1e-12);
}

// 40 pixels per centimetre are 101.6 dpi exactly, not 102; a fax page of
// 204 x 98 dpi is its width over 204 and its height over 98 dpi, as
// tiffinfo gives them.
TEST_F(ZevvTest, TheAreaTakesTheResolutionAsTheFileGivesIt) {
  Make({"convert", "-size", "400x300", "xc:white", "-monochrome", "-units", "PixelsPerCentimeter",
        "-density", "40", "-compress", "Group4", File("cm.tif")});
  EXPECT_EQ(TiffInfoField(File("cm.tif"), "Resolution", dir_), "40, 40 pixels/cm");
  EXPECT_NEAR(Zevv().RasterSizeQM(File("cm.tif").c_str(), false, 0), 0.1 * 0.075, 1e-15);
  Make({"convert", "-size", "1728x1145", "xc:white", "-monochrome", "-units", "PixelsPerInch",
        "-density", "204x98", "-compress", "Group4", File("fax.tif")});
  EXPECT_EQ(TiffInfoField(File("fax.tif"), "Resolution", dir_), "204, 98 pixels/inch");
  for (int dpi_default : {0, 200}) {
    EXPECT_NEAR(Zevv().RasterSizeQM(File("fax.tif").c_str(), false, dpi_default), 0.063850, 5e-7);
    EXPECT_NEAR(Zevv().RasterSizeQM(File("fax.tif").c_str(), false, dpi_default),
                (1728 * 0.0254 / 204) * (1145 * 0.0254 / 98), 1e-12);
  }
  // Above the minimum, the minimum flag leaves it as it is.
  EXPECT_NEAR(Zevv().RasterSizeQM(File("fax.tif").c_str(), true, 200), 0.063850, 5e-7);
}

// The colour map of a palette TIFF in the 16-bit levels libtiff's tools
// write (255 is 65535), read back by them as the palette's colours.
TEST_F(ZevvTest, APaletteTiffHasTheColourMapOfLibtiffsTools) {
  std::vector<RGBQUAD> palette(256, RGBQUAD{0, 0, 0, 0});
  palette[1] = RGBQUAD{255, 255, 255, 0};  // white
  palette[2] = RGBQUAD{0, 128, 255, 0};    // orange (blue, green, red)
  palette[3] = RGBQUAD{1, 254, 17, 0};
  const int32_t width = 4, height = 1;
  std::vector<uint8_t> rows(static_cast<size_t>(RowBytes(width, 8)), 0);
  for (int x = 0; x < width; ++x) rows[static_cast<size_t>(x)] = static_cast<uint8_t>(x);
  HGLOBAL dib = MakeDib(width, height, 8, palette, rows);
  ASSERT_EQ(Zevv().DIBToFile(File("palette.tif").c_str(), "lzw", kZevAccessString, dib), 1);
  GlobalFree(dib);
  EXPECT_EQ(TiffInfoField(File("palette.tif"), "Photometric Interpretation", dir_),
            "palette color (RGB from colormap)");
  ASSERT_EQ(RunPeerTool("tiffinfo", {"-c", File("palette.tif")}, File("map.txt")), 0);
  const std::string map = ReadText(File("map.txt"));
  EXPECT_NE(map.find("   1: 65535 65535 65535"), std::string::npos) << map;
  EXPECT_NE(map.find("   2: 65535 32896     0"), std::string::npos) << map;
  EXPECT_NE(map.find("   3:  4369 65278   257"), std::string::npos) << map;
  const std::vector<uint8_t> expected = {0, 0, 0, 255, 255, 255, 255, 128, 0, 17, 254, 1};
  EXPECT_TRUE(PeerRgb(File("palette.tif"), dir_) == expected);
  EXPECT_TRUE(MagickRgb(File("palette.tif"), dir_) == expected);
}

// A bitmap without resolution gives a TIFF of square pixels of no unit,
// as tiffinfo and ImageMagick read it, and reads back without one.
TEST_F(ZevvTest, ABitmapWithoutResolutionGivesATiffWithoutUnit) {
  HGLOBAL dib = MakeDib(8, 2, 8, GreyRamp(), std::vector<uint8_t>(16, 128), 0, 0);
  ASSERT_EQ(Zevv().DIBToFile(File("nodpi.tif").c_str(), "lzw", kZevAccessString, dib), 1);
  GlobalFree(dib);
  EXPECT_EQ(TiffInfoField(File("nodpi.tif"), "Resolution", dir_), "1, 1 (unitless)");
  ASSERT_EQ(RunPeerTool("identify", {"-format", "%x %y %U", File("nodpi.tif")}, File("id.txt")), 0);
  EXPECT_EQ(ReadText(File("id.txt")), "1 1 Undefined");
  HGLOBAL back = nullptr;
  ASSERT_EQ(Zevv().FileToDIB(File("nodpi.tif").c_str(), kZevAccessString, &back), 1);
  EXPECT_EQ(HeaderOf(back).biXPelsPerMeter, 0);
  GlobalFree(back);
}

// Pixels with alpha are composed on white in every format, as
// ImageMagick flattens them on white: TIFF with unassociated and with
// associated alpha, read by the engine's own decoder or through libtiff,
// and PNG.
TEST_F(ZevvTest, AlphaIsComposedOnWhiteInEveryFormat) {
  const std::vector<std::string> pixels = {"-size",
                                           "6x2",
                                           "xc:rgba(255,0,0,0.5)",
                                           "-fill",
                                           "rgba(0,0,255,0.25)",
                                           "-draw",
                                           "point 1,0",
                                           "-fill",
                                           "rgba(0,128,0,1)",
                                           "-draw",
                                           "point 2,0",
                                           "-fill",
                                           "rgba(10,20,30,0)",
                                           "-draw",
                                           "point 3,0",
                                           "-alpha",
                                           "on",
                                           "-depth",
                                           "8"};
  struct TCase {
    const char* Name;
    const char* Options;
  };
  const TCase cases[] = {
      {"unassociated.tif", "-define tiff:alpha=unassociated -compress none"},
      {"associated.tif", "-define tiff:alpha=associated -compress none"},
      {"unassociated_zip.tif", "-define tiff:alpha=unassociated -compress zip"},
      {"associated_zip.tif", "-define tiff:alpha=associated -compress zip"},
      {"alpha.png", ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Make(Args({{"convert"}, pixels, test_support::Words(c.Options), {File(c.Name)}}));
    Make({"convert", File(c.Name), "-background", "white", "-flatten", "-depth", "8",
          std::string("rgb:") + File("flat.rgb")});
    const std::string flat = ReadText(File("flat.rgb"));
    const std::vector<uint8_t> expected(flat.begin(), flat.end());
    ASSERT_EQ(expected.size(), size_t{6} * 2 * 3);
    HGLOBAL dib = nullptr;
    ASSERT_EQ(Zevv().FileToDIB(File(c.Name).c_str(), kZevAccessString, &dib), 1);
    EXPECT_LE(MaxDifference(DibRgb(dib), expected), 1) << FirstDifference(DibRgb(dib), expected);
    GlobalFree(dib);
  }
}

TEST_F(ZevvTest, BitCountAndGreyTestDescribeTheBitmapWithinItsBlock) {
  HGLOBAL four = MakeDib(8, 2, 4, std::vector<RGBQUAD>(16), std::vector<uint8_t>(8, 0));
  HGLOBAL thirty_two = MakeDib(2, 2, 32, {}, std::vector<uint8_t>(16, 0));
  HGLOBAL grey = GreyDib(3, 3, std::vector<uint8_t>(9, 5));
  HGLOBAL reversed = MakeDib(4, 1, 8, GreyRamp(true), std::vector<uint8_t>(4, 0));
  // biClrUsed 16 with a block that holds only 16 colours: not the 256-entry
  // ramp, and nothing beyond the block is read.
  const std::vector<RGBQUAD> ramp = GreyRamp();
  const std::vector<RGBQUAD> sixteen(ramp.begin(), ramp.begin() + 16);
  HGLOBAL short_palette = MakeDib(4, 1, 8, sixteen, std::vector<uint8_t>(4, 0), 16);
  HGLOBAL header_only = MakeDib(4, 1, 8, {}, {});
  EXPECT_EQ(Zevv().DIBBitCount(four), 8);
  EXPECT_EQ(Zevv().DIBBitCount(thirty_two), 24);
  EXPECT_EQ(Zevv().DIBBitCount(grey), 8);
  EXPECT_EQ(Zevv().DIBBitCount(nullptr), 1);
  auto* p = static_cast<BITMAPINFOHEADER*>(GlobalLock(thirty_two));
  p->biSize = 108;
  GlobalUnlock(thirty_two);
  EXPECT_EQ(Zevv().DIBBitCount(thirty_two), 1);

  EXPECT_EQ(Zevv().DIBIsGray(grey), -1);
  EXPECT_EQ(Zevv().DIBIsGray(reversed), 0);
  EXPECT_EQ(Zevv().DIBIsGray(short_palette), 0);
  EXPECT_EQ(Zevv().DIBIsGray(header_only), 0);
  EXPECT_EQ(Zevv().DIBIsGray(four), 0);
  EXPECT_EQ(Zevv().DIBIsGray(nullptr), 0);
  for (HGLOBAL d : {four, thirty_two, grey, reversed, short_palette, header_only}) GlobalFree(d);
}

// A grey bitmap of the samples (top row first), filtered, and its samples.
std::vector<uint8_t> Filtered(int32_t w, int32_t h, const std::vector<uint8_t>& samples,
                              const char* filter = "filterfein", int* result = nullptr) {
  HGLOBAL dib = GreyDib(w, h, samples);
  const int r = Zevv().FilterHDIBGray(dib, filter);
  if (result) *result = r;
  std::vector<uint8_t> out;
  for (size_t i = 0; i < samples.size(); ++i) out.push_back(0);
  const std::vector<uint8_t> rgb = DibRgb(dib);
  for (size_t i = 0; i < out.size(); ++i) out[i] = rgb[3 * i];
  GlobalFree(dib);
  return out;
}

// A 5 x 5 field of Base with the centre C and the listed neighbours of the
// centre (row-major 3 x 3 positions 0..8 but 4) at Neighbour.
std::vector<uint8_t> Speck(uint8_t base, uint8_t centre, std::initializer_list<int> others,
                           uint8_t other) {
  std::vector<uint8_t> s(25, base);
  s[12] = centre;
  for (int k : others) s[static_cast<size_t>((1 + k / 3) * 5 + 1 + k % 3)] = other;
  return s;
}

// A header may claim far more rows than the block holds: the filter visits
// the rows that are there, at once, and filters them.
TEST_F(ZevvTest, TheFineFilterVisitsOnlyTheRowsTheBlockHolds) {
  std::vector<uint8_t> rows(5 * 8, 255);
  rows[2 * 8 + 2] = 0;  // a speck in the middle of the five rows held
  HGLOBAL dib = MakeDib(5, 2000000000, 8, GreyRamp(), rows);
  const test_support::TProcessorStopwatch watch;
  EXPECT_EQ(Zevv().FilterHDIBGray(dib, "filterfein"), 1);
  EXPECT_LT(watch.Milliseconds(), 2000);
  const auto* p = static_cast<const uint8_t*>(GlobalLock(dib));
  EXPECT_EQ(p[40 + 1024 + 2 * 8 + 2], 255);
  GlobalUnlock(dib);
  GlobalFree(dib);
}

TEST_F(ZevvTest, TheFineFilterRemovesIsolatedSpecksOnly) {
  struct TCase {
    const char* what;
    std::vector<uint8_t> samples;
    uint8_t centre_after;
  };
  const TCase cases[] = {
      {"black in white", Speck(255, 0, {}, 0), 255},
      {"white in black", Speck(0, 255, {}, 0), 0},
      {"dark with one dark neighbour", Speck(200, 50, {8}, 50), 200},
      {"dark with two dark neighbours", Speck(200, 50, {5, 8}, 50), 50},
      {"light with two light neighbours", Speck(50, 200, {7, 8}, 200), 50},
      {"light with three light neighbours", Speck(50, 200, {5, 7, 8}, 200), 200},
      {"difference 15", Speck(115, 100, {}, 0), 100},
      {"difference 16", Speck(116, 100, {}, 0), 116},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    int result = 0;
    const std::vector<uint8_t> out = Filtered(5, 5, c.samples, "FilterFein", &result);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(out[12], c.centre_after);
  }
  // "ahe" and unknown names change nothing; small bitmaps stay.
  int result = 0;
  EXPECT_EQ(Filtered(5, 5, Speck(255, 0, {}, 0), "AHE", &result), Speck(255, 0, {}, 0));
  EXPECT_EQ(result, 1);
  EXPECT_EQ(Filtered(5, 5, Speck(255, 0, {}, 0), "other", &result), Speck(255, 0, {}, 0));
  EXPECT_EQ(result, 1);
  const std::vector<uint8_t> tiny{255, 0, 255, 255, 0, 255};
  EXPECT_EQ(Filtered(2, 3, tiny), tiny);
  EXPECT_EQ(Filtered(3, 2, tiny), tiny);
  // Bitmaps that are not 8-bit are refused and left alone.
  for (int bits : {1, 4, 24}) {
    const std::vector<uint8_t> rows(static_cast<size_t>(RowBytes(5, bits) * 5), 0x5A);
    HGLOBAL dib = MakeDib(
        5, 5, bits, bits == 24 ? std::vector<RGBQUAD>{} : std::vector<RGBQUAD>(size_t{1} << bits),
        rows);
    EXPECT_EQ(Zevv().FilterHDIBGray(dib, "filterfein"), -1) << bits;
    const auto* p = static_cast<const uint8_t*>(GlobalLock(dib));
    const size_t palette = bits == 24 ? 0 : size_t{4} << bits;
    EXPECT_EQ(std::vector<uint8_t>(p + 40 + palette, p + 40 + palette + rows.size()), rows);
    GlobalUnlock(dib);
    GlobalFree(dib);
  }
  EXPECT_EQ(Zevv().FilterHDIBGray(nullptr, "filterfein"), -1);
  // A palette of 16 entries (biClrUsed) puts the rows 960 bytes earlier than
  // a 256-entry palette would; a block cut short keeps the filter inside it.
  std::vector<RGBQUAD> sixteen(16, RGBQUAD{9, 9, 9, 0});
  const std::vector<uint8_t> speck = Speck(255, 0, {}, 0);
  std::vector<uint8_t> rows(40, 255);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 5; ++x) rows[static_cast<size_t>((4 - y) * 8 + x)] = speck[y * 5 + x];
  HGLOBAL dib = MakeDib(5, 5, 8, sixteen, rows, 16);
  EXPECT_EQ(Zevv().FilterHDIBGray(dib, "filterfein"), 1);
  const auto* p = static_cast<const uint8_t*>(GlobalLock(dib));
  EXPECT_EQ(p[40 + 64 + 2 * 8 + 2], 255);
  GlobalUnlock(dib);
  GlobalFree(dib);
}

TEST_F(ZevvTest, TheClipboardIsNotThereForTheLibrary) {
  Make({"convert", "-size", "40x30", "xc:white", "-monochrome", File("a.tif")});
  CStderrCapture messages(File("stderr.txt"));
  EXPECT_EQ(Zevv().ClipboardToFile(File("b.tif").c_str(), "g4", kZevAccessString), -1);
  EXPECT_EQ(Zevv().FileToClipboard(File("a.tif").c_str(), kZevAccessString), -1);
  EXPECT_EQ(messages.Text(), "File Write Error: -1\n");
  EXPECT_FALSE(Exists(File("b.tif")));
}

// In a process with a Qt application, a file's bitmap goes onto the
// desktop clipboard as an image (and as "image/bmp", the DIB itself), and a
// picture another program put there is written as a file of the
// extension's format; a bilevel bitmap stays bilevel on the way. Called
// from a thread other than the application's, the library has no clipboard.
TEST_F(ZevvTest, TheClipboardOfAProcessWithAQtApplication) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  int argc = 1;
  char name[] = "convert_test";
  char* argv[] = {name, nullptr};
  QGuiApplication app(argc, argv);
  QClipboard* clipboard = QGuiApplication::clipboard();
  // A bilevel page with a black block at (10..19, 5..14).
  Make({"convert", "-size", "40x30", "xc:white", "-fill", "black", "-draw", "rectangle 10,5 19,14",
        "-monochrome", "-compress", "Group4", File("a.tif")});
  ASSERT_EQ(Zevv().FileToClipboard(File("a.tif").c_str(), kZevAccessString), 1);
  const QImage shown = clipboard->image();
  ASSERT_EQ(shown.size(), QSize(40, 30));
  EXPECT_EQ(qGray(shown.pixel(12, 7)), 0);
  EXPECT_EQ(qGray(shown.pixel(30, 20)), 255);
  ASSERT_NE(clipboard->mimeData(), nullptr);
  const QByteArray bmp = clipboard->mimeData()->data(QStringLiteral("image/bmp"));
  ASSERT_GT(bmp.size(), 14 + 40);
  EXPECT_EQ(bmp.left(2), QByteArray("BM"));
  EXPECT_EQ(static_cast<uint8_t>(bmp[14 + 14]), 1) << "one bit per pixel";
  // Back into a G4 file: still bilevel, the same pixels.
  ASSERT_EQ(Zevv().ClipboardToFile(File("back.tif").c_str(), "g4", kZevAccessString), 1);
  EXPECT_EQ(TiffInfoField(File("back.tif"), "Bits/Sample", dir_), "1");
  EXPECT_NE(TiffInfoField(File("back.tif"), "Compression Scheme", dir_).find("CCITT Group 4"),
            std::string::npos);
  EXPECT_EQ(MaxDifference(PeerRgb(File("back.tif"), dir_), PeerRgb(File("a.tif"), dir_)), 0);

  // A colour picture of another program, written by extension.
  QImage picture(24, 16, QImage::Format_RGB32);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 24; ++x) picture.setPixel(x, y, qRgb(x * 10, y * 15, 200 - x * 5));
  clipboard->setImage(picture);
  const struct {
    const char* file;
    const char* compression;
  } outputs[] = {{"colour.tif", "lzw"}, {"colour.bmp", ""}};
  std::vector<uint8_t> expected;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 24; ++x)
      for (const int v :
           {qRed(picture.pixel(x, y)), qGreen(picture.pixel(x, y)), qBlue(picture.pixel(x, y))})
        expected.push_back(static_cast<uint8_t>(v));
  for (const auto& o : outputs) {
    const int status =
        Zevv().ClipboardToFile(File(o.file).c_str(), o.compression, kZevAccessString);
    EXPECT_EQ(status, 1) << o.file;
    const std::vector<uint8_t> rgb = PeerRgb(File(o.file), dir_);
    EXPECT_EQ(MaxDifference(rgb, expected), 0) << o.file << ": " << FirstDifference(rgb, expected);
  }

  // From another thread: no clipboard, as without an application.
  CStderrCapture messages(File("stderr.txt"));
  int from_thread = 0;
  std::thread([&] {
    from_thread = Zevv().FileToClipboard(File("a.tif").c_str(), kZevAccessString);
  }).join();
  EXPECT_EQ(from_thread, -1);
}

// A copy of the library in a folder without the companion has no
// clipboard, also in a process with a Qt application; its conversions work.
TEST_F(ZevvTest, WithoutItsCompanionTheLibraryHasNoClipboard) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  int argc = 1;
  char name[] = "convert_test";
  char* argv[] = {name, nullptr};
  QGuiApplication app(argc, argv);
  const std::string alone = File("libzevv.so");
  std::filesystem::copy_file(LibraryPath(), alone);
  void* handle = dlopen(alone.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(handle, nullptr) << dlerror();
  const auto to_clipboard = reinterpret_cast<TZEVFileToClipboard>(dlsym(handle, ZevvExportName(3)));
  const auto from_clipboard =
      reinterpret_cast<TZEVClipboardToFile>(dlsym(handle, ZevvExportName(4)));
  const auto file_to_dib = reinterpret_cast<TZEVFileToDIB>(dlsym(handle, ZevvExportName(1)));
  ASSERT_TRUE(to_clipboard && from_clipboard && file_to_dib);
  Make({"convert", "-size", "40x30", "xc:white", "-monochrome", "-compress", "Group4",
        File("a.tif")});
  QGuiApplication::clipboard()->setImage(QImage(8, 8, QImage::Format_RGB32));
  CStderrCapture messages(File("stderr.txt"));
  EXPECT_EQ(to_clipboard(File("a.tif").c_str(), kZevAccessString), -1);
  EXPECT_EQ(from_clipboard(File("b.tif").c_str(), "g4", kZevAccessString), -1);
  EXPECT_FALSE(Exists(File("b.tif")));
  HGLOBAL dib = nullptr;
  EXPECT_EQ(file_to_dib(File("a.tif").c_str(), kZevAccessString, &dib), 1);
  if (dib) GlobalFree(dib);
}

TEST_F(ZevvTest, MissingAndForeignFilesAnswerTheReadersStatusWithoutAHandle) {
  ASSERT_TRUE(test_support::WriteBinaryFile(File("text.tif"), "kein Bild, nur Text", 19));
  ASSERT_TRUE(test_support::WriteBinaryFile(File("short.tif"), "II*", 3));
  const struct {
    const char* name;
    int status;
  } cases[] = {{"missing.tif", -1}, {"text.tif", -3}, {"short.tif", -41}};
  for (const auto& c : cases) {
    HGLOBAL dib = nullptr;
    EXPECT_EQ(Zevv().FileToDIB(File(c.name).c_str(), kZevAccessString, &dib), c.status) << c.name;
    EXPECT_EQ(dib, nullptr);
  }
  // A page whose image data is damaged gives its status and no bitmap.
  Make({"convert", "-size", "300x200", "xc:white", "-fill", "black", "-draw",
        "rectangle 10,10 200,150", "-monochrome", "-compress", "Group4", File("bad.tif")});
  std::vector<uint8_t> bytes = test_support::ReadBinaryFile(File("bad.tif"));
  for (size_t i = 8; i < 60 && i < bytes.size(); ++i) bytes[i] = 0;
  ASSERT_TRUE(test_support::WriteBinaryFile(File("bad.tif"), bytes));
  HGLOBAL dib = nullptr;
  const int r = Zevv().FileToDIB(File("bad.tif").c_str(), kZevAccessString, &dib);
  if (r <= 0) {
    EXPECT_EQ(dib, nullptr);
  }
  if (dib) GlobalFree(dib);
}

// Files and bitmaps of every kind through the library's exports, as the
// fuzzing program gives them.
TEST(ZevvExportsCorpus, CorpusRunsThroughTheFuzzEntry) {
  test_support::RunFuzzCorpus(test_support::FolderCorpus("zevv_exports"),
                              zevv_exports_fuzz_FuzzOne);
}

}  // namespace
