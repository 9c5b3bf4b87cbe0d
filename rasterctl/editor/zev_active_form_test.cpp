// The control as its host sees it: the library is loaded by the path the
// build registered in this test program's key store, the control is made
// by the library's class factory and driven through IZevActiveFormX only.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QWidget>

#include "platform/com/access_string.h"
#include "platform/com/server_registration.h"
#include "platform/com/zev_active_form_x.h"
#include "platform/win/global_memory.h"
#include "platform/win/module.h"
#include "rasterctl/editor/control_test_support.h"
#include "rasterctl/formats/tiff_test_support.h"
#include "rasterctl/raster/dib_test_support.h"

namespace {

const std::u16string kAccess = QString::fromLatin1(kZevAccessString).toStdU16String();

std::u16string W(const std::string& text) {
  return QString::fromStdString(text).toStdU16String();
}

class RecordingSink : public IZevActiveFormXEvents {
 public:
  void OnKeyPress(int16_t* key) override {
    keys.push_back(*key);
    if (*key == 'a') *key = 'b';
  }
  void OnDestroy() override { ++destroyed; }
  std::vector<int16_t> keys;
  int destroyed = 0;
};

// The registered library and its exports, loaded once for the program.
struct Server {
  HMODULE module = nullptr;
  DllGetClassObjectFn getClassObject = nullptr;
  DllCanUnloadNowFn canUnloadNow = nullptr;
};

const Server& LoadServer() {
  static Server server = [] {
    Server s;
    const std::string path = FindInprocServer(kCLSID_ZevActiveFormX);
    if (path.empty()) return s;
    s.module = LoadLibrary(path);
    if (!s.module) return s;
    s.getClassObject =
        reinterpret_cast<DllGetClassObjectFn>(GetProcAddress(s.module, "DllGetClassObject"));
    s.canUnloadNow =
        reinterpret_cast<DllCanUnloadNowFn>(GetProcAddress(s.module, "DllCanUnloadNow"));
    return s;
  }();
  return server;
}

class ControlHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    control_test::EnsureApplication();
    const Server& server = LoadServer();
    ASSERT_NE(server.getClassObject, nullptr) << "the build registers the control";
    void* factory = nullptr;
    ASSERT_EQ(server.getClassObject(&kCLSID_ZevActiveFormX, &kIID_IClassFactory, &factory), S_OK);
    host_ = std::make_unique<QWidget>();
    host_->resize(400, 300);
    ASSERT_EQ(static_cast<IZevClassFactory*>(factory)->CreateInstance(
                  host_.get(), kIID_IZevActiveFormX, &control_),
              S_OK);
    ASSERT_NE(control_, nullptr);
    folder_ = std::filesystem::temp_directory_path() /
              ("mero-control-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override {
    host_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  // The first show, which makes the editor.
  void Show() {
    control_->Widget()->resize(400, 300);
    host_->show();
    control_->Widget()->show();
    QCoreApplication::processEvents();
  }
  std::string File(const char* name) const { return (folder_ / name).string(); }
  std::string WriteTiff(const char* name, int pages, int width = 77) const {
    std::vector<tiff_test::TPage> list(pages, tiff_test::MakePage(1, COMPRESSION_CCITTFAX4));
    for (auto& p : list) p.Width = width;
    const tiff_test::TQuietLibTiff quiet;
    EXPECT_TRUE(tiff_test::WriteTiff(File(name), list, false));
    return File(name);
  }
  int32_t Width() {
    int32_t w = -99;
    EXPECT_EQ(control_->RasterWidth(&w), S_OK);
    return w;
  }

  std::unique_ptr<QWidget> host_;
  IZevActiveFormX* control_ = nullptr;
  std::filesystem::path folder_;
};

TEST_F(ControlHostTest, TheServerHandsOutOnlyItsClassAndUnloadsOnlyWithoutControls) {
  const Server& server = LoadServer();
  void* object = reinterpret_cast<void*>(1);
  const GUID other = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
  EXPECT_EQ(server.getClassObject(&other, &kIID_IClassFactory, &object), CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(server.getClassObject(&kCLSID_ZevActiveFormX, &other, &object), E_NOINTERFACE);
  EXPECT_EQ(GetProcAddress(server.module, "RasterEngine"), nullptr);  // everything else hidden
  // The library's own windows (the main window, the dialogs) stay hidden.
  for (QWidget* window : QApplication::topLevelWidgets()) {
    EXPECT_FALSE(window->isVisible()) << window->objectName().toStdString();
  }
  EXPECT_EQ(server.canUnloadNow(), S_FALSE);
  host_.reset();
  EXPECT_EQ(server.canUnloadNow(), S_OK);
}

TEST_F(ControlHostTest, BeforeTheFirstShowEveryMemberAnswersItsPreset) {
  const std::string tiff = WriteTiff("plan.tif", 1);
  int32_t v = 77;
  EXPECT_EQ(control_->LoadRaster(W(tiff), 0, kAccess, &v), S_OK);
  EXPECT_EQ(v, -1);
  EXPECT_EQ(Width(), -1);
  struct IntCase {
    const char* member;
    HRESULT (IZevActiveFormX::*get)(int32_t*);
    int32_t preset;
  } cases[] = {
      {"RasterHeight", &IZevActiveFormX::RasterHeight, -1},
      {"RasterDPI", &IZevActiveFormX::RasterDPI, -1},
      {"RasterBitCount", &IZevActiveFormX::RasterBitCount, -1},
      {"SelectionGetLeft", &IZevActiveFormX::SelectionGetLeft, -1},
      {"Invert", &IZevActiveFormX::Invert, -1},
      {"ZoomStatus", &IZevActiveFormX::ZoomStatus, -1},
      {"OCRStatus", &IZevActiveFormX::OCRStatus, -1},
      {"GetSelectedData", &IZevActiveFormX::GetSelectedData, -1},
      {"RotateAuto", &IZevActiveFormX::RotateAuto, -1},
      {"DoubleClick", &IZevActiveFormX::DoubleClick, 0},
      {"DigiCount", &IZevActiveFormX::DigiCount, 77},  // left as passed
  };
  for (const IntCase& c : cases) {
    v = 77;
    EXPECT_EQ((control_->*c.get)(&v), S_OK) << c.member;
    EXPECT_EQ(v, c.preset) << c.member;
  }
  v = 77;
  EXPECT_EQ(control_->RasterSupported(u".tif", &v), S_OK);
  EXPECT_EQ(v, 0);
  v = 77;
  EXPECT_EQ(control_->StoreJPGGray(W(tiff), W(File("grey.jpg")), 100, &v), S_OK);
  EXPECT_EQ(v, 77);
  EXPECT_FALSE(std::filesystem::exists(File("grey.jpg")));
  std::u16string text = u"x";
  EXPECT_EQ(control_->RasterFormat(&text), S_OK);
  EXPECT_EQ(text, u"");
  double area = 5;
  EXPECT_EQ(control_->RasterSizeQM(VARIANT_TRUE, 200, &area), S_OK);
  EXPECT_EQ(area, 0.0);
  EXPECT_EQ(control_->CloseRaster(), S_OK);
  EXPECT_EQ(control_->ZoomTotal(), S_OK);
}

TEST_F(ControlHostTest, TheFirstShowMakesAWhiteSixteenPixelRaster) {
  Show();
  EXPECT_EQ(Width(), 16);
  int32_t v = 0;
  EXPECT_EQ(control_->RasterDPI(&v), S_OK);
  EXPECT_EQ(v, 400);
  EXPECT_EQ(control_->RasterBitCount(&v), S_OK);
  EXPECT_EQ(v, 1);
  // No marked area: 0, not -1.
  EXPECT_EQ(control_->SelectionGetLeft(&v), S_OK);
  EXPECT_EQ(v, 0);
  struct {
    const char16_t* ext;
    int32_t supported;
  } extensions[] = {{u".TIF", 1}, {u".pdf", 1},  {u".Png", 1},
                    {u"tif", 0},  {u".tiff", 0}, {u".txt", 0}};
  for (const auto& e : extensions) {
    EXPECT_EQ(control_->RasterSupported(e.ext, &v), S_OK);
    EXPECT_EQ(v, e.supported) << QString::fromStdU16String(e.ext).toStdString();
  }
  // A second show changes nothing.
  control_->Widget()->hide();
  control_->Widget()->show();
  EXPECT_EQ(Width(), 16);
}

TEST_F(ControlHostTest, LoadRasterShowsTheFileOrTheEmptyRasterForADamagedOne) {
  Show();
  const std::string tiff = WriteTiff("plan.tif", 2, 123);
  int32_t v = 0;
  // A foreign caller is refused without a change.
  EXPECT_EQ(control_->LoadRaster(W(tiff), 0, u"Mero-Zevv", &v), S_OK);
  EXPECT_EQ(v, -1);
  EXPECT_EQ(Width(), 16);
  EXPECT_EQ(control_->LoadRaster(W(File("missing.tif")), 0, kAccess, &v), S_OK);
  EXPECT_EQ(v, -1);
  // A negative image index loads the first image.
  EXPECT_EQ(control_->LoadRaster(W(tiff), -3, kAccess, &v), S_OK);
  EXPECT_GT(v, 0);
  EXPECT_EQ(Width(), 123);
  VARIANT_BOOL enabled = 0;
  EXPECT_EQ(control_->get_Enabled(&enabled), S_OK);
  EXPECT_EQ(enabled, VARIANT_TRUE);
  EXPECT_EQ(control_->RasterImageCount(W(tiff), &v), S_OK);
  EXPECT_EQ(v, 2);

  std::ofstream(File("damaged.tif"), std::ios::binary) << "II*\x00garbage and nothing more";
  EXPECT_EQ(control_->LoadRaster(W(File("damaged.tif")), 0, kAccess, &v), S_OK);
  EXPECT_LE(v, 0);
  EXPECT_EQ(Width(), 16);
  EXPECT_EQ(control_->get_Enabled(&enabled), S_OK);
  EXPECT_EQ(enabled, VARIANT_TRUE);

  EXPECT_EQ(control_->LoadRaster(W(tiff), 1, kAccess, &v), S_OK);
  EXPECT_EQ(Width(), 123);
  EXPECT_EQ(control_->ZoomTotal(), S_OK);
  QCoreApplication::processEvents();
  const QImage shown = control_test::Screenshot(*host_, QStringLiteral("control_loaded"));
  // The page fills the control's width, its pattern drawn in black.
  const QImage grey = shown.convertToFormat(QImage::Format_Grayscale8);
  int dark = 0, darkRight = 0;
  for (int y = 0; y < grey.height(); ++y) {
    for (int x = 0; x < grey.width(); ++x) {
      const bool black = qGray(grey.pixel(x, y)) < 64;
      dark += black;
      darkRight += black && x > grey.width() * 3 / 4;
    }
  }
  EXPECT_GT(dark, 5000);
  EXPECT_GT(darkRight, 500);
  EXPECT_EQ(control_->CloseRaster(), S_OK);
  EXPECT_EQ(Width(), 16);
}

int DifferentPixels(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return a.width() * a.height();
  int count = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) count += a.pixel(x, y) != b.pixel(x, y);
  return count;
}

// Turning to another page of the file shown keeps the view the user zoomed
// to (the pages are alike, so the picture stays); a page taller than the
// control is otherwise shown at its width whenever it is loaded, as another
// file still is.
TEST_F(ControlHostTest, AnotherPageOfTheFileKeepsTheView) {
  Show();
  const auto tall = [&](const char* name, int pages) {
    std::vector<tiff_test::TPage> list(pages, tiff_test::MakePage(1, COMPRESSION_CCITTFAX4));
    for (auto& p : list) {
      p.Width = 200;
      p.Height = 700;
    }
    const tiff_test::TQuietLibTiff quiet;
    EXPECT_TRUE(tiff_test::WriteTiff(File(name), list, false));
    return File(name);
  };
  const std::string tiff = tall("akte.tif", 2);
  const std::string other = tall("andere.tif", 1);
  int32_t v = 0;
  ASSERT_EQ(control_->LoadRaster(W(tiff), 0, kAccess, &v), S_OK);
  ASSERT_GT(v, 0);
  QCoreApplication::processEvents();
  const QImage whole = control_->Widget()->grab().toImage();
  ASSERT_EQ(control_->ZoomRect(0, 0, 40, 30), S_OK);
  QCoreApplication::processEvents();
  const QImage zoomed = control_->Widget()->grab().toImage();
  ASSERT_GT(DifferentPixels(whole, zoomed), 4000);
  ASSERT_EQ(control_->LoadRaster(W(tiff), 1, kAccess, &v), S_OK);
  ASSERT_GT(v, 0);
  QCoreApplication::processEvents();
  // The same picture (a pixel of the frame or bars aside).
  EXPECT_LT(DifferentPixels(control_->Widget()->grab().toImage(), zoomed), 400);
  ASSERT_EQ(control_->LoadRaster(W(other), 0, kAccess, &v), S_OK);
  QCoreApplication::processEvents();
  EXPECT_LT(DifferentPixels(control_->Widget()->grab().toImage(), whole), 400);
}

TEST_F(ControlHostTest, LoadHDIBCopiesTheBitmapAndLeavesTheBlockToTheCaller) {
  Show();
  int32_t v = 0;
  EXPECT_EQ(control_->LoadHDIB(nullptr, kAccess, &v), S_OK);
  EXPECT_EQ(v, -1);
  std::vector<uint8_t> rows(8 * 4, 0xFF);
  HGLOBAL dib = raster_test::MakeDib(20, 8, 1, 0, {{0, 0, 0, 0}, {255, 255, 255, 0}}, rows);
  EXPECT_EQ(control_->LoadHDIB(dib, u"wrong", &v), S_OK);
  EXPECT_EQ(v, -1);
  EXPECT_EQ(control_->LoadHDIB(dib, kAccess, &v), S_OK);
  EXPECT_GT(v, 0);
  EXPECT_EQ(Width(), 20);
  EXPECT_GT(GlobalSize(dib), 0u);  // still the caller's
  // A white bitmap has no code field: the empty text.
  std::u16string code = u"x";
  EXPECT_EQ(control_->GetHDIBString(dib, kAccess, &code), S_OK);
  EXPECT_EQ(code, u"");
  code = u"x";
  EXPECT_EQ(control_->GetHDIBString(nullptr, kAccess, &code), S_OK);
  EXPECT_EQ(code, u"");
  GlobalFree(dib);
}

TEST_F(ControlHostTest, StretchRasterToDCDrawsTheWholeFileWithoutAnEditor) {
  const std::string tiff = WriteTiff("plan.tif", 1, 77);
  QImage image(200, 100, QImage::Format_RGB32);
  image.fill(Qt::red);
  {
    QPainter painter(&image);
    EXPECT_EQ(
        control_->StretchRasterToDC(W(tiff), 0, kAccess, reinterpret_cast<uintptr_t>(&painter), 5,
                                    5, 6, 6, 0, 0, 199, 99),
        S_OK);
  }
  control_test::Screenshot(*control_->Widget(), QStringLiteral("control_unshown"));
  int red = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) red += image.pixel(x, y) == qRgb(255, 0, 0);
  }
  EXPECT_LT(red, image.width() * image.height() / 2);
  // A foreign caller draws nothing.
  image.fill(Qt::red);
  QPainter painter(&image);
  control_->StretchRasterToDC(W(tiff), 0, u"", reinterpret_cast<uintptr_t>(&painter), 0, 0, 0, 0, 0,
                              0, 199, 99);
  painter.end();
  EXPECT_EQ(image.pixel(100, 50), qRgb(255, 0, 0));
}

