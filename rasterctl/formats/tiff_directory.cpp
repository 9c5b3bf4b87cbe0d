#include "rasterctl/raster/RA_TiffDir.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "rasterctl/raster/RA_Compress.h"
#include "rasterctl/raster/RA_Files.h"
#include "rasterctl/raster/RA_TRaster.h"
#include "rasterctl/raster/RA_Utils.h"
#include "rasterctl/raster/_Error.h"

namespace {

// The scan stops after this many further directories.
constexpr int32_t kMaxTiffDirectories = 100000;

uint16_t Swap16(uint16_t v) {
  return static_cast<uint16_t>(v >> 8 | v << 8);
}
uint32_t Swap32(uint32_t v) {
  return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}

// Field types and counts the scanner insists on for the tags it reads, so
// that a writer's odd choice of type does not change how a value is taken.
int TiffTagType(int tag, int type) {
  switch (tag) {
    case 258:
    case 259:
    case 262:
    case 266:
    case 274:
    case 277:
    case 284:
    case 296:
    case 317:
    case 320:
      return 3;
    case 282:
    case 283:
      return 5;
    case 292:
    case 293:
      return 4;
    default:
      return type;
  }
}

uint32_t TiffTagCount(int tag, uint32_t count) {
  switch (tag) {
    case 258:
    case 273:
    case 279:
    case 320:
      return count;
    default:
      return 1;
  }
}

// The per-directory values of the scanner, with the defaults of a
// directory that lacks the tag.
struct TDirValues {
  uint32_t Width = 16;
  uint32_t Height = 16;
  uint32_t BitsCount = 1;
  uint32_t BitsValue = 1;
  uint16_t Compression = 1;
  uint16_t Photometric = 0;
  uint16_t FillOrder = 1;
  bool HaveOffsets = false;
  uint16_t OffsetsType = 4;
  uint32_t OffsetsCount = 0;
  uint32_t OffsetsValue = 0;
  uint16_t SamplesPerPixel = 1;
  int32_t RowsPerStrip = 0;
  bool HaveCounts = false;
  uint16_t CountsType = 4;
  uint32_t CountsCount = 0;
  uint32_t CountsValue = 0;
  uint32_t XResolution = 0;
  uint32_t YResolution = 0;
  uint16_t Planar = 1;
  uint32_t T4Options = 0;
  uint16_t ResolutionUnit = 2;
  int16_t Predictor = 1;
  uint32_t ColorMapOffset = 0;
  uint32_t ColorMapCount = 0;
};

bool Read16(TTiffSource& src, bool big_endian, uint16_t& v) {
  return ReadTiffValue(src, big_endian, &v, 2, 3);
}
bool Read32(TTiffSource& src, bool big_endian, uint32_t& v) {
  return ReadTiffValue(src, big_endian, &v, 4, 4);
}

// count values of the type (SHORT or LONG) at offset; false when they do not
// lie within the file or the type is neither.
bool ReadOffsetArray(TTiffSource& src, bool big_endian, uint32_t offset, uint16_t type,
                     int64_t count, std::vector<int64_t>& out) {
  const int size = type == 3 ? 2 : type == 4 ? 4 : 0;
  if (size == 0 || count < 0 || int64_t{offset} + count * size > src.Size) return false;
  out.resize(static_cast<size_t>(count));
  const uint8_t* p = src.Data + offset;
  for (int64_t j = 0; j < count; ++j, p += size) {
    if (size == 2) {
      uint16_t v;
      std::memcpy(&v, p, 2);
      out[j] = big_endian ? Swap16(v) : v;
    } else {
      uint32_t v;
      std::memcpy(&v, p, 4);
      out[j] = big_endian ? Swap32(v) : v;
    }
  }
  return true;
}

// Strip offsets or byte counts of one directory: one value in the field,
// two SHORTs in the field, or an array at the offset.
bool ReadStripArray(TTiffSource& src, bool big_endian, uint16_t type, uint32_t value, int64_t count,
                    std::vector<int64_t>& out) {
  if (count == 1) {
    out.assign(1, type == 3 ? (value & 0xFFFF) : value);
    return true;
  }
  if (count == 2 && type == 3) {
    out = {value & 0xFFFF, value >> 16};
    return true;
  }
  return ReadOffsetArray(src, big_endian, value, type, count, out);
}

}  // namespace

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
      return 1;
  }
}

bool TTiffSource::Read(void* dest, int64_t count) {
  if (count <= 0) return true;
  auto* d = static_cast<uint8_t*>(dest);
  const int64_t have = Pos >= 0 && Pos < Size ? std::min(count, Size - Pos) : 0;
  if (have > 0) std::memcpy(d, Data + Pos, static_cast<size_t>(have));
  if (have < count) std::memset(d + have, 0, static_cast<size_t>(count - have));
  Pos += count;
  return have == count;
}

