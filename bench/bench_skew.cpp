// Benchmark of the skew measurement behind the editor's automatic alignment
// (the lines around the middle half of the page, then the text rows)
// against ImageMagick's `-deskew 40%` on the same generated pages: A4
// letters set in fonts of several families (9 to 14 points, 200 and 300 dpi,
// clean and with grey noise before the threshold), forms with rules and
// boxes, floor plans with walls, doors and labels, and magazine pages (three
// columns, a heading, a picture, column rules), each turned by a known angle
// between -3 and +3 degrees. Both sides read the same G4 TIFF file, each
// measurement a whole process (ours a forked child that loads the file and
// measures, theirs `convert`). The figures per kind: the mean and largest
// error against the turn, the pages off by more than 0.3 degrees and those
// measured with the wrong sign, and the time of both sides on the first
// four pages of each kind (every round measures each once; min - max). Ours off by more than 0.3
// degrees anywhere, a wrong sign or no angle fails the benchmark.
//
// Usage: bench_skew [rounds] [letters]
#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_child.h"
#include "bench/bench_load.h"
#include "platform/win/process.h"
#include "platform/win/shell_folders.h"
#include "rasterctl/core/engine_context.h"
#include "rasterctl/raster/in_memory_raster.h"
#include "rasterctl/recognition/connected_components.h"
#include "rasterctl/recognition/fonts/glyph_rendering.h"
#include "rasterctl/recognition/straightening.h"
#include "rasterctl/writers/tiff_saving.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

const char* const kFonts[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSerif-Italic.ttf",
    "/usr/share/fonts/truetype/lato/Lato-Regular.ttf",
    "/usr/share/fonts/truetype/lato/Lato-Italic.ttf",
    "/usr/share/fonts/opentype/cantarell/Cantarell-Regular.otf",
    "/usr/share/fonts/truetype/noto/NotoSerif-Regular.ttf",
    "/usr/share/fonts/truetype/noto/NotoSans-Bold.ttf",
    "/usr/share/fonts/truetype/open-sans/OpenSans-Regular.ttf",
    "/usr/share/fonts/opentype/urw-base35/NimbusRoman-Regular.otf",
    "/usr/share/fonts/opentype/urw-base35/C059-Italic.otf",
    "/usr/share/fonts/truetype/freefont/FreeSerif.ttf",
    "/usr/share/fonts/truetype/freefont/FreeMono.ttf",
    "/usr/share/fonts/truetype/crosextra/Carlito-Regular.ttf",
    "/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-Light.ttf",
    "/usr/share/fonts/truetype/roboto/unhinted/RobotoCondensed-Regular.ttf",
    "/usr/share/fonts/truetype/liberation/LiberationSerif-Italic.ttf",
};

const char* const kWords[] = {
    "Sehr",      "geehrte", "Damen",     "und",      "Herren,",    "wir",       "bestätigen",
    "Ihnen",     "den",     "Eingang",   "Ihrer",    "Bestellung", "vom",       "17.12.2026",
    "Lieferung", "von",     "250",       "Stück",    "(Artikel",   "4711/B)",   "erfolgt",
    "in",        "der",     "Woche;",    "Betrag",   "1.284,50",   "Euro",      "zuzüglich",
    "19",        "%",       "Steuer.",   "Bitte",    "überweisen", "Sie",       "innerhalb",
    "30",        "Tagen",   "auf",       "unser",    "Konto",      "Köln.",     "Rückfragen",
    "Telefon",   "0221",    "Montag",    "bis",      "Freitag",    "Uhr.",      "Größere",
    "Mengen",    "über",    "Einheiten", "können",   "nur",        "nach",      "Absprache",
    "liefern.",  "Äußerst", "dringende", "Aufträge", "werden",     "bevorzugt", "bearbeitet",
    "Kunde",
};

struct TTruePage {
  std::string Kind;
  std::string File;
  double Turn = 0;  // the page's turn, counter-clockwise on the screen
  int Dpi = 300;
};

