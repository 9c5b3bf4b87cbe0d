#include "rasterctl/codecs/jbig2_segments.h"

#include <algorithm>
#include <cstring>

namespace {

uint32_t U32(const uint8_t* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}
uint16_t U16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] << 8 | p[1]);
}

constexpr uint8_t kFileId[8] = {0x97, 0x4A, 0x42, 0x32, 0x0D, 0x0A, 0x1A, 0x0A};
constexpr uint8_t kEndOfFile = 51;
constexpr uint8_t kImmediateGeneric = 38;

// One segment header as jbig2dec reads it (number, flags, referred-to
// segments, page association, data length); false when the bytes do not
// hold a whole header.
struct TSegmentHeader {
  uint8_t Type = 0;
  uint32_t DataLength = 0;
  size_t Size = 0;
  uint64_t Referred = 0;  // referred-to segments
  size_t PageAt = 0;      // offset of the page association
  size_t PageSize = 1;    // its bytes
  uint32_t Number = 0;
  size_t ReferredAt = 0;      // offset of the referred-to segments' numbers
  size_t ReferredNumber = 1;  // bytes of each
};

bool ReadSegmentHeader(const uint8_t* p, size_t available, TSegmentHeader& header) {
  if (available < 11) return false;
  const uint32_t number = U32(p);
  if (number == UINT32_MAX) return false;  // jbig2dec refuses it and waits for ever
  const uint8_t flags = p[4];
  uint64_t referred = 0, offset = 0;
  if ((p[5] & 0xE0) == 0xE0) {
    referred = U32(p + 5) & 0x1FFFFFFF;
    offset = 5 + 4 + (referred + 1) / 8;
  } else {
    referred = p[5] >> 5;
    offset = 6;
  }
  const uint64_t number_size = number <= 256 ? 1 : number <= 65536 ? 2 : 4;
  const uint64_t page_size = flags & 0x40 ? 4 : 1;
  const uint64_t length_at = offset + referred * number_size + page_size;
  if (length_at + 4 > available) return false;
  header.Type = flags & 63;
  header.DataLength = U32(p + length_at);
  header.Size = static_cast<size_t>(length_at + 4);
  header.Referred = referred;
  header.PageAt = static_cast<size_t>(length_at - page_size);
  header.PageSize = static_cast<size_t>(page_size);
  header.Number = number;
  header.ReferredAt = static_cast<size_t>(offset);
  header.ReferredNumber = static_cast<size_t>(number_size);
  return true;
}

// The data of a segment whose header gives no length: an immediate generic
// region ends after the marker of its coding (0xFF 0xAC arithmetic, 0x00
// 0x00 MMR) and a row count of 4 bytes; 0 when the stream holds no end.
size_t UnknownGenericLength(const uint8_t* p, size_t available, uint32_t& rows) {
  if (available < 18) return 0;
  const bool mmr = p[17] & 1;
  const uint8_t marker[2] = {static_cast<uint8_t>(mmr ? 0x00 : 0xFF),
                             static_cast<uint8_t>(mmr ? 0x00 : 0xAC)};
  for (size_t i = 18; i + 2 <= available; ++i) {
    if (p[i] != marker[0] || p[i + 1] != marker[1]) continue;
    if (i + 6 > available) return 0;
    rows = U32(p + i + 2);
    return i + 6;
  }
  return 0;
}

// How many decisions of the arithmetic decoder a number of coded bytes can
// carry at most. The decoder's interval (16 bits, at least half full after
// each renormalisation) shrinks by at least 1 per decision and takes in a
// coded bit whenever it falls below half, so a bit serves at most 0x8000
// decisions. A few bytes more cover what the coder's flush may leave out.
constexpr uint64_t kSlackBytes = 4;
uint64_t MaxDecisions(uint64_t bytes) {
  return (bytes + kSlackBytes) * 8 * 0x8000;
}
// Every integer of the arithmetic coder takes 4 decisions at least (sign,
// first prefix bit, two value bits); every Huffman code a bit at least.
constexpr uint64_t kDecisionsPerInteger = 4;
uint64_t MaxCodes(uint64_t bytes) {
  return (bytes + kSlackBytes) * 8;
}
// The pixels a refinement region with typical prediction may have beyond
// its decisions: a predicted pixel costs no decision, but the decoder still
// looks at the pixels around it in the reference, so that a region of
// millions of predicted rows from a few bytes is seconds of work. A refined
// A4 page at 400 dpi fits in this without data of its own.
constexpr uint64_t kFreePredictedPixels = uint64_t{1} << 24;
// a * b <= limit without overflow.
bool ProductAtMost(uint64_t a, uint64_t b, uint64_t limit) {
  return a == 0 || b <= limit / a;
}

