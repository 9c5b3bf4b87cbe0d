// Benchmark of the charts: least-squares fits of 10^6 points (the line,
// the cubic and the polynomial of degree 6 of a point table) against
// numpy.polyfit on the same points (goal: ratio ours / theirs <= 1.0, the
// same coefficients to 1e-9 relative), and a line chart of the 10^6 points
// drawn into a 1600 x 1000 image against matplotlib's Agg backend drawing
// the same chart (goal <= 0.5). Both sides are timed in their own process
// around the work only (numpy's arrays and our table are filled first).
// Coefficients further apart than 1e-9 relative, or a drawn line that does
// not follow matplotlib's (the largest blue shape of each picture, scaled
// to its box, column by column within 3 % of its height), fail the
// benchmark; a missed time goal is printed.
//
//   bench_charts [runs]
#include "bench/bench_child.h"
#include "mero/framework/layout_canvas.h"
#include "mero/reports/point_table.h"
#include "mero/reports/xy_chart.h"
#include "platform/ui/application.h"

#include <QDir>
#include <QFile>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kPoints = 1000000;
constexpr int kWidth = 1600;
constexpr int kHeight = 1000;

// The measurement series: x from 0 to 10, y a polynomial with a wave and
// noise of a fixed generator.
void MakePoints(std::vector<double>& x, std::vector<double>& y) {
  x.resize(kPoints);
  y.resize(kPoints);
  unsigned long long state = 88172645463325252ull;
  for (int i = 0; i < kPoints; ++i) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    const double noise = double(state >> 11) / double(1ull << 53) - 0.5;
    const double t = 10.0 * i / (kPoints - 1);
    x[size_t(i)] = t;
    y[size_t(i)] =
        2.0 - 1.5 * t + 0.8 * t * t - 0.09 * t * t * t + 0.6 * std::sin(1.3 * t) + 0.4 * noise;
  }
}

bool WritePoints(const std::string& path, const std::vector<double>& x,
                 const std::vector<double>& y) {
  QFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::WriteOnly)) return false;
  const qint64 bytes = qint64(x.size() * sizeof(double));
  return file.write(reinterpret_cast<const char*>(x.data()), bytes) == bytes &&
         file.write(reinterpret_cast<const char*>(y.data()), bytes) == bytes;
}

std::string Python() {
  // Debian's interpreter, which holds Debian's numpy and matplotlib.
  return bench::PeerPath("/usr/bin/python3");
}

bool WriteScript(const std::string& path) {
  QFile py(QString::fromStdString(path));
  if (!py.open(QIODevice::WriteOnly)) return false;
  py.write(
      "import sys, time\n"
      "import numpy as np\n"
      "points, runs, out, picture = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]\n"
      "data = np.fromfile(points, dtype=np.float64)\n"
      "n = data.size // 2\n"
      "x, y = data[:n], data[n:]\n"
      "lines = []\n"
      "for degree in (1, 3, 6):\n"
      "    times = []\n"
      "    for r in range(runs):\n"
      "        t0 = time.perf_counter()\n"
      "        c = np.polyfit(x, y, degree)\n"
      "        times.append(time.perf_counter() - t0)\n"
      "    lines.append('fit %d %r %s' % (degree, sorted(times)[len(times) // 2],\n"
      "                 ' '.join(repr(float(v)) for v in c[::-1])))\n"
      "import matplotlib\n"
      "matplotlib.use('Agg')\n"
      "import matplotlib.pyplot as plt\n"
      "times = []\n"
      "for r in range(runs):\n"
      "    t0 = time.perf_counter()\n"
      "    fig = plt.figure(figsize=(16, 10), dpi=100)\n"
      "    ax = fig.add_subplot(1, 1, 1)\n"
      "    ax.plot(x, y, color='#0000c8', linewidth=1.44, antialiased=False, label='Messung')\n"
      "    ax.grid(True, linestyle=':', color='#808080')\n"
      "    ax.set_title('Messreihe')\n"
      "    ax.set_xlabel('X')\n"
      "    ax.set_ylabel('Y')\n"
      "    ax.legend()\n"
      "    fig.canvas.draw()\n"
      "    times.append(time.perf_counter() - t0)\n"
      "    if r == 0:\n"
      "        fig.savefig(picture)\n"
      "    plt.close(fig)\n"
      "lines.append('draw %r' % sorted(times)[len(times) // 2])\n"
      "open(out, 'w').write('\\n'.join(lines) + '\\n')\n");
  return true;
}

struct TheirFit {
  double seconds = -1;
  std::vector<double> coefficients;
};

// The largest difference of two coefficient lists relative to the
// coefficient.
double RelativeDifference(const std::vector<double>& ours, const std::vector<double>& theirs) {
  if (ours.size() != theirs.size()) return INFINITY;
  double worst = 0;
  for (size_t i = 0; i < ours.size(); ++i)
    worst = std::max(worst, std::fabs(ours[i] - theirs[i]) / std::fabs(theirs[i]));
  return worst;
}

