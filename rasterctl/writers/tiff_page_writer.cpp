#include "rasterctl/writers/tiff_page_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <utility>

#include "rasterctl/codecs/ccitt.h"
#include "rasterctl/codecs/packbits.h"
#include "rasterctl/codecs/tiff_lzw.h"
#include "rasterctl/core/file_names.h"
#include "rasterctl/core/huge_pages.h"
#include "rasterctl/core/raster_status.h"
#include "rasterctl/core/raster_types.h"
#include "rasterctl/core/temp_files.h"
#include "rasterctl/pixels/row_conversions.h"
#include "rasterctl/writers/save_outputs.h"

int32_t TiffSaveCompression(int32_t requested, int32_t bit_count, bool grey8) {
  switch (requested) {
    case kCompNone:
    case kCompLzw:
    case kCompPackBits:
      return requested;
    case kCompHuffman:
    case kCompG4:
      return bit_count > 1 ? kCompPackBits : requested;
    case kSavePackBits16:
      return bit_count == 8 && grey8 ? requested : kCompPackBits;
    case kSaveLzw16:
    case kSaveLzw4:
      return bit_count == 8 && grey8 ? requested : kCompLzw;
    default:
      return 0;
  }
}

int32_t TiffCompressionTag(int32_t compression) {
  switch (compression) {
    case kSavePackBits16:
      return kCompPackBits;
    case kSaveLzw16:
    case kSaveLzw4:
      return kCompLzw;
    default:
      return compression;
  }
}

void TiffHeaderBytes(uint8_t header[8], bool big_endian) {
  if (big_endian) {
    const uint8_t mm[8] = {'M', 'M', 0, 42, 0, 0, 0, 8};
    std::memcpy(header, mm, 8);
  } else {
    const uint8_t ii[8] = {'I', 'I', 42, 0, 8, 0, 0, 0};
    std::memcpy(header, ii, 8);
  }
}

std::string TiffBackupName(const std::string& file_name) {
  const std::string ext = ExtractFileExt(file_name);
  // A dot inside a folder name is no extension.
  const bool real_ext = !ext.empty() && ext.find('/') == std::string::npos;
  return (real_ext ? file_name.substr(0, file_name.size() - ext.size()) : file_name) + ".~ti";
}

namespace {

// Memory for bytes that are written once and soon go out to the file (coded
// strips, blocks of rows). A block of a megabyte or more is mapped on whole
// huge pages where the system gives them, so that the first write into it
// costs one page fault per 2 MB instead of one per 4 KB (on a virtual
// machine a fault of a small page costs more than coding its bytes);
// where the system has none, only the small pages written are taken. A
// smaller block comes from the heap, so that a small page does not hold a
// huge one.
class TLargeBlock {
 public:
  static constexpr size_t kHugePage = kHugePageBytes;
  static constexpr size_t kMappedFrom = size_t{1} << 20;

  TLargeBlock() = default;
  ~TLargeBlock() { Release(); }
  TLargeBlock(TLargeBlock&& other) noexcept { *this = std::move(other); }
  TLargeBlock& operator=(TLargeBlock&& other) noexcept {
    if (this != &other) {
      Release();
      data_ = std::exchange(other.data_, nullptr);
      size_ = std::exchange(other.size_, 0);
      mapped_ = std::exchange(other.mapped_, false);
    }
    return *this;
  }

  // At least `bytes` (a mapped block rounded up to whole huge pages);
  // false when no memory can be had.
  bool Allocate(size_t bytes) {
    Release();
    bytes = std::max<size_t>(bytes, 1);
    if (bytes >= kMappedFrom && bytes <= SIZE_MAX - 2 * kHugePage) {
      const size_t size = (bytes + kHugePage - 1) / kHugePage * kHugePage;
      data_ = MapOnHugePages(size);
      if (data_) {
        mapped_ = true;
        size_ = size;
        return true;
      }
    }
    data_ = new (std::nothrow) uint8_t[bytes];
    if (!data_) return false;
    size_ = bytes;
    return true;
  }
  uint8_t* Data() const { return data_; }
  size_t Size() const { return size_; }

 private:
  void Release() {
    if (mapped_)
      UnmapHugePages(data_, size_);
    else
      delete[] data_;
    data_ = nullptr;
    size_ = 0;
    mapped_ = false;
  }

