#include <gtest/gtest.h>
#include <tiffio.h>
#include <zlib.h>

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/win/common_test_support.h"
#include "rasterctl/codecs/tiff_lzw.h"
#include "rasterctl/core/corpus_test_support.h"
#include "rasterctl/core/engine_context.h"
#include "rasterctl/core/raster_status.h"
#include "rasterctl/formats/raster_reader.h"
#include "rasterctl/formats/scan_fixture_test_support.h"
#include "rasterctl/formats/tiff_test_support.h"

extern "C" int tiff_reader_fuzz_FuzzOne(const uint8_t* data, size_t size);

namespace {

using namespace tiff_test;

// A reader whose file name is set without describing the file.
struct TBareRaster : TRaster {
  using TRaster::TRaster;
  void SetFileName(const std::string& name) { FFileName = name; }
};

class TRasterFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.IsValid());
    engine_.SilentMessages = true;
  }
  std::string Path(const std::string& name) const { return folder_.File(name); }
  std::string WriteBytes(const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::string path = Path(name);
    EXPECT_TRUE(test_support::WriteBinaryFile(path, bytes));
    return path;
  }

  test_support::CTempFolder folder_{"mero-raster-reader"};
  TRasterEngine engine_;
  TQuietLibTiff quiet_;
};

// ---------------------------------------------------------------------------
// Signatures

