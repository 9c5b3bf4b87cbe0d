// Raster saving: the TIFF page writer and its byte targets.
#include "rasterctl/raster/CRast_Save.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>

#include "platform/win/global_memory.h"
#include "platform/win/safe_file.h"
#include "rasterctl/raster/CRast.h"
#include "rasterctl/raster/CRast_Pending.h"
#include "rasterctl/raster/FInfo.h"
#include "rasterctl/raster/JPEGLib.h"
#include "rasterctl/raster/RA_CCITT.h"
#include "rasterctl/raster/RA_Compress.h"
#include "rasterctl/raster/RA_Context.h"
#include "rasterctl/raster/RA_Files.h"
#include "rasterctl/raster/RA_LZW.h"
#include "rasterctl/raster/RA_TiffDir.h"
#include "rasterctl/raster/RA_Types.h"
#include "rasterctl/raster/RA_Utils.h"
#include "rasterctl/raster/_Error.h"

TTiffSaveState& TiffSaveState(TRasterEngine& engine) {
  return engine.State<TTiffSaveState>();
}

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

// Coded strips collect here until the directory before them can be written:
// in memory blocks up to a limit, then in a temporary file, so
// that a page far larger than memory is still written row by row. The
// coders write straight into the blocks (Reserve, then Commit), and blocks
// are never moved, so no coded byte is copied before it goes out.
class TStripSpool {
 public:
  static constexpr size_t kBlockBytes = size_t{1} << 20;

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
    if (blocks_.empty() || blocks_.back().Capacity - blocks_.back().Used < count) {
      // Small pages stay in small blocks; large ones grow to kBlockBytes.
      TBlock block;
      const size_t step =
          std::min(kBlockBytes, size_t{64 << 10} << std::min<size_t>(blocks_.size(), 4));
      block.Capacity = std::max(step, count);
      block.Data.reset(new (std::nothrow) uint8_t[block.Capacity]);
      if (!block.Data) return nullptr;
      blocks_.push_back(std::move(block));
    }
    return blocks_.back().Data.get() + blocks_.back().Used;
  }
  // The first `count` bytes of the last Reserve belong to the spool now.
  bool Commit(size_t count) {
    if (fd_ >= 0 && !WriteAll(fd_, scratch_.data(), count)) return false;
    if (fd_ < 0) blocks_.back().Used += count;
    size_ += count;
    return true;
  }
  bool Append(const uint8_t* data, size_t count) {
    uint8_t* at = Reserve(count);
    if (!at) return false;
    std::memcpy(at, data, count);
    return Commit(count);
  }

  bool CopyTo(TSaveOutput& out) {
    if (fd_ < 0) {
      for (const TBlock& b : blocks_)
        if (b.Used && !out.Write(b.Data.get(), b.Used)) return false;
      return true;
    }
    if (lseek(fd_, 0, SEEK_SET) != 0) return false;
    std::vector<uint8_t> buf(kBlockBytes);
    uint64_t left = size_;
    while (left > 0) {
      const size_t want = static_cast<size_t>(std::min<uint64_t>(left, buf.size()));
      const ssize_t n = read(fd_, buf.data(), want);
      if (n <= 0) return false;
      if (!out.Write(buf.data(), static_cast<size_t>(n))) return false;
      left -= static_cast<uint64_t>(n);
    }
    return true;
  }

  static bool WriteAll(int fd, const uint8_t* data, size_t count) {
    while (count > 0) {
      const ssize_t n = write(fd, data, count);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      data += n;
      count -= static_cast<size_t>(n);
    }
    return true;
  }

 private:
  struct TBlock {
    std::unique_ptr<uint8_t[]> Data;
    size_t Capacity = 0;
    size_t Used = 0;
  };

  bool Spill() {
    if (!TempFileName(file_name_)) return false;
    fd_ = open(file_name_.c_str(), O_RDWR | O_TRUNC | O_CLOEXEC);
    if (fd_ < 0) return false;
    for (const TBlock& b : blocks_)
      if (!WriteAll(fd_, b.Data.get(), b.Used)) return false;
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

}  // namespace

