#include "platform/twain/source_manager.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sane/sane.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/win/common_test_support.h"
#include "platform/win/corpus_test_support.h"
#include "platform/win/global_memory.h"
#include "platform/win/process.h"
#include "platform/win/processor_time_test_support.h"

namespace {

namespace fs = std::filesystem;

// SANE unloads its backends on sane_exit, after which the leak checker can
// no longer name the test backend's own leak; the tests keep the backend
// loaded (a handle of their own) so that the suppression of system
// libraries finds it.
class KeepSaneTestBackend : public ::testing::Environment {
 public:
  void SetUp() override {
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&sane_init), &info) || !info.dli_fname) return;
    const fs::path backend = fs::path(info.dli_fname).parent_path() / "sane" / "libsane-test.so.1";
    m_pHandle = dlopen(backend.c_str(), RTLD_NOW | RTLD_LOCAL);
  }

 private:
  void* m_pHandle = nullptr;
};
[[maybe_unused]] const auto* const kKeepBackend =
    ::testing::AddGlobalTestEnvironment(new KeepSaneTestBackend);

// One page as the manager handed it over: the header of the packed DIB,
// and whether the pixel at (x, y) (from the top) is dark.
struct Page {
  BITMAPINFOHEADER header{};
  std::vector<BYTE> bytes;
  bool Dark(int x, int y) const {
    const int colours = header.biBitCount == 1 ? 2 : header.biBitCount == 8 ? 256 : 0;
    const size_t stride = ((size_t(header.biWidth) * header.biBitCount + 31) / 32) * 4;
    const BYTE* row = bytes.data() + sizeof(BITMAPINFOHEADER) + colours * sizeof(RGBQUAD) +
                      stride * size_t(header.biHeight - 1 - y);
    if (header.biBitCount == 1) return (row[x / 8] >> (7 - x % 8)) & 1;  // 1 is black
    if (header.biBitCount == 8) return row[x] < 128;
    return row[3 * x] + row[3 * x + 1] + row[3 * x + 2] < 3 * 128;
  }
};

// The application side of the protocol, written out by hand.
class Application {
 public:
  Application() {
    std::strcpy(app.ProductName, "Test");
    EXPECT_EQ(Call(nullptr, DG_CONTROL, DAT_PARENT, MSG_OPENDSM, &window), TWRC_SUCCESS);
  }
  ~Application() { Call(nullptr, DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, &window); }

  TW_UINT16 Call(TW_IDENTITY* destination, TW_UINT32 group, TW_UINT16 dat, TW_UINT16 msg,
                 void* data) {
    return DSM_Entry(&app, destination, group, dat, msg, data);
  }
  std::vector<std::string> SourceNames() {
    std::vector<std::string> names;
    TW_IDENTITY identity{};
    for (TW_UINT16 msg = MSG_GETFIRST;
         Call(nullptr, DG_CONTROL, DAT_IDENTITY, msg, &identity) == TWRC_SUCCESS; msg = MSG_GETNEXT)
      names.push_back(identity.ProductName);
    return names;
  }
  TW_UINT16 Open(const char* name) {
    std::memset(&source, 0, sizeof(source));
    std::strcpy(source.ProductName, name);
    return Call(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &source);
  }
  TW_UINT16 SetCount(int count) {
    TW_CAPABILITY cap{CAP_XFERCOUNT, TWON_ONEVALUE, GlobalAlloc(GHND, sizeof(TW_ONEVALUE))};
    auto* one = static_cast<TW_ONEVALUE*>(GlobalLock(cap.hContainer));
    one->ItemType = TWTY_INT16;
    one->Item = static_cast<TW_UINT16>(count);
    GlobalUnlock(cap.hContainer);
    const TW_UINT16 rc = Call(&source, DG_CONTROL, DAT_CAPABILITY, MSG_SET, &cap);
    GlobalFree(cap.hContainer);
    return rc;
  }
  TW_UINT16 Enable() {
    TW_USERINTERFACE ui{1, 0, nullptr};
    return Call(&source, DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui);
  }
  TW_UINT16 NextEvent() {
    TW_EVENT event{nullptr, MSG_NULL};
    if (Call(&source, DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &event) != TWRC_DSEVENT)
      return MSG_NULL;
    return event.TWMessage;
  }
  // Takes every page until the source asks to be closed; stops at the
  // first failure, whose text is kept.
  std::vector<Page> TakePages(std::vector<TW_IMAGEINFO>* infos = nullptr) {
    std::vector<Page> pages;
    EXPECT_EQ(NextEvent(), MSG_XFERREADY);
    for (int guard = 0; guard < 100; ++guard) {
      TW_IMAGEINFO info{};
      if (Call(&source, DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info) != TWRC_SUCCESS) {
        failure = GetTwainErrorText();
        TW_PENDINGXFERS pending{};
        Call(&source, DG_CONTROL, DAT_PENDINGXFERS, MSG_RESET, &pending);
        break;
      }
      if (infos) infos->push_back(info);
      TW_HANDLE handle = nullptr;
      EXPECT_EQ(Call(&source, DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &handle), TWRC_XFERDONE);
      Page page;
      const BYTE* data = static_cast<const BYTE*>(GlobalLock(handle));
      page.bytes.assign(data, data + GlobalSize(handle));
      std::memcpy(&page.header, data, sizeof(page.header));
      GlobalUnlock(handle);
      GlobalFree(handle);
      pages.push_back(page);
      TW_PENDINGXFERS pending{};
      EXPECT_EQ(Call(&source, DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending), TWRC_SUCCESS);
      if (pending.Count == 0) break;
    }
    EXPECT_EQ(NextEvent(), MSG_CLOSEDSREQ);
    return pages;
  }
  void Close() {
    TW_USERINTERFACE ui{};
    Call(&source, DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui);
    Call(nullptr, DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &source);
  }

