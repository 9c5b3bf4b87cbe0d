// The operations of the editor window behind the raster view control's
// members: storing the raster, the grey JPEG copy, the raster's facts, the
// image operations with their undo steps, the overlay vectors, the text
// pick switches and the digitised points.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <filesystem>

#include <QDateTime>

#include "rasterctl/core/compressions.h"
#include "rasterctl/core/file_names.h"
#include "rasterctl/core/name_tables.h"
#include "rasterctl/core/raster_messages.h"
#include "rasterctl/core/raster_status.h"
#include "rasterctl/core/raster_types.h"
#include "rasterctl/editor/control_mode.h"
#include "rasterctl/editor/editor_window.h"
#include "rasterctl/ops/mono_functions.h"
#include "rasterctl/ops/quarter_turns.h"
#include "rasterctl/ops/raster_geometry.h"
#include "rasterctl/raster/in_memory_raster.h"
#include "rasterctl/raster/runs.h"
#include "rasterctl/raster/undo_list.h"
#include "rasterctl/recognition/code_field.h"
#include "rasterctl/recognition/connected_components.h"
#include "rasterctl/vector/calibration.h"
#include "rasterctl/vector/georeference.h"
#include "rasterctl/vector/vector_element.h"
#include "rasterctl/vector/vector_list.h"
#include "rasterctl/vector/vector_texts.h"
#include "rasterctl/writers/jpeg_writer.h"
#include "rasterctl/writers/raster_saving.h"
#include "rasterctl/writers/tiff_saving.h"

namespace {

// Keeps a setting's value for one call and gives the old one back.
template <class T>
class TKeepValue {
 public:
  // Holds a reference, so the setting must outlive this object. The old value is copied in the
  // initialiser list, before the body overwrites the setting.
  TKeepValue(T& value, T temporary) : value_(value), old_(value) { value_ = temporary; }
  // Runs on every way out of the scope, so an early return also restores the setting.
  ~TKeepValue() { value_ = old_; }
  TKeepValue(const TKeepValue&) = delete;
  TKeepValue& operator=(const TKeepValue&) = delete;

 private:
  T& value_;
  T old_;
};

// The TIFF compression of a compression text, or 0 for the default: the
// TIFF values the writers are asked for by name, the bilevel ones only for
// a bilevel raster.
int32_t TiffCompressionOf(const std::string& text, bool bilevel) {
  const TCompression* c = FindSaveCompression(text);
  // An entry whose own code differs from its TIFF tag is not a value a TIFF file can carry. It
  // gives 0, just as an unknown text does, and StoreRaster then picks the default.
  if (!c || c->Code != c->TiffTag) return 0;
  if (!bilevel && (c->Code == kCompG4 || c->Code == kCompHuffman)) return 0;
  return c->Code;
}

}  // namespace