// Drawing on a grey page turned by Turn degrees about its centre: points
// are given on the straight page.
class TTurnedPage {
 public:
  TTurnedPage(int w, int h, double turn) : page_(w, h), turn_(turn) {
    c_ = std::cos(turn * kPi / 180), s_ = std::sin(turn * kPi / 180);
  }
  TGreyPage& Page() { return page_; }
  void Map(double x, double y, double& tx, double& ty) const {
    const double cx = page_.Width / 2.0, cy = page_.Height / 2.0;
    tx = cx + (x - cx) * c_ + (y - cy) * s_;
    ty = cy - (x - cx) * s_ + (y - cy) * c_;
  }
  void Text(TGlyphRenderer& r, double x, double y, const std::string& text) {
    double tx = 0, ty = 0;
    Map(x, y, tx, ty);
    r.SetRotation(turn_);
    r.Draw(page_, static_cast<int32_t>(std::lround(tx)), static_cast<int32_t>(std::lround(ty)),
           text);
  }
  // A straight stroke of the width, its edges shaded by their cover.
  void Line(double x1, double y1, double x2, double y2, double width) {
    double ax = 0, ay = 0, bx = 0, by = 0;
    Map(x1, y1, ax, ay);
    Map(x2, y2, bx, by);
    const double dx = bx - ax, dy = by - ay, len = std::max(1e-9, std::hypot(dx, dy));
    const double half = width / 2;
    const int x0 = std::max(0, int(std::floor(std::min(ax, bx) - half - 1)));
    const int x3 = std::min(page_.Width - 1, int(std::ceil(std::max(ax, bx) + half + 1)));
    const int y0 = std::max(0, int(std::floor(std::min(ay, by) - half - 1)));
    const int y3 = std::min(page_.Height - 1, int(std::ceil(std::max(ay, by) + half + 1)));
    for (int y = y0; y <= y3; ++y)
      for (int x = x0; x <= x3; ++x) {
        const double t = std::clamp(((x - ax) * dx + (y - ay) * dy) / (len * len), 0.0, 1.0);
        const double d = std::hypot(x - ax - t * dx, y - ay - t * dy);
        const double cover = std::clamp(half + 0.5 - d, 0.0, 1.0);
        uint8_t& v = page_.At(x, y);
        v = static_cast<uint8_t>(std::min(255.0, v + 255 * cover));
      }
  }
  void Box(double x1, double y1, double x2, double y2, double width) {
    Line(x1, y1, x2, y1, width);
    Line(x2, y1, x2, y2, width);
    Line(x2, y2, x1, y2, width);
    Line(x1, y2, x1, y1, width);
  }
  void Arc(double cx, double cy, double r, double from, double to, double width) {
    const int steps = std::max(8, int(r * (to - from) * kPi / 180 / 4));
    for (int i = 0; i < steps; ++i) {
      const double a = (from + (to - from) * i / steps) * kPi / 180;
      const double b = (from + (to - from) * (i + 1) / steps) * kPi / 180;
      Line(cx + r * std::cos(a), cy - r * std::sin(a), cx + r * std::cos(b), cy - r * std::sin(b),
           width);
    }
  }

 private:
  TGreyPage page_;
  double turn_, c_ = 1, s_ = 0;
};

std::string Words(std::mt19937& random, TGlyphRenderer& r, int width) {
  std::string line;
  for (;;) {
    const std::string word = kWords[random() % std::size(kWords)];
    const std::string next = line.empty() ? word : line + " " + word;
    if (r.Advance(next) > width) return line;
    line = next;
  }
}

bool Open(TGlyphRenderer& r, const char* font) {
  if (r.Open(font)) return true;
  std::fprintf(stderr, "%s (install the font package of tools/bench_packages.txt)\n",
               r.Error().c_str());
  return false;
}

