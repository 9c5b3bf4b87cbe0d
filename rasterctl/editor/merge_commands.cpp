// Merging a second raster into the editor's raster: placing it as the part
// raster beside the raster, automatically, by two pairs of points or by the
// georeferences of both files, and taking it over into the raster, which
// grows where the part raster lies outside it. Also the point inputs of
// the rotation and alignment by points and of the affine placement, with
// the windows they show.
#include "rasterctl/editor/merge_commands.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "platform/ui/prompt.h"
#include "platform/ui/qt_text.h"
#include "rasterctl/core/edit_checks.h"
#include "rasterctl/core/raster_messages.h"
#include "rasterctl/core/raster_status.h"
#include "rasterctl/core/raster_types.h"
#include "rasterctl/core/shell_files.h"
#include "rasterctl/core/text_format.h"
#include "rasterctl/editor/editor_window.h"
#include "rasterctl/editor/progress_callback.h"
#include "rasterctl/editor/vector_commands.h"
#include "rasterctl/ops/bit_depth.h"
#include "rasterctl/ops/mono_functions.h"
#include "rasterctl/ops/part_raster_merge.h"
#include "rasterctl/ops/raster_geometry.h"
#include "rasterctl/ops/resampling.h"
#include "rasterctl/raster/in_memory_raster.h"
#include "rasterctl/raster/undo_list.h"
#include "rasterctl/vector/georeference.h"
#include "rasterctl/vector_dialogs/measure_window.h"
#include "rasterctl/writers/raster_saving.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// The angle texts go back through ParseEditFloat: written with a decimal
// point in every locale.
std::string Format4(const char* format, double value) {
  return FormatText(format, value);
}

int32_t Round(double value) {
  return static_cast<int32_t>(std::nearbyint(value));
}

// Rectangles here include their right and bottom edge, so a raster 500 pixels wide runs from 0 to
// 499 and x = 499 is still inside.
bool Inside(const TRect& r, int32_t x, int32_t y) {
  return x >= r.left && x <= r.right && y >= r.top && y <= r.bottom;
}

bool Overlap(const TRect& a, const TRect& b) {
  return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

void MoveRect(TRect& r, int32_t dx, int32_t dy) {
  r.left += dx, r.right += dx, r.top += dy, r.bottom += dy;
}

// The bit depth of the receiving raster alone picks the routine, so the part raster has to be
// brought to the same depth beforehand. Callers that do not extend pass the empty rectangle {0, 0,
// -1, -1}.
int32_t MergeInto(TCRaster& raster, int32_t mode, const TRect* cut, bool extend,
                  const TRect& rect) {
  return raster.GetBitCount() == 1 ? MergePartRasterMono(raster, mode, cut, extend, rect)
                                   : MergePartRasterColor(raster, mode, cut, extend, rect);
}

const char* const kCannotAutoMerge =
    "Kann Bilder nicht automatisch zur Deckung bringen.\n\nFügen Sie die Bilder manuell zusammen "
    "oder wählen Sie die Funktion 'Affin'.";

}  // namespace

// The angle is in radians. With y growing downwards a positive angle turns clockwise on the
// screen: (10, 0) about (0, 0) by a quarter turn gives (0, 10).
POINT RotatePointAbout(POINT point, POINT centre, double angle) {
  const double dx = point.x - centre.x, dy = point.y - centre.y;
  const double c = std::cos(angle), s = std::sin(angle);
  return POINT{Round(centre.x + c * dx - s * dy), Round(centre.y + s * dx + c * dy)};
}

// A separator from 1 to 4 cuts the stem at its last occurrence and count is then ignored:
// "plan_a_1.tif" with 1 gives "plan_a.tif". Otherwise count characters go from the end of the
// stem: "blatt12.tif" with 2 gives "blatt.tif". The extension stays in both cases.
std::string MergeTargetName(const std::string& name, int32_t separator, int32_t count) {
  const size_t dot = name.find_last_of('.');
  const std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
  const std::string ext = dot == std::string::npos ? std::string() : name.substr(dot);
  // The index is that of the Separator list in TDlg_MergeSave, so both must keep the same order.
  // Entry 0 only fills the place of "Kein".
  static const char kSeparators[] = {'\0', '_', '-', '#', ' '};
  if (separator > 0 && separator < 5) {
    const size_t at = stem.find_last_of(kSeparators[separator]);
    // A separator that is missing or the very first character would leave no stem, so the name is
    // returned unchanged.
    if (at == std::string::npos || at == 0) return name;
    return stem.substr(0, at) + ext;
  }
  if (count <= 0) return name;
  // At least one character of the stem is kept: "ab.tif" shortened by 5 gives "a.tif". The min
  // below covers a name such as ".tif", whose stem is already empty.
  const size_t keep = std::max<size_t>(
      1, stem.size() > static_cast<size_t>(count) ? stem.size() - static_cast<size_t>(count) : 1);
  return stem.substr(0, std::min(keep, stem.size())) + ext;
}

// --- The merge command ------------------------------------------------------------

void TForm2::Zusammenfuegen1Click() {
  PopupOpen = 0;
  // Set again only when a part raster is actually in place, be it the existing one or one loaded
  // from a file.
  PasteFromFileDone = false;
  if (!Raster) return;
  // Yes reuses the part raster where it lies, No goes on to the dialog. The old part raster is not
  // touched at this point; it stays if the dialog or the file choice is cancelled.
  if (Raster->FPartRaster) {
    const int answer = ui::MessageBox(QStringLiteral("Vorhandenes Teilraster verwenden?"),
                                      ui::MB_YESNOCANCEL | ui::MB_ICONQUESTION, this);
    if (answer == ui::IDCANCEL) return;
    if (answer == ui::IDYES) {
      PasteFromFileDone = true;
      PlacePartRasterBeside(false);
      return;
    }
  }
  TDlg_Merge& dialog = MergeDialog();
  dialog.SetSide(MergeSide);
  const int result = dialog.exec();
  // Read before the result is looked at, so the chosen side is remembered even when the dialog is
  // cancelled.
  MergeSide = dialog.Side();
  if (result == TDlg_Merge::kFromFile) {
    const std::optional<QString> file = ui::GetOpenFileName(
        ui::FileDialogRequest{QStringLiteral("Zweites Rasterbild laden"), QString(), QString(),
                              Q(engine_.RasterSettings.ImportFolder), false, true, this});
    if (!file) return;
    std::unique_ptr<TCRaster> part = TCRaster::CreateFromFile(engine_, file->toStdString());
    LastStatus = part->FStatus;
    // From here on each step runs only while the status is positive, and the first failure is the
    // one reported below.
    if (LastStatus > 0) LastStatus = part->ReadImage(EditorProgress());
    // The part raster takes on the depth of the raster, because MergeInto chooses its routine by
    // the raster alone.
    if (LastStatus > 0 && part->GetBitCount() != Raster->GetBitCount()) {
      LastStatus = ChangeBitDepth(*part, Raster->GetBitCount(), Raster->IsGreyPalette(), false,
                                  false, EditorProgress(), nullptr);
    }
    if (LastStatus <= 0) {
      ShowRasterError(engine_, file->toStdString(), LastStatus);
      return;
    }
    // The position 0, 0 is provisional: PlacePartRasterBeside(true) moves the part raster to the
    // chosen side straight after. The local pointer is empty from here on.
    Raster->SetPartRaster(std::move(part), 0, 0);
    PasteFromFileDone = true;
    PlacePartRasterBeside(true);
  } else if (result == TDlg_Merge::kByGeoRef) {
    MergeByGeoRef();
  }
}

