// Reports on paper: the print job that counts a report's pages once on
// the printer and then prints each page from where it begins (the pages
// are those of the counting pass), with the faults of the job reported
// once; the page of a print preview; and CBericht_Form, the form page
// base of report entries, whose print command prints its report at once
// on the default printer (or into a PDF file where no printer is
// installed) and whose preview command shows Qt's print preview, with its
// print dialog.
#pragma once

#include "mero/framework/form_page.h"

#include <functional>

class CBericht;
class ILayoutCanvas;
class QPrinter;
class QString;
class QWidget;

// Prints the report's pages (all, or the printer's page range) on the
// printer; false when nothing could be printed. MaxX and MaxY become the
// printable page's size in device units.
bool PrintReportPages(CBericht& report, QPrinter& printer);

// The same pages on any canvas of that page size (the tests' recording
// canvas, a picture): BeginPrinting, the counting pass, each page through
// newPage (called before every page but the first), EndPrinting. Answers
// the number of pages.
int PrintReportOnCanvas(CBericht& report, ILayoutCanvas& canvas, int maxX, int maxY,
                        const std::function<void(int page)>& newPage = {});

// Sets the printer up as the report wants it: the whole sheet for a report
// framed by a form layout (its places are measured from the sheet's
// corner), the printable area otherwise.
void PrepareReportPrinter(CBericht& report, QPrinter& printer);

// The printer of a report printed at once ("&Drucken", ID_FILE_PRINT):
// the default printer, without a dialog; where none is installed, a PDF
// file whose name the program's printer choice asks for. False when
// nothing is to be printed.
bool UseDefaultReportPrinter(QPrinter& printer, QWidget* parent);
// Where the default printer's name comes from (empty: no printer); null
// puts back the system's. For tests.
void SetDefaultPrinterLookup(std::function<QString()> lookup);

class CBericht_Form : public CEntryFormPage {
  DECLARE_DYNAMIC(CBericht_Form)

 public:
  explicit CBericht_Form(const CFormPageInfo& info);
  ~CBericht_Form() override;

  // The report to print: the derived page's entry's report.
  virtual CBericht* GetReport() const { return m_pReport; }
  virtual void SetReport(CBericht* report) { m_pReport = report; }

  // ID_FILE_PRINT: the pages on the default printer (UseDefaultReportPrinter).
  virtual void OnFilePrint();
  // ID_FILE_PRINT_PREVIEW: Qt's print preview of the pages.
  virtual void OnFilePrintPreview();
  // Before printing: the report brought up to date (nothing here).
  virtual void PrepareReport() {}

 private:
  CBericht* m_pReport = nullptr;
};
