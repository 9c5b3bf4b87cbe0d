/*
 * Turns a report into pages in two passes: a counting pass on a canvas that measures but drops
 * what is drawn, then the real pages. PrintReportOnCanvas does this for a canvas the caller
 * supplies, PrintReportPages for a QPrinter with its page range. Both keep the same order:
 * collecting faults, BeginPrinting, page size, CountPages, PrintPage, EndPrinting, and last one
 * message for the faults. The form page's commands prepare a printer and hand the report to
 * PrintReportPages; the preview does so again for each paint request.
 */
#include "mero/reports/report_print.h"

#include "mero/framework/document.h"
#include "mero/framework/layout_canvas.h"
#include "mero/layouts/layout_print.h"
#include "mero/reports/layout_report.h"
#include "mero/reports/report_document.h"
#include "resources/command_ids.h"

#include <QPageLayout>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>

#include <algorithm>
#include <utility>

IMPLEMENT_DYNAMIC(CBericht_Form, CEntryFormPage)

namespace {

// The counting pass measures as the page does but draws nothing: it runs
// before the first page and must leave no mark on it.
class CCountingCanvas : public ILayoutCanvas {
 public:
  // Keeps a reference to the page's canvas, which must outlive it. Resolution and text sizes come
  // from there, so both passes measure alike.
  explicit CCountingCanvas(ILayoutCanvas& page) : m_page(page) {}
  int GetResolutionX() const override { return m_page.GetResolutionX(); }
  int GetResolutionY() const override { return m_page.GetResolutionY(); }
  bool IsPrinting() const override { return m_page.IsPrinting(); }
  bool IsAnisotropic() const override { return m_page.IsAnisotropic(); }
  bool HasAttributeContext() const override { return m_page.HasAttributeContext(); }
  void DrawText(QPoint, const QString&, const CLayoutFont*, LayoutTextAlign) override {}
  QSize MeasureText(const QString& text, const CLayoutFont* font) override {
    return m_page.MeasureText(text, font);
  }
  void DrawPolyline(const QPoint*, int, int) override {}
  void DrawPicture(const QImage&, const QRect&) override {}
  void DrawLines(const QPoint*, int, const CLayoutPen&) override {}
  void DrawShape(const QPoint*, int, const CLayoutPen&, const COLORREF*) override {}
  void DrawEllipse(const QRect&, const CLayoutPen&, const COLORREF*) override {}
  void FillRectangle(const QRect&, COLORREF) override {}
  void DrawTextInColour(QPoint, const QString&, const CLayoutFont*, LayoutTextAlign,
                        COLORREF) override {}
  QImage LoadPicture(const QString&, PictureFormat) override { return QImage(); }

 private:
  ILayoutCanvas& m_page;
};

void ReportJobFaults(CBericht& report) {
  const QStringList faults = report.TakeFaults();
  if (faults.isEmpty()) return;
  ReportFrameworkError(faults.join(QStringLiteral("\r\n")),
                       QStringLiteral("Der Bericht wurde nicht vollständig gedruckt."), FALSE);
}

}  // namespace

int PrintReportOnCanvas(CBericht& report, ILayoutCanvas& canvas, int maxX, int maxY,
                        const std::function<void(int page)>& newPage) {
  report.CollectFaults(true);
  report.BeginPrinting();
  report.SetMaxX(maxX);
  report.SetMaxY(maxY);
  CCountingCanvas counting(canvas);
  const int pages = report.CountPages(&counting);
  for (int page = 1; page <= pages; ++page) {
    // The first page is taken as already open, and newPage may be empty, so it is tested before
    // the call.
    if (page > 1 && newPage) newPage(page);
    // Set again for each page, so that it starts from the full size even if the counting pass or
    // the page before changed these limits.
    report.SetMaxX(maxX);
    report.SetMaxY(maxY);
    report.SetPreviewMode(FALSE);
    report.PrintPage(&canvas, page);
  }
  report.EndPrinting();
  report.CollectFaults(false);
  ReportJobFaults(report);
  return pages;
}

void PrepareReportPrinter(CBericht& report, QPrinter& printer) {
  const auto* framed = dynamic_cast<const CBericht_Layout*>(&report);
  if (framed && framed->GetLayout()) {
    PrepareLayoutPrinter(printer);
  } else {
    printer.setFullPage(false);
  }
}

