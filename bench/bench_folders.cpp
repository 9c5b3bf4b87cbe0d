// The disk mirror and the folder file against find(1) on one generated
// folder of 10,000 files:
//   - the first expansion of a folder that has no "Ordner.inf" yet (the
//     tree's question for children, then the expansion, which takes every
//     file as a document, and the labels and pictures of the 1,000 rows
//     the project tree lays out in its expansion; no listing of the folder
//     kept from an earlier run, so the question reads the directory and
//     the expansion takes what it read) and a second expansion (every
//     file known, the same rows asked),
//     against the same listing in this process (readdir, and fstatat of
//     every file for its size and date: our expansion runs in-process,
//     so the goal holds against this) and beside it against
//     `find DIR -maxdepth 1 -type f | wc -l` (find's lines counted here,
//     as wc does; about a third of its time is its process start);
//   - the write of the folder file of those 10,000 documents (safe: a
//     temporary file, synced, renamed over the old file, the folder synced;
//     nothing changed the file since the last write) against dd writing
//     the same bytes with conv=fsync, against the same bytes written and
//     synced in this process, and against the same bytes put in place by
//     the steps of a safe write in this process (a temporary file beside
//     the folder file written and synced, renamed over the copy of the
//     last round, the folder synced: the like pair of our write, whose
//     steps dd leaves out); beside them how long building the record in
//     memory takes; its read; and all of it again for a folder of 100,000
//     files, whose times give the growth exponent. The copies must hold
//     the folder file's bytes and the file must read back with every
//     document, or the benchmark fails.
// Prints the medians of several runs and the ratios ours / theirs.
//
//   bench_folders               the figures above
//   bench_folders expand N      one first expansion of a new folder of N
//                               files alone (FirstExpansion, to be looked
//                               at with callgrind --toggle-collect), beside
//                               the in-process listing of the same folder
//                               (the smallest of three, before it); with
//                               BENCH_RECORD set, then its folder file's
//                               record built in memory (BuildRecord);
//                               with BENCH_WRITE set, its folder file
//                               written, and written again (WriteAgain:
//                               the write of an unchanged folder)
#include "bench/bench_child.h"
#include "bench/bench_load.h"
#include "mero/documents/dokumentendatei.h"
#include "mero/documents/folder_facts.h"
#include "mero/framework/job.h"
#include "mero/framework/tree_document.h"
#include "mero/projects/entry_factory.h"
#include "mero/projects/mero_dokument.h"
#include "mero/projects/ordner.h"
#include "mero/projects/projekt.h"
#include "mero/projects/verzeichnis.h"
#include "mero/services/options.h"
#include "platform/mfc/archive.h"
#include "platform/win/process.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kFiles = 10000;
constexpr int kLargeFiles = 100000;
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

// Empty TIFF files "Bild<n>.tif" of a new folder; false when one cannot be
// made.
bool MakeFiles(const QString& dir, int files) {
  QDir().mkpath(dir);
  for (int i = 1; i <= files; ++i) {
    QFile file(dir + QStringLiteral("/Bild%1.tif").arg(i, 6, 10, QLatin1Char('0')));
    if (!file.open(QIODevice::WriteOnly) || file.write("II*\0", 4) != 4) {
      std::fprintf(stderr, "cannot make the test folder %s\n", qPrintable(dir));
      return false;
    }
  }
  return true;
}

