// The batch and indexing commands of the raster program's main window: the
// menu items with their help contexts, a batch file saved, loaded in the
// dialog and run over a folder (the outputs read back by tiffinfo and
// qpdf), a rename job through its list, the indexing batch with the
// definition's fields, the indexing form on a folder chosen from the menu
// with the editor's right click, and the table editor asked on closing.
#include "rasterctl/editor/batch_commands.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QMdiArea>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <memory>

#include "platform/ui/prompt.h"
#include "platform/win/codepage.h"
#include "platform/win/common_test_support.h"
#include "platform/win/tool_test_support.h"
#include "rasterctl/core/engine_context.h"
#include "rasterctl/core/raster_types.h"
#include "rasterctl/editor/batch_log.h"
#include "rasterctl/editor/batch_runner.h"
#include "rasterctl/editor/control_test_support.h"
#include "rasterctl/editor/editor_test_support.h"
#include "rasterctl/editor/editor_window.h"
#include "rasterctl/editor/library_startup.h"
#include "rasterctl/editor/main_frame.h"
#include "rasterctl/raster/in_memory_raster.h"
#include "rasterctl/standalone/batch_dialog.h"
#include "rasterctl/standalone/batch_rename.h"
#include "rasterctl/standalone/defaults_dialogs.h"
#include "rasterctl/standalone/file_browser.h"
#include "rasterctl/standalone/index_dialogs.h"
#include "rasterctl/standalone/indexing_form.h"
#include "rasterctl/standalone/indexing_options.h"
#include "rasterctl/standalone/large_preview.h"
#include "rasterctl/standalone/table_editor.h"
#include "rasterctl/writers/raster_saving.h"

