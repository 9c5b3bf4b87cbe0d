/*
 * Checks the GIF reader along two paths. The fixture tests go through TRaster, which yields a
 * file's frame descriptions, and Load, which yields the decoded RGB pixels of one frame; their
 * files come from ImageMagick, whose own reading is then the reference, or from byte blocks joined
 * by hand. The peer test leaves the scanner out: ParseGif finds the first image on its own and
 * GifDecodeImage is called directly, so a decoding error shows up apart from an error in the
 * description.
 */
#include "rasterctl/formats/gif_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/win/global_memory.h"
#include "rasterctl/codecs/gif_lzw.h"
#include "rasterctl/codecs/gif_lzw_test_support.h"
#include "rasterctl/core/raster_status.h"
#include "rasterctl/formats/raster_reader.h"
#include "rasterctl/formats/scan_fixture_test_support.h"

namespace {

using namespace scan_test;
using gif_lzw_test::Canvas;

// ---------------------------------------------------------------------------
// GIF

using GifScanTest = ScanFixture;

TEST_F(GifScanTest, ImageMagickGifsLoadWithItsPixels) {
  NEED_MAGICK();
  // One picture, an interlaced one, and three frames of other sizes and
  // offsets with their own colour tables and a comment between them.
  ASSERT_TRUE(Magick("-colors 64", Path("one.gif")));
  ASSERT_TRUE(Magick("-colors 64 -interlace GIF", Path("interlaced.gif")));
  ASSERT_TRUE(Magick("-crop 20x11+3+4 +repage -negate", Path("f1.ppm")));
  ASSERT_TRUE(Magick("-crop 9x7+0+0 +repage -monochrome", Path("f2.pbm")));
  ASSERT_TRUE(RunPeer({"convert", "-comment", "hallo", "-delay", "10", Path("src.ppm"), "-colors",
                       "32", "-page", "+5+3", Path("f1.ppm"), "-page", "+2+1", Path("f2.pbm"),
                       Path("frames.gif")}));
  struct Case {
    std::string file;
    int frames;
  };
  const Case cases[] = {{Path("one.gif"), 1}, {Path("interlaced.gif"), 1}, {Path("frames.gif"), 3}};
  std::vector<std::string> frames;
  std::vector<size_t> sizes;
  // The frames of all files are gathered first so that one MagickRgbAll call fetches every
  // reference. The order in which they are pushed here is the order in which k walks the
  // references below.
  for (const Case& c : cases) {
    TRaster raster(c.file, 0);
    // The bound on GetImageCount keeps a scan that found too few frames from being indexed past
    // its end; the loop below then reports the wrong count before it takes a reference.
    for (int i = 0; i < c.frames && i < raster.GetImageCount(); ++i) {
      frames.push_back(c.file + "[" + std::to_string(i) + "]");
      sizes.push_back(size_t(raster.Images()[i]->Width()) * raster.Images()[i]->Height() * 3);
    }
  }
  const std::vector<Bytes> references = MagickRgbAll(frames, sizes);
  size_t k = 0;
  for (const Case& c : cases) {
    TRaster raster(c.file, 0);
    ASSERT_EQ(raster.Status(), 1) << c.file;
    ASSERT_EQ(raster.GetImageCount(), c.frames) << c.file;
    for (int i = 0; i < c.frames; ++i) {
      const TRasterInfo& info = *raster.Images()[i];
      EXPECT_EQ(info.FStatus, 1) << c.file << " " << i;
      EXPECT_EQ(info.FFileCompression, kCompGif);
      EXPECT_FALSE(info.FTopDown);
      const Bytes& reference = references[k++];
      const TLoaded loaded = Load(c.file, i);
      // The byte counts must agree before the pixels are compared; both sides hold three bytes per
      // pixel.
      ASSERT_EQ(reference.size(), size_t(loaded.width) * loaded.height * 3) << c.file << " " << i;
      EXPECT_EQ(loaded.decode_status, 1) << c.file << " " << i;
      EXPECT_EQ(Differences(loaded.rgb, reference, 0), 0u) << c.file << " " << i;
    }
  }
  TRaster raster(Path("frames.gif"), 0);
  // Frames keep their own size and depth instead of the screen's: the second is the 20x11 crop,
  // the third the monochrome 9x7 one.
  EXPECT_EQ(raster.Images()[1]->Width(), 20);
  EXPECT_EQ(raster.Images()[1]->Height(), 11);
  EXPECT_EQ(raster.Images()[2]->BitCount(), 1);
}

TEST_F(GifScanTest, DescriptionsPalettesAndBilevelFrames) {
  // RGBQUAD stores blue first, so these entries are red, green, blue and a dark grey.
  // PaletteEntryIs takes red, green, blue: entry 2 is expected as 0, 0, 255.
  const std::vector<RGBQUAD> global = {
      {0, 0, 255, 0}, {0, 255, 0, 0}, {255, 0, 0, 0}, {9, 9, 9, 0}};
  Bytes pixels(6 * 4);
  // The width of 6 is a multiple of 3, so every row starts again with colour 0 and reads 0 1 2 0 1
  // 2.
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i % 3);
  // A local table of 8 colours (3 bits: delivered as 8 bits from 4-bit rows).
  Bytes local = GifImage(0, 0, 6, 4, 0x80 | 2, {});
  // The descriptor's flags 0x80 | 2 announce a local table of 2 << 2 = 8 entries, which must
  // follow it directly and come before the pixel data. Entry i has red i * 30, so entry 5 is 150,
  // 1, 2.
  for (int i = 0; i < 8; ++i) local.insert(local.end(), {static_cast<uint8_t>(i * 30), 1, 2});
  const Bytes local_data = GifData(pixels, 3);
  local.insert(local.end(), local_data.begin(), local_data.end());
  // A two-colour frame whose colour 0 is white: delivered inverted.
  Bytes bits(5 * 3);
  // The odd width of 5 makes the alternating bits a checkerboard: the first row is 0 1 0 1 0, the
  // second 1 0 1 0 1.
  for (size_t i = 0; i < bits.size(); ++i) bits[i] = i % 2 ? 1 : 0;
  Bytes bilevel = GifImage(1, 1, 5, 3, 0x80, {255, 255, 255, 0, 0, 0});
  // GIF data has a minimum code size of at least 2, even for a frame of two colours.
  const Bytes bilevel_data = GifData(bits, 2);
  bilevel.insert(bilevel.end(), bilevel_data.begin(), bilevel_data.end());

