// The fixtures of the JBIG2 tests and of the JBIG2 corpus: one bilevel page
// (a frame and a diagonal band) coded as an immediate generic region in MMR
// (libtiff's Group 4 code, whose 1 bits are black as in JBIG2), as page
// segments and as a whole JBIG2 file; and a page of dots coded as densely
// as JBIG2 allows (one symbol and a text region that places it again and
// again, through an arithmetic coder of our own: TMqEncoder); and segments
// that made the decoder stall or exhaust memory. Plain C++
// over libtiff, so that tools/make_raster_corpus uses them too.
#pragma once

#include <tiffio.h>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "rasterctl/codecs/tiff_mem_file_test_support.h"

namespace jbig2_test {

constexpr int kW = 45, kH = 20;
constexpr int kRowBytes = (kW + 7) / 8;

// Black (1 in JBIG2's sense) on a diagonal band and a frame.
inline bool Black(int x, int y) {
  return x == 0 || y == kH - 1 || (x >= y && x < y + 5);
}

inline void PutBE(std::vector<uint8_t>& v, uint32_t x) {
  for (int i = 3; i >= 0; --i) v.push_back(static_cast<uint8_t>(x >> (8 * i)));
}

// A segment of page 1 (numbers up to 256, so referred-to segments take a
// byte each).
inline void Segment(std::vector<uint8_t>& v, uint32_t number, uint8_t type,
                    const std::vector<uint8_t>& data, const std::vector<uint8_t>& referred = {}) {
  PutBE(v, number);
  v.push_back(type);  // page association in one byte
  v.push_back(static_cast<uint8_t>(referred.size() << 5));
  v.insert(v.end(), referred.begin(), referred.end());
  v.push_back(1);  // page 1
  PutBE(v, static_cast<uint32_t>(data.size()));
  v.insert(v.end(), data.begin(), data.end());
}

// The page's rows coded as T.6 (MMR) by libtiff: black is 1 in a
// min-is-white TIFF, as in JBIG2.
inline std::vector<uint8_t> G4Data() {
  test_support::TMemFile file;
  TIFF* t = test_support::MemOpen(file, "w");
  if (!t) return {};
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, kW);
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, kH);
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 1);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
  TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, kH);
  std::vector<uint8_t> row(kRowBytes);
  for (int y = 0; y < kH; ++y) {
    std::fill(row.begin(), row.end(), 0);
    for (int x = 0; x < kW; ++x)
      if (Black(x, y)) row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    TIFFWriteScanline(t, row.data(), static_cast<uint32_t>(y), 0);
  }
  TIFFClose(t);
  return test_support::FirstRawStrip(file);
}

// Page information, an immediate generic region in MMR and the page end.
inline std::vector<uint8_t> PageSegments(const std::vector<uint8_t>& mmr) {
  std::vector<uint8_t> v, info, region;
  PutBE(info, kW);
  PutBE(info, kH);
  PutBE(info, 0);
  PutBE(info, 0);
  info.insert(info.end(), {0, 0, 0});
  Segment(v, 0, 48, info);
  PutBE(region, kW);
  PutBE(region, kH);
  PutBE(region, 0);
  PutBE(region, 0);
  region.push_back(0);  // combination OR
  region.push_back(1);  // MMR
  region.insert(region.end(), mmr.begin(), mmr.end());
  Segment(v, 1, 38, region);
  Segment(v, 2, 49, {});
  return v;
}

// The adaptive arithmetic coder of JBIG2 (the MQ coder), encoding side,
// with the integer and symbol-ID codes built on it.
class TMqEncoder {
 public:
  struct TContext {
    uint8_t state = 0;
    uint8_t mps = 0;
  };
  // The integer coders' 512 contexts each.
  using TIntegerContexts = std::vector<TContext>;
  static TIntegerContexts IntegerContexts() { return TIntegerContexts(512); }

  void Encode(TContext& cx, int bit) {
    const uint32_t qe = kStates[cx.state].qe;
    a_ -= qe;
    if (bit == cx.mps) {
      if ((a_ & 0x8000) == 0) {
        if (a_ < qe)
          a_ = qe;
        else
          c_ += qe;
        cx.state = kStates[cx.state].nmps;
        Renormalise();
      } else {
        c_ += qe;
      }
    } else {
      if (a_ < qe)
        c_ += qe;
      else
        a_ = qe;
      if (kStates[cx.state].swap) cx.mps = static_cast<uint8_t>(1 - cx.mps);
      cx.state = kStates[cx.state].nlps;
      Renormalise();
    }
  }
  // An integer (or the out-of-band value) in the code of the integer
  // decoding procedure: sign, a prefix that picks the range, the bits.
  void EncodeInteger(TIntegerContexts& cx, int64_t value, bool oob = false) {
    struct TRange {
      int prefix_bits;
      uint32_t prefix;
      int bits;
      int64_t low;
    };
    static const TRange kRanges[] = {{1, 0b0, 2, 0},        {2, 0b10, 4, 4},
                                     {3, 0b110, 6, 20},     {4, 0b1110, 8, 84},
                                     {5, 0b11110, 12, 340}, {5, 0b11111, 32, 4436}};
    const int sign = oob || value < 0;
    const int64_t magnitude = oob ? 0 : value < 0 ? -value : value;
    uint32_t prev = 1;
    auto bit = [&](int b) {
      Encode(cx[prev], b);
      prev = prev < 256 ? (prev << 1 | b) : (((prev << 1) | b) & 511) | 256;
    };
    bit(sign);
    for (const TRange& r : kRanges) {
      if (&r != &kRanges[5] && magnitude >= r.low + (int64_t{1} << r.bits)) continue;
      for (int i = r.prefix_bits - 1; i >= 0; --i) bit((r.prefix >> i) & 1);
      const uint64_t v = static_cast<uint64_t>(magnitude - r.low);
      for (int i = r.bits - 1; i >= 0; --i) bit((v >> i) & 1);
      return;
    }
  }
  // The bytes so far, flushed and ended with the marker 0xFF 0xAC.
  std::vector<uint8_t> Finish() {
    const uint32_t temp = c_ + a_;
    c_ |= 0xFFFF;
    if (c_ >= temp) c_ -= 0x8000;
    c_ <<= ct_;
    ByteOut();
    c_ <<= ct_;
    ByteOut();
    std::vector<uint8_t> bytes(out_.begin() + 1, out_.end());
    if (bytes.empty() || bytes.back() != 0xFF) bytes.push_back(0xFF);
    bytes.push_back(0xAC);
    return bytes;
  }

 private:
  struct TState {
    uint16_t qe;
    uint8_t nmps, nlps, swap;
  };
  static constexpr TState kStates[47] = {
      {0x5601, 1, 1, 1},   {0x3401, 2, 6, 0},   {0x1801, 3, 9, 0},   {0x0AC1, 4, 12, 0},
      {0x0521, 5, 29, 0},  {0x0221, 38, 33, 0}, {0x5601, 7, 6, 1},   {0x5401, 8, 14, 0},
      {0x4801, 9, 14, 0},  {0x3801, 10, 14, 0}, {0x3001, 11, 17, 0}, {0x2401, 12, 18, 0},
      {0x1C01, 13, 20, 0}, {0x1601, 29, 21, 0}, {0x5601, 15, 14, 1}, {0x5401, 16, 14, 0},
      {0x5101, 17, 15, 0}, {0x4801, 18, 16, 0}, {0x3801, 19, 17, 0}, {0x3401, 20, 18, 0},
      {0x3001, 21, 19, 0}, {0x2801, 22, 19, 0}, {0x2401, 23, 20, 0}, {0x2201, 24, 21, 0},
      {0x1C01, 25, 22, 0}, {0x1801, 26, 23, 0}, {0x1601, 27, 24, 0}, {0x1401, 28, 25, 0},
      {0x1201, 29, 26, 0}, {0x1101, 30, 27, 0}, {0x0AC1, 31, 28, 0}, {0x09C1, 32, 29, 0},
      {0x08A1, 33, 30, 0}, {0x0521, 34, 31, 0}, {0x0441, 35, 32, 0}, {0x02A1, 36, 33, 0},
      {0x0221, 37, 34, 0}, {0x0141, 38, 35, 0}, {0x0111, 39, 36, 0}, {0x0085, 40, 37, 0},
      {0x0049, 41, 38, 0}, {0x0025, 42, 39, 0}, {0x0015, 43, 40, 0}, {0x0009, 44, 41, 0},
      {0x0005, 45, 42, 0}, {0x0001, 45, 43, 0}, {0x5601, 46, 46, 0}};

  void Renormalise() {
    do {
      a_ <<= 1;
      c_ <<= 1;
      if (--ct_ == 0) ByteOut();
    } while ((a_ & 0x8000) == 0);
  }
  void ByteOut() {
    if (out_.back() == 0xFF) {
      out_.push_back(static_cast<uint8_t>(c_ >> 20));
      c_ &= 0xFFFFF;
      ct_ = 7;
    } else if (c_ < 0x8000000) {
      out_.push_back(static_cast<uint8_t>(c_ >> 19));
      c_ &= 0x7FFFF;
      ct_ = 8;
    } else {
      ++out_.back();
      if (out_.back() == 0xFF) {
        c_ &= 0x7FFFFFF;
        out_.push_back(static_cast<uint8_t>(c_ >> 20));
        c_ &= 0xFFFFF;
        ct_ = 7;
      } else {
        out_.push_back(static_cast<uint8_t>(c_ >> 19));
        c_ &= 0x7FFFF;
        ct_ = 8;
      }
    }
  }

