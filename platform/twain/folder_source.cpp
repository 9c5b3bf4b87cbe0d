// The folder source: every image file of one folder, in the order of their
// names, is a page; a TIFF gives each of its pages. TIFF is read with
// libtiff (1-bit and 8-bit grey rows as they are, anything else as colour),
// the other formats with Qt's image reader.
#include <tiffio.h>

#include <QImage>
#include <QImageReader>
#include <QSize>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/twain/packed_dib.h"
#include "platform/twain/source_manager.h"
#include "platform/win/quiet_tiff.h"

namespace {

struct Page {
  std::string path;
  int directory = 0;  // the TIFF page; 0 for other files
  bool tiff = false;
};

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

bool IsTiffName(const std::string& extension) {
  return extension == ".tif" || extension == ".tiff";
}

bool IsImageName(const std::string& extension) {
  static const char* const kOthers[] = {".png", ".jpg", ".jpeg", ".bmp", ".gif",
                                        ".pbm", ".pgm", ".ppm",  ".pnm"};
  if (IsTiffName(extension)) return true;
  return std::find_if(std::begin(kOthers), std::end(kOthers),
                      [&](const char* e) { return extension == e; }) != std::end(kOthers);
}

// How many bytes of a page's bitmap one byte of a file of the extension can
// give at most: a little beyond the densest coding of each format (a blank
// Group 4 row is a bit, a GIF code stands for up to 4096 pixels, deflate
// gives 1032 bytes from one, a JPEG block of one colour takes a few bits,
// BMP and netpbm rows are stored all but plain), colour tables widened to
// 24 bits included. Readers fill what a file lacks with white or grey, so
// a page larger than its file can hold is a damaged file, not a page.
uint64_t MaxBitmapBytesPerFileByte(const std::string& extension) {
  if (IsTiffName(extension) || extension == ".gif") return 65536;
  if (extension == ".png") return 32768;
  return 1024;  // JPEG, BMP, netpbm
}

// A page of the size and depth has more bitmap bytes than a file of the
// extension and size can give.
bool LargerThanItsFile(int width, int height, int bits, const std::string& extension,
                       uint64_t fileBytes) {
  const uint64_t bitmapBytes = (uint64_t(width) * uint64_t(bits) + 31) / 32 * 4 * uint64_t(height);
  return bitmapBytes / MaxBitmapBytesPerFileByte(extension) > fileBytes;
}

// The logical screen of a GIF file, which Qt's GIF reader decodes a frame
// into, whatever size it reports for the frame; empty for other files.
QSize GifScreen(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  unsigned char head[10];
  if (!in.read(reinterpret_cast<char*>(head), 10) || std::memcmp(head, "GIF8", 4) != 0) return {};
  return QSize(head[6] | head[7] << 8, head[8] | head[9] << 8);
}

// The chunks of a PNG file lie within it: a chunk that claims more bytes
// than the file has left makes libpng and Qt's reader allocate and clear
// what it claims (hundreds of megabytes from a few bytes) before they find
// the file short. Only the chunk headers are read.
bool PngChunksWithinFile(const std::string& path, uint64_t fileBytes) {
  std::ifstream in(path, std::ios::binary);
  unsigned char head[8];
  if (!in.read(reinterpret_cast<char*>(head), 8)) return false;
  uint64_t at = 8;
  while (at + 12 <= fileBytes) {
    if (!in.seekg(static_cast<std::streamoff>(at)) || !in.read(reinterpret_cast<char*>(head), 8))
      return false;
    const uint64_t length =
        uint64_t(head[0]) << 24 | uint64_t(head[1]) << 16 | uint64_t(head[2]) << 8 | head[3];
    if (length > fileBytes - at - 12) return false;
    if (std::memcmp(head + 4, "IEND", 4) == 0) return true;
    at += 12 + length;
  }
  return false;
}

struct TiffFile {
  // Quiet: a damaged page is told through the source's own error.
  explicit TiffFile(const std::string& path) : tif(OpenTiffQuietly(path.c_str(), "r")) {}
  ~TiffFile() {
    if (tif) TIFFClose(tif);
  }
  TIFF* tif;
};

class CFolderSource : public CTwainSource {
 public:
  explicit CFolderSource(std::string folder) : m_folder(std::move(folder)) {}

