#include "texterkennung/page_recognition.h"

#include <dlfcn.h>
#include <leptonica/allheaders.h>
#include <sys/stat.h>
#include <tesseract/capi.h>
#include <tiffio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/win/codepage.h"
#include "platform/win/safe_file.h"

namespace {

const char kNotAnImage[] = "kein Bild, das gelesen werden kann";
const char kDamaged[] = "das Bild ist beschädigt oder unvollständig";

bool Fail(std::string* error, const std::string& reason) {
  if (error) *error = reason;
  return false;
}

// The size as the reason shows it ("100000 × 100000").
std::string SizeText(int64_t width, int64_t height) {
  return std::to_string(width) + " \u00D7 " + std::to_string(height);
}

// Whether a page of the size may be read; the reason when not.
bool PageSizeFits(int64_t width, int64_t height, std::string* error) {
  if (width < 1 || height < 1) return Fail(error, kDamaged);
  if (width > kMaxPageSide || height > kMaxPageSide || width * height > kMaxPagePixels)
    return Fail(error, "die Seite ist zu groß (" + SizeText(width, height) +
                           " Bildpunkte; höchstens " + std::to_string(kMaxPageSide) +
                           " je Seite und " + std::to_string(kMaxPagePixels) + " zusammen)");
  return true;
}

uint32_t BigEndian32(const unsigned char* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

unsigned LittleEndian16(const unsigned char* p) {
  return unsigned{p[0]} | unsigned{p[1]} << 8;
}

// --- TIFF -------------------------------------------------------------------

// The bytes libtiff reads from, and whether it reported a fault of them.
struct TTiffBytes {
  std::string_view bytes;
  uint64_t pos = 0;
  bool fault = false;
};

tmsize_t TiffRead(thandle_t handle, void* buffer, tmsize_t size) {
  auto* in = static_cast<TTiffBytes*>(handle);
  if (size < 0 || in->pos >= in->bytes.size()) return 0;
  const uint64_t n = std::min<uint64_t>(static_cast<uint64_t>(size), in->bytes.size() - in->pos);
  std::memcpy(buffer, in->bytes.data() + in->pos, n);
  in->pos += n;
  return static_cast<tmsize_t>(n);
}

tmsize_t TiffWrite(thandle_t, void*, tmsize_t) {
  return -1;
}

toff_t TiffSeek(thandle_t handle, toff_t offset, int whence) {
  auto* in = static_cast<TTiffBytes*>(handle);
  const uint64_t base = whence == SEEK_CUR ? in->pos : whence == SEEK_END ? in->bytes.size() : 0;
  in->pos = base + offset;
  return in->pos;
}

int TiffClose(thandle_t) {
  return 0;
}

toff_t TiffSize(thandle_t handle) {
  return static_cast<TTiffBytes*>(handle)->bytes.size();
}

int TiffError(TIFF*, void* user, const char*, const char*, va_list) {
  static_cast<TTiffBytes*>(user)->fault = true;
  return 1;
}

// A warning of data that ended early (the rest of the page is missing) is a
// fault; other warnings (unknown tags) are not.
int TiffWarning(TIFF*, void* user, const char*, const char* format, va_list args) {
  char text[512];
  std::vsnprintf(text, sizeof text, format, args);
  if (std::strstr(text, "Premature") || std::strstr(text, "EOF") ||
      std::strstr(text, "truncated") || std::strstr(text, "Truncated") ||
      std::strstr(text, "Bad code") || std::strstr(text, "Read error"))
    static_cast<TTiffBytes*>(user)->fault = true;
  return 1;
}

// The largest block libtiff may allocate for one strip or tile while the
// file is checked.
constexpr int64_t kMaxTiffBlock = int64_t{256} << 20;
// The largest strip decoded whole, and the largest tile, while the file is
// checked.
constexpr int64_t kMaxTiffStrip = int64_t{16} << 20;

// Decodes one directory's data (every strip, or every tile); false at the
// first fault.
bool DecodeTiffDirectory(TIFF* tif, const TTiffBytes& in) {
  if (TIFFIsTiled(tif)) {
    const tmsize_t size = TIFFTileSize(tif);
    if (size <= 0 || size > kMaxTiffStrip) return false;
    std::vector<unsigned char> tile(static_cast<size_t>(size));
    const uint32_t tiles = TIFFNumberOfTiles(tif);
    for (uint32_t t = 0; t < tiles; ++t)
      if (TIFFReadEncodedTile(tif, t, tile.data(), size) < 0 || in.fault) return false;
    return true;
  }
  // Strip by strip where a strip is small, row by row otherwise (so that a
  // strip's declared size costs nothing before its data is there);
  // subsampled JPEG data is read in rows as RGB.
  const tmsize_t strip_size = TIFFStripSize(tif);
  if (strip_size > 0 && strip_size <= kMaxTiffStrip) {
    std::vector<unsigned char> strip(static_cast<size_t>(strip_size));
    const uint32_t strips = TIFFNumberOfStrips(tif);
    for (uint32_t s = 0; s < strips; ++s)
      if (TIFFReadEncodedStrip(tif, s, strip.data(), strip_size) < 0 || in.fault) return false;
    return true;
  }
  uint16_t compression = COMPRESSION_NONE, photometric = PHOTOMETRIC_MINISWHITE;
  TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
  TIFFGetFieldDefaulted(tif, TIFFTAG_PHOTOMETRIC, &photometric);
  if (compression == COMPRESSION_JPEG && photometric == PHOTOMETRIC_YCBCR)
    TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
  const tmsize_t size = TIFFScanlineSize(tif);
  if (size <= 0 || size > kMaxTiffBlock) return false;
  std::vector<unsigned char> row(static_cast<size_t>(size));
  uint32_t height = 0;
  uint16_t samples = 1, planar = PLANARCONFIG_CONTIG;
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
  const uint16_t planes = planar == PLANARCONFIG_SEPARATE ? samples : 1;
  for (uint16_t plane = 0; plane < planes; ++plane)
    for (uint32_t y = 0; y < height; ++y)
      if (TIFFReadScanline(tif, row.data(), y, plane) < 0 || in.fault) return false;
  return true;
}

// Checks every page of the TIFF file: its size within the limits and its
// data decoded without a fault. The number of pages, or -1 with the reason.
int CheckTiffPages(std::string_view bytes, std::string* error) {
  TTiffBytes in{bytes};
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  TIFFOpenOptionsSetErrorHandlerExtR(options, TiffError, &in);
  TIFFOpenOptionsSetWarningHandlerExtR(options, TiffWarning, &in);
  TIFFOpenOptionsSetMaxSingleMemAlloc(options, static_cast<tmsize_t>(kMaxTiffBlock));
  TIFF* tif = TIFFClientOpenExt("Seite", "rm", &in, TiffRead, TiffWrite, TiffSeek, TiffClose,
                                TiffSize, nullptr, nullptr, options);
  TIFFOpenOptionsFree(options);
  if (!tif) {
    Fail(error, kDamaged);
    return -1;
  }
  int pages = 0;
  bool ok = true;
  do {
    uint32_t width = 0, height = 0;
    if (!TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width) ||
        !TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height)) {
      ok = Fail(error, kDamaged);
      break;
    }
    if (!PageSizeFits(width, height, error)) {
      ok = false;
      break;
    }
    if (!DecodeTiffDirectory(tif, in) || in.fault) {
      ok = Fail(error, kDamaged);
      break;
    }
    ++pages;
  } while (TIFFReadDirectory(tif));
  if (ok && in.fault) ok = Fail(error, kDamaged);
  TIFFClose(tif);
  return ok ? pages : -1;
}

