// The exported interface of the conversion library libzevv.so: the twelve
// ZEV... functions (extern "C", narrow UTF-8 texts, a null text counts as
// empty), their function types for callers that look them up with dlsym,
// and the ordinal table.
//
// Ordinals. The library is a shared object, which has no numbered exports;
// the ordinal of an export is its position in kZevvExportNames (ordinal 1
// is element 0). A caller that binds by ordinal looks up
// ZevvExportName(ordinal) by name. The order is fixed for good:
//
//    1 ZEVFileToDIB          5 ZEV_PDF_Init        9 ZEVFilterHDIBGray
//    2 ZEVDIBToFile          6 ZEV_PDF_Add        10 ZEVDIBIsGray
//    3 ZEVFileToClipboard    7 ZEV_PDF_Done       11 ZEVDIBBitCount
//    4 ZEVClipboardToFile    8 ZEVRasterSizeQM    12 ZEVFileImageCount
//
// Results of ordinals 1 to 6: 1 success; 0 or negative a status code of the
// raster engine; -1 also a wrong access string (ordinals 1 to 4 and 6) or a
// bitmap that could not be taken or made. No exception leaves the library:
// a failure inside it answers a negative status (0.0 for ZEVRasterSizeQM).
#pragma once

#include "platform/win/win_types.h"

#define ZEVV_API extern "C" __attribute__((visibility("default")))

ZEVV_API int ZEVFileToDIB(const char* FileName, const char* Access, HGLOBAL* HDIB);
ZEVV_API int ZEVDIBToFile(const char* FileName, const char* Compression, const char* Access,
                          HGLOBAL HDIB);
ZEVV_API int ZEVFileToClipboard(const char* FileName, const char* Access);
ZEVV_API int ZEVClipboardToFile(const char* FileName, const char* Compression, const char* Access);
ZEVV_API int ZEV_PDF_Init(const char* FileName);
ZEVV_API int ZEV_PDF_Add(const char* FileName, const char* Access);
ZEVV_API int ZEV_PDF_Done();
ZEVV_API double ZEVRasterSizeQM(const char* FileName, bool MinA4, int DPIDefault);
ZEVV_API int ZEVFilterHDIBGray(HGLOBAL HDIB, const char* FilterName);
ZEVV_API int ZEVDIBIsGray(HGLOBAL HDIB);
ZEVV_API int ZEVDIBBitCount(HGLOBAL HDIB);
ZEVV_API int ZEVFileImageCount(const char* FileName);

// The function types, for dlsym.
using TZEVFileToDIB = int (*)(const char*, const char*, HGLOBAL*);
using TZEVDIBToFile = int (*)(const char*, const char*, const char*, HGLOBAL);
using TZEVFileToClipboard = int (*)(const char*, const char*);
using TZEVClipboardToFile = int (*)(const char*, const char*, const char*);
using TZEV_PDF_Init = int (*)(const char*);
using TZEV_PDF_Add = int (*)(const char*, const char*);
using TZEV_PDF_Done = int (*)();
using TZEVRasterSizeQM = double (*)(const char*, bool, int);
using TZEVFilterHDIBGray = int (*)(HGLOBAL, const char*);
using TZEVDIBIsGray = int (*)(HGLOBAL);
using TZEVDIBBitCount = int (*)(HGLOBAL);
using TZEVFileImageCount = int (*)(const char*);

// The library's file name in the program folder.
inline constexpr char kZevvLibraryName[] = "libzevv.so";

inline constexpr int kZevvExportCount = 12;
inline constexpr const char* kZevvExportNames[kZevvExportCount] = {
    "ZEVFileToDIB",      "ZEVDIBToFile", "ZEVFileToClipboard", "ZEVClipboardToFile",
    "ZEV_PDF_Init",      "ZEV_PDF_Add",  "ZEV_PDF_Done",       "ZEVRasterSizeQM",
    "ZEVFilterHDIBGray", "ZEVDIBIsGray", "ZEVDIBBitCount",     "ZEVFileImageCount"};

// The export name of an ordinal (1 to 12); null for any other number.
constexpr const char* ZevvExportName(int Ordinal) {
  return Ordinal >= 1 && Ordinal <= kZevvExportCount ? kZevvExportNames[Ordinal - 1] : nullptr;
}
