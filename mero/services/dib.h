// A packed device-independent bitmap in process memory: the 40-byte
// header, the colour table and the pixel rows bottom-up, each row padded to
// a multiple of 4 bytes, with a table of row pointers so that image code
// addresses pixels by row (0 = top) and column. It comes from and goes back
// to an HDIB (a global memory block holding the same bytes), the exchange
// form of images between Mero, the scanner session, the raster view and
// the conversion library.
//
// Bitmaps from outside (scanners, the clipboard, files) are checked before
// anything is allocated: uncompressed, width and height above 0, 1, 4, 8
// or 24 bits per pixel, one plane, a header of at least 40 bytes, sizes
// computed in 64 bits, and at least one whole row present in the data. A
// block that holds fewer rows than its header says loads the rows it holds
// (the top rows of the image are dropped, as the rows are stored
// bottom-up).
//
// The colour table has 2, 16 or 256 entries for 1, 4 and 8 bits and none
// for 24 bits. A source that stores fewer entries (biClrUsed) is read
// with its own count; the missing entries are black.
#pragma once

#include <QImage>
#include <QRgb>
#include <QString>
#include <array>
#include <memory>
#include <vector>

#include "platform/win/win_types.h"

class QImage;
class QPainter;

class CDib {
 public:
  CDib() = default;
  // Loads the HDIB at once when one is given.
  explicit CDib(HGLOBAL dib);
  virtual ~CDib();
  CDib(const CDib& other);
  CDib& operator=(const CDib& other);

  // Loads a packed bitmap from the global memory block (which stays the
  // caller's). FALSE, and no storage, when the block is not a bitmap that
  // this class holds (see above).
  BOOL LoadFromGlobal(HGLOBAL dib);
  // The same from bytes in memory.
  BOOL LoadFromPacked(const void* data, size_t size);
  BOOL CopyFrom(const CDib& other);
  // A new moveable global block with the packed bitmap; null when it
  // cannot be allocated. The caller owns it.
  HGLOBAL CopyToGlobal() const;
  // Mode -1: an 8-bit copy with the same colour table is packed instead.
  HGLOBAL CopyToGlobal8(int mode) const;
  // A new bitmap (contents zero); FALSE for sizes or bit counts that are
  // not held.
  BOOL Create(int width, int height, int bit_count);
  void Free();

  bool IsValid() const { return !m_block.empty(); }
  int Width() const { return m_nWidth; }
  int Height() const { return m_nHeight; }
  int BitCount() const { return m_nBitCount; }
  int RowLength() const { return m_nRowLength; }
  int ColourCount() const { return ColourCountFor(m_nBitCount); }
  const BITMAPINFOHEADER* Header() const;
  BITMAPINFOHEADER* Header();
  RGBQUAD* Palette();
  const RGBQUAD* Palette() const;
  BYTE* Row(int y) { return m_rows[static_cast<size_t>(y)]; }
  const BYTE* Row(int y) const { return m_rows[static_cast<size_t>(y)]; }
  // The packed bytes (header, colour table, rows).
  const BYTE* PackedData() const { return m_block.data(); }
  // 40 + 4 x colour-table entries + height x row length.
  size_t PackedSize() const { return m_block.size(); }

  // Colour-table entries of a bit count: 2, 16, 256, else 0.
  static int ColourCountFor(int bit_count);
  // The standard row length, or -1 when it does not fit 32 bits.
  static long long RowLengthFor(long long width, int bit_count);

  // --- pixels and colour table ---------------------------------------------
  void SetPaletteFromRGB(const BYTE* triples);  // 3 bytes (R, G, B) per entry
  void SetPalette(const RGBQUAD* colours);
  COLORREF GetPaletteColour(int index) const;
  void SetPixel24(int x, int y, COLORREF colour);
  COLORREF GetPixel24(int x, int y) const;  // 0 outside
  void SetPixel8(int x, int y, BYTE value);
  // Leaves *value untouched outside the bitmap (answers false then).
  bool GetPixel8(int x, int y, BYTE* value) const;
  void CopyRow(int from, int to);
  void Fill(COLORREF colour);
  // This bitmap as 24 bits per pixel into the target (1, 4 and 8 bits).
  BOOL ToTrueColor(CDib& target) const;
  // Nearest-neighbour scaling of 8-bit pixels.
  void StretchFrom(const RECT& destination, const CDib& source, const RECT& source_rect);
  // An 8-bit rectangle; with a mask of 256 flags only the values whose
  // flag is set are copied. Clipped to both bitmaps.
  void CopyRect(POINT destination, SIZE size, const CDib& source, POINT source_position,
                const BYTE* mask = nullptr);
  void ReplaceValue(BYTE old_value, BYTE new_value);
  // Fills this 8-bit bitmap from a 1-, 4-, 8- or 24-bit source by matching
  // each source colour to the nearest entry of this colour table.
  BOOL ConvertFrom(const CDib& source);
  // Distinct 8-bit values; marks them in the 256-byte buffer when given.
  int CountValues(BYTE* used = nullptr) const;
  void SetGamma(float gamma, bool on);
  float GetGamma() const { return m_fGamma; }
  float GetPreviousGamma() const { return m_fPreviousGamma; }

