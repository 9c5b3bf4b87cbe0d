// The indexing batch's move of its sources into a destination on another
// file system: each file arrives whole with its mode and times before its
// source goes, and a file of the destination is never replaced.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "platform/ui/application.h"
#include "platform/win/common_test_support.h"
#include "platform/win/file_copy_test_support.h"
#include "platform/win/file_system_test_support.h"
#include "rasterctl/core/engine_context.h"
#include "rasterctl/editor/batch_runner.h"
#include "rasterctl/editor/editor_test_support.h"
#include "rasterctl/writers/raster_saving.h"

namespace {

namespace fs = std::filesystem;
using test_support::Content;
using test_support::Exists;

TEST(IndexingBatchMove, SourcesMoveWholeOntoAnotherFileSystem) {
  ui::EnsureGuiApplication();
  test_support::CTempFolder folder("mero-batch-move");
  ASSERT_TRUE(folder.IsValid());
  const test_support::COtherFileSystemFolder other(folder.Path());
  if (!other.IsValid()) GTEST_SKIP() << other.Why();
  const std::string src = folder.File("src");
  fs::create_directories(src);
  for (const char* name : {"r1.tif", "r2.tif", "r3.tif"}) {
    std::unique_ptr<TCRaster> page = editor_test::MakePage(200, 150, 200);
    ASSERT_EQ(SaveAs(*page, src + "/" + name, kSignatureTiff, 4, nullptr, nullptr), 1);
    chmod((src + "/" + name).c_str(), 0640);
  }
  // The PDF of a page goes with it.
  std::ofstream(src + "/r2.pdf") << "%PDF-1.4 Seite";
  std::ofstream(other.File("r3.tif")) << "already there";
  std::map<std::string, std::string> before;
  std::map<std::string, struct stat> states;
  for (const char* name : {"r1.tif", "r2.tif", "r2.pdf"}) {
    before[name] = Content(src + "/" + name);
    stat((src + "/" + name).c_str(), &states[name]);
  }
  TBatchJobSpec job;
  job.SourceFolder = src;
  job.DestFolder = other.Path();
  TIndexJob index;
  index.GroupSize = 3;
  EXPECT_EQ(RunIndexingBatch(RasterEngine(), job, index, false), 1);  // r3.tif stands there
  for (const char* name : {"r1.tif", "r2.tif", "r2.pdf"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(Exists(src + "/" + name));
    EXPECT_EQ(Content(other.File(name)), before[name]);
    struct stat moved;
    ASSERT_EQ(stat(other.File(name).c_str(), &moved), 0);
    EXPECT_EQ(moved.st_mode & 07777, states[name].st_mode & 07777);
    EXPECT_EQ(moved.st_mtim.tv_sec, states[name].st_mtim.tv_sec);
    EXPECT_EQ(moved.st_mtim.tv_nsec, states[name].st_mtim.tv_nsec);
  }
  EXPECT_TRUE(Exists(src + "/r3.tif"));
  EXPECT_EQ(Content(other.File("r3.tif")), "already there");
}

}  // namespace
