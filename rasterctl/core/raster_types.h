// Array types shared by all raster code and the display names of raster
// formats, compressions and colour types.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

using TByteArray = std::vector<uint8_t>;
using TLongArray = std::vector<int32_t>;
using TLongWordArray = std::vector<uint32_t>;
using TDoubleArray = std::vector<double>;
using TByte2Array = std::vector<TByteArray>;

// A point with a flag (vertex lists of recognition and calibration).
struct TAffinPoint {
  int32_t X = 0;
  int32_t Y = 0;
  int32_t Flag = 0;
};
using TAffinArray = std::vector<TAffinPoint>;

// One TIFF directory entry as it lies in the file (12 bytes).
struct TTagEntry {
  uint16_t Tag = 0;
  uint16_t Type = 0;
  uint32_t Count = 0;
  uint32_t Value = 0;  // the value itself when it fits 4 bytes, else its offset
};
static_assert(sizeof(TTagEntry) == 12);
using TTags = std::vector<TTagEntry>;

// Format words: the first two bytes of a file as a little-endian word.
constexpr int kSignaturePcx = 10;
constexpr int kSignatureTiff = 42;
constexpr int kSignatureGif = 18759;
constexpr int kSignatureJbig2 = 19095;
constexpr int kSignatureBmp = 19778;
constexpr int kSignaturePdf = 20517;
constexpr int kSignaturePng = 20617;
constexpr int kSignatureJpeg = -9985;  // 0xD8FF read as a signed word

// "TIFF", "PCX", ...; empty for an unknown word.
std::string FormatName(int signature);
// "G4", "LZW", "PackBits", ...; empty for 1 and unknown codes.
std::string CompressionName(int code);
// "s/w", "Graustufen 8 bit", "RGB 24 bit", ... (German when language is 1,
// else English); empty for a sample count other than 1, 3 or 4.
std::string ColorTypeName(int bits_per_sample, int samples_per_pixel, bool grey, bool cmyk,
                          int language);

struct TPoint2 {
  int32_t X = 0;
  int32_t Y = 0;
};
void PointToVertex(const TPoint2& point, TAffinPoint& vertex);
