/*
 * Builds an editor window, binds a raster to it, converts between client and raster coordinates
 * and takes the window down again. AttachRaster is the hub: it swaps the raster, points the
 * georeference at it, recomputes the view bounds and then sets the scroller's ranges, which depend
 * on those bounds. Changes of the scroll bars reach the scroller through OnScrollBar, and the
 * coordinate methods read its scale and positions together with ViewOrigin and ViewOffset. The
 * current editor, the overview window, the hosting frame and the progress hook are kept once for
 * the whole program and shared by the editors.
 */
#include "rasterctl/editor/editor_window.h"

#include <QLabel>
#include <QProgressBar>
#include <QResizeEvent>
#include <QScrollBar>
#include <algorithm>
#include <filesystem>

#include "rasterctl/core/file_names.h"
#include "rasterctl/core/numbers.h"
#include "rasterctl/core/raster_messages.h"
#include "rasterctl/editor/overview_window.h"
#include "rasterctl/raster/in_memory_raster.h"
#include "rasterctl/raster/undo_list.h"
#include "rasterctl/vector/calibration.h"
#include "rasterctl/vector/georeference.h"
#include "rasterctl/vector/vector_list.h"
#include "rasterctl/vector_dialogs/dialog_editor.h"
#include "rasterctl/vector_dialogs/measure_window.h"

const char* const kCannotZoomIn = "Kann Bild nicht weiter vergrößern";
const char* const kCannotZoomOut = "Kann Bild nicht weiter verkleinern";

namespace {

// These pointers own nothing. An editor enters itself here when it is constructed and takes itself
// out when it is destroyed; the other two change only through their setters.
TForm2* current_editor = nullptr;
TViewForm2* current_view_form = nullptr;
IEditorFrame* editor_frame = nullptr;

// A function-local static is constructed on first use, so the hook is valid even when it is set or
// read during static initialisation.
TRasterProgress& ProgressHook() {
  static TRasterProgress hook;
  return hook;
}

}  // namespace

void SetEditorFrame(IEditorFrame* frame) {
  editor_frame = frame;
}
IEditorFrame* EditorFrame() {
  return editor_frame;
}
void SetEditorProgress(TRasterProgress progress) {
  ProgressHook() = std::move(progress);
}
const TRasterProgress& EditorProgress() {
  return ProgressHook();
}

TForm2* GetActiveEditor() {
  return current_editor;
}
void SetActiveEditor(TForm2* editor) {
  current_editor = editor;
}
bool HasActiveRaster() {
  return current_editor && current_editor->GetRaster();
}
TViewForm2* CurrentViewForm() {
  return current_view_form;
}
void SetCurrentViewForm(TViewForm2* form) {
  current_view_form = form;
}
// Returned by reference, so callers both read and switch the flag through it.
bool& SmallTexts() {
  static bool small = false;
  return small;
}

