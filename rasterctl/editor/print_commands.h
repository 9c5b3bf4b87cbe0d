// Printing the editor's raster with its vectors: the print dialog's fields
// that printing reads (TPrintSettings), the page drawn onto a Qt printer or
// into the print preview (PrintToDevice, with its two steps PrintContent and
// PrintFileName), the place of the file name on the page (FileNameAnchor)
// and the print preview dialog of "&Drucken..." (TForm2::Drucken1Click,
// editor_window.h). The raster is painted in bands so that no page-sized
// picture is needed.
#pragma once

#include <QPoint>
#include <cstdint>
#include <string>

#include "rasterctl/core/geometry.h"

class QPainter;
class QPrinter;
class QPrintPreviewDialog;
class TForm2;

struct TPrintSettings {
  // "&Alles", "&Markierter Bereich", "&Fensterinhalt".
  enum TArea { kAll, kMarked, kWindow };
  TArea Area = kAll;
  bool Scaled = false;    // "&Skalierung:"
  bool Frame = false;     // "&Rahmen drucken"
  bool FileName = false;  // "Datei&name drucken"
  // "Position:": 0 "oben links", 1 "oben mitte", 2 "oben rechts",
  // 3 "unten links", 4 "unten mitte", 5 "unten rechts".
  int32_t Position = 0;
  int32_t FontSize = 12;                            // "Größe [pt]", 4..128
  int32_t VectorWidth = 3;                          // "Vektorbreite [pixel]", 1..16
  std::string ScaleFirst = "1", ScaleSecond = "1";  // the preview's two scale fields
};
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

// Draws the page onto the printer (or, with preview, into the print
// preview that the printer stands for): 1, kRasterCancelled when the user
// stopped the printing, the status of a failed copy of the area, or
// kRasterNotAvailable when the printer cannot be painted on.
int32_t PrintToDevice(TForm2& editor, QPrinter& printer, const TPrintSettings& settings,
                      bool preview);
// The "Drucken" step of the batch: the page on the default printer with
// the print dialog's settings; kRasterNotAvailable without a printer.
int32_t PrintToDefaultPrinter(TForm2& editor);
// The preview dialog of the editor's page (not shown); its pages are drawn
// by PrintToDevice.
QPrintPreviewDialog* CreatePrintPreview(TForm2& editor, QPrinter& printer);
