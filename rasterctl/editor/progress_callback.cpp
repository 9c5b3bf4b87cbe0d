/*
 * Turns the step counts of a running raster operation into whole-percent moves of the installed
 * display and tells the operation whether to stop. Callers set the title first, because that
 * resets the parts and the percentage flag, and then report start, steps and end through
 * ProgressCallback, directly or by way of TProgressTask or TProgressGuard. Title, flags and parts
 * live in the engine's TProgressState, while the display pointer is a static here that is not
 * owned. Without a display a step shows nothing and returns false.
 */
#include "rasterctl/editor/progress_callback.h"

#include <algorithm>

#include "rasterctl/core/engine_context.h"

namespace {

IProgressDisplay*& InstalledDisplay() {
  static IProgressDisplay* display = nullptr;
  return display;
}

// The 64-bit value keeps the product from overflowing. With Base 33 and Span 33, step 50 of 99
// gives 50 * 33 / 99 + 33 = 49.
int32_t PercentOf(int64_t value, int64_t maximum, const TProgressState& s) {
  return static_cast<int32_t>(value * s.Span / maximum + s.Base);
}

}  // namespace

void SetProgressDisplay(IProgressDisplay* display) {
  InstalledDisplay() = display;
}

IProgressDisplay* GetProgressDisplay() {
  return InstalledDisplay();
}

TProgressState& ProgressState() {
  return RasterEngine().State<TProgressState>();
}

void SetProgressTitle(const std::string& title, bool escapeAllowed) {
  ResetProgressParts();
  TProgressState& s = ProgressState();
  s.Title = title;
  s.EscapeAllowed = escapeAllowed;
  s.ShowPercent = false;
  if (InstalledDisplay()) InstalledDisplay()->SetStatusCaption("  " + title);
}

void SetProgressText(const std::string& title) {
  ProgressState().Title = title;
}

void EnableProgressPercent() {
  ProgressState().ShowPercent = true;
}

void ResetProgressParts() {
  TProgressState& s = ProgressState();
  s.PartCount = 1;
  s.CurrentPart = 0;
  s.Base = 0;
  s.Span = 100;
}

void SetProgressParts(int32_t count) {
  TProgressState& s = ProgressState();
  s.PartCount = std::max(1, count);
  s.CurrentPart = 0;
  s.Base = 0;
  s.Span = 100 / s.PartCount;
}

// SetProgressParts has already set up part 0, so this is called between parts and not before the
// first. The second of 3 parts gets Base 33 and Span 33.
void NextProgressPart() {
  TProgressState& s = ProgressState();
  ++s.CurrentPart;
  s.Base = s.CurrentPart * 100 / s.PartCount;
  s.Span = 100 / s.PartCount;
}

void SetProgressRange(int32_t base, int32_t span) {
  TProgressState& s = ProgressState();
  s.Base = base;
  s.Span = span;
}

bool ProgressCallback(int32_t value, int32_t maximum, int32_t phase) {
  TProgressState& s = ProgressState();
  IProgressDisplay* display = InstalledDisplay();
  switch (phase) {
    case 0:
      if (display) {
        display->BeginProgress("  " + s.Title, s.ShowPercent, s.EscapeAllowed);
        display->ProcessMessages();
      }
      return false;
    case 1: {
      // Read before the messages are pumped below, so an Esc that arrives there is returned by the
      // next step.
      const bool abort = s.EscapeAllowed && display && display->AbortRequested();
      if (maximum > 0) {
        // The comparison is with value - 1, not with the last percentage shown, so the bar moves
        // once per percent for a caller that counts in ones: of 1000, step 9 gives 0 and step 10
        // gives 1.
        const int32_t previous = PercentOf(int64_t{value} - 1, maximum, s);
        const int32_t current = PercentOf(value, maximum, s);
        if (current > previous && display) {
          display->StepProgress(std::min(current, 100), s.ShowPercent);
          display->ProcessMessages();
        }
      }
      return abort;
    }
    case 2:
      if (display) display->EndProgress();
      s.EscapeAllowed = true;
      ResetProgressParts();
      return false;
    default:
      return false;
  }
}

TRasterProgress ProgressRoutine() {
  return [](int32_t value, int32_t maximum, int32_t phase) {
    return ProgressCallback(value, maximum, phase);
  };
}

TProgressTask::TProgressTask() {
  ProgressCallback(0, 0, 0);
}

TProgressTask::~TProgressTask() {
  End();
}

bool TProgressTask::Step(int32_t value, int32_t maximum) const {
  return ProgressCallback(value, maximum, 1);
}

void TProgressTask::End() {
  if (ended_) return;
  ended_ = true;
  ProgressCallback(0, 0, 2);
}

TProgressGuard::~TProgressGuard() {
  if (open_) ProgressCallback(0, 0, 2);
}

TRasterProgress TProgressGuard::Routine() {
  return [this](int32_t value, int32_t maximum, int32_t phase) {
    if (phase == 0) open_ = true;
    if (phase == 2) open_ = false;
    return ProgressCallback(value, maximum, phase);
  };
}