// A piece that carries no segment's data.
TJbig2Piece Bytes(size_t offset, size_t length) {
  TJbig2Piece piece;
  piece.Offset = offset;
  piece.Length = length;
  return piece;
}

// The data of a segment at pos as jbig2dec takes it; false when jbig2dec
// waits for more bytes than the stream has (and so never decodes it).
bool PlaceData(const uint8_t* data, size_t length, size_t pos, const TSegmentHeader& header,
               TJbig2Piece& piece) {
  const size_t available = length - pos;
  piece.Segment = true;
  piece.Type = header.Type;
  piece.DataOffset = pos;
  if (header.DataLength == UINT32_MAX && header.Type == kImmediateGeneric) {
    piece.DataLength = UnknownGenericLength(data + pos, available, piece.Rows);
    return piece.DataLength != 0;
  }
  if (header.DataLength == UINT32_MAX) {
    piece.DataLength = available;
    piece.UnknownLength = true;
    return true;
  }
  if (header.DataLength > available) return false;
  piece.DataLength = header.DataLength;
  return true;
}

}  // namespace

std::vector<TJbig2Piece> SplitJbig2Stream(const uint8_t* data, size_t length, bool embedded) {
  std::vector<TJbig2Piece> pieces;
  size_t pos = 0;
  bool random_access = false;
  const bool file_header = length >= 9 && std::memcmp(data, kFileId, 8) == 0;
  if (!embedded || file_header) {
    // jbig2dec refuses a file without its header at once.
    if (!file_header) {
      if (length) pieces.push_back(Bytes(0, length));
      return pieces;
    }
    const uint8_t flags = data[8];
    const size_t size = flags & 2 ? 9 : 13;  // the page count, unless it is unknown
    random_access = !(flags & 1);
    pieces.push_back(Bytes(0, std::min(size, length)));
    pos = std::min(size, length);
  }
  // The segments: their headers one by one, each with its data (sequential),
  // or all headers up to the end-of-file segment and then the data of each
  // in the same order (random access).
  std::vector<TSegmentHeader> headers;
  std::vector<size_t> length_at;
  while (pos < length) {
    TSegmentHeader header;
    if (!ReadSegmentHeader(data + pos, length - pos, header)) break;
    TJbig2Piece piece;
    piece.Offset = pos;
    piece.Length = header.Size;
    piece.LengthAt = pos + header.Size - 4;
    pos += header.Size;
    if (random_access) {
      pieces.push_back(piece);
      headers.push_back(header);
      length_at.push_back(piece.LengthAt);
      if (header.Type == kEndOfFile) break;
      continue;
    }
    if (!PlaceData(data, length, pos, header, piece)) {
      pieces.push_back(Bytes(piece.Offset, length - piece.Offset));
      pieces.back().Cut = true;
      return pieces;
    }
    piece.Length += piece.DataLength;
    pieces.push_back(piece);
    pos += piece.DataLength;
    if (piece.UnknownLength) return pieces;
  }
  // jbig2dec reads the data of a random-access file only after its
  // end-of-file segment.
  const bool headers_ended = !headers.empty() && headers.back().Type == kEndOfFile;
  for (size_t i = 0; random_access && headers_ended && i < headers.size(); ++i) {
    TJbig2Piece piece;
    piece.Offset = pos;
    piece.LengthAt = length_at[i];
    if (!PlaceData(data, length, pos, headers[i], piece)) {
      pieces.push_back(Bytes(pos, length - pos));
      pieces.back().Cut = true;
      return pieces;
    }
    piece.Length = piece.DataLength;
    pieces.push_back(piece);
    pos += piece.DataLength;
    if (piece.UnknownLength) return pieces;
  }
  // Whatever is left does not form a whole segment: jbig2dec only waits for
  // more of it.
  if (pos < length) pieces.push_back(Bytes(pos, length - pos));
  return pieces;
}

