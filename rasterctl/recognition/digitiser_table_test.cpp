#include "rasterctl/recognition/digitiser_table.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <random>

#include "platform/win/file_modes_test_support.h"
#include "platform/win/other_user_test_support.h"
#include "platform/win/process.h"
#include "platform/win/tool_test_support.h"
#include "rasterctl/core/corpus_test_support.h"
#include "rasterctl/core/raster_status.h"
#include "rasterctl/core/temp_folder_test_support.h"
#include "rasterctl/raster/in_memory_raster.h"
#include "rasterctl/recognition/connected_components.h"
#include "rasterctl/vector/decimal_numbers.h"
#include "rasterctl/vector/georeference.h"
#include "rasterctl/vector/vector_element.h"
#include "rasterctl/vector/vector_list.h"
#include "rasterctl/vector/vector_state.h"

extern "C" int digitiser_files_fuzz_FuzzOne(const uint8_t* data, size_t size);

namespace digitiser_table_test {

using test_support::RunPeerTool;

class DigitiserTableTest : public TTempFolderTest {
 protected:
  void SetUp() override {
    TTempFolderTest::SetUp();
    StartRecognition(engine_);
    engine_.SilentMessages = true;
  }
  // A rectangular room on layer 4 with its corner at (x, y).
  void Room(TVecList& list, double x, double y, double w, double h, int32_t layer = 4) {
    const int32_t chain = NewChainNumber(VectorState(engine_));
    list.AddRectangleChain(layer, chain, x, y, x + w, y + h, 1);
  }
  std::string Codes() {
    return Write("nutzcode.txt", "Büro\tHNF 2.1\nFlur\tVF 9.1\nLager\tNNF 4.1\r\n");
  }
  TRasterEngine engine_;
};

TEST_F(DigitiserTableTest, UserColumnsStayWithTheirPolygon) {
  TVecList rooms(engine_);
  Room(rooms, 10, 10, 100, 50);
  Room(rooms, 200, 10, 40, 40);
  TGeoRef georef(engine_);
  TDigitiserTable table(engine_);
  table.Refresh(rooms, georef, 0, 0, 0, false, "");
  ASSERT_EQ(table.Grid.RowCount(), 3);
  EXPECT_EQ(table.Grid.Cell(kAreaName, 0), "Bezeichnung");
  EXPECT_EQ(table.Grid.Cell(kAreaValue, 1), "5000,00");
  table.Grid.SetCell(kAreaName, 1, "Büro");
  table.Grid.SetCell(kAreaObject, 1, "17");
  table.Grid.SetCell(kAreaName, 2, "Lager");
  // The second room moves: its start point changes, its texts go.
  rooms.MoveAll(0, 0);
  for (int32_t i = 4; i < rooms.Count(); ++i) rooms.GetVec(i)->Translate(5, 0);
  table.Refresh(rooms, georef, 0, 0, 0, false, "");
  EXPECT_EQ(table.Grid.Cell(kAreaName, 1), "Büro");
  EXPECT_EQ(table.Grid.Cell(kAreaObject, 1), "17");
  EXPECT_EQ(table.Grid.Cell(kAreaName, 2), "");
  EXPECT_EQ(table.RowX(2), 205);
  EXPECT_EQ(table.RowX(0), kNoRowPoint);
  EXPECT_EQ(table.Grid.Cell(kAreaScale, 1), georef.GetUnitScaleText());
}

TEST_F(DigitiserTableTest, UsageNamesMatchWithoutCase) {
  TVecList rooms(engine_);
  Room(rooms, 10, 10, 100, 50);
  Room(rooms, 200, 10, 40, 40);
  TGeoRef georef(engine_);
  TDigitiserTable table(engine_);
  table.Refresh(rooms, georef, 0, 0, 0, false, "");
  table.Grid.SetCell(kAreaName, 1, "BÜRO");
  table.Grid.SetCell(kAreaName, 2, "flur");
  table.Refresh(rooms, georef, 0, 0, 0, true, Codes());
  EXPECT_EQ(table.Grid.Cell(kAreaCode, 1), "HNF 2.1");
  EXPECT_EQ(table.Grid.Cell(kAreaCode, 2), "VF 9.1");
  EXPECT_TRUE(table.FirstAreaSet());
  EXPECT_EQ(table.CodeOfName("Keller"), "");
  // A missing file: no codes.
  table.LoadUsageCodes(Path("fehlt.txt"));
  EXPECT_EQ(table.CodeOfName("Flur"), "");
}

TEST_F(DigitiserTableTest, ExcelTableReadBackByXlrd) {
  TVecList rooms(engine_);
  Room(rooms, 10, 10, 100, 50);
  Room(rooms, 200, 10, 40, 40);
  Room(rooms, 300, 10, 20, 20, 7);  // not a room: left out
  TGeoRef georef(engine_);
  TDigitiserTable table(engine_);
  table.Refresh(rooms, georef, 0, 0, 0, false, "");
  table.Grid.SetCell(kAreaName, 1, "Büro");
  table.Grid.SetCell(kAreaName, 2, "Flur");
  table.Refresh(rooms, georef, 0, 0, 0, true, Codes());
  ASSERT_EQ(table.ExportXls(rooms, Path("r.xls"), 2, true, false), 1);
  const std::string script =
      "import sys, xlrd\n"
      "s = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)\n"
      "for r in range(s.nrows):\n"
      "  print('|'.join(str(s.cell_value(r, c)) for c in range(s.ncols)))\n";
  ASSERT_TRUE(test_support::WriteBinaryFile(Path("read.py"), script.data(), script.size()));
  ASSERT_EQ(RunPeerTool("/usr/bin/python3", {Path("read.py"), Path("r.xls")}, Path("out.txt")), 0)
      << "python3-xlrd: " << Read("out.txt");
  // Code, then an area column per usage group: the office in HNF, the
  // corridor in VF.
  auto line = [](std::vector<std::string> cells) {
    cells.resize(14);
    std::string text;
    for (size_t i = 0; i < cells.size(); ++i) text += (i ? "|" : "") + cells[i];
    return text + "\n";
  };
  EXPECT_EQ(Read("out.txt"),
            line({"Int#", "Bezeichnung", "Nutz.code", "HNF [m2]", "NNF [m2]", "VF [m2]", "FF [m2]",
                  "AGF [m2]", "sonst [m2]", "Obj#", "Bemerkung", "Text1", "Text2", "Text3"}) +
                line({"R001", "Büro", "HNF 2.1", "5000.0"}) +
                line({"R002", "Flur", "VF 9.1", "", "", "1600.0"}));
}

TEST_F(DigitiserTableTest, SavingWhereNoFileCanBeMadeKeepsTheChange) {
  TVecList rooms(engine_);
  Room(rooms, 10, 10, 100, 50);
  TGeoRef georef(engine_);
  TDigitiserTable table(engine_);
  table.Refresh(rooms, georef, 0, 0, 0, false, "");
  table.Changed = true;
  // The raster's folder is a file: nothing can be written beside it.
  const std::string blocked = Write("kein_ordner", "x");
  EXPECT_EQ(table.SaveProject(rooms, blocked + "/plan.tif"), kRasterSaveFailed);
  EXPECT_TRUE(table.Changed);
  EXPECT_EQ(engine_.LastMessageText,
            "Fehler beim Speichern\nEin Teil des Pfades ist kein Ordner: \"" + blocked +
                "/.plan.kmd.neu\"");
  // Beside a raster of a real folder both files are written.
  EXPECT_EQ(table.SaveProject(rooms, Path("plan.tif")), 1);
  EXPECT_FALSE(table.Changed);
  EXPECT_TRUE(std::filesystem::exists(Path("plan.kmd")));
  EXPECT_TRUE(std::filesystem::exists(Path("plan.fmf")));
  EXPECT_EQ(table.SaveQuestion(Path("plan.tif")), "Änderungen in plan.kmd + .fmf speichern?");
}

// A save that fails names its cause: another user's pipe under the name
// of the table in a shared folder, or a full disk; the pair saved before
// stays whole.
TEST_F(DigitiserTableTest, AFailedSaveSaysWhyAndKeepsThePair) {
  TVecList rooms(engine_);
  for (int i = 0; i < 30; ++i) Room(rooms, 10 + 60 * i, 10, 50, 50);
  TGeoRef georef(engine_);
  TDigitiserTable table(engine_);
  table.Refresh(rooms, georef, 0, 0, 0, false, "");
  ASSERT_EQ(table.SaveProject(rooms, Path("plan.tif")), 1);
  {
    const test_support::TFileSizeLimit full_disk(200);
    EXPECT_EQ(table.SaveProject(rooms, Path("plan.tif")), kRasterSaveFailed);
  }
  EXPECT_EQ(engine_.LastMessageText,
            "Fehler beim Speichern\nZu wenig Speicherplatz auf Datenträger ");
  TStringGrid read(1, 1);
  EXPECT_TRUE(LoadProjectTable(Path("plan.fmf"), Path("plan.kmd"), read));
  EXPECT_EQ(read.RowCount(), 31);
  if (!test_support::CanActAsOtherUser()) return;
  const std::string shared = test_support::MakeSharedFolder(dir, "geteilt", 01777);
  // A folder as /tmp, of someone else.
  ASSERT_FALSE(shared.empty());
  ASSERT_EQ(chown(shared.c_str(), test_support::kOtherUser, test_support::kOtherUser), 0);
  ASSERT_TRUE(test_support::RunAsOtherUser(
      [&] { return mkfifo((shared + "/plan.fmf").c_str(), 0666) == 0; }));
  {
    const test_support::TFileModesBind as_a_user;
    EXPECT_EQ(table.SaveProject(rooms, shared + "/plan.tif"), kRasterSaveFailed);
  }
  EXPECT_EQ(engine_.LastMessageText,
            "Fehler beim Speichern\nUnter dem Namen \"" + shared +
                "/plan.fmf\" steht eine benannte Pipe (FIFO) eines anderen "
                "Benutzers, keine Datei.");
  EXPECT_FALSE(std::filesystem::exists(shared + "/plan.kmd"));
}

TEST_F(DigitiserTableTest, ATableIsTakenOnlyWithTheDrawingItWasSavedWith) {
  TVecList rooms(engine_);
  Room(rooms, 10, 10, 100, 50);
  TGeoRef georef(engine_);
  TDigitiserTable table(engine_);
  table.Refresh(rooms, georef, 0, 0, 0, false, "");
  table.Grid.SetCell(kAreaName, 1, "Büro");
  ASSERT_EQ(table.SaveProject(rooms, Path("plan.tif")), 1);
  TStringGrid read(1, 1);
  EXPECT_TRUE(LoadProjectTable(Path("plan.fmf"), Path("plan.kmd"), read));
  EXPECT_EQ(read.ColCount(), kAreaColumns);  // without the stamp
  EXPECT_EQ(read.Cell(kAreaName, 1), "Büro");
  EXPECT_EQ(read.RowCount(), 2);

  // What a save cut off after its first file leaves: a new drawing beside
  // the table of the old one. The table is not taken with it, and the
  // Excel table of the project has no row of the old state's names.
  Room(rooms, 200, 10, 40, 40);
  ASSERT_TRUE(rooms.SaveVectorFile(Path("plan.kmd")));
  EXPECT_FALSE(LoadProjectTable(Path("plan.fmf"), Path("plan.kmd"), read));
  EXPECT_EQ(read.RowCount(), 1);
  EXPECT_EQ(read.Cell(kAreaName, 0), "Bezeichnung");
  TVecList none(engine_);
  ASSERT_EQ(ExportProjectXls(engine_, &none, georef, Path("plan.tif"), Path("plan.xls")), 1);
  // xlrd (python3-xlrd) reads the names of the table's rows.
  DWORD code = 1;
  ASSERT_TRUE(RunProgramAndWait({"/usr/bin/python3", "-c",
                                 "import sys, xlrd\n"
                                 "s = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)\n"
                                 "open(sys.argv[2], 'w').write(repr([s.cell_value(r, 1) for r in "
                                 "range(1, s.nrows)]) + '\\n')",
                                 Path("plan.xls"), Path("xlrd.txt")},
                                {}, &code));
  ASSERT_EQ(code, 0u) << "python3-xlrd";
  EXPECT_EQ(Read("xlrd.txt"), "['', '']\n");

  // Saved again, the pair is one state once more; a table of an earlier
  // version (no stamp) is taken as it is.
  ASSERT_EQ(table.SaveProject(rooms, Path("plan.tif")), 1);
  EXPECT_TRUE(LoadProjectTable(Path("plan.fmf"), Path("plan.kmd"), read));
  Write("alt.fmf", "Int#\tBezeichnung\r\n1\tFlur\r\n");
  EXPECT_TRUE(LoadProjectTable(Path("alt.fmf"), Path("plan.kmd"), read));
  EXPECT_EQ(read.Cell(kAreaName, 1), "Flur");
}

// A save killed at any moment leaves a drawing whose table is read with
// it: the pair of the last save that got as far as its drawing.
TEST_F(DigitiserTableTest, AKilledSaveNeverLeavesAPairTakenAsOne) {
  // Two states of a project: one room named "A", and two others named "B".
  TGeoRef georef(engine_);
  TVecList one(engine_), two(engine_);
  Room(one, 10, 10, 100, 50);
  Room(two, 300, 10, 40, 40);
  Room(two, 400, 10, 40, 40);
  TDigitiserTable a(engine_), b(engine_);
  a.Refresh(one, georef, 0, 0, 0, false, "");
  b.Refresh(two, georef, 0, 0, 0, false, "");
  for (int32_t r = 1; r < a.Grid.RowCount(); ++r) a.Grid.SetCell(kAreaName, r, "A");
  for (int32_t r = 1; r < b.Grid.RowCount(); ++r) b.Grid.SetCell(kAreaName, r, "B");
  const std::string plan = Path("plan.tif");
  int taken = 0;
  std::mt19937 random(84);
  for (int round = 0; round < 40; ++round) {
    ASSERT_EQ(a.SaveProject(one, plan), 1);
    int saved[2];
    ASSERT_EQ(pipe(saved), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(saved[0]);
      for (;;) {
        b.SaveProject(two, plan);
        if (write(saved[1], "b", 1) != 1) _exit(2);
        a.SaveProject(one, plan);
        if (write(saved[1], "a", 1) != 1) _exit(2);
      }
    }
    close(saved[1]);
    // Killed after a few saves, wherever the next one stands.
    char c = 0;
    for (int k = 0; k <= round % 4; ++k) ASSERT_EQ(read(saved[0], &c, 1), 1);
    for (uint32_t spin = random() % 2000000; spin > 0; --spin) asm volatile("" ::: "memory");
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    close(saved[0]);
    TVecList drawing(engine_);
    ASSERT_TRUE(drawing.LoadVectorFile(Path("plan.kmd"), false, true, 1.0)) << round;
    // Whole or cut off, the drawing comes with its table.
    TStringGrid table(1, 1);
    ASSERT_TRUE(LoadProjectTable(Path("plan.fmf"), Path("plan.kmd"), table)) << round;
    ++taken;
    // A table taken is the drawing's: a row at each room, of its name.
    const char* name = drawing.Count() == one.Count() ? "A" : "B";
    EXPECT_EQ(table.RowCount() - 1, drawing.Count() == one.Count() ? 1 : 2) << round;
    for (int32_t r = 1; r < table.RowCount(); ++r) {
      EXPECT_EQ(table.Cell(kAreaName, r), name) << round;
      int32_t x = 0, y = 0;
      EXPECT_TRUE(ParseInt32(table.Cell(kAreaX, r), x) && ParseInt32(table.Cell(kAreaY, r), y));
      EXPECT_GE(drawing.ChainStartAt(x, y), 0) << round;
    }
  }
  EXPECT_EQ(taken, 40);
}

TEST_F(DigitiserTableTest, ScaleCellSetsUnitScaleAndOffsets) {
  TStringGrid grid(kAreaColumns, 3);
  grid.SetCell(kAreaScale, 1, "[cm] - 1:50(12,-7)");
  // Units need a raster with a resolution.
  auto raster = TCRaster::CreateBlank(engine_, 100, 100, 1, 300, 255);
  TGeoRef georef(engine_);
  georef.AttachRaster(raster.get());
  int32_t x = 1, y = 1;
  ASSERT_TRUE(ParseScaleCell(grid, georef, x, y));
  EXPECT_EQ(georef.Unit, 1u);
  EXPECT_DOUBLE_EQ(georef.ScaleY, 50);
  EXPECT_EQ(x, 12);
  EXPECT_EQ(y, -7);
  grid.SetCell(kAreaScale, 1, "");
  grid.SetCell(kAreaScale, 2, "[m]eter - 1:100(a,2)");
  ASSERT_TRUE(ParseScaleCell(grid, georef, x, y));
  EXPECT_EQ(georef.Unit, 2u);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
  grid.SetCell(kAreaScale, 2, "nichts");
  EXPECT_FALSE(ParseScaleCell(grid, georef, x, y));
}

// The corpus of the fuzz entry (projects as the digitiser saves them, with
// their usage codes) through the entry, which also exports each.
TEST(DigitiserFilesCorpus, RunsThroughTheFuzzEntry) {
  raster_test::RunCorpus(raster_test::CorpusFolder("digitiser_files", __FILE__),
                         digitiser_files_fuzz_FuzzOne);
}

}  // namespace digitiser_table_test
