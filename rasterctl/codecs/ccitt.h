// The CCITT fax coder: one-dimensional (modified Huffman) and two-dimensional
// run-length codes of T.4 and T.6 (Group 3 and Group 4) for packed bilevel
// rows (one bit per pixel, leftmost pixel in the most significant bit,
// 1 = white, 0 = black). Holds TCCITTState (the decoders' input state),
// TCCITTStripFormat and TCCITTG4RowEncoder.
//
// The row decoders keep their input state (bit position, bytes read, byte
// limit, reference row) in a TCCITTState that the caller owns, one per strip
// or image being decoded (the file reader keeps one per reader). The
// encoders keep their state in the caller's variables or in a
// TCCITTG4RowEncoder.
//
// Damaged data never leads outside the input or the row: bytes past the byte
// limit read as 0, runs are clipped to the row. An unknown code, an EOL inside
// a row, a run or vertical code that leaves the row, or data that ends before
// the row is complete ends the row and sets CCITTStatus to kRowDataError; the
// strip decoder then leaves the rest of the strip white and returns that
// status.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "rasterctl/core/raster_status.h"
#include "rasterctl/core/raster_types.h"

// Size of the reference row: rows of up to 4,095,992 pixels decode
// two-dimensionally.
constexpr int kCCITTRefRowBytes = 512000;
constexpr int kCCITTMaxWidth = (kCCITTRefRowBytes - 1) * 8;

struct TCCITTState {
  TCCITTState();

  int CCITTBitPos = 0;         // 0..7 inside the current input byte, 0 = most significant bit
  int64_t CCITTBytesRead = 0;  // input bytes passed since the start of the strip
  int64_t CCITTByteLimit = 0;  // input bytes of the strip
  // Reference of the next 2-D row: as wide as the widest strip begun or row
  // decoded so far (plus a byte), at most kCCITTRefRowBytes; white where no
  // row was copied.
  std::vector<uint8_t> CCITTRefRow;
  int CCITTStatus = 0;  // 0, or kRowDataError once a row of the strip was damaged

  // Starts a strip of ByteLimit bytes: input state 0, status 0, white
  // reference row of Width pixels.
  void BeginStrip(int64_t ByteLimit, int Width);

  // Changing elements of the strip decoder (reused between calls).
  std::vector<int32_t> RefChanges;
  std::vector<int32_t> CurChanges;
  // The width whose row CCITTDecodeRow2D last decoded cleanly: RefChanges
  // then holds that row's changes, which are those of CCITTRefRow once the
  // caller copied the row there; -1 (after BeginStrip or a damaged row):
  // they are taken from CCITTRefRow. A caller that puts any other row into
  // CCITTRefRow sets it to -1.
  int RefChangesWidth = -1;
  // The changes below the width in RefChanges, while RefChangesWidth holds.
  int RefChangesCount = 0;
};

// --- Decoding -------------------------------------------------------------
// Input is the byte at CCITTBytesRead; FillOrder 1 reads bits most
// significant first, any other value least significant first. Each returns
// the input bytes passed (the caller advances its pointer by it) and adds
// them to CCITTBytesRead. Row needs (Width + 7) / 8 bytes.

int CCITTDecodeRow1D(TCCITTState& State, uint8_t* Row, const uint8_t* Input, int Width,
                     int FillOrder, bool EolFirst, bool ByteAlign, bool Write);

// Decodes against CCITTRefRow; the caller copies the row into CCITTRefRow
// afterwards. With TagBit each row says whether it is coded 1-D or 2-D.
int CCITTDecodeRow2D(TCCITTState& State, uint8_t* Row, const uint8_t* Input, int Width,
                     int FillOrder, bool EolFirst, bool ByteAlign, bool TagBit);

// Decodes one row as CCITTDecodeRow1D (TwoD false) or CCITTDecodeRow2D (TwoD
// true) do, without painting it: Changes points at the row's changing
// elements (Count strictly increasing positions below Width, then Width;
// the row starts white and changes colour at each; the padding bits of the
// last byte are white), valid until the next call. A 2-D row keeps its own
// reference: the caller copies nothing into CCITTRefRow (a damaged row is
// painted there, since the rows after it are decoded against the painted
// row).
int CCITTDecodeRowChanges(TCCITTState& State, const uint8_t* Input, int Width, int FillOrder,
                          bool EolFirst, bool ByteAlign, bool TwoD, bool TagBit,
                          const int32_t*& Changes, int& Count);