std::vector<uint8_t> Jbig2StreamWithPaddedSegments(const uint8_t* data, size_t length,
                                                   const std::vector<TJbig2Piece>& pieces,
                                                   const std::vector<size_t>& padded,
                                                   const std::vector<uint8_t>& padding) {
  const size_t extra = padding.size();
  std::vector<uint8_t> out(data, data + length);
  std::vector<size_t> ends;
  for (size_t i : padded) {
    if (i >= pieces.size()) continue;
    const TJbig2Piece& piece = pieces[i];
    if (!piece.Segment || piece.UnknownLength || piece.Rows != UINT32_MAX ||
        piece.LengthAt + 4 > length || piece.DataLength + extra >= UINT32_MAX)
      continue;
    const uint64_t grown = piece.DataLength + extra;
    for (int k = 0; k < 4; ++k)
      out[piece.LengthAt + size_t(k)] = static_cast<uint8_t>(grown >> (24 - 8 * k));
    ends.push_back(piece.DataOffset + piece.DataLength);
  }
  // From the last end on, so that the earlier ones stay where they are.
  std::sort(ends.rbegin(), ends.rend());
  for (size_t at : ends)
    out.insert(out.begin() + static_cast<std::ptrdiff_t>(at), padding.begin(), padding.end());
  return out;
}

bool Jbig2SegmentFitsItsData(const uint8_t* stream, const TJbig2Piece& piece) {
  if (!piece.Segment) return true;
  const uint8_t* d = stream + piece.DataOffset;
  const size_t n = piece.DataLength;
  // A segment too short for its own fields is refused by jbig2dec before it
  // does any work.
  switch (piece.Type) {
    case 0: {  // symbol dictionary: every new symbol takes a width code at least
      if (n < 2) return true;
      const uint16_t flags = U16(d);
      const bool huffman = flags & 1, aggregate = flags & 2;
      const int templ = (flags >> 10) & 3;
      size_t at = 2 + (huffman ? 0 : templ == 0 ? 8 : 2);
      if (aggregate && !(flags & 0x1000)) at += 4;
      if (n < at + 8) return true;
      const uint32_t new_symbols = U32(d + at + 4);
      const uint64_t rest = n - (at + 8);
      return new_symbols <= (huffman ? MaxCodes(rest) : MaxDecisions(rest) / kDecisionsPerInteger);
    }
    case 4:
    case 6:
    case 7: {  // text region: every instance takes an S coordinate at least
      if (n < 19) return true;
      const uint16_t flags = U16(d + 17);
      const bool huffman = flags & 1, refine = flags & 2;
      size_t at = 19;
      if (huffman)
        at += 2;  // the table selection
      else if (refine && !(flags & 0x8000))
        at += 4;  // the refinement template's pixels
      if (n < at + 4) return true;
      const uint32_t instances = U32(d + at);
      const uint64_t rest = n - (at + 4);
      return instances <= (huffman ? MaxCodes(rest) : MaxDecisions(rest) / kDecisionsPerInteger);
    }
    case 16: {  // pattern dictionary: one collective bitmap of all patterns
      if (n < 7 || (d[0] & 1)) return true;  // MMR: an end code may end it early
      const uint64_t pixels = (uint64_t{U32(d + 3)} + 1) * d[1] * d[2];
      return pixels <= MaxDecisions(n - 7);
    }
    case 20:
    case 22:
    case 23: {  // halftone region: every grid cell of a bit plane is a decision
      if (n < 38) return true;
      const uint8_t flags = d[17];
      if (flags & 1 || flags & 8) return true;  // MMR, or cells skipped without a decision
      return ProductAtMost(U32(d + 18), U32(d + 22), MaxDecisions(n - 38));
    }
    case 36:
    case 38:
    case 39: {  // generic region
      if (n < 18) return true;
      const uint8_t flags = d[17];
      if (flags & 1) return true;  // MMR: an end code may end it early (the rest is white)
      const size_t at = 18 + (((flags >> 1) & 3) == 0 ? 8 : 2);
      if (n < at) return true;
      const uint32_t rows = std::min(U32(d + 4), piece.Rows);
      const uint64_t limit = MaxDecisions(n - at);
      // With typical prediction a row may cost one decision; without it,
      // every pixel is one.
      return flags & 8 ? rows <= limit : ProductAtMost(U32(d), rows, limit);
    }
    case 40:
    case 42:
    case 43: {  // refinement region
      if (n < 18) return true;
      const uint8_t flags = d[17];
      const size_t at = 18 + (flags & 1 ? 0 : 4);
      if (n < at) return true;
      const uint64_t limit = MaxDecisions(n - at);
      // With typical prediction a row may cost one decision, and its
      // predicted pixels none, up to a bound of their own.
      if (flags & 2)
        return U32(d + 4) <= limit &&
               ProductAtMost(U32(d), U32(d + 4), kFreePredictedPixels + limit);
      return ProductAtMost(U32(d), U32(d + 4), limit);
    }
    default:
      return true;
  }
}

