// The conversion library's operations on one raster engine: the start-up
// of the library's engine, the access check, the write error report and
// one function for each of the twelve exports (zevv_exports.h gives the
// exported forms, which call these with the library's engine and catch
// every exception at the boundary). Texts are never null here.
#pragma once

#include <cstdint>
#include <string>

#include "platform/win/win_types.h"

class TRasterEngine;

// Recognition's start in the engine (the component passes of the spot and
// hole functions, the option records), the engine's configuration start-up
// ("zev.cfg", folders, the decimal separator) and the library's three
// overrides: 1024 MB for grey and colour
// images in memory, 8-bit rows kept PackBits-coded, and long operations
// without message pumping or wait cursor.
void StartConversionEngine(TRasterEngine& Engine, const std::string& LibraryFolder = {});

// The access argument equals the system's access string, whole and
// case-sensitive.
bool AccessGranted(const char* Access);

// "File Write Error: " and the number, shown through the engine's message
// sink for a negative result; nothing for 0 and above.
void ReportWriteError(TRasterEngine& Engine, int32_t Result);

int32_t ConvertFileToDib(TRasterEngine& Engine, const std::string& FileName, const char* Access,
                         HGLOBAL* Dib);
int32_t ConvertDibToFile(TRasterEngine& Engine, const std::string& FileName,
                         const std::string& Compression, const char* Access, HGLOBAL Dib);
int32_t ConvertFileToClipboard(TRasterEngine& Engine, const std::string& FileName,
                               const char* Access);
int32_t ConvertClipboardToFile(TRasterEngine& Engine, const std::string& FileName,
                               const std::string& Compression, const char* Access);
// The multi-page PDF: -21 (and no file touched) for a second open, and for
// a page or an end without an open document.
int32_t PdfInit(TRasterEngine& Engine, const std::string& FileName);
int32_t PdfAdd(TRasterEngine& Engine, const std::string& FileName, const char* Access);
int32_t PdfDone(TRasterEngine& Engine);
// The area and the image count answer from the header facts of the file's
// first image (image_header_cache.h): asked one after the other of the same
// file, they read it once.
double RasterSizeQm(TRasterEngine& Engine, const std::string& FileName, bool MinA4,
                    int32_t DpiDefault);
int32_t FileImageCount(TRasterEngine& Engine, const std::string& FileName);
