// Form layouts: drawing and printing.
//
// 1. One page of a layout with 200 text elements of 5 placeholders each
//    (answered by the element, the layout, its groups and the report's
//    owner) inside 3 nested groups with a condition each, drawn on the
//    recording canvas: the median time per page (goal: at most 5 ms).
// 2. 100 pages of a layout with 20 texts and a full-page 300 dpi BMP logo
//    printed to PDF by a process of this program (start to end, through
//    Qt's printing), against LibreOffice's headless conversion of the same
//    100 pages written as one HTML file with the same texts and logo
//    (soffice --headless --convert-to pdf): the ratio ours / theirs (goal:
//    at most 0.5), how often the logo was decoded (goal: once), and the
//    time per page at 100 and at 400 pages (goal: flat). The text of both
//    PDFs (pdftotext) must be the 20 lines of each of the 100 pages with
//    their placeholders answered, and each of our pages must show the logo
//    (pdfimages -list); else the benchmark fails.
//
//   build/bench/bin/bench_layouts [runs]
#include "bench/bench_child.h"
#include "bench/bench_load.h"
#include "mero/framework/tree_document.h"
#include "mero/layouts/element_condition.h"
#include "mero/layouts/element_group.h"
#include "mero/layouts/form_layout.h"
#include "mero/layouts/layout_classes.h"
#include "mero/layouts/layout_print.h"
#include "mero/layouts/layout_test_support.h"
#include "mero/layouts/picture_element.h"
#include "mero/layouts/text_element.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QString>
#include <QTextStream>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using Group = CFormular_Zeichenelementgruppe;

CFormular_Text* AddText(CPatternEntry& parent, int list, const QString& text, double x, double y) {
  auto* element = AppendLayoutChild<CFormular_Text>(parent, list);
  element->SetText(text);
  element->SetX(x);
  element->SetY(y);
  element->SetSchriftname(QStringLiteral("DejaVu Sans"));
  element->SetSchriftgroesse(9);
  return element;
}

Group* AddGroup(CPatternEntry& parent, int list, const char* text1, int relation,
                const char* text2) {
  auto* group = AppendLayoutChild<Group>(parent, list);
  auto* condition = AppendLayoutChild<CFormularbedingung>(*group, Group::kBedingungen);
  condition->SetText1(QString::fromUtf8(text1));
  condition->SetRelation(relation);
  condition->SetText2(QString::fromUtf8(text2));
  return group;
}

// --- 1. Drawing on the recording canvas -------------------------------------------

double DrawingMilliseconds(int runs) {
  CTreeDocument document;
  CFormularlayout layout;
  layout.AttachToDocument(&document);
  layout.SetBezeichnung(QStringLiteral("Rechnung"));
  Group* outer = AddGroup(layout, CFormularlayout::kBerichtelement, "[Art]", 0, "Rechnung");
  Group* middle = AddGroup(*outer, Group::kElemente, "[Ort]", 1, "");
  Group* inner = AddGroup(*middle, Group::kElemente, "[Bezeichnung]", 0, "innen");
  inner->SetBezeichnung(QStringLiteral("innen"));
  for (int i = 0; i < 200; ++i) {
    CFormular_Text* text =
        AddText(*inner, Group::kElemente,
                QStringLiteral("[Bezeichnung] [x]: [Kunde], [Ort], Seite [Seite] von [Seiten]"),
                1.0 + (i % 4) * 5.0, 1.0 + (i / 4) * 0.5);
    text->SetBezeichnung(QStringLiteral("Zeile %1").arg(i));
  }
  CFieldOwnerEntry owner;
  owner.fields = {{"Art", "Rechnung"},
                  {"Ort", "Bonn"},
                  {"Kunde", QStringLiteral("Müller & Söhne")},
                  {"Seite", "3"},
                  {"Seiten", "12"}};
  const CLayoutDataSourceScope drawing(layout, &owner);
  CRecordingCanvas canvas;
  canvas.resolutionX = canvas.resolutionY = 600;
  canvas.printing = true;
  std::vector<double> times;
  for (int r = 0; r < runs; ++r) {
    canvas.calls.clear();
    owner.asked.clear();
    const auto t0 = std::chrono::steady_clock::now();
    layout.DrawPage(&canvas, nullptr);
    times.push_back(bench::SecondsSince(t0) * 1000.0);
  }
  if (canvas.calls.size() != 200 || !canvas.calls.back().text.contains(QStringLiteral("Seite 3"))) {
    std::printf("drawing failed: %zu calls\n", canvas.calls.size());
    return -1;
  }
  return bench::Median(times);
}

