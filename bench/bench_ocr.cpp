// Text recognition benchmark: A4 pages of German and English text (umlauts,
// digits, punctuation) set at 300 dpi in 10 to 14 points in the packaged
// fonts (DejaVu Sans, Liberation Serif, Liberation Sans, Liberation Mono),
// clean, with noise, and turned by 1 degree. Each page is read by our text
// recognition alone, by our recognition with its outside engine
// (Tesseract through libtexterkennung.so), and by the `tesseract` command
// (deu+eng) on the same G4 TIFF file. The figures: character accuracy (one
// minus the edit distance against the source text over its length; lines
// in reading order, runs of blanks as one) and pages per second (our side:
// loading the file and recognising; tesseract: its whole run).
//
//   tools/setup bench && build/bench/bin/bench_ocr [pages per kind] [engine pages per kind]
//   build/bench/bin/bench_ocr calibrate    the engine's confidences on single characters
//   build/bench/bin/bench_ocr unseen [pages per kind and face group, 10 unless given]
//     (BENCH_OCR_KEEP=FOLDER: every page kept there as a G4 TIFF file beside
//     its source text)
//   build/bench/bin/bench_ocr line TEXT FONT POINTS DPI   what ours reads of one line
//     (BENCH_OCR_LIGHT=1: the line as a light copy; BENCH_OCR_TURN=90 or 270:
//     set upwards or downwards; BENCH_OCR_SAVE=FILE: its page kept as a G4
//     TIFF file)
//
// "unseen": full A4 letters and invoices with generated contents (see
// bench_ocr_pages.h; each page has a seed of its own, so every run sets the
// same pages) in faces the font files are not made from, in two groups:
// faces the recognition was worked on against ("tuned") and faces nobody
// looked at while working on it ("held out"), each with serifs, typewriter
// faces, geometric, humanist and condensed sans serifs. Kinds: clean at
// 300 dpi in 9 to 14 points, clean at 200 dpi in 11 to 14 and in 9 to 10
// points, then at 300 and 200 dpi by turns blurred, a light copy, noisy,
// specked, JPEG-coded then binarised and turned by 0.5 to 2 degrees, and
// clean at 150 dpi. Beside the character accuracy: the share of the search
// words (four letters or more, and every number) found among the words
// read, of the numbers, of the numbers that hold a "1", and the numbers
// read without the reject character "*" that are no number of the page
// (wrong numbers that look right); ours against tesseract (one thread) on
// the same G4 files, with the processor time of both, and each row's goals
// (met, or missed with its figures). The exit status is 1 when tesseract is
// missing or its process fails on a page; a page it reads as empty counts
// as read empty.
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include <jpeglib.h>
#include <time.h>
#include <unistd.h>

#include "bench/bench_child.h"
#include "bench/bench_load.h"
#include "bench/bench_ocr_pages.h"
#include "bench/bench_text_compare.h"
#include "platform/win/codepage.h"
#include "platform/win/module.h"
#include "rasterctl/core/engine_context.h"
#include "rasterctl/core/raster_types.h"
#include "rasterctl/raster/in_memory_raster.h"
#include "rasterctl/recognition/character_candidates.h"
#include "rasterctl/recognition/character_samples.h"
#include "rasterctl/recognition/connected_components.h"
#include "rasterctl/recognition/fonts/glyph_rendering.h"
#include "rasterctl/recognition/outside_engine.h"
#include "rasterctl/recognition/recognition_parameters.h"
#include "rasterctl/recognition/text_recognition.h"
#include "rasterctl/vector/vector_texts.h"
#include "rasterctl/writers/raster_saving.h"

