/*
 * Keeps an uncompressed bitmap in one packed block (header, colour table, pixel rows from the
 * bottom up) and loads, converts, edits and saves it. Loaders drop the old picture, check the
 * foreign header with CheckHeader, and copy into a block laid out by Allocate, which also sets the
 * size fields and the row pointers used by the pixel methods. Row 0 is the top of the picture
 * although it lies last in memory. Several pixel methods accept only one depth, 8 or 24 bits, and
 * leave the bitmap unchanged for others. ConvertFrom reduces a picture to the existing palette
 * through the cached search in MatchColour.
 */
#include "mero/services/dib.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "platform/win/global_memory.h"
#include "platform/win/safe_file.h"

namespace {

constexpr size_t kHeaderSize = sizeof(BITMAPINFOHEADER);
constexpr size_t kFileHeaderSize = sizeof(BITMAPFILEHEADER);
// The largest bitmap held: the largest global memory block.
constexpr unsigned long long kMaxPackedSize = kGlobalMemoryLimit;

// Copied out because the bytes may not be aligned for the struct: in a BMP file the header starts
// at offset 14. The caller must make sure that kHeaderSize bytes are there.
BITMAPINFOHEADER ReadHeader(const BYTE* data) {
  BITMAPINFOHEADER header;
  std::memcpy(&header, data, kHeaderSize);
  return header;
}

// The checked layout of a bitmap from outside.
struct Layout {
  BITMAPINFOHEADER header{};
  int stored_colours = 0;  // entries present in the source
  int rows = 0;            // rows present (at most the height)
};

// Checks a header from outside. colours_room: how many colour entries the
// source has room for (-1: as many as the header says).
bool CheckHeader(const BYTE* data, size_t available, long long colours_room, Layout& out) {
  if (available < kHeaderSize) return false;
  const BITMAPINFOHEADER h = ReadHeader(data);
  // Longer header variants pass; only their first part is used, and the loaders skip biSize bytes
  // to reach the colour table.
  if (h.biSize < kHeaderSize) return false;
  if (h.biCompression != BI_RGB) return false;
  // A negative height marks a bitmap stored top-down, which the bottom-up row layout here does not
  // cover.
  if (h.biWidth <= 0 || h.biHeight <= 0) return false;
  const int bits = h.biBitCount;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24) return false;
  const int table = CDib::ColourCountFor(bits);
  long long stored = table;
  // Zero means a full table. At 8 bits a count of 16 gives 16 stored entries. A 24-bit picture may
  // carry an optional table, which must be counted to find the pixels behind it.
  if (h.biClrUsed != 0) {
    if (bits == 24) {
      if (h.biClrUsed > 256) return false;
      stored = h.biClrUsed;
    } else if (h.biClrUsed < static_cast<DWORD>(table)) {
      stored = h.biClrUsed;
    }
  }
  if (colours_room >= 0 && stored > colours_room) stored = colours_room;
  // The loaders later divide by this row length without another check, so it has to be proved
  // positive here.
  if (CDib::RowLengthFor(h.biWidth, bits) < 0) return false;
  out.header = h;
  out.stored_colours = static_cast<int>(stored);
  return true;
}

}  // namespace

// The caller keeps the handle. If loading fails, the object is simply empty.
CDib::CDib(HGLOBAL dib) {
  LoadFromGlobal(dib);
}
CDib::~CDib() = default;
// Row pointers refer to the object's own block, so a member-by-member copy would point into the
// other bitmap; CopyFrom builds new ones.
CDib::CDib(const CDib& other) {
  CopyFrom(other);
}

CDib& CDib::operator=(const CDib& other) {
  if (this != &other) CopyFrom(other);
  return *this;
}

// 0 stands for 24 bits as well as for unknown depths, so callers that must reject the latter test
// for 24 themselves.
int CDib::ColourCountFor(int bit_count) {
  switch (bit_count) {
    case 1:
      return 2;
    case 4:
      return 16;
    case 8:
      return 256;
    default:
      return 0;
  }
}

