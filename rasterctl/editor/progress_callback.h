// The progress protocol of every long raster operation: the module-wide
// progress state (title, Esc abort allowed, percentage shown, parts),
// ProgressCallback with its companions, the display it reports to
// (IProgressDisplay, the main frame window's status bar and the current
// editor's bar, or whatever a test puts there) and TProgressTask, which
// ends a started task on every way out.
#pragma once

#include <cstdint>
#include <string>

#include "rasterctl/core/raster_progress.h"

// Where a progress task shows itself. The main frame window (TForm1) is the
// display of the library; without one nothing is shown and nothing aborts.
class IProgressDisplay {
 public:
  virtual ~IProgressDisplay() = default;
  // Phase 0: the bar at 0 over the position panel, the editor's own bar at
  // 2, the status caption, the main window and file browser disabled, the
  // abort watch armed (escape allowed or not).
  virtual void BeginProgress(const std::string& Caption, bool ShowPercent, bool EscapeAllowed) = 0;
  // A whole-percent step: both bars and, when shown, the percentage text.
  virtual void StepProgress(int32_t Percent, bool ShowPercent) = 0;
  // Phase 2: bars hidden, captions cleared, the position text back, the
  // abort watch closed, main window and file browser enabled.
  virtual void EndProgress() = 0;
  // The caption of the status bar (SetProgressTitle shows the title there).
  virtual void SetStatusCaption(const std::string& Caption) = 0;
  // Whether the user asked to stop (Esc while a task runs).
  virtual bool AbortRequested() = 0;
  // Lets pending window messages run.
  virtual void ProcessMessages() = 0;
};

// The display of the library (not owned; null: none).
void SetProgressDisplay(IProgressDisplay* Display);
IProgressDisplay* GetProgressDisplay();

// The progress state of the library.
struct TProgressState {
  std::string Title;
  bool EscapeAllowed = true;
  bool ShowPercent = false;
  int32_t Base = 0;
  int32_t Span = 100;
  int32_t PartCount = 1;
  int32_t CurrentPart = 0;
};
TProgressState& ProgressState();

// Resets the parts, stores title and escape flag, clears show-percent and
// shows "  " + title in the status bar.
void SetProgressTitle(const std::string& Title, bool EscapeAllowed);
// Stores the title only.
void SetProgressText(const std::string& Title);
void EnableProgressPercent();
void ResetProgressParts();
// Count parts of 100 div Count percent each (Count below 1 counts as 1).
void SetProgressParts(int32_t Count);
void NextProgressPart();
void SetProgressRange(int32_t Base, int32_t Span);

// Phase 0 start, 1 step (Value of Maximum), 2 end; true when the running
// task is to stop (only from a step, only when escape is allowed).
bool ProgressCallback(int32_t Value, int32_t Maximum, int32_t Phase);
// ProgressCallback as the engine's progress routine.
TRasterProgress ProgressRoutine();

// One progress task: phase 0 when made, phase 2 when it goes (or at End),
// so that no way out of an operation, an exception included, leaves the
// main window disabled.
// ProgressCallback as the progress routine of one operation that starts and
// ends its task itself: when the guard goes, a task the routine started and
// did not end is ended, so that an operation failing between its phase 0
// and its phase 2 (an exception included) does not leave the main window
// disabled.
class TProgressGuard {
 public:
  TProgressGuard() = default;
  ~TProgressGuard();
  TProgressGuard(const TProgressGuard&) = delete;
  TProgressGuard& operator=(const TProgressGuard&) = delete;
  // Valid while the guard lives.
  TRasterProgress Routine();

 private:
  bool open_ = false;
};

class TProgressTask {
 public:
  TProgressTask();
  ~TProgressTask();
  TProgressTask(const TProgressTask&) = delete;
  TProgressTask& operator=(const TProgressTask&) = delete;
  // Phase 1; true when the task is to stop.
  bool Step(int32_t Value, int32_t Maximum) const;
  void End();

 private:
  bool ended_ = false;
};
