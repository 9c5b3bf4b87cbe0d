// The disk mirror and the folder file against find(1) on one generated
// folder of 10,000 files:
//   - the first expansion of a folder that has no "Ordner.inf" yet (the
//     tree's question for children, then the expansion, which takes every
//     file as a document, and the labels and pictures of the 1,000 rows
//     the project tree lays out in its expansion) and a second expansion
//     (every file known, the same rows asked),
//     against the same listing in this process (readdir, and fstatat of
//     every file for its size and date: our expansion runs in-process,
//     so the goal holds against this) and beside it against
//     `find DIR -maxdepth 1 -type f | wc -l` (find's lines counted here,
//     as wc does; about a third of its time is its process start);
//   - the write of the folder file of those 10,000 documents (safe: a
//     temporary file, synced, renamed) against dd writing the same bytes
//     with conv=fsync, and its read.
// Prints the medians of several runs and the ratios ours / theirs.
#include "bench/bench_child.h"
#include "bench/bench_load.h"
#include "mero/documents/dokumentendatei.h"
#include "mero/framework/job.h"
#include "mero/framework/tree_document.h"
#include "mero/projects/entry_factory.h"
#include "mero/projects/mero_dokument.h"
#include "mero/projects/ordner.h"
#include "mero/projects/projekt.h"
#include "mero/projects/verzeichnis.h"
#include "mero/services/options.h"
#include "platform/win/process.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kFiles = 10000;
constexpr int kRuns = 7;

