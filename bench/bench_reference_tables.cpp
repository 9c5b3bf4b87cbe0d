// The reference tables and index files of the raster program's indexing.
//
// 1. A reference table of 100,000 rows (number, name, place; Windows-1252,
//    tab-separated): the live lookup of one keystroke (the typed key found
//    in the name column and the two other fields of its row filled), with
//    the folded key column built once, against `grep -i -F KEY FILE` for
//    the same key (goal: ratio <= 0.5). The like pair of that: a process
//    that loads the table and makes the first lookup (a pass over the
//    rows; the second lookup folds the key column into its index) against
//    the grep process, both whole processes with the row they found
//    compared (goal: ratio <= 2.0).
// 2. An indexing run over 1,000 images: the index file made for the first
//    image, each image's line written and the file extended and renamed for
//    the next one (every rewrite through the safe writer), a reference table
//    learning each image's values, then every image and the index file moved
//    into the done folder, against a shell loop that moves the same files
//    with `mv` (goal: ratio <= 1.0). Each run gets a fresh folder.
//
// Medians of several runs; the load average is printed with the figures.
// An answer that differs from grep's row or from the table, or a done
// folder that differs from the mv loop's (the images, and the index file
// with each image's line), fails the benchmark.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench/bench_child.h"
#include "platform/win/codepage.h"
#include "rasterctl/standalone/index_files.h"
#include "rasterctl/standalone/reference_tables.h"
#include "rasterctl/vector/grid_text_table.h"

namespace fs = std::filesystem;

namespace {

constexpr int kRows = 100000;
constexpr int kImages = 1000;
constexpr int kKeystrokeRuns = 200;
constexpr int kRuns = 7;

const char* const kNames[] = {"Müller", "Huber", "Schäfer", "Weiß", "Köhler",
                              "Becker", "Groß",  "Jäger",   "Lang", "Öztürk"};
const char* const kPlaces[] = {"Köln", "Bonn", "Düsseldorf", "Essen", "Münster"};

std::string Name(int row) {
  return std::string(kNames[row % 10]) + " " + std::to_string(row);
}

bool WriteTable(const std::string& file) {
  std::string text;
  text.reserve(static_cast<size_t>(kRows) * 32);
  for (int r = 0; r < kRows; ++r) {
    char number[16];
    std::snprintf(number, sizeof number, "K%06d", r);
    text += std::string(number) + "\t" + Name(r) + "\t" + kPlaces[r % 5] + "\r\n";
  }
  std::ofstream out(file, std::ios::binary);
  out << Utf8ToCp1252(text);
  return static_cast<bool>(out);
}

// The images of a run: small files (the run reads none of them).
bool MakeImages(const std::string& folder) {
  std::error_code ec;
  fs::create_directories(folder + "/fertig", ec);
  for (int i = 0; i < kImages; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "/plan%04d.tif", i);
    std::ofstream(folder + name, std::ios::binary) << "II*";
  }
  return !ec;
}

std::string Record(int i, const char* title) {
  char line[96];
  std::snprintf(line, sizeof line, "plan%04d.tif\tBlatt %d\t%s\tA%d", i, i, title, i % 5);
  return std::string(line);
}

// The names of the plain files of a folder, sorted.
std::vector<std::string> FileNames(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec))
    if (entry.is_regular_file()) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Whether the done folder of our run holds what the mv loop's holds, with
