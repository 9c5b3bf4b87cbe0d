#include "rasterctl/formats/jbig2_reader.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/win/global_memory.h"
#include "platform/win/processor_time_test_support.h"
#include "rasterctl/codecs/jbig2_test_support.h"
#include "rasterctl/core/raster_status.h"
#include "rasterctl/formats/raster_reader.h"
#include "rasterctl/formats/scan_fixture_test_support.h"

namespace {

namespace fs = std::filesystem;
using namespace scan_test;

// ---------------------------------------------------------------------------
// JBIG2

using Jbig2ScanTest = ScanFixture;

// A JBIG2 file of one page: page information, one immediate generic region
// coded as MMR and the end of the page.
Bytes Jbig2File() {
  return jbig2_test::FileOf(jbig2_test::PageSegments(jbig2_test::G4Data()));
}
constexpr int kJw = jbig2_test::kW, kJh = jbig2_test::kH;
using jbig2_test::Black;

TEST_F(Jbig2ScanTest, PageIsDescribedAndDeliveredWithOneForWhite) {
  const size_t live = GlobalLiveBlockCount();
  const std::string file = Write("page.jb2", Jbig2File());
  {
    TRaster raster(file, 0);
    ASSERT_EQ(raster.Status(), 1);
    const TRasterInfo& info = *raster.Image();
    EXPECT_EQ(info.FStatus, 1);
    EXPECT_EQ(info.Width(), kJw);
    EXPECT_EQ(info.Height(), kJh);
    EXPECT_EQ(info.BitCount(), 1);
    EXPECT_EQ(raster.GetDpi(), 0);
    // Read twice: the second time decodes the page anew.
    for (int pass = 0; pass < 2; ++pass) {
      const TLoaded loaded = Load(file);
      ASSERT_EQ(loaded.rgb.size(), size_t{kJw} * kJh * 3);
      int wrong = 0;
      for (int y = 0; y < kJh; ++y)
        for (int x = 0; x < kJw; ++x)
          if ((loaded.rgb[(y * kJw + x) * 3] == 0) != Black(x, y)) ++wrong;
      EXPECT_EQ(wrong, 0) << pass;
    }
  }
  // The page block of the scan goes with the reader.
  EXPECT_EQ(GlobalLiveBlockCount(), live);
  // A file the decoder cannot read has no size.
  Bytes cut = Jbig2File();
  cut.resize(40);
  TRaster damaged(Write("cut.jb2", cut), 0);
  ASSERT_EQ(damaged.Status(), 1);
  EXPECT_EQ(damaged.Image()->FStatus, kRasterRectTooSmall);
}

// A page whose stream the binding stopped (here a text region that
// declares more symbol instances than its bytes can hold) keeps the rows
// decoded before, and reading them reports the damage.
TEST_F(Jbig2ScanTest, DamagedPageIsReadWithItsRowsAndTheDamage) {
  Bytes segments = jbig2_test::PageSegments(jbig2_test::G4Data());
  segments.resize(segments.size() - 11);  // the end of the page goes
  jbig2_test::Segment(segments, 2, 6, jbig2_test::TextRegionData(kJw, kJh, 0xFFFFFFFF, Bytes(20)));
  const TLoaded loaded = Load(Write("damaged.jb2", jbig2_test::FileOf(segments)));
  EXPECT_EQ(loaded.image_status, 1);
  EXPECT_EQ(loaded.decode_status, kRasterUnusualTiff);
  ASSERT_EQ(loaded.rgb.size(), size_t{kJw} * kJh * 3);
  int wrong = 0;
  for (int y = 0; y < kJh; ++y)
    for (int x = 0; x < kJw; ++x)
      if ((loaded.rgb[(y * kJw + x) * 3] == 0) != Black(x, y)) ++wrong;
  EXPECT_EQ(wrong, 0);
}

// Files whose segments made the decoder work for minutes or allocate
// gigabytes are damaged at once: after the page's region they keep its
// rows, and reading them reports the damage.
TEST_F(Jbig2ScanTest, HostileSegmentsAfterThePageAreDamageFoundAtOnce) {
  for (const jbig2_test::THostileSegments& hostile : jbig2_test::HostileSegments(2)) {
    Bytes segments = jbig2_test::PageSegments(jbig2_test::G4Data());
    segments.resize(segments.size() - 11);  // the end of the page goes
    segments.insert(segments.end(), hostile.Segments.begin(), hostile.Segments.end());
    const test_support::TProcessorStopwatch watch;
    const TLoaded loaded = Load(Write("hostile.jb2", jbig2_test::FileOf(segments)));
    EXPECT_LT(watch.Elapsed(), std::chrono::seconds(1)) << hostile.Name;
    EXPECT_EQ(loaded.image_status, 1) << hostile.Name;
    EXPECT_EQ(loaded.decode_status, kRasterUnusualTiff) << hostile.Name;
    ASSERT_EQ(loaded.rgb.size(), size_t{kJw} * kJh * 3) << hostile.Name;
    int wrong = 0;
    for (int y = 0; y < kJh; ++y)
      for (int x = 0; x < kJw; ++x)
        if ((loaded.rgb[(y * kJw + x) * 3] == 0) != Black(x, y)) ++wrong;
    EXPECT_EQ(wrong, 0) << hostile.Name;
  }
}

}  // namespace
