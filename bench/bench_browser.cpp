// The raster program's file browser against public tools:
//   - filling the file list with a folder of 20,000 raster files (read from
//     the disk with their sizes and dates, named, typed, sorted and shown:
//     the list laid out and painted once) against `ls -l` of the same
//     folder, in the list view and in the details view;
//   - the first preview of an A0 plan at 600 dpi (bilevel, Group 4 TIFF) at
//     the size of the browser's preview area (the file described, the view
//     fitted, the visible part decoded at that scale, smoothed, and drawn)
//     against `vipsthumbnail` making a thumbnail of that size.
// The previews run in processes of their own (peak memory, getrusage
// ru_maxrss, of each run its own); the list, which needs the program's
// windows, runs in this process. Prints medians, peak memory and the ratios
// ours / theirs; the load average at the start and the end tells how quiet
// the machine was.
//
//   cmake --preset bench && cmake --build build/bench --target bench_browser
//   build/bench/bin/bench_browser [runs]
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QImage>
#include <QListView>
#include <QPainter>
#include <QTreeView>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_child.h"
#include "bench/bench_load.h"
#include "bench/bench_pages.h"
#include "bench/bench_summary.h"
#include "platform/ui/application.h"
#include "rasterctl/core/engine_context.h"
#include "rasterctl/standalone/file_browser.h"
#include "rasterctl/standalone/large_preview.h"
#include "rasterctl/standalone/preview_raster.h"
#include "rasterctl/standalone/view_space.h"