TEST_F(ControlHostTest, AFailingPropertyPutBecomesAnErrorResultWithItsMessage) {
  TxActiveFormBorderStyle style = afbRaised;
  EXPECT_EQ(control_->get_AxBorderStyle(&style), S_OK);
  EXPECT_EQ(style, afbNone);
  EXPECT_EQ(control_->set_AxBorderStyle(static_cast<TxActiveFormBorderStyle>(7)), DISP_E_EXCEPTION);
  EXPECT_NE(
      QString::fromStdU16String(control_->ErrorInfo()).indexOf(QStringLiteral("AxBorderStyle")),
      -1);
  EXPECT_EQ(control_->get_AxBorderStyle(&style), S_OK);
  EXPECT_EQ(style, afbNone);
  EXPECT_EQ(control_->set_AxBorderStyle(afbSunken), S_OK);
  EXPECT_TRUE(control_->ErrorInfo().empty());
  std::u16string caption;
  EXPECT_EQ(control_->get_Caption(&caption), S_OK);
  EXPECT_EQ(caption, u"ZevActiveFormX");
  VARIANT_BOOL flag = 0;
  EXPECT_EQ(control_->set_KeyPreview(2), S_OK);  // any non-zero value is true
  EXPECT_EQ(control_->get_KeyPreview(&flag), S_OK);
  EXPECT_EQ(flag, VARIANT_TRUE);
  EXPECT_EQ(control_->RasterWidth(nullptr), E_POINTER);
}