  TW_IDENTITY app{};
  TW_IDENTITY source{};
  void* window = this;
  std::string failure;
};

bool RunTool(const std::vector<std::string>& argv) {
  ProcessOptions options;
  options.search_path = true;
  DWORD code = 1;
  return RunProgramAndWait(argv, options, &code) && code == 0;
}

class FolderSourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetTwainSaneEnabled(false);
    folder = temp.File("pages");
    fs::create_directories(folder);
    SetTwainFolderSourcePath(folder);
  }
  void TearDown() override { SetTwainSaneEnabled(true); }
  // A page with a black bar across its upper part.
  void MakePage(const std::string& name, const std::vector<std::string>& options) {
    std::vector<std::string> argv = {"convert", "-size", "200x300", "xc:white",
                                     "-fill",   "black", "-draw",   "rectangle 20,20 180,60"};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.push_back(folder + "/" + name);
    ASSERT_TRUE(RunTool(argv)) << name;
  }
  test_support::CTempFolder temp;
  std::string folder;
};

// Every image of the folder is a page, in the order of the names, each
// page of a TIFF on its own; line art stays 1 bit, grey 8 bits, colour 24.
TEST_F(FolderSourceTest, EveryImageOfTheFolderIsAPage) {
  MakePage("a.tif", {"-monochrome", "-compress", "Group4", "-density", "300"});
  MakePage("b.png",
           {"-colorspace", "Gray", "-define", "png:bit-depth=8", "-define", "png:color-type=0"});
  MakePage("c.jpg", {"-fill", "red", "-draw", "rectangle 20,200 180,260"});
  // Two pages in one TIFF (the second white-is-zero line art).
  ASSERT_TRUE(RunTool({"convert", "-size", "100x50", "xc:white", "-fill", "black", "-draw",
                       "rectangle 0,0 99,9", "-monochrome", "(", "-size", "100x50", "xc:black", ")",
                       "-monochrome", "-compress", "Group4", folder + "/d.tif"}));
  std::ofstream(folder + "/notes.txt") << "not a page";

  Application application;
  EXPECT_EQ(application.SourceNames(), std::vector<std::string>{kFolderSourceName});
  ASSERT_EQ(application.Open(kFolderSourceName), TWRC_SUCCESS);
  ASSERT_EQ(application.SetCount(-1), TWRC_SUCCESS);
  ASSERT_EQ(application.Enable(), TWRC_SUCCESS);
  std::vector<TW_IMAGEINFO> infos;
  const std::vector<Page> pages = application.TakePages(&infos);
  EXPECT_EQ(application.failure, "");
  ASSERT_EQ(pages.size(), 5u);
  const int bits[] = {1, 8, 24, 1, 1};
  for (size_t i = 0; i < pages.size(); ++i) {
    EXPECT_EQ(pages[i].header.biBitCount, bits[i]) << i;
    EXPECT_EQ(infos[i].BitsPerPixel, bits[i]) << i;
  }
  EXPECT_EQ(pages[0].header.biWidth, 200);
  EXPECT_EQ(pages[0].header.biHeight, 300);
  EXPECT_EQ(pages[0].header.biXPelsPerMeter, 11811);  // 300 dpi
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(pages[i].Dark(100, 40)) << i;
    EXPECT_FALSE(pages[i].Dark(100, 150)) << i;
  }
  EXPECT_TRUE(pages[3].Dark(50, 5));
  EXPECT_FALSE(pages[3].Dark(50, 30));
  EXPECT_TRUE(pages[4].Dark(50, 30));
  application.Close();
  EXPECT_EQ(GlobalLiveBlockCount(), 0u);
}