namespace {

constexpr int kFiles = 20000;
// The preview area of a browser on a screen of 1920 x 1080.
constexpr int kPreviewWidth = 1255;
constexpr int kPreviewHeight = 627;

// An A0 plan at 600 dpi: the plan of the other benchmarks, drawn at 1.5
// times its size.
bench::TPage PlanA0At600() {
  bench::TPage p = bench::Blank("A0 600 dpi plan", 19866, 28087);
  std::mt19937 rng(2);
  p.Rect(450, 450, 18966, 18);
  p.Rect(450, 27619, 18966, 18);
  p.Rect(450, 450, 18, 27187);
  p.Rect(19398, 450, 18, 27187);
  for (int i = 0; i < 40; ++i) {
    const int x = 900 + static_cast<int>(rng() % 17700);
    const int y = 900 + static_cast<int>(rng() % 22500);
    const int w = 600 + static_cast<int>(rng() % 3750);
    const int h = 600 + static_cast<int>(rng() % 3750);
    p.Line(x, y, x + w, y, 36);
    p.Line(x, y, x, y + h, 36);
    p.Line(x + w, y, x + w, y + h, 36);
    p.Line(x, y + h, x + w, y + h, 36);
    if (i % 4 == 0)
      for (int d = 0; d < w + h; d += 90)
        p.Line(x + std::max(0, d - h), y + std::min(d, h), x + std::min(d, w),
               y + std::max(0, d - w), 4);
    p.Line(x, y - 300, x + w, y - 300, 4);
    bench::Text(p, rng, x + 60, y + 60, x + std::min(w, 1350), y + 300, 60);
  }
  for (int i = 0; i < 300; ++i) {
    const int x = 600 + static_cast<int>(rng() % 18600);
    const int y = 600 + static_cast<int>(rng() % 26850);
    p.Line(x, y, x + static_cast<int>(rng() % 1800) - 900, y + static_cast<int>(rng() % 1800) - 900,
           7);
  }
  bench::Text(p, rng, 13500, 24000, 19200, 27450, 75);
  return p;
}

// Ours: the preview as the browser makes it when the file is selected.
bool OurPreview(const std::string& plan) {
  TRasterEngine engine;
  TPreviewRaster raster(engine, plan, 0);
  if (raster.Status() <= 0) return false;
  TUSpace space;
  space.SetRaster(&raster);
  space.ResetView(kPreviewWidth, kPreviewHeight);
  QImage view(kPreviewWidth, kPreviewHeight, QImage::Format_RGB32);
  view.fill(Qt::gray);
  QPainter painter(&view);
  space.Draw(painter, true);
  painter.end();
  space.SetRaster(nullptr);
  return raster.GetWidth() == 19866 && qGray(view.pixel(kPreviewWidth / 2, 2)) > 200;
}

// The folder of raster files: plans, scans, photos and documents under
// names of mixed case, with sizes up to 64 KB (the files are sparse).
bool MakeFolder(const std::string& folder) {
  static const char* const kStems[] = {"Plan", "SCAN", "grundriss", "Foto", "Schnitt", "Ansicht"};
  static const char* const kExtensions[] = {".tif", ".TIF", ".pdf", ".png", ".jpg", ".gif"};
  std::mt19937 rng(7);
  char name[96];
  for (int i = 0; i < kFiles; ++i) {
    std::snprintf(name, sizeof name, "%s/%s_%05d%s", folder.c_str(), kStems[i % 6], i,
                  kExtensions[(i / 6) % 6]);
    FILE* f = std::fopen(name, "w");
    if (!f) return false;
    std::fclose(f);
    if (truncate(name, static_cast<off_t>(rng() % 65536)) != 0) return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  // The browser's windows are shown offscreen, as on a machine without a
  // display.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  const std::string folder = bench::BenchFolder("bench-browser");
  if (folder.empty()) return 1;

  // --- The preview (before the program's windows exist: the runs fork) ---
  const std::string plan = folder + "/plan_a0_600.tif";
  {
    const bench::TPage page = PlanA0At600();
    if (!bench::WritePage(plan, page, 600)) return 1;
  }
  std::printf("\n%s, %lld bytes, preview area %d x %d\n", "A0 plan at 600 dpi, Group 4",
              bench::SizeOf(plan), kPreviewWidth, kPreviewHeight);
  const bench::TSummary preview =
      bench::Summarise([&] { return bench::InChild([&] { return OurPreview(plan); }); }, runs);
  bench::PrintOurs("first preview", preview);
  const std::string thumb = folder + "/thumb.png";
  const std::string size = std::to_string(kPreviewWidth) + "x" + std::to_string(kPreviewHeight);
  bench::PrintTheirs(
      "vipsthumbnail", preview,
      bench::Summarise(
          [&] {
            return bench::RunTool({"/usr/bin/vipsthumbnail", plan, "--size", size, "-o", thumb});
          },
          runs));
  std::remove(plan.c_str());
  std::remove(thumb.c_str());

  // --- The file list ---
  const std::string files = folder + "/files";
  std::filesystem::create_directories(files);
  if (!MakeFolder(files)) return 1;
  std::printf("\nfolder of %d raster files\n", kFiles);
  ui::EnsureGuiApplication();
  TRasterEngine engine;
  engine.RasterSettings.ImportFolder = files;
  TPrevForm browser(engine, TBrowserHooks(), nullptr);
  browser.resize(1600, 1000);
  browser.show();
  QApplication::processEvents();
  if (static_cast<int>(browser.Model().Entries().size()) != kFiles) {
    std::printf("the list holds %zu files, not %d\n", browser.Model().Entries().size(), kFiles);
    return 1;
  }
  for (bool details : {false, true}) {
    browser.SetDetailsView(details);
    QAbstractItemView* view = details ? static_cast<QAbstractItemView*>(browser.DetailsListView())
                                      : static_cast<QAbstractItemView*>(browser.ListView());
    const double seconds = bench::MedianSeconds(
        [&] {
          browser.RefreshFileList();
          view->doItemsLayout();
          view->viewport()->repaint();
        },
        runs);
    bench::TSummary ours;
    ours.Seconds = seconds;
    ours.Ok = browser.Model().Entries().size() == static_cast<size_t>(kFiles);
    const bench::TSummary ls = bench::Summarise(
        [&] {
          return bench::RunTool({"/usr/bin/ls", "-l", files});
        },
        runs);
    std::printf("%-30s ours %8.1f ms\n", details ? "list filled (details)" : "list filled (list)",
                ours.Seconds * 1e3);
    if (!ours.Ok) bench::SummaryFailed() = true;
    if (ls.Ok)
      std::printf("%30s %-10s %8.1f ms   ours / theirs: time %.2f\n", "", "ls -l", ls.Seconds * 1e3,
                  ours.Seconds / ls.Seconds);
  }
  browser.close();
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  return bench::SummaryFailed() ? 1 : 0;
}