  uint32_t a_ = 0x8000;
  uint32_t c_ = 0;
  int ct_ = 12;
  std::vector<uint8_t> out_ = {0};  // the byte before the code, not part of it
};

// The arithmetic code of a text region that places symbol 0 of a
// dictionary (its ID takes no bits: one symbol, or none) on every other
// pixel of every other row, cols x rows times, one strip per row of dots.
inline std::vector<uint8_t> DotRowsCode(uint32_t cols, uint32_t rows) {
  TMqEncoder mq;
  auto dt = TMqEncoder::IntegerContexts(), fs = TMqEncoder::IntegerContexts(),
       ds = TMqEncoder::IntegerContexts();
  mq.EncodeInteger(dt, 0);  // the first strip's T
  for (uint32_t y = 0; y < rows; ++y) {
    mq.EncodeInteger(dt, y == 0 ? 0 : 2);
    mq.EncodeInteger(fs, 0);
    for (uint32_t x = 1; x < cols; ++x) mq.EncodeInteger(ds, 2);
    mq.EncodeInteger(ds, 0, true);  // end of the strip
  }
  return mq.Finish();
}

// The data of an immediate text region of w x h pixels at the page's
// origin (top-left corner, OR, one strip) with its instance count and code.
inline std::vector<uint8_t> TextRegionData(uint32_t w, uint32_t h, uint32_t instances,
                                           const std::vector<uint8_t>& code) {
  std::vector<uint8_t> text;
  PutBE(text, w);
  PutBE(text, h);
  PutBE(text, 0);
  PutBE(text, 0);
  text.insert(text.end(), {0, 0x00, 0x10});
  PutBE(text, instances);
  text.insert(text.end(), code.begin(), code.end());
  return text;
}

// A page of cols x rows dots, one on every other pixel of every other row,
// as a symbol dictionary of one 1 x 1 symbol and a text region that places
// it cols x rows times, all in arithmetic code: as dense as JBIG2 gets (an
// instance costs four decisions of an adaptive coder that soon predicts
// them all, and the end of a strip a few bits), so that a row of a million
// dots fits in a few dozen bytes. coded_bytes (when given) receives the text
// region's coded bytes.
inline std::vector<uint8_t> DenseDotPage(uint32_t cols, uint32_t rows,
                                         size_t* coded_bytes = nullptr) {
  std::vector<uint8_t> v, info, dict;
  PutBE(info, 2 * cols);
  PutBE(info, 2 * rows);
  PutBE(info, 0);
  PutBE(info, 0);
  info.insert(info.end(), {0, 0, 0});
  Segment(v, 0, 48, info);
  // The dictionary: arithmetic, template 0 with its nominal pixels; one
  // height class of one symbol, 1 x 1 and black, exported.
  dict.insert(dict.end(), {0x00, 0x00, 3, 0xFF, 0xFD, 0xFF, 2, 0xFE, 0xFE, 0xFE});
  PutBE(dict, 1);  // exported
  PutBE(dict, 1);  // new
  {
    TMqEncoder mq;
    auto dh = TMqEncoder::IntegerContexts(), dw = TMqEncoder::IntegerContexts(),
         ex = TMqEncoder::IntegerContexts();
    std::vector<TMqEncoder::TContext> generic(65536);
    mq.EncodeInteger(dh, 1);        // height 1
    mq.EncodeInteger(dw, 1);        // width 1
    mq.Encode(generic[0], 1);       // its pixel (no neighbour within the bitmap)
    mq.EncodeInteger(dw, 0, true);  // end of the height class
    mq.EncodeInteger(ex, 0);        // no symbol left out,
    mq.EncodeInteger(ex, 1);        // then one exported
    const std::vector<uint8_t> code = mq.Finish();
    dict.insert(dict.end(), code.begin(), code.end());
  }
  Segment(v, 1, 0, dict);
  const std::vector<uint8_t> code = DotRowsCode(cols, rows);
  if (coded_bytes) *coded_bytes = code.size();
  Segment(v, 2, 6, TextRegionData(2 * cols, 2 * rows, cols * rows, code), {1});
  Segment(v, 3, 49, {});
  return v;
}

// A bilevel picture of JBIG2's sense (1 = black), one byte a pixel.
struct TBilevel {
  int Width = 0, Height = 0;
  std::vector<uint8_t> Pixels;
  int At(int x, int y) const {
    return x < 0 || y < 0 || x >= Width || y >= Height ? 0 : Pixels[size_t(y) * Width + x];
  }
};

// The picture coded as T.6 (MMR) by libtiff, as the JBIG2 generic region
// takes it.
inline std::vector<uint8_t> MmrOf(const TBilevel& picture) {
  test_support::TMemFile file;
  TIFF* t = test_support::MemOpen(file, "w");
  if (!t) return {};
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, picture.Width);
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, picture.Height);
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 1);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
  TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, picture.Height);
  std::vector<uint8_t> row(size_t(picture.Width + 7) / 8);
  for (int y = 0; y < picture.Height; ++y) {
    std::fill(row.begin(), row.end(), 0);
    for (int x = 0; x < picture.Width; ++x)
      if (picture.At(x, y)) row[size_t(x) / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    TIFFWriteScanline(t, row.data(), static_cast<uint32_t>(y), 0);
  }
  TIFFClose(t);
  return test_support::FirstRawStrip(file);
}

// Region segment information: size, place and combination operator.
inline std::vector<uint8_t> RegionInfo(int w, int h, int x, int y, uint8_t op) {
  std::vector<uint8_t> v;
  PutBE(v, static_cast<uint32_t>(w));
  PutBE(v, static_cast<uint32_t>(h));
  PutBE(v, static_cast<uint32_t>(x));
  PutBE(v, static_cast<uint32_t>(y));
  v.push_back(op);
  return v;
}

// How the arithmetic code of a region ends. The coder's flush ends in
// pairs 0xFF 0x7F (bits that are all 1) before the terminating marker 0xFF
// 0xAC, after which a decoder takes 1 bits: writers may leave the pairs
// out, or the marker (the segment's length ends the code; the decoder's
// look-ahead then runs past it), and some leave out both (the code then
// runs out before the last bits the flush made).
enum class TCodeEnd { Whole, PairsStripped, PairsAndMarkerStripped, MarkerStripped };

// The code (ending in its marker) ended as `end` says.
inline std::vector<uint8_t> EndedCode(std::vector<uint8_t> code, TCodeEnd end) {
  if (end == TCodeEnd::Whole) return code;
  code.resize(code.size() - 2);
  if (end == TCodeEnd::MarkerStripped) return code;
  while (code.size() >= 2 && code[code.size() - 2] == 0xFF && code.back() == 0x7F)
    code.resize(code.size() - 2);
  if (end == TCodeEnd::PairsStripped) code.insert(code.end(), {0xFF, 0xAC});
  return code;
}

// How a refinement region is coded: its template (0, with its two adaptive
// pixels: one in the region, one in the reference; or 1) and typical
// prediction (TPGRON).
struct TRefinementCoding {
  int Template = 1;
  bool TypicalPrediction = false;
  int8_t At[4] = {-1, -1, -1, -1};
};