TEST_F(TRasterFixture, SignatureRecognisesFormatsByTheirFirstBytes) {
  struct TCase {
    std::vector<uint8_t> Head;
    int32_t Status;
    int Format;
    bool BigEndian;
    bool BigTiff = false;
  } cases[] = {
      {{'I', 'I', 42, 0, 8, 0, 0, 0, 0, 0}, 1, kSignatureTiff, false},
      {{'M', 'M', 0, 42, 0, 0, 0, 8, 0, 0}, 1, kSignatureTiff, true},
      {{'M', 'M', 42, 0, 0, 0, 0, 8, 0, 0}, kRasterUnknownFormat, 0, true},
      {{'I', 'I', 43, 0, 8, 0, 0, 0, 0, 0}, 1, kSignatureTiff, false, true},
      {{'M', 'M', 0, 43, 0, 8, 0, 0, 0, 0}, 1, kSignatureTiff, true, true},
      {{'I', 'I', 44, 0, 8, 0, 0, 0, 0, 0}, kRasterUnknownFormat, 0, false},
      {{0x0A, 0x77, 1, 8, 0, 0, 0, 0, 0, 0}, 1, kSignaturePcx, false},
      {{'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0}, 1, kSignatureBmp, false},
      {{'G', 'I', 'F', '8', '9', 'a', 0, 0, 0}, 1, kSignatureGif, false},
      {{0x89, 'P', 'N', 'G', 13, 10, 26, 10}, 1, kSignaturePng, false},
      {{0xFF, 0xD8, 0xFF, 0xE0, 0, 0, 0, 0}, 1, kSignatureJpeg, false},
      {{'%', 'P', 'D', 'F', '-', '1', '.', '3'}, 1, kSignaturePdf, false},
      {{0x97, 0x4A, 'B', '2', 13, 10, 26, 10}, 1, kSignatureJbig2, false},
      {{'x', 'y', 'z', 'z', 'y', 0, 0, 0, 0}, kRasterUnknownFormat, 'x' | 'y' << 8, false},
      {{'I', 'I', 42, 0, 8, 0, 0},
       kRasterFileTooShort,
       0,
       false},  // 7 bytes: too short whatever it holds
      {{}, kRasterFileTooShort, 0, false},
  };
  int n = 0;
  for (const TCase& c : cases) {
    TBareRaster r(engine_);
    const std::string path = WriteBytes("sig" + std::to_string(n++), c.Head);
    r.SetFileName(path);
    r.ReadSignature();
    EXPECT_EQ(r.Status(), c.Status) << n;
    if (c.Status == 1) {
      EXPECT_EQ(r.Format(), c.Format) << n;
      EXPECT_EQ(r.BigEndian(), c.BigEndian) << n;
      EXPECT_EQ(r.BigTiff(), c.BigTiff) << n;
    }
  }
  TRaster folder(folder_.Path(), 0, engine_);
  EXPECT_EQ(folder.Status(), kRasterIoError);
  TRaster missing(Path("none.tif"), 0, engine_);
  EXPECT_EQ(missing.Status(), kRasterFileNotFound);
  EXPECT_EQ(missing.GetImageCount(), 0);
  EXPECT_EQ(missing.GetWidth(), 1);
  EXPECT_EQ(missing.GetHeight(), 1);
  EXPECT_EQ(missing.GetDpi(), 0);
}

// ---------------------------------------------------------------------------
// The libtiff matrix: every layout that libtiff writes loads with the pixels
// libtiff reads, through our decoders where they take the layout and through
// libtiff where they do not.

TEST_F(TRasterFixture, LibTiffMatrixLoadsWithLibTiffsPixels) {
  int n = 0;
  std::vector<TMatrixCase> cases = MatrixCases();
  for (const TMatrixCase& c : JpegCases()) cases.push_back(c);
  for (bool big_endian : {false, true}) {
    for (const TMatrixCase& c : cases) {
      const std::string label = std::string(c.Name) + " " + std::to_string(c.Page.Bits) + " bits" +
                                (big_endian ? " MM" : " II");
      const std::string path = Path("m" + std::to_string(n++) + ".tif");
      ASSERT_TRUE(WriteTiff(path, {c.Page}, big_endian)) << label;
      int w = 0, h = 0;
      const std::vector<TRgb> expected = LibTiffPixels(path, 0, &w, &h);
      ASSERT_FALSE(expected.empty()) << label;

      TRaster r(path, 0, engine_);
      ASSERT_EQ(r.Status(), 1) << label;
      ASSERT_EQ(r.GetImageCount(), 1) << label;
      EXPECT_EQ(r.NeedsLibTiff(0), !c.Own) << label;
      EXPECT_EQ(r.GetWidth(), w) << label;
      EXPECT_EQ(r.GetHeight(), h) << label;
      EXPECT_EQ(r.GetDpi(), 300) << label;
      // The own JPEG decoder keeps grey pages grey.
      if (c.Own && c.Page.Compression == COMPRESSION_JPEG) {
        EXPECT_EQ(r.Image()->BitCount(), c.Page.Bits) << label;
      }
      const TDecoded d = DecodeWithReader(r);
      EXPECT_EQ(d.Status, 1) << label;
      ASSERT_EQ(d.Pixels.size(), expected.size()) << label;
      size_t differing = 0;
      for (size_t i = 0; i < expected.size(); ++i)
        if (!(d.Pixels[i] == expected[i])) ++differing;
      EXPECT_EQ(differing, 0u) << label;
    }
  }
}

// BigTIFF (64-bit offsets) in either byte order: every page is described
// from its tags and read through libtiff, with libtiff's pixels. Its
// directories have no positions the TIFF tools could rewrite.
TEST_F(TRasterFixture, BigTiffPagesLoadThroughLibTiff) {
  std::vector<TPage> pages = {MakePage(1, COMPRESSION_CCITTFAX4), MakePage(8, COMPRESSION_LZW),
                              MakePage(24, COMPRESSION_DEFLATE)};
  pages[1].Width = 50;
  pages[2].Dpi = 150;
  for (bool big_endian : {false, true}) {
    const std::string path = Path("big.tif");
    ASSERT_TRUE(WriteTiff(path, pages, big_endian, true));
    TRaster r(path, 0, engine_);
    ASSERT_EQ(r.Status(), 1) << big_endian;
    EXPECT_TRUE(r.BigTiff());
    ASSERT_EQ(r.GetImageCount(), 3) << big_endian;
    for (int i = 0; i < 3; ++i) {
      r.SetImageIndex(i);
      EXPECT_TRUE(r.NeedsLibTiff(i)) << i;
      EXPECT_EQ(r.GetWidth(), pages[static_cast<size_t>(i)].Width) << i;
      EXPECT_EQ(r.GetDpi(), pages[static_cast<size_t>(i)].Dpi) << i;
      EXPECT_EQ(r.Image()->FFileBitsPerPixel, pages[static_cast<size_t>(i)].Bits) << i;
      EXPECT_EQ(r.GetIfdOffset(i), -1) << i;
      EXPECT_EQ(r.GetNextIfdLinkPos(i), -1) << i;
      int w = 0, h = 0;
      const std::vector<TRgb> expected = LibTiffPixels(path, i, &w, &h);
      const TDecoded d = DecodeWithReader(r);
      EXPECT_EQ(d.Status, 1) << i;
      EXPECT_TRUE(d.Pixels == expected) << i;
    }
    EXPECT_EQ(r.GetFormatText(0).substr(0, 6), "*TIFF ");
  }
}

TEST_F(TRasterFixture, MultiPageFileDescribesAndDecodesEveryPage) {
  std::vector<TPage> pages = {MakePage(1, COMPRESSION_CCITTFAX4), MakePage(8, COMPRESSION_LZW),
                              MakePage(24, COMPRESSION_JPEG), MakePage(24, COMPRESSION_PACKBITS),
                              MakePage(4, COMPRESSION_NONE)};
  pages[1].Width = 50;
  pages[2].Height = 30;
  const std::string path = Path("multi.tif");
  ASSERT_TRUE(WriteTiff(path, pages, true));
  TRaster r(path, 0, engine_);
  ASSERT_EQ(r.Status(), 1);
  ASSERT_EQ(r.GetImageCount(), 5);
  TIFF* tif = TIFFOpen(path.c_str(), "r");
  ASSERT_TRUE(tif);
  for (int i = 0; i < 5; ++i) {
    r.SetImageIndex(i);
    EXPECT_EQ(r.GetImageIndex(), i);
    ASSERT_TRUE(TIFFSetDirectory(tif, static_cast<tdir_t>(i)));
    EXPECT_EQ(r.GetIfdOffset(i), static_cast<int64_t>(TIFFCurrentDirOffset(tif))) << i;
    int w = 0, h = 0;
    const std::vector<TRgb> expected = LibTiffPixels(path, i, &w, &h);
    EXPECT_EQ(r.GetWidth(), w) << i;
    EXPECT_EQ(r.GetHeight(), h) << i;
    const TDecoded d = DecodeWithReader(r);
    EXPECT_EQ(d.Status, 1) << i;
    EXPECT_TRUE(d.Pixels == expected) << "page " << i;
  }
  TIFFClose(tif);
  EXPECT_EQ(r.GetIfdOffset(5), -1);
  EXPECT_EQ(r.GetNextIfdLinkPos(-1), -1);
  // Out-of-range indices wrap: -1 is the last page, the count the first.
  r.SetImageIndex(-1);
  EXPECT_EQ(r.GetImageIndex(), 4);
  r.SetImageIndex(5);
  EXPECT_EQ(r.GetImageIndex(), 0);
  r.SetImageIndex(-6);
  EXPECT_EQ(r.GetImageIndex(), 4);
}

TEST_F(TRasterFixture, NextLinkPositionPointsAtTheNextDirectoryField) {
  const std::string path = Path("links.tif");
  ASSERT_TRUE(
      WriteTiff(path, {MakePage(1, COMPRESSION_CCITTFAX4), MakePage(8, COMPRESSION_NONE)}, false));
  TRaster r(path, 0, engine_);
  ASSERT_EQ(r.GetImageCount(), 2);
  const std::vector<uint8_t> bytes = test_support::ReadBinaryFile(path);
  for (int i = 0; i < 2; ++i) {
    const int64_t ifd = r.GetIfdOffset(i);
    uint16_t entries = 0;
    std::memcpy(&entries, &bytes[static_cast<size_t>(ifd)], 2);
    EXPECT_EQ(r.GetNextIfdLinkPos(i), ifd + 2 + 12 * entries) << i;
    uint32_t next = 0;
    std::memcpy(&next, &bytes[static_cast<size_t>(r.GetNextIfdLinkPos(i))], 4);
    EXPECT_EQ(static_cast<int64_t>(next), i == 0 ? r.GetIfdOffset(1) : 0) << i;
  }
}

// ---------------------------------------------------------------------------
// Descriptions

TEST_F(TRasterFixture, FormatAndSizeLines) {
  TPage a4 = MakePage(1, COMPRESSION_CCITTFAX4);
  a4.Width = 2480;
  a4.Height = 3508;
  a4.RowsPerStrip = 3508;
  TPage no_dpi = MakePage(8, COMPRESSION_LZW);
  no_dpi.Dpi = 0;
  TPage tiled = MakePage(8, COMPRESSION_NONE);
  tiled.Tiled = true;
  tiled.Dpi = 200;
  const std::string path = Path("lines.tif");
  ASSERT_TRUE(WriteTiff(path, {a4, no_dpi, tiled}, false));
  TRaster r(path, 0, engine_);
  ASSERT_EQ(r.GetImageCount(), 3);
  EXPECT_EQ(r.GetFormatText(0), "TIFF - b/w - G4 - page 1 [3]");
  EXPECT_EQ(r.GetFormatText(1), "TIFF - s/w - G4 - Seite 1 [3]");
  EXPECT_EQ(r.GetSizeText(0),
            "2480 x 3508 pixel - 300 x 300 dpi - paper format [mm]: 210 x 297 - A4");
  EXPECT_EQ(r.GetSizeText(1),
            "2480 x 3508 pixel - 300 x 300 dpi - Papierformat [mm]: 210 x 297 - A4");
  r.SetImageIndex(1);
  EXPECT_EQ(r.GetFormatText(0), "TIFF - grayscale 8 bit - LZW - page 2 [3]");
  EXPECT_EQ(r.GetSizeText(0), "77 x 41 pixel - 0 x 0 dpi");
  r.SetImageIndex(2);
  // The tiled page goes through libtiff, which the line shows.
  EXPECT_EQ(r.GetFormatText(1), "*TIFF - Graustufen 8 bit - Seite 3 [3]");
  EXPECT_EQ(r.Image()->FStatus, kRasterTiledUnsupported);
  EXPECT_EQ(r.Image()->BitCount(), 24);
  EXPECT_EQ(r.GetFormatText(2), "");
}

TEST_F(TRasterFixture, InversionFollowsPhotometricAndCompression) {
  // Photometric 0 (white is zero): CCITT rows come as 1 = white already,
  // stored bits must be turned round.
  struct TCase {
    uint16_t Compression, Photometric;
    bool Inverted;
  } cases[] = {{4, 0, false}, {4, 1, true},     {1, 0, true}, {1, 1, false},
               {2, 0, false}, {32773, 0, true}, {3, 1, true}};
  for (const TCase& c : cases) {
    std::vector<TEntry> e = PlainEntries(8, 8, c.Compression);
    e[4].Value = c.Photometric;
    const std::string path = WriteBytes("inv.tif", BuildTiff(std::vector<uint8_t>(8, 0), {{e}}));
    TRaster r(path, 0, engine_);
    ASSERT_EQ(r.GetImageCount(), 1);
    EXPECT_EQ(r.Image()->FInverted, c.Inverted) << c.Compression << "/" << c.Photometric;
  }
}

TEST_F(TRasterFixture, DirectoryDefaultsAndRules) {
  // Four strips of a 100-row image without RowsPerStrip: 100 div 3 rows.
  std::vector<uint8_t> data(16, 0);
  const uint32_t offs = 8;  // four LONG offsets at 8, four counts at 24
  for (int i = 0; i < 4; ++i) {
    const uint32_t o = 40 + i, c = 1;
    std::memcpy(&data[4 * i], &o, 4);
    (void)c;
  }
  std::vector<uint8_t> counts(16, 0);
  for (int i = 0; i < 4; ++i) counts[4 * i] = 1;
  data.insert(data.end(), counts.begin(), counts.end());
  data.resize(64, 0);
  {
    const std::vector<TEntry> e = {{256, 3, 1, 8}, {257, 3, 1, 100},  {259, 3, 1, 1},
                                   {262, 3, 1, 1}, {273, 4, 4, offs}, {279, 4, 4, 24}};
    TRaster r(WriteBytes("rps4.tif", BuildTiff(data, {{e}})), 0, engine_);
    ASSERT_EQ(r.GetImageCount(), 1);
    EXPECT_EQ(r.Image()->FTif.FRowsPerStrip, 33);
    EXPECT_EQ(r.Image()->FTif.FStripCount, 4);
    EXPECT_EQ(r.Image()->FStripOffsets, (std::vector<int64_t>{40, 41, 42, 43}));
  }
  {
    const std::vector<TEntry> e = {
        {256, 3, 1, 8}, {257, 3, 1, 100}, {262, 3, 1, 1}, {273, 4, 1, 40}, {279, 4, 1, 0}};
    TRaster r(WriteBytes("rps1.tif", BuildTiff(data, {{e}})), 0, engine_);
    EXPECT_EQ(r.Image()->FTif.FRowsPerStrip, 100);
    // A byte count of 0 stands for "up to the end of the file".
    EXPECT_EQ(r.Image()->FStripByteCounts[0],
              static_cast<int64_t>(std::filesystem::file_size(Path("rps1.tif"))));
  }
  {
    // Group 3 with two-dimensional coding.
    std::vector<TEntry> e = PlainEntries(8, 8, 3);
    e.push_back({292, 4, 1, 1});
    TRaster r(WriteBytes("g32d.tif", BuildTiff(data, {{e}})), 0, engine_);
    EXPECT_EQ(r.Image()->FCompression, kCompG3TwoD);
    EXPECT_EQ(r.Image()->FCompressionName, "G3 (2D)");
    EXPECT_EQ(r.Image()->FStatus, 1);
  }
  struct TCase {
    const char* Name;
    std::vector<TEntry> Extra;
    int32_t Status;
  } cases[] = {
      {"plain", {}, 1},
      {"jpeg", {{259, 3, 1, 7}}, kRasterCompressionUnsupported},
      {"planar 2", {{284, 3, 1, 2}}, kRasterUnusualTiff},
      {"predictor on 1 bit", {{317, 3, 1, 2}}, kRasterUnusualTiff},
      {"fill order 2 uncompressed", {{266, 3, 1, 2}}, kRasterUnusualTiff},
      {"two samples", {{277, 3, 1, 2}}, kRasterUnusualTiff},
      {"YCbCr", {{262, 3, 1, 6}, {258, 3, 1, 8}, {277, 3, 1, 3}}, kRasterUnusualTiff},
      {"mask", {{262, 3, 1, 4}}, kRasterUnusualTiff},
  };
  for (const TCase& c : cases) {
    std::vector<TEntry> e = PlainEntries(8, 8);
    for (const TEntry& x : c.Extra) {
      bool replaced = false;
      for (TEntry& y : e)
        if (y.Tag == x.Tag) y = x, replaced = true;
      if (!replaced) e.push_back(x);
    }
    std::sort(e.begin(), e.end(), [](const TEntry& a, const TEntry& b) { return a.Tag < b.Tag; });
    TRaster r(WriteBytes("rule.tif", BuildTiff(data, {{e}})), 0, engine_);
    ASSERT_EQ(r.GetImageCount(), 1) << c.Name;
    EXPECT_EQ(r.Image()->FStatus, c.Status) << c.Name;
    EXPECT_EQ(r.NeedsLibTiff(0), c.Status != 1) << c.Name;
  }
  {
    // No StripOffsets at all (a tiled image).
    const std::vector<TEntry> e = {{256, 3, 1, 8}, {257, 3, 1, 8}, {262, 3, 1, 1}};
    TRaster r(WriteBytes("nostrips.tif", BuildTiff(data, {{e}})), 0, engine_);
    EXPECT_EQ(r.Image()->FStatus, kRasterTiledUnsupported);
  }
}

// Bilevel palette images: of the two colours the darker is black, in either
// order and through either decoder (the CCITT decoders deliver the code's
// white, the others the stored bits).
TEST_F(TRasterFixture, BilevelPaletteMakesTheDarkerColourBlack) {
  const TRgb blue{0, 0, 255}, green{0, 255, 0}, white{255, 255, 255}, black{0, 0, 0};
  const TRgb grey{60, 60, 60};
  const std::vector<std::vector<TRgb>> palettes = {
      {blue, green}, {green, blue}, {white, black}, {black, white}, {white, grey}};
  int n = 0;
  for (uint16_t compression : {COMPRESSION_NONE, COMPRESSION_PACKBITS, COMPRESSION_CCITTFAX4}) {
    for (const std::vector<TRgb>& colours : palettes) {
      TPage page = MakePage(1, compression);
      page.Palette = true;
      page.Colours = colours;
      const std::string path = Path("pal1-" + std::to_string(n++) + ".tif");
      ASSERT_TRUE(WriteTiff(path, {page}, false));
      int w = 0, h = 0;
      const std::vector<TRgb> shown = LibTiffPixels(path, 0, &w, &h);
      ASSERT_EQ(shown.size(), size_t{77} * 41);
      const auto luminance = [](const TRgb& c) { return 299 * c.R + 587 * c.G + 114 * c.B; };
      const TRgb& dark = luminance(colours[1]) < luminance(colours[0]) ? colours[1] : colours[0];
      TRaster r(path, 0, engine_);
      ASSERT_EQ(r.Image()->FStatus, 1) << n;
      const TDecoded d = DecodeWithReader(r);
      EXPECT_EQ(d.Status, 1) << n;
      ASSERT_EQ(d.Pixels.size(), shown.size()) << n;
      size_t wrong = 0;
      for (size_t i = 0; i < shown.size(); ++i)
        if (!(d.Pixels[i] == (shown[i] == dark ? black : white))) ++wrong;
      EXPECT_EQ(wrong, 0u) << compression << " palette " << n;
    }
  }
}

// A tag written twice counts with its first value, as libtiff takes it.
TEST_F(TRasterFixture, TagWrittenTwiceKeepsItsFirstValue) {
  const std::vector<uint8_t> rows = {0x0F, 0x0F, 0xF0, 0xF0, 0x3C, 0x3C, 0xFF, 0x00};
  std::vector<TEntry> e = PlainEntries(8, 8);
  e.insert(e.begin() + 1, {256, 3, 1, 8});  // a second width of 8
  e.insert(e.begin() + 3, {257, 3, 1, 8});  // a second height of 8
  e.push_back({262, 3, 1, 0});              // a second photometric
  const std::string path = WriteBytes("twice.tif", BuildTiff(rows, {{e}}));
  int w = 0, h = 0;
  const std::vector<TRgb> expected = LibTiffPixels(path, 0, &w, &h);
  ASSERT_EQ(w, 16);
  ASSERT_EQ(h, 4);
  TRaster r(path, 0, engine_);
  EXPECT_EQ(r.GetWidth(), 16);
  EXPECT_EQ(r.GetHeight(), 4);
  EXPECT_FALSE(r.Image()->FInverted);
  const TDecoded d = DecodeWithReader(r);
  EXPECT_EQ(d.Status, 1);
  EXPECT_TRUE(d.Pixels == expected);
}

// Samples of 12 bits give their high 8 bits, in either byte order; CMYK of
// 16 bits keeps its black. libtiff's RGBA interface takes neither, so
// ImageMagick is the peer: it scales 12-bit samples (one step from the high
// bits) and converts CMYK at 16 bits (two steps from the conversion of the
// high bytes).
TEST_F(TRasterFixture, TwelveBitGreyAndSixteenBitCmykAsImageMagickReadsThem) {
  ASSERT_TRUE(scan_test::OnPath("convert"))
      << "ImageMagick's convert is not installed (imagemagick, tools/packages.txt)";
  int n = 0;
  for (bool big_endian : {false, true}) {
    for (uint16_t compression : {COMPRESSION_NONE, COMPRESSION_LZW}) {
      TPage grey = MakePage(12, compression);
      TPage cmyk = MakePage(64, compression);
      cmyk.Cmyk = true;
      for (const TPage& page : {grey, cmyk}) {
        const std::string label = std::to_string(page.Bits) + " bits " +
                                  std::to_string(compression) + (big_endian ? " MM" : " II");
        const std::string path = Path("wide" + std::to_string(n++) + ".tif");
        ASSERT_TRUE(WriteTiff(path, {page}, big_endian)) << label;
        TRaster r(path, 0, engine_);
        ASSERT_EQ(r.Image()->FStatus, 1) << label;
        const TDecoded d = DecodeWithReader(r);
        EXPECT_EQ(d.Status, 1) << label;
        const scan_test::Bytes magick = scan_test::MagickRgb(path);
        ASSERT_EQ(magick.size(), d.Pixels.size() * 3) << label;
        const int tolerance = page.Cmyk ? 2 : 1;
        size_t far = 0, wrong = 0;
        for (size_t i = 0; i < d.Pixels.size(); ++i) {
          const int x = static_cast<int>(i % page.Width), y = static_cast<int>(i / page.Width);
          const TRgb& p = d.Pixels[i];
          const uint8_t* m = magick.data() + 3 * i;
          if (std::abs(p.R - m[0]) > tolerance || std::abs(p.G - m[1]) > tolerance ||
              std::abs(p.B - m[2]) > tolerance)
            ++far;
          // Our own rule: the high 8 bits; CMYK as (255 - ink) * (255 - black) / 255.
          TRgb own;
          if (page.Cmyk) {
            const auto level = [&](int c) {
              const uint32_t k = CmykSample(page, x, y, 3) >> 8;
              return static_cast<uint8_t>((255 - (CmykSample(page, x, y, c) >> 8)) * (255 - k) /
                                          255);
            };
            own = {level(0), level(1), level(2)};
          } else {
            const uint8_t v = static_cast<uint8_t>(Sample(page, x, y) >> 4);
            own = {v, v, v};
          }
          if (!(p == own)) ++wrong;
        }
        EXPECT_EQ(far, 0u) << label;
        EXPECT_EQ(wrong, 0u) << label;
      }
    }
  }
}

// Floating-point samples are not read as integers: libtiff refuses them, and
// so does the load (-5), as for ImageMagick's float files.
TEST_F(TRasterFixture, FloatingPointSamplesAreRefused) {
  std::vector<std::string> files;
  {
    const std::string path = Path("float32.tif");
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    ASSERT_TRUE(tif);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, 8);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 4);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 32);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_IEEEFP);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    std::vector<float> row(8);
    for (uint32_t y = 0; y < 4; ++y) {
      for (int x = 0; x < 8; ++x) row[static_cast<size_t>(x)] = static_cast<float>(x) / 7.0f;
      TIFFWriteScanline(tif, row.data(), y, 0);
    }
    TIFFClose(tif);
    files.push_back(path);
  }
  if (scan_test::OnPath("convert")) {
    const std::string path = Path("float-rgb.tif");
    // ImageMagick warns about a tag of its own writing and fails; the file
    // is written.
    scan_test::RunPeer({"convert", "-size", "20x10", "gradient:red-blue", "-depth", "32", "-define",
                        "quantum:format=floating-point", "-compress", "none", path});
    ASSERT_TRUE(std::filesystem::exists(path));
    files.push_back(path);
  }
  for (const std::string& path : files) {
    TRaster r(path, 0, engine_);
    ASSERT_EQ(r.Status(), 1) << path;
    EXPECT_TRUE(r.NeedsLibTiff(0)) << path;
    const TDecoded d = DecodeWithReader(r);
    EXPECT_EQ(d.Status, kRasterCompressionUnsupported) << path;
  }
}