  Bytes body = GifComment("eins");
  const Bytes first = GifImage(0, 0, 6, 4, 0, GifData(pixels, 2));
  body.insert(body.end(), first.begin(), first.end());
  const Bytes comment = GifComment("zwei");
  body.insert(body.end(), comment.begin(), comment.end());
  body.insert(body.end(), local.begin(), local.end());
  // Its flags byte is 0, so index 0 is not marked transparent and the bilevel frame after it keeps
  // its black and white.
  body.insert(body.end(), {0x21, 0xF9, 4, 0, 0, 0, 0, 0});  // graphic control
  body.insert(body.end(), bilevel.begin(), bilevel.end());
  const std::string file = Write("three.gif", GifFile(6, 4, 2, global, body));

  TRaster raster(file, 0);
  ASSERT_EQ(raster.Status(), 1);
  ASSERT_EQ(raster.GetImageCount(), 3);
  const auto& images = raster.Images();
  // Global table, 2 bits: 4-bit rows delivered as 8 bits.
  EXPECT_EQ(images[0]->FBitsPerPixel, 4);
  // FBitsPerPixel is the depth of the decoded rows, BitCount the depth delivered to the caller;
  // the two differ for tables of 4 and 8 colours.
  EXPECT_EQ(images[0]->BitCount(), 8);
  EXPECT_TRUE(PaletteEntryIs(images[0]->Colors(), 2, 0, 0, 255));
  EXPECT_EQ(images[1]->FBitsPerPixel, 4);
  EXPECT_TRUE(PaletteEntryIs(images[1]->Colors(), 5, 150, 1, 2));
  EXPECT_EQ(images[2]->FBitsPerPixel, 1);
  EXPECT_TRUE(images[2]->FInverted);
  EXPECT_EQ(images[2]->Width(), 5);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(images[i]->FStatus, 1) << i;

