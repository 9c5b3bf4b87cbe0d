#include "rasterctl/raster/row_load_plan.h"

#include <algorithm>

#include "rasterctl/codecs/packbits.h"
#include "rasterctl/core/numbers.h"
#include "rasterctl/core/raster_types.h"
#include "rasterctl/raster/row_store.h"

TRowStorage PlanRowStorage(int32_t width, int32_t delivered, int32_t file_bits_per_pixel,
                           bool pack_bytes, bool row_file) {
  TRowStorage s;
  s.BilevelViaLibTiff = delivered == 24 && file_bits_per_pixel == 1;
  s.StoredBytes = RowBytesAligned(std::max(width, 0), s.BilevelViaLibTiff ? 1 : delivered, 8);
  s.Kind = kCompNone;
  if (delivered == 1 || s.BilevelViaLibTiff)
    s.Kind = kCompBitRuns;
  else if (delivered == 8 && pack_bytes)
    s.Kind = kCompPackBits;
  if (row_file) s.Kind = kCompPackBits;
  s.Storage = row_file ? kRowInFile : kRowInMemory;
  return s;
}

TRowForms PlanRowForms(const TRowFormFacts& f) {
  TRowForms r;
  const TRowStorage& s = f.Stored;
  const bool in_memory = s.Storage == kRowInMemory;
  r.RowBytes = static_cast<int32_t>(s.StoredBytes);
  // Fax-coded rows kept in memory go from their changing elements
  // straight into their bit-run code, never painted.
  r.AsChanges = in_memory && s.Kind == kCompBitRuns && !s.BilevelViaLibTiff && f.RowsAsChanges;
  // 1-bit rows the decoder would copy (uncompressed, or from a strip's
  // decoded bytes) are coded where they lie when kept in memory.
  r.AsBits = in_memory && s.Kind == kCompBitRuns && !s.BilevelViaLibTiff &&
             r.RowBytes <= f.FileRowBytes && r.RowBytes <= f.DibRowBytes && f.RowsAsBits;
  // Or kept packed, as the padded row of the raster, white behind the
  // file's bytes: coded only when their runs are first read.
  r.KeepBits = r.AsBits && f.KeepPacked;
  r.PackedBytes = static_cast<int32_t>(RowBytesAligned(f.Width, 1, 32));
  // 8-bit rows the decoder would copy are coded (or kept) where they lie
  // when kept in memory.
  r.AsBytes = in_memory && (s.Kind == kCompPackBits || s.Kind == kCompNone) && f.Delivered == 8 &&
              r.RowBytes == f.FileRowBytes && f.RowsAsBytes;
  // Rows kept as they are, from a decoder that writes only the row, are
  // decoded straight into their own block.
  r.InPlace = in_memory && s.Kind == kCompNone && f.DibRowBytes <= int64_t{r.RowBytes} + 4 &&
              f.RowsDecodeInPlace;
  // Rows kept as they are and 8-bit rows take their bytes from blocks on
  // huge pages (1-bit code is too small to fill them).
  const size_t stored_row =
      r.KeepBits ? static_cast<size_t>(r.PackedBytes) : static_cast<size_t>(r.RowBytes);
  r.ArenaRows = r.InPlace || r.AsBytes || r.KeepBits ? static_cast<size_t>(f.Height) : 0;
  r.ArenaRowBytes = (s.Kind == kCompPackBits ? PackBitsBound(stored_row) : stored_row) + 4;
  r.BitsInPlace = f.ReadInPlace && r.KeepBits;
  // A row's room: the padded row and its slack, on the 16 bytes the blocks
  // of a load give each row, so that the rooms of a block lie one after the
  // other.
  r.Room = (static_cast<size_t>(r.PackedBytes) + 4 + 15) / 16 * 16;
  return r;
}
