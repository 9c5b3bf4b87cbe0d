/*
 * Reads raw TIFF directories and copies them, with the values and pixel data they point to, into a
 * little-endian file. ReadTiffDirectory converts the entries as it loads them, so
 * CopyTiffDirectory expects converted entries but still needs big_endian for the out-of-line
 * values and samples, which it takes straight from the source. The copy writes the directory first
 * and then patches new positions into it as data is appended at a running end. The readers on
 * TTiffSource work in memory and share its Pos, so the order of calls decides what they see.
 */
#include "rasterctl/formats/tiff_directory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "rasterctl/core/buffered_file.h"
#include "rasterctl/core/raster_status.h"
#include "rasterctl/core/raster_types.h"

// ---------------------------------------------------------------------------
// Small readers

int TiffTypeSize(int type) {
  switch (type) {
    case 3:
    case 8:
      return 2;
    case 4:
    case 9:
    case 11:
      return 4;
    case 5:
    case 10:
    case 12:
      return 8;
    default:
      // Unknown types land here too and count as single bytes, so callers get a nonzero size for
      // whatever a file contains.
      return 1;
  }
}

bool TTiffSource::Read(void* dest, int64_t count) {
  if (count <= 0) return true;
  auto* d = static_cast<uint8_t*>(dest);
  // A position outside the data, negative included, leaves nothing to copy, and the whole request
  // is then zero-filled.
  const int64_t have = Pos >= 0 && Pos < Size ? std::min(count, Size - Pos) : 0;
  if (have > 0) std::memcpy(d, Data + Pos, static_cast<size_t>(have));
  if (have < count) std::memset(d + have, 0, static_cast<size_t>(count - have));
  // Pos moves by the full count even after a short read, so later fields keep their distance from
  // this one.
  Pos += count;
  return have == count;
}

bool TTiffSource::Seek(int64_t pos) {
  // The position is stored even when the result is false; a following Read then yields zeros. Size
  // itself is a valid position, just past the last byte.
  Pos = pos;
  return pos >= 0 && pos <= Size;
}

bool ReadTiffValue(TTiffSource& file, bool big_endian, void* dest, int size, int type) {
  uint8_t b[4] = {};
  size = size == 2 ? 2 : 4;
  const bool ok = file.Read(b, size);
  if (big_endian) {
    if (size == 2) {
      std::swap(b[0], b[1]);
    } else if (type == 3) {
      // A 16-bit value in a 4-byte field occupies the first two bytes, so those are swapped and
      // the rest cleared: 12 34 56 78 becomes 34 12 00 00, which is 0x1234. Reversing the four
      // bytes would put it in the upper half.
      const uint8_t hi = b[0], lo = b[1];
      b[0] = lo;
      b[1] = hi;
      b[2] = b[3] = 0;
    } else if (type == 4 || type == 5) {
      std::reverse(b, b + 4);
    }
  }
  std::memcpy(dest, b, static_cast<size_t>(size));
  return ok;
}

bool ReadTiffField(TTiffSource& file, void* dest, int width, int type, bool big_endian) {
  auto* d = static_cast<uint8_t*>(dest);
  std::memset(d, 0, static_cast<size_t>(std::max(width, 0)));
  // When width is smaller than the type, just width bytes are consumed, and the position advances
  // by that much.
  const int size = std::min(TiffTypeSize(type), width);
  const bool ok = file.Read(d, size);
  if (big_endian) std::reverse(d, d + size);
  return ok;
}

void SwapTiffEntry(TTagEntry& e) {
  e.Tag = TiffSwap16(e.Tag);
  e.Type = TiffSwap16(e.Type);
  e.Count = TiffSwap32(e.Count);
  // The type and count must already be swapped here, because together they decide whether Value
  // holds data or an offset.
  const int type_size = TiffTypeSize(e.Type);
  const uint64_t data_size = uint64_t{e.Count} * static_cast<uint64_t>(type_size);
  if (data_size <= 4 && type_size < 4) {
    if (type_size == 1) return;
    // 16-bit values in the field need their own bytes swapped but must stay in file order. For 00
    // 08 00 10 the 32-bit swap gives 0x00080010; exchanging the halves gives 0x00100008, with the
    // first value, 8, in the low half.
    const uint32_t reversed = TiffSwap32(e.Value);
    if (e.Count == 1)
      e.Value = reversed >> 16;
    else
      e.Value = (reversed >> 16) | (reversed << 16);
    return;
  }
  // Here Value is one 32-bit quantity: a single 4-byte value or the offset of data that does not
  // fit.
  e.Value = TiffSwap32(e.Value);
}

void SwapTiffValues(uint8_t* data, int64_t count, int type) {
  int size = TiffTypeSize(type);
  if (type == 5 || type == 10) {  // a rational is two 32-bit values
    size = 4;
    count *= 2;
  }
  if (size < 2) return;
  for (int64_t i = 0; i < count; ++i) std::reverse(data + i * size, data + (i + 1) * size);
}