// With reposition the part raster is put beside the raster on the side MergeSide, otherwise it
// stays where it is. In both cases running modes end and the merge window opens for the user to
// adjust and accept.
void TForm2::PlacePartRasterBeside(bool reposition) {
  if (!Raster || !Raster->FPartRaster) return;
  if (reposition) {
    const int32_t pw = Raster->FPartRaster->GetWidth(), ph = Raster->FPartRaster->GetHeight();
    int32_t dx = 0, dy = 0;
    // The values are the button indices of TDlg_Merge: 0 left, 1 right, 2 top, 3 bottom; right is
    // also the fallback. A gap of 8 pixels stays free: a part raster 100 wide on the left gets dx
    // = -108 and ends at -9, leaving columns -8 to -1.
    switch (MergeSide) {
      case 0:
        dx = -pw - 8;
        break;
      case 2:
        dy = -ph - 8;
        break;
      case 3:
        dy = Raster->GetHeight() + 8;
        break;
      default:
        dx = Raster->GetWidth() + 8;
        break;
    }
    Raster->FPartRect = TRect{dx, dy, dx + pw - 1, dy + ph - 1};
    ZoomGrenzenT_1Click();
    RefreshOverview();
  }
  EndModes();
  TH_Merge& window = MergeToolWindow();
  // Bound before show, since the window's showEvent reads the mode and the settings from its
  // editor.
  window.BindEditor(this);
  window.show();
}

// Takes the part raster over into the raster. A positive result means merged; 0 means that there
// was nothing to merge or the user cancelled. The part raster stays attached in either case, so
// the callers free it when they are done with it.
int32_t TForm2::AcceptPartRaster(bool from_merge_window, uint8_t mode, bool allow_extension) {
  if (!Raster || !Raster->FPartRaster) return 0;
  // The merge needs the raster in status 2; any other status is reported before a window is closed
  // or a pixel changed.
  if (Raster->FStatus != 2) {
    ShowRasterError(engine_, GetFileName(), kRasterImageTooLarge);
    return kRasterImageTooLarge;
  }
  bool save_after = false;
  TH_Merge& window = MergeToolWindow();
  // "Erweitert" counts only while the merge window is open. The target is asked for before
  // anything changes, so cancelling there leaves the raster as it was; the saving itself comes
  // last.
  if (window.isVisible()) {
    window.hide();
    if (window.CheckExtended->isChecked()) {
      if (MergeSaveDialog().exec() != QDialog::Accepted) return 0;
      save_after = true;
    }
  }
  // Both rectangles are copies in the coordinates before any extension. The calculations below
  // rely on them staying fixed while the raster grows.
  const TRect bounds = RasterBounds(*Raster);
  const TRect part = Raster->FPartRect;
  // Extending is considered only if some of the part raster lies outside the raster.
  bool extend = allow_extension && !RectInsideRect(part, bounds);
  // Calls marked as coming from the merge window extend without asking. Otherwise No merges only
  // what lies inside the raster, and Cancel gives up before anything has changed.
  if (extend && !from_merge_window) {
    const int answer = ui::MessageBox(QStringLiteral("Raster erweitern?"),
                                      ui::MB_YESNOCANCEL | ui::MB_ICONQUESTION, this);
    if (answer == ui::IDCANCEL) return 0;
    if (answer == ui::IDNO) extend = false;
  }
  // A left edge of -1 marks that no extension took place. An extension sets values from 0 upwards,
  // since the old raster cannot start left of the union.
  MergeRect.left = -1;
  // Pushed before palette, extent and pixels change, so the step holds the state before all of
  // them. If it cannot be stored, the merge does not start.
  LastStatus = UndoList->Push(*Raster, nullptr, 0, "Teilraster übernehmen", true);
  if (LastStatus <= 0) {
    FinishEditorCommand(*this, false);
    return LastStatus;
  }
  TCRaster& piece = *Raster->FPartRaster;
  // The question only arises for two 8-bit rasters with different palettes, where the same index
  // can stand for different colours.
  if (Raster->GetBitCount() == 8 && piece.GetBitCount() == 8 &&
      !SamePalettes(Raster->GetPalette(), piece.GetPalette())) {
    if (ui::MessageBox(QStringLiteral("Farbtabellen vereinigen?"),
                       ui::MB_YESNO | ui::MB_ICONQUESTION, this) == ui::IDYES)
      MergePartPalette(*Raster);
  }
  // The modes are the indices of ModeList: 0 transparent, 1 on top, 2 below, 3 to 5 the cuts.
  // Without a common area there is nothing to blend or cut, so the part raster is simply put on
  // top.
  if (!Overlap(part, bounds)) mode = 1;
  TRect merge_rect{0, 0, -1, -1};
  if (extend) {
    // A cut with extension takes two passes. The first applies the cut line inside the old bounds,
    // while CutLine still has its old coordinates; the second, after growing, runs in mode 2,
    // below, so that the area already cut is not covered again.
    if (mode >= 3 && mode <= 5 && Overlap(part, bounds)) {
      LastStatus = MergeInto(*Raster, mode, &CutLine, false, merge_rect);
      if (LastStatus <= 0) {
        FinishEditorCommand(*this, false);
        return LastStatus;
      }
      mode = 2;
    }
    // The union of both rectangles is the new extent. Example: raster (0, 0, 499, 299) and part
    // raster (-50, 20, 49, 119) give (-50, 0, 499, 299).
    const TRect u{std::min(part.left, bounds.left), std::min(part.top, bounds.top),
                  std::max(part.right, bounds.right), std::max(part.bottom, bounds.bottom)};
    // The common area in the part raster's own coordinates. In the example above it is (50, 0, 99,
    // 99). Without overlap right ends up below left or bottom below top, which makes it empty.
    merge_rect = TRect{std::max(part.left, bounds.left) - part.left,
                       std::max(part.top, bounds.top) - part.top,
                       std::min(part.right, bounds.right) - part.left,
                       std::min(part.bottom, bounds.bottom) - part.top};
    // MergeRect becomes the place of the old raster inside the grown one: (50, 0, 549, 299) in the
    // example. Marking and cut line move by the same amount, so that they stay on the same pixels.
    MergeRect = bounds;
    MoveRect(MergeRect, -u.left, -u.top);
    MoveRect(Marking, -u.left, -u.top);
    MoveRect(CutLine, -u.left, -u.top);
    SetCutLine(CutLine);
    // The rectangle reaches beyond the raster, so this crop enlarges it and makes its upper left
    // corner the new origin.
    LastStatus = CropToRect(*Raster, u);
    if (LastStatus <= 0) {
      FinishEditorCommand(*this, false);
      return LastStatus;
    }
    if (GeoRef) {
      GeoRef->AttachRaster(Raster);
      // The shift is the number of columns added on the left and of rows added below. If a raster
      // 300 high grows by 40 rows at the bottom, this is 340 - 1 - 299 = 40. Rows added above do
      // not count, as the second value is measured from the bottom.
      GeoRef->ShiftOrigin(-u.left, Raster->GetHeight() - 1 - MergeRect.bottom);
    }
  }
  LastStatus = MergeInto(*Raster, mode, &CutLine, extend, merge_rect);
  // Both finishing calls also run after a failed merge; the saving below is then skipped.
  FinishRasterOp(*Raster, LastStatus, false, nullptr);
  FinishEditorCommand(*this, extend);
  if (save_after && LastStatus > 0) {
    TDlg_MergeSave& save = MergeSaveDialog();
    const std::string target = save.TargetFile();
    // The source names are copied now, because SetFileName below replaces the raster's name.
    const std::string old_file = Raster->GetFileName();
    const std::string part_file =
        Raster->FPartRaster ? Raster->FPartRaster->GetFileName() : std::string();
    // The file is always a TIFF, with G4 compression for 1 bit and PackBits for the other depths.
    const int32_t status = SaveAs(*Raster, target, kSignatureTiff,
                                  Raster->GetBitCount() == 1 ? kCompG4 : kCompPackBits, nullptr,
                                  GeoRef.get(), EditorProgress());
    // A failed save keeps the merged raster open under its old name and leaves the source files
    // alone. The return value still speaks of the merge, not of the saving.
    if (status < 1) {
      ui::MessageBox(QStringLiteral("Fehler beim Speichern"), ui::MB_OK, this);
    } else {
      // Sources go only after the merged image has been written. A source that has the target's
      // name is kept, as that file now holds the result.
      if (save.DeleteSources()) {
        std::error_code ec;
        for (const std::string& f : {old_file, part_file})
          if (!f.empty() && f != target && std::filesystem::exists(f, ec))
            ShellDeleteFile(engine_, f, true, false);
      }
      Raster->FModified = false;
      Raster->SetFileName(target);
      SetCaption();
    }
  }
  return LastStatus;
}