// The arithmetic code of a refinement of `reference` into `target`: target
// pixel (i, j) is refined against reference pixel (i - dx, j - dy). With
// typical prediction each row begins with the change of its flag "typical"
// (coded in a context of the template's own), and in a typical row a pixel
// whose reference has one colour all around it is that colour, uncoded.
// EncodeRefinement codes the pixels into a coder and contexts (8192) that
// other codes share; RefinementCode is the code of the pixels alone.
inline void EncodeRefinement(TMqEncoder& mq, std::vector<TMqEncoder::TContext>& contexts,
                             const TBilevel& target, const TBilevel& reference, int dx, int dy,
                             const TRefinementCoding& coding) {
  const int8_t* at = coding.At;
  auto context_of = [&](int i, int j) -> uint32_t {
    auto r = [&](int rx, int ry) { return uint32_t(reference.At(i - dx + rx, j - dy + ry)); };
    auto t = [&](int tx, int ty) { return uint32_t(target.At(i + tx, j + ty)); };
    if (coding.Template == 1)
      return t(-1, 0) | t(1, -1) << 1 | t(0, -1) << 2 | t(-1, -1) << 3 | r(1, 1) << 4 |
             r(0, 1) << 5 | r(1, 0) << 6 | r(0, 0) << 7 | r(-1, 0) << 8 | r(0, -1) << 9;
    return t(-1, 0) | t(1, -1) << 1 | t(0, -1) << 2 | t(at[0], at[1]) << 3 | r(1, 1) << 4 |
           r(0, 1) << 5 | r(-1, 1) << 6 | r(1, 0) << 7 | r(0, 0) << 8 | r(-1, 0) << 9 |
           r(1, -1) << 10 | r(0, -1) << 11 | r(at[2], at[3]) << 12;
  };
  // The reference around (i - dx, j - dy): its colour when all nine pixels
  // have it, -1 otherwise.
  auto uniform = [&](int i, int j) {
    const int v = reference.At(i - dx, j - dy);
    for (int ry = -1; ry <= 1; ++ry)
      for (int rx = -1; rx <= 1; ++rx)
        if (reference.At(i - dx + rx, j - dy + ry) != v) return -1;
    return v;
  };
  const uint32_t typical_context = coding.Template == 1 ? 0x040 : 0x100;
  bool typical = false;
  for (int j = 0; j < target.Height; ++j) {
    if (coding.TypicalPrediction) {
      bool row_typical = true;
      for (int i = 0; i < target.Width && row_typical; ++i) {
        const int v = uniform(i, j);
        if (v >= 0 && target.At(i, j) != v) row_typical = false;
      }
      mq.Encode(contexts[typical_context], row_typical != typical);
      typical = row_typical;
    }
    for (int i = 0; i < target.Width; ++i) {
      if (typical && uniform(i, j) >= 0) continue;
      mq.Encode(contexts[context_of(i, j)], target.At(i, j));
    }
  }
}
inline std::vector<uint8_t> RefinementCode(const TBilevel& target, const TBilevel& reference,
                                           int dx, int dy, const TRefinementCoding& coding,
                                           TCodeEnd end = TCodeEnd::Whole) {
  TMqEncoder mq;
  std::vector<TMqEncoder::TContext> contexts(8192);
  EncodeRefinement(mq, contexts, target, reference, dx, dy, coding);
  return EndedCode(mq.Finish(), end);
}

// The data of a refinement region at (x, y) with the combination operator,
// coded as `coding` says, that decodes to `target` against `reference` (the
// bitmap the region refines, of the region's size, pixel (0, 0) at the
// region's corner); its code ends as `end` says.
inline std::vector<uint8_t> RefinementRegionData(const TBilevel& target, const TBilevel& reference,
                                                 int x, int y, uint8_t op,
                                                 const TRefinementCoding& coding = {},
                                                 TCodeEnd end = TCodeEnd::Whole) {
  std::vector<uint8_t> v = RegionInfo(target.Width, target.Height, x, y, op);
  v.push_back(
      static_cast<uint8_t>((coding.Template == 1 ? 1 : 0) | (coding.TypicalPrediction ? 2 : 0)));
  if (coding.Template == 0)
    for (int8_t a : coding.At) v.push_back(static_cast<uint8_t>(a));
  const std::vector<uint8_t> code = RefinementCode(target, reference, 0, 0, coding, end);
  v.insert(v.end(), code.begin(), code.end());
  return v;
}

// The data of an immediate refinement region of the page at (x, y) of the
// size of `refined` with the operator, coded so that the page there becomes
// `refined` when the region refines the page's pixels under it and is
// combined by the operator (as the standard has it).
inline std::vector<uint8_t> PageRefinementData(const TBilevel& page, const TBilevel& refined, int x,
                                               int y, uint8_t op,
                                               const TRefinementCoding& coding = {},
                                               TCodeEnd end = TCodeEnd::Whole) {
  // What the page holds under the region, and what the region must be for
  // the operator to give the refined pixels there.
  TBilevel under{refined.Width, refined.Height, {}}, region = under;
  for (int j = 0; j < refined.Height; ++j)
    for (int i = 0; i < refined.Width; ++i) {
      const int p = page.At(x + i, y + j), f = refined.At(i, j);
      under.Pixels.push_back(static_cast<uint8_t>(p));
      int r = f;
      if (op == 2) r = f ^ p;        // XOR
      if (op == 3) r = !(f ^ p);     // XNOR
      if (op == 1 && p == 0) r = 0;  // AND: a white page pixel stays white
      if (op == 0 && p == 1) r = 0;  // OR: a black one stays black
      region.Pixels.push_back(static_cast<uint8_t>(r));
    }
  return RefinementRegionData(region, under, x, y, op, coding, end);
}

// Page information of w x h that allows the regions' operators and may be
// refined.
inline std::vector<uint8_t> RefinablePageInformation(int w, int h) {
  std::vector<uint8_t> info;
  PutBE(info, static_cast<uint32_t>(w));
  PutBE(info, static_cast<uint32_t>(h));
  PutBE(info, 0);
  PutBE(info, 0);
  info.insert(info.end(), {0x42, 0, 0});  // may be refined, operators of the regions
  return info;
}

// The page (page information, a generic region in MMR of `page`), then an
// immediate refinement region of the page at (x, y) that makes it `refined`
// there through the operator (PageRefinementData). With end of page.
inline std::vector<uint8_t> PageRefinementStream(const TBilevel& page, const TBilevel& refined,
                                                 int x, int y, uint8_t op) {
  std::vector<uint8_t> v;
  Segment(v, 0, 48, RefinablePageInformation(page.Width, page.Height));
  std::vector<uint8_t> generic = RegionInfo(page.Width, page.Height, 0, 0, 0);
  generic.push_back(0x01);  // MMR
  const std::vector<uint8_t> mmr = MmrOf(page);
  generic.insert(generic.end(), mmr.begin(), mmr.end());
  Segment(v, 1, 38, generic);
  Segment(v, 2, 42, PageRefinementData(page, refined, x, y, op));
  Segment(v, 3, 49, {});
  return v;
}

// The pixels in the generic coding of template 0 with its nominal adaptive
// pixels, no typical prediction, into a coder and contexts (65536) that
// other codes share.
inline void EncodeGeneric(TMqEncoder& mq, std::vector<TMqEncoder::TContext>& contexts,
                          const TBilevel& picture) {
  for (int j = 0; j < picture.Height; ++j)
    for (int i = 0; i < picture.Width; ++i) {
      // The sixteen pixels of template 0 (the contexts' numbering is the
      // coder's own: only which pixels make a context counts).
      uint32_t context = 0;
      int bit = 0;
      auto take = [&](int dx, int dy) { context |= uint32_t(picture.At(i + dx, j + dy)) << bit++; };
      for (int dx = -1; dx <= 1; ++dx) take(dx, -2);
      for (int dx = -2; dx <= 2; ++dx) take(dx, -1);
      for (int dx = -4; dx <= -1; ++dx) take(dx, 0);
      take(3, -1);
      take(-3, -1);
      take(2, -2);
      take(-2, -2);
      mq.Encode(contexts[context], picture.At(i, j));
    }
}

// The data of an immediate generic region of template 0 (its nominal
// adaptive pixels, no typical prediction) at (x, y) with the operator, in
// arithmetic code that ends as `end` says.
inline std::vector<uint8_t> ArithGenericRegionData(const TBilevel& picture, int x, int y,
                                                   uint8_t op, TCodeEnd end = TCodeEnd::Whole) {
  std::vector<uint8_t> v = RegionInfo(picture.Width, picture.Height, x, y, op);
  v.push_back(0x00);  // arithmetic, template 0, no typical prediction
  for (int at : {3, -1, -3, -1, 2, -2, -2, -2}) v.push_back(static_cast<uint8_t>(at));
  TMqEncoder mq;
  std::vector<TMqEncoder::TContext> contexts(65536);
  EncodeGeneric(mq, contexts, picture);
  const std::vector<uint8_t> code = EndedCode(mq.Finish(), end);
  v.insert(v.end(), code.begin(), code.end());
  return v;
}

// The page and the refined pixels of the refinement fixtures, and the page
// the standard makes of them: the refined pixels at (x, y), but where the
// operator cannot set a pixel (OR keeps black, AND keeps white) the page's.
inline TBilevel RefinementFixturePage() {
  TBilevel page{48, 24, {}};
  for (int j = 0; j < 24; ++j)
    for (int i = 0; i < 48; ++i) page.Pixels.push_back((i + j) % 5 == 0 || j == 0 || i == 47);
  return page;
}
inline TBilevel RefinementFixtureRefined(int w, int h) {
  TBilevel refined{w, h, {}};
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i) refined.Pixels.push_back((i / 4 + j / 3) % 2);
  return refined;
}
inline TBilevel RefinedPage(const TBilevel& page, const TBilevel& refined, int x, int y,
                            uint8_t op) {
  TBilevel out = page;
  for (int j = 0; j < refined.Height; ++j)
    for (int i = 0; i < refined.Width; ++i) {
      if (x + i >= page.Width || y + j >= page.Height) continue;
      uint8_t& p = out.Pixels[size_t(y + j) * page.Width + (x + i)];
      if ((op == 0 && p) || (op == 1 && !p)) continue;
      p = static_cast<uint8_t>(refined.At(i, j));
    }
  return out;
}

