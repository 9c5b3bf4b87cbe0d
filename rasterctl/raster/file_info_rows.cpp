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
  const bool bilevel_via_libtiff = delivered == 24 && info->FFileBitsPerPixel == 1;
  const int64_t stored_bytes =
      RowBytesAligned(std::max(width, 0), bilevel_via_libtiff ? 1 : delivered, 8);
  int32_t kind = kCompNone;
  if (delivered == 1 || bilevel_via_libtiff)
    kind = kCompBitRuns;
  else if (delivered == 8 && PackBytes)
    kind = kCompPackBits;

  // Rows into the row file when it is named and exists.
  int row_file = -1;
  if (!RowFileName.empty() && ::access(RowFileName.c_str(), F_OK) == 0) {
    row_file = ::open(RowFileName.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (row_file < 0) {
      UnmapForDecode(file_base);
      return kRasterIoError;
    }
    kind = kCompPackBits;
  }
  const int32_t storage = row_file >= 0 ? kRowInFile : kRowInMemory;
  int64_t file_offset = 0;

  if (Progress) Progress(0, 0, 0);

  const uint8_t* source = nullptr;
  int32_t strip = 0;
  // Bilevel rows kept packed from uncompressed strips are read from the
  // file straight into their blocks, as many whole strips at a time as lie
  // one after the other; a strip that does not lie whole in the file is
  // decoded row by row as any other (begun once its first row comes).
  const bool read_in_place = KeepPacked && row_file < 0 && delivered == 1 &&
                             Rows.size() >= static_cast<size_t>(std::max(height, 0)) &&
                             RowsReadInPlace();
  bool strip_begun = !read_in_place;
  if (read_in_place ? BeginRowsInPlace(file_base) : BeginDecode(file_base, source, 0, 0)) {
    if (height <= 0 || stored_bytes > static_cast<int64_t>(kScratchRowBytes)) {
      result = height <= 0 ? 1 : kRasterWidthTooLarge;
    } else {
      TRasterEngine& engine = Engine();
      // The decoders use the first two scratch rows themselves; rows are
      // decoded into buffers of their own (with room for a 2-D reference
      // byte beyond the row).
      const size_t row_room =
          static_cast<size_t>(std::max<int64_t>(info->FDibRowBytes, info->FFileRowBytes) + 16);
      std::vector<uint8_t> decoded(row_room), bits;
      if (bilevel_via_libtiff) bits.resize(static_cast<size_t>(stored_bytes) + 16);
      uint8_t* work = engine.ScratchRow3();
      const int32_t row_bytes = static_cast<int32_t>(stored_bytes);
      // The code of a row for the row file, as large as PackBits code can get
      // (more than a scratch row for the widest colour rows).
      std::vector<uint8_t> file_code(
          row_file >= 0 ? PackBitsBound(static_cast<size_t>(std::max(row_bytes, 0))) : 0);
      // Fax-coded rows kept in memory go from their changing elements
      // straight into their bit-run code, never painted.
      const bool as_changes = storage == kRowInMemory && kind == kCompBitRuns &&
                              !bilevel_via_libtiff && RowsAsChanges();
      // 1-bit rows the decoder would copy (uncompressed, or from a strip's
      // decoded bytes) are coded where they lie when kept in memory.
      const bool as_bits = storage == kRowInMemory && kind == kCompBitRuns &&
                           !bilevel_via_libtiff && row_bytes <= info->FFileRowBytes &&
                           row_bytes <= info->FDibRowBytes && RowsAsBits();
      // Or kept packed, as the padded row of the raster, white behind the
      // file's bytes: coded only when their runs are first read.
      const bool keep_bits = as_bits && KeepPacked;
      const int32_t packed_bytes = static_cast<int32_t>(RowBytesAligned(width, 1, 32));
      // 8-bit rows the decoder would copy are coded (or kept) where they lie
      // when kept in memory.
      const bool as_bytes = storage == kRowInMemory &&
                            (kind == kCompPackBits || kind == kCompNone) && delivered == 8 &&
                            row_bytes == info->FFileRowBytes && RowsAsBytes();
      // Rows kept as they are, from a decoder that writes only the row, are
      // decoded straight into their own block.
      const bool in_place = storage == kRowInMemory && kind == kCompNone &&
                            info->FDibRowBytes <= int64_t{row_bytes} + 4 && RowsDecodeInPlace();
      // A row the decoder cannot deliver whole keeps bytes of the row
      // decoded before it: after a row coded where it lay, that row is
      // expanded first.
      bool decoded_behind = false;
      if (as_bits || as_changes || as_bytes) PageInStrips(file_base);
      // Rows kept as they are and 8-bit rows take their bytes from blocks
      // on huge pages (1-bit code is too small to fill them).
      const size_t stored_row =
          keep_bits ? static_cast<size_t>(packed_bytes) : static_cast<size_t>(row_bytes);
      TRowArena arena(in_place || as_bytes || keep_bits ? static_cast<size_t>(height) : 0,
                      (kind == kCompPackBits ? PackBitsBound(stored_row) : stored_row) + 4);
      const bool bits_in_place = read_in_place && keep_bits;
      // A row's room: the padded row and its slack, on the 16 bytes the
      // blocks of a load give each row, so that the rooms of a block lie
      // one after the other.
      const size_t room = (static_cast<size_t>(packed_bytes) + 4 + 15) / 16 * 16;
      std::vector<TRowBytes> blocks;
      std::vector<uint8_t*> targets;
      result = 1;
      for (int32_t i = 0; i < height; ++i) {
        if (!strip_begun) {
          int32_t strips = 0;
          const int32_t n = bits_in_place ? RowsInPlaceAt(strip, height - i, strips) : 0;
          if (n > 0) {
            blocks.resize(static_cast<size_t>(n));
            targets.resize(static_cast<size_t>(n));
            for (int32_t k = 0; k < n; ++k) {
              blocks[static_cast<size_t>(k)] = TRowArena::Take(room);
              targets[static_cast<size_t>(k)] = blocks[static_cast<size_t>(k)].get();
            }
          }
          if (n > 0 && ReadRowsInPlace(strip, n, targets.data(), room)) {
            for (int32_t k = 0; k < n && result == 1; ++k) {
              uint8_t* block = targets[static_cast<size_t>(k)];
              // White behind the file's bytes to the padded row, then the
              // slack.
              std::memset(block + row_bytes, 0xFF, static_cast<size_t>(packed_bytes - row_bytes));
              std::memset(block + packed_bytes, 0, 4);
              Rows[static_cast<size_t>(i + k)]->AdoptRaw(std::move(blocks[static_cast<size_t>(k)]),
                                                         packed_bytes, i + k);
              if (Progress && Progress(i + k, height, 1)) result = kRasterCancelled;
            }
            if (result != 1) break;
            i += n - 1;
            strip += strips;
            decoded_behind = true;
            continue;
          }
          BeginDecode(file_base, source, strip, 0);
          strip_begun = true;
        }
        TCRow* target =
            i < static_cast<int32_t>(Rows.size()) ? Rows[static_cast<size_t>(i)].get() : nullptr;
        int32_t advance = 0;
        bool inverted = false;
        const uint8_t* bits_row = as_bits ? RowBits(source, advance, inverted) : nullptr;
        const uint8_t* bytes_row = as_bytes ? RowBits(source, advance, inverted) : nullptr;
        if (bytes_row) {
          if (target)
            target->Store(work, kScratchRowBytes, bytes_row, row_bytes, 0, i, kind, kRowInMemory);
          decoded_behind = true;
        } else if (in_place && target) {
          uint8_t* block = target->RawBlock(row_bytes, i);
          advance = DecodeRow(block, source, true, nullptr);
          std::memset(block + row_bytes, 0, 4);
        } else if (bits_row) {
          if (target && keep_bits) {
            uint8_t* block = target->RawBlock(packed_bytes, i);
            if (inverted)
              CopyInvertedBytes(block, bits_row, row_bytes);
            else
              std::memcpy(block, bits_row, static_cast<size_t>(row_bytes));
            std::memset(block + row_bytes, 0xFF, static_cast<size_t>(packed_bytes - row_bytes));
          } else if (target) {
            target->StoreBitRunsOf(work, kScratchRowBytes, bits_row, row_bytes, inverted, i);
          }
          decoded_behind = true;
        } else if (as_changes && source) {
          const int32_t* changes = nullptr;
          advance = DecodeRowChanges(source, changes, inverted);
          if (target && changes)
            target->StoreBitRunChanges(work, kScratchRowBytes, changes, width, inverted, i);
        } else {
          if (decoded_behind && target)
            Rows[static_cast<size_t>(i) - 1]->Load(decoded.data(), work, kScratchRowBytes,
                                                   row_bytes, -1);
          decoded_behind = false;
          advance = DecodeRow(decoded.data(), source, true, nullptr);
          const uint8_t* row = decoded.data();
          if (bilevel_via_libtiff) {
            Rgb24ToBits(bits.data(), decoded.data(), width);
            row = bits.data();
          }
          if (storage == kRowInFile) {
            const int32_t coded = PackBitsEncode(file_code.data(), row, row_bytes);
            if (!WriteAll(row_file, file_code.data(), static_cast<size_t>(coded))) {
              result = kRasterDiskFull;
              break;
            }
            if (target)
              target->Store(work, kScratchRowBytes, file_code.data(), coded, file_offset, i,
                            kCompPackBits, kRowInFile);
            file_offset += coded;
          } else if (target) {
            target->Store(work, kScratchRowBytes, row, row_bytes, 0, i, kind, kRowInMemory);
          }
        }
        const int32_t before = strip;
        NextStrip(file_base, source, advance, strip, i, !read_in_place);
        if (strip != before) strip_begun = !read_in_place;
        if (Progress && Progress(i, height, 1)) {
          result = kRasterCancelled;
          break;
        }
      }
      // Damaged data (strips outside the file, codes that overrun their
      // strip) is reported, with the rows that could be read kept.
      if (result == 1 && DecodeStatus() != 1) result = DecodeStatus();
    }
  } else if (DecodeStatus() != 1) {
    result = DecodeStatus();
  }

  if (Progress) Progress(0, 0, 2);
  if (row_file >= 0 && ::close(row_file) != 0 && result == 1) result = kRasterDiskFull;
  FreeDecodeBuffer();
  UnmapForDecode(file_base);
  return result;
}
