// libtexterkennung.so: the outside recognition engine of the text
// recognition over Tesseract's C interface, loaded at run time from the
// engine folder beside the control server (outside_engine_abi.h describes
// the calls). Each opened language data file ("deu.traineddata" beside the
// library) is one Tesseract instance in single-character mode; a read
// answers the character of the image and Tesseract's confidence on the
// caller's scale (see EngineConfidence). Tesseract reads with one thread.
#include <dlfcn.h>
#include <tesseract/capi.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "rasterctl/recognition/outside_engine_abi.h"

#define MERO_ENGINE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

std::vector<TessBaseAPI*>& Engines() {
  static std::vector<TessBaseAPI*> engines;
  return engines;
}

TessBaseAPI* EngineOf(int32_t handle) {
  std::vector<TessBaseAPI*>& e = Engines();
  if (handle < 1 || static_cast<size_t>(handle) > e.size()) return nullptr;
  return e[static_cast<size_t>(handle) - 1];
}

// Tesseract's confidence (0..100) on the caller's scale, where 700 means
// a confident answer (one that outranks the templates) and 2000 the sum of
// two confident halves of a split. Calibrated with bench_ocr calibrate: the
// letters and digits of the recognition's fonts rendered at 8 to 14 points
// at 300 dpi, upright and slanted, read as the recognition reads a
// candidate (English data first, then German), an answer counted right
// when it differs only in case or among l, I, 1 and O, 0 (which the word
// building tells apart). Of all answers 89 % are right; of those at 99 and
// above (a quarter of them) 96.5 %, at 99.5 and above 98.7 %, and none is
// read above 99.7. So 99 maps to 700 and 99.7 to 1000 (two halves must
// both be read that surely to pass 2000); below 99 the scale falls
// linearly to 0 at 50.
int32_t EngineConfidence(float confidence) {
  const double c = std::clamp(static_cast<double>(confidence), 0.0, 100.0);
  if (c < 50) return 0;
  const double mapped = c < 99 ? (c - 50) * 700.0 / 49.0 : 700.0 + (c - 99) * 300.0 / 0.7;
  return static_cast<int32_t>(std::lround(mapped));
}

// The Windows-1252 byte of the first character of a UTF-8 text; 0 when it
// has none.
uint8_t FirstCharacter1252(const char* text) {
  if (!text) return 0;
  const auto* s = reinterpret_cast<const unsigned char*>(text);
  while (*s == ' ' || *s == '\n') ++s;
  if (*s == 0) return 0;
  if (*s < 0x80) return *s;
  if ((s[0] & 0xE0) == 0xC0 && (s[1] & 0xC0) == 0x80) {
    const unsigned code = ((s[0] & 0x1Fu) << 6) | (s[1] & 0x3Fu);
    if (code >= 0xA0 && code <= 0xFF) return static_cast<uint8_t>(code);
  }
  return 0;
}

// Tesseract runs some of its loops on OpenMP threads, as many as the
// machine has cores, for every character: on a busy machine each read then
// waits for them. With no active parallel level allowed for the calling
// thread (a setting of each thread) the loops run on it alone. The OpenMP
// library is the one Tesseract was loaded with (RTLD_NOLOAD loads
// nothing); it is looked up once.
void KeepTesseractToOneThread() {
  using TSetLevels = void (*)(int);
  static const TSetLevels set_levels = [] {
    void* openmp = ::dlopen("libgomp.so.1", RTLD_NOW | RTLD_NOLOAD);
    if (!openmp) return TSetLevels{nullptr};
    auto found = reinterpret_cast<TSetLevels>(::dlsym(openmp, "omp_set_max_active_levels"));
    ::dlclose(openmp);  // Tesseract keeps it loaded
    return found;
  }();
  if (set_levels) set_levels(0);
}

void Put(uint8_t* block, uint32_t size, uint32_t at, uint8_t value) {
  if (block && at < size) block[at] = value;
}

}  // namespace

MERO_ENGINE_EXPORT int32_t MeroEngineOpen(const char* DataFile, const void* /*Options*/,
                                          uint32_t /*OptionsSize*/, int32_t* Handle) {
  if (!Handle) return 0;
  *Handle = 0;
  if (!DataFile) return 0;
  const std::string path = DataFile;
  const std::string suffix = ".traineddata";
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos || path.size() <= suffix.size() ||
      path.compare(path.size() - suffix.size(), suffix.size(), suffix) != 0)
    return 0;
  const std::string folder = path.substr(0, slash + 1);
  const std::string language = path.substr(slash + 1, path.size() - slash - 1 - suffix.size());
  if (language.empty()) return 0;
  KeepTesseractToOneThread();
  TessBaseAPI* api = TessBaseAPICreate();
  if (!api) return 0;
  if (TessBaseAPIInit3(api, folder.c_str(), language.c_str()) != 0) {
    TessBaseAPIDelete(api);
    return 0;
  }
  TessBaseAPISetPageSegMode(api, tesseract::PSM_SINGLE_CHAR);
  TessBaseAPISetVariable(api, "debug_file", "/dev/null");
  TessBaseAPISetVariable(api, "user_defined_dpi", "300");
  Engines().push_back(api);
  *Handle = static_cast<int32_t>(Engines().size());
  return 1;
}

