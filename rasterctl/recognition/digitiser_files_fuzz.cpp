// Fuzz entry of the digitiser's project files beside a raster, as the
// file browser's preview, the digitiser window and the batch's Excel export
// read them: the room table ".fmf", the usage codes "nutzcode.txt" and the
// rooms ".kmd". The input holds all three: two bytes with the length of the
// table, two with the length of the codes (both little-endian), the table,
// the codes, then the rooms. The rooms take their categories and labels
// from the table, the table is built again from the rooms, and the project
// is exported as an Excel table.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/win/common_test_support.h"
#include "platform/win/fuzz_test_support.h"
#include "rasterctl/core/engine_context.h"
#include "rasterctl/core/raster_status.h"
#include "rasterctl/recognition/connected_components.h"
#include "rasterctl/recognition/digitiser_table.h"
#include "rasterctl/vector/georeference.h"
#include "rasterctl/vector/grid_text_table.h"
#include "rasterctl/vector/vector_list.h"
#include "rasterctl/vector/vector_state.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using test_support::FuzzCheck;
  static test_support::CTempFolder folder("digitiser-files-fuzz");
  static TRasterEngine& engine = []() -> TRasterEngine& {
    static TRasterEngine e;
    StartRecognition(e);
    return e;
  }();
  if (!folder.IsValid() || size < 4) return 0;
  engine.SilentMessages = true;
  engine.LibraryFolder = folder.Path() + "/";
  const size_t table_length = std::min<size_t>(data[0] | data[1] << 8, size - 4);
  const size_t codes_length = std::min<size_t>(data[2] | data[3] << 8, size - 4 - table_length);
  const uint8_t* table_bytes = data + 4;
  const uint8_t* codes_bytes = table_bytes + table_length;
  const uint8_t* rooms_bytes = codes_bytes + codes_length;
  const size_t rooms_length = size - 4 - table_length - codes_length;
  const std::string raster = folder.File("plan.tif");
  const std::string codes_file = folder.File("nutzcode.txt");
  if (!test_support::WriteBinaryFile(DigitiserFile(raster, ".fmf"), table_bytes, table_length) ||
      !test_support::WriteBinaryFile(codes_file, codes_bytes, codes_length) ||
      !test_support::WriteBinaryFile(DigitiserFile(raster, ".kmd"), rooms_bytes, rooms_length))
    return 0;
  const uint8_t pick = data[0] ^ data[3];

  // The preview: the rooms coloured by their usage and labelled.
  TVecList rooms(engine);
  if (!rooms.LoadVectorData(rooms_bytes, rooms_length, false, true, 1.0)) rooms.FreeAll();
  TStringGrid table(1, 1), codes(2, 1);
  const bool table_read = LoadGridFromText(DigitiserFile(raster, ".fmf"), table, 0);
  if (!LoadGridFromText(codes_file, codes, 0)) return 0;
  if (table_read) {
    rooms.AssignRoomCategories(table, codes, pick % 4);
    rooms.ApplyAreaTableLabels(table, true, 300);
  }

  // The digitiser's table built from the rooms, the user's columns kept.
  TDigitiserTable area(engine);
  if (table_read) CopyStringGrid(table, area.Grid);
  TGeoRef georef(engine);
  area.Refresh(rooms, georef, 0, 0, 0, true, codes_file);
  FuzzCheck(area.Grid.RowCount() >= 1 && area.Grid.ColCount() >= kAreaColumns);
  for (int32_t c = 0; c < kAreaColumns; ++c) FuzzCheck(area.Grid.Cell(c, 0) == kAreaHeadings[c]);
  FuzzCheck(static_cast<size_t>(area.Codes.RowCount()) == area.LowerNames.size());
  const TStringGrid xls = area.BuildXlsTable(rooms, (pick & 4) != 0, (pick & 8) != 0);
  FuzzCheck(xls.RowCount() >= 1);

  // The batch's export of the project: its files read from the folder.
  const int32_t exported =
      ExportProjectXls(engine, nullptr, georef, raster, folder.File("plan.xls"));
  if (!table_read) FuzzCheck(exported == kRasterIoError);
  VectorState(engine).MaxChainNumber = 0;
  return 0;
}