// Rows are padded to a multiple of four bytes: 10 pixels at 24 bits are 240 bits, (240 + 31) / 32
// = 8 words, 32 bytes. The result is -1 for sizes that are not positive or a length beyond 32
// bits.
long long CDib::RowLengthFor(long long width, int bit_count) {
  if (width <= 0 || bit_count <= 0) return -1;
  const long long length = ((width * bit_count + 31) / 32) * 4;
  return length > std::numeric_limits<int32_t>::max() ? -1 : length;
}

// The gamma settings and the colour cache survive; only the picture goes. Pointers from Header,
// Palette or the rows are dead afterwards.
void CDib::Free() {
  m_block.clear();
  m_block.shrink_to_fit();
  m_rows.clear();
  m_nHeight = m_nWidth = m_nRowLength = m_nBitCount = 0;
}

const BITMAPINFOHEADER* CDib::Header() const {
  return m_block.empty() ? nullptr : reinterpret_cast<const BITMAPINFOHEADER*>(m_block.data());
}
BITMAPINFOHEADER* CDib::Header() {
  return m_block.empty() ? nullptr : reinterpret_cast<BITMAPINFOHEADER*>(m_block.data());
}
// At 24 bits there is no table and the pointer lands on the first pixel bytes, so check
// ColourCount() before using entries.
RGBQUAD* CDib::Palette() {
  return m_block.empty() ? nullptr : reinterpret_cast<RGBQUAD*>(m_block.data() + kHeaderSize);
}
const RGBQUAD* CDib::Palette() const {
  return m_block.empty() ? nullptr : reinterpret_cast<const RGBQUAD*>(m_block.data() + kHeaderSize);
}

// `source` must not lie in this object's own block, because Free() runs before it is read.
// `height` may be smaller than the header's when the source holds fewer rows. On success the table
// and pixels are all zero; on failure the object is empty.
bool CDib::Allocate(const BITMAPINFOHEADER& source, int height) {
  Free();
  const long long row_length = RowLengthFor(source.biWidth, source.biBitCount);
  if (row_length < 0 || height <= 0) return false;
  const int colours = ColourCountFor(source.biBitCount);
  // Computed in 64 bits and compared with the limit before anything is allocated: 100 x 50 at 8
  // bits needs 40 + 1024 + 5000 = 6064 bytes.
  const unsigned long long size =
      kHeaderSize + 4ull * static_cast<unsigned long long>(colours) +
      static_cast<unsigned long long>(row_length) * static_cast<unsigned long long>(height);
  if (size > kMaxPackedSize) return false;
  try {
    m_block.assign(static_cast<size_t>(size), 0);
    m_rows.resize(static_cast<size_t>(height));
  } catch (const std::bad_alloc&) {
    Free();
    return false;
  }
  // The header is normalised to the plain form, since fields of a longer source header are not
  // stored in the block.
  BITMAPINFOHEADER header = source;
  header.biSize = kHeaderSize;
  header.biHeight = height;
  header.biPlanes = 1;
  header.biCompression = BI_RGB;
  header.biClrUsed = 0;  // the table here is always complete
  // Cutting rows makes the old image size wrong. Otherwise the source's value stays, and 0 is
  // permitted for BI_RGB.
  if (height != source.biHeight) header.biSizeImage = static_cast<DWORD>(row_length * height);
  std::memcpy(m_block.data(), &header, kHeaderSize);
  m_nWidth = source.biWidth;
  m_nHeight = height;
  m_nBitCount = source.biBitCount;
  m_nRowLength = static_cast<int>(row_length);
  BYTE* bits = m_block.data() + kHeaderSize + 4 * static_cast<size_t>(colours);
  // With three rows, row 0 starts two row lengths into the pixels and row 2 at their beginning. So
  // m_rows.back() is the lowest address, which the loaders use as the target of one block copy.
  for (int i = 0; i < height; ++i) {
    m_rows[static_cast<size_t>(i)] =
        bits + static_cast<size_t>(height - 1 - i) * static_cast<size_t>(row_length);
  }
  return true;
}

