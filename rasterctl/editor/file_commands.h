// The file commands of the editor window as the stand-alone main frame's
// "&Datei" menu offers them for the current editor (AddEditorFileCommands):
// "&Export Raster...", "Vektoren laden...", "Vektoren speichern...",
// "Export D&XF...", "&Drucken..." and the main frame's DXF import, which
// builds a new editor window from a DXF file (ImportDxfIntoNewEditor).
#pragma once

#include <cstdint>
#include <string>

class QMenu;
class TForm1;
class TForm2;

// Adds the editor's file commands to the menu; each acts on the current
// editor and does nothing without one.
void AddEditorFileCommands(TForm1& frame, QMenu& menu);
// A new editor window with a blank raster (400 x 400 pixels, 1 bit,
// 200 dpi) that imports the DXF file; the window is closed again when the
// file cannot be read. The import's status.
int32_t ImportDxfIntoNewEditor(TForm1& frame, const std::string& dxf_file);
// "DXF Import...": the chosen DXF files, each in a new editor window.
void ImportDxf1Click(TForm1& frame);