QByteArray Contents(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The same bytes written as dd conv=fsync writes them, in this process:
// one file made, written, synced and closed.
bool WriteSynced(const QString& path, const QByteArray& bytes) {
  const int fd = open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return false;
  bool ok = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
  ok = fsync(fd) == 0 && ok;
  return close(fd) == 0 && ok;
}

// The same bytes put in place as a safe write does it, in this process: a
// temporary file beside the target made, written and synced, renamed over
// the target, and the folder synced.
bool WriteSafely(const QString& path, const QByteArray& bytes) {
  const QByteArray target = QFile::encodeName(path);
  const qsizetype slash = target.lastIndexOf('/');
  const QByteArray folder = target.left(slash);
  const QByteArray temp = folder + "/." + target.mid(slash + 1) + ".tmp";
  const int fd = open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  bool ok = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
  ok = fsync(fd) == 0 && ok;
  ok = close(fd) == 0 && ok;
  ok = ok && rename(temp.constData(), target.constData()) == 0;
  if (!ok) unlink(temp.constData());
  const int dir = open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ok = dir >= 0 && fsync(dir) == 0 && ok;
  if (dir >= 0) close(dir);
  return ok;
}

struct FolderFileFigures {
  bool ok = false;
  int documents = 0;
  qint64 bytes = 0;
  double expansionMs = 0, writeMs = 0, recordMs = 0, ddMs = 0, plainMs = 0, safeMs = 0, readMs = 0;
};

// The folder file of the documents of base/Akten (documents files):
// written (nothing changed it since the last write), read, and the same
// bytes written by dd with a sync and by this process with a sync; the
// copies must hold the folder file's bytes and the file must read back.
FolderFileFigures MeasureFolderFile(const QString& base, int documents) {
  FolderFileFigures figures;
  figures.documents = documents;
  const QString folderFile = base + QStringLiteral("/Akten/Ordner.inf");
  const QString copy = base + QStringLiteral("/kopie.inf");
  const QString plain = base + QStringLiteral("/kopie2.inf");
  // Beside the folder file, hidden from the scan as our temporaries are.
  const QString safe = base + QStringLiteral("/Akten/.kopie3.inf");
  std::vector<double> expansion, write, record, dd, synced, safely, read;
  Project project(base);
  CountingTree tree;
  // A first expansion: no listing of the folder kept from an earlier one.
  CFolderListing::ForgetKeptNames();
  expansion.push_back(Milliseconds([&] {
    project.folder->HasChildren();
    CTreeExpansion scope;
    project.folder->InsertChildrenIntoTree(&tree, nullptr, FALSE);
    tree.ShowRows();
  }));
  if (tree.items != documents) {
    std::fprintf(stderr, "the expansion showed %ld documents, not %d\n", tree.items, documents);
    return figures;
  }
  // The copy the safe steps replace, as our write replaces the file.
  if (!project.folder->WriteFolderFile() || !WriteSafely(safe, Contents(folderFile))) {
    std::fprintf(stderr, "the folder file cannot be written\n");
    return figures;
  }
  for (int run = 0; run < kRuns; ++run) {
    write.push_back(Milliseconds([&] { project.folder->WriteFolderFile(); }));
    const QByteArray bytes = Contents(folderFile);
    figures.bytes = bytes.size();
    QByteArray built;
    record.push_back(Milliseconds([&] {
      CArchive ar = CArchive::ForStoring(folderFile);
      project.folder->Serialize(ar);
      ar.Close();
      built = ar.TakeData();
    }));
    dd.push_back(Milliseconds([&] {
      Run({"/usr/bin/dd", "if=" + folderFile.toStdString(), "of=" + copy.toStdString(), "bs=1M",
           "conv=fsync", "status=none"});
    }));
    bool plainOk = false;
    synced.push_back(Milliseconds([&] { plainOk = WriteSynced(plain, bytes); }));
    bool safeOk = false;
    safely.push_back(Milliseconds([&] { safeOk = WriteSafely(safe, bytes); }));
    if (bytes.isEmpty() || Contents(copy) != bytes || !plainOk || Contents(plain) != bytes ||
        !safeOk || Contents(safe) != bytes || built != bytes) {
      std::fprintf(stderr, "the copies of the folder file differ from it\n");
      return figures;
    }
    // The record built goes before the read, which would otherwise run
    // beside a whole record more of the benchmark's memory (and slower).
    built = QByteArray();
    Project reader(base);
    read.push_back(Milliseconds([&] { reader.folder->ReadFolderFile(); }));
    if (!reader.folder->GetDokumentendatei() ||
        reader.folder->GetDokumentendatei()->GetSize() != documents) {
      std::fprintf(stderr, "the folder file did not read back\n");
      return figures;
    }
  }
  figures.expansionMs = Median(expansion);
  figures.writeMs = Median(write);
  figures.recordMs = Median(record);
  figures.ddMs = Median(dd);
  figures.plainMs = Median(synced);
  figures.safeMs = Median(safely);
  figures.readMs = Median(read);
  figures.ok = true;
  return figures;
}

// The first expansion of the project's folder: the question for children,
// the expansion and the rows shown.
__attribute__((noinline)) void FirstExpansion(Project& project, CountingTree& tree) {
  project.folder->HasChildren();
  CTreeExpansion scope;
  project.folder->InsertChildrenIntoTree(&tree, nullptr, FALSE);
  tree.ShowRows();
}

// The record of the project's folder file built in memory, as its write
// builds it; its size.
__attribute__((noinline)) qsizetype BuildRecord(Project& project) {
  CArchive ar = CArchive::ForStoring(project.folder->GetFolderFilePath());
  project.folder->Serialize(ar);
  ar.Close();
  return ar.TakeData().size();
}

// The folder file of the project's folder written again.
__attribute__((noinline)) void WriteAgain(Project& project) {
  project.folder->WriteFolderFile();
}

}  // namespace