// The extension, compared in lower case, chooses the format, and the meaning of the compression
// text depends on it: a compression name for .tif, a quality number for .jpg, ignored otherwise.
// The result is a raster status, where values above 0 mean success.
int32_t TForm2::StoreRaster(const std::string& file_name, const std::string& compression) {
  if (!Raster) return kRasterInternalError;
  const std::string ext = LowerAscii(std::filesystem::path(file_name).extension().string());
  const bool bilevel = Raster->GetBitCount() == 1;
  // These values stay in force for an extension that matches no branch below: the raster is then
  // stored as TIFF with PackBits, and the compression text is not read.
  int32_t format = kSignatureTiff;
  int32_t code = kCompPackBits;
  int32_t quality = 75;
  if (ext == ".tif") {
    code = TiffCompressionOf(LowerAscii(compression), bilevel);
    // The default depends on the depth, because G4 codes one-bit pixels: G4 for a bilevel raster,
    // PackBits for the others.
    if (code == 0) code = bilevel ? kCompG4 : kCompPackBits;
  } else if (ext == ".bmp") {
    format = kSignatureBmp, code = 1;
  } else if (ext == ".pcx") {
    format = kSignaturePcx, code = -21;
  } else if (ext == ".jpg") {
    format = 0xD8FF, code = 1;
    if (!compression.empty()) {
      int32_t value = 0;
      const char* end = compression.data() + compression.size();
      const auto [p, ec] = std::from_chars(compression.data(), end, value);
      // The whole text must be a number. "85" gives 85, "250" is clamped to 100 and "0" to 1,
      // while "85%" leaves characters over and keeps the 75.
      if (ec == std::errc() && p == end) quality = std::clamp(value, 1, 100);
    }
  } else if (ext == ".pdf") {
    format = kSignaturePdf, code = 1;
  }
  TTiffSaveState& tiff = TiffSaveState(engine_);
  int32_t page = kTiffNewFile;
  if (format == kSignatureTiff) {
    // The target page matters for TIFF alone; the other formats go on with kTiffNewFile. This
    // check comes before any engine setting is changed, so the refusal below has nothing to
    // restore.
    page = TargetPageIndex(*Raster, file_name);
    // Another multi-page file is not overwritten page by page: the store
    // is refused and the file left as it was.
    if (page == kTiffAppendPage) {
      ShowRasterError(engine_, file_name, kRasterSaveFailed);
      return kRasterSaveFailed;
    }
  }
  // SaveAs takes no quality argument, so the quality travels through the engine's settings. The
  // guard must stay a named local that lives past SaveAs; it puts the user's own setting back when
  // the method returns.
  const TKeepValue<int32_t> keep_quality(engine_.RasterSettings.JpegQuality, quality);
  tiff.TiffTargetPage = page;
  const int32_t status =
      SaveAs(*Raster, file_name, format, code, nullptr, GeoRef.get(), EditorProgress());
  // The save state belongs to the engine and outlives this call. Without the reset, a later save
  // would still aim at the page chosen here.
  tiff.TiffTargetPage = kTiffNewFile;
  return status;
}

// Works on a raster of its own, read from the source file, so the raster in the window is not
// touched. A failed opening is reported to the user here; a failure of the later steps comes back
// as the status alone.
int32_t TForm2::StoreJPGGray(const std::string& source, const std::string& dest,
                             int32_t new_width) {
  std::unique_ptr<TCRaster> raster = TCRaster::CreateFromFile(engine_, source);
  int32_t status = raster->FStatus;
  if (status > 0) {
    status = raster->ReadImage();
    if (status > 0) status = WriteJpegPreview(*raster, dest, new_width);
  } else {
    ShowRasterError(engine_, source, status);
  }
  return status;
}

void TForm2::RefreshView() {
  ResetPicture();
  RedrawView();
}

int32_t TForm2::RasterWidth() const {
  return Raster ? Raster->GetWidth() : -1;
}
int32_t TForm2::RasterHeight() const {
  return Raster ? Raster->GetHeight() : -1;
}
// Gives -1 without a raster. With one, the value can still be unusable as a resolution, which is
// why SetUnit tests for 0 or less.
int32_t TForm2::RasterDPI() const {
  return Raster ? Raster->GetDpi() : -1;
}
int32_t TForm2::RasterBitCount() const {
  return Raster ? Raster->GetBitCount() : -1;
}

std::string TForm2::RasterFormat() const {
  if (!Raster || !Raster->FInfo || Raster->FInfo->FFormatLabel.empty()) return "unbekannt";
  return Raster->FInfo->FFormatLabel;
}

// A raster named "unbenannt" answers with an empty text, even when its info holds a compression
// code.
std::string TForm2::RasterCompressionText() const {
  if (!Raster || !Raster->FInfo || Raster->GetFileName() == "unbenannt") return {};
  return CompressionName(Raster->FInfo->FCompressionCode);
}

double TForm2::RasterSizeQM(bool min_a4, int32_t default_dpi) const {
  return Raster ? Raster->AreaSquareMetres(min_a4, default_dpi) : 0.0;
}

void TForm2::SetMeasure(double value) {
  // Near-zero values are dropped because they would make a useless scale. The sign is ignored: -50
  // sets 50 on both axes.
  if (std::fabs(value) < 1e-9 || !GeoRef) return;
  GeoRef->SetScale(std::fabs(value), std::fabs(value));
}

