/*
 * Keeps an editor view's scale, scroll ranges and positions in step with two scroll bars and
 * remembers the views reached so that the user can step back. Setters change the fields and end in
 * ApplyBars, which clamps them and writes them to the bars; scroll messages go the other way, from
 * bars to fields. RecordView then compares the state with the newest history entry and appends it
 * if it differs. A zoom is SetScale, then ZoomAround, then a separate RecordView, since ZoomAround
 * records nothing itself.
 */
#include "rasterctl/editor/zoom_history.h"

#include <QApplication>
#include <QScrollBar>
#include <QStyle>
#include <algorithm>
#include <cmath>

#include "rasterctl/core/numbers.h"

void TZoomList::Push(const T_Scroller& scroller) {
  // At most the newest entry can be a tracking one, so a whole drag collapses into its latest
  // position.
  if (!items_.empty() && items_.back()->Tracking) items_.pop_back();
  auto zoom = std::make_unique<TZoom>();
  zoom->Scale = scroller.Scale();
  zoom->PreviousScale = scroller.PreviousScale();
  zoom->HRange = scroller.HRange();
  zoom->VRange = scroller.VRange();
  zoom->HPosition = scroller.HPosition();
  zoom->VPosition = scroller.VPosition();
  zoom->Tracking = scroller.Tracking;
  items_.push_back(std::move(zoom));
  if (Count() > kZoomHistorySize) DeleteAt(0);
}

// PreviousScale is left out of the comparison, so setting the same scale twice does not make a new
// view.
bool TZoomList::SameAsLast(const T_Scroller& scroller) const {
  if (items_.empty()) return false;
  const TZoom& last = *items_.back();
  return last.Tracking == scroller.Tracking && last.HRange == scroller.HRange() &&
         last.VRange == scroller.VRange() && last.HPosition == scroller.HPosition() &&
         last.VPosition == scroller.VPosition() && std::fabs(last.Scale - scroller.Scale()) < 1e-9;
}

TZoom* TZoomList::Last() {
  return items_.empty() ? nullptr : items_.back().get();
}

void TZoomList::DeleteAt(int32_t index) {
  if (index < 0 || index >= Count()) return;
  items_.erase(items_.begin() + index);
}

void TZoomList::DeleteLast() {
  // On an empty list this passes -1, which DeleteAt ignores.
  DeleteAt(Count() - 1);
}

T_Scroller::T_Scroller(QScrollBar* horizontal, QScrollBar* vertical, int32_t view_width,
                       int32_t view_height, int32_t increment, double scale, double previous_scale)
    : horizontal_(horizontal),
      vertical_(vertical),
      scale_(scale),
      previous_scale_(previous_scale),
      view_width_(view_width),
      view_height_(view_height) {
  for (QScrollBar* bar : {horizontal_, vertical_}) {
    if (!bar) continue;
    bar->setTracking(true);
    bar->setSingleStep(increment);
  }
  ApplyBars();
}

T_Scroller::~T_Scroller() = default;

void T_Scroller::ApplyBars() {
  // Positions are kept within what the ranges allow, as the bars do.
  h_position_ = std::clamp(h_position_, 0, std::max(0, h_range_ - view_width_));
  v_position_ = std::clamp(v_position_, 0, std::max(0, v_range_ - view_height_));
  applying_ = true;
  auto apply = [](QScrollBar* bar, int32_t range, int32_t view, int32_t position) {
    if (!bar) return;
    // The range goes in before the value because the bar clamps a value to the range it has at
    // that moment.
    bar->setRange(0, std::max(0, range - view));
    bar->setPageStep(std::max(1, view));
    bar->setValue(position);
  };
  apply(horizontal_, h_range_, view_width_, h_position_);
  apply(vertical_, v_range_, view_height_, v_position_);
  applying_ = false;
}

void T_Scroller::SetRanges(int32_t horizontal, int32_t vertical) {
  h_range_ = std::max(0, horizontal);
  v_range_ = std::max(0, vertical);
  ApplyBars();
}

void T_Scroller::SetPositions(int32_t horizontal, int32_t vertical) {
  h_position_ = horizontal;
  v_position_ = vertical;
  ApplyBars();
}

void T_Scroller::SetViewSize(int32_t width, int32_t height) {
  view_width_ = width;
  view_height_ = height;
  ApplyBars();
}

void T_Scroller::SetScale(double scale) {
  // Each call shifts the scales, so a second SetScale before ZoomAround would lose the scale the
  // positions still belong to.
  previous_scale_ = scale_;
  scale_ = scale;
}

int32_t T_Scroller::ScrollBarHeight() {
  if (qApp) return qApp->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  return 16;
}

void T_Scroller::ZoomAround(int32_t x, int32_t y, int32_t raster_height, int32_t raster_width) {
  // While ranges are new and positions still old, a RecordView call must not store the
  // half-finished view.
  Recording = false;
  const int32_t old_h = h_position_;
  const int32_t old_v = v_position_;
  SetRanges(RoundHalfEven((raster_width - 1) * scale_) + 1,
            RoundHalfEven((raster_height - 1) * scale_) + 1);
  const double r = previous_scale_ > 0 ? scale_ / previous_scale_ : 1.0;
  // With x 200, position 300, view width 400 and a scale going from 1 to 2, this gives (200 + 300)
  // * 2 - 200 = 800.
  SetPositions(RoundHalfEven((x + old_h) * r) - view_width_ / 2,
               RoundHalfEven((y + old_v) * r) - view_height_ / 2);
  Recording = true;
}

void T_Scroller::RecordView(IScrollerHost& host) {
  if (!Recording) return;
  if (!history_.SameAsLast(*this)) {
    history_.Push(*this);
    host.RedrawView();
  }
  host.RefreshOverviewFrame();
  // The size is taken after the push, so a changed window size can clamp the positions after they
  // were recorded.
  SetViewSize(host.ClientWidth(), host.ClientHeight());
}

bool T_Scroller::Back(IScrollerHost& host) {
  if (history_.Count() < 2) return false;
  // Keeps the host's redraw from adding the restored view, which would also disturb the entry
  // referenced below.
  Recording = false;
  history_.DeleteLast();
  const TZoom& view = *history_.Last();
  scale_ = view.Scale;
  // Restored directly, because SetScale would put the scale just left here.
  previous_scale_ = view.PreviousScale;
  SetRanges(view.HRange, view.VRange);
  SetPositions(view.HPosition, view.VPosition);
  host.RedrawView();
  host.RefreshOverviewFrame();
  Recording = true;
  return true;
}

void T_Scroller::ScrollMessage(IScrollerHost& host, bool thumb_drag) {
  // The flag is part of the comparison, so a final message without a drag at the same position
  // still replaces the drag's entry with a lasting one.
  Tracking = thumb_drag;
  h_position_ = horizontal_ ? horizontal_->value() : h_position_;
  v_position_ = vertical_ ? vertical_->value() : v_position_;
  RecordView(host);
  Tracking = false;
}