// Accepts 1, 4, 8 and 24 bits. Pixels and table start as zeros, and a refused size or depth also
// discards the old picture.
BOOL CDib::Create(int width, int height, int bit_count) {
  if (width <= 0 || height <= 0 || (ColourCountFor(bit_count) == 0 && bit_count != 24)) {
    Free();
    return FALSE;
  }
  BITMAPINFOHEADER header{};
  header.biSize = kHeaderSize;
  header.biWidth = width;
  header.biHeight = height;
  header.biPlanes = 1;
  header.biBitCount = static_cast<WORD>(bit_count);
  return Allocate(header, height) ? TRUE : FALSE;
}

// Expects the form without a file header. `data` must not point into this bitmap, which is freed
// first. Missing pixel rows are tolerated: a header that claims 10 rows with bytes for 7 gives a
// height of 7, and since storage runs bottom-up these are the lowest seven.
BOOL CDib::LoadFromPacked(const void* data, size_t size) {
  Free();
  if (!data) return FALSE;
  const BYTE* bytes = static_cast<const BYTE*>(data);
  Layout layout;
  if (!CheckHeader(bytes, size, -1, layout)) return FALSE;
  const unsigned long long bits_offset =
      layout.header.biSize + 4ull * static_cast<unsigned long long>(layout.stored_colours);
  // Must come before the subtraction below, which is unsigned and would wrap round.
  if (bits_offset > size) return FALSE;
  const unsigned long long row_length = static_cast<unsigned long long>(
      RowLengthFor(layout.header.biWidth, layout.header.biBitCount));
  const unsigned long long rows_present = (size - bits_offset) / row_length;
  const int rows = static_cast<int>(std::min<unsigned long long>(
      rows_present, static_cast<unsigned long long>(layout.header.biHeight)));
  if (rows <= 0 || !Allocate(layout.header, rows)) return FALSE;
  // At 24 bits this is 0, so an optional table is skipped by the offset but not copied.
  const int colours = std::min(layout.stored_colours, ColourCountFor(m_nBitCount));
  std::memcpy(Palette(), bytes + layout.header.biSize, 4 * static_cast<size_t>(colours));
  // Source and block share row length and row order, so all rows go over in one copy.
  std::memcpy(m_rows.back(), bytes + bits_offset,
              static_cast<size_t>(row_length) * static_cast<size_t>(rows));
  return TRUE;
}

// The handle stays with the caller, and the lock is released whether or not loading succeeds.
BOOL CDib::LoadFromGlobal(HGLOBAL dib) {
  Free();
  if (!dib) return FALSE;
  const SIZE_T size = GlobalSize(dib);
  const void* data = GlobalLock(dib);
  if (!data) return FALSE;
  const BOOL ok = LoadFromPacked(data, size);
  GlobalUnlock(dib);
  return ok;
}

// The test for the same object must come before Free(), which would destroy the source. Gamma
// settings come along, the colour cache does not.
BOOL CDib::CopyFrom(const CDib& other) {
  if (&other == this) return IsValid() ? TRUE : FALSE;
  Free();
  if (!other.IsValid()) return FALSE;
  if (!Allocate(*other.Header(), other.m_nHeight)) return FALSE;
  // Both blocks have the same layout, so header, table and pixels are copied at once while the row
  // pointers stay this object's own.
  std::memcpy(m_block.data(), other.m_block.data(), m_block.size());
  m_bGammaOn = other.m_bGammaOn;
  m_fGamma = other.m_fGamma;
  m_fPreviousGamma = other.m_fPreviousGamma;
  m_gammaTable = other.m_gammaTable;
  return TRUE;
}

