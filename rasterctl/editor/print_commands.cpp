// Printing and the print preview of the editor window.
#include "rasterctl/editor/print_commands.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QFont>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "rasterctl/core/numbers.h"
#include "rasterctl/core/raster_messages.h"
#include "rasterctl/core/raster_status.h"
#include "rasterctl/editor/editor_painter.h"
#include "rasterctl/editor/editor_window.h"
#include "rasterctl/editor/library_forms.h"
#include "rasterctl/ops/raster_painting.h"
#include "rasterctl/raster/in_memory_raster.h"
#include "rasterctl/vector/georeference.h"
#include "rasterctl/vector/vector_list.h"
#include "rasterctl/vector/vector_state.h"
#include "rasterctl/vector/vector_texts.h"

namespace {

// Turns the editor's raster and its vector lists into one page on a QPainter. The menu command and
// the default-printer command both end in PrintToDevice, which opens the painter on the printer.
// It and the preview adapter call PrintPage, so paper and preview share one path: choose the
// raster or a copy of an area, draw the content, then write the file name over it. The confirmed
// options live in one static settings object. A static pointer names the editor whose command
// runs, and it must be set before the dialog opens because the dialog finds its editor through it.
const char* const kNothingCanPrint =
    "Es kann nicht gedruckt werden: es ist kein Drucker eingerichtet und keine PDF-Datei "
    "gewählt.";

// Rows of the page painted at a time.
constexpr int32_t kPrintBandRows = 256;

// Takes a decimal comma or point, whatever the locale: "2,5" is read as 2.5. The whole text must
// be used up, so "", "2x" and "1.000,5" (two points after the replacement) fail, as do "inf" and
// "nan". On failure value may still have been overwritten.
bool ParseNumber(const std::string& text, double& value) {
  std::string t = text;
  std::replace(t.begin(), t.end(), ',', '.');
  const char* end = t.data() + t.size();
  const auto [p, ec] = std::from_chars(t.data(), end, value);
  return ec == std::errc() && p == end && std::isfinite(value);
}

}  // namespace

TPrintSettings& PrintSettings() {
  static TPrintSettings settings;
  return settings;
}

// Positions run 0 to 2 along the top and 3 to 5 along the bottom. Position 4 on a 1000 x 1400 page
// at factor 1 is column 1 at the bottom, so the point is (500, 1400). Values outside are clamped:
// -1 acts as top left, 7 as bottom right.
TTextAnchor FileNameAnchor(int32_t position, double factor, int32_t width, int32_t height) {
  const bool bottom = position >= 3;
  const int32_t column = std::clamp(position, 0, 5) % 3;
  TTextAnchor a;
  a.Alignment = (column == 0   ? Qt::AlignLeft
                 : column == 1 ? Qt::AlignHCenter
                               : Qt::AlignRight) |
                (bottom ? Qt::AlignBottom : Qt::AlignTop);
  const int32_t x = column == 0   ? 0
                    : column == 1 ? static_cast<int32_t>(std::lround(factor * width / 2))
                                  : static_cast<int32_t>(std::lround(factor * width));
  const int32_t y = bottom ? static_cast<int32_t>(std::lround(factor * height)) : 0;
  a.Point = QPoint(x, y);
  return a;
}

bool AreaCoversRaster(const TRect& bounds, const TRect& area) {
  return area.left <= bounds.left && area.top <= bounds.top && area.right >= bounds.right &&
         area.bottom >= bounds.bottom;
}

