// TFileInfo::ReadRowsInto: every row of the selected image, decoded by the
// file reader, stored as the raster's row of the same index.
#include "rasterctl/raster/file_info.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "rasterctl/codecs/packbits.h"
#include "rasterctl/core/numbers.h"
#include "rasterctl/core/raster_status.h"
#include "rasterctl/core/temp_files.h"
#include "rasterctl/pixels/row_conversions.h"
#include "rasterctl/raster/row_load_plan.h"

namespace {

// Rows from row `first` read from the file straight into blocks of their
// own, as many whole strips at a time as lie one after the other. The rows
// taken, 0 when the strip is to be decoded; strips becomes the strips they
// fill. result becomes kRasterCancelled when progress asks to stop.
int32_t ReadRowRunInPlace(TFileInfo& raster, const TRowForms& forms, int32_t strip, int32_t first,
                          int32_t height, std::vector<TRowPtr>& rows,
                          const TRasterProgress& progress, int32_t& strips, int32_t& result) {
  strips = 0;
  const int32_t n = raster.RowsInPlaceAt(strip, height - first, strips);
  if (n <= 0) return 0;
  std::vector<TRowBytes> blocks(static_cast<size_t>(n));
  std::vector<uint8_t*> targets(static_cast<size_t>(n));
  for (int32_t k = 0; k < n; ++k) {
    blocks[static_cast<size_t>(k)] = TRowArena::Take(forms.Room);
    targets[static_cast<size_t>(k)] = blocks[static_cast<size_t>(k)].get();
  }
  if (!raster.ReadRowsInPlace(strip, n, targets.data(), forms.Room)) return 0;
  const int32_t row_bytes = forms.RowBytes, packed_bytes = forms.PackedBytes;
  for (int32_t k = 0; k < n && result == 1; ++k) {
    uint8_t* block = targets[static_cast<size_t>(k)];
    // White behind the file's bytes to the padded row, then the slack.
    std::memset(block + row_bytes, 0xFF, static_cast<size_t>(packed_bytes - row_bytes));
    std::memset(block + packed_bytes, 0, 4);
    rows[static_cast<size_t>(first + k)]->AdoptRaw(std::move(blocks[static_cast<size_t>(k)]),
                                                   packed_bytes, first + k);
    if (progress && progress(first + k, height, 1)) result = kRasterCancelled;
  }
  return n;
}

// The buffers of one load and where its rows go.
struct TRowLoad {
  TRowStorage Stored;
  TRowForms Forms;
  int32_t Width = 0;
  uint8_t* Work = nullptr;        // the engine's third scratch row
  std::vector<uint8_t> Decoded;   // a decoded row with room for a 2-D reference byte
  std::vector<uint8_t> Bits;      // a 1-bit row from libtiff's RGB
  std::vector<uint8_t> FileCode;  // a row's code for the row file
  int RowFile = -1;
  int64_t FileOffset = 0;
  // A row the decoder cannot deliver whole keeps bytes of the row decoded
  // before it: after a row coded where it lay, that row is expanded first.
  bool DecodedBehind = false;
};

// Row i from the decoder at source into its target (none beyond rows);
// advance becomes the bytes of source it took. 1, or kRasterDiskFull when
// the row file cannot take the row.
int32_t StoreDecodedRow(TFileInfo& raster, TRowLoad& load, std::vector<TRowPtr>& rows, int32_t i,
                        const uint8_t* source, int32_t& advance) {
  const TRowForms& forms = load.Forms;
  const int32_t row_bytes = forms.RowBytes, packed_bytes = forms.PackedBytes;
  uint8_t* work = load.Work;
  TCRow* target =
      i < static_cast<int32_t>(rows.size()) ? rows[static_cast<size_t>(i)].get() : nullptr;
  advance = 0;
  bool inverted = false;
  const uint8_t* bits_row = forms.AsBits ? raster.RowBits(source, advance, inverted) : nullptr;
  const uint8_t* bytes_row = forms.AsBytes ? raster.RowBits(source, advance, inverted) : nullptr;
  if (bytes_row) {
    if (target)
      target->Store(work, kScratchRowBytes, bytes_row, row_bytes, 0, i, load.Stored.Kind,
                    kRowInMemory);
    load.DecodedBehind = true;
  } else if (forms.InPlace && target) {
    uint8_t* block = target->RawBlock(row_bytes, i);
    advance = raster.DecodeRow(block, source, true, nullptr);
    std::memset(block + row_bytes, 0, 4);
  } else if (bits_row) {
    if (target && forms.KeepBits) {
      uint8_t* block = target->RawBlock(packed_bytes, i);
      if (inverted)
        CopyInvertedBytes(block, bits_row, row_bytes);
      else
        std::memcpy(block, bits_row, static_cast<size_t>(row_bytes));
      std::memset(block + row_bytes, 0xFF, static_cast<size_t>(packed_bytes - row_bytes));
    } else if (target) {
      target->StoreBitRunsOf(work, kScratchRowBytes, bits_row, row_bytes, inverted, i);
    }
    load.DecodedBehind = true;
  } else if (forms.AsChanges && source) {
    const int32_t* changes = nullptr;
    advance = raster.DecodeRowChanges(source, changes, inverted);
    if (target && changes)
      target->StoreBitRunChanges(work, kScratchRowBytes, changes, load.Width, inverted, i);
  } else {
    if (load.DecodedBehind && target)
      rows[static_cast<size_t>(i) - 1]->Load(load.Decoded.data(), work, kScratchRowBytes, row_bytes,
                                             -1);
    load.DecodedBehind = false;
    advance = raster.DecodeRow(load.Decoded.data(), source, true, nullptr);
    const uint8_t* row = load.Decoded.data();
    if (load.Stored.BilevelViaLibTiff) {
      Rgb24ToBits(load.Bits.data(), load.Decoded.data(), load.Width);
      row = load.Bits.data();
    }
    if (load.Stored.Storage == kRowInFile) {
      const int32_t coded = PackBitsEncode(load.FileCode.data(), row, row_bytes);
      if (!WriteAll(load.RowFile, load.FileCode.data(), static_cast<size_t>(coded)))
        return kRasterDiskFull;
      if (target)
        target->Store(work, kScratchRowBytes, load.FileCode.data(), coded, load.FileOffset, i,
                      kCompPackBits, kRowInFile);
      load.FileOffset += coded;
    } else if (target) {
      target->Store(work, kScratchRowBytes, row, row_bytes, 0, i, load.Stored.Kind, kRowInMemory);
    }
  }
  return 1;
}

// The buffers of the load and the forms in which its rows are taken.
void PrepareRowLoad(TFileInfo& raster, const TRasterInfo& info, bool keep_packed,
                    bool read_in_place, TRowLoad& load) {
  const TRowStorage& stored = load.Stored;
  // The decoders use the first two scratch rows themselves; rows are
  // decoded into buffers of their own (with room for a 2-D reference byte
  // beyond the row).
  load.Decoded.resize(
      static_cast<size_t>(std::max<int64_t>(info.FDibRowBytes, info.FFileRowBytes) + 16));
  if (stored.BilevelViaLibTiff) load.Bits.resize(static_cast<size_t>(stored.StoredBytes) + 16);
  load.Work = raster.Engine().ScratchRow3();
  // The code of a row for the row file, as large as PackBits code can get
  // (more than a scratch row for the widest colour rows).
  load.FileCode.resize(load.RowFile >= 0 ? PackBitsBound(static_cast<size_t>(std::max(
                                               static_cast<int32_t>(stored.StoredBytes), 0)))
                                         : 0);
  TRowFormFacts facts;
  facts.Stored = stored;
  facts.Width = info.Width();
  facts.Height = info.Height();
  facts.Delivered = info.BitCount();
  facts.FileRowBytes = info.FFileRowBytes;
  facts.DibRowBytes = info.FDibRowBytes;
  facts.KeepPacked = keep_packed;
  facts.ReadInPlace = read_in_place;
  facts.RowsAsChanges = raster.RowsAsChanges();
  facts.RowsAsBits = raster.RowsAsBits();
  facts.RowsAsBytes = raster.RowsAsBytes();
  facts.RowsDecodeInPlace = raster.RowsDecodeInPlace();
  load.Forms = PlanRowForms(facts);
}

// The rows of the begun decode (of strip 0, or in place) into rows: 1, or
// kRasterCancelled when progress asked to stop, kRasterDiskFull when the
// row file could not take a row.
int32_t DecodeRows(TFileInfo& raster, TRowLoad& load, const uint8_t*& file_base,
                   const uint8_t*& source, bool read_in_place, int32_t height,
                   std::vector<TRowPtr>& rows, const TRasterProgress& progress) {
  const TRowForms& forms = load.Forms;
  if (forms.AsBits || forms.AsChanges || forms.AsBytes) raster.PageInStrips(file_base);
  TRowArena arena(forms.ArenaRows, forms.ArenaRowBytes);
  int32_t result = 1;
  int32_t strip = 0;
  bool strip_begun = !read_in_place;
  for (int32_t i = 0; i < height; ++i) {
    if (!strip_begun) {
      int32_t strips = 0;
      const int32_t n = forms.BitsInPlace ? ReadRowRunInPlace(raster, forms, strip, i, height, rows,
                                                              progress, strips, result)
                                          : 0;
      if (n > 0) {
        if (result != 1) break;
        i += n - 1;
        strip += strips;
        load.DecodedBehind = true;
        continue;
      }
      raster.BeginDecode(file_base, source, strip, 0);
      strip_begun = true;
    }
    int32_t advance = 0;
    result = StoreDecodedRow(raster, load, rows, i, source, advance);
    if (result != 1) break;
    const int32_t before = strip;
    raster.NextStrip(file_base, source, advance, strip, i, !read_in_place);
    if (strip != before) strip_begun = !read_in_place;
    if (progress && progress(i, height, 1)) {
      result = kRasterCancelled;
      break;
    }
  }
  return result;
}

}  // namespace