// --- 2. Printing in a process of its own --------------------------------------------

constexpr int kTexts = 20;

QString PageText(int i) {
  return QStringLiteral("Zeile %1 der Rechnung [Nummer] für [Kunde], Seite [Seite]").arg(i + 1);
}

// The child: prints pages of the layout into the PDF; writes how often the
// logo was decoded beside it. Exit 0 when the PDF was written.
int PrintChild(int argc, char** argv) {
  if (argc < 5) return 2;
  const int pages = std::atoi(argv[2]);
  const QString pdf = QString::fromLocal8Bit(argv[3]);
  const QString logo = QString::fromLocal8Bit(argv[4]);
  qputenv("QT_QPA_PLATFORM", "offscreen");
  int qtArgc = 1;
  QGuiApplication app(qtArgc, argv);
  RegisterLayoutClasses();
  CTreeDocument document;
  CFormularlayout layout;
  layout.AttachToDocument(&document);
  auto* picture = AppendLayoutChild<CFormular_Bitmap>(layout, CFormularlayout::kBerichtelement);
  picture->SetDateiname(logo);
  picture->SetHoehe(29.7);
  for (int i = 0; i < kTexts; ++i)
    AddText(layout, CFormularlayout::kBerichtelement, PageText(i), 2.0, 2.0 + i * 1.2);
  CFieldOwnerEntry owner;
  owner.fields = {{"Nummer", "4711"}, {"Kunde", QStringLiteral("Müller & Söhne")}};
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(pdf);
  printer.setPageSize(QPageSize(QPageSize::A4));
  printer.setResolution(600);
  PrepareLayoutPrinter(printer);
  CLayoutPrintJob job(printer);
  if (!job.Begin()) return 3;
  for (int page = 0; page < pages; ++page) {
    owner.fields[QStringLiteral("Seite")] = QString::number(page + 1);
    job.PrintPage(layout, &owner);
  }
  const int decoded = job.GetSession().GetDecodeCount();
  if (!job.End()) return 4;
  QFile count(pdf + QStringLiteral(".decoded"));
  if (count.open(QIODevice::WriteOnly)) count.write(QByteArray::number(decoded));
  return 0;
}

// A full A4 page at 300 dpi: a frame, a gradient band and a few shapes.
bool WriteLogo(const QString& path) {
  QImage image(2480, 3508, QImage::Format_RGB888);
  image.fill(Qt::white);
  QPainter painter(&image);
  QLinearGradient band(0, 0, 2480, 0);
  band.setColorAt(0, QColor(30, 60, 160));
  band.setColorAt(1, QColor(200, 220, 255));
  painter.fillRect(0, 0, 2480, 300, band);
  painter.setPen(QPen(QColor(30, 60, 160), 12));
  painter.drawRect(120, 120, 2240, 3268);
  for (int i = 0; i < 12; ++i) painter.drawEllipse(200 + i * 170, 3200, 140, 140);
  painter.end();
  return image.save(path, "BMP");
}

bool WriteHtml(const QString& path, int pages) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  QTextStream out(&file);
  out << "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><style>\n"
         "@page { size: 21cm 29.7cm; margin: 0 }\n"
         "body { margin: 0; font-family: 'DejaVu Sans'; font-size: 9pt }\n"
         "div.page { page-break-after: always }\n</style></head><body>\n";
  for (int page = 0; page < pages; ++page) {
    out << "<div class=\"page\"><img src=\"logo.bmp\" width=\"794\" height=\"1123\" "
           "style=\"position:absolute\">\n";
    for (int i = 0; i < kTexts; ++i) {
      QString text = PageText(i);
      text.replace(QStringLiteral("[Nummer]"), QStringLiteral("4711"));
      text.replace(QStringLiteral("[Kunde]"), QStringLiteral("Müller &amp; Söhne"));
      text.replace(QStringLiteral("[Seite]"), QString::number(page + 1));
      out << "<p>" << text << "</p>\n";
    }
    out << "</div>\n";
  }
  out << "</body></html>\n";
  return true;
}

