// The commands of the editor's "&Bearbeiten" menu: undo and repeat, the
// clipboard, the part raster, the marking with its polygon form and the
// paper-format marks "Shrink Borders" and "Standardformate", the
// measuring window; and the finishing step that every raster command ends
// with.
#include "rasterctl/editor/edit_commands.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStyle>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <utility>

#include "platform/ui/prompt.h"
#include "rasterctl/core/host_services.h"
#include "rasterctl/core/numbers.h"
#include "rasterctl/core/raster_messages.h"
#include "rasterctl/core/raster_settings.h"
#include "rasterctl/core/raster_status.h"
#include "rasterctl/editor/editor_dialog_face.h"
#include "rasterctl/editor/editor_placement.h"
#include "rasterctl/editor/editor_window.h"
#include "rasterctl/editor/main_frame.h"
#include "rasterctl/editor/progress_callback.h"
#include "rasterctl/editor/raster_commands.h"
#include "rasterctl/ops/bit_depth.h"
#include "rasterctl/ops/clipboard_raster.h"
#include "rasterctl/raster/in_memory_raster.h"
#include "rasterctl/raster/paint_runs.h"
#include "rasterctl/raster/undo_list.h"
#include "rasterctl/vector/georeference.h"
#include "rasterctl/vector_dialogs/measure_window.h"