// The fixture page composed of generic regions in arithmetic code and
// refined through XNOR: the page of RefinementFixturePage (onto the white
// page through OR, its code ending as `end` says), a part of 16 x 8 at
// (20, 10) through AND, then (with refine) an immediate refinement of the
// page at (x, y) of 24 x 12 through XNOR; with end of page. *expected
// receives the page the standard makes of it.
inline std::vector<uint8_t> CompositeRefinementStream(int x, int y, TCodeEnd end, bool refine,
                                                      TBilevel* expected) {
  TBilevel page = RefinementFixturePage();
  std::vector<uint8_t> v;
  Segment(v, 0, 48, RefinablePageInformation(page.Width, page.Height));
  Segment(v, 1, 38, ArithGenericRegionData(page, 0, 0, 0, end));
  TBilevel part{16, 8, {}};
  for (int j = 0; j < part.Height; ++j)
    for (int i = 0; i < part.Width; ++i) part.Pixels.push_back((i / 2 + j) % 3 != 0);
  Segment(v, 2, 38, ArithGenericRegionData(part, 20, 10, 1));
  for (int j = 0; j < part.Height; ++j)
    for (int i = 0; i < part.Width; ++i)
      page.Pixels[size_t(10 + j) * page.Width + 20 + i] &= part.At(i, j);
  const TBilevel refined = RefinementFixtureRefined(24, 12);
  if (refine) Segment(v, 3, 42, PageRefinementData(page, refined, x, y, 3));
  Segment(v, 4, 49, {});
  if (expected) *expected = refine ? RefinedPage(page, refined, x, y, 3) : page;
  return v;
}

// One page of the refinement fixtures (48 x 24): a region of 24 x 12 at
// (X, Y) refines the page so far (the page of RefinementFixturePage in
// arithmetic code, or a blank page) through the operator, so that the page
// there becomes RefinementFixtureRefined; its code coded and ended as
// given. With end of page. *expected receives the page the standard makes
// of it.
enum class TRefined { Page, BlankPage };
struct TRefinementCase {
  const char* Name;
  TRefined Refined;
  int X, Y;
  uint8_t Op;
  TRefinementCoding Coding;
  TCodeEnd End = TCodeEnd::Whole;
};
inline std::vector<uint8_t> RefinementCaseStream(const TRefinementCase& c, TBilevel* expected) {
  const TBilevel page = c.Refined == TRefined::Page
                            ? RefinementFixturePage()
                            : TBilevel{48, 24, std::vector<uint8_t>(48 * 24, 0)};
  const TBilevel refined = RefinementFixtureRefined(24, 12);
  std::vector<uint8_t> v;
  Segment(v, 0, 48, RefinablePageInformation(page.Width, page.Height));
  if (c.Refined == TRefined::Page) Segment(v, 1, 38, ArithGenericRegionData(page, 0, 0, 0));
  Segment(v, 2, 42, PageRefinementData(page, refined, c.X, c.Y, c.Op, c.Coding, c.End));
  *expected = RefinedPage(page, refined, c.X, c.Y, c.Op);
  Segment(v, 3, 49, {});
  return v;
}

// The page of the fixture refined at (8, 4) by a region of 24 x 12 through
// XNOR.
inline std::vector<uint8_t> RefinementFixtureStream() {
  return PageRefinementStream(RefinementFixturePage(), RefinementFixtureRefined(24, 12), 8, 4, 3);
}

// The stream (embedded segments, as PageRefinementStream writes them) with
// its immediate refinement region changed: typical prediction (TPGRON)
// switched on (a code made without it, read as it then decodes), and its
// code cut to keep_code bytes (as a stream whose code runs out before the
// region's last pixel: damaged).
inline std::vector<uint8_t> ChangedPageRefinement(std::vector<uint8_t> stream, bool tpgron,
                                                  size_t keep_code = SIZE_MAX) {
  for (size_t at = 0; at + 11 <= stream.size();) {
    const uint8_t type = stream[at + 4] & 63;
    const size_t length = size_t{stream[at + 7]} << 24 | size_t{stream[at + 8]} << 16 |
                          size_t{stream[at + 9]} << 8 | stream[at + 10];
    const size_t data = at + 11;
    if (type == 42 || type == 43) {
      if (tpgron) stream[data + 17] |= 2;
      // Template 1: the code follows the flags.
      if (keep_code < length - 18) {
        const size_t cut = length - 18 - keep_code;
        stream.erase(stream.begin() + static_cast<std::ptrdiff_t>(data + 18 + keep_code),
                     stream.begin() + static_cast<std::ptrdiff_t>(data + length));
        const size_t kept = length - cut;
        for (int k = 0; k < 4; ++k)
          stream[at + 7 + size_t(k)] = static_cast<uint8_t>(kept >> (24 - 8 * k));
      }
      return stream;
    }
    at = data + length;
  }
  return stream;
}

// A symbol dictionary segment's data: arithmetic code of template 0 with
// its nominal pixels, the exported and new symbol counts and the code.
inline std::vector<uint8_t> SymbolDictionaryData(uint32_t exported, uint32_t new_symbols,
                                                 const std::vector<uint8_t>& code) {
  std::vector<uint8_t> dict = {0x00, 0x00, 3, 0xFF, 0xFD, 0xFF, 2, 0xFE, 0xFE, 0xFE};
  PutBE(dict, exported);
  PutBE(dict, new_symbols);
  dict.insert(dict.end(), code.begin(), code.end());
  return dict;
}

// The code of a dictionary's first height class and symbol width.
inline std::vector<uint8_t> FirstSymbolCode(int64_t height, int64_t width) {
  TMqEncoder mq;
  auto dh = TMqEncoder::IntegerContexts(), dw = TMqEncoder::IntegerContexts();
  mq.EncodeInteger(dh, height);
  mq.EncodeInteger(dw, width);
  return mq.Finish();
}

// Segments of about a hundred bytes that made jbig2dec work for seconds to
// minutes or allocate gigabytes, each numbered from `number` on: its
// arithmetic decoder goes on past the end of the data, and it allocates
// what a segment declares before it decodes.
struct THostileSegments {
  const char* Name;
  std::vector<uint8_t> Segments;
};
inline std::vector<THostileSegments> HostileSegments(uint32_t number) {
  std::vector<THostileSegments> all;
  {
    // An immediate generic region in MMR of 2 x 822,083,840 pixels (822 MB
    // cleared row by row).
    std::vector<uint8_t> region, v;
    PutBE(region, 2);
    PutBE(region, 822083840);
    PutBE(region, 0);
    PutBE(region, 0);
    region.insert(region.end(), {0, 1});
    region.insert(region.end(), 60, 0xFF);
    Segment(v, number, 38, region);
    all.push_back({"mmr_region_of_822_million_rows", v});
  }
  {
    // A dictionary of 33,481 new symbols in 23 coded bytes, the first of
    // 1000 x 1000 pixels: symbol after symbol decoded past the data.
    std::vector<uint8_t> code = FirstSymbolCode(1000, 1000), v;
    code.resize(23, 0x5A);
    Segment(v, number, 0, SymbolDictionaryData(1, 33481, code));
    all.push_back({"many_symbols_in_23_bytes", v});
  }
  {
    // One symbol of 60000 x 60000 pixels, each a decision of the generic
    // decoder.
    std::vector<uint8_t> v;
    Segment(v, number, 0, SymbolDictionaryData(1, 1, FirstSymbolCode(60000, 60000)));
    all.push_back({"symbol_of_3600_megapixels", v});
  }
  {
    // One 1 x 1 symbol that the dictionary exports among 268,435,455: the
    // table of exported symbols is 2 GB.
    TMqEncoder mq;
    auto dh = TMqEncoder::IntegerContexts(), dw = TMqEncoder::IntegerContexts(),
         ex = TMqEncoder::IntegerContexts();
    std::vector<TMqEncoder::TContext> generic(65536);
    mq.EncodeInteger(dh, 1);
    mq.EncodeInteger(dw, 1);
    mq.Encode(generic[0], 1);
    mq.EncodeInteger(dw, 0, true);
    mq.EncodeInteger(ex, 0);
    mq.EncodeInteger(ex, 1);
    std::vector<uint8_t> v;
    Segment(v, number, 0, SymbolDictionaryData(268435455, 1, mq.Finish()));
    all.push_back({"exported_symbols_of_2_gb", v});
  }
  return all;
}

// The same segments (as Segment writes them) in a file of random-access
// organisation: the file header (page count unknown), every header, an
// end-of-file segment's header, then the data of each in the same order.
inline std::vector<uint8_t> RandomAccessFileOf(const std::vector<uint8_t>& segments) {
  std::vector<uint8_t> headers, data;
  for (size_t at = 0; at + 11 <= segments.size();) {
    const size_t head = 6 + (segments[at + 5] >> 5) + 1 + 4;
    const size_t length = uint32_t{segments[at + head - 4]} << 24 |
                          uint32_t{segments[at + head - 3]} << 16 |
                          uint32_t{segments[at + head - 2]} << 8 | segments[at + head - 1];
    headers.insert(headers.end(), segments.begin() + static_cast<long>(at),
                   segments.begin() + static_cast<long>(at + head));
    data.insert(data.end(), segments.begin() + static_cast<long>(at + head),
                segments.begin() + static_cast<long>(at + head + length));
    at += head + length;
  }
  Segment(headers, 0xFE, 51, {});
  std::vector<uint8_t> f = {0x97, 0x4A, 0x42, 0x32, 0x0D, 0x0A, 0x1A, 0x0A, 0x02};
  f.insert(f.end(), headers.begin(), headers.end());
  f.insert(f.end(), data.begin(), data.end());
  return f;
}