void TForm2::SetUnit(int32_t unit) {
  if (!GeoRef) return;
  const bool no_dpi = !Raster || Raster->GetDpi() <= 0;
  // Without a raster or a positive resolution there is nothing to convert pixels into lengths
  // with, so the requested unit is replaced by pixels.
  GeoRef->SetUnit(no_dpi ? kUnitPixel : static_cast<uint32_t>(unit));
}

std::string TForm2::ReadCodeField(TCRaster& raster) {
  const TRect field = FindCodeField(raster);
  // A negative left edge means that no field was found. The method then leaves before Vectors is
  // used.
  if (field.left < 0) return {};
  // The characters beside the marks, in reading order, without blanks.
  VectorizeRegion(raster, field, false, 9);
  // The recognised texts are in the window's shared vector list. Sorting them by x gives the
  // reading order, so the pieces can simply be joined.
  SortByRealX(Vectors->Texts);
  std::string text;
  for (int32_t i = 0; i < Vectors->Texts.Count(); ++i)
    for (char c : Vectors->Texts.GetText(i)->Text)
      if (c != ' ') text += c;
  // The texts were a means to build the result; freeing them keeps them from staying behind in the
  // window's list.
  Vectors->Texts.FreeAllTexts();
  return text;
}

int32_t TForm2::ContentValue(TCRaster& raster) {
  return ContentScore(raster, 1, 300);
}

// Each step runs if the one before gave a status above 0, so the result is that of the first step
// that failed. Unlike StoreJPGGray, this method itself shows no message when the opening fails.
int32_t TForm2::RasterFileToOCRFile(const std::string& source, const std::string& dest,
                                    double mm_min, double mm_max) {
  std::unique_ptr<TCRaster> raster = TCRaster::CreateFromFile(engine_, source);
  int32_t status = raster->FStatus;
  if (status > 0) status = raster->ReadImage();
  if (status > 0) status = WriteCharacterPage(*raster, dest, mm_min, mm_max);
  return status;
}

void TForm2::ZoomIndexing() {
  ZoomToTitleBlock();
  // The time is taken after the zoom, because ZoomToTitleBlock compares against the previous
  // call's time. Stamping first would make each call look like a quick repeat and skip the best
  // candidate's second showing.
  ZoomIndexTick = static_cast<uint32_t>(QDateTime::currentMSecsSinceEpoch());
}

namespace {

// Where the title-block candidates of a raster lie: the corner areas of
// its content that score as text blocks, widened by a sixteenth, best
// first. Each is kept as an element whose box is the area and whose length
// is its score. False when the content is smaller than the view.
bool FindTitleBlockCandidates(TCRaster& raster, int32_t client_width, int32_t client_height,
                              TVecList& candidates) {
  TRasterEngine& engine = raster.Engine();
  const TBusyCursorSuppression quiet(engine);
  TRect content{};
  FindContentRect(raster, content, 0, {});
  // Too small in one direction is enough to give up. The candidate list has not been touched at
  // this point.
  if (content.right - content.left - 1 < client_width ||
      content.bottom - content.top - 1 < client_height)
    return false;
  // A corner area is a quarter of the content's width and a sixth of its height. Content edges at
  // 0 and 4001 give w = 1000.
  const int32_t w = (content.right - content.left - 1) / 4;
  const int32_t h = (content.bottom - content.top - 1) / 6;
  const int32_t l = content.left, t = content.top, r = content.right, b = content.bottom;
  const TRect corners[] = {
      {r - w, b - h, r, b}, {r - w, t, r, t + h}, {l, b - h, l + w, b}, {l, t, l + w, t + h}};
  std::vector<std::unique_ptr<TVec>> found;
  for (TRect area : corners) {
    const double score = TextBlockScore(raster, area, {});
    if (score <= 4) continue;
    // The margin is added on both sides. An area 1000 wide gives 999 / 16 = 62, so its box becomes
    // 1124 wide.
    const int32_t dx = (area.right - area.left - 1) / 16, dy = (area.bottom - area.top - 1) / 16;
    // The line runs from (0, 0) to (score, 0), which makes Length() return the score for the sort.
    // Its box is then replaced by the widened area, so the box does not describe the line.
    std::unique_ptr<TVec> v = TVec::CreateLine(1, 0, 0, score, 0, 1);
    v->XMin = area.left - dx;
    v->XMax = area.right + dx;
    v->YMin = area.top - dy;
    v->YMax = area.bottom + dy;
    found.push_back(std::move(v));
  }
  // The stable sort keeps equal scores in the order of the corners table: bottom right, top right,
  // bottom left, top left.
  std::stable_sort(found.begin(), found.end(),
                   [](const auto& a, const auto& b) { return a->Length() > b->Length(); });
  for (auto& v : found) candidates.AddVec(std::move(v));
  return true;
}

}  // namespace