namespace {

bool SameRect(const TRect& a, const TRect& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// The busy cursor for a scope.
class TBusyCursor {
 public:
  explicit TBusyCursor(TRasterEngine& engine) : engine_(engine) { ShowWaitCursor(engine_); }
  ~TBusyCursor() { RestoreCursor(engine_); }
  // Not copyable, so each ShowWaitCursor has exactly one RestoreCursor, early returns included.
  TBusyCursor(const TBusyCursor&) = delete;
  TBusyCursor& operator=(const TBusyCursor&) = delete;

 private:
  TRasterEngine& engine_;
};

struct TRepeatEntry {
  const char* Caption;
  TRepeatHandler Handler;
};

// Maps the caption of an undo step to the command that repeats it. The quarter turns are listed
// with and without a leading blank because both spellings occur as captions and Undo1Click tells
// them apart. The comparison is exact, so a caption changed where a step is recorded must be
// changed here too, or the step can no longer be repeated.
const TRepeatEntry kRepeatTable[] = {
    {"Löschen", &TForm2::Loeschen1Click},
    {"Invertieren", &TForm2::Invertieren1Click},
    {"Färben weiß", &TForm2::FaerbenWeiss1Click},
    {"Färben schwarz", &TForm2::FaerbenSchwarz1Click},
    {"Spiegeln Horizontale Achse", &TForm2::HorizontaleAchse1Click},
    {"Spiegeln Vertikale Achse", &TForm2::VertikaleAchse1Click},
    {"Drehen 180 Grad", &TForm2::N180Grad1Click},
    {"Drehen 90 Grad links", &TForm2::N90Gradlinks1Click},
    {" Drehen 90 Grad links", &TForm2::N90Gradlinks1Click},
    {"Drehen 90 Grad rechts", &TForm2::N90Gradrechts1Click},
    {" Drehen 90 Grad rechts", &TForm2::N90Gradrechts1Click},
    {"Automatisch ausrichten", &TForm2::AutoAusrichten1Click},
    {"Filtern fein", &TForm2::Filternfein1Click},
    {"Filtern grob", &TForm2::Filterngrob1Click},
    {"Flecken entfernen: schwarz", &TForm2::SchwarzeFleckenStart1Click},
    {"Flecken entfernen: weiß", &TForm2::WeisseFleckenStart1Click},
    {"Erosion", &TForm2::ErosionStart1Click},
    {"Dilatation", &TForm2::DilatationStart1Click},
    {"Abschließen fein", &TForm2::Abschliessenfein1Click},
    {"Abschließen grob", &TForm2::Abschliessengrob1Click},
    {"Konturen bilden", &TForm2::KonturenStart1Click},
};

// The paper sizes of the format list in millimetres (long side first):
// A0 to A6, then B0 to B6.
constexpr double kPaperSizes[14][2] = {
    {1189, 841},  {841, 594},  {594, 420}, {420, 297}, {297, 210}, {210, 148}, {148, 105},
    {1414, 1000}, {1000, 707}, {707, 500}, {500, 353}, {353, 250}, {250, 176}, {176, 125}};

// The captions whose undo also returns the georeference's origin.
bool MovesOrigin(const std::string& caption) {
  // The quarter turns with a leading blank do not match here; for them Undo1Click puts back the
  // marking instead.
  return caption == "Skalieren" || caption == "Drehen" || caption == "Drehen 90 Grad links" ||
         caption == "Drehen 90 Grad rechts" || caption == "Rastergröße ändern";
}

// A raster in a new editor window of the main frame, offset from the
// current one by the caption height; it becomes the current editor.
TForm2* OpenInNewWindow(std::unique_ptr<TCRaster> raster, TForm2* current) {
  // Without a main frame the raster is freed with its unique_ptr and the result is null; otherwise
  // release() below hands it to the new editor.
  auto* frame = dynamic_cast<TForm1*>(EditorFrame());
  if (!frame) return nullptr;
  const int offset = frame->style()->pixelMetric(QStyle::PM_TitleBarHeight) + 3;
  // Holds only while the window is made and placed; the reset at the end keeps it from shifting
  // windows opened later.
  frame->NewWindowOffset = offset;
  auto* editor = new TForm2(nullptr, TEditorSetting::FrameChild, std::string(), raster.release());
  QMdiSubWindow* window = frame->MdiArea()->addSubWindow(editor);
  window->setAttribute(Qt::WA_DeleteOnClose);
  SetActiveEditor(editor);
  window->show();
  PlaceFrameChild(*editor);
  // Comes after PlaceFrameChild, so that the position beside the source window wins.
  if (current) {
    if (auto* from = qobject_cast<QMdiSubWindow*>(current->parentWidget()))
      window->move(from->pos() + QPoint(offset, offset));
  }
  frame->NewWindowOffset = 0;
  return editor;
}

// A raster whose rows are not all in memory cannot be cut, deleted or
// used for a part raster: the message of kRasterImageTooLarge, true.
bool RefuseUnloaded(TForm2& editor) {
  if (editor.Raster->FStatus == 2) return false;
  editor.LastStatus = kRasterImageTooLarge;
  ShowRasterError(editor.Engine(), editor.Raster->GetFileName(), kRasterImageTooLarge);
  return true;
}

// A copy of the copy area (with clamp limited to the raster), white outside
// a polygon marking; null without a marking or when the copy failed (its
// status reported and in LastStatus). `area` receives the copy's place in
// the raster.
std::unique_ptr<TCRaster> CopyOfArea(TForm2& editor, bool clamp, TRect& area) {
  const bool polygon = editor.HasPolygonMarking();
  if (!editor.HasMarking && !polygon) return nullptr;
  TBusyCursor busy(editor.Engine());
  // Fills the two edge lists that the masking below reads.
  if (polygon) editor.BuildPolygonMarking();
  area = editor.CopyArea();
  std::unique_ptr<TCRaster> copy = TCRaster::CreateFromRegion(*editor.Raster, area, clamp);
  // A clamped copy starts at the raster's edge, so the reported corner has to follow: for an area
  // beginning at x -5 the copy begins at 0, and the mask must be shifted by 0, not by 5.
  if (clamp) area.left = std::max(area.left, 0), area.top = std::max(area.top, 0);
  editor.LastStatus = copy->FStatus;
  // A copy whose rows are not all in memory is refused as well, even when its status is above 0.
  if (copy->FStatus != 2) {
    ShowRasterError(editor.Engine(), copy->GetFileName(), copy->FStatus);
    return nullptr;
  }
  if (polygon)
    MaskRasterByPolygon(*copy, &editor.RegionRects, &editor.RegionRects2, -area.left, -area.top);
  return copy;
}

// The marking as it stands now shown: status panels, view and overview.
void ShowMarking(TForm2& editor) {
  editor.HasMarking = true;
  editor.SetPanelRight123(true);
  editor.RedrawView();
  editor.RefreshOverview();
}

}  // namespace

// Null for a caption that cannot be repeated, which IsRepeatable turns into false.
TRepeatHandler RepeatHandlerFor(const std::string& caption) {
  for (const TRepeatEntry& e : kRepeatTable)
    if (caption == e.Caption) return e.Handler;
  return nullptr;
}

// Turns the chosen paper size into a pixel rectangle. Format 4 (A4) upright at 300 dpi gives 210 *
// 300 / 25.4 = 2480.3 by 297 * 300 / 25.4 = 3507.9, so 2480 x 3508. Orientation 1 forces upright,
// 0 follows the raster's shape and other values stay landscape. With PaperFitNext the next larger
// format is tried until the raster fits or the series ends.
TRect StandardFormatRect(const TRasterSettings& s, int32_t width, int32_t height, int32_t dpi,
                         int32_t* format_taken) {
  int32_t format = std::clamp(s.PaperFormat, 0, 13);
  double w = 0, h = 0;
  for (;;) {
    // Read afresh from the table in each round, so that scale and offset do not add up over
    // several formats.
    w = kPaperSizes[format][0];
    h = kPaperSizes[format][1];
    // The table has the long side first, so swapping gives the upright page.
    if (s.PaperOrientation == 1 || (s.PaperOrientation == 0 && width < height)) std::swap(w, h);
    w = w * dpi / 25.4;
    h = h * dpi / 25.4;
    if (s.PaperScaleX > 1e-9 && s.PaperScaleY > 1e-9) {
      w *= s.PaperScaleX / s.PaperScaleY;
      h *= s.PaperScaleX / s.PaperScaleY;
    }
    if (s.PaperOffset != 0) {
      // The offset applies to both sides, hence twice; a negative one makes the rectangle smaller.
      w += 2.0 * s.PaperOffset;
      h += 2.0 * s.PaperOffset;
    }
    // The two series lie one behind the other in the table, so the search has to stop at 0 and at
    // 7: one step down from 7 would lead from B0 to A6.
    const bool largest = format == 0 || format == 7;
    if (s.PaperFitNext && !largest && (RoundHalfEven(w) < width || RoundHalfEven(h) < height)) {
      --format;
      continue;
    }
    break;
  }
  if (format_taken) *format_taken = format;
  TRect r{0, 0, RoundHalfEven(w), RoundHalfEven(h)};
  if (s.PaperCentred) {
    // Negative when the format is larger than the raster: at a raster width of 2000 and a format
    // width of 2480.3 dx is -240, so the rectangle runs from -240 to 2240.
    const int32_t dx = RoundHalfEven((width - w) / 2), dy = RoundHalfEven((height - h) / 2);
    r.left += dx, r.right += dx, r.top += dy, r.bottom += dy;
  }
  return r;
}

// --- Areas and the finishing step -------------------------------------------------

bool TForm2::HasPolygonMarking() const {
  // Three entered points make a polygon only on a bilevel raster and only in point input of kind
  // 3; otherwise the callers fall back on the rectangular marking.
  return Raster && Raster->GetBitCount() == 1 && PointInputKind == 3 && PointIndex >= 3;
}

// Stores each side of the polygon as a TRect that stands for the line between two points, so its
// left may be greater than its right. The last point is joined to point 1: three points give the
// sides 1-2, 2-3 and 3-1. Must run again whenever the points have changed.
void TForm2::BuildPolygonMarking() {
  RegionRects.Clear();
  RegionRects2.Clear();
  // Points[0] is not part of the polygon, so the highest usable index is size - 1.
  const int32_t n = std::min<int32_t>(PointIndex, static_cast<int32_t>(Points.size()) - 1);
  for (int32_t i = 1; i <= n; ++i) {
    const TInputPoint& a = Points[static_cast<size_t>(i)];
    const TInputPoint& b = Points[static_cast<size_t>(i == n ? 1 : i + 1)];
    const TRect edge{a.X, a.Y, b.X, b.Y};
    RegionRects.AddRect(edge);
    RegionRects2.AddRect(edge);
  }
}

// Null means no restriction to an area, also when the marking covers the raster exactly. The
// pointer leads to the member OperationArea, so the next call changes what an earlier result
// points to. A polygon takes precedence over the rectangle; callers that cannot work with one pass
// false.
const TRect* TForm2::SetOperationArea(bool polygon_allowed) {
  HasOperationArea = false;
  if (!Raster) return nullptr;
  if (polygon_allowed && HasPolygonMarking()) {
    BuildPolygonMarking();
    OperationArea = RegionRects.Bounds;
    HasOperationArea = true;
  } else if (HasMarking && !SameRect(Marking, RasterBounds(*Raster))) {
    OperationArea = Marking;
    HasOperationArea = true;
  }
  return HasOperationArea ? &OperationArea : nullptr;
}

// Collects the polygon's corners in a list of its own, as a const method cannot refill
// RegionRects. Corners at (10,20), (50,20) and (30,60) span x 10 to 50 and y 20 to 60. Without a
// polygon it returns Marking even if HasMarking is false, so callers must check that first.
TRect TForm2::CopyArea() const {
  if (HasPolygonMarking()) {
    TRectList edges;
    const int32_t n = PointIndex;
    for (int32_t i = 1; i <= n; ++i) {
      const TInputPoint& p = Points[static_cast<size_t>(i)];
      edges.AddRect(TRect{p.X, p.Y, p.X, p.Y});
    }
    return edges.Bounds;
  }
  return Marking;
}

// LastStatus must hold the command's result before this is called, because a value of 0 or less is
// reported here. An error does not end the step: the view is brought up to date either way.
void TForm2::FinishRasterCommand(bool size_changed) {
  if (!Raster) return;
  if (LastStatus <= 0) ShowRasterError(engine_, Raster->GetFileName(), LastStatus);
  // A part raster must have the bit depth of its raster, so it is dropped once a command has
  // changed that depth.
  if (Raster->FPartRaster && Raster->FPartRaster->GetBitCount() != Raster->GetBitCount())
    Teilrasterentfernen1Click();
  if (size_changed) {
    // The georeference gets the raster in its new size before the editor attaches it again.
    if (GeoRef) GeoRef->AttachRaster(Raster);
    AttachRaster(Raster, std::string());
  } else {
    RasterChanged(true);
  }
}

void TForm2::ResizeRasterToRect(const TRect& rect) {
  if (!Raster) return;
  LastStatus =
      EditorRasterOps().ResizeCanvas(*Raster, rect, {}, "Rastergröße ändern", UndoList.get());
  // The origin moves against the cut: cutting 100 pixels off the left shifts it by -100, while a
  // rectangle starting at -240 shifts it by 240. After a failure the origin stays as it was, and
  // the finishing step below reports the error.
  if (LastStatus > 0 && GeoRef) {
    GeoRef->AttachRaster(Raster);
    GeoRef->ShiftOrigin(-rect.left, -rect.top);
  }
  FinishRasterCommand(true);
}

bool TForm2::IsRepeatable(const std::string& caption) const {
  if (!RepeatHandlerFor(caption)) return false;
  // Without a marking SetOperationArea sets no limit, so repeating a deletion would clear the
  // whole raster.
  return caption != "Löschen" || HasMarking || HasPolygonMarking();
}

// --- Undo and repeat --------------------------------------------------------------

void TForm2::Undo1Click() {
  PopupOpen = 0;
  if (!UndoList) return;
  TCRaster* owner = UndoList->GetLastRaster();
  // A step may belong to the raster or to its part raster; both can be undone here.
  if (!Raster || !owner || (owner != Raster && owner != Raster->FPartRaster.get())) {
    // A step of a raster since replaced: dropped without effect.
    UndoList->DropLast();
    return;
  }
  bool origin = false;
  std::string caption;
  // Kept from before the undo for the size comparison at the end.
  const int32_t width = Raster->GetWidth(), height = Raster->GetHeight();
  {
    TBusyCursor busy(engine_);
    // Has to be read before Undo, after which the last caption would be that of an earlier step.
    caption = UndoList->GetLastCaption();
    origin = MovesOrigin(caption) || (caption == "Teilraster übernehmen" && MergeRect.left >= 0);
    if (origin && GeoRef) GeoRef->UndoOriginChange();
    if (UndoList->Undo() <= 0) ShowInformation("Rückgängig nicht möglich");
  }
  // These turns leave the marking changed, so the one saved before them comes back with the
  // pixels.
  if (HasMarking && (caption == " Drehen 90 Grad links" || caption == " Drehen 90 Grad rechts")) {
    Marking = SavedMarking;
    SetPanelRight123(true);
  }
  if ((caption == "Zusammenfügen - Affin" || caption == "Zusammenfügen - Auto") &&
      Raster->FPartRaster)
    Raster->FPartRect = SavedPartRasterRect;
  // Otherwise the finishing step would report an error left over from an earlier command.
  LastStatus = 1;
  // A step that gives the raster back another size (an automatic alignment
  // that turned the page) re-attaches it as well, so the view bounds follow.
  FinishRasterCommand(origin || Raster->GetWidth() != width || Raster->GetHeight() != height);
}

// Goes by the caption of the last undo step alone. A deletion renamed to "Ausschneiden" is
// therefore not repeated, as the table has no such entry.
void TForm2::Wiederholen1Click() {
  PopupOpen = 0;
  if (!UndoList) return;
  const std::string caption = UndoList->GetLastCaption();
  if (!IsRepeatable(caption)) return;
  (this->*RepeatHandlerFor(caption))();
}

// --- Clipboard --------------------------------------------------------------------

void TForm2::Ausschneiden1Click() {
  PopupOpen = 0;
  if (!Raster || RefuseUnloaded(*this)) return;
  // Without a marking nothing is copied, and nothing is deleted either.
  if (!HasMarking && !HasPolygonMarking()) return;
  Kopieren1Click();
  // Deleting only after a successful copy keeps the area from being lost.
  if (LastStatus <= 0) return;
  Loeschen1Click();
  // Loeschen1Click has already named the step, so the cut's own caption replaces it afterwards.
  if (LastStatus > 0) UndoList->SetLastCaption("Ausschneiden");
}

// A polygon takes two steps: its area is cut out and whitened first, then that cut is copied over;
// a rectangle goes straight from the raster. Without a marking LastStatus keeps its old value, so
// a caller cannot tell from it that nothing was copied.
void TForm2::Kopieren1Click() {
  PopupOpen = 0;
  if (!Raster) return;
  std::unique_ptr<TCRaster> copy;
  if (HasPolygonMarking()) {
    // The polygon's area, whitened outside the polygon, goes over as a whole.
    TRect area{};
    std::unique_ptr<TCRaster> cut = CopyOfArea(*this, true, area);
    if (!cut) return;
    TBusyCursor busy(engine_);
    copy = TCRaster::CreateFromRegion(*cut, cut->FBounds, true, true);
  } else if (HasMarking) {
    TBusyCursor busy(engine_);
    copy = TCRaster::CreateFromRegion(*Raster, Marking, true, true);
  } else {
    return;
  }
  LastStatus = copy->FStatus;
  if (LastStatus <= 0) ShowRasterError(engine_, copy->GetFileName(), LastStatus);
}

void TForm2::EinfuegenTeilraster1Click() {
  PopupOpen = 0;
  if (!Raster || !engine_.Host().ClipboardHasImage()) return;
  std::unique_ptr<TCRaster> part;
  {
    TBusyCursor busy(engine_);
    // Asking for the raster's own bit depth meets the condition under which FinishRasterCommand
    // keeps a part raster.
    part = CreateFromClipboard(engine_, Raster->GetBitCount());
  }
  if (part->FStatus != 2) {
    LastStatus = part->FStatus;
    ShowRasterError(engine_, "HDIB", part->FStatus);
    return;
  }
  part->SetFileName("unbenannt");
  int32_t x = 0, y = 0;
  // The part goes 10 pixels inside the upper-left corner of the visible area, where the user sees
  // it; in calibration mode it goes to the raster's origin.
  if (!CalibrationMode) {
    ClientToRaster(0, 0, x, y);
    x += 10, y += 10;
  }
  Raster->SetPartRaster(std::move(part), x, y);
  LastStatus = 1;
  RedrawView();
  RefreshOverview();
}

void TForm2::EinfuegenNeuesFenster1Click() {
  PopupOpen = 0;
  if (!engine_.Host().ClipboardHasImage()) return;
  std::unique_ptr<TCRaster> raster = CreateFromClipboard(engine_, 0);
  if (raster->FStatus != 2) {
    ShowRasterError(engine_, "HDIB", raster->FStatus);
    return;
  }
  raster->SetFileName("unbenannt");
  // The raster exists in no file yet, so it counts as unsaved.
  raster->FModified = true;
  OpenInNewWindow(std::move(raster), this);
}

// Polygons need no handling in the colour branch, as they exist only on bilevel rasters, hence the
// false. A bilevel raster is painted white by the existing command, and its undo step is then
// renamed.
void TForm2::Loeschen1Click() {
  PopupOpen = 0;
  if (!Raster || RefuseUnloaded(*this)) return;
  if (Raster->IsMultiBit()) {
    LastStatus = EditorRasterOps().ClearAreaColor(*Raster, SetOperationArea(false), UndoList.get());
    FinishRasterCommand(false);
    return;
  }
  FaerbenWeiss1Click();
  if (LastStatus > 0) UndoList->SetLastCaption("Löschen");
}

void TForm2::KopierendiesesFenster1Click() {
  PopupOpen = 0;
  if (!Raster) return;
  const bool polygon = HasPolygonMarking();
  if (!HasMarking && !polygon) return;
  if (polygon) BuildPolygonMarking();
  // Taken before the resize, while points and raster still share coordinates. The mask is shifted
  // by the same corner afterwards: with area.left 100, a point at x 150 falls on x 50 of the cut
  // raster.
  const TRect area = CopyArea();
  ResizeRasterToRect(area);
  if (LastStatus <= 0) return;
  if (polygon) {
    MaskRasterByPolygon(*Raster, &RegionRects, &RegionRects2, -area.left, -area.top);
    EndPointInput();
    MeasureMode = false;
    // The masking changed pixels after ResizeRasterToRect had already run the finishing step, so
    // the view needs another update.
    RasterChanged(true);
  } else {
    HasMarking = false;
    RedrawView();
    RefreshOverview();
  }
}

void TForm2::KopierenneuesFenster1Click() {
  PopupOpen = 0;
  if (!Raster) return;
  TRect area{};
  std::unique_ptr<TCRaster> copy = CopyOfArea(*this, false, area);
  if (!copy) return;
  copy->FModified = true;
  OpenInNewWindow(std::move(copy), this);
  if (auto* frame = dynamic_cast<TForm1*>(EditorFrame())) frame->UpdateRecentFiles();
}

// LastStatus follows the file through its stages: opened, rows read, all rows in memory. The first
// failure is reported and leaves the present part raster in place. For a merge the title differs
// and the redraw is left to the caller.
void TForm2::Einfuegenaus1Click(bool for_merge) {
  PopupOpen = 0;
  if (!Raster) return;
  ui::FileDialogRequest request;
  request.title =
      for_merge ? QStringLiteral("Zweites Rasterbild laden") : QStringLiteral("Einfügen aus");
  request.multiple = false;
  request.parent = this;
  request.initialPath = QString::fromStdString(engine_.RasterSettings.ImportFolder);
  request.filter = QStringLiteral(
      "Rasterbilder (*.tif;*.bmp;*.pcx;*.gif;*.jpg;*.png)|*.tif;*.bmp;*.pcx;*.dib;*.rle;*.gif;"
      "*.jpg;*.png|Alle Dateien|*.*||");
  const QStringList files = ui::Prompt().GetOpenFileNames(request);
  if (files.isEmpty()) return;
  const std::string name = files.front().toStdString();
  std::unique_ptr<TCRaster> part;
  try {
    part = TCRaster::CreateFromFile(engine_, name);
    LastStatus = part->FStatus;
    if (LastStatus > 0) {
      SetProgressTitle("Einfügen aus: " + std::filesystem::path(name).filename().string(), true);
      LastStatus = part->ReadImage(EditorProgress());
      // The conversion needs all rows in memory and gives the part the raster's bit depth, without
      // which the next finishing step would remove it.
      if (LastStatus == 1 && part->FStatus == 2)
        ::ChangeBitDepth(*part, Raster->GetBitCount(), false, false, false, {}, nullptr);
      // Reading can succeed without all rows being held in memory; such a raster cannot serve as a
      // part raster.
      if (LastStatus > 0 && part->FStatus != 2) LastStatus = kRasterColourTooLarge;
    }
  } catch (const std::exception&) {
    LastStatus = kRasterIoError;
  }
  if (LastStatus <= 0) {
    ShowRasterError(engine_, name, LastStatus);
    PasteFromFileDone = false;
    return;
  }
  int32_t x = 0, y = 0;
  if (!CalibrationMode) ClientToRaster(0, 0, x, y);
  Raster->SetPartRaster(std::move(part), x, y);
  if (!for_merge) {
    RedrawView();
    RefreshOverview();
  }
  PasteFromFileDone = true;
}

// --- Part raster ------------------------------------------------------------------

void TForm2::Teilrastererzeugen1Click(bool from_delete) {
  PopupOpen = 0;
  if (!Raster) return;
  const bool polygon = HasPolygonMarking();
  TRect area{};
  std::unique_ptr<TCRaster> copy = CopyOfArea(*this, false, area);
  if (!copy) return;
  Raster->SetPartRaster(std::move(copy), area.left, area.top);
  if (polygon && !from_delete) {
    EndPointInput();
    MeasureMode = false;
  }
  RedrawView();
  RefreshOverview();
}

void TForm2::TeilrasterLoeschen1Click() {
  PopupOpen = 0;
  if (!Raster || RefuseUnloaded(*this)) return;
  const bool polygon = HasPolygonMarking();
  Teilrastererzeugen1Click(true);
  if (LastStatus <= 0 || !Raster->FPartRaster) return;
  Loeschen1Click();
  if (polygon) {
    EndPointInput();
    MeasureMode = false;
  }
}

void TForm2::TeilrasterUebernehmen1Click() {
  PopupOpen = 0;
  if (!Raster) return;
  AcceptPartRaster(false, PartRasterMode, true);
}

void TForm2::TeilrasterUeberEntfernen1Click() {
  PopupOpen = 0;
  if (!Raster) return;
  // A merge that was cancelled keeps the part raster.
  if (AcceptPartRaster(false, PartRasterMode, true) > 0) Teilrasterentfernen1Click();
}

void TForm2::Teilrasterentfernen1Click() {
  PopupOpen = 0;
  if (!Raster) return;
  Raster->FreePartRaster();
  // Modes 3 to 5 end together with the part raster; in the others a redraw is enough.
  if (PartRasterMode >= 3 && PartRasterMode <= 5) {
    SetPartRasterMode(0);
  } else {
    RedrawView();
    RefreshOverview();
  }
}

// --- Marking and paper formats ----------------------------------------------------

void TForm2::Allesmarkieren1Click() {
  PopupOpen = 0;
  if (Raster) SetMarking(RasterBounds(*Raster));
}

void TForm2::ShrinkBorders1Click() {
  PopupOpen = 0;
  ShrinkBorders();
}

void TForm2::Standardformate1Click() {
  PopupOpen = 0;
  FitStandardFormat();
}

void TForm2::MessenP1Click() {
  PopupOpen = 0;
  EndModes();
  ShowMeasureWindow(DialogFaceOf(this));
}

// Finds the rectangle that holds the drawing and either marks it or cuts the raster to it. With
// silent messages the raster is cut even if the choice asks for a marking. The marking found
// before is kept in SavedMarking.
void TForm2::ShrinkBorders() {
  if (!Raster) return;
  if (Raster->IsMultiBit()) {
    ShowInformation(kBilevelOnlyText);
    LastStatus = kRasterInternalError;
    return;
  }
  const bool silent = engine_.SilentMessages;
  TShrinkChoice choice;
  if (!EditorCommandDialogs().ShrinkBorders(silent, choice)) return;
  if (HasMarking) SavedMarking = Marking;
  SetProgressTitle("Shrink Borders", true);
  // The search starts from the whole raster and narrows this rectangle.
  TRect content = RasterBounds(*Raster);
  const int32_t speckles = choice.IgnoreSpeckles ? engine_.RasterSettings.ShrinkSpeckleSize : 0;
  LastStatus = EditorRasterOps().FindContentRect(*Raster, content, speckles, EditorProgress());
  Marking = content;
  FinishRasterCommand(false);
  // A search that failed or was stopped cuts nothing.
  if (LastStatus <= 0) return;
  // A positive offset leaves a border around the content: 100 to 500 with offset 10 becomes 90 to
  // 510, which may reach beyond the raster.
  if (choice.Offset != 0) {
    Marking.left -= choice.Offset, Marking.top -= choice.Offset;
    Marking.right += choice.Offset, Marking.bottom += choice.Offset;
  }
  if (!silent && choice.SetMarking) {
    ShowMarking(*this);
    return;
  }
  // The marking refers to the uncut raster, so it is switched off first; its rectangle still
  // serves as the cut.
  HasMarking = false;
  ResizeRasterToRect(Marking);
}

// Starts with status 1, so that a dialog the user cancels does not count as a failure.
void TForm2::FitStandardFormat() {
  LastStatus = 1;
  if (!Raster) return;
  // Millimetres cannot be turned into pixels without a resolution.
  if (Raster->GetDpi() <= 0) {
    MsgBoxError(engine_, "Ungültiger DPI-Wert (= 0)");
    LastStatus = kRasterInternalError;
    return;
  }
  const bool silent = engine_.SilentMessages;
  bool sets_marking = false;
  if (!EditorCommandDialogs().PaperFormat(silent, sets_marking)) return;
  const int32_t w = Raster->GetWidth(), h = Raster->GetHeight();
  const TRect format = StandardFormatRect(engine_.RasterSettings, w, h, Raster->GetDpi());
  if (HasMarking) SavedMarking = Marking;
  Marking = format;
  if (!silent && sets_marking) {
    ShowMarking(*this);
    return;
  }
  HasMarking = false;
  // The marking reaches one pixel beyond the format's size; the raster
  // gets the format's size itself.
  const int32_t fw = format.right - format.left, fh = format.bottom - format.top;
  // Right and bottom name the last column and row here: a format 2480 wide at left 0 gives right
  // 2479.
  const TRect cut{format.left, format.top, format.left + fw - 1, format.top + fh - 1};
  // With PaperFitNext the raster is not cut down: if even the largest format of the series is too
  // small in one direction, the size stays and only the view is refreshed.
  if (!engine_.RasterSettings.PaperFitNext || (fw >= w && fh >= h))
    ResizeRasterToRect(cut);
  else
    RasterChanged(false);
}