// The lists, the scroller, the labels and the timers are made before the raster is attached,
// because AttachRaster uses several of them without null checks.
TForm2::TForm2(QWidget* parent, TEditorSetting setting, const std::string& georef_file,
               TCRaster* raster)
    : QAbstractScrollArea(parent), engine_(RasterEngine()), setting_(setting) {
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  viewport()->setMouseTracking(true);
  // Qt no longer clears the background before a paint, so the paint code has to cover the whole
  // exposed area itself.
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::StrongFocus);
  OwnsRaster = setting != TEditorSetting::Embedded;

  Crosses = std::make_unique<TCrossList>(engine_);
  Vectors = std::make_unique<TVecList>(engine_);
  DigiVectors = std::make_unique<TVecList>(engine_);
  AuxVectors = std::make_unique<TVecList>(engine_);
  ChainVectors = std::make_unique<TVecList>(engine_);
  OverlayVectors = std::make_unique<TVecList>(engine_);
  LayerVectors = std::make_unique<TVecList>(engine_);
  DigiAuxVectors = std::make_unique<TVecList>(engine_);
  UndoList = std::make_unique<TFuncList>(true);
  Points.resize(1025);
  // Made before the bar signals are connected, since their handlers use it without a null check.
  Scroller = std::make_unique<T_Scroller>(horizontalScrollBar(), verticalScrollBar(), ClientWidth(),
                                          ClientHeight(), 32, 1.0, 1.0);

  info_panel_ = new QLabel(viewport());
  info_panel_->setAlignment(Qt::AlignCenter);
  info_panel_->setAutoFillBackground(true);
  info_panel_->hide();
  progress_bar_ = new QProgressBar(viewport());
  progress_bar_->setRange(0, 100);
  progress_bar_->hide();

  // Scroll messages: a thumb drag is tracked; every change is recorded.
  for (QScrollBar* bar : {horizontalScrollBar(), verticalScrollBar()}) {
    // Qt emits actionTriggered before the value changes, so the flag is already right when the
    // valueChanged handler below reads it.
    connect(bar, &QScrollBar::actionTriggered, this,
            [this](int action) { thumb_drag_ = action == QAbstractSlider::SliderMove; });
    // Letting go of the thumb need not change the value, so the end of the drag is passed on here,
    // with the drag flag off.
    connect(bar, &QScrollBar::sliderReleased, this, [this] {
      thumb_drag_ = false;
      if (Raster) Scroller->ScrollMessage(*this, false);
    });
    connect(bar, &QScrollBar::valueChanged, this, [this](int) {
      // Changes that arrive while the scroller is applying its own positions are dropped; passing
      // them on would send them back to where they came from.
      if (Scroller->Applying() || !Raster) return;
      OnScrollBar(thumb_drag_ ? QAbstractSlider::SliderMove : QAbstractSlider::SliderNoAction);
    });
  }

  LabelX = new QLabel(viewport());
  LabelX->setAutoFillBackground(true);
  QPalette tip = LabelX->palette();
  tip.setColor(QPalette::Window, QColor(208, 255, 208));
  LabelX->setPalette(tip);
  LabelX->hide();
  TimerX.setSingleShot(true);
  TimerX.setInterval(300);
  connect(&TimerX, &QTimer::timeout, this, [this] {
    // The tooltip may have been withdrawn while the timer ran. Clearing the flag gives one lookup
    // per request.
    if (!TooltipPending) return;
    TooltipPending = false;
    const std::string text = OverlayVectors->Count() > 0
                                 ? OverlayVectors->ChainTextAt(CursorPos.x, CursorPos.y, nullptr)
                                 : std::string();
    if (text.empty()) return;
    LabelX->setText(QString::fromStdString(text));
    LabelX->adjustSize();
    // LabelX is a child of the viewport, so MovePos serves as viewport coordinates; the 3 pixels
    // keep the label's corner off that point.
    LabelX->move(MovePos.x + 3, MovePos.y + 3);
    LabelX->show();
  });

  zoom_delay_.setSingleShot(true);
  zoom_delay_.setInterval(500);
  connect(&zoom_delay_, &QTimer::timeout, this, [this] { ContinuousZoomStart(); });
  // This timer repeats, unlike the delay: one step every 50 ms, at most 20 a second.
  zoom_step_.setInterval(50);
  connect(&zoom_step_, &QTimer::timeout, this, [this] { ContinuousZoomStep(); });

  // An overview does not register itself, so opening one leaves GetActiveEditor as it was.
  if (setting_ == TEditorSetting::Overview) {
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint);
  } else {
    SetActiveEditor(this);
  }
  // Virtual calls made from here, such as SetCaption, run the versions of TForm2, because a
  // derived part does not exist yet.
  if (raster) AttachRaster(raster, georef_file);
}

// The timers stop first so that no zoom step runs on a window half taken down. The members held by
// unique_ptr are still alive in this body and go after it.
TForm2::~TForm2() {
  zoom_delay_.stop();
  zoom_step_.stop();
  // A measuring window bound to this editor lets it go.
  TH_Messen* measuring = MeasureWindow();
  if (measuring && DialogFace && measuring->Editor() == DialogFace.get()) {
    measuring->Bind(nullptr);
    measuring->hide();
  }
  if (setting_ != TEditorSetting::Overview) SetPanelRight123(false);
  // The georeference is attached to the raster, so it goes before the raster is freed.
  GeoRef.reset();
  if (OwnsRaster) delete Raster;
  Raster = nullptr;
  // Another editor may have become the current one since; its entry must stay.
  if (GetActiveEditor() == this) SetActiveEditor(nullptr);
  if (setting_ != TEditorSetting::Overview) InvalidateOverview();
}