int main(int argc, char** argv) {
  RegisterProjectClasses();
  g_Options.SetBeimOffnenNeueDokumenteSuchen(1);
  g_Options.SetNeueDokumenteVorneEinfugen(1);
  g_Options.SetErweiterungen(QStringLiteral(".tif .jpg .doc .gif .pdf .htm .html .JPG .TIF"));
  if (argc == 3 && std::string(argv[1]) == "expand") {
    const int files = std::max(1, std::atoi(argv[2]));
    const char* tmp = std::getenv("TMPDIR");
    const QString root = QString::fromUtf8(tmp && *tmp == '/' ? tmp : "/tmp") +
                         QStringLiteral("/mero-bench-expand-%1").arg(getpid());
    if (!MakeFiles(root + QStringLiteral("/Akten"), files)) return 1;
    long shown = 0;
    double ms = 0;
    double listMs = 0;
    long listed = 0;
    for (int run = 0; run < 3; ++run) {
      const double once = Milliseconds(
          [&] { listed = ListInProcess((root + QStringLiteral("/Akten")).toStdString()); });
      listMs = run == 0 ? once : std::min(listMs, once);
    }
    rusage before{}, after{};
    {
      Project project(root);
      CountingTree tree;
      CFolderListing::ForgetKeptNames();
      getrusage(RUSAGE_SELF, &before);
      ms = Milliseconds([&] { FirstExpansion(project, tree); });
      getrusage(RUSAGE_SELF, &after);
      shown = tree.items;
      if (std::getenv("BENCH_WRITE")) {
        project.folder->WriteFolderFile();
        WriteAgain(project);
      }
      if (std::getenv("BENCH_RECORD")) {
        const double recordMs = Milliseconds([&] { BuildRecord(project); });
        std::printf("the folder file's record built in %.2f ms\n", recordMs);
      }
    }
    QDir(root).removeRecursively();
    const auto seconds = [](const timeval& a, const timeval& b) {
      return double(b.tv_sec - a.tv_sec) + double(b.tv_usec - a.tv_usec) / 1e6;
    };
    std::printf(
        "first expansion of %d files: %ld documents shown, %.2f ms (user %.2f ms, system %.2f "
        "ms, %ld page faults)\n",
        files, shown, ms, 1e3 * seconds(before.ru_utime, after.ru_utime),
        1e3 * seconds(before.ru_stime, after.ru_stime), after.ru_minflt - before.ru_minflt);
    std::printf("readdir + fstatat of the same folder: %.2f ms, ratio %.2f (goal <= 1.5)\n", listMs,
                listMs > 0 ? ms / listMs : 0.0);
    return shown == files && listed == files ? 0 : 1;
  }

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
    // The names kept from the last run's read of the folder would spare
    // this run's question for children its read: each run is a first one.
    CFolderListing::ForgetKeptNames();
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

  // The folder file of those documents, and of ten times as many.
  const FolderFileFigures small = MeasureFolderFile(base, kFiles);
  if (!small.ok) return 1;
  const QString largeBase = base + QStringLiteral("/gross");
  if (!MakeFiles(largeBase + QStringLiteral("/Akten"), kLargeFiles)) return 1;
  const FolderFileFigures large = MeasureFolderFile(largeBase, kLargeFiles);
  if (!large.ok) return 1;
  QDir(base).removeRecursively();

  const double findMs = Median(findTimes);
  const double firstMs = Median(firstTimes);
  const double secondMs = Median(secondTimes);
  std::printf("folder of %d files (%ld documents shown), medians of %d runs:\n", kFiles, shown,
              kRuns);
  const double listMs = Median(listTimes);
  std::printf("  readdir + fstatat in this process  %8.2f ms\n", listMs);
  std::printf("  find -maxdepth 1 -type f | wc -l   %8.2f ms (a process of its own)\n", findMs);
  std::printf(
      "  first expansion (no Ordner.inf)    %8.2f ms   ratio %5.2f to the listing (goal <= 1.5), "
      "%5.2f to find\n",
      firstMs, firstMs / listMs, firstMs / findMs);
  std::printf(
      "  second expansion                   %8.2f ms   ratio %5.2f to the listing (goal <= 1.0), "
      "%5.2f to find\n",
      secondMs, secondMs / listMs, secondMs / findMs);
  for (const FolderFileFigures* figures : {&small, &large}) {
    std::printf("folder file of %d documents (%lld bytes), medians of %d runs:\n",
                figures->documents, static_cast<long long>(figures->bytes), kRuns);
    std::printf("  write (safe, synced)               %8.2f ms\n", figures->writeMs);
    std::printf("    of which building the record     %8.2f ms (in memory, alone)\n",
                figures->recordMs);
    std::printf("  dd conv=fsync of the same bytes    %8.2f ms   ratio %5.2f (goal <= 2.0)\n",
                figures->ddMs, figures->writeMs / figures->ddMs);
    std::printf("  write + fsync here, same bytes     %8.2f ms   ratio %5.2f\n", figures->plainMs,
                figures->writeMs / figures->plainMs);
    std::printf(
        "  temporary + fsync + rename + folder fsync here, same bytes %8.2f ms   ratio %5.2f\n",
        figures->safeMs, figures->writeMs / figures->safeMs);
    std::printf("  read                               %8.2f ms\n", figures->readMs);
    std::printf("  first expansion                    %8.2f ms\n", figures->expansionMs);
  }
  // How the times grow from 10,000 to 100,000 documents: 1.0 is linear.
  const auto exponent = [](double a, double b) {
    return std::log(b / a) / std::log(double(kLargeFiles) / kFiles);
  };
  std::printf(
      "growth exponent from %d to %d documents: write %.2f (goal 1.0), dd %.2f, safe steps %.2f, "
      "read %.2f, first expansion %.2f\n",
      kFiles, kLargeFiles, exponent(small.writeMs, large.writeMs), exponent(small.ddMs, large.ddMs),
      exponent(small.safeMs, large.safeMs), exponent(small.readMs, large.readMs),
      exponent(small.expansionMs, large.expansionMs));
  return 0;
}
