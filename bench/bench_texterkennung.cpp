// The text recognition behind Mero's hand-over folder against the
// tesseract command: 16 A4 pages at 300 dpi (letters and invoices set in
// four fonts by ImageMagick, clean and degraded as scanners degrade them:
// a slight turn, blur, grey noise and specks before the threshold),
// written as the G4 TIFF files Mero hands over.
// Both sides are whole processes with one thread a page on the same two
// cores: mero-texterkennung (beside this program) reads all pages in one
// run with two workers; the tesseract command (/usr/bin/tesseract, deu+eng,
// OMP_THREAD_LIMIT=1) reads one page per process, one process at a time
// and, for comparison, two at a time. The figures: pages per second (and
// the processor seconds a page, which a busy machine touches less), and
// the share of each page's words (four letters or more, and the numbers)
// that Mero's full-text search finds in each side's text file (the text
// read as UTF-8 when it is valid UTF-8, else as Windows-1252, upper-cased,
// and the upper-cased word looked for in it).
//
// Goals: the words found within 1 point of the tesseract command's; pages
// per second on 2 cores at least 1.8 times one tesseract process's. A side
// that leaves a page without text, or words found more than 1 point below
// the command's, fails the run (exit code 1).
//
//   tools/setup bench && build/bench/bin/bench_texterkennung [rounds]
#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <QString>
#include <QStringDecoder>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bench/bench_child.h"
#include "bench/bench_load.h"
#include "platform/win/codepage.h"
#include "platform/win/process.h"
#include "platform/win/safe_file.h"