// 32-bit signed integer samples, as ImageMagick writes a 16-bit PGM as
// TIFF (SampleFormat 2), are grey of their high byte, as ImageMagick and
// netpbm show them; only floating point is refused.
TEST_F(TRasterFixture, SignedIntegerSamplesAreGreyOfTheirHighByte) {
  const std::string path =
      (raster_test::CorpusFolder("tiff", __FILE__) / "signed_32bit_grey_from_pgm.tif").string();
  TRaster r(path, 0, engine_);
  ASSERT_EQ(r.Status(), 1);
  EXPECT_EQ(r.Image()->FStatus, 1);
  EXPECT_FALSE(r.NeedsLibTiff(0));
  ASSERT_EQ(r.GetWidth(), 32);
  ASSERT_EQ(r.GetHeight(), 8);
  const TDecoded d = DecodeWithReader(r);
  ASSERT_EQ(d.Status, 1);
  // A gradient from black (top) to white (bottom), one grey a row.
  EXPECT_EQ(d.Pixels.front(), (TRgb{0, 0, 0}));
  EXPECT_EQ(d.Pixels.back(), (TRgb{255, 255, 255}));
  ASSERT_TRUE(scan_test::OnPath("convert")) << "ImageMagick's convert (imagemagick) is not on PATH";
  const scan_test::Bytes magick = scan_test::MagickRgb(path);
  ASSERT_EQ(magick.size(), d.Pixels.size() * 3);
  for (size_t i = 0; i < d.Pixels.size(); ++i) EXPECT_NEAR(d.Pixels[i].R, magick[3 * i], 1) << i;
}

