// The image-only PDF writer: one document open per engine at a time, built
// by PdfBegin, any number of TCRaster::PdfAddPage calls and PdfEnd. Every
// page is one image exactly the size of the raster at its resolution:
// bilevel pages CCITT G4, grey and colour pages PackBits (RunLengthDecode)
// or JPEG (DCTDecode).
//
// The file is written beside its target and renamed over it by PdfEnd, so
// a document that fails half-way leaves the old file as it was.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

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
// 1, -22 too little space, -23 the file cannot be made, -21 a document is
// already open.
int32_t PdfBegin(TRasterEngine& Engine, const std::string& FileName);
// Writes the page tree, the cross-reference table and the trailer and puts
// the file in place: 1, or -22 when any write of the document failed (the
// old file then stays). -21 when no document is open.
int32_t PdfEnd(TRasterEngine& Engine);
bool PdfIsOpen(TRasterEngine& Engine);
// Closes an open document without putting it in place.
void PdfAbort(TRasterEngine& Engine);
