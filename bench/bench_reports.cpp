// Benchmark of the reports: a report of one table of 6 columns printed to
// PDF (the whole process) against LibreOffice's headless conversion of the
// same table written as HTML (soffice --convert-to pdf; goal: ratio ours /
// theirs <= 0.5); the time per page of reports of about 100 and 1,000
// pages (the pages are counted once and each page printed from its start,
// so the time per page stays flat); the HTML rendering of the table
// against a Python script that makes, escapes and writes the same cells,
// both whole processes whose files must be equal (goal <= 0.5); and
// sorting the 20,000 rows by a date column (goal <= 10 ms).
//
//   bench_reports [runs] [html]   (html: the sorting and the HTML only)
#include "bench/bench_child.h"
#include "bench/bench_load.h"
#include "mero/reports/html_report_writer.h"
#include "mero/reports/report_classes.h"
#include "mero/reports/report_document.h"
#include "mero/reports/report_print.h"
#include "mero/reports/report_table.h"
#include "platform/ui/application.h"

#include <QFile>
#include <QPageSize>
#include <QPrinter>
#include <QString>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int kRows = 20000;

QString DateOf(int i) {
  const int day = 1 + (i * 7919) % 28;
  const int month = 1 + (i * 104729) % 12;
  const int year = 1990 + (i * 31) % 35;
  return QStringLiteral("%1.%2.%3")
      .arg(day, 2, 10, QLatin1Char('0'))
      .arg(month, 2, 10, QLatin1Char('0'))
      .arg(year);
}

CBericht_Tabelle* MakeTable(int rows) {
  auto* table = new CBericht_Tabelle(6);
  table->DefineColumn(0, QStringLiteral("nr"), QStringLiteral("Nr."));
  table->DefineColumn(1, QStringLiteral("name"), QStringLiteral("Bezeichnung"));
  table->DefineColumn(2, QStringLiteral("datum"), QStringLiteral("Datum"));
  table->DefineColumn(3, QStringLiteral("ort"), QStringLiteral("Ablage"));
  table->DefineColumn(4, QStringLiteral("seiten"), QStringLiteral("Seiten"));
  table->DefineColumn(5, QStringLiteral("flaeche"), QStringLiteral("Fläche"));
  for (int i = 0; i < rows; ++i) {
    table->NextRow();
    table->SetCellInCurrentRow(0, QString::number(i + 1));
    table->SetCellInCurrentRow(1, QStringLiteral("Rechnung Müller & Söhne <%1>").arg(i % 977));
    table->SetCellInCurrentRow(2, DateOf(i));
    table->SetCellInCurrentRow(3, QStringLiteral("Archiv/Ordner %1").arg(i % 53));
    table->SetCellInCurrentRow(4, QString::number(1 + i % 17));
    table->SetCellInCurrentRow(
        5, QStringLiteral("%1,%2").arg(i % 1000).arg(i % 100, 2, 10, QLatin1Char('0')));
  }
  return table;
}

void MakeReport(CBericht& report, int rows) {
  report.SetHeaderLeft(QStringLiteral("Dokumentenliste"));
  report.AddUeberschrift(QStringLiteral("Alle Dokumente"));
  report.AddTable(MakeTable(rows), TRUE, QString(), QString());
}

// The child that prints: rows, PDF path; writes the page count beside it.
int PrintChild(char** argv) {
  ui::EnsureGuiApplication();
  RegisterReportClasses();
  const int rows = std::atoi(argv[2]);
  const QString pdf = QString::fromLocal8Bit(argv[3]);
  CBericht report;
  MakeReport(report, rows);
  QPrinter printer(QPrinter::HighResolution);
  printer.setPageSize(QPageSize(QPageSize::A4));
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(pdf);
  PrepareReportPrinter(report, printer);
  if (!PrintReportPages(report, printer)) return 1;
  QFile count(pdf + QStringLiteral(".pages"));
  if (!count.open(QIODevice::WriteOnly)) return 1;
  count.write(QByteArray::number(report.GetMaxPage()));
  return 0;
}

struct PrintRun {
  double seconds = -1;
  double cpu = 0;
  int pages = 0;
  long rssKb = 0;
};

PrintRun RunOurs(const std::string& self, int rows, const std::string& folder) {
  const std::string pdf = folder + "/ours_" + std::to_string(rows) + ".pdf";
  std::remove(pdf.c_str());
  const bench::TChildRun run = bench::RunTool({self, "--print", std::to_string(rows), pdf});
  PrintRun r;
  if (!run.Ok || bench::SizeOf(pdf) <= 0) return r;
  r.seconds = run.Seconds;
  r.cpu = run.CpuSeconds;
  r.rssKb = run.MaxRssKb;
  QFile count(QString::fromStdString(pdf) + QStringLiteral(".pages"));
  if (count.open(QIODevice::ReadOnly)) r.pages = count.readAll().toInt();
  return r;
}