// A JBIG2 file of one page: the file header, then the segments.
inline std::vector<uint8_t> FileOf(const std::vector<uint8_t>& segments) {
  std::vector<uint8_t> f = {0x97, 0x4A, 0x42, 0x32, 0x0D, 0x0A, 0x1A, 0x0A, 0x01};
  PutBE(f, 1);
  f.insert(f.end(), segments.begin(), segments.end());
  return f;
}

// The two 8 x 8 symbols of the text fixtures (a frame and a cross), and a
// symbol dictionary segment's data that exports both (arithmetic code,
// template 0 with its nominal pixels: one height class, each symbol's
// width and its pixels).
inline std::vector<TBilevel> TextFixtureSymbols() {
  TBilevel frame{8, 8, {}}, cross{8, 8, {}};
  for (int j = 0; j < 8; ++j)
    for (int i = 0; i < 8; ++i) {
      frame.Pixels.push_back(i == 0 || j == 0 || i == 7 || j == 7 || (i == 3 && j == 3));
      cross.Pixels.push_back(i == j || i == 7 - j || j == 4);
    }
  return {frame, cross};
}
inline std::vector<uint8_t> TextFixtureDictionaryData(TCodeEnd end = TCodeEnd::Whole) {
  const std::vector<TBilevel> symbols = TextFixtureSymbols();
  TMqEncoder mq;
  auto dh = TMqEncoder::IntegerContexts(), dw = TMqEncoder::IntegerContexts(),
       ex = TMqEncoder::IntegerContexts();
  std::vector<TMqEncoder::TContext> generic(65536);
  mq.EncodeInteger(dh, 8);  // the height class of 8
  for (size_t k = 0; k < symbols.size(); ++k) {
    mq.EncodeInteger(dw, k == 0 ? 8 : 0);  // width 8, then the same
    EncodeGeneric(mq, generic, symbols[k]);
  }
  mq.EncodeInteger(dw, 0, true);                               // end of the height class
  mq.EncodeInteger(ex, 0);                                     // no symbol left out,
  mq.EncodeInteger(ex, static_cast<int64_t>(symbols.size()));  // then all exported
  return SymbolDictionaryData(static_cast<uint32_t>(symbols.size()),
                              static_cast<uint32_t>(symbols.size()), EndedCode(mq.Finish(), end));
}

// A symbol's ID in `bits` bits, each in the context of those before it.
inline void EncodeSymbolId(TMqEncoder& mq, std::vector<TMqEncoder::TContext>& contexts, int id,
                           int bits) {
  uint32_t prev = 1;
  for (int i = bits - 1; i >= 0; --i) {
    const int bit = (id >> i) & 1;
    mq.Encode(contexts[prev], bit);
    prev = prev << 1 | static_cast<uint32_t>(bit);
  }
}

// One symbol instance of a text fixture: the symbol, where its top-left
// corner lands, and (Refine) the refinement of the symbol that lands
// instead: its size changed by (Dw, Dh), its reference moved by (Dx, Dy)
// from the centre.
struct TTextInstance {
  int Symbol, S, T;
  bool Refine = false;
  int Dw = 0, Dh = 0, Dx = 0, Dy = 0;
};

// What a refinement of the fixture makes of a symbol: the symbol in a
// bitmap grown by (dw, dh), put where the reference offsets place it, with
// a diagonal of pixels flipped.
inline TBilevel RefinedSymbol(const TBilevel& symbol, const TTextInstance& at) {
  TBilevel out{symbol.Width + at.Dw, symbol.Height + at.Dh, {}};
  const int dx = (at.Dw >= 0 ? at.Dw / 2 : -((1 - at.Dw) / 2)) + at.Dx;
  const int dy = (at.Dh >= 0 ? at.Dh / 2 : -((1 - at.Dh) / 2)) + at.Dy;
  for (int j = 0; j < out.Height; ++j)
    for (int i = 0; i < out.Width; ++i)
      out.Pixels.push_back(static_cast<uint8_t>(symbol.At(i - dx, j - dy) ^ (i == j + 1)));
  return out;
}

// The data of an immediate text region of the page's size (48 x 24) at its
// origin that places the instances (all in one strip at T, in the order of
// their S) through OR, with the symbols of TextFixtureDictionaryData, in
// arithmetic code; with refinement (of template 1, or of template 0 with
// its nominal pixels) when any instance refines its symbol; the code ends
// as `end` says. *expected receives the page the standard makes of it.
inline std::vector<uint8_t> TextRegionRefinementData(const std::vector<TTextInstance>& instances,
                                                     int refinement_template, TBilevel* expected,
                                                     TCodeEnd end = TCodeEnd::Whole,
                                                     std::vector<TBilevel> symbols = {}) {
  if (symbols.empty()) symbols = TextFixtureSymbols();
  // The bits of a symbol's ID.
  int id_bits = 0;
  while ((size_t{1} << id_bits) < symbols.size()) ++id_bits;
  bool refine = false;
  for (const TTextInstance& at : instances) refine = refine || at.Refine;
  std::vector<uint8_t> v = RegionInfo(48, 24, 0, 0, 0);
  // Flags: refinement (bit 1), top-left reference corner (bits 4-5), the
  // refinement template (bit 15).
  const uint16_t flags = static_cast<uint16_t>((refine ? 0x0002 : 0) | 0x0010 |
                                               (refinement_template == 1 ? 0x8000 : 0));
  v.push_back(static_cast<uint8_t>(flags >> 8));
  v.push_back(static_cast<uint8_t>(flags));
  TRefinementCoding coding{refinement_template, false};
  if (refine && refinement_template == 0)
    for (int8_t a : coding.At) v.push_back(static_cast<uint8_t>(a));
  PutBE(v, static_cast<uint32_t>(instances.size()));
  TMqEncoder mq;
  auto dt = TMqEncoder::IntegerContexts(), fs = TMqEncoder::IntegerContexts(),
       ds = TMqEncoder::IntegerContexts(), ri = TMqEncoder::IntegerContexts(),
       rdw = TMqEncoder::IntegerContexts(), rdh = TMqEncoder::IntegerContexts(),
       rdx = TMqEncoder::IntegerContexts(), rdy = TMqEncoder::IntegerContexts();
  std::vector<TMqEncoder::TContext> id(size_t{2} << id_bits), refinement(8192);
  *expected = TBilevel{48, 24, std::vector<uint8_t>(48 * 24, 0)};
  mq.EncodeInteger(dt, 0);  // the first strip's T
  int s = 0;
  for (size_t k = 0; k < instances.size(); ++k) {
    const TTextInstance& at = instances[k];
    if (k == 0) {
      mq.EncodeInteger(dt, at.T);  // the strip
      mq.EncodeInteger(fs, at.S);  // its first S
    } else {
      mq.EncodeInteger(ds, at.S - s);
    }
    EncodeSymbolId(mq, id, at.Symbol, id_bits);
    const TBilevel& symbol = symbols[static_cast<size_t>(at.Symbol)];
    TBilevel placed = symbol;
    if (refine) mq.EncodeInteger(ri, at.Refine);
    if (at.Refine) {
      mq.EncodeInteger(rdw, at.Dw);
      mq.EncodeInteger(rdh, at.Dh);
      mq.EncodeInteger(rdx, at.Dx);
      mq.EncodeInteger(rdy, at.Dy);
      placed = RefinedSymbol(symbol, at);
      const int dx = (at.Dw >= 0 ? at.Dw / 2 : -((1 - at.Dw) / 2)) + at.Dx;
      const int dy = (at.Dh >= 0 ? at.Dh / 2 : -((1 - at.Dh) / 2)) + at.Dy;
      EncodeRefinement(mq, refinement, placed, symbol, dx, dy, coding);
    }
    for (int j = 0; j < placed.Height; ++j)
      for (int i = 0; i < placed.Width; ++i)
        if (at.S + i < 48 && at.T + j < 24 && placed.At(i, j))
          expected->Pixels[size_t(at.T + j) * 48 + size_t(at.S + i)] = 1;
    s = at.S + placed.Width - 1;  // where the next S counts from
  }
  mq.EncodeInteger(ds, 0, true);  // end of the strip
  const std::vector<uint8_t> code = EndedCode(mq.Finish(), end);
  v.insert(v.end(), code.begin(), code.end());
  return v;
}

// A page of 48 x 24: the symbol dictionary, then the text region of the
// instances that refers to it, both codes ending as `end` says; with end of
// page.
inline std::vector<uint8_t> TextRefinementStream(const std::vector<TTextInstance>& instances,
                                                 int refinement_template, TBilevel* expected,
                                                 TCodeEnd end = TCodeEnd::Whole) {
  std::vector<uint8_t> v;
  Segment(v, 0, 48, RefinablePageInformation(48, 24));
  Segment(v, 1, 0, TextFixtureDictionaryData(end));
  Segment(v, 2, 6, TextRegionRefinementData(instances, refinement_template, expected, end), {1});
  Segment(v, 3, 49, {});
  return v;
}