// A SHORT value in its 4-byte field is its first 2 bytes (in the file's
// byte order); the bytes after it are padding, whatever they hold. The
// width, height and rows per strip of such a file are those libtiff reads.
TEST_F(TRasterFixture, ShortValuesIgnoreTheirPadding) {
  const std::vector<uint8_t> rows = {0x0F, 0xF0, 0xF0, 0x0F, 0x3C, 0xC3, 0xFF, 0x00};
  // 16 x 4 pixels with padding after width, height and rows per strip.
  const std::vector<TEntry> padded = {{256, 3, 1, 0x00040000 | 16},
                                      {257, 3, 1, 0x03010000 | 4},
                                      {258, 3, 1, 1},
                                      {259, 3, 1, 1},
                                      {262, 3, 1, 1},
                                      {273, 4, 1, 8},
                                      {278, 3, 1, 0xFFFF0000 | 4},
                                      {279, 4, 1, 8}};
  const std::string path = WriteBytes("padded.tif", BuildTiff(rows, {{padded}}));
  int w = 0, h = 0;
  const std::vector<TRgb> expected = LibTiffPixels(path, 0, &w, &h);
  ASSERT_EQ(w, 16);
  ASSERT_EQ(h, 4);
  TRaster r(path, 0, engine_);
  ASSERT_EQ(r.Status(), 1);
  EXPECT_EQ(r.GetWidth(), 16);
  EXPECT_EQ(r.GetHeight(), 4);
  EXPECT_EQ(r.Image()->FTif.FRowsPerStrip, 4);
  const TDecoded d = DecodeWithReader(r);
  EXPECT_EQ(d.Status, 1);
  EXPECT_TRUE(d.Pixels == expected);
}

