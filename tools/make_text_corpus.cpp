// Writes the seeds of the fuzz corpora of the text files the raster
// program and Mero read from outside, each made by the program's own
// writer: the edit lock's line, the index definition, reference tables
// (as learning appends to them), the index files of an indexing run, batch
// files and digitiser tables, the digitiser's project beside a raster (its
// table, usage codes and rooms) and the layer file. A developer tool,
// built with the tree (target make_text_corpus); run it by hand after a
// change of a fuzz entry's input form:
//
//   build/release/tools/make_text_corpus [source folder]
//
// The source folder is the tree's root (default: the one it was built
// from). Seeds are written over files of the same name; files of other
// names (inputs that fuzzing found, and those other programs wrote) stay.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/win/codepage.h"
#include "platform/win/common_test_support.h"
#include "platform/win/edit_lock.h"
#include "platform/win/safe_file.h"
#include "rasterctl/core/engine_context.h"
#include "rasterctl/recognition/connected_components.h"
#include "rasterctl/recognition/digitiser_table.h"
#include "rasterctl/standalone/batch_dialog.h"
#include "rasterctl/standalone/index_files.h"
#include "rasterctl/standalone/reference_tables.h"
#include "rasterctl/vector/georeference.h"
#include "rasterctl/vector/grid_text_table.h"
#include "rasterctl/vector/vector_list.h"
#include "rasterctl/vector/vector_state.h"

namespace fs = std::filesystem;