  const TLoaded first_image = Load(file, 0);
  ASSERT_EQ(first_image.rgb.size(), 6u * 4 * 3);
  EXPECT_EQ(first_image.rgb[0], 255);  // colour 0 is red
  EXPECT_EQ(first_image.rgb[2], 0);
  EXPECT_EQ(first_image.rgb[3 + 1], 255);  // colour 1: green
  const TLoaded two = Load(file, 2);
  ASSERT_EQ(two.rgb.size(), 5u * 3 * 3);
  for (size_t i = 0; i < bits.size(); ++i)
    EXPECT_EQ(two.rgb[3 * i], bits[i] ? 0 : 255) << i;  // colour 0 is white

  // Without a global table each image has its own colours.
  Bytes own = local;
  own.insert(own.end(), local.begin(), local.end());
  // Only the second copy is changed. Its table starts 10 bytes in, after the introducer byte and
  // the 9 descriptor bytes, and each step of 3 hits the red byte of an entry, so entry 5 becomes 7
  // + 5 = 12. A table shared between the frames would show up as equal colours.
  for (size_t i = 0; i < 8; ++i) own[local.size() + 10 + 3 * i] = static_cast<uint8_t>(7 + i);
  TRaster locals(Write("locals.gif", GifFile(6, 4, 1, {}, own)), 0);
  ASSERT_EQ(locals.GetImageCount(), 2);
  EXPECT_TRUE(PaletteEntryIs(locals.Images()[0]->Colors(), 5, 150, 1, 2));
  EXPECT_TRUE(PaletteEntryIs(locals.Images()[1]->Colors(), 5, 12, 1, 2));
  EXPECT_EQ(locals.Images()[1]->FStatus, 1);
}

