// The main window as the stand-alone program shows it: the speed buttons
// of its tool bar acting on the active editor and the tools, their hints,
// the frame's tool palette and overview window items with and without an
// editor, the overview window's mode menus, and the start message.
#include <gtest/gtest.h>

#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QWindow>
#include <filesystem>

#include "platform/win/common_test_support.h"
#include "rasterctl/core/configuration.h"
#include "rasterctl/core/engine_context.h"
#include "rasterctl/core/raster_settings.h"
#include "rasterctl/editor/control_test_support.h"
#include "rasterctl/editor/main_frame.h"
#include "rasterctl/editor/overview_window.h"
#include "rasterctl/editor/progress_callback.h"
#include "rasterctl/editor/tool_palette.h"
#include "rasterctl/editor/vector_commands.h"
#include "rasterctl/formats/tiff_test_support.h"

namespace main_frame_tool_bar_test {

namespace fs = std::filesystem;

class MainFrameToolBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    control_test::EnsureApplication();
    saved = RasterEngine().RasterSettings;
    RasterEngine().RasterSettings.EraserWidth = 16;
    frame = std::make_unique<TForm1>();
    frame->resize(1000, 700);
    SetEditorFrame(frame.get());
    SetToolButtons(frame.get());
    SelectPenTool(kToolMarker);
    SelectPenColour(0);
    RasterEngine().SilentMessages = true;
    folder = fs::temp_directory_path() /
             ("mero-toolbar-" + std::to_string(::getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(folder);
  }
  void TearDown() override {
    frame->MdiArea()->closeAllSubWindows();
    QCoreApplication::processEvents();
    delete CurrentViewForm();
    ToolBoxWindow().hide();
    SetActiveEditor(nullptr);
    SetToolButtons(nullptr);
    SetEditorFrame(nullptr);
    frame.reset();
    RasterEngine().RasterSettings = saved;
    RasterEngine().RecentFileList.clear();
    RasterEngine().SilentMessages = false;
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }
  std::string Tiff(const std::string& name) const {
    tiff_test::TPage page = tiff_test::MakePage(1, COMPRESSION_CCITTFAX4);
    const tiff_test::TQuietLibTiff quiet;
    const std::string path = (folder / name).string();
    EXPECT_TRUE(tiff_test::WriteTiff(path, {page}, false));
    return path;
  }
  TForm2* OpenEditor() {
    EXPECT_EQ(frame->OpenRasterFile(Tiff("plan.tif"), true), 1);
    return GetActiveEditor();
  }
  QToolButton* Button(const char* name) {
    QToolButton* button = frame->SpeedButton(name);
    EXPECT_NE(button, nullptr) << name;
    return button;
  }
  void Click(const char* name) {
    if (QToolButton* button = Button(name)) button->click();
  }
  QAction* Item(const char* name) {
    return frame->menuBar()->findChild<QAction*>(QString::fromLatin1(name));
  }

  std::unique_ptr<TForm1> frame;
  TRasterSettings saved;
  fs::path folder;
};

TEST_F(MainFrameToolBarTest, TheButtonsStandInTheirOrderWithTheirHints) {
  ASSERT_NE(frame->Panel2(), nullptr);
  const char* names[] = {
      "SB_Scannen1",          "SB_Preview1",           "SB_Import1",         "SB_Export1",
      "SB_Drucken1",          "SB_Zusammenfuegen1",    "SB_Vektorisieren1",  "SB_ZoomPlus1",
      "SB_ZoomMinus1",        "SB_ZoomFenster1",       "SB_ZoomXY1",         "SB_ZoomGrenzen1",
      "SB_VorherigeAnsicht1", "SB_Markierer1",         "SB_Stift1",          "SB_Radier1",
      "SB_Stiftbreite1",      "SB_StiftfarbeSchwarz1", "SB_StiftfarbeWeiss1"};
  int left = -1;
  frame->show();
  QApplication::processEvents();
  for (const char* name : names) {
    QToolButton* button = Button(name);
    ASSERT_NE(button, nullptr);
    EXPECT_GT(button->x(), left) << name << " is out of its place";
    left = button->x();
  }
  EXPECT_EQ(Button("SB_ZoomFenster1")->text(), QStringLiteral(" F"));
  EXPECT_EQ(Button("SB_Zusammenfuegen1")->toolTip(), QStringLiteral("Zusammenfügen"));
  // Marker and black pen are pressed at the start; the widths are in the
  // pen's and the eraser's hints.
  EXPECT_TRUE(Button("SB_Markierer1")->isChecked());
  EXPECT_TRUE(Button("SB_StiftfarbeSchwarz1")->isChecked());
  EXPECT_EQ(Button("SB_Radier1")->toolTip(), QStringLiteral("Radiergummi (16)"));
  EXPECT_EQ(Button("SB_Stift1")->toolTip(),
            QStringLiteral("Stift (%1)").arg(RasterEngine().RasterSettings.PenWidth));
}

// Each zoom button enters its mode on the active editor and leaves it on
// the second click, shown pressed meanwhile; without an editor nothing
// happens and nothing stays pressed.
TEST_F(MainFrameToolBarTest, TheZoomButtonsEnterAndLeaveTheEditorsModes) {
  const struct {
    const char* button;
    uint8_t mode;
    uint8_t window;
  } cases[] = {{"SB_ZoomPlus1", kZoomPlus, kZoomWindowOff},
               {"SB_ZoomMinus1", kZoomMinus, kZoomWindowOff},
               {"SB_ZoomXY1", kZoomXY, kZoomWindowOff},
               {"SB_ZoomFenster1", kZoomNone, kZoomWindowArmed}};
  for (const auto& c : cases) {
    Click(c.button);
    EXPECT_FALSE(Button(c.button)->isChecked()) << c.button << " without an editor";
  }
  TForm2* editor = OpenEditor();
  ASSERT_NE(editor, nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    Click(c.button);
    EXPECT_EQ(editor->ZoomMode, c.mode);
    EXPECT_EQ(editor->ZoomWindowState, c.window);
    EXPECT_TRUE(Button(c.button)->isChecked());
    Click(c.button);
    EXPECT_EQ(editor->ZoomMode, kZoomNone);
    EXPECT_EQ(editor->ZoomWindowState, kZoomWindowOff);
    EXPECT_FALSE(Button(c.button)->isChecked());
  }
  // "Zoom Grenzen" shows the whole raster, "Vorherige Ansicht" goes back.
  editor->ZoomAt(0, 0, 1.0);
  Click("SB_ZoomGrenzen1");
  EXPECT_NE(editor->Scroller->Scale(), 1.0);
  Click("SB_VorherigeAnsicht1");
  EXPECT_DOUBLE_EQ(editor->Scroller->Scale(), 1.0);
}

// The tool buttons select their tool (the pressed one follows), a second
// click on the eraser cycles its width 16, 32, 8, and the colour buttons
// choose the pen's colour.
TEST_F(MainFrameToolBarTest, TheToolButtonsChooseToolWidthAndColour) {
  Click("SB_Stift1");
  EXPECT_EQ(FreehandTool(), kToolPen);
  EXPECT_TRUE(Button("SB_Stift1")->isChecked());
  EXPECT_FALSE(Button("SB_Markierer1")->isChecked());
  Click("SB_Radier1");
  EXPECT_EQ(FreehandTool(), kToolEraser);
  EXPECT_EQ(GetEraserWidth(), 16);
  for (int32_t width : {32, 8, 16}) {
    Click("SB_Radier1");
    EXPECT_EQ(GetEraserWidth(), width);
    EXPECT_EQ(Button("SB_Radier1")->toolTip(), QStringLiteral("Radiergummi (%1)").arg(width));
  }
  Click("SB_StiftfarbeWeiss1");
  EXPECT_EQ(PenColor(), 0xFFFFFFu);
  EXPECT_TRUE(Button("SB_StiftfarbeWeiss1")->isChecked());
  EXPECT_FALSE(Button("SB_StiftfarbeSchwarz1")->isChecked());
  // A tool chosen in the menus presses its button as well.
  SelectPenTool(kToolMarker);
  EXPECT_TRUE(Button("SB_Markierer1")->isChecked());
  EXPECT_FALSE(Button("SB_Radier1")->isChecked());
}

TEST_F(MainFrameToolBarTest, TheRatioButtonShowsTheSettingsRatio) {
  const struct {
    const char* x;
    const char* y;
    const char* caption;
  } cases[] = {{"1", "1", "1:1"}, {"2", "1", "2:1"}, {"10", "3", "X:Y"}, {"0.5", "1", "X:Y"}};
  for (const auto& c : cases) {
    TRasterSettings& s = RasterEngine().RasterSettings;
    s.ZoomXText = c.x;
    s.ZoomYText = c.y;
    s.ZoomXY = 2.5;
    frame->UpdateZoomXYButton();
    EXPECT_EQ(Button("SB_ZoomXY1")->text(), QString::fromUtf8(c.caption)) << c.x << ":" << c.y;
    EXPECT_EQ(Button("SB_ZoomXY1")->toolTip(),
              QStringLiteral("Zoom %1 : %2").arg(QString::fromUtf8(c.x), QString::fromUtf8(c.y)));
    EXPECT_DOUBLE_EQ(frame->ZoomXYFactor(), 2.5);
  }
}

// The frame's tool palette and overview items work without an editor,
// are checked by their windows, and keep their state in the settings;
// the overview window's menu follows its mode.
TEST_F(MainFrameToolBarTest, ThePaletteAndTheOverviewWindowComeWithoutAnEditor) {
  TRasterSettings& s = RasterEngine().RasterSettings;
  Item("Werkzeugkasten1a")->trigger();
  EXPECT_TRUE(ToolBoxWindow().isVisible());
  EXPECT_TRUE(s.ToolBoxVisible);
  Item("Uebersichtsfenster1")->trigger();
  TViewForm2* overview = CurrentViewForm();
  ASSERT_NE(overview, nullptr);
  EXPECT_TRUE(s.OverviewVisible);
  auto* view = qobject_cast<QMenu*>(Item("Werkzeugkasten1a")->parent());
  ASSERT_NE(view, nullptr);
  emit view->aboutToShow();
  EXPECT_TRUE(Item("Werkzeugkasten1a")->isChecked());
  EXPECT_TRUE(Item("Uebersichtsfenster1")->isChecked());

  // Overview mode: "&Übersicht" (bold), "&Lupe", "&Neu zeichnen"; the
  // magnifier: "&Übersicht", "&Lupe" (bold).
  QMenuBar* bar = overview->MenuBar();
  ASSERT_NE(bar, nullptr);
  auto item = [bar](const char* name) {
    return bar->findChild<QAction*>(QString::fromLatin1(name));
  };
  overview->SetOverviewMode(true);
  EXPECT_EQ(bar->objectName(), QStringLiteral("MainMenu2"));
  EXPECT_TRUE(item("Neuzeichnen2")->isVisible());
  EXPECT_TRUE(item("Uebersicht1")->font().bold());
  item("Lupe1")->trigger();
  EXPECT_FALSE(overview->OverviewMode());
  EXPECT_FALSE(s.OverviewWholeImage);
  EXPECT_EQ(bar->objectName(), QStringLiteral("MainMenu3"));
  EXPECT_FALSE(item("Neuzeichnen2")->isVisible());
  EXPECT_TRUE(item("Lupe1")->font().bold());
  EXPECT_FALSE(item("Uebersicht1")->font().bold());
  item("Uebersicht1")->trigger();
  EXPECT_TRUE(overview->OverviewMode());

  Item("Werkzeugkasten1a")->trigger();
  Item("Uebersichtsfenster1")->trigger();
  EXPECT_FALSE(ToolBoxWindow().isVisible());
  EXPECT_EQ(CurrentViewForm(), nullptr);
  EXPECT_FALSE(s.ToolBoxVisible);
  EXPECT_FALSE(s.OverviewVisible);
}

// Whether the main window was shown on the screen when each load began.
class TExposureDisplay : public IProgressDisplay {
 public:
  explicit TExposureDisplay(QWidget& window) : window_(window) {}
  void BeginProgress(const std::string&, bool, bool) override {
    Exposed.push_back(window_.windowHandle() && window_.windowHandle()->isExposed());
  }
  void StepProgress(int32_t, bool) override {}
  void EndProgress() override {}
  void SetStatusCaption(const std::string&) override {}
  bool AbortRequested() override { return false; }
  void ProcessMessages() override {}
  std::vector<bool> Exposed;

