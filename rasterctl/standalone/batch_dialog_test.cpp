// The batch dialog: the function table and its sorted slots, the stored
// definition, the source list by the filter with and without subfolders,
// the destination names (prefix, suffix, the appended "0"), the batch
// files, the queries of the runner, the parameter dialogs, and the merge
// of digitiser tables into a real Excel table (read back by xlrd).
#include "rasterctl/standalone/batch_dialog.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTest>
#include <filesystem>
#include <memory>

#include "platform/ui/prompt.h"
#include "platform/ui/ui_test_support.h"
#include "platform/win/codepage.h"
#include "platform/win/common_test_support.h"
#include "platform/win/tool_test_support.h"
#include "rasterctl/core/corpus_test_support.h"
#include "rasterctl/core/raster_settings.h"
#include "rasterctl/core/raster_status.h"
#include "rasterctl/standalone/standalone_test_support.h"
#include "rasterctl/vector/grid_text_table.h"

// Runs the dialog without a user: texts, ticks and list rows are set on a real modeless dialog,
// and its lists, files and stored settings are compared with worked values. The fixture puts a
// source and a target folder into the engine's batch job, which the dialog reads when it opens and
// writes back when it closes with IDNO, so settings have to be in place before Open(). Parameter
// dialogs are replaced by hooks that log their calls. Tests of the function table, the merge
// function and the fuzz corpus go around the dialog.
extern "C" int batch_files_fuzz_FuzzOne(const uint8_t* data, size_t size);

namespace batch_dialog_test {

namespace fs = std::filesystem;

// Positions in the sorted list are what the batch job stores, so an entry added or sorted
// differently changes what stored definitions mean. That is why the count, both ends and several
// neighbours are pinned.
TEST(BatchFunctionTable, FortyFunctionsSortedWithoutRegardToCase) {
  const auto& names = BatchFunctionNames();
  ASSERT_EQ(names.size(), 40u);
  EXPECT_EQ(names[0], "Datei konvertieren");
  const auto& sorted = SortedBatchFunctions();
  ASSERT_EQ(sorted.size(), 40u);
  EXPECT_EQ(sorted.front(), "Abschließen fein");
  EXPECT_EQ(sorted.back(), "Vektorisieren");
  // A name that is missing yields the list's size, 40, so a misspelt right-hand name would still
  // pass a "less than" check.
  auto position = [&](const char* name) {
    return std::find(sorted.begin(), sorted.end(), name) - sorted.begin();
  };
  // Umlauts sort as their base letter.
  EXPECT_LT(position("Farben reduzieren"), position("Färben schwarz"));
  // With ä read as a, the fifth letter decides: "farbe" comes before "farbt". On the next line the
  // hyphen sorts before the "m" of "Automatisch".
  EXPECT_LT(position("Färben weiß"), position("Farbtiefe ändern: 16 M Farben"));
  EXPECT_LT(position("Auto-Kalibrieren"), position("Automatisch ausrichten"));
  EXPECT_EQ(BatchFunctionGroup("Konturen bilden"), TBatchGroup::ErosionDilation);
  EXPECT_EQ(BatchFunctionGroup("Umbenennen"), TBatchGroup::None);
  EXPECT_STREQ(BatchFormat(8).Text, "PDF (*.pdf)");
  EXPECT_EQ(BatchFormat(2).Compression, 32773);
}

// Fixture with one dialog at a time on the engine's settings. Tests that need other settings or
// files prepare them before Open(); later changes to the folder show only once the list is
// refreshed.
class BatchDialogTest : public standalone_test::StandaloneTest {
 protected:
  // Settings are reset first, so each test starts from the default job with just the two folders
  // filled in. The hooks capture the fixture and read "answer" when they are called, so a test can
  // turn it to false after the dialog is open.
  void SetUp() override {
    StandaloneTest::SetUp();
    engine_.RasterSettings = TRasterSettings();
    src = Path("src");
    dst = Path("dst");
    fs::create_directories(src + "/sub");
    fs::create_directories(dst);
    TBatchJob& job = engine_.RasterSettings.Batch;
    job.SourceFolder = src;
    job.TargetFolder = dst;
    hooks.ErosionDilation = [this](bool show) {
      calls.push_back(std::string("erosion ") + (show ? "shown" : "loaded"));
      return answer;
    };
    hooks.Scale = [this](bool show) {
      calls.push_back(std::string("scale ") + (show ? "shown" : "loaded"));
      return answer;
    };
    hooks.Print = [this](bool show) {
      calls.push_back(std::string("print ") + (show ? "shown" : "loaded"));
      return answer;
    };
  }
  // The dialog works on engine_, so it has to be gone before the base class tears its part down.
  void TearDown() override {
    dialog.reset();
    StandaloneTest::TearDown();
  }
  // Calling it again replaces the dialog: the new one is built from the current settings before
  // the old one is destroyed. A test that wants the old dialog's values in the settings must
  // therefore end that dialog first.
  void Open() {
    dialog = std::make_unique<TDlg_Batch>(engine_, hooks);
    dialog->ShowModeless();
  }
  std::string Files() const {
    return dialog->GetDlgItemAs<QPlainTextEdit>(TDlg_Batch::IDC_FILES)->toPlainText().toStdString();
  }
  void Set(int id, const std::string& text) {
    dialog->SetDlgItemText(id, QString::fromStdString(text));
  }

