#include "rasterctl/formats/page_document.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "rasterctl/pixels/palettes.h"

void DescribeDocumentPage(TPageDocument& list, int32_t& PageIndex, TRasterInfo& info) {
  const int32_t count = list.PageCount;
  if (count <= 0) return;
  const int32_t page = static_cast<int32_t>(
      std::max<int64_t>(0, ((int64_t{count} + PageIndex) % count + count) % count));
  PageIndex = page;
  // A page that cannot be loaded keeps the initial description; its decode
  // then finds no page pixels and fails.
  if (list.LoadPage(page) < 0 || list.PageIndex != page) return;
  if (list.PageWidth < 1 || list.PageHeight < 1) return;
  const int32_t bits = list.PageBits;
  info.SetWidth(list.PageWidth);
  info.SetHeight(list.PageHeight);
  info.FBitsPerPixel = bits;
  const int32_t ppm = static_cast<int32_t>(std::lround(list.PageScale * 72.0 * 100.0 / 2.54));
  info.SetPelsPerMeter(ppm, ppm);
  info.FCompression = kCompNone;
  info.FDecodable = true;
  info.FDamaged = list.PageDamaged;
  info.FDamageStatus = list.PageDamageStatus;
  info.FPageWithoutImages = list.PageWithoutImages;
  info.SetBitCount(bits);
  info.FGrey = !list.HasPalette && bits == 8;
  if (list.HasPalette) {
    std::memcpy(info.Colors(), list.PagePalette, sizeof list.PagePalette);
  } else if (bits <= 8) {
    SetGreyPalette(*info.FHeader, true, bits >= 8 ? 256 : 1 << bits);
  }
  // Bilevel rows leave the engine with 1 = white: a two-colour palette whose
  // second colour is the darker one is delivered complemented, in black and
  // white.
  if (bits == 1 && list.HasPalette) {
    auto luminance = [&](int i) {
      const uint8_t* c = list.PagePalette + 4 * i;
      return 114 * c[0] + 587 * c[1] + 299 * c[2];
    };
    info.FInverted = luminance(1) < luminance(0);
    SetGreyPalette(*info.FHeader, true, 2);
  }
  info.FStripOffsets[0] = 0;
  info.FStripByteCounts[0] = INT32_MAX;
}