namespace {

constexpr int32_t kDpi = 300;
constexpr int32_t kPageWidth = 2480, kPageHeight = 3508;

const char* const kFonts[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/truetype/liberation/LiberationSerif-Regular.ttf",
    "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf",
    "/usr/share/fonts/truetype/liberation/LiberationMono-Regular.ttf",
};

const char* const kParagraphs[] = {
    "Sehr geehrte Damen und Herren, wir bestätigen Ihnen hiermit den Eingang Ihrer "
    "Bestellung vom 14. März 2024. Die Lieferung von 250 Stück (Artikel 4711/B) erfolgt "
    "voraussichtlich in der 17. Kalenderwoche; der Gesamtbetrag beläuft sich auf 1.284,50 "
    "Euro zuzüglich 19 % Mehrwertsteuer.",
    "Bitte überweisen Sie den Betrag innerhalb von 30 Tagen auf unser Konto bei der "
    "Sparkasse Köln. Für Rückfragen stehen wir Ihnen gern zur Verfügung: Telefon 0221 "
    "9876-543, Montag bis Freitag von 8 bis 17 Uhr.",
    "Größere Mengen über 1000 Einheiten können wir nur nach vorheriger Absprache liefern. "
    "Äußerst dringende Aufträge werden bevorzugt bearbeitet, sofern die Übergabe der "
    "Unterlagen bis Donnerstag erfolgt.",
    "The annual report for 2023 shows a revenue of 12.7 million dollars, an increase of "
    "8.3 percent over the previous year. Operating costs (including staff and rent) rose "
    "to 9.1 million; the net result is therefore 3.6 million.",
    "Please return the signed contract by June 30, 2024. If you have any questions about "
    "the terms, contact our office at 555-0142 or write to us. We look forward to working "
    "with you again next year!",
    "The quick brown fox jumps over the lazy dog. Pack my box with five dozen liquor jugs; "
    "how vexingly quick daft zebras jump. Sphinx of black quartz, judge my vow.",
};

// The source text of a page as lines, set on the grey page.
std::vector<std::string> SetPage(TGreyPage& page, const std::string& font, double points,
                                 double turn, int first_paragraph) {
  TGlyphRenderer r;
  if (!r.Open(font)) {
    std::fprintf(stderr, "%s\n", r.Error().c_str());
    std::exit(1);
  }
  r.SetSize(points, kDpi);
  r.SetRotation(turn);
  const int32_t margin = 200;
  const int32_t line = static_cast<int32_t>(points * kDpi / 72 * 1.5);
  const int32_t width = kPageWidth - 2 * margin;
  std::vector<std::string> lines;
  int32_t y = margin + line;
  const double t = std::tan(turn * 3.14159265358979 / 180);
  for (int p = 0; y < kPageHeight - margin; ++p) {
    std::string current;
    auto flush = [&] {
      if (current.empty() || y >= kPageHeight - margin) return;
      // The turn lifts the line's end: its start goes down to keep it on
      // the page.
      r.Draw(page, margin, y + static_cast<int32_t>(width * t), current);
      lines.push_back(current);
      current.clear();
      y += line;
    };
    bench_ocr::WrapWords(r, kParagraphs[(first_paragraph + p) % std::size(kParagraphs)], width,
                         current, flush);
    y += line / 2;
  }
  return lines;
}

// Grey noise before the threshold: rough edges and specks.
void AddNoise(TGreyPage& page, std::mt19937& random) {
  std::normal_distribution<double> noise(0, 55);
  for (uint8_t& v : page.Ink) v = static_cast<uint8_t>(std::clamp(v + noise(random), 0.0, 255.0));
}

// A piece of text read: its left end, its base line and its height
// (pixels).
struct TPiece {
  double X, Y, H;
  std::string Text;
};

// Pieces in reading order: lines by their base lines, pieces by x.
std::string InReadingOrder(std::vector<TPiece> pieces) {
  std::sort(pieces.begin(), pieces.end(),
            [](const TPiece& a, const TPiece& b) { return a.Y < b.Y; });
  std::vector<std::vector<TPiece>> lines;
  for (const TPiece& p : pieces) {
    if (lines.empty() || std::fabs(p.Y - lines.back().front().Y) > 0.5 * p.H) lines.emplace_back();
    lines.back().push_back(p);
  }
  std::string out;
  for (auto& l : lines) {
    std::sort(l.begin(), l.end(), [](const TPiece& a, const TPiece& b) { return a.X < b.X; });
    for (size_t i = 0; i < l.size(); ++i) out += (i ? " " : "") + l[i].Text;
    out += "\n";
  }
  return out;
}

// Our texts in reading order (on a page turned by Turn degrees, the base
// lines measured across the turned lines).
std::string ReadingOrder(const TTextList& texts, double turn) {
  const double slope = std::tan(turn * 3.14159265358979 / 180);
  std::vector<TPiece> pieces;
  for (int32_t i = 0; i < texts.Count(); ++i) {
    const TText* t = texts.GetText(i);
    pieces.push_back({t->X, t->Y + t->X * slope, std::max(1.0, t->PixelHeight / 100.0), t->Text});
  }
  return InReadingOrder(std::move(pieces));
}

// Tesseract's lines from its TSV output in the same reading order as ours:
// a table it reads column by column counts as read row by row, as ours
// reads it. Each of its lines is a piece at its first word, its base line
// the middle one of its words' bottoms.
std::string TesseractReadingOrder(const std::string& tsv, double turn) {
  const double slope = std::tan(turn * 3.14159265358979 / 180);
  struct TLine {
    double X = 1e9;
    std::vector<double> Bottoms, Heights;
    std::string Text;
  };
  std::map<std::tuple<int, int, int, int>, TLine> lines;
  std::istringstream in(tsv);
  std::string row;
  while (std::getline(in, row)) {
    std::vector<std::string> fields;
    std::istringstream cells(row);
    std::string field;
    while (std::getline(cells, field, '\t')) fields.push_back(field);
    // level page block paragraph line word left top width height confidence text
    if (fields.size() < 12 || fields[0] != "5") continue;
    std::string text = fields[11];
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
    if (text.empty()) continue;
    const int left = std::atoi(fields[6].c_str()), top = std::atoi(fields[7].c_str());
    const int height = std::atoi(fields[9].c_str());
    TLine& l = lines[{std::atoi(fields[1].c_str()), std::atoi(fields[2].c_str()),
                      std::atoi(fields[3].c_str()), std::atoi(fields[4].c_str())}];
    l.X = std::min(l.X, static_cast<double>(left));
    l.Bottoms.push_back(top + height + left * slope);
    l.Heights.push_back(height);
    l.Text += (l.Text.empty() ? "" : " ") + text;
  }
  std::vector<TPiece> pieces;
  for (auto& [key, l] : lines)
    pieces.push_back(
        {l.X, bench::Median(l.Bottoms), std::max(1.0, bench::Median(l.Heights)), l.Text});
  return InReadingOrder(std::move(pieces));
}

struct TScore {
  size_t Errors = 0;
  size_t Length = 0;
  double Seconds = 0;
  int Pages = 0;
  void Add(const std::string& source, const std::string& read, double seconds) {
    const std::u32string s = bench::Normalised(source), r = bench::Normalised(read);
    Errors += bench::EditDistance(s, r);
    Length += s.size();
    Seconds += seconds;
    ++Pages;
  }
  double Accuracy() const { return Length ? 100.0 * (1.0 - double(Errors) / double(Length)) : 0; }
  double PagesPerSecond() const { return Seconds > 0 ? Pages / Seconds : 0; }
};

// Ours: the file loaded and recognised.
std::string ReadOurs(TRasterEngine& engine, const std::string& file, double turn, double& seconds) {
  const auto t0 = std::chrono::steady_clock::now();
  std::unique_ptr<TCRaster> raster = TCRaster::CreateFromFile(engine, file);
  if (raster->FStatus <= 0 || raster->ReadImage() <= 0) return {};
  TTextList texts;
  RecogniseText(*raster, nullptr, {}, texts);
  seconds = bench::SecondsSince(t0);
  return ReadingOrder(texts, turn);
}

std::string ReadTesseract(const std::string& folder, const std::string& file, double& seconds) {
  const std::string out = folder + "/tesseract";
  const bench::TChildRun run = bench::RunTool({"/usr/bin/tesseract", file, out, "-l", "deu+eng"});
  seconds = run.Seconds;
  if (!run.Ok) return {};
  std::ifstream in(out + ".txt");
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void PrintRow(const char* kind, const TScore& ours, const TScore& engine, const TScore& tess) {
  std::printf(
      "%-8s %3d pages  ours %6.2f %%  %6.2f pages/s | with engine %6.2f %%  %6.3f pages/s | "
      "tesseract %6.2f %%  %6.3f pages/s | speed ours / tesseract %.2f\n",
      kind, ours.Pages, ours.Accuracy(), ours.PagesPerSecond(),
      engine.Pages ? engine.Accuracy() : 0.0, engine.PagesPerSecond(), tess.Accuracy(),
      tess.PagesPerSecond(),
      tess.PagesPerSecond() > 0 ? ours.PagesPerSecond() / tess.PagesPerSecond() : 0.0);
}

// --- The engine's confidences on single characters --------------------------

int Calibrate(TRasterEngine& engine) {
  TOutsideEngine& outside = OutsideEngine(engine);
  if (!LoadEngine(engine)) {
    std::fprintf(stderr, "libtexterkennung.so is missing in %s%s\n", engine.LibraryFolder.c_str(),
                 kEngineFolder);
    return 1;
  }
  const std::string characters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  // A single character has no case, and the word building tells these
  // apart by size and neighbours: an answer of their class is right.
  auto same = [](uint8_t a, uint8_t b) {
    auto norm = [](uint8_t c) -> uint8_t {
      if (c == 'I' || c == 'l' || c == '1' || c == '|' || c == 'i') return 'l';
      if (c == 'O' || c == '0' || c == 'o') return 'o';
      return static_cast<uint8_t>(std::tolower(c));
    };
    return norm(a) == norm(b);
  };
  // Buckets of 100 on the caller's scale: right and wrong answers.
  std::map<int, std::pair<int, int>> buckets;
  for (const char* font : kFonts)
    for (double points : {8.0, 10.0, 12.0, 14.0})
      for (double slant : {0.0, 12.0})
        for (char ch : characters) {
          TGlyphRenderer r;
          if (!r.Open(font)) return 1;
          r.SetSize(points, kDpi);
          r.SetSlant(slant);
          TGreyPage page(200, 200);
          r.Draw(page, 60, 130, std::string(1, ch));
          std::unique_ptr<TCRaster> raster = PageToRaster(engine, page, kDpi);
          TTopList components;
          ExtractComponents(*raster, TRect{0, 0, 199, 199}, &components, nullptr, 1, 200, 0, 0,
                            false, {});
          const TTop* largest = nullptr;
          for (int32_t i = 0; i < components.Count(); ++i)
            if (!largest || components.Get(i)->PixelCount > largest->PixelCount)
              largest = components.Get(i);
          if (!largest) continue;
          // Read as the recognition reads a candidate: with both data files.
          PrepareRecognition(*raster);
          const std::unique_ptr<TGCRTop> candidate =
              TGCRTop::CreateFromTop(*largest, 1, TextRecognitionParams(engine));
          const TFontTemplates none;
          TCharacterSampler sampler(TextRecognitionParams(engine), none, &outside);
          uint8_t answer = 0;
          int32_t q = 0;
          sampler.EngineReadCandidate(*candidate, false, answer, q);
          const bool right = same(answer, static_cast<uint8_t>(ch));
          if (ch == 'B' && std::getenv("BENCH_OCR_SHOW"))
            std::printf("B %s %.0f %.0f: %c %d\n", font, points, slant, answer ? answer : '?', q);
          if (!right && q >= 1100 && std::getenv("BENCH_OCR_SHOW"))
            std::printf("%s %.0f %.0f: %c read as %c (%d)\n", font, points, slant, ch,
                        answer ? answer : '?', q);
          auto& b = buckets[q];
          (right ? b.first : b.second)++;
        }
  // From each confidence on: how many answers, how many of them right.
  std::printf("engine confidence (caller's scale): answers at or above it, right and wrong\n");
  int right = 0, wrong = 0;
  std::vector<std::pair<int, std::pair<int, int>>> from;
  for (auto it = buckets.rbegin(); it != buckets.rend(); ++it) {
    right += it->second.first;
    wrong += it->second.second;
    from.push_back({it->first, {right, wrong}});
  }
  std::reverse(from.begin(), from.end());
  int shown = -1000;
  for (const auto& [q, counts] : from) {
    if (q < 500 || q - shown < 10) continue;
    shown = q;
    std::printf("%5d  right %4d  wrong %4d  (%.1f %% right)\n", q, counts.first, counts.second,
                100.0 * counts.first / std::max(1, counts.first + counts.second));
  }
  return 0;
}

// --- Pages in faces the font files are not made from ------------------------

// A face of the unseen pages: its name, its file and its kind of letter.
struct TUnseenFace {
  const char* Name;
  const char* File;
  const char* Kind;
};

// Faces worked against while mending the recognition ("tuned"), and faces
// never looked at while doing so ("held out"); none of them is a face of
// the font files, and each group has serifs, a typewriter face, geometric,
// humanist and condensed sans serifs.
const TUnseenFace kTunedFaces[] = {
    {"Lato", "/usr/share/fonts/truetype/lato/Lato-Regular.ttf", "humanist sans"},
    {"Cantarell", "/usr/share/fonts/opentype/cantarell/Cantarell-Regular.otf", "humanist sans"},
    {"Go", "/usr/share/fonts/fonts-go/Go-Regular.ttf", "sans"},
    {"Open Sans", "/usr/share/fonts/truetype/open-sans/OpenSans-Regular.ttf", "humanist sans"},
    {"DejaVu Sans Condensed", "/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed.ttf",
     "condensed sans"},
    {"Nimbus Roman", "/usr/share/fonts/opentype/urw-base35/NimbusRoman-Regular.otf",
     "transitional serif"},
    {"Linux Libertine", "/usr/share/fonts/opentype/linux-libertine/LinLibertine_R.otf",
     "old-style serif"},
    {"URW Bookman Light", "/usr/share/fonts/opentype/urw-base35/URWBookman-Light.otf",
     "old-style serif"},
    {"Linux Biolinum", "/usr/share/fonts/opentype/linux-libertine/LinBiolinum_R.otf",
     "humanist sans"},
    {"Go Mono", "/usr/share/fonts/fonts-go/Go-Mono.ttf", "typewriter"},
    {"League Spartan", "/usr/share/fonts/opentype/league-spartan/LeagueSpartan-Regular.otf",
     "geometric sans"},
    {"Roboto Condensed", "/usr/share/fonts/truetype/roboto/unhinted/RobotoCondensed-Regular.ttf",
     "condensed sans"},
};
const TUnseenFace kHeldOutFaces[] = {
    {"Noto Sans", "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf", "humanist sans"},
    {"Noto Serif", "/usr/share/fonts/truetype/noto/NotoSerif-Regular.ttf", "transitional serif"},
    {"Roboto", "/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-Regular.ttf", "sans"},
    {"Carlito", "/usr/share/fonts/truetype/crosextra/Carlito-Regular.ttf", "humanist sans"},
    {"P052", "/usr/share/fonts/opentype/urw-base35/P052-Roman.otf", "old-style serif"},
    {"DejaVu Serif Condensed", "/usr/share/fonts/truetype/dejavu/DejaVuSerifCondensed.ttf",
     "condensed serif"},
    {"EB Garamond", "/usr/share/fonts/opentype/ebgaramond/EBGaramond12-Regular.otf",
     "old-style serif, old-style figures"},
    {"Caladea", "/usr/share/fonts/truetype/crosextra/Caladea-Regular.ttf", "transitional serif"},
    {"Courier Prime", "/usr/share/fonts/opentype/courier-prime/Courier Prime.otf", "typewriter"},
    {"Noto Sans Mono", "/usr/share/fonts/truetype/noto/NotoSansMono-Regular.ttf", "typewriter"},
    {"Quicksand", "/usr/share/fonts/truetype/quicksand/Quicksand-Regular.ttf", "geometric sans"},
    {"Nimbus Sans Narrow", "/usr/share/fonts/opentype/urw-base35/NimbusSansNarrow-Regular.otf",
     "condensed sans"},
};

// The words a search looks for: four letters or more, and every number;
// the marks around a word are not part of it, nor a euro sign at its end.
std::vector<std::string> SearchWords(const std::string& text, bool numbers_only, bool with_one) {
  std::vector<std::string> words;
  std::istringstream in(text);
  std::string w;
  auto edge = [](unsigned char c) { return c < 128 && std::strchr(".,;:!?()\"'", c) != nullptr; };
  // An amount read without the blank before its euro sign is still found.
  const std::string euro = "€";
  while (in >> w) {
    if (w.size() > euro.size() && w.ends_with(euro)) w.erase(w.size() - euro.size());
    while (!w.empty() && edge(static_cast<unsigned char>(w.back()))) w.pop_back();
    while (!w.empty() && edge(static_cast<unsigned char>(w.front()))) w.erase(0, 1);
    if (w.empty()) continue;
    size_t letters = 0;
    bool digit = false;
    for (size_t pos = 0; pos < w.size();) {
      const char32_t c = DecodeUtf8(w, pos);
      if (c >= '0' && c <= '9')
        digit = true;
      else if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c >= 0xC0)
        ++letters;
    }
    if (numbers_only ? !digit : !(digit || letters >= 4)) continue;
    if (with_one && w.find('1') == std::string::npos) continue;
    words.push_back(w);
  }
  return words;
}

// Found and asked of one kind of word.
struct TRecall {
  size_t Found = 0, Asked = 0;
  void Add(const std::vector<std::string>& source, const std::vector<std::string>& read) {
    std::map<std::string, int> have;
    for (const std::string& w : read) ++have[w];
    for (const std::string& w : source) {
      ++Asked;
      auto it = have.find(w);
      if (it != have.end() && it->second > 0) {
        --it->second;
        ++Found;
      }
    }
  }
  double Percent() const { return Asked ? 100.0 * double(Found) / double(Asked) : 0; }
};

// The numbers read that hold no reject character and are no number of the
// source: wrong numbers that look right.
struct TWrongNumbers {
  size_t Read = 0, Wrong = 0;
  // The wrong numbers of the last page (shown with BENCH_OCR_SHOW).
  std::string Last;
  void Add(const std::vector<std::string>& source, const std::vector<std::string>& read) {
    Last.clear();
    std::map<std::string, int> have;
    for (const std::string& w : source) ++have[w];
    for (const std::string& w : read) {
      ++Read;
      if (w.find('*') != std::string::npos) continue;
      auto it = have.find(w);
      if (it != have.end() && it->second > 0)
        --it->second;
      else {
        ++Wrong;
        Last += (Last.empty() ? "" : " ") + w;
      }
    }
  }
  double PerThousand() const { return Read ? 1000.0 * double(Wrong) / double(Read) : 0; }
};

struct TPageScore {
  TScore Characters;
  TRecall Words, Numbers, Ones;
  TWrongNumbers WrongNumbers;
  void Add(const std::string& source, const std::string& read, double seconds) {
    Characters.Add(source, read, seconds);
    WrongNumbers.Add(SearchWords(source, true, false), SearchWords(read, true, false));
    Words.Add(SearchWords(source, false, false), SearchWords(read, false, false));
    Numbers.Add(SearchWords(source, true, false), SearchWords(read, true, false));
    Ones.Add(SearchWords(source, true, true), SearchWords(read, true, true));
  }
};

// A box blur of radius 1 (a soft scan).
void Blur(TGreyPage& page) {
  TGreyPage out = page;
  for (int32_t y = 1; y + 1 < page.Height; ++y)
    for (int32_t x = 1; x + 1 < page.Width; ++x) {
      int32_t sum = 0;
      for (int32_t dy = -1; dy <= 1; ++dy)
        for (int32_t dx = -1; dx <= 1; ++dx) sum += page.At(x + dx, y + dy);
      out.At(x, y) = static_cast<uint8_t>(sum / 9);
    }
  page = std::move(out);
}

// A light copy: the ink at 60 % of its blackness, softened, so that the
// threshold leaves thin and broken strokes.
void LightCopy(TGreyPage& page) {
  for (int32_t y = 0; y < page.Height; ++y)
    for (int32_t x = 0; x < page.Width; ++x)
      page.At(x, y) = static_cast<uint8_t>(page.At(x, y) * 6 / 10);
  Blur(page);
}

// Specks of 1 to 3 pixels on the paper, pinholes of one pixel in the ink.
void Speck(TGreyPage& page, std::mt19937& random, int32_t dpi) {
  std::uniform_int_distribution<int32_t> xs(0, page.Width - 4), ys(0, page.Height - 4), size(1, 3);
  const int32_t specks = page.Width * page.Height / (dpi * dpi / 40);
  for (int32_t i = 0; i < specks; ++i) {
    const int32_t x = xs(random), y = ys(random), s = size(random);
    for (int32_t j = 0; j < s; ++j) page.At(x + (j == 1), y + (j == 2)) = 255;
  }
  for (int32_t i = 0; i < 8 * specks; ++i) {
    const int32_t x = xs(random), y = ys(random);
    if (page.At(x, y) == 255 && page.At(x - 1 + (x == 0), y) == 255) page.At(x, y) = 0;
  }
}

// Coded as JPEG of quality 35 and decoded again (the threshold follows).
void Jpeg(TGreyPage& page) {
  jpeg_compress_struct c{};
  jpeg_error_mgr error{};
  c.err = jpeg_std_error(&error);
  jpeg_create_compress(&c);
  unsigned char* data = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &data, &size);
  c.image_width = static_cast<JDIMENSION>(page.Width);
  c.image_height = static_cast<JDIMENSION>(page.Height);
  c.input_components = 1;
  c.in_color_space = JCS_GRAYSCALE;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 35, TRUE);
  jpeg_start_compress(&c, TRUE);
  std::vector<uint8_t> row(static_cast<size_t>(page.Width));
  while (c.next_scanline < c.image_height) {
    const int32_t y = static_cast<int32_t>(c.next_scanline);
    for (int32_t x = 0; x < page.Width; ++x)
      row[static_cast<size_t>(x)] = static_cast<uint8_t>(255 - page.At(x, y));
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&c, rows, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  jpeg_decompress_struct d{};
  d.err = jpeg_std_error(&error);
  jpeg_create_decompress(&d);
  jpeg_mem_src(&d, data, size);
  jpeg_read_header(&d, TRUE);
  jpeg_start_decompress(&d);
  while (d.output_scanline < d.output_height) {
    const int32_t y = static_cast<int32_t>(d.output_scanline);
    JSAMPROW rows[1] = {row.data()};
    jpeg_read_scanlines(&d, rows, 1);
    for (int32_t x = 0; x < page.Width; ++x)
      page.At(x, y) = static_cast<uint8_t>(255 - row[static_cast<size_t>(x)]);
  }
  jpeg_finish_decompress(&d);
  jpeg_destroy_decompress(&d);
  std::free(data);
}