bool PrintReportPages(CBericht& report, QPrinter& printer) {
  QPainter painter;
  // Nothing has been begun on the report yet, so a failed start owes it no EndPrinting.
  if (!painter.begin(&printer)) {
    ReportFrameworkError(QString(),
                         QStringLiteral("Der Druck kann nicht beginnen: der Drucker nimmt "
                                        "keine Seiten an."),
                         FALSE);
    return false;
  }
  // Declared before the canvas that points to it, so it is destroyed after the canvas.
  CLayoutDrawSession session;
  CPainterLayoutCanvas canvas(painter, &session);
  canvas.SetResolution(printer.resolution(), printer.resolution());
  // In full page mode this is the whole sheet, otherwise the sheet less its margins;
  // PrepareReportPrinter therefore has to run before this function.
  const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
  report.CollectFaults(true);
  report.BeginPrinting();
  report.SetMaxX(page.width());
  report.SetMaxY(page.height());
  CCountingCanvas counting(canvas);
  const int pages = report.CountPages(&counting);
  int first = 1;
  int last = pages;
  // The count covers the whole report even when a range is asked for. With 3 pages, a range from 2
  // to 9 prints pages 2 and 3; one from 5 gives first 5 and last 3, prints nothing and makes the
  // result false. A toPage of 0 means up to the end.
  if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
    first = std::max(1, printer.fromPage());
    last = std::min(pages, printer.toPage() > 0 ? printer.toPage() : pages);
  }
  bool printed = false;
  for (int n = first; n <= last; ++n) {
    // painter.begin has opened the first sheet, so another is requested only after a page has been
    // printed. If the printer refuses one, the loop stops, but the job is still ended and its
    // faults reported.
    if (printed && !printer.newPage()) break;
    report.SetMaxX(page.width());
    report.SetMaxY(page.height());
    report.PrintPage(&canvas, n);
    printed = true;
  }
  report.EndPrinting();
  report.CollectFaults(false);
  // Ends the job before the messages below are shown. Collected faults are reported without
  // changing the result.
  const bool ended = painter.end();
  session.ReportFaults(QStringLiteral("Der Bericht wurde nicht vollständig gedruckt."));
  ReportJobFaults(report);
  if (!ended)
    ReportFrameworkError(QString(), QStringLiteral("Der Druck konnte nicht abgeschlossen werden."),
                         FALSE);
  return ended && printed;
}

// --- The printer of a report printed at once --------------------------------------------------

namespace {

// Returned by reference, so the setter replaces the one stored function; it is created on the
// first call.
std::function<QString()>& DefaultPrinterLookup() {
  static std::function<QString()> lookup;
  return lookup;
}

}  // namespace

void SetDefaultPrinterLookup(std::function<QString()> lookup) {
  DefaultPrinterLookup() = std::move(lookup);
}

bool UseDefaultReportPrinter(QPrinter& printer, QWidget* parent) {
  const QString name =
      DefaultPrinterLookup() ? DefaultPrinterLookup()() : QPrinterInfo::defaultPrinterName();
  if (name.isEmpty()) return ChooseLayoutPrinter(printer, parent);
  // Set so that the pages go to the named device even if the printer was set to write a PDF file
  // before.
  printer.setOutputFormat(QPrinter::NativeFormat);
  printer.setPrinterName(name);
  return true;
}

// --- The form page base ---------------------------------------------------------------------

CBericht_Form::CBericht_Form(const CFormPageInfo& info) : CEntryFormPage(info) {
  MapCommand(ID_FILE_PRINT, [this] { OnFilePrint(); });
  MapCommand(ID_FILE_PRINT_PREVIEW, [this] { OnFilePrintPreview(); });
}

CBericht_Form::~CBericht_Form() = default;

void CBericht_Form::OnFilePrint() {
  // Runs before GetReport, so that a derived page can still create or exchange its report here.
  PrepareReport();
  CBericht* report = GetReport();
  if (!report) return;
  QPrinter printer(QPrinter::HighResolution);
  printer.setPageSize(QPageSize(QPageSize::A4));
  printer.setDocName(QStringLiteral("Bericht"));
  PrepareReportPrinter(*report, printer);
  if (!UseDefaultReportPrinter(printer, this)) return;
  // Repeated because choosing a printer can replace the page settings made above, and
  // PrintReportPages takes its page size from them.
  PrepareReportPrinter(*report, printer);
  PrintReportPages(*report, printer);
}

void CBericht_Form::OnFilePrintPreview() {
  PrepareReport();
  CBericht* report = GetReport();
  if (!report) return;
  QPrinter printer(QPrinter::HighResolution);
  printer.setPageSize(QPageSize(QPageSize::A4));
  PrepareReportPrinter(*report, printer);
  QPrintPreviewDialog dialog(&printer, this);
  dialog.setWindowTitle(QStringLiteral("Seitenansicht"));
  // Each request runs a whole job with its own counting pass. The lambda holds the bare report
  // pointer, so the report must live until exec returns.
  QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                   [report](QPrinter* target) {
                     report->SetPreviewMode(TRUE);
                     PrintReportPages(*report, *target);
                     // Switched off again so that a later print of the same report does not run in
                     // preview mode.
                     report->SetPreviewMode(FALSE);
                   });
  dialog.exec();
}