namespace {

// The bilevel raster as a 1-bit picture with its two colours (null when it
// cannot be made).
QImage BilevelPicture(TCRaster& raster) {
  const int32_t w = raster.GetWidth(), h = raster.GetHeight();
  QImage picture(w, h, QImage::Format_Mono);
  if (picture.isNull()) return picture;
  // A missing palette entry falls back to black for index 0 and white for index 1.
  const auto colour = [&](int32_t index) {
    const RGBQUAD* entry = raster.GetPaletteEntry(index);
    return entry ? qRgb(entry->rgbRed, entry->rgbGreen, entry->rgbBlue)
                 : (index == 0 ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
  };
  picture.setColorTable({colour(0), colour(1)});
  // Pixels are packed eight to a byte, so 2480 pixels take 310 bytes. QImage pads its lines to
  // four bytes (312 here), which is why rows are copied one by one and only for the packed length.
  const auto bytes = static_cast<size_t>((int64_t{w} + 7) / 8);
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* row = raster.GetRowData(y);
    // A missing row gives up the whole picture; the caller then paints in bands instead.
    if (!row) return QImage();
    std::memcpy(picture.scanLine(y), row, bytes);
  }
  return picture;
}

// The page: the raster (or the copy of the area) with the editor's vectors,
// scaled, and the frame; nothing when the preview's scale fields are no
// numbers.
void PrintContent(TForm2& editor, QPainter& painter, TCRaster& printed, const TRect& area,
                  bool moved, int32_t page_width, int32_t page_height, int32_t printer_dpi,
                  const TPrintSettings& settings, bool preview) {
  double ratio = editor.Engine().RasterSettings.PrintScale;
  if (preview) {
    double first = 0, second = 0;
    // Zero as the second number is refused as well, since it divides: "1" and "50" give a ratio of
    // 0.02.
    if (!ParseNumber(settings.ScaleFirst, first) || !ParseNumber(settings.ScaleSecond, second) ||
        second == 0)
      return;
    ratio = first / second;
  }
  // Without a real unit the raster has no physical size, so a scaled print then leaves the
  // resolutions out.
  const bool pixel_unit = !editor.GeoRef || editor.GeoRef->Unit == kUnitPixel;
  const int32_t rw = printed.GetWidth(), rh = printed.GetHeight();
  double scale;
  // With a unit, a 300 dpi raster on a 1200 dpi printer at ratio 1 gets scale 4; a raster without
  // a dpi value uses the ratio alone. Unscaled, the tighter side decides: 800 x 1100 pixels on 826
  // x 1168 give min(1.062, 1.033) x 0.995, about 1.03, which leaves a sliver of the page free.
  if (settings.Scaled && !pixel_unit)
    scale =
        printed.GetDpi() > 0 ? static_cast<double>(printer_dpi) / printed.GetDpi() * ratio : ratio;
  else if (settings.Scaled)
    scale = ratio;
  else
    scale = std::min(static_cast<double>(page_height) / rh, static_cast<double>(page_width) / rw) *
            0.995;
  // Written as a negation so that NaN is stopped too; the band loop divides by scale.
  if (!(scale > 0)) return;
  // The product is capped in 64 bits before it is narrowed. A raster larger than the page is cut
  // off at the right and bottom, not shrunk.
  const int32_t width =
      static_cast<int32_t>(std::min<int64_t>(page_width, std::llround(rw * scale)));
  const int32_t height =
      static_cast<int32_t>(std::min<int64_t>(page_height, std::llround(rh * scale)));
  const TVectorState& state = VectorState(editor.Engine());
  const int32_t pen = preview ? 1 : std::clamp(settings.VectorWidth, 1, 16);
  // Vectors of a printed area are drawn at the area's place.
  const int32_t dx = moved ? std::max(0, area.left) : 0;
  // An area can start left of or above the raster; its negative edge counts as 0.
  const int32_t dy = moved ? std::max(0, area.top) : 0;
  editor.DigiVectors->MarkAll(0);
  // The overlays lambda captures this by reference, so the band loop can narrow it before each
  // band. The single-picture path keeps the full extent.
  TRect visible{dx, dy, dx + rw, dy + rh};
  auto overlays = [&](QPainter& m, int32_t ox, int32_t oy, double zoom) {
    TQtVectorPainter vp(m);
    if (settings.Frame) {
      m.setPen(QPen(Qt::black, 1));
      m.setBrush(Qt::NoBrush);
      m.drawRect(QRectF(-ox, -oy, rw * zoom - 1, rh * zoom - 1));
    }
    // The frame is already drawn here: hiding the vectors does not hide it.
    if (!editor.ShowVectors) return;
    const int32_t vx = ox + static_cast<int32_t>(std::lround(dx * zoom));
    const int32_t vy = oy + static_cast<int32_t>(std::lround(dy * zoom));
    // Texts are tested apart from the vectors, so a list holding only texts is still drawn.
    auto draw = [&](TVecList& list) {
      if (list.Count() > 0) list.Draw(vp, vx, vy, zoom, visible, editor.ShowPoints, pen);
      if (list.Texts.Count() > 0) list.Texts.Draw(vp, vx, visible, zoom, vy, state);
    };
    // The order sets what lies on top: layer vectors lowest, DigiVectors last.
    if (editor.ShowLayerVectors) draw(*editor.LayerVectors);
    draw(*editor.Vectors);
    draw(*editor.DigiVectors);
  };
  // A bilevel page goes to the printer as one bilevel picture at its own
  // resolution, scaled by the printer (a PDF keeps it 1-bit and small);
  // bands painted at the printer's resolution would come as colour
  // pictures, far larger and with seams where they meet.
  if (!preview && !printed.IsMultiBit() && editor.ShowRaster && !printed.FPartRaster) {
    const QImage page = BilevelPicture(printed);
    if (!page.isNull()) {
      painter.save();
      // The picture keeps its unrounded, uncapped size, and the clip cuts it and the overlays to
      // the page. Restoring afterwards frees the file name from this clip.
      painter.setClipRect(QRect(0, 0, width, height));
      painter.drawImage(QRectF(0, 0, rw * scale, rh * scale), page);
      overlays(painter, 0, 0, scale);
      painter.restore();
      return;
    }
  }
  TRasterPainter raster_painter;
  // Band ends are inclusive: a height of 600 gives rows 0 to 255, 256 to 511 and 512 to 599.
  for (int32_t y0 = 0; y0 < height; y0 += kPrintBandRows) {
    const int32_t y1 = std::min(height - 1, y0 + kPrintBandRows - 1);
    // The band's rows are turned back into raster rows, rounded outwards so that a vector on a
    // seam is drawn in both bands. At scale 2, rows 256 to 511 become 128 to 257, plus dy.
    visible = TRect{dx, dy + static_cast<int32_t>(std::floor(y0 / scale)), dx + rw,
                    dy + static_cast<int32_t>(std::ceil(y1 / scale)) + 1};
    painter.save();
    // Puts the origin at the band's first row; without the save and restore around it the shifts
    // would add up.
    painter.translate(0, y0);
    raster_painter.PaintToDC(&painter, printed, scale, 0, y0, width - 1, y1, true, false,
                             editor.ShowRaster, editor.PartRasterMode, editor.CutLine, overlays);
    painter.restore();
  }
}

void PrintFileName(QPainter& painter, const std::string& file_name, const TPrintSettings& settings,
                   int32_t page_width, int32_t page_height) {
  const TTextAnchor a = FileNameAnchor(settings.Position, 1.0, page_width, page_height);
  const QString text = QFileInfo(QString::fromStdString(file_name)).fileName();
  // A rectangle of the page with its edge at the anchor.
  const int32_t w = page_width + 1, h = page_height + 1;
  // The box is one pixel larger than the page because QRect's right and bottom edges are
  // inclusive: on a width of 1000, moving the right edge to 1000 puts the left at 0. It gives the
  // text the full page as room.
  QRect box(0, 0, w, h);
  if (a.Alignment & Qt::AlignHCenter) box.moveLeft(a.Point.x() - w / 2);
  if (a.Alignment & Qt::AlignRight) box.moveRight(a.Point.x());
  if (a.Alignment & Qt::AlignBottom) box.moveBottom(a.Point.y());
  painter.drawText(box, a.Alignment, text);
}

}  // namespace

