// Panning the A0 plan at 400 dpi in a view of 1600 x 1000 pixels, at scale
// 1 and at scale 1/16: frames per second counted from the paint events, and
// the peak memory of the process, for
//   - the editor window, which paints through the raster engine from the
//     rows kept as runs; at 1/16 with the smoothed display "Bilder glätten"
//     (every screen pixel the share of black under it as grey) and
//     without it, and
//   - a QImage viewer made only for this comparison: the plan decoded once
//     into a one-bit QImage, every frame drawn from it by QPainter (smooth
//     scaling below scale 1).
// At 1/16 the last frame's ink (the darkness of its pixels, in raster
// pixels) is compared with the black pixels of the part of the plan it
// shows: the smoothed editor keeps them within 1 % or the benchmark fails;
// the share the viewer keeps is shown beside it.
// Each program runs in a child of its own, so that its peak memory is its
// own. Arguments: the number of runs (5) and of frames per run (60).
#include <tiffio.h>

#include <QApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWidget>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "bench/bench_child.h"
#include "bench/bench_load.h"
#include "bench/bench_pages.h"
#include "bench/bench_summary.h"
#include "rasterctl/core/numbers.h"
#include "rasterctl/editor/editor_window.h"
#include "rasterctl/raster/in_memory_raster.h"
#include "rasterctl/raster/runs.h"

namespace {

using bench::ChildParts;
using bench::InChild;
using bench::SecondsSince;
using bench::Summarise;
using bench::TChildRun;
using bench::TSummary;

constexpr int kViewWidth = 1600;
constexpr int kViewHeight = 1000;

int Frames() {
  static const int frames = [] {
    const char* text = std::getenv("BENCH_EDITOR_FRAMES");
    return text ? std::max(2, std::atoi(text)) : 60;
  }();
  return frames;
}

// The scroll position of frame i of a pan across the range: to and fro in
// steps of `step` pixels.
int PanPosition(int i, int range, int step) {
  if (range <= 0) return 0;
  const int period = 2 * range;
  const int p = (i * step) % period;
  return p <= range ? p : period - p;
}

// The darkness of an image's pixels: for every pixel (255 - grey) / 255,
// summed over the columns x0..x1 and rows y0..y1.
double Darkness(const QImage& image, int x0, int y0, int x1, int y1) {
  double sum = 0;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) sum += 255 - qGray(image.pixel(x, y));
  return sum / 255;
}

// The ink a zoomed-out frame keeps: its darkness in raster pixels (times
// the zoom's area) over the black pixels of the raster under the same
// display pixels; 8 display pixels along the frame's and the raster's
// edges (where the editor draws the raster's dotted bounds) are left out.
// First (raster column / row of display pixel 0) gives the placement:
// display pixel i covers the raster pixels whose position times the zoom,
// minus First, rounds to i.
double InkKept(const QImage& frame, double zoom, int first_x, int first_y, int width, int height,
               const std::function<int64_t(int32_t, int32_t, int32_t, int32_t)>& black) {
  const int x0 = std::max(8, 9 - first_x), y0 = std::max(8, 9 - first_y);
  const int x1 = std::min(frame.width() - 9, static_cast<int>(width * zoom) - first_x - 9);
  const int y1 = std::min(frame.height() - 9, static_cast<int>(height * zoom) - first_y - 9);
  auto bound = [&](int i, int first) {
    return static_cast<int32_t>(std::ceil((i + first - 0.5) / zoom - 1e-9));
  };
  const int64_t raster_black = black(bound(x0, first_x), bound(y0, first_y),
                                     bound(x1 + 1, first_x) - 1, bound(y1 + 1, first_y) - 1);
  if (raster_black <= 0) return 0;
  return Darkness(frame, x0, y0, x1, y1) / (zoom * zoom) / static_cast<double>(raster_black);
}