// --- Automatic and affine placement -----------------------------------------------

void TForm2::GlidePartRaster(int32_t x, int32_t y) {
  // Moves the part raster to x, y in 16 visible steps. Its size stays the same, so FPartRect must
  // already fit the part raster when this is called.
  if (!Raster || !Raster->FPartRaster) return;
  const TRect start = Raster->FPartRect;
  const int32_t w = start.right - start.left, h = start.bottom - start.top;
  for (int32_t i = 1; i <= 16; ++i) {
    // Linear interpolation between start and target: from 0 to 160 the first step gives 10, the
    // eighth 80. At i = 16 the start has weight 0, so the last step lands exactly on the target.
    const int32_t left = Round((start.left * (16.0 - i) + x * static_cast<double>(i)) / 16.0);
    const int32_t top = Round((start.top * (16.0 - i) + y * static_cast<double>(i)) / 16.0);
    Raster->FPartRect = TRect{left, top, left + w, top + h};
    RedrawView();
  }
  // The overview is renewed once at the end instead of at each step.
  RefreshOverview();
}

// Lets the recognition find the position. An exact match supplies two pairs of points and goes
// through AffineMerge, which also scales and turns; a weaker one only moves the part raster to the
// better of two offsets. Only 1-bit rasters are matched.
void TForm2::AutoMergePosition() {
  if (!Raster) return;
  if (Raster->GetBitCount() != 1) {
    LastCommandMessage = kCannotAutoMerge;
    MsgBoxInfo(engine_, kCannotAutoMerge);
    return;
  }
  if (!Raster->FPartRaster) return;
  IRecognitionServices& recognition = RecognitionServices(engine_);
  TPartRasterMatch first, second;
  bool exact = false;
  int32_t status = recognition.MatchPartRaster(*Raster, first, second, exact, 0);
  // A second attempt with 255 in place of 0 as the last argument, made only if the first found
  // nothing.
  if (status <= 0) status = recognition.MatchPartRaster(*Raster, first, second, exact, 255);
  if (exact && status == 1) {
    // Fills in by program what the user would click after StartAffineMerge, in the same order:
    // raster, part raster, raster, part raster. AffineMerge takes points 2 and 4 relative to the
    // part raster's corner.
    PointInputKind = 2;
    PointLimit = 4;
    Points[1] = TInputPoint{first.RasterPoint.x, first.RasterPoint.y, 0};
    Points[2] = TInputPoint{first.PartPoint.x, first.PartPoint.y, 0};
    Points[3] = TInputPoint{second.RasterPoint.x, second.RasterPoint.y, 0};
    Points[4] = TInputPoint{second.PartPoint.x, second.PartPoint.y, 0};
    // AffineMerge can return without pushing an undo step. The count is compared so that the
    // caption of an earlier, unrelated command is not overwritten.
    const int32_t steps = UndoList->Count();
    AffineMerge();
    if (LastStatus > 0 && UndoList->Count() > steps)
      UndoList->SetLastCaption("Zusammenfügen - Auto");
    return;
  }
  if (status <= 0) {
    LastCommandMessage = kCannotAutoMerge;
    MsgBoxInfo(engine_, kCannotAutoMerge);
    return;
  }
  // The lower score is the better match; with equal scores the first offset is taken.
  const POINT target = second.Score < first.Score ? second.Offset : first.Offset;
  GlidePartRaster(target.x, target.y);
}

// Starts input kind 2 with four points. Clicks are checked and stored by AddInputPoint, and OK in
// the window leads to AffineMerge.
void TForm2::StartAffineMerge() {
  if (!Raster || !Raster->FPartRaster) return;
  EndModes();
  TH_Affin& window = AffineToolWindow();
  window.BindEditor(this);
  StartPointInput(2, 4);
  // The texts are indexed by PointIndex, the last one being shown once all four points are set.
  // Their order has to match the odd and even points in AddInputPoint.
  PointTexts = {"Wählen Sie Punkt 1 im Hauptraster", "Wählen Sie Punkt 1 im Teilraster",
                "Wählen Sie Punkt 2 im Hauptraster", "Wählen Sie Punkt 2 im Teilraster",
                "Klicken Sie OK, um die Transformation auszuführen"};
  window.ShowFor(QStringLiteral("Zusammenfügen - Affin"));
  UpdatePointInputPanel();
}

// Scales and turns the part raster so that the line between its two points gets the length and
// direction of the line in the raster, then slides it until the first points coincide. The size
// change is undone by the step that the scaling pushes.
void TForm2::AffineMerge() {
  const TInputPoint m1 = Points[1], p1 = Points[2], m2 = Points[3], p2 = Points[4];
  const double vmx = m2.X - m1.X, vmy = m2.Y - m1.Y;
  const double vpx = p2.X - p1.X, vpy = p2.Y - p1.Y;
  // The lengths of both connecting lines. Below one pixel a line gives no usable direction or
  // factor, and a length of 0 would be a divisor, hence the return before s is computed.
  const double lm = std::hypot(vmx, vmy), lp = std::hypot(vpx, vpy);
  ResetPointInput();
  if (!Raster || !Raster->FPartRaster || lm < 1 || lp < 1) return;
  // Raster length over part raster length: 200 against 100 pixels gives 2, so the part raster is
  // doubled.
  const double s = lm / lp;
  // The cross product over both lengths is the sine of the angle between the lines. Raster line
  // (100, 0) and part raster line (100, 10) give about 0.0995, so a is about 0.0997 and d about
  // 5.71 degrees.
  double a = std::asin((vmx * vpy - vpx * vmy) / (lm * lp));
  if (std::isnan(a)) a = -kPi;
  const double d = a * 180 / kPi;
  SavedPartRasterRect = Raster->FPartRect;
  TCRaster& part = *Raster->FPartRaster;
  // Only the scaling is given the undo list; the turn below gets null instead. So the placement
  // leaves one step, which is then renamed to cover both.
  LastStatus = RotateOrScaleRaster(part, kScaleByFactors, EditorProgress(), s, s, 0, "Skalieren",
                                   UndoList.get());
  if (LastStatus <= 0) {
    FinishEditorCommand(*this, false);
    return;
  }
  if (UndoList->Count() > 0) UndoList->SetLastCaption("Zusammenfügen - Affin");
  POINT growth{0, 0};
  // Small angles of 1-bit rasters use the same function as the alignment by points. The other
  // branch turns with a growing extent and has to measure that growth.
  if (Raster->GetBitCount() == 1 && std::fabs(d) < 3) {
    TMonoResampleArguments turn;
    turn.Angle = d;
    LastStatus = ApplyMonoFunction(part, kMonoSmallAngle, 0, 0, nullptr, nullptr, nullptr,
                                   EditorProgress(), "Ausrichten", nullptr, &turn);
  } else {
    const int32_t w0 = part.GetWidth(), h0 = part.GetHeight();
    LastStatus =
        RotateOrScaleRaster(part, kTurnExtent, EditorProgress(), 1, 1, d, "Drehen", nullptr);
    if (LastStatus <= 0) {
      FinishEditorCommand(*this, false);
      return;
    }
    // The turned raster is larger and its content sits in the middle, so each old point moves by
    // half the growth: from 100 to 140 wide that is 20 pixels to the right.
    growth = POINT{(part.GetWidth() - w0) / 2, (part.GetHeight() - h0) / 2};
  }
  // The upper left corner stays for now and only the size is renewed, because GlidePartRaster
  // takes width and height from this rectangle.
  const TRect old = Raster->FPartRect;
  Raster->FPartRect =
      TRect{old.left, old.top, old.left + part.GetWidth() - 1, old.top + part.GetHeight() - 1};
  // Follows the first part raster point through the same steps as the pixels: scaled, shifted by
  // the growth, then turned about the new centre by -a, which takes the part raster's line back
  // onto the raster's.
  const POINT scaled{Round(p1.X * s) + growth.x, Round(p1.Y * s) + growth.y};
  const POINT turned =
      RotatePointAbout(scaled, POINT{part.GetWidth() / 2, part.GetHeight() / 2}, -a);
  // The corner is placed so that the point falls on its partner: with m1.X = 500 and turned.x = 30
  // the left edge goes to 470.
  GlidePartRaster(m1.X - turned.x, m1.Y - turned.y);
}