  bool Open(std::string* error) override {
    std::error_code ec;
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(m_folder, ec)) {
      std::error_code typeError;
      if (!entry.is_regular_file(typeError)) continue;
      if (IsImageName(Lower(entry.path().extension().string()))) files.push_back(entry.path());
    }
    if (ec) {
      *error = "Der Bildordner " + m_folder + " lässt sich nicht lesen.";
      return false;
    }
    std::sort(files.begin(), files.end());
    m_pages.clear();
    for (const std::filesystem::path& file : files) {
      if (IsTiffName(Lower(file.extension().string()))) {
        TiffFile tiff(file.string());
        // A TIFF that does not open stays one page, which then fails.
        const int count = tiff.tif ? std::max<int>(1, TIFFNumberOfDirectories(tiff.tif)) : 1;
        for (int d = 0; d < count; ++d) m_pages.push_back({file.string(), d, true});
      } else {
        m_pages.push_back({file.string(), 0, false});
      }
    }
    m_next = 0;
    m_prepared = false;
    return true;
  }

  void Close() override {
    m_pages.clear();
    m_prepared = false;
  }

  bool PreparePage(TW_IMAGEINFO* info, bool* noPage, std::string* error) override {
    *noPage = false;
    if (m_next >= m_pages.size()) {
      *noPage = true;
      return false;
    }
    const Page& page = m_pages[m_next];
    std::memset(info, 0, sizeof(*info));
    const auto unreadable = [&] {
      *error = "Die Seite " + page.path + " lässt sich nicht lesen.";
      // The page is given up, so that the next call reaches the next one.
      ++m_next;
      return false;
    };
    std::error_code sizeError;
    const uint64_t fileBytes = std::filesystem::file_size(page.path, sizeError);
    const std::string extension = Lower(std::filesystem::path(page.path).extension().string());
    if (sizeError) return unreadable();
    int width = 0, height = 0, bits = 0, samples = 1;
    double dpi = 0;
    if (page.tiff) {
      TiffFile tiff(page.path);
      if (!tiff.tif || !TIFFSetDirectory(tiff.tif, static_cast<tdir_t>(page.directory)))
        return unreadable();
      uint32_t w = 0, h = 0;
      uint16_t bps = 1, spp = 1;
      float xres = 0;
      TIFFGetField(tiff.tif, TIFFTAG_IMAGEWIDTH, &w);
      TIFFGetField(tiff.tif, TIFFTAG_IMAGELENGTH, &h);
      TIFFGetFieldDefaulted(tiff.tif, TIFFTAG_BITSPERSAMPLE, &bps);
      TIFFGetFieldDefaulted(tiff.tif, TIFFTAG_SAMPLESPERPIXEL, &spp);
      if (TIFFGetField(tiff.tif, TIFFTAG_XRESOLUTION, &xres)) {
        uint16_t unit = RESUNIT_INCH;
        TIFFGetFieldDefaulted(tiff.tif, TIFFTAG_RESOLUTIONUNIT, &unit);
        dpi = unit == RESUNIT_CENTIMETER ? xres * 2.54 : xres;
      }
      if (w == 0 || h == 0 || w > 0x7FFFFFFF || h > 0x7FFFFFFF) return unreadable();
      width = static_cast<int>(w);
      height = static_cast<int>(h);
      uint16_t photometric = PHOTOMETRIC_MINISWHITE;
      TIFFGetFieldDefaulted(tiff.tif, TIFFTAG_PHOTOMETRIC, &photometric);
      const bool plainGrey = spp == 1 && (photometric == PHOTOMETRIC_MINISWHITE ||
                                          photometric == PHOTOMETRIC_MINISBLACK);
      bits = plainGrey && (bps == 1 || bps == 8) && !TIFFIsTiled(tiff.tif) ? bps : 24;
      samples = bits == 24 ? 3 : 1;
    } else {
      if (extension == ".png" && !PngChunksWithinFile(page.path, fileBytes)) return unreadable();
      QImageReader reader(QString::fromStdString(page.path));
      // The format is the one the file's content shows: Qt's reader of the
      // name's format would otherwise be asked to decode a file that is not
      // of its format (a ".gif" of other bytes allocates what they claim).
      reader.setDecideFormatFromContent(true);
      const QSize size = reader.size();
      // Qt's GIF reader decodes the first frame to answer canRead, into an
      // image of the size read here: the size is held against the file
      // first, at the least depth a page can have.
      const QSize screen = GifScreen(page.path);
      if (size.isEmpty() ||
          LargerThanItsFile(std::max(size.width(), screen.width()),
                            std::max(size.height(), screen.height()), 1, extension, fileBytes))
        return unreadable();
      if (!reader.canRead()) return unreadable();
      width = size.width();
      height = size.height();
      const QImage::Format format = reader.imageFormat();
      bits = format == QImage::Format_Mono || format == QImage::Format_MonoLSB ? 1
             : format == QImage::Format_Grayscale8                             ? 8
                                                                               : 24;
      samples = bits == 24 ? 3 : 1;
    }
    if (LargerThanItsFile(width, height, bits, extension, fileBytes)) return unreadable();
    if (dpi <= 0 || dpi > 10000) dpi = 300;
    info->XResolution.Whole = static_cast<TW_INT16>(dpi);
    info->YResolution.Whole = static_cast<TW_INT16>(dpi);
    info->ImageWidth = width;
    info->ImageLength = height;
    info->SamplesPerPixel = static_cast<TW_INT16>(samples);
    for (int i = 0; i < samples; ++i)
      info->BitsPerSample[i] = static_cast<TW_INT16>(bits / samples);
    info->BitsPerPixel = static_cast<TW_INT16>(bits);
    info->PixelType = bits == 1 ? TWPT_BW : bits == 8 ? TWPT_GRAY : TWPT_RGB;
    m_info = *info;
    m_dpi = dpi;
    m_prepared = true;
    return true;
  }

