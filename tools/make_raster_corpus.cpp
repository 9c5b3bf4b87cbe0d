// Writes the seeds of the raster engine's fuzz corpora into the corpus/
// folders beside the fuzz entries: valid (and a few damaged) inputs of the
// CCITT, LZW, PackBits, bit-run, run-length, JPEG and JBIG2 coders (JBIG2
// streams and files), of the row decoder, of the TIFF, BMP, PCX and GIF
// readers and of the engine's settings file, built from the fixtures the
// tests use. A developer tool, built with the tree (target
// make_raster_corpus); the corpora it writes are kept in the tree, and the
// test programs only read them. Run it by hand after a change of a fuzz
// entry's input form:
//
//   build/test/tools/make_raster_corpus [source folder]
//
// The source folder is the tree's root (default: the one it was built
// from). Seeds are written over files of the same name; files of other
// names (inputs that fuzzing found) stay.
#include <cstdint>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "platform/win/common_test_support.h"
#include "platform/win/global_memory.h"
#include "rasterctl/codecs/bit_runs.h"
#include "rasterctl/codecs/ccitt_test_support.h"
#include "rasterctl/codecs/gif_lzw_test_support.h"
#include "rasterctl/codecs/jbig2_test_support.h"
#include "rasterctl/codecs/jpeg_binding.h"
#include "rasterctl/codecs/packbits.h"
#include "rasterctl/codecs/rle.h"
#include "rasterctl/codecs/tiff_lzw_test_support.h"
#include "rasterctl/core/engine_context.h"
#include "rasterctl/core/raster_settings.h"
#include "rasterctl/formats/scan_test_support.h"
#include "rasterctl/formats/tiff_test_support.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

// One corpus folder: its seeds are written as they are made.
class TCorpus {
 public:
  TCorpus(const fs::path& root, const std::string& folder) : path_(root / folder) {
    fs::create_directories(path_);
  }
  bool Add(const std::string& name, const Bytes& data) {
    ++count_;
    if (test_support::WriteBinaryFile(path_ / name, data)) return true;
    std::fprintf(stderr, "cannot write %s\n", (path_ / name).c_str());
    ok_ = false;
    return false;
  }
  // Seeds named seed-000, seed-001, ...
  bool AddNumbered(const Bytes& data) {
    char name[32];
    std::snprintf(name, sizeof name, "seed-%03d", count_);
    return Add(name, data);
  }
  // A seed that the caller wrote into the folder itself (true when it did).
  void Note(const std::string& name, bool written) {
    ++count_;
    if (written) return;
    std::fprintf(stderr, "cannot write %s\n", (path_ / name).c_str());
    ok_ = false;
  }
  const fs::path& Path() const { return path_; }
  bool Ok() const { return ok_; }
  int Count() const { return count_; }

 private:
  fs::path path_;
  int count_ = 0;
  bool ok_ = true;
};

void WriteSeeds(TCorpus& corpus, const std::vector<std::pair<std::string, Bytes>>& seeds) {
  for (const auto& [name, data] : seeds) corpus.Add(name, data);
}

Bytes Prefixed(std::initializer_list<uint8_t> head, const Bytes& body) {
  Bytes b(head);
  b.insert(b.end(), body.begin(), body.end());
  return b;
}

// A few valid strips of every CCITT coding. The first byte picks the coding
// (and bit 2 the fill order), bytes 1 and 2 give the width - 1, byte 3 the
// row count - 1 (see ccitt_fuzz.cpp).
void WriteCcitt(TCorpus& corpus) {
  using namespace ccitt_test;
  TQuietTiff quiet;
  int n = 0;
  const uint8_t kCodingByte[] = {0, 1, 1, 2, 3};  // index into the entry's coding table
  const TCoding codings[] = {TCoding::MH, TCoding::G3, TCoding::G3Fill, TCoding::G3_2D,
                             TCoding::G4};
  for (int ci = 0; ci < 5; ++ci)
    for (int w : {1, 7, 8, 200, 1728})
      for (TPattern p : {TPattern::Text, TPattern::Mixed}) {
        if (w < 100 && p == TPattern::Text) continue;
        const int fill = (n % 3 == 2) ? 2 : 1;
        TImage im = MakeImage(w, 6, p, static_cast<unsigned>(n));
        const Bytes file =
            Prefixed({static_cast<uint8_t>(kCodingByte[ci] | (fill == 2 ? 4 : 0)),
                      static_cast<uint8_t>((w - 1) & 0xFF), static_cast<uint8_t>((w - 1) >> 8), 5},
                     LibtiffEncode(im, codings[ci], fill));
        char name[64];
        std::snprintf(name, sizeof name, "%s_w%d_p%d_f%d", Info(codings[ci]).Name, w, int(p), fill);
        corpus.Add(name, file);
        ++n;
      }
}