TEST_F(ControlHostTest, TheSinkHearsKeysAndTheDestructionAndMayChangeTheKey) {
  RecordingSink sink;
  EXPECT_EQ(control_->Advise(&sink), S_OK);
  QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
  QCoreApplication::sendEvent(control_->Widget(), &key);
  ASSERT_EQ(sink.keys.size(), 1u);
  EXPECT_EQ(sink.keys[0], 'a');
  host_.reset();
  EXPECT_EQ(sink.destroyed, 1);
}

// StoreRaster does not write pages into another multi-page file (the store
// fails and the file stays as it was), and a JPEG quality given for one
// store is not kept for the next.
TEST_F(ControlHostTest, StoreRasterRefusesAForeignMultiPageFileAndKeepsNoQuality) {
  Show();
  const std::string source = WriteTiff("plan.tif", 1, 200);
  const std::string other = WriteTiff("mappe.tif", 3, 50);
  const auto before = std::filesystem::file_size(other);
  int32_t v = 0;
  ASSERT_EQ(control_->LoadRaster(W(source), 0, kAccess, &v), S_OK);
  ASSERT_GT(v, 0);
  EXPECT_EQ(control_->StoreRaster(W(other), u"g4", &v), S_OK);
  EXPECT_LE(v, 0);
  EXPECT_EQ(std::filesystem::file_size(other), before);
  EXPECT_EQ(control_->RasterImageCount(W(other), &v), S_OK);
  EXPECT_EQ(v, 3);
  // A new file is written.
  EXPECT_EQ(control_->StoreRaster(W(File("neu.tif")), u"g4", &v), S_OK);
  EXPECT_GT(v, 0);

  EXPECT_EQ(control_->StoreRaster(W(File("first.jpg")), u"", &v), S_OK);
  ASSERT_GT(v, 0);
  EXPECT_EQ(control_->StoreRaster(W(File("low.jpg")), u"5", &v), S_OK);
  ASSERT_GT(v, 0);
  EXPECT_EQ(control_->StoreRaster(W(File("again.jpg")), u"", &v), S_OK);
  ASSERT_GT(v, 0);
  EXPECT_EQ(std::filesystem::file_size(File("again.jpg")),
            std::filesystem::file_size(File("first.jpg")));
  EXPECT_NE(std::filesystem::file_size(File("low.jpg")),
            std::filesystem::file_size(File("first.jpg")));
}