// --- Georeferenced merging ----------------------------------------------------------

void TForm2::MergeByGeoRef() {
  if (!Raster || !GeoRef || !GeoRef->IsGeoReferenced()) return;
  ui::FileDialogRequest request{QStringLiteral("GeoRef einfügen"),
                                QStringLiteral("GeoRef (*.grf)|*.grf||"),
                                QString(),
                                Q(engine_.RasterSettings.ImportFolder),
                                true,
                                true,
                                this};
  const QStringList files = ui::Prompt().GetOpenFileNames(request);
  if (files.isEmpty()) return;
  ShowInfoPanel("GeoRef einfügen...");
  // The files are taken from the last to the first. Only a cancellation ends the loop; a file that
  // fails for another reason is passed over and the next one follows.
  for (auto it = files.crbegin(); it != files.crend(); ++it)
    if (MergeGeoReferencedFile(it->toStdString()) == kRasterCancelled) break;
  HideInfoPanel();
}

// Merges one georeferenced file: finds the pair of raster and .grf file, computes its place from
// both georeferences, brings depth and scale into line and hands it to AcceptPartRaster. Here
// kRasterCancelled tells the caller to stop with the remaining files.
int32_t TForm2::MergeGeoReferencedFile(const std::string& file_name) {
  if (!Raster || !GeoRef) return kRasterInternalError;
  std::string grf_file, raster_file;
  ResolveGrfPair(engine_, file_name, grf_file, raster_file);
  // Both files of the pair are needed: the pixels from one, the position from the other.
  if (grf_file.empty() || raster_file.empty()) return kRasterIoError;
  std::unique_ptr<TCRaster> raster = TCRaster::CreateFromFile(engine_, raster_file);
  int32_t status = raster->FStatus;
  if (status <= 0) {
    ShowRasterError(engine_, raster_file, status);
    return status;
  }
  TGeoRef other(engine_);
  other.AttachRaster(raster.get());
  other.LoadGrf(grf_file);
  int32_t dx = 0, dy = 0;
  double fx = 1, fy = 1;
  // Yields the offset of the other raster in this one and its scale factors. It is checked before
  // ReadImage, so an impossible placement is refused without loading the pixels.
  if (GeoRef->ComputePlacement(other, dx, dy, fx, fy) <= 0) {
    char text[1024];
    std::snprintf(text, sizeof text,
                  "Resultierendes Raster zu groß (> %d x %d). Kann referenzierte Bilder %s und %s "
                  "nicht zusammenfügen.",
                  128000, 128000, GetFileName().c_str(), raster_file.c_str());
    LastCommandMessage = text;
    // OK returns 0 and lets the caller go on with the next file, Cancel stops the whole series.
    return ui::MessageBox(Q(text), ui::MB_OKCANCEL | ui::MB_ICONERROR, this) == ui::IDCANCEL
               ? kRasterCancelled
               : 0;
  }
  SetProgressTitle("Einfügen aus: " + std::filesystem::path(raster_file).filename().string(), true);
  status = raster->ReadImage(EditorProgress());
  if (status > 0 && raster->GetBitCount() != Raster->GetBitCount())
    status = ChangeBitDepth(*raster, Raster->GetBitCount(), Raster->IsGreyPalette(), false, false,
                            EditorProgress(), nullptr);
  if (status > 0 && raster->FStatus != 2) status = kRasterColourTooLarge;
  // Factors that are 1 up to rounding errors skip the resampling, which would cost time without
  // changing the size.
  if (status > 0 && (std::fabs(fx - 1) >= 1e-9 || std::fabs(fy - 1) >= 1e-9))
    status = RotateOrScaleRaster(*raster, kScaleByFactors, EditorProgress(), fx, fy, 0, "Skalieren",
                                 nullptr);
  if (status <= 0) {
    ShowRasterError(engine_, raster_file, status);
    return status;
  }
  Raster->SetPartRaster(std::move(raster), dx, dy);
  // Passing true as the first argument suppresses the question about extending, so the raster
  // grows by itself for each file.
  status = AcceptPartRaster(true, PartRasterMode, true);
  // Freed on success and on failure alike, so that the next file does not meet a leftover part
  // raster.
  Raster->FreePartRaster();
  RefreshView();
  return status;
}

// --- Calibration through the part raster ------------------------------------------------

namespace {

// A white raster of the raster's size, depth, resolution and palette, its
// 8-bit rows not packed meanwhile.
std::unique_ptr<TCRaster> BlankLike(TCRaster& raster) {
  // The settings belong to the engine and are shared. The switch is therefore changed only around
  // the creation and put back right after it.
  TRasterSettings& s = raster.Engine().RasterSettings;
  const bool pack = s.Pack8BitRows;
  s.Pack8BitRows = false;
  const int32_t bits = raster.GetBitCount();
  // 255 is white for 1 bit, where it sets all eight pixels of a byte, for 24 bits and for grey
  // values. In a coloured palette an index is needed, which the raster itself supplies.
  const uint8_t background = bits == 1 || bits == 24 || raster.IsGrey8()
                                 ? 255
                                 : static_cast<uint8_t>(raster.GetBackgroundIndex());
  std::unique_ptr<TCRaster> blank =
      TCRaster::CreateBlank(raster.Engine(), raster.GetWidth(), raster.GetHeight(), bits,
                            raster.GetDpi(), background, false, raster.FInfo.get());
  s.Pack8BitRows = pack;
  return blank;
}

}  // namespace

// Writes the calibrated image into a new part raster lying exactly over the raster, while the
// raster keeps its pixels. ApplyCalibration can then take the result over.
int32_t TForm2::CalibrateIntoPartRaster() {
  if (!Raster) return kRasterInternalError;
  std::unique_ptr<TCRaster> blank = BlankLike(*Raster);
  if (blank->FStatus != 2) {
    const int32_t status = blank->FStatus;
    ShowRasterError(engine_, GetFileName(), status);
    return status;
  }
  // The reference is taken before the move, since the pointer is empty afterwards while the object
  // lives on as the part raster.
  TCRaster& target = *blank;
  Raster->SetPartRaster(std::move(blank), 0, 0);
  SetProgressTitle("Kalibrieren", true);
  LastStatus = CalibrateRaster(*Raster, target, EditorProgress());
  // Only status 1 keeps the result; after anything else no half-finished part raster stays behind.
  if (LastStatus != 1) Raster->FreePartRaster();
  FinishEditorCommand(*this, false);
  AttachRaster(Raster, std::string());
  return LastStatus;
}