// The lines of the text of a PDF as pdftotext reads it, runs of blanks as
// one, without empty lines, sorted. Ok is false when pdftotext failed.
std::vector<std::string> PdfTextLines(const std::string& pdf, bool& Ok) {
  std::vector<std::string> lines;
  for (const std::string& line :
       bench::RunCollectingLines({"/usr/bin/pdftotext", "-enc", "UTF-8", pdf, "-"}, Ok)) {
    std::string plain;
    for (const char c : line) {
      const bool blank = c == ' ' || c == '\t' || c == '\f' || c == '\r';
      if (blank && (plain.empty() || plain.back() == ' ')) continue;
      plain += blank ? ' ' : c;
    }
    while (!plain.empty() && plain.back() == ' ') plain.pop_back();
    if (!plain.empty()) lines.push_back(plain);
  }
  std::sort(lines.begin(), lines.end());
  return lines;
}

// The lines of the pages as their placeholders are answered, sorted.
std::vector<std::string> ExpectedLines(int pages) {
  std::vector<std::string> lines;
  for (int page = 0; page < pages; ++page)
    for (int i = 0; i < kTexts; ++i) {
      QString text = PageText(i);
      text.replace(QStringLiteral("[Nummer]"), QStringLiteral("4711"));
      text.replace(QStringLiteral("[Kunde]"), QStringLiteral("Müller & Söhne"));
      text.replace(QStringLiteral("[Seite]"), QString::number(page + 1));
      lines.push_back(text.toStdString());
    }
  std::sort(lines.begin(), lines.end());
  return lines;
}

// Whether the text of the PDF is the expected one; prints the first line
// that differs.
bool SameText(const char* who, const std::string& pdf, const std::vector<std::string>& expected) {
  bool ok = false;
  const std::vector<std::string> lines = PdfTextLines(pdf, ok);
  if (!ok) {
    std::printf("  pdftotext failed on %s's PDF (package poppler-utils)\n", who);
    return false;
  }
  if (lines == expected) return true;
  size_t i = 0;
  while (i < lines.size() && i < expected.size() && lines[i] == expected[i]) ++i;
  std::printf("  %s's PDF has %zu lines of text, not %zu; the first that differs: \"%s\"\n", who,
              lines.size(), expected.size(), i < lines.size() ? lines[i].c_str() : "");
  return false;
}

// The number of images pdfimages lists in the PDF that are as large as the
// logo, or -1 when it failed.
int LogoImages(const std::string& pdf) {
  std::string list;
  if (!bench::RunReadingOutput({"/usr/bin/pdfimages", "-list", pdf}, list)) return -1;
  int images = 0;
  size_t start = 0;
  while (start < list.size()) {
    const size_t end = std::min(list.find('\n', start), list.size());
    int page = 0, num = 0, width = 0, height = 0;
    char type[32];
    if (std::sscanf(list.c_str() + start, "%d %d %31s %d %d", &page, &num, type, &width, &height) ==
            5 &&
        width == 2480 && height == 3508)
      ++images;
    start = end + 1;
  }
  return images;
}

struct PrintRun {
  double seconds = -1;
  double cpuSeconds = 0;
  int decoded = -1;
  long rssKb = 0;
};