// Gives header, table and pixels without a file header. The caller owns the new block; null means
// an empty bitmap or no memory.
HGLOBAL CDib::CopyToGlobal() const {
  if (!IsValid()) return nullptr;
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_SHARE, m_block.size());
  if (!block) return nullptr;
  void* data = GlobalLock(block);
  if (!data) {
    GlobalFree(block);
    return nullptr;
  }
  std::memcpy(data, m_block.data(), m_block.size());
  GlobalUnlock(block);
  return block;
}

// Only mode -1 asks for a widening to 8 bits; other modes return the block in its own depth.
// 24-bit pictures are refused, as they have no palette indexes to widen. Index values stay the
// same, so the old colours fill the first entries and the rest stay black.
HGLOBAL CDib::CopyToGlobal8(int mode) const {
  if (mode != -1 || m_nBitCount == 8) return CopyToGlobal();
  if (!IsValid() || m_nBitCount == 24) return nullptr;
  CDib eight;
  if (!eight.Create(m_nWidth, m_nHeight, 8)) return nullptr;
  std::memcpy(eight.Palette(), Palette(), 4 * static_cast<size_t>(ColourCount()));
  for (int y = 0; y < m_nHeight; ++y) {
    const BYTE* src = Row(y);
    BYTE* dst = eight.Row(y);
    for (int x = 0; x < m_nWidth; ++x) {
      // The leftmost pixel sits in the highest bits: at 1 bit, x = 10 is bit 5 of byte 1; at 4
      // bits an even x is the upper half of its byte.
      dst[x] = m_nBitCount == 1
                   ? static_cast<BYTE>((src[x >> 3] >> (7 - (x & 7))) & 1)
                   : static_cast<BYTE>((x & 1) ? (src[x >> 1] & 0x0F) : (src[x >> 1] >> 4));
    }
  }
  return eight.CopyToGlobal();
}

// --- pixels ---------------------------------------------------------------------

void CDib::SetPaletteFromRGB(const BYTE* triples) {
  // `triples` must hold three bytes, red first, for each palette entry.
  RGBQUAD* palette = Palette();
  if (!palette || !triples) return;
  for (int i = 0; i < ColourCount(); ++i) {
    BYTE r = triples[3 * i], g = triples[3 * i + 1], b = triples[3 * i + 2];
    // Gamma is applied as the entries are stored, so a later SetGamma does not alter colours
    // already set. SetPalette stores its colours without it.
    if (m_bGammaOn) {
      r = m_gammaTable[r];
      g = m_gammaTable[g];
      b = m_gammaTable[b];
    }
    palette[i] = RGBQUAD{b, g, r, 0};
  }
}

void CDib::SetPalette(const RGBQUAD* colours) {
  if (Palette() && colours) std::memcpy(Palette(), colours, 4 * static_cast<size_t>(ColourCount()));
}

// An index out of range gives 0, which the caller cannot tell from a black entry.
COLORREF CDib::GetPaletteColour(int index) const {
  if (index < 0 || index >= ColourCount()) return 0;
  const RGBQUAD& q = Palette()[index];
  return RGB(q.rgbRed, q.rgbGreen, q.rgbBlue);
}

// Pixels outside the picture are ignored, so callers need not clip. The bytes lie in the order
// blue, green, red.
void CDib::SetPixel24(int x, int y, COLORREF colour) {
  if (m_nBitCount != 24 || x < 0 || y < 0 || x >= m_nWidth || y >= m_nHeight) return;
  BYTE* p = Row(y) + 3 * static_cast<size_t>(x);
  p[0] = GetBValue(colour);
  p[1] = GetGValue(colour);
  p[2] = GetRValue(colour);
}

COLORREF CDib::GetPixel24(int x, int y) const {
  if (m_nBitCount != 24 || x < 0 || y < 0 || x >= m_nWidth || y >= m_nHeight) return 0;
  const BYTE* p = Row(y) + 3 * static_cast<size_t>(x);
  return RGB(p[2], p[1], p[0]);
}

