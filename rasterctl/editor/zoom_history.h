// The zoom history and scrolling of an editor view: TZoom (one recorded
// view: scale, previous scale, scroll ranges and positions, whether it came
// from a thumb drag), TZoomList (the owning history of at most 256 views,
// oldest first) and T_Scroller, which holds the view's scale, drives the two
// scroll bars of the window and records every view it reaches. IScrollerHost
// is what the scroller asks of its window (the editor).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class QScrollBar;

// The most views the history keeps.
constexpr int32_t kZoomHistorySize = 256;

struct TZoom {
  double Scale = 1;
  double PreviousScale = 1;
  int32_t HRange = 0;
  int32_t VRange = 0;
  int32_t HPosition = 0;
  int32_t VPosition = 0;
  bool Tracking = false;
};

class T_Scroller;

class TZoomList {
 public:
  // Appends the scroller's view; a newest entry made while tracking is
  // replaced, and beyond 256 entries the oldest goes.
  void Push(const T_Scroller& scroller);
  // True when the newest entry shows the scroller's view (scales within
  // 1e-9, equal ranges, positions and tracking flag).
  bool SameAsLast(const T_Scroller& scroller) const;
  TZoom* Last();
  void DeleteAt(int32_t index);
  void DeleteLast();
  void Clear() { items_.clear(); }
  int32_t Count() const { return static_cast<int32_t>(items_.size()); }
  const TZoom& Get(int32_t index) const { return *items_.at(static_cast<size_t>(index)); }

 private:
  std::vector<std::unique_ptr<TZoom>> items_;
};

// What the scroller asks of its window.
class IScrollerHost {
 public:
  virtual ~IScrollerHost() = default;
  virtual void RedrawView() = 0;
  virtual void RefreshOverviewFrame() = 0;
  virtual int32_t ClientWidth() const = 0;
  virtual int32_t ClientHeight() const = 0;
};

// A range is the scroll extent in screen pixels (the zoomed view extent);
// a position runs from 0 to range - view size, as far as the range allows.
class T_Scroller {
 public:
  // Both bars get the increment and follow a dragged thumb at once; ranges
  // and positions start at 0.
  T_Scroller(QScrollBar* horizontal, QScrollBar* vertical, int32_t view_width, int32_t view_height,
             int32_t increment, double scale, double previous_scale);
  ~T_Scroller();
  T_Scroller(const T_Scroller&) = delete;
  T_Scroller& operator=(const T_Scroller&) = delete;

  void SetRanges(int32_t horizontal, int32_t vertical);
  void SetPositions(int32_t horizontal, int32_t vertical);
  void SetViewSize(int32_t width, int32_t height);
  void SetScale(double scale);
  double Scale() const { return scale_; }
  double PreviousScale() const { return previous_scale_; }
  int32_t HPosition() const { return h_position_; }
  int32_t VPosition() const { return v_position_; }
  int32_t HRange() const { return h_range_; }
  int32_t VRange() const { return v_range_; }
  int32_t ViewWidth() const { return view_width_; }
  int32_t ViewHeight() const { return view_height_; }
  bool HorizontalBarNeeded() const { return view_width_ < h_range_; }
  bool VerticalBarNeeded() const { return view_height_ < v_range_; }
  static int32_t ScrollBarHeight();

  // After SetScale: ranges for the raster's size at the new scale, and the
  // positions that bring the raster point under client (x, y) to the middle
  // of the view.
  void ZoomAround(int32_t x, int32_t y, int32_t raster_height, int32_t raster_width);
  // Records the view in the history (when it differs from the newest
  // entry, then the host redraws), refreshes the overview frame and takes
  // the host's client size as the view size. Nothing while not recording.
  void RecordView(IScrollerHost& host);
  // Back to the previous recorded view; false with fewer than 2 entries.
  bool Back(IScrollerHost& host);
  // A scroll message of the window: the bars' new positions, with tracking
  // for a thumb drag; records the view.
  void ScrollMessage(IScrollerHost& host, bool thumb_drag);

  TZoomList& History() { return history_; }
  const TZoomList& History() const { return history_; }
  bool Recording = true;
  bool Tracking = false;

 private:
  // Puts range and position into the bar without its own scrolling.
  void ApplyBars();

  QScrollBar* horizontal_;
  QScrollBar* vertical_;
  double scale_;
  double previous_scale_;
  int32_t view_width_;
  int32_t view_height_;
  int32_t h_range_ = 0, v_range_ = 0;
  int32_t h_position_ = 0, v_position_ = 0;
  bool applying_ = false;
  TZoomList history_;

 public:
  // True while the scroller itself changes the bars (their change signals
  // are then no scroll messages).
  bool Applying() const { return applying_; }
};
