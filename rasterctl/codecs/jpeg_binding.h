// The JPEG codec of the raster engine (libjpeg-turbo behind the two calls
// of the codec library the engine was written against), and the decoder of
// the JPEG strips and tiles of TIFF images (TJpegSegmentDecoder).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/win/global_memory.h"

// Nine 32-bit integers in this order; callers zero it before decoding.
struct JpegParams {
  int32_t Width = 0;
  int32_t Height = 0;
  int32_t Bits = 0;  // 8 grey, 24 colour (32 for CMYK samples as decoded)
  int32_t Reserved = 0;
  int32_t DensityUnit = 0;  // 1 dots per inch, 2 per cm, else none
  int32_t XDensity = 0;
  int32_t YDensity = 0;
  int32_t Quality = 0;  // encoding: 1..100
  int32_t Grey = 0;     // decoding: nonzero grey; encoding: -1 grey, 0 colour
};
static_assert(sizeof(JpegParams) == 36);

// Mode 0: fills the record from the file's header; the result is 0.
// Mode = width + height of the image: a moveable global block of the rows,
// top row first, (width * bits + 7) / 8 bytes each (grey bytes, or red,
// green, blue). 0 when the file cannot be read, is not a JPEG, or the mode
// does not match the image's size (which would give the caller rows of
// another size than it expects). The density is the JFIF one when it names
// a unit, else that of the Exif or Photoshop resolution. data_ended, when
// given, tells whether the data ended before the image did, or a marker cut
// it short (the missing rows are then libjpeg's grey).
HGLOBAL DecompressJPG(const char* file_name, JpegParams* params, int32_t mode,
                      bool* data_ended = nullptr);

// How the rows of a CMYK (or YCCK) JPEG are delivered: as red, green, blue
// from samples stored inverted, as JPEG files store them (24 bits); or as
// the four samples libjpeg decodes, cyan, magenta, yellow, black (32 bits),
// whose meaning a PDF's Decode array gives.
enum class TJpegCmyk { AsRgb, AsDecoded };

// The same for a JPEG file that is already in memory (a PDF's DCT stream).
// data_ended as above; it is also set when a marker cut the coded data
// short (a second image started in the middle of the first).
HGLOBAL DecompressJPGMemory(const uint8_t* data, size_t size, JpegParams* params, int32_t mode,
                            bool* data_ended = nullptr, TJpegCmyk cmyk = TJpegCmyk::AsRgb);

// Writes the block (height rows, top row first, (width * bits + 7) / 8 bytes
// each: grey, or red, green, blue) as a JPEG file with the record's size,
// density and quality. mode must be width + height. The file is written to
// a temporary file beside it and renamed at the end; false when anything
// failed (the old file then stays).
bool CompressJPG(const char* file_name, const JpegParams* params, int32_t mode, HGLOBAL pixels);

// The colours of the JPEG segments of a TIFF image, as its photometric
// interpretation names them: grey, luminance and chrominance (turned into
// colours the way the JPEG library turns them), or red, green, blue as
// stored.
enum class TJpegSegmentColour { Grey, YCbCr, Rgb };

// What became of one segment.
enum class TJpegSegmentResult {
  Decoded,  // every row asked for
  Cut,      // the data ended early or gave fewer rows or columns; the rest is filled
  Refused,  // the JPEG library refused the segment (or its tables); all of it is filled
};

// The decoder of the strips or tiles ("segments") of one JPEG-compressed
// TIFF image (compression 7): each segment is a JPEG stream of its own, which
// may leave its quantisation and Huffman tables to the image's JPEGTables
// stream. One decompressor serves every segment of the image, keeping the
// tables; rows come out as blue, green, red (or grey bytes) straight into
// the caller's rows, one at a time, the chrominance upsampled as each
// segment's frame says.
class TJpegSegmentDecoder {
 public:
  TJpegSegmentDecoder();
  ~TJpegSegmentDecoder();
  TJpegSegmentDecoder(const TJpegSegmentDecoder&) = delete;
  TJpegSegmentDecoder& operator=(const TJpegSegmentDecoder&) = delete;

  // Loads the JPEGTables stream. False when it is not a stream of tables
  // only; the image's segments are then refused, as the TIFF library
  // refuses them.
  bool SetTables(const uint8_t* data, size_t size);

  // Starts the segment of Size bytes, which the TIFF says is SegmentWidth x
  // SegmentHeight pixels of the colour. False when the library refuses it
  // or its frame is larger than the segment; its rows then come filled.
  bool Begin(const uint8_t* data, size_t size, uint32_t segment_width, uint32_t segment_height,
             TJpegSegmentColour colour);
  // The segment's next row into Target, of which Room bytes may be written:
  // its first Columns pixels (3 bytes blue, green, red, or 1 grey byte each),
  // those the segment does not give filled with Fill; never more than Room
  // bytes. Target null steps over the row. False when the row did not come
  // whole (the data ended, the frame has fewer rows or columns, the room is
  // too small, or the library gave up), and without writing anything when
  // no segment was begun (no Begin since the last End).
  bool ReadRow(uint8_t* target, size_t room, uint32_t columns, uint8_t fill);
  // Ends the segment; true when one was begun and taken and every row read
  // came whole.
  bool End();

  // A whole segment into Rows rows of Target, Stride bytes apart, RowRoom
  // bytes of each writable (Begin, ReadRow for every row, End).
  TJpegSegmentResult Decode(const uint8_t* data, size_t size, uint32_t segment_width,
                            uint32_t segment_height, TJpegSegmentColour colour, uint8_t* target,
                            size_t stride, size_t row_room, uint32_t columns, uint32_t rows,
                            uint8_t fill);

 private:
  struct TState;
  std::unique_ptr<TState> state_;
};