int32_t PrintPage(TForm2& editor, QPainter& painter, int32_t page_width, int32_t page_height,
                  int32_t dpi, const TPrintSettings& settings, bool preview) {
  TCRaster* raster = editor.GetRaster();
  if (!raster) return kRasterInternalError;
  TRect area = raster->FBounds;
  bool moved = false;
  // Asking for the marked area without a marking prints the whole raster.
  if (settings.Area == TPrintSettings::kMarked && editor.HasMarking) {
    area = editor.Marking;
    moved = true;
  } else if (settings.Area == TPrintSettings::kWindow) {
    area = editor.ClientRectToRaster(TRect{0, 0, editor.ClientWidth(), editor.ClientHeight()});
    moved = true;
  }
  TCRaster* printed = raster;
  // Owns the cut-out while printed only points to it, so it has to live until the content is
  // drawn.
  std::unique_ptr<TCRaster> copy;
  if (moved && !AreaCoversRaster(raster->FBounds, area)) {
    copy = TCRaster::CreateFromRegion(*raster, area, true);
    // Any status but 2 ends the page before anything is painted, and that status goes back to the
    // caller.
    if (copy->FStatus != 2) {
      ShowRasterError(editor.Engine(), raster->GetFileName(), copy->FStatus);
      return copy->FStatus;
    }
    printed = copy.get();
  } else {
    // The raster is printed from its own origin here, so the vectors must not be shifted by the
    // area.
    moved = false;
  }
  // The file name in Arial of the chosen points at the page's resolution.
  QFont font(QStringLiteral("Arial"));
  // Points become pixels at the given dpi: 40 points at 100 dpi are 55.6, so 56. The lower bound
  // of 1 is there because Qt refuses a pixel size of 0.
  font.setPixelSize(std::max(
      1, static_cast<int>(std::lround(std::clamp(settings.FontSize, 4, 128) * dpi / 72.0))));
  painter.setFont(font);
  PrintContent(editor, painter, *printed, area, moved, page_width, page_height, dpi, settings,
               preview);
  if (settings.FileName)
    PrintFileName(painter, raster->GetFileName(), settings, page_width, page_height);
  // Also returned when the content was left out for an unusable scale; the file name may still
  // have been written.
  return 1;
}