namespace {

// The region segments and their region information (width, height, x, y,
// flags: 17 bytes at the start of the data).
bool IsRegion(uint8_t type) {
  switch (type) {
    case 4:
    case 6:
    case 7:  // text
    case 20:
    case 22:
    case 23:  // halftone
    case 36:
    case 38:
    case 39:  // generic
    case 40:
    case 42:
    case 43:  // refinement
      return true;
    default:
      return false;
  }
}

// The region's height: for an immediate generic region of unknown length,
// the row count that ends it.
uint32_t RegionHeight(const uint8_t* d, const TJbig2Piece& piece) {
  const uint32_t height = U32(d + 4);
  return piece.Type == 38 || piece.Type == 39 ? std::min(height, piece.Rows) : height;
}

constexpr uint64_t kPagesOfRegions = 4;

}  // namespace

bool Jbig2SizesWithin(const uint8_t* stream, const TJbig2Piece& piece, uint32_t max_side) {
  if (!piece.Segment) return true;
  const uint8_t* d = stream + piece.DataOffset;
  const size_t n = piece.DataLength;
  if (IsRegion(piece.Type))
    return n < 17 || (U32(d) <= max_side && RegionHeight(d, piece) <= max_side);
  switch (piece.Type) {
    case 48: {  // page information (a height of all ones: unknown, grown by stripes)
      if (n < 8) return true;
      const uint32_t height = U32(d + 4);
      return U32(d) <= max_side && (height == UINT32_MAX || height <= max_side);
    }
    case 50:  // end of stripe: the last row of the stripe
      return n < 4 || U32(d) < max_side;
    default:
      return true;
  }
}

uint64_t TJbig2DeclaredImages::Add(const uint8_t* stream, const TJbig2Piece& piece) {
  if (!piece.Segment) return 0;
  const uint8_t* d = stream + piece.DataOffset;
  const size_t n = piece.DataLength;
  if (piece.Type == 48 && n >= 19 && page_stride_ == 0) {
    // An open height starts with one stripe (the largest a stripe may be).
    const uint32_t height = U32(d + 4);
    open_height_ = height == UINT32_MAX;
    page_stride_ = (uint64_t{U32(d)} + 7) / 8;
    page_width_ = U32(d);
    page_height_ = height;
    page_rows_ = open_height_ ? U16(d + 17) & 0x7FFF : height;
    return page_stride_ * page_rows_;
  }
  if (piece.Type == 50 && n >= 4 && open_height_) {
    const uint64_t rows = uint64_t{U32(d)} + 1;
    if (rows <= page_rows_) return 0;
    const uint64_t grown = (rows - page_rows_) * page_stride_;
    page_rows_ = rows;
    return grown;
  }
  if (IsRegion(piece.Type) && n >= 17 && page_stride_ > 0) {
    const uint64_t page =
        page_stride_ * (open_height_ ? std::max<uint64_t>(page_rows_, 1) : page_rows_);
    const uint64_t region = (uint64_t{U32(d)} + 7) / 8 * RegionHeight(d, piece);
    const uint64_t room = kPagesOfRegions * page - std::min(regions_, kPagesOfRegions * page);
    const uint64_t bytes = std::min(2 * std::min(region, page), room);
    regions_ += bytes;
    return bytes;
  }
  return 0;
}

uint64_t Jbig2HuffmanTableBytes(const uint8_t* stream, const TJbig2Piece& piece) {
  if (!piece.Segment) return 0;
  const uint8_t* d = stream + piece.DataOffset;
  const size_t n = piece.DataLength;
  bool huffman = false;
  switch (piece.Type) {
    case 0:  // symbol dictionary
      huffman = n >= 2 && (U16(d) & 1);
      break;
    case 4:
    case 6:
    case 7:  // text region
      huffman = n >= 19 && (U16(d + 17) & 1);
      break;
    default:
      break;
  }
  return huffman ? uint64_t{8} * (uint64_t{1} << 16) * 16 : 0;
}