// A directory without RowsPerStrip holds its image in one strip (the TIFF
// default: rows per strip = the image height), on any page of the file.
TEST_F(TRasterFixture, MissingRowsPerStripIsTheImageHeightOnEveryPage) {
  const std::vector<uint8_t> rows = {0x0F, 0xF0, 0xF0, 0x0F, 0x3C, 0xC3, 0xFF, 0x00,
                                     0xAA, 0x55, 0x55, 0xAA, 0x00, 0xFF, 0x81, 0x18};
  std::vector<TEntry> first = PlainEntries(8, 8), second = PlainEntries(16, 8);
  second.erase(
      std::remove_if(second.begin(), second.end(), [](const TEntry& e) { return e.Tag == 278; }),
      second.end());
  TDir one{first};
  one.Next = 1;
  const std::string path = WriteBytes("two_pages.tif", BuildTiff(rows, {one, {second}}));
  TRaster r(path, 0, engine_);
  ASSERT_EQ(r.GetImageCount(), 2);
  for (int page = 0; page < 2; ++page) {
    r.SetImageIndex(page);
    EXPECT_EQ(r.Image()->FStatus, 1) << page;
    EXPECT_EQ(r.Image()->FTif.FRowsPerStrip, 4) << page;
    int w = 0, h = 0;
    const std::vector<TRgb> expected = LibTiffPixels(path, page, &w, &h);
    const TDecoded d = DecodeWithReader(r);
    EXPECT_EQ(d.Status, 1) << page;
    EXPECT_TRUE(d.Pixels == expected) << page;
  }
}

TEST_F(TRasterFixture, SixteenBitPaletteTakesEvery256thColour) {
  const std::string path = Path("pal16.tif");
  {
    TIFF* tif = TIFFOpen(path.c_str(), "wl");
    ASSERT_TRUE(tif);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, 4);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 1);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 16);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_PALETTE);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 1);
    std::vector<uint16_t> r(65536), g(65536), b(65536);
    for (int i = 0; i < 65536; ++i) {
      r[i] = static_cast<uint16_t>(i);               // high byte: i / 256 at every 256th
      g[i] = static_cast<uint16_t>((i % 256) << 8);  // 0 at every 256th
      b[i] = static_cast<uint16_t>(65535 - i);
    }
    TIFFSetField(tif, TIFFTAG_COLORMAP, r.data(), g.data(), b.data());
    const uint16_t row[4] = {0, 256, 0x8000, 0xFFFF};
    TIFFWriteScanline(tif, const_cast<uint16_t*>(row), 0, 0);
    TIFFClose(tif);
  }
  TRaster r(path, 0, engine_);
  ASSERT_EQ(r.GetImageCount(), 1);
  TRasterInfo& info = *r.Image();
  EXPECT_EQ(info.FStatus, 1);
  EXPECT_EQ(info.BitCount(), 8);
  for (int i : {0, 1, 128, 255}) {
    EXPECT_EQ(info.Colors()[i].rgbRed, i) << i;
    EXPECT_EQ(info.Colors()[i].rgbGreen, 0) << i;
    EXPECT_EQ(info.Colors()[i].rgbBlue, 255 - i) << i;
  }
  const TDecoded d = DecodeWithReader(r);
  EXPECT_EQ(d.Status, 1);
  ASSERT_EQ(d.Pixels.size(), 4u);
  EXPECT_EQ(d.Pixels[1].R, 1);
  EXPECT_EQ(d.Pixels[2].R, 128);
  EXPECT_EQ(d.Pixels[3].B, 0);
}

