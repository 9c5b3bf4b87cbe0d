// TCRaster, the in-memory raster: one image held as a list of individually
// stored rows (TCRow, row_store.h) together with its descriptor (TFileInfo),
// the working buffers through which every row is read and written and an
// optional floating part raster, its own undo list and its direct row
// editing cache. Saving is in the writers folder; the row cache is in
// row_cache.h, the run iterator in runs.h, the undo list in undo_list.h.
//
// Bilevel rows are kept as bit runs, 8-bit rows optionally PackBits-coded,
// everything else raw. A bilevel page whose file holds its rows packed as
// they are (uncompressed, LZW, Deflate) keeps them packed while its rows
// fit the MaxColorMB limit; each row is coded into bit runs when its runs
// are first read (CodeBilevelRows), so a page saved unchanged is never
// coded. Grey and colour images above the MaxColorMB limit go
// to a temporary row file ("zev..." in the private temporary folder) and only
// a queue of rows is held in memory.
//
// Status (FStatus): 1 described, rows not read; 2 all rows in memory; 3 rows
// in the row file; <= 0 an error code of raster_status.h
// (kRasterColourTooLarge: too large for memory).
//
// Rows are in DIB layout: 1 bit per pixel (MSB leftmost, 1 = white), one
// palette index per byte, or blue, green, red; padded to 4 bytes.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/win/win_types.h"
#include "rasterctl/core/engine_context.h"
#include "rasterctl/core/geometry.h"
#include "rasterctl/core/raster_progress.h"
#include "rasterctl/pixels/bitmap_header.h"
#include "rasterctl/pixels/palettes.h"
#include "rasterctl/raster/file_info.h"
#include "rasterctl/raster/row_store.h"

class CSafeFileWriter;  // platform/win/safe_file.h
class TWriteFileBuf;    // buffered_file.h
class TFuncList;        // undo_list.h

// Raster operations used when rows of another raster are combined into one.
constexpr uint32_t kPasteWhiteness = 0x00FF0062;
constexpr uint32_t kPasteSrcCopy = 0x00CC0020;
constexpr uint32_t kPasteSrcAnd = 0x008800C6;

// The raster unit's own process-wide values, kept in the engine context.
struct TCRastUnitState {
  uint32_t PasteMode = kPasteWhiteness;
};
// The paste mode of the engine (WHITENESS at start).
uint32_t& PasteMode(TRasterEngine& Engine);

// The format word of every raster's rows (the BMP signature).
constexpr int32_t kRasterImageKind = kSignatureBmp;

class TCRaster {
 public:
  ~TCRaster();
  TCRaster(const TCRaster&) = delete;
  TCRaster& operator=(const TCRaster&) = delete;

  // --- Construction. The result is never null; FStatus tells success. ---

  // Image ImageIndex (0-based) of the file; the rows are not read yet (call
  // ReadImage). With FromClipboard the host clipboard's DIB is taken and the
  // rows filled at once, at the DIB's own depth (CreateFromClipboard of the
  // operations converts to PasteBitDepth). kRasterColourTooLarge when a grey or
  // colour image may not be held in memory, cannot use a row file and
  // KeepTooLarge is false.
  static std::unique_ptr<TCRaster> CreateFromFile(
      TRasterEngine& Engine, const std::string& FileName, bool FromClipboard = false,
      bool KeepTooLarge = false, int32_t PasteBitDepth = 24, int32_t ImageIndex = 0);
  // "unbenannt" from a packed DIB in a global memory block (stays the
  // caller's); rows filled at once. kRasterColourTooLarge when it does not
  // fit in memory.
  static std::unique_ptr<TCRaster> CreateFromDib(TRasterEngine& Engine, HGLOBAL Dib);
  // "unbenannt" of the size, bit count (4 is taken as 8) and resolution, every
  // row filled with the byte Fill; palette from PaletteFrom when given, the
  // grey ramp with GreyPalette. Status 2, or kRasterColourTooLarge.
  static std::unique_ptr<TCRaster> CreateBlank(TRasterEngine& Engine, int32_t Width, int32_t Height,
                                               int32_t BitCount, int32_t Dpi, uint8_t Fill,
                                               bool GreyPalette = false,
                                               const TFileInfo* PaletteFrom = nullptr);
  // A copy of the inclusive rectangle of Source (with Clamp first limited to
  // Source). With ToClipboard the rows go onto the host's clipboard as a DIB
  // and the new raster stays without rows (status kRasterOutOfMemory when the
  // copy was refused). Status 2, or kRasterColourTooLarge.
  static std::unique_ptr<TCRaster> CreateFromRegion(TCRaster& Source, const TRect& Rect, bool Clamp,
                                                    bool ToClipboard = false);
  // An empty raster of the clamped rectangle's size with Source's palette and
  // resolution (no rows copied, no memory test): the BMP writer's header.
  static std::unique_ptr<TCRaster> CreateForRegion(TCRaster& Source, const TRect& Rect);

