#include "convert/conversion_calls.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "convert/dib_export.h"
#include "convert/image_header_cache.h"
#include "convert/raster_by_extension.h"
#include "platform/com/access_string.h"
#include "platform/win/global_memory.h"
#include "rasterctl/core/configuration.h"
#include "rasterctl/core/engine_context.h"
#include "rasterctl/core/raster_messages.h"
#include "rasterctl/core/raster_status.h"
#include "rasterctl/pdf/pdf_writer.h"
#include "rasterctl/raster/in_memory_raster.h"
#include "rasterctl/recognition/connected_components.h"
#include "rasterctl/writers/pdf_pages.h"

namespace {

// The raster of the first image of the file with its rows read; Status
// tells why there is none (or the read's result when the rows are not all
// there).
struct TReadRaster {
  std::unique_ptr<TCRaster> Raster;
  int32_t Status = 1;
};

TReadRaster ReadFirstImage(TRasterEngine& Engine, const std::string& FileName) {
  TReadRaster r;
  r.Raster = TCRaster::CreateFromFile(Engine, FileName, false, false, 24, 0);
  if (r.Raster->FStatus <= 0) {
    r.Status = r.Raster->FStatus;
    r.Raster.reset();
    return r;
  }
  r.Status = r.Raster->ReadImage();
  return r;
}

// The bitmap of the file's first image: the read's status, with Dib set
// only when it is positive and the bitmap was made (-1 when it could not
// be). A raster whose rows could not all be read gives no bitmap: the
// caller would take a half-white page for the file's image.
int32_t ReadFileIntoDib(TRasterEngine& Engine, const std::string& FileName, HGLOBAL& Dib) {
  Dib = nullptr;
  TReadRaster read = ReadFirstImage(Engine, FileName);
  if (!read.Raster || read.Status <= 0) return read.Status;
  Dib = CopyToGlobalDib(*read.Raster);
  return Dib ? read.Status : -1;
}

}  // namespace

void StartConversionEngine(TRasterEngine& Engine, const std::string& LibraryFolder) {
  // The same recognition as the control's: the component passes of the
  // engine's spot and hole functions, and the option records in the
  // settings.
  StartRecognition(Engine);
  StartRasterConfiguration(Engine, LibraryFolder);
  Engine.RasterSettings.MaxColorMB = 1024;
  Engine.RasterSettings.Pack8BitRows = true;
  // Long operations neither pump messages nor show the wait cursor when
  // they start; their end still restores the default cursor.
  Engine.NoWaitCursor = true;
  Engine.KeepCursor = false;
  Engine.SilentMessages = false;
}

bool AccessGranted(const char* Access) {
  return Access && std::strcmp(Access, kZevAccessString) == 0;
}

void ReportWriteError(TRasterEngine& Engine, int32_t Result) {
  if (Result < 0) MsgBoxError(Engine, "File Write Error: " + std::to_string(Result));
}

int32_t ConvertFileToDib(TRasterEngine& Engine, const std::string& FileName, const char* Access,
                         HGLOBAL* Dib) {
  if (!AccessGranted(Access)) return -1;
  HGLOBAL made = nullptr;
  const int32_t result = ReadFileIntoDib(Engine, FileName, made);
  if (made && Dib) {
    *Dib = made;
  } else if (made) {
    GlobalFree(made);
  }
  return result;
}

int32_t ConvertDibToFile(TRasterEngine& Engine, const std::string& FileName,
                         const std::string& Compression, const char* Access, HGLOBAL Dib) {
  if (!AccessGranted(Access)) return -1;
  int32_t result = -1;
  if (Dib) {
    std::unique_ptr<TCRaster> raster = TCRaster::CreateFromDib(Engine, Dib);
    if (raster->FStatus == 2) result = WriteRasterByExtension(FileName, Compression, *raster);
  }
  ReportWriteError(Engine, result);
  return result;
}

int32_t ConvertFileToClipboard(TRasterEngine& Engine, const std::string& FileName,
                               const char* Access) {
  if (!AccessGranted(Access)) return -1;
  HGLOBAL made = nullptr;
  const int32_t result = ReadFileIntoDib(Engine, FileName, made);
  if (!made) return result;
  // The clipboard takes a copy of the bitmap; without one (a caller without
  // a Qt application) it counts as a clipboard that cannot be opened.
  const auto* dib = static_cast<const uint8_t*>(GlobalLock(made));
  const bool taken = dib && Engine.Host().SetClipboardDib(dib, GlobalSize(made));
  GlobalUnlock(made);
  GlobalFree(made);
  return taken ? result : -1;
}

int32_t ConvertClipboardToFile(TRasterEngine& Engine, const std::string& FileName,
                               const std::string& Compression, const char* Access) {
  if (!AccessGranted(Access)) return -1;
  int32_t result = -1;
  if (Engine.Host().ClipboardHasImage()) {
    std::unique_ptr<TCRaster> raster = TCRaster::CreateFromFile(Engine, "unbenannt", true);
    if (raster->FStatus == 2) result = WriteRasterByExtension(FileName, Compression, *raster);
  }
  ReportWriteError(Engine, result);
  return result;
}

int32_t PdfInit(TRasterEngine& Engine, const std::string& FileName) {
  // A second document is refused before anything is checked or made.
  const int32_t result = PdfIsOpen(Engine) ? kRasterSaveFailed : PdfBegin(Engine, FileName);
  ReportWriteError(Engine, result);
  return result;
}

int32_t PdfAdd(TRasterEngine& Engine, const std::string& FileName, const char* Access) {
  if (!AccessGranted(Access)) return -1;
  if (!PdfIsOpen(Engine)) return kRasterSaveFailed;
  const int32_t stored = PdfAddStoredG4Page(Engine, FileName);
  if (stored != 0) return stored;
  TReadRaster read = ReadFirstImage(Engine, FileName);
  if (!read.Raster) return read.Status;
  if (read.Status <= 0) return read.Status;
  const int32_t bits = read.Raster->GetBitCount();
  if (bits != 1 && bits != 8 && bits != 24) return kRasterSaveFailed;
  return PdfAddPage(*read.Raster, true);
}

int32_t PdfDone(TRasterEngine& Engine) {
  if (!PdfIsOpen(Engine)) return kRasterSaveFailed;
  return PdfEnd(Engine);
}

double RasterSizeQm(TRasterEngine& Engine, const std::string& FileName, bool MinA4,
                    int32_t DpiDefault) {
  TImageHeader image;
  if (!DescribeFirstImage(Engine, FileName, image)) return 0.0;
  // A file the reader cannot describe has no size, as a missing one.
  if (image.Status != 1) return 0.0;
  // The width over the horizontal and the height over the vertical
  // resolution, each as exact as the file gives it (a fax page of 204 x 98
  // dpi has rows twice as tall as its columns are wide); a side without a
  // resolution of its own takes the default.
  double area = 0.0;
  const double x_dpi = image.XExactDpi > 0 ? image.XExactDpi : DpiDefault;
  const double y_dpi = image.YExactDpi > 0 ? image.YExactDpi : DpiDefault;
  if (x_dpi > 0 && y_dpi > 0)
    area = (image.Width * 0.0254 / x_dpi) * (image.Height * 0.0254 / y_dpi);
  if (MinA4 && area < 0.0625) area = 0.0625;
  return area;
}

int32_t FileImageCount(TRasterEngine& Engine, const std::string& FileName) {
  TImageHeader image;
  if (!DescribeFirstImage(Engine, FileName, image)) return 0;
  return image.ImageCount;
}