// The child that writes the HTML: rows, path.
int HtmlChild(char** argv) {
  RegisterReportClasses();
  CBericht report;
  MakeReport(report, std::atoi(argv[2]));
  try {
    CHtmlReportWriter writer(QString::fromLocal8Bit(argv[3]), QString());
    return writer.WriteReport(&report) && writer.Finish() ? 0 : 1;
  } catch (...) {
    return 1;
  }
}

QByteArray ReadAll(const std::string& path) {
  QFile file(QString::fromStdString(path));
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool WriteAll(const std::string& path, const QByteArray& bytes) {
  QFile file(QString::fromStdString(path));
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Python's side: the same rows as MakeTable (after its title row), escaped as the report writer
// escapes HTML text (str.translate with its entities), right-aligned where
// the cell is a number as the table tells it, between the head and the
// tail of our file.
const char* const kPythonHtml = R"PY(import sys
head = open(sys.argv[1], encoding='utf-8', newline='').read()
tail = open(sys.argv[2], encoding='utf-8', newline='').read()
table = str.maketrans({'&': '&amp;', '\\': '&#92;', '<': '&lt;', '>': '&gt;', '"': '&quot;',
                       '\u00e4': '&auml;', '\u00c4': '&Auml;', '\u00f6': '&ouml;',
                       '\u00d6': '&Ouml;', '\u00fc': '&uuml;', '\u00dc': '&Uuml;',
                       '\u00df': '&szlig;'})
number = set('0123456789+-.,')
def right(cell):
    text = cell.strip()
    return cell != '' and set(text) <= number and text.count('.') <= 1
rows = []
for i in range(20000):
    d = '%02d.%02d.%d' % (1 + (i * 7919) % 28, 1 + (i * 104729) % 12, 1990 + (i * 31) % 35)
    rows.append([str(i + 1), 'Rechnung M\u00fcller & S\u00f6hne <%d>' % (i % 977), d,
                 'Archiv/Ordner %d' % (i % 53), str(1 + i % 17), '%d,%02d' % (i % 1000, i % 100)])
title = ['Nr.', 'Bezeichnung', 'Datum', 'Ablage', 'Seiten', 'Fl\u00e4che']
out = [head]
for kind, row in [('B_TabTitel', title)] + [('B_TabText', row) for row in rows]:
    out.append('<tr>\r\n')
    for cell in row:
        text = cell.translate(table).replace('\r\n', '<BR>')
        if right(cell):
            out.append('<td class= "' + kind + '"><div align="right">' + text + '</div></td>\r\n')
        else:
            out.append('<td class= "' + kind + '">' + text + '</td>\r\n')
    out.append('</tr>\r\n')
out.append(tail)
with open(sys.argv[3], 'w', encoding='utf-8', newline='') as f:
    f.write(''.join(out))
)PY";

}  // namespace