// A page that cannot be read stops the pages there with its reason; the
// count of pages asked for is kept.
TEST_F(FolderSourceTest, AnUnreadablePageIsToldAndACountIsKept) {
  MakePage("a.tif", {"-monochrome", "-compress", "Group4"});
  MakePage("b.tif", {"-monochrome", "-compress", "Group4"});
  MakePage("d.tif", {"-monochrome", "-compress", "Group4"});
  std::ofstream(folder + "/c.tif") << "II*\0 not really a TIFF";
  Application application;
  ASSERT_EQ(application.Open(kFolderSourceName), TWRC_SUCCESS);
  ASSERT_EQ(application.SetCount(-1), TWRC_SUCCESS);
  ASSERT_EQ(application.Enable(), TWRC_SUCCESS);
  EXPECT_EQ(application.TakePages().size(), 2u);
  EXPECT_NE(application.failure.find("c.tif"), std::string::npos) << application.failure;
  application.Close();

  ASSERT_EQ(application.Open(kFolderSourceName), TWRC_SUCCESS);
  ASSERT_EQ(application.SetCount(1), TWRC_SUCCESS);
  ASSERT_EQ(application.Enable(), TWRC_SUCCESS);
  EXPECT_EQ(application.TakePages().size(), 1u);
  application.Close();
}

// Calls out of order are refused with a condition code; a missing folder
// does not open.
TEST_F(FolderSourceTest, CallsOutOfOrderAreRefused) {
  Application application;
  TW_IMAGEINFO info{};
  EXPECT_EQ(application.Call(&application.source, DG_IMAGE, DAT_IMAGEINFO, MSG_GET, &info),
            TWRC_FAILURE);
  TW_STATUS status{};
  application.Call(nullptr, DG_CONTROL, DAT_STATUS, MSG_GET, &status);
  EXPECT_EQ(status.ConditionCode, TWCC_BADDEST);
  TW_IDENTITY second{};
  EXPECT_EQ(application.Call(nullptr, DG_CONTROL, DAT_PARENT, MSG_OPENDSM, &second), TWRC_FAILURE);

  SetTwainFolderSourcePath(folder + "/gone");
  EXPECT_EQ(application.Open(kFolderSourceName), TWRC_FAILURE);
  EXPECT_NE(GetTwainErrorText().find("gone"), std::string::npos);
}