// How a strip is coded, by the engine's compression code: 2 modified Huffman
// (byte-aligned rows), 3 Group 3 one-dimensional, -3 Group 3 two-dimensional,
// 4 Group 4.
struct TCCITTStripFormat {
  int Compression = kCompG4;
  int FillOrder = 1;
  // Only for PDF data: the rows follow the PDF filter's rules in place of
  // the TIFF flags of the compression. Any row may begin with an EOL after
  // fill bits; with ByteAlign a row that follows no EOL begins on a byte
  // boundary; with TagBit (mixed coding, K > 0) a bit before each row tells
  // whether the row is coded one- or two-dimensionally.
  bool PdfRows = false;
  bool ByteAlign = false;
  bool TagBit = false;
};

// Decodes RowCount rows of Width pixels from Size bytes into Rows (Stride
// bytes apart, each at least (Width + 7) / 8). Returns RowCount, or
// kRowDataError when the data is damaged or ends early (rows not decoded are
// white), or kRowDataError for a width the coder cannot take. Does not use
// CCITTRefRow (it keeps the reference as changing elements).
int CCITTDecodeStrip(TCCITTState& State, const uint8_t* Data, size_t Size,
                     const TCCITTStripFormat& Format, int Width, int RowCount, uint8_t* Rows,
                     size_t Stride);
// Decodes the strip as CCITTDecodeStrip does, without painting any row:
// RowCount when every row decodes cleanly, else kRowDataError. Lets a caller
// that copies the coded data through check it at the cost of the decoding
// alone. With Threads above 1 a large Group 4 strip is checked by up to that
// many threads at once: helpers begin where a row likely begins against a
// row of one colour (after a row with ink and blank rows, the paper coded
// white or black), and the rows of a helper count only from a bit where the
// check from the strip's start begins a row against a row of that colour
// too, so the result is that of the check in one piece.
int CCITTCheckStrip(TCCITTState& State, const uint8_t* Data, size_t Size,
                    const TCCITTStripFormat& Format, int Width, int RowCount, int Threads = 1);

// --- Encoding -------------------------------------------------------------

// Room one row can take in any encoder output (worst case, with slack).
size_t CCITTMaxRowBytes(int Width);

// One row, modified Huffman, from bit 0 of Output[0]; the last byte padded
// with 0 bits; no EOL. Returns the bytes written.
int CCITTEncodeRowMH(const uint8_t* Row, uint8_t* Output, int Width);

// Appends the row's T.6 code to the bit stream whose partial byte is
// Output[0] at BitPos. Returns the completed bytes; Output[result] then holds
// the new partial byte and BitPos its bit position.
int CCITTEncodeRowG4(const uint8_t* Row, const uint8_t* RefRow, uint8_t* Output, int& BitPos,
                     int Width);

// Codes the rows of one Group 4 strip one after the other, each against the
// row before it (a white row before the first). Keeps the previous row's
// changes, so a row is scanned once and nothing is allocated per row.
class TCCITTG4RowEncoder {
 public:
  explicit TCCITTG4RowEncoder(int Width);
  // As CCITTEncodeRowG4, with the previous row of this encoder as reference.
  int EncodeRow(const uint8_t* Row, uint8_t* Output, int& BitPos);
  // Starts a new strip: the next row is coded against a white row.
  void Restart();

 private:
  int width_;
  std::vector<int32_t> cur_;
  std::vector<int32_t> ref_;
};

// Appends EOL twice (end of facsimile block) at BitPos; returns the bytes
// including a partial last one. BitPos is not changed.
int CCITTWriteEOFB(uint8_t* Output, int BitPos);

// Whole strips (rows Stride bytes apart), appended to Out: Group 4 with the
// end-of-facsimile block, or modified Huffman rows.
void CCITTEncodeStripG4(const uint8_t* Rows, size_t Stride, int Width, int RowCount,
                        std::vector<uint8_t>& Out);
void CCITTEncodeStripMH(const uint8_t* Rows, size_t Stride, int Width, int RowCount,
                        std::vector<uint8_t>& Out);

// --- Row primitives -------------------------------------------------------

// Paints Count pixels from Start black; the rest of the byte that holds pixel
// Start + Count becomes white (that byte must be inside the buffer).
void ClearBitRun(uint8_t* Row, int Start, int Count);
// First pixel at or after Position whose colour differs from Colour (255
// white, anything else black), at most End; Position -1 gives 0.
int NextChangingPixel(const uint8_t* Row, int Position, int End, uint8_t Colour);
int NextZeroBit(const uint8_t* Row, int Position, int End);  // next black pixel
int NextOneBit(const uint8_t* Row, int Position, int End);   // next white pixel
inline uint8_t PixelColour(const uint8_t* Row, int Position) {
  return ((Row[Position >> 3] >> (7 - (Position & 7))) & 1) ? 255 : 0;
}

// Changing elements of a row: the positions where the colour differs from
// the pixel before (white before the row), then Width three times. Changes
// needs Width + 4 entries; returns the number of changes.
int CCITTRowChanges(const uint8_t* Row, int Width, int32_t* Changes);