void TForm2::ZoomToTitleBlock() {
  if (!Raster) return;
  if (Raster->GetBitCount() != 1) {
    MsgBoxInfo(engine_, "Funktion nur für Schwarz-Weiß-Bilder implementiert");
    return;
  }
  // The control's zoom always looks for the title block (the indexing
  // form's "Zoom Zeichenkopf" is its switch).
  LastStatus = 1;
  if (Raster->GetWidth() < 2 * ClientWidth() || Raster->GetHeight() < 2 * ClientHeight()) {
    ZoomGrenzenB_1Click();
    return;
  }
  // A negative ChainIndex means that no search result is in use. Otherwise the stored candidates
  // are used again, so anything that moves the raster's content must call
  // ClearTitleBlockCandidates.
  if (ChainIndex < 0) {
    ChainVectors->FreeAll();
    // A page whose content is not larger than the view is left as it is.
    if (!FindTitleBlockCandidates(*Raster, ClientWidth(), ClientHeight(), *ChainVectors)) return;
  }
  // ChainIndex is still negative here after a fruitless search, so the next call searches again.
  if (ChainVectors->Count() == 0) {
    ZoomGrenzenB_1Click();
    return;
  }
  // The clock is cut to 32 bits, like ZoomIndexTick. The unsigned subtraction below stays right
  // even when the counter wraps between two calls.
  const uint32_t now = static_cast<uint32_t>(QDateTime::currentMSecsSinceEpoch());
  if (ChainIndex < 0)
    ChainIndex = 0;
  else if (now - ZoomIndexTick < 2000)
    ++ChainIndex;
  // Quick repeats go round: with three candidates the index runs 0, 1, 2, 0. A call after two
  // seconds or more shows the current candidate again.
  if (ChainIndex >= ChainVectors->Count()) ChainIndex = 0;
  const TVec* area = ChainVectors->GetVec(ChainIndex);
  ZoomToRect(TRect{area->XMin, area->YMin, area->XMax, area->YMax}, true);
}

// An active zoom window takes precedence over ZoomMode: 4 while it waits for the first corner, 5
// while the band is open.
int32_t TForm2::ZoomStatus() const {
  if (ZoomWindowState == kZoomWindowArmed) return 4;
  if (ZoomWindowState == kZoomWindowBand) return 5;
  return ZoomMode;
}

// Without a marking the four getters give 0, which is also a possible edge, so a caller cannot
// tell the two cases apart by one value.
int32_t TForm2::SelectionGetLeft() const {
  return HasMarking ? Marking.left : 0;
}
int32_t TForm2::SelectionGetTop() const {
  return HasMarking ? Marking.top : 0;
}
int32_t TForm2::SelectionGetRight() const {
  return HasMarking ? Marking.right : 0;
}
int32_t TForm2::SelectionGetBottom() const {
  return HasMarking ? Marking.bottom : 0;
}

namespace {

// A numbered function of a bilevel raster with its undo step.
int32_t MonoOperation(TCRaster& raster, int32_t code, const std::string& caption, TFuncList* undo) {
  return ApplyMonoFunction(raster, code, 0, 0, nullptr, nullptr, nullptr, EditorProgress(), caption,
                           undo);
}

}  // namespace