// Valid LZW strips of libtiff (early change, reversed bits, late change with
// a small output) and one of ours. The first byte picks the options and the
// output size (see tiff_lzw_fuzz.cpp).
void WriteTiffLzw(TCorpus& corpus) {
  using namespace lzw_test;
  for (uint32_t w : {7u, 64u, 300u})
    for (const char* kind : {"text", "lines", "noise", "white"}) {
      const Image im = Bilevel(kind, w, 12, w);
      for (uint8_t mode : {0, 2, 0x25})
        corpus.AddNumbered(
            Prefixed({static_cast<uint8_t>(mode | 0x28)},
                     LibtiffStrips(im, COMPRESSION_LZW, 1,
                                   mode & 2 ? FILLORDER_LSB2MSB : FILLORDER_MSB2LSB, 12)[0]));
    }
  corpus.AddNumbered(Prefixed({0x28}, Encode(RandomBytes(600, 1, 5))));
}

// Coded rows of the row coders: a pick byte, the row size (1 + 8 * n bytes),
// then the code (see packbits_fuzz.cpp, bit_runs_fuzz.cpp, rle_fuzz.cpp and
// row_decoder_fuzz.cpp).
void WriteRowCoders(TCorpus& packbits, TCorpus& bit_runs, TCorpus& rle, TCorpus& row_decoder) {
  using namespace lzw_test;
  Bytes work(4096);
  for (uint8_t n : {0, 3, 20}) {
    const size_t rb = 1 + 8 * size_t{n};
    for (const char* kind : {"text", "noise", "white"}) {
      const Image im = Bilevel(kind, static_cast<uint32_t>(rb * 8), 1, n);
      const auto code = [&](int32_t (*encode)(uint8_t*, const uint8_t*, int32_t)) {
        const int32_t length = encode(work.data(), im.pixels.data(), static_cast<int32_t>(rb));
        return Bytes(work.begin(), work.begin() + length);
      };
      const Bytes pb = code(PackBitsEncode), br = code(EncodeBitRuns), pcx = code(PcxRleEncode);
      packbits.AddNumbered(Prefixed({0, n}, pb));  // decode
      packbits.AddNumbered(Prefixed({1, n}, pb));  // skip
      bit_runs.AddNumbered(Prefixed({0, n}, br));  // decode
      bit_runs.AddNumbered(Prefixed({1, n}, br));  // colour changes
      rle.AddNumbered(Prefixed({4, n}, pcx));
      // The row decoder: PackBits (code 1 of its table), decoded.
      row_decoder.AddNumbered(Prefixed({7 | 1 << 3, n}, pb));
      // The same bytes as uncompressed and as bit-run rows.
      row_decoder.AddNumbered(Prefixed({7 | 0 << 3, n}, im.pixels));
      row_decoder.AddNumbered(Prefixed({7 | 7 << 3, n}, br));
    }
  }
  // BMP RLE8 and RLE4 rows with their escapes.
  rle.AddNumbered(Bytes{5, 1, 4, 7, 0, 5, 1, 2, 3, 4, 5, 0, 3, 9, 0, 0});
  rle.AddNumbered(Bytes{6, 1, 5, 0x12, 0, 3, 0x34, 0x50, 0, 0, 0, 1});
  rle.AddNumbered(Bytes{5, 0, 0, 2, 1, 1});
}

// Valid GIF image data of every code size: a head of four bytes (size,
// placement, flags; see gif_lzw_fuzz.cpp), then the data.
void WriteGifLzw(TCorpus& corpus) {
  using namespace gif_lzw_test;
  int i = 0;
  for (int size : {1, 2, 4, 8})
    for (uint8_t w : {1, 7, 40})
      for (uint8_t h : {1, 13}) {
        const int colours = 1 << size;
        const Bytes pixels = (i % 2) ? Random(size_t{w} * h, colours, static_cast<uint32_t>(i))
                                     : Runs(size_t{w} * h, colours);
        corpus.AddNumbered(
            Prefixed({static_cast<uint8_t>(w - 1), static_cast<uint8_t>(h - 1),
                      static_cast<uint8_t>(i * 0x17), static_cast<uint8_t>(i % 3 ? 0x41 : 0x02)},
                     GifEncode(pixels, size, {false, i % 5 == 0})));
        ++i;
      }
}

