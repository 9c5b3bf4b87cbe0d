/*
 * Computes the low-frequency cosine coefficients of an 8 by 8 block and compares two such sets.
 * The transform sums products with a shared integer table, built on first use and scaled by 256,
 * and then removes the scale and normalises in floating point. The distance reads the same corner
 * of both blocks, so both should be computed with at least the Limit it is given.
 */
#include "rasterctl/raster/block_transform.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <numbers>

namespace {

struct TCosTable {
  int32_t T[8][8];
  TCosTable() {
    for (int u = 0; u < 8; ++u)
      for (int x = 0; x < 8; ++x)
        T[u][x] = static_cast<int32_t>(
            std::nearbyint(256.0 * std::cos((2 * x + 1) * u * std::numbers::pi / 16.0)));
  }
};

}  // namespace

const int32_t (&DctCosTable())[8][8] {
  static const TCosTable table;
  return table.T;
}

double DctNorm(int32_t k) {
  return k == 0 ? 0.7071067811865476 : 1.0;
}

// Input is read again for every coefficient, so Output must not overlap it.
void DctForward8x8(int32_t* Output, const int32_t* Input, int32_t Limit) {
  if (Limit < 0) return;
  const int32_t n = std::min(Limit, 7);
  const auto& t = DctCosTable();
  for (int32_t u = 0; u <= n; ++u) {
    for (int32_t v = 0; v <= n; ++v) {
      // 32-bit products as the table intends: |f| * 256 * 256 * 64 stays in
      // range for samples up to 255; wider inputs wrap as in 32 bits.
      uint32_t sum = 0;
      for (int32_t y = 0; y < 8; ++y) {
        for (int32_t x = 0; x < 8; ++x) {
          const int32_t f = Input[y * 8 + x];
          if (f == 0) continue;
          sum += static_cast<uint32_t>(f) * static_cast<uint32_t>(t[u][y]) *
                 static_cast<uint32_t>(t[v][x]);
        }
      }
      // Removes the two factors of 256, truncating toward zero. A block of all 255 gives 16320
      // here, then 4080 after the 2 / 8 scaling and 2040 after both norms.
      const int32_t s = static_cast<int32_t>(sum) / 65536;
      Output[u * 8 + v] =
          static_cast<int32_t>(std::nearbyint(DctNorm(v) * (DctNorm(u) * (2.0 * s / 8.0))));
    }
  }
}

int32_t DctBlockDistance(const int32_t* A, const int32_t* B, int32_t Limit) {
  if (Limit < 0) return 0;
  const int32_t n = std::min(Limit, 7);
  int64_t sum = 0;
  // Widening before the subtraction keeps extreme coefficients from overflowing; the total is
  // capped at INT32_MAX on return.
  for (int32_t u = 0; u <= n; ++u)
    for (int32_t v = 0; v <= n; ++v) sum += std::abs(int64_t{A[u * 8 + v]} - B[u * 8 + v]);
  return static_cast<int32_t>(std::min<int64_t>(sum, INT32_MAX));
}