// A bilevel G4 page of random pixels (which G4 cannot shrink), Size
// pixels square, with the given share of black pixels in percent.
std::string WriteNoisePage(const std::string& path, int size, int blackPercent) {
  const tiff_test::TQuietLibTiff quiet;
  TIFF* tif = TIFFOpen(path.c_str(), "wl");
  if (!tif) return {};
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, size);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, size);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, size);
  std::vector<uint8_t> row((size + 7) / 8);
  uint32_t seed = 12345;
  for (int y = 0; y < size; ++y) {
    std::fill(row.begin(), row.end(), 0);
    for (int x = 0; x < size; ++x) {
      seed = seed * 1103515245u + 12345u;
      if (static_cast<int>((seed >> 16) % 100) < blackPercent) row[x / 8] |= 0x80 >> (x % 8);
    }
    TIFFWriteScanline(tif, row.data(), static_cast<uint32_t>(y), 0);
  }
  TIFFClose(tif);
  return path;
}

// The content score: a large G4 page scores 100 without being analysed;
// the share of black pixels rides above the low 16 bits once an editor
// exists.
TEST_F(ControlHostTest, SemantischerWertScoresLargeG4PagesWithoutAnalysis) {
  const std::string large = WriteNoisePage(File("gross.tif"), 1200, 30);
  const std::string small = WriteNoisePage(File("klein.tif"), 100, 30);
  ASSERT_GT(std::filesystem::file_size(large), 81920u);
  ASSERT_LT(std::filesystem::file_size(small), 81920u);
  int32_t v = 0;
  EXPECT_EQ(control_->SemantischerWert(W(File("fehlt.tif")), &v), S_OK);
  EXPECT_EQ(v, -1);
  // Without an editor: 100 for the large page, -1 for the small one.
  EXPECT_EQ(control_->SemantischerWert(W(large), &v), S_OK);
  EXPECT_EQ(v, 100);
  EXPECT_EQ(control_->SemantischerWert(W(small), &v), S_OK);
  EXPECT_EQ(v, -1);
  Show();
  EXPECT_EQ(control_->SemantischerWert(W(large), &v), S_OK);
  EXPECT_EQ(v & 0xFFFF, 100);
  EXPECT_NEAR(v >> 16, 30, 2);
  EXPECT_EQ(control_->SemantischerWert(W(small), &v), S_OK);
  EXPECT_LE(v & 0xFFFF, 100);
  EXPECT_NEAR(v >> 16, 30, 3);
}