int WriteTiffPage(TRasterEngine& engine, const TTiffPageFormat& f, TSaveRowSource& rows,
                  TSaveOutput& out, int64_t position, bool big_endian, int64_t* link_pos) {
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
  TStripSpool spool(TiffSaveState(engine).StripMemoryLimit);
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
  std::vector<uint8_t> strip_raw;  // LZW: the strip's rows before coding
  if (lzw) strip_raw.resize(row_bytes * static_cast<size_t>(rows_per_strip));
  std::vector<uint8_t> nibble_work(nibbles ? row_bytes + 4 : 0);

  for (int32_t s = 0; s < strips; ++s) {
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
        uint8_t* target = strip_raw.data() + row_bytes * static_cast<size_t>(k);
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
      const int64_t coded = LzwEncode(at, bound, strip_raw.data(), raw);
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
  uint64_t end = data + spool.Size();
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
  const uint32_t dpi = static_cast<uint32_t>(std::max(f.Dpi, 0));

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
  head.Entry(296, kShort, 1, 2);
  if (palette) head.Entry(320, kShort, 768, u32(map_pos));
  if (f.GeoMatrix) head.Entry(33920, kDouble, 17, u32(matrix_pos));
  head.U32(0);
  head.U32(dpi);
  head.U32(1);
  head.U32(dpi);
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
    for (int i = 0; i < 256; ++i) tail.U16(uint32_t{f.Palette[i].rgbRed} << 8);
    for (int i = 0; i < 256; ++i) tail.U16(uint32_t{f.Palette[i].rgbGreen} << 8);
    for (int i = 0; i < 256; ++i) tail.U16(uint32_t{f.Palette[i].rgbBlue} << 8);
  }
  if (f.GeoMatrix) {
    for (int i = 0; i < 17; ++i) tail.F64(f.GeoMatrix[i]);
  }

  if (!out.Write(head.Bytes.data(), head.Bytes.size())) return kRasterDiskFull;
  if (!spool.CopyTo(out)) return kRasterDiskFull;
  if (!tail.Bytes.empty() && !out.Write(tail.Bytes.data(), tail.Bytes.size()))
    return kRasterDiskFull;
  if (link_pos) *link_pos = static_cast<int64_t>(link);
  return 1;
}

// ===========================================================================
// TCRaster's saving members

namespace {

// New files: a temporary file beside the target, written through the
// write-behind buffer and renamed over the target when complete.
class TSafeFileOutput : public TSaveOutput {
 public:
  TSafeFileOutput(CSafeFileWriter& file, TWriteFileBuf& buffer) : file_(file), buffer_(buffer) {}
  bool Write(const void* data, size_t count) override {
    return buffer_.Write(file_, data, count) >= 0;
  }

 private:
  CSafeFileWriter& file_;
  TWriteFileBuf& buffer_;
};

// The end of an existing file (appending a page in place).
class TFileEndOutput : public TSaveOutput {
 public:
  static constexpr size_t kCapacity = size_t{1} << 20;
  explicit TFileEndOutput(int fd) : fd_(fd) { buffer_.reserve(kCapacity); }
  bool Write(const void* data, size_t count) override {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    if (buffer_.size() + count > kCapacity && !Flush()) return false;
    if (count >= kCapacity) return TStripSpool::WriteAll(fd_, p, count);
    buffer_.insert(buffer_.end(), p, p + count);
    return true;
  }
  bool Flush() {
    const bool ok = buffer_.empty() || TStripSpool::WriteAll(fd_, buffer_.data(), buffer_.size());
    buffer_.clear();
    return ok;
  }

