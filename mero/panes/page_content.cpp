#include "mero/panes/page_content.h"

#include "mero/services/image_library_loader.h"
#include "mero/services/path_utils.h"
#include "platform/com/access_string.h"
#include "platform/win/global_memory.h"
#include "platform/win/quiet_tiff.h"
#include "platform/win/shell_folders.h"

#include <QFile>
#include <QImageReader>
#include <QTemporaryFile>

#include <utility>

namespace {

bool IsBilevelTiff(const QString& path) {
  // libtiff's complaints about a header stay out of the terminal: the answer
  // is then "not known".
  TIFF* tif = OpenTiffQuietly(QFile::encodeName(path).constData(), "r");
  if (!tif) return false;
  uint16_t bits = 1, samples = 1;
  TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFClose(tif);
  return bits == 1 && samples == 1;
}

}  // namespace

CPageContent::CPageContent(const ImageLibraryLoader* library, Scorer scorer)
    : m_pLibrary(library), m_score(std::move(scorer)) {}

long CPageContent::ScoreImage(HGLOBAL dib) const {
  if (!dib || !m_score || !m_pLibrary || !m_pLibrary->HasExport(ImageLibraryLoader::kDibToFile))
    return -1;
  const std::string folder = GetPrivateTempFolder();
  if (folder.empty()) return -1;
  QTemporaryFile temp(QString::fromStdString(folder) + QStringLiteral("/score-XXXXXX.tif"));
  if (!temp.open()) return -1;
  const QString path = temp.fileName();
  temp.close();
  // "g4" makes a grey or colour page bilevel on the way into the file.
  if (m_pLibrary->ZEVDIBToFile(path, QStringLiteral("g4"), kZevAccessString, dib) <= 0) return -1;
  return m_score(path);
}

long CPageContent::ScoreFile(const QString& path) const {
  if (!m_score) return -1;
  const long value = m_score(path);
  // Below 100 the control read a bilevel page and scored it; 65535 is a
  // file it cannot read. A grey or colour page always answers 100.
  if (Score(value) != 100 || !m_pLibrary || IsKnownBilevelFile(path)) return value;
  HGLOBAL dib = nullptr;
  if (m_pLibrary->ZEVFileToDIB(path, kZevAccessString, &dib) <= 0 || !dib) return value;
  const long bilevel = m_pLibrary->ZEVDIBBitCount(dib) > 1 ? ScoreImage(dib) : value;
  GlobalFree(dib);
  return bilevel < 0 ? value : bilevel;
}

bool CPageContent::IsKnownBilevelFile(const QString& path) {
  const QString extension = GetExtensionUpper(path);
  if (extension == QLatin1String(".TIF") || extension == QLatin1String(".TIFF"))
    return IsBilevelTiff(path);
  if (extension != QLatin1String(".PNG") && extension != QLatin1String(".BMP")) return false;
  QImageReader reader(path);
  const QImage::Format format = reader.imageFormat();
  return format == QImage::Format_Mono || format == QImage::Format_MonoLSB;
}