// ---------------------------------------------------------------------------
// Untrusted files: a negative status with its text, never a stray access, an
// endless loop or an unbounded allocation.

std::vector<uint8_t> DeflateCode(const std::vector<uint8_t>& data) {
  uLongf n = compressBound(static_cast<uLong>(data.size()));
  std::vector<uint8_t> out(n);
  compress(out.data(), &n, data.data(), static_cast<uLong>(data.size()));
  out.resize(n);
  return out;
}

TEST_F(TRasterFixture, DamagedStripsGiveUnusualTiffStatus) {
  // A 16 x 4 bilevel image: 2 bytes per row, 8 bytes in all.
  const std::vector<uint8_t> rows(8, 0x0F);
  const std::vector<uint8_t> twice(64, 0x0F);  // LZW / Deflate output far beyond the strip
  struct TCase {
    const char* Name;
    std::vector<uint8_t> Data;
    uint16_t Compression;
    int64_t Offset;  // -1: 8
    int64_t Count;   // -1: data size
  } cases[] = {
      {"offset beyond the file", rows, 1, 100000, 8},
      {"lzw output beyond the strip", LzwCode(twice), 5, -1, -1},
      {"lzw output short of the strip", LzwCode(std::vector<uint8_t>(3, 1)), 5, -1, -1},
      {"deflate output beyond the strip", DeflateCode(twice), 32946, -1, -1},
      {"deflate stream broken", {0x78, 0x9C, 0xFF, 0xFF, 0xFF, 0xFF}, 32946, -1, -1},
      {"packbits cut short", {0x85, 0x0F}, 32773, -1, -1},
  };
  for (const TCase& c : cases) {
    const uint32_t offset = static_cast<uint32_t>(c.Offset < 0 ? 8 : c.Offset);
    const uint32_t count = static_cast<uint32_t>(c.Count < 0 ? c.Data.size() : c.Count);
    const std::string path = WriteBytes(
        "damaged.tif", BuildTiff(c.Data, {{PlainEntries(offset, count, c.Compression)}}));
    TRaster r(path, 0, engine_);
    ASSERT_EQ(r.Status(), 1) << c.Name;
    ASSERT_EQ(r.Image()->FStatus, 1) << c.Name;
    const TDecoded d = DecodeWithReader(r);
    EXPECT_EQ(d.Status, kRasterUnusualTiff) << c.Name;
    EXPECT_EQ(RasterErrorText(d.Status), "Unübliches TIFF-Format") << c.Name;
  }
  // The same data, whole: no complaint.
  const std::string good =
      WriteBytes("good.tif", BuildTiff(LzwCode(rows), {{PlainEntries(8, 0, 5)}}));
  TRaster r(good, 0, engine_);
  EXPECT_EQ(DecodeWithReader(r).Status, 1);
}

// JPEG pages that the JPEG library refuses in part or whole, or whose data
// ends early: the rows that could be read stay, the others come white, and
// the decode reports kRasterUnusualTiff.
TEST_F(TRasterFixture, DamagedJpegPagesKeepWhatCouldBeRead) {
  TPage page = JpegCases()[3].Page;  // 4:2:0 in strips of 16 rows
  page.Height = 48;
  const std::string intact = Path("intact.tif");
  ASSERT_TRUE(WriteTiff(intact, {page}, false));
  int w = 0, h = 0;
  const std::vector<TRgb> expected = LibTiffPixels(intact, 0, &w, &h);
  ASSERT_EQ(h, 48);
  TRaster described(intact, 0, engine_);
  ASSERT_FALSE(described.NeedsLibTiff(0));
  const TRasterInfo& info = *described.Image();
  ASSERT_EQ(info.FStripOffsets.size(), 3u);
  ASSERT_GT(info.FTif.FJpegTablesCount, 4);
  const std::vector<uint8_t> file = test_support::ReadBinaryFile(intact);
  const size_t second = static_cast<size_t>(info.FStripOffsets[1]);
  const size_t second_count = static_cast<size_t>(info.FStripByteCounts[1]);
  const size_t tables = static_cast<size_t>(info.FTif.FJpegTablesOffset);

  struct TCase {
    const char* Name;
    std::vector<uint8_t> File;
    int WhiteFrom, WhiteTo;  // rows that come white; the others are libtiff's
  };
  std::vector<TCase> cases;
  {
    std::vector<uint8_t> f = file;  // the second strip's code overwritten
    std::fill(f.begin() + static_cast<long>(second), f.begin() + static_cast<long>(second + 8),
              0x55);
    cases.push_back({"strip the library refuses", f, 16, 32});
  }
  {
    std::vector<uint8_t> f = file;  // no tables: every strip lacks them
    f[tables] = 0;
    cases.push_back({"tables the library refuses", f, 0, 48});
  }
  {
    std::vector<uint8_t> f = file;  // strips of 8 rows hold frames of 16
    ASSERT_TRUE(SetDirectoryValue(f, 278, 8));
    cases.push_back({"frames larger than their strips", f, 0, 48});
  }
  {
    std::vector<uint8_t> f = file;  // the second strip cut to a few bytes
    f.resize(second + std::min<size_t>(second_count, 40));
    cases.push_back({"file cut in the second strip", f, -1, -1});
  }
  for (const TCase& c : cases) {
    TRaster r(WriteBytes("damaged-jpeg.tif", c.File), 0, engine_);
    ASSERT_EQ(r.Status(), 1) << c.Name;
    const TDecoded d = DecodeWithReader(r);
    EXPECT_EQ(d.Status, kRasterUnusualTiff) << c.Name;
    EXPECT_EQ(RasterErrorText(d.Status), "Unübliches TIFF-Format") << c.Name;
    if (d.Pixels.size() != expected.size()) {
      // A description that does not hold is refused before decoding.
      EXPECT_TRUE(d.Pixels.empty()) << c.Name;
      continue;
    }
    for (int y = 0; y < h; ++y) {
      // The cut file: the first strip is whole, the rest is what the data gave.
      if (c.WhiteFrom < 0 && y >= 16) break;
      const bool white = y >= c.WhiteFrom && y < c.WhiteTo;
      int wrong = 0;
      for (int x = 0; x < w; ++x) {
        const TRgb& p = d.Pixels[static_cast<size_t>(y) * w + x];
        if (white ? !(p == TRgb{255, 255, 255}) : !(p == expected[static_cast<size_t>(y) * w + x]))
          ++wrong;
      }
      EXPECT_EQ(wrong, 0) << c.Name << " row " << y;
    }
  }
}

