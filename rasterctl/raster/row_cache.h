// The row caches of the in-memory raster: the row queue of file-backed
// (status 3) rasters, and the access paths built on the direct row editing
// cache (TCRaster::OpenRowCache and its members, TQueueMono in row_store.h):
// bits of expanded 1-bit rows, the block transform of an 8 by 8 cell and the
// black coverage of an axis-parallel segment.
#pragma once

#include <cstdint>

#include "rasterctl/raster/in_memory_raster.h"

// Row queue of a status-3 raster: releases the queued rows, then at most
// max(3, Count) rows stay loaded.
void SetRowQueueSize(TCRaster& Raster, int32_t Count);
// Releases every queued row to the row file and empties the queue.
void ReleaseRowQueue(TCRaster& Raster);
// Brings row Row into memory (through the queue for a file row); false
// outside the raster or when the row file cannot be read.
bool FetchRow(TCRaster& Raster, int32_t Row);

// Pixel X of an expanded 1-bit row of the raster: Value 255 white, any other
// black; nothing (or 255 read) when X is outside the raster's width.
void SetRowBit(const TCRaster& Raster, int32_t X, uint8_t* RowBuffer, uint8_t Value);
uint8_t GetRowBit(const TCRaster& Raster, int32_t X, const uint8_t* RowBuffer);

// The block transform (block_transform.h, limit Count) of the 8 by 8 cell
// whose element in row r and column c is 255 when pixel (X + r, Y + c) is
// black (read through the row cache), else 0.
void CachedBlockTransform(TCRaster& Raster, int32_t* Coefficients, int32_t X, int32_t Y,
                          int32_t Count);
// For an axis-parallel segment from (X0, Y0) (along x when X1 differs from
// X0, else along y): the percentage of its positions that have a black pixel
// within Tolerance pixels across it, rounded (halves to even).
int32_t LineCoverage(TCRaster& Raster, int32_t X0, int32_t Y0, int32_t X1, int32_t Y1,
                     int32_t Tolerance);