  // --- Loading ---

  // Reads all rows of the described image. FStatus other than 1 is returned
  // at once. Result: the decoder's status (1 success); on failure FStatus
  // stays 1 so that a second call tries again.
  int32_t ReadImage(const TRasterProgress& Progress = {});

  // --- Rows ---

  int32_t Count() const { return static_cast<int32_t>(FRows.size()); }
  // FRowBuffer as row Row.
  void StoreRow(int32_t Row);
  // ByteCount bytes of Buffer as row Row, coded as RowCompressionFor
  // (Compression) gives, in the storage state FStatus (3: only FileOffset and
  // ByteCount are kept).
  void StoreRowFrom(const uint8_t* Buffer, int32_t ByteCount, int64_t FileOffset, int32_t Row,
                    int32_t Compression);
  // Expands row Row into FRowBuffer; false when it cannot be read (the
  // buffer is then white where nothing was decoded).
  bool LoadRow(int32_t Row);
  // Expands row Row into ByteCount bytes of Target (not FRowBuffer).
  bool LoadRowInto(int32_t Row, uint8_t* Target, int32_t ByteCount);
  // The pixels of row Row: a raw 8- or 24-bit row in memory is returned
  // without copying (valid until the row is stored again), anything else is
  // expanded into FRowBuffer.
  uint8_t* GetRowData(int32_t Row);
  // The row object; the index is clamped to 0 .. height - 1. Null only for a
  // raster without rows.
  TCRow* GetRow(int32_t Row);
  // In status 2: 32773 for 8-bit rasters with Pack8BitRows, -1 for bilevel
  // rasters, else Requested; in any other status Requested.
  int32_t RowCompressionFor(int32_t Requested) const;
  int32_t GetRowCompression(int32_t Row);
  // Codes the bilevel rows First..Last (clamped to the raster) that are
  // still kept packed into bit runs; nothing for other depths.
  void CodeBilevelRows(int32_t First, int32_t Last);
  void FlipRows();
  // Stores a row of bytes Value for every row that holds no data.
  void FillEmptyRows(uint8_t Value);

  // --- Getters and setters (the descriptor's values unless said otherwise) ---

  const std::string& GetFileName() const;
  void SetFileName(const std::string& Name);
  const std::string& GetTempFileName() const;
  int32_t GetWidth() const;
  int32_t GetHeight() const;
  int32_t GetBitCount() const;  // 1, 8 or 24
  int32_t GetDpi() const;
  // Only the resolution value; the header keeps its old resolution.
  void SetDpi(int32_t Dpi);
  RGBQUAD* GetPalette();
  RGBQUAD* GetPaletteEntry(int32_t Index);  // entry min(Index, 255); negative gives 0
  const TLogPalette* GetPaletteHandle() const;
  int32_t GetBackgroundIndex() const;  // 255 for 24 bits
  int32_t GetRowBytes() const;
  uint32_t GetImageSize() const;  // of the header (saturates at 2 GB)
  int64_t GetImageBytes() const;  // padded row bytes x height, 64-bit
  bool IsMultiBit() const;
  bool IsGrey8() const;
  bool IsGreyPalette() const;
  bool IsSmallFile() const;
  // The bytes the rows keep, bilevel rows as bit runs (rows still packed are
  // coded first).
  int64_t GetStoredSize();
  // Black pixels (bilevel) or pixels of value 0 (8-bit); 0 for 24 bits.
  int64_t CountBlackPixels();
  // CountBlackPixels / width * 100 / height, rounded (halves to even).
  int32_t BlackPercent();
  double AreaSquareMetres(bool AtLeastA4, int32_t DefaultDpi) const;
  bool FitsInMemory() const;
  // Attaches Part (owned from now on) at FBounds moved by (Dx, Dy); null
  // detaches.
  void SetPartRaster(std::unique_ptr<TCRaster> Part, int32_t Dx, int32_t Dy);
  void FreePartRaster();