  // --- BMP files -------------------------------------------------------------
  // Reads a BMP file (Windows headers of 40 bytes or more, uncompressed,
  // bottom-up). FALSE when it cannot be read or is not such a bitmap.
  BOOL LoadBmpFile(const QString& path);
  // The same from the bytes of a BMP file in memory.
  BOOL LoadBmpData(const void* data, size_t size);
  // Writes the bitmap as a BMP file, safely (temporary file, then renamed).
  // With the stop flag set nothing is written and the answer is FALSE.
  BOOL SaveBmpFile(const QString& path, bool stop = false) const;

  // --- drawing (a device context is a QPainter) -----------------------------
  // The bitmap as a device bitmap: a 32-bit image (QImage::Format_RGB32),
  // top row first, of the same size. A null image when the bitmap is empty.
  // The painter may be null; it is not drawn on.
  QImage CreateDDB(QPainter* dc) const;
  // The same bitmap in a second device bitmap of the same format and size,
  // whose pixels are its own (changing it leaves no trace elsewhere).
  QImage CreateDDBCopy(QPainter* dc) const;
  // Draws the source rectangle (source_x, source_y, top row 0) 1:1 at
  // (x, y), clipped to the bitmap; pixels are copied, not blended.
  void Draw(QPainter* dc, int x, int y, int width, int height, int source_x, int source_y) const;
  // Stretches the source rectangle onto the destination rectangle (nearest
  // pixel, copied, not blended). Nothing for empty rectangles.
  void StretchDraw(QPainter* dc, const RECT& destination, const RECT& source) const;

 private:
  // One side of a copy that starts before 0 is moved on to 0: the extent
  // shrinks by as much and the other side's start moves along.
  static void ClipStart(long long& start, long long& other, long long& extent) {
    if (start >= 0) return;
    extent += start;
    other -= start;
    start = 0;
  }
  // Takes a checked header; allocates the block (zero) and the rows.
  bool Allocate(const BITMAPINFOHEADER& header, int height);
  int MatchColour(const RGBQUAD& colour);

  std::vector<BYTE> m_block;
  std::vector<BYTE*> m_rows;
  int m_nHeight = 0;
  int m_nRowLength = 0;
  int m_nWidth = 0;
  int m_nBitCount = 0;
  bool m_bGammaOn = false;
  float m_fGamma = 1.0f;
  float m_fPreviousGamma = 1.0f;
  std::array<BYTE, 256> m_gammaTable{};
  std::array<RGBQUAD, 256> m_colourCache{};
  std::array<BYTE, 256> m_cacheUsed{};
};

// The image with every pixel of the key colour (red, green and blue equal;
// alpha not compared) made fully transparent; other pixels keep theirs.
QImage WithTransparentColour(const QImage& image, QRgb colour);

// Draws the image at (x, y) so that its pixels of the transparent colour
// (red, green and blue equal; alpha not compared) leave the background
// visible; every other pixel is copied.
void DrawTransparentBitmap(QPainter* dc, const QImage& bitmap, int x, int y, COLORREF transparent);

// Each of red, green and blue raised by percent x 255 / 100 (integer
// arithmetic), at most 255.
COLORREF LightenColor(COLORREF colour, int percent);

// A bar from (left, top) to (right, bottom), right and bottom excluded,
// shaded row by row from the top colour to the bottom colour, with rounded
// corners (the first and last rows are inset by 2 pixels, the second and
// second-to-last by 1) and a small light highlight in the top-left corner.
// Nothing for an empty bar.
void DrawGradientBar(QPainter* dc, int left, int top, int right, int bottom, COLORREF top_colour,
                     COLORREF bottom_colour);