void TForm2::OnScrollBar(int action) {
  Scroller->ScrollMessage(*this, action == QAbstractSlider::SliderMove);
  viewport()->update();
}

std::string TForm2::GetFileName() const {
  return Raster ? Raster->GetFileName() : "unbenannt";
}

// Serves the first raster, a replacement, the same raster again after its size changed, and null.
// A georeference is created once, from the file name or a world file, and later only pointed at
// the new raster, so georef_file has no effect then. With null the old raster is let go and the
// method ends before the view is computed.
void TForm2::AttachRaster(TCRaster* raster, const std::string& georef_file) {
  if (GeoRef) {
    // Moved to the new raster before the old one is deleted below, so it is not left with a
    // dangling pointer.
    GeoRef->AttachRaster(raster);
    HasMarking = false;
    Vectors->FreeAll();
  }
  SelectedData = -1;
  LastClickDouble = false;
  OverlayVectors->FreeAll();
  ClearTitleBlockCandidates();
  OcrEnabled = OcrBand = false;
  // Comparing the pointers lets a caller attach the same raster again without it being freed under
  // its feet.
  if (OwnsRaster && Raster && Raster != raster) delete Raster;
  Raster = raster;
  ResetPicture();
  if (!GeoRef && raster) {
    const TRasterSettings& s = engine_.RasterSettings;
    std::string file = georef_file;
    // Without a given file a world file beside the raster is tried: plan.tif looks for plan.tfw.
    // The error_code overload turns a file system error into "not found" instead of an exception.
    if (file.empty()) {
      std::filesystem::path tfw(raster->GetFileName());
      tfw.replace_extension(".tfw");
      std::error_code ec;
      if (std::filesystem::exists(tfw, ec)) file = tfw.string();
    }
    // A zero denominator counts as scale 1 rather than dividing by zero.
    const double scale = s.ScaleDenominator != 0 ? s.ScaleNumerator / s.ScaleDenominator : 1.0;
    GeoRef = TGeoRef::CreateForFile(engine_, file, raster, static_cast<uint32_t>(s.MeasureUnit),
                                    s.MeasureDecimals, scale, scale, s.GridSpacing, s.GridVisible);
  } else if (GeoRef) {
    GeoRef->AttachRaster(raster);
  }
  if (!raster) return;
  // Has to come before the scale and the ranges, which are computed from ViewExtent.
  ComputeViewBounds();
  ViewOffset = {0, 0};
  SetCaption();
  SetPanelRight123(true);
  RefreshOverview();
  // The recorded views belong to the raster shown before.
  Scroller->History().Clear();
  if (!(setting_ == TEditorSetting::FrameChild && OverviewShowsEditor())) {
    const int32_t cw = ClientWidth(), ch = ClientHeight();
    if (!(ch > 0 &&
          static_cast<double>(ViewExtent.x) / ViewExtent.y >= static_cast<double>(cw) / ch)) {
      // A page taller than the window is shown at its width.
      Scroller->SetPositions(0, 0);
      int32_t w = cw - 1;
      if (!Scroller->VerticalBarNeeded()) w -= T_Scroller::ScrollBarHeight();
      Scroller->SetScale(2.0 * w / ViewExtent.x);
    }
  }
  // The bars follow the new raster's extent at the scale.
  const double s = Scroller->Scale();
  // The distance to the last pixel is scaled and one added for the pixel itself: an extent of
  // 13265 at scale 0.1 gives 1326.4, rounded to 1326, so a range of 1327.
  Scroller->SetRanges(RoundHalfEven((ViewExtent.x - 1) * s) + 1,
                      RoundHalfEven((ViewExtent.y - 1) * s) + 1);
  ResetPicture();
  viewport()->update();
  PopupOpen = 0;
}