int32_t PrintToDevice(TForm2& editor, QPrinter& printer, const TPrintSettings& settings,
                      bool preview) {
  if (!editor.GetRaster()) return kRasterInternalError;
  const int32_t dpi = printer.resolution();
  // The printable area without the margins. A4 without margins at 100 dpi is 827 x 1169, passed on
  // as 826 x 1168.
  const QRect paint = printer.pageLayout().paintRectPixels(dpi);
  QPainter painter;
  if (!painter.begin(&printer)) return kRasterNotAvailable;
  const int32_t status =
      PrintPage(editor, painter, paint.width() - 1, paint.height() - 1, dpi, settings, preview);
  // Reached after a failed page too, so a job that was begun is always closed.
  painter.end();
  return status;
}

int32_t PrintWithProgress(TForm2& editor, QPrinter& printer, const TPrintSettings& settings,
                          TDlg_PrintAbort* window) {
  if (window) {
    const QString name = QFileInfo(QString::fromStdString(editor.GetFileName())).fileName();
    window->ShowModeless();
    window->SetText(QStringLiteral("Drucke ") + name);
    // Lets the window appear and a waiting click arrive. Abort is read just once, right after
    // this, so a later click does not stop the page.
    QCoreApplication::processEvents();
    // "Abbrechen" before the job starts cancels it.
    if (window->Abort) {
      window->hide();
      return kRasterCancelled;
    }
  }
  const int32_t status = PrintToDevice(editor, printer, settings, false);
  if (window) window->hide();
  return status;
}

const char* const kNoPrinterText = "Es ist kein Drucker eingerichtet.";

