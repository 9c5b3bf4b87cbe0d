#include "rasterctl/codecs/bit_runs.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "rasterctl/codecs/row_coder_test_support.h"
#include "rasterctl/core/corpus_test_support.h"
#include "rasterctl/core/raster_status.h"

extern "C" int bit_runs_fuzz_FuzzOne(const uint8_t* data, size_t size);
namespace {

using namespace row_coder_test;

TEST(BitRunsTest, CodesFromTheRulesAndRoundTrips) {
  EXPECT_EQ(BitRuns(Bytes(1000, 0)), (Bytes{192, 127, 124}));
  EXPECT_EQ(BitRuns({0, 15, 255}), (Bytes{192, 12, 136}));
  for (const auto& row : SampleRows()) {
    const Bytes code = BitRuns(row);
    ASSERT_LE(code.size(), BitRunsBound(row.size()));
    Bytes out(row.size());
    EXPECT_EQ(DecodeBitRuns(out.data(), static_cast<int32_t>(out.size()), code.data(),
                            static_cast<int32_t>(code.size())),
              static_cast<int32_t>(row.size()));
    EXPECT_EQ(out, row);
  }
}

TEST(BitRunsTest, CodeLongerThanTheRowIsRefused) {
  const Bytes code = BitRuns(Bytes(1000, 0));
  Bytes out(999);
  EXPECT_EQ(DecodeBitRuns(out.data(), 999, code.data(), static_cast<int32_t>(code.size())),
            kRowDataError);
  const Bytes literal = {0x00, 1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_EQ(DecodeBitRuns(out.data(), 4, literal.data(), 9), kRowDataError);
}

// Any code, sound or damaged, into targets of any size (below and above the
// rows expanded through the decoder's own buffer): the bytes and the result
// are those of a token-by-token walk of the code, and no byte of the target
// beyond the bytes expanded is touched.
TEST(BitRunsTest, DecodeWritesWhatTheTokensSayAndNothingElse) {
  auto walk = [](Bytes& target, int32_t size, const Bytes& code) -> int32_t {
    int32_t out = 0;
    for (size_t in = 0; in < code.size();) {
      const uint8_t flag = code[in++];
      for (int slot = 0; slot < 8 && in < code.size(); ++slot) {
        const uint8_t t = code[in++];
        Bytes bytes;
        if (!(flag & (0x80 >> slot))) {
          bytes.push_back(t);
        } else {
          const unsigned l = t & 0x7F;
          const unsigned bits = l < 64 ? l : (l - 63) * 64;
          const bool white = (t & 0x80) != 0;
          bytes.assign(bits / 8, white ? 0xFF : 0x00);
          if (bits % 8) {
            const uint8_t high = static_cast<uint8_t>(0xFF00u >> (bits % 8));
            bytes.push_back(white ? high : static_cast<uint8_t>(~high));
          }
        }
        if (bytes.size() > static_cast<size_t>(size - out)) return kRowDataError;
        for (uint8_t b : bytes) target[static_cast<size_t>(out++)] = b;
      }
    }
    return out;
  };
  std::mt19937 rng(7);
  for (int round = 0; round < 20000; ++round) {
    const int32_t size = static_cast<int32_t>(round % 50 == 0 ? 4000 + rng() % 200 : rng() % 700);
    Bytes code;
    if (round % 3 == 0) {
      Bytes row(static_cast<size_t>(size));
      for (uint8_t& b : row)
        b = rng() % 4 ? (rng() % 2 ? 0xFF : 0x00) : static_cast<uint8_t>(rng());
      code = BitRuns(row);
      if (round % 2 && !code.empty()) code.resize(rng() % code.size());  // cut short
    } else {
      code.resize(rng() % 120);
      for (uint8_t& b : code) b = rng() % 4 == 0 ? 0 : static_cast<uint8_t>(rng());
    }
    Bytes want(static_cast<size_t>(size) + 16, 0x5A), got = want;
    const int32_t expected = walk(want, size, code);
    ASSERT_EQ(DecodeBitRuns(got.data(), size, code.data(), static_cast<int32_t>(code.size())),
              expected)
        << round;
    ASSERT_EQ(got, want) << round;
  }
}

TEST(BitRunsTest, TransitionsWithoutExpanding) {
  int32_t t[8];
  Bytes code = BitRuns({255, 0});
  ASSERT_EQ(BitRunsToTransitions(t, 8, code.data(), static_cast<int32_t>(code.size()), 100), 2);
  EXPECT_EQ(t[0], 8);
  EXPECT_EQ(t[1], 16);
  code = BitRuns({0, 255});
  ASSERT_EQ(BitRunsToTransitions(t, 8, code.data(), static_cast<int32_t>(code.size()), 100), 3);
  EXPECT_EQ(t[0], 0);
  EXPECT_EQ(t[1], 8);
  EXPECT_EQ(t[2], 16);
  // A literal byte 0x5A of alternating runs, against a bit-by-bit walk.
  for (const auto& row : SampleRows()) {
    if (row.size() > 2000) continue;
    code = BitRuns(row);
    std::vector<int32_t> got(row.size() * 8 + 2);
    const int32_t n = BitRunsToTransitions(got.data(), static_cast<int32_t>(got.size()),
                                           code.data(), static_cast<int32_t>(code.size()),
                                           static_cast<int32_t>(row.size() * 8));
    std::vector<int32_t> want;
    int colour = 1;
    for (size_t x = 0; x < row.size() * 8; ++x) {
      const int c = (row[x / 8] >> (7 - x % 8)) & 1;
      if (c != colour) want.push_back(static_cast<int32_t>(x));
      colour = c;
    }
    want.push_back(static_cast<int32_t>(row.size() * 8));
    got.resize(static_cast<size_t>(n));
    EXPECT_EQ(got, want);
  }
}

// Transitions of sound and damaged codes, cut at any MaxX (on and beside
// byte boundaries, inside literal bytes and runs) into lists of any room:
// the list is that of a token-by-token walk, where a literal byte is walked
// run by run and the walk stops after the first run that ends past MaxX.
TEST(BitRunsTest, TransitionsStopAtMaxXAndAtTheRoomGiven) {
  auto walk = [](int32_t capacity, const Bytes& code, int32_t max_x) {
    std::vector<int32_t> list;
    int colour = 1;
    int64_t pos = 0;
    // A run of n bits of colour c; false once it ends past max_x.
    auto run = [&](int c, int64_t n) {
      if (c != colour && static_cast<int32_t>(list.size()) < capacity - 1)
        list.push_back(static_cast<int32_t>(pos));
      colour = c;
      pos += n;
      return pos <= max_x;
    };
    bool going = true;
    for (size_t in = 0; going && in < code.size();) {
      const uint8_t flag = code[in++];
      for (int slot = 0; going && slot < 8 && in < code.size(); ++slot) {
        const uint8_t t = code[in++];
        if (flag & (0x80 >> slot)) {
          const unsigned l = t & 0x7F;
          const int64_t bits = l < 64 ? l : (int64_t{l} - 63) * 64;
          if (bits == 0) continue;
          const int c = t >> 7;
          going = run(c, bits);
          if (going && bits % 8) going = run(c ^ 1, 8 - bits % 8);
        } else {
          for (int b = 0; going && b < 8;) {
            const int c = (t >> (7 - b)) & 1;
            int e = b + 1;
            while (e < 8 && ((t >> (7 - e)) & 1) == c) ++e;
            going = run(c, e - b);
            b = e;
          }
        }
      }
    }
    list.push_back(static_cast<int32_t>(pos));
    return list;
  };
  std::vector<Bytes> codes;
  for (const auto& row : SampleRows())
    if (row.size() <= 2000) codes.push_back(BitRuns(row));
  std::mt19937 rng(3);
  for (int round = 0; round < 300; ++round) {
    Bytes code(rng() % 90);
    for (uint8_t& b : code) b = static_cast<uint8_t>(rng());
    codes.push_back(code);
  }
  for (const Bytes& code : codes) {
    const std::vector<int32_t> whole = walk(1 << 20, code, 1 << 30);
    const int32_t end = whole.back();
    for (int32_t max_x : {0, 1, 7, 8, 9, end / 2, end / 2 + 3, end - 9, end - 1, end, end + 5}) {
      if (max_x < 0) continue;
      for (int32_t capacity : {1, 2, 3, 17, end + 2}) {
        std::vector<int32_t> got(static_cast<size_t>(capacity) + 8, -7);
        const int32_t n = BitRunsToTransitions(got.data(), capacity, code.data(),
                                               static_cast<int32_t>(code.size()), max_x);
        ASSERT_GE(n, 1);
        ASSERT_LE(n, capacity);
        EXPECT_EQ(got[static_cast<size_t>(capacity)], -7) << "written past the room";
        got.resize(static_cast<size_t>(n));
        EXPECT_EQ(got, walk(capacity, code, max_x))
            << "max x " << max_x << ", room " << capacity << ", code of " << code.size();
      }
    }
  }
}

// The code of a row given by its changing elements is the code of the
// painted row: rows cut to widths that leave padding bits (white, or black
// once inverted), rows that start or end black, changes on and beside byte
// boundaries, runs beyond the longest token.
TEST(BitRunsTest, CodeFromChangesIsTheCodeOfThePaintedRow) {
  std::vector<Bytes> rows = SampleRows();
  std::mt19937 rng(5);
  for (int longest : {3, 40, 900, 9000}) {
    Bytes row(1200, 0xFF);
    for (int x = 0, colour = 1; x < 9600; x += 1 + static_cast<int>(rng() % longest)) {
      colour ^= 1;
      for (int k = x; k < 9600; ++k) {
        if (colour)
          row[k / 8] |= static_cast<uint8_t>(0x80 >> (k % 8));
        else
          row[k / 8] &= static_cast<uint8_t>(~(0x80 >> (k % 8)));
      }
    }
    rows.push_back(row);
  }
  rows.push_back({0x55, 0xAA, 0x80, 0x7F, 0xFE, 0x01});
  for (const Bytes& source : rows) {
    const int32_t bits = static_cast<int32_t>(source.size() * 8);
    for (int32_t width : {bits, bits - 1, bits - 3, bits - 7, 1}) {
      // The changing elements of the first `width` pixels, ended by the
      // width, and the row as the decoders paint it (padding white).
      std::vector<int32_t> changes;
      Bytes painted((static_cast<size_t>(width) + 7) / 8, 0xFF);
      int colour = 1;
      for (int32_t x = 0; x < width; ++x) {
        const int c = (source[x / 8] >> (7 - x % 8)) & 1;
        if (c != colour) changes.push_back(x);
        colour = c;
        if (!c) painted[x / 8] &= static_cast<uint8_t>(~(0x80 >> (x % 8)));
      }
      changes.push_back(width);
      for (bool inverted : {false, true}) {
        Bytes row = painted;
        if (inverted)
          for (uint8_t& b : row) b = static_cast<uint8_t>(~b);
        Bytes got(BitRunsBound(row.size()));
        got.resize(static_cast<size_t>(
            EncodeBitRunsFromChanges(got.data(), changes.data(), width, inverted)));
        EXPECT_EQ(got, BitRuns(row))
            << "width " << width << " of " << bits << (inverted ? ", inverted" : "");
      }
    }
  }
}

// The fuzz corpus (tools/make_raster_corpus writes its seeds), run through
// the fuzz entry.
TEST(BitRunsTest, CorpusRunsThroughTheFuzzEntry) {
  raster_test::RunCorpus(raster_test::CorpusFolder("bit_runs", __FILE__), bit_runs_fuzz_FuzzOne);
}

}  // namespace
