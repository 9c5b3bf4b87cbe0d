#include "rasterctl/formats/tiff_scan.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>
#include <utility>

#include "rasterctl/codecs/jpeg_binding.h"
#include "rasterctl/core/buffered_file.h"
#include "rasterctl/core/compressions.h"
#include "rasterctl/core/name_tables.h"
#include "rasterctl/core/numbers.h"
#include "rasterctl/core/raster_status.h"
#include "rasterctl/core/scratch_rows.h"
#include "rasterctl/pixels/palettes.h"

namespace {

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
    case 338:
    case 339:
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
    case 324:
    case 325:
    case 347:
      return count;
    default:
      return 1;
  }
}

// The tags the scanner takes.
bool TiffTagRead(int tag) {
  switch (tag) {
    case 256:
    case 257:
    case 258:
    case 259:
    case 262:
    case 266:
    case 273:
    case 277:
    case 278:
    case 279:
    case 282:
    case 283:
    case 284:
    case 292:
    case 296:
    case 317:
    case 320:
    case 322:
    case 323:
    case 324:
    case 325:
    case 338:
    case 339:
    case 347:
      return true;
    default:
      return false;
  }
}

// The colours of a JPEG image's segments, for the layouts its own decoder
// takes: 8-bit grey, YCbCr or RGB samples side by side.
bool JpegSegmentLayout(const TDirValues& d, uint32_t bits, TJpegSegmentColour& colour) {
  if (d.Compression != kCompJpeg || bits != 8 || d.Planar != 1) return false;
  const bool integers = d.SampleFormat == 1 || d.SampleFormat == 4;
  if (!integers) return false;
  if ((d.Photometric == 0 || d.Photometric == 1) && d.SamplesPerPixel == 1) {
    colour = TJpegSegmentColour::Grey;
    return true;
  }
  if ((d.Photometric == 2 || d.Photometric == 6) && d.SamplesPerPixel == 3) {
    colour = d.Photometric == 6 ? TJpegSegmentColour::YCbCr : TJpegSegmentColour::Rgb;
    return true;
  }
  return false;
}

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
      out[j] = big_endian ? TiffSwap16(v) : v;
    } else {
      uint32_t v;
      std::memcpy(&v, p, 4);
      out[j] = big_endian ? TiffSwap32(v) : v;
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

bool IsCcitt(uint16_t compression) {
  return compression == kCompHuffman || compression == kCompG3 || compression == kCompG4;
}

}  // namespace

bool TakeScanTag(TTiffSource& src, bool be, const TTagEntry& e, uint32_t stored_count,
                 TDirValues& d) {
  const uint16_t v16 = static_cast<uint16_t>(e.Value & 0xFFFF);
  // A single value in the field is as wide as its type, as every TIFF
  // reader takes it; the bytes after a SHORT or BYTE are padding.
  const uint32_t value = e.Type == 3 ? v16 : e.Type == 1 ? (e.Value & 0xFF) : e.Value;
  bool ok = true;
  switch (e.Tag) {
    case 256:
      d.Width = value;
      break;
    case 257:
      d.Height = value;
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
      d.Offsets = {true, e.Type, e.Count, e.Value};
      break;
    case 277:
      d.SamplesPerPixel = v16;
      break;
    case 278:
      d.RowsPerStrip = static_cast<int32_t>(value);
      break;
    case 279:
      d.Counts = {true, e.Type, e.Count, e.Value};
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
    case 322:
      d.TileWidth = value;
      break;
    case 323:
      d.TileLength = value;
      break;
    case 324:
      d.TileOffsets = {true, e.Type, e.Count, e.Value};
      break;
    case 325:
      d.TileCounts = {true, e.Type, e.Count, e.Value};
      break;
    case 347:
      // A stream of tables is longer than the four bytes of the field.
      d.JpegTablesCount = e.Count;
      d.JpegTablesOffset = e.Value;
      break;
    case 338:
      // Samples beyond the colour ones; in the field for up to two.
      if (stored_count >= 1 && stored_count <= 2) d.ExtraSample = v16;
      break;
    case 339: {
      // One value per sample: in the field for up to two, else at the
      // offset; the first one counts.
      std::vector<int64_t> formats;
      if (stored_count <= 2)
        d.SampleFormat = v16;
      else if (ReadOffsetArray(src, be, e.Value, 3, 1, formats))
        d.SampleFormat = static_cast<uint16_t>(formats[0]);
      else
        ok = false;
      break;
    }
    default:
      break;
  }
  return ok;
}