PrintRun RunOurs(const std::string& self, int pages, const QString& folder, const QString& logo) {
  const QString pdf = folder + QStringLiteral("/ours_%1.pdf").arg(pages);
  QFile::remove(pdf);
  const bench::TChildRun run = bench::RunTool(
      {self, "--print", std::to_string(pages), pdf.toStdString(), logo.toStdString()});
  PrintRun result;
  if (!run.Ok || bench::SizeOf(pdf.toStdString()) <= 0) return result;
  result.seconds = run.Seconds;
  result.cpuSeconds = run.CpuSeconds;
  result.rssKb = run.MaxRssKb;
  QFile count(pdf + QStringLiteral(".decoded"));
  if (count.open(QIODevice::ReadOnly)) result.decoded = count.readAll().toInt();
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "--print") return PrintChild(argc, argv);
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  const std::string self =
      argv[0][0] == '/' ? std::string(argv[0]) : std::string(realpath(argv[0], nullptr));
  RegisterLayoutClasses();

  const double drawing = DrawingMilliseconds(201);
  std::printf("drawing one page: 200 texts of 5 placeholders in 3 nested groups (recording)\n");
  std::printf("  ours (median of 201)     %8.3f ms per page (goal <= 5 ms)\n", drawing);

  const std::string folder = bench::BenchFolder("bench-layouts");
  if (folder.empty()) {
    std::printf("no folder for the files\n");
    return 1;
  }
  const QString dir = QString::fromStdString(folder);
  const QString logo = dir + QStringLiteral("/logo.bmp");
  const QString html = dir + QStringLiteral("/pages.html");
  if (!WriteLogo(logo) || !WriteHtml(html, 100)) {
    std::printf("could not write the input files\n");
    return 1;
  }
  std::printf("printing to PDF: 20 texts and a 2480 x 3508 BMP logo (%lld bytes) per page\n",
              bench::SizeOf(logo.toStdString()));

  std::vector<double> ours100, ours400, oursCpu100;
  int decoded = -1;
  long rss = 0;
  for (int r = 0; r < runs; ++r) {
    const PrintRun a = RunOurs(self, 100, dir, logo);
    const PrintRun b = RunOurs(self, 400, dir, logo);
    if (a.seconds < 0 || b.seconds < 0) {
      std::printf("printing failed\n");
      return 1;
    }
    ours100.push_back(a.seconds);
    oursCpu100.push_back(a.cpuSeconds);
    ours400.push_back(b.seconds);
    decoded = std::max(a.decoded, b.decoded);
    rss = std::max(rss, b.rssKb);
  }
  const double our100 = bench::Median(ours100);
  const double our400 = bench::Median(ours400);

  std::vector<double> theirs, theirsCpu;
  for (const bench::TChildRun& run :
       bench::SofficeToPdfRuns(html.toStdString(), folder + "/lo", folder + "/lo/pages.pdf",
                               folder + "/lo-profile", runs)) {
    theirs.push_back(run.Seconds);
    theirsCpu.push_back(run.CpuSeconds);
  }
  const double their = theirs.empty() ? 0 : bench::Median(theirs);

  std::printf("  ours, 100 pages (process)      %8.3f s  (%6.2f ms per page, %.3f s processor)\n",
              our100, our100 * 10.0, bench::Median(oursCpu100));
  std::printf("  ours, 400 pages (process)      %8.3f s  (%6.2f ms per page)\n", our400,
              our400 * 2.5);
  std::printf("  per page from 100 to 400       %8.2f ms (the extra 300 pages)\n",
              (our400 - our100) / 300.0 * 1000.0);
  std::printf("  logo decoded                   %8d time(s) per job\n", decoded);
  std::printf("  peak memory, 400 pages         %8.1f MB\n", rss / 1024.0);
  std::printf("  PDF sizes 100 / 400 pages      %8lld / %lld bytes\n",
              bench::SizeOf(folder + "/ours_100.pdf"), bench::SizeOf(folder + "/ours_400.pdf"));
  if (their > 0) {
    const double theirCpu = bench::Median(theirsCpu);
    std::printf("  theirs, 100 pages (soffice)    %8.3f s  (%.3f s processor, PDF %lld bytes)\n",
                their, theirCpu, bench::SizeOf(folder + "/lo/pages.pdf"));
    std::printf("  ratio ours / theirs (100)      %8.3f (goal <= 0.5), processor time %.3f\n",
                our100 / their, theirCpu > 0 ? bench::Median(oursCpu100) / theirCpu : 0.0);
  }
  const std::vector<std::string> expected = ExpectedLines(100);
  bool same = SameText("our", folder + "/ours_100.pdf", expected);
  const int logos = LogoImages(folder + "/ours_100.pdf");
  std::printf("  our 100 pages: the 20 lines of each page %s; the logo on %d pages\n",
              same ? "as answered" : "DIFFER", logos);
  same &= logos == 100;
  if (their > 0) {
    const bool theirSame = SameText("LibreOffice", folder + "/lo/pages.pdf", expected);
    std::printf("  LibreOffice's 100 pages: the same lines %s\n", theirSame ? "too" : "NOT");
    same &= theirSame;
  } else {
    same = false;
  }
  std::error_code removed;
  std::filesystem::remove_all(folder, removed);
  if (removed) std::printf("could not remove %s\n", folder.c_str());
  return same ? 0 : 1;
}