 private:
  QWidget& window_;
};

// The start message opens the palette as the settings say and each file
// (".tif" added to a name without an extension; a missing one is skipped
// without a word), the window being shown maximised.
TEST_F(MainFrameToolBarTest, TheStartMessageOpensTheCommandLinesFiles) {
  const std::string plan = Tiff("plan.tif");
  Tiff("zweit.tif");
  TRasterSettings& s = RasterEngine().RasterSettings;
  s.ToolBoxVisible = true;
  s.OverviewVisible = false;
  RasterEngine().LastMessageText.clear();
  frame->ShowAsProgram(
      {(folder / "plan").string(), (folder / "weg.tif").string(), (folder / "zweit.tif").string()});
  EXPECT_TRUE(frame->isVisible());
  EXPECT_TRUE(frame->windowState() & Qt::WindowMaximized);
  EXPECT_TRUE(frame->IsProgram());
  // The files open on the start message, after the window is up: each
  // load begins in a window that the system shows.
  EXPECT_TRUE(frame->MdiArea()->subWindowList().isEmpty());
  TExposureDisplay display(*frame);
  SetProgressDisplay(&display);
  QCoreApplication::sendPostedEvents(frame.get(), kStartMessageEvent);
  for (int step = 0; step < 1000 && frame->MdiArea()->subWindowList().size() < 2; ++step)
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  SetProgressDisplay(nullptr);
  ASSERT_FALSE(display.Exposed.empty());
  for (bool exposed : display.Exposed) EXPECT_TRUE(exposed);
  const QList<QMdiSubWindow*> editors = frame->MdiArea()->subWindowList();
  ASSERT_EQ(editors.size(), 2);
  EXPECT_TRUE(ToolBoxWindow().isVisible());
  EXPECT_EQ(CurrentViewForm(), nullptr);
  EXPECT_TRUE(RasterEngine().LastMessageText.empty()) << RasterEngine().LastMessageText;
  EXPECT_EQ(RasterEngine().RecentFileList.back(), plan);
}

// Closing the program's main window writes "zev.cfg": its options ("Bilder
// glätten"), which tool windows were open and the recent files, every
// reserved byte as it was read; the next start opens the windows as they
// were closed.
TEST_F(MainFrameToolBarTest, ClosingTheProgramKeepsItsSettingsForTheNextStart) {
  TRasterEngine& engine = RasterEngine();
  struct TConfigName {
    TRasterEngine& engine;
    std::string saved = engine.ConfigFileName;
    ~TConfigName() { engine.ConfigFileName = saved; }
  } config_name{engine};
  engine.ConfigFileName = (folder / "zev.cfg").string();
  TRasterSettings before = engine.RasterSettings;
  for (size_t i = 0; i < before.Reserved2.size(); ++i)
    before.Reserved2[i] = static_cast<uint8_t>(i * 7 + 1);
  before.Reserved1.fill(0x5A);
  before.ToolBoxVisible = false;
  before.OverviewVisible = true;
  const std::vector<uint8_t> old_bytes = SettingsToBytes(before);
  ASSERT_TRUE(test_support::WriteBinaryFile(engine.ConfigFileName, old_bytes));
  LoadSettings(engine);
  ASSERT_TRUE(engine.RasterSettings.SmoothDisplay);
  const std::string plan = Tiff("plan.tif");

  frame->ShowAsProgram({plan});
  // The start message, once the window is shown, opens the overview window
  // and the file.
  for (int step = 0; step < 1000 && frame->MdiArea()->subWindowList().isEmpty(); ++step)
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  ASSERT_NE(CurrentViewForm(), nullptr);
  Item("Halbtondarstellung1")->trigger();
  Item("Werkzeugkasten1a")->trigger();
  Item("Uebersichtsfenster1")->trigger();
  ASSERT_TRUE(ToolBoxWindow().isVisible());
  ASSERT_EQ(CurrentViewForm(), nullptr);
  EXPECT_TRUE(frame->close());

  const std::vector<uint8_t> bytes = test_support::ReadBinaryFile(engine.ConfigFileName);
  ASSERT_EQ(bytes.size(), kRasterSettingsSize);
  TRasterSettings written;
  ASSERT_TRUE(SettingsFromBytes(bytes.data(), bytes.size(), written));
  EXPECT_FALSE(written.SmoothDisplay);
  EXPECT_TRUE(written.ToolBoxVisible);
  EXPECT_FALSE(written.OverviewVisible);
  EXPECT_EQ(written.RecentFiles[0], plan);
  EXPECT_EQ(written.Reserved1, before.Reserved1);
  EXPECT_EQ(written.Reserved2, before.Reserved2);
  // The next start.
  ToolBoxWindow().hide();
  engine.RasterSettings = TRasterSettings{};
  LoadSettings(engine);
  SetEditorFrame(nullptr);
  frame = std::make_unique<TForm1>();
  SetEditorFrame(frame.get());
  SetToolButtons(frame.get());
  frame->ShowAsProgram({});
  for (int step = 0; step < 1000 && !ToolBoxWindow().isVisible(); ++step)
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  EXPECT_TRUE(ToolBoxWindow().isVisible());
  EXPECT_EQ(CurrentViewForm(), nullptr);
  EXPECT_FALSE(engine.RasterSettings.SmoothDisplay);
  ASSERT_FALSE(engine.RecentFileList.empty());
  EXPECT_EQ(engine.RecentFileList[0], plan);
}

// A right-button press on "X:Y" opens the ratio's dialog at the mouse; its
// OK stores the ratio and the button shows it; a left click only zooms.
TEST_F(MainFrameToolBarTest, TheRightButtonOnTheRatioButtonSetsTheRatio) {
  frame->show();
  QApplication::processEvents();
  QToolButton* xy = Button("SB_ZoomXY1");
  ASSERT_NE(xy, nullptr);
  bool asked = false;
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<TDlg_Zoomx_y*>(QApplication::activeModalWidget());
    asked = dialog != nullptr;
    if (!dialog) return;
    dialog->Edit1->setText(QStringLiteral("3"));
    dialog->Edit2->setText(QStringLiteral("1"));
    dialog->accept();
  });
  QTest::mousePress(xy, Qt::RightButton, Qt::NoModifier, QPoint(4, 4));
  EXPECT_TRUE(asked);
  EXPECT_EQ(xy->text(), QStringLiteral("3:1"));
  EXPECT_DOUBLE_EQ(frame->ZoomXYFactor(), 3.0);
  EXPECT_EQ(RasterEngine().RasterSettings.ZoomXText, "3");
}

// "&Symbole anordnen" lines the minimised editor windows up along the
// bottom of the area, side by side; the others stay where they are.
TEST_F(MainFrameToolBarTest, ArrangeIconsLinesUpTheMinimisedWindows) {
  frame->show();
  for (const char* name : {"a.tif", "b.tif", "c.tif"})
    ASSERT_EQ(frame->OpenRasterFile(Tiff(name), true), 1);
  const QList<QMdiSubWindow*> windows = frame->MdiArea()->subWindowList();
  ASSERT_EQ(windows.size(), 3);
  windows[0]->showMinimized();
  windows[2]->showMinimized();
  windows[1]->move(40, 30);
  QApplication::processEvents();
  Item("ArrangeIcons1")->trigger();
  const int bottom = frame->MdiArea()->viewport()->height();
  EXPECT_EQ(windows[0]->geometry().left(), 0);
  EXPECT_EQ(windows[0]->geometry().bottom() + 1, bottom);
  EXPECT_EQ(windows[2]->geometry().left(), windows[0]->geometry().right() + 1);
  EXPECT_EQ(windows[2]->geometry().bottom() + 1, bottom);
  EXPECT_EQ(windows[1]->pos(), QPoint(40, 30));
}

}  // namespace main_frame_tool_bar_test