int32_t TFileInfo::ReadRowsInto(std::vector<TRowPtr>& Rows, bool PackBytes,
                                const std::string& RowFileName, const TRasterProgress& Progress,
                                bool KeepPacked) {
  TRasterInfo* info = Image();
  if (!info) return kRasterFileNotFound;
  int32_t result = kRasterCancelled;

  const uint8_t* file_base = MapForDecode();
  if (!file_base) return result;

  const int32_t width = info->Width();
  const int32_t height = info->Height();
  const int32_t delivered = info->BitCount();

  // Rows into the row file when it is named and exists.
  TRowLoad load;
  load.Width = width;
  if (!RowFileName.empty() && ::access(RowFileName.c_str(), F_OK) == 0) {
    load.RowFile = ::open(RowFileName.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (load.RowFile < 0) {
      UnmapForDecode(file_base);
      return kRasterIoError;
    }
  }
  load.Stored =
      PlanRowStorage(width, delivered, info->FFileBitsPerPixel, PackBytes, load.RowFile >= 0);
  const TRowStorage& stored = load.Stored;

  if (Progress) Progress(0, 0, 0);

  const uint8_t* source = nullptr;
  // Bilevel rows kept packed from uncompressed strips are read from the
  // file straight into their blocks, as many whole strips at a time as lie
  // one after the other; a strip that does not lie whole in the file is
  // decoded row by row as any other (begun once its first row comes).
  const bool read_in_place = KeepPacked && load.RowFile < 0 && delivered == 1 &&
                             Rows.size() >= static_cast<size_t>(std::max(height, 0)) &&
                             RowsReadInPlace();
  if (read_in_place ? BeginRowsInPlace(file_base) : BeginDecode(file_base, source, 0, 0)) {
    if (height <= 0 || stored.StoredBytes > static_cast<int64_t>(kScratchRowBytes)) {
      result = height <= 0 ? 1 : kRasterWidthTooLarge;
    } else {
      PrepareRowLoad(*this, *info, KeepPacked, read_in_place, load);
      result = DecodeRows(*this, load, file_base, source, read_in_place, height, Rows, Progress);
      // Damaged data (strips outside the file, codes that overrun their
      // strip) is reported, with the rows that could be read kept.
      if (result == 1 && DecodeStatus() != 1) result = DecodeStatus();
    }
  } else if (DecodeStatus() != 1) {
    result = DecodeStatus();
  }

  if (Progress) Progress(0, 0, 2);
  if (load.RowFile >= 0 && ::close(load.RowFile) != 0 && result == 1) result = kRasterDiskFull;
  FreeDecodeBuffer();
  UnmapForDecode(file_base);
  return result;
}