bool ReadScanDirectory(TTiffSource& src, bool big_endian, uint32_t offset, TDirValues& d,
                       uint16_t& entries) {
  const bool be = big_endian;
  bool damaged = false;
  src.Seek(offset);
  if (!Read16(src, be, entries)) damaged = true;
  // A tag written twice counts once, with its first value (as libtiff
  // takes it).
  std::vector<uint16_t> taken;
  for (uint32_t k = 0; k < entries; ++k) {
    TTagEntry e;
    if (!src.Read(&e, sizeof e)) {
      damaged = true;
      break;
    }
    if (be) SwapTiffEntry(e);
    const uint32_t stored_count = e.Count;
    e.Type = static_cast<uint16_t>(TiffTagType(e.Tag, e.Type));
    e.Count = TiffTagCount(e.Tag, e.Count);
    if (TiffTagRead(e.Tag)) {
      if (std::find(taken.begin(), taken.end(), e.Tag) != taken.end()) continue;
      taken.push_back(e.Tag);
    }
    if (!TakeScanTag(src, be, e, stored_count, d)) damaged = true;
  }
  return !damaged;
}

void ReadScanResolution(TTiffSource& src, bool be, const TDirValues& d, int32_t& x_ppm,
                        int32_t& y_ppm) {
  x_ppm = 0;
  y_ppm = 0;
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
}

bool TakeTilesAsStrips(TDirValues& d) {
  const bool tiled = !d.Offsets.Have && d.TileOffsets.Have && d.Compression == kCompJpeg;
  if (tiled) {
    d.Offsets = d.TileOffsets;
    d.Counts = d.TileCounts;
  }
  return tiled;
}

int64_t DescribeScanStrips(const TDirValues& d, TRasterInfo& info) {
  const int64_t strip_count = d.Offsets.Count == 0 ? 1 : d.Offsets.Count;
  info.FTif.FStripCount = static_cast<int32_t>(std::min<int64_t>(strip_count, INT32_MAX));
  int32_t rps = d.RowsPerStrip;
  if (rps < 1) {
    const int32_t height = static_cast<int32_t>(d.Height);
    rps = strip_count == 1 ? height : static_cast<int32_t>(height / (strip_count - 1));
  }
  info.FTif.FRowsPerStrip = rps;
  info.FTif.FPredictor = d.Predictor;
  info.FTif.FFillOrder = d.FillOrder;
  info.FTif.FPhotometric = d.Photometric;
  return strip_count;
}

uint32_t ScanBitsPerSample(TTiffSource& src, bool be, const TDirValues& d, bool& damaged) {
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
  return bits;
}

void DescribeScanSamples(const TDirValues& d, uint32_t bits, TRasterInfo& info) {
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
      info.FBitsPerPixel = static_cast<int32_t>(std::min<int64_t>(int64_t{spp} * bits, INT32_MAX));
      break;
    default:
      info.FBitsPerPixel = 0;
      break;
  }
  // The delivered bit count.
  info.SetBitCount(info.FBitsPerPixel == 1 ? 1 : spp == 1 ? 8 : 24);
}

bool DescribeScanCompression(const TDirValues& d, uint32_t bits, int64_t file_size,
                             TRasterInfo& info, bool& damaged) {
  const int32_t spp = d.SamplesPerPixel;
  info.FCmyk = d.Photometric == 5;
  // The fourth sample of RGB, when it is alpha.
  info.FAlpha = d.Photometric == 2 && spp == 4 && (d.ExtraSample == 1 || d.ExtraSample == 2)
                    ? d.ExtraSample
                    : 0;
  info.FCompression = d.Compression;
  if (d.Compression == kCompG3 && (d.T4Options & 1)) info.FCompression = kCompG3TwoD;
  info.FCompressionName = CompressionName(info.FCompression);
  TJpegSegmentColour jpeg_colour = TJpegSegmentColour::Grey;
  const bool jpeg = JpegSegmentLayout(d, bits, jpeg_colour);
  const TCompression* coding = FindCompression(d.Compression);
  info.FDecodable =
      (coding && coding->Reader == TTiffReader::Engine && d.Compression != kCompJpeg) || jpeg;
  if (jpeg) {
    // The JPEG codec knows neither predictor nor fill order: both tags are
    // ignored, as the TIFF library ignores them.
    info.FTif.FPredictor = 1;
    info.FTif.FFillOrder = 1;
    info.FTif.FJpegTablesOffset = d.JpegTablesOffset;
    info.FTif.FJpegTablesCount = d.JpegTablesCount;
    // Tables that do not lie within the file are refused when decoding.
    if (d.JpegTablesCount > 0 && int64_t{d.JpegTablesOffset} + d.JpegTablesCount > file_size)
      damaged = true;
  }
  return jpeg;
}

