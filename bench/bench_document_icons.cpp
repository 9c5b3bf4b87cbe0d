// The pictures of the documents of a folder against tiffinfo(1): one
// generated folder of 5,000 TIFF documents (A4 pages at 200 dpi, every
// tenth with two pages), each picture needing the file's page count and
// area from the conversion library (loaded from the program folder, as
// the program does):
//   - the first expansion of the folder (every document's label and
//     picture, nothing remembered) against `tiffinfo` over the same files
//     (one process, its output thrown away);
//   - a second expansion, which must not read any file: the page count
//     and area of every file are remembered by its size and modification
//     time (the calls that reach the library are counted).
// Prints the medians of several runs and the ratio ours / theirs.
#include "bench/bench_child.h"
#include "bench/bench_load.h"
#include "mero/documents/document_icon.h"
#include "mero/documents/dokumentendatei.h"
#include "mero/framework/job.h"
#include "mero/framework/tree_document.h"
#include "mero/projects/entry_factory.h"
#include "mero/projects/mero_dokument.h"
#include "mero/projects/ordner.h"
#include "mero/projects/projekt.h"
#include "mero/projects/verzeichnis.h"
#include "mero/services/image_library_loader.h"
#include "mero/services/options.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QString>

#include <tiffio.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

constexpr int kFiles = 5000;
constexpr int kRuns = 5;

class CountingTree : public IEntryTree {
 public:
  Item InsertItem(const QString&, int image, int, Item, CTreeEntry* entry) override {
    if (entry) {
      ++items;
      images[size_t(image) % images.size()]++;
    }
    return entry;
  }
  long items = 0;
  std::vector<long> images = std::vector<long>(64, 0);
};

// The conversion library with its calls counted.
class CountingLibrary : public IDocumentPageSource {
 public:
  explicit CountingLibrary(const ImageLibraryLoader& loader) : m_loader(loader) {}
  int ImageCount(const QString& path) override {
    ++calls;
    return m_loader.ZEVFileImageCount(path);
  }
  double AreaSquareMetres(const QString& path) override {
    ++calls;
    return m_loader.ZEVRasterSizeQM(path, 0, 200);
  }
  long calls = 0;

 private:
  const ImageLibraryLoader& m_loader;
};

double Milliseconds(const std::function<void()>& work) {
  QElapsedTimer timer;
  timer.start();
  work();
  return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

// A bilevel G4 page of A4 at 200 dpi, pages times, written by libtiff.
bool WriteTiff(const QString& path, int pages) {
  TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "w");
  if (!tif) return false;
  const int width = 1654, height = 2339;
  std::vector<unsigned char> row(size_t((width + 7) / 8), 0);
  bool ok = true;
  for (int page = 0; page < pages && ok; ++page) {
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, height);
    TIFFSetField(tif, TIFFTAG_XRESOLUTION, 200.0f);
    TIFFSetField(tif, TIFFTAG_YRESOLUTION, 200.0f);
    TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    if (pages > 1) TIFFSetField(tif, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
    for (int y = 0; y < height && ok; ++y) {
      row[size_t(y % row.size())] = 0xFF;  // a diagonal line of ink
      ok = TIFFWriteScanline(tif, row.data(), uint32_t(y), 0) >= 0;
      row[size_t(y % row.size())] = 0;
    }
    ok = ok && TIFFWriteDirectory(tif);
  }
  TIFFClose(tif);
  return ok;
}

QString ProgramFolder() {
  char self[4096] = {};
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return QString();
  const QString path = QString::fromUtf8(self, n);
  return path.left(path.lastIndexOf(QLatin1Char('/')) + 1);
}

struct Project {
  explicit Project(const QString& root) {
    document.OnNewDocument();
    CJobQueue::Instance().Clear();
    directory = static_cast<CVerzeichnis*>(document.GetProjekt()->GetVerzeichnis()->GetAt(0));
    directory->SetVerzeichnis(root);
    folder = AppendFolderForDirectory(directory, directory->ListRef(CVerzeichnis::kOrdner),
                                      QStringLiteral("Akten"), true);
    // The documents come from the directory once (the mirror's first
    // expansion); the measured expansions only show them.
    g_Options.SetBeimOffnenNeueDokumenteSuchen(1);
    CountingTree tree;
    folder->HasChildren();
    folder->InsertChildrenIntoTree(&tree, nullptr, FALSE);
    folder->InsertChildrenIntoTree(&tree, nullptr, FALSE);
    g_Options.SetBeimOffnenNeueDokumenteSuchen(0);
  }
  CMero_Dokument document;
  CVerzeichnis* directory = nullptr;
  COrdner* folder = nullptr;
};

}  // namespace