// the index file (and its copy before the move) and the table beside it,
// and the index file the line of
// each image in turn (its state column set by the move).
bool SameDoneFolder(const std::string& mine, const std::string& shell) {
  std::vector<std::string> ours = FileNames(mine + "/fertig");
  std::vector<std::string> theirs = FileNames(shell + "/fertig");
  const std::string index = "plan0000.tif-plan0999.tif.txt";
  theirs.push_back(index);
  // The index file before its state column was set, kept beside it.
  theirs.push_back("plan0000.tif-plan0999.tif.~tx");
  theirs.push_back("kunden.txt");
  std::sort(theirs.begin(), theirs.end());
  if (ours != theirs) {
    std::vector<std::string> extra, missing;
    std::set_difference(ours.begin(), ours.end(), theirs.begin(), theirs.end(),
                        std::back_inserter(extra));
    std::set_difference(theirs.begin(), theirs.end(), ours.begin(), ours.end(),
                        std::back_inserter(missing));
    std::fprintf(stderr,
                 "the done folder holds %zu files, the mv loop's %zu and three more; first extra "
                 "\"%s\", first missing \"%s\"\n",
                 ours.size(), theirs.size() - 3, extra.empty() ? "" : extra[0].c_str(),
                 missing.empty() ? "" : missing[0].c_str());
    return false;
  }
  std::ifstream in(mine + "/fertig/" + index, std::ios::binary);
  std::string line;
  int i = 0;
  while (std::getline(in, line)) {
    std::string wanted = Record(i, "Erdgeschoss");
    wanted.resize(wanted.rfind('\t') + 1);
    if (line.compare(0, wanted.size(), wanted) != 0) {
      std::fprintf(stderr, "line %d of the index file is \"%s\"\n", i + 1, line.c_str());
      return false;
    }
    ++i;
  }
  if (i != kImages) std::fprintf(stderr, "the index file has %d lines\n", i);
  return i == kImages;
}

// One interactive run's file work, as the indexing form does it.
bool IndexingRun(const std::string& folder) {
  TIndexRun run;
  TIndexRef table;
  table.FileName = folder + "/fertig/kunden.txt";
  table.Id = '1';
  table.Load();
  const auto record = Record;
  if (!run.ListFolder(folder + "/plan0000.tif")) return false;
  if (!run.WriteNewIndexFile(folder, record(0, "neu"))) return false;
  for (int i = 0; i < kImages; ++i) {
    // The typed values of the image replace its line; the table learns them.
    if (run.SaveRecord(record(i, "Erdgeschoss"), [&] {
          table.LearnRow({"Blatt " + std::to_string(i), "Erdgeschoss"});
        }) != TIndexRun::kSaved)
      return false;
    if (i + 1 == kImages) break;
    ++run.LastImage;
    run.CurrentImage = run.LastImage;
    if (!run.ExtendIndexFile(folder, record(i + 1, "neu"))) return false;
  }
  return run.MoveFiles(folder + "/fertig", 3) == 0 &&
         fs::exists(folder + "/fertig/plan0000.tif-plan0999.tif.txt");
}

}  // namespace