// A column of paragraphs from (x, y) to the bottom, its lines of the width.
void Paragraphs(TTurnedPage& page, TGlyphRenderer& r, std::mt19937& random, double points, int dpi,
                double x, double y, double width, double bottom) {
  const double pitch = points * dpi / 72 * 1.3;
  while (y < bottom) {
    const int lines = 3 + int(random() % 6);
    for (int i = 0; i < lines && y < bottom; ++i, y += pitch) {
      const int w =
          i == lines - 1 ? int(width * (0.3 + 0.6 * (random() % 100) / 100.0)) : int(width);
      page.Text(r, x, y, Words(random, r, w));
    }
    y += pitch * 0.8;
  }
}

void AddNoise(TGreyPage& page, std::mt19937& random) {
  std::normal_distribution<double> noise(0, 50);
  for (uint8_t& v : page.Ink) v = static_cast<uint8_t>(std::clamp(v + noise(random), 0.0, 255.0));
}

bool Save(TRasterEngine& engine, const TGreyPage& page, int dpi, const std::string& file) {
  std::unique_ptr<TCRaster> r = PageToRaster(engine, page, dpi);
  return r && WriteTiff(*r, file, 4, nullptr) == 1;
}

// The pages of one kind, turned from -3 to +3 degrees.
bool MakePages(TRasterEngine& engine, const std::string& folder, const std::string& kind, int count,
               std::vector<TTruePage>& pages) {
  for (int i = 0; i < count; ++i) {
    std::mt19937 random(static_cast<unsigned>(1000 * kind.size() + i));
    const double turn = count > 1 ? -3 + 6.0 * i / (count - 1) : 1.5;
    const int dpi = i % 2 == 0 ? 300 : 200;
    const int w = int(210 / 25.4 * dpi), h = int(297 / 25.4 * dpi);
    const double mm = dpi / 25.4;
    TTurnedPage page(w, h, turn);
    TGlyphRenderer r;
    if (!Open(r, kFonts[size_t(i) % std::size(kFonts)])) return false;
    const double points = 9 + (i * 7 % 6);
    r.SetSize(points, dpi);
    if (kind == "letter") {
      Paragraphs(page, r, random, points, dpi, 25 * mm, 40 * mm, 160 * mm, h - 30 * mm);
    } else if (kind == "form") {
      Paragraphs(page, r, random, points, dpi, 25 * mm, 30 * mm, 160 * mm, 90 * mm);
      const double top = 100 * mm, row = 9 * mm;
      const double cols[] = {20, 40, 120, 150, 190};
      for (int k = 0; k <= 12; ++k) page.Line(20 * mm, top + k * row, 190 * mm, top + k * row, 3);
      for (double c : cols) page.Line(c * mm, top, c * mm, top + 12 * row, 3);
      for (int k = 0; k < 12; ++k)
        page.Text(r, 42 * mm, top + k * row + 6.5 * mm, Words(random, r, int(75 * mm)));
      Paragraphs(page, r, random, points, dpi, 25 * mm, 225 * mm, 160 * mm, h - 25 * mm);
    } else if (kind == "magazine") {
      TGlyphRenderer head;
      if (!Open(head, kFonts[6])) return false;
      head.SetSize(28, dpi);
      page.Text(head, 15 * mm, 30 * mm, Words(random, head, int(180 * mm)));
      page.Line(15 * mm, 36 * mm, 195 * mm, 36 * mm, 0.6 * mm);
      // A halftone picture over the first two columns.
      for (double y = 42 * mm; y < 110 * mm; y += 0.6 * mm)
        for (double x = 15 * mm; x < 132 * mm; x += 0.6 * mm) {
          const double shade = 0.5 + 0.45 * std::sin(x / (9 * mm)) * std::cos(y / (7 * mm));
          if ((random() % 1000) < shade * 1000) page.Line(x, y, x + 0.1, y, 0.35 * mm);
        }
      const double col = 56 * mm, gap = 6 * mm;
      for (int c = 0; c < 3; ++c) {
        const double x = 15 * mm + c * (col + gap);
        const double y = c < 2 ? 120 * mm : 48 * mm;
        Paragraphs(page, r, random, points, dpi, x, y, col, h - 20 * mm);
        if (c > 0) page.Line(x - gap / 2, 45 * mm, x - gap / 2, h - 22 * mm, 1);
      }
    } else {  // plan
      const double wall = 0.02 * dpi + 2;
      page.Box(20 * mm, 30 * mm, 190 * mm, 260 * mm, 3 * wall);
      page.Line(105 * mm, 30 * mm, 105 * mm, 150 * mm, wall);
      page.Line(20 * mm, 150 * mm, 190 * mm, 150 * mm, wall);
      page.Line(70 * mm, 150 * mm, 70 * mm, 260 * mm, wall);
      page.Line(130 * mm, 150 * mm, 130 * mm, 260 * mm, wall);
      for (double x : {40.0, 120.0, 90.0, 150.0}) {
        const double y = x < 100 ? 150 : 150;
        page.Line(x * mm, y * mm, x * mm, (y - 12) * mm, 2);
        page.Arc(x * mm, y * mm, 12 * mm, 0, 90, 2);
      }
      r.SetSize(12, dpi);
      const char* rooms[] = {"Wohnen 24,50", "Küche 12,00", "Bad 6,25", "Flur 8,10",
                             "Zimmer 14,75"};
      const double spots[][2] = {{45, 90}, {130, 90}, {30, 200}, {85, 210}, {145, 200}};
      for (size_t k = 0; k < std::size(rooms); ++k)
        page.Text(r, spots[k][0] * mm, spots[k][1] * mm, rooms[k]);
    }
    if (i % 3 == 1) AddNoise(page.Page(), random);
    TTruePage p{kind, folder + "/" + kind + std::to_string(i) + ".tif", turn, dpi};
    if (!Save(engine, page.Page(), dpi, p.File)) {
      std::fprintf(stderr, "could not write %s\n", p.File.c_str());
      return false;
    }
    pages.push_back(p);
  }
  return true;
}