// A second symbol dictionary over the fixture's (refinement and
// aggregation, arithmetic code, refinement template 1): one new symbol of
// 10 x 8, symbol `from` of the first refined with its reference moved by
// (dx, dy) and a diagonal flipped, exported alone. *made receives it.
inline std::vector<uint8_t> RefinedDictionaryData(int from, int dx, int dy, TBilevel* made,
                                                  TCodeEnd end = TCodeEnd::Whole) {
  const std::vector<TBilevel> symbols = TextFixtureSymbols();
  const TBilevel& reference = symbols[static_cast<size_t>(from)];
  TBilevel symbol{10, 8, {}};
  for (int j = 0; j < 8; ++j)
    for (int i = 0; i < 10; ++i)
      symbol.Pixels.push_back(static_cast<uint8_t>(reference.At(i - dx, j - dy) ^ (i == j + 2)));
  *made = symbol;
  TMqEncoder mq;
  auto dh = TMqEncoder::IntegerContexts(), dw = TMqEncoder::IntegerContexts(),
       ex = TMqEncoder::IntegerContexts(), ai = TMqEncoder::IntegerContexts(),
       rdx = TMqEncoder::IntegerContexts(), rdy = TMqEncoder::IntegerContexts();
  std::vector<TMqEncoder::TContext> id(8), refinement(8192);
  mq.EncodeInteger(dh, 8);
  mq.EncodeInteger(dw, 10);
  mq.EncodeInteger(ai, 1);          // one instance: a refinement of a symbol
  EncodeSymbolId(mq, id, from, 2);  // of the 2 + 1 symbols
  mq.EncodeInteger(rdx, dx);
  mq.EncodeInteger(rdy, dy);
  EncodeRefinement(mq, refinement, symbol, reference, dx, dy, TRefinementCoding{1, false});
  mq.EncodeInteger(dw, 0, true);
  mq.EncodeInteger(ex, 2);  // the two given symbols left out,
  mq.EncodeInteger(ex, 1);  // the new one exported
  // Flags: refinement and aggregation (bit 1), refinement template 1 (bit
  // 12); template 0 with its nominal pixels.
  std::vector<uint8_t> dict = {0x10, 0x02, 3, 0xFF, 0xFD, 0xFF, 2, 0xFE, 0xFE, 0xFE};
  PutBE(dict, 1);
  PutBE(dict, 1);
  const std::vector<uint8_t> code = EndedCode(mq.Finish(), end);
  dict.insert(dict.end(), code.begin(), code.end());
  return dict;
}

// In Huffman code, below.
inline std::vector<uint8_t> HuffmanRefinedDictionaryData(int from, int dx, int dy, TBilevel* made);

// A page of 48 x 24: the fixture's dictionary, the dictionary refined from
// it (RefinedDictionaryData, or with huffman HuffmanRefinedDictionaryData),
// and a text region over the symbols of both (the first's two, then the
// refined one) that places the instances; all arithmetic codes ending as
// `end` says; with end of page.
inline std::vector<uint8_t> RefinedDictionaryStream(const std::vector<TTextInstance>& instances,
                                                    int from, int dx, int dy, TBilevel* expected,
                                                    TCodeEnd end = TCodeEnd::Whole,
                                                    bool huffman = false) {
  std::vector<TBilevel> symbols = TextFixtureSymbols();
  TBilevel made;
  std::vector<uint8_t> v;
  Segment(v, 0, 48, RefinablePageInformation(48, 24));
  Segment(v, 1, 0, TextFixtureDictionaryData(end));
  Segment(v, 2, 0,
          huffman ? HuffmanRefinedDictionaryData(from, dx, dy, &made)
                  : RefinedDictionaryData(from, dx, dy, &made, end),
          {1});
  symbols.push_back(made);
  Segment(v, 3, 6, TextRegionRefinementData(instances, 1, expected, end, symbols), {1, 2});
  Segment(v, 4, 49, {});
  return v;
}

// The bits of a Huffman-coded segment, first bit in the high bit of a byte.
class TBitWriter {
 public:
  void Put(uint64_t value, int bits) {
    for (int i = bits - 1; i >= 0; --i) {
      if (used_ == 0) bytes_.push_back(0);
      if ((value >> i) & 1) bytes_.back() |= static_cast<uint8_t>(0x80 >> used_);
      used_ = (used_ + 1) % 8;
    }
  }
  void Align() { used_ = 0; }
  void PutBytes(const std::vector<uint8_t>& bytes) {
    Align();
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
  }
  const std::vector<uint8_t>& Bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
  int used_ = 0;
};

// A Huffman table of the standard's (its lines: prefix length, range
// length, lowest value; then the lower range line, the upper range line
// and, when it has one, the out-of-band line), with its codes assigned as
// the standard assigns them: by prefix length, in the order of the lines.
class THuffmanTable {
 public:
  struct TLine {
    int PrefixLength, RangeLength;
    int64_t Low;
  };
  THuffmanTable(std::vector<TLine> lines, bool oob) : lines_(std::move(lines)), oob_(oob) {
    int longest = 0;
    for (const TLine& l : lines_) longest = std::max(longest, l.PrefixLength);
    codes_.assign(lines_.size(), 0);
    // Lines of prefix length 0 have no code.
    std::vector<uint32_t> count(static_cast<size_t>(longest) + 1, 0);
    for (const TLine& l : lines_)
      if (l.PrefixLength > 0) ++count[static_cast<size_t>(l.PrefixLength)];
    uint32_t first = 0;
    for (int length = 1; length <= longest; ++length) {
      first = (first + count[static_cast<size_t>(length) - 1]) << 1;
      uint32_t code = first;
      for (size_t i = 0; i < lines_.size(); ++i)
        if (lines_[i].PrefixLength == length) codes_[i] = code++;
    }
  }
  // A value of one of the normal lines.
  void Put(TBitWriter& out, int64_t value) const {
    const size_t normal = lines_.size() - 2 - (oob_ ? 1 : 0);
    for (size_t i = 0; i < normal; ++i) {
      const TLine& l = lines_[i];
      if (value >= l.Low && value < l.Low + (int64_t{1} << l.RangeLength)) {
        out.Put(codes_[i], l.PrefixLength);
        out.Put(static_cast<uint64_t>(value - l.Low), l.RangeLength);
        return;
      }
    }
  }
  void PutOutOfBand(TBitWriter& out) const { out.Put(codes_.back(), lines_.back().PrefixLength); }

 private:
  std::vector<TLine> lines_;
  bool oob_;
  std::vector<uint32_t> codes_;
};

// Tables B.1 (a bitmap's size), B.6 (first S), B.8 (S steps), B.11 (T
// steps) and B.14 (refinement deltas).
inline const THuffmanTable& TableB1() {
  static const THuffmanTable t({{1, 4, 0}, {2, 8, 16}, {3, 16, 272}, {0, 32, -1}, {3, 32, 65808}},
                               false);
  return t;
}
inline const THuffmanTable& TableB6() {
  static const THuffmanTable t({{5, 10, -2048},
                                {4, 9, -1024},
                                {4, 8, -512},
                                {4, 7, -256},
                                {5, 6, -128},
                                {5, 5, -64},
                                {4, 5, -32},
                                {2, 7, 0},
                                {3, 7, 128},
                                {3, 8, 256},
                                {4, 9, 512},
                                {4, 10, 1024},
                                {6, 32, -2049},
                                {6, 32, 2048}},
                               false);
  return t;
}
inline const THuffmanTable& TableB8() {
  static const THuffmanTable t(
      {{8, 3, -15}, {9, 1, -7},  {8, 1, -5},  {9, 0, -3},   {7, 0, -2},   {4, 0, -1},    {2, 1, 0},
       {5, 0, 2},   {6, 0, 3},   {3, 4, 4},   {6, 1, 20},   {4, 4, 22},   {4, 5, 38},    {5, 6, 70},
       {5, 7, 134}, {6, 7, 262}, {7, 8, 390}, {6, 10, 646}, {9, 32, -16}, {9, 32, 1670}, {2, 0, 0}},
      true);
  return t;
}
inline const THuffmanTable& TableB11() {
  static const THuffmanTable t({{1, 0, 1},
                                {2, 1, 2},
                                {4, 0, 4},
                                {4, 1, 5},
                                {5, 1, 7},
                                {5, 2, 9},
                                {6, 2, 13},
                                {7, 2, 17},
                                {7, 3, 21},
                                {7, 4, 29},
                                {7, 5, 45},
                                {7, 6, 77},
                                {0, 32, -1},
                                {7, 32, 141}},
                               false);
  return t;
}
inline const THuffmanTable& TableB14() {
  static const THuffmanTable t(
      {{3, 0, -2}, {3, 0, -1}, {1, 0, 0}, {3, 0, 1}, {3, 0, 2}, {0, 32, -1}, {0, 32, 3}}, false);
  return t;
}

