// Benchmark of the reading order of the own text recognition on pages in
// columns: A4 pages at 300 dpi set in two columns (some with a heading
// across both, some turned by up to 1.5 degrees) and the same paragraphs in
// one column, in fonts of several families at 10 to 12 points. Our side
// reads each G4 TIFF file in a forked child (load and recognise) and its
// texts are taken in the order the recognition gives them (a text on the
// base line of the one before continues its line); `tesseract` (deu+eng,
// one thread) reads the same file. The figures: character accuracy (one
// minus the edit distance over the length; the source in reading order:
// the heading, the left column, then the right one) on the pages in
// columns against the same text in one column, where the reading order
// cannot go wrong: the difference is what the order costs. More than 5
// points lost to the order fails the benchmark.
//
// Usage: bench_columns [pages]
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "bench/bench_child.h"
#include "bench/bench_load.h"
#include "bench/bench_text_compare.h"
#include "platform/win/codepage.h"
#include "platform/win/module.h"
#include "rasterctl/core/engine_context.h"
#include "rasterctl/raster/in_memory_raster.h"
#include "rasterctl/recognition/connected_components.h"
#include "rasterctl/recognition/fonts/glyph_rendering.h"
#include "rasterctl/recognition/text_recognition.h"
#include "rasterctl/vector/vector_texts.h"
#include "rasterctl/writers/tiff_saving.h"

