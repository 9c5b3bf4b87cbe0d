// The one table of what the editor's commands and the batch runner's steps
// do: one row per menu command or batch step, naming the menu item (its
// object name in the editor's menus, editor_menus.h), the step (its name
// in the batch dialog's function list) and the operation both run on the
// editor. An operation that waits for a later part of the system (the
// vectorisers and the automatic calibration of recognition, its options
// and digitiser windows) says what it waits for; until that comes it
// answers kRasterNotAvailable with the engine's text, and its row gets
// its operation filled in then. The menus take their handlers from here,
// and so does the batch runner.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

class TForm2;

using TEditorRun = std::function<void(TForm2& editor)>;

struct TEditorCommand {
  const char* Item;  // the menu item's object name; null: a batch step only
  const char* Step;  // the batch step's name; null: a menu command only
  // What the command does to the editor; empty for a step that only
  // chooses an output of the run (the step's status is 1).
  TEditorRun Run;
  // Null when the operation is built; else what it waits for.
  const char* WaitsFor;
};

// The rows, menu commands in menu order, then the steps of their own.
const std::vector<TEditorCommand>& EditorCommands();
// The row of a menu item or of a step; null when there is none.
const TEditorCommand* EditorCommandOfItem(std::string_view item);
const TEditorCommand* EditorCommandOfStep(std::string_view step);
// Runs the row as a batch step on the editor: the editor's last status
// after the operation (a step takes the status of the command it runs).
int32_t RunEditorCommandAsStep(const TEditorCommand& command, TForm2& editor);
