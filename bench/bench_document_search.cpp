// The full-text search of the search pane against grep on one generated
// folder of 10,000 TIFF documents, each with its recognised text of 5 kB
// beside it (".txt"): the search pass for a word that only the texts of
// every hundredth page hold, from the document directory down (after its
// counting run), against `grep -rliF WORD DIR` (grep's lines counted here).
// Both sides are timed as processes from here: grep from its start to its
// end, ours from the fork of the loaded program to the end of the child
// that searches (the pass's own time inside it shown beside). Prints the
// medians of several runs and the ratio ours / theirs; the documents
// listed must be those whose texts grep lists.
#include "bench/bench_child.h"
#include "bench/bench_load.h"
#include "bench/bench_texts.h"
#include "mero/documents/document_passes.h"
#include "mero/documents/document_services.h"
#include "mero/documents/dokumentendatei.h"
#include "mero/framework/job.h"
#include "mero/framework/progress.h"
#include "mero/framework/project_tree.h"
#include "mero/framework/requests.h"
#include "mero/projects/entry_factory.h"
#include "mero/projects/mero_dokument.h"
#include "mero/projects/ordner.h"
#include "mero/projects/projekt.h"
#include "mero/projects/verzeichnis.h"
#include "mero/services/options.h"
#include "platform/win/process.h"

#include <QDir>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kFiles = 10000;
constexpr int kTextBytes = 5000;
constexpr int kEvery = 100;  // every hundredth text holds the word
constexpr int kRuns = 7;
const char* const kWord = "Zahlungserinnerung";

class CountingTree : public IEntryTree {
 public:
  Item InsertItem(const QString&, int, int, Item, CTreeEntry* entry) override { return entry; }
};

// The result rows of the search: how many, and the stems of their files.
class CountingResults : public ISearchResults {
 public:
  void AddSearchResult(const QString&, const QString& fileName, CTreeEntry*) override {
    ++rows;
    stems.push_back(bench::StemOf(fileName.toStdString()));
  }
  long rows = 0;
  std::vector<std::string> stems;
};

}  // namespace

int main() {
  RegisterProjectClasses();
  g_Options.SetBeimOffnenNeueDokumenteSuchen(1);
  g_Options.SetErweiterungen(QStringLiteral(".tif .jpg .doc .gif .pdf"));

  const QString base = QString::fromStdString(bench::BenchFolder("mero-bench-search"));
  if (base.isEmpty()) {
    std::fprintf(stderr, "cannot make the benchmark folder\n");
    return 1;
  }
  const QString dir = base + QStringLiteral("/Akten");
  if (!bench::WriteRecognisedDocuments(dir, kFiles, kTextBytes, 24,
                                       [](int i) { return i % kEvery == 0 ? kWord : nullptr; })) {
    std::fprintf(stderr, "cannot make the test folder %s\n", qPrintable(dir));
    return 1;
  }
  const long expected = kFiles / kEvery;

  // Warm the page cache once, then grep.
  const std::vector<std::string> grep = {"/usr/bin/grep", "-rliF", kWord, dir.toStdString()};
  bool grepOk = false;
  std::vector<std::string> grepStems;
  for (const std::string& line : bench::RunCollectingLines(grep, grepOk))
    grepStems.push_back(bench::StemOf(line));
  std::sort(grepStems.begin(), grepStems.end());
  long grepped = 0;
  const double grepMs =
      1e3 * bench::MedianSeconds([&] { grepped = bench::RunCountingLines(grep); }, kRuns);
  if (!grepOk || grepped != expected || long(grepStems.size()) != expected) {
    std::fprintf(stderr, "grep found %ld files, not %ld\n", grepped, expected);
    return 1;
  }

  CMero_Dokument document;
  document.OnNewDocument();
  CJobQueue::Instance().Clear();
  auto* directory = static_cast<CVerzeichnis*>(document.GetProjekt()->GetVerzeichnis()->GetAt(0));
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

  CountingResults results;
  std::vector<double> searchTimes, passTimes, searchCpu;
  for (int run = 0; run < kRuns; ++run) {
    const auto forked = std::chrono::steady_clock::now();
    const bench::TChildRun r = bench::InChild([&] {
      const auto start = std::chrono::steady_clock::now();
      CSilentProgressPopup popup;
      CSearchRequest search;
      search.SetSearchKind(1);
      search.SetSearchText(QString::fromUtf8(kWord).toUpper());
      search.SetPopup(&popup);
      search.SetResults(&results);
      RunDocumentPass(*directory, search, popup);
      bench::ChildParts()[0] = bench::SecondsSince(start);
      std::sort(results.stems.begin(), results.stems.end());
      return results.rows == expected && search.GetExamined() == kFiles &&
             results.stems == grepStems;
    });
    const double whole = bench::SecondsSince(forked);
    if (!r.Ok) {
      std::fprintf(stderr, "the search did not list the %ld documents whose texts grep lists\n",
                   expected);
      return 1;
    }
    searchTimes.push_back(1e3 * whole);
    passTimes.push_back(1e3 * r.Parts[0]);
    searchCpu.push_back(1e3 * r.CpuSeconds);
  }
  CJobQueue::Instance().Clear();
  QDir(base).removeRecursively();

  const double searchMs = bench::Median(searchTimes);
  std::printf("%d documents with texts of %d bytes, %ld hits, medians of %d runs (load %s):\n",
              kFiles, kTextBytes, expected, kRuns, bench::LoadAverage().c_str());
  std::printf("  grep -rliF WORD DIR                %8.2f ms\n", grepMs);
  std::printf(
      "  search pass, full text (mode 1), a process %8.2f ms (cpu %.2f; the pass itself %.2f ms)"
      "   ratio %5.2f (goal <= 1.0)\n",
      searchMs, bench::Median(searchCpu), bench::Median(passTimes), searchMs / grepMs);
  return 0;
}