bool ReadTiffColorMap(TTiffSource& file, bool big_endian, int bits, RGBQUAD* colors) {
  // Maps of more than 16 bits per sample do not exist in practice and could
  // not be read within reason; they are refused.
  if (bits < 1 || bits > 16) return false;
  const int64_t n = int64_t{1} << bits;
  const int64_t start = file.Pos;
  if (start < 0 || start + 3 * n * 2 > file.Size) return false;
  // A deeper map is sampled evenly down to 256 colours: with 10 bits, n is 1024 and step 4, so
  // colour 255 comes from entry 1020. The map stores n reds, then n greens, then n blues, hence
  // channel * n below.
  const int64_t step = bits > 8 ? int64_t{1} << (bits - 8) : 1;
  const int64_t entries = std::min<int64_t>(n, 256);
  for (int channel = 0; channel < 3; ++channel) {
    for (int64_t i = 0; i < entries; ++i) {
      const uint8_t* p = file.Data + start + 2 * (channel * n + i * step);
      const uint8_t high = big_endian ? p[0] : p[1];
      BYTE& c = channel == 0   ? colors[i].rgbRed
                : channel == 1 ? colors[i].rgbGreen
                               : colors[i].rgbBlue;
      c = high;
    }
  }
  file.Pos = start + 3 * n * 2;
  return true;
}

// ---------------------------------------------------------------------------
// Directory tools of the TIFF writer

