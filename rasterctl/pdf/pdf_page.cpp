/*
 * Turns one PDF page into a bitmap made of its images. LoadPage resets the page state, reads the
 * page box, collects and decodes the image resources and tokenizes the content streams into
 * Content. InterpretContents then walks those tokens, keeping a stack of matrices and recording
 * each image draw with the matrix in force, and ComposePage chooses a resolution and depth and
 * paints the draws. Draws refer to Images by index, so Images may only be appended to until the
 * page is composed.
 */
#include <algorithm>
#include <cmath>
#include <cstring>

#include "rasterctl/pdf/pdf_document.h"
#include "rasterctl/pdf/pdf_filters.h"

void TPDFList::ClearPage() {
  Images.clear();
  Draws.clear();
  // One matrix always stays at the bottom of the stack, because Matrices.back() is used without a
  // test for empty.
  Matrices.assign(1, TAffine{});
  Content = std::make_unique<TPDFList>(Engine, FileName);
  PagePixels.clear();
  PagePixels.shrink_to_fit();
  PageWidth = PageHeight = 0;
  PageBits = 1;
  PageScale = 1.0;
  PageLimited = false;
  PageWithoutImages = false;
  PageDamaged = false;
  PageDamageStatus = kRasterUnusualTiff;
  HasPalette = false;
  std::memset(PagePalette, 0, sizeof PagePalette);
}

// Returns -1 when the page cannot be built, otherwise the result of ComposePage. PageIndex and
// PageObject stay -1 until both a complete MediaBox and some contents are found.
int32_t TPDFList::LoadPage(int32_t Index) {
  ClearPage();
  PageIndex = -1;
  PageObject = -1;
  if (Index < 0 || Index >= static_cast<int32_t>(PageList.size())) return -1;
  const int32_t page = PageList[static_cast<size_t>(Index)];
  const int32_t box = InheritedLookup(page, "MediaBox", kPdfArray);
  if (box < 0) return -1;
  {
    int n = 0;
    for (int32_t e = box + 1; Valid(e) && Tag(e).Depth > Tag(box).Depth && n < 4; ++e) {
      // Deeper tokens belong to a nested element, not to the box itself.
      if (Tag(e).Depth != Tag(box).Depth + 1) continue;
      const int32_t v = ResolveKind(e, kPdfReal);
      if (v < 0) return -1;
      MediaBox[n++] = PdfToNumber(Tag(v).Text);
    }
    if (n < 4) return -1;
  }
  const std::vector<int32_t> contents = GetValueList(page, "Contents", kPdfDic);
  if (contents.empty()) return -1;
  PageIndex = Index;
  PageObject = page;

  const int32_t resources = InheritedLookup(page, "Resources", kPdfDic);
  const int32_t xobjects = DictLookup(resources, "XObject", kPdfDic);
  if (xobjects >= 0) {
    const int32_t depth = Tag(xobjects).Depth;
    for (int32_t k = xobjects + 1; Valid(k) && Tag(k).Depth > depth; ++k) {
      if (Tag(k).Depth != depth + 1 || Tag(k).Kind != kPdfName) continue;
      const int32_t v = NextValue(k);
      if (!Valid(v) || Tag(v).Kind != kPdfRef) continue;
      const int32_t obj = ResolveKind(v, kPdfDic);
      // Moves on to the reference token, so that the loop goes on with the next key.
      k = v;
      const int32_t sub = DictLookup(obj, "Subtype", kPdfName);
      if (sub < 0 || Tag(sub).Text != "Image") continue;
      TPDFImage img;
      // k is now at the "R" of the reference. In "/Im1 12 0 R" the name lies three tokens before
      // it.
      img.Name = Tag(k - 3).Text;
      ReadImageDict(obj, img, false);
      Images.push_back(std::move(img));
    }
  }
  for (TPDFImage& img : Images) DecodeImage(img);

  for (int32_t c : contents) {
    std::vector<uint8_t> bytes;
    const int32_t len = DictLookup(c, "Length", kPdfInt);
    const int32_t st = StreamToken(c);
    // A stream without a length or data is passed over; the remaining ones still count.
    if (len < 0 || st < 0) continue;
    const std::vector<int32_t> filters = GetValueList(c, "Filter", kPdfName);
    const std::string f1 = filters.size() > 0 ? PdfExpandName(Tag(filters[0]).Text) : "";
    const std::string f2 = filters.size() > 1 ? PdfExpandName(Tag(filters[1]).Text) : "";
    // Length and offset are read with atoll, since PdfToInt would cut an offset above 2147483647.
    // All streams append to one Content list, so a q in one stream can be matched by a Q in the
    // next.
    if (ReadStream(std::atoll(Tag(len).Text.c_str()), std::atoll(Tag(st).Text.c_str()), f1, f2, 1,
                   bytes, size_t{64} << 20))
      PdfTokenize(*Content, bytes.data(), static_cast<int64_t>(bytes.size()), false);
  }
  InterpretContents();
  // Also true when nothing was drawn at all, as none_of holds for an empty list.
  PageWithoutImages = std::none_of(Draws.begin(), Draws.end(),
                                   [](const TPDFImageDo& draw) { return draw.Image >= 0; });
  // A page unit is 1/72 inch, so this limits the page to 400 pixels per inch, about 5.56 pixels
  // per unit.
  const int32_t r = ComposePage(400.0 / 72.0);
  // From here on the image indices in Draws no longer point to anything.
  Images.clear();
  return r;
}

