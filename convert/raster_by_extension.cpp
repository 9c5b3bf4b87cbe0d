#include "convert/raster_by_extension.h"

#include <sys/stat.h>

#include <algorithm>
#include <charconv>

#include "rasterctl/core/compressions.h"
#include "rasterctl/core/file_names.h"
#include "rasterctl/core/raster_status.h"
#include "rasterctl/core/raster_types.h"
#include "rasterctl/ops/bit_depth.h"
#include "rasterctl/raster/file_info.h"
#include "rasterctl/raster/in_memory_raster.h"
#include "rasterctl/writers/raster_saving.h"
#include "rasterctl/writers/tiff_saving.h"

namespace {

std::string Lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// The text from the last dot of the name (not of a folder), lower-cased.
std::string Extension(const std::string& file_name) {
  const size_t slash = file_name.find_last_of('/');
  const size_t dot = file_name.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  return Lower(file_name.substr(dot));
}

// The quality of a ".jpg" target: 75, or the integer of the text limited to
// 1..100.
int32_t JpegQuality(const std::string& compression) {
  if (compression.empty()) return 75;
  const char* first = compression.data();
  const char* last = first + compression.size();
  while (first < last && *first == ' ') ++first;
  if (first < last && *first == '+') ++first;
  long long value = 0;
  const auto [end, error] = std::from_chars(first, last, value);
  if (error == std::errc::result_out_of_range) return *first == '-' ? 1 : 100;
  if (error != std::errc() || end != last) return 75;
  return static_cast<int32_t>(std::clamp<long long>(value, 1, 100));
}

// Sets the TIFF writer's target page for a scope and always sets it back.
class TTargetPageScope {
 public:
  TTargetPageScope(TRasterEngine& engine, int32_t page) : state_(TiffSaveState(engine)) {
    state_.TiffTargetPage = page;
  }
  ~TTargetPageScope() { state_.TiffTargetPage = kTiffNewFile; }
  TTargetPageScope(const TTargetPageScope&) = delete;
  TTargetPageScope& operator=(const TTargetPageScope&) = delete;

 private:
  TTiffSaveState& state_;
};

}  // namespace

int32_t TiffPageCount(TRasterEngine& engine, const std::string& file_name) {
  if (!FileExists(file_name)) return 0;
  return TiffImageCount(engine, file_name);
}

int32_t TiffCompressionForName(const std::string& compression, int32_t bits) {
  if (const TCompression* c = FindSaveCompression(compression)) return c->Code;
  return bits == 1 ? kCompG4 : kCompPackBits;
}

int32_t WriteRasterByExtension(const std::string& file_name, const std::string& compression,
                               TCRaster& raster) {
  TRasterEngine& engine = raster.FEngine;
  int32_t result = 1;
  if (raster.GetBitCount() == 4) {
    result = ChangeBitDepth(raster, 8, false, false, false, {}, nullptr);
    if (result < 0) return result;
  }

  const std::string ext = Extension(file_name);
  int32_t format = kSignatureTiff;
  int32_t parameter = kCompPackBits;
  if (ext == ".tif") {
    const std::string c = Lower(compression);
    if (raster.GetBitCount() > 1 && (c == "g4" || c == "huffman")) {
      result = ChangeBitDepth(raster, 1, false, false, false, {}, nullptr);
      if (result < 0) return result;
    }
    parameter = TiffCompressionForName(c, raster.GetBitCount());
  } else if (ext == ".bmp") {
    format = kSignatureBmp;
    parameter = 1;
  } else if (ext == ".pcx") {
    format = kSignaturePcx;
    parameter = kCompPcx;
  } else if (ext == ".jpg") {
    format = kSignatureJpeg;
    parameter = 1;
    engine.RasterSettings.JpegQuality = JpegQuality(compression);
  } else if (ext == ".pdf") {
    format = kSignaturePdf;
    parameter = 1;
  }

  // The target page: a new file, the raster's own page of its file, or -
  // for a TIFF of several images that the raster does not come from - a
  // page appended at its end, so that the page is never dropped while the
  // call reports success.
  int32_t page = kTiffNewFile;
  if (format == kSignatureTiff) {
    page = TargetPageIndex(raster, file_name);
  }
  TTargetPageScope scope(engine, page);
  return SaveAs(raster, file_name, format, parameter, nullptr, nullptr);
}