namespace {

const char kTesseract[] = "/usr/bin/tesseract";
const char kConvert[] = "/usr/bin/convert-im6.q16";

const char* const kFonts[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf",
    "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf",
    "/usr/share/fonts/truetype/liberation/LiberationSerif-Regular.ttf",
    "/usr/share/fonts/truetype/liberation/LiberationMono-Regular.ttf",
};

// A letter and an invoice, line by line ("" an empty line).
const std::vector<std::string> kLetter = {
    "Schäfer & Söhne GmbH · Lindenstraße 27 · 50674 Köln",
    "",
    "Frau Dr. Annette Müller-Lüdenscheidt",
    "Hauptstraße 112",
    "80331 München",
    "",
    "Köln, den 17. Dezember 2026",
    "",
    "Ihr Auftrag Nr. 4711 vom 28.11.2026",
    "",
    "Sehr geehrte Frau Dr. Müller-Lüdenscheidt,",
    "",
    "wir bedanken uns für Ihren Auftrag und bestätigen die Lieferung von",
    "250 Stück Türbeschlägen bis zum 15.01.2027. Der Gesamtbetrag beläuft",
    "sich auf 3.284,50 € zuzüglich 19 % Mehrwertsteuer (624,06 €).",
    "",
    "Größere Mengen über 1.000 Stück können wir nur nach vorheriger",
    "Absprache liefern. Äußerst dringende Aufträge werden bevorzugt",
    "bearbeitet, sofern die Unterlagen bis Donnerstag bei uns eingehen.",
    "",
    "Für Rückfragen erreichen Sie unsere Buchhaltung unter der Rufnummer",
    "0221 9876-543 oder per E-Mail an buchhaltung@schaefer-soehne.de.",
    "",
    "Mit freundlichen Grüßen",
    "",
    "Jürgen Weißenbach",
    "Vertriebsleitung",
};
const std::vector<std::string> kInvoice = {
    "Bäckerei Hoffmann KG · Marktplatz 3 · 01067 Dresden",
    "",
    "RECHNUNG Nr. 2026-0815",
    "Rechnungsdatum: 03.12.2026      Kundennummer: 40213",
    "",
    "Pos.  Menge  Bezeichnung                    Einzelpreis    Betrag",
    "1     12     Roggenbrot 1000 g                  3,85 €     46,20 €",
    "2     40     Brötchen, hell                     0,45 €     18,00 €",
    "3     6      Käsekuchen (Blech)                24,90 €    149,40 €",
    "4     2      Hochzeitstorte dreistöckig       189,00 €    378,00 €",
    "5     25     Laugenbrezeln                      0,95 €     23,75 €",
    "",
    "Zwischensumme netto                                      615,35 €",
    "Umsatzsteuer 7 %                                          43,07 €",
    "Rechnungsbetrag                                          658,42 €",
    "",
    "Zahlbar innerhalb von 14 Tagen ohne Abzug auf das Konto",
    "IBAN DE89 3704 0044 0532 0130 00 bei der Ostsächsischen Sparkasse.",
    "Bitte geben Sie bei der Überweisung die Rechnungsnummer an.",
    "",
    "Vielen Dank für Ihren Einkauf! Öffnungszeiten: Montag bis Samstag",
    "von 6:30 bis 18:00 Uhr, Sonntag geschlossen.",
};

struct TPage {
  std::string File;
  std::vector<std::string> Words;  // upper-cased, as the search gets them
  bool Degraded = false;
};

// The words a search would look for: four letters or more, and numbers,
// without the punctuation around them.
std::vector<std::string> SearchWords(const std::vector<std::string>& lines) {
  std::vector<std::string> words;
  for (const std::string& line : lines) {
    std::istringstream in(line);
    std::string word;
    while (in >> word) {
      const QString w = QString::fromStdString(word);
      qsizetype a = 0, b = w.size();
      auto trim = [](QChar c) { return !c.isLetterOrNumber(); };
      while (a < b && trim(w[a])) ++a;
      while (b > a && trim(w[b - 1])) --b;
      const QString core = w.mid(a, b - a);
      int letters = 0, digits = 0;
      for (const QChar c : core) {
        letters += c.isLetter();
        digits += c.isDigit();
      }
      if (letters >= 4 || (digits > 0 && letters == 0))
        words.push_back(core.toUpper().toStdString());
    }
  }
  return words;
}

// The page as ImageMagick sets it: the lines from the top margin at the
// size's line spacing; degraded with a turn of 0.7 degrees, a blur, grey
// noise and specks before the threshold (rough, broken strokes and dust,
// as a worn scanner leaves them; the same in every run).
std::vector<std::string> PageCommand(const std::string& file, const std::string& font,
                                     double points, const std::vector<std::string>& lines,
                                     bool degraded) {
  std::vector<std::string> argv = {
      kConvert, "-size",    "2480x3508", "xc:white",   "-font",
      font,     "-density", "300",       "-pointsize", std::to_string(points),
      "-fill",  "black"};
  const int step = static_cast<int>(points * 300 / 72 * 1.45);
  int y = 230 + step;
  for (const std::string& line : lines) {
    if (!line.empty()) argv.insert(argv.end(), {"-annotate", "+230+" + std::to_string(y), line});
    y += step;
  }
  if (degraded)
    argv.insert(argv.end(), {"-seed", "68", "-virtual-pixel", "white", "-distort", "SRT", "0.7",
                             "-blur", "0x1.1", "-attenuate", "1.5", "+noise", "Gaussian",
                             "-attenuate", "0.06", "+noise", "Impulse", "-threshold", "56%"});
  argv.insert(argv.end(), {"-monochrome", "-units", "PixelsPerInch", "-density", "300", "-compress",
                           "Group4", file});
  return argv;
}

// The program beside this one.
std::string ProgramBeside(const char* name) {
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return (self.parent_path() / name).string();
}

// The processor time of the ended children of this process so far.
double ChildCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  return bench::CpuSecondsOf(usage);
}

// Runs the programs as whole processes, at most Parallel at once, their
// output thrown away; the wall time, or -1 when one failed. *cpu (when
// given) gets their processor time.
double RunAll(const std::vector<std::vector<std::string>>& runs, size_t parallel,
              double* cpu = nullptr) {
  const double cpu_before = ChildCpuSeconds();
  std::fflush(stdout);
  std::fflush(stderr);
  const int saved_out = dup(STDOUT_FILENO), saved_err = dup(STDERR_FILENO);
  const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  dup2(null, STDOUT_FILENO);
  dup2(null, STDERR_FILENO);
  const auto t0 = std::chrono::steady_clock::now();
  bool ok = true;
  std::vector<CChildProcess> running;
  size_t next = 0;
  while (ok && (next < runs.size() || !running.empty())) {
    while (next < runs.size() && running.size() < parallel) {
      CChildProcess child;
      if (!child.Start(runs[next++])) ok = false;
      running.push_back(std::move(child));
    }
    // The oldest ends first often enough for a fair measure.
    running.front().Wait();
    if (running.front().ExitCode() != 0) ok = false;
    running.erase(running.begin());
  }
  for (CChildProcess& c : running) c.Wait();
  const double seconds = bench::SecondsSince(t0);
  if (cpu) *cpu = ChildCpuSeconds() - cpu_before;
  dup2(saved_out, STDOUT_FILENO);
  dup2(saved_err, STDERR_FILENO);
  close(saved_out);
  close(saved_err);
  close(null);
  return ok ? seconds : -1;
}