int main() {
  RegisterProjectClasses();
  g_Options.SetNeueDokumenteVorneEinfugen(0);
  g_Options.SetErweiterungen(QStringLiteral(".tif .jpg .doc .gif .pdf .htm .html .JPG .TIF"));

  std::unique_ptr<ImageLibraryLoader> loader;
  try {
    loader = std::make_unique<ImageLibraryLoader>(ProgramFolder());
  } catch (...) {
    std::fprintf(stderr, "libzevv.so is missing in %s\n", qPrintable(ProgramFolder()));
    return 1;
  }
  SetDocumentImageLibrary(loader.get());
  // The pictures by rule, so that the tree tells which rule chose each.
  SetDocumentIconImages({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
  CountingLibrary library(*loader);
  SetDocumentPageSource(&library);

  const QString base = QString::fromStdString(bench::BenchFolder("mero-bench-icons"));
  if (base.isEmpty()) {
    std::fprintf(stderr, "cannot make a folder for the files\n");
    return 1;
  }
  const QString dir = base + QStringLiteral("/Akten");
  QDir().mkpath(dir);
  const QString one = base + QStringLiteral("/eine.tif");
  const QString two = base + QStringLiteral("/zwei.tif");
  if (!WriteTiff(one, 1) || !WriteTiff(two, 2)) {
    std::fprintf(stderr, "cannot write the pages in %s\n", qPrintable(base));
    return 1;
  }
  std::vector<std::string> tiffinfo = {"/usr/bin/tiffinfo"};
  for (int i = 1; i <= kFiles; ++i) {
    const QString path = dir + QStringLiteral("/Bild%1.tif").arg(i, 5, 10, QLatin1Char('0'));
    if (!QFile::copy(i % 10 == 0 ? two : one, path)) {
      std::fprintf(stderr, "cannot make the test folder %s\n", qPrintable(dir));
      return 1;
    }
    tiffinfo.push_back(path.toStdString());
  }

  std::vector<double> theirTimes;
  for (int run = 0; run < kRuns; ++run) {
    const bench::TChildRun r = bench::RunTool(tiffinfo);
    if (!r.Ok) {
      std::fprintf(stderr, "tiffinfo failed\n");
      return 1;
    }
    theirTimes.push_back(r.Seconds * 1000.0);
  }

  std::vector<double> firstTimes, secondTimes;
  long firstCalls = 0, secondCalls = 0;
  CountingTree shown;
  for (int run = 0; run < kRuns; ++run) {
    Project project(base);
    CDocumentPageCache::Instance().Clear();
    library.calls = 0;
    CountingTree first;
    firstTimes.push_back(
        Milliseconds([&] { project.folder->InsertChildrenIntoTree(&first, nullptr, FALSE); }));
    firstCalls = library.calls;
    library.calls = 0;
    CountingTree second;
    secondTimes.push_back(
        Milliseconds([&] { project.folder->InsertChildrenIntoTree(&second, nullptr, FALSE); }));
    secondCalls = library.calls;
    if (first.items != kFiles || second.items != kFiles || first.images != second.images) {
      std::fprintf(stderr, "the expansions showed %ld and %ld documents, not %d\n", first.items,
                   second.items, kFiles);
      return 1;
    }
    shown = second;
  }
  SetDocumentPageSource(nullptr);
  SetDocumentImageLibrary(nullptr);
  QDir(base).removeRecursively();

  const long stacked = shown.images[size_t(DocumentIcon::kMehrereBilder)];
  const long standard = shown.images[size_t(DocumentIcon::kStandard)];
  const double theirs = bench::Median(theirTimes);
  const double first = bench::Median(firstTimes);
  const double second = bench::Median(secondTimes);
  std::printf("documents: %d TIFF files (A4, every tenth with two pages), load %s\n", kFiles,
              bench::LoadAverage().c_str());
  std::printf("tiffinfo over the files:   %9.1f ms\n", theirs);
  std::printf("first expansion:           %9.1f ms  ratio %.2f (goal <= 1.0), %ld library calls\n",
              first, first / theirs, firstCalls);
  std::printf("second expansion:          %9.1f ms  ratio %.2f, %ld library calls (goal 0)\n",
              second, second / theirs, secondCalls);
  std::printf("pictures: %ld of stacked pages (expected %d), %ld of A4 pages (expected %d)\n",
              stacked, kFiles / 10, standard, kFiles - kFiles / 10);
  for (int i = 0; i < kDocumentIconCount; ++i)
    if (shown.images[size_t(i)]) std::printf("  rule %d: %ld\n", i + 1, shown.images[size_t(i)]);
  return secondCalls == 0 && stacked == kFiles / 10 && standard == kFiles - kFiles / 10 ? 0 : 1;
}