bool TTiffSource::Seek(int64_t pos) {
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
  const int size = std::min(TiffTypeSize(type), width);
  const bool ok = file.Read(d, size);
  if (big_endian) std::reverse(d, d + size);
  return ok;
}

void SwapTiffEntry(TTagEntry& e) {
  e.Tag = Swap16(e.Tag);
  e.Type = Swap16(e.Type);
  e.Count = Swap32(e.Count);
  const int type_size = TiffTypeSize(e.Type);
  const uint64_t data_size = uint64_t{e.Count} * static_cast<uint64_t>(type_size);
  if (data_size <= 4 && type_size < 4) {
    if (type_size == 1) return;
    const uint32_t reversed = Swap32(e.Value);
    if (e.Count == 1)
      e.Value = reversed >> 16;
    else
      e.Value = (reversed >> 16) | (reversed << 16);
    return;
  }
  e.Value = Swap32(e.Value);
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
// The TIFF scanner

void TRaster::ScanTiff() {
  int64_t file_size = 0;
  const uint8_t* base = MapFileReadOnly(FEngine, FFileName, &file_size);
  if (!base) {
    FStatus = kRasterIoError;
    return;
  }
  TTiffSource src{base, file_size, 0};
  const bool be = FBigEndian;
  uint32_t ifd = 0;
  src.Seek(4);
  Read32(src, be, ifd);
  std::unordered_set<uint32_t> seen;
  // Directories of a sound file do not overlap, so together they fit the
  // file; a chain of overlapping ones (thousands of descriptions from a few
  // bytes) is damage.
  int64_t directory_bytes = 0;

  for (int32_t index = 0;; ++index) {
    TRasterInfo& info = *FImages.back();
    info.FTif.FIfdOffset = ifd;
    seen.insert(ifd);
    bool damaged = false;
    TDirValues d;

    // 2. The entries. A directory that runs past the end of the file keeps
    // the entries that lie within it.
    src.Seek(ifd);
    uint16_t entries = 0;
    if (!Read16(src, be, entries)) damaged = true;
    for (uint32_t k = 0; k < entries; ++k) {
      TTagEntry e;
      if (!src.Read(&e, sizeof e)) {
        damaged = true;
        break;
      }
      if (be) SwapTiffEntry(e);
      e.Type = static_cast<uint16_t>(TiffTagType(e.Tag, e.Type));
      e.Count = TiffTagCount(e.Tag, e.Count);
      const uint16_t v16 = static_cast<uint16_t>(e.Value & 0xFFFF);
      switch (e.Tag) {
        case 256:
          d.Width = e.Value;
          break;
        case 257:
          d.Height = e.Value;
          break;
        case 258:
          d.BitsCount = e.Count;
          d.BitsValue = e.Value;
          break;
        case 259:
          d.Compression = v16;
          break;
        case 262:
          d.Photometric = v16;
          break;
        case 266:
          d.FillOrder = v16;
          break;
        case 273:
          d.HaveOffsets = true;
          d.OffsetsType = e.Type;
          d.OffsetsCount = e.Count;
          d.OffsetsValue = e.Value;
          break;
        case 277:
          d.SamplesPerPixel = v16;
          break;
        case 278:
          d.RowsPerStrip = static_cast<int32_t>(e.Value);
          break;
        case 279:
          d.HaveCounts = true;
          d.CountsType = e.Type;
          d.CountsCount = e.Count;
          d.CountsValue = e.Value;
          break;
        case 282:
          d.XResolution = e.Value;
          break;
        case 283:
          d.YResolution = e.Value;
          break;
        case 284:
          d.Planar = v16;
          break;
        case 292:
          d.T4Options = e.Value;
          break;
        case 296:
          d.ResolutionUnit = v16;
          break;
        case 317:
          d.Predictor = static_cast<int16_t>(v16);
          break;
        case 320:
          d.ColorMapOffset = e.Value;
          d.ColorMapCount = e.Count;
          break;
        default:
          break;
      }
    }
    directory_bytes += 2 + 12 * int64_t{entries} + 4;
    // 3. The link to the next directory.
    info.FTif.FNextLinkPos = static_cast<uint32_t>(std::min<int64_t>(src.Pos, UINT32_MAX));
    uint32_t next = 0;
    if (!Read32(src, be, next)) next = 0;

    info.SetWidth(static_cast<int32_t>(d.Width));
    info.SetHeight(static_cast<int32_t>(d.Height));

    // 4. Resolution.
    int32_t x_ppm = 0, y_ppm = 0;
    if (d.XResolution != 0 && d.YResolution != 0 && d.ResolutionUnit != 1) {
      uint32_t xn = 0, xd = 0, yn = 0, yd = 0;
      src.Seek(d.XResolution);
      bool ok = Read32(src, be, xn) && Read32(src, be, xd);
      src.Seek(d.YResolution);
      ok = Read32(src, be, yn) && Read32(src, be, yd) && ok;
      if (ok && xd != 0 && yd != 0) {
        const double factor = d.ResolutionUnit == 2 ? 100 / 2.54 : d.ResolutionUnit == 3 ? 100 : 0;
        x_ppm = RoundHalfEven(static_cast<double>(xn) / xd * factor);
        y_ppm = RoundHalfEven(static_cast<double>(yn) / yd * factor);
      }
    }
    info.SetPelsPerMeter(x_ppm, y_ppm);

    // 5. Strips.
    const int64_t strip_count = d.OffsetsCount == 0 ? 1 : d.OffsetsCount;
    info.FTif.FStripCount = static_cast<int32_t>(std::min<int64_t>(strip_count, INT32_MAX));
    int32_t rps = d.RowsPerStrip;
    if (rps < 1) {
      const int32_t height = static_cast<int32_t>(d.Height);
      rps = strip_count == 1 ? height : static_cast<int32_t>(height / (strip_count - 1));
    }
    info.FTif.FRowsPerStrip = rps;
    info.FTif.FPredictor = d.Predictor;
    info.FTif.FFillOrder = d.FillOrder;

    // 6. Bits per sample: all values equal, else 0.
    uint32_t bits = 0;
    if (d.BitsCount <= 1) {
      bits = d.BitsValue & 0xFFFF;
    } else if (d.BitsCount == 2) {
      const uint32_t a = d.BitsValue & 0xFFFF, b = d.BitsValue >> 16;
      bits = a == b ? a : 0;
    } else if (d.BitsCount <= 65535) {
      std::vector<int64_t> values;
      if (ReadOffsetArray(src, be, d.BitsValue, 3, d.BitsCount, values)) {
        bits = static_cast<uint32_t>(values[0]);
        for (int64_t v : values)
          if (v != values[0]) bits = 0;
      } else {
        damaged = true;
      }
    }
    info.FBitsPerSample = static_cast<int32_t>(bits);

    // 7. Samples and bits per pixel.
    const int32_t spp = d.SamplesPerPixel;
    info.FSamplesPerPixel = spp;
    switch (d.Photometric) {
      case 0:
      case 1:
      case 3:
        info.FBitsPerPixel = static_cast<int32_t>(bits);
        break;
      case 2:
      case 5:
      case 6:
      case 8:
        info.FBitsPerPixel =
            static_cast<int32_t>(std::min<int64_t>(int64_t{spp} * bits, INT32_MAX));
        break;
      default:
        info.FBitsPerPixel = 0;
        break;
    }
    // 8. Delivered bit count.
    info.SetBitCount(info.FBitsPerPixel == 1 ? 1 : spp == 1 ? 8 : 24);

    // 9, 10. Compression.
    info.FCmyk = d.Photometric == 5;
    info.FCompression = d.Compression;
    if (d.Compression == 3 && (d.T4Options & 1)) info.FCompression = kCompG3TwoD;
    info.FCompressionName = CompressionName(info.FCompression);
    info.FDecodable = (d.Compression >= 1 && d.Compression <= 5) || d.Compression == 32773 ||
                      d.Compression == 32946;
    const bool ccitt = d.Compression >= 2 && d.Compression <= 4;

    // 11. Inversion: the CCITT decoders deliver 1 for white, the others the
    // stored bits.
    if (info.FBitsPerPixel == 1) info.FInverted = ccitt ? d.Photometric == 1 : d.Photometric == 0;
    // 12.
    info.FGrey = bits >= 2 && (d.Photometric == 0 || d.Photometric == 1);

    // 13. Palette.
    if (bits >= 2) {
      const int n = bits >= 8 ? 256 : 1 << bits;
      if (d.Photometric == 0 || d.Photometric == 1) {
        SetGreyPalette(*info.FHeader, d.Photometric == 1, n);
      } else if (d.Photometric == 3) {
        // The map must hold 3 * 2^bits values, all within the file.
        src.Seek(d.ColorMapOffset);
        if (bits > 16 || d.ColorMapCount != 3u << bits ||
            !ReadTiffColorMap(src, be, static_cast<int>(bits), info.FHeader->Colors))
          damaged = true;
      }
    }

    // 14. Image status.
    if (!d.HaveOffsets) {
      info.FStatus = kRasterTiledUnsupported;
    } else if (!info.FDecodable) {
      info.FStatus = kRasterCompressionUnsupported;
    } else {
      const int32_t bpp = info.FBitsPerPixel;
      const bool predictor_ok =
          d.Predictor == 1 || (d.Predictor == 2 && (bpp == 4 || bpp == 8 || bpp == 24));
      // Layouts the own row decoders would misread: colour samples counted
      // as grey, luminance-chrominance or Lab samples taken as RGB, CCITT
      // data of more than one bit, rows wider than the scratch rows.
      const bool samples_ok =
          ((d.Photometric == 0 || d.Photometric == 1 || d.Photometric == 3) && spp == 1) ||
          (d.Photometric == 2 && (spp == 3 || spp == 4)) || (d.Photometric == 5 && spp == 4);
      const bool unusual =
          bpp == 0 || d.Planar != 1 || !predictor_ok || (d.FillOrder != 1 && !ccitt) || bits == 0 ||
          bits > 32 || (spp != 1 && spp != 3 && spp != 4) || !samples_ok || (ccitt && bpp != 1) ||
          (d.Width <= static_cast<uint32_t>(kRasterMaxDimension) &&
           RowBytesAligned(d.Width, bpp, 8) > static_cast<int64_t>(kScratchRowBytes));
      if (unusual || damaged) info.FStatus = kRasterUnusualTiff;
    }

    // 15. Strip arrays.
    std::vector<int64_t> offsets, counts;
    if (d.HaveOffsets &&
        !ReadStripArray(src, be, d.OffsetsType, d.OffsetsValue, strip_count, offsets)) {
      offsets.assign(1, 0);
      damaged = true;
      if (info.FStatus == 1) info.FStatus = kRasterUnusualTiff;
    }
    if (offsets.empty()) offsets.assign(1, 0);
    if (d.HaveCounts && d.CountsCount == offsets.size()) {
      if (!ReadStripArray(src, be, d.CountsType, d.CountsValue, d.CountsCount, counts))
        counts.clear();
    }
    if (counts.size() != offsets.size()) {
      // Missing or mismatched byte counts: every strip may run to the end.
      if (d.HaveCounts) {
        damaged = true;
        if (info.FStatus == 1) info.FStatus = kRasterUnusualTiff;
      }
      counts.assign(offsets.size(), 0);
    }
    for (size_t j = 0; j < counts.size(); ++j) {
      int64_t& c = counts[j];
      // Strips that start or end beyond the file.
      if (d.HaveOffsets && (offsets[j] >= file_size || (c >= 1 && offsets[j] + c > file_size)))
        damaged = true;
      if (c < 1) c = file_size;
      c = std::min(c, file_size);
    }
    info.FDamaged = damaged;
    info.FTif.FStripCount = static_cast<int32_t>(offsets.size());
    info.FStripOffsets = std::move(offsets);
    info.FStripByteCounts = std::move(counts);

    // 16. The next directory.
    if (directory_bytes > file_size) {
      FStatus = kRasterUnusualTiff;  // the directories overlap
      break;
    }
    if (next == 0 || next >= file_size || index >= kMaxTiffDirectories) break;
    if (seen.count(next)) {
      FStatus = kRasterUnusualTiff;  // the chain points back
      break;
    }
    FImages.push_back(std::make_unique<TRasterInfo>());
    ifd = next;
  }
  UnmapFile(FEngine, base);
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
    if (big_endian) count = Swap16(count);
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
  const uint32_t zero = 0;
  ok = WriteAt(fd, &zero, 4, next_field) && ok;
  end = std::max(end, next_field + 4);

  int64_t source_size = 0;
  const uint8_t* source = MapFileReadOnly(RasterEngine(), source_name, &source_size);
  if (!source || !ok) {
    if (source) UnmapFile(RasterEngine(), source);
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
    const int64_t b = bits[0];
    can_copy = (bits.size() == 1 || bits.size() == 3 || bits.size() == 4) &&
               (b == 1 || b == 2 || b == 4 || b == 8 || b == 16 || b == 24 || b == 32) &&
               (b < 16 || compression == 1);
  }
  if (can_copy)
    for (int64_t b : bits)
      if (b != bits[0]) can_copy = false;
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
    const uint32_t link = static_cast<uint32_t>(end);
    ok = ok && WriteAt(fd, &link, 4, next_field);
    if (!ok) result = kRasterSaveFailed;
  }
  UnmapFile(RasterEngine(), source);
  if (::close(fd) != 0) result = kRasterSaveFailed;
  return result;
}
