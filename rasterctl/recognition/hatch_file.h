// The hatch-line file of the hatched text mode ("QK" + counter + ".STM"):
// the horizontal lines that text recognition writes for the characters it
// erases, in the form of a vector file (the header "KMD" and a zero byte,
// then element records of kind 10 and colour 1), which the vectorise run
// then takes into its result.
//
// One file belongs to one vectorise run: BeginHatchRun forgets whatever an
// earlier run left, the first line written creates a fresh file in the
// private temporary folder (truncated, so nothing of an older file with the
// name stays in it), TakeHatchLines loads it and removes it, and EndHatchRun
// removes it in every other way out of the run. So the lines of a run that
// stopped half-way never reach the drawing of a later one.
#pragma once

#include <cstdint>
#include <string>

class TRasterEngine;
class TTop;
class TVecList;

struct THatchFileState {
  // Raised for every file taken, so that each run's file has a name of
  // its own.
  int32_t Counter = 0;
  std::string FileName;  // the file of the running run (empty: none yet)
  int Fd = -1;
  bool Failed = false;  // a write failed: the run's lines are dropped
  int64_t Lines = 0;
};

THatchFileState& HatchFileState(TRasterEngine& Engine);

// A run begins: a file still open from an earlier run is closed and
// removed.
void BeginHatchRun(TRasterEngine& Engine);
// One horizontal line from (X1, Y) to (X2, Y); creates the run's file on
// the first line. False when the file cannot be written.
bool WriteHatchLine(TRasterEngine& Engine, double X1, double Y, double X2);
// Any line from (X1, Y1) to (X2, Y2), as WriteHatchLine.
bool WriteHatchSegment(TRasterEngine& Engine, double X1, double Y1, double X2, double Y2);
// The hatch lines of an erased character: every run (x1..x2, y) with
// y mod Density = 0 (Density 2 when it is 0 or less) as a line from x1 to
// x2, x2 raised by one when x1 = x2. With TurnedPageHeight above 0 the
// character was read on the copy of a page of that height turned right
// (page (x, y) at (height - 1 - y, x)): its lines are turned back into the
// page's frame, (x, y) of the copy at (y, height - 1 - x) of the page, so
// that they lie on the character's pixels in the drawing.
bool WriteHatchLines(TRasterEngine& Engine, const TTop& Character, int32_t Density,
                     int32_t TurnedPageHeight);
// Whether the running run has written a file.
bool HatchLinesWritten(TRasterEngine& Engine);
// Appends the run's lines to the list and removes the file; false when
// there was none (or it could not be read: its lines are lost, the file
// removed all the same).
bool TakeHatchLines(TRasterEngine& Engine, TVecList& Target);
// The run ends: a file not taken is closed and removed.
void EndHatchRun(TRasterEngine& Engine);