// Tables B.2 (symbol width steps), B.4 (height class steps) and B.15
// (refinement offsets in a symbol dictionary).
inline const THuffmanTable& TableB2() {
  static const THuffmanTable t(
      {{1, 0, 0}, {2, 0, 1}, {3, 0, 2}, {4, 3, 3}, {5, 6, 11}, {0, 32, -1}, {6, 32, 75}, {6, 0, 0}},
      true);
  return t;
}
inline const THuffmanTable& TableB4() {
  static const THuffmanTable t(
      {{1, 0, 1}, {2, 0, 2}, {3, 0, 3}, {4, 3, 4}, {5, 1, 12}, {0, 32, -1}, {5, 32, 14}}, false);
  return t;
}
inline const THuffmanTable& TableB15() {
  static const THuffmanTable t({{7, 4, -24},
                                {6, 2, -8},
                                {5, 1, -4},
                                {4, 0, -2},
                                {3, 0, -1},
                                {1, 0, 0},
                                {3, 0, 1},
                                {4, 0, 2},
                                {5, 1, 3},
                                {6, 2, 5},
                                {7, 4, 9},
                                {7, 32, -25},
                                {7, 32, 25}},
                               false);
  return t;
}

// The dictionary of RefinedDictionaryData in Huffman code (the standard's
// tables B.4, B.2, B.15 and B.1): the height class and width, the one
// instance, its symbol's ID in 2 bits, the reference's offsets and the size
// of the refinement's arithmetic code (template 1), which follows from the
// next byte on; then the end of the height class and the runs of the
// exported symbols. *made receives the new symbol.
inline std::vector<uint8_t> HuffmanRefinedDictionaryData(int from, int dx, int dy, TBilevel* made) {
  const std::vector<TBilevel> symbols = TextFixtureSymbols();
  const TBilevel& reference = symbols[static_cast<size_t>(from)];
  TBilevel symbol{10, 8, {}};
  for (int j = 0; j < 8; ++j)
    for (int i = 0; i < 10; ++i)
      symbol.Pixels.push_back(static_cast<uint8_t>(reference.At(i - dx, j - dy) ^ (i == j + 2)));
  *made = symbol;
  TBitWriter out;
  TableB4().Put(out, 8);
  TableB2().Put(out, 10);
  TableB1().Put(out, 1);  // one instance: a refinement of a symbol
  out.Put(static_cast<uint64_t>(from), 2);
  TableB15().Put(out, dx);
  TableB15().Put(out, dy);
  TMqEncoder mq;
  std::vector<TMqEncoder::TContext> refinement(8192);
  EncodeRefinement(mq, refinement, symbol, reference, dx, dy, TRefinementCoding{1, false});
  const std::vector<uint8_t> code = mq.Finish();
  TableB1().Put(out, static_cast<int64_t>(code.size()));
  out.PutBytes(code);
  TableB2().PutOutOfBand(out);
  TableB1().Put(out, 2);  // the two given symbols left out,
  TableB1().Put(out, 1);  // the new one exported
  // Flags: Huffman (bit 0), refinement and aggregation (bit 1), the
  // standard's tables, refinement template 1 (bit 12).
  std::vector<uint8_t> dict = {0x10, 0x03};
  PutBE(dict, 1);
  PutBE(dict, 1);
  dict.insert(dict.end(), out.Bytes().begin(), out.Bytes().end());
  return dict;
}

// The text region of TextRegionRefinementData in Huffman code (the
// standard tables: B.6, B.8, B.11, B.14 and B.1), the symbol IDs in codes of
// their own (every symbol's code of the same length); each refinement's
// pixels in arithmetic code of their own (refinement template 1, the
// contexts kept from one to the next), its size before it. (pdftoppm reads
// such refinements as coded; jbig2dec decodes them from other bytes.)
inline std::vector<uint8_t> HuffmanTextRegionData(const std::vector<TTextInstance>& instances,
                                                  TBilevel* expected) {
  const std::vector<TBilevel> symbols = TextFixtureSymbols();
  bool refine = false;
  for (const TTextInstance& at : instances) refine = refine || at.Refine;
  std::vector<uint8_t> v = RegionInfo(48, 24, 0, 0, 0);
  // Flags: Huffman (bit 0), refinement (bit 1), top-left reference corner,
  // refinement template 1; every table the standard's first.
  const uint16_t flags = static_cast<uint16_t>(0x0001 | (refine ? 0x0002 : 0) | 0x0010 | 0x8000);
  v.push_back(static_cast<uint8_t>(flags >> 8));
  v.push_back(static_cast<uint8_t>(flags));
  v.insert(v.end(), {0, 0});
  PutBE(v, static_cast<uint32_t>(instances.size()));
  TBitWriter out;
  // The code lengths of the symbol IDs: run code 1 (length 1) has the only
  // code, 0 of one bit; each symbol's length is 1, so their codes are 0 and 1.
  for (int run = 0; run < 35; ++run) out.Put(run == 1 ? 1 : 0, 4);
  for (size_t k = 0; k < symbols.size(); ++k) out.Put(0, 1);
  out.Align();
  *expected = TBilevel{48, 24, std::vector<uint8_t>(48 * 24, 0)};
  std::vector<TMqEncoder::TContext> refinement(8192);
  TableB11().Put(out, 1);  // the first strip's T, less one
  int s = 0;
  for (size_t k = 0; k < instances.size(); ++k) {
    const TTextInstance& at = instances[k];
    if (k == 0) {
      TableB11().Put(out, at.T + 1);
      TableB6().Put(out, at.S);
    } else {
      TableB8().Put(out, at.S - s);
    }
    out.Put(static_cast<uint64_t>(at.Symbol), 1);
    const TBilevel& symbol = symbols[static_cast<size_t>(at.Symbol)];
    TBilevel placed = symbol;
    if (refine) out.Put(at.Refine ? 1 : 0, 1);
    if (at.Refine) {
      for (int delta : {at.Dw, at.Dh, at.Dx, at.Dy}) TableB14().Put(out, delta);
      placed = RefinedSymbol(symbol, at);
      const int dx = (at.Dw >= 0 ? at.Dw / 2 : -((1 - at.Dw) / 2)) + at.Dx;
      const int dy = (at.Dh >= 0 ? at.Dh / 2 : -((1 - at.Dh) / 2)) + at.Dy;
      TMqEncoder mq;
      EncodeRefinement(mq, refinement, placed, symbol, dx, dy, TRefinementCoding{1, false});
      const std::vector<uint8_t> code = mq.Finish();
      TableB1().Put(out, static_cast<int64_t>(code.size()));
      out.PutBytes(code);
    }
    for (int j = 0; j < placed.Height; ++j)
      for (int i = 0; i < placed.Width; ++i)
        if (at.S + i < 48 && at.T + j < 24 && placed.At(i, j))
          expected->Pixels[size_t(at.T + j) * 48 + size_t(at.S + i)] = 1;
    s = at.S + placed.Width - 1;
  }
  TableB8().PutOutOfBand(out);  // end of the strip
  v.insert(v.end(), out.Bytes().begin(), out.Bytes().end());
  return v;
}

// The page of TextRefinementStream with the text region in Huffman code.
inline std::vector<uint8_t> HuffmanTextRefinementStream(const std::vector<TTextInstance>& instances,
                                                        TBilevel* expected) {
  std::vector<uint8_t> v;
  Segment(v, 0, 48, RefinablePageInformation(48, 24));
  Segment(v, 1, 0, TextFixtureDictionaryData());
  Segment(v, 2, 6, HuffmanTextRegionData(instances, expected), {1});
  Segment(v, 3, 49, {});
  return v;
}

// A pixel of the page `page` combined with a region's pixel r through the
// operator (OR, AND, XOR, XNOR, REPLACE).
inline uint8_t Combined(int page, int r, uint8_t op) {
  switch (op) {
    case 0:
      return static_cast<uint8_t>(page | r);
    case 1:
      return static_cast<uint8_t>(page & r);
    case 2:
      return static_cast<uint8_t>(page ^ r);
    case 3:
      return static_cast<uint8_t>(!(page ^ r));
    default:
      return static_cast<uint8_t>(r);
  }
}
// The page with the region's bitmap put at (x, y) through the operator.
inline TBilevel ComposedPage(TBilevel page, const TBilevel& region, int x, int y, uint8_t op) {
  for (int j = 0; j < region.Height; ++j)
    for (int i = 0; i < region.Width; ++i) {
      if (x + i < 0 || y + j < 0 || x + i >= page.Width || y + j >= page.Height) continue;
      uint8_t& p = page.Pixels[size_t(y + j) * page.Width + size_t(x + i)];
      p = Combined(p, region.At(i, j), op);
    }
  return page;
}