// A frame's transparent colour (its graphic control extension's) shows the
// white the engine composes transparency on, as ImageMagick shows the frame
// on white; the colour it stores (black, as ImageMagick writes it) is not
// shown. The extension gives its colour to the next frame only.
TEST_F(GifScanTest, TransparentColoursShowWhite) {
  NEED_MAGICK();
  ASSERT_TRUE(RunPeer({"convert", "-size", "40x30", "xc:none", "-fill", "rgb(200,30,30)", "-draw",
                       "rectangle 5,5 20,25", "-fill", "blue", "-draw", "circle 30,15 30,8",
                       Path("transparent.gif")}));
  ASSERT_TRUE(RunPeer({"convert", "-delay", "10", Path("src.ppm"), "(", Path("transparent.gif"),
                       ")", "-page", "+0+0", Path("frames.gif")}));
  for (const auto& [file, frame] : std::vector<std::pair<std::string, int>>{
           {Path("transparent.gif"), 0}, {Path("frames.gif"), 0}, {Path("frames.gif"), 1}}) {
    const TLoaded loaded = Load(file, frame);
    ASSERT_EQ(loaded.decode_status, 1) << file << " " << frame;
    const Bytes reference = MagickRgb(file, frame);
    EXPECT_EQ(Differences(loaded.rgb, reference, 0), 0u) << file << " " << frame;
  }
  // The top left pixel lies outside both drawn shapes and is therefore transparent.
  EXPECT_EQ(Load(Path("transparent.gif")).rgb[0], 255);

  // By hand: colour 1 is transparent for the first frame only; an index
  // beyond the table changes nothing; a bilevel frame of white and
  // transparent pixels (all white) keeps its colours, which its rows can
  // hold.
  const std::vector<RGBQUAD> four = {{0, 0, 0, 0}, {0, 0, 200, 0}, {0, 200, 0, 0}, {200, 0, 0, 0}};
  // Three pixels a row: 0 1 2 above 3 1 1. Colour 1 is thus at pixels 1, 4 and 5, which are bytes
  // 3 to 5 and 12 to 17 of the RGB data checked below.
  const Bytes pixels = {0, 1, 2, 3, 1, 1};
  // Bit 0 of flags says that index is valid; the two zeros before the index are the delay, and the
  // last zero ends the sub-blocks.
  auto control = [](uint8_t flags, uint8_t index) {
    return Bytes{0x21, 0xF9, 4, flags, 0, 0, index, 0};
  };
  Bytes body = control(1, 1);
  for (const Bytes& part :
       {GifImage(0, 0, 3, 2, 0, GifData(pixels, 2)), GifImage(0, 0, 3, 2, 0, GifData(pixels, 2)),
        control(1, 9), GifImage(0, 0, 3, 2, 0, GifData(pixels, 2))}) {
    body.insert(body.end(), part.begin(), part.end());
  }
  const Bytes bits = GifData({0, 1, 0, 1, 1, 0}, 2);
  for (const Bytes& part :
       {control(1, 0), GifImage(0, 0, 3, 2, 0x80, {0, 0, 0, 255, 255, 255}), bits})
    body.insert(body.end(), part.begin(), part.end());
  const std::string file = Write("controls.gif", GifFile(3, 2, 2, four, body));
  TRaster raster(file, 0);
  ASSERT_EQ(raster.GetImageCount(), 4);
  EXPECT_TRUE(PaletteEntryIs(raster.Images()[0]->Colors(), 1, 255, 255, 255));
  // No control extension stands before the second image, so colour 1 has its stored red again;
  // this fails if the scanner does not reset the index after an image.
  EXPECT_TRUE(PaletteEntryIs(raster.Images()[1]->Colors(), 1, 200, 0, 0));
  EXPECT_TRUE(PaletteEntryIs(raster.Images()[2]->Colors(), 1, 200, 0, 0));
  const TLoaded first = Load(file, 0);
  ASSERT_EQ(first.rgb.size(), 18u);
  EXPECT_EQ(Bytes(first.rgb.begin() + 3, first.rgb.begin() + 6), Bytes(3, 255));
  EXPECT_EQ(Bytes(first.rgb.begin() + 12, first.rgb.end()), Bytes(6, 255));
  EXPECT_EQ(first.rgb[6 + 1], 200);  // colour 2 stays green
  const TLoaded kept = Load(file, 3);
  ASSERT_EQ(kept.rgb.size(), 18u);
  // Pixel 0 has the transparent index 0 and still comes out in its stored black, since the
  // two-colour table is left alone.
  EXPECT_EQ(kept.rgb[0], 0);
  EXPECT_EQ(kept.rgb[3], 255);
}