  uint8_t* data_ = nullptr;
  size_t size_ = 0;
  bool mapped_ = false;
};

// Coded strips collect here until the directory before them can be written:
// in memory blocks up to a limit, then in a temporary file, so
// that a page far larger than memory is still written row by row. The
// coders write straight into the blocks (Reserve, then Commit), and blocks
// are never moved, so no coded byte is copied before it goes out.
class TStripSpool {
 public:
  static constexpr size_t kFirstBlock = size_t{256} << 10;
  static constexpr size_t kLaterBlocks = TLargeBlock::kHugePage;

  explicit TStripSpool(uint64_t memory_limit) : memory_limit_(memory_limit) {}

  ~TStripSpool() {
    if (fd_ >= 0) close(fd_);
    if (!file_name_.empty()) unlink(file_name_.c_str());
  }

  uint64_t Size() const { return size_; }

  // Room for up to `count` bytes at the end; null when it cannot be had.
  uint8_t* Reserve(size_t count) {
    if (fd_ < 0 && size_ + count > memory_limit_ && !Spill()) return nullptr;
    if (fd_ >= 0) {
      if (scratch_.size() < count) scratch_.resize(count);
      return scratch_.data();
    }
    if (blocks_.empty() || blocks_.back().Memory.Size() - blocks_.back().Used < count) {
      // A small page stays in the first block of the heap; a large one goes
      // on in huge pages.
      TBlock block;
      if (!block.Memory.Allocate(std::max(count, blocks_.empty() ? kFirstBlock : kLaterBlocks)))
        return nullptr;
      blocks_.push_back(std::move(block));
    }
    return blocks_.back().Memory.Data() + blocks_.back().Used;
  }
  // The first `count` bytes of the last Reserve belong to the spool now.
  bool Commit(size_t count) {
    if (fd_ >= 0 && !WriteAllToFile(fd_, scratch_.data(), count)) return false;
    if (fd_ < 0) blocks_.back().Used += count;
    size_ += count;
    return true;
  }
  bool CopyTo(TSaveOutput& out) {
    if (fd_ < 0) {
      for (const TBlock& b : blocks_)
        if (b.Used && !out.Write(b.Memory.Data(), b.Used)) return false;
      return true;
    }
    if (lseek(fd_, 0, SEEK_SET) != 0) return false;
    TLargeBlock buf;
    if (!buf.Allocate(kLaterBlocks)) return false;
    uint64_t left = size_;
    while (left > 0) {
      const size_t want = static_cast<size_t>(std::min<uint64_t>(left, buf.Size()));
      const ssize_t n = read(fd_, buf.Data(), want);
      if (n <= 0) return false;
      if (!out.Write(buf.Data(), static_cast<size_t>(n))) return false;
      left -= static_cast<uint64_t>(n);
    }
    return true;
  }

 private:
  struct TBlock {
    TLargeBlock Memory;
    size_t Used = 0;
  };

  bool Spill() {
    if (!TempFileName(file_name_)) return false;
    fd_ = open(file_name_.c_str(), O_RDWR | O_TRUNC | O_CLOEXEC);
    if (fd_ < 0) return false;
    for (const TBlock& b : blocks_)
      if (!WriteAllToFile(fd_, b.Memory.Data(), b.Used)) return false;
    blocks_.clear();
    return true;
  }

  uint64_t memory_limit_;
  std::vector<TBlock> blocks_;
  std::vector<uint8_t> scratch_;
  uint64_t size_ = 0;
  int fd_ = -1;
  std::string file_name_;
};

// Directory bytes in the file's byte order.
class TTiffBytes {
 public:
  explicit TTiffBytes(bool big_endian) : big_endian_(big_endian) {}
  std::vector<uint8_t> Bytes;

  void U16(uint32_t v) {
    const uint8_t lo = static_cast<uint8_t>(v), hi = static_cast<uint8_t>(v >> 8);
    if (big_endian_) {
      Bytes.push_back(hi);
      Bytes.push_back(lo);
    } else {
      Bytes.push_back(lo);
      Bytes.push_back(hi);
    }
  }
  void U32(uint32_t v) {
    if (big_endian_) {
      U16(v >> 16);
      U16(v & 0xFFFF);
    } else {
      U16(v & 0xFFFF);
      U16(v >> 16);
    }
  }
  void F64(double d) {
    uint64_t v;
    std::memcpy(&v, &d, 8);
    if (big_endian_) {
      U32(static_cast<uint32_t>(v >> 32));
      U32(static_cast<uint32_t>(v));
    } else {
      U32(static_cast<uint32_t>(v));
      U32(static_cast<uint32_t>(v >> 32));
    }
  }
  // A directory entry; a SHORT value is left-justified in the value field.
  void Entry(uint16_t tag, uint16_t type, uint32_t count, uint32_t value) {
    U16(tag);
    U16(type);
    U32(count);
    if (type == 3 && count == 1) {
      U16(value);
      U16(0);
    } else {
      U32(value);
    }
  }