TForm2::TPageView TForm2::CurrentView() const {
  return {Scroller->Scale(), Scroller->HPosition(), Scroller->VPosition()};
}

void TForm2::ShowAtView(const TPageView& view) {
  // ClientToRaster divides by the scale, so zero or less is refused.
  if (!Raster || view.Scale <= 0) return;
  Scroller->SetScale(view.Scale);
  Scroller->SetRanges(RoundHalfEven((ViewExtent.x - 1) * view.Scale) + 1,
                      RoundHalfEven((ViewExtent.y - 1) * view.Scale) + 1);
  // The ranges are set first because the limits come from them. With a range of 1327 and a view
  // 800 wide, a position of 900 is cut to 527. The inner max gives 0 for a page smaller than the
  // view and keeps the bounds of clamp in order.
  Scroller->SetPositions(
      std::clamp(view.HPosition, 0, std::max(0, Scroller->HRange() - Scroller->ViewWidth())),
      std::clamp(view.VPosition, 0, std::max(0, Scroller->VRange() - Scroller->ViewHeight())));
  Scroller->RecordView(*this);
  RedrawView();
  SetPanelRight123(true);
}

// Without refresh_display_data the cached picture is kept and may be used again. Bounds and ranges
// are not recomputed here, so a raster of a new size has to go through AttachRaster.
void TForm2::RasterChanged(bool refresh_display_data) {
  SetCaption();
  if (refresh_display_data) ResetPicture();
  RedrawView();
  RefreshOverview();
}

// Encloses the raster and, when present, the part raster, which may reach beyond it on any side.
// Rectangles are inclusive. The scroller is not touched, so its ranges follow only when the caller
// sets them.
void TForm2::ComputeViewBounds() {
  if (!Raster) return;
  TRect bounds{0, 0, Raster->GetWidth() - 1, Raster->GetHeight() - 1};
  if (Raster->FPartRaster) {
    const TRect& p = Raster->FPartRect;
    bounds.left = std::min(bounds.left, p.left);
    bounds.top = std::min(bounds.top, p.top);
    bounds.right = std::max(bounds.right, p.right);
    bounds.bottom = std::max(bounds.bottom, p.bottom);
  }
  // The margin is 10 pixels before and 11 after: a page of 1000 x 500 gets origin (-10, -10) and
  // extent 1021 x 521.
  ViewOrigin = {bounds.left - 10, bounds.top - 10};
  ViewExtent = {bounds.right - bounds.left + 1 + 21, bounds.bottom - bounds.top + 1 + 21};
}

void TForm2::ResetViewOffset() {
  if (ViewOffset.x == 0 && ViewOffset.y == 0) return;
  ViewOffset = {0, 0};
  RasterChanged(true);
}

int32_t TForm2::ClientWidth() const {
  return viewport()->width();
}
int32_t TForm2::ClientHeight() const {
  return viewport()->height();
}

// Adds the scroll position, undoes the scale and shifts by the view's origin. At scale 0.5 and
// position 100, client x 50 gives 150 / 0.5 = 300, less the margin of 10, so raster x 290. The
// result is not limited to the raster: points in the margin come out negative or past its end.
void TForm2::ClientToRaster(int32_t x, int32_t y, int32_t& rx, int32_t& ry) const {
  const double s = Scroller->Scale();
  rx = RoundHalfEven((x + Scroller->HPosition()) / s) + ViewOrigin.x - ViewOffset.x;
  ry = RoundHalfEven((y + Scroller->VPosition()) / s) + ViewOrigin.y - ViewOffset.y;
}

// The inverse of ClientToRaster: raster x 290 at scale 0.5 and position 100 gives 300 * 0.5 - 100
// = 50. Below scale 1 several raster points share one client pixel, so a round trip can be off by
// some raster pixels.
void TForm2::RasterToClient(int32_t x, int32_t y, int32_t& cx, int32_t& cy) const {
  const double s = Scroller->Scale();
  cx = RoundHalfEven((x - (ViewOrigin.x - ViewOffset.x)) * s) - Scroller->HPosition();
  cy = RoundHalfEven((y - (ViewOrigin.y - ViewOffset.y)) * s) - Scroller->VPosition();
}

