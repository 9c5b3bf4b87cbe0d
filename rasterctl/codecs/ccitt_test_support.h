// The fixtures of the CCITT tests and of the CCITT corpus: packed bilevel
// images of a few patterns (TImage) and libtiff's own coding of them. Plain C++ over
// libtiff, so that tools/make_raster_corpus uses them too.
#pragma once

#include <tiffio.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "rasterctl/codecs/ccitt.h"
#include "rasterctl/codecs/tiff_mem_file_test_support.h"
#include "rasterctl/core/raster_types.h"

namespace ccitt_test {

// Packed rows (1 = white), the pad bits white.

struct TImage {
  int Width = 0;
  int Height = 0;
  // Bytes per row, (Width + 7) / 8 with no further alignment: 17 pixels take 3 bytes.
  size_t Stride = 0;
  std::vector<uint8_t> Bits;
  uint8_t* Row(int y) { return Bits.data() + Stride * y; }
  const uint8_t* Row(int y) const { return Bits.data() + Stride * y; }
  // Clears one bit, the leftmost pixel being the top bit: x = 10 clears 0x20 in byte 1. Nothing is
  // range-checked, so x and y must lie inside the image; an x past Width would blacken pad bits or
  // the next row.
  void Black(int x, int y) { Row(y)[x >> 3] &= static_cast<uint8_t>(~(0x80 >> (x & 7))); }
};

TImage WhiteImage(int w, int h) {
  TImage im;
  im.Width = w;
  im.Height = h;
  im.Stride = static_cast<size_t>((w + 7) / 8);
  im.Bits.assign(im.Stride * h, 0xFF);
  return im;
}

enum class TPattern { White, Black, Text, Lines, Noise, Mixed };

// Blackens pixels of row y, which must still be white because nothing here turns a pixel white
// again. Text and Noise draw from the rng shared by all rows, so their pixels depend on the rows
// painted before.
void PaintRow(TImage& im, int y, TPattern p, std::mt19937& rng) {
  const int w = im.Width;
  switch (p) {
    case TPattern::White:
      break;
    case TPattern::Black:
      for (int x = 0; x < w; ++x) im.Black(x, y);
      break;
    case TPattern::Noise:
      for (int x = 0; x < w; ++x)
        if (rng() & 1) im.Black(x, y);
      break;
    case TPattern::Text: {
      // Glyph-like strokes: short black runs in words, gaps between words.
      int x = static_cast<int>(rng() % 8);
      while (x < w) {
        const int word = 5 + static_cast<int>(rng() % 40);
        // Both this loop and the run loop advance x, so at least one white pixel follows each
        // black run, and a word can span more pixels than its count of steps.
        for (int k = 0; k < word && x < w; ++k, ++x)
          if (rng() % 3 == 0) {
            const int run = 1 + static_cast<int>(rng() % 4);
            for (int r = 0; r < run && x < w; ++r, ++x) im.Black(x, y);
          }
        x += 6 + static_cast<int>(rng() % 20);
      }
      break;
    }
    case TPattern::Lines: {
      // A frame, a diagonal, a few vertical and one horizontal line.
      for (int x = 0; x < w; x += std::max(1, w / 7)) im.Black(x, y);
      // The diagonal moves three pixels per row and wraps at the width: with w = 100, row 40 gets
      // x = 20. The width must not be 0.
      im.Black((y * 3) % w, y);
      im.Black(w - 1, y);
      if (y % 17 == 0)
        for (int x = w / 4; x < w - w / 4; ++x) im.Black(x, y);
      break;
    }
    // Mixed is no row pattern of its own; MakeImage replaces it with an entry of its cycle before
    // calling.
    case TPattern::Mixed:
      break;
  }
}

// The same arguments give the same image with any standard library, because mt19937's output is
// fixed by the standard and is reduced with % rather than by a distribution.
TImage MakeImage(int w, int h, TPattern p, unsigned seed) {
  TImage im = WhiteImage(w, h);
  std::mt19937 rng(seed);
  const TPattern cycle[] = {TPattern::Text,  TPattern::White, TPattern::Lines, TPattern::Black,
                            TPattern::Noise, TPattern::Text,  TPattern::Lines};
  // Mixed changes pattern every three rows and repeats after 21: rows 0 to 2 are Text, 3 to 5
  // White, and row 21 is Text again. Rows are thus coded against both similar and quite different
  // rows above.
  for (int y = 0; y < h; ++y) PaintRow(im, y, p == TPattern::Mixed ? cycle[(y / 3) % 7] : p, rng);
  return im;
}

// libtiff over a memory buffer.

using test_support::FirstRawStrip;
using test_support::MemOpen;
using test_support::TMemFile;

enum class TCoding { MH, G3, G3Fill, G3_2D, G4 };

struct TCodingInfo {
  const char* Name;
  int TiffCompression;
  uint32_t Group3Options;
  int EngineCompression;
};

TCodingInfo Info(TCoding c) {
  switch (c) {
    case TCoding::MH:
      return {"MH", COMPRESSION_CCITTRLE, 0, kCompHuffman};
    case TCoding::G3:
      return {"G3-1D", COMPRESSION_CCITTFAX3, 0, kCompG3};
    // Differs from G3 only on libtiff's side: fill bits are zeros put before an end-of-line code
    // so that it ends on a byte boundary. The engine constant stays the same.
    case TCoding::G3Fill:
      return {"G3-1D-fill", COMPRESSION_CCITTFAX3, GROUP3OPT_FILLBITS, kCompG3};
    case TCoding::G3_2D:
      return {"G3-2D", COMPRESSION_CCITTFAX3, GROUP3OPT_2DENCODING, kCompG3TwoD};
    case TCoding::G4:
      return {"G4", COMPRESSION_CCITTFAX4, 0, kCompG4};
  }
  // Reached only by a value outside the enumerators; Name is then null.
  return {};
}

// Used for both encoding and decoding, so that the two describe an image alike. Any fillOrder
// other than 2 means most significant bit first.
void SetFields(TIFF* t, const TImage& im, TCoding c, int fillOrder) {
  const TCodingInfo info = Info(c);
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(im.Width));
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(im.Height));
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 1);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
  TIFFSetField(t, TIFFTAG_FILLORDER, fillOrder == 2 ? FILLORDER_LSB2MSB : FILLORDER_MSB2LSB);
  // One strip holds the whole image, which is why the callers only handle strip 0.
  TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, static_cast<uint32_t>(im.Height));
  TIFFSetField(t, TIFFTAG_XRESOLUTION, 200.0);
  TIFFSetField(t, TIFFTAG_YRESOLUTION, 200.0);
  // Must come before the Group 3 options: libtiff knows that tag only once the codec is selected.
  TIFFSetField(t, TIFFTAG_COMPRESSION, info.TiffCompression);
  if (info.TiffCompression == COMPRESSION_CCITTFAX3)
    TIFFSetField(t, TIFFTAG_GROUP3OPTIONS, info.Group3Options);
}