  // --- Set-up (also used by the operations that change size or depth) ---

  void SetupRows();
  // The row and work buffers for the current size and depth, and FBounds;
  // with ClearUndo the raster's own undo list is cleared.
  void AllocBuffers(bool ClearUndo = true);
  // Makes pixels square when the two resolutions differ (not for PCX, nor
  // when one of them is 0): the resolution becomes the larger one and the
  // raster is scaled by nearest pixel to match. 1, or the scaled raster's
  // status (kRasterColourTooLarge), the raster then as it was.
  int32_t MakeSquarePixels();
  // Closes the row file and forgets the queued rows (status 3 only).
  void CloseRowFile();

  // --- Region copy, DIB import (CRast_Region.cpp) ---

  // Copies the Width x Height rectangle at (SrcLeft, SrcTop) of Source to
  // (DstX, DstY) of this raster; with Writer (and File) the rows go bottom-up
  // into that file instead (the BMP writer). Both rasters must have the same
  // bit count (4 counts as 8), else nothing happens. With ToClipboard the
  // rows go bottom-up into a DIB with this raster's header and colours,
  // which is handed to the host's clipboard; a DIB that reaches MaxColorMB
  // (or cannot be had) is refused with the user's text, shown even when
  // messages are silent, and kRasterOutOfMemory. Result 1, or
  // kRasterDiskFull when a write into the file failed.
  int32_t CopyRegionFrom(int32_t DstX, int32_t DstY, int32_t Width, int32_t Height,
                         TCRaster& Source, int32_t SrcLeft, int32_t SrcTop, bool ToClipboard,
                         CSafeFileWriter* File, TWriteFileBuf* Writer,
                         const TRasterProgress& Progress = {});
  // One destination row DstRow in FRowBuffer from the expanded source row
  // SrcPixels (source column SrcLeft lands on DstX; only X0..X1 change).
  // Source may be this raster.
  void CombineRegionRow(TCRaster& Source, const uint8_t* SrcPixels, int32_t DstRow, int32_t DstX,
                        int32_t SrcLeft, int32_t Width, int32_t X0, int32_t X1, int32_t Length);
  // All rows from a packed DIB; FStatus 2, or kRasterCannotLoadColour for an
  // unsupported bit count or a compression its depth cannot have. Rows the
  // block holds no data for are white; a null block leaves the raster white
  // with status 2.
  void LoadFromDib(HGLOBAL Dib);
  // All rows from the host clipboard's DIB (status 2; white without one).
  void PasteFromClipboard();

  // --- The raster's own undo list (undo_list.cpp) ---

  // A step of the rectangle (null: the whole raster) with its rows, the
  // caption and operation code 0: the step's state (positive kept,
  // kRasterOutOfMemory not saved).
  int32_t SaveUndoRect(const TRect* Rect, const std::string& Caption);
  int32_t SaveUndoAll();
  // The last step restored and dropped; 1.
  int32_t Undo();
  // The last step combined with the rows (black where they differ) and
  // dropped; 1.
  int32_t UndoCombine();
  int32_t ClearUndo();

  // --- The direct row editing cache (row_cache.cpp) ---
  // Pixels and spans of 1- and 8-bit rasters of status 2 are read and written
  // in expanded copies of at most Capacity rows; a copy that leaves the cache
  // is stored again. Every user that opens the cache flushes it.

  // Flushes a cache that holds rows, then opens it for max(3, Count) rows.
  void OpenRowCache(int32_t Count, bool ClearRows);
  void OpenRowCacheDefault();  // 512 rows, ClearRows false
  // Stores every changed copy back and closes the cache.
  void FlushRowCache();
  // Brings the row into the cache; false outside the raster, with the cache
  // closed, or for a raster it does not serve.
  bool CacheRow(int32_t Row);
  // 1 bit: Value 255 white, any other black; 8 bits: the byte.
  void SetPixelCached(int32_t X, int32_t Row, uint8_t Value);
  // Columns X0..X1 (clipped to the row): 1 bit: Value 0 black, any other
  // white; 8 bits: the byte.
  void FillSpan(int32_t X0, int32_t X1, int32_t Row, uint8_t Value);
  // FillSpan for every row Top..Bottom (nothing when Bottom < Top).
  void FillRect(const TRect& Rect, uint8_t Value);
  // 0 or 255 for 1 bit, the byte for 8 bits; 255 outside the raster, for
  // other depths or with the cache closed.
  uint8_t GetPixel(int32_t X, int32_t Row);