void CDib::SetPixel8(int x, int y, BYTE value) {
  if (m_nBitCount != 8 || x < 0 || y < 0 || x >= m_nWidth || y >= m_nHeight) return;
  Row(y)[x] = value;
}

// Every byte is a possible pixel value, so failure is reported by the result; *value is then left
// untouched.
bool CDib::GetPixel8(int x, int y, BYTE* value) const {
  if (m_nBitCount != 8 || x < 0 || y < 0 || x >= m_nWidth || y >= m_nHeight) return false;
  *value = Row(y)[x];
  return true;
}

// Equal rows are left out because memcpy must not be given overlapping memory.
void CDib::CopyRow(int from, int to) {
  if (from == to || from < 0 || to < 0 || from >= m_nHeight || to >= m_nHeight) return;
  std::memcpy(Row(to), Row(from), static_cast<size_t>(m_nRowLength));
}

// Below 24 bits the low byte of `colour` is written as a raw pattern, not matched to the palette:
// at 4 bits 0x11 sets index 1 in both pixels of a byte.
void CDib::Fill(COLORREF colour) {
  if (!IsValid()) return;
  for (int y = 0; y < m_nHeight; ++y) {
    if (m_nBitCount == 24) {
      for (int x = 0; x < m_nWidth; ++x) SetPixel24(x, y, colour);
    } else {
      std::memset(Row(y), static_cast<int>(colour & 0xFF), static_cast<size_t>(m_nRowLength));
    }
  }
}

// The target is created anew, which would wipe the source if both were the same object.
BOOL CDib::ToTrueColor(CDib& target) const {
  if (!IsValid() || ColourCount() == 0 || &target == this) return FALSE;
  if (!target.Create(m_nWidth, m_nHeight, 24)) return FALSE;
  const RGBQUAD* palette = Palette();
  for (int y = 0; y < m_nHeight; ++y) {
    const BYTE* src = Row(y);
    BYTE* dst = target.Row(y);
    for (int x = 0; x < m_nWidth; ++x) {
      int index;
      if (m_nBitCount == 1) {
        index = (src[x >> 3] >> (7 - (x & 7))) & 1;
      } else if (m_nBitCount == 4) {
        index = (x & 1) ? (src[x >> 1] & 0x0F) : (src[x >> 1] >> 4);
      } else {
        index = src[x];
      }
      dst[3 * x] = palette[index].rgbBlue;
      dst[3 * x + 1] = palette[index].rgbGreen;
      dst[3 * x + 2] = palette[index].rgbRed;
    }
  }
  return TRUE;
}

namespace {

// A rectangle wholly outside comes back with right below left or bottom below top; the caller has
// to test for that.
RECT Clip(const RECT& r, int width, int height) {
  RECT c = r;
  c.left = std::max<LONG>(c.left, 0);
  c.top = std::max<LONG>(c.top, 0);
  c.right = std::min<LONG>(c.right, width);
  c.bottom = std::min<LONG>(c.bottom, height);
  return c;
}

// For each destination position the source position: each source position
// repeats q or q + 1 times by an error accumulator, which yields exactly
// the destination length (and drops positions when it is shorter).
std::vector<int> ScaleMap(int destination, int source) {
  std::vector<int> map;
  map.reserve(static_cast<size_t>(destination));
  // `source` must be above 0. Stretching 3 to 5 gives q = 1, r = 2 and the map 0, 1, 1, 2, 2;
  // shrinking 3 to 2 gives q = 0, r = 2 and the map 1, 2.
  const int q = destination / source;
  const int r = destination % source;
  int sum = 0;
  for (int s = 0; s < source; ++s) {
    int repeat = q;
    sum += r;
    if (sum >= source) {
      ++repeat;
      sum -= source;
    }
    for (int k = 0; k < repeat; ++k) map.push_back(s);
  }
  return map;
}

}  // namespace

