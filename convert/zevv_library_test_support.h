// libzevv.so as its callers bind it: loaded with dlopen (no link-time
// binding) and its twelve exports looked up by name through the ordinal
// table. For the tests and the fuzz entry of the exports alike.
#pragma once

#include <dlfcn.h>

#include <string>

#include "convert/zevv_exports.h"

namespace zevv_test {

// The library's exports, bound by name through the ordinal table.
struct TZevv {
  void* Handle = nullptr;
  TZEVFileToDIB FileToDIB = nullptr;
  TZEVDIBToFile DIBToFile = nullptr;
  TZEVFileToClipboard FileToClipboard = nullptr;
  TZEVClipboardToFile ClipboardToFile = nullptr;
  TZEV_PDF_Init PdfInit = nullptr;
  TZEV_PDF_Add PdfAdd = nullptr;
  TZEV_PDF_Done PdfDone = nullptr;
  TZEVRasterSizeQM RasterSizeQM = nullptr;
  TZEVFilterHDIBGray FilterHDIBGray = nullptr;
  TZEVDIBIsGray DIBIsGray = nullptr;
  TZEVDIBBitCount DIBBitCount = nullptr;
  TZEVFileImageCount FileImageCount = nullptr;

  void* Symbol(int ordinal) const {
    return Handle ? dlsym(Handle, ZevvExportName(ordinal)) : nullptr;
  }
};

// The library at the absolute path Path with its exports bound; no Handle
// (and no exports) when it cannot be loaded, a missing export null.
inline TZevv LoadZevv(const std::string& Path) {
  TZevv r;
  if (Path.empty() || Path[0] != '/') return r;
  r.Handle = dlopen(Path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!r.Handle) return r;
  r.FileToDIB = reinterpret_cast<TZEVFileToDIB>(r.Symbol(1));
  r.DIBToFile = reinterpret_cast<TZEVDIBToFile>(r.Symbol(2));
  r.FileToClipboard = reinterpret_cast<TZEVFileToClipboard>(r.Symbol(3));
  r.ClipboardToFile = reinterpret_cast<TZEVClipboardToFile>(r.Symbol(4));
  r.PdfInit = reinterpret_cast<TZEV_PDF_Init>(r.Symbol(5));
  r.PdfAdd = reinterpret_cast<TZEV_PDF_Add>(r.Symbol(6));
  r.PdfDone = reinterpret_cast<TZEV_PDF_Done>(r.Symbol(7));
  r.RasterSizeQM = reinterpret_cast<TZEVRasterSizeQM>(r.Symbol(8));
  r.FilterHDIBGray = reinterpret_cast<TZEVFilterHDIBGray>(r.Symbol(9));
  r.DIBIsGray = reinterpret_cast<TZEVDIBIsGray>(r.Symbol(10));
  r.DIBBitCount = reinterpret_cast<TZEVDIBBitCount>(r.Symbol(11));
  r.FileImageCount = reinterpret_cast<TZEVFileImageCount>(r.Symbol(12));
  return r;
}

}  // namespace zevv_test