bool ReadTiffPages(std::string_view bytes, const std::function<bool(Pix*)>& on_page,
                   std::string* error) {
  const int pages = CheckTiffPages(bytes, error);
  if (pages < 0) return false;
  const auto* data = reinterpret_cast<const l_uint8*>(bytes.data());
  size_t offset = 0;
  for (int i = 0; i < pages; ++i) {
    PIX* pix = pixReadMemFromMultipageTiff(data, bytes.size(), &offset);
    if (!pix) return Fail(error, kDamaged);
    const bool more = on_page(pix);
    pixDestroy(&pix);
    if (!more) return true;
    if (offset == 0 && i + 1 < pages) return Fail(error, kDamaged);
  }
  return true;
}

// --- PNG --------------------------------------------------------------------

// How many bytes of rows one byte of zlib data gives at most.
constexpr int64_t kZlibMaxExpansion = 1032;

// Checks the PNG file's chunks before libpng reads it (libpng allocates a
// chunk's declared length, and every row of the image, before it finds the
// data missing): each chunk lies within the file, the header comes first,
// the end chunk is there, the size fits the limits and the compressed data
// can hold the rows.
bool CheckPngChunks(std::string_view bytes, std::string* error) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const uint64_t size = bytes.size();
  uint64_t pos = 8;
  int64_t width = 0, height = 0, depth = 0, colour = -1;
  uint64_t data = 0;
  bool header = false, end = false;
  while (!end) {
    if (size - pos < 12) return Fail(error, kDamaged);
    const uint64_t length = BigEndian32(p + pos);
    if (length > size - pos - 12) return Fail(error, kDamaged);
    const unsigned char* type = p + pos + 4;
    const unsigned char* body = p + pos + 8;
    if (!header) {
      if (std::memcmp(type, "IHDR", 4) != 0 || length != 13) return Fail(error, kDamaged);
      width = BigEndian32(body);
      height = BigEndian32(body + 4);
      depth = body[8];
      colour = body[9];
      header = true;
      if (!PageSizeFits(width, height, error)) return false;
    } else if (std::memcmp(type, "IDAT", 4) == 0) {
      data += length;
    } else if (std::memcmp(type, "IEND", 4) == 0) {
      end = true;
    }
    pos += 12 + length;
  }
  const int64_t channels = colour == 2 ? 3 : colour == 4 ? 2 : colour == 6 ? 4 : 1;
  const int64_t row = (width * channels * depth + 7) / 8 + 1;
  if (depth < 1 || depth > 16 || row * height > kZlibMaxExpansion * static_cast<int64_t>(data) + 64)
    return Fail(error, kDamaged);
  // libpng holds every row at once beside Leptonica's page: a page of 16
  // bits a sample may ask for more than its pixels' count lets through.
  if (row * height > kMaxPageBytes)
    return Fail(error, "die Seite ist zu groß (" + SizeText(width, height) + " Bildpunkte zu " +
                           std::to_string(channels * depth) + " Bit)");
  return true;
}