  std::string src, dst;
  TBatchDialogHooks hooks;
  std::vector<std::string> calls;
  bool answer = true;
  ui::CScriptedPrompt prompt;
  std::unique_ptr<TDlg_Batch> dialog;
};

TEST_F(BatchDialogTest, TheDefinitionComesFromTheSettingsAndGoesBackOnClose) {
  TBatchJob& job = engine_.RasterSettings.Batch;
  const auto& sorted = SortedBatchFunctions();
  // Turns a name into the stored step number, which is its sorted position plus 1; "Abschließen
  // fein", the first, is step 1.
  const auto at = [&](const char* name) {
    return static_cast<uint8_t>(std::find(sorted.begin(), sorted.end(), name) - sorted.begin() + 1);
  };
  job.Steps[0] = at("Invertieren");
  // A skipped step leaves no gap: the third step becomes the second line of the dialog's list, and
  // that last line is the selected one.
  job.Steps[1] = 200;  // beyond the list: skipped
  job.Steps[2] = at("Datei konvertieren");
  job.Prefix = "A_";
  job.TargetFormat = 5;
  Open();
  EXPECT_EQ(dialog->Functions(), (std::vector<std::string>{"Invertieren", "Datei konvertieren"}));
  EXPECT_EQ(dialog->FunctionList()->currentRow(), 1);
  EXPECT_EQ(dialog->Prefix(), "A_");
  EXPECT_EQ(dialog->GetTargetExtension(), ".bmp");
  // 33 functions: the first 32 are kept.
  std::vector<std::string> many;
  // Entries 0 to 31 are the first 32 sorted names, so step k must hold k + 1. The 33rd, "Drucken",
  // is the one that storing drops, while the open dialog still lists all 33.
  for (int i = 0; i < 33; ++i) many.push_back(i == 32 ? "Drucken" : sorted[i % 40]);
  dialog->SetFunctions(many);
  // IDNO is the closing that writes the definition back; compare IDCANCEL below.
  dialog->EndDialog(ui::IDNO);
  for (size_t k = 0; k < 32; ++k) EXPECT_EQ(job.Steps[k], k % 40 + 1) << k;
  EXPECT_EQ(dialog->Functions().size(), 33u);
  // Cancel keeps what was stored.
  Open();
  dialog->SetFunctions({"Drucken"});
  Set(TDlg_Batch::IDC_PREFIX, "B_");
  dialog->EndDialog(ui::IDCANCEL);
  // Step 1 is left from the earlier close. "Drucken" sorts elsewhere, so a cancel that stored
  // anyway would show here.
  EXPECT_EQ(job.Steps[0], 1);
  EXPECT_EQ(job.Prefix, "A_");
  // A folder that does not exist shows as the root of drive C.
  job.SourceFolder = Path("weg");
  Open();
  EXPECT_EQ(dialog->SourceFolder(), "/");
}

TEST_F(BatchDialogTest, EditingTheFunctionList) {
  Open();
  dialog->SetFunctions({});
  // With no line selected there is nothing to insert behind, so the first function starts the list
  // and becomes the selected line the next call relies on.
  dialog->FunctionList()->setCurrentRow(-1);
  dialog->AddFunction("Invertieren");
  dialog->AddFunction("Drucken");  // behind the selected line
  dialog->FunctionList()->setCurrentRow(0);
  // Inserted behind row 0, it lands between the two others and takes the selection, so the move
  // buttons act on it without another click.
  dialog->AddFunction("Erosion");
  EXPECT_EQ(dialog->Functions(), (std::vector<std::string>{"Invertieren", "Erosion", "Drucken"}));
  EXPECT_EQ(dialog->FunctionList()->currentRow(), 1);
  // The selection travels with the moved line: from row 1 to row 2, then by two steps up to row 0.
  // Repeated clicks thus carry the same function along.
  dialog->SpeedButtonDownClick();
  EXPECT_EQ(dialog->Functions(), (std::vector<std::string>{"Invertieren", "Drucken", "Erosion"}));
  dialog->SpeedButtonDownClick();  // at the last line: nothing
  dialog->SpeedButtonUpClick();
  dialog->SpeedButtonUpClick();
  EXPECT_EQ(dialog->Functions(), (std::vector<std::string>{"Erosion", "Invertieren", "Drucken"}));
  EXPECT_EQ(dialog->FunctionList()->currentRow(), 0);
  dialog->SpeedButtonUpClick();  // at the first line: nothing
  EXPECT_EQ(dialog->Functions().front(), "Erosion");
  // Removing the last line would leave the selection past the end, so it moves back to row 1.
  dialog->FunctionList()->setCurrentRow(2);
  dialog->SpeedButtonMinusClick();
  EXPECT_EQ(dialog->FunctionList()->currentRow(), 1);
  // Choosing in the function choice adds at once.
  auto* combo = dialog->GetDlgItemAs<QComboBox>(TDlg_Batch::IDC_FUNCTIONS);
  // Setting the index from code does not raise activated(), which Qt keeps for choices by the
  // user, so the test emits it itself.
  combo->setCurrentIndex(0);
  emit combo->activated(0);
  EXPECT_EQ(dialog->Functions().back(), SortedBatchFunctions()[0]);
}

TEST_F(BatchDialogTest, SourceListsForSameAndDifferentFolders) {
  for (const char* name : {"plan.tif", "b.TIF", "c.bmp", "sub/plan.tif", "sub/d.tif"})
    Write(std::string("src/") + name, "x");
  Open();
  // "c.bmp" fails the filter, and "b.TIF" passes it in spite of its case. Names come sorted, not
  // in the order they were written, which makes the indexes used below dependable.
  EXPECT_EQ(Files(), "b.TIF\nplan.tif\n");
  dialog->CheckDlgButton(TDlg_Batch::IDC_SUBDIRS, 1);
  dialog->RefreshSourceList();
  EXPECT_EQ(Files(), "b.TIF\nplan.tif\nsub/d.tif\nsub/plan.tif\n");
  Set(TDlg_Batch::IDC_PREFIX, "A_");
  Set(TDlg_Batch::IDC_SUFFIX, "_2");
  dialog->BuildFileLists();
  // Index 3 is the second "plan": destination names are matched to sources by index, so both lists
  // must keep the same order. The destinations carry no extension.
  EXPECT_EQ(dialog->SourceFiles()[3], src + "/sub/plan.tif");
  // Different folders: a name taken in the list gets a "0".
  EXPECT_EQ(dialog->DestFiles(), (std::vector<std::string>{dst + "/A_b_2", dst + "/A_plan_2",
                                                           dst + "/A_d_2", dst + "/A_plan_20"}));
  // The same folder: each output beside its source.
  Set(TDlg_Batch::IDC_DEST, src + "/");
  // The trailing slash must not make the source folder look like a different one. Both "plan"
  // outputs keep their plain name here, since "src" and "src/sub" hold them apart.
  dialog->BuildFileLists();
  EXPECT_EQ(dialog->DestFiles()[3], src + "/sub/A_plan_2");
  EXPECT_EQ(dialog->DestFiles()[1], src + "/A_plan_2");
  EXPECT_FALSE(dialog->IsRenameOnly());
}

TEST_F(BatchDialogTest, ATypedSourceFolderFillsTheListWhenLeft) {
  Write("src/a.tif", "x");
  const std::string other = Path("other");
  fs::create_directories(other);
  Write("other/b.tif", "x");
  Write("other/c.tif", "x");
  Open();
  ASSERT_EQ(Files(), "a.tif\n");
  QWidget* window = dialog->GetDlgItemAs<QLineEdit>(TDlg_Batch::IDC_SOURCE)->window();
  // Focus changes reach the line edit only in an active window; without this wait the test would
  // depend on the window manager's timing.
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  auto* source = dialog->GetDlgItemAs<QLineEdit>(TDlg_Batch::IDC_SOURCE);
  source->setFocus();
  // Typing replaces the selected old path; otherwise the keys would be added to it.
  source->selectAll();
  QTest::keyClicks(source, QString::fromStdString(other));
  EXPECT_EQ(Files(), "a.tif\n");  // nothing listed while typing
  // Moving the focus to another control is what counts as leaving the field.
  dialog->GetDlgItemAs<QLineEdit>(TDlg_Batch::IDC_FILTER)->setFocus();
  EXPECT_EQ(Files(), "b.tif\nc.tif\n");
  // Leaving it again unchanged keeps the list; Return lists it again.
  Write("other/d.tif", "x");
  // "d.tif" was written after the list was made, so it tells a kept list from one that was read
  // again.
  source->setFocus();
  dialog->GetDlgItemAs<QLineEdit>(TDlg_Batch::IDC_FILTER)->setFocus();
  EXPECT_EQ(Files(), "b.tif\nc.tif\n");
  QTest::keyClick(source, Qt::Key_Return);
  EXPECT_EQ(Files(), "b.tif\nc.tif\nd.tif\n");
}

TEST_F(BatchDialogTest, TheFilterForms) {
  Write("src/a.tif", "x");
  Write("src/b.pdf", "x");
  Open();
  // Case and a leading dot make no difference: all three forms give ".tif".
  for (const char* filter : {"TIF", ".tif", "tif"}) {
    Set(TDlg_Batch::IDC_FILTER, filter);
    EXPECT_EQ(dialog->GetFilterExtension(), ".tif") << filter;
  }
  Set(TDlg_Batch::IDC_FILTER, "pdf");
  dialog->RefreshSourceList();
  EXPECT_EQ(Files(), "b.pdf\n");
  // An empty filter keeps the last list.
  Set(TDlg_Batch::IDC_FILTER, "");
  dialog->RefreshSourceList();
  EXPECT_EQ(Files(), "b.pdf\n");
  // "*" lifts the restriction by extension, so both files are listed.
  Set(TDlg_Batch::IDC_FILTER, "*");
  dialog->RefreshSourceList();
  EXPECT_EQ(Files(), "a.tif\nb.pdf\n");
}

TEST_F(BatchDialogTest, QueriesOfTheRunner) {
  Open();
  dialog->SetFunctions({"Umbenennen"});
  EXPECT_TRUE(dialog->IsRenameOnly());
  EXPECT_FALSE(dialog->AnyPerFileFunction());
  // Renaming with subfolders ticked no longer counts as rename only, although the function list is
  // unchanged.
  dialog->CheckDlgButton(TDlg_Batch::IDC_SUBDIRS, 1);
  dialog->RefreshSourceList();
  EXPECT_FALSE(dialog->IsRenameOnly());
  // Chosen so that several queries hold at once while both PDF queries fail: the TIFF and XLS
  // entries must not be taken for their PDF counterparts.
  dialog->SetFunctions({"Sortieren in TIFF Multi Page", "Raumpolygone DXF", "Raumpolygone XLS"});
  EXPECT_TRUE(dialog->AnyTiffMultiPage() && dialog->AnyTiffSort() && dialog->AnyVectorFunction() &&
              dialog->AnyRoomTableXls() && dialog->AnyPerFileFunction());
  EXPECT_FALSE(dialog->AnyPdfMultiPage() || dialog->AnyRoomDrawingPdf());
  auto* format = dialog->GetDlgItemAs<QComboBox>(TDlg_Batch::IDC_FORMAT);
  ASSERT_EQ(format->count(), 9);
  format->setCurrentIndex(3);
  EXPECT_EQ(dialog->CompressionCode(), 5);
  format->setCurrentIndex(7);
  EXPECT_EQ(dialog->GetTargetExtension(), ".jpg");
}

TEST_F(BatchDialogTest, ParameterDialogsInTheirOrder) {
  Open();
  // The hooks run in a fixed order, not in that of the list. "Erosion" and "Konturen bilden"
  // belong to one group, so four functions give three calls.
  dialog->SetFunctions({"Skalieren", "Drucken", "Erosion", "Konturen bilden"});
  EXPECT_EQ(dialog->ShowParameterDialogs(), 1);
  EXPECT_EQ(calls, (std::vector<std::string>{"erosion shown", "print shown", "scale shown"}));
  calls.clear();
  // Without the tick, erosion and print are still called, with false, to load their values; scale
  // is not called at all.
  dialog->CheckDlgButton(TDlg_Batch::IDC_PARAMETERS, 0);
  EXPECT_EQ(dialog->ShowParameterDialogs(), 1);
  EXPECT_EQ(calls, (std::vector<std::string>{"erosion loaded", "print loaded"}));
  dialog->CheckDlgButton(TDlg_Batch::IDC_PARAMETERS, 1);
  // The first refusal ends the round with -10: only the erosion hook has been asked, and print and
  // scale are not reached.
  answer = false;
  calls.clear();
  EXPECT_EQ(dialog->ShowParameterDialogs(), -10);
  EXPECT_EQ(calls.size(), 1u);
}

TEST_F(BatchDialogTest, BatchFilesHoldTheFunctionNames) {
  Open();
  dialog->SetFunctions({"Löschen", "Färben weiß", "Invertieren"});
  const std::string file = Path("job.txt");
  ASSERT_TRUE(dialog->SaveBatch(file));
  // The file is Windows-1252 with CRLF after each line, the last included; ö is the single byte
  // F6.
  EXPECT_EQ(Read("job.txt"), "L\xF6schen\r\nF\xE4rben wei\xDF\r\nInvertieren\r\n");
  // Lines in other case or unknown are skipped; UTF-8 is understood.
  Write("job2.txt", "invertieren\nDrucken\r\nL\xC3\xB6schen\r\nnichts\r\n");
  // The first line ends in a bare LF. "Drucken" is found only if that counts as a line end too.
  ASSERT_TRUE(dialog->LoadBatch(Path("job2.txt")));
  EXPECT_EQ(dialog->Functions(), (std::vector<std::string>{"Drucken", "Löschen"}));
  // A file that cannot be read leaves the list.
  EXPECT_FALSE(dialog->LoadBatch(Path("fehlt.txt")));
  EXPECT_EQ(dialog->Functions().size(), 2u);
  // Loading replaces the list instead of adding to it: the two functions from before are gone.
  ASSERT_TRUE(dialog->LoadBatch(file));
  EXPECT_EQ(dialog->Functions(),
            (std::vector<std::string>{"Löschen", "Färben weiß", "Invertieren"}));
}

TEST_F(BatchDialogTest, DigitiserTablesMergeIntoAnExcelTable) {
  Write("src/a.fmf", Utf8ToCp1252("Nr\tName\tFläche\r\n1\tKüche\t12,5\r\n\r\n"));
  Write("src/b.fmf", Utf8ToCp1252("Nr\tName\tFläche\r\n2\tBad\t4,25\r\n"));
  Open();
  Set(TDlg_Batch::IDC_FILTER, "fmf");
  dialog->RefreshSourceList();
  // Both header rows stay, since tables are put one below the other as they are, and the empty
  // line of the first is dropped: four rows in all. "12,5" becomes the number 12.5, while the "1"
  // under "Nr" stays text.
  EXPECT_EQ(dialog->MergeTables(), 1);
  const std::string xls = src + "/0.xls";
  ASSERT_TRUE(fs::exists(xls));
  const std::string out = Path("xlrd.txt");
  ASSERT_EQ(test_support::RunPeerTool(
                "/usr/bin/python3",
                {"-c",
                 "import sys, xlrd; s = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0); "
                 "print([s.row_values(r) for r in range(s.nrows)])",
                 xls},
                out),
            0)
      << Read("xlrd.txt");
  EXPECT_EQ(Read("xlrd.txt"),
            "[['Nr', 'Name', 'Fläche'], ['1', 'Küche', 12.5], ['Nr', 'Name', 'Fläche'], "
            "['2', 'Bad', 4.25]]\n");
  // An existing table is replaced only when the user says so.
  test_support::WriteBinaryFile(xls, "mine", 4);
  // The scripted "No" must leave the four bytes alone; the question has to name the file it is
  // about.
  prompt.AnswerMessage(ui::IDNO);
  dialog->EndDialog(ui::IDNO);  // closing with the filter "fmf" merges
  EXPECT_EQ(Read("src/0.xls"), "mine");
  ASSERT_EQ(prompt.Questions().size(), 1u);
  EXPECT_TRUE(prompt.Questions()[0].text.contains(QString::fromStdString(xls)));
}

// Short lines and one long one merge into the cells they have; tables that
// together would be larger than a table may be are not merged, and no
// table is written.
TEST_F(BatchDialogTest, MergedTablesKeepTheirCellsWithinTheBound) {
  // Builds short_lines + 2 rows: a header of two cells, the one-cell lines, and a last line of
  // "columns" cells that is empty but for its final "z".
  auto ragged = [](int32_t short_lines, int32_t columns) {
    std::string text = "a\tb\r\n";
    for (int32_t i = 0; i < short_lines; ++i) text += "x\r\n";
    return text + std::string(static_cast<size_t>(columns - 1), '\t') + "z\r\n";
  };
  Write("src/a.fmf", ragged(400, 1000));
  Write("src/b.fmf", ragged(400, 10));
  TStringGrid merged;
  std::string unreadable;
  // Starts as true so that the check below proves a successful merge clears it.
  bool too_large = true;
  ASSERT_TRUE(MergeDigitizerTables({Path("src/a.fmf"), Path("src/b.fmf")}, merged, &unreadable,
                                   &too_large));
  EXPECT_FALSE(too_large);
  // Each file has 402 rows, so the last row of the first is 401 and that of the second 803. The
  // width is that of the widest line, 1000.
  EXPECT_EQ(merged.RowCount(), 804);
  EXPECT_EQ(merged.ColCount(), 1000);
  EXPECT_EQ(merged.Cell(999, 401), "z");
  EXPECT_EQ(merged.Cell(9, 803), "z");
  // At most 1814 cells are stored for a grid of 804,000 positions: short lines must not be padded
  // to the full width.
  EXPECT_LE(merged.StoredCells(), 2 * (2 + 400) + 1000 + 10);

  // The 202 further rows bring the grid to 1,006,000 positions, which is refused where 804,000 was
  // accepted. The path reported is that of the table that did not fit, and the rows already merged
  // are given up.
  Write("src/c.fmf", ragged(200, 1000));  // 1006 rows of 1000 columns with a and b
  EXPECT_FALSE(MergeDigitizerTables({Path("src/a.fmf"), Path("src/b.fmf"), Path("src/c.fmf")},
                                    merged, &unreadable, &too_large));
  EXPECT_TRUE(too_large);
  EXPECT_EQ(unreadable, Path("src/c.fmf"));
  EXPECT_EQ(merged.RowCount(), 0);

  Open();
  Set(TDlg_Batch::IDC_FILTER, "fmf");
  dialog->RefreshSourceList();
  // The dialog lists all three files and so meets the same bound; it reports the error and leaves
  // no partial output under either name.
  EXPECT_EQ(dialog->MergeTables(), kRasterIoError);
  EXPECT_FALSE(fs::exists(src + "/0.xls"));
  EXPECT_FALSE(fs::exists(src + "/0.txt"));
  EXPECT_TRUE(engine_.LastMessageText.starts_with("Die Tabellen sind zusammen zu groß"))
      << engine_.LastMessageText;
}

TEST_F(BatchDialogTest, TheDialogAsItLooks) {
  Write("src/plan.tif", "x");
  // A step and a file are set so that neither list is empty in the picture.
  engine_.RasterSettings.Batch.Steps[0] = 5;
  Open();
  const QImage shot = ui::test::GrabToPng(dialog.get(), QStringLiteral("batch_dialog"));
  EXPECT_GT(shot.width(), 600);
  for (int id : {TDlg_Batch::IDC_LIST, TDlg_Batch::IDC_FILES, TDlg_Batch::IDC_PREFIX,
                 TDlg_Batch::IDC_SUFFIX, TDlg_Batch::IDC_CLOSE})
    EXPECT_TRUE(ui::test::IsShownWhole(dialog->GetDlgItem(id))) << id;
}

// The corpus of the fuzz entry (batch files and digitiser tables as the
// dialog and the digitiser write them) through the entry.
TEST(BatchFilesCorpus, RunsThroughTheFuzzEntry) {
  raster_test::RunCorpus(raster_test::CorpusFolder("batch_files", __FILE__),
                         batch_files_fuzz_FuzzOne);
}

}  // namespace batch_dialog_test
