// The block transform of 8 by 8 cells: the two-dimensional discrete cosine
// transform of a block of integers limited to its low-frequency corner, in
// integer arithmetic over a cosine table (DctForward8x8), and the distance
// of two coefficient blocks (DctBlockDistance). Recognition describes cells
// of bilevel rasters by these coefficients (CachedBlockTransform,
// row_cache.h).
#pragma once

#include <cstdint>

// 8 rows of 8 values, row by row.
using TDctBlock = int32_t[64];

// T[u][x] = rint(256 * cos((2x + 1) * u * pi / 16)), frequency u, position
// x; built once.
const int32_t (&DctCosTable())[8][8];
// The normalisation: 1 / sqrt(2) for k = 0, else 1.
double DctNorm(int32_t k);
// F[u][v] for u, v = 0 .. min(Limit, 7) into Output (the rest of Output
// stays as it was); nothing when Limit < 0. Input is not changed.
void DctForward8x8(int32_t* Output, const int32_t* Input, int32_t Limit);
// Sum of |A[u][v] - B[u][v]| over u, v = 0 .. min(Limit, 7); 0 when
// Limit < 0.
int32_t DctBlockDistance(const int32_t* A, const int32_t* B, int32_t Limit);