// --- GIF --------------------------------------------------------------------

// How many pixels one byte of GIF data gives at most (a code of at least 2
// bits, a string of at most 4096 pixels).
constexpr int64_t kGifMaxExpansion = 4 * 4096;

// Skips the data sub-blocks from pos; their total size, or -1 when they run
// past the end.
int64_t SkipGifBlocks(const unsigned char* p, uint64_t size, uint64_t& pos) {
  int64_t total = 0;
  for (;;) {
    if (pos >= size) return -1;
    const unsigned length = p[pos++];
    if (length == 0) return total;
    if (length > size - pos) return -1;
    pos += length;
    total += length;
  }
}

// Checks the GIF file's screen and every image in it (giflib reads them
// all): sizes within the limits and data that can hold their pixels.
bool CheckGifImages(std::string_view bytes, std::string* error) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const uint64_t size = bytes.size();
  if (size < 13) return Fail(error, kDamaged);
  if (!PageSizeFits(LittleEndian16(p + 6), LittleEndian16(p + 8), error)) return false;
  uint64_t pos = 13;
  if (p[10] & 0x80) pos += 3u << ((p[10] & 7) + 1);
  int64_t pixels = 0;
  for (;;) {
    if (pos >= size) return Fail(error, kDamaged);
    const unsigned char kind = p[pos++];
    if (kind == 0x3B) return true;
    if (kind == 0x21) {
      if (++pos > size || SkipGifBlocks(p, size, pos) < 0) return Fail(error, kDamaged);
    } else if (kind == 0x2C) {
      if (size - pos < 10) return Fail(error, kDamaged);
      const int64_t width = LittleEndian16(p + pos + 4), height = LittleEndian16(p + pos + 6);
      const unsigned flags = p[pos + 8];
      pos += 9;
      if (flags & 0x80) pos += 3u << ((flags & 7) + 1);
      ++pos;  // the code size
      const int64_t data = pos <= size ? SkipGifBlocks(p, size, pos) : -1;
      if (data < 0) return Fail(error, kDamaged);
      if (!PageSizeFits(width, height, error)) return false;
      pixels += width * height;
      if (width * height > kGifMaxExpansion * data || pixels > kMaxPagePixels)
        return Fail(error, kDamaged);
    } else {
      return Fail(error, kDamaged);
    }
  }
}

