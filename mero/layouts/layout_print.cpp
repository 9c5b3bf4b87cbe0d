/*
 * Draws layouts through the same canvas on a printer or into an image. A print job goes through
 * Begin, PrintPage for each page and End; its pages share one painter and one draw session, so
 * faults gather until End reports them. An image is drawn with the session its caller passes, and
 * reporting is left to that caller.
 */
#include "mero/layouts/layout_print.h"

#include "mero/framework/document.h"
#include "mero/layouts/form_layout.h"
#include "platform/ui/prompt.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

#include <cmath>

namespace {

// Created at first use. An empty function means that the default choice applies.
LayoutPrinterChooser& Chooser() {
  static LayoutPrinterChooser chooser;
  return chooser;
}

bool DefaultChooser(QPrinter& printer, QWidget* parent) {
  // With nobody to ask, the answer is the same as for a cancelled choice.
  if (!ui::CanPrompt()) return false;
  if (QPrinterInfo::availablePrinters().isEmpty()) {
    // No printer on this machine: the page goes into a PDF file.
    ui::FileDialogRequest request;
    // The picker names what is printed (a layout, a report).
    const QString name = printer.docName();
    request.title = name.isEmpty() ? QStringLiteral("Drucken") : name + QStringLiteral(" drucken");
    request.filter = QStringLiteral("PDF-Datei (*.pdf)|*.pdf||");
    request.defaultExtension = QStringLiteral("pdf");
    request.parent = parent;
    const std::optional<QString> file = ui::Prompt().GetSaveFileName(request);
    if (!file || file->isEmpty()) return false;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(*file);
    return true;
  }
  QPrintDialog dialog(&printer, parent);
  dialog.setWindowTitle(QStringLiteral("Drucken"));
  return dialog.exec() == QDialog::Accepted;
}

}  // namespace

CLayoutPrintJob::CLayoutPrintJob(QPrinter& printer) : m_printer(printer) {}

CLayoutPrintJob::~CLayoutPrintJob() {
  // A job dropped without End is still finished and its faults reported.
  if (m_bActive) End();
}

bool CLayoutPrintJob::Begin() {
  if (m_bActive) return true;
  if (!m_painter.begin(&m_printer)) {
    ReportFrameworkError(QString(),
                         QStringLiteral("Der Druck kann nicht beginnen: der Drucker nimmt "
                                        "keine Seiten an."),
                         FALSE);
    return false;
  }
  m_bActive = true;
  m_nPages = 0;
  return true;
}

void CLayoutPrintJob::PrintPage(CFormularlayout& layout, CTreeEntry* owner, ILayoutReport* report) {
  if (!m_bActive && !Begin()) return;
  // Begin has already opened the first page, so three pages need two calls of newPage.
  if (m_nPages > 0) m_printer.newPage();
  ++m_nPages;
  CPainterLayoutCanvas canvas(m_painter, &m_session);
  canvas.SetResolution(m_printer.resolution(), m_printer.resolution());
  // Lasts until this method returns, so the owner answers for this page alone.
  const CLayoutDataSourceScope owned(layout, owner);
  // A page that throws is noted as a fault and keeps what was drawn; the job goes on with the next
  // page.
  try {
    layout.DrawPage(&canvas, report);
  } catch (const CException& e) {
    m_session.NoteFault(e.GetErrorMessage());
  }
}

bool CLayoutPrintJob::End() {
  if (!m_bActive) return false;
  // Cleared first, so that the destructor does not end the job a second time.
  m_bActive = false;
  const bool ended = m_painter.end();
  m_session.ReportFaults(QStringLiteral("Das Formularlayout wurde nicht vollständig gedruckt"));
  if (!ended)
    ReportFrameworkError(QString(), QStringLiteral("Der Druck konnte nicht abgeschlossen werden."),
                         FALSE);
  return ended && m_nPages > 0;
}

void PrepareLayoutPrinter(QPrinter& printer) {
  // Full page mode comes first, since in it margins below the printer's own minimum are accepted.
  printer.setFullPage(true);
  printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

bool PrintLayout(CFormularlayout& layout, QPrinter& printer, int pages) {
  PrepareLayoutPrinter(printer);
  CLayoutPrintJob job(printer);
  if (!job.Begin()) return false;
  for (int i = 0; i < pages; ++i) job.PrintPage(layout);
  return job.End();
}

void SetLayoutPrinterChooser(LayoutPrinterChooser chooser) {
  Chooser() = std::move(chooser);
}

bool ChooseLayoutPrinter(QPrinter& printer, QWidget* parent) {
  if (Chooser()) return Chooser()(printer, parent);
  return DefaultChooser(printer, parent);
}

QSize A4Pixels(int dpi) {
  return QPageSize(QPageSize::A4).sizePixels(dpi);
}

QImage RenderLayoutImage(CFormularlayout& layout, int dpi, QSize pixels,
                         CLayoutDrawSession* session) {
  QImage image(pixels, QImage::Format_RGB32);
  // An empty size or a lack of memory gives a null image, on which no painter could begin.
  if (image.isNull()) return image;
  // Qt keeps the resolution in dots per metre: 96 dpi become 3780.
  const int dotsPerMeter = int(std::lround(dpi / 0.0254));
  image.setDotsPerMeterX(dotsPerMeter);
  image.setDotsPerMeterY(dotsPerMeter);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
  CPainterLayoutCanvas canvas(painter, session);
  canvas.SetResolution(dpi, dpi);
  layout.DrawPage(&canvas, nullptr);
  return image;
}