 private:
  bool big_endian_;
};

enum : uint16_t { kShort = 3, kLong = 4, kRational = 5, kDouble = 12 };

// The rows of an uncompressed page, gathered into one reused block of
// kPlainBlockBytes (at least one row) and written block by block: few
// writes, and a block small enough that its pages are soon taken.
int WritePlainRows(const TTiffPageFormat& f, TSaveRowSource& rows, TSaveOutput& out,
                   size_t row_bytes) {
  const size_t rows_per_block =
      std::max<size_t>(1, kPlainBlockBytes / std::max<size_t>(row_bytes, 1));
  TLargeBlock block;
  if (!block.Allocate(row_bytes * std::min(rows_per_block, static_cast<size_t>(f.Height))))
    return kRasterSaveFailed;
  size_t used = 0;
  for (int32_t y = 0; y < f.Height; ++y) {
    const uint8_t* row = rows.Row(y);
    if (!row) return kRasterSaveFailed;
    uint8_t* at = block.Data() + used;
    if (f.BitCount == 24)
      SwapRedBlue(at, row, f.Width);
    else
      std::memcpy(at, row, row_bytes);
    used += row_bytes;
    if (used + row_bytes > block.Size()) {
      if (!out.Write(block.Data(), used)) return kRasterDiskFull;
      used = 0;
    }
  }
  if (used && !out.Write(block.Data(), used)) return kRasterDiskFull;
  return 1;
}

}  // namespace