// The processor time of this process in seconds.
double ProcessSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// What a goal of a row asks.
enum class TGoal { Clean, Small, Degraded };

// One row of the unseen pages: ours and tesseract's scores, the processor
// time of both, and the pages tesseract read as empty.
struct TUnseenRow {
  TUnseenRow(const char* RowName, TGoal RowGoal) : Name(RowName), Goal(RowGoal) {}
  const char* Name;
  TGoal Goal;
  TPageScore Ours, Tess;
  double OursSeconds = 0, TessSeconds = 0;
  int TessEmpty = 0;
  void Add(const TUnseenRow& Other) {
    auto add = [](TPageScore& a, const TPageScore& b) {
      a.Characters.Errors += b.Characters.Errors;
      a.Characters.Length += b.Characters.Length;
      a.Characters.Pages += b.Characters.Pages;
      for (auto [x, y] : {std::pair{&a.Words, &b.Words}, std::pair{&a.Numbers, &b.Numbers},
                          std::pair{&a.Ones, &b.Ones}}) {
        x->Found += y->Found;
        x->Asked += y->Asked;
      }
      a.WrongNumbers.Read += b.WrongNumbers.Read;
      a.WrongNumbers.Wrong += b.WrongNumbers.Wrong;
    };
    add(Ours, Other.Ours);
    add(Tess, Other.Tess);
    OursSeconds += Other.OursSeconds;
    TessSeconds += Other.TessSeconds;
    TessEmpty += Other.TessEmpty;
  }
};