// Inverting moves no pixel, so the scroll position and the title-block candidates stay valid,
// unlike after the mirrorings and turns below.
int32_t TForm2::Invert() {
  if (!Raster) return kRasterInternalError;
  LastStatus = Raster->GetBitCount() == 1 ? MonoOperation(*Raster, 0, "Invertieren", UndoList.get())
                                          : InvertColorRaster(*Raster, UndoList.get());
  RefreshView();
  return LastStatus;
}

int32_t TForm2::FlipHorz() {
  if (!Raster) return kRasterInternalError;
  LastStatus = Raster->GetBitCount() == 1
                   ? MonoOperation(*Raster, 2, "Spiegeln Horizontale Achse", UndoList.get())
                   : MirrorColorHorizontal(*Raster, nullptr, UndoList.get());
  // The rows change places from top to bottom, so the vertical position is mirrored to keep the
  // same content in view. With a range of 2000, a view height of 600 and position 300, the new one
  // is 2000 - 600 - 300 = 1100. A failed operation leaves the position alone.
  if (LastStatus > 0)
    Scroller->SetPositions(Scroller->HPosition(),
                           Scroller->VRange() - ClientHeight() - Scroller->VPosition());
  RefreshView();
  ClearTitleBlockCandidates();
  return LastStatus;
}

int32_t TForm2::FlipVert() {
  if (!Raster) return kRasterInternalError;
  LastStatus = Raster->GetBitCount() == 1
                   ? MonoOperation(*Raster, 3, "Spiegeln Vertikale Achse", UndoList.get())
                   : MirrorColorVertical(*Raster, nullptr, UndoList.get());
  // Here the columns are mirrored, so the horizontal position changes: range 3000, view width 800
  // and position 1000 give 1200.
  if (LastStatus > 0)
    Scroller->SetPositions(Scroller->HRange() - ClientWidth() - Scroller->HPosition(),
                           Scroller->VPosition());
  RefreshView();
  ClearTitleBlockCandidates();
  return LastStatus;
}

int32_t TForm2::Rotate180() {
  if (!Raster) return kRasterInternalError;
  LastStatus = Raster->GetBitCount() == 1
                   ? MonoOperation(*Raster, 6, "Drehen 180 Grad", UndoList.get())
                   : RotateColor180(*Raster, nullptr, UndoList.get());
  if (LastStatus > 0)
    Scroller->SetPositions(Scroller->HRange() - ClientWidth() - Scroller->HPosition(),
                           Scroller->VRange() - ClientHeight() - Scroller->VPosition());
  RefreshView();
  ClearTitleBlockCandidates();
  return LastStatus;
}

int32_t TForm2::Rotate_90(int32_t orientation) {
  if (!Raster) return kRasterInternalError;
  // Eight-bit rasters whose first row is held as PackBits are refused before anything changes;
  // LastStatus keeps its earlier value. The count is tested first so that row 0 exists.
  if (Raster->GetBitCount() == 8 && Raster->Count() > 0 &&
      Raster->GetRowCompression(0) == kCompPackBits)
    return -1;
  LastStatus = RotateRaster90(*Raster, orientation, EditorProgress(), UndoList.get());
  if (LastStatus > 0) {
    // The georeference has to follow the turn too, or its origin would still refer to the unturned
    // raster.
    if (GeoRef) {
      GeoRef->AttachRaster(Raster);
      GeoRef->RotateOrigin90(orientation);
    }
    // A quarter turn swaps width and height, so the window takes the raster in anew instead of
    // just refreshing the view.
    AttachRaster(Raster, std::string());
    ClearTitleBlockCandidates();
  }
  return LastStatus;
}

// The control's alignment: the middle half of the raster, no progress, at
// most 5 degrees; the answer is 1 whatever the outcome.
int32_t TForm2::RotateAuto() {
  if (!Raster) return 1;
  if (Raster->GetBitCount() != 1) {
    MsgBoxInfo(engine_, "Funktion nur für Schwarz-Weiß-Bilder implementiert");
    return 1;
  }
  const int32_t w = Raster->GetWidth(), h = Raster->GetHeight();
  // For a 3000 x 2000 raster the rectangle is (750, 500, 2250, 1500), which keeps the page borders
  // out of the measurement.
  AutoAlign(TRect{w / 4, h / 4, w * 3 / 4, h * 3 / 4}, TRasterProgress(), 5.0);
  return 1;
}