// An A4 page at 300 dpi, G4, black where the predicate says so.
std::string WriteA4Page(const std::string& path, const std::function<bool(int, int)>& black) {
  const tiff_test::TQuietLibTiff quiet;
  TIFF* tif = TIFFOpen(path.c_str(), "wl");
  if (!tif) return {};
  const int w = 2480, h = 3508;
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, w);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, h);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, h);
  TIFFSetField(tif, TIFFTAG_XRESOLUTION, 300.0);
  TIFFSetField(tif, TIFFTAG_YRESOLUTION, 300.0);
  TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
  std::vector<uint8_t> row((w + 7) / 8);
  for (int y = 0; y < h; ++y) {
    std::fill(row.begin(), row.end(), 0);
    for (int x = 0; x < w; ++x)
      if (black(x, y)) row[x / 8] |= 0x80 >> (x % 8);
    TIFFWriteScanline(tif, row.data(), static_cast<uint32_t>(y), 0);
  }
  TIFFClose(tif);
  return path;
}

// The content score of real pages: a blank page and one with a few specks
// score 0 (dropped by the scan intake below 11); a signature (one
// scribble 45 x 14 mm) and a line of a dozen letters are kept.
TEST_F(ControlHostTest, SemantischerWertOfBlankSignedAndWrittenPages) {
  Show();
  auto score = [&](const std::string& path) {
    int32_t v = -5;
    EXPECT_EQ(control_->SemantischerWert(W(path), &v), S_OK);
    return v;
  };
  EXPECT_EQ(score(WriteA4Page(File("leer.tif"), [](int, int) { return false; })), 0);
  EXPECT_EQ(score(WriteA4Page(
                File("flecken.tif"),
                [](int x, int y) { return x % 400 < 3 && y % 500 < 3 && x > 200 && y > 200; })),
            0);
  const int32_t signed_page = score(WriteA4Page(File("unterschrift.tif"), [](int x, int y) {
    if (x < 600 || x > 1131) return false;
    const double centre = 2800 + 70 * std::sin(x / 25.0);
    return std::fabs(y - centre) < 3 || (y >= 2880 && y <= 2884);
  }));
  EXPECT_EQ(signed_page & 0xFFFF, 100);
  EXPECT_EQ(signed_page >> 16, 0);
  const int32_t words = score(WriteA4Page(File("worte.tif"), [](int x, int y) {
    // Twelve letters of 2 x 3 mm, 1 mm apart, in one line.
    return y >= 1700 && y < 1735 && x >= 300 && x < 300 + 12 * 37 && (x - 300) % 37 < 25;
  }));
  EXPECT_EQ(words, 12);
}