MERO_ENGINE_EXPORT int32_t MeroEngineRead(int32_t Handle, const MeroEngineImage* Image,
                                          const void* /*Reserved*/, MeroEngineResult* Result) {
  TessBaseAPI* api = EngineOf(Handle);
  if (!api || !Image || !Image->Bits || !Result || Image->Width <= 0 || Image->Height <= 0)
    return 0;
  KeepTesseractToOneThread();
  for (int i = 0; i < 2; ++i)
    if (Result->Block[i] && Result->BlockSize[i] > 0)
      std::memset(Result->Block[i], 0, Result->BlockSize[i]);
  // The character on white with a margin, scaled so that its larger side
  // is about 40 pixels, at which Tesseract reads single characters best
  // (area sampling into grey values).
  const int32_t w = Image->Width, h = Image->Height;
  const double scale = 40.0 / std::max(w, h);
  const int32_t sw = std::max(1, static_cast<int32_t>(std::lround(w * scale)));
  const int32_t sh = std::max(1, static_cast<int32_t>(std::lround(h * scale)));
  const int32_t margin = 12;
  const int32_t bw = sw + 2 * margin, bh = sh + 2 * margin;
  std::vector<unsigned char> grey(static_cast<size_t>(bw) * static_cast<size_t>(bh), 255);
  for (int32_t y = 0; y < sh; ++y)
    for (int32_t x = 0; x < sw; ++x) {
      // The source pixels under the target pixel.
      const int32_t x0 = x * w / sw, x1 = std::max(x0 + 1, (x + 1) * w / sw);
      const int32_t y0 = y * h / sh, y1 = std::max(y0 + 1, (y + 1) * h / sh);
      int32_t black = 0;
      for (int32_t yy = y0; yy < y1; ++yy)
        for (int32_t xx = x0; xx < x1; ++xx)
          black += Image->Bits[static_cast<size_t>(yy) * static_cast<size_t>(w) +
                               static_cast<size_t>(xx)] != 0;
      const int32_t area = (x1 - x0) * (y1 - y0);
      grey[static_cast<size_t>(y + margin) * static_cast<size_t>(bw) +
           static_cast<size_t>(x + margin)] = static_cast<unsigned char>(255 - 255 * black / area);
    }
  TessBaseAPISetImage(api, grey.data(), bw, bh, 1, bw);
  if (TessBaseAPIRecognize(api, nullptr) != 0) {
    TessBaseAPIClear(api);
    return 0;
  }
  char* text = nullptr;
  float confidence = 0;
  if (TessResultIterator* it = TessBaseAPIGetIterator(api)) {
    text = TessResultIteratorGetUTF8Text(it, tesseract::RIL_SYMBOL);
    confidence = TessResultIteratorConfidence(it, tesseract::RIL_SYMBOL);
    TessResultIteratorDelete(it);
  }
  const uint8_t ch = FirstCharacter1252(text);
  const int32_t q = ch ? EngineConfidence(confidence) : 0;
  uint8_t* block = Result->Block[0];
  const uint32_t size = Result->BlockSize[0];
  Put(block, size, 0, ch);
  Put(block, size, 2, static_cast<uint8_t>(q & 0xFF));
  Put(block, size, 3, static_cast<uint8_t>((q >> 8) & 0xFF));
  if (text && Result->Block[1] && Result->BlockSize[1] > 0) {
    const size_t n = std::min<size_t>(std::strlen(text), Result->BlockSize[1] - 1);
    std::memcpy(Result->Block[1], text, n);
    Result->Block[1][n] = 0;
  }
  if (text) TessDeleteText(text);
  TessBaseAPIClear(api);
  return 1;
}

MERO_ENGINE_EXPORT int32_t MeroEngineClose(int32_t Handle) {
  TessBaseAPI* api = EngineOf(Handle);
  if (!api) return 0;
  TessBaseAPIEnd(api);
  TessBaseAPIDelete(api);
  Engines()[static_cast<size_t>(Handle) - 1] = nullptr;
  return 1;
}