void DescribeScanColours(TTiffSource& src, bool be, const TDirValues& d, uint32_t bits,
                         TRasterInfo& info, bool& damaged) {
  // Inversion: the CCITT decoders deliver 1 for white (a stored 0), the
  // others the stored bits. A bilevel palette follows the rule of two
  // colours: the darker one is black.
  if (info.FBitsPerPixel == 1) {
    bool zero_is_white = d.Photometric == 0;
    if (d.Photometric == 3) {
      RGBQUAD two[2] = {};
      src.Seek(d.ColorMapOffset);
      if (d.ColorMapCount == 6 && ReadTiffColorMap(src, be, 1, two))
        zero_is_white = BilevelInverted(two[0], two[1]);
      else
        damaged = true;
    }
    info.FInverted = IsCcitt(d.Compression) ? !zero_is_white : zero_is_white;
  }
  info.FGrey = bits >= 2 && (d.Photometric == 0 || d.Photometric == 1);

  // The palette.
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
}

void SetScanImageStatus(const TDirValues& d, uint32_t bits, bool tiled, bool jpeg, bool damaged,
                        TRasterInfo& info) {
  const int32_t spp = d.SamplesPerPixel;
  const bool ccitt = IsCcitt(d.Compression);
  if (!d.Offsets.Have || (tiled && !jpeg)) {
    info.FStatus = kRasterTiledUnsupported;
  } else if (!info.FDecodable) {
    info.FStatus = kRasterCompressionUnsupported;
  } else if (jpeg) {
    // Tiles of the sizes JPEG frames can have; the rows of a strip (or of
    // a tile row) within the scratch rows.
    const bool tiles_ok = !tiled || (d.TileWidth >= 1 && d.TileWidth <= 65535 &&
                                     d.TileLength >= 1 && d.TileLength <= 65535);
    const bool unusual = !tiles_ok || (d.Width <= static_cast<uint32_t>(kRasterMaxDimension) &&
                                       RowBytesAligned(d.Width, info.FBitsPerPixel, 8) >
                                           static_cast<int64_t>(kScratchRowBytes));
    if (unusual || damaged) info.FStatus = kRasterUnusualTiff;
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
    // Integer samples (unsigned, signed, or of undefined format) are read
    // as unsigned, as the peers show them; floating-point and complex
    // samples are left to libtiff, which refuses what it cannot show.
    const bool integers = d.SampleFormat == 1 || d.SampleFormat == 2 || d.SampleFormat == 4;
    const bool unusual =
        bpp == 0 || !integers || d.Planar != 1 || !predictor_ok || (d.FillOrder != 1 && !ccitt) ||
        bits == 0 || bits > 32 || (spp != 1 && spp != 3 && spp != 4) || !samples_ok ||
        (ccitt && bpp != 1) ||
        (d.Width <= static_cast<uint32_t>(kRasterMaxDimension) &&
         RowBytesAligned(d.Width, bpp, 8) > static_cast<int64_t>(kScratchRowBytes));
    if (unusual || damaged) info.FStatus = kRasterUnusualTiff;
  }
}