// One measurement as the editor's alignment makes it (the lines around the
// middle half within 5 degrees, then the text rows): part 0 the angle by
// which the page must be turned to stand straight, part 1 the measuring
// time.
bool MeasureOnce(const std::string& file) {
  TRasterEngine engine;
  engine.SilentMessages = true;
  StartRecognition(engine);
  std::unique_ptr<TCRaster> r = TCRaster::CreateFromFile(engine, file);
  if (!r || r->FStatus <= 0 || r->ReadImage() <= 0) return false;
  const auto t = std::chrono::steady_clock::now();
  const int32_t w = r->GetWidth(), h = r->GetHeight();
  const TRect middle{w / 4, h / 4, w * 3 / 4, h * 3 / 4};
  double angle = DetectSkew(*r, nullptr, &middle, 5.0);
  if (angle > 65534) angle = DetectSkewFromText(*r, nullptr);
  bench::ChildParts()[0] = angle;
  bench::ChildParts()[1] = bench::SecondsSince(t);
  rmdir(GetPrivateTempFolder().c_str());
  return true;
}

struct TErrors {
  std::vector<double> Errors;
  int Missing = 0, WrongSign = 0;
  void Add(double measured_turn, double turn) {
    if (std::fabs(measured_turn) > 360) {
      ++Missing;
      return;
    }
    Errors.push_back(std::fabs(measured_turn - turn));
    if (std::fabs(turn) >= 0.2 && measured_turn * turn < 0) ++WrongSign;
  }
  double Mean() const {
    double s = 0;
    for (double e : Errors) s += e;
    return Errors.empty() ? 0 : s / double(Errors.size());
  }
  double Max() const {
    return Errors.empty() ? 0 : *std::max_element(Errors.begin(), Errors.end());
  }
  int Over(double limit) const {
    return int(std::count_if(Errors.begin(), Errors.end(), [&](double e) { return e > limit; }));
  }
};

