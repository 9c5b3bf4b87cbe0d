// The editor's file commands in the main frame's menu and the DXF import
// into a new editor window.
#include "rasterctl/editor/file_commands.h"

#include "rasterctl/editor/editor_menus.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <fstream>

#include "platform/ui/prompt.h"
#include "platform/win/common_test_support.h"
#include "rasterctl/core/engine_context.h"
#include "rasterctl/editor/control_test_support.h"
#include "rasterctl/editor/editor_window.h"
#include "rasterctl/editor/main_frame.h"
#include "rasterctl/raster/in_memory_raster.h"
#include "rasterctl/vector/vector_list.h"

namespace {

// Gives each test its own frame and temporary folder. The engine and the active editor are global,
// so TearDown has to put back what a test changed there.
class FileCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    control_test::EnsureApplication();
    ASSERT_TRUE(folder.IsValid());
    frame = std::make_unique<TForm1>();
    RasterEngine().SilentMessages = true;
  }
  // The windows are closed and the pending events handled while the frame still exists, since the
  // MDI area belongs to it. Only then are the frame and the global state reset.
  void TearDown() override {
    frame->MdiArea()->closeAllSubWindows();
    QCoreApplication::processEvents();
    frame.reset();
    SetActiveEditor(nullptr);
    RasterEngine().RecentFileList.clear();
    RasterEngine().SilentMessages = false;
  }
  test_support::CTempFolder folder;
  std::unique_ptr<TForm1> frame;
};

TEST_F(FileCommandsTest, MenuOffersTheEditorsFileCommands) {
  QMenu menu;
  // The menu gets a function that returns the current editor, not an editor. That lets the test
  // set the editor to null after the menu is built.
  AddEditorMenu(menu, TEditorMenu::File, [] { return GetActiveEditor(); });
  QStringList captions;
  for (QAction* action : menu.actions())
    if (!action->isSeparator()) captions << action->text();
  // (The frame's own "Indexing..." with F11 shows the indexing options.)
  EXPECT_EQ(captions, (QStringList{"&Export Raster...", "Vektoren laden...",
                                   "Vektoren speichern...", "Export D&XF...", "&Drucken..."}));
  // Found by object name, so the lookup does not depend on the caption.
  auto* print = menu.findChild<QAction*>(QStringLiteral("Drucken1"));
  ASSERT_NE(print, nullptr);
  EXPECT_EQ(print->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_P));
  // Without an editor the commands do nothing (and ask nothing).
  ui::CScriptedPrompt prompt;
  // Makes the scripted prompt the active one for the rest of the test. It has no answers prepared,
  // and its list of questions shows whether the command asked anything.
  ui::CPromptScope scope(prompt);
  SetActiveEditor(nullptr);
  menu.actions()[0]->trigger();
  EXPECT_TRUE(prompt.Questions().empty());
  // The main frame's own DXF import follows the editor's commands.
  EXPECT_NE(frame->findChild<QAction*>(QStringLiteral("DXFImport1")), nullptr);
}

TEST_F(FileCommandsTest, DxfImportOpensANewEditorWithTheDrawing) {
  const std::string dxf = folder.File("haus.dxf");
  // Pairs of group code and value: one LINE on layer 0 from (0, 0, 0) to (2, 1, 0). The temporary
  // stream is closed at the end of the statement, so the file is complete before the import reads
  // it.
  std::ofstream(dxf) << "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n0\n10\n0\n20\n0\n30\n0\n11\n2\n21\n"
                        "1\n31\n0\n0\nENDSEC\n0\nEOF\n";
  ASSERT_EQ(ImportDxfIntoNewEditor(*frame, dxf), 1) << RasterEngine().LastMessageText;
  ASSERT_EQ(frame->MdiArea()->subWindowList().size(), 1);
  TForm2* editor = GetActiveEditor();
  ASSERT_NE(editor, nullptr);
  // The import names the raster after the drawing: haus.dxf becomes haus_FM.tif in the same
  // folder. The recent files list shows this name, not that of the DXF file.
  EXPECT_EQ(editor->GetRaster()->GetFileName(), folder.File("haus_FM.tif"));
  EXPECT_EQ(editor->LayerVectors->Count(), 1);
  EXPECT_EQ(frame->RecentItemText(0), QString::fromStdString(folder.File("haus_FM.tif")));

  // A file that is no DXF leaves no window.
  std::ofstream(folder.File("bad.dxf")) << "not a drawing\n";
  // A negative status with no objects read makes the import close its window again. The one window
  // still counted is that of haus.dxf.
  EXPECT_LT(ImportDxfIntoNewEditor(*frame, folder.File("bad.dxf")), 0);
  QCoreApplication::processEvents();
  EXPECT_EQ(frame->MdiArea()->subWindowList().size(), 1);
}

}  // namespace