int main() {
  const std::string base = bench::BenchFolder("mero-bench-reftables");
  if (base.empty()) {
    std::fprintf(stderr, "cannot make the benchmark folder\n");
    return 1;
  }

  // --- 1. The live lookup ---
  const std::string table_file = base + "/kunden.txt";
  if (!WriteTable(table_file)) {
    std::fprintf(stderr, "cannot write %s\n", table_file.c_str());
    return 1;
  }
  const int wanted = kRows - 13;
  const std::string key_typed = "huber " + std::to_string(wanted - wanted % 10 + 1);
  // grep: the same key, ASCII, without regard to case.
  const std::vector<std::string> grep = {"/usr/bin/grep", "-i", "-F", key_typed, table_file};
  if (bench::RunCountingLines(grep) != 1) {
    std::fprintf(stderr, "grep does not find %s once\n", key_typed.c_str());
    return 1;
  }
  std::vector<double> grep_times;
  for (int i = 0; i < 21; ++i) {
    const bench::TChildRun r = bench::RunTool(grep);
    if (!r.Ok) return 1;
    grep_times.push_back(r.Seconds);
  }
  // The row grep finds, whose place the lookup must answer.
  std::string grep_row;
  {
    std::ifstream in(table_file, std::ios::binary);
    std::string line;
    const std::string wanted_name = Name(wanted - wanted % 10 + 1);
    while (std::getline(in, line))
      if (Cp1252ToUtf8(line).find("\t" + wanted_name + "\t") != std::string::npos) grep_row = line;
  }
  const size_t place_at = grep_row.rfind('\t');
  std::string grep_place =
      place_at == std::string::npos ? std::string() : grep_row.substr(place_at + 1);
  if (!grep_place.empty() && grep_place.back() == '\r') grep_place.pop_back();
  grep_place = Cp1252ToUtf8(grep_place);
  // The like pair: a whole process that loads the table and looks the key
  // up once, its answer checked against grep's row.
  std::vector<double> cold_times, cold_jobs;
  for (int i = 0; i < 21; ++i) {
    // Timed as grep's process is: from the fork to the end of the child.
    const auto forked = std::chrono::steady_clock::now();
    const bench::TChildRun r = bench::InChild([&] {
      TIndexRef cold;
      cold.FileName = table_file;
      cold.Id = '3';
      cold.Load();
      std::string key = key_typed;
      return cold.Lookup(key, 2, 1) == grep_place;
    });
    const double whole = bench::SecondsSince(forked);
    if (!r.Ok) {
      std::fprintf(stderr, "the first lookup does not answer grep's row (%s)\n",
                   grep_place.c_str());
      return 1;
    }
    cold_times.push_back(whole);
    cold_jobs.push_back(r.Seconds);
  }
  // What a child of this program costs that does nothing: the fork and
  // the end that every process of ours above pays.
  std::vector<double> empty_children;
  for (int i = 0; i < 21; ++i) {
    const auto forked = std::chrono::steady_clock::now();
    if (!bench::InChild([] { return true; }).Ok) return 1;
    empty_children.push_back(bench::SecondsSince(forked));
  }
  TIndexRef ref;
  ref.FileName = table_file;
  ref.Id = '2';
  std::vector<double> loads, firsts, seconds;
  std::string found, again;
  for (int i = 0; i < 5; ++i) {
    auto t0 = std::chrono::steady_clock::now();
    ref.Load();
    loads.push_back(bench::SecondsSince(t0));
    t0 = std::chrono::steady_clock::now();
    std::string key = key_typed;
    found = ref.Lookup(key, 2, 1);
    firsts.push_back(bench::SecondsSince(t0));
    t0 = std::chrono::steady_clock::now();
    key = key_typed;
    again = ref.Lookup(key, 2, 1);
    seconds.push_back(bench::SecondsSince(t0));
  }
  const double load = bench::Median(loads);
  const double first = bench::Median(firsts);
  const double second = bench::Median(seconds);
  if (found != grep_place || again != found) {
    std::fprintf(stderr, "the table does not hold %s\n", key_typed.c_str());
    return 1;
  }
  // Keystroke by keystroke: the key so far looked up for the two other
  // fields of the row.
  std::vector<double> keystrokes;
  size_t hits = 0;
  for (int run = 0; run < kKeystrokeRuns; ++run) {
    for (size_t n = 1; n <= key_typed.size(); ++n) {
      const auto t0 = std::chrono::steady_clock::now();
      std::string key = key_typed.substr(0, n);
      const std::string number = ref.Lookup(key, 0, 1);
      std::string again = key;
      const std::string place = ref.Lookup(again, 2, 1);
      keystrokes.push_back(bench::SecondsSince(t0));
      // The row whose name is the key so far (without regard to case), or
      // none: its number and place, or nothing.
      const std::string typed = key_typed.substr(0, n);
      int row = -1;
      if (typed.size() > 6 && typed.compare(0, 6, "huber ") == 0 && typed[6] != '0') {
        const int candidate = std::atoi(typed.c_str() + 6);
        std::string name = candidate < kRows ? Name(candidate) : std::string();
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (name == typed) row = candidate;
      }
      char expected_number[16] = "";
      if (row >= 0) std::snprintf(expected_number, sizeof expected_number, "K%06d", row);
      const std::string expected_place = row >= 0 ? kPlaces[row % 5] : "";
      if (number != expected_number || place != expected_place ||
          (n == key_typed.size() && place != grep_place)) {
        std::fprintf(stderr, "\"%s\" answers \"%s\", \"%s\", not \"%s\", \"%s\"\n", typed.c_str(),
                     number.c_str(), place.c_str(), expected_number, expected_place.c_str());
        return 1;
      }
      hits += !number.empty() && !place.empty();
    }
  }
  if (hits != kKeystrokeRuns) {
    std::fprintf(stderr, "the typed key was found %zu times, not %d\n", hits, kKeystrokeRuns);
    return 1;
  }
  const double grep_ms = 1e3 * bench::Median(grep_times);
  const double keystroke_ms = 1e3 * bench::Median(keystrokes);
  const double worst_ms = 1e3 * *std::max_element(keystrokes.begin(), keystrokes.end());

  // --- 2. The indexing run ---
  std::vector<double> ours, theirs, ours_cpu;
  long ours_kb = 0;
  for (int run = 0; run < kRuns; ++run) {
    const std::string mine = base + "/ours" + std::to_string(run);
    const std::string shell = base + "/mv" + std::to_string(run);
    if (!MakeImages(mine) || !MakeImages(shell)) {
      std::fprintf(stderr, "cannot make the images\n");
      return 1;
    }
    const bench::TChildRun r = bench::InChild([&] { return IndexingRun(mine); });
    if (!r.Ok) {
      std::fprintf(stderr, "the indexing run failed\n");
      return 1;
    }
    ours.push_back(r.Seconds);
    ours_cpu.push_back(r.CpuSeconds);
    ours_kb = std::max(ours_kb, r.MaxRssKb);
    const bench::TChildRun m = bench::RunTool(
        {"/bin/sh", "-c", "cd \"$1\" && for f in *.tif; do mv \"$f\" fertig/ || exit 1; done", "sh",
         shell});
    if (!m.Ok || fs::exists(shell + "/plan0000.tif")) {
      std::fprintf(stderr, "the mv loop failed\n");
      return 1;
    }
    if (!SameDoneFolder(mine, shell)) return 1;
    theirs.push_back(m.Seconds);
    fs::remove_all(mine);
    fs::remove_all(shell);
  }
  fs::remove_all(base);

  const double ours_ms = 1e3 * bench::Median(ours);
  const double mv_ms = 1e3 * bench::Median(theirs);
  std::printf("Reference tables and index files (load %s):\n", bench::LoadAverage().c_str());
  std::printf(
      "  table of %d rows: load %.1f ms, first lookup (a pass over the rows) %.1f ms, second"
      " (folding the key column into its index) %.1f ms\n",
      kRows, 1e3 * load, 1e3 * first, 1e3 * second);
  std::printf("  grep -i -F KEY FILE                 %8.3f ms\n", grep_ms);
  const double cold_ms = 1e3 * bench::Median(cold_times);
  std::printf(
      "  load + first lookup, a process      %8.3f ms (in the child %.3f ms)   ratio %5.2f (goal"
      " <= 2.0, like grep's process)\n",
      cold_ms, 1e3 * bench::Median(cold_jobs), cold_ms / grep_ms);
  std::printf("  a child of this program that does nothing %8.3f ms\n",
              1e3 * bench::Median(empty_children));
  std::printf(
      "  live lookup per keystroke           %8.4f ms (%.2f us, worst %.1f us)   ratio %.6f"
      " (goal <= 0.5; <= 5 ms)\n",
      keystroke_ms, 1e3 * keystroke_ms, 1e3 * worst_ms, keystroke_ms / grep_ms);
  std::printf("  %d images moved by a mv loop      %8.1f ms\n", kImages, mv_ms);
  std::printf(
      "  indexing run over %d images       %8.1f ms (cpu %.1f)   %ld KB   ratio %5.2f"
      " (goal <= 1.0)\n",
      kImages, ours_ms, 1e3 * bench::Median(ours_cpu), ours_kb, ours_ms / mv_ms);
  return 0;
}
