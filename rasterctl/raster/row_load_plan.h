// How TFileInfo::ReadRowsInto keeps the rows of an image: the coding and
// place of the stored rows (memory or the row file), and the forms in which
// the decoder's rows are taken (coded where they lie, as changing elements,
// kept packed, decoded into their own block, read from the file in place).
#pragma once

#include <cstddef>
#include <cstdint>

// The coding and place of the stored rows.
struct TRowStorage {
  bool BilevelViaLibTiff = false;  // 1-bit rows that libtiff delivers as RGB
  int64_t StoredBytes = 0;         // one stored row's bytes
  int32_t Kind = 0;                // kCompNone, kCompBitRuns or kCompPackBits
  int32_t Storage = 0;             // kRowInMemory or kRowInFile
};

// The stored rows of an image width pixels wide, delivered at delivered
// bits (24 for what libtiff reads, file_bits_per_pixel the file's), 8-bit
// rows PackBits-coded with pack_bytes, into the row file with row_file.
TRowStorage PlanRowStorage(int32_t width, int32_t delivered, int32_t file_bits_per_pixel,
                           bool pack_bytes, bool row_file);

// What the forms depend on: the image, the stored rows and what the decoder
// can give for it (TRaster's RowsAs... queries).
struct TRowFormFacts {
  TRowStorage Stored;
  int32_t Width = 0;
  int32_t Height = 0;
  int32_t Delivered = 0;  // the delivered bits per pixel
  int64_t FileRowBytes = 0;
  int64_t DibRowBytes = 0;
  bool KeepPacked = false;
  bool ReadInPlace = false;  // rows read from the file straight into their blocks
  bool RowsAsChanges = false;
  bool RowsAsBits = false;
  bool RowsAsBytes = false;
  bool RowsDecodeInPlace = false;
};

struct TRowForms {
  int32_t RowBytes = 0;      // the stored row's bytes
  int32_t PackedBytes = 0;   // the padded 1-bit row of the raster
  bool AsChanges = false;    // fax rows from their changing elements into bit runs
  bool AsBits = false;       // 1-bit rows coded where the decoder has them
  bool KeepBits = false;     // ... or kept packed as the padded row
  bool AsBytes = false;      // 8-bit rows coded (or kept) where they lie
  bool InPlace = false;      // rows decoded straight into their own block
  bool BitsInPlace = false;  // packed rows read from the file in place
  size_t Room = 0;           // a row's room in a block of rows read in place
  size_t ArenaRows = 0;      // rows of the arena of stored blocks
  size_t ArenaRowBytes = 0;  // and the bytes of each
};

TRowForms PlanRowForms(const TRowFormFacts& facts);
