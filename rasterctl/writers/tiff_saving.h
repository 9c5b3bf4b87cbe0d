// The saving of in-memory rasters as TIFF: a new file (WriteTiff), a page
// appended to a multi-page file (AppendTiffPage) or a page replaced in it
// through its ".~ti" copy (ReplaceTiffPage), the choice of the target page
// (TargetPageIndex), and TTiffSaveState, the unit state that the TIFF saves
// keep in the engine context (target page, append mode, byte order, link
// positions). Results: 1, or a status code of raster_status.h.
#pragma once

#include <cstdint>
#include <string>

#include "rasterctl/core/raster_progress.h"
#include "rasterctl/raster/in_memory_raster.h"
#include "rasterctl/writers/pixel_to_world.h"

// TiffTargetPage values: a new file, and a page appended to the target file
// (0 or more replaces that page).
constexpr int32_t kTiffNewFile = -1;
constexpr int32_t kTiffAppendPage = 2147483647;

// Unit state of the TIFF saving (engine.State<TTiffSaveState>()).
struct TTiffSaveState {
  // Set by the callers before a TIFF save (TargetPageIndex):
  // kTiffAppendPage appends, 0 or more replaces that page, negative writes a
  // new file.
  int32_t TiffTargetPage = kTiffNewFile;
  // The writer adds a directory to an existing file.
  bool TiffAppend = false;
  // The file written uses Motorola order ("MM"); only set from an existing
  // big-endian target.
  bool TiffBigEndian = false;
  // Position of the next-directory field of the directory written last (or
  // of the target's last directory before an append).
  int64_t TiffLinkPos = 0;
  // The link that an append patches to its page, once the page is complete.
  int64_t TiffPendingLink = 0;
  // Coded strips wait in memory up to this many bytes, beyond it in a
  // temporary file, until the directory before them is written.
  uint64_t StripMemoryLimit = uint64_t{64} << 20;
};
TTiffSaveState& TiffSaveState(TRasterEngine& engine);

// The page with the compression; with the option WriteGeoTiff and a
// georeference the page carries the transformation matrix tag (33920, 17
// doubles: the scale and the world place of pixel column 0 and row 0, in
// thousandths of the world unit).
int32_t WriteTiff(TCRaster& Raster, const std::string& FileName, int32_t Compression,
                  const IPixelToWorld* GeoRef, const TRasterProgress& Progress = {});
// The raster as a further page at the end of the file (a backup copy of the
// file is kept while it is written when KeepBackup is set); the link to it is
// written only once it is complete. When the file's directories are read
// (TiffTargetPage 0 or more, and always in ReplaceTiffPage), a file whose
// directories overlap the header, each other or the file's end is refused
// untouched with kRasterUnusualTiff, BigTIFF with kRasterSaveFailed.
int32_t AppendTiffPage(TCRaster& Raster, const std::string& FileName, int32_t Compression,
                       const IPixelToWorld* GeoRef, bool KeepBackup,
                       const TRasterProgress& Progress = {});
// The raster in place of its own page (the descriptor's image number) of the
// file.
int32_t ReplaceTiffPage(TCRaster& Raster, const std::string& FileName, int32_t Compression,
                        const IPixelToWorld* GeoRef, const TRasterProgress& Progress = {});
// The 17 values of the transformation matrix tag, row by row s, 0, 0, X0;
// 0, s, 0, Y0; 0, 0, 1, 0; 0, 0, 0, 1 and a last 0, where s is the world
// length of one pixel and X0, Y0 the world place of pixel column 0 and
// row 0, each times 1000.
void TiffGeoMatrix(const IPixelToWorld& GeoRef, double (&Matrix)[17]);
// kTiffNewFile for a file that is missing or no multi-page TIFF; the
// raster's own page when the file is its file; else kTiffAppendPage.
int32_t TargetPageIndex(TCRaster& Raster, const std::string& FileName);