void ReadScanStrips(TTiffSource& src, bool be, const TDirValues& d, int64_t strip_count, bool tiled,
                    bool jpeg, bool damaged, TRasterInfo& info) {
  const uint8_t* base = src.Data;
  const int64_t file_size = src.Size;
  std::vector<int64_t> offsets, counts;
  if (d.Offsets.Have &&
      !ReadStripArray(src, be, d.Offsets.Type, d.Offsets.Value, strip_count, offsets)) {
    offsets.assign(1, 0);
    damaged = true;
    if (info.FStatus == 1) info.FStatus = kRasterUnusualTiff;
  }
  if (offsets.empty()) offsets.assign(1, 0);
  if (d.Counts.Have && d.Counts.Count == offsets.size()) {
    if (!ReadStripArray(src, be, d.Counts.Type, d.Counts.Value, d.Counts.Count, counts))
      counts.clear();
  }
  if (counts.size() != offsets.size()) {
    // Missing or mismatched byte counts: every strip may run to the end.
    if (d.Counts.Have) {
      damaged = true;
      if (info.FStatus == 1) info.FStatus = kRasterUnusualTiff;
    }
    counts.assign(offsets.size(), 0);
  }
  for (size_t j = 0; j < counts.size(); ++j) {
    int64_t& c = counts[j];
    // Strips that start beyond the file. A strip whose count runs past the
    // end is decoded from what the file holds: the decoder tells whether
    // rows are missing.
    if (d.Offsets.Have && offsets[j] >= file_size) damaged = true;
    if (c < 1) c = file_size;
    c = std::min(c, file_size);
  }
  // LZW of the old form (before 1990: codes least significant bit first,
  // without early change) begins with a clear code in that bit order;
  // libtiff reads it.
  if (d.Compression == kCompLzw && info.FStatus == 1 && offsets[0] >= 0 &&
      offsets[0] + 2 <= file_size && base[offsets[0]] == 0 && (base[offsets[0] + 1] & 1))
    info.FStatus = kRasterUnusualTiff;
  info.FDamaged = damaged;
  info.FTif.FStripCount = static_cast<int32_t>(offsets.size());
  if (tiled && jpeg && d.TileWidth >= 1 && d.TileLength >= 1) {
    // Every tile of the image has its offset: a row of tiles is a strip.
    const int64_t across = (int64_t{d.Width} + d.TileWidth - 1) / d.TileWidth;
    const int64_t down = (int64_t{d.Height} + d.TileLength - 1) / d.TileLength;
    if (across * down != static_cast<int64_t>(offsets.size()) && info.FStatus == 1)
      info.FStatus = kRasterUnusualTiff;
    info.FTif.FTileWidth = static_cast<int32_t>(d.TileWidth);
    info.FTif.FTileLength = static_cast<int32_t>(d.TileLength);
    info.FTif.FTilesAcross = static_cast<int32_t>(std::min<int64_t>(across, INT32_MAX));
    info.FTif.FRowsPerStrip = static_cast<int32_t>(d.TileLength);
    info.FTif.FStripCount = static_cast<int32_t>(std::min<int64_t>(down, INT32_MAX));
  }
  info.FStripOffsets = std::move(offsets);
  info.FStripByteCounts = std::move(counts);
}

void ScanTiffFile(const std::string& FileName, bool BigEndian,
                  std::vector<std::unique_ptr<TRasterInfo>>& FImages, int32_t& FStatus) {
  TMappedFile file(FileName);
  const uint8_t* base = file.Data();
  const int64_t file_size = file.Size();
  if (!base) {
    FStatus = kRasterIoError;
    return;
  }
  TTiffSource src{base, file_size, 0};
  const bool be = BigEndian;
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
    TDirValues d;
    uint16_t entries = 0;
    bool damaged = !ReadScanDirectory(src, be, ifd, d, entries);
    directory_bytes += 2 + 12 * int64_t{entries} + 4;
    // The link to the next directory.
    info.FTif.FNextLinkPos = static_cast<uint32_t>(std::min<int64_t>(src.Pos, UINT32_MAX));
    uint32_t next = 0;
    if (!Read32(src, be, next)) next = 0;

    info.SetWidth(static_cast<int32_t>(d.Width));
    info.SetHeight(static_cast<int32_t>(d.Height));
    int32_t x_ppm = 0, y_ppm = 0;
    ReadScanResolution(src, be, d, x_ppm, y_ppm);
    info.SetPelsPerMeter(x_ppm, y_ppm);
    const bool tiled = TakeTilesAsStrips(d);
    const int64_t strip_count = DescribeScanStrips(d, info);
    const uint32_t bits = ScanBitsPerSample(src, be, d, damaged);
    info.FBitsPerSample = static_cast<int32_t>(bits);
    DescribeScanSamples(d, bits, info);
    const bool jpeg = DescribeScanCompression(d, bits, file_size, info, damaged);
    DescribeScanColours(src, be, d, bits, info, damaged);
    SetScanImageStatus(d, bits, tiled, jpeg, damaged, info);
    ReadScanStrips(src, be, d, strip_count, tiled, jpeg, damaged, info);

    // The next directory.
    if (directory_bytes > file_size) {
      FStatus = kRasterUnusualTiff;  // the directories overlap
      break;
    }
    if (next == 0 || next >= file_size || index >= kMaxTiffDirectories) break;
    // A chain that points back ends there: the pages before are kept.
    if (seen.count(next)) break;
    FImages.push_back(std::make_unique<TRasterInfo>());
    ifd = next;
  }
}