TEST_F(GifScanTest, SizesFromTheHeaderBeyondTheLimitsAndCutFiles) {
  const std::vector<RGBQUAD> bw = {{0, 0, 0, 0}, {255, 255, 255, 0}};
  const Bytes tiny = GifData(Bytes(4, 1), 2);
  struct Case {
    const char* name;
    Bytes file;
    int images;
    int32_t status;  // of the last description
  };
  Bytes cut_extension = GifImage(0, 0, 2, 2, 0, tiny);
  Bytes cut_data = GifImage(0, 0, 2, 2, 0, tiny);
  cut_data.resize(cut_data.size() - 3);
  cut_extension.insert(cut_extension.end(), {0x21, 0xFE, 10, 'a', 'b'});
  // Each file is small but claims more than it holds, or stops early. In the last one the flags
  // 0x87 announce 2 << 7 = 256 colours, or 768 bytes, of which a single byte follows. Frames
  // completed before a cut keep status 1.
  const Case cases[] = {
      {"frame of 65535 x 65535", GifFile(10, 10, 1, bw, GifImage(0, 0, 65535, 65535, 0, tiny)), 1,
       kRasterOutOfMemory},
      {"frame larger than its data can fill",
       GifFile(10, 10, 1, bw, GifImage(0, 0, 20000, 20000, 0, tiny)), 1, kRasterUnusualTiff},
      {"frame of width 0", GifFile(10, 10, 1, bw, GifImage(0, 0, 0, 5, 0, tiny)), 1,
       kRasterRectTooSmall},
      {"no image at all", GifFile(10, 10, 1, bw, GifComment("leer")), 1, kRasterUnusualTiff},
      {"file ends inside an extension", GifFile(2, 2, 1, bw, cut_extension, false), 1, 1},
      {"file ends inside the image data", GifFile(2, 2, 1, bw, cut_data, false), 1, 1},
      {"file ends inside the colour table",
       Bytes{'G', 'I', 'F', '8', '9', 'a', 4, 0, 4, 0, 0x87, 0, 0, 1}, 1, kRasterUnusualTiff},
  };
  for (const Case& c : cases) {
    const std::string file = Write("hostile.gif", c.file);
    TRaster raster(file, 0);
    // The file as a whole opens even when its frame is refused; the refusal is found in the status
    // of the description, and a file without any image still has one description to carry it.
    ASSERT_EQ(raster.Status(), 1) << c.name;
    ASSERT_EQ(raster.GetImageCount(), c.images) << c.name;
    const int32_t status = raster.Images().back()->FStatus;
    EXPECT_EQ(status, c.status) << c.name;
    // Nothing is allocated for a refused frame: decoding it fails at once.
    const TLoaded loaded = Load(file, c.images - 1);
    if (status != 1) {
      EXPECT_TRUE(loaded.rgb.empty()) << c.name;
    }
  }
  EXPECT_EQ(RasterErrorText(kRasterOutOfMemory), "Zu wenig Speicherplatz");
}

// ---------------------------------------------------------------------------
// Peer check: GIF files written by ImageMagick decode to the pixels it reads.

// The first image of a GIF file: its descriptor, data offset and palette.
struct TGifFile {
  // The nine bytes after the 0x2C introducer, in the form GifDecodeImage takes them.
  uint8_t descriptor[9] = {};
  size_t data_offset = 0;
  std::vector<RGBQUAD> palette;
  int width = 0, height = 0;
};

// Walks the blocks up to the first image and returns false if there is none. Width and height are
// those of the logical screen. The walk starts at byte 13, after the 6-byte signature and the
// 7-byte screen descriptor.
bool ParseGif(const Bytes& f, TGifFile& g) {
  if (f.size() < 13 || std::memcmp(f.data(), "GIF8", 4) != 0) return false;
  g.width = f[6] | f[7] << 8;
  g.height = f[8] | f[9] << 8;
  size_t p = 13;
  // Bit 7 of flags tells whether a table follows, and the low three bits give its size: 5 means 2
  // << 5 = 64 colours. A local table replaces the global one, as assign discards the earlier
  // entries. Entries beyond the end of the file stay black.
  auto read_palette = [&](uint8_t flags) {
    if (!(flags & 0x80)) return;
    const size_t n = size_t{2} << (flags & 7);
    g.palette.assign(n, RGBQUAD{});
    for (size_t i = 0; i < n && p + 3 <= f.size(); ++i, p += 3)
      g.palette[i] = RGBQUAD{f[p + 2], f[p + 1], f[p], 0};
  };
  read_palette(f[10]);
  while (p < f.size()) {
    const uint8_t b = f[p++];
    // Each sub-block is a length byte and that many data bytes, so p moves by 1 + length until it
    // meets the zero length, which the last step passes over.
    if (b == 0x21) {  // extension: label, sub-blocks
      ++p;
      while (p < f.size() && f[p] != 0) p += 1 + f[p];
      ++p;
    } else if (b == 0x2C) {
      if (p + 9 > f.size()) return false;
      std::memcpy(g.descriptor, f.data() + p, 9);
      p += 9;
      read_palette(g.descriptor[8]);
      // With any local table read, p is at the minimum code size byte, where GifDecodeImage
      // expects to start.
      g.data_offset = p;
      return true;
    } else {
      return false;
    }
  }
  return false;
}