// A tree as the project tree is one: items whose label and picture are
// asked for when their rows are laid out (InsertEntryItem) are counted,
// and ShowRows asks for those of the rows the project tree lays out in its
// expansion (it measures a thousand rows at most for its column's width).
class CountingTree : public IEntryTree {
 public:
  Item InsertItem(const QString&, int, int, Item, CTreeEntry* entry) override {
    if (entry) ++items;
    return entry;
  }
  Item InsertEntryItem(Item, CTreeEntry* entry) override {
    ++items;
    if (waiting.size() < kRowsInSight) waiting.push_back(entry);
    return entry;
  }
  // The label and picture of each row in sight.
  void ShowRows() {
    for (CTreeEntry* entry : waiting) {
      images += entry->GetImageIndex();
      labels += entry->GetDisplayName().size();
    }
    waiting.clear();
  }
  static constexpr size_t kRowsInSight = 1000;
  long items = 0;
  long images = 0;
  long labels = 0;
  std::vector<CTreeEntry*> waiting;
};

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// The files of the folder as a small program lists them in-process:
// readdir, and fstatat of each file for its size and date. The number of
// regular files, -1 when the folder cannot be read.
long ListInProcess(const std::string& folder) {
  DIR* dir = opendir(folder.c_str());
  if (!dir) return -1;
  long files = 0;
  long long bytes = 0;
  while (const dirent* entry = readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    struct stat st;
    if (fstatat(dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
      continue;
    ++files;
    bytes += st.st_size + st.st_mtime % 2;
  }
  closedir(dir);
  return bytes >= 0 ? files : -1;
}

double Milliseconds(const std::function<void()>& work) {
  QElapsedTimer timer;
  timer.start();
  work();
  return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

bool Run(const std::vector<std::string>& argv) {
  CChildProcess child;
  std::vector<std::string> args = argv;
  args.at(0) = bench::PeerPath(args[0]);
  if (!child.Start(args, ProcessOptions{})) return false;
  child.Wait();
  return child.ExitCode() == 0;
}

struct Project {
  explicit Project(const QString& root) {
    document.OnNewDocument();
    CJobQueue::Instance().Clear();
    directory = static_cast<CVerzeichnis*>(document.GetProjekt()->GetVerzeichnis()->GetAt(0));
    directory->SetVerzeichnis(root);
    folder = AppendFolderForDirectory(directory, directory->ListRef(CVerzeichnis::kOrdner),
                                      QStringLiteral("Akten"), true);
  }
  CMero_Dokument document;
  CVerzeichnis* directory = nullptr;
  COrdner* folder = nullptr;
};

}  // namespace

int main() {
  RegisterProjectClasses();
  g_Options.SetBeimOffnenNeueDokumenteSuchen(1);
  g_Options.SetNeueDokumenteVorneEinfugen(1);
  g_Options.SetErweiterungen(QStringLiteral(".tif .jpg .doc .gif .pdf .htm .html .JPG .TIF"));

  const char* tmp = std::getenv("TMPDIR");
  const QString base = QString::fromUtf8(tmp && *tmp == '/' ? tmp : "/tmp") +
                       QStringLiteral("/mero-bench-folders-%1").arg(getpid());
  const QString dir = base + QStringLiteral("/Akten");
  QDir().mkpath(dir);
  for (int i = 1; i <= kFiles; ++i) {
    QFile file(dir + QStringLiteral("/Bild%1.tif").arg(i, 5, 10, QLatin1Char('0')));
    if (!file.open(QIODevice::WriteOnly) || file.write("II*\0", 4) != 4) {
      std::fprintf(stderr, "cannot make the test folder %s\n", qPrintable(dir));
      return 1;
    }
  }

  // find over the same folder.
  std::vector<double> findTimes;
  long found = 0;
  for (int run = 0; run < kRuns; ++run)
    findTimes.push_back(Milliseconds([&] {
      found = bench::RunCountingLines(
          {"/usr/bin/find", dir.toStdString(), "-maxdepth", "1", "-type", "f"});
    }));
  if (found != kFiles) {
    std::fprintf(stderr, "find counted %ld files, not %d\n", found, kFiles);
    return 1;
  }
  std::vector<double> listTimes;
  for (int run = 0; run < kRuns; ++run)
    listTimes.push_back(Milliseconds([&] { found = ListInProcess(dir.toStdString()); }));
  if (found != kFiles) {
    std::fprintf(stderr, "the listing counted %ld files, not %d\n", found, kFiles);
    return 1;
  }

  // Our expansions, each run on a fresh project.
  std::vector<double> firstTimes;
  std::vector<double> secondTimes;
  long shown = 0;
  for (int run = 0; run < kRuns; ++run) {
    Project project(base);
    CountingTree first;
    firstTimes.push_back(Milliseconds([&] {
      project.folder->HasChildren();
      CTreeExpansion expansion;
      project.folder->InsertChildrenIntoTree(&first, nullptr, FALSE);
      first.ShowRows();
    }));
    CountingTree second;
    secondTimes.push_back(Milliseconds([&] {
      project.folder->HasChildren();
      CTreeExpansion expansion;
      project.folder->InsertChildrenIntoTree(&second, nullptr, FALSE);
      second.ShowRows();
    }));
    if (first.items != kFiles || second.items != kFiles) {
      std::fprintf(stderr, "the expansions showed %ld and %ld documents, not %d\n", first.items,
                   second.items, kFiles);
      return 1;
    }
    shown = second.items;
  }

  // The folder file of those documents: written, read, and the same bytes
  // written by dd with a sync.
  std::vector<double> writeTimes;
  std::vector<double> readTimes;
  std::vector<double> ddTimes;
  const QString folderFile = dir + QStringLiteral("/Ordner.inf");
  const QString copy = base + QStringLiteral("/kopie.inf");
  qint64 fileSize = 0;
  {
    Project project(base);
    CountingTree tree;
    project.folder->HasChildren();
    project.folder->InsertChildrenIntoTree(&tree, nullptr, FALSE);
    for (int run = 0; run < kRuns; ++run) {
      writeTimes.push_back(Milliseconds([&] { project.folder->WriteFolderFile(); }));
      fileSize = QFile(folderFile).size();
      ddTimes.push_back(Milliseconds([&] {
        Run({"/usr/bin/dd", "if=" + folderFile.toStdString(), "of=" + copy.toStdString(), "bs=1M",
             "conv=fsync", "status=none"});
      }));
      Project reader(base);
      readTimes.push_back(Milliseconds([&] { reader.folder->ReadFolderFile(); }));
      if (!reader.folder->GetDokumentendatei() ||
          reader.folder->GetDokumentendatei()->GetSize() != kFiles) {
        std::fprintf(stderr, "the folder file did not read back\n");
        return 1;
      }
    }
  }
  QDir(base).removeRecursively();

  const double findMs = Median(findTimes);
  const double firstMs = Median(firstTimes);
  const double secondMs = Median(secondTimes);
  const double writeMs = Median(writeTimes);
  const double ddMs = Median(ddTimes);
  const double readMs = Median(readTimes);
  std::printf("folder of %d files (%ld documents shown), medians of %d runs:\n", kFiles, shown,
              kRuns);
  const double listMs = Median(listTimes);
  std::printf("  readdir + fstatat in this process  %8.2f ms\n", listMs);
  std::printf("  find -maxdepth 1 -type f | wc -l   %8.2f ms (a process of its own)\n", findMs);
  std::printf(
      "  first expansion (no Ordner.inf)    %8.2f ms   ratio %5.2f to the listing (goal <= 2.0), "
      "%5.2f to find\n",
      firstMs, firstMs / listMs, firstMs / findMs);
  std::printf(
      "  second expansion                   %8.2f ms   ratio %5.2f to the listing (goal <= 1.0), "
      "%5.2f to find\n",
      secondMs, secondMs / listMs, secondMs / findMs);
  std::printf("folder file of %d documents (%lld bytes):\n", kFiles,
              static_cast<long long>(fileSize));
  std::printf("  write (safe, synced)               %8.2f ms\n", writeMs);
  std::printf("  dd conv=fsync of the same bytes    %8.2f ms   ratio %5.2f\n", ddMs,
              writeMs / ddMs);
  std::printf("  read                               %8.2f ms\n", readMs);
  return 0;
}
