// Printing the editor's raster with its vectors: the print dialog's options
// that printing reads (TPrintSettings), the page drawn onto a painter
// (PrintPage, with its two steps PrintContent and PrintFileName) for a
// printer (PrintToDevice, behind the print progress window in
// PrintWithProgress) or for the print preview's panel, the place of the
// file name on the page (FileNameAnchor), and what the print dialogs ask of
// the editor (PrintEditorOf). "&Drucken..." (TForm2::Drucken1Click,
// editor_window.h) shows the print dialog and prints after OK. The raster
// is painted in bands so that no page-sized picture is needed.
#pragma once

#include <QPoint>
#include <cstdint>
#include <string>

#include "rasterctl/core/geometry.h"
#include "rasterctl/standalone/print_dialogs.h"

class QPainter;
class QPrinter;
class TForm2;

// The print dialog's options as printing reads them.
using TPrintSettings = TPrintOptions;
// The settings of the print dialog (kept for the program's run).
TPrintSettings& PrintSettings();

// Where and how the file name is written: Qt's alignment flags and the
// anchor point on a page of width x height at the factor.
struct TTextAnchor {
  int Alignment = 0;
  QPoint Point;
};
TTextAnchor FileNameAnchor(int32_t position, double factor, int32_t width, int32_t height);

// True when the area covers the raster's bounds, so that the raster itself
// is printed rather than a copy of the area.
bool AreaCoversRaster(const TRect& bounds, const TRect& area);

// Draws the page onto the painter, whose device holds a printable area of
// page_width x page_height pixels at dpi (preview: the print preview's
// panel, vectors one pixel wide): 1, or the status of a failed copy of the
// area.
int32_t PrintPage(TForm2& editor, QPainter& painter, int32_t page_width, int32_t page_height,
                  int32_t dpi, const TPrintSettings& settings, bool preview);
// The page on the printer: 1, the status of a failed copy of the area, or
// kRasterNotAvailable when the printer cannot be painted on.
int32_t PrintToDevice(TForm2& editor, QPrinter& printer, const TPrintSettings& settings,
                      bool preview);
// The print behind the progress window ("Drucke " and the file name; none
// without a window): kRasterCancelled when its "Abbrechen" came before the
// job started, else PrintToDevice's status.
int32_t PrintWithProgress(TForm2& editor, QPrinter& printer, const TPrintSettings& settings,
                          TDlg_PrintAbort* window);
// The "Drucken" step of the batch: the page on the default printer with
// the print dialog's settings; without a printer kRasterInternalError
// after the message kNoPrinterText.
int32_t PrintToDefaultPrinter(TForm2& editor);
// "Es ist kein Drucker eingerichtet.": what printing says when the system
// knows no printer.
extern const char* const kNoPrinterText;
// What the print dialogs ask of the editor (none without an editor).
IPrintEditor* PrintEditorOf(TForm2* editor);
// The editor whose print command runs, else the current editor: the one
// the print dialogs work on.
TForm2* PrintingEditor();