// A page whose code field the control finds: without character
// recognition the text stays empty, and the page is unchanged.
TEST_F(ControlHostTest, GetHDIBStringOfAPageWithACodeField) {
  Show();
  std::vector<uint8_t> rows(static_cast<size_t>(32) * 600, 0xFF);
  auto black = [&](int x, int y) {
    rows[static_cast<size_t>(599 - y) * 32 + x / 8] &= static_cast<uint8_t>(~(0x80 >> (x % 8)));
  };
  // Five marks of 4 x 30 pixels (at 300 dpi) near the top, a character
  // beside them.
  for (int k = 0; k < 5; ++k)
    for (int y = 20; y < 50; ++y)
      for (int x = 20 + 12 * k; x < 24 + 12 * k; ++x) black(x, y);
  for (int y = 24; y < 32; ++y)
    for (int x = 100; x < 110; ++x) black(x, y);
  HGLOBAL dib =
      raster_test::MakeDib(256, 600, 1, 0, {{0, 0, 0, 0}, {255, 255, 255, 0}}, rows, 11811, 11811);
  std::u16string code = u"x";
  EXPECT_EQ(control_->GetHDIBString(dib, kAccess, &code), S_OK);
  EXPECT_EQ(code, u"");
  GlobalFree(dib);
}

}  // namespace