// Both rectangles are clipped first, and the scale is taken from what remains of them.
void CDib::StretchFrom(const RECT& destination, const CDib& source, const RECT& source_rect) {
  if (m_nBitCount != 8 || source.m_nBitCount != 8 || !source.IsValid()) return;
  const RECT d = Clip(destination, m_nWidth, m_nHeight);
  const RECT s = Clip(source_rect, source.m_nWidth, source.m_nHeight);
  const int dw = d.right - d.left, dh = d.bottom - d.top;
  const int sw = s.right - s.left, sh = s.bottom - s.top;
  if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0) return;
  // The whole palette is replaced, so pixels outside the destination rectangle change colour too.
  if (&source != this) SetPalette(source.Palette());
  const std::vector<int> columns = ScaleMap(dw, sw);
  const std::vector<int> rows = ScaleMap(dh, sh);
  const CDib* from = &source;
  CDib copy;
  if (&source == this) {  // reading and writing one bitmap: read a copy
    copy.CopyFrom(source);
    from = &copy;
  }
  for (int y = 0; y < dh; ++y) {
    const BYTE* src = from->Row(s.top + rows[static_cast<size_t>(y)]);
    BYTE* dst = Row(d.top + y);
    for (int x = 0; x < dw; ++x) dst[d.left + x] = src[s.left + columns[static_cast<size_t>(x)]];
  }
}

// `mask` is a table indexed by source pixel value: a zero entry leaves the destination pixel
// alone, which allows transparent values. Null copies everything. The palette is not touched, so
// both bitmaps should agree on it.
void CDib::CopyRect(POINT destination, SIZE size, const CDib& source, POINT source_position,
                    const BYTE* mask) {
  if (m_nBitCount != 8 || source.m_nBitCount != 8) return;
  long long dx = destination.x, dy = destination.y, sx = source_position.x, sy = source_position.y;
  long long w = size.cx, h = size.cy;
  ClipStart(dx, sx, w);
  ClipStart(dy, sy, h);
  ClipStart(sx, dx, w);
  ClipStart(sy, dy, h);
  // Limits the extent to what both bitmaps hold from their start positions; nothing left means
  // nothing to copy.
  w = std::min({w, m_nWidth - dx, source.m_nWidth - sx});
  h = std::min({h, m_nHeight - dy, source.m_nHeight - sy});
  if (w <= 0 || h <= 0) return;
  for (long long y = 0; y < h; ++y) {
    const BYTE* src = source.Row(static_cast<int>(sy + y)) + sx;
    BYTE* dst = Row(static_cast<int>(dy + y)) + dx;
    for (long long x = 0; x < w; ++x) {
      if (!mask || mask[src[x]]) dst[x] = src[x];
    }
  }
}

void CDib::ReplaceValue(BYTE old_value, BYTE new_value) {
  if (m_nBitCount != 8) return;
  for (int y = 0; y < m_nHeight; ++y) {
    BYTE* row = Row(y);
    for (int x = 0; x < m_nWidth; ++x) {
      if (row[x] == old_value) row[x] = new_value;
    }
  }
}

// Slot i of the cache remembers the last colour that was matched to entry i. The cache does not
// notice palette changes, so it must be cleared before matching against another palette, as
// ConvertFrom does.
int CDib::MatchColour(const RGBQUAD& colour) {
  for (int i = 0; i < 256; ++i) {
    const RGBQUAD& c = m_colourCache[static_cast<size_t>(i)];
    if (m_cacheUsed[static_cast<size_t>(i)] && c.rgbRed == colour.rgbRed &&
        c.rgbGreen == colour.rgbGreen && c.rgbBlue == colour.rgbBlue) {
      return i;
    }
  }
  const RGBQUAD* palette = Palette();
  // Above the largest possible distance, 9 * 255 * 255 = 585225, so the first entry is always
  // taken as a start.
  long best_distance = 10000000;
  int best = 0;
  for (int i = 0; i < ColourCount(); ++i) {
    const long dr = palette[i].rgbRed - colour.rgbRed;
    const long dg = palette[i].rgbGreen - colour.rgbGreen;
    const long db = palette[i].rgbBlue - colour.rgbBlue;
    // Green differences weigh most and blue least: 10 steps of green count 400, 10 of blue 200. On
    // a tie the lower index stays.
    const long distance = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
    if (distance < best_distance) {
      best_distance = distance;
      best = i;
      if (distance == 0) break;
    }
  }
  m_colourCache[static_cast<size_t>(best)] = colour;
  m_cacheUsed[static_cast<size_t>(best)] = 1;
  return best;
}