int32_t PrintToDefaultPrinter(TForm2& editor) {
  TPrinterChoice& choice = TPrinterChoice::Instance();
  if (!choice.PrinterInstalled()) {
    MsgBoxError(editor.Engine(), kNoPrinterText);
    return editor.LastStatus = kRasterInternalError;
  }
  // Uses the options last confirmed in the dialog, or the defaults if there were none, and shows
  // no progress window.
  return editor.LastStatus = PrintToDevice(editor, choice.Printer(), PrintSettings(), false);
}

namespace {

// Returns a reference so that the print command can set and clear the pointer; null means no print
// command is running.
TForm2*& PrintCommandEditor() {
  static TForm2* editor = nullptr;
  return editor;
}

// The editor as the print dialogs see it.
class TPrintEditorAdapter : public IPrintEditor {
 public:
  TForm2* Editor = nullptr;
  bool HasMarking() override { return Editor->HasMarking; }
  std::string UnitLabel() override {
    return Editor->GeoRef ? Editor->GeoRef->GetUnitName() : std::string("[pixel]");
  }
  void ShowUnitsDialog() override { Editor->Masseinheit1Click(); }
  void ShowDpiDialog() override { Editor->DPI1Click(); }
  void DrawPage(QPainter& painter, const QSize& page, int32_t dpi,
                const TPrintOptions& options) override {
    // One less than the size in each direction, as PrintToDevice does, so the preview has the same
    // proportions as the print.
    PrintPage(*Editor, painter, page.width() - 1, page.height() - 1, dpi, options, true);
  }
};

}  // namespace

TForm2* PrintingEditor() {
  return PrintCommandEditor() ? PrintCommandEditor() : GetActiveEditor();
}

IPrintEditor* PrintEditorOf(TForm2* editor) {
  // One adapter serves all callers: a call for another editor also redirects pointers handed out
  // earlier.
  static TPrintEditorAdapter adapter;
  if (!editor) return nullptr;
  adapter.Editor = editor;
  return &adapter;
}

void TForm2::Drucken1Click() {
  PopupOpen = 0;
  TPrinterChoice& printer = TPrinterChoice::Instance();
  if (!Raster) return;
  // Without an installed printer Qt's print dialog comes first: printing
  // into a PDF file is always possible, and the dialog offers one named
  // after the raster.
  if (!printer.PrinterInstalled()) {
    printer.OfferFileOutput(GetFileName());
    if (!printer.Setup(this)) {
      // Only a file the user confirmed is printed into.
      printer.Printer().setOutputFileName(QString());
      return;
    }
    // Asked again because the dialog can be confirmed with neither a printer nor a file name.
    if (!printer.PrinterInstalled()) {
      // The print command is the user's own: what stops it is told, in
      // control mode too.
      const bool silent = engine_.SilentMessages;
      engine_.SilentMessages = false;
      MsgBoxError(engine_, kNothingCanPrint);
      engine_.SilentMessages = silent;
      LastStatus = kRasterCancelled;
      return;
    }
  }
  PrintCommandEditor() = this;
  const TLibraryForms& forms = LibraryForms();
  std::unique_ptr<TDlg_Print> own;
  // A dialog from the library forms is borrowed; otherwise one is made that lives only for this
  // call.
  TDlg_Print* dialog = forms.Dlg_Print;
  if (!dialog) {
    own = std::make_unique<TDlg_Print>(
        engine_, [] { return PrintEditorOf(PrintingEditor()); }, this);
    dialog = own.get();
  }
  const int result = dialog->DoModal();
  if (result == ui::IDOK) {
    // Stored only after OK, so cancelling keeps the earlier settings.
    PrintSettings() = dialog->Options();
    LastStatus = PrintWithProgress(*this, printer.Printer(), PrintSettings(), forms.Dlg_PrintAbort);
    // Zero and negative values are failures; a cancelled print is the user's choice and gets no
    // message.
    if (LastStatus <= 0 && LastStatus != kRasterCancelled)
      ShowRasterError(engine_, GetFileName(), LastStatus);
  }
  // Cleared after OK and cancel alike, so that PrintingEditor goes back to the active editor.
  PrintCommandEditor() = nullptr;
}