// The two 4 x 4 patterns of the halftone fixtures (a cross, and a block
// with one corner cut), as the collective bitmap of a pattern dictionary
// lays them side by side.
inline TBilevel HalftonePatterns() {
  TBilevel all{8, 4, {}};
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 8; ++i)
      all.Pixels.push_back(i < 4 ? (i == 1 || j == 2) : !(i == 7 && j == 0));
  return all;
}
// A pattern dictionary of those patterns (MMR, 4 x 4, GRAYMAX 1).
inline std::vector<uint8_t> HalftonePatternDictionaryData() {
  std::vector<uint8_t> v = {0x01, 4, 4};  // MMR; the patterns' width and height
  PutBE(v, 1);                            // GRAYMAX: two patterns
  const std::vector<uint8_t> mmr = MmrOf(HalftonePatterns());
  v.insert(v.end(), mmr.begin(), mmr.end());
  return v;
}
// The data of a halftone region of cols x rows cells of 4 x 4 pixels at (x,
// y) through the operator, whose grey values (one bit plane, in arithmetic
// code) pick
// the pattern of each cell; the cells are placed through OR on a white
// region. *bitmap receives the region's bitmap.
inline std::vector<uint8_t> HalftoneRegionData(int cols, int rows, int x, int y, uint8_t op,
                                               TBilevel* bitmap) {
  std::vector<uint8_t> v = RegionInfo(4 * cols, 4 * rows, x, y, op);
  // Arithmetic code of template 0, no skipping, cells through OR, white by
  // default.
  v.push_back(0x00);
  PutBE(v, static_cast<uint32_t>(cols));
  PutBE(v, static_cast<uint32_t>(rows));
  PutBE(v, 0);  // the grid's origin
  PutBE(v, 0);
  v.insert(v.end(), {0x04, 0x00, 0x00, 0x00});  // its vector: 4 pixels right a cell
  TBilevel plane{cols, rows, {}};
  for (int m = 0; m < rows; ++m)
    for (int n = 0; n < cols; ++n) plane.Pixels.push_back((m + n * n) % 3 == 0);
  // The plane in the generic coding of template 0, whose adaptive pixels
  // in a halftone region are the nominal ones.
  TMqEncoder mq;
  std::vector<TMqEncoder::TContext> contexts(65536);
  EncodeGeneric(mq, contexts, plane);
  const std::vector<uint8_t> code = mq.Finish();
  v.insert(v.end(), code.begin(), code.end());
  const TBilevel patterns = HalftonePatterns();
  *bitmap = TBilevel{4 * cols, 4 * rows, std::vector<uint8_t>(size_t(16) * cols * rows, 0)};
  for (int m = 0; m < rows; ++m)
    for (int n = 0; n < cols; ++n)
      for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i)
          bitmap->Pixels[size_t(4 * m + j) * bitmap->Width + size_t(4 * n + i)] =
              static_cast<uint8_t>(patterns.At(4 * plane.At(n, m) + i, j));
  return v;
}

// How the intermediate-region fixtures make the bitmap their last
// refinement refines: an intermediate generic region, the same refined by
// an intermediate refinement region, an intermediate halftone region, or an
// intermediate text region of 48 x 24 (the fixture's symbols placed).
enum class TIntermediate { Generic, GenericRefined, Halftone, Text };
struct TIntermediateCase {
  const char* Name;
  TIntermediate Kind;
  int X, Y;  // of the refinement (and of the intermediate region)
  uint8_t Op;
  TRefinementCoding Coding;
  int Grown = 0;  // the intermediate region is this many pixels wider and taller
};

// A page of 48 x 24 (RefinementFixturePage in arithmetic code), then an
// intermediate region as the case says, and an immediate refinement of
// 24 x 12 that refers to it and lands at (X, Y) through the operator; with
// end of page. *expected receives the page the standard makes of it: the
// region refines the intermediate region's bitmap (its corner on the
// region's), whose pixels never reach the page themselves.
inline std::vector<uint8_t> IntermediateRefinementStream(const TIntermediateCase& c,
                                                         TBilevel* expected) {
  const TBilevel page = RefinementFixturePage();
  std::vector<uint8_t> v;
  Segment(v, 0, 48, RefinablePageInformation(page.Width, page.Height));
  Segment(v, 1, 38, ArithGenericRegionData(page, 0, 0, 0));
  TBilevel reference;
  uint8_t last = 2;
  if (c.Kind == TIntermediate::Text) {
    Segment(v, 2, 0, TextFixtureDictionaryData());
    Segment(
        v, 3, 4,
        TextRegionRefinementData({{0, 2, 4}, {1, 11, 4}, {0, 19, 4}, {1, 30, 4}}, 1, &reference),
        {2});
    last = 3;
  } else if (c.Kind == TIntermediate::Halftone) {
    Segment(v, 2, 16, HalftonePatternDictionaryData());
    Segment(v, 3, 20, HalftoneRegionData(6 + c.Grown, 3 + c.Grown, c.X, c.Y, 4, &reference), {2});
    last = 3;
  } else {
    reference = TBilevel{24 + c.Grown, 12 + c.Grown, {}};
    for (int j = 0; j < reference.Height; ++j)
      for (int i = 0; i < reference.Width; ++i) reference.Pixels.push_back((i * 3 + j * 5) % 7 < 3);
    Segment(v, 2, 36, ArithGenericRegionData(reference, c.X, c.Y, 4));
    if (c.Kind == TIntermediate::GenericRefined) {
      // Refined once into a bitmap of 24 x 12 (template 0, its nominal
      // pixels), which the last refinement refines again.
      TBilevel once{24, 12, {}};
      for (int j = 0; j < 12; ++j)
        for (int i = 0; i < 24; ++i)
          once.Pixels.push_back(static_cast<uint8_t>(reference.At(i, j) ^ (i % 6 == j % 4)));
      Segment(v, 3, 40, RefinementRegionData(once, reference, c.X, c.Y, 4, TRefinementCoding{0}),
              {2});
      reference = once;
      last = 3;
    }
  }
  const TBilevel refined = RefinementFixtureRefined(24, 12);
  Segment(v, static_cast<uint32_t>(last + 1), 42,
          RefinementRegionData(refined, reference, c.X, c.Y, c.Op, c.Coding), {last});
  Segment(v, static_cast<uint32_t>(last + 2), 49, {});
  *expected = ComposedPage(page, refined, c.X, c.Y, c.Op);
  return v;
}

// An immediate halftone region of 6 x 3 cells at (x, y) on the fixture's
// page (through OR), then an immediate refinement of the page that makes
// the page RefinementFixtureRefined there through XOR; with end of page.
inline std::vector<uint8_t> HalftonePageRefinementStream(int x, int y, TBilevel* expected) {
  TBilevel page = RefinementFixturePage();
  std::vector<uint8_t> v;
  Segment(v, 0, 48, RefinablePageInformation(page.Width, page.Height));
  Segment(v, 1, 38, ArithGenericRegionData(page, 0, 0, 0));
  Segment(v, 2, 16, HalftonePatternDictionaryData());
  TBilevel halftone;
  Segment(v, 3, 22, HalftoneRegionData(6, 3, x, y, 0, &halftone), {2});
  page = ComposedPage(page, halftone, x, y, 0);
  const TBilevel refined = RefinementFixtureRefined(24, 12);
  Segment(v, 4, 42, PageRefinementData(page, refined, x, y, 2));
  Segment(v, 5, 49, {});
  *expected = RefinedPage(page, refined, x, y, 2);
  return v;
}

// Two symbol dictionaries in arithmetic code, the second of which goes on
// with the generic contexts the first retained (it refers to the first and
// uses its bitmap coding contexts), and a text region over both (the
// first's two symbols, then the second's) that places the instances; with
// end of page.
inline std::vector<uint8_t> ContextReuseStream(const std::vector<TTextInstance>& instances,
                                               TBilevel* expected) {
  std::vector<TBilevel> symbols = TextFixtureSymbols();
  TBilevel third{8, 8, {}};
  for (int j = 0; j < 8; ++j)
    for (int i = 0; i < 8; ++i) third.Pixels.push_back((i + j) % 3 == 0 || j == 7);
  std::vector<TMqEncoder::TContext> generic(65536);
  auto dictionary = [&](const TBilevel& symbol, bool first, uint16_t flags) {
    TMqEncoder mq;
    auto dh = TMqEncoder::IntegerContexts(), dw = TMqEncoder::IntegerContexts(),
         ex = TMqEncoder::IntegerContexts();
    mq.EncodeInteger(dh, 8);
    mq.EncodeInteger(dw, 8);
    EncodeGeneric(mq, generic, symbol);
    if (first) {
      mq.EncodeInteger(dw, 0);  // a second symbol of the same width
      EncodeGeneric(mq, generic, symbols[1]);
    }
    mq.EncodeInteger(dw, 0, true);
    const uint32_t count = first ? 2 : 1;
    if (!first)
      mq.EncodeInteger(ex, 2);  // the given symbols left out
    else
      mq.EncodeInteger(ex, 0);
    mq.EncodeInteger(ex, count);
    std::vector<uint8_t> data = SymbolDictionaryData(count, count, mq.Finish());
    data[0] = static_cast<uint8_t>(flags >> 8);
    data[1] = static_cast<uint8_t>(flags);
    return data;
  };
  std::vector<uint8_t> v;
  Segment(v, 0, 48, RefinablePageInformation(48, 24));
  Segment(v, 1, 0, dictionary(symbols[0], true, 0x0200));   // contexts retained
  Segment(v, 2, 0, dictionary(third, false, 0x0100), {1});  // and used
  symbols.push_back(third);
  Segment(v, 3, 6, TextRegionRefinementData(instances, 1, expected, TCodeEnd::Whole, symbols),
          {1, 2});
  Segment(v, 4, 49, {});
  return v;
}

}  // namespace jbig2_test
