// "&Alle Anwenden" of an indexing rule with 20 index terms on one
// generated folder of 10,000 TIFF documents, each with its recognised text
// of 5 kB beside it (".txt"), against `grep -rilF -e w1 ... -e w20 DIR`
// for the same 20 words. Every tenth text holds one of the words. Each run
// of ours applies the rule to a fresh copy of the project (a child
// process), so that every run renames the same documents. Both sides are
// timed as processes from here (grep from its start to its end, ours from
// the fork of the loaded program to the end of the child); the rule's own
// time inside the child is shown beside. Prints the medians of several
// runs, the ratio ours / theirs and the peak memory. The documents renamed
// must be those whose texts grep lists, or the run has no result.
#include "bench/bench_child.h"
#include "bench/bench_load.h"
#include "bench/bench_texts.h"
#include "mero/documents/dokumentendatei.h"
#include "mero/framework/job.h"
#include "mero/framework/project_tree.h"
#include "mero/indexing/index_term.h"
#include "mero/indexing/indexing_rule.h"
#include "mero/projects/entry_factory.h"
#include "mero/projects/mero_dokument.h"
#include "mero/projects/ordner.h"
#include "mero/projects/projekt.h"
#include "mero/projects/verzeichnis.h"
#include "mero/services/options.h"

#include <QDir>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kFiles = 10000;
constexpr int kTextBytes = 5000;
constexpr int kEvery = 10;  // every tenth text holds one of the words
constexpr int kRuns = 7;
const char* const kWords[] = {
    "Zahlungserinnerung", "Gutschrift",  "Mahnbescheid", "Lieferschein", "Angebot",
    "Bestellung",         "Quittung",    "Vertrag",      "Kuendigung",   "Steuerbescheid",
    "Versicherung",       "Kontoauszug", "Reisekosten",  "Lohnzettel",   "Nebenkosten",
    "Darlehen",           "Mietvertrag", "Spende",       "Arztbrief",    "Zeugnis"};
constexpr int kWordCount = sizeof kWords / sizeof *kWords;

class CountingTree : public IEntryTree {
 public:
  Item InsertItem(const QString&, int, int, Item, CTreeEntry* entry) override { return entry; }
};

// The stems of the documents the rule renamed, sorted.
std::vector<std::string> FlaggedStems(const COrdner& folder) {
  std::vector<std::string> stems;
  for (CObject* object : *folder.GetDokumentendatei()) {
    auto* document = static_cast<CDokumentendatei*>(object);
    if (document->GetIstAutomatischIndiziert())
      stems.push_back(bench::StemOf(document->GetDateiname().toStdString()));
  }
  std::sort(stems.begin(), stems.end());
  return stems;
}

}  // namespace

