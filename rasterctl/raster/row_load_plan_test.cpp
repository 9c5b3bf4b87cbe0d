/*
 * Checks the load planning on plain values, with no raster or file opened. The storage plan is
 * compared with a table of cases; its result then goes, with the decoder's answers set by hand,
 * into the choice of row forms. Those later tests start from one 1-bit image whose decoder offers
 * nothing and switch on what they need.
 */
#include "rasterctl/raster/row_load_plan.h"

#include <gtest/gtest.h>

#include "rasterctl/core/raster_types.h"
#include "rasterctl/raster/row_store.h"

namespace {

TEST(RowLoadPlan, StoredRowsByDeliveredBitsAndRowFile) {
  struct TCase {
    int32_t Delivered, FileBits;
    bool PackBytes, RowFile;
    int32_t Kind, Storage;
    // Whole bytes without padding: 100 pixels at 1 bit give (100 + 7) / 8 = 13, also when libtiff
    // delivers them at 24 bits.
    int64_t StoredBytes;  // of a row 100 pixels wide
  } cases[] = {
      {1, 1, false, false, kCompBitRuns, kRowInMemory, 13},
      {24, 1, false, false, kCompBitRuns, kRowInMemory, 13},  // bilevel read through libtiff
      {8, 8, true, false, kCompPackBits, kRowInMemory, 100},
      {8, 8, false, false, kCompNone, kRowInMemory, 100},
      {24, 24, false, false, kCompNone, kRowInMemory, 300},
      {1, 1, false, true, kCompPackBits, kRowInFile, 13},
  };
  for (const TCase& c : cases) {
    const TRowStorage s = PlanRowStorage(100, c.Delivered, c.FileBits, c.PackBytes, c.RowFile);
    EXPECT_EQ(s.Kind, c.Kind) << c.Delivered << " " << c.RowFile;
    EXPECT_EQ(s.Storage, c.Storage) << c.Delivered << " " << c.RowFile;
    EXPECT_EQ(s.StoredBytes, c.StoredBytes) << c.Delivered << " " << c.RowFile;
    EXPECT_EQ(s.BilevelViaLibTiff, c.Delivered == 24 && c.FileBits == 1);
  }
}

// 13 bytes hold the 100 pixels; 16 is the same row padded to 32 bits. Neither is shorter than the
// stored row, which AsBits requires.
TRowFormFacts BilevelFacts() {
  TRowFormFacts f;
  f.Stored = PlanRowStorage(100, 1, 1, false, false);
  f.Width = 100;
  f.Height = 7;
  f.Delivered = 1;
  f.FileRowBytes = 13;
  f.DibRowBytes = 16;
  return f;
}

TEST(RowLoadPlan, BilevelRowsCodedWhereTheyLieOrKeptPacked) {
  TRowFormFacts f = BilevelFacts();
  f.RowsAsBits = true;
  TRowForms r = PlanRowForms(f);
  EXPECT_TRUE(r.AsBits);
  EXPECT_FALSE(r.KeepBits);
  EXPECT_EQ(r.ArenaRows, 0u);  // bit-run code needs no arena
  f.KeepPacked = true;
  f.ReadInPlace = true;
  r = PlanRowForms(f);
  EXPECT_TRUE(r.KeepBits);
  EXPECT_TRUE(r.BitsInPlace);
  EXPECT_EQ(r.PackedBytes, 16);
  EXPECT_EQ(r.Room, 32u);  // 16 bytes, 4 of slack, on 16 bytes
  EXPECT_EQ(r.ArenaRows, 7u);
  EXPECT_EQ(r.ArenaRowBytes, 20u);
}

TEST(RowLoadPlan, RowsIntoTheRowFileAreNeverTakenWhereTheyLie) {
  TRowFormFacts f = BilevelFacts();
  f.Stored = PlanRowStorage(100, 1, 1, false, true);
  // With every offer of the decoder on, only the row file can be what turns the forms off.
  f.RowsAsBits = f.RowsAsChanges = f.RowsAsBytes = f.RowsDecodeInPlace = true;
  f.KeepPacked = true;
  const TRowForms r = PlanRowForms(f);
  EXPECT_FALSE(r.AsBits || r.AsChanges || r.AsBytes || r.InPlace || r.KeepBits);
}

TEST(RowLoadPlan, FaxRowsAsChangesOnlyForOwnBilevelDecoding) {
  TRowFormFacts f = BilevelFacts();
  f.RowsAsChanges = true;
  EXPECT_TRUE(PlanRowForms(f).AsChanges);
  // Delivered stays 1 in the facts, so the refusal comes from BilevelViaLibTiff in the stored
  // plan.
  f.Stored = PlanRowStorage(100, 24, 1, false, false);  // through libtiff
  EXPECT_FALSE(PlanRowForms(f).AsChanges);
}

}  // namespace