// SANE's test device as a source: its pages arrive as packed DIBs of the
// configured depth. The test backend is configured in a folder of the
// test's own (SANE_CONFIG_DIR).
TEST(SaneSource, TheTestDeviceDeliversItsPages) {
  if (!fs::exists("/usr/lib/x86_64-linux-gnu/sane/libsane-test.so.1") &&
      !fs::exists("/usr/lib/sane/libsane-test.so.1"))
    GTEST_SKIP() << "libsane's test backend (libsane1) is not installed";
  test_support::CTempFolder temp;
  const std::string config = temp.File("sane.d");
  fs::create_directories(config);
  std::ofstream(config + "/dll.conf") << "test\n";
  std::ofstream(config + "/test.conf") << "number_of_devices 1\nmode Gray\ndepth 8\n"
                                          "resolution 100\ntest-picture \"Grid\"\n"
                                          "br_x 50.0\nbr_y 60.0\n";
  const char* before = getenv("SANE_CONFIG_DIR");
  const std::string previous = before ? before : "";
  setenv("SANE_CONFIG_DIR", config.c_str(), 1);
  SetTwainSaneEnabled(true);
  {
    Application application;
    const std::vector<std::string> names = application.SourceNames();
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0], kFolderSourceName);
    EXPECT_EQ(names[1], "test:0");
    ASSERT_EQ(application.Open("test:0"), TWRC_SUCCESS) << GetTwainErrorText();
    ASSERT_EQ(application.SetCount(2), TWRC_SUCCESS);
    ASSERT_EQ(application.Enable(), TWRC_SUCCESS);
    std::vector<TW_IMAGEINFO> infos;
    const std::vector<Page> pages = application.TakePages(&infos);
    EXPECT_EQ(application.failure, "");
    ASSERT_EQ(pages.size(), 2u);
    for (const Page& page : pages) {
      EXPECT_EQ(page.header.biBitCount, 8);
      // 50 mm at 100 dpi.
      EXPECT_NEAR(page.header.biWidth, 197, 2);
      EXPECT_NEAR(page.header.biHeight, 236, 2);
      EXPECT_EQ(page.header.biXPelsPerMeter, 3937);
    }
    EXPECT_EQ(infos[0].PixelType, TWPT_GRAY);
    application.Close();
  }
  if (previous.empty())
    unsetenv("SANE_CONFIG_DIR");
  else
    setenv("SANE_CONFIG_DIR", previous.c_str(), 1);
  EXPECT_EQ(GlobalLiveBlockCount(), 0u);
}

}  // namespace

namespace {

// A BMP header of 8000 x 8000 pixels in 60 bytes, whose rows the image
// reader would fill with black.
std::vector<uint8_t> HugeBmpHeader() {
  std::vector<uint8_t> bmp(60, 0);
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
      bmp[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
  };
  bmp[0] = 'B';
  bmp[1] = 'M';
  put32(2, 60);
  put32(10, 54);
  put32(14, 40);
  put32(18, 8000);
  put32(22, 8000);
  bmp[26] = 1;
  bmp[28] = 24;
  return bmp;
}

// A GIF of 40 bytes whose one w x h frame stands at (x, y) of its screen,
// two colours, its data a clear code and an end code.
std::vector<uint8_t> GifOf(uint16_t screen_w, uint16_t screen_h, uint16_t x, uint16_t y, uint16_t w,
                           uint16_t h) {
  std::vector<uint8_t> gif = {'G', 'I', 'F', '8', '9', 'a'};
  auto put16 = [&](uint16_t v) {
    gif.push_back(static_cast<uint8_t>(v));
    gif.push_back(static_cast<uint8_t>(v >> 8));
  };
  put16(screen_w);
  put16(screen_h);
  gif.insert(gif.end(), {0x80, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF});  // two colours
  gif.push_back(',');
  put16(x);
  put16(y);
  put16(w);
  put16(h);
  // No local colours; code size 2, one block: clear, end.
  gif.insert(gif.end(), {0, 2, 1, 0x2C, 0, ';'});
  return gif;
}

}  // namespace