void PrintUnseenHeading() {
  std::printf(
      "  %-15s %5s  %-15s  %-15s  %-15s  %-15s  %-25s  %s\n"
      "  %-15s %5s  %-15s  %-15s  %-15s  %-15s  %-25s  %s\n",
      "kind", "pages", "characters %", "search words %", "numbers %", "with 1 %",
      "wrong numbers without *", "speed", "", "", "ours    tess", "ours    tess", "ours    tess",
      "ours    tess", "ours        tess", "ours/tess");
}

// The row's figures, then its goals: met, or missed with the figures.
void PrintUnseenRow(const TUnseenRow& row, bool goals) {
  const TPageScore &o = row.Ours, &t = row.Tess;
  const double speed = row.OursSeconds > 0 ? row.TessSeconds / row.OursSeconds : 0;
  char ours_wrong[32], tess_wrong[32];
  std::snprintf(ours_wrong, sizeof ours_wrong, "%zu/%zu", o.WrongNumbers.Wrong,
                o.WrongNumbers.Read);
  std::snprintf(tess_wrong, sizeof tess_wrong, "%zu/%zu", t.WrongNumbers.Wrong,
                t.WrongNumbers.Read);
  std::printf(
      "  %-15s %5d  %6.2f  %6.2f   %6.2f  %6.2f   %6.2f  %6.2f   %6.2f  %6.2f   %-11s %-11s  "
      "%5.1f x",
      row.Name, o.Characters.Pages, o.Characters.Accuracy(), t.Characters.Accuracy(),
      o.Words.Percent(), t.Words.Percent(), o.Numbers.Percent(), t.Numbers.Percent(),
      o.Ones.Percent(), t.Ones.Percent(), ours_wrong, tess_wrong, speed);
  if (row.TessEmpty) std::printf("  (tesseract read %d pages as empty)", row.TessEmpty);
  if (!goals) {
    std::printf("\n");
    return;
  }
  std::vector<std::string> missed;
  char text[160];
  switch (row.Goal) {
    case TGoal::Clean:
      if (o.Characters.Accuracy() < 97) {
        std::snprintf(text, sizeof text, "characters %.2f %% < 97 %%", o.Characters.Accuracy());
        missed.push_back(text);
      }
      if (o.Words.Percent() < 95) {
        std::snprintf(text, sizeof text, "search words %.2f %% < 95 %%", o.Words.Percent());
        missed.push_back(text);
      }
      break;
    case TGoal::Small:
      if (o.Words.Percent() < 90) {
        std::snprintf(text, sizeof text, "search words %.2f %% < 90 %%", o.Words.Percent());
        missed.push_back(text);
      }
      break;
    case TGoal::Degraded:
      if (o.Words.Percent() < t.Words.Percent() - 8) {
        std::snprintf(text, sizeof text, "search words %.2f %% more than 8 points below %.2f %%",
                      o.Words.Percent(), t.Words.Percent());
        missed.push_back(text);
      }
      break;
  }
  if (o.WrongNumbers.PerThousand() >= 1) {
    std::snprintf(text, sizeof text, "wrong numbers %.1f in 1000 >= 1",
                  o.WrongNumbers.PerThousand());
    missed.push_back(text);
  }
  if (speed < 5) {
    std::snprintf(text, sizeof text, "speed %.1f x < 5 x", speed);
    missed.push_back(text);
  }
  std::string line;
  for (const std::string& m : missed) line += (line.empty() ? "" : "; ") + m;
  std::printf("  %s%s\n", missed.empty() ? "goals met" : "MISSED: ", line.c_str());
}