namespace {

constexpr int32_t kDpi = 300;
constexpr int32_t kPageWidth = 2480, kPageHeight = 3508;
constexpr double kPi = 3.14159265358979323846;

const char* const kFonts[] = {
    "/usr/share/fonts/truetype/lato/Lato-Regular.ttf",
    "/usr/share/fonts/truetype/noto/NotoSerif-Regular.ttf",
    "/usr/share/fonts/truetype/open-sans/OpenSans-Regular.ttf",
    "/usr/share/fonts/truetype/crosextra/Carlito-Regular.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed.ttf",
    "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf",
};

const char* const kText =
    "Sehr geehrte Damen und Herren, wir bestätigen Ihnen hiermit den Eingang Ihrer Bestellung "
    "vom 14. März. Die Lieferung von 250 Stück erfolgt voraussichtlich in der nächsten Woche; "
    "der Gesamtbetrag beläuft sich auf 1.284,50 Euro zuzüglich Steuer. Bitte überweisen Sie den "
    "Betrag innerhalb von 30 Tagen auf unser Konto bei der Sparkasse Köln. Für Rückfragen stehen "
    "wir Ihnen gern zur Verfügung, Montag bis Freitag von 8 bis 17 Uhr. Größere Mengen können "
    "wir nur nach vorheriger Absprache liefern. Dringende Aufträge werden bevorzugt bearbeitet, "
    "sofern die Unterlagen bis Donnerstag vorliegen. The annual report shows a revenue of 12.7 "
    "million dollars, an increase of 8.3 percent over the previous year. Operating costs rose to "
    "9.1 million; the net result is therefore 3.6 million. Please return the signed contract by "
    "June 30. If you have any questions about the terms, contact our office or write to us.";

struct TColumnPage {
  std::string File;
  std::string Source;  // lines in reading order
  double Turn = 0;
  bool Columns = false;
};

// Lines of the words filling the width, from the word at *next on.
std::vector<std::string> Fill(TGlyphRenderer& r, const std::vector<std::string>& words,
                              size_t& next, int width, int lines) {
  std::vector<std::string> out;
  std::string line;
  while (static_cast<int>(out.size()) < lines) {
    const std::string& word = words[next % words.size()];
    const std::string longer = line.empty() ? word : line + " " + word;
    if (r.Advance(longer) > width && !line.empty()) {
      out.push_back(line);
      line.clear();
      continue;
    }
    line = longer;
    ++next;
  }
  return out;
}

bool MakePage(TRasterEngine& engine, const std::string& file, int index, bool columns,
              TColumnPage& page) {
  TGlyphRenderer r;
  if (!r.Open(kFonts[size_t(index) % std::size(kFonts)])) {
    std::fprintf(stderr, "%s (tools/bench_packages.txt)\n", r.Error().c_str());
    return false;
  }
  const double points = 10 + index % 3;
  const double turn = index % 3 == 2 ? (index % 2 ? -1.5 : 1.0) : 0.0;
  r.SetSize(points, kDpi);
  r.SetRotation(turn);
  const double c = std::cos(turn * kPi / 180), s = std::sin(turn * kPi / 180);
  TGreyPage grey(kPageWidth, kPageHeight);
  auto draw = [&](TGlyphRenderer& g, double x, double y, const std::string& text) {
    const double cx = kPageWidth / 2.0, cy = kPageHeight / 2.0;
    const double tx = cx + (x - cx) * c + (y - cy) * s, ty = cy - (x - cx) * s + (y - cy) * c;
    g.Draw(grey, int32_t(std::lround(tx)), int32_t(std::lround(ty)), text);
  };
  std::vector<std::string> words;
  {
    std::istringstream in(kText);
    std::string w;
    while (in >> w) words.push_back(w);
  }
  std::mt19937 random(static_cast<unsigned>(index));
  size_t next = random() % words.size();
  const double pitch = points * kDpi / 72 * 1.35;
  const int margin = 240, gutter = 70 + int(random() % 60);
  std::string source;
  double y = margin + pitch;
  if (index % 2 == 1) {
    // A heading across both columns.
    TGlyphRenderer head;
    if (!head.Open(kFonts[size_t(index + 1) % std::size(kFonts)])) return false;
    head.SetSize(18, kDpi);
    head.SetRotation(turn);
    const std::string title = "Mitteilung an unsere Kunden";
    draw(head, margin, y, title);
    source += title + "\n";
    y += 2.5 * pitch;
  }
  // As many lines as the single column of the same text holds on the page.
  const int lines = 18 + index % 6;
  if (columns) {
    const int width = (kPageWidth - 2 * margin - gutter) / 2;
    const std::vector<std::string> left = Fill(r, words, next, width, lines);
    const std::vector<std::string> right = Fill(r, words, next, width, lines - 3);
    for (size_t i = 0; i < left.size(); ++i) draw(r, margin, y + i * pitch, left[i]);
    for (size_t i = 0; i < right.size(); ++i)
      draw(r, margin + width + gutter, y + i * pitch, right[i]);
    for (const auto& l : left) source += l + "\n";
    for (const auto& l : right) source += l + "\n";
  } else {
    // The same number of lines of the same font in one column, half as wide.
    const int width = (kPageWidth - 2 * margin - gutter) / 2;
    const std::vector<std::string> all = Fill(r, words, next, width, 2 * lines - 3);
    for (size_t i = 0; i < all.size(); ++i) draw(r, margin, y + i * pitch, all[i]);
    for (const auto& l : all) source += l + "\n";
  }
  std::unique_ptr<TCRaster> raster = PageToRaster(engine, grey, kDpi);
  if (!raster || WriteTiff(*raster, file, 4, nullptr) != 1) return false;
  page = {file, source, turn, columns};
  return true;
}

// Our texts in the order the recognition gives them: a text whose base
// line is the last one's (across the page's turn) continues its line.
std::string InOrder(const TTextList& texts, double turn) {
  const double slope = std::tan(turn * kPi / 180);
  std::string out;
  double line_y = -1e300, line_x = 0;
  for (int32_t i = 0; i < texts.Count(); ++i) {
    const TText* t = texts.GetText(i);
    const double y = t->Y + t->X * slope, h = std::max(1.0, t->PixelHeight / 100.0);
    if (i > 0 && std::fabs(y - line_y) <= 0.5 * h && t->X > line_x) {
      out += " ";
    } else if (i > 0) {
      out += "\n";
    }
    out += t->Text;
    line_y = y, line_x = t->X;
  }
  return out + "\n";
}

struct TScore {
  size_t Errors = 0, Length = 0;
  void Add(const std::string& source, const std::string& read) {
    const std::u32string s = bench::Normalised(source), r = bench::Normalised(read);
    Errors += bench::EditDistance(s, r);
    Length += s.size();
  }
  double Accuracy() const { return Length ? 100.0 * (1.0 - double(Errors) / double(Length)) : 0; }
};

// Ours in a child: the file loaded and read, the text in its order written
// to Out.
bool ReadOurs(const std::string& library, const std::string& file, double turn,
              const std::string& out) {
  TRasterEngine engine;
  engine.SilentMessages = true;
  StartRecognition(engine);
  engine.LibraryFolder = library;
  engine.RasterSettings.OcrEnabled = true;
  std::unique_ptr<TCRaster> raster = TCRaster::CreateFromFile(engine, file);
  if (raster->FStatus <= 0 || raster->ReadImage() <= 0) return false;
  TTextList texts;
  if (RecogniseText(*raster, nullptr, {}, texts) != 1) return false;
  std::ofstream(out) << InOrder(texts, turn);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  setenv("OMP_THREAD_LIMIT", "1", 1);
  const int pages = argc > 1 ? std::max(2, std::atoi(argv[1])) : 6;
  const std::string folder = bench::BenchFolder("bench-columns");
  if (folder.empty()) return 1;
  const std::string tesseract = bench::PeerPath("/usr/bin/tesseract");
  const std::string library = GetProgramFolder() + "/";
  TRasterEngine engine;
  engine.SilentMessages = true;
  TScore ours[2], theirs[2];
  for (int i = 0; i < pages; ++i)
    for (bool columns : {false, true}) {
      TColumnPage page;
      const std::string file = folder + "/page.tif", out = folder + "/ours.txt";
      if (!MakePage(engine, file, i, columns, page)) return 1;
      const bench::TChildRun run =
          bench::InChild([&] { return ReadOurs(library, file, page.Turn, out); });
      if (!run.Ok) {
        std::fprintf(stderr, "our recognition failed on page %d\n", i);
        return 1;
      }
      const std::string read = bench::ReadWholeFile(out);
      ours[columns].Add(page.Source, read);
      const bench::TChildRun tess =
          bench::RunTool({tesseract, file, folder + "/tesseract", "-l", "deu+eng"});
      theirs[columns].Add(page.Source,
                          tess.Ok ? bench::ReadWholeFile(folder + "/tesseract.txt") : "");
      if (std::getenv("BENCH_COLUMNS_SHOW"))
        std::printf("--- page %d %s\n%s", i, columns ? "in columns" : "one column", read.c_str());
      std::remove(out.c_str());
      std::remove((folder + "/tesseract.txt").c_str());
      std::remove(file.c_str());
    }
  rmdir(folder.c_str());
  std::printf(
      "%d pages (10 to 12 points, 300 dpi, every other with a heading, every third turned)\n",
      pages);
  std::printf("  one column:   ours %6.2f %%   tesseract %6.2f %%\n", ours[0].Accuracy(),
              theirs[0].Accuracy());
  std::printf("  two columns:  ours %6.2f %%   tesseract %6.2f %%\n", ours[1].Accuracy(),
              theirs[1].Accuracy());
  const double lost = ours[0].Accuracy() - ours[1].Accuracy();
  std::printf("  lost to the reading order: ours %.2f points, tesseract %.2f points\n", lost,
              theirs[0].Accuracy() - theirs[1].Accuracy());
  if (lost > 5) {
    std::printf("FAILED: the pages in columns are read worse than the same text in one column\n");
    return 1;
  }
  return 0;
}
