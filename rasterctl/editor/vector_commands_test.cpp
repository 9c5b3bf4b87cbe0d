/*
 * Runs the editor's vector, wall, text region and drawing tool commands against a stub vectoriser.
 * A test opens a raster, calls a click handler or run method, then compares what the stub noted
 * with what the editor and the engine hold afterwards. The fixture puts the stub into the shared
 * engine and takes it out again, along with any changed settings. One test swaps the stub for the
 * library's own recognition. Tool, pen colour, eraser width and the tool windows live outside the
 * fixture, so the tests that change them put them back themselves.
 */
#include "rasterctl/editor/vector_commands.h"

#include "rasterctl/editor/editor_menus.h"
#include "rasterctl/editor/raster_commands.h"

#include <QMenu>
#include <QMenuBar>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "platform/ui/prompt.h"
#include "rasterctl/core/raster_status.h"
#include "rasterctl/editor/digitiser_commands.h"
#include "rasterctl/editor/editor_test_support.h"
#include "rasterctl/editor/library_startup.h"
#include "rasterctl/editor/text_entry.h"
#include "rasterctl/editor/tool_palette.h"
#include "rasterctl/raster/undo_list.h"
#include "rasterctl/recognition/connected_components.h"
#include "rasterctl/recognition/recognition_services.h"
#include "rasterctl/vector/vector_element.h"
#include "rasterctl/vector/vector_list.h"
#include "rasterctl/vector/vector_texts.h"

namespace {

using editor_test::EditorFixture;
using editor_test::MakePage;
namespace fs = std::filesystem;

// A vectoriser that draws one line over the raster it is given, from its
// top-left to its bottom-right corner, and blanks the raster as a real one
// blanks what it recognises. It notes what it was handed.
class TStubVectoriser : public TRecognitionServicesStandIn {
 public:
  // The line runs from 0,0 to width - 1, height - 1 of the raster handed in, so its end point
  // tells a test which raster was used: 399 in X2 means the 400 pixel page.
  int32_t VectorizeRaster(TCRaster& raster, TVecList& vectors, TVecList* digitised,
                          const TRasterProgress&, bool recognise_text, int32_t mode) override {
    ++calls;
    width = raster.GetWidth(), height = raster.GetHeight();
    texts = recognise_text;
    this->mode = mode;
    // Fonts and text height are read from the engine during the call, because a region run changes
    // them for its own duration and puts them back before the test could look.
    fonts = raster.Engine().RasterSettings.UseFonts;
    text_height = raster.Engine().RasterSettings.OcrMaxHeightMM;
    // Just the first digitised element is noted; with no list or an empty one both values keep
    // their -1.
    if (digitised && digitised->Count() > 0)
      digitised_x = digitised->GetVec(0)->X1, digitised_y = digitised->GetVec(0)->Y1;
    vectors.AddVec(TVec::CreateLine(1, 0, 0, width - 1, height - 1, 1));
    // The blanking gives the black pixel checks their force: if a command forgot to restore the
    // raster, the count would differ from the one taken before the run.
    raster.OpenRowCacheDefault();
    raster.FillRect({0, 0, width - 1, height - 1}, 0xFF);
    raster.FlushRowCache();
    return 1;
  }
  // Notes how many elements it was given, in which colour and where the first begins, but paints
  // nothing, so the raster keeps its pixels here.
  int32_t PaintVectorsIntoRaster(TCRaster&, uint8_t colour, TVecList& vectors) override {
    painted = vectors.Count();
    painted_colour = colour;
    if (vectors.Count() > 0) painted_x = vectors.GetVec(0)->X1;
    return 1;
  }
  // Reports the wall type the test has set and succeeds every time, so a mismatch has to be
  // noticed by the command and not by the service.
  int32_t FindWalls(TCRaster&, TVecList&, const TRect& rect, int32_t, TWallResult& walls) override {
    walls.WallLines = found_wall_type;
    wall_rect = rect;
    return 1;
  }
  // Counted apart from calls, so a test can tell a wall run from a plain one.
  int32_t VectorizeWallsRaster(TCRaster&, TVecList& vectors, const TRasterProgress&, bool,
                               TWallResult&) override {
    ++wall_calls;
    vectors.AddVec(TVec::CreateLine(6, 0, 0, 5, 0, 1));
    return 1;
  }
  // The -1 start values differ from what a run can leave: mode is 0 or 1 in these tests, and
  // painting an empty list would leave 0 in painted.
  int calls = 0, wall_calls = 0;
  int32_t width = 0, height = 0, mode = -1;
  bool texts = false;
  std::array<bool, 4> fonts{};
  double text_height = 0;
  double digitised_x = -1, digitised_y = -1;
  // The one input among these fields: a test sets it before the run, and FindWalls hands it to the
  // command.
  int32_t found_wall_type = 1;
  int32_t painted = -1, painted_colour = -1;
  double painted_x = -1;
  TRect wall_rect{};
};

// Settings and library folder are copied before each test and written back after it, since the
// engine outlives the fixture and later tests would otherwise inherit the changes.
class VectorCommandsTest : public EditorFixture {
 protected:
  void SetUp() override {
    EditorFixture::SetUp();
    saved_settings = RasterEngine().RasterSettings;
    saved_library = RasterEngine().LibraryFolder;
    // The engine gets the address of a fixture member, so TearDown must withdraw it before the
    // fixture is destroyed. Each test has a fixture of its own, and the stub's counters therefore
    // start at zero.
    SetRecognitionServices(RasterEngine(), &stub);
  }
  void TearDown() override {
    SetRecognitionServices(RasterEngine(), nullptr);
    RasterEngine().RasterSettings = saved_settings;
    RasterEngine().LibraryFolder = saved_library;
    EditorFixture::TearDown();
  }
  // Does no range check and refers straight into the editor's list: assert the count first, and
  // fetch the element anew after each command, since a run may free the old ones.
  const TVec& Vec(int32_t i) { return *editor->Vectors->GetVec(i); }