// The chart of the benchmark: the table as a line, the grid and ticks of
// AutoScale, a title and a legend; the canvas's font gives the line unit
// 1 (lines of 2 pixels, as matplotlib's 1.44 points at 100 dpi).
double DrawOurs(CPunkttabelle& table, int runs, const QString& picture) {
  CXYDiagramm chart;
  table.SetName(QStringLiteral("Messung"));
  table.SetColor(RGB(0, 0, 200));
  chart.AddTable(&table);
  chart.SetTitle(QStringLiteral("^Messreihe"));
  chart.SetShowGrid(TRUE);
  chart.SetBottomMargin(60);
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(16);
  const double seconds = bench::MedianSeconds(
      [&] {
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setFont(font);
        CPainterLayoutCanvas canvas(painter);
        chart.AutoScale();
        chart.DrawDiagram(&canvas, QRect(0, 0, kWidth, kHeight));
      },
      runs);
  image.save(picture);
  return seconds;
}

// The drawn line of a chart picture: the 8-connected shapes of its blue
// pixels of 500 pixels and more (the line, in pieces where an axis crosses
// it; the legend's short sample and the texts are left out), as
// the top and bottom of the shape in each of Bins columns of its box, both
// as shares of the box's height. Empty when the picture has no such shape.
struct TLineProfile {
  std::vector<double> Top, Bottom;
  int Width = 0, Height = 0;
};

TLineProfile LineProfile(const QString& path, int Bins) {
  TLineProfile profile;
  const QImage image = QImage(path).convertToFormat(QImage::Format_RGB32);
  if (image.isNull()) return profile;
  const int w = image.width(), h = image.height();
  std::vector<int> label(size_t(w) * size_t(h), -1);
  const auto blue = [&](int x, int y) {
    const QRgb p = image.pixel(x, y);
    return qBlue(p) >= 120 && qRed(p) < 100 && qGreen(p) < 100;
  };
  std::vector<bool> line;  // by shape
  std::vector<int> stack;
  int shapes = 0;
  for (int y0 = 0; y0 < h; ++y0)
    for (int x0 = 0; x0 < w; ++x0) {
      if (label[size_t(y0) * size_t(w) + size_t(x0)] >= 0 || !blue(x0, y0)) continue;
      const int id = shapes++;
      size_t size = 0;
      stack.assign(1, y0 * w + x0);
      label[size_t(y0) * size_t(w) + size_t(x0)] = id;
      while (!stack.empty()) {
        const int at = stack.back();
        stack.pop_back();
        ++size;
        const int x = at % w, y = at / w;
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) {
            const int nx = x + dx, ny = y + dy;
            if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
            int& l = label[size_t(ny) * size_t(w) + size_t(nx)];
            if (l >= 0 || !blue(nx, ny)) continue;
            l = id;
            stack.push_back(ny * w + nx);
          }
      }
      line.push_back(size >= 500);
    }
  const auto onLine = [&](int x, int y) {
    const int l = label[size_t(y) * size_t(w) + size_t(x)];
    return l >= 0 && line[size_t(l)];
  };
  int left = w, right = -1, top = h, bottom = -1;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (onLine(x, y)) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  if (right < 0) return profile;
  profile.Width = right - left + 1;
  profile.Height = bottom - top + 1;
  profile.Top.assign(size_t(Bins), 2.0);
  profile.Bottom.assign(size_t(Bins), -1.0);
  for (int y = top; y <= bottom; ++y)
    for (int x = left; x <= right; ++x)
      if (onLine(x, y)) {
        const size_t bin = size_t((x - left) * Bins / profile.Width);
        const double at = double(y - top) / double(std::max(profile.Height - 1, 1));
        profile.Top[bin] = std::min(profile.Top[bin], at);
        profile.Bottom[bin] = std::max(profile.Bottom[bin], at);
      }
  return profile;
}

