// The export run against Python's csv writer: 100,000 documents with 10
// columns (texts with umlauts, separators and quotes among them) exported
// by an export definition, against csv.writer writing the same rows, held
// in memory, to a file in Windows-1252. Prints the medians of several runs
// and the ratio ours / theirs. Ours includes the sync of the safe write
// (temporary file, flushed to the disk, renamed), which the writer does not.
// The rows Python's csv reader reads back from our file must be the header
// and every document's field values, and the file Python writes from them
// must be ours byte for byte; else the benchmark fails.
#include "bench/bench_child.h"
#include "bench/bench_load.h"
#include "mero/documents/dokumentendatei.h"
#include "mero/export/export_column.h"
#include "mero/export/export_definition.h"
#include "mero/projects/entry_factory.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int kDocuments = 100000;
constexpr int kRuns = 9;

// Documents and the definition below one holder.
class CHolder : public CTreeEntry {
 public:
  ~CHolder() override {
    m_documents.DeleteAll();
    m_exports.DeleteAll();
  }
  int GetChildArrayCount() const override { return 2; }
  CObArray* GetChildArray(int index) const override {
    return index == 0 ? const_cast<CObArray*>(&m_documents) : const_cast<CObArray*>(&m_exports);
  }
  CObArray m_documents;
  CObArray m_exports;
};

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main() {
  QTemporaryDir dir;
  qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toUtf8());
  RegisterProjectClasses();
  CHolder holder;
  for (int i = 0; i < kDocuments; ++i) {
    auto* document = new CDokumentendatei;
    document->SetBezeichnung(QStringLiteral("Rechnung Müller %1").arg(i));
    document->SetKeywort(QStringLiteral("Größe; Maß %1").arg(i % 97));
    document->SetKommentar(QStringLiteral("sagt \"ja\" zu Nummer %1").arg(i));
    document->SetDateiname(QStringLiteral("Bild%1.tif").arg(i, 6, 10, QLatin1Char('0')));
    document->SetZeit(QStringLiteral("12:%1").arg(i % 60, 2, 10, QLatin1Char('0')));
    document->SetUeberprueftVon(QStringLiteral("Sachbearbeiter %1").arg(i % 13));
    document->SetTexterkennungsdatei(QStringLiteral("Bild%1.TXT").arg(i));
    document->SetFlaeche(0.0625 * (i % 16));
    document->SetParent(&holder);
    document->SetOwnerArray(&holder.m_documents);
    holder.m_documents.Add(document);
  }
  auto* definition = new CExport;
  definition->SetParent(&holder);
  definition->SetOwnerArray(&holder.m_exports);
  holder.m_exports.Add(definition);
  const QString ours = dir.filePath(QStringLiteral("ours.csv"));
  definition->SetDateiname(ours);
  definition->SetKopfzeileErstellen(TRUE);
  const char* fields[] = {"Bezeichnung", "Keywort",       "Kommentar",           "Dateiname",
                          "Zeit",        "Überprüft von", "Texterkennungsdatei", "Fläche",
                          "markiert",    "Datum"};
  for (const char* field : fields) {
    auto* column = new CExport_Feld;
    column->SetFeldname(QString::fromUtf8(field));
    column->AddChild(definition->ListRef(CExport::kExportFeld), definition, FALSE);
  }

  std::vector<double> ourTimes;
  for (int run = 0; run < kRuns; ++run) {
    QElapsedTimer timer;
    timer.start();
    if (!definition->RunExport()) {
      std::printf("export failed\n");
      return 1;
    }
    ourTimes.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e9);
  }

  // Python reads our rows into memory first and times only the writing.
  const QString script =
      QStringLiteral(
          "import csv, sys, time\n"
          "rows = list(csv.reader(open(sys.argv[1], newline='', encoding='cp1252'), "
          "delimiter=';'))\n"
          "times = []\n"
          "for run in range(%1):\n"
          "    start = time.perf_counter()\n"
          "    with open(sys.argv[2], 'w', newline='', encoding='cp1252') as f:\n"
          "        csv.writer(f, delimiter=';', lineterminator='\\r\\n').writerows(rows)\n"
          "    times.append(time.perf_counter() - start)\n"
          "times.sort()\n"
          "with open(sys.argv[3], 'w', encoding='utf-8', newline='') as f:\n"
          "    f.write(''.join('\\x1f'.join(row) + '\\n' for row in rows))\n"
          "print(times[len(times) // 2], len(rows))\n")
          .arg(kRuns);
  QProcess python;
  python.start(QString::fromStdString(bench::PeerPath("/usr/bin/python3")),
               {QStringLiteral("-c"), script, ours, dir.filePath(QStringLiteral("theirs.csv")),
                dir.filePath(QStringLiteral("rows.txt"))});
  if (!python.waitForFinished(600000) || python.exitCode() != 0) {
    std::printf("python3 failed: %s\n", python.readAllStandardError().constData());
    return 1;
  }
  const QStringList answer =
      QString::fromUtf8(python.readAllStandardOutput()).split(QLatin1Char(' '));
  const double theirs = answer.value(0).toDouble();
  const double our = Median(ourTimes);
  std::printf("export of %d documents with 10 columns (%d rows read back by Python)\n", kDocuments,
              answer.value(1).trimmed().toInt());
  std::printf("  ours (export run)      %8.3f s\n", our);
  std::printf("  theirs (csv.writer)    %8.3f s\n", theirs);
  std::printf("  ratio ours / theirs    %8.2f\n", theirs > 0 ? our / theirs : 0.0);

  // The rows as Python read them, fields apart by 0x1F, against the header
  // and the documents' values.
  QString expected;
  for (const char* field : fields) {
    if (field != fields[0]) expected += QChar(0x1F);
    expected += QString::fromUtf8(field);
  }
  expected += QLatin1Char('\n');
  for (int i = 0; i < holder.m_documents.GetSize(); ++i) {
    const auto* document = static_cast<const CDokumentendatei*>(holder.m_documents.GetAt(i));
    for (const char* field : fields) {
      if (field != fields[0]) expected += QChar(0x1F);
      expected += document->GetFieldValue(QString::fromUtf8(field));
    }
    expected += QLatin1Char('\n');
  }
  QFile rowsFile(dir.filePath(QStringLiteral("rows.txt")));
  const QString read =
      rowsFile.open(QIODevice::ReadOnly) ? QString::fromUtf8(rowsFile.readAll()) : QString();
  bool same = read == expected;
  if (!same) {
    const QStringList a = read.split(QLatin1Char('\n')), b = expected.split(QLatin1Char('\n'));
    int row = 0;
    while (row < a.size() && row < b.size() && a[row] == b[row]) ++row;
    std::printf("  the rows read back differ from row %d: \"%s\" against \"%s\"\n", row,
                qPrintable(a.value(row).replace(QChar(0x1F), QLatin1Char('|'))),
                qPrintable(b.value(row).replace(QChar(0x1F), QLatin1Char('|'))));
  }
  QFile ourFile(ours), theirFile(dir.filePath(QStringLiteral("theirs.csv")));
  const bool sameBytes = ourFile.open(QIODevice::ReadOnly) && theirFile.open(QIODevice::ReadOnly) &&
                         ourFile.readAll() == theirFile.readAll();
  if (!sameBytes) std::printf("  csv.writer's file of the same rows differs from ours\n");
  std::printf("  rows read back: %s; csv.writer's file %s ours\n",
              same ? "the header and every document's values" : "DIFFERENT",
              sameBytes ? "is byte for byte" : "DIFFERS from");
  return same && sameBytes && answer.value(1).trimmed().toInt() == kDocuments + 1 ? 0 : 1;
}