void PrintErrors(const char* who, const TErrors& e) {
  std::printf(
      "    %-9s mean error %.3f, largest %.3f, over 0.3: %d, over 0.5: %d, wrong sign: %d, "
      "none found: %d\n",
      who, e.Mean(), e.Max(), e.Over(0.3), e.Over(0.5), e.WrongSign, e.Missing);
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  const int letters = argc > 2 ? std::max(2, std::atoi(argv[2])) : 48;
  const std::string folder = bench::BenchFolder("bench-skew");
  if (folder.empty()) return 1;
  TIFFSetWarningHandler(nullptr);
  const std::string convert = bench::PeerPath("/usr/bin/convert-im6.q16");
  TRasterEngine engine;
  engine.SilentMessages = true;
  std::vector<TTruePage> pages;
  const struct {
    const char* Kind;
    int Count;
  } kinds[] = {{"letter", letters}, {"form", 12}, {"magazine", 12}, {"plan", 12}};
  for (const auto& k : kinds)
    if (!MakePages(engine, folder, k.Kind, k.Count, pages)) return 1;
  bool failed = false;
  for (const auto& k : kinds) {
    TErrors ours, theirs;
    double apart = 0;
    std::vector<double> our_times, their_times;
    std::vector<const TTruePage*> timed;
    int n = 0;
    for (const TTruePage& p : pages) {
      if (p.Kind != k.Kind) continue;
      const bench::TChildRun run = bench::InChild([&] { return MeasureOnce(p.File); });
      // Ours is the turn that straightens the page: the page's own turn
      // with the other sign.
      const double mine = run.Ok && run.Parts[0] < 65534 ? -run.Parts[0] : 65535;
      const double magick = bench::MagickDeskewAngle(convert, p.File);
      ours.Add(mine, p.Turn);
      theirs.Add(magick, p.Turn);
      if (mine < 360 && magick < 360) apart = std::max(apart, std::fabs(mine - magick));
      if (std::getenv("BENCH_SKEW_SHOW"))
        std::printf("  %-40s turn %+.3f  ours %+.3f  convert %+.3f\n", p.File.c_str(), p.Turn, mine,
                    magick);
      if (n++ < 4) timed.push_back(&p);
    }
    // The time of both sides on the first pages of the kind: each round
    // measures every one of them once.
    for (int round = 0; round < rounds; ++round) {
      double mine = 0, magick = 0;
      for (const TTruePage* p : timed) {
        const bench::TChildRun a = bench::InChild([&] { return MeasureOnce(p->File); });
        const bench::TChildRun b = bench::RunTool(
            {convert, p->File, "-deskew", "40%", "-format", "%[deskew:angle]", "info:"});
        if (!a.Ok || !b.Ok) {
          std::printf("  %s: a timed run failed\n", p->File.c_str());
          failed = true;
        }
        mine += a.Seconds, magick += b.Seconds;
      }
      our_times.push_back(mine);
      their_times.push_back(magick);
    }
    std::printf("%s: %d pages turned -3 .. +3 degrees (200 and 300 dpi, every third noisy)\n",
                k.Kind, n);
    PrintErrors("ours", ours);
    PrintErrors("convert", theirs);
    std::printf("    largest difference ours - convert %.3f degrees\n", apart);
    if (!our_times.empty()) {
      const auto [mine_min, mine_max] = std::minmax_element(our_times.begin(), our_times.end());
      const auto [their_min, their_max] =
          std::minmax_element(their_times.begin(), their_times.end());
      std::printf(
          "    time of the first %zu pages, %d rounds (min - max): ours %.0f - %.0f ms, "
          "convert %.0f - %.0f ms, convert / ours %.1f - %.1f\n",
          timed.size(), rounds, *mine_min * 1e3, *mine_max * 1e3, *their_min * 1e3,
          *their_max * 1e3, *their_min / *mine_max, *their_max / *mine_min);
    }
    if (ours.Over(0.3) > 0 || ours.WrongSign > 0 || ours.Missing > 0) failed = true;
  }
  for (const TTruePage& p : pages) std::remove(p.File.c_str());
  rmdir(folder.c_str());
  if (failed)
    std::printf(
        "FAILED: ours is off by more than 0.3 degrees, of the wrong sign or "
        "found no angle on some page\n");
  return failed ? 1 : 0;
}