// The editor: load (part 0), then the frames (part 1: their time; part 2:
// the paint events counted; part 3 at scales below 1: the ink the last
// frame keeps).
bool EditorOnce(const std::string& plan, double scale, bool smooth) {
  int argc = 1;
  char name[] = "bench_editor";
  char* argv[] = {name, nullptr};
  QApplication app(argc, argv);
  TRasterEngine& engine = RasterEngine();
  engine.SilentMessages = true;
  engine.RasterSettings.SmoothDisplay = smooth;
  auto t0 = std::chrono::steady_clock::now();
  auto raster = TCRaster::CreateFromFile(engine, plan);
  if (raster->FStatus != 1 || raster->ReadImage() != 1) return false;
  ChildParts()[0] = SecondsSince(t0);
  TForm2 editor(nullptr, TEditorSetting::Embedded, std::string(), nullptr);
  editor.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  editor.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  editor.resize(kViewWidth, kViewHeight);
  editor.show();
  QApplication::processEvents();
  // The client area exactly 1600 x 1000.
  editor.resize(kViewWidth + (kViewWidth - editor.ClientWidth()),
                kViewHeight + (kViewHeight - editor.ClientHeight()));
  QApplication::processEvents();
  if (editor.ClientWidth() != kViewWidth || editor.ClientHeight() != kViewHeight) return false;
  editor.AttachRaster(raster.get(), std::string());
  editor.ZoomAt(0, 0, scale);
  QApplication::processEvents();
  const int hrange = editor.Scroller->HRange() - kViewWidth;
  const int vrange = editor.Scroller->VRange() - kViewHeight;
  const int64_t paints = editor.PaintCount();
  t0 = std::chrono::steady_clock::now();
  for (int i = 1; i <= Frames(); ++i) {
    editor.Scroller->SetPositions(PanPosition(i, hrange, 37), PanPosition(i, vrange, 23));
    editor.Scroller->RecordView(editor);
    editor.viewport()->repaint();
  }
  ChildParts()[1] = SecondsSince(t0);
  ChildParts()[2] = static_cast<double>(editor.PaintCount() - paints);
  if (scale < 1) {
    const QImage frame = editor.viewport()->grab().toImage();
    int32_t cx = 0, cy = 0;
    editor.RasterToClient(0, 0, cx, cy);
    TRuns runs(*raster, raster->GetWidth(), 0, 0);
    ChildParts()[3] =
        InkKept(frame, scale, -cx, -cy, raster->GetWidth(), raster->GetHeight(),
                [&](int32_t l, int32_t t, int32_t r, int32_t b) {
                  int64_t n = 0;
                  for (int32_t y = std::max(t, 0); y <= std::min(b, raster->GetHeight() - 1); ++y) {
                    int32_t s = 0, e = 0;
                    for (runs.FirstRun(s, e, y); s >= 0; runs.NextRun(s, e)) {
                      const int32_t a = std::max(s, l), z = std::min(e, r);
                      if (a <= z) n += z - a + 1;
                    }
                  }
                  return n;
                });
  }
  return editor.PaintCount() - paints >= Frames();
}

// The plan decoded once into a one-bit image (index 0 white).
QImage DecodePlan(const std::string& plan) {
  TIFF* t = TIFFOpen(plan.c_str(), "r");
  if (!t) return {};
  uint32_t w = 0, h = 0;
  TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &w);
  TIFFGetField(t, TIFFTAG_IMAGELENGTH, &h);
  QImage image(static_cast<int>(w), static_cast<int>(h), QImage::Format_Mono);
  image.setColor(0, qRgb(255, 255, 255));
  image.setColor(1, qRgb(0, 0, 0));
  for (uint32_t y = 0; y < h; ++y) {
    if (TIFFReadScanline(t, image.scanLine(static_cast<int>(y)), y) != 1) {
      TIFFClose(t);
      return {};
    }
  }
  TIFFClose(t);
  return image;
}

// The viewer: draws the visible part of the image at the scale.
class TImageViewer : public QWidget {
 public:
  TImageViewer(const QImage& image, double scale) : image_(image), scale_(scale) {
    setAttribute(Qt::WA_OpaquePaintEvent);
  }
  void SetPosition(int x, int y) { x_ = x, y_ = y; }
  int64_t Paints() const { return paints_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    ++paints_;
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, scale_ < 1);
    const QRectF source(x_ / scale_, y_ / scale_, width() / scale_, height() / scale_);
    const QRectF clipped = source.intersected(QRectF(image_.rect()));
    const QRectF target((clipped.x() - source.x()) * scale_, (clipped.y() - source.y()) * scale_,
                        clipped.width() * scale_, clipped.height() * scale_);
    painter.drawImage(target, image_, clipped);
  }

 private:
  const QImage& image_;
  double scale_;
  int x_ = 0, y_ = 0;
  int64_t paints_ = 0;
};

bool ViewerOnce(const std::string& plan, double scale) {
  int argc = 1;
  char name[] = "bench_editor";
  char* argv[] = {name, nullptr};
  QApplication app(argc, argv);
  auto t0 = std::chrono::steady_clock::now();
  const QImage image = DecodePlan(plan);
  if (image.isNull()) return false;
  ChildParts()[0] = SecondsSince(t0);
  TImageViewer viewer(image, scale);
  viewer.resize(kViewWidth, kViewHeight);
  viewer.show();
  QApplication::processEvents();
  const int hrange = static_cast<int>(image.width() * scale) - kViewWidth;
  const int vrange = static_cast<int>(image.height() * scale) - kViewHeight;
  const int64_t paints = viewer.Paints();
  t0 = std::chrono::steady_clock::now();
  for (int i = 1; i <= Frames(); ++i) {
    viewer.SetPosition(PanPosition(i, hrange, 37), PanPosition(i, vrange, 23));
    viewer.repaint();
  }
  ChildParts()[1] = SecondsSince(t0);
  ChildParts()[2] = static_cast<double>(viewer.Paints() - paints);
  if (scale < 1) {
    // The viewer shows image pixel x / scale at display pixel x - x_.
    const QImage frame = viewer.grab().toImage();
    const int last = Frames();
    const int fx = PanPosition(last, hrange, 37), fy = PanPosition(last, vrange, 23);
    ChildParts()[3] =
        InkKept(frame, scale, fx, fy, image.width(), image.height(),
                [&](int32_t l, int32_t t, int32_t r, int32_t b) {
                  int64_t n = 0;
                  for (int32_t y = std::max(t, 0); y <= std::min(b, image.height() - 1); ++y) {
                    const uchar* row = image.constScanLine(y);
                    for (int32_t x = std::max(l, 0); x <= std::min(r, image.width() - 1); ++x)
                      n += (row[x >> 3] >> (7 - (x & 7))) & 1;
                  }
                  return n;
                });
  }
  return viewer.Paints() - paints >= Frames();
}