// Calibrates the part raster at its position in the raster. It is merged into a blank raster A of
// the raster's size, A is calibrated into a second blank B, and the piece at the old rectangle is
// cut out of B as the new part raster.
int32_t TForm2::CalibratePartRaster() {
  if (!Raster || !Raster->FPartRaster) return 0;
  const TRect rect = Raster->FPartRect;
  std::unique_ptr<TCRaster> a = BlankLike(*Raster);
  if (a->FStatus != 2) {
    LastStatus = a->FStatus;
    FinishEditorCommand(*this, false);
    return LastStatus;
  }
  // The part raster lent to A for the merge, then given back.
  a->SetPartRaster(std::move(Raster->FPartRaster), rect.left, rect.top);
  // Mode 1 puts the part raster on top without a cut line. Without extension, what lies outside
  // the raster does not get into A.
  LastStatus = MergeInto(*a, 1, nullptr, false, TRect{0, 0, -1, -1});
  // Given back before the status is looked at, so a failed merge does not lose the user's part
  // raster.
  Raster->FPartRaster = std::move(a->FPartRaster);
  Raster->FPartRect = rect;
  // B is created only after a successful merge, and a B that is not in status 2 passes its own
  // status on and skips the calibration.
  std::unique_ptr<TCRaster> b = LastStatus > 0 ? BlankLike(*Raster) : nullptr;
  if (b && b->FStatus != 2) LastStatus = b->FStatus;
  if (LastStatus > 0) {
    SetProgressTitle("Kalibrieren", true);
    LastStatus = CalibrateRaster(*a, *b, EditorProgress());
  }
  // A has served its purpose, and its memory is released before the piece is created.
  a.reset();
  FinishEditorCommand(*this, false);
  if (LastStatus > 0) {
    std::unique_ptr<TCRaster> piece = TCRaster::CreateFromRegion(*b, rect, true);
    if (piece->FStatus == 2) {
      std::error_code ec;
      const std::string old_name = Raster->FPartRaster->GetFileName();
      // The old file name is kept if that file exists; otherwise the piece takes the name of the
      // editor's file.
      piece->SetFileName(std::filesystem::exists(old_name, ec) ? old_name : GetFileName());
      Raster->SetPartRaster(std::move(piece), 0, 0);
      // A part raster that began left of or above the raster now begins at 0, and the size is that
      // of the piece: left = -20 with a piece 80 wide gives 0 to 79.
      Raster->FPartRect = TRect{std::max<LONG>(0, rect.left), std::max<LONG>(0, rect.top),
                                std::max<LONG>(0, rect.left) + Raster->FPartRaster->GetWidth() - 1,
                                std::max<LONG>(0, rect.top) + Raster->FPartRaster->GetHeight() - 1};
    } else {
      LastStatus = piece->FStatus;
    }
  }
  b.reset();
  RefreshView();
  return LastStatus;
}

// Replaces the raster's content by the calibrated part raster. Other depths lay it on top in mode
// 1; a 1-bit raster is first filled with 255 and then merged in the transparent mode 0, so the old
// pixels must be gone before.
int32_t TForm2::ApplyCalibration() {
  if (!Raster || !Raster->FPartRaster) return 0;
  if (Raster->GetBitCount() != 1) {
    AcceptPartRaster(true, 1, true);
  } else {
    LastStatus = ApplyMonoFunction(*Raster, kMonoFill, 255, 0, nullptr, nullptr, nullptr,
                                   EditorProgress(), "Kalibrieren", UndoList.get());
    // The fill and the merge each push an undo step. The merge's step holds only the emptied
    // raster, so it is dropped and the one from before the fill remains.
    if (LastStatus > 0 && AcceptPartRaster(true, 0, true) > 0) UndoList->DropLast();
  }
  Raster->FreePartRaster();
  RefreshView();
  return 1;
}

// --- Rotation and alignment by points -------------------------------------------------

void TForm2::StartRotateByPoints() {
  // Input kind 4 with two points. The points only propose an angle in the field, and RotateByAngle
  // uses whatever stands there in the end.
  if (!Raster) return;
  EndModes();
  TH_Affin& window = AffineToolWindow();
  window.BindEditor(this);
  StartPointInput(4, 2);
  PointTexts = {"Wählen Sie Punkt 1", "Wählen Sie Punkt 2", "Klicken Sie OK, um zu drehen"};
  // ShowFor recognises the rotation by exactly this caption and shows the angle field for it, so
  // both texts have to be changed together.
  window.ShowFor(QStringLiteral("Drehen"));
  UpdatePointInputPanel();
}

// Input kind 1: two points on a line that should be level or upright. The angle is computed and
// limited in AddInputPoint when the second point arrives.
void TForm2::StartAlignByPoints() {
  if (!Raster) return;
  EndModes();
  TH_Affin& window = AffineToolWindow();
  window.BindEditor(this);
  StartPointInput(1, 2);
  // The third text is a format string that UpdatePointInputPanel fills with PointValue, so it must
  // hold exactly one placeholder for a double.
  PointTexts = {"Wählen Sie Punkt 1 auf einer schiefen Rasterlinie",
                "Wählen Sie Punkt 2 auf derselben Linie",
                "Drehwinkel = %.4f Grad. Klicken Sie OK, um auszurichten"};
  window.ShowFor(QStringLiteral("Ausrichten"));
  UpdatePointInputPanel();
}

// Turns the raster by the degrees in AngleText, which is either typed or written there from two
// points. Text that is not a number leaves the raster unchanged.
void TForm2::RotateByAngle() {
  if (!Raster) return;
  double angle = 0;
  try {
    angle = ParseEditFloat(AngleText);
  } catch (const TEditConversionError&) {
    return;
  }
  SetProgressTitle("Drehen", true);
  LastStatus = RotateOrScaleRaster(*Raster, kTurnExtent, EditorProgress(), 1, 1, angle, "Drehen",
                                   UndoList.get());
  // True goes with the operations here that change the raster's extent, as turning with
  // kTurnExtent does; the alignment below passes false.
  FinishEditorCommand(*this, true);
  ResetPointInput();
}

void TForm2::AlignByPoints() {
  if (!Raster) return;
  if (Raster->GetBitCount() != 1) {
    AngleText = Format4("%.4f", PointValue);
    RotateByAngle();
    return;
  }
  SetProgressTitle("Ausrichten", true);
  TMonoResampleArguments turn;
  turn.Angle = PointValue;
  LastStatus = ApplyMonoFunction(*Raster, kMonoSmallAngle, 0, 0, nullptr, nullptr, nullptr,
                                 EditorProgress(), "Ausrichten", UndoList.get(), &turn);
  FinishEditorCommand(*this, false);
  ResetPointInput();
}

// --- The point input -------------------------------------------------------------------