  TStubVectoriser stub;
  TRasterSettings saved_settings;
  std::string saved_library;
};

// A 24 bit raster must be turned away before the vectoriser is reached: message and status are
// set, and the call count stays 0.
TEST_F(VectorCommandsTest, ColourRasterIsRefused) {
  Open(TCRaster::CreateBlank(RasterEngine(), 200, 100, 24, 300, 0xFF));
  editor->Vektorisieren1Click();
  EXPECT_EQ(RasterEngine().LastMessageText, kBilevelOnlyText);
  EXPECT_EQ(editor->LastStatus, kRasterInternalError);
  EXPECT_EQ(stub.calls, 0);
}

TEST_F(VectorCommandsTest, WholeRasterIsVectorisedAndRestored) {
  Open(MakePage(400, 300));
  const int64_t black = raster->CountBlackPixels();
  editor->Vektorisieren1Click();
  ASSERT_EQ(stub.calls, 1);
  EXPECT_EQ(stub.width, 400);
  EXPECT_EQ(stub.mode, 1);
  EXPECT_EQ(editor->LastVectoriseStatus, 1);
  // The vectoriser blanked the raster; its own undo step brought it back.
  EXPECT_EQ(raster->CountBlackPixels(), black);
  // An empty undo list shows that the command used up its own step and left none behind for the
  // user.
  EXPECT_EQ(raster->FUndo->Count(), 0);
  ASSERT_EQ(editor->Vectors->Count(), 1);
  EXPECT_DOUBLE_EQ(Vec(0).X2, 399);
  EXPECT_TRUE(editor->ShowVectors);
  EXPECT_EQ(editor->WorkRaster, nullptr);
}

// The marking includes both edges, so 100 to 299 gives a copy 200 wide and 50 to 149 one 100 high.
// The digitised point 120,60 becomes 20,10 in the copy. The stub's line from 0,0 to 199,99 comes
// back shifted by 100,50 and ends at 299,149.
TEST_F(VectorCommandsTest, MarkingGivesVectorsInsideItAtTheirPlace) {
  Open(MakePage(400, 300));
  const int64_t black = raster->CountBlackPixels();
  editor->DigiVectors->AddVec(TVec::CreateLine(1, 120, 60, 130, 60, 1));
  editor->SetMarking(TRect{100, 50, 299, 149});
  editor->Vektorisieren1Click();
  ASSERT_EQ(stub.calls, 1);
  EXPECT_EQ(stub.width, 200);
  EXPECT_EQ(stub.height, 100);
  // The digitised points were handed over in the copy's coordinates and
  // moved back afterwards.
  EXPECT_DOUBLE_EQ(stub.digitised_x, 20);
  EXPECT_DOUBLE_EQ(stub.digitised_y, 10);
  EXPECT_DOUBLE_EQ(editor->DigiVectors->GetVec(0)->X1, 120);
  ASSERT_EQ(editor->Vectors->Count(), 1);
  EXPECT_DOUBLE_EQ(Vec(0).X1, 100);
  EXPECT_DOUBLE_EQ(Vec(0).Y1, 50);
  EXPECT_DOUBLE_EQ(Vec(0).X2, 299);
  EXPECT_DOUBLE_EQ(Vec(0).Y2, 149);
  EXPECT_EQ(raster->CountBlackPixels(), black);
}

// A Modified flag that is set brings up the question before anything is touched. Cancel must leave
// the elements as well as the flag, so that the next run asks again.
TEST_F(VectorCommandsTest, ModifiedVectorsAskFirstAndCancelKeepsThem) {
  Open(MakePage(400, 300));
  editor->Vectors->AddVec(TVec::CreateLine(1, 1, 1, 50, 1, 1));
  editor->Vectors->Modified = 1;
  ui::CScriptedPrompt prompt;
  prompt.AnswerMessage(ui::IDCANCEL);
  editor->Vektorisieren1Click();
  ASSERT_EQ(prompt.MessageTexts(),
            QStringList{QStringLiteral("Vektoren als DXF-Datei speichern?")});
  EXPECT_EQ(stub.calls, 0);
  EXPECT_EQ(editor->Vectors->Count(), 1);
  EXPECT_EQ(editor->Vectors->Modified, 1);
}

// The old line has to go before the run: were it kept, the count would be 2 and element 0 would
// end at 50 instead of 399.
TEST_F(VectorCommandsTest, NoFreesTheVectorsBeforeTheRun) {
  Open(MakePage(400, 300));
  editor->Vectors->AddVec(TVec::CreateLine(1, 1, 1, 50, 1, 1));
  editor->Vectors->Modified = 1;
  ui::CScriptedPrompt prompt;
  prompt.AnswerMessage(ui::IDNO);
  editor->Vektorisieren1Click();
  EXPECT_EQ(stub.calls, 1);
  ASSERT_EQ(editor->Vectors->Count(), 1);
  EXPECT_DOUBLE_EQ(Vec(0).X2, 399);
}

// OcrEnabled alone does not turn text recognition on; gs1.gcr must also lie in the library folder.
// The same page is run without and then with the file.
TEST_F(VectorCommandsTest, TextRecognitionNeedsTheFontFile) {
  // The process id in the name keeps test processes running side by side out of each other's
  // folder.
  const fs::path folder =
      fs::temp_directory_path() / ("vector_fonts_" + std::to_string(::getpid()));
  fs::create_directories(folder);
  RasterEngine().LibraryFolder = folder.string() + "/";
  RasterEngine().RasterSettings.OcrEnabled = true;
  Open(MakePage(200, 100));
  editor->Vektorisieren1Click();
  EXPECT_FALSE(stub.texts);
  std::ofstream(folder / "gs1.gcr") << "font";
  // Clears the flag so that the second run cannot stop at the question about saving the first
  // run's vectors.
  editor->Vectors->Modified = 0;
  editor->Vektorisieren1Click();
  EXPECT_TRUE(stub.texts);
  fs::remove_all(folder);
}

// Type 2 is expected and 1 is found, so the command must stop between FindWalls and the wall
// vectoriser, leaving the list empty.
TEST_F(VectorCommandsTest, WallTypeMismatchVectorisesNothing) {
  Open(MakePage(400, 300));
  RasterEngine().RasterSettings.DetectWalls = true;
  RasterEngine().RasterSettings.WallType = 2;
  stub.found_wall_type = 1;
  const TRect measured{10, 10, 60, 40};
  editor->VectorizeWalls(false, &measured);
  EXPECT_EQ(stub.wall_rect.right, 60);
  // The first 32 characters are exactly the opening sentence with its full stop; what follows it
  // is left open.
  EXPECT_EQ(editor->LastCommandMessage.substr(0, 32), "Kann Mauer nicht identifizieren.");
  EXPECT_EQ(stub.wall_calls, 0);
  EXPECT_EQ(editor->Vectors->Count(), 0);
  // Expected 3 takes 3 and more.
  RasterEngine().RasterSettings.WallType = 3;
  stub.found_wall_type = 4;
  editor->VectorizeWalls(false, &measured);
  EXPECT_EQ(stub.wall_calls, 1);
  EXPECT_EQ(editor->Vectors->Count(), 1);
}

TEST_F(VectorCommandsTest, VectorInfoCountsElementsAndTexts) {
  Open(MakePage(200, 100));
  for (int i = 0; i < 12; ++i) editor->Vectors->AddVec(TVec::CreateLine(1, i, 0, i, 10, 1));
  for (int i = 0; i < 3; ++i)
    editor->Vectors->Texts.AddText(TText::Create(i * 10, 5, RasterEngine().RasterSettings));
  editor->Vektorinfo1Click();
  EXPECT_EQ(RasterEngine().LastMessageText, "Anzahl der Vektoren: 12\r\nAnzahl der Texte: 3");
}

// A region run forces text recognition on although OcrEnabled is off, and passes mode 0 where the
// menu command passes 1. Kind 12 leaves just the first and last font on. These changes hold for
// the run alone, as the checks of the settings afterwards show.
TEST_F(VectorCommandsTest, RegionRunSwitchesFontsForItsKindOnly) {
  Open(MakePage(400, 300));
  RasterEngine().RasterSettings.UseFonts = {true, true, true, true};
  RasterEngine().RasterSettings.OcrEnabled = false;
  editor->Vectors->AddVec(TVec::CreateLine(1, 1, 1, 2, 2, 1));
  // 48 pixels at 400 dpi are about 3 mm: the text height stays 7 mm.
  editor->VectorizeRegion(*raster, TRect{100, 100, 199, 147}, false, 12);
  EXPECT_EQ(stub.mode, 0);
  EXPECT_TRUE(stub.texts);
  EXPECT_EQ(stub.fonts, (std::array<bool, 4>{true, false, false, true}));
  EXPECT_DOUBLE_EQ(stub.text_height, 7.0);
  EXPECT_EQ(RasterEngine().RasterSettings.UseFonts, (std::array<bool, 4>{true, true, true, true}));
  EXPECT_FALSE(RasterEngine().RasterSettings.OcrEnabled);
  // The old vectors went; the new one lies in the region.
  ASSERT_EQ(editor->Vectors->Count(), 1);
  EXPECT_DOUBLE_EQ(Vec(0).X1, 100);
  EXPECT_DOUBLE_EQ(Vec(0).Y2, 147);
  // Kind 9 only drops font 3; a tall region sets the height in millimetres.
  editor->VectorizeRegion(*raster, TRect{0, 0, 99, 199}, false, 9);
  EXPECT_EQ(stub.fonts, (std::array<bool, 4>{true, true, false, true}));
  // The region is 200 rows high: 200 * 25.4 / 400 = 12.7 mm, which is above the 7 mm that the low
  // region kept.
  EXPECT_NEAR(stub.text_height, 200 * 25.4 / 400, 1e-9);
}

// Recognition's own vectoriser: the page's lines come back and the raster
// is as it was; the options window opens on its page.
TEST_F(VectorCommandsTest, RecognitionVectorisesThePage) {
  // Recognition as the library's start-up installs it, whichever test ran
  // before.
  StartRecognition(RasterEngine());
  // The stub set in SetUp is taken out before recognition is installed, so that the run below
  // reaches the real vectoriser.
  SetRecognitionServices(RasterEngine(), nullptr);
  InstallRecognitionForEditors();
  Open(MakePage(400, 300));
  const int64_t black = raster->CountBlackPixels();
  RasterEngine().RasterSettings.Vectorize.Intensive = false;
  editor->Vektorisieren1Click();
  EXPECT_EQ(editor->LastStatus, 1);
  EXPECT_EQ(raster->CountBlackPixels(), black);
  // The frame's four sides and the two middle lines, split where they
  // cross.
  EXPECT_GE(editor->Vectors->Count(), 6);
  // Taken as parts of a unit vector, a value above 0.999 means less than about 2.6 degrees off an
  // axis, so slanted lines fail here.
  for (int32_t i = 0; i < editor->Vectors->Count(); ++i)
    EXPECT_TRUE(std::fabs(Vec(i).NX) > 0.999 || std::fabs(Vec(i).NY) > 0.999);
  editor->OptionenVektorisierung1Click();
  EXPECT_EQ(editor->LastStatus, 1);
  EXPECT_TRUE(RecognitionServices(RasterEngine()).OptionsWindowOpen());
  RecognitionServices(RasterEngine()).CloseOptionsWindow();
  EXPECT_FALSE(RecognitionServices(RasterEngine()).OptionsWindowOpen());
}

// Each row also sets a value that must not matter: the pen has eraser width 8 yet does not get
// cursor 6, and the marker has width 16 yet does not get 7.
TEST_F(VectorCommandsTest, ToolCursorFollowsToolColourAndWidth) {
  struct TCase {
    uint8_t tool;
    COLORREF colour;
    int32_t eraser;
    int32_t cursor;
  };
  // Tool, colour and width are shared by the whole process. The loop uses EXPECT and not ASSERT,
  // so a failing row still reaches the lines that put them back.
  const uint8_t old_tool = FreehandTool();
  const COLORREF old_colour = PenColor();
  const int32_t old_width = GetEraserWidth();
  for (const TCase& c :
       {TCase{kToolPen, 0, 8, 4}, TCase{kToolPen, 0xFFFFFF, 8, 5}, TCase{kToolPen, 0x00FF00, 8, 2},
        TCase{kToolEraser, 0, 8, 6}, TCase{kToolEraser, 0, 16, 7}, TCase{kToolEraser, 0, 32, 8},
        TCase{kToolMarker, 0, 16, 2}}) {
    FreehandTool() = c.tool;
    PenColor() = c.colour;
    SetEraserWidth(c.eraser);
    EXPECT_EQ(GetToolCursor(), c.cursor) << int(c.tool) << " " << c.colour << " " << c.eraser;
  }
  FreehandTool() = old_tool;
  PenColor() = old_colour;
  SetEraserWidth(old_width);
}

// The menus are given a function that returns the active editor, not an editor. Triggering the
// first action must therefore reach the stub through the editor opened here, and the info text
// then counts the one line it drew.
TEST_F(VectorCommandsTest, MenusActOnTheCurrentEditor) {
  Open(MakePage(200, 100));
  ASSERT_EQ(GetActiveEditor(), editor.get());
  QMenu vector, drawing;
  AddEditorMenu(vector, TEditorMenu::Vector, [] { return GetActiveEditor(); });
  AddEditorMenu(drawing, TEditorMenu::Drawing, [] { return GetActiveEditor(); });
  EXPECT_STREQ(EditorMenuCaption(TEditorMenu::Vector), "&Vektor");
  EXPECT_STREQ(EditorMenuCaption(TEditorMenu::Drawing), "&Zeichnen");
  // value(0) yields null for an empty menu, which the next line catches before the pointer is
  // used.
  QAction* vectorise = vector.actions().value(0);
  ASSERT_TRUE(vectorise);
  EXPECT_EQ(vectorise->objectName(), QStringLiteral("Vektorisieren1"));
  EXPECT_EQ(vectorise->shortcut(), QKeySequence(Qt::Key_F9));
  vectorise->trigger();
  EXPECT_EQ(stub.calls, 1);
  vector.findChild<QAction*>(QStringLiteral("Vektorinfo1"))->trigger();
  EXPECT_EQ(RasterEngine().LastMessageText, "Anzahl der Vektoren: 1\r\nAnzahl der Texte: 0");
}

// Choosing a tool must end what else would claim the mouse, so a marking and a zoom mode are set
// up first and have to be gone after the pen is chosen.
TEST_F(VectorCommandsTest, DrawingToolsAndTheToolBox) {
  Open(MakePage(200, 100));
  const uint8_t old_tool = FreehandTool();
  const COLORREF old_colour = PenColor();
  editor->SetMarking(TRect{10, 10, 50, 50});
  editor->ZoomPlus1Click();
  editor->Stift1Click();
  EXPECT_EQ(FreehandTool(), kToolPen);
  EXPECT_FALSE(editor->HasMarking);
  EXPECT_EQ(editor->ZoomMode, kZoomNone);
  editor->Radier1Click();
  EXPECT_EQ(FreehandTool(), kToolEraser);
  editor->Markierer1Click();
  EXPECT_EQ(FreehandTool(), kToolMarker);
  PenColor() = 0;
  // The command switches between black and white: from 0 to 0xFFFFFF and back again.
  editor->Stiftfarbe1Click();
  EXPECT_EQ(PenColor(), 0xFFFFFFu);
  editor->Stiftfarbe1Click();
  EXPECT_EQ(PenColor(), 0u);
  const bool points = ConstructionPoints();
  editor->Konstruktionspunkte1Click();
  EXPECT_NE(ConstructionPoints(), points);
  // A second click returns the switch to its old value for the tests that follow; the tool box
  // below is likewise closed again.
  editor->Konstruktionspunkte1Click();
  editor->Werkzeugkasten1Click();
  EXPECT_TRUE(ToolBoxWindow().isVisible());
  EXPECT_TRUE(RasterEngine().RasterSettings.ToolBoxVisible);
  editor->Werkzeugkasten1Click();
  EXPECT_FALSE(ToolBoxWindow().isVisible());
  FreehandTool() = old_tool;
  PenColor() = old_colour;
}

// With the text mode window shown and a text deleted, the run covers just that text's rectangle.
// It is 80 wide (100 to 179), so the element at X 110 is handed over at 110 - 100 = 10. Elements
// already there are kept, unlike in a plain run.
TEST_F(VectorCommandsTest, TextModeRevectorisesTheDeletedTextsRectangle) {
  Open(MakePage(400, 300));
  const int64_t black = raster->CountBlackPixels();
  // One element over the rectangle, one far from it.
  editor->Vectors->AddVec(TVec::CreateLine(1, 110, 60, 140, 60, 1));
  editor->Vectors->AddVec(TVec::CreateLine(1, 300, 250, 350, 250, 1));
  editor->Textmodus1Click();
  ASSERT_TRUE(TextModeWindowShown());
  TextDeleted() = true;
  DeletedTextRect() = TRect{100, 50, 179, 89};
  editor->Vektorisieren1Click();
  // Window and flag are reset before the next ASSERT, which could leave the test early and hand
  // text mode on to later tests.
  TextModeWindow().hide();
  TextDeleted() = false;
  // Only the covering element was drawn white into the copy, in its
  // coordinates.
  EXPECT_EQ(stub.painted, 1);
  EXPECT_EQ(stub.painted_colour, 255);
  EXPECT_DOUBLE_EQ(stub.painted_x, 10);
  ASSERT_EQ(stub.calls, 1);
  EXPECT_EQ(stub.width, 80);
  EXPECT_FALSE(stub.texts);
  // The old elements stay where they were, the new one lies in the
  // rectangle; the raster is untouched.
  ASSERT_EQ(editor->Vectors->Count(), 3);
  EXPECT_DOUBLE_EQ(Vec(0).X1, 110);
  // New elements are appended, so the two old ones keep the indices 0 and 1 and the new line is
  // number 2.
  EXPECT_DOUBLE_EQ(Vec(2).X1, 100);
  EXPECT_DOUBLE_EQ(Vec(2).Y2, 89);
  EXPECT_EQ(raster->CountBlackPixels(), black);
}

// Yes leads to a second prompt for the file name, hence two scripted answers. The run goes on
// after the export and replaces the old line, as with No.
TEST_F(VectorCommandsTest, YesExportsTheVectorsAsDxfBeforeTheRun) {
  const fs::path folder = fs::temp_directory_path() / ("vector_dxf_" + std::to_string(::getpid()));
  fs::create_directories(folder);
  Open(MakePage(400, 300));
  editor->Vectors->AddVec(TVec::CreateLine(1, 1, 1, 50, 1, 1));
  editor->Vectors->Modified = 1;
  ui::CScriptedPrompt prompt;
  prompt.AnswerMessage(ui::IDYES);
  prompt.AnswerFile(QString::fromStdString((folder / "plan.dxf").string()));
  editor->Vektorisieren1Click();
  EXPECT_TRUE(fs::exists(folder / "plan.dxf"));
  EXPECT_EQ(stub.calls, 1);
  ASSERT_EQ(editor->Vectors->Count(), 1);
  EXPECT_DOUBLE_EQ(Vec(0).X2, 399);
  fs::remove_all(folder);
}

}  // namespace