// LZW of the old form (codes least significant bit first), as libtiff
// still reads it: recognised by its first code and read through libtiff.
// The code here is the simplest there is: a clear code, then every byte as
// a literal, with a clear code before the table reaches 9 bits' end.
std::vector<uint8_t> OldStyleLzw(const std::vector<uint8_t>& data) {
  std::vector<uint8_t> out;
  uint32_t accumulator = 0;
  int held = 0;
  auto put = [&](uint32_t code) {
    accumulator |= code << held;
    held += 9;
    while (held >= 8) {
      out.push_back(static_cast<uint8_t>(accumulator));
      accumulator >>= 8;
      held -= 8;
    }
  };
  for (size_t i = 0; i < data.size(); ++i) {
    if (i % 200 == 0) put(256);
    put(data[i]);
  }
  put(257);
  if (held > 0) out.push_back(static_cast<uint8_t>(accumulator));
  return out;
}

TEST_F(TRasterFixture, OldStyleLzwIsReadThroughLibTiff) {
  constexpr uint32_t w = 37, h = 23;
  std::vector<uint8_t> pixels(w * h);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 7 % 251);
  const std::vector<uint8_t> code = OldStyleLzw(pixels);
  ASSERT_EQ(code[0], 0);
  ASSERT_EQ(code[1] & 1, 1);
  const std::vector<TEntry> e = {{256, 3, 1, w}, {257, 3, 1, h},
                                 {258, 3, 1, 8}, {259, 3, 1, 5},
                                 {262, 3, 1, 1}, {273, 4, 1, 8},
                                 {278, 3, 1, h}, {279, 4, 1, static_cast<uint32_t>(code.size())}};
  const std::string path = WriteBytes("old-lzw.tif", BuildTiff(code, {{e}}));
  int lw = 0, lh = 0;
  const std::vector<TRgb> expected = LibTiffPixels(path, 0, &lw, &lh);
  ASSERT_EQ(expected.size(), pixels.size());
  for (size_t i = 0; i < pixels.size(); ++i) ASSERT_EQ(expected[i].R, pixels[i]) << i;
  TRaster r(path, 0, engine_);
  EXPECT_TRUE(r.NeedsLibTiff(0));
  const TDecoded d = DecodeWithReader(r);
  EXPECT_EQ(d.Status, 1);
  EXPECT_TRUE(d.Pixels == expected);
  // The same pixels in today's LZW stay with our own decoder.
  const std::vector<uint8_t> lzw = LzwCode(pixels);
  std::vector<TEntry> modern = e;
  modern[7].Value = static_cast<uint32_t>(lzw.size());
  TRaster m(WriteBytes("new-lzw.tif", BuildTiff(lzw, {{modern}})), 0, engine_);
  EXPECT_FALSE(m.NeedsLibTiff(0));
  EXPECT_TRUE(DecodeWithReader(m).Pixels == expected);
  // The Orientation tag is not applied, on libtiff's road as on ours: a
  // page marked "bottom right" gives its rows as stored, first row on top.
  for (const bool old_style : {true, false}) {
    std::vector<TEntry> turned = old_style ? e : modern;
    turned.insert(turned.begin() + 6, TEntry{274, 3, 1, ORIENTATION_BOTRIGHT});
    TRaster t(WriteBytes("turned.tif", BuildTiff(old_style ? code : lzw, {{turned}})), 0, engine_);
    EXPECT_EQ(t.NeedsLibTiff(0), old_style);
    EXPECT_TRUE(DecodeWithReader(t).Pixels == expected) << old_style;
  }
}

// A byte count that runs past the end of the file: the data the file holds
// is decoded, and the page is damaged only when rows are missing.
TEST_F(TRasterFixture, StripCountsPastTheEndDecodeWhatTheFileHolds) {
  // libtiff's pages with one strip (the directory follows the data), the
  // strip's count raised far beyond the end of the file.
  for (uint16_t compression : {COMPRESSION_NONE, COMPRESSION_LZW, COMPRESSION_CCITTFAX4,
                               COMPRESSION_CCITTFAX3, COMPRESSION_PACKBITS}) {
    TPage page = MakePage(compression == COMPRESSION_LZW ? 8 : 1, compression);
    page.RowsPerStrip = 1000;
    const std::string path = Path("long-count.tif");
    ASSERT_TRUE(WriteTiff(path, {page}, false));
    int w = 0, h = 0;
    const std::vector<TRgb> expected = LibTiffPixels(path, 0, &w, &h);
    std::vector<uint8_t> file = test_support::ReadBinaryFile(path);
    ASSERT_TRUE(SetDirectoryValue(file, 279, 1000000)) << compression;
    WriteBytes("long-count.tif", file);
    TRaster r(path, 0, engine_);
    ASSERT_EQ(r.Image()->FStatus, 1) << compression;
    const TDecoded d = DecodeWithReader(r);
    EXPECT_EQ(d.Status, 1) << compression;
    EXPECT_TRUE(d.Pixels == expected) << compression;
  }
  // A strip at the end of the file that holds half its rows: damaged, with
  // the rows that are there.
  const std::vector<uint8_t> rows = {0x0F, 0x0F, 0xF0, 0xF0, 0x0F, 0x0F, 0xF0, 0xF0};
  for (uint16_t compression : {1, 32773, 4}) {
    const std::vector<uint8_t> data =
        compression == 32773
            ? std::vector<uint8_t>{7, 0x0F, 0x0F, 0xF0, 0xF0, 0x0F, 0x0F, 0xF0, 0xF0}
        : compression == 4 ? G4Code(rows, 16, 4)
                           : rows;
    std::vector<TEntry> entries = PlainEntries(0, 1000000, compression);
    entries[4].Value = compression == 4 ? 0 : 1;  // stored 0 bits are black
    std::vector<uint8_t> file = BuildTiff({}, {{entries}});
    const size_t at = file.size();
    file.insert(file.end(), data.begin(), data.begin() + static_cast<long>(data.size() / 2));
    ASSERT_TRUE(SetDirectoryValue(file, 273, static_cast<uint32_t>(at)));
    TRaster r(WriteBytes("half.tif", file), 0, engine_);
    ASSERT_EQ(r.Image()->FStatus, 1) << compression;
    const TDecoded d = DecodeWithReader(r);
    EXPECT_EQ(d.Status, kRasterUnusualTiff) << compression;
    ASSERT_EQ(d.Pixels.size(), 64u) << compression;
    // The first row is there (0x0F: four black pixels, then white ones; the
    // rows are white-is-one after photometric 1).
    for (int x = 0; x < 8; ++x)
      EXPECT_EQ(d.Pixels[x].R, x < 4 ? 0 : 255) << compression << " " << x;
  }
}