// Searches from position earlier down to 0, then upward from earlier + 1. With three images and
// earlier = 1 the order is 1, 0, 2, which decides between images of the same name. An earlier
// beyond the list starts at the last image.
int32_t TPDFList::FindImage(const std::string& name, int32_t earlier) const {
  const int32_t n = static_cast<int32_t>(Images.size());
  if (n == 0) return -1;
  for (int32_t i = std::min(earlier, n - 1); i >= 0; --i)
    if (Images[static_cast<size_t>(i)].Name == name) return i;
  for (int32_t i = earlier + 1; i < n; ++i)
    if (Images[static_cast<size_t>(i)].Name == name) return i;
  return -1;
}

void TPDFList::PushState() {
  Matrices.push_back(Matrices.back());
}
void TPDFList::PopState() {
  // The bottom matrix stays even when there are more Q than q operators.
  if (Matrices.size() > 1) Matrices.pop_back();
}

// Rewrites the tokens after BI into the shape of a dictionary, so that ReadImageDict can read them
// like an image resource. On return index is at the data token, or at the end of the list if there
// is none, which ends the interpretation.
void TPDFList::AddInlineImage(int32_t bi, int32_t& index) {
  TPDFList& c = *Content;
  int32_t data = bi + 1;
  while (c.Valid(data) && c.Tag(data).Kind != kPdfStream) ++data;
  if (!c.Valid(data)) {
    index = c.Count();
    return;
  }
  c.Tag(bi).Kind = kPdfDic;
  // Raising each depth by one puts the keys directly inside the new dictionary token and keeps
  // nested arrays below their keys.
  for (int32_t j = bi + 1; j < data; ++j) ++c.Tag(j).Depth;
  TPDFImage img;
  img.Name = "Inline" + std::to_string(bi);
  c.ReadImageDict(bi, img, true);
  const std::string& hex = c.Tag(data).Text;
  PdfHexDecode(reinterpret_cast<const uint8_t*>(hex.data()), hex.size(), img.InlineData);
  img.DataOffset = -1;  // the data is the image's own
  DecodeImage(img);
  Images.push_back(std::move(img));
  // The name is taken from Images.back() because img has just been moved from.
  Draws.push_back({Images.back().Name, static_cast<int32_t>(Images.size()) - 1, Matrices.back()});
  index = data;
}

void TPDFList::InterpretContents() {
  Draws.clear();
  if (!Content) return;
  TPDFList& c = *Content;
  for (int32_t i = 0; i < c.Count(); ++i) {
    TPDFTag& t = c.Tag(i);
    // Operators have kind kPdfNone; a string or name that happens to read "q" is no operator.
    if (t.Kind != kPdfNone) continue;
    if (t.Text == "q") {
      // Bounds the stack at 4096 matrices, the bottom one included, however many q operators the
      // content holds.
      if (Matrices.size() < 4096) PushState();
    } else if (t.Text == "Q") {
      PopState();
    } else if (t.Text == "cm") {
      TAffine m;
      bool ok = i >= 6;
      for (int k = 0; ok && k < 6; ++k) {
        const TPDFTag& n = c.Tag(i - 6 + k);
        if (n.Kind != kPdfInt && n.Kind != kPdfReal)
          ok = false;
        else
          m.m[k] = PdfToNumber(n.Text);
      }
      // One bad operand drops the whole matrix, so values already read into m are not used.
      if (!ok) m = TAffine{};
      // The new matrix is applied to a point first and the current one after it. The result
      // overwrites an input, so AffineMultiply has to allow for that.
      AffineMultiply(Matrices.back(), m, Matrices.back());
    } else if (t.Text == "Do") {
      if (i < 1 || c.Tag(i - 1).Kind != kPdfName) continue;
      const std::string& name = c.Tag(i - 1).Text;
      const int32_t earlier = static_cast<int32_t>(Draws.size());
      // A name that is no image, a form XObject for instance, is recorded with index -1.
      // ComposePage does not paint it, but it still counts in Draws.size().
      Draws.push_back({name, FindImage(name, earlier), Matrices.back()});
    } else if (t.Text == "BI") {
      // The first parameter is a copy, so writing the new position through the second leaves bi
      // unchanged inside the call.
      AddInlineImage(i, i);
    }
  }
}