// A Qt process with one shown window of the view's size, painted once:
// what both programs hold before their plan.
bool IdleOnce() {
  int argc = 1;
  char name[] = "bench_editor";
  char* argv[] = {name, nullptr};
  QApplication app(argc, argv);
  QWidget window;
  window.resize(kViewWidth, kViewHeight);
  window.show();
  window.repaint();
  return true;
}

double Fps(const TSummary& s) {
  return s.Parts[1] > 0 ? s.Parts[2] / s.Parts[1] : 0;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  if (argc > 2) setenv("BENCH_EDITOR_FRAMES", argv[2], 1);
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  const std::string folder = bench::BenchFolder("bench-editor");
  if (folder.empty()) {
    std::fprintf(stderr, "no temporary folder\n");
    return 1;
  }
  TIFFSetWarningHandler(nullptr);
  const std::string plan = folder + "/a0_plan.tif";
  const TChildRun made = InChild([&] { return bench::WritePage(plan, bench::PlanPage(), 400); });
  if (!made.Ok) {
    std::fprintf(stderr, "could not write the plan to %s\n", folder.c_str());
    return 1;
  }
  std::printf(
      "A0 400 dpi G4 plan panned in a %d x %d view, %d frames a run; median of %d runs;\n"
      "memory = peak resident set of the process\n",
      kViewWidth, kViewHeight, Frames(), runs);
  const TSummary idle = Summarise([&] { return InChild([&] { return IdleOnce(); }); }, 3);
  const long idle_kb = idle.Ok ? idle.MaxRssKb : 0;
  std::printf("a Qt process with a shown %d x %d window: %ld KB\n", kViewWidth, kViewHeight,
              idle_kb);
  const struct {
    const char* label;
    double scale;
    bool smooth;
  } views[] = {
      {"scale 1", 1.0, true}, {"1/16 smooth", 1.0 / 16, true}, {"1/16 plain", 1.0 / 16, false}};
  double smooth_fps = 0, plain_fps = 0, viewer_fps = 0;
  for (const auto& v : views) {
    const TSummary ours = Summarise(
        [&] { return InChild([&] { return EditorOnce(plan, v.scale, v.smooth); }); }, runs);
    const TSummary theirs =
        Summarise([&] { return InChild([&] { return ViewerOnce(plan, v.scale); }); }, runs);
    if (!ours.Ok || !theirs.Ok) {
      std::printf("%-12s %s failed\n", v.label, ours.Ok ? "the QImage viewer" : "the editor");
      bench::SummaryFailed() = true;
      continue;
    }
    std::printf(
        "%-12s editor %7.1f frames/s %8ld KB (load %.0f ms) | QImage viewer %7.1f frames/s %8ld "
        "KB (decode %.0f ms) | ours / theirs: frames/s %.2f, memory %.2f (above the idle "
        "process %.2f)\n",
        v.label, Fps(ours), ours.MaxRssKb, ours.Parts[0] * 1e3, Fps(theirs), theirs.MaxRssKb,
        theirs.Parts[0] * 1e3, Fps(ours) / Fps(theirs),
        static_cast<double>(ours.MaxRssKb) / static_cast<double>(theirs.MaxRssKb),
        static_cast<double>(ours.MaxRssKb - idle_kb) /
            static_cast<double>(std::max(1L, theirs.MaxRssKb - idle_kb)));
    if (v.scale < 1) {
      std::printf(
          "%-12s ink of the plan kept in the last frame: editor %.1f %%, QImage viewer %.1f %%\n",
          "", ours.Parts[3] * 100, theirs.Parts[3] * 100);
      if (v.smooth && std::abs(ours.Parts[3] - 1) > 0.01) {
        std::printf("the smoothed view does not keep the plan's ink\n");
        bench::SummaryFailed() = true;
      }
      viewer_fps = Fps(theirs);
      (v.smooth ? smooth_fps : plain_fps) = Fps(ours);
    }
  }
  if (smooth_fps > 0 && plain_fps > 0 && viewer_fps > 0)
    std::printf(
        "at 1/16 smoothed: %.2f x the QImage viewer's smooth scaling (goal 1.5), %.2f x our "
        "unsmoothed view (goal 0.5)\n",
        smooth_fps / viewer_fps, smooth_fps / plain_fps);
  std::remove(plan.c_str());
  rmdir(folder.c_str());
  return bench::SummaryFailed() ? 1 : 0;
}
