// The fixtures of the row coder tests: the bit-run and PackBits code of a
// row, and sample rows of every kind a coder meets (all black, all white,
// noise, a text-like row, a long run).
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "rasterctl/codecs/bit_runs.h"
#include "rasterctl/codecs/packbits.h"

namespace row_coder_test {

using Bytes = std::vector<uint8_t>;

inline Bytes BitRuns(const Bytes& row) {
  Bytes code(BitRunsBound(row.size()));
  code.resize(static_cast<size_t>(
      EncodeBitRuns(code.data(), row.data(), static_cast<int32_t>(row.size()))));
  return code;
}

inline Bytes PackBits(const Bytes& row) {
  Bytes code(PackBitsBound(row.size()));
  code.resize(static_cast<size_t>(
      PackBitsEncode(code.data(), row.data(), static_cast<int32_t>(row.size()))));
  return code;
}

inline std::vector<Bytes> SampleRows() {
  std::mt19937 rng(11);
  std::vector<Bytes> rows;
  rows.push_back(Bytes(1000, 0));
  rows.push_back(Bytes(1000, 255));
  rows.push_back({0, 15, 255});
  rows.push_back({0x80});
  rows.push_back({255, 0, 0x7F, 0x01, 0xFE, 0xC0, 0, 0, 0, 0x3F});
  Bytes noise(777);
  for (auto& b : noise) b = static_cast<uint8_t>(rng());
  rows.push_back(noise);
  Bytes page(310, 255);  // a text-like row: black strokes on white
  for (size_t x = 3; x + 5 < page.size(); x += 7 + rng() % 9) {
    page[x] = static_cast<uint8_t>(0xFF >> (1 + rng() % 7));
    page[x + 1] = 0;
    page[x + 2] = static_cast<uint8_t>(~(0xFF >> (1 + rng() % 7)));
  }
  rows.push_back(page);
  Bytes longrun(70000, 0);
  longrun[5000] = 0x0F;
  rows.push_back(longrun);
  return rows;
}

}  // namespace row_coder_test