TEST(GifPeerTest, ImageMagickGifsDecodeToItsPixels) {
  if (!OnPath("convert"))
    FAIL() << "ImageMagick's convert is needed for this test but was not found in PATH";
  test_support::CTempFolder dir("gif_lzw");
  ASSERT_TRUE(dir.IsValid());
  struct Case {
    const char* name;
    const char* args;
  };
  const Case cases[] = {
      {"checker4", "-size 64x48 pattern:checkerboard -colors 4"},
      {"bilevel", "-size 37x21 pattern:gray50 -monochrome"},
      {"one", "-size 1x1 xc:red"},
      {"grad16", "-size 129x65 gradient:blue-yellow -colors 16"},
      {"plasma256", "-size 300x200 plasma:fractal -colors 256"},
      {"noise256", "-size 257x190 xc: +noise Random -colors 256"},
      {"interlaced", "-size 90x77 plasma:fractal -colors 64 -interlace GIF"},
  };
  for (const auto& c : cases) {
    const std::string gif = dir.File(std::string(c.name) + ".gif");
    // The fixed seed makes the plasma and noise pictures the same on every run.
    ASSERT_TRUE(RunPeer(WithOptions({"convert", "-seed", "7"}, c.args, {gif}))) << c.name;
    Bytes rgb;
    ASSERT_TRUE(RunPeer({"convert", gif, "-depth", "8", "rgb:-"}, &rgb)) << c.name;
    TGifFile g;
    ASSERT_TRUE(ParseGif(test_support::ReadBinaryFile(gif), g)) << c.name;
    ASSERT_EQ(rgb.size(), size_t(g.width) * g.height * 3) << c.name;
    // Bitmaps have no 2 or 3 bit depth here, so 3 to 16 colours take 4 bits and larger tables,
    // such as 64 colours, take 8.
    const int bits = g.palette.size() <= 2 ? 1 : g.palette.size() <= 16 ? 4 : 8;
    THeaderBlock header{};
    header.Header = Canvas(g.width, g.height, bits);
    for (size_t i = 0; i < g.palette.size(); ++i) header.Colors[i] = g.palette[i];
    const Bytes block =
        GifDecodeImage(gif, g.descriptor, static_cast<int64_t>(g.data_offset), header);
    const size_t colours = size_t{1} << bits;
    const size_t stride = GifRowStride(g.width, bits);
    // The block is the 40-byte header, four bytes for each of the 2^bits colours (not just those
    // in the file's table), then the rows.
    ASSERT_EQ(block.size(), 40 + 4 * colours + stride * g.height) << c.name;
    const uint8_t* px = block.data() + 40 + 4 * colours;
    size_t mismatches = 0;
    for (int y = 0; y < g.height; ++y)
      for (int x = 0; x < g.width; ++x) {
        // Rows are stored bottom-up, so picture row 0 is the last one in the block.
        const uint8_t* row = px + stride * static_cast<size_t>(g.height - 1 - y);
        // The leftmost pixel is in the highest bits: at 4 bits x = 5 is the low half of byte 2, at
        // 1 bit x = 10 is bit 5 of byte 1.
        size_t idx;
        if (bits == 8)
          idx = row[x];
        else if (bits == 4)
          idx = (row[x / 2] >> (x % 2 ? 0 : 4)) & 15;
        else
          idx = (row[x / 8] >> (7 - x % 8)) & 1;
        const RGBQUAD q = header.Colors[idx];
        const uint8_t* want = &rgb[(size_t(y) * g.width + x) * 3];
        if (q.rgbRed != want[0] || q.rgbGreen != want[1] || q.rgbBlue != want[2]) ++mismatches;
      }
    EXPECT_EQ(mismatches, 0u) << c.name;
  }
}

}  // namespace