 private:
  int fd_;
  std::vector<uint8_t> buffer_;
};

// Rows of a raster for the writers, with the progress steps (the writers
// ignore a stop request).
class TRasterRowSource : public TSaveRowSource {
 public:
  TRasterRowSource(TCRaster& raster, const TRasterProgress& progress)
      : raster_(raster), progress_(progress) {}
  const uint8_t* Row(int32_t y) override {
    const uint8_t* row = nullptr;
    if (raster_.GetBitCount() != 1 && y >= 0 && y < raster_.Count()) {
      const TCRow& r = *raster_.FRows[static_cast<size_t>(y)];
      if (r.Storage == kRowInMemory && r.Compression == kCompNone && r.Data &&
          r.Length >= raster_.GetRowBytes())
        row = r.Data.get();
    }
    if (!row) {
      // Two buffers by turns, so the previous row stays as it was.
      std::vector<uint8_t>& buffer = buffers_[y & 1];
      const size_t bytes = static_cast<size_t>(raster_.GetRowBytes());
      if (buffer.size() < bytes + 8) buffer.assign(bytes + 8, 0xFF);
      if (!raster_.LoadRowInto(y, buffer.data(), static_cast<int32_t>(bytes))) return nullptr;
      row = buffer.data();
    }
    if (progress_) progress_(y, raster_.GetHeight(), 1);
    return row;
  }

