// The editor as the calibration, units and measuring windows see it
// (IDialogEditor, rasterctl/vector_dialogs/dialog_editor.h): each editor
// window has one face, made on first use and gone with the window. Its
// point input is the editor's own (the clicks the editor takes are the
// points the measuring window measures), its calibration steps are the
// editor's part-raster operations, and the current editor's face is what
// the units dialog and the calibration window look up.
#pragma once

#include "rasterctl/vector_dialogs/dialog_editor.h"

class TForm2;

// The editor's face (null for no editor).
IDialogEditor* DialogFaceOf(TForm2* editor);
// The face of the current editor, as the windows look it up.
TEditorLookup CurrentDialogFace();