bool TForm2::AddInputPoint(int32_t index, int32_t x, int32_t y) {
  // Points are numbered from 1 and Points[0] stays unused. A refused point returns false and
  // leaves the stored points as they were.
  if (index < 1 || index >= static_cast<int32_t>(Points.size()) || !Raster) return false;
  const TRect bounds = RasterBounds(*Raster);
  bool stored = true;
  TInputPoint point{x, y, 0};
  switch (PointInputKind) {
    case 4:
      // The second point completes the line and gives the proposed angle, measured to the axis
      // chosen by AngleToYAxis. Points outside the raster are accepted for the rotation.
      if (index == 2) {
        const TInputPoint& p = Points[1];
        PointValue =
            LineAngleDegrees(TLine{double(p.X), double(p.Y), double(x), double(y)}, AngleToYAxis);
      }
      break;
    case 1:
      if (index == 2) {
        const TInputPoint& p = Points[1];
        const double angle = LineAngleToAxis(TLine{double(p.X), double(p.Y), double(x), double(y)});
        // Alignment is meant for slightly skewed scans: a line without skew or with more than 3
        // degrees is refused, and the second point is not stored, so another can be chosen.
        if (std::fabs(angle) < 1e-9 || std::fabs(angle) > 3) {
          LastCommandMessage =
              Format4("Drehwinkel (= %.4f Grad) muß > 0 und <= 3 sein", std::fabs(angle));
          MsgBoxError(engine_, LastCommandMessage);
          return false;
        }
        PointValue = angle;
      }
      break;
    case 2:
      // Points 1 and 3 belong to the raster, 2 and 4 to the part raster.
      if (index == 1 || index == 3) {
        stored = Inside(bounds, x, y);
      } else {
        stored = Raster->FPartRaster && Inside(Raster->FPartRect, x, y);
        // Stored relative to the part raster's corner, as AffineMerge expects: a click at x = 520
        // on a part raster beginning at 508 gives 12.
        point = TInputPoint{x - Raster->FPartRect.left, y - Raster->FPartRect.top, 0};
      }
      break;
    case 3:
      stored = Inside(bounds, x, y);
      break;
    default:
      break;
  }
  if (!stored) {
    LastCommandMessage = "Punkt außerhalb des Rasters";
    MsgBoxError(engine_, LastCommandMessage);
    return false;
  }
  Points[static_cast<size_t>(index)] = point;
  return true;
}

// Brings the window into line with PointIndex, the number of points set so far. OK is available
// only when all points are there.
void TForm2::UpdatePointInputPanel() {
  if (PointInputKind == 1 || PointInputKind == 2 || PointInputKind == 4) {
    TH_Affin& window = AffineToolWindow();
    window.OkButton->setEnabled(PointIndex == PointLimit);
    if (PointIndex >= 0 && PointIndex <= PointLimit) {
      const size_t i = static_cast<size_t>(PointIndex);
      const std::string text = i < PointTexts.size() ? PointTexts[i] : std::string();
      // Texts with a percent sign are formats for PointValue, the others are shown as they are.
      window.Panel->setText(
          Q(text.find('%') != std::string::npos ? Format4(text.c_str(), PointValue) : text));
      // The field stays at "0" until the last point is set, then it shows the computed angle.
      // AngleText is kept equal to the field, since the rotation reads the text and not
      // PointValue.
      AngleText = PointIndex < PointLimit ? "0" : Format4("%.4f", PointValue);
      window.EditW->setText(Q(AngleText));
    }
  } else if (PointInputKind == kMeasureInputKind) {
    TH_Messen* measuring = MeasureWindow();
    if (measuring && measuring->isVisible()) measuring->UpdateResults();
  }
  RedrawView();
}

// Ends the input; kind 0 and index -1 mean that none is running. The contents of Points are not
// cleared.
void TForm2::ResetPointInput() {
  PointInputKind = 0;
  PointIndex = PointIndexPrev = -1;
  PointLimit = 0;
  PointTexts.clear();
  RedrawView();
}

// --- TDlg_Merge -------------------------------------------------------------------------

TDlg_Merge::TDlg_Merge(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("Dlg_Merge"));
  setWindowTitle(QStringLiteral("Zusammenfügen"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("Lage des zweiten Rasterbildes:"), this));
  auto* sides = new QHBoxLayout;
  // A button group is exclusive by default, so one side is chosen at a time. The button ids are
  // the values of MergeSide.
  auto* group = new QButtonGroup(this);
  static const char* const kNames[] = {"Links1", "Rechts1", "Oben1", "Unten1"};
  static const char* const kLabels[] = {"Links", "Rechts", "Oben", "Unten"};
  for (int i = 0; i < 4; ++i) {
    auto* column = new QVBoxLayout;
    Sides[i] = new QToolButton(this);
    Sides[i]->setObjectName(QString::fromLatin1(kNames[i]));
    Sides[i]->setCheckable(true);
    Sides[i]->setText(QString::fromUtf8(kLabels[i]).left(1));
    group->addButton(Sides[i], i);
    SideLabels[i] = new QLabel(QString::fromUtf8(kLabels[i]), this);
    column->addWidget(Sides[i]);
    column->addWidget(SideLabels[i]);
    sides->addLayout(column);
    // clicked is not emitted by setChecked, which is why SetSide updates the labels itself.
    connect(Sides[i], &QToolButton::clicked, this, [this] { UpdateSideLabels(); });
  }
  Sides[1]->setChecked(true);
  layout->addLayout(sides);
  auto* buttons = new QHBoxLayout;
  auto* cancel = new QPushButton(QStringLiteral("Abbrechen"), this);
  auto* scan = new QPushButton(QStringLiteral("Scannen >>"), this);
  auto* file = new QPushButton(QStringLiteral("Datei >>"), this);
  GeoRefButton = new QPushButton(QStringLiteral("Über GeoRef >>"), this);
  file->setDefault(true);
  for (QPushButton* b : {cancel, scan, file, GeoRefButton}) buttons->addWidget(b);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  // done ends exec with this code, by which the merge command tells the ways apart.
  connect(scan, &QPushButton::clicked, this, [this] { done(kFromScan); });
  connect(file, &QPushButton::clicked, this, [this] { done(kFromFile); });
  connect(GeoRefButton, &QPushButton::clicked, this, [this] { done(kByGeoRef); });
  layout->addLayout(buttons);
  UpdateSideLabels();
}

void TDlg_Merge::UpdateSideLabels() {
  for (int i = 0; i < 4; ++i) SideLabels[i]->setVisible(Sides[i]->isChecked());
}

uint8_t TDlg_Merge::Side() const {
  for (uint8_t i = 0; i < 4; ++i)
    if (Sides[i]->isChecked()) return i;
  return 1;
}

void TDlg_Merge::SetSide(uint8_t side) {
  // Values above 3 are taken as 3, so a wrong setting cannot reach beyond the four buttons.
  Sides[std::min<uint8_t>(side, 3)]->setChecked(true);
  UpdateSideLabels();
}

void TDlg_Merge::showEvent(QShowEvent* event) {
  UpdateSideLabels();
  TForm2* editor = GetActiveEditor();
  // The dialog is reused, so the state is determined anew at each showing from the editor active
  // at that time.
  GeoRefButton->setEnabled(editor && editor->Raster && editor->GeoRef &&
                           editor->GeoRef->IsGeoReferenced());
  QDialog::showEvent(event);
}

// --- TH_Merge ---------------------------------------------------------------------------