int WriteTiffPage(const TTiffPageFormat& f, TSaveRowSource& rows, TSaveOutput& out,
                  int64_t position, bool big_endian, int64_t* link_pos) {
  const int32_t comp = TiffSaveCompression(f.Compression, f.BitCount, f.Grey8);
  if (comp == 0 || f.Width <= 0 || f.Height <= 0 || position < 0) return kRasterSaveFailed;
  if (f.BitCount != 1 && f.BitCount != 8 && f.BitCount != 24) return kRasterSaveFailed;
  const bool palette = f.BitCount == 8 && !f.Grey8;
  if (palette && !f.Palette) return kRasterSaveFailed;
  const bool nibbles = comp == kSavePackBits16 || comp == kSaveLzw16 || comp == kSaveLzw4;
  const int32_t w = f.Width, h = f.Height;
  // Bytes of one stored row, without padding.
  const size_t in_bytes = static_cast<size_t>((int64_t{w} * f.BitCount + 7) / 8);
  const size_t row_bytes = nibbles ? static_cast<size_t>((int64_t{w} + 1) / 2) : in_bytes;

  int32_t rows_per_strip;
  if (comp == kCompG4)
    rows_per_strip = h;
  else if (comp == kCompLzw || comp == kSaveLzw16 || comp == kSaveLzw4)
    rows_per_strip = std::min(std::max(f.LzwRowsPerStrip, 1), h);
  else
    rows_per_strip = std::min(512, h);
  const int32_t strips = (h + rows_per_strip - 1) / rows_per_strip;

  // --- code the strips ---
  TStripSpool spool(f.StripMemoryLimit);
  std::vector<uint32_t> counts(static_cast<size_t>(strips));
  const bool lzw = comp == kCompLzw || comp == kSaveLzw16 || comp == kSaveLzw4;
  // Room one coded row needs.
  size_t row_bound = row_bytes;
  if (comp == kCompG4 || comp == kCompHuffman) row_bound = CCITTMaxRowBytes(w) + 16;
  if (comp == kCompPackBits || comp == kSavePackBits16) row_bound = PackBitsBound(row_bytes) + 16;
  std::vector<uint8_t> row24;  // 24-bit row turned into red, green, blue
  if (f.BitCount == 24 && comp != kCompNone && !lzw) row24.resize(in_bytes);
  // G4: keeps each row's changes as the reference of the next row.
  TCCITTG4RowEncoder g4(comp == kCompG4 ? w : 0);
  // LZW: the strip's rows before coding, and the coder, whose table serves
  // every strip.
  TLargeBlock strip_raw;
  if (lzw && !strip_raw.Allocate(row_bytes * static_cast<size_t>(rows_per_strip)))
    return kRasterSaveFailed;
  std::optional<TLzwEncoder> lzw_encoder;
  if (lzw) lzw_encoder.emplace();
  std::vector<uint8_t> nibble_work(nibbles ? row_bytes + 4 : 0);

  // Uncompressed strips are the rows as they are (24-bit turned into red,
  // green, blue): their lengths are known before a row is read, so the rows
  // go out after the directory in large writes, never through the spool.
  const bool plain = comp == kCompNone;
  for (int32_t s = 0; plain && s < strips; ++s) {
    const uint64_t count = uint64_t{row_bytes} *
                           static_cast<uint64_t>(std::min(rows_per_strip, h - s * rows_per_strip));
    if (count > 0xFFFFFFFFu) return kRasterSaveFailed;
    counts[static_cast<size_t>(s)] = static_cast<uint32_t>(count);
  }
  const uint64_t plain_bytes = uint64_t{row_bytes} * static_cast<uint64_t>(h);

  for (int32_t s = 0; !plain && s < strips; ++s) {
    const int32_t first = s * rows_per_strip;
    const int32_t n = std::min(rows_per_strip, h - first);
    const uint64_t start = spool.Size();
    // G4: a white reference row and an empty bit buffer at each strip.
    int bit_pos = 0;
    uint8_t partial = 0;
    g4.Restart();
    for (int32_t k = 0; k < n; ++k) {
      const uint8_t* row = rows.Row(first + k);
      if (!row) return kRasterSaveFailed;
      if (lzw) {
        uint8_t* target = strip_raw.Data() + row_bytes * static_cast<size_t>(k);
        if (comp == kSaveLzw16)
          BytesToNibbles(target, row, w);
        else if (comp == kSaveLzw4)
          BytesToNibblesQuantized(target, row, w, 4);
        else if (f.BitCount == 24)
          SwapRedBlue(target, row, w);
        else
          std::memcpy(target, row, row_bytes);
        continue;
      }
      uint8_t* at = spool.Reserve(row_bound);
      if (!at) return kRasterDiskFull;
      size_t coded = row_bytes;
      if (comp == kCompNone) {
        if (f.BitCount == 24)
          SwapRedBlue(at, row, w);
        else
          std::memcpy(at, row, row_bytes);
      } else {
        if (f.BitCount == 24) {
          SwapRedBlue(row24.data(), row, w);
          row = row24.data();
        }
        switch (comp) {
          case kCompPackBits:
            coded = static_cast<size_t>(PackBitsEncode(at, row, static_cast<int32_t>(row_bytes)));
            break;
          case kSavePackBits16:
            coded = static_cast<size_t>(PackBitsNibbleEncode(at, nibble_work.data(), row, w));
            break;
          case kCompHuffman:
            coded = static_cast<size_t>(CCITTEncodeRowMH(row, at, w));
            break;
          default: {  // G4: whole bytes go out, the partial last byte starts the next row
            at[0] = partial;
            coded = static_cast<size_t>(g4.EncodeRow(row, at, bit_pos));
            partial = at[coded];
            break;
          }
        }
      }
      if (!spool.Commit(coded)) return kRasterDiskFull;
    }
    if (comp == kCompG4) {
      uint8_t* at = spool.Reserve(16);
      if (!at) return kRasterDiskFull;
      at[0] = partial;
      if (!spool.Commit(static_cast<size_t>(CCITTWriteEOFB(at, bit_pos)))) return kRasterDiskFull;
    } else if (lzw) {
      const size_t raw = row_bytes * static_cast<size_t>(n);
      const size_t bound = LzwEncodeBound(raw);
      uint8_t* at = spool.Reserve(bound);
      if (!at) return kRasterDiskFull;
      const int64_t coded = lzw_encoder->Encode(at, bound, strip_raw.Data(), raw);
      if (coded < 0) return kRasterSaveFailed;
      if (!spool.Commit(static_cast<size_t>(coded))) return kRasterDiskFull;
    }
    const uint64_t count = spool.Size() - start;
    if (count > 0xFFFFFFFFu) return kRasterSaveFailed;
    counts[static_cast<size_t>(s)] = static_cast<uint32_t>(count);
  }

  // --- lay out the page ---
  const uint32_t entries = 12 + (palette ? 1 : 0) + (f.GeoMatrix ? 1 : 0);
  const uint64_t p = static_cast<uint64_t>(position);
  const uint64_t link = p + 2 + 12 * uint64_t{entries};
  const uint64_t x_res = link + 4, y_res = x_res + 8;
  const uint64_t lists = y_res + 8;
  const uint64_t offsets_list = lists;
  const uint64_t counts_list = lists + 4 * uint64_t(strips);
  const uint64_t data = strips > 1 ? counts_list + 4 * uint64_t(strips) : lists;
  uint64_t end = data + (plain ? plain_bytes : spool.Size());
  const uint64_t bps_pos = end;
  if (f.BitCount == 24) end += 6;
  const uint64_t map_pos = end;
  if (palette) end += 768 * 2;
  const uint64_t matrix_pos = end;
  if (f.GeoMatrix) end += 17 * 8;
  if (end > 0xFFFFFFFFu) return kRasterSaveFailed;
  auto u32 = [](uint64_t v) { return static_cast<uint32_t>(v); };

  int photometric;
  if (f.BitCount == 1)
    photometric = comp == kCompHuffman || comp == kCompG4 ? 0 : 1;
  else if (f.BitCount == 8)
    photometric = palette ? 3 : 1;
  else
    photometric = 2;
  const uint32_t bits = nibbles ? 4 : f.BitCount == 24 ? 8 : static_cast<uint32_t>(f.BitCount);
  // A raster without resolution has square pixels of no size: 1/1 with
  // the unit "none" (a resolution of 0/1 is no number).
  const uint32_t dpi = static_cast<uint32_t>(std::max(f.Dpi, 0));
  const uint32_t resolution = dpi > 0 ? dpi : 1;

  TTiffBytes head(big_endian);
  head.Bytes.reserve(static_cast<size_t>(data - p));
  head.U16(entries);
  head.Entry(256, kLong, 1, static_cast<uint32_t>(w));
  head.Entry(257, kLong, 1, static_cast<uint32_t>(h));
  if (f.BitCount == 24)
    head.Entry(258, kShort, 3, u32(bps_pos));
  else
    head.Entry(258, kShort, 1, bits);
  head.Entry(259, kShort, 1, static_cast<uint32_t>(TiffCompressionTag(comp)));
  head.Entry(262, kShort, 1, static_cast<uint32_t>(photometric));
  head.Entry(273, kLong, static_cast<uint32_t>(strips), u32(strips > 1 ? offsets_list : data));
  head.Entry(277, kShort, 1, f.BitCount == 24 ? 3 : 1);
  head.Entry(278, kLong, 1, static_cast<uint32_t>(rows_per_strip));
  head.Entry(279, kLong, static_cast<uint32_t>(strips), strips > 1 ? u32(counts_list) : counts[0]);
  head.Entry(282, kRational, 1, u32(x_res));
  head.Entry(283, kRational, 1, u32(y_res));
  head.Entry(296, kShort, 1, dpi > 0 ? 2 : 1);
  if (palette) head.Entry(320, kShort, 768, u32(map_pos));
  if (f.GeoMatrix) head.Entry(33920, kDouble, 17, u32(matrix_pos));
  head.U32(0);
  head.U32(resolution);
  head.U32(1);
  head.U32(resolution);
  head.U32(1);
  if (strips > 1) {
    uint64_t offset = data;
    for (uint32_t c : counts) {
      head.U32(u32(offset));
      offset += c;
    }
    for (uint32_t c : counts) head.U32(c);
  }

  TTiffBytes tail(big_endian);
  if (f.BitCount == 24) {
    for (int i = 0; i < 3; ++i) tail.U16(8);
  }
  if (palette) {
    // 16-bit levels as libtiff's tools write them: 255 is 65535.
    for (int i = 0; i < 256; ++i) tail.U16(uint32_t{f.Palette[i].rgbRed} * 257);
    for (int i = 0; i < 256; ++i) tail.U16(uint32_t{f.Palette[i].rgbGreen} * 257);
    for (int i = 0; i < 256; ++i) tail.U16(uint32_t{f.Palette[i].rgbBlue} * 257);
  }
  if (f.GeoMatrix) {
    for (int i = 0; i < 17; ++i) tail.F64(f.GeoMatrix[i]);
  }

  if (!out.Write(head.Bytes.data(), head.Bytes.size())) return kRasterDiskFull;
  if (plain) {
    const int result = WritePlainRows(f, rows, out, row_bytes);
    if (result != 1) return result;
  } else if (!spool.CopyTo(out)) {
    return kRasterDiskFull;
  }
  if (!tail.Bytes.empty() && !out.Write(tail.Bytes.data(), tail.Bytes.size()))
    return kRasterDiskFull;
  if (link_pos) *link_pos = static_cast<int64_t>(link);
  return 1;
}