namespace batch_commands_test {

namespace fs = std::filesystem;
using test_support::ReadText;
using test_support::RunPeerTool;

// Drives the raster program's batch and indexing commands through a main window, with temporary
// source and destination folders and scripted answers in place of a user. The fixture swaps the
// global form table and the engine's settings for its own before a test and puts them back
// afterwards, so the tests share process-wide state and cannot overlap. A command that opens a
// modal dialog blocks its caller. A test therefore queues its dialog handlers and prompt answers
// first, then starts the command, and afterwards checks return values, message texts and the files
// on disk.
bool WriteText(const std::string& path, const std::string& text) {
  return test_support::WriteBinaryFile(path, text.data(), text.size());
}

class BatchCommandsTest : public ::testing::Test {
 protected:
  // Copies the form table and the settings before changing either, because TearDown restores from
  // these copies. The main window is entered in the new table before the remaining forms are made,
  // and the table becomes the global one only once it is filled.
  void SetUp() override {
    control_test::EnsureApplication();
    ASSERT_TRUE(folder.IsValid());
    saved_forms = MutableLibraryForms();
    saved_settings = RasterEngine().RasterSettings;
    frame = std::make_unique<TForm1>();
    frame->resize(1000, 700);
    TLibraryForms mine;
    mine.Form1 = frame.get();
    MakeRasterProgramForms(mine);
    MutableLibraryForms() = mine;
    RasterEngine().SilentMessages = true;
    RasterEngine().RasterSettings.MaxColorMB = 128;
    src = folder.File("src");
    dst = folder.File("dst");
    fs::create_directories(src);
    fs::create_directories(dst);
    // This is a reference into the live settings, not a copy. Tests that type no folder into the
    // batch dialog rely on it: their runs read from src and write to dst.
    TBatchJob& job = RasterEngine().RasterSettings.Batch;
    job.SourceFolder = src;
    job.TargetFolder = dst;
    job.Filter = "tif";
    // Clears the steps left by earlier settings, so that a nonzero step after a run must come from
    // that run's dialog.
    job.Steps.fill(0);
  }
  // Takes things down from the inside out: first the image windows, then the active editor and the
  // separate forms, and the main window last. The settings go back at the end, after the windows
  // that might still use them are gone.
  void TearDown() override {
    frame->MdiArea()->closeAllSubWindows();
    // Lets events posted by the closing windows run while the frame and the forms still exist.
    QCoreApplication::processEvents();
    SetActiveEditor(nullptr);
    // The reference points at the global table itself, so the three forms must be deleted before
    // the table is overwritten. After that assignment the same members would name the saved forms,
    // which this fixture does not own.
    TLibraryForms& f = MutableLibraryForms();
    delete f.PrevForm;
    delete f.I_Explorer;
    delete f.Dlg_Abort;
    MutableLibraryForms() = saved_forms;
    frame.reset();
    RasterEngine().RasterSettings = saved_settings;
    RasterEngine().SilentMessages = false;
  }
  const TLibraryForms& Forms() { return LibraryForms(); }
  QAction* Item(const char* name) { return frame->findChild<QAction*>(QString::fromLatin1(name)); }
  // Writes one test page as a TIFF. A failed assertion here leaves this helper but not the calling
  // test, which runs on without the file.
  void Page(const std::string& file, int32_t width = 200, int32_t height = 150) {
    std::unique_ptr<TCRaster> r = editor_test::MakePage(width, height, 200);
    ASSERT_EQ(SaveAs(*r, file, kSignatureTiff, 4, nullptr, nullptr), 1);
  }
  // Runs the handler on each modal window that opens, in turn, while the
  // command runs.
  void OnModals(std::vector<std::function<void(QWidget*)>> handlers) {
    // The timer belongs to the frame, so it is destroyed with it even if some handlers never get
    // their window. The queue and the last window are shared pointers because the callback
    // outlives this call.
    auto* timer = new QTimer(frame.get());
    auto queue = std::make_shared<std::vector<std::function<void(QWidget*)>>>(std::move(handlers));
    auto last = std::make_shared<QWidget*>(nullptr);
    // Polls from inside the modal dialog's own event loop, the place where code still runs while
    // the command is blocked. A window equal to the last one handled is skipped, so with two
    // handlers the second waits for a different dialog instead of firing on the first one again.
    // Once the queue is empty, the next tick removes the timer.
    QObject::connect(timer, &QTimer::timeout, timer, [timer, queue, last] {
      QWidget* modal = QApplication::activeModalWidget();
      if (!modal || modal == *last || queue->empty()) {
        if (queue->empty()) timer->deleteLater();
        return;
      }
      *last = modal;
      auto handler = queue->front();
      // The handler leaves the queue before it is called. It may open a further dialog whose event
      // loop ticks this timer again, and that tick must find the next handler rather than this
      // one.
      queue->erase(queue->begin());
      handler(modal);
    });
    timer->start(5);
  }