// This bitmap must already exist at 8 bits with its palette set; both size and palette are kept.
// Only the area common to both pictures is written.
BOOL CDib::ConvertFrom(const CDib& source) {
  if (m_nBitCount != 8 || !source.IsValid() || &source == this) return FALSE;
  const int bits = source.m_nBitCount;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24) return FALSE;
  m_cacheUsed.fill(0);
  std::vector<BYTE> map;
  if (bits == 24) {
    // 24-bit colours are reduced to 5 bits per channel, so the palette is searched for 32 * 32 *
    // 32 colours at most and not for every pixel. Each group is represented by its upper end, 7 to
    // 255.
    map.resize(32768);
    for (int r = 0; r < 32; ++r)
      for (int g = 0; g < 32; ++g)
        for (int b = 0; b < 32; ++b) {
          const RGBQUAD c{static_cast<BYTE>(8 * b + 7), static_cast<BYTE>(8 * g + 7),
                          static_cast<BYTE>(8 * r + 7), 0};
          map[static_cast<size_t>((r << 10) | (g << 5) | b)] = static_cast<BYTE>(MatchColour(c));
        }
  } else {
    map.resize(static_cast<size_t>(source.ColourCount()));
    for (int i = 0; i < source.ColourCount(); ++i)
      map[static_cast<size_t>(i)] = static_cast<BYTE>(MatchColour(source.Palette()[i]));
  }
  const int width = std::min(m_nWidth, source.m_nWidth);
  const int height = std::min(m_nHeight, source.m_nHeight);
  for (int y = 0; y < height; ++y) {
    const BYTE* src = source.Row(y);
    BYTE* dst = Row(y);
    for (int x = 0; x < width; ++x) {
      int index;
      switch (bits) {
        case 1:
          index = (src[x >> 3] >> (7 - (x & 7))) & 1;
          break;
        case 4:
          index = (x & 1) ? (src[x >> 1] & 0x0F) : (src[x >> 1] >> 4);
          break;
        case 8:
          index = src[x];
          break;
        default: {
          const BYTE* p = src + 3 * x;
          // Must pack the channels exactly as the table was filled: pure red becomes 31 << 10 =
          // 31744.
          index = ((p[2] >> 3) << 10) | ((p[1] >> 3) << 5) | (p[0] >> 3);
        }
      }
      dst[x] = map[static_cast<size_t>(index)];
    }
  }
  return TRUE;
}

// `used`, if given, must have room for 256 bytes. Depths other than 8 bits report 0 and clear it.
int CDib::CountValues(BYTE* used) const {
  std::array<BYTE, 256> seen{};
  if (m_nBitCount == 8) {
    for (int y = 0; y < m_nHeight; ++y) {
      const BYTE* row = Row(y);
      for (int x = 0; x < m_nWidth; ++x) seen[row[x]] = 1;
    }
  }
  if (used) std::memcpy(used, seen.data(), seen.size());
  return static_cast<int>(std::count(seen.begin(), seen.end(), 1));
}

void CDib::SetGamma(float gamma, bool on) {
  m_fPreviousGamma = m_fGamma;
  m_fGamma = gamma;
  m_bGammaOn = on;
  for (int i = 0; i < 256; ++i) {
    // Adding 0.5 rounds to the nearest step, and the clamp catches 255.5 at the top. With gamma 2,
    // step 128 becomes 64.
    const double v = std::pow(i / 255.0, static_cast<double>(gamma)) * 255.0 + 0.5;
    m_gammaTable[static_cast<size_t>(i)] = static_cast<BYTE>(std::clamp(v, 0.0, 255.0));
  }
}

