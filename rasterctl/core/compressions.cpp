#include "rasterctl/core/compressions.h"

#include <iterator>

#include "rasterctl/core/raster_types.h"

namespace {

using enum TTiffReader;

constexpr TCompression kCompressions[] = {
    {kCompNone, 1, "", "uncompressed", Engine, true},
    {kCompHuffman, 2, "Huffman", "huffman", Engine, true},
    {kCompG3, 3, "G3 (1D)", nullptr, Engine, false},
    {kCompG3TwoD, 3, "G3 (2D)", nullptr, Engine, false},
    {kCompG4, 4, "G4", "g4", Engine, true},
    {kCompLzw, 5, "LZW", "lzw", Engine, true},
    {kCompOldJpeg, 6, "JPEG 6.0", nullptr, Libtiff, false},
    {kCompJpeg, 7, "New JPEG", nullptr, Engine, false},
    {kCompPackBits, 32773, "PackBits", "packbit", Engine, true},
    {kCompDeflate, 32946, "ZIP", nullptr, Engine, false},
    // 8-bit grey written with 16 or 4 levels in 4 bits per sample.
    {kSavePackBits16, 32773, "", "packbit16", None, true},
    {kSaveLzw16, 5, "", "lzw16", None, true},
    {kSaveLzw4, 5, "", "lzw4", None, true},
    // The codes of the other formats' readers.
    {kCompBitRuns, 0, "", nullptr, None, false},
    {kCompBmp, 0, "", nullptr, None, false},
    {kCompBmpRle4, 0, "RLE", nullptr, None, false},
    {kCompBmpRle8, 0, "RLE", nullptr, None, false},
    {kCompBmpBitFields16, 0, "Bitfields", nullptr, None, false},
    {kCompBmpBitFields32, 0, "Bitfields", nullptr, None, false},
    {kCompPcx, 0, "RLE", nullptr, None, false},
    {kCompGif, 0, "", nullptr, None, false},
    {kCompJpegFile, 0, "", nullptr, None, false},
    {kCompPng, 0, "", nullptr, None, false},
    {kCompJbig2, 0, "", nullptr, None, false},
};

bool SameLetters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

}  // namespace

const TCompression* FindCompression(int32_t code) {
  for (const TCompression& c : kCompressions)
    if (c.Code == code) return &c;
  return nullptr;
}

const TCompression* FindSaveCompression(std::string_view save_name) {
  for (const TCompression& c : kCompressions)
    if (c.SaveName && SameLetters(c.SaveName, save_name)) return &c;
  return nullptr;
}

int32_t TiffTagOfCompression(int32_t code) {
  const TCompression* c = FindCompression(code);
  return c ? c->TiffTag : 0;
}
