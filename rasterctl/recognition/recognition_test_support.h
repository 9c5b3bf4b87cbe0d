// RecognitionTest, the fixture of the recognition tests: an engine of the
// test's own with recognition started in it, bilevel rasters drawn from
// pictures ("#" black, anything else white) or from rectangles, and their
// black pixels read back.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "rasterctl/core/engine_context.h"
#include "rasterctl/core/geometry.h"
#include "rasterctl/raster/in_memory_raster.h"
#include "rasterctl/recognition/connected_components.h"

namespace recognition_test {

using TPicture = std::vector<std::string>;
using TBlack = std::set<std::pair<int32_t, int32_t>>;  // (x, y)

// A white bilevel raster of the size and resolution.
inline std::unique_ptr<TCRaster> Blank(TRasterEngine& engine, int32_t w, int32_t h,
                                       int32_t dpi = 300) {
  auto r = TCRaster::CreateBlank(engine, w, h, 1, dpi, 255);
  EXPECT_EQ(r->FStatus, 2);
  return r;
}

// Black rectangles (inclusive) painted into the raster.
inline void Fill(TCRaster& r, const std::vector<TRect>& rects, uint8_t value = 0) {
  r.OpenRowCacheDefault();
  for (const TRect& rect : rects) r.FillRect(rect, value);
  r.FlushRowCache();
}

inline std::unique_ptr<TCRaster> FromPicture(TRasterEngine& engine, const TPicture& picture,
                                             int32_t dpi = 300) {
  const int32_t h = static_cast<int32_t>(picture.size());
  const int32_t w = h > 0 ? static_cast<int32_t>(picture[0].size()) : 1;
  auto r = Blank(engine, w, h, dpi);
  r->OpenRowCacheDefault();
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w && x < static_cast<int32_t>(picture[static_cast<size_t>(y)].size());
         ++x)
      if (picture[static_cast<size_t>(y)][static_cast<size_t>(x)] == '#')
        r->SetPixelCached(x, y, 0);
  r->FlushRowCache();
  return r;
}

inline TBlack BlackOf(TCRaster& r) {
  TBlack black;
  r.OpenRowCacheDefault();
  for (int32_t y = 0; y < r.GetHeight(); ++y)
    for (int32_t x = 0; x < r.GetWidth(); ++x)
      if (r.GetPixel(x, y) == 0) black.insert({x, y});
  r.FlushRowCache();
  return black;
}

inline TPicture PictureOf(TCRaster& r) {
  TPicture picture(static_cast<size_t>(r.GetHeight()), std::string(r.GetWidth(), '.'));
  for (const auto& [x, y] : BlackOf(r))
    picture[static_cast<size_t>(y)][static_cast<size_t>(x)] = '#';
  return picture;
}

// A rectangle as (left, top, right, bottom), for comparing.
inline std::vector<int32_t> Corners(const TRect& r) {
  return {r.left, r.top, r.right, r.bottom};
}

inline TRect Whole(const TCRaster& r) {
  return TRect{0, 0, r.GetWidth() - 1, r.GetHeight() - 1};
}

// The stored runs of a component as (x0, x1, y) in stored order.
inline std::vector<std::vector<int32_t>> RunsOf(const TTop& top) {
  std::vector<std::vector<int32_t>> runs;
  const int32_t* r = top.RunData();
  for (int32_t i = 0; r && i < top.RunCount(); ++i, r += 3) runs.push_back({r[0], r[1], r[2]});
  return runs;
}

class RecognitionTest : public ::testing::Test {
 protected:
  RecognitionTest() { StartRecognition(engine_); }
  TRasterEngine engine_;
};

}  // namespace recognition_test