// The faces of a group as the pages use them: a face without the euro sign
// gets "EUR"; a face without the German letters ends the run.
struct TFaceUse {
  const TUnseenFace* Face;
  bool Euro;
};
bool CheckFaces(const TUnseenFace* faces, size_t count, std::vector<TFaceUse>& uses) {
  for (size_t i = 0; i < count; ++i) {
    TGlyphRenderer r;
    if (!r.Open(faces[i].File)) {
      std::printf("the face %s is missing: %s (tools/bench_packages.txt)\n", faces[i].Name,
                  r.Error().c_str());
      return false;
    }
    r.SetSize(12, 150);
    if (!bench_ocr::FaceHas(r, "äöüÄÖÜß§°·")) {
      std::printf("the face %s lacks German letters or marks\n", faces[i].Name);
      return false;
    }
    uses.push_back({&faces[i], bench_ocr::FaceHas(r, "€")});
  }
  return true;
}

int Unseen(TRasterEngine& engine, int pages) {
  if (access("/usr/bin/tesseract", X_OK) != 0) {
    std::printf("tesseract is not installed (package tesseract-ocr, tools/bench_packages.txt)\n");
    return 1;
  }
  std::vector<TFaceUse> groups[2];
  if (!CheckFaces(kTunedFaces, std::size(kTunedFaces), groups[0]) ||
      !CheckFaces(kHeldOutFaces, std::size(kHeldOutFaces), groups[1]))
    return 1;
  const std::string folder = bench::BenchFolder("bench_ocr");
  if (folder.empty()) return 1;
  // BENCH_OCR_KEEP=FOLDER: every page kept there as a G4 TIFF file with its
  // source text beside it.
  const char* keep = std::getenv("BENCH_OCR_KEEP");
  std::printf(
      "bench_ocr unseen: %d full A4 pages per kind and face group (letters and invoices), load "
      "%s\n",
      pages, bench::LoadAverage().c_str());
  for (int group = 0; group < 2; ++group) {
    std::printf("%s faces:", group == 0 ? "tuned" : "held-out");
    for (const TFaceUse& use : groups[group])
      std::printf(" %s (%s%s);", use.Face->Name, use.Face->Kind, use.Euro ? "" : ", EUR for €");
    std::printf("\n");
  }
  enum class TKind { Clean, Blurred, Light, Noisy, Specked, Jpeg, Turned };
  const double all_sizes[] = {9, 10, 11, 12, 13, 14}, small[] = {9, 10}, large[] = {11, 12, 13, 14};
  const struct {
    const char* Name;
    TKind Kind;
    TGoal Goal;
    // 0: 300 and 200 dpi by turns.
    int32_t Dpi;
    const double* Sizes;
    size_t SizeCount;
  } kinds[] = {
      {"clean 300 dpi", TKind::Clean, TGoal::Clean, 300, all_sizes, 6},
      {"clean 200 dpi", TKind::Clean, TGoal::Small, 200, large, 4},
      {"200 dpi 9-10 pt", TKind::Clean, TGoal::Small, 200, small, 2},
      {"blurred", TKind::Blurred, TGoal::Degraded, 0, all_sizes, 6},
      {"light", TKind::Light, TGoal::Degraded, 0, all_sizes, 6},
      {"noisy", TKind::Noisy, TGoal::Degraded, 0, all_sizes, 6},
      {"specked", TKind::Specked, TGoal::Degraded, 0, all_sizes, 6},
      {"jpeg", TKind::Jpeg, TGoal::Degraded, 0, all_sizes, 6},
      {"turned", TKind::Turned, TGoal::Degraded, 0, all_sizes, 6},
      {"150 dpi", TKind::Clean, TGoal::Degraded, 150, all_sizes, 6},
  };
  const double turns[] = {0.5, -1.0, 1.5, -2.0, 0.8, -0.6};
  bool failed = false;
  TUnseenRow totals[2] = {{"all kinds", TGoal::Degraded}, {"all kinds", TGoal::Degraded}};
  for (int group = 0; group < 2; ++group) {
    const std::vector<TFaceUse>& faces = groups[group];
    std::printf("%s faces:\n", group == 0 ? "tuned" : "held-out");
    PrintUnseenHeading();
    for (size_t k = 0; k < std::size(kinds); ++k) {
      const auto& kind = kinds[k];
      TUnseenRow row{kind.Name, kind.Goal};
      for (int p = 0; p < pages; ++p) {
        const size_t n = static_cast<size_t>(p) + k * static_cast<size_t>(pages);
        const TFaceUse& face = faces[n % faces.size()];
        const double points = kind.Sizes[(static_cast<size_t>(p) + k) % kind.SizeCount];
        const int32_t dpi = kind.Dpi ? kind.Dpi : (p / 2) % 2 == 0 ? 300 : 200;
        const double turn =
            kind.Kind == TKind::Turned ? turns[static_cast<size_t>(p) % std::size(turns)] : 0;
        // Each page its own seed: the same run sets the same pages.
        const uint32_t seed = static_cast<uint32_t>(1000003 * group + 1009 * k + p + 17);
        std::mt19937 random(seed);
        const bool invoice = (p + k) % 2 == 0;
        const bench_ocr::TPageContent content = invoice ? bench_ocr::MakeInvoice(seed, face.Euro,
                                                                                 points <= 10   ? 14
                                                                                 : points <= 12 ? 9
                                                                                                : 6)
                                                        : bench_ocr::MakeLetter(seed, face.Euro);
        TGlyphRenderer body, head;
        if (!body.Open(face.Face->File) || !head.Open(face.Face->File)) return 1;
        body.SetSize(points, dpi);
        head.SetSize(points * 1.5, dpi);
        TGreyPage page(dpi * 827 / 100, dpi * 1169 / 100);
        const std::string source =
            bench_ocr::SetContent(page, content, body, head, points, dpi, turn);
        switch (kind.Kind) {
          case TKind::Blurred:
            Blur(page);
            break;
          case TKind::Light:
            LightCopy(page);
            break;
          case TKind::Noisy:
            AddNoise(page, random);
            break;
          case TKind::Specked:
            Speck(page, random, dpi);
            break;
          case TKind::Jpeg:
            Jpeg(page);
            break;
          default:
            break;
        }
        std::unique_ptr<TCRaster> raster = PageToRaster(engine, page, dpi);
        const std::string file = folder + "/page.tif";
        if (SaveAs(*raster, file, kSignatureTiff, kCompG4, nullptr, nullptr) <= 0) return 1;
        if (keep) {
          char name[160];
          std::snprintf(name, sizeof name, "%s/%d-%02zu-%02d", keep, group, k, p);
          std::error_code ec;
          std::filesystem::copy_file(file, std::string(name) + ".tif",
                                     std::filesystem::copy_options::overwrite_existing, ec);
          std::ofstream(std::string(name) + ".txt") << source;
        }
        double wall = 0;
        const double t0 = ProcessSeconds();
        const std::string read = ReadOurs(engine, file, turn, wall);
        const double ours_seconds = ProcessSeconds() - t0;
        row.Ours.Add(source, read, ours_seconds);
        row.OursSeconds += ours_seconds;
        // Tesseract's run fails (no result), or it reads the page, which may
        // be as empty (a page whose strokes the copy broke up).
        const std::string out = folder + "/tesseract";
        std::filesystem::remove(out + ".tsv");
        const bench::TChildRun run =
            bench::RunTool({"/usr/bin/tesseract", file, out, "-l", "deu+eng", "tsv"});
        const std::string theirs = TesseractReadingOrder(bench::ReadWholeFile(out + ".tsv"), turn);
        if (!run.Ok || !std::filesystem::exists(out + ".tsv")) {
          std::printf("  tesseract failed on the page %s, %s, %.0f pt, %d dpi\n", kind.Name,
                      face.Face->Name, points, dpi);
          failed = true;
        } else if (bench::Normalised(theirs).empty()) {
          ++row.TessEmpty;
        }
        row.Tess.Add(source, theirs, run.CpuSeconds);
        row.TessSeconds += run.CpuSeconds;
        if (std::getenv("BENCH_OCR_SHOW")) {
          std::printf(
              "--- %s %s %.0f pt %d dpi\n%s--- ours\n%s--- tesseract\n%s--- wrong numbers ours: "
              "%s\n"
              "--- wrong numbers tesseract: %s\n",
              kind.Name, face.Face->Name, points, dpi, source.c_str(), read.c_str(), theirs.c_str(),
              row.Ours.WrongNumbers.Last.c_str(), row.Tess.WrongNumbers.Last.c_str());
          std::fflush(stdout);
        }
      }
      PrintUnseenRow(row, true);
      totals[group].Add(row);
      std::fflush(stdout);
    }
    PrintUnseenRow(totals[group], false);
  }
  TUnseenRow all = totals[0];
  all.Add(totals[1]);
  std::printf(
      "processor time ours %.1f s, tesseract %.1f s: speed ours / tesseract %.2f (goal 5)\n",
      all.OursSeconds, all.TessSeconds,
      all.OursSeconds > 0 ? all.TessSeconds / all.OursSeconds : 0);
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  if (failed) std::printf("tesseract failed on a page: its figures are not whole\n");
  return failed ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Tesseract (the command and the engine) on one thread, as ours runs: its
  // threads only wait for each other on pages of this size.
  setenv("OMP_THREAD_LIMIT", "1", 1);
  TRasterEngine engine;
  StartRecognition(engine);
  engine.LibraryFolder = GetProgramFolder() + "/";
  engine.RasterSettings.OcrEnabled = true;
  if (argc > 1 && std::string(argv[1]) == "calibrate") return Calibrate(engine);
  if (argc > 5 && std::string(argv[1]) == "line") {
    // One line: text, font file, points, dpi; what ours reads.
    const int32_t dpi = std::atoi(argv[5]);
    TGlyphRenderer r;
    if (!r.Open(argv[3])) return 1;
    r.SetSize(std::atof(argv[4]), dpi);
    // BENCH_OCR_TURN=90 or 270: the line set upwards or downwards.
    const int turn = std::getenv("BENCH_OCR_TURN") ? std::atoi(std::getenv("BENCH_OCR_TURN")) : 0;
    const int32_t length = r.Advance(argv[2]) + 200;
    TGreyPage page(turn ? dpi : length, turn ? length : dpi);
    r.SetRotation(turn);
    if (turn == 90)
      r.Draw(page, dpi * 2 / 3, length - 100, argv[2]);
    else if (turn == 270)
      r.Draw(page, dpi / 3, 100, argv[2]);
    else
      r.Draw(page, 100, dpi * 2 / 3, argv[2]);
    // BENCH_OCR_LIGHT: the line as a light copy.
    if (std::getenv("BENCH_OCR_LIGHT")) LightCopy(page);
    std::unique_ptr<TCRaster> raster = PageToRaster(engine, page, dpi);
    // BENCH_OCR_SAVE: the line's page as a G4 TIFF file of that name.
    if (const char* save = std::getenv("BENCH_OCR_SAVE"))
      SaveAs(*raster, save, kSignatureTiff, kCompG4, nullptr, nullptr);
    TTextList texts;
    RecogniseText(*raster, nullptr, {}, texts);
    std::printf("%s\n", ReadingOrder(texts, 0).c_str());
    return 0;
  }
  if (argc > 1 && std::string(argv[1]) == "unseen")
    return Unseen(engine, argc > 2 ? std::max(1, std::atoi(argv[2])) : 10);
  const int pages = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2;
  const int engine_pages = argc > 2 ? std::max(0, std::atoi(argv[2])) : 1;
  const std::string folder = bench::BenchFolder("bench_ocr");
  if (folder.empty()) return 1;
  std::printf("bench_ocr: %d pages per kind (%d with the engine), load %s\n", pages, engine_pages,
              bench::LoadAverage().c_str());
  std::mt19937 random(47);
  const double sizes[] = {10, 12, 14};
  const struct {
    const char* Name;
    bool Noise;
    double Turn;
  } kinds[] = {{"clean", false, 0}, {"noisy", true, 0}, {"tilted", false, 1}};
  bool failed = false;
  for (const auto& kind : kinds) {
    TScore ours, with_engine, tess;
    for (int p = 0; p < pages; ++p) {
      TGreyPage page(kPageWidth, kPageHeight);
      const std::string font = kFonts[p % std::size(kFonts)];
      const double points = sizes[(p / std::size(kFonts)) % std::size(sizes)];
      const std::vector<std::string> lines = SetPage(page, font, points, kind.Turn, p);
      if (kind.Noise) AddNoise(page, random);
      std::string source;
      for (const std::string& l : lines) source += l + "\n";
      std::unique_ptr<TCRaster> raster = PageToRaster(engine, page, kDpi);
      const std::string file = folder + "/page.tif";
      if (SaveAs(*raster, file, kSignatureTiff, kCompG4, nullptr, nullptr) <= 0) return 1;
      double seconds = 0;
      const std::string read = ReadOurs(engine, file, kind.Turn, seconds);
      ours.Add(source, read, seconds);
      if (p < engine_pages) {
        LoadEngine(engine);
        const std::string engine_read = ReadOurs(engine, file, kind.Turn, seconds);
        with_engine.Add(source, engine_read, seconds);
        UnloadEngine(engine);
      }
      const std::string theirs = ReadTesseract(folder, file, seconds);
      if (theirs.empty()) failed = true;
      tess.Add(source, theirs, seconds);
      if (std::getenv("BENCH_OCR_SHOW")) {
        std::printf("--- %s %s %.0f pt\n%s--- ours\n%s--- tesseract\n%s", kind.Name, font.c_str(),
                    points, source.c_str(), read.c_str(), theirs.c_str());
        std::fflush(stdout);
      }
    }
    PrintRow(kind.Name, ours, with_engine, tess);
  }
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  if (failed) std::printf("tesseract failed or is not installed (tools/bench_packages.txt)\n");
  return failed ? 1 : 0;
}