namespace {

bool g_ok = true;

void Seed(const fs::path& folder, const std::string& name, const std::string& bytes) {
  fs::create_directories(folder);
  if (!WriteFileAtomically((folder / name).string(), bytes)) {
    std::fprintf(stderr, "cannot write %s\n", (folder / name).c_str());
    g_ok = false;
  }
}

std::string ReadBack(const std::string& file) {
  std::string bytes;
  if (!ReadWholeFile(file, bytes)) g_ok = false;
  return bytes;
}

TStringGrid Rows(const std::vector<std::vector<std::string>>& rows) {
  size_t columns = 1;
  for (const auto& row : rows) columns = std::max(columns, row.size());
  TStringGrid grid(static_cast<int32_t>(columns), static_cast<int32_t>(rows.size()));
  for (size_t r = 0; r < rows.size(); ++r)
    for (size_t c = 0; c < rows[r].size(); ++c)
      grid.SetCell(static_cast<int32_t>(c), static_cast<int32_t>(r), rows[r][c]);
  return grid;
}

// The table as the table editor saves it (Windows-1252).
std::string TableText(const std::vector<std::vector<std::string>>& rows, char separator = '\t') {
  return Utf8ToCp1252(GridText(Rows(rows), separator, 0));
}

void WriteEditLock(const fs::path& folder) {
  Seed(folder, "this_process", CEditLock::FormatLine(CEditLock::ThisProcess()));
  CEditLockOwner owner;
  owner.user = "Müller, Anna";
  owner.host = "büro\r\nrechner";
  owner.pid = 4711;
  owner.since = 1797498000;
  Seed(folder, "cleaned_names", CEditLock::FormatLine(owner));
}

void WriteIndexDefinition(const fs::path& folder) {
  Seed(folder, "version_2",
       TableText({{"Dateiname", "Name", "Datum", "Betrag", "Status", "Ort"},
                  {"filename must", "Char L40 ref101\"ref1.txt\" priv PLVDIN1 fillcombo",
                   "Date incr", "Real L12", "state hide",
                   "combo1\"[]\" priv PLV1\"^\" ocrminx10 ocrmaxx200 ocrletter\"0123\""},
                  {"", "Müller", "01.02.2026", "12,50", "1", "Köln [K]"},
                  {"", "meier", "", "", "2", "Bonn [BN]"},
                  {"", "Müller", "", "", "", "köln [K]"}}));
  Seed(folder, "semicolons",
       TableText({{"Akte", "Seiten", "Format"},
                  {"filenamepdf", "pages Integer", "format size dpi memo"},
                  {"A1", "3", "A4"}},
                 ';'));
  Seed(folder, "programs",
       TableText(
           {{"Nummer", "Auswahl"},
            {"priv PLV2\"antwort.txt\" combo2\", \"", "priv PLV3\"waehle.sh\" fromfile\"x.txt\""},
            {"1", "a"}}));
}

void WriteReferenceTables(const fs::path& folder) {
  const std::string scratch = (fs::temp_directory_path() / "make-text-corpus-ref.txt").string();
  std::error_code ec;
  // A table whose head the table editor wrote, its rows learnt.
  WriteFileAtomically(scratch, TableText({{"Name", "Ort", "Gruppe"}}));
  TIndexRef ref;
  ref.FileName = scratch;
  ref.Load();
  ref.LearnRow({"Müller", "Köln", "[A] Gruppe 1"});
  ref.LearnRow({"Meier", "Bonn", "[B] Gruppe 1"});
  ref.LearnRow({"Schmidt", "Köln", "Gruppe 2"});
  Seed(folder, "learnt_rows", ReadBack(scratch));
  // A table of groups (value, group) with ";" as its separator.
  WriteFileAtomically(scratch, TableText({{"Wert", "Gruppe"}}, ';'));
  ref.Load();
  ref.LearnRow({"Rot [r]", "Farben"});
  ref.LearnRow({"Grün [g]", "Farben"});
  ref.LearnRow({"Kreis", "Formen"});
  Seed(folder, "groups", ReadBack(scratch));
  fs::remove(scratch, ec);
}

void WriteIndexFiles(const fs::path& folder) {
  const std::string scratch = (fs::temp_directory_path() / "make-text-corpus-index.txt").string();
  WriteIndexLines(scratch, {IndexRecordLine({"a.tif", "Müller", "01.02.2026", "12,50"}),
                            IndexRecordLine({"b.tif", "Meier\r\nzwei Zeilen", "", "1"}),
                            IndexRecordLine({"/ablage/c.TIF", "Schmidt", "03.02.2026", "2"})});
  Seed(folder, "run_of_three", ReadBack(scratch));
  std::error_code ec;
  fs::remove(scratch, ec);
}

void WriteBatchFiles(const fs::path& folder) {
  const std::string scratch = (fs::temp_directory_path() / "make-text-corpus-batch.txt").string();
  WriteBatchFile(scratch, {"Löschen", "Färben weiß", "Invertieren", "Drucken"});
  Seed(folder, "functions", ReadBack(scratch));
  std::error_code ec;
  fs::remove(scratch, ec);
}

// The project of a plan with two rooms, as the digitiser saves it: the
// corpus input of the project files, and the table alone for the merge.
void WriteDigitiserProject(const fs::path& project_folder, const fs::path& batch_folder) {
  TRasterEngine engine;
  StartRecognition(engine);
  engine.SilentMessages = true;
  TVecList rooms(engine);
  rooms.AddRectangleChain(4, NewChainNumber(VectorState(engine)), 10, 10, 110, 60, 1);
  rooms.AddRectangleChain(4, NewChainNumber(VectorState(engine)), 200, 10, 240, 50, 1);
  rooms.AddRectangleChain(5, NewChainNumber(VectorState(engine)), 0, 0, 300, 100, 1);
  const std::string codes_text =
      Utf8ToCp1252("Büro\tHNF 2.1\r\nFlur\tVF 9.1\r\nLager\tNNF 4.1\r\n");
  const fs::path scratch = fs::temp_directory_path() / "make-text-corpus-plan";
  fs::create_directories(scratch);
  const std::string codes_file = (scratch / "nutzcode.txt").string();
  WriteFileAtomically(codes_file, codes_text);
  TGeoRef georef(engine);
  TDigitiserTable table(engine);
  table.Refresh(rooms, georef, 0, 0, 0, false, "");
  table.Grid.SetCell(kAreaName, 1, "Büro");
  table.Grid.SetCell(kAreaName, 2, "flur");
  table.Grid.SetCell(kAreaRemark, 1, "Fenster [2]");
  table.Refresh(rooms, georef, 0, 0, 0, true, codes_file);
  const std::string raster = (scratch / "plan.tif").string();
  if (table.SaveProject(rooms, raster) != 1) g_ok = false;
  const std::string fmf = ReadBack(DigitiserFile(raster, ".fmf"));
  const std::string kmd = ReadBack(DigitiserFile(raster, ".kmd"));
  auto two = [](size_t n) {
    return std::string{static_cast<char>(n & 0xFF), static_cast<char>(n >> 8 & 0xFF)};
  };
  Seed(project_folder, "two_rooms",
       two(fmf.size()) + two(codes_text.size()) + fmf + codes_text + kmd);
  Seed(project_folder, "rooms_without_table", two(0) + two(codes_text.size()) + codes_text + kmd);
  Seed(batch_folder, "digitiser_table", fmf);
  std::error_code ec;
  fs::remove_all(scratch, ec);
}

void WriteLayers(const fs::path& folder) {
  Seed(folder, "layers",
       TableText({{"7", "7", "0", "0", "0"},
                  {"3", "1", "Wände", "Wand", "WALLS"},
                  {"4", "", "Türen", "", "DOORS"},
                  {"x", "-2", "", "Räume", ""}}));
}

}  // namespace

int main(int argc, char** argv) {
#ifdef MERO_SOURCE_FOLDER
  fs::path root = MERO_SOURCE_FOLDER;
#else
  fs::path root = ".";
#endif
  if (argc > 1) root = argv[1];
  if (!fs::is_directory(root / "rasterctl")) {
    std::fprintf(stderr, "usage: %s [source folder]  (%s has no rasterctl folder)\n", argv[0],
                 root.c_str());
    return 2;
  }
  WriteEditLock(root / "platform/win/corpus/edit_lock");
  const fs::path standalone = root / "rasterctl/standalone/corpus";
  WriteIndexDefinition(standalone / "index_definition");
  WriteReferenceTables(standalone / "reference_tables");
  WriteIndexFiles(standalone / "index_files");
  WriteBatchFiles(standalone / "batch_files");
  WriteDigitiserProject(root / "rasterctl/recognition/corpus/digitiser_files",
                        standalone / "batch_files");
  WriteLayers(root / "rasterctl/vector/corpus/layers");
  return g_ok ? 0 : 1;
}