int ReadTiffDirectory(const std::string& file_name, int64_t offset, bool big_endian, TTags& tags) {
  tags.clear();
  const int fd = ::open(file_name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return kRasterInternalError;
  uint16_t count = 0;
  int result = 1;
  if (offset < 0 || ::pread(fd, &count, 2, offset) != 2) {
    result = kRasterUnusualTiff;
  } else {
    if (big_endian) count = TiffSwap16(count);
    // The entries are read straight into the vector, which requires TTagEntry to match the 12-byte
    // file layout. A count of 0 is accepted and gives an empty list with result 1.
    tags.resize(count);
    const ssize_t want = static_cast<ssize_t>(count * sizeof(TTagEntry));
    if (count > 0 && ::pread(fd, tags.data(), static_cast<size_t>(want), offset + 2) != want) {
      tags.clear();
      result = kRasterUnusualTiff;
    } else if (big_endian) {
      for (TTagEntry& e : tags) SwapTiffEntry(e);
    }
  }
  ::close(fd);
  return result;
}

namespace {

bool WriteAt(int fd, const void* data, size_t size, int64_t pos) {
  const auto* p = static_cast<const uint8_t*>(data);
  while (size > 0) {
    // pwrite may accept fewer bytes than asked, so the loop carries on from where it stopped.
    const ssize_t n = ::pwrite(fd, p, size, pos);
    if (n <= 0) return false;
    p += n;
    pos += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

int CopyTiffDirectory(const std::string& source_name, const std::string& target_name,
                      int64_t position, bool big_endian, const TTags& tags, bool more_follow) {
  // Without O_CREAT the target has to exist already, with its header written.
  const int fd = ::open(target_name.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return kRasterSaveFailed;
  struct stat st {};
  int64_t end = ::fstat(fd, &st) == 0 ? st.st_size : 0;
  if (position == 0) position = end;

  bool ok = true;
  const uint16_t count = static_cast<uint16_t>(std::min<size_t>(tags.size(), 65535));
  ok = WriteAt(fd, &count, 2, position) && ok;
  const int64_t first_entry = position + 2;
  ok = WriteAt(fd, tags.data(), count * sizeof(TTagEntry), first_entry) && ok;
  const int64_t next_field = first_entry + int64_t{count} * 12;
  // The link to the next directory starts as zero, which ends the chain; it is replaced at the end
  // when more_follow is set.
  const uint32_t zero = 0;
  ok = WriteAt(fd, &zero, 4, next_field) && ok;
  // A position inside the file can leave end beyond the directory, so the larger of the two is
  // where appending is free.
  end = std::max(end, next_field + 4);

  int64_t source_size = 0;
  const uint8_t* source = MapFileReadOnly(source_name, &source_size);
  if (!source || !ok) {
    if (source) UnmapFile(source);
    ::close(fd);
    return kRasterSaveFailed;
  }

  std::vector<int64_t> bits, offsets, byte_counts;
  int64_t offsets_pos = 0;
  int offsets_width = 4;
  uint32_t compression = 0;
  for (size_t i = 0; i < count && ok; ++i) {
    const TTagEntry& e = tags[i];
    const int size = TiffTypeSize(e.Type);
    const int64_t data_size = int64_t{e.Count} * size;
    const int64_t field_pos = first_entry + 12 * static_cast<int64_t>(i) + 8;
    const bool is_offsets = e.Tag == 273 || e.Tag == 324;
    const bool is_counts = e.Tag == 279 || e.Tag == 325;
    if (e.Tag == 259) compression = e.Value & 0xFFFF;
    std::vector<int64_t> values;
    if (data_size <= 4) {
      if (size == 2 && e.Count == 2)
        values = {e.Value & 0xFFFF, e.Value >> 16};
      else
        values.assign(1, size == 2 ? (e.Value & 0xFFFF) : e.Value);
      if (is_offsets) {
        // Remembers where the strip or tile positions stand in the target, inside the entry or in
        // the appended array, so that they can be overwritten once the pixel data has its place.
        offsets_pos = field_pos;
        offsets_width = size;
      }
    } else {
      // Out-of-line values: appended (on a word boundary) and linked.
      if (int64_t{e.Value} + data_size > source_size) {
        ok = false;
        break;
      }
      if (end & 1) {
        const uint8_t pad = 0;
        ok = WriteAt(fd, &pad, 1, end) && ok;
        ++end;
      }
      std::vector<uint8_t> bytes(source + e.Value, source + e.Value + data_size);
      if (big_endian) SwapTiffValues(bytes.data(), e.Count, e.Type);
      const uint32_t new_pos = static_cast<uint32_t>(end);
      ok =
          WriteAt(fd, &new_pos, 4, field_pos) && WriteAt(fd, bytes.data(), bytes.size(), end) && ok;
      if (is_offsets) {
        offsets_pos = end;
        offsets_width = size;
      }
      end += data_size;
      if (size == 2 || size == 4) {
        values.resize(e.Count);
        for (uint32_t k = 0; k < e.Count; ++k) {
          if (size == 2) {
            uint16_t v;
            std::memcpy(&v, bytes.data() + 2 * k, 2);
            values[k] = v;
          } else {
            uint32_t v;
            std::memcpy(&v, bytes.data() + 4 * k, 4);
            values[k] = v;
          }
        }
      }
    }
    if (e.Tag == 258) bits = values;
    if (is_offsets) offsets = values;
    if (is_counts) byte_counts = values;
  }

  int result = kRasterSaveFailed;
  bool can_copy = ok && !offsets.empty() && offsets.size() == byte_counts.size() && !bits.empty() &&
                  bits[0] != 0;
  if (can_copy && big_endian) {
    // Samples of 16 bits or more have to be byte-reversed, which is possible only in uncompressed
    // data; smaller ones are copied as they are, compressed or not.
    const int64_t b = bits[0];
    can_copy = (bits.size() == 1 || bits.size() == 3 || bits.size() == 4) &&
               (b == 1 || b == 2 || b == 4 || b == 8 || b == 16 || b == 24 || b == 32) &&
               (b < 16 || compression == kCompNone);
  }
  if (can_copy)
    for (int64_t b : bits)
      if (b != bits[0]) can_copy = false;
  // Each strip or tile is checked against the source before the first pixel byte is written.
  if (can_copy)
    for (size_t j = 0; j < offsets.size(); ++j)
      if (offsets[j] < 0 || byte_counts[j] < 0 || offsets[j] + byte_counts[j] > source_size)
        can_copy = false;
  if (can_copy) {
    if (end & 1) {
      const uint8_t pad = 0;
      ok = WriteAt(fd, &pad, 1, end) && ok;
      ++end;
    }
    // Positions are worked out ahead of the data, which the next loop must append in the same
    // order without gaps. With end at 500 and byte counts 300 and 200, the entries become 500 and
    // 800.
    int64_t at = end;
    for (size_t j = 0; j < offsets.size() && ok; ++j) {
      const uint32_t v32 = static_cast<uint32_t>(at);
      const uint16_t v16 = static_cast<uint16_t>(at);
      ok = (offsets_width == 2 ? WriteAt(fd, &v16, 2, offsets_pos + 2 * static_cast<int64_t>(j))
                               : WriteAt(fd, &v32, 4, offsets_pos + 4 * static_cast<int64_t>(j))) &&
           ok;
      at += byte_counts[j];
    }
    const int sample_bytes = big_endian && bits[0] >= 16 ? static_cast<int>(bits[0] / 8) : 0;
    for (size_t j = 0; j < offsets.size() && ok; ++j) {
      const uint8_t* strip = source + offsets[j];
      const int64_t n = byte_counts[j];
      if (sample_bytes > 1) {
        std::vector<uint8_t> copy(strip, strip + n);
        // An incomplete sample at the end of a strip is left unreversed.
        for (int64_t k = 0; k + sample_bytes <= n; k += sample_bytes)
          std::reverse(copy.begin() + k, copy.begin() + k + sample_bytes);
        ok = WriteAt(fd, copy.data(), copy.size(), end) && ok;
      } else {
        ok = WriteAt(fd, strip, static_cast<size_t>(n), end) && ok;
      }
      end += n;
    }
    if (ok) result = 1;
  }
  if (more_follow && ok) {
    // The next directory is appended at the end, on a word boundary.
    if (end & 1) {
      const uint8_t pad = 0;
      ok = WriteAt(fd, &pad, 1, end);
      ++end;
    }
    // The link is the end of the file, which is where the next call puts its directory when given
    // position 0.
    const uint32_t link = static_cast<uint32_t>(end);
    ok = ok && WriteAt(fd, &link, 4, next_field);
    if (!ok) result = kRasterSaveFailed;
  }
  UnmapFile(source);
  // close can report a write error that was held back until now, so its failure overrides a
  // success.
  if (::close(fd) != 0) result = kRasterSaveFailed;
  return result;
}