int main(int argc, char** argv) {
  // Printed and laid out offscreen, as on a machine without a display.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  if (argc > 3 && std::string(argv[1]) == "--print") return PrintChild(argv);
  if (argc > 3 && std::string(argv[1]) == "--html") return HtmlChild(argv);
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  const std::string self =
      argv[0][0] == '/' ? std::string(argv[0]) : std::string(realpath(argv[0], nullptr));
  ui::EnsureGuiApplication();
  RegisterReportClasses();
  const std::string folder = bench::BenchFolder("bench-reports");
  if (folder.empty()) return 1;

  // Sorting by the date column.
  {
    CBericht report;
    CBericht_Tabelle* table = MakeTable(kRows);
    report.AddEntry(table);
    std::vector<double> times;
    for (int r = 0; r < std::max(runs, 5); ++r) {
      const auto t0 = std::chrono::steady_clock::now();
      table->Sort(2, CBericht_Tabelle::kSortDate, r % 2 == 0);
      times.push_back(bench::SecondsSince(t0));
    }
    std::printf("sorting %d rows by a date column      %8.2f ms (goal <= 10 ms)\n", kRows,
                bench::Median(times) * 1e3);
  }

  // The HTML rendering against Python, both whole processes. Python is
  // handed what our file holds before the first row and after the last
  // (the page's head with its style sheet, the heading, the table's tag),
  // makes the same rows with the same escaping and the same alignment
  // rule, and must write the same bytes.
  const std::string html = folder + "/table.html";
  const std::string head = folder + "/head.html";
  const std::string tail = folder + "/tail.html";
  {
    if (!bench::RunTool({self, "--html", std::to_string(kRows), html}).Ok) {
      std::printf("HTML rendering failed\n");
      return 1;
    }
    const QByteArray written = ReadAll(html);
    const qsizetype first = written.indexOf("<tr>\r\n");
    const qsizetype last = written.lastIndexOf("</tr>\r\n");
    if (first < 0 || last < first || !WriteAll(head, written.left(first)) ||
        !WriteAll(tail, written.mid(last + 7))) {
      std::printf("HTML rendering wrote no rows\n");
      return 1;
    }
  }
  const std::string script = folder + "/escape.py";
  if (!WriteAll(script, QByteArray(kPythonHtml))) return 1;
  std::vector<double> ourHtml, pyHtml, ourCpu, pyCpu;
  for (int r = 0; r < runs; ++r) {
    const bench::TChildRun run = bench::RunTool({self, "--html", std::to_string(kRows), html});
    if (!run.Ok) {
      std::printf("HTML rendering failed\n");
      return 1;
    }
    ourHtml.push_back(run.Seconds);
    ourCpu.push_back(run.CpuSeconds);
    const std::string python = folder + "/python.html";
    const bench::TChildRun py = bench::RunTool({"/usr/bin/python3", script, head, tail, python});
    if (!py.Ok) {
      std::printf("Python failed (package python3)\n");
      return 1;
    }
    pyHtml.push_back(py.Seconds);
    pyCpu.push_back(py.CpuSeconds);
    if (ReadAll(python) != ReadAll(html)) {
      std::printf("the HTML of Python differs from ours\n");
      return 1;
    }
  }
  const double ourH = bench::Median(ourHtml);
  std::printf(
      "HTML of %d rows x 6 (processes)     ours %8.1f ms, Python %8.1f ms, ratio %.3f (goal <= "
      "0.5), the same bytes\n",
      kRows, ourH * 1e3, bench::Median(pyHtml) * 1e3, ourH / bench::Median(pyHtml));
  std::printf("  processor time                      ours %8.1f ms, Python %8.1f ms, ratio %.3f\n",
              bench::Median(ourCpu) * 1e3, bench::Median(pyCpu) * 1e3,
              bench::Median(ourCpu) / bench::Median(pyCpu));

  // "html" after the runs: the sorting and the HTML only.
  if (argc > 2 && std::string(argv[2]) == "html") {
    std::error_code removed;
    std::filesystem::remove_all(folder, removed);
    return 0;
  }

  // Printing: 20,000 rows, then the time per page at about 100 and 1,000 pages.
  std::vector<double> ours, oursCpu;
  PrintRun full;
  for (int r = 0; r < runs; ++r) {
    full = RunOurs(self, kRows, folder);
    if (full.seconds < 0) {
      std::printf("printing failed\n");
      return 1;
    }
    ours.push_back(full.seconds);
    oursCpu.push_back(full.cpu);
  }
  const double our = bench::Median(ours);
  const double rowsPerPage = full.pages > 0 ? double(kRows) / full.pages : 70.0;
  const int rows100 = int(100 * rowsPerPage);
  const int rows1000 = int(1000 * rowsPerPage);
  std::vector<double> t100, t1000;
  PrintRun a, b;
  for (int r = 0; r < runs; ++r) {
    a = RunOurs(self, rows100, folder);
    b = RunOurs(self, rows1000, folder);
    if (a.seconds < 0 || b.seconds < 0) {
      std::printf("printing failed\n");
      return 1;
    }
    t100.push_back(a.seconds);
    t1000.push_back(b.seconds);
  }
  std::printf(
      "printing %d rows x 6 to PDF (process)  ours %8.3f s (%d pages, %.3f s processor, "
      "%.1f MB)\n",
      kRows, our, full.pages, bench::Median(oursCpu), full.rssKb / 1024.0);
  std::printf("  %5d pages  %8.3f s  %6.2f ms per page\n", a.pages, bench::Median(t100),
              bench::Median(t100) * 1e3 / std::max(a.pages, 1));
  std::printf("  %5d pages  %8.3f s  %6.2f ms per page\n", b.pages, bench::Median(t1000),
              bench::Median(t1000) * 1e3 / std::max(b.pages, 1));
  std::printf("  per page from %d to %d pages: %.2f ms\n", a.pages, b.pages,
              (bench::Median(t1000) - bench::Median(t100)) * 1e3 / std::max(b.pages - a.pages, 1));

  std::vector<double> theirs;
  for (const bench::TChildRun& run : bench::SofficeToPdfRuns(
           html, folder + "/lo", folder + "/lo/table.pdf", folder + "/lo-profile", runs))
    theirs.push_back(run.Seconds);
  if (!theirs.empty())
    std::printf(
        "  theirs (soffice, HTML to PDF)  %8.3f s, ratio ours / theirs %.3f (goal <= 0.5)\n",
        bench::Median(theirs), our / bench::Median(theirs));
  std::error_code removed;
  std::filesystem::remove_all(folder, removed);
  if (removed) std::printf("could not remove %s\n", folder.c_str());
  return 0;
}