void TForm2::ClearTitleBlockCandidates() {
  // The candidates are raster coordinates and lose their meaning once the content moves. List and
  // index must be reset together: an empty list with an index of 0 would stop ZoomToTitleBlock
  // from searching again.
  ChainVectors->FreeAll();
  ChainIndex = -1;
}

void TForm2::VectorClear() {
  OverlayVectors->FreeAll();
}

void TForm2::VectorLine(double ax, double ay, double bx, double by, int32_t layer, int32_t color,
                        int32_t data, const std::string& text) {
  OverlayVectors->AddVec(
      TVec::CreateLabeled(false, ax, ay, bx, by, 0, 0, 0, 1, layer, color, data, text));
}

void TForm2::VectorRect(double ax, double ay, double bx, double by, int32_t layer, int32_t color,
                        int32_t data, const std::string& text) {
  // The sides run end to end: a, (ax, by), b, (bx, ay) and back to a. All four carry the same data
  // value and text, so each side leads to the same entry.
  VectorLine(ax, ay, ax, by, layer, color, data, text);
  VectorLine(ax, by, bx, by, layer, color, data, text);
  VectorLine(bx, by, bx, ay, layer, color, data, text);
  VectorLine(bx, ay, ax, ay, layer, color, data, text);
}

void TForm2::OCREnable() {
  OcrEnabled = true;
  OcrBand = false;
}

void TForm2::OCRDisable() {
  OcrEnabled = false;
  OcrBand = false;
  // The band's kind is cleared before the repaint is requested, so the viewport is painted without
  // the old band.
  band_kind_ = 0;
  viewport()->update();
}

int32_t TForm2::OCRStatus() const {
  // OcrEnabled is tested first, so state 2 needs it to be false while OcrBand is true.
  return OcrEnabled ? 1 : OcrBand ? 2 : 0;
}

void TForm2::Digitize() {
  // Other modes that take mouse clicks end first, so that they do not compete with the digitising
  // for the points.
  EndModes();
  Digitalisieren1Click();
}

int32_t TForm2::DigiCount() const {
  // The number of points DigiGetPoint serves for an open chain; a closed
  // chain's last point repeats its first and is not counted.
  const int32_t n = DigiVectors->Count();
  if (n < 2) return n;
  const TVec* first = DigiVectors->GetVec(0);
  const TVec* last = DigiVectors->GetVec(n - 1);
  const bool closed =
      std::fabs(last->X2 - first->X1) < 1e-9 && std::fabs(last->Y2 - first->Y1) < 1e-9;
  // Three segments in an open chain have 4 points; three that close a triangle have 3.
  return closed ? n : n + 1;
}

void TForm2::DigiGetPoint(int32_t index, double& x, double& y) const {
  x = 0, y = 0;
  const int32_t n = DigiVectors->Count();
  // Index n is allowed and means the end of the last segment; for a closed chain it repeats point
  // 0. Any other index outside the chain leaves (0, 0), which looks the same as a real point at
  // the origin.
  if (n == 0 || index < 0 || index > n) return;
  if (index < n) {
    x = DigiVectors->GetVec(index)->X1, y = DigiVectors->GetVec(index)->Y1;
  } else {
    x = DigiVectors->GetVec(n - 1)->X2, y = DigiVectors->GetVec(n - 1)->Y2;
  }
}

void TForm2::DigiClear() {
  DigiVectors->FreeAll();
  RedrawView();
}

void TForm2::EndModes() {
  // A negative PointIndex stands for no point input in progress. Zoom modes and the text pick are
  // not ended here.
  if (PointIndex >= 0) EndPointInput();
  CalibrationMode = false;
  Crosses->Clear();
  MeasureMode = false;
}