  test_support::CTempFolder folder;
  TLibraryForms saved_forms;
  TRasterSettings saved_settings;
  std::unique_ptr<TForm1> frame;
  ui::CScriptedPrompt prompt;
  std::string src, dst;
};

TEST_F(BatchCommandsTest, TheMenusOfferTheBatchAndIndexingForms) {
  const struct {
    const char* name;
    int context;
    QKeySequence key;
  } items[] = {{"Batch1", 1065, {}},
               {"Indexing1", 1068, QKeySequence(Qt::Key_F11)},
               {"IndexingForm1", 1068, {}},
               {"Tabelle1", 2170, QKeySequence(Qt::CTRL | Qt::Key_Y)}};
  for (const auto& i : items) {
    QAction* item = Item(i.name);
    ASSERT_NE(item, nullptr) << i.name;
    EXPECT_EQ(item->property("HelpContext").toInt(), i.context) << i.name;
    EXPECT_EQ(item->shortcut(), i.key) << i.name;
  }
  ASSERT_TRUE(Forms().Dlg_Batch && Forms().Dlg_Rename && Forms().Dlg_ComboEdit &&
              Forms().Dlg_IndexOpt && Forms().Dlg_Table);
  // "Indexing..." shows the options; "Tabelle..." the table editor.
  bool options = false;
  // Fires once the dialog's event loop runs, as trigger() does not return until the dialog is
  // closed. The result is kept in a flag and checked afterwards; without the cancel the test would
  // hang.
  QTimer::singleShot(0, [&] {
    options = QApplication::activeModalWidget() == Forms().Dlg_IndexOpt;
    Forms().Dlg_IndexOpt->SendCommand(ui::IDCANCEL);
  });
  Item("Indexing1")->trigger();
  EXPECT_TRUE(options);
  // The table editor is not modal, so trigger() returns with the form still open and no handler is
  // needed.
  Item("Tabelle1")->trigger();
  EXPECT_TRUE(Forms().Dlg_Table->isVisible());
}

TEST_F(BatchCommandsTest, ASavedBatchIsLoadedAndRunOverTheFolder) {
  Page(src + "/a.tif", 200, 150);
  Page(src + "/b.tif", 120, 80);
  const std::string batch = folder.File("drehen.txt");
  ASSERT_TRUE(WriteBatchFile(
      batch, {"Drehen 90 Grad rechts", "Datei konvertieren", "Datei als PDF speichern"}));
  TDlg_Batch* dialog = Forms().Dlg_Batch;
  // The handler stands in for the user: it loads the saved steps, sets a prefix and confirms.
  // RunBatch then carries out the job inside the same call, so its outputs can be checked as soon
  // as it returns.
  OnModals({[&](QWidget*) {
    ASSERT_TRUE(dialog->LoadBatch(batch));
    dialog->SetDlgItemText(TDlg_Batch::IDC_PREFIX, QStringLiteral("A_"));
    dialog->SendCommand(ui::IDOK);
  }});
  prompt.AnswerMessage(ui::IDNO);  // the log is not opened
  EXPECT_EQ(RunBatch(*frame), 1);
  const std::string log = ReadText(dst + "/" + kBatchLogName);
  EXPECT_NE(log.find("Batch Errors: 0"), std::string::npos) << log;
  const std::string out = folder.File("tool.txt");
  ASSERT_EQ(RunPeerTool("tiffinfo", {dst + "/A_a.tif"}, out), 0) << ReadText(out);
  // The quarter turn swaps the sides: a.tif was made 200 wide and 150 high, so the output must be
  // 150 wide and 200 high.
  EXPECT_NE(ReadText(out).find("Image Width: 150 Image Length: 200"), std::string::npos)
      << ReadText(out);
  ASSERT_EQ(RunPeerTool("tiffinfo", {dst + "/A_b.tif"}, out), 0) << ReadText(out);
  ASSERT_EQ(RunPeerTool("qpdf", {"--check", dst + "/A_a.pdf"}, out), 0) << ReadText(out);
  ASSERT_EQ(RunPeerTool("qpdf", {"--check", dst + "/A_b.pdf"}, out), 0) << ReadText(out);
  // The definition stays for the next run.
  EXPECT_EQ(RasterEngine().RasterSettings.Batch.Prefix, "A_");
  // SetUp filled the steps with 0, so a nonzero value shows that the dialog's definition was
  // written back to the settings.
  EXPECT_NE(RasterEngine().RasterSettings.Batch.Steps[2], 0);
}

// A source folder typed into "Quellordner" (its list not filled) is the
// job's folder; a batch whose folder holds no file of the filter says that
// it has nothing to do and writes nothing.
TEST_F(BatchCommandsTest, ATypedSourceFolderIsRunAndAnEmptyOneIsTold) {
  const std::string typed = folder.File("getippt"), empty = folder.File("leer");
  fs::create_directories(typed);
  fs::create_directories(empty);
  Page(typed + "/a.tif", 200, 150);
  TDlg_Batch* dialog = Forms().Dlg_Batch;
  // Queues the dialog input for one run and returns at once. The source is captured by value
  // because the handler runs later, when RunBatch has opened the dialog.
  auto start_in = [&](const std::string& source) {
    OnModals({[&, source](QWidget*) {
      dialog->SetFunctions({"Drehen 90 Grad rechts", "Datei konvertieren"});
      dialog->SetDlgItemText(TDlg_Batch::IDC_SOURCE, QString::fromStdString(source));
      dialog->SendCommand(ui::IDOK);
    }});
  };
  ui::CPromptScope scope(prompt);
  prompt.AnswerMessage(ui::IDNO);  // the log is not opened
  start_in(typed);
  EXPECT_EQ(RunBatch(*frame), 1);
  const std::string out = folder.File("tool.txt");
  ASSERT_EQ(RunPeerTool("tiffinfo", {dst + "/a.tif"}, out), 0) << ReadText(out);
  EXPECT_NE(ReadText(out).find("Image Width: 150 Image Length: 200"), std::string::npos);

  // Removes the first run's log and message, so that the checks below can only be met by what the
  // second run does.
  fs::remove(dst + "/" + kBatchLogName);
  RasterEngine().LastMessageText.clear();
  start_in(empty);
  EXPECT_EQ(RunBatch(*frame), 0);
  const std::string told = RasterEngine().LastMessageText;
  EXPECT_NE(told.find("Im Quellordner \"" + empty + "\" liegt keine Datei"), std::string::npos)
      << told;
  EXPECT_NE(told.find("der Batch hat nichts zu tun"), std::string::npos) << told;
  EXPECT_FALSE(fs::exists(dst + "/" + kBatchLogName));
}

TEST_F(BatchCommandsTest, ARenameJobTakesTheNamesOfItsList) {
  Page(src + "/0815.tif");
  Page(src + "/0816.TIF");
  const std::string list = folder.File("liste.txt");
  // Both new names hold a character that is replaced by "-", so "Keller/Ost" and "Keller:Ost" fall
  // together as "Keller-Ost". The list also writes "0816.tif" where the folder has "0816.TIF",
  // which tests matching without regard to case.
  ASSERT_TRUE(WriteText(list, Utf8ToCp1252("0815.tif\tKeller/Ost\r\n0816.tif\tKeller:Ost\r\n")));
  TDlg_Batch* dialog = Forms().Dlg_Batch;
  TDlg_Rename* rename = Forms().Dlg_Rename;
  // Two different dialogs open in turn: the first handler confirms the batch dialog, the second
  // fills the rename dialog that this step brings up.
  OnModals({[&](QWidget*) {
              dialog->SetFunctions({"Umbenennen"});
              dialog->SendCommand(ui::IDOK);
            },
            [&](QWidget* modal) {
              ASSERT_EQ(modal, rename);
              rename->SetListFile(list);
              rename->Reload();
              rename->SendCommand(ui::IDOK);
            }});
  // Answers are queued in the order of the questions: the rename confirmation comes first, the log
  // question at the end of the run.
  prompt.AnswerMessage(ui::IDOK);  // "Umbenennen ?"
  prompt.AnswerMessage(ui::IDNO);  // the log
  EXPECT_EQ(RunBatch(*frame), 1);
  ASSERT_GE(prompt.Questions().size(), 1u);
  EXPECT_TRUE(prompt.Questions()[0].text.startsWith(
      QStringLiteral("2 Dateien in der Quell-Liste\r\n2 Dateien im Ordner\r\n26 Zeichen")))
      << prompt.Questions()[0].text.toStdString();
  // The two equal names are told apart by the numbers _01 and _02, and the second file keeps its
  // upper-case extension. The source is still there, so the job copies instead of moving.
  EXPECT_TRUE(fs::exists(dst + "/Keller-Ost_01.tif"));
  EXPECT_TRUE(fs::exists(dst + "/Keller-Ost_02.TIF"));
  EXPECT_TRUE(fs::exists(src + "/0815.tif"));
}

TEST_F(BatchCommandsTest, TheIndexingButtonRunsTheIndexingBatch) {
  Page(src + "/r1.tif");
  Page(src + "/r2.tif");
  TRasterSettings& s = RasterEngine().RasterSettings;
  const std::string definition = folder.File("zevind_d.txt");
  // The first line of a definition names the fields, the second gives the source of their values.
  // "Bemerkung" has none and stays blank.
  ASSERT_TRUE(WriteText(definition, "Datei\tDPI\tBemerkung\r\nfilename\tdpi\t\r\n"));
  s.IndexTemplateFile = definition;
  s.IndexVersion = 2;
  // The form must read the definition after its path is set, since the batch takes its fields from
  // the form.
  Forms().Dlg_ComboEdit->LoadDefinition();
  TDlg_Batch* dialog = Forms().Dlg_Batch;
  OnModals({[&](QWidget*) { dialog->SendCommand(TDlg_Batch::IDC_INDEXING); },
            [&](QWidget* modal) {
              ASSERT_EQ(modal, Forms().Dlg_IndexOpt);
              Forms().Dlg_IndexOpt->SendCommand(ui::IDOK);
            }});
  prompt.AnswerMessage(ui::IDNO);
  // The indexing path returns an error count, so 0 means success here, whereas the step-list batch
  // returns 1 when it ran.
  EXPECT_EQ(RunBatch(*frame), 0);
  EXPECT_EQ(s.IndexTargetFolder, dst + "/");
  // The index file is named after the first and last image it covers. With the empty third field,
  // a line ends in a tab before its line break.
  EXPECT_EQ(ReadText(dst + "/r1.tif-r2.tif.txt"), "r1.tif\t200\t\r\nr2.tif\t200\t\r\n");
  EXPECT_TRUE(fs::exists(dst + "/r1.tif"));
  // Unlike the rename job, the indexing batch moves its sources.
  EXPECT_FALSE(fs::exists(src + "/r1.tif"));
}

TEST_F(BatchCommandsTest, TheIndexingFormRunsOnAFolderChosenInTheMenu) {
  Page(src + "/a.tif");
  Page(src + "/b.tif");
  TRasterSettings& s = RasterEngine().RasterSettings;
  const std::string definition = folder.File("zevind_d.txt");
  ASSERT_TRUE(WriteText(definition, "Datei\tTitel\r\nfilename\t\r\n"));
  s.IndexTemplateFile = definition;
  TDlg_ComboEdit* form = Forms().Dlg_ComboEdit;
  form->LoadDefinition();
  // The folder answer must be queued before the menu item is triggered, because the picker asks
  // for it during that call.
  prompt.AnswerFolder(QString::fromStdString(src));
  Item("IndexingForm1")->trigger();
  ASSERT_TRUE(form->isVisible());
  ASSERT_TRUE(form->Run.Running());
  TForm2* editor = GetActiveEditor();
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->GetRaster()->GetFileName(), src + "/a.tif");
  EXPECT_EQ(editor->OCRStatus(), 1);  // the right click moves on
  EXPECT_EQ(ReadText(src + "/a.tif-a.tif.txt"), "a.tif\t\r\n");
  // Ticking field 2 carries its text on to the next image, which is why b.tif also ends up with
  // "Erdgeschoss" below.
  form->FieldCheck(2)->setChecked(true);
  form->SetFieldText(2, "Erdgeschoss");
  // The right click at the run's last image asks at its end: the next
  // image.
  OnModals({[&](QWidget* modal) {
    ASSERT_EQ(modal, form->IndexDialog());
    form->IndexDialog()->SendCommand(ui::IDOK);
  }});
  QMouseEvent right(QEvent::MouseButtonPress, QPointF(20, 20), QPointF(20, 20), Qt::RightButton,
                    Qt::RightButton, Qt::NoModifier);
  QApplication::sendEvent(editor->viewport(), &right);
  // The next image opens through the event loop, so this waits for another active editor instead
  // of checking at once.
  QTRY_VERIFY(GetActiveEditor() && GetActiveEditor() != editor);
  EXPECT_EQ(GetActiveEditor()->GetRaster()->GetFileName(), src + "/b.tif");
  // The index file's name follows the run: "a.tif-a.tif.txt" covered one image, and after the
  // second it is "a.tif-b.tif.txt" with both lines.
  EXPECT_EQ(ReadText(src + "/a.tif-b.tif.txt"), "a.tif\tErdgeschoss\r\nb.tif\tErdgeschoss\r\n");
  QTRY_COMPARE(frame->MdiArea()->subWindowList().size(), 1);
}