 private:
  TCRaster& raster_;
  TRasterProgress progress_;
  std::vector<uint8_t> buffers_[2];
};

bool FileExists(const std::string& name) {
  struct stat st;
  return stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string LowerAscii(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

bool RowsReady(const TCRaster& raster) {
  return raster.FStatus == 2 || raster.FStatus == 3;
}

bool KnownBitCount(int32_t bits) {
  return bits == 1 || bits == 8 || bits == 24;
}

void PutU16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void PutU32(uint8_t* p, uint32_t v) {
  PutU16(p, v & 0xFFFF);
  PutU16(p + 2, v >> 16);
}

// The 17 values of the transformation matrix tag for a georeference. The
// georeference belongs to the vector model, which is not part of the engine
// yet; until it is, no matrix is written.
bool GeoMatrixFor(const TGeoRef* geo_ref, double matrix[17]) {
  (void)geo_ref;
  (void)matrix;
  return false;
}

bool WriteU32At(int fd, int64_t position, uint32_t value, bool big_endian) {
  uint8_t b[4];
  if (big_endian) {
    b[0] = static_cast<uint8_t>(value >> 24);
    b[1] = static_cast<uint8_t>(value >> 16);
    b[2] = static_cast<uint8_t>(value >> 8);
    b[3] = static_cast<uint8_t>(value);
  } else {
    PutU32(b, value);
  }
  return pwrite(fd, b, 4, position) == 4;
}

// The link to the page that an append writes, patched only once the page
// is complete (engine state beside TTiffSaveState).
struct TTiffPendingLink {
  int64_t Position = 0;
};

}  // namespace

int32_t TCRaster::SaveAs(const std::string& FileName, int32_t Format, int32_t Compression,
                         const TRect* Rect, const TGeoRef* GeoRef,
                         const TRasterProgress& Progress) {
  if (FileName.empty()) return kRasterSaveFailed;
  // A status-3 raster reads its rows on demand; its own file stays alone.
  if (FStatus == 3 && LowerAscii(FileName) == LowerAscii(GetFileName())) return kRasterSaveFailed;
  if (!RowsReady(*this)) return kRasterSaveFailed;
  if (Format == 0xD8FF || Format == kSignatureJpeg) return WriteJpeg(FileName);
  if (Format != kSignatureBmp)
    return SaveAsByFormat(FileName, Format, Compression, Rect, GeoRef, Progress);

  // BMP: the rectangle's rows, bottom row first, through a region raster
  // that only lends its header and its row buffer.
  TRect rect = Rect ? *Rect : FBounds;
  NormalizeClampRect(rect, 0, 0, GetWidth() - 1, GetHeight() - 1);
  std::unique_ptr<TCRaster> region = CreateForRegion(*this, rect);
  if (region->FStatus != 2) return kRasterSaveFailed;
  const int32_t bits = region->GetBitCount();
  const int64_t palette_bytes = bits == 24 ? 0 : int64_t{4} << bits;
  const int64_t size = 14 + 40 + palette_bytes + region->GetImageBytes();
  if (size > int64_t{0xFFFFFFFF}) return kRasterSaveFailed;
  const int check = CheckTargetFile(FileName, size);
  if (check < 0) return check;
  CSafeFileWriter file;
  if (!file.Open(FileName)) return kRasterWriteProtected;
  TWriteFileBuf buffer(FileName);
  uint8_t head[14] = {'B', 'M'};
  PutU32(head + 2, static_cast<uint32_t>(size));
  PutU32(head + 10, static_cast<uint32_t>(14 + 40 + palette_bytes));
  BITMAPINFOHEADER info = region->FInfo->Header().Header;
  info.biSize = 40;
  info.biHeight = std::abs(info.biHeight);  // bottom-up rows
  info.biSizeImage = static_cast<DWORD>(region->GetImageBytes());
  bool ok =
      buffer.Write(file, head, sizeof head) >= 0 && buffer.Write(file, &info, sizeof info) >= 0 &&
      (palette_bytes == 0 ||
       buffer.Write(file, region->FInfo->Header().Colors, static_cast<size_t>(palette_bytes)) >= 0);
  if (Progress) Progress(0, region->GetHeight(), 0);
  if (ok)
    ok = region->CopyRegionFrom(0, 0, region->GetWidth(), region->GetHeight(), *this, rect.left,
                                rect.top, false, &file, &buffer, Progress) == 1;
  if (Progress) Progress(region->GetHeight(), region->GetHeight(), 2);
  if (!ok || buffer.Flush(file) < 0 || !file.Commit()) return kRasterDiskFull;
  return 1;
}

int32_t TCRaster::SaveAsByFormat(const std::string& FileName, int32_t Format, int32_t Compression,
                                 const TRect* Rect, const TGeoRef* GeoRef,
                                 const TRasterProgress& Progress) {
  if (Format != kSignaturePcx && Format != kSignatureTiff && Format != kSignaturePdf)
    return kRasterSaveFailed;
  if (!KnownBitCount(GetBitCount()) || !RowsReady(*this)) return kRasterSaveFailed;
  TRect rect = Rect ? *Rect : FBounds;
  NormalizeClampRect(rect, 0, 0, GetWidth() - 1, GetHeight() - 1);
  if (rect.left != FBounds.left || rect.top != FBounds.top || rect.right != FBounds.right ||
      rect.bottom != FBounds.bottom) {
    ShowWaitCursor(FEngine);
    std::unique_ptr<TCRaster> region = CreateFromRegion(*this, rect, true);
    RestoreCursor(FEngine);
    if (region->FStatus != 2) {
      ShowRasterError(FEngine, {}, region->FStatus);
      return kRasterSaveFailed;
    }
    // The region stands for this raster's page of its file.
    region->SetFileName(GetFileName());
    region->FInfo->FImageNumber = FInfo->FImageNumber;
    return region->SaveAsByFormat(FileName, Format, Compression, nullptr, GeoRef, Progress);
  }
  if (Format == kSignaturePcx) return WritePcx(FileName, Progress);
  if (Format == kSignaturePdf)
    return WritePdf(FileName, FEngine.RasterSettings.PdfJpegColor, Progress);
  const int32_t target = TiffSaveState(FEngine).TiffTargetPage;
  if (target == kTiffAppendPage)
    return AppendTiffPage(FileName, Compression, GeoRef, true, Progress);
  if (target >= 0) return ReplaceTiffPage(FileName, Compression, GeoRef, Progress);
  return WriteTiff(FileName, Compression, GeoRef, Progress);
}

int32_t TCRaster::WritePcx(const std::string& FileName, const TRasterProgress& Progress) {
  const int32_t bits = GetBitCount();
  if (!KnownBitCount(bits) || !RowsReady(*this)) return kRasterSaveFailed;
  const int32_t w = GetWidth(), h = GetHeight();
  if (w >= 65536 || h >= 65536) return kRasterPcxTooLarge;
  const int check = CheckTargetFile(FileName, 1024);
  if (check < 0) return check;
  CSafeFileWriter file;
  if (!file.Open(FileName)) return kRasterWriteProtected;
  TWriteFileBuf buffer(FileName);

  const int32_t sample_bits = std::min(bits, 8);
  const int32_t planes = std::max(bits / 8, 1);
  const int32_t plane_bytes = (w * sample_bits + 15) / 16 * 2;
  const int32_t dpi = std::clamp(GetDpi(), 0, 65535);
  uint8_t head[128] = {};
  head[0] = 10;
  head[1] = 5;
  head[2] = 1;
  head[3] = static_cast<uint8_t>(sample_bits);
  PutU16(head + 8, static_cast<uint32_t>(w - 1));
  PutU16(head + 10, static_cast<uint32_t>(h - 1));
  PutU16(head + 12, static_cast<uint32_t>(dpi));
  PutU16(head + 14, static_cast<uint32_t>(dpi));
  if (bits == 1) head[19] = head[20] = head[21] = 255;  // colour 1 is white
  head[65] = static_cast<uint8_t>(planes);
  PutU16(head + 66, static_cast<uint32_t>(plane_bytes));
  PutU16(head + 68, 1);
  bool ok = buffer.Write(file, head, sizeof head) >= 0;

  const size_t line_bytes = static_cast<size_t>(plane_bytes) * static_cast<size_t>(planes);
  std::vector<uint8_t> line(line_bytes);
  std::vector<uint8_t> coded(PcxRleBound(line_bytes) + 16);
  // Exactly the image's lines: readers take the byte after the last line
  // as the mark of the 256-colour palette, so white lines after the image
  // (up to a multiple of 16) would hide the palette from them.
  const int32_t lines = h;
  TRasterRowSource rows(*this, {});
  if (Progress) Progress(0, lines, 0);
  int32_t failure = kRasterDiskFull;
  for (int32_t y = 0; ok && y < lines; ++y) {
    std::fill(line.begin(), line.end(), uint8_t{255});
    const uint8_t* row = rows.Row(y);
    if (!row) {
      ok = false;
      failure = kRasterSaveFailed;  // a row of the raster could not be read
      break;
    }
    if (bits == 24)
      BgrToPlanes3(line.data(), row, w, plane_bytes);
    else
      std::memcpy(line.data(), row, static_cast<size_t>((w * sample_bits + 7) / 8));
    const int32_t n = PcxRleEncode(coded.data(), line.data(), static_cast<int32_t>(line_bytes));
    ok = buffer.Write(file, coded.data(), static_cast<size_t>(n)) >= 0;
    if (Progress) Progress(y + 1, lines, 1);
  }
  if (ok && bits == 8) {
    uint8_t tail[1 + 768];
    tail[0] = 12;
    const RGBQUAD* pal = GetPalette();
    for (int i = 0; i < 256; ++i) {
      tail[1 + 3 * i] = pal[i].rgbRed;
      tail[2 + 3 * i] = pal[i].rgbGreen;
      tail[3 + 3 * i] = pal[i].rgbBlue;
    }
    ok = buffer.Write(file, tail, sizeof tail) >= 0;
  }
  if (Progress) Progress(lines, lines, 2);
  if (!ok) return failure;
  if (buffer.Flush(file) < 0 || !file.Commit()) return kRasterDiskFull;
  return 1;
}

int32_t TCRaster::WriteJpeg(const std::string& FileName) {
  const int32_t bits = GetBitCount();
  if (!KnownBitCount(bits) || !RowsReady(*this) || FileName.empty()) return kRasterSaveFailed;
  const bool grey = bits == 1 || (bits == 8 && IsGrey8());
  const int32_t w = GetWidth(), h = GetHeight();
  const size_t line = static_cast<size_t>(w) * (grey ? 1 : 3);
  const uint64_t total = uint64_t{line} * static_cast<uint64_t>(h);
  if (w <= 0 || h <= 0 || total >= kGlobalMemoryLimit) return kRasterSaveFailed;
  ShowWaitCursor(FEngine);
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, static_cast<SIZE_T>(total));
  uint8_t* pixels = block ? static_cast<uint8_t*>(GlobalLock(block)) : nullptr;
  int32_t result = kRasterSaveFailed;
  if (pixels) {
    TRasterRowSource rows(*this, {});
    const RGBQUAD* pal = GetPalette();
    bool ok = true;
    for (int32_t y = 0; ok && y < h; ++y) {
      const uint8_t* row = rows.Row(y);
      uint8_t* out = pixels + line * static_cast<size_t>(y);
      if (!row) {
        ok = false;
      } else if (bits == 1) {
        BitsToBytes(out, row, w);
      } else if (grey) {
        std::memcpy(out, row, line);
      } else if (bits == 8) {
        for (int32_t x = 0; x < w; ++x) {
          const RGBQUAD& c = pal[row[x]];
          out[3 * x] = c.rgbRed;
          out[3 * x + 1] = c.rgbGreen;
          out[3 * x + 2] = c.rgbBlue;
        }
      } else {
        SwapRedBlue(out, row, w);
      }
    }
    GlobalUnlock(block);
    if (ok) {
      JpegParams params;
      params.Width = w;
      params.Height = h;
      params.Bits = grey ? 8 : 24;
      params.Reserved = 0;
      params.DensityUnit = 1;
      params.XDensity = GetDpi();
      params.YDensity = GetDpi();
      params.Quality = FEngine.RasterSettings.JpegQuality;
      params.Grey = grey ? -1 : 0;
      if (CompressJPG(FileName.c_str(), &params, w + h, block)) result = 1;
    }
  }
  if (block) GlobalFree(block);
  RestoreCursor(FEngine);
  return result;
}

int32_t TCRaster::WriteTiff(const std::string& FileName, int32_t Compression, const TGeoRef* GeoRef,
                            const TRasterProgress& Progress) {
  TTiffSaveState& state = TiffSaveState(FEngine);
  TTiffPendingLink& pending = FEngine.State<TTiffPendingLink>();
  const int64_t patch_link = pending.Position;
  pending.Position = 0;
  const int32_t bits = GetBitCount();
  if (!KnownBitCount(bits) || !RowsReady(*this) || FileName.empty()) return kRasterSaveFailed;
  TTiffPageFormat format;
  format.Width = GetWidth();
  format.Height = GetHeight();
  format.BitCount = bits;
  format.Compression = Compression;
  format.Dpi = GetDpi();
  format.Grey8 = IsGrey8();
  format.Palette = GetPalette();
  format.LzwRowsPerStrip = FEngine.RasterSettings.LzwRowsPerStrip;
  double matrix[17];
  state.TiffGeoMatrix =
      FEngine.RasterSettings.WriteGeoTiff && GeoRef && GeoMatrixFor(GeoRef, matrix);
  if (state.TiffGeoMatrix) format.GeoMatrix = matrix;
  if (TiffSaveCompression(Compression, bits, format.Grey8) == 0) return kRasterSaveFailed;

  TRasterRowSource rows(*this, Progress);
  int64_t link = 0;
  int result;
  if (!state.TiffAppend) {
    const int check = CheckTargetFile(FileName, 1024);
    if (check < 0) return check;
    CSafeFileWriter file;
    if (!file.Open(FileName)) return kRasterWriteProtected;
    TWriteFileBuf buffer(FileName);
    TSafeFileOutput out(file, buffer);
    uint8_t header[8];
    TiffHeaderBytes(header, state.TiffBigEndian);
    if (Progress) Progress(0, format.Height, 0);
    result = out.Write(header, 8)
                 ? WriteTiffPage(FEngine, format, rows, out, 8, state.TiffBigEndian, &link)
                 : kRasterDiskFull;
    if (Progress) Progress(format.Height, format.Height, 2);
    if (result == 1 && (buffer.Flush(file) < 0 || !file.Commit())) result = kRasterDiskFull;
    // Without the commit the old file stays as it was.
  } else {
    // The page goes to the end of the existing file; the link to it is
    // written only when the page is complete, and a failure cuts the file
    // back to its old length, so the pages before stay readable.
    const int fd = open(FileName.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return kRasterSaveFailed;
    const off_t old_size = lseek(fd, 0, SEEK_END);
    // The link to patch must lie inside the file as it is.
    if (old_size < 8 || patch_link + 4 > old_size) {
      close(fd);
      return kRasterSaveFailed;
    }
    TFileEndOutput out(fd);
    if (Progress) Progress(0, format.Height, 0);
    result = WriteTiffPage(FEngine, format, rows, out, old_size, state.TiffBigEndian, &link);
    if (Progress) Progress(format.Height, format.Height, 2);
    if (result == 1 && (!out.Flush() || fsync(fd) != 0)) result = kRasterDiskFull;
    if (result == 1 && patch_link > 0 &&
        (!WriteU32At(fd, patch_link, static_cast<uint32_t>(old_size), state.TiffBigEndian) ||
         fsync(fd) != 0))
      result = kRasterDiskFull;
    if (result != 1) {
      if (ftruncate(fd, old_size) == 0 && patch_link > 0)
        WriteU32At(fd, patch_link, 0, state.TiffBigEndian);  // the page is gone again
    }
    close(fd);
  }
  if (result == 1) state.TiffLinkPos = link;
  return result;
}

int32_t TCRaster::AppendTiffPage(const std::string& FileName, int32_t Compression,
                                 const TGeoRef* GeoRef, bool KeepBackup,
                                 const TRasterProgress& Progress) {
  if (!FileExists(FileName)) return kRasterSaveFailed;
  TTiffSaveState& state = TiffSaveState(FEngine);
  if (state.TiffTargetPage >= 0) {
    std::unique_ptr<TFileInfo> info =
        TFileInfo::CreateFromFile(FEngine, FileName, false, nullptr, 0);
    if (info->Format() != kSignatureTiff || info->GetImageCount() < 1) return kRasterSaveFailed;
    state.TiffLinkPos = info->GetNextIfdLinkPos(info->GetImageCount() - 1);
    state.TiffBigEndian = info->BigEndian();
  }
  int32_t result = kRasterSaveFailed;
  const std::string backup = TiffBackupName(FileName);
  if (state.TiffLinkPos <= 0) {
    result = kRasterSaveFailed;
  } else if (KeepBackup && !CopyFileStream(FileName, backup)) {
    result = kRasterDiskFull;
  } else {
    FEngine.State<TTiffPendingLink>().Position = state.TiffLinkPos;
    state.TiffAppend = true;
    result = WriteTiff(FileName, Compression, GeoRef, Progress);
    if (KeepBackup) {
      if (result == kRasterSaveFailed && CopyFileStream(backup, FileName)) unlink(backup.c_str());
      if (result == 1) unlink(backup.c_str());
    }
  }
  FEngine.State<TTiffPendingLink>().Position = 0;
  state.TiffBigEndian = false;
  state.TiffAppend = false;
  return result;
}

int32_t TCRaster::ReplaceTiffPage(const std::string& FileName, int32_t Compression,
                                  const TGeoRef* GeoRef, const TRasterProgress& Progress) {
  if (!FileExists(FileName)) return kRasterSaveFailed;
  std::unique_ptr<TFileInfo> info = TFileInfo::CreateFromFile(FEngine, FileName, false, nullptr, 0);
  if (info->Format() != kSignatureTiff) return kRasterSaveFailed;
  const int32_t count = info->GetImageCount();
  const int32_t own = FInfo->FImageNumber;
  // A page the file does not have would be dropped, not replaced.
  if (own < 0 || own >= count) return kRasterSaveFailed;
  const bool big_endian = info->BigEndian();

  const std::string copy = TiffBackupName(FileName);
  {
    const int fd = open(copy.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return kRasterSaveFailed;
    uint8_t header[8];
    TiffHeaderBytes(header, false);
    const bool ok = TStripSpool::WriteAll(fd, header, 8);
    close(fd);
    if (!ok) {
      unlink(copy.c_str());
      return kRasterDiskFull;
    }
  }
  TTiffSaveState& state = TiffSaveState(FEngine);
  state.TiffBigEndian = false;  // the copy is always in Intel order
  int32_t result = 1;
  for (int32_t i = 0; i < count && result == 1; ++i) {
    if (i == own) {
      state.TiffAppend = true;
      result = WriteTiff(copy, Compression, GeoRef, Progress);
      state.TiffAppend = false;
      continue;
    }
    if (i == own + 1) {
      // Link the new page to the page that follows it.
      const int fd = open(copy.c_str(), O_RDWR | O_CLOEXEC);
      const off_t end = fd >= 0 ? lseek(fd, 0, SEEK_END) : -1;
      const bool ok =
          end > 0 && WriteU32At(fd, state.TiffLinkPos, static_cast<uint32_t>(end), false);
      if (fd >= 0) close(fd);
      if (!ok) {
        result = kRasterDiskFull;
        break;
      }
    }
    TTags tags;
    result = ReadTiffDirectory(FileName, info->GetIfdOffset(i), big_endian, tags);
    if (result == 1) result = CopyTiffDirectory(FileName, copy, 0, big_endian, tags, i < count - 1);
  }
  state.TiffAppend = false;
  state.TiffBigEndian = false;
  if (result == 1) {
    if (!CopyFileStream(copy, FileName)) return kRasterDiskFull;  // the copy stays
    unlink(copy.c_str());
    return 1;
  }
  unlink(copy.c_str());
  return result;
}

int32_t TCRaster::TargetPageIndex(const std::string& FileName) {
  if (!FileExists(FileName)) return -1;
  const int32_t count = TiffImageCount(FEngine, FileName);
  if (count <= 1) return -1;
  if (LowerAscii(FileName) == LowerAscii(GetFileName()) && FInfo->FImageNumber >= 0 &&
      FInfo->FImageNumber < count)
    return FInfo->FImageNumber;
  return kTiffAppendPage;
}

int32_t TCRaster::WriteJpegPreview(const std::string& FileName, int32_t Width) {
  FEngine.NoWaitCursor = true;
  int32_t r = 1;
  if (GetBitCount() == 1) r = ChangeBitDepth(*this, 8, false, false, false, {}, nullptr);
  if (r < 1) return r;
  if (!IsGrey8()) r = ChangeBitDepth(*this, 8, true, false, false, {}, nullptr);
  if (r < 1) return r;
  const double scale = static_cast<double>(std::max(1, Width)) / std::max(1, GetWidth());
  r = scale < 1.0 / 3 ? GreyMean5(*this, 0) : GreyMean3(*this);
  if (r < 1) return r;
  r = RotateOrScaleRaster(*this, 3, {}, scale, scale, 0.0, {}, nullptr);
  if (r < 1) return r;
  int32_t& quality = FEngine.RasterSettings.JpegQuality;
  const int32_t old_quality = quality;
  quality = 60;
  r = SaveAs(FileName, 0xD8FF, 0, nullptr, nullptr, {});
  quality = old_quality;
  FEngine.NoWaitCursor = false;
  return r;
}

// TCRaster::WritePdf is in CRast_Pdf.cpp (the image-only PDF writer).
