// What the digitiser's options give the editor's file commands: the PDF
// rendering's resolution and pen width, and whether imported DXF vectors go
// to a DXF export.
#pragma once

#include <cstdint>

// What the digitiser's options give the file commands.
struct TDigitizerFileOptions {
  int32_t PdfResolution = 150;   // dpi of the rendered PDF
  int32_t PdfPenWidth = 1;       // pixels
  bool ImportedVectors = false;  // "Importierte Vektoren": imported DXF vectors go to a DXF export
};
TDigitizerFileOptions& DigitizerFileOptions();
