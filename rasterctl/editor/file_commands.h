// The main frame's DXF import, which builds a new editor window from a DXF
// file (ImportDxfIntoNewEditor). The editor's own file commands are its
// "&Datei" menu (editor_menus.h).
#pragma once

#include <cstdint>
#include <string>

class TForm1;

// A new editor window with a blank raster (400 x 400 pixels, 1 bit,
// 200 dpi) that imports the DXF file; the window is closed again when the
// file cannot be read. The import's status.
int32_t ImportDxfIntoNewEditor(TForm1& frame, const std::string& dxf_file);
// "DXF Import...": the chosen DXF files, each in a new editor window.
void ImportDxf1Click(TForm1& frame);