TRect TForm2::RasterRectToClient(const TRect& r) const {
  TRect c{};
  RasterToClient(r.left, r.top, c.left, c.top);
  RasterToClient(r.right, r.bottom, c.right, c.bottom);
  return c;
}

TRect TForm2::ClientRectToRaster(const TRect& r) const {
  TRect c{};
  ClientToRaster(r.left, r.top, c.left, c.top);
  ClientToRaster(r.right, r.bottom, c.right, c.bottom);
  return c;
}

// Gives, for example, "plan.tif - plan.tfw - 13244 x 18724 x 2"; the middle name appears only for
// a georeferenced raster with a file. Depths not listed in the switch show as 2 colours.
void TForm2::SetCaption() {
  if (!Raster) return;
  std::string geo;
  if (GeoRef && GeoRef->IsGeoReferenced() && !GeoRef->GrfFile.empty())
    geo = ExtractFileName(GeoRef->GrfFile) + " - ";
  const char* colours = "2";
  switch (Raster->GetBitCount()) {
    case 4:
      colours = "16";
      break;
    case 8:
      colours = "256";
      break;
    case 24:
      colours = "16M";
      break;
    default:
      break;
  }
  std::string caption = ExtractFileName(Raster->GetFileName()) + " - " + geo +
                        std::to_string(Raster->GetWidth()) + " x " +
                        std::to_string(Raster->GetHeight()) + " x " + colours;
  if (Raster->FStatus == 3) caption += " - View";
  setWindowTitle(QString::fromStdString(caption));
}

void TForm2::SetPanelRight123(bool show) {
  if (show) {
    if (Raster) status_texts_[0] = std::to_string(Raster->GetDpi()) + " dpi";
    char zoom[64];
    const double s = Scroller->Scale();
    // The larger number is put on the side that avoids fractions below 1: scale 2 reads "2 : 1",
    // scale 0.25 reads "1 : 4".
    if (s > 1)
      std::snprintf(zoom, sizeof zoom, "Zoom: %.3g : 1", s);
    else
      std::snprintf(zoom, sizeof zoom, "Zoom: 1 : %.3g", 1.0 / s);
    status_texts_[1] = zoom;
    if (GeoRef && HasMarking)
      status_texts_[2] = "  " + GeoRef->FormatRegion(Marking);
    else if (GeoRef)
      status_texts_[2] = "  " + GeoRef->GetUnitScaleText() + " - " + GeoRef->GetPaperFormatText();
    else
      status_texts_[2] = "  ";
  } else {
    status_texts_ = {};
    cursor_text_.clear();
  }
  // The overview keeps its texts to itself, so it does not overwrite those of the editor in the
  // frame's panels.
  if (editor_frame && setting_ != TEditorSetting::Overview)
    editor_frame->SetStatusPanels(status_texts_[0], status_texts_[1], status_texts_[2]);
}

void TForm2::ShowInfoPanel(const std::string& text) {
  info_panel_->setText(QString::fromStdString(text));
  // The label takes its new size first, since centring uses its width and height.
  info_panel_->adjustSize();
  info_panel_->move((ClientWidth() - info_panel_->width()) / 2,
                    (ClientHeight() - info_panel_->height()) / 2);
  info_panel_->show();
}

void TForm2::HideInfoPanel() {
  info_panel_->hide();
}

void TForm2::ShowInformation(const std::string& text) {
  LastInfoMessage = text;
  MsgBoxInfo(engine_, text);
}

void TForm2::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  if (!Raster) return;
  // The scroller learns the new size before the view is recorded, so the record is made with the
  // current dimensions.
  Scroller->SetViewSize(ClientWidth(), ClientHeight());
  Scroller->RecordView(*this);
  if (ViewOffset.x != 0 || ViewOffset.y != 0) ResetViewOffset();
  JustResized = true;
}

void TForm2::scrollContentsBy(int, int) {
  // The view is repainted from the raster; nothing of the old contents is
  // shifted.
  viewport()->update();
}