TEST_F(BatchCommandsTest, AnImportedIndexFileGoesOnAtItsLastImage) {
  Page(src + "/a.tif");
  Page(src + "/b.tif");
  TRasterSettings& s = RasterEngine().RasterSettings;
  const std::string definition = folder.File("zevind_d.txt");
  ASSERT_TRUE(WriteText(definition, "Datei\tTitel\r\nfilename\t\r\n"));
  s.IndexTemplateFile = definition;
  TDlg_ComboEdit* form = Forms().Dlg_ComboEdit;
  form->LoadDefinition();
  const std::string index = src + "/a.tif-b.tif.txt";
  ASSERT_TRUE(WriteText(index, "a.tif\tEG\r\nb.tif\tOG\r\n"));
  prompt.AnswerFiles({QString::fromStdString(index)});
  frame->Import1Click();
  ASSERT_NE(GetActiveEditor(), nullptr);
  EXPECT_EQ(GetActiveEditor()->GetRaster()->GetFileName(), src + "/b.tif");
  ASSERT_TRUE(form->isVisible());
  EXPECT_EQ(form->FieldText(2), "OG");
  EXPECT_EQ(form->windowTitle(), QStringLiteral("Indexing - 2 [2]"));
  // Navigate counts images from 0 while FieldText counts fields from 1, so this shows the second
  // field of the first image, a.tif.
  form->Navigate(0);
  EXPECT_EQ(form->FieldText(2), "EG");
  form->CloseForm();

  // A file that does not fit the definition offers the options again.
  ASSERT_TRUE(WriteText(definition, "Datei\tTitel\r\n\tfilename\r\n"));
  form->LoadDefinition();
  bool offered = false;
  OnModals({[&](QWidget* modal) {
    offered = modal == Forms().Dlg_IndexOpt;
    Forms().Dlg_IndexOpt->SendCommand(ui::IDCANCEL);
  }});
  prompt.AnswerFiles({QString::fromStdString(index)});
  frame->Import1Click();
  EXPECT_TRUE(offered);
  EXPECT_EQ(RasterEngine().LastMessageText, "Indexdatei passt nicht zur Formatvorlage");
  EXPECT_FALSE(form->isVisible());
}

TEST_F(BatchCommandsTest, ClosingTheMainWindowAsksForTheTablesChanges) {
  TDlg_Table* table = Forms().Dlg_Table;
  table->show();
  const std::string file = folder.File("mess.txt");
  ASSERT_TRUE(WriteText(file, "1;2\r\n"));
  table->LoadTableFile(file);
  table->SetCurrentCell(0, 1);
  prompt.AnswerMessage(ui::IDCANCEL);
  // A close event starts out accepted, so a false result shows that the window itself refused
  // after the cancelled question.
  QCloseEvent close;
  QApplication::sendEvent(frame.get(), &close);
  EXPECT_FALSE(close.isAccepted());
  prompt.AnswerMessage(ui::IDYES);
  QCloseEvent again;
  QApplication::sendEvent(frame.get(), &again);
  EXPECT_TRUE(again.isAccepted());
  // Answering Yes saves before the window closes: the file loaded with ";" is written back with a
  // tab between its cells.
  EXPECT_EQ(ReadText(file), "1\t2\r\n");
}

}  // namespace batch_commands_test