TH_Merge::TH_Merge(QWidget* parent) : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint) {
  setObjectName(QStringLiteral("H_Merge"));
  setWindowTitle(QStringLiteral("Zusammenfügen"));
  auto* layout = new QVBoxLayout(this);
  auto* row = new QHBoxLayout;
  auto* zoom = new QPushButton(QStringLiteral("Zoom &1 : 1"), this);
  auto* autoButton = new QPushButton(QStringLiteral("&Auto"), this);
  auto* affine = new QPushButton(QStringLiteral("A&ffin"), this);
  for (QPushButton* b : {zoom, autoButton, affine}) row->addWidget(b);
  layout->addLayout(row);
  auto* group = new QGroupBox(QStringLiteral("Darstellung Teilraster"), this);
  auto* groupLayout = new QVBoxLayout(group);
  ModeList = new QComboBox(group);
  ModeList->setObjectName(QStringLiteral("ModeList"));
  // The index of an entry is the merge mode itself, as used by SetPartRasterMode and
  // AcceptPartRaster. Entries must not be reordered.
  ModeList->addItems({QStringLiteral("transparent"), QStringLiteral("oben"),
                      QStringLiteral("unten"), QStringLiteral("Schnitt vertikal"),
                      QStringLiteral("Schnitt horizontal"), QStringLiteral("Schnitt schräg")});
  groupLayout->addWidget(ModeList);
  layout->addWidget(group);
  CheckExtended = new QCheckBox(QStringLiteral("Erweitert"), this);
  layout->addWidget(CheckExtended);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Abbrechen"));
  layout->addWidget(buttons);
  connect(zoom, &QPushButton::clicked, this, [this] { ZoomOneToOne(); });
  connect(autoButton, &QPushButton::clicked, this, [this] { Auto(); });
  connect(affine, &QPushButton::clicked, this, [this] { Affine(); });
  // activated fires only on a choice by the user, so setting the index in ShowPartRasterMode does
  // not call back into the editor.
  connect(ModeList, &QComboBox::activated, this, [this](int index) {
    if (TForm2* e = Editor()) e->SetPartRasterMode(static_cast<uint8_t>(index));
  });
  connect(buttons, &QDialogButtonBox::accepted, this, [this] { Ok(); });
  connect(buttons, &QDialogButtonBox::rejected, this, &QWidget::close);
}

void TH_Merge::BindEditor(TForm2* editor) {
  editor_ = editor;
}

TForm2* TH_Merge::Editor() const {
  // Without a bound editor the window works on the active one, which can be null as well; the
  // callers test for it.
  return editor_ ? editor_.data() : GetActiveEditor();
}

void TH_Merge::ShowPartRasterMode() {
  if (TForm2* e = Editor()) ModeList->setCurrentIndex(std::min<int>(e->PartRasterMode, 5));
}

void TH_Merge::ZoomOneToOne() {
  TForm2* e = Editor();
  if (!e) return;
  TRasterSettings& s = e->Engine().RasterSettings;
  // The zoom command takes its values from the settings, so the texts and the number are set
  // together before it is called.
  s.ZoomXText = "1";
  s.ZoomYText = "1";
  s.ZoomXY = 1.0;
  e->XYZoomen1Click();
}

void TH_Merge::Auto() {
  if (TForm2* e = Editor()) e->AutoMergePosition();
}

void TH_Merge::Affine() {
  if (TForm2* e = Editor()) e->StartAffineMerge();
}

void TH_Merge::Ok() {
  TForm2* e = Editor();
  if (!e) return;
  // Stored before the merge, so the choice comes back at the next showing even if this merge
  // fails.
  e->Engine().RasterSettings.MergeExtended = CheckExtended->isChecked();
  // A merge that failed keeps its part raster, so that it can be tried
  // again.
  if (e->AcceptPartRaster(true, e->PartRasterMode, true) > 0 && e->Raster) {
    e->Raster->FreePartRaster();
    e->RefreshView();
  }
  // AcceptPartRaster can return before it hides the window, so it is hidden here in any case.
  hide();
}

void TH_Merge::showEvent(QShowEvent* event) {
  if (TForm2* e = Editor()) {
    ShowPartRasterMode();
    CheckExtended->setChecked(e->Engine().RasterSettings.MergeExtended);
    if (IEditorFrame* frame = EditorFrame(); frame && frame->FrameWindow()) {
      const QRect f = frame->FrameWindow()->frameGeometry();
      // Centred at the lower edge of the frame, 4 pixels above it: a window 200 wide in a frame
      // 1000 wide starts 400 from the left. In a narrow frame at least 4 pixels are kept.
      move(f.left() + std::max(4, (f.width() - width()) / 2), f.bottom() - 4 - height());
    }
  }
  QWidget::showEvent(event);
}

// --- TH_Affin ---------------------------------------------------------------------------

TH_Affin::TH_Affin(QWidget* parent) : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint) {
  setObjectName(QStringLiteral("H_Affin"));
  setWindowTitle(QStringLiteral("Zusammenfügen - Affin"));
  auto* layout = new QVBoxLayout(this);
  Panel = new QLabel(this);
  Panel->setObjectName(QStringLiteral("Panel"));
  Panel->setMinimumWidth(300);
  layout->addWidget(Panel);
  auto* group = new QGroupBox(QStringLiteral("Drehwinkel"), this);
  AngleGroup = group;
  auto* groupLayout = new QHBoxLayout(group);
  EditW = new QLineEdit(QStringLiteral("0"), group);
  EditW->setObjectName(QStringLiteral("EditW"));
  EditW->setMaxLength(10);
  CheckYAxis = new QCheckBox(QStringLiteral("auf y-Achse"), group);
  groupLayout->addWidget(EditW);
  groupLayout->addWidget(CheckYAxis);
  layout->addWidget(group);
  auto* buttons = new QHBoxLayout;
  auto* back = new QPushButton(QStringLiteral("<< Zurück"), this);
  OkButton = new QPushButton(QStringLiteral("OK"), this);
  auto* cancel = new QPushButton(QStringLiteral("Abbrechen"), this);
  for (QPushButton* b : {back, OkButton, cancel}) buttons->addWidget(b);
  layout->addLayout(buttons);
  connect(back, &QPushButton::clicked, this, [this] { Back(); });
  connect(OkButton, &QPushButton::clicked, this, [this] { Ok(); });
  connect(cancel, &QPushButton::clicked, this, [this] { Cancel(); });
  // textEdited reports only typing, so texts set by UpdatePointInputPanel do not come back through
  // here.
  connect(EditW, &QLineEdit::textEdited, this, [this](const QString& text) {
    if (TForm2* e = Editor()) e->AngleText = text.toStdString();
  });
  connect(CheckYAxis, &QCheckBox::toggled, this, [this](bool on) {
    TForm2* e = Editor();
    if (!e) return;
    e->AngleToYAxis = on;
    // Once both points are there, the angle is computed again for the newly chosen axis, replacing
    // what stands in the field.
    if (e->PointIndex >= 2) {
      const TForm2::TInputPoint& p = e->Points[1];
      const TForm2::TInputPoint& q = e->Points[2];
      e->PointValue =
          LineAngleDegrees(TLine{double(p.X), double(p.Y), double(q.X), double(q.Y)}, on);
      e->AngleText = Format4("%.4f", e->PointValue);
      EditW->setText(Q(e->AngleText));
    }
  });
}

void TH_Affin::BindEditor(TForm2* editor) {
  // An input still running in another editor is ended first, because the window can serve only one
  // editor at a time.
  if (editor_ && editor_ != editor) editor_->ResetPointInput();
  editor_ = editor;
}

TForm2* TH_Affin::Editor() const {
  // Unlike TH_Merge there is no fallback to the active editor: the points belong to the bound one,
  // and without it the handlers do nothing.
  return editor_.data();
}

void TH_Affin::ShowFor(const QString& caption) {
  setWindowTitle(caption);
  const bool rotate = caption == QStringLiteral("Drehen");
  AngleGroup->setVisible(rotate);
  if (TForm2* e = Editor()) {
    CheckYAxis->setChecked(e->AngleToYAxis);
  }
  show();
  if (rotate) EditW->setFocus();
}

void TH_Affin::Ok() {
  TForm2* e = Editor();
  // The flag keeps closeEvent from resetting the input, whose kind and points are still needed
  // below. Closing first also takes the window away before a long operation starts.
  ok_closing_ = true;
  close();
  ok_closing_ = false;
  if (!e) return;
  // Takes the text as it stands in the field, so a typed angle wins over the one computed from the
  // points.
  e->AngleText = EditW->text().toStdString();
  switch (e->PointInputKind) {
    case 1:
      e->AlignByPoints();
      break;
    case 2:
      e->AffineMerge();
      break;
    case 4:
      e->RotateByAngle();
      break;
    default:
      break;
  }
}

