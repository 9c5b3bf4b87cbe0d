// The raster and DXF export of the editor window: the save types of the
// export (TIFF G4, Huffman, PackBits, LZW, uncompressed, BMP, PCX, JPEG,
// image-only PDF) with their format words and compression codes, the two
// filters of the export dialog and the entry a proposed name preselects, the
// purposes of a write (export, "Kopieren nach", the part raster), and the
// georeference moved to an exported area so that its world file describes
// the area. The commands themselves are members of TForm2 (editor_window.h).
#pragma once

#include <QString>
#include <cstdint>
#include <string>

#include "rasterctl/core/geometry.h"

class IProgramWindow;
class TGeoRef;

// Save types of TForm2::SaveRaster.
enum : int32_t {
  kSaveTiffG4 = 0,
  kSaveTiffHuffman = 1,
  kSaveTiffPackBits = 2,
  kSaveTiffLzw = 3,
  kSaveTiffNone = 4,
  kSaveBmp = 5,
  kSavePcx = 6,
  kSaveJpeg = 7,
  kSavePdf = 8,
  kSaveTypeCount = 9,
};

// Purposes of a write.
enum : int32_t { kExportRaster = 0, kExportCopyTo = 1, kExportPartRaster = 2 };

// The format word and compression code of a save type; false for a type
// outside the table.
bool SaveTypeFormat(int32_t type, int32_t& format, int32_t& compression);
// The extension of a save type with its dot (".tif" for the TIFF types).
const char* SaveTypeExtension(int32_t type);

// The export dialog's filter: without G4 and Huffman for a raster of more
// than 1 bit per pixel.
const char* ExportFilter(bool multi_bit);
// The save type of a dialog entry (1-based) of that filter; -1 outside.
int32_t SaveTypeOfEntry(bool multi_bit, int32_t entry);
// The entry (1-based) preselected for the proposed name; the name gets the
// extension ".tif" when its own extension is one the export does not write
// under its name (".gif", ".jpg", ".png", ".pdf").
int32_t PreselectExportEntry(bool multi_bit, std::string& proposed_name);
// The save type the dialog's answer stands for: the preselected entry when
// the chosen name has its extension, else the first entry with the chosen
// name's extension, else the preselected entry.
int32_t SaveTypeForName(bool multi_bit, int32_t preselected_entry, const std::string& file_name);

// The georeference's origin and second reference point, kept while an area
// is exported and put back afterwards.
struct TGeoRefPlacement {
  int32_t OriginX = 0, OriginY = 0, RefX = 0, RefY = 0;
};
TGeoRefPlacement KeepPlacement(const TGeoRef& georef);
void RestorePlacement(TGeoRef& georef, const TGeoRefPlacement& placement);
// Moves the georeference so that the area's top-left pixel becomes the
// first pixel of a raster of the area's size (raster_height: the height of
// the raster the area lies in).
void MoveGeoRefToArea(TGeoRef& georef, const TRect& area, int32_t raster_height);

// The case-insensitive comparison of two file names.
bool SameFileName(const std::string& a, const std::string& b);
// Where a file dialog starts: the name in the folder (the folder alone
// without a name, the name alone without a folder).
QString DialogStartPath(const std::string& folder, const std::string& name);
// The stand-alone main frame the editors report to, or null.
IProgramWindow* EditorMainFrame();