// The text of a file as the full-text search reads it: UTF-8 when it is
// valid UTF-8 (a byte order mark dropped), otherwise Windows-1252;
// upper-cased.
QString SearchedText(const std::string& file) {
  std::string bytes;
  if (!ReadWholeFile(file, bytes)) return {};
  if (bytes.rfind("\xEF\xBB\xBF", 0) == 0) bytes.erase(0, 3);
  QStringDecoder decoder(QStringConverter::Utf8);
  const QString utf8 = decoder(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
  return (decoder.hasError() ? QString::fromStdString(Cp1252ToUtf8(bytes)) : utf8).toUpper();
}

// The share (percent) of the page's words that the search finds in the
// text file.
double WordsFound(const TPage& page, const std::string& text_file) {
  if (page.Words.empty()) return 100;
  const QString text = SearchedText(text_file);
  size_t found = 0;
  for (const std::string& word : page.Words) found += text.contains(QString::fromStdString(word));
  return 100.0 * double(found) / double(page.Words.size());
}

struct TWords {
  double Sum[2] = {0, 0};  // clean, degraded
  int Count[2] = {0, 0};
  double Min = 100;
  void Add(bool degraded, double share) {
    Sum[degraded] += share;
    ++Count[degraded];
    Min = std::min(Min, share);
  }
  double Mean(int kind) const { return Count[kind] ? Sum[kind] / Count[kind] : 0; }
  double All() const {
    const int n = Count[0] + Count[1];
    return n ? (Sum[0] + Sum[1]) / n : 0;
  }
};

// Two cores of those the process may use, for itself and its children.
bool KeepToTwoCores(std::string& cores) {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return false;
  cpu_set_t two;
  CPU_ZERO(&two);
  int taken = 0;
  for (int c = 0; c < CPU_SETSIZE && taken < 2; ++c)
    if (CPU_ISSET(c, &allowed)) {
      CPU_SET(c, &two);
      cores += (taken++ ? "," : "") + std::to_string(c);
    }
  return taken == 2 && sched_setaffinity(0, sizeof two, &two) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  const std::string program = ProgramBeside("mero-texterkennung");
  if (access(program.c_str(), X_OK) != 0 || access(kTesseract, X_OK) != 0) {
    std::printf("%s or %s missing (tesseract-ocr in tools/bench_packages.txt)\n", program.c_str(),
                kTesseract);
    return 1;
  }
  std::string cores;
  if (!KeepToTwoCores(cores)) {
    std::printf("two cores cannot be had\n");
    return 1;
  }
  // One thread a page for the command (its library reads this at start).
  setenv("OMP_THREAD_LIMIT", "1", 1);
  const std::string folder = bench::BenchFolder("bench_texterkennung");
  if (folder.empty()) return 1;
  std::vector<TPage> pages;
  std::vector<std::vector<std::string>> render;
  const double sizes[] = {11, 10, 12, 10};
  for (int degraded = 0; degraded < 2; ++degraded)
    for (size_t f = 0; f < std::size(kFonts); ++f)
      for (int kind = 0; kind < 2; ++kind) {
        const std::vector<std::string>& lines = kind ? kInvoice : kLetter;
        TPage page;
        page.File = folder + "/Seite" + std::to_string(pages.size() + 1) + ".tif";
        page.Words = SearchWords(lines);
        page.Degraded = degraded != 0;
        render.push_back(PageCommand(page.File, kFonts[f], sizes[f], lines, page.Degraded));
        pages.push_back(page);
      }
  if (RunAll(render, 2) < 0) {
    std::printf("%s could not write the pages (imagemagick)\n", kConvert);
    return 1;
  }
  std::printf("bench_texterkennung: %zu pages (A4, 300 dpi, G4; %d clean, %d degraded), cores %s\n",
              pages.size(), int(pages.size() / 2), int(pages.size() / 2), cores.c_str());

  std::vector<double> ours_rate, one_rate, two_rate, ratio;
  bool failed = false;
  TWords ours_words, theirs_words;
  for (int round = 0; round < rounds; ++round) {
    // Ours: one run over all pages, two workers.
    std::vector<std::string> ours = {program, "--gleichzeitig", "2", "--"};
    for (const TPage& p : pages) {
      std::filesystem::remove(p.File.substr(0, p.File.size() - 4) + ".TXT");
      ours.push_back(p.File);
    }
    double ours_cpu = 0, one_cpu = 0;
    const double ours_seconds = RunAll({ours}, 1, &ours_cpu);
    // The command: one page per process, one at a time, then two at a time.
    std::vector<std::vector<std::string>> theirs;
    for (const TPage& p : pages)
      theirs.push_back({kTesseract, p.File, p.File.substr(0, p.File.size() - 4), "-l", "deu+eng"});
    const double one_seconds = RunAll(theirs, 1, &one_cpu);
    const double two_seconds = RunAll(theirs, 2);
    if (ours_seconds <= 0 || one_seconds <= 0 || two_seconds <= 0) {
      std::printf("round %d: a run failed (ours %.1f s, tesseract %.1f s / %.1f s)\n", round + 1,
                  ours_seconds, one_seconds, two_seconds);
      failed = true;
      break;
    }
    const double n = double(pages.size());
    ours_rate.push_back(n / ours_seconds);
    one_rate.push_back(n / one_seconds);
    two_rate.push_back(n / two_seconds);
    ratio.push_back(ours_rate.back() / one_rate.back());
    std::printf(
        "round %d: mero-texterkennung %.3f pages/s | tesseract, one process %.3f pages/s, "
        "two at a time %.3f pages/s | ours / one process %.2f, ours / two at a time %.2f | "
        "processor seconds a page: ours %.2f, tesseract %.2f\n",
        round + 1, ours_rate.back(), one_rate.back(), two_rate.back(), ratio.back(),
        ours_rate.back() / two_rate.back(), ours_cpu / n, one_cpu / n);
    std::fflush(stdout);
    if (round == 0) {
      for (const TPage& p : pages) {
        const std::string stem = p.File.substr(0, p.File.size() - 4);
        if (bench::SizeOf(stem + ".TXT") <= 0 || bench::SizeOf(stem + ".txt") <= 0) {
          std::printf("%s: a side left no text\n", p.File.c_str());
          failed = true;
        }
        ours_words.Add(p.Degraded, WordsFound(p, stem + ".TXT"));
        theirs_words.Add(p.Degraded, WordsFound(p, stem + ".txt"));
      }
    }
  }
  if (!ratio.empty()) {
    auto range = [](const std::vector<double>& v) {
      return std::make_pair(*std::min_element(v.begin(), v.end()),
                            *std::max_element(v.begin(), v.end()));
    };
    const auto [rmin, rmax] = range(ratio);
    const auto [omin, omax] = range(ours_rate);
    const auto [tmin, tmax] = range(one_rate);
    std::printf(
        "words found (clean / degraded / all, lowest page): mero-texterkennung %.1f / "
        "%.1f / %.1f %%, %.1f %% | tesseract %.1f / %.1f / %.1f %%, %.1f %%\n",
        ours_words.Mean(0), ours_words.Mean(1), ours_words.All(), ours_words.Min,
        theirs_words.Mean(0), theirs_words.Mean(1), theirs_words.All(), theirs_words.Min);
    std::printf(
        "%zu rounds: mero-texterkennung %.3f-%.3f pages/s, tesseract %.3f-%.3f pages/s, "
        "ours / one tesseract process %.2f-%.2f (goal >= 1.80: %s)\n",
        ratio.size(), omin, omax, tmin, tmax, rmin, rmax, rmin >= 1.8 ? "met" : "missed");
    const bool words_ok = ours_words.All() >= theirs_words.All() - 1.0;
    std::printf("words within 1 point of the command's: %s\n", words_ok ? "met" : "missed");
    if (!words_ok) failed = true;
  }
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  return failed ? 1 : 0;
}