// Small grey and colour files written by the JPEG binding itself.
void WriteJpegCorpus(TCorpus& corpus) {
  struct Entry {
    const char* name;
    int w, h, bits, quality;
  };
  const Entry entries[] = {{"grey_1x1", 1, 1, 8, 75},
                           {"grey_17x9", 17, 9, 8, 50},
                           {"rgb_8x8", 8, 8, 24, 90},
                           {"rgb_33x20", 33, 20, 24, 20},
                           {"grey_64x3", 64, 3, 8, 100}};
  for (const Entry& e : entries) {
    const int channels = e.bits / 8;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, static_cast<SIZE_T>(e.w) * e.h * channels);
    auto* p = static_cast<uint8_t*>(GlobalLock(block));
    for (int y = 0; y < e.h; ++y)
      for (int x = 0; x < e.w; ++x)
        for (int c = 0; c < channels; ++c)
          p[(y * e.w + x) * channels + c] = static_cast<uint8_t>(x * 7 + y * 13 + c * 50);
    GlobalUnlock(block);
    JpegParams params;
    params.Width = e.w;
    params.Height = e.h;
    params.Bits = e.bits;
    params.Quality = e.quality;
    params.DensityUnit = 1;
    params.XDensity = params.YDensity = 200;
    const std::string path = (corpus.Path() / e.name).string();
    corpus.Note(e.name, CompressJPG(path.c_str(), &params, e.w + e.h, block));
    GlobalFree(block);
  }
}

// Page streams of the JBIG2 binding as the PDF reader hands them over: the
// output size byte, the length of the global segments (none), then the
// page's segments, whole or cut (see jbig2_binding_fuzz.cpp).
void WriteJbig2(TCorpus& corpus) {
  using namespace jbig2_test;
  const Bytes segments = PageSegments(G4Data());
  struct Entry {
    const char* name;
    uint8_t out_selector;
    size_t cut;  // bytes of the stream kept (0: all)
  };
  const Entry entries[] = {{"page_exact", (kRowBytes * kH) / 64, 0},
                           {"page_large_out", 255, 0},
                           {"page_small_out", 0, 0},
                           {"page_cut_region", 20, 60},
                           {"page_info_only", 20, 30}};
  for (const Entry& e : entries) {
    const size_t n = e.cut ? e.cut : segments.size();
    corpus.Add(e.name, Prefixed({e.out_selector, 0, 0},
                                Bytes(segments.begin(), segments.begin() + static_cast<long>(n))));
  }
  corpus.Add("page_refined_by_xnor", Prefixed({2, 0, 0}, RefinementFixtureStream()));
}

// JBIG2 files as the raster reader hands them to the binding: the fixture's
// page in both organisations, with its page count unknown, cut short, and a
// page of dots in a text region (see jbig2_file_fuzz.cpp).
void WriteJbig2File(TCorpus& corpus) {
  using namespace jbig2_test;
  const Bytes segments = PageSegments(G4Data());
  Bytes unknown_pages = FileOf(segments);
  unknown_pages[8] = 0x03;
  unknown_pages.erase(unknown_pages.begin() + 9, unknown_pages.begin() + 13);
  const Bytes sequential = FileOf(segments);
  WriteSeeds(corpus, {{"sequential", sequential},
                      {"random_access", RandomAccessFileOf(segments)},
                      {"page_count_unknown", unknown_pages},
                      {"cut_region", Bytes(sequential.begin(), sequential.begin() + 70)},
                      {"dots", FileOf(DenseDotPage(40, 30))}});
  for (const THostileSegments& hostile : HostileSegments(0))
    corpus.Add(hostile.Name, FileOf(hostile.Segments));
  corpus.Add("page_refined_by_xnor", FileOf(RefinementFixtureStream()));
}

// "zev.cfg" as the engine saves it: the defaults, and settings changed the
// way the options pages change them (folders with umlauts, recent files).
void WriteSettings(TCorpus& corpus) {
  TRasterSettings s;
  SetDefaultSettings(s, "/opt/mero/", "/home/benutzer/.local/share/mero/");
  corpus.Add("defaults", SettingsToBytes(s));
  s.LzwRowsPerStrip = 24;
  s.JpegQuality = 90;
  s.ImportFolder = "/daten/Eingänge";
  s.RecentFiles = {"/daten/Plan 1.tif", "/daten/Übersicht.pdf", "/daten/skizze.jb2", ""};
  s.ZoomXY = 2.5;
  s.ZoomXText = "2,5";
  s.Vectorize.Tolerance = 77;
  s.Batch.Filter = "pdf";
  s.TableColumnWidths[1] = 99;
  corpus.Add("changed", SettingsToBytes(s));
}

