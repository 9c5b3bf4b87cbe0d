// Form layouts on paper and on screen: the print job that draws a layout
// on each page of a printer through Qt's printing (one picture cache and
// one fault report for all its pages), the one-page print of the layout
// page's "Drucken..." with its choice of printer, and the picture of a
// layout page at a resolution (the page's preview, the tests' pictures).
#pragma once

#include "mero/framework/layout_canvas.h"

#include <QImage>
#include <QPainter>
#include <QSize>

#include <functional>

class CFormularlayout;
class CTreeEntry;
class ILayoutReport;
class QPrinter;
class QWidget;

class CLayoutPrintJob {
 public:
  explicit CLayoutPrintJob(QPrinter& printer);
  ~CLayoutPrintJob();
  CLayoutPrintJob(const CLayoutPrintJob&) = delete;
  CLayoutPrintJob& operator=(const CLayoutPrintJob&) = delete;

  // Starts painting on the printer; false (reported) when it cannot.
  bool Begin();
  // One more page with the layout drawn on it; owner (may be null)
  // answers the fields that neither the layout nor its ancestors know.
  void PrintPage(CFormularlayout& layout, CTreeEntry* owner = nullptr,
                 ILayoutReport* report = nullptr);
  // Ends the job. What went wrong on its pages is reported once, in the
  // error window. False when the printer could not finish the job.
  bool End();

  QPainter& GetPainter() { return m_painter; }
  CLayoutDrawSession& GetSession() { return m_session; }
  int GetPageCount() const { return m_nPages; }

 private:
  QPrinter& m_printer;
  QPainter m_painter;
  CLayoutDrawSession m_session;
  bool m_bActive = false;
  int m_nPages = 0;
};

// The printer as layouts print on it: the whole sheet is the page, and its
// top left corner the origin of the layout's places.
void PrepareLayoutPrinter(QPrinter& printer);
// Prints the layout alone on pages pages; false when nothing was printed.
bool PrintLayout(CFormularlayout& layout, QPrinter& printer, int pages = 1);

// Asks where the layout page's print goes: Qt's print dialog where
// printers are installed, else a PDF file through the program's file
// picker. False when cancelled or when nobody can be asked. Replaceable.
using LayoutPrinterChooser = std::function<bool(QPrinter& printer, QWidget* parent)>;
void SetLayoutPrinterChooser(LayoutPrinterChooser chooser);
bool ChooseLayoutPrinter(QPrinter& printer, QWidget* parent);

// The page of pixel size at dpi with the layout drawn on white (the
// preview at screen resolution, and the tests' pictures).
QImage RenderLayoutImage(CFormularlayout& layout, int dpi, QSize pixels,
                         CLayoutDrawSession* session = nullptr);
// The size of an A4 sheet at dpi.
QSize A4Pixels(int dpi);