  TRasterEngine& Engine() const { return FEngine; }

  // --- Fields (read directly by the other raster units) ---

  TRasterEngine& FEngine;
  // One row object per image row, the top row first; the count equals the
  // height once rows are set up.
  std::vector<TRowPtr> FRows;

  std::unique_ptr<TFileInfo> FInfo;  // the descriptor
  int32_t FRowBufferSize = 0;        // 2 * padded row bytes + 8
  int32_t FWorkBufferSize = 0;       // 3 * FRowBufferSize
  int FRowFile = -1;                 // descriptor of the status-3 row file
  std::string FRowFileName;          // file name FRowFile stands for
  bool FRowFileOpen = false;
  int32_t FImageKind = kRasterImageKind;
  TCQueue FRowQueue;  // rows of a status-3 raster in memory
  bool FPasteMapped = false;
  // The palette indices chosen in the editor's colour dialog (non-zero:
  // chosen), read by the conversion to 1 bit by selection and the colour
  // reduction.
  std::array<uint8_t, 256> FMonoTable{};
  std::vector<uint8_t> FRowBuffer;   // FRowBufferSize bytes
  std::vector<uint8_t> FWorkBuffer;  // FWorkBufferSize bytes
  int32_t FStatus = 1;
  TRect FBounds{0, 0, 1, 1};    // (0, 0, width - 1, height - 1)
  TRect FPartRect{0, 0, 1, 1};  // of the part raster in this raster's pixels
  std::unique_ptr<TCRaster> FPartRaster;
  bool FModified = false;
  TQueueMono FMonoQueue;             // the direct row editing cache
  std::unique_ptr<TFuncList> FUndo;  // the raster's own undo list
  // Stored row bytes before the last erosion or dilation divided by those
  // after it (read by recognition's cleaning loop).
  double FFilterRatio = 0;

 private:
  explicit TCRaster(TRasterEngine& Engine);
  void InitFields();
  // Bytes a PackBits-coded row expands to (the pixels without padding).
  int32_t PackedRowBytes() const;
  void FreeRows();
  // Writes the cached copy of the row back when it changed, frees it.
  void ReleaseCachedRow(TCRow& Row);
  friend int32_t ReplaceRasterContent(TCRaster& Raster, TCRaster& Source);
};

// Moves all rows of Source (status 2, else its status is returned and
// nothing changes) into the raster, which takes status 2, Source's size,
// depth and row format word; the raster's own undo list is cleared and its
// row file stays open for the steps that still refer to it. Source is left
// without rows. Result 1.
int32_t ReplaceRasterContent(TCRaster& Raster, TCRaster& Source);

// The memory test: bilevel images always fit; otherwise ImageSize (or, for
// 8-bit images with Pack8BitRows, FileSize) must not exceed MaxColorMB
// megabytes (computed in 64 bits; a limit of 0 or less fits nothing). Stores
// ImageSize as the engine's LastImageSize.
bool FitsInMemory(TRasterEngine& Engine, int32_t BitCount, int64_t ImageSize, int64_t FileSize);
// Columns X0..X1 of a bilevel row: Value 0 clears them (black), any other
// value sets them (white); whole bytes between the edges get Value itself.
void SetBitSpan(uint8_t* Row, int32_t X0, int32_t X1, uint8_t Value);
// Clears bit i of Target (filled white by the caller) for each of Count
// 8-bit pixels of Source whose Table entry is non-zero; returns Count.
int32_t MonoRowFromTable(uint8_t* Target, const uint8_t* Source, int32_t Count,
                         const uint8_t* Table);
// The rectangle of the whole raster: (0, 0, width - 1, height - 1).
inline TRect RasterBounds(const TCRaster& Raster) {
  return TRect{0, 0, Raster.GetWidth() - 1, Raster.GetHeight() - 1};
}