// A page larger than its file can hold is refused at once with its reason,
// before anything is decoded; the next page comes all the same. The BMP
// header, the GIF (Qt's GIF reader decodes a frame to say whether it can
// read a file) and the file that fuzzing found: 26 bytes named ".gif"
// without GIF's signature, which Qt's GIF reader, chosen by the name, took
// for a screen of 1112 x 24832 pixels and decoded for seconds.
TEST_F(FolderSourceTest, APageLargerThanItsFileCanHoldIsRefused) {
  const std::vector<uint8_t> found = test_support::ReadBinaryFile(
      (test_support::FolderCorpus("folder_source") / "fuzz_gif_of_a_huge_screen").string());
  ASSERT_FALSE(found.empty());
  const struct {
    const char* Name;
    std::vector<uint8_t> Bytes;
  } cases[] = {
      {"a.bmp", HugeBmpHeader()},
      // Qt's GIF reader decodes a frame into an image of the screen's
      // size as soon as it is asked whether it can read the file.
      {"a.gif", GifOf(6000, 6000, 5984, 5984, 16, 16)},
      // The entry's first byte chose the extension.
      {"a_found.gif", std::vector<uint8_t>(found.begin() + 1, found.end())},
  };
  MakePage("b.png", {});  // after each of them by name
  for (const auto& c : cases) {
    ASSERT_TRUE(test_support::WriteBinaryFile(folder + "/" + c.Name, c.Bytes)) << c.Name;
    std::unique_ptr<CTwainSource> source = MakeFolderSource(folder);
    std::string error;
    ASSERT_TRUE(source->Open(&error)) << c.Name;
    TW_IMAGEINFO info{};
    bool no_page = false;
    const test_support::TProcessorStopwatch watch;
    EXPECT_FALSE(source->PreparePage(&info, &no_page, &error)) << c.Name;
    EXPECT_LT(watch.Elapsed(), std::chrono::seconds(1)) << c.Name;
    EXPECT_FALSE(no_page) << c.Name;
    EXPECT_NE(error.find(c.Name), std::string::npos) << error;
    EXPECT_NE(error.find("lässt sich nicht lesen"), std::string::npos) << error;
    ASSERT_TRUE(source->PreparePage(&info, &no_page, &error)) << c.Name << ": " << error;
    EXPECT_EQ(info.ImageWidth, 200) << c.Name;
    HGLOBAL dib = source->TransferPage(&error);
    ASSERT_NE(dib, nullptr) << c.Name;
    GlobalFree(dib);
    source->Close();
    fs::remove(folder + "/" + c.Name);
  }
}

// A GIF whose frame is far smaller than its screen: Qt's reader reports the
// frame's size but decodes into the screen's, so the page is not what was
// described; its transfer fails with the reason, as the fuzzing find did
// (a frame of 512 x 32 on a screen of 49711 x 32), and the next page comes.
TEST_F(FolderSourceTest, AGifThatDecodesToAnotherSizeFailsItsTransfer) {
  const std::vector<uint8_t> found = test_support::ReadBinaryFile(
      (test_support::FolderCorpus("folder_source") / "fuzz_gif_frame_smaller_than_its_screen")
          .string());
  ASSERT_FALSE(found.empty());
  const struct {
    const char* Name;
    std::vector<uint8_t> Bytes;
  } cases[] = {
      {"a.gif", GifOf(4000, 32, 0, 0, 300, 32)},
      {"a_found.gif", std::vector<uint8_t>(found.begin() + 1, found.end())},
  };
  MakePage("b.png", {});  // after each of them by name
  for (const auto& c : cases) {
    ASSERT_TRUE(test_support::WriteBinaryFile(folder + "/" + c.Name, c.Bytes)) << c.Name;
    std::unique_ptr<CTwainSource> source = MakeFolderSource(folder);
    std::string error;
    ASSERT_TRUE(source->Open(&error)) << c.Name;
    TW_IMAGEINFO info{};
    bool no_page = false;
    if (source->PreparePage(&info, &no_page, &error)) {
      EXPECT_EQ(source->TransferPage(&error), nullptr) << c.Name;
    }
    EXPECT_NE(error.find(c.Name), std::string::npos) << error;
    EXPECT_NE(error.find("lässt sich nicht lesen"), std::string::npos) << error;
    error.clear();
    ASSERT_TRUE(source->PreparePage(&info, &no_page, &error)) << c.Name << ": " << error;
    EXPECT_EQ(info.ImageWidth, 200) << c.Name;
    HGLOBAL dib = source->TransferPage(&error);
    ASSERT_NE(dib, nullptr) << c.Name;
    GlobalFree(dib);
    source->Close();
    fs::remove(folder + "/" + c.Name);
  }
}

// The corpus of the folder source's fuzz entry (image files of every kind
// the folder takes, made by ImageMagick, whole and cut), run through the
// entry.
extern "C" int folder_source_fuzz_FuzzOne(const uint8_t* data, size_t size);

TEST(FolderSourceCorpus, CorpusRunsThroughTheFuzzEntry) {
  test_support::RunFuzzCorpus(test_support::FolderCorpus("folder_source"),
                              folder_source_fuzz_FuzzOne);
}
