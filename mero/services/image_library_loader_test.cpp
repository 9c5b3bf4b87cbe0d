/*
 * Runs the loader against three kinds of program folder: one without a usable library, one with
 * the built conversion library and one with a library that has none of the exports. The fixture
 * gives every test a temporary folder and collects error reports in m_errors instead of showing
 * them. The second test also sends a small bitmap through the real exports, from memory to file
 * and back.
 */
#include "mero/services/image_library_loader.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

#include "mero/services/error_window.h"
#include "platform/com/access_string.h"
#include "platform/mfc/exception.h"
#include "platform/win/global_memory.h"

namespace {

// A program folder of its own, with the build's libzevv.so linked in when
// asked, and the error reports caught.
class ImageLibraryLoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_dir.isValid());
    m_folder = m_dir.path() + QStringLiteral("/program/");
    ASSERT_TRUE(QDir().mkpath(m_folder));
    // The function captures this, so it must not outlive the fixture; TearDown takes it out again.
    // Returning TRUE lets ReportError go on as if the window had been shown.
    SetErrorWindowFunction([this](CFehlerFenster& record, QWidget*) {
      m_errors.append(record.GetMeldung());
      return TRUE;
    });
  }
  void TearDown() override { SetErrorWindowFunction(nullptr); }
  // Links any given library under the file name the loader looks for, which is how the last test
  // can put a different library in its place.
  void InstallLibrary(const QString& from) {
    ASSERT_TRUE(QFile::link(from, m_folder + QStringLiteral("libzevv.so"))) << from.toStdString();
  }
  // The build passes the library's path in an environment variable.
  static QString BuiltLibrary() { return qEnvironmentVariable("MERO_ZEVV_LIBRARY"); }

  QTemporaryDir m_dir;
  QString m_folder;
  QStringList m_errors;
};

// Both failures must end in the exception and in one report each, so m_errors grows from 1 to 2.
TEST_F(ImageLibraryLoaderTest, AMissingLibraryIsToldWithItsPathAndEndsTheStart) {
  EXPECT_THROW(ImageLibraryLoader loader(m_folder), CUserException);
  ASSERT_EQ(m_errors.size(), 1);
  EXPECT_EQ(m_errors[0], QStringLiteral("Die Datei ") + m_folder +
                             QStringLiteral("libzevv.so nicht gefunden. Eine Neuinstallation "
                                            "behebt das Problem."));
  // A file that is no library counts as missing.
  QFile bad(m_folder + QStringLiteral("libzevv.so"));
  ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
  // Plain text under the right name makes the load itself fail although the file exists.
  bad.write("kein ELF");
  bad.close();
  EXPECT_THROW(ImageLibraryLoader loader(m_folder), CUserException);
  EXPECT_EQ(m_errors.size(), 2);
}

