// The image-only PDF writer, with TPdfWriterState, the document open in an
// engine, and TPdfPageImage, the form of a page: one document open per engine
// at a time, built by PdfBegin, any number of pages (PdfWritePage; for an
// in-memory raster PdfAddPage, writers/pdf_pages.h) and PdfEnd. Every page is
// one image exactly the size of the raster at its resolution: bilevel pages
// CCITT G4, grey and colour pages PackBits (RunLengthDecode) or JPEG
// (DCTDecode).
//
// The file is written beside its target and renamed over it by PdfEnd, so
// a document that fails half-way leaves the old file as it was.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/win/win_types.h"
#include "rasterctl/core/raster_progress.h"
#include "rasterctl/pixels/row_source.h"

class TRasterEngine;
class CSafeFileWriter;
class TWriteFileBuf;

// The writer's unit state (engine.State<TPdfWriterState>()).
struct TPdfWriterState {
  TPdfWriterState();
  ~TPdfWriterState();
  std::unique_ptr<CSafeFileWriter> File;
  std::unique_ptr<TWriteFileBuf> Buffer;
  std::string FileName;
  // Number of the next object (1 after opening).
  int32_t ObjectCounter = 1;
  // Byte offset of each object by number; grows with the document, so
  // there is no page limit.
  std::vector<int64_t> Offsets;
  int64_t ByteCount = 0;  // everything written so far
  int64_t LastWrite = 0;  // bytes of the last write
  int32_t PageCount = 0;
  // Page objects of the pages that were written completely, in order.
  std::vector<int32_t> PageObjects;
  bool Failed = false;  // a write failed; PdfEnd keeps the old file
};
TPdfWriterState& PdfWriterState(TRasterEngine& Engine);

// Checks the target (1024 bytes of free space) and opens the document:
// 1, kRasterDiskFull, kRasterWriteProtected when the file cannot be made,
// kRasterSaveFailed when a document is already open.
int32_t PdfBegin(TRasterEngine& Engine, const std::string& FileName);
// Writes the page tree, the cross-reference table and the trailer and puts
// the file in place: 1, or kRasterDiskFull when any write of the document
// failed (the old file then stays). kRasterSaveFailed when no document is
// open.
int32_t PdfEnd(TRasterEngine& Engine);
bool PdfIsOpen(TRasterEngine& Engine);
// Closes an open document without putting it in place.
void PdfAbort(TRasterEngine& Engine);

// One page as the writer writes it.
struct TPdfPageImage {
  int32_t Width = 0;
  int32_t Height = 0;
  int32_t BitCount = 1;  // of the rows: 1, 8 or 24
  // The resolution across and down: a fax page of normal resolution has
  // 204 x 98 dpi. One that is 0 takes the other's, both 0 are 72.
  int32_t XDpi = 0;
  int32_t YDpi = 0;
  bool Grey8 = false;                // 8-bit rows with the identity grey palette
  const RGBQUAD* Palette = nullptr;  // 256 colours of 8-bit palette rows
  // Bilevel pages: the page's CCITT G4 data as stored in its file, when it
  // codes exactly these rows (most significant bit first); it is copied into
  // the page instead of coding the rows again. With StoredG4BlackIs1 its
  // white runs are the page's black (a file that stores white as 1).
  const std::vector<uint8_t>* StoredG4 = nullptr;
  bool StoredG4BlackIs1 = false;
};

// Writes the page as a JPEG file of that name: 1 or a status code.
using TPdfJpegWriter = std::function<int32_t(const std::string& FileName)>;

// The rows as the next page of the open document: grey and colour pages as
// JPEG (through WriteJpeg, whose file is embedded) when UseJpeg is set,
// else PackBits; bilevel pages G4. 1, or kRasterSaveFailed for a bit count
// other than 1, 8, 24, no open document, a missing row or a failed write (a
// failed page is not counted).
int32_t PdfWritePage(TRasterEngine& Engine, const TPdfPageImage& Page, TSaveRowSource& Rows,
                     bool UseJpeg, const TPdfJpegWriter& WriteJpeg,
                     const TRasterProgress& Progress = {});