// The largest difference of the two lines' tops and bottoms over the bins;
// 1 when a picture has no line or a bin is empty.
double LineDifference(const TLineProfile& a, const TLineProfile& b) {
  if (a.Top.empty() || a.Top.size() != b.Top.size()) return 1.0;
  double worst = 0;
  for (size_t i = 0; i < a.Top.size(); ++i) {
    if (a.Bottom[i] < 0 || b.Bottom[i] < 0) return 1.0;
    worst = std::max({worst, std::fabs(a.Top[i] - b.Top[i]), std::fabs(a.Bottom[i] - b.Bottom[i])});
  }
  return worst;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  // The charts are drawn offscreen, as on a machine without a display.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  ui::EnsureGuiApplication();
  std::printf("load average: %s\n", bench::LoadAverage().c_str());
  const std::string folder = bench::BenchFolder("bench-charts");
  if (folder.empty()) return 1;
  std::vector<double> x, y;
  MakePoints(x, y);
  const std::string points = folder + "/points.bin";
  const std::string script = folder + "/peer.py";
  const std::string results = folder + "/peer.txt";
  if (!WritePoints(points, x, y) || !WriteScript(script)) return 1;

  auto* table = new CPunkttabelle;
  for (int i = 0; i < kPoints; ++i) table->AddPoint(x[size_t(i)], y[size_t(i)]);

  // Ours.
  struct OurFit {
    int degree;
    double seconds;
    std::vector<double> coefficients;
  };
  std::vector<OurFit> ours;
  {
    std::vector<double> line(2);
    const double t = bench::MedianSeconds([&] { table->LinearRegression(line[0], line[1]); }, runs);
    ours.push_back({1, t, line});
  }
  {
    std::vector<double> cubic(4);
    const double t = bench::MedianSeconds(
        [&] { table->FitCubic(cubic[0], cubic[1], cubic[2], cubic[3]); }, runs);
    ours.push_back({3, t, cubic});
  }
  {
    std::vector<double> six;
    const double t = bench::MedianSeconds([&] { table->FitPolynomial(six, 7); }, runs);
    ours.push_back({6, t, six});
  }
  const double ourDraw = DrawOurs(*table, runs, QString::fromStdString(folder + "/ours.png"));

  // Theirs.
  const bench::TChildRun peer = bench::RunTool(
      {Python(), script, points, std::to_string(runs), results, folder + "/theirs.png"});
  QFile file(QString::fromStdString(results));
  if (!peer.Ok || !file.open(QIODevice::ReadOnly)) {
    std::printf("the peer failed (packages python3-numpy, python3-matplotlib)\n");
    return 1;
  }
  std::vector<TheirFit> theirs(7);
  double theirDraw = -1;
  for (const QString& line : QString::fromLatin1(file.readAll()).split(QLatin1Char('\n'))) {
    const QStringList f = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (f.size() >= 3 && f[0] == QLatin1String("fit")) {
      TheirFit& fit = theirs[size_t(std::clamp(f[1].toInt(), 0, 6))];
      fit.seconds = f[2].toDouble();
      for (int i = 3; i < f.size(); ++i) fit.coefficients.push_back(f[i].toDouble());
    } else if (f.size() == 2 && f[0] == QLatin1String("draw")) {
      theirDraw = f[1].toDouble();
    }
  }

  std::printf("fitting %d points (median of %d, in process)\n", kPoints, runs);
  bool failed = false;
  for (const OurFit& fit : ours) {
    const TheirFit& peerFit = theirs[size_t(fit.degree)];
    const char* name = fit.degree == 1   ? "line      "
                       : fit.degree == 3 ? "cubic     "
                                         : "degree 6  ";
    std::printf(
        "  %s ours %8.2f ms, numpy.polyfit %8.2f ms, ratio %.3f (goal <= 1.0), "
        "coefficients %.1e relative (goal <= 1e-9)\n",
        name, fit.seconds * 1e3, peerFit.seconds * 1e3,
        peerFit.seconds > 0 ? fit.seconds / peerFit.seconds : 0.0,
        RelativeDifference(fit.coefficients, peerFit.coefficients));
    if (!(RelativeDifference(fit.coefficients, peerFit.coefficients) <= 1e-9)) {
      std::printf("    the coefficients differ from numpy's\n");
      failed = true;
    }
  }
  std::printf("drawing a line chart of %d points into %d x %d (median of %d)\n", kPoints, kWidth,
              kHeight, runs);
  std::printf("  ours %8.2f ms, matplotlib Agg %8.2f ms, ratio %.3f (goal <= 0.5)\n", ourDraw * 1e3,
              theirDraw * 1e3, theirDraw > 0 ? ourDraw / theirDraw : 0.0);
  // The line of each picture, over 200 columns of its box.
  const TLineProfile ourLine = LineProfile(QString::fromStdString(folder + "/ours.png"), 200);
  const TLineProfile theirLine = LineProfile(QString::fromStdString(folder + "/theirs.png"), 200);
  const double lineDifference = LineDifference(ourLine, theirLine);
  std::printf(
      "  the line drawn: %d x %d pixels, matplotlib's %d x %d; tops and bottoms %.1f %% of its "
      "height apart (at most 3 %%)\n",
      ourLine.Width, ourLine.Height, theirLine.Width, theirLine.Height, lineDifference * 100);
  if (!(lineDifference <= 0.03)) {
    std::printf("    the drawn line does not follow matplotlib's\n");
    failed = true;
  }
  std::printf("load average: %s\n", bench::LoadAverage().c_str());
  delete table;
  // BENCH_KEEP keeps the pictures to look at.
  if (std::getenv("BENCH_KEEP")) std::printf("pictures: %s/ours.png, theirs.png\n", folder.c_str());
  if (!std::getenv("BENCH_KEEP") && !QDir(QString::fromStdString(folder)).removeRecursively())
    std::printf("could not remove %s\n", folder.c_str());
  return failed ? 1 : 0;
}