namespace {

// An image pixel as red, green, blue; false outside the image.
bool PixelRGB(const TPDFImage& img, int32_t x, int32_t y, uint8_t rgb[3]) {
  // Callers pass -1 for a position off the image and rely on the false result.
  if (x < 0 || y < 0 || x >= img.Columns || y >= img.Rows) return false;
  const uint8_t* row =
      img.Pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(img.RowBytes());
  int index = -1;
  switch (img.BitsPerPixel) {
    case 1: {
      // The leftmost pixel is the highest bit: x = 10 is in byte 1, shifted right by 5.
      const int v = (row[x >> 3] >> (7 - (x & 7))) & 1;
      if (img.PaletteEntries > 0)
        index = v;
      else
        rgb[0] = rgb[1] = rgb[2] = v ? 255 : 0;
      break;
    }
    case 2: {
      // Four pixels share a byte, so x = 5 is in byte 1, shifted right by 4. Without a palette the
      // factor 85 spreads 0 to 3 over 0 to 255.
      const int v = (row[x >> 2] >> (6 - 2 * (x & 3))) & 3;
      if (img.PaletteEntries > 0)
        index = v;
      else
        rgb[0] = rgb[1] = rgb[2] = static_cast<uint8_t>(v * 85);
      break;
    }
    case 4: {
      const int v = (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 15;
      if (img.PaletteEntries > 0)
        index = v;
      else
        rgb[0] = rgb[1] = rgb[2] = static_cast<uint8_t>(v * 16);
      break;
    }
    case 8:
      if (img.PaletteEntries > 0)
        index = row[x];
      else
        rgb[0] = rgb[1] = rgb[2] = row[x];
      break;
    case 24:
      rgb[0] = row[3 * x], rgb[1] = row[3 * x + 1], rgb[2] = row[3 * x + 2];
      break;
    default:
      return false;
  }
  if (index >= 0) {
    const size_t comps = static_cast<size_t>(std::max(img.Components, 1));
    const size_t at = static_cast<size_t>(index) * comps;
    // An index past the palette's end gives black instead of a read out of bounds. With three
    // components, index 2 needs at least 9 palette bytes.
    if (at + comps > img.Palette.size()) {
      rgb[0] = rgb[1] = rgb[2] = 0;
    } else if (comps == 3) {
      rgb[0] = img.Palette[at], rgb[1] = img.Palette[at + 1], rgb[2] = img.Palette[at + 2];
    } else {
      rgb[0] = rgb[1] = rgb[2] = img.Palette[at];
    }
  }
  return true;
}

}  // namespace

int32_t TPDFList::ComposePage(double Limit) {
  double scale = 1.0;
  int32_t bits = 1;
  for (const TPDFImageDo& d : Draws) {
    if (d.Image < 0) continue;
    const TPDFImage& img = Images[static_cast<size_t>(d.Image)];
    // An image that could not be decoded is left out (its place stays
    // white), but the page keeps its resolution and reports the damage.
    PageDamaged = PageDamaged || img.Damaged;
    if (img.Damaged && img.Unsupported) PageDamageStatus = kRasterCompressionUnsupported;
    if (img.Columns < 1 || img.Rows < 1) continue;
    const double w = img.Columns, h = img.Rows;
    // Length in page units of one image pixel along a row; the next line does the same down a
    // column. An image 1700 pixels wide drawn 612 units wide gives 0.36, so a scale of about 2.78
    // keeps every pixel. Near-zero sizes count as 1 to avoid a huge quotient.
    const double col = std::hypot(d.Matrix.m[0] / w, d.Matrix.m[1] / w);
    const double row = std::hypot(d.Matrix.m[2] / h, d.Matrix.m[3] / h);
    scale = std::max(scale, 1.0 / (col <= 1e-9 ? 1.0 : col));
    scale = std::max(scale, 1.0 / (row <= 1e-9 ? 1.0 : row));
    if (img.Pixels.empty()) continue;
    bits = std::max(bits, img.PaletteEntries > 0 && img.BitsPerPixel > 1 ? 24
                          : img.PaletteEntries > 0                       ? 24
                                                   : std::min(24, img.BitsPerPixel));
  }
  // Depths of 2 to 7 become 8 and those of 9 to 23 become 24, as the painting loop below writes 1,
  // 8 or 24 bits.
  if (bits > 1 && bits < 8) bits = 8;
  if (bits > 8 && bits < 24) bits = 24;
  PageLimited = scale > Limit + 1e-9;
  scale = std::min(scale, Limit);
  const double left = MediaBox[0], bottom = MediaBox[1];
  const double pw = std::max(1.0, std::nearbyint(std::fabs(MediaBox[2] - MediaBox[0]) * scale));
  const double ph = std::max(1.0, std::nearbyint(std::fabs(MediaBox[3] - MediaBox[1]) * scale));
  // Tested while still in floating point, because the casts to int32_t below are undefined for
  // values out of range.
  if (!(pw <= kPdfMaxImageSide) || !(ph <= kPdfMaxImageSide)) return -1;
  PageScale = scale;

  // Direct use: one image drawn over the whole page at its own size.
  if (!PageLimited && Draws.size() == 1 && Draws[0].Image >= 0) {
    TPDFImage& img = Images[static_cast<size_t>(Draws[0].Image)];
    const bool depth = img.BitsPerPixel == 1 || img.BitsPerPixel == 8 || img.BitsPerPixel == 24;
    if (!img.Pixels.empty() && AffineIsScaling(Draws[0].Matrix) && depth &&
        std::fabs(pw - img.Columns) <= 1 && std::fabs(ph - img.Rows) <= 1 &&
        !(img.BitsPerPixel == 24 && img.PaletteEntries > 0)) {
      PageWidth = img.Columns;
      PageHeight = img.Rows;
      PageBits = img.BitsPerPixel;
      if (img.PaletteEntries > 0) {
        HasPalette = true;
        for (int i = 0; i < std::min(img.PaletteEntries, 256); ++i) {
          uint8_t rgb[3] = {0, 0, 0};
          // A one-pixel image passed through PixelRGB gives each palette entry the same colour
          // that painting would. The page palette stores it as blue, green, red and a zero byte.
          TPDFImage probe;
          probe.Columns = 1;
          probe.Rows = 1;
          probe.BitsPerPixel = 8;
          probe.PaletteEntries = img.PaletteEntries;
          probe.Components = img.Components;
          probe.Palette = img.Palette;
          probe.Pixels = {static_cast<uint8_t>(i)};
          PixelRGB(probe, 0, 0, rgb);
          PagePalette[4 * i] = rgb[2];
          PagePalette[4 * i + 1] = rgb[1];
          PagePalette[4 * i + 2] = rgb[0];
        }
      }
      PagePixels = std::move(img.Pixels);
      return 1;
    }
  }

  PageWidth = static_cast<int32_t>(pw);
  PageHeight = static_cast<int32_t>(ph);
  PageBits = bits;
  const int64_t row_bytes = PageRowBytes();
  if (row_bytes * (PageHeight + 1) > kPdfMaxImageBytes) return -1;
  // Every pixel starts white, which the AND operations below depend on. The extra row is there
  // during painting and is cut off at the end.
  PagePixels.assign(static_cast<size_t>(row_bytes * (PageHeight + 1)), 0xFF);

  for (const TPDFImageDo& d : Draws) {
    if (d.Image < 0) continue;
    const TPDFImage& img = Images[static_cast<size_t>(d.Image)];
    if (img.Pixels.empty()) continue;
    const double w = img.Columns, h = img.Rows;
    // Image pixels to the unit square, the draw's matrix, page pixels.
    TAffine unit, page, p;
    // Image rows run downward and the unit square upward: pixel corner (0, 0) goes to (0, 1) and
    // (w, h) to (1, 0).
    AffineSet(unit, 1.0 / w, 0, 0, -1.0 / h, 0, 1);
    // Flips the vertical axis again, so that the bottom edge of the page box lands on PageHeight
    // and the left edge on 0.
    AffineSet(page, scale, 0, 0, -scale, -scale * left, PageHeight + scale * bottom);
    AffineMultiply(d.Matrix, unit, p);
    AffineMultiply(page, p, p);
    bool finite = true;
    for (double v : p.m) finite = finite && std::isfinite(v);
    const double det = p.m[0] * p.m[3] - p.m[1] * p.m[2];
    // A matrix that flattens the image to a line or a point has no inverse, and the painting needs
    // one.
    if (!finite || !std::isfinite(det) || std::fabs(det) < 1e-12) continue;
    TAffine inv;
    AffineInvert(p, inv);
    // The bounding box of the image on the page, clipped to the page.
    double bx0 = 1e300, by0 = 1e300, bx1 = -1e300, by1 = -1e300;
    for (int corner = 0; corner < 4; ++corner) {
      const double cx = (corner & 1) ? w : 0, cy = (corner & 2) ? h : 0;
      const double x = AffineMapX(p, cx, cy), y = AffineMapY(p, cx, cy);
      bx0 = std::min(bx0, x), bx1 = std::max(bx1, x);
      by0 = std::min(by0, y), by1 = std::max(by1, y);
    }
    const int32_t x0 = static_cast<int32_t>(std::clamp(std::floor(bx0), 0.0, PageWidth - 1.0));
    const int32_t x1 = static_cast<int32_t>(std::clamp(std::ceil(bx1), 0.0, PageWidth - 1.0));
    const int32_t y0 = static_cast<int32_t>(std::clamp(std::floor(by0), 0.0, PageHeight - 1.0));
    const int32_t y1 = static_cast<int32_t>(std::clamp(std::ceil(by1), 0.0, PageHeight - 1.0));
    // Clamping has turned a box lying wholly off the page into an edge row or column; such a draw
    // is dropped here.
    if (bx1 < 0 || by1 < 0 || bx0 > PageWidth || by0 > PageHeight) continue;
    // Image column or row of a page position; -1 outside the image.
    auto image_index = [](double v, int32_t n) -> int32_t {
      return v >= 0 && v < n ? static_cast<int32_t>(v) : -1;
    };
    const bool axis = AffineNearlyAxisAligned(d.Matrix);
    std::vector<int32_t> columns;
    // Without rotation or skew the image column depends on x alone, so it is worked out once per
    // column and reused for each row. The 0.5 samples at the centre of a page pixel.
    if (axis) {
      columns.resize(static_cast<size_t>(x1 - x0 + 1));
      for (int32_t x = x0; x <= x1; ++x)
        columns[static_cast<size_t>(x - x0)] =
            image_index(AffineMapX(inv, x + 0.5, y0 + 0.5), img.Columns);
    }
    for (int32_t y = y0; y <= y1; ++y) {
      uint8_t* out = PagePixels.data() + static_cast<size_t>(y) * static_cast<size_t>(row_bytes);
      const int32_t axis_row = axis ? image_index(AffineMapY(inv, x0 + 0.5, y + 0.5), img.Rows) : 0;
      if (axis_row < 0) continue;
      for (int32_t x = x0; x <= x1; ++x) {
        int32_t ix, iy;
        if (axis) {
          ix = columns[static_cast<size_t>(x - x0)];
          iy = axis_row;
        } else {
          ix = image_index(AffineMapX(inv, x + 0.5, y + 0.5), img.Columns);
          iy = image_index(AffineMapY(inv, x + 0.5, y + 0.5), img.Rows);
        }
        uint8_t rgb[3];
        if (!PixelRGB(img, ix, iy, rgb)) continue;
        // Pixels are combined by AND: white leaves what is there, overlapping images darken each
        // other, and the order of the draws does not matter. In 1-bit pages a set bit is white; a
        // dark pixel at x = 10 clears mask 0x20 in byte 1.
        if (bits == 1) {
          if (std::min({rgb[0], rgb[1], rgb[2]}) <= 128)
            out[x >> 3] &= static_cast<uint8_t>(~(0x80 >> (x & 7)));
        } else if (bits == 8) {
          // The page has 8 bits only when no image has a palette or colour, so the three channels
          // are equal and one is enough.
          out[x] &= rgb[0];
        } else {
          out[3 * x] &= rgb[0];
          out[3 * x + 1] &= rgb[1];
          out[3 * x + 2] &= rgb[2];
        }
      }
    }
  }
  PagePixels.resize(static_cast<size_t>(row_bytes * PageHeight));
  return 1;
}