// --- BMP files ----------------------------------------------------------------------

BOOL CDib::LoadBmpFile(const QString& path) {
  // A file that cannot be read therefore leaves the bitmap empty and not with the previous
  // picture.
  Free();
  std::string file;
  if (!ReadWholeFile(path.toStdString(), file)) return FALSE;
  return LoadBmpData(file.data(), file.size());
}

BOOL CDib::LoadBmpData(const void* data, size_t size) {
  Free();
  // Covers both headers, so the two copies below stay within the data.
  if (!data || size < kFileHeaderSize + kHeaderSize) return FALSE;
  const BYTE* bytes = static_cast<const BYTE*>(data);
  BITMAPFILEHEADER fh;
  std::memcpy(&fh, bytes, kFileHeaderSize);
  if (fh.bfType != BITMAP_FILE_TYPE) return FALSE;
  const BYTE* info = bytes + kFileHeaderSize;
  const size_t info_size = size - kFileHeaderSize;
  const BITMAPINFOHEADER h = ReadHeader(info);
  const unsigned long long offset = fh.bfOffBits;
  // These checks keep the unsigned subtractions below from wrapping: the pixels must start behind
  // the header and not beyond the end of the data.
  if (h.biSize < kHeaderSize ||
      kFileHeaderSize + static_cast<unsigned long long>(h.biSize) > offset || offset > size)
    return FALSE;
  // The colour entries that fit between the header and the pixels.
  const long long room = static_cast<long long>((offset - kFileHeaderSize - h.biSize) / 4);
  Layout layout;
  // The file states where its pixels start, which limits the table: at 8 bits an offset of 118
  // leaves (118 - 14 - 40) / 4 = 16 entries, and the other 240 stay black.
  if (!CheckHeader(info, info_size, room, layout)) return FALSE;
  const unsigned long long row_length =
      static_cast<unsigned long long>(RowLengthFor(h.biWidth, h.biBitCount));
  // The division drops a partial last row, so a file cut short still loads with the rows that are
  // complete.
  const unsigned long long rows_present = (size - offset) / row_length;
  const int rows = static_cast<int>(
      std::min<unsigned long long>(rows_present, static_cast<unsigned long long>(h.biHeight)));
  if (rows <= 0 || !Allocate(layout.header, rows)) return FALSE;
  const int colours = std::min(layout.stored_colours, ColourCountFor(m_nBitCount));
  std::memcpy(Palette(), info + h.biSize, 4 * static_cast<size_t>(colours));
  std::memcpy(m_rows.back(), bytes + offset,
              static_cast<size_t>(row_length) * static_cast<size_t>(rows));
  return TRUE;
}

// With `stop` set, nothing is written and the result is FALSE. The block already has the layout of
// a BMP file, so only the file header is put in front.
BOOL CDib::SaveBmpFile(const QString& path, bool stop) const {
  if (stop || !IsValid()) return FALSE;
  const unsigned long long total = kFileHeaderSize + m_block.size();
  // The size field of the file header has only 32 bits.
  if (total > std::numeric_limits<DWORD>::max()) return FALSE;
  BITMAPFILEHEADER fh{};
  fh.bfType = BITMAP_FILE_TYPE;
  fh.bfSize = static_cast<DWORD>(total);
  // The pixels start at 54 with 24 bits and at 1078 with 8 bits, since the full table is written.
  fh.bfOffBits =
      static_cast<DWORD>(kFileHeaderSize + kHeaderSize + 4 * static_cast<size_t>(ColourCount()));
  std::string data(reinterpret_cast<const char*>(&fh), kFileHeaderSize);
  data.append(reinterpret_cast<const char*>(m_block.data()), m_block.size());
  return WriteFileAtomically(path.toStdString(), data) ? TRUE : FALSE;
}