void TH_Affin::Back() {
  TForm2* e = Editor();
  if (!e) return;
  // At index 0 there is nothing to take back and only the display is refreshed.
  if (e->PointIndex > 0) --e->PointIndex;
  e->UpdatePointInputPanel();
}

void TH_Affin::Cancel() {
  close();
}

void TH_Affin::closeEvent(QCloseEvent* event) {
  TForm2* e = Editor();
  // An affine placement was started from the merge window, so that window returns on OK and on
  // Cancel. This must come before the reset, which clears the kind.
  if (e && e->PointInputKind == 2 && e->Raster && e->Raster->FPartRaster) MergeToolWindow().show();
  if (e && !ok_closing_) e->ResetPointInput();
  QWidget::closeEvent(event);
}

void TH_Affin::keyPressEvent(QKeyEvent* event) {
  TForm2* e = Editor();
  // In the rotation Return carries out a typed angle at once, without any points. Zero or
  // unreadable text only swallows the key and leaves the window open.
  if (e && e->PointInputKind == 4 &&
      (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
    event->accept();
    bool ok = false;
    const double value = EditW->text().toDouble(&ok);
    if (ok && std::fabs(value) >= 1e-9) {
      e->AngleText = EditW->text().toStdString();
      // As in Ok, the flag has to be set only while closing, so that closeEvent leaves the input
      // for RotateByAngle to reset.
      ok_closing_ = true;
      close();
      ok_closing_ = false;
      e->RotateByAngle();
    }
    return;
  }
  QWidget::keyPressEvent(event);
}

// --- TDlg_MergeSave ---------------------------------------------------------------------

TDlg_MergeSave::TDlg_MergeSave(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("Dlg_MergeSave"));
  setWindowTitle(QStringLiteral("Zusammengefügtes Bild speichern unter"));
  auto* layout = new QVBoxLayout(this);
  auto* dest = new QGroupBox(QStringLiteral("Zielordner"), this);
  auto* destLayout = new QVBoxLayout(dest);
  EditDest = new QLineEdit(QStringLiteral("c:"), dest);
  EditDest->setObjectName(QStringLiteral("EditDest"));
  auto* browse = new QPushButton(QStringLiteral("Durchsuchen..."), dest);
  auto* network = new QPushButton(QStringLiteral("Netzwerk..."), dest);
  CheckDelete = new QCheckBox(QStringLiteral("Quelldateien löschen"), dest);
  destLayout->addWidget(EditDest);
  auto* destButtons = new QHBoxLayout;
  destButtons->addWidget(browse);
  destButtons->addWidget(network);
  destLayout->addLayout(destButtons);
  destLayout->addWidget(CheckDelete);
  layout->addWidget(dest);
  auto* name = new QGroupBox(QStringLiteral("Dateiname"), this);
  auto* form = new QFormLayout(name);
  EditName = new QLineEdit(name);
  EditName->setObjectName(QStringLiteral("EditName"));
  Separator = new QComboBox(name);
  // The order is that of kSeparators in MergeTargetName. With "Kein" the number of characters
  // below takes effect instead.
  Separator->addItems({QStringLiteral("Kein"), QStringLiteral("Unterstrich"),
                       QStringLiteral("Minuszeichen"), QStringLiteral("#"),
                       QStringLiteral("Leerzeichen")});
  Count = new QSpinBox(name);
  Count->setRange(0, 256);
  Count->setSuffix(QStringLiteral(" Zeichen"));
  form->addRow(EditName);
  form->addRow(QStringLiteral("Trennzeichen:"), Separator);
  form->addRow(QStringLiteral("Quelldateinamen verkürzen um"), Count);
  layout->addWidget(name);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Abbrechen"));
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(Separator, &QComboBox::currentIndexChanged, this, [this] { UpdateTargetName(); });
  connect(Count, &QSpinBox::valueChanged, this, [this] { UpdateTargetName(); });
  // Shared by both buttons, which differ only in the title of the folder choice. The lambda
  // captures just the dialog and is copied into the connections, so it outlives the constructor.
  auto pick = [this](bool network) {
    std::error_code ec;
    QString start = EditDest->text();
    // A folder that does not exist cannot serve as the starting point, so the choice then begins
    // at c:.
    if (!std::filesystem::is_directory(start.toStdString(), ec)) start = QStringLiteral("c:");
    const std::optional<QString> folder = ui::Prompt().BrowseForFolder(
        network ? QStringLiteral("Zielordner") : QString(), start, this);
    if (!folder) return;
    QString chosen = *folder;
    // Trailing separators are removed because TargetFile adds its own; a lone "/" is kept.
    while (chosen.size() > 1 &&
           (chosen.endsWith(QLatin1Char('/')) || chosen.endsWith(QLatin1Char('\\'))))
      chosen.chop(1);
    EditDest->setText(chosen);
  };
  connect(browse, &QPushButton::clicked, this, [pick] { pick(false); });
  connect(network, &QPushButton::clicked, this, [pick] { pick(true); });
}

// Derives the proposal from the active editor's file name. It replaces a name typed by hand
// whenever separator or count changes and at each showing.
void TDlg_MergeSave::UpdateTargetName() {
  TForm2* editor = GetActiveEditor();
  if (!editor || !editor->Raster) return;
  const std::string name = std::filesystem::path(editor->GetFileName()).filename().string();
  EditName->setText(Q(MergeTargetName(name, Separator->currentIndex(), Count->value())));
}

std::string TDlg_MergeSave::TargetFile() const {
  const std::string file = EditDest->text().toStdString() + "/" + EditName->text().toStdString();
  // The extension always becomes .tif to match the format that AcceptPartRaster writes: folder
  // "c:" and name "plan.png" give "c:/plan.tif".
  return ChangeFileExtension(file, ".tif");
}

bool TDlg_MergeSave::DeleteSources() const {
  return CheckDelete->isChecked();
}

void TDlg_MergeSave::showEvent(QShowEvent* event) {
  UpdateTargetName();
  QDialog::showEvent(event);
}

// --- The windows ------------------------------------------------------------------------

TDlg_Merge& MergeDialog() {
  // Kept for the life of the process: never destroyed after the application.
  static std::unique_ptr<TDlg_Merge>& dialog = *new std::unique_ptr<TDlg_Merge>;
  // Created at the first call, when the application already exists, and reused afterwards.
  if (!dialog) dialog = std::make_unique<TDlg_Merge>();
  return *dialog;
}

TH_Merge& MergeToolWindow() {
  // Kept for the life of the process: never destroyed after the application.
  static std::unique_ptr<TH_Merge>& window = *new std::unique_ptr<TH_Merge>;
  // AcceptPartRaster calls this even if the window was never shown; a new window is not visible,
  // so its check box is then ignored.
  if (!window) window = std::make_unique<TH_Merge>();
  return *window;
}

TH_Affin& AffineToolWindow() {
  // Kept for the life of the process: never destroyed after the application.
  static std::unique_ptr<TH_Affin>& window = *new std::unique_ptr<TH_Affin>;
  if (!window) window = std::make_unique<TH_Affin>();
  return *window;
}

TDlg_MergeSave& MergeSaveDialog() {
  // Kept for the life of the process: never destroyed after the application.
  static std::unique_ptr<TDlg_MergeSave>& dialog = *new std::unique_ptr<TDlg_MergeSave>;
  // The same object serves the question before the merge and the saving after it, so its fields
  // still hold the user's entries. Folder and check box also carry over to the next merge.
  if (!dialog) dialog = std::make_unique<TDlg_MergeSave>();
  return *dialog;
}
