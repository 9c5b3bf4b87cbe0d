// The editor window's PDF rendering, vector file dialogs and DXF import
// (members of TForm2, editor_window.h): the editor's raster with its vectors
// painted band by band straight into a colour raster that is written as an
// image-only PDF, the open and save dialogs of the vector file, and an
// editor's raster and vectors built from a DXF file. Also the scale of the
// rendering (PdfRenderScale) and the free name of a new file
// (FreeFileName); the digitiser's options these read are in
// digitiser_file_options.h.
#pragma once

#include <cstdint>
#include <string>

#include "rasterctl/editor/digitiser_file_options.h"

// The first scale of the rendering: the PDF resolution over the larger of
// the raster's and the PDF resolution (never above 1).
double PdfRenderScale(int32_t raster_dpi, int32_t pdf_dpi);
// The rows of one band of the rendering.
constexpr int32_t kPdfBandRows = 64;

// The name itself when no file of that name exists; else the name with
// "_1", "_2", ... before its extension, the first that is free.
std::string FreeFileName(const std::string& name);