// --- the other formats ------------------------------------------------------

// How many pixels one byte of JPEG data gives at most: every 8 x 8 block
// costs at least a bit or two; this leaves a wide margin above that.
constexpr int64_t kJpegMaxExpansion = 4096;

// The smallest data a PNM file of the size holds (binary: its rows; text:
// a character a pixel).
int64_t PnmDataBytes(std::string_view bytes, int64_t width, int64_t height) {
  const char kind = bytes.size() > 1 ? bytes[1] : '0';
  if (kind == '4') return (width + 7) / 8 * height;
  if (kind == '6') return width * height * 3;
  return width * height;
}

bool ReadSinglePage(std::string_view bytes, l_int32 format,
                    const std::function<bool(Pix*)>& on_page, std::string* error) {
  const auto* data = reinterpret_cast<const l_uint8*>(bytes.data());
  if (format == IFF_PNG && !CheckPngChunks(bytes, error)) return false;
  if (format == IFF_GIF && !CheckGifImages(bytes, error)) return false;
  l_int32 header_format = 0, width = 0, height = 0, bps = 0, spp = 0, cmap = 0;
  if (format != IFF_GIF &&
      pixReadHeaderMem(data, bytes.size(), &header_format, &width, &height, &bps, &spp, &cmap) != 0)
    return Fail(error, kDamaged);
  if (format != IFF_GIF && !PageSizeFits(width, height, error)) return false;
  const int64_t pixels = int64_t{width} * height;
  if (format == IFF_JFIF_JPEG && pixels > kJpegMaxExpansion * static_cast<int64_t>(bytes.size()))
    return Fail(error, kDamaged);
  if (format == IFF_PNM && PnmDataBytes(bytes, width, height) > static_cast<int64_t>(bytes.size()))
    return Fail(error, kDamaged);
  PIX* pix = nullptr;
  if (format == IFF_JFIF_JPEG) {
    l_int32 warnings = 0;
    pix = pixReadMemJpeg(data, bytes.size(), 0, 1, &warnings, 0);
    if (pix && warnings > 0) pixDestroy(&pix);
  } else {
    pix = pixReadMem(data, bytes.size());
  }
  if (!pix) return Fail(error, kDamaged);
  if (!PageSizeFits(pixGetWidth(pix), pixGetHeight(pix), error)) {
    pixDestroy(&pix);
    return false;
  }
  on_page(pix);
  pixDestroy(&pix);
  return true;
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

bool ReadPageFile(const std::string& image_file, std::string& bytes, std::string* error) {
  bytes.clear();
  std::string open_error;
  const int fd = OpenRegularFileToRead(image_file, LinkToRead::kByLinkRule, &open_error);
  if (fd < 0) {
    // A refused link or a file that may not be read keeps the opener's
    // reason, which names the file.
    if (errno == ENOENT) return Fail(error, "die Datei fehlt");
    if (errno == EISDIR || errno == EINVAL) return Fail(error, "keine gewöhnliche Datei");
    return Fail(error, open_error);
  }
  struct stat st;
  bool ok = ::fstat(fd, &st) == 0;
  if (ok && st.st_size > kMaxPageFileBytes) {
    ok = Fail(error, "die Datei ist zu groß (" + std::to_string(st.st_size) + " Bytes; höchstens " +
                         std::to_string(kMaxPageFileBytes) + ")");
  } else if (ok) {
    bytes.resize(static_cast<size_t>(st.st_size));
    size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    // A file that shrank while it was read is cut off.
    bytes.resize(done);
    if (done == 0 && st.st_size > 0) ok = Fail(error, "die Datei kann nicht gelesen werden");
  } else {
    Fail(error, "die Datei kann nicht gelesen werden");
  }
  ::close(fd);
  if (!ok) bytes.clear();
  return ok;
}

bool ReadPages(std::string_view bytes, const std::function<bool(Pix*)>& on_page,
               std::string* error) {
  l_int32 format = IFF_UNKNOWN;
  if (bytes.size() < 12 ||
      findFileFormatBuffer(reinterpret_cast<const l_uint8*>(bytes.data()), &format) != 0)
    return Fail(error, kNotAnImage);
  switch (format) {
    case IFF_TIFF:
    case IFF_TIFF_PACKBITS:
    case IFF_TIFF_RLE:
    case IFF_TIFF_G3:
    case IFF_TIFF_G4:
    case IFF_TIFF_LZW:
    case IFF_TIFF_ZIP:
    case IFF_TIFF_JPEG:
      return ReadTiffPages(bytes, on_page, error);
    case IFF_PNG:
    case IFF_JFIF_JPEG:
    case IFF_GIF:
    case IFF_BMP:
    case IFF_PNM:
      return ReadSinglePage(bytes, format, on_page, error);
    default:
      return Fail(error, kNotAnImage);
  }
}

struct CPageRecogniser::TState {
  TessBaseAPI* api = nullptr;
  // The settings of a start at the first readable page.
  bool start_later = false;
  bool start_failed = false;
  TRecognitionSettings settings;
};

CPageRecogniser::CPageRecogniser() : state_(std::make_unique<TState>()) {}

CPageRecogniser::~CPageRecogniser() {
  if (state_->api) {
    TessBaseAPIEnd(state_->api);
    TessBaseAPIDelete(state_->api);
  }
}

void CPageRecogniser::StartLater(const TRecognitionSettings& settings) {
  state_->settings = settings;
  state_->start_later = true;
}

bool CPageRecogniser::StartFailed() const {
  return state_->start_failed;
}

bool CPageRecogniser::Start(const TRecognitionSettings& settings, std::string* error) {
  if (state_->api) return true;
  TessBaseAPI* api = TessBaseAPICreate();
  if (!api) {
    state_->start_failed = true;
    if (error) *error = "Tesseract kann nicht gestartet werden";
    return false;
  }
  const char* folder = settings.data_folder.empty() ? nullptr : settings.data_folder.c_str();
  // Tesseract names what it misses on the standard error; the German
  // reason follows in the log.
  if (TessBaseAPIInit2(api, folder, settings.languages.c_str(), tesseract::OEM_LSTM_ONLY) != 0) {
    TessBaseAPIDelete(api);
    state_->start_failed = true;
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
  if (!state_->api && !state_->start_later) {
    if (error) *error = "Tesseract ist nicht gestartet";
    return false;
  }
  std::string bytes;
  if (!ReadPageFile(image_file, bytes, error)) return false;
  bool ok = true;
  std::string text;
  const bool read = ReadPages(
      bytes,
      [&](PIX* pix) {
        if (!state_->api && !Start(state_->settings, error)) return ok = false;
        TessBaseAPI* api = state_->api;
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
        return ok;
      },
      error);
  if (!read || !ok) return false;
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
  // Leptonica reads TIFF pages with libtiff's handlers of the process; the
  // faults of a file were found before (CheckTiffPages).
  TIFFSetErrorHandler(nullptr);
  TIFFSetWarningHandler(nullptr);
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
