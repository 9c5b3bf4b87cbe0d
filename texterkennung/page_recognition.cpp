#include "texterkennung/page_recognition.h"

#include <dlfcn.h>
#include <leptonica/allheaders.h>
#include <tesseract/capi.h>
#include <tiffio.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/win/codepage.h"

namespace {

// What libtiff reported while the current thread read its image: an error,
// or a warning of data that ended early (the rest of the page is missing).
thread_local bool t_image_fault = false;

void OnTiffError(const char* /*module*/, const char* /*format*/, va_list /*args*/) {
  t_image_fault = true;
}

void OnTiffWarning(const char* /*module*/, const char* format, va_list args) {
  char text[512];
  std::vsnprintf(text, sizeof text, format, args);
  if (std::strstr(text, "Premature") || std::strstr(text, "EOF") ||
      std::strstr(text, "truncated") || std::strstr(text, "Truncated"))
    t_image_fault = true;
}

void DestroyPixa(PIXA* pixa) {
  if (pixa) pixaDestroy(&pixa);
}

// The pages of the file, each as Leptonica reads it; empty when the file
// is not an image Leptonica reads or is damaged.
std::vector<PIX*> ReadPages(const std::string& file, std::string* error) {
  std::vector<PIX*> pages;
  l_int32 format = IFF_UNKNOWN;
  if (findFileFormat(file.c_str(), &format) != 0 || format == IFF_UNKNOWN) {
    if (error) *error = "kein Bild, das gelesen werden kann";
    return pages;
  }
  t_image_fault = false;
  switch (format) {
    case IFF_TIFF:
    case IFF_TIFF_PACKBITS:
    case IFF_TIFF_RLE:
    case IFF_TIFF_G3:
    case IFF_TIFF_G4:
    case IFF_TIFF_LZW:
    case IFF_TIFF_ZIP:
    case IFF_TIFF_JPEG: {
      PIXA* pixa = pixaReadMultipageTiff(file.c_str());
      const l_int32 n = pixa ? pixaGetCount(pixa) : 0;
      for (l_int32 i = 0; i < n; ++i)
        if (PIX* pix = pixaGetPix(pixa, i, L_COPY)) pages.push_back(pix);
      if (pages.size() != static_cast<size_t>(n)) t_image_fault = true;
      DestroyPixa(pixa);
      break;
    }
    case IFF_JFIF_JPEG: {
      l_int32 warnings = 0;
      PIX* pix = pixReadJpeg(file.c_str(), 0, 1, &warnings, 0);
      if (pix) pages.push_back(pix);
      if (warnings > 0) t_image_fault = true;
      break;
    }
    default:
      if (PIX* pix = pixRead(file.c_str())) pages.push_back(pix);
      break;
  }
  if (pages.empty() || t_image_fault) {
    for (PIX*& pix : pages) pixDestroy(&pix);
    pages.clear();
    if (error) *error = "das Bild ist beschädigt oder unvollständig";
  }
  return pages;
}

// The ligatures and signs Tesseract writes that Windows-1252 has as
// letters or a near sign.
struct TReplacement {
  char32_t from;
  const char* to;
};
constexpr TReplacement kReplacements[] = {
    {0xFB00, "ff"}, {0xFB01, "fi"}, {0xFB02, "fl"}, {0xFB03, "ffi"}, {0xFB04, "ffl"},
    {0xFB05, "st"}, {0xFB06, "st"}, {0x2212, "-"},  {0x2010, "-"},   {0x2011, "-"},
    {0x2012, "-"},  {0x2015, "-"},  {0x2032, "'"},  {0x2033, "\""},  {0x00A0, " "},
    {0x2009, " "},  {0x200A, " "},  {0x202F, " "},  {0x2044, "/"},   {0x2027, "-"},
};

}  // namespace

struct CPageRecogniser::TState {
  TessBaseAPI* api = nullptr;
};

CPageRecogniser::CPageRecogniser() : state_(std::make_unique<TState>()) {}

CPageRecogniser::~CPageRecogniser() {
  if (state_->api) {
    TessBaseAPIEnd(state_->api);
    TessBaseAPIDelete(state_->api);
  }
}

