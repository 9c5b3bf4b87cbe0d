/*
 * Turns a TIFF of one or more pages into a single PDF by way of the image library. Pages after the
 * first are copied into one-page TIFFs in the target folder, handed over in page order and deleted
 * again whether or not the PDF succeeds. A copy keeps G4 data as coded where it can, else goes row
 * by row, else through decoded RGBA pixels. Failures travel upwards as false and end as an empty
 * path with a message.
 */
#include "mero/indexing/bundle_mail_pdf.h"

#include "mero/services/image_library_loader.h"
#include "mero/services/path_utils.h"
#include "platform/com/access_string.h"
#include "platform/win/quiet_tiff.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <tiffio.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace {

// The largest page that is decoded into memory (1 GiB of RGBA pixels).
constexpr std::uint64_t kMaxPageBytes = 1ull << 30;

// The page's pixels into out, as the page says they are (1 or 8 bits of
// one sample) or as 24-bit RGB.
bool CopyPage(TIFF* in, TIFF* out) {
  uint32_t width = 0, height = 0;
  uint16_t bits = 1, samples = 1, photometric = PHOTOMETRIC_MINISWHITE, unit = RESUNIT_INCH;
  float xres = 0, yres = 0;
  // Without a size nothing can be copied. The tags read below may be missing: the library's
  // default or the starting value above then stands.
  if (!TIFFGetField(in, TIFFTAG_IMAGEWIDTH, &width) ||
      !TIFFGetField(in, TIFFTAG_IMAGELENGTH, &height) || width == 0 || height == 0)
    return false;
  TIFFGetFieldDefaulted(in, TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetFieldDefaulted(in, TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFGetFieldDefaulted(in, TIFFTAG_PHOTOMETRIC, &photometric);
  // Such pages can be copied row by row. Tiled files have no scanlines, and palette or colour
  // pages need conversion, so both take the RGBA way.
  const bool plain =
      samples == 1 && (bits == 1 || bits == 8) && !TIFFIsTiled(in) &&
      (photometric == PHOTOMETRIC_MINISWHITE || photometric == PHOTOMETRIC_MINISBLACK);
  TIFFSetField(out, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(out, TIFFTAG_IMAGELENGTH, height);
  TIFFSetField(out, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(out, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
  // A missing vertical value takes the horizontal one: 300 without a partner becomes 300 by 300.
  // With no usable horizontal value the copy gets no resolution at all.
  if (TIFFGetField(in, TIFFTAG_XRESOLUTION, &xres) && xres > 0) {
    if (!TIFFGetField(in, TIFFTAG_YRESOLUTION, &yres) || yres <= 0) yres = xres;
    TIFFGetFieldDefaulted(in, TIFFTAG_RESOLUTIONUNIT, &unit);
    TIFFSetField(out, TIFFTAG_XRESOLUTION, xres);
    TIFFSetField(out, TIFFTAG_YRESOLUTION, yres);
    TIFFSetField(out, TIFFTAG_RESOLUTIONUNIT, unit);
  }
  uint16_t compression = COMPRESSION_NONE, fillOrder = FILLORDER_MSB2LSB;
  TIFFGetFieldDefaulted(in, TIFFTAG_COMPRESSION, &compression);
  TIFFGetFieldDefaulted(in, TIFFTAG_FILLORDER, &fillOrder);
  // Points into memory owned by the TIFF handle, so it must not be freed here.
  uint64_t* stripBytes = nullptr;
  // Each G4 strip is coded from a fresh reference row, so several strips cannot simply be joined
  // into one; such pages are decoded below.
  if (plain && bits == 1 && compression == COMPRESSION_CCITTFAX4 && TIFFNumberOfStrips(in) == 1 &&
      TIFFGetField(in, TIFFTAG_STRIPBYTECOUNTS, &stripBytes) && stripBytes && stripBytes[0] > 0 &&
      stripBytes[0] <= kMaxPageBytes) {
    // A page of one G4 strip keeps its coded rows as they are; the library
    // checks them before it puts them into the PDF.
    std::vector<unsigned char> strip(static_cast<size_t>(stripBytes[0]));
    const tmsize_t read =
        TIFFReadRawStrip(in, 0, strip.data(), static_cast<tmsize_t>(strip.size()));
    // When the raw read fails, no tag of this branch has been set yet and the page falls through
    // to the row copy.
    if (read > 0) {
      TIFFSetField(out, TIFFTAG_BITSPERSAMPLE, 1);
      TIFFSetField(out, TIFFTAG_SAMPLESPERPIXEL, 1);
      TIFFSetField(out, TIFFTAG_PHOTOMETRIC, photometric);
      TIFFSetField(out, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
      // Raw bytes are written without reordering their bits, so the copy has to name the source's
      // bit order or the codes become unreadable.
      TIFFSetField(out, TIFFTAG_FILLORDER, fillOrder);
      TIFFSetField(out, TIFFTAG_ROWSPERSTRIP, height);
      return TIFFWriteRawStrip(out, 0, strip.data(), read) == read && TIFFWriteDirectory(out) != 0;
    }
  }
  if (plain) {
    TIFFSetField(out, TIFFTAG_BITSPERSAMPLE, bits);
    TIFFSetField(out, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(out, TIFFTAG_PHOTOMETRIC, photometric);
    // G4 can code only 1-bit pixels, so 8-bit pages get LZW.
    TIFFSetField(out, TIFFTAG_COMPRESSION, bits == 1 ? COMPRESSION_CCITTFAX4 : COMPRESSION_LZW);
    TIFFSetField(out, TIFFTAG_ROWSPERSTRIP, height);
    const tmsize_t line = TIFFScanlineSize(in);
    // One buffer serves both files, so their row sizes must agree. A row 2480 pixels wide takes
    // 310 bytes at 1 bit and 2480 at 8 bits.
    if (line <= 0 || line != TIFFScanlineSize(out)) return false;
    std::vector<unsigned char> row(static_cast<size_t>(line));
    for (uint32_t y = 0; y < height; ++y) {
      if (TIFFReadScanline(in, row.data(), y, 0) < 0) return false;
      if (TIFFWriteScanline(out, row.data(), y, 0) < 0) return false;
    }
    return TIFFWriteDirectory(out) != 0;
  }
  // Widened before multiplying: 65536 by 65536 would wrap to 0 in 32 bits. At 4 bytes a pixel the
  // limit is 268435456 pixels, which 16384 by 16384 just reaches.
  const std::uint64_t pixels = std::uint64_t(width) * height;
  if (pixels * 4 > kMaxPageBytes) return false;
  std::vector<uint32_t> rgba(static_cast<size_t>(pixels));
  if (!TIFFReadRGBAImageOriented(in, width, height, rgba.data(), ORIENTATION_TOPLEFT, 0))
    return false;
  TIFFSetField(out, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(out, TIFFTAG_SAMPLESPERPIXEL, 3);
  TIFFSetField(out, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(out, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
  // The default strip size is worked out from the row size, so width, bits and samples must be set
  // before this call.
  TIFFSetField(out, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(out, 0));
  std::vector<unsigned char> row(size_t(width) * 3);
  for (uint32_t y = 0; y < height; ++y) {
    const uint32_t* in_row = rgba.data() + size_t(y) * width;
    // Alpha is dropped and three bytes are packed per pixel; pixel 2 fills bytes 6 to 8.
    for (uint32_t x = 0; x < width; ++x) {
      row[3 * x] = static_cast<unsigned char>(TIFFGetR(in_row[x]));
      row[3 * x + 1] = static_cast<unsigned char>(TIFFGetG(in_row[x]));
      row[3 * x + 2] = static_cast<unsigned char>(TIFFGetB(in_row[x]));
    }
    if (TIFFWriteScanline(out, row.data(), y, 0) < 0) return false;
  }
  return TIFFWriteDirectory(out) != 0;
}

// The current page of in as the one-page TIFF file target (removed again
// when it cannot be written whole).
bool CopyPageTo(TIFF* in, const QString& target) {
  bool copied = false;
  {
    // The inner block closes the file before it may be removed, since an open file cannot be
    // deleted on every platform.
    TiffHandle out(OpenTiffQuietly(QFile::encodeName(target).constData(), "w"));
    if (!out) return false;
    copied = CopyPage(in, out.get());
  }
  if (!copied) QFile::remove(target);
  return copied;
}

}  // namespace

bool CopyTiffPage(const QString& source, int page, const QString& target) {
  // Pages count from 0. A page past the end fails before target is opened, so a file already there
  // stays untouched.
  if (page < 0) return false;
  TiffHandle in(OpenTiffQuietly(QFile::encodeName(source).constData(), "r"));
  if (!in || !TIFFSetDirectory(in.get(), static_cast<tdir_t>(page))) return false;
  return CopyPageTo(in.get(), target);
}

// Returns the PDF's path, or an empty string with the reason in error, which may be null. A
// failure after the folder is made also removes a PDF of that name that was there before.
QString WriteMailPdfOfAllPages(const ImageLibraryLoader& library, const QString& tif,
                               const QString& folder, QString* error) {
  auto fail = [error](const QString& reason) {
    if (error) *error = reason;
    return QString();
  };
  if (!library.IsLoaded() || !library.HasExport(ImageLibraryLoader::kPdfInit) ||
      !library.HasExport(ImageLibraryLoader::kPdfAdd) ||
      !library.HasExport(ImageLibraryLoader::kPdfDone))
    return fail(QStringLiteral("Die Umwandlungsbibliothek kann keine PDF-Dateien schreiben."));
  const int pages = library.ZEVFileImageCount(tif);
  if (pages < 1)
    return fail(QStringLiteral("Die Datei ") + tif + QStringLiteral(" kann nicht gelesen werden."));
  if (!QDir().mkpath(folder))
    return fail(QStringLiteral("Der Ordner ") + folder +
                QStringLiteral(" kann nicht angelegt werden."));
  const QString pdf = JoinPath(folder, GetFileTitlePart(tif) + QStringLiteral(".pdf"));
  // The pages after the first as files of their own, read one after the
  // other from the document opened once; the library takes the first image
  // of the document itself.
  QStringList pageFiles{tif};
  // Kept apart from pageFiles, which begins with the caller's own document; deleting by that list
  // would destroy it.
  QStringList madeFiles;
  QString reason;
  // A single page needs no copy, so the document is not opened here. A failed open shows up in the
  // loop as an unreadable page 2.
  TiffHandle source(pages > 1 ? OpenTiffQuietly(QFile::encodeName(tif).constData(), "r") : nullptr);
  // Opening stands on the first page, so each TIFFReadDirectory moves one further. Three pages
  // give ~page1.tif and ~page2.tif, while messages count from 1: round 1 reports page 2.
  for (int page = 1; page < pages && reason.isEmpty(); ++page) {
    const QString file = JoinPath(folder, QStringLiteral("~page%1.tif").arg(page));
    if (!source || !TIFFReadDirectory(source.get()) || !CopyPageTo(source.get(), file)) {
      reason =
          QStringLiteral("Seite %1 der Datei %2 kann nicht gelesen werden.").arg(page + 1).arg(tif);
      break;
    }
    madeFiles << file;
    pageFiles << file;
  }
  // Closes the document before the library is given the same file.
  source.reset();
  if (reason.isEmpty()) {
    // Results of 0 or less count as failure. ZEV_PDF_Done follows a successful init even when a
    // page could not be added.
    if (library.ZEV_PDF_Init(pdf) <= 0) {
      reason = QStringLiteral("Die Datei ") + pdf + QStringLiteral(" kann nicht angelegt werden.");
    } else {
      for (int i = 0; i < pageFiles.size() && reason.isEmpty(); ++i)
        if (library.ZEV_PDF_Add(pageFiles[i], kZevAccessString) <= 0)
          reason = QStringLiteral("Seite %1 der Datei %2 kann nicht umgewandelt werden.")
                       .arg(i + 1)
                       .arg(tif);
      // The library's one open PDF is always closed again.
      library.ZEV_PDF_Done();
    }
  }
  for (const QString& file : madeFiles) QFile::remove(file);
  // Catches a PDF that is missing or empty although the calls reported success; a missing file
  // also has size 0.
  if (reason.isEmpty() && QFileInfo(pdf).size() <= 0)
    reason = QStringLiteral("Die Datei ") + pdf + QStringLiteral(" ist leer.");
  if (!reason.isEmpty()) {
    QFile::remove(pdf);
    return fail(reason);
  }
  return pdf;
}
