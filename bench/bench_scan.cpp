// Scan intake benchmark: 100 A4 300 dpi grey pages taken from the folder
// source through the scanner session and the intake's grey path
// (brightness normalisation, black and white, G4 through the conversion
// library, the document filed in a folder), against ImageMagick doing the
// same to all pages in one process: mogrify -normalize -threshold 50%
// -compress Group4, and with the binarisation of our grey path (error
// diffusion): mogrify -normalize -dither FloydSteinberg -monochrome
// -compress Group4. Prints the time per page of each, the sizes of the
// files and the ratios ours / theirs.
//
//   cmake --preset bench && cmake --build --preset bench --target bench_scan zevv
//   build/bench/bin/bench_scan [pages]
#include <tiffio.h>

#include <QString>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_child.h"
#include "bench/bench_load.h"
#include "mero/documents/dokumentendatei.h"
#include "mero/projects/entry_factory.h"
#include "mero/projects/mero_dokument.h"
#include "mero/projects/ordner.h"
#include "mero/projects/projekt.h"
#include "mero/projects/verzeichnis.h"
#include "mero/services/image_library_loader.h"
#include "mero/services/options.h"
#include "mero/shell/scan_intake.h"
#include "platform/twain/source_manager.h"
#include "platform/ui/application.h"
#include "platform/win/module.h"

namespace {

constexpr int kWidth = 2480;
constexpr int kHeight = 3508;

// A grey page as a scanner gives it: a greyish background with noise and
// dark lines of "text".
bool WritePage(const std::string& path, unsigned seed) {
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  if (!tif) return false;
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, kWidth);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, kHeight);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 64);
  TIFFSetField(tif, TIFFTAG_XRESOLUTION, 300.0f);
  TIFFSetField(tif, TIFFTAG_YRESOLUTION, 300.0f);
  TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
  std::mt19937 random(seed);
  std::vector<unsigned char> row(kWidth);
  for (int y = 0; y < kHeight; ++y) {
    const bool textLine = (y / 40) % 2 == 1 && y > 300 && y < kHeight - 300;
    for (int x = 0; x < kWidth; ++x) {
      int v = 190 + int(random() % 30) - y / 200;
      if (textLine && x > 250 && x < kWidth - 250 && (x / 18 + y / 40 + seed) % 5 != 0 &&
          (x % 18) < 12)
        v = 40 + int(random() % 30);
      row[size_t(x)] = static_cast<unsigned char>(std::clamp(v, 0, 255));
    }
    if (TIFFWriteScanline(tif, row.data(), uint32_t(y), 0) < 0) {
      TIFFClose(tif);
      return false;
    }
  }
  TIFFClose(tif);
  return true;
}

// The intake of every page of the folder into a folder of a new project.
bool OurIntake(const std::string& pages, const std::string& root, int expected) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  ui::EnsureGuiApplication();
  RegisterProjectClasses();
  g_Options.SetAutomatikverarbeitungVonGrauwertbildern(1);
  g_Options.SetAlsSchwarzweisBildSpeichern(1);
  g_Options.SetLeereSeitenNichtSpeichern(0);
  g_Options.SetSpeichernAls(1);
  CMero_Dokument document;
  document.OnNewDocument();
  auto* directory = static_cast<CVerzeichnis*>(document.GetProjekt()->GetVerzeichnis()->GetAt(0));
  directory->SetVerzeichnis(QString::fromStdString(root));
  std::filesystem::create_directories(root + "/Akten");
  COrdner* folder = AppendFolderForDirectory(directory, directory->ListRef(CVerzeichnis::kOrdner),
                                             QStringLiteral("Akten"), true);
  ImageLibraryLoader library(QString::fromStdString(GetProgramFolder()));
  SetTwainSaneEnabled(false);
  SetTwainFolderSourcePath(pages);
  QWidget window;
  CScanSession session;
  session.SetIntake(&library, nullptr);
  session.Intake().SetStartEntry(folder);
  session.Init(&window);
  if (!session.SelectSourceByName(QString::fromLatin1(kFolderSourceName))) return false;
  if (!session.Acquire(-1)) return false;
  const CObArray* documents = folder->GetDokumentendatei();
  return documents && documents->GetSize() == expected;
}

std::string Mogrify() {
  return bench::PeerPath("/usr/bin/mogrify-im6.q16");
}

long long FolderBytes(const std::string& folder, const char* extension) {
  long long bytes = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.path().extension() == extension) bytes += bench::SizeOf(entry.path().string());
  return bytes;
}

}  // namespace

int main(int argc, char** argv) {
  const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100;
  const std::string base = bench::BenchFolder("bench-scan");
  const std::string pages = base + "/pages";
  std::filesystem::create_directories(pages);
  std::printf("Generating %d grey A4 pages at 300 dpi ...\n", count);
  std::vector<std::string> files;
  for (int i = 0; i < count; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "/%04d.tif", i);
    files.push_back(pages + name);
    if (!WritePage(files.back(), unsigned(i))) {
      std::printf("cannot write %s\n", files.back().c_str());
      return 1;
    }
  }

  const bench::TChildRun ours =
      bench::InChild([&] { return OurIntake(pages, base + "/ours", count); });
  if (!ours.Ok) {
    std::printf("our intake failed\n");
    return 1;
  }
  const long long ourBytes = FolderBytes(base + "/ours/Akten", ".TIF");
  std::printf("Scan intake, %d pages A4 300 dpi grey -> G4\n", count);
  std::printf("  ours   (folder source, grey path, filed)     %7.3f s/page  peak %ld MB  %lld kB\n",
              ours.Seconds / count, ours.MaxRssKb / 1024, ourBytes / 1024);
  const struct {
    const char* Name;
    std::vector<std::string> Options;
  } peers[] = {
      {"threshold", {"-normalize", "-threshold", "50%"}},
      {"error diffusion", {"-normalize", "-dither", "FloydSteinberg", "-monochrome"}},
  };
  bool failed = false;
  for (const auto& peer : peers) {
    const std::string out = base + "/theirs";
    std::filesystem::remove_all(out);
    std::filesystem::create_directories(out);
    std::vector<std::string> argv{Mogrify(), "-path", out};
    argv.insert(argv.end(), peer.Options.begin(), peer.Options.end());
    argv.insert(argv.end(), {"-compress", "Group4"});
    argv.insert(argv.end(), files.begin(), files.end());
    const bench::TChildRun run = bench::RunTool(argv);
    if (!run.Ok) {
      std::printf("  mogrify (%s) failed\n", peer.Name);
      failed = true;
      continue;
    }
    const long long theirBytes = FolderBytes(out, ".tif");
    std::printf(
        "  mogrify, one process, %-16s       %7.3f s/page  peak %ld MB  %lld kB   ours / theirs: "
        "time %.2f, size %.2f\n",
        peer.Name, run.Seconds / count, run.MaxRssKb / 1024, theirBytes / 1024,
        ours.Seconds / run.Seconds,
        static_cast<double>(ourBytes) / static_cast<double>(theirBytes));
  }
  std::filesystem::remove_all(base);
  return failed ? 1 : 0;
}
