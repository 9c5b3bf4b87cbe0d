// The types that all raster code shares: the dynamic arrays, the points of
// vertex lists (TAffinPoint, TPoint2), one TIFF directory entry (TTagEntry),
// the format words of the file signatures and the compression codes of rows
// and images. Their display names are in name_tables.h.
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

// Compression codes of rows and images: the TIFF values and the engine's own
// negative codes.
enum : int32_t {
  kCompNone = 1,
  kCompHuffman = 2,
  kCompG3 = 3,
  kCompG4 = 4,
  kCompLzw = 5,
  kCompOldJpeg = 6,
  kCompJpeg = 7,
  kCompPackBits = 32773,
  kCompDeflate = 32946,
  kCompBitRuns = -1,
  kCompG3TwoD = -3,
  kCompBmp = -10,
  kCompBmpRle4 = -11,
  kCompBmpRle8 = -12,
  kCompBmpBitFields16 = -13,
  kCompBmpBitFields32 = -14,
  kCompPcx = -21,
  kCompGif = -22,
  kCompJpegFile = -23,
  kCompPng = -24,
  kCompJbig2 = -25,
};

struct TPoint2 {
  int32_t X = 0;
  int32_t Y = 0;
};
inline void PointToVertex(const TPoint2& point, TAffinPoint& vertex) {
  vertex.X = point.X;
  vertex.Y = point.Y;
  vertex.Flag = 0;
}