int main() {
  RegisterProjectClasses();
  g_Options.SetBeimOffnenNeueDokumenteSuchen(1);
  g_Options.SetErweiterungen(QStringLiteral(".tif .jpg .doc .gif .pdf"));

  const QString base = QString::fromStdString(bench::BenchFolder("mero-bench-indexing"));
  if (base.isEmpty()) {
    std::fprintf(stderr, "cannot make the benchmark folder\n");
    return 1;
  }
  const QString dir = base + QStringLiteral("/Akten");
  if (!bench::WriteRecognisedDocuments(dir, kFiles, kTextBytes, 32, [](int i) {
        return i % kEvery == 0 ? kWords[(i / kEvery) % kWordCount] : nullptr;
      })) {
    std::fprintf(stderr, "cannot make the test folder %s\n", qPrintable(dir));
    return 1;
  }
  const long expected = kFiles / kEvery;

  // Warm the page cache once, then grep.
  std::vector<std::string> grep = {"/usr/bin/grep", "-rilF"};
  for (const char* word : kWords) {
    grep.push_back("-e");
    grep.push_back(word);
  }
  grep.push_back(dir.toStdString());
  // grep's answer: the texts that hold a word, as the stems of their
  // documents.
  bool grepOk = false;
  std::vector<std::string> grepStems;
  for (const std::string& line : bench::RunCollectingLines(grep, grepOk))
    grepStems.push_back(bench::StemOf(line));
  std::sort(grepStems.begin(), grepStems.end());
  if (!grepOk || long(grepStems.size()) != expected) {
    std::fprintf(stderr, "grep found %zu files, not %ld\n", grepStems.size(), expected);
    return 1;
  }
  std::vector<double> grepTimes, grepCpu;
  long grepKb = 0;
  for (int run = 0; run < kRuns; ++run) {
    const bench::TChildRun r = bench::RunTool(grep);
    if (!r.Ok) {
      std::fprintf(stderr, "grep failed\n");
      return 1;
    }
    grepTimes.push_back(r.Seconds);
    grepCpu.push_back(r.CpuSeconds);
    grepKb = std::max(grepKb, r.MaxRssKb);
  }

  CMero_Dokument document;
  document.OnNewDocument();
  CJobQueue::Instance().Clear();
  CProjekt* project = document.GetProjekt();
  auto* directory = static_cast<CVerzeichnis*>(project->GetVerzeichnis()->GetAt(0));
  directory->SetVerzeichnis(base);
  COrdner* folder = AppendFolderForDirectory(directory, directory->ListRef(CVerzeichnis::kOrdner),
                                             QStringLiteral("Akten"), true);
  CountingTree shown;
  folder->HasChildren();
  folder->InsertChildrenIntoTree(&shown, nullptr, FALSE);
  const qsizetype documents =
      folder->GetDokumentendatei() ? folder->GetDokumentendatei()->GetSize() : 0;
  if (documents != kFiles) {
    std::fprintf(stderr, "the folder holds %lld documents, not %d\n",
                 static_cast<long long>(documents), kFiles);
    return 1;
  }
  auto* rule = new CAutomatische_Indizierung;
  rule->SetBezeichnung(QStringLiteral("Posteingang"));
  rule->AddChild(project->ListRef(CProjekt::kAutomatischeIndizierung), project, FALSE);
  for (const char* word : kWords) {
    auto* term = new CIndizierung___Begriff;
    term->SetBezeichnung(QString::fromUtf8(word));
    term->SetSuchtext(QString::fromUtf8(word).toLower());
    term->AddChild(rule->ListRef(CAutomatische_Indizierung::kBegriffe), rule, FALSE);
  }

  const long idleKb = bench::IdleChildKb();
  std::vector<double> ourTimes, ourRuleTimes, ourCpu;
  long ourKb = 0;
  for (int run = 0; run < kRuns; ++run) {
    const auto forked = std::chrono::steady_clock::now();
    const bench::TChildRun r = bench::InChild([&] {
      // The child's first write to a page it shares with the parent copies
      // the page: touch the documents' texts (their reference counts)
      // before the clock starts, as they stand in a program that has shown
      // them.
      long touched = 0;
      for (CObject* object : *folder->GetDokumentendatei()) {
        auto* d = static_cast<CDokumentendatei*>(object);
        touched += d->GetBezeichnung().size() + d->GetDateiname().size();
      }
      const auto start = std::chrono::steady_clock::now();
      const bool ok = rule->ApplyAll() == kFiles && touched > 0;
      bench::ChildParts()[0] = bench::SecondsSince(start);
      return ok && FlaggedStems(*folder) == grepStems;
    });
    const double whole = bench::SecondsSince(forked);
    if (!r.Ok) {
      std::fprintf(stderr, "the rule did not rename the %ld documents grep found\n", expected);
      return 1;
    }
    ourTimes.push_back(whole);
    ourRuleTimes.push_back(r.Parts[0]);
    ourCpu.push_back(r.CpuSeconds);
    ourKb = std::max(ourKb, r.MaxRssKb);
  }
  CJobQueue::Instance().Clear();
  QDir(base).removeRecursively();

  const double grepMs = 1e3 * bench::Median(grepTimes);
  const double ourMs = 1e3 * bench::Median(ourTimes);
  std::printf(
      "%d documents with texts of %d bytes, %d terms, %ld renamed, medians of %d runs"
      " (load %s):\n",
      kFiles, kTextBytes, kWordCount, expected, kRuns, bench::LoadAverage().c_str());
  std::printf("  grep -rilF -e w1 ... -e w20 DIR    %8.2f ms (cpu %.2f)   %8ld KB\n", grepMs,
              1e3 * bench::Median(grepCpu), grepKb);
  std::printf(
      "  \"Alle Anwenden\", 20 terms, a process %8.2f ms (cpu %.2f; the rule itself %.2f ms)"
      "   %8ld KB (%ld KB of it the project before the run)   ratio %5.2f (goal <= 1.0)\n",
      ourMs, 1e3 * bench::Median(ourCpu), 1e3 * bench::Median(ourRuleTimes), ourKb, idleKb,
      ourMs / grepMs);
  return 0;
}