bool CPageRecogniser::Start(const TRecognitionSettings& settings, std::string* error) {
  if (state_->api) return true;
  TessBaseAPI* api = TessBaseAPICreate();
  if (!api) {
    if (error) *error = "Tesseract kann nicht gestartet werden";
    return false;
  }
  const char* folder = settings.data_folder.empty() ? nullptr : settings.data_folder.c_str();
  // Tesseract names what it misses on the standard error; the German
  // reason follows in the log.
  if (TessBaseAPIInit2(api, folder, settings.languages.c_str(), tesseract::OEM_LSTM_ONLY) != 0) {
    TessBaseAPIDelete(api);
    if (error)
      *error = "die Sprachdaten \"" + settings.languages +
               "\" fehlen (Debian-Pakete tesseract-ocr-deu und tesseract-ocr-eng)";
    return false;
  }
  TessBaseAPISetPageSegMode(api, tesseract::PSM_AUTO);
  TessBaseAPISetVariable(api, "debug_file", "/dev/null");
  state_->api = api;
  return true;
}

bool CPageRecogniser::Recognise(const std::string& image_file, std::string& utf8_text,
                                std::string* error) {
  utf8_text.clear();
  TessBaseAPI* api = state_->api;
  if (!api) {
    if (error) *error = "Tesseract ist nicht gestartet";
    return false;
  }
  std::vector<PIX*> pages = ReadPages(image_file, error);
  if (pages.empty()) return false;
  bool ok = true;
  std::string text;
  for (PIX*& pix : pages) {
    if (ok) {
      TessBaseAPISetImage2(api, pix);
      // A page without a resolution is taken as a scan at 300 dpi.
      const l_int32 dpi = pixGetXRes(pix);
      TessBaseAPISetSourceResolution(api, dpi >= 70 && dpi <= 2400 ? dpi : 300);
      if (TessBaseAPIRecognize(api, nullptr) != 0) {
        ok = false;
        if (error) *error = "Tesseract hat die Seite nicht gelesen";
      } else if (char* page = TessBaseAPIGetUTF8Text(api)) {
        if (!text.empty() && text.back() != '\n') text += '\n';
        text += page;
        TessDeleteText(page);
      }
      TessBaseAPIClear(api);
    }
    pixDestroy(&pix);
  }
  if (!ok) return false;
  utf8_text = std::move(text);
  return true;
}

std::string PageTextFile(const std::string& image_file) {
  const size_t slash = image_file.find_last_of('/');
  const size_t dot = image_file.find_last_of('.');
  const bool has_extension =
      dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
  return (has_extension ? image_file.substr(0, dot) : image_file) + ".TXT";
}

std::string WindowsText(std::string_view utf8_text) {
  std::string utf8;
  utf8.reserve(utf8_text.size());
  for (size_t pos = 0; pos < utf8_text.size();) {
    const char32_t ch = DecodeUtf8(utf8_text, pos);
    const char* replaced = nullptr;
    for (const TReplacement& r : kReplacements)
      if (r.from == ch) replaced = r.to;
    if (ch == U'\f' || ch == U'\r') continue;
    if (replaced)
      utf8 += replaced;
    else
      AppendUtf8(utf8, ch);
  }
  // Lines without the blanks at their ends; the blank lines before the first
  // and after the last line with text go.
  std::string out;
  out.reserve(utf8.size() + utf8.size() / 32);
  size_t start = 0;
  std::string pending;  // blank lines kept until a line with text follows
  while (start <= utf8.size()) {
    size_t end = utf8.find('\n', start);
    if (end == std::string::npos) end = utf8.size();
    std::string_view line(utf8.data() + start, end - start);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
    if (line.empty()) {
      pending += "\r\n";
    } else {
      if (!out.empty()) out += pending;
      pending.clear();
      out += Utf8ToCp1252(line);
      out += "\r\n";
    }
    start = end + 1;
  }
  return out;
}

void QuietImageLibraries() {
  setMsgSeverity(L_SEVERITY_NONE);
  TIFFSetErrorHandler(OnTiffError);
  TIFFSetWarningHandler(OnTiffWarning);
}

bool KeepTesseractToOneThread() {
  // Tesseract's engine runs some of its loops on OpenMP threads. With no
  // active parallel level allowed, each of them runs on the thread that
  // calls it. The OpenMP library is the one Tesseract was loaded with
  // (RTLD_NOLOAD loads nothing); without it Tesseract has no threads.
  void* openmp = ::dlopen("libgomp.so.1", RTLD_NOW | RTLD_NOLOAD);
  if (!openmp) return true;
  using TSetLevels = void (*)(int);
  auto set_levels = reinterpret_cast<TSetLevels>(::dlsym(openmp, "omp_set_max_active_levels"));
  if (set_levels) set_levels(0);
  ::dlclose(openmp);
  return set_levels != nullptr;
}
