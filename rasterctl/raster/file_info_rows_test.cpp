#include <gtest/gtest.h>
#include <tiffio.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "rasterctl/codecs/bit_runs.h"
#include "rasterctl/core/raster_messages.h"
#include "rasterctl/core/raster_status.h"
#include "rasterctl/core/temp_folder_test_support.h"
#include "rasterctl/formats/scan_fixture_test_support.h"
#include "rasterctl/formats/tiff_test_support.h"
#include "rasterctl/raster/file_info.h"
#include "rasterctl/raster/in_memory_raster.h"

namespace {

using namespace tiff_test;

// The bit-run code the row store keeps for a packed 1-bit row.
std::vector<uint8_t> BitRunsOf(const std::vector<uint8_t>& row) {
  std::vector<uint8_t> code(BitRunsBound(row.size()));
  code.resize(static_cast<size_t>(
      EncodeBitRuns(code.data(), row.data(), static_cast<int32_t>(row.size()))));
  return code;
}

std::vector<uint8_t> ReadBinary(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Files of the TIFF fixtures in a folder of their own, read with an engine
// of the test's own.
class TRasterFixture : public TTempFolderTest {
 protected:
  void SetUp() override {
    TTempFolderTest::SetUp();
    engine_.SilentMessages = true;
  }
  std::string WriteBytes(const std::string& name, const std::vector<uint8_t>& bytes) {
    return Write(name, bytes);
  }

  TRasterEngine engine_;
  TQuietLibTiff quiet_;
};

// ---------------------------------------------------------------------------
// The rows of every image are stored as the raster's rows.

TEST_F(TRasterFixture, ReadRowsIntoStoresEveryRow) {
  TPage g4 = MakePage(1, COMPRESSION_CCITTFAX4);
  TPage tiled = MakePage(1, COMPRESSION_CCITTFAX4);
  tiled.Tiled = true;
  TPage grey_predictor = MakePage(8, COMPRESSION_LZW, 2);
  TPage colour = MakePage(24, COMPRESSION_DEFLATE);
  // Rows stored from where they lie in the strip (8 bits without a
  // predictor), and rows decoded straight into their block (JPEG strips).
  TPage grey = MakePage(8, COMPRESSION_LZW);
  TPage grey_none = MakePage(8, COMPRESSION_NONE);
  TPage jpeg = JpegCases()[3].Page;       // 4:2:0 in strips
  TPage jpeg_grey = JpegCases()[0].Page;  // grey in strips
  const std::vector<TPage> pages = {g4,   tiled,     grey_predictor, colour,
                                    grey, grey_none, jpeg,           jpeg_grey};
  const int n = static_cast<int>(pages.size());
  const std::string path = Path("load.tif");
  ASSERT_TRUE(WriteTiff(path, pages, false));
  // Grey and colour rows in memory (128 MB allowed) as they are or with
  // 8-bit rows PackBits-coded, or in the row file (nothing allowed).
  for (int pass = 0; pass < 3 * n; ++pass) {
    const int page = pass % n;
    const int bits = pages[static_cast<size_t>(page)].Bits;
    const bool in_file = pass >= 2 * n;
    engine_.RasterSettings.MaxColorMB = in_file ? -1 : 128;
    engine_.RasterSettings.Pack8BitRows = pass >= n && !in_file;
    auto raster = TCRaster::CreateFromFile(engine_, path, false, false, 24, page);
    ASSERT_EQ(raster->FStatus, 1) << pass;
    ASSERT_EQ(raster->ReadImage(), 1) << pass;
    EXPECT_EQ(raster->FStatus, bits > 1 && in_file ? 3 : 2) << pass;
    int w = 0, h = 0;
    const std::vector<TRgb> expected = LibTiffPixels(path, page, &w, &h);
    ASSERT_EQ(raster->GetWidth(), w);
    ASSERT_EQ(raster->GetHeight(), h);
    // A bilevel page read through libtiff is kept as 1-bit rows.
    EXPECT_EQ(raster->GetBitCount(), bits) << page;
    size_t differing = 0;
    for (int y = 0; y < h; ++y) {
      const uint8_t* row = raster->GetRowData(y);
      for (int x = 0; x < w; ++x) {
        TRgb px;
        if (raster->GetBitCount() == 1) {
          const uint8_t v = (row[x / 8] & (0x80 >> (x & 7))) ? 255 : 0;
          px = {v, v, v};
        } else if (raster->GetBitCount() == 8) {
          const RGBQUAD* c = raster->GetPaletteEntry(row[x]);
          px = {c->rgbRed, c->rgbGreen, c->rgbBlue};
        } else {
          px = {row[3 * x + 2], row[3 * x + 1], row[3 * x]};
        }
        if (!(px == expected[size_t(y) * w + x])) ++differing;
      }
    }
    EXPECT_EQ(differing, 0u) << "page " << page << " pass " << pass;
    // 8-bit rows are PackBits-coded as the settings say, the others as the
    // engine keeps them.
    if (!in_file) {
      const int32_t code = raster->FRows[0]->Compression;
      EXPECT_EQ(code, bits == 1                                          ? kCompBitRuns
                      : bits == 8 && engine_.RasterSettings.Pack8BitRows ? kCompPackBits
                                                                         : kCompNone)
          << pass;
    }
  }
}

// Fax-coded pages go from the decoder's changing elements straight into
// the rows' code, uncompressed and LZW rows are coded where they lie. Each
// page keeps the code of the rows the reader paints (padding bits and
// inversion included, damaged strips as far as they decode, the rows behind
// a cut strip as the reader leaves them), and a whole page has libtiff's
// pixels.
TEST_F(TRasterFixture, BilevelRowsStoreTheCodeOfThePaintedRows) {
  auto page = [](uint16_t compression, int width, int height, int rows_per_strip) {
    TPage p = MakePage(1, compression);
    p.Width = width;
    p.Height = height;
    p.RowsPerStrip = rows_per_strip;
    return p;
  };
  TPage lsb = page(COMPRESSION_CCITTFAX4, 77, 41, 8);
  lsb.FillOrder = FILLORDER_LSB2MSB;
  TPage g3_2d = page(COMPRESSION_CCITTFAX3, 301, 50, 16);
  g3_2d.G3TwoD = true;
  enum TChange { kAsWritten, kMinIsBlack, kCut, kGarbled };
  struct TCase {
    const char* Name;
    TPage Page;
    TChange Change;
  } cases[] = {
      {"G4, strips of 8 rows", page(COMPRESSION_CCITTFAX4, 77, 41, 8), kAsWritten},
      {"G4, one strip, A4 width less one", page(COMPRESSION_CCITTFAX4, 2479, 60, 60), kAsWritten},
      {"G4, width a multiple of 8", page(COMPRESSION_CCITTFAX4, 64, 20, 20), kAsWritten},
      {"G4, one pixel wide", page(COMPRESSION_CCITTFAX4, 1, 9, 9), kAsWritten},
      {"G4, least significant bit first", lsb, kAsWritten},
      {"G4, black is zero", page(COMPRESSION_CCITTFAX4, 75, 30, 30), kMinIsBlack},
      {"G3 1-D", page(COMPRESSION_CCITTFAX3, 250, 33, 10), kAsWritten},
      {"G3 2-D", g3_2d, kAsWritten},
      {"modified Huffman", page(COMPRESSION_CCITTRLE, 99, 25, 25), kAsWritten},
      {"G4, strip cut short", page(COMPRESSION_CCITTFAX4, 500, 80, 80), kCut},
      {"G4, garbled in the middle", page(COMPRESSION_CCITTFAX4, 500, 80, 80), kGarbled},
      {"G3 2-D, garbled in the middle", g3_2d, kGarbled},
      {"uncompressed, strips of 8 rows", page(COMPRESSION_NONE, 77, 41, 8), kAsWritten},
      {"uncompressed, A4 width", page(COMPRESSION_NONE, 2480, 30, 7), kAsWritten},
      {"uncompressed, one pixel wide", page(COMPRESSION_NONE, 1, 9, 9), kAsWritten},
      {"uncompressed, black is zero", page(COMPRESSION_NONE, 75, 30, 30), kMinIsBlack},
      {"uncompressed, strip cut inside a row", page(COMPRESSION_NONE, 500, 81, 81), kCut},
      {"LZW, strips of 16 rows", page(COMPRESSION_LZW, 301, 50, 16), kAsWritten},
      {"LZW, strip cut short", page(COMPRESSION_LZW, 500, 80, 80), kCut},
  };
  int n = 0;
  for (const TCase& c : cases) {
    const std::string path = Path("fax" + std::to_string(n++) + ".tif");
    ASSERT_TRUE(WriteTiff(path, {c.Page}, false)) << c.Name;
    if (c.Change != kAsWritten) {
      std::vector<uint8_t> file = ReadBinary(path);
      TIFF* t = TIFFOpen(path.c_str(), "r");
      ASSERT_TRUE(t) << c.Name;
      const uint64_t* offsets = nullptr;
      const uint64_t* counts = nullptr;
      TIFFGetField(t, TIFFTAG_STRIPOFFSETS, &offsets);
      TIFFGetField(t, TIFFTAG_STRIPBYTECOUNTS, &counts);
      const uint64_t offset = offsets[0], count = counts[0];
      TIFFClose(t);
      bool changed = true;
      if (c.Change == kMinIsBlack) changed = SetDirectoryValue(file, TIFFTAG_PHOTOMETRIC, 1);
      if (c.Change == kCut)
        changed =
            SetDirectoryValue(file, TIFFTAG_STRIPBYTECOUNTS, static_cast<uint32_t>(count / 2));
      if (c.Change == kGarbled)
        for (uint64_t i = count / 3; i < count / 3 + 6; ++i) file[offset + i] ^= 0x5A;
      ASSERT_TRUE(changed) << c.Name;
      WriteBytes("fax" + std::to_string(n - 1) + ".tif", file);
    }
    const int w = c.Page.Width, h = c.Page.Height;
    const size_t row_bytes = (static_cast<size_t>(w) + 7) / 8;

    // The rows as the reader paints them, and the status it reports.
    std::unique_ptr<TFileInfo> info = TFileInfo::CreateFromFile(engine_, path, false, nullptr, 0);
    ASSERT_EQ(info->FInfoStatus, 1) << c.Name;
    std::vector<std::vector<uint8_t>> painted;
    const uint8_t* base = info->MapForDecode();
    const uint8_t* source = nullptr;
    ASSERT_TRUE(info->BeginDecode(base, source, 0, 0)) << c.Name;
    std::vector<uint8_t> row(static_cast<size_t>(info->Image()->FDibRowBytes) + 16);
    int32_t strip = 0;
    for (int y = 0; y < h; ++y) {
      const int32_t advance = info->DecodeRow(row.data(), source, true, nullptr);
      painted.emplace_back(row.begin(), row.begin() + static_cast<ptrdiff_t>(row_bytes));
      info->NextStrip(base, source, advance, strip, y);
    }
    const int32_t painted_status = info->DecodeStatus();
    info->FreeDecodeBuffer();
    info->UnmapForDecode(base);
    EXPECT_EQ(painted_status, c.Change == kCut || c.Change == kGarbled ? kRasterUnusualTiff : 1)
        << c.Name;

    auto raster = TCRaster::CreateFromFile(engine_, path);
    ASSERT_EQ(raster->FStatus, 1) << c.Name;
    EXPECT_EQ(raster->FInfo->ReadRowsInto(raster->FRows, false, std::string(), nullptr),
              painted_status)
        << c.Name;
    ASSERT_EQ(raster->Count(), h) << c.Name;
    int differing = 0;
    for (int y = 0; y < h; ++y) {
      const TCRow& stored = *raster->FRows[static_cast<size_t>(y)];
      ASSERT_TRUE(stored.Data) << c.Name << " row " << y;
      ASSERT_EQ(stored.Compression, kCompBitRuns) << c.Name;
      const std::vector<uint8_t> code(stored.Data.get(), stored.Data.get() + stored.Length);
      if (code != BitRunsOf(painted[static_cast<size_t>(y)])) ++differing;
    }
    EXPECT_EQ(differing, 0) << c.Name;

    if (c.Change == kAsWritten || c.Change == kMinIsBlack) {
      int lw = 0, lh = 0;
      const std::vector<TRgb> expected = LibTiffPixels(path, 0, &lw, &lh);
      ASSERT_EQ(lw, w) << c.Name;
      ASSERT_EQ(lh, h) << c.Name;
      ASSERT_EQ(raster->ReadImage(), 1) << c.Name;
      size_t wrong = 0;
      for (int y = 0; y < h; ++y) {
        const uint8_t* r = raster->GetRowData(y);
        for (int x = 0; x < w; ++x) {
          const uint8_t v = (r[x / 8] & (0x80 >> (x & 7))) ? 255 : 0;
          if (expected[static_cast<size_t>(y) * w + x].R != v) ++wrong;
        }
      }
      EXPECT_EQ(wrong, 0u) << c.Name;
    }

    // Kept packed: rows the file holds whole are the painted rows, white
    // behind them to the padded row; the others are coded at once. Coded
    // later, every row has the code of a row coded at the load.
    auto packed = TCRaster::CreateFromFile(engine_, path);
    ASSERT_EQ(packed->FStatus, 1) << c.Name;
    EXPECT_EQ(packed->FInfo->ReadRowsInto(packed->FRows, false, std::string(), nullptr, true),
              painted_status)
        << c.Name;
    const bool as_bits = packed->FInfo->RowsAsBits();
    const size_t padded = (static_cast<size_t>(w) + 31) / 32 * 4;
    int kept = 0, wrong_bytes = 0;
    for (int y = 0; y < h; ++y) {
      const TCRow& stored = *packed->FRows[static_cast<size_t>(y)];
      ASSERT_TRUE(stored.Data) << c.Name << " row " << y;
      if (stored.Compression != kCompNone) continue;
      ++kept;
      std::vector<uint8_t> want = painted[static_cast<size_t>(y)];
      want.resize(padded, 0xFF);
      if (static_cast<size_t>(stored.Length) != padded ||
          !std::equal(want.begin(), want.end(), stored.Data.get()))
        ++wrong_bytes;
    }
    EXPECT_EQ(kept > 0, as_bits) << c.Name;
    EXPECT_EQ(wrong_bytes, 0) << c.Name;
    packed->CodeBilevelRows(0, h - 1);
    differing = 0;
    for (int y = 0; y < h; ++y) {
      const TCRow& stored = *packed->FRows[static_cast<size_t>(y)];
      ASSERT_EQ(stored.Compression, kCompBitRuns) << c.Name;
      const std::vector<uint8_t> code(stored.Data.get(), stored.Data.get() + stored.Length);
      if (code != BitRunsOf(painted[static_cast<size_t>(y)])) ++differing;
    }
    EXPECT_EQ(differing, 0) << c.Name;
  }
}

TEST_F(TRasterFixture, ReadRowsIntoReportsDamageAndStop) {
  const std::vector<uint8_t> rows(8, 0x0F);
  // The strip lies beyond the end of the file.
  const std::string damaged =
      WriteBytes("cut.tif", BuildTiff(rows, {{PlainEntries(100000, 8, 1)}}));
  auto raster = TCRaster::CreateFromFile(engine_, damaged);
  ASSERT_EQ(raster->FStatus, 1);
  EXPECT_EQ(raster->ReadImage(), kRasterUnusualTiff);

  const std::string good = WriteBytes("fine.tif", BuildTiff(rows, {{PlainEntries(8, 8, 1)}}));
  auto fine = TCRaster::CreateFromFile(engine_, good);
  int calls = 0;
  EXPECT_EQ(fine->ReadImage([&](int32_t, int32_t, int32_t phase) {
    ++calls;
    return phase == 1;  // stop after the first row
  }),
            kRasterCancelled);
  EXPECT_EQ(calls, 3);  // start, first row, end
  EXPECT_EQ(fine->ReadImage(), 1);
}

// A grey JPEG page whose one strip lies nowhere in the file: its rows come
// white, each within its own row (the JPEG decoder delivers grey bytes, one
// a pixel, even for a strip it never saw), and the page says it is damaged.
TEST_F(TRasterFixture, GreyJpegPageWithoutItsStripLoadsWhiteRows) {
  const char* source = std::getenv("MERO_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  const std::string path =
      std::string(source) + "/rasterctl/formats/corpus/tiff/grey_jpeg_without_strip_offsets.tif";
  auto raster = TCRaster::CreateFromFile(engine_, path);
  ASSERT_EQ(raster->FStatus, 1);
  const TRasterInfo& info = *raster->FInfo->Image();
  ASSERT_EQ(info.FCompression, kCompJpeg);
  ASSERT_EQ(info.BitCount(), 8);
  const int32_t w = info.Width(), h = info.Height();
  ASSERT_EQ(w, 8191);
  ASSERT_EQ(h, 20);
  EXPECT_EQ(raster->ReadImage(), kRasterUnusualTiff);
  ASSERT_EQ(raster->Count(), h);
  int wrong = 0;
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* row = raster->GetRowData(y);
    ASSERT_NE(row, nullptr) << y;
    for (int32_t x = 0; x < w; ++x)
      if (row[x] != info.FLightIndex) ++wrong;
  }
  EXPECT_EQ(wrong, 0);
}

// ---------------------------------------------------------------------------
// The in-memory raster loads each format with the rows the reader delivers,
// top row first whatever order the file keeps them in.

// ---------------------------------------------------------------------------
// Uncompressed bilevel pages of files too large to be held whole are read
// from the file straight into the rows they keep packed, as many whole
// strips at a time as lie one after the other; whatever the layout, the
// rows and the status are those of the row-by-row decode.

// An uncompressed bilevel page with its strips laid out as a case says.
struct TPlainLayout {
  int Width = 2480;
  int Height = 1000;
  int RowsPerStrip = 16;
  uint16_t Photometric = 0;  // 0: white is zero (rows inverted), 1: black is zero
  bool Reversed = false;     // the last strip first in the file
  int Gap = 0;               // bytes between two strips
  int Strips = 0;            // strips in the arrays (0: as many as the rows need)
  int BeyondFile = -1;       // this strip's offset points past the end of the file
  int ShortCount = -1;       // this strip's count ends inside its next to last row
  int CutBytes = 0;          // the file ends this many bytes before its last strip does
};

std::vector<uint8_t> PlainPageFile(const TPlainLayout& l) {
  const size_t row_bytes = (static_cast<size_t>(l.Width) + 7) / 8;
  const int needed = (l.Height + l.RowsPerStrip - 1) / l.RowsPerStrip;
  const int strips = l.Strips > 0 ? l.Strips : needed;
  // Rows of each strip as the reader takes them: up to the rows per strip,
  // the last strip all that are left.
  std::vector<int> rows(static_cast<size_t>(strips), 0);
  for (int s = 0; s < strips; ++s) {
    const int left = l.Height - s * l.RowsPerStrip;
    rows[static_cast<size_t>(s)] =
        std::max(0, s < strips - 1 ? std::min(l.RowsPerStrip, left) : left);
  }
  std::mt19937 rng(11);
  std::vector<uint8_t> data;
  std::vector<uint32_t> offsets(static_cast<size_t>(strips)), counts(static_cast<size_t>(strips));
  for (int k = 0; k < strips; ++k) {
    const int s = l.Reversed ? strips - 1 - k : k;
    if (k > 0) data.insert(data.end(), static_cast<size_t>(l.Gap), 0xA5);
    offsets[static_cast<size_t>(s)] = static_cast<uint32_t>(8 + data.size());
    const size_t bytes = row_bytes * static_cast<size_t>(rows[static_cast<size_t>(s)]);
    counts[static_cast<size_t>(s)] = static_cast<uint32_t>(std::max<size_t>(bytes, 1));
    // Mostly white bytes with black runs, so that every row differs.
    for (size_t i = 0; i < bytes; ++i)
      data.push_back(rng() % 5 == 0 ? static_cast<uint8_t>(rng()) : 0x00);
  }
  if (l.ShortCount >= 0)
    counts[static_cast<size_t>(l.ShortCount)] -= static_cast<uint32_t>(row_bytes + row_bytes / 2);
  const uint32_t arrays = static_cast<uint32_t>(8 + data.size());
  auto put = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) data.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  for (uint32_t o : offsets) put(o);
  for (uint32_t c : counts) put(c);
  const uint32_t n = static_cast<uint32_t>(strips);
  std::vector<uint8_t> file =
      BuildTiff(data, {{{{256, 4, 1, static_cast<uint32_t>(l.Width)},
                         {257, 4, 1, static_cast<uint32_t>(l.Height)},
                         {258, 3, 1, 1},
                         {259, 3, 1, 1},
                         {262, 3, 1, l.Photometric},
                         {273, 4, n, n == 1 ? offsets[0] : arrays},
                         {278, 4, 1, static_cast<uint32_t>(l.RowsPerStrip)},
                         {279, 4, n, n == 1 ? counts[0] : arrays + 4 * n}}}});
  if (l.BeyondFile >= 0) {
    const uint32_t beyond = static_cast<uint32_t>(file.size() + 1000);
    std::memcpy(&file[arrays + 4 * static_cast<size_t>(l.BeyondFile)], &beyond, 4);
  }
  return file;
}

// The same page with the directory first and the strips last, the file
// ending CutBytes into its last strip.
std::vector<uint8_t> CutPlainPageFile(const TPlainLayout& l) {
  const size_t row_bytes = (static_cast<size_t>(l.Width) + 7) / 8;
  const int strips = (l.Height + l.RowsPerStrip - 1) / l.RowsPerStrip;
  std::vector<uint8_t> head;
  const uint32_t n = static_cast<uint32_t>(strips);
  // Header, directory of 8 entries, the arrays, then the strips.
  const uint32_t dir = 8, arrays = dir + 2 + 8 * 12 + 4, first = arrays + 8 * n;
  auto put16 = [&](uint32_t v) {
    head.push_back(static_cast<uint8_t>(v));
    head.push_back(static_cast<uint8_t>(v >> 8));
  };
  auto put32 = [&](uint32_t v) {
    put16(v & 0xFFFF);
    put16(v >> 16);
  };
  head = {'I', 'I', 42, 0};
  put32(dir);
  put16(8);
  const uint32_t entries[8][4] = {{256, 4, 1, static_cast<uint32_t>(l.Width)},
                                  {257, 4, 1, static_cast<uint32_t>(l.Height)},
                                  {258, 3, 1, 1},
                                  {259, 3, 1, 1},
                                  {262, 3, 1, l.Photometric},
                                  {273, 4, n, arrays},
                                  {278, 4, 1, static_cast<uint32_t>(l.RowsPerStrip)},
                                  {279, 4, n, arrays + 4 * n}};
  for (const auto& e : entries) {
    put16(e[0]);
    put16(e[1]);
    put32(e[2]);
    put32(e[3]);
  }
  put32(0);
  uint32_t at = first;
  std::vector<uint32_t> counts;
  for (int s = 0; s < strips; ++s) {
    put32(at);
    const int r = std::min(l.RowsPerStrip, l.Height - s * l.RowsPerStrip);
    counts.push_back(static_cast<uint32_t>(row_bytes * static_cast<size_t>(r)));
    at += counts.back();
  }
  for (uint32_t c : counts) put32(c);
  std::mt19937 rng(13);
  for (uint32_t i = first; i < at - static_cast<uint32_t>(l.CutBytes); ++i)
    head.push_back(rng() % 5 == 0 ? static_cast<uint8_t>(rng()) : 0x00);
  return head;
}

// The rows as the row-by-row decode paints them (FFileRowBytes bytes each)
// and the status it reports.
std::vector<std::vector<uint8_t>> PaintedRows(TRasterEngine& engine, const std::string& path,
                                              int32_t& status) {
  std::unique_ptr<TFileInfo> info = TFileInfo::CreateFromFile(engine, path, false, nullptr, 0);
  std::vector<std::vector<uint8_t>> painted;
  status = info->FInfoStatus;
  if (status != 1) return painted;
  const uint8_t* base = info->MapForDecode();
  const uint8_t* source = nullptr;
  if (!info->BeginDecode(base, source, 0, 0)) {
    status = info->DecodeStatus();
    return painted;
  }
  const size_t row_bytes = static_cast<size_t>(info->Image()->FFileRowBytes);
  std::vector<uint8_t> row(static_cast<size_t>(info->Image()->FDibRowBytes) + 16);
  int32_t strip = 0;
  for (int y = 0; y < info->GetHeight(); ++y) {
    const int32_t advance = info->DecodeRow(row.data(), source, true, nullptr);
    painted.emplace_back(row.begin(), row.begin() + static_cast<ptrdiff_t>(row_bytes));
    info->NextStrip(base, source, advance, strip, y);
  }
  status = info->DecodeStatus();
  info->FreeDecodeBuffer();
  info->UnmapForDecode(base);
  return painted;
}

TEST_F(TRasterFixture, PackedBilevelRowsReadInPlaceAreThoseOfTheRowByRowDecode) {
  auto layout = [](auto change) {
    TPlainLayout l;
    change(l);
    return l;
  };
  struct TCase {
    const char* Name;
    TPlainLayout Layout;
    int32_t FirstRead;  // rows read in place from the first strip on (-1: all)
  } cases[] = {
      {"white is zero, strips of 16 rows", TPlainLayout{}, -1},
      {"black is zero, width not a multiple of 8", layout([](TPlainLayout& l) {
         l.Width = 2479;
         l.Photometric = 1;
       }),
       -1},
      {"one strip, more rows than one read takes, inverted", layout([](TPlainLayout& l) {
         l.Height = 1200;
         l.RowsPerStrip = 1200;
       }),
       -1},
      {"one strip, more rows than one read takes", layout([](TPlainLayout& l) {
         l.Width = 2304;
         l.Height = 1100;
         l.RowsPerStrip = 1100;
         l.Photometric = 1;
       }),
       -1},
      {"strips in reverse order", layout([](TPlainLayout& l) { l.Reversed = true; }), 16},
      {"strips apart", layout([](TPlainLayout& l) { l.Gap = 3; }), 16},
      {"a strip beyond the end of the file", layout([](TPlainLayout& l) { l.BeyondFile = 7; }),
       7 * 16},
      {"a strip whose count ends inside a row", layout([](TPlainLayout& l) { l.ShortCount = 5; }),
       5 * 16},
      {"more strips than the rows need", layout([](TPlainLayout& l) { l.Strips = 70; }), -1},
      {"fewer strips than the rows need, the last one longer",
       layout([](TPlainLayout& l) { l.Strips = 60; }), -1},
      {"the first strip beyond the end of the file",
       layout([](TPlainLayout& l) { l.BeyondFile = 0; }), 0},
      {"the file ends inside its last strip", layout([](TPlainLayout& l) { l.CutBytes = 1000; }),
       992},
  };
  engine_.RasterSettings.MaxColorMB = 128;
  int n = 0;
  for (const TCase& c : cases) {
    const TPlainLayout& l = c.Layout;
    const std::vector<uint8_t> bytes = l.CutBytes > 0 ? CutPlainPageFile(l) : PlainPageFile(l);
    // Above the size the reader takes into memory whole.
    ASSERT_GT(bytes.size(), size_t{256} << 10) << c.Name;
    const std::string path = WriteBytes("plain" + std::to_string(n++) + ".tif", bytes);
    int32_t status = 0;
    const std::vector<std::vector<uint8_t>> painted = PaintedRows(engine_, path, status);

    auto raster = TCRaster::CreateFromFile(engine_, path);
    ASSERT_EQ(raster->FStatus, 1) << c.Name;
    {
      TFileInfo& info = *raster->FInfo;
      ASSERT_NE(info.MapForDecode(), nullptr) << c.Name;
      EXPECT_TRUE(info.RowsReadInPlace()) << c.Name;
      int32_t strips = 0;
      EXPECT_EQ(info.RowsInPlaceAt(0, l.Height, strips), c.FirstRead < 0 ? l.Height : c.FirstRead)
          << c.Name;
      const uint8_t* base = nullptr;
      info.UnmapForDecode(base);
    }
    EXPECT_EQ(raster->FInfo->ReadRowsInto(raster->FRows, false, std::string(), nullptr, true),
              status)
        << c.Name;
    if (painted.empty()) continue;  // nothing decoded: the load fails as the decode
    ASSERT_EQ(raster->Count(), l.Height) << c.Name;
    const size_t padded = (static_cast<size_t>(l.Width) + 31) / 32 * 4;
    int kept = 0, wrong = 0;
    for (int y = 0; y < l.Height; ++y) {
      const TCRow& stored = *raster->FRows[static_cast<size_t>(y)];
      ASSERT_TRUE(stored.Data) << c.Name << " row " << y;
      std::vector<uint8_t> want = painted[static_cast<size_t>(y)];
      if (stored.Compression == kCompNone) {
        ++kept;
        want.resize(padded, 0xFF);
        // The padded row, then four zero bytes of slack.
        want.resize(padded + 4, 0);
        if (static_cast<size_t>(stored.Length) != padded ||
            !std::equal(want.begin(), want.end(), stored.Data.get()))
          ++wrong;
      } else {
        const std::vector<uint8_t> code(stored.Data.get(), stored.Data.get() + stored.Length);
        if (stored.Compression != kCompBitRuns || code != BitRunsOf(want)) ++wrong;
      }
    }
    EXPECT_EQ(wrong, 0) << c.Name;
    EXPECT_GE(kept, c.FirstRead < 0 ? l.Height : c.FirstRead) << c.Name;
  }
}

// Rows read in place into rooms one after the other are inverted with the
// rest of their rooms, which the caller writes afterwards; a row elsewhere
// is inverted alone, and nothing beyond a room changes.
TEST_F(TRasterFixture, RowsReadInPlaceStayInsideTheirRooms) {
  TPlainLayout l;
  l.Width = 2472;  // 309 bytes a row
  const std::string path = WriteBytes("rooms.tif", PlainPageFile(l));
  int32_t status = 0;
  const std::vector<std::vector<uint8_t>> painted = PaintedRows(engine_, path, status);
  ASSERT_EQ(status, 1);
  std::unique_ptr<TFileInfo> info = TFileInfo::CreateFromFile(engine_, path, false, nullptr, 0);
  const uint8_t* base = info->MapForDecode();
  ASSERT_TRUE(info->BeginRowsInPlace(base));
  constexpr size_t kRoom = 320;
  constexpr int kRows = 32;  // two strips
  std::vector<uint8_t> rooms(kRoom * kRows + 64, 0x3C), alone(kRoom + 64, 0x3C);
  std::vector<uint8_t*> targets;
  for (int k = 0; k < kRows; ++k) targets.push_back(rooms.data() + kRoom * k);
  targets[9] = alone.data();
  ASSERT_TRUE(info->ReadRowsInPlace(0, kRows, targets.data(), kRoom));
  for (int k = 0; k < kRows; ++k)
    EXPECT_TRUE(std::equal(painted[static_cast<size_t>(k)].begin(),
                           painted[static_cast<size_t>(k)].end(), targets[static_cast<size_t>(k)]))
        << k;
  // Beyond the last room and beyond the row kept alone nothing changed.
  EXPECT_EQ(std::count(rooms.begin() + kRoom * kRows, rooms.end(), 0x3C), 64);
  EXPECT_EQ(std::count(alone.begin() + 309, alone.end(), 0x3C),
            static_cast<long>(alone.size() - 309));
  // A read of rows that are not whole strips from the strip on is refused.
  EXPECT_FALSE(info->ReadRowsInPlace(0, 20, targets.data(), kRoom));
  EXPECT_FALSE(info->ReadRowsInPlace(0, kRows, targets.data(), 100));
  info->FreeDecodeBuffer();
  info->UnmapForDecode(base);
}

using ScanIntoRasterTest = scan_test::ScanFixture;
using scan_test::Bytes;
using scan_test::Differences;
using scan_test::kH;
using scan_test::kW;
using scan_test::Load;
using scan_test::TLoaded;

TEST_F(ScanIntoRasterTest, EveryFormatLoadsIntoTheInMemoryRaster) {
  NEED_MAGICK();
  struct Case {
    const char* name;
    const char* options;
  };
  const Case cases[] = {
      {"BMP3:ram8.bmp", "-colors 200 -type Palette -compress RLE"},  // bottom-up RLE8
      {"BMP3:ram1.bmp", "-monochrome -type Bilevel"},
      {"ram.pcx", ""},
      {"ram.gif", "-colors 16 -interlace GIF"},
      {"ram.jpg", "-colorspace gray -type Grayscale"},
      {"ram.png", "-alpha on -channel A -fx 0.5 +channel"},
  };
  TRasterEngine& engine = RasterEngine();
  TSilentMessages silent(engine);
  for (const Case& c : cases) {
    std::string name = c.name;
    const size_t colon = name.find(':');
    const std::string file = Path(colon == std::string::npos ? name : name.substr(colon + 1));
    ASSERT_TRUE(
        Magick(c.options, (colon == std::string::npos ? "" : name.substr(0, colon + 1)) + file))
        << name;
    const TLoaded expected = Load(file);
    ASSERT_EQ(expected.rgb.size(), size_t{kW} * kH * 3) << name;
    auto raster = TCRaster::CreateFromFile(engine, file);
    ASSERT_TRUE(raster) << name;
    ASSERT_EQ(raster->ReadImage(), 1) << name;
    ASSERT_EQ(raster->GetWidth(), kW) << name;
    ASSERT_EQ(raster->GetHeight(), kH) << name;
    const int bits = raster->GetBitCount();
    Bytes rgb;
    for (int y = 0; y < kH; ++y) {
      const uint8_t* row = raster->GetRowData(y);
      ASSERT_NE(row, nullptr) << name;
      for (int x = 0; x < kW; ++x) {
        RGBQUAD c{};
        if (bits == 24)
          c = {row[3 * x], row[3 * x + 1], row[3 * x + 2], 0};
        else if (bits == 8)
          c = *raster->GetPaletteEntry(row[x]);
        else
          c = (row[x / 8] >> (7 - x % 8)) & 1 ? RGBQUAD{255, 255, 255, 0} : RGBQUAD{};
        rgb.insert(rgb.end(), {c.rgbRed, c.rgbGreen, c.rgbBlue});
      }
    }
    EXPECT_EQ(Differences(rgb, expected.rgb, 0), 0u) << name;
  }
}

}  // namespace