// libtiff's data is 0 = white.
std::vector<uint8_t> Inverted(const TImage& im) {
  std::vector<uint8_t> v(im.Bits);
  // Whole bytes are flipped, so the pad bits become 0, which is white to libtiff as well.
  for (auto& b : v) b = static_cast<uint8_t>(~b);
  return v;
}

// The raw strip that libtiff writes for the image.
std::vector<uint8_t> LibtiffEncode(const TImage& im, TCoding c, int fillOrder) {
  TMemFile f;
  TIFF* t = MemOpen(f, "w");
  if (!t) return {};
  SetFields(t, im, c, fillOrder);
  std::vector<uint8_t> data = Inverted(im);
  const bool written =
      TIFFWriteEncodedStrip(t, 0, data.data(), static_cast<tmsize_t>(data.size())) >= 0;
  // Closes on failure too, and before the strip is fetched, since libtiff completes the file on
  // closing.
  TIFFClose(t);
  if (!written) return {};
  return FirstRawStrip(f);
}

// libtiff's rows (0 = white) of a file whose strip holds our code; fewer
// bytes than the image's when libtiff could not read them all.
std::vector<uint8_t> LibtiffDecode(const TImage& im, TCoding c, int fillOrder,
                                   const std::vector<uint8_t>& code) {
  TMemFile f;
  TIFF* t = MemOpen(f, "w");
  SetFields(t, im, c, fillOrder);
  std::vector<uint8_t> raw(code);
  // A raw strip is stored as given, so the bytes must already have the file's bit order: 0x01
  // becomes 0x80. The reversal works in place, hence the copy.
  if (fillOrder == 2) TIFFReverseBits(raw.data(), static_cast<tmsize_t>(raw.size()));
  TIFFWriteRawStrip(t, 0, raw.data(), static_cast<tmsize_t>(raw.size()));
  TIFFClose(t);
  t = MemOpen(f, "r");
  std::vector<uint8_t> rows(im.Bits.size());
  const tmsize_t n = TIFFReadEncodedStrip(t, 0, rows.data(), static_cast<tmsize_t>(rows.size()));
  // An error is reported as -1 and becomes an empty result.
  rows.resize(n > 0 ? static_cast<size_t>(n) : 0);
  TIFFClose(t);
  return rows;
}

// Silences libtiff's warnings while it lives; errors are still reported. The handler is global to
// the process, so nested objects must end in reverse order to restore the right one.
struct TQuietTiff {
  TQuietTiff() { old_ = TIFFSetWarningHandler(nullptr); }
  ~TQuietTiff() { TIFFSetWarningHandler(old_); }
  TIFFErrorHandler old_;
};

}  // namespace ccitt_test