TEST_F(ImageLibraryLoaderTest, TheBuiltLibraryIsBoundAndCalledThroughItsExports) {
  InstallLibrary(BuiltLibrary());
  ImageLibraryLoader loader(m_folder);
  EXPECT_TRUE(loader.IsLoaded());
  EXPECT_TRUE(m_errors.isEmpty());
  for (int i = 0; i < ImageLibraryLoader::kExportCount; ++i) EXPECT_TRUE(loader.HasExport(i)) << i;

  const QString tif = m_dir.path() + QStringLiteral("/page.tif");
  // Room for a 40-byte header, two palette entries of 4 bytes and 16 rows. A row of 20 pixels at 1
  // bit needs 3 bytes and is padded to 4, which gives 112 bytes in all.
  HGLOBAL dib = GlobalAlloc(GMEM_MOVEABLE, 40 + 8 + 4 * 16);
  auto* h = static_cast<BITMAPINFOHEADER*>(GlobalLock(dib));
  *h = BITMAPINFOHEADER{};
  h->biSize = 40;
  h->biWidth = 20;
  h->biHeight = 16;
  h->biPlanes = 1;
  h->biBitCount = 1;
  // 11811 pixels per metre are 300 dpi (11811 * 0.0254 = 299.9994).
  h->biXPelsPerMeter = h->biYPelsPerMeter = 11811;
  auto* palette = reinterpret_cast<RGBQUAD*>(h + 1);
  // Index 0 is black and index 1 white.
  palette[0] = RGBQUAD{0, 0, 0, 0};
  palette[1] = RGBQUAD{255, 255, 255, 0};
  GlobalUnlock(dib);
  EXPECT_EQ(loader.ZEVDIBBitCount(dib), 1);
  // The file written here is the input of the calls below, so this step must come first.
  EXPECT_EQ(loader.ZEVDIBToFile(tif, QStringLiteral("g4"), kZevAccessString, dib), 1);
  GlobalFree(dib);
  EXPECT_EQ(loader.ZEVFileImageCount(tif), 1);
  // With the minimum asked for, the tiny page counts as 0.0625 square metres, a sixteenth.
  EXPECT_DOUBLE_EQ(loader.ZEVRasterSizeQM(tif, 1, 200), 0.0625);
  // Without the minimum the true area comes back, about 2.3e-6 square metres. It is computed with
  // the 300 dpi stored in the file; the 200 passed as default is not used.
  EXPECT_NEAR(loader.ZEVRasterSizeQM(tif, 0, 200), (20 * 0.0254 / 300) * (16 * 0.0254 / 300),
              1e-12);
  HGLOBAL read = nullptr;
  EXPECT_EQ(loader.ZEVFileToDIB(tif, kZevAccessString, &read), 1);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(loader.ZEVDIBIsGray(read), 0);
  // The image read back has 1 bit per pixel: it does not count as gray, and the gray filter
  // answers -1.
  EXPECT_EQ(loader.ZEVFilterHDIBGray(read, QStringLiteral("filterfein")), -1);
  GlobalFree(read);
  HGLOBAL untouched = nullptr;
  // A wrong access string is answered with -1 by the export itself, unlike the 0 of an unbound
  // export, and no image is handed out.
  EXPECT_EQ(loader.ZEVFileToDIB(tif, "falsch", &untouched), -1);
  EXPECT_EQ(untouched, nullptr);
}

TEST_F(ImageLibraryLoaderTest, ALibraryWithoutTheExportsAnswersTheFallbacks) {
  // The process's global memory table is a library without any of them.
  InstallLibrary(QFileInfo(BuiltLibrary()).absolutePath() +
                 QStringLiteral("/libplatform_win_heap.so"));
  ImageLibraryLoader loader(m_folder);
  ASSERT_TRUE(loader.IsLoaded());
  for (int i = 0; i < ImageLibraryLoader::kExportCount; ++i) EXPECT_FALSE(loader.HasExport(i));
  // An arbitrary non-null value that is never used as a handle; it shows that the wrapper does not
  // even clear the output.
  HGLOBAL untouched = reinterpret_cast<HGLOBAL>(uintptr_t{77});
  EXPECT_EQ(loader.ZEVFileToDIB(QStringLiteral("a.tif"), kZevAccessString, &untouched), 0);
  EXPECT_EQ(untouched, reinterpret_cast<HGLOBAL>(uintptr_t{77}));
  EXPECT_EQ(
      loader.ZEVDIBToFile(QStringLiteral("a.tif"), QStringLiteral("g4"), kZevAccessString, nullptr),
      0);
  EXPECT_EQ(loader.ZEVDIBBitCount(nullptr), 0);
  EXPECT_EQ(loader.ZEVRasterSizeQM(QStringLiteral("a.tif"), 1, 200), 0.0);
  EXPECT_EQ(loader.ZEVFileImageCount(QStringLiteral("a.tif")), 1);
  EXPECT_EQ(loader.ZEVFileToClipboard(QStringLiteral("a.tif"), kZevAccessString), 0);
  EXPECT_EQ(loader.ZEVClipboardToFile(QStringLiteral("a.tif"), {}, kZevAccessString), 0);
  EXPECT_EQ(loader.ZEVFilterHDIBGray(nullptr, {}), 0);
  EXPECT_EQ(loader.ZEVDIBIsGray(nullptr), 0);
  EXPECT_TRUE(m_errors.isEmpty());
}

}  // namespace