bool Jbig2HuffmanRefinement(const uint8_t* stream, const TJbig2Piece& piece) {
  if (!piece.Segment) return false;
  const uint8_t* d = stream + piece.DataOffset;
  const size_t n = piece.DataLength;
  switch (piece.Type) {
    case 0:  // symbol dictionary: Huffman (bit 0), refinement and aggregation (bit 1)
      return n >= 2 && (U16(d) & 3) == 3;
    case 4:
    case 6:
    case 7:  // text region: Huffman (bit 0), refinement (bit 1)
      return n >= 19 && (U16(d + 17) & 3) == 3;
    default:
      return false;
  }
}

bool Jbig2RegionOffThePage(const uint8_t* stream, const TJbig2Piece& piece, uint32_t page_width,
                           uint32_t page_height) {
  switch (piece.Type) {
    case 6:
    case 7:
    case 22:
    case 23:
    case 38:
    case 39:
    case 42:
    case 43:
      break;
    default:
      return false;
  }
  if (!piece.Segment || piece.DataLength < 17 || piece.DataOffset <= piece.Offset ||
      page_width == 0)
    return false;
  const uint8_t* d = stream + piece.DataOffset;
  return U32(d + 8) >= page_width || (page_height != UINT32_MAX && U32(d + 12) >= page_height);
}

std::vector<uint8_t> Jbig2SegmentAs(const uint8_t* stream, const TJbig2Piece& piece, uint8_t type,
                                    const std::vector<uint8_t>& data) {
  TSegmentHeader header;
  const uint8_t* p = stream + piece.Offset;
  if (!piece.Segment || piece.DataOffset <= piece.Offset ||
      !ReadSegmentHeader(p, piece.DataOffset - piece.Offset, header) || data.size() >= UINT32_MAX)
    return {};
  std::vector<uint8_t> out(p, p + 4);  // the number
  out.push_back(static_cast<uint8_t>((p[4] & 0x40) | (type & 63)));
  out.push_back(0);  // no referred-to segments
  out.insert(out.end(), p + header.PageAt, p + header.PageAt + header.PageSize);
  const uint32_t length = static_cast<uint32_t>(data.size());
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(length >> shift));
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

bool Jbig2RegionOf(const uint8_t* stream, const TJbig2Piece& piece, TJbig2Region& region) {
  if (!piece.Segment || !IsRegion(piece.Type) || piece.DataLength < 17 ||
      piece.DataOffset <= piece.Offset)
    return false;
  TSegmentHeader header;
  const uint8_t* p = stream + piece.Offset;
  if (!ReadSegmentHeader(p, piece.DataOffset - piece.Offset, header) ||
      header.Size != piece.DataOffset - piece.Offset)
    return false;
  region.Number = header.Number;
  region.Referred.clear();
  for (uint64_t k = 0; k < header.Referred; ++k) {
    const uint8_t* at = p + header.ReferredAt + k * header.ReferredNumber;
    region.Referred.push_back(header.ReferredNumber == 1   ? at[0]
                              : header.ReferredNumber == 2 ? U16(at)
                                                           : U32(at));
  }
  const uint8_t* d = stream + piece.DataOffset;
  region.Width = U32(d);
  region.Height = U32(d + 4);
  region.X = U32(d + 8);
  region.Y = U32(d + 12);
  region.Flags = d[16];
  return true;
}

std::vector<uint8_t> Jbig2SegmentRetyped(const uint8_t* stream, const TJbig2Piece& piece,
                                         uint8_t type, const std::vector<uint8_t>& data) {
  if (!piece.Segment || piece.DataOffset <= piece.Offset ||
      piece.LengthAt + 4 != piece.DataOffset || data.size() >= UINT32_MAX)
    return {};
  std::vector<uint8_t> out(stream + piece.Offset, stream + piece.DataOffset);
  out[4] = static_cast<uint8_t>((out[4] & 0xC0) | (type & 63));
  const uint32_t length = static_cast<uint32_t>(data.size());
  for (int k = 0; k < 4; ++k)
    out[out.size() - 4 + size_t(k)] = static_cast<uint8_t>(length >> (24 - 8 * k));
  out.insert(out.end(), data.begin(), data.end());
  return out;
}