  HGLOBAL TransferPage(std::string* error) override {
    if (!m_prepared || m_next >= m_pages.size()) {
      *error = "Es ist keine Seite bereit.";
      return nullptr;
    }
    const Page page = m_pages[m_next++];
    m_prepared = false;
    HGLOBAL dib = page.tiff ? ReadTiff(page, error) : ReadOther(page, error);
    if (!dib && error->empty()) *error = "Die Seite " + page.path + " lässt sich nicht lesen.";
    return dib;
  }

  void CancelPage() override {
    if (m_prepared) ++m_next;
    m_prepared = false;
  }

  bool FeedsPages() const override { return true; }

 private:
  HGLOBAL ReadTiff(const Page& page, std::string* error) {
    TiffFile tiff(page.path);
    if (!tiff.tif || !TIFFSetDirectory(tiff.tif, static_cast<tdir_t>(page.directory)))
      return nullptr;
    const int width = m_info.ImageWidth;
    const int height = m_info.ImageLength;
    const int bits = m_info.BitsPerPixel;
    CPackedDib dib;
    if (!dib.Create(width, height, bits, m_dpi, m_dpi, error)) return nullptr;
    if (bits == 1 || bits == 8) {
      uint16_t photometric = PHOTOMETRIC_MINISWHITE;
      TIFFGetFieldDefaulted(tiff.tif, TIFFTAG_PHOTOMETRIC, &photometric);
      const tmsize_t scanline = TIFFScanlineSize(tiff.tif);
      if (scanline <= 0) return nullptr;
      std::vector<unsigned char> row(static_cast<size_t>(scanline));
      const size_t bytes = std::min(row.size(), dib.RowBytes());
      // The bitmap's 1 is black, its 8-bit 0 is black: white-is-zero lines
      // are inverted for 8 bits, black-is-zero lines for 1 bit.
      const bool invert =
          bits == 1 ? photometric == PHOTOMETRIC_MINISBLACK : photometric == PHOTOMETRIC_MINISWHITE;
      for (int y = 0; y < height; ++y) {
        if (TIFFReadScanline(tiff.tif, row.data(), static_cast<uint32_t>(y), 0) < 0) return nullptr;
        BYTE* out = dib.Row(y);
        std::memcpy(out, row.data(), bytes);
        if (invert)
          for (size_t i = 0; i < bytes; ++i) out[i] = static_cast<BYTE>(~out[i]);
      }
      return dib.Release();
    }
    std::vector<uint32_t> raster(static_cast<size_t>(width) * static_cast<size_t>(height));
    if (!TIFFReadRGBAImageOriented(tiff.tif, static_cast<uint32_t>(width),
                                   static_cast<uint32_t>(height), raster.data(),
                                   ORIENTATION_TOPLEFT, 0))
      return nullptr;
    for (int y = 0; y < height; ++y) {
      const uint32_t* in = raster.data() + static_cast<size_t>(y) * width;
      BYTE* out = dib.Row(y);
      for (int x = 0; x < width; ++x) {
        out[3 * x] = static_cast<BYTE>(TIFFGetB(in[x]));
        out[3 * x + 1] = static_cast<BYTE>(TIFFGetG(in[x]));
        out[3 * x + 2] = static_cast<BYTE>(TIFFGetR(in[x]));
      }
    }
    return dib.Release();
  }

