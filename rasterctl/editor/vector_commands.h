// What the editor's vector, recognition and drawing commands share beyond
// the editor window (their bodies are TForm2's members in
// vector_commands.cpp): the cursor of the current drawing tool, the
// construction-points switch, the text mode window of the editor, the
// operation area of a command and the finishing step that reports a
// command's status.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "rasterctl/core/geometry.h"

class TForm2;
class TH_TextMode;

// The texts of the bilevel-only refusal (with status kRasterInternalError).

// The cursor number of the current tool: pen black 4, pen white 5, other
// pen colours 2; eraser of width 8, 16, 32: 6, 7, 8, other widths 2;
// marker 2.
int32_t GetToolCursor();

// "&Konstruktionspunkte": the end points of drawn shapes are drawn.
bool& ConstructionPoints();

// The drawing tool palette (made on first use).
class TToolBox;
TToolBox& ToolBoxWindow();

// The text mode window (made on first use).
TH_TextMode& TextModeWindow();
// Whether the text mode window exists and is shown.
bool TextModeWindowShown();

// The area a command works on: the marking clamped to the raster, or none
// (the whole raster).
std::optional<TRect> CommandArea(const TForm2& editor);

// Ends a command: a status of 0 or below in LastStatus is reported with
// the engine's text; the view is rebuilt (with a size change the raster's
// display data as well).
void FinishEditorCommand(TForm2& editor, bool size_changed);