TEST_F(TRasterFixture, LoopingDirectoryChainEnds) {
  // A chain that points back to a page read before: the pages up to the
  // loop are kept and load (libtiff reads the same pages).
  const std::vector<uint8_t> rows(8, 0xF0);
  for (int loop_to : {0, 1}) {
    std::vector<TDir> dirs = {{PlainEntries(8, 8), 1}, {PlainEntries(8, 8), loop_to}};
    const std::string path = WriteBytes("loop.tif", BuildTiff(rows, dirs));
    TRaster r(path, 0, engine_);
    EXPECT_EQ(r.Status(), 1) << loop_to;
    ASSERT_EQ(r.GetImageCount(), 2) << loop_to;
    for (int page = 0; page < 2; ++page) {
      r.SetImageIndex(page);
      int w = 0, h = 0;
      const TDecoded d = DecodeWithReader(r);
      EXPECT_EQ(d.Status, 1) << loop_to << " " << page;
      EXPECT_TRUE(d.Pixels == LibTiffPixels(path, page, &w, &h)) << loop_to << " " << page;
    }
  }
  // A chain whose next directory lies inside the one before (here in its
  // first entry) describes more directory bytes than the file holds.
  {
    std::vector<TEntry> e = {{256, 3, 1, 16}, {257, 3, 1, 4}};
    std::vector<TDir> dirs = {{e, -1, 14}};
    std::vector<uint8_t> file = BuildTiff({}, dirs);
    ASSERT_EQ(file.size(), 38u);
    TRaster r(WriteBytes("overlap.tif", file), 0, engine_);
    EXPECT_EQ(r.Status(), kRasterUnusualTiff);
    EXPECT_EQ(r.GetImageCount(), 2);
  }
  // A next offset beyond the file ends the chain quietly.
  std::vector<TDir> dirs = {{PlainEntries(8, 8), -1, 1 << 30}};
  TRaster r(WriteBytes("beyond.tif", BuildTiff(rows, dirs)), 0, engine_);
  EXPECT_EQ(r.Status(), 1);
  EXPECT_EQ(r.GetImageCount(), 1);
}

TEST_F(TRasterFixture, DamagedDirectoriesAreRefusedByTheOwnDecoders) {
  const std::vector<uint8_t> data(64, 0);
  struct TCase {
    const char* Name;
    std::vector<TEntry> Entries;
  } cases[] = {
      // ColorMaps of the wrong size, beyond the file, or for 32-bit samples.
      {"colormap count",
       {{256, 3, 1, 4},
        {257, 3, 1, 1},
        {258, 3, 1, 8},
        {262, 3, 1, 3},
        {273, 4, 1, 8},
        {279, 4, 1, 4},
        {320, 3, 3, 8}}},
      {"colormap beyond the file",
       {{256, 3, 1, 4},
        {257, 3, 1, 1},
        {258, 3, 1, 8},
        {262, 3, 1, 3},
        {273, 4, 1, 8},
        {279, 4, 1, 4},
        {320, 3, 768, 40}}},
      {"colormap of 32-bit samples",
       {{256, 3, 1, 4},
        {257, 3, 1, 1},
        {258, 3, 1, 32},
        {262, 3, 1, 3},
        {273, 4, 1, 8},
        {279, 4, 1, 16},
        {320, 3, 0, 8}}},
      {"strip offsets beyond the file",
       {{256, 3, 1, 8},
        {257, 3, 1, 8},
        {262, 3, 1, 1},
        {273, 4, 100000000, 8},
        {279, 4, 100000000, 8}}},
      {"byte counts of another count",
       {{256, 3, 1, 8}, {257, 3, 1, 8}, {262, 3, 1, 1}, {273, 4, 2, 8}, {279, 4, 3, 16}}},
      {"bits per sample beyond the file",
       {{256, 3, 1, 8}, {257, 3, 1, 8}, {258, 3, 3, 60000}, {262, 3, 1, 2}, {273, 4, 1, 8}}},
  };
  for (const TCase& c : cases) {
    TRaster r(WriteBytes("dir.tif", BuildTiff(data, {{c.Entries}})), 0, engine_);
    ASSERT_EQ(r.GetImageCount(), 1) << c.Name;
    EXPECT_EQ(r.Image()->FStatus, kRasterUnusualTiff) << c.Name;
    EXPECT_TRUE(r.Image()->FDamaged) << c.Name;
    // Whatever libtiff makes of it, the load reports the damage.
    EXPECT_EQ(DecodeWithReader(r).Status, kRasterUnusualTiff) << c.Name;
  }
  // A directory that runs past the end of the file.
  std::vector<uint8_t> cut = BuildTiff(data, {{PlainEntries(8, 8)}});
  cut.resize(cut.size() - 30);
  TRaster r(WriteBytes("cut.tif", cut), 0, engine_);
  ASSERT_EQ(r.GetImageCount(), 1);
  EXPECT_TRUE(r.Image()->FDamaged);
  EXPECT_EQ(DecodeWithReader(r).Status, kRasterUnusualTiff);
}

TEST_F(TRasterFixture, SizesBeyondTheLimitsAreRefusedBeforeDecoding) {
  const std::vector<uint8_t> data(64, 0);
  struct TCase {
    uint32_t Width, Height;
    int32_t Status;
  } cases[] = {{200000, 8, kRasterWidthTooLarge},
               {8, 128001, kRasterHeightTooLarge},
               {0, 8, kRasterRectTooSmall},
               {0x80000000u, 8, kRasterRectTooSmall},
               {128000, 1, 1}};
  for (const TCase& c : cases) {
    std::vector<TEntry> e = PlainEntries(8, 8);
    e[0] = {256, 4, 1, c.Width};
    e[1] = {257, 4, 1, c.Height};
    TRaster r(WriteBytes("big.tif", BuildTiff(data, {{e}})), 0, engine_);
    ASSERT_EQ(r.GetImageCount(), 1);
    EXPECT_EQ(r.Image()->FStatus, c.Status) << c.Width << "x" << c.Height;
    if (c.Status == kRasterWidthTooLarge) {
      EXPECT_EQ(RasterErrorText(c.Status), "Rasterbreite zu groß (> 128000)");
    }
    const uint8_t* base = r.MapForDecode();
    const uint8_t* source = nullptr;
    if (c.Status != 1) {
      EXPECT_FALSE(r.BeginDecode(base, source, 0, 0));
      EXPECT_EQ(r.DecodeStatus(), c.Status);
    }
    r.UnmapForDecode(base);
  }
  // The same refusal for an image that libtiff would read.
  std::vector<TEntry> e = PlainEntries(8, 8, 7);
  e[0] = {256, 4, 1, 100000};
  e[1] = {257, 4, 1, 100000};
  TRaster r(WriteBytes("huge-jpeg.tif", BuildTiff(data, {{e}})), 0, engine_);
  ASSERT_TRUE(r.NeedsLibTiff(0));
  const TDecoded d = DecodeWithReader(r);
  EXPECT_LT(d.Status, 0);
}

// ---------------------------------------------------------------------------
// Loading into the in-memory raster

// ---------------------------------------------------------------------------
// The fuzz corpus (tools/make_raster_corpus writes its seeds from the libtiff
// matrix and the damaged files above), run through the fuzz entry.

TEST_F(TRasterFixture, EveryCorpusFileRunsCleanly) {
  raster_test::RunCorpus(raster_test::CorpusFolder("tiff", __FILE__), tiff_reader_fuzz_FuzzOne);
}

}  // namespace