  HGLOBAL ReadOther(const Page& page, std::string* error) {
    QImageReader reader(QString::fromStdString(page.path));
    reader.setDecideFormatFromContent(true);  // as the page was described
    QImage image = reader.read();
    // A file whose image is not of the size it announced (Qt's GIF reader
    // reports the frame's size and may decode into the screen's) is damaged.
    if (image.isNull() || image.width() != int(m_info.ImageWidth) ||
        image.height() != int(m_info.ImageLength))
      return nullptr;
    const int bits = m_info.BitsPerPixel;
    CPackedDib dib;
    if (!dib.Create(image.width(), image.height(), bits, m_dpi, m_dpi, error)) return nullptr;
    if (bits == 1) {
      image = image.convertToFormat(QImage::Format_Mono);
      // Index 1 is black in the bitmap; Qt's table says what each index is.
      const bool oneIsBlack =
          image.colorCount() < 2 || qGray(image.color(1)) < qGray(image.color(0));
      const size_t bytes = std::min<size_t>(dib.RowBytes(), size_t(image.bytesPerLine()));
      for (int y = 0; y < image.height(); ++y) {
        BYTE* out = dib.Row(y);
        std::memcpy(out, image.constScanLine(y), bytes);
        if (!oneIsBlack)
          for (size_t i = 0; i < bytes; ++i) out[i] = static_cast<BYTE>(~out[i]);
      }
    } else if (bits == 8) {
      image = image.convertToFormat(QImage::Format_Grayscale8);
      for (int y = 0; y < image.height(); ++y)
        std::memcpy(dib.Row(y), image.constScanLine(y), size_t(image.width()));
    } else {
      image = image.convertToFormat(QImage::Format_RGB888);
      for (int y = 0; y < image.height(); ++y) {
        const uchar* in = image.constScanLine(y);
        BYTE* out = dib.Row(y);
        for (int x = 0; x < image.width(); ++x) {
          out[3 * x] = in[3 * x + 2];
          out[3 * x + 1] = in[3 * x + 1];
          out[3 * x + 2] = in[3 * x];
        }
      }
    }
    return dib.Release();
  }

  std::string m_folder;
  std::vector<Page> m_pages;
  size_t m_next = 0;
  bool m_prepared = false;
  TW_IMAGEINFO m_info{};
  double m_dpi = 300;
};

}  // namespace

std::unique_ptr<CTwainSource> MakeFolderSource(const std::string& folder) {
  return std::make_unique<CFolderSource>(folder);
}
