// TFileInfo::ReadRowsInto: every row of the selected image, decoded by the
// file reader, stored as the raster's row of the same index.
#include "rasterctl/raster/file_info.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <thread>
#include <vector>

#include "rasterctl/codecs/bit_runs.h"
#include "rasterctl/codecs/packbits.h"
#include "rasterctl/core/numbers.h"
#include "rasterctl/core/raster_status.h"
#include "rasterctl/core/temp_files.h"
#include "rasterctl/core/work_threads.h"
#include "rasterctl/pixels/row_conversions.h"

namespace {

// Pages of fewer rows are coded on one thread.
constexpr int32_t kRowsForThreads = 512;

// The rows of an uncompressed 1-bit TIFF image, each coded into its bit
// runs where it lies in the file's mapping (File, FileSize bytes), the
// rows shared out among up to Threads threads. False, with nothing
// stored, when a strip does not hold its rows within the file: the row
// loop then reads what there is and says what is missing.
bool StorePlainBitRows(std::vector<std::unique_ptr<TCRow>>& Rows, const TRasterInfo& Info,
                       const uint8_t* File, int64_t FileSize, int32_t RowBytes, int Threads) {
  const int32_t height = Info.Height();
  const int64_t file_row = Info.FFileRowBytes;
  const int64_t rps = Info.FTif.FStripCount <= 1 ? height : Info.FTif.FRowsPerStrip;
  if (rps < 1 || static_cast<int64_t>(Rows.size()) < height || file_row < RowBytes) return false;
  const int64_t strips = (height + rps - 1) / rps;
  if (static_cast<int64_t>(Info.FStripOffsets.size()) < strips ||
      static_cast<int64_t>(Info.FStripByteCounts.size()) < strips)
    return false;
  for (int64_t j = 0; j < strips; ++j) {
    const int64_t offset = Info.FStripOffsets[static_cast<size_t>(j)];
    const int64_t bytes = std::min(rps, height - j * rps) * file_row;
    if (offset < 0 || offset > FileSize - bytes ||
        Info.FStripByteCounts[static_cast<size_t>(j)] < bytes)
      return false;
  }
  // The strips' pages in one call rather than a fault at a time.
  int64_t low = FileSize, high = 0;
  for (int64_t j = 0; j < strips; ++j) {
    const int64_t offset = Info.FStripOffsets[static_cast<size_t>(j)];
    low = std::min(low, offset);
    high = std::max(high, offset + std::min(rps, height - j * rps) * file_row);
  }
  const int64_t page = ::sysconf(_SC_PAGESIZE);
  if (page > 0 && high > low) {
    const uintptr_t start = reinterpret_cast<uintptr_t>(File + low) / page * page;
    ::madvise(reinterpret_cast<void*>(start),
              static_cast<size_t>(reinterpret_cast<uintptr_t>(File + high) - start),
              MADV_POPULATE_READ);
  }
  const bool inverted = Info.FInverted;
  const auto code_rows = [&](int32_t first, int32_t end) {
    std::vector<uint8_t> work(BitRunsBound(static_cast<size_t>(RowBytes)) + 16);
    for (int32_t y = first; y < end; ++y) {
      const uint8_t* row =
          File + Info.FStripOffsets[static_cast<size_t>(y / rps)] + (y % rps) * file_row;
      if (TCRow* target = Rows[static_cast<size_t>(y)].get())
        target->StoreBitRunsOf(work.data(), work.size(), row, RowBytes, inverted, y);
    }
  };
  std::vector<std::thread> helpers;
  for (int t = 1; t < Threads; ++t)
    helpers.emplace_back(code_rows, static_cast<int32_t>(int64_t{height} * t / Threads),
                         static_cast<int32_t>(int64_t{height} * (t + 1) / Threads));
  code_rows(0, static_cast<int32_t>(height / Threads));
  for (std::thread& helper : helpers) helper.join();
  return true;
}

}  // namespace

int32_t TFileInfo::ReadRowsInto(std::vector<std::unique_ptr<TCRow>>& Rows, bool PackBytes,
                                const std::string& RowFileName, const TRasterProgress& Progress) {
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
  if (BeginDecode(file_base, source, 0, 0)) {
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
      // Uncompressed 1-bit rows of a large page are coded on several cores
      // at once, straight from the file's mapping (a caller that follows the
      // progress row by row has them coded in turn).
      const int threads = WorkThreads(4);
      const bool coded =
          as_bits && !Progress && threads > 1 && height >= kRowsForThreads &&
          info->FCompression == kCompNone && Format() == kSignatureTiff && !info->FDamaged &&
          StorePlainBitRows(Rows, *info, file_base, MappedSize(), row_bytes, threads);
      // Rows kept as they are and 8-bit rows take their bytes from blocks
      // on huge pages (1-bit code is too small to fill them).
      const size_t stored_row = static_cast<size_t>(row_bytes);
      TRowArena arena(in_place || as_bytes ? static_cast<size_t>(height) : 0,
                      (kind == kCompPackBits ? PackBitsBound(stored_row) : stored_row) + 4);
      result = 1;
      for (int32_t i = coded ? height : 0; i < height; ++i) {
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
          if (target)
            target->StoreBitRunsOf(work, kScratchRowBytes, bits_row, row_bytes, inverted, i);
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
        NextStrip(file_base, source, advance, strip, i);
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