// Every layout of the libtiff matrix, in both byte orders, the JPEG pages,
// and damaged files: a JPEG page with a refused and a cut strip, a directory
// chain that loops, and an LZW strip that gives more than its rows.
void WriteTiffCorpus(TCorpus& corpus) {
  using namespace tiff_test;
  TQuietLibTiff quiet;
  int n = 0;
  for (bool big_endian : {false, true})
    for (const TMatrixCase& c : MatrixCases()) {
      TPage p = c.Page;
      p.Width = 19;
      p.Height = 9;
      p.RowsPerStrip = 4;
      std::string name = std::string(c.Name) + "-" + std::to_string(p.Bits) +
                         (big_endian ? "-mm" : "-ii") + "-" + std::to_string(n++);
      for (char& ch : name)
        if (ch == ' ') ch = '_';
      corpus.Note(name, WriteTiff((corpus.Path() / name).string(), {p}, big_endian));
    }
  // The JPEG pages of the own JPEG decoder, and one of them with a strip
  // the JPEG library refuses and a strip whose code ends early.
  for (const TMatrixCase& c : JpegCases()) {
    TPage p = c.Page;
    p.Width = 19;
    p.Height = 20;
    std::string name = "tiff_" + std::string(c.Name);
    for (char& ch : name)
      if (ch == ' ' || ch == ':') ch = '_';
    corpus.Note(name, WriteTiff((corpus.Path() / name).string(), {p}, false));
  }
  {
    TPage p = JpegCases()[3].Page;
    p.Width = 19;
    p.Height = 40;
    const fs::path whole = corpus.Path() / "tiff_jpeg_4_2_0_damaged";
    if (WriteTiff(whole.string(), {p}, false)) {
      Bytes f = test_support::ReadBinaryFile(whole);
      TRasterEngine engine;
      TRaster r(whole.string(), 0, engine);
      const TRasterInfo* info = r.Image();
      if (info && info->FStripOffsets.size() == 3) {
        const size_t second = static_cast<size_t>(info->FStripOffsets[1]);
        // The third strip's code ends early, at an end marker.
        const size_t third = static_cast<size_t>(info->FStripOffsets[2]) + 30;
        for (size_t k = 0; k < 8 && second + k < f.size(); ++k) f[second + k] = 0x55;
        if (third + 2 <= f.size()) f[third] = 0xFF, f[third + 1] = 0xD9;
      }
      corpus.Add("tiff_jpeg_4_2_0_damaged", f);
    } else {
      corpus.Note("tiff_jpeg_4_2_0_damaged", false);
    }
  }
  const Bytes rows(8, 0x0F);
  std::vector<TDir> loop = {{PlainEntries(8, 8), 1}, {PlainEntries(8, 8), 0}};
  corpus.Add("loop", BuildTiff(rows, loop));
  corpus.Add("lzw-overrun", BuildTiff(LzwCode(Bytes(64, 3)), {{PlainEntries(8, 0, 5)}}));
}

}  // namespace

int main(int argc, char** argv) {
#ifdef MERO_SOURCE_FOLDER
  fs::path root = MERO_SOURCE_FOLDER;
#else
  fs::path root = ".";
#endif
  if (argc > 1) root = argv[1];
  if (!fs::is_directory(root / "rasterctl")) {
    std::fprintf(stderr, "usage: %s [source folder]  (%s has no rasterctl folder)\n", argv[0],
                 root.c_str());
    return 2;
  }
  const fs::path codecs = root / "rasterctl/codecs/corpus";
  const fs::path pixels = root / "rasterctl/pixels/corpus";
  const fs::path formats = root / "rasterctl/formats/corpus";
  std::deque<TCorpus> corpora;  // references to its elements stay valid
  auto corpus = [&](const fs::path& folder, const char* name) -> TCorpus& {
    return corpora.emplace_back(folder, name);
  };
  WriteCcitt(corpus(codecs, "ccitt"));
  WriteTiffLzw(corpus(codecs, "tiff_lzw"));
  TCorpus& packbits = corpus(codecs, "packbits");
  TCorpus& bit_runs = corpus(codecs, "bit_runs");
  TCorpus& rle = corpus(codecs, "rle");
  WriteRowCoders(packbits, bit_runs, rle, corpus(pixels, "row_decoder"));
  WriteGifLzw(corpus(codecs, "gif_lzw"));
  WriteJpegCorpus(corpus(codecs, "jpeg"));
  WriteJbig2(corpus(codecs, "jbig2"));
  WriteJbig2File(corpus(codecs, "jbig2_file"));
  WriteTiffCorpus(corpus(formats, "tiff"));
  WriteSettings(corpus(root / "rasterctl/core/corpus", "zev_cfg"));
  WriteSeeds(corpus(formats, "bmp"), scan_test::BmpSeeds());
  WriteSeeds(corpus(formats, "pcx"), scan_test::PcxSeeds());
  WriteSeeds(corpus(formats, "gif"), scan_test::GifSeeds());
  bool ok = true;
  for (const TCorpus& c : corpora) {
    std::printf("%-48s %3d seeds\n", c.Path().c_str(), c.Count());
    ok = ok && c.Ok();
  }
  return ok ? 0 : 1;
}
