// The twelve exports of libzevv.so. Each one runs its operation on the
// library's own engine and catches everything at the boundary: an exception
// of the engine (memory exhausted, a failure raised by a writer) becomes a
// negative status (0.0 for the area), never an unwinding into the caller.
#include "convert/zevv_exports.h"

#include <cstdio>
#include <new>
#include <string>

#include "convert/companion_clipboard.h"
#include "convert/conversion_calls.h"
#include "convert/dib_export.h"
#include "convert/grey_dib_filter.h"
#include "rasterctl/core/engine_context.h"
#include "rasterctl/core/raster_status.h"

namespace {

// The library's host: it has no windows of its own, so its message boxes
// go to the standard error stream of the process, one line each; its
// clipboard is the desktop's where the calling process has a Qt
// application (on that application's thread), else there is none; it is
// reached through the clipboard companion, loaded on the first clipboard
// call.
class TZevvHost : public TCompanionClipboardHost {
 public:
  void ShowMessage(TMessageKind /*kind*/, const std::string& text) override {
    std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(stderr);
  }
};

TZevvHost& Host() {
  static TZevvHost host;
  return host;
}

// The engine of this library, started on first use (the start-up at load
// time below makes that the library's load).
TRasterEngine& Engine() {
  static TRasterEngine& engine = []() -> TRasterEngine& {
    TRasterEngine& e = RasterEngine();
    e.SetHost(&Host());
    StartConversionEngine(e);
    return e;
  }();
  return engine;
}

__attribute__((constructor)) void StartLibrary() {
  try {
    Engine();
  } catch (...) {
    // Every export starts the engine again on its first call.
  }
}

std::string Text(const char* text) {
  return text ? std::string(text) : std::string();
}

// Runs the call; an exhausted memory answers OnMemory, any other exception
// OnFailure.
template <class T, class F>
T Guarded(F&& Call, T OnMemory, T OnFailure) {
  try {
    return Call();
  } catch (const std::bad_alloc&) {
    return OnMemory;
  } catch (...) {
    return OnFailure;
  }
}

int GuardedStatus(const auto& Call) {
  return Guarded<int>(Call, kRasterOutOfMemory, kRasterInternalError);
}

}  // namespace

ZEVV_API int ZEVFileToDIB(const char* FileName, const char* Access, HGLOBAL* HDIB) {
  return GuardedStatus([&] { return ConvertFileToDib(Engine(), Text(FileName), Access, HDIB); });
}

ZEVV_API int ZEVDIBToFile(const char* FileName, const char* Compression, const char* Access,
                          HGLOBAL HDIB) {
  return GuardedStatus(
      [&] { return ConvertDibToFile(Engine(), Text(FileName), Text(Compression), Access, HDIB); });
}

ZEVV_API int ZEVFileToClipboard(const char* FileName, const char* Access) {
  return GuardedStatus([&] { return ConvertFileToClipboard(Engine(), Text(FileName), Access); });
}

ZEVV_API int ZEVClipboardToFile(const char* FileName, const char* Compression, const char* Access) {
  return GuardedStatus(
      [&] { return ConvertClipboardToFile(Engine(), Text(FileName), Text(Compression), Access); });
}

ZEVV_API int ZEV_PDF_Init(const char* FileName) {
  return GuardedStatus([&] { return PdfInit(Engine(), Text(FileName)); });
}

ZEVV_API int ZEV_PDF_Add(const char* FileName, const char* Access) {
  return GuardedStatus([&] { return PdfAdd(Engine(), Text(FileName), Access); });
}

ZEVV_API int ZEV_PDF_Done() {
  return GuardedStatus([&] { return PdfDone(Engine()); });
}

ZEVV_API double ZEVRasterSizeQM(const char* FileName, bool MinA4, int DPIDefault) {
  return Guarded<double>([&] { return RasterSizeQm(Engine(), Text(FileName), MinA4, DPIDefault); },
                         0.0, 0.0);
}

ZEVV_API int ZEVFilterHDIBGray(HGLOBAL HDIB, const char* FilterName) {
  return GuardedStatus([&] { return FilterDibGrey(HDIB, Text(FilterName)); });
}

ZEVV_API int ZEVDIBIsGray(HGLOBAL HDIB) {
  return Guarded<int>([&] { return DibIsGrey(Engine(), HDIB); }, 0, 0);
}

ZEVV_API int ZEVDIBBitCount(HGLOBAL HDIB) {
  return Guarded<int>([&] { return DibBitCount(Engine(), HDIB); }, 0, 0);
}

ZEVV_API int ZEVFileImageCount(const char* FileName) {
  return Guarded<int>([&] { return FileImageCount(Engine(), Text(FileName)); }, 0, 0);
}
