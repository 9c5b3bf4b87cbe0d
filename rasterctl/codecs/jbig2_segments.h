// The segments of a JBIG2 stream as the JBIG2 binding feeds them to
// jbig2dec: TJbig2Piece, one piece of the stream (the file header, a segment
// header, a segment's data, or both together), SplitJbig2Stream, which cuts
// a stream into them where jbig2dec takes its segments, and the checks of a
// segment before jbig2dec decodes it: Jbig2SegmentFitsItsData (the work a
// segment declares against the coded bytes it brings), Jbig2SizesWithin
// (the sizes of the page and of the regions it sets up) and
// TJbig2DeclaredImages (the image bytes the segments declare, which the
// binding's work budget allows); and what the binding needs to decode
// refinements aside (Jbig2RegionOf, Jbig2SegmentRetyped, Jbig2SegmentAs).
//
// The pieces cover the stream in order; feeding them one after the other is
// the same to jbig2dec as feeding the stream whole, but lets the caller look
// at every segment before jbig2dec decodes it and stop between two.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct TJbig2Piece {
  size_t Offset = 0;  // of the piece in the stream
  size_t Length = 0;
  // The segment whose data the piece carries (Segment false: a file header,
  // a segment header of a random-access file, or bytes that do not form a
  // whole segment, which jbig2dec never decodes).
  bool Segment = false;
  uint8_t Type = 0;            // segment type (flags & 63)
  size_t DataOffset = 0;       // of the segment's data in the stream
  size_t DataLength = 0;       // its bytes in the stream
  uint32_t Rows = UINT32_MAX;  // the row count that ends a generic region of unknown length
  bool UnknownLength = false;  // the data runs to the end of the stream (jbig2dec reads it
                               // when the page is completed)
  bool Cut = false;            // a segment header whose data the stream cuts short (never decoded)
  size_t LengthAt = 0;         // of the data length in the segment's header (Segment pieces)
};

// The stream with each of the segments of the pieces named (by index) given
// the bytes `padding` after its data, its data length grown by as many.
// Segments whose length is unknown are left as they are.
std::vector<uint8_t> Jbig2StreamWithPaddedSegments(const uint8_t* data, size_t length,
                                                   const std::vector<TJbig2Piece>& pieces,
                                                   const std::vector<size_t>& padded,
                                                   const std::vector<uint8_t>& padding);

// The stream cut into pieces. embedded: a PDF's stream (segments without a
// file header, unless it starts with one); otherwise a JBIG2 file, whose
// header says whether the segment headers come one by one with their data
// (sequential) or all first (random access).
std::vector<TJbig2Piece> SplitJbig2Stream(const uint8_t* data, size_t length, bool embedded);

// False when the segment declares more work than its coded data can carry:
// more symbol instances (text regions), new symbols (symbol dictionaries) or
// region pixels or rows (generic, refinement and halftone regions, pattern
// dictionaries) than the arithmetic coder or the Huffman codes can give from
// that many bytes. A good stream always fits; what does not is damaged.
bool Jbig2SegmentFitsItsData(const uint8_t* stream, const TJbig2Piece& piece);

// False when the segment makes the page or a region wider or taller than
// max_side pixels: page information with such a width or (known) height,
// an end of stripe past that row, or a generic, refinement, text or
// halftone region of such a size. jbig2dec allocates and clears the page or
// the region's image when it meets the segment, whatever follows.
bool Jbig2SizesWithin(const uint8_t* stream, const TJbig2Piece& piece, uint32_t max_side);

// The bytes of the images that the segments of one stream declare, as
// jbig2dec allocates them: the page (page information, grown by ends of
// stripes) and each region's image, which lands on the page. A region
// counts up to the page's size at most, twice over (its image, and the copy
// of the page a refinement refines or the rows a striped page grows by),
// and all regions together up to four pages: a region beyond the page is
// cut off, and without a page it is drawn nowhere.
class TJbig2DeclaredImages {
 public:
  // The bytes the segment adds (0 for segments that declare no image).
  uint64_t Add(const uint8_t* stream, const TJbig2Piece& piece);
  // The bytes of the page as declared so far (0 before page information).
  uint64_t PageBytes() const { return page_stride_ * page_rows_; }
  // The page's width and height in pixels (0 before page information; a
  // height of UINT32_MAX is open: it grows with the stripes).
  uint32_t PageWidth() const { return page_width_; }
  uint32_t PageHeight() const { return page_height_; }

 private:
  uint64_t page_stride_ = 0;  // bytes of a page row; 0 before page information
  uint32_t page_width_ = 0;
  uint32_t page_height_ = 0;
  uint64_t page_rows_ = 0;    // rows allocated so far
  bool open_height_ = false;  // the height grows with the stripes
  uint64_t regions_ = 0;      // region bytes allowed so far
};

// The bytes jbig2dec allocates for the decoding tables of a Huffman-coded
// text region or symbol dictionary: up to eight tables of 2^16 entries of
// 16 bytes (the standard's and the stream's own tables alike); 0 for other
// segments. A stream of a few hundred bytes may need them all.
uint64_t Jbig2HuffmanTableBytes(const uint8_t* stream, const TJbig2Piece& piece);

// A symbol dictionary in Huffman code with refinement and aggregation, or
// a text region in Huffman code with refinement: jbig2dec 0.19 decodes the
// pixels of each refinement in them from the start of the segment's data,
// not from the bytes after the refinement's size, so that a refined symbol
// comes out other than coded.
bool Jbig2HuffmanRefinement(const uint8_t* stream, const TJbig2Piece& piece);

// An immediate region (generic, refinement, text or halftone, its header
// and data in one piece) that lies wholly beside or below a page of that
// width and height (UINT32_MAX: open, so that nothing lies below it): none
// of its pixels reaches the page, and as no segment refers to it, leaving it
// out changes nothing.
bool Jbig2RegionOffThePage(const uint8_t* stream, const TJbig2Piece& piece, uint32_t page_width,
                           uint32_t page_height);

// A region segment (of any region type) whose header and data come in one
// piece: its number, the segments it refers to and its region information.
struct TJbig2Region {
  uint32_t Number = 0;
  std::vector<uint32_t> Referred;
  uint32_t Width = 0, Height = 0, X = 0, Y = 0;
  uint8_t Flags = 0;
};
bool Jbig2RegionOf(const uint8_t* stream, const TJbig2Piece& piece, TJbig2Region& region);

// The segment of the piece with its header kept (number, referred-to
// segments, page association) but of another type and with the data;
// empty when the piece carries no whole segment.
std::vector<uint8_t> Jbig2SegmentRetyped(const uint8_t* stream, const TJbig2Piece& piece,
                                         uint8_t type, const std::vector<uint8_t>& data);

// The segment of the piece (its number and page association kept) made a
// segment of another type with the data and no referred-to segments; empty
// when the piece carries no whole segment.
std::vector<uint8_t> Jbig2SegmentAs(const uint8_t* stream, const TJbig2Piece& piece, uint8_t type,
                                    const std::vector<uint8_t>& data);
