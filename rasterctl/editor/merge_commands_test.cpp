/*
 * Drives the merge, affine point input, automatic placement and calibration commands of an editor
 * on small generated rasters. A test opens a main raster, in most cases attaches a part raster at
 * a position in main raster coordinates, runs a command and then checks sizes, single pixels, the
 * part rectangle and the undo list. Scripted prompts and a stub matcher stand in for the user and
 * for recognition, so the outcome follows from the numbers in the test. The tool windows and the
 * raster engine are shared by the tests, so the fixture resets them around each one. Rectangles
 * count their right and bottom edges as inside, so a width is right - left + 1.
 */
#include "rasterctl/editor/merge_commands.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "platform/ui/prompt.h"
#include "rasterctl/core/raster_status.h"
#include "rasterctl/editor/editor_test_support.h"
#include "rasterctl/ops/calibration_mapping.h"
#include "rasterctl/raster/undo_list.h"
#include "rasterctl/recognition/recognition_services.h"
#include "rasterctl/vector/georeference.h"
#include "rasterctl/writers/raster_saving.h"

namespace {

using editor_test::EditorFixture;
using editor_test::MakePage;

// A white bilevel raster with a black square of side 10 at (x, y).
std::unique_ptr<TCRaster> Marked(int32_t width, int32_t height, int32_t x, int32_t y,
                                 int32_t bits = 1) {
  auto raster = TCRaster::CreateBlank(RasterEngine(), width, height, bits, 300, 0xFF);
  // The square is drawn on bilevel rasters alone; with other depths, such as the 24 bits of the
  // colour test, the page stays blank and x and y have no effect.
  if (bits == 1) {
    raster->OpenRowCacheDefault();
    // The rectangle includes its far edges, so x + 9 gives ten columns: a square at 100 covers 100
    // to 109. The tests choose their probe pixels by this.
    raster->FillRect({x, y, x + 9, y + 9}, 0);
    raster->FlushRowCache();
  }
  return raster;
}

// Opens the row cache for a single read and flushes it again, so a test can probe pixels between
// editor commands without leaving the cache open. On the bilevel rasters used here 0 is black and
// 255 is white.
uint8_t Pixel(TCRaster& raster, int32_t x, int32_t y) {
  raster.OpenRowCacheDefault();
  const uint8_t value = raster.GetPixel(x, y);
  raster.FlushRowCache();
  return value;
}

// A matcher that answers the matches it is given, and counts its calls.
class TStubMatcher : public TRecognitionServicesStandIn {
 public:
  // Ignores both rasters and hands out the prepared matches through the reference parameters. The
  // colour is recorded on each call, so the list shows both how often and in which order the
  // editor asked.
  int32_t MatchPartRaster(TCRaster&, TPartRasterMatch& a, TPartRasterMatch& b, bool& exact,
                          uint8_t colour) override {
    colours.push_back(colour);
    a = first, b = second, exact = answer_exact;
    return status;
  }
  TPartRasterMatch first, second;
  bool answer_exact = false;
  // Returned unchanged by the matcher. With 0 the editor takes it that nothing was found; the
  // tests use 1 for a usable match.
  int32_t status = 0;
  std::vector<uint8_t> colours;
};

class MergeCommandsTest : public EditorFixture {
 protected:
  void SetUp() override {
    EditorFixture::SetUp();
    // The setting lives in the engine and outlasts a test. Left on by the extended merge test, it
    // would make Ok of the merge tool window ask for a target file.
    RasterEngine().RasterSettings.MergeExtended = false;
  }
  void TearDown() override {
    MergeToolWindow().hide();
    AffineToolWindow().hide();
    // The stub matcher is a local of the test body and is already destroyed here, so the engine
    // has to give up its pointer before the fixture goes on tearing down.
    SetRecognitionServices(RasterEngine(), nullptr);
    EditorFixture::TearDown();
  }
  // Hands the part over to the open raster, so Open must have run before. The position is the
  // part's upper left corner in main raster coordinates and may lie outside the main raster.
  void Attach(std::unique_ptr<TCRaster> part, int32_t x, int32_t y) {
    raster->SetPartRaster(std::move(part), x, y);
  }
  // A left press on the raster point.
  void Click(int32_t x, int32_t y) {
    int32_t cx = 0, cy = 0;
    // Goes through the editor's current view, so a click takes the same path as a real mouse
    // press. Tests that read such points back allow two pixels of difference.
    editor->RasterToClient(x, y, cx, cy);
    Press(QPoint(cx, cy));
    Release(QPoint(cx, cy));
  }
};

TEST_F(MergeCommandsTest, PartBesideExtendsTheRasterAndUndoRestoresIt) {
  Open(Marked(1000, 800, 10, 10));
  // The part covers columns 1008 to 1607, which gives the expected width of 1608 and leaves
  // columns 1000 to 1007 as the gap. Probe 1012 is column 4 of the part, inside its black square.
  Attach(Marked(600, 800, 0, 0), 1008, 0);
  ui::CScriptedPrompt prompt;
  prompt.AnswerMessage(ui::IDYES);
  EXPECT_GT(editor->AcceptPartRaster(false, 0, true), 0);
  EXPECT_EQ(prompt.MessageTexts(), QStringList{QStringLiteral("Raster erweitern?")});
  EXPECT_EQ(raster->GetWidth(), 1608);
  EXPECT_EQ(raster->GetHeight(), 800);
  EXPECT_EQ(Pixel(*raster, 15, 15), 0);
  EXPECT_EQ(Pixel(*raster, 1012, 5), 0);
  EXPECT_EQ(Pixel(*raster, 1004, 5), 255);  // the gap
  // MergeRect still names the area of the old main raster, columns 0 to 999, after the raster has
  // grown.
  EXPECT_EQ(editor->MergeRect.left, 0);
  EXPECT_EQ(editor->MergeRect.right, 999);
  ASSERT_EQ(editor->UndoList->GetLastCaption(), "Teilraster übernehmen");
  // A single step takes back the merged pixels and the extension together.
  editor->UndoList->Undo();
  EXPECT_EQ(raster->GetWidth(), 1000);
  EXPECT_EQ(raster->GetHeight(), 800);
  EXPECT_EQ(Pixel(*raster, 15, 15), 0);
}

TEST_F(MergeCommandsTest, NoMergesWithoutExtension) {
  Open(Marked(1000, 800, 10, 10));
  // Columns 900 to 1499 would need a wider raster. After No the width stays 1000 and the
  // overlapping columns are still merged: probe 905 is column 5 of the part, in its square.
  Attach(Marked(600, 800, 0, 0), 900, 0);
  ui::CScriptedPrompt prompt;
  prompt.AnswerMessage(ui::IDNO);
  editor->AcceptPartRaster(false, 1, true);
  EXPECT_EQ(raster->GetWidth(), 1000);
  EXPECT_EQ(Pixel(*raster, 905, 5), 0);
}

TEST_F(MergeCommandsTest, CancelToTheExtensionLeavesEverything) {
  Open(Marked(1000, 800, 10, 10));
  Attach(Marked(600, 800, 0, 0), 1008, 0);
  ui::CScriptedPrompt prompt;
  prompt.AnswerMessage(ui::IDCANCEL);
  // Cancel is told from No by the result 0: no undo step is made and the part stays attached, so
  // the command can be given again.
  EXPECT_EQ(editor->AcceptPartRaster(false, 0, true), 0);
  EXPECT_EQ(raster->GetWidth(), 1000);
  EXPECT_EQ(editor->UndoList->Count(), 0);
  EXPECT_TRUE(raster->FPartRaster);
}

TEST_F(MergeCommandsTest, MergeToolWindowOkExtendsWithoutAskingAndRemovesThePart) {
  Open(Marked(1000, 800, 10, 10));
  Attach(Marked(600, 800, 0, 0), 0, 0);
  editor->MergeSide = 1;
  // Side 1 is the right, so the part lands at 1000 + 8 = 1008 whatever position it was attached
  // at. The call also brings up the merge tool window.
  editor->PlacePartRasterBeside(true);
  EXPECT_EQ(raster->FPartRect.left, 1008);
  ASSERT_TRUE(MergeToolWindow().isVisible());
  // No answer is prepared; the prompt is here to record questions, and its empty list shows that
  // Ok extends without asking.
  ui::CScriptedPrompt prompt;
  MergeToolWindow().Ok();
  EXPECT_TRUE(prompt.Questions().empty());
  EXPECT_EQ(raster->GetWidth(), 1608);
  EXPECT_FALSE(raster->FPartRaster);
  EXPECT_FALSE(MergeToolWindow().isVisible());
}

TEST_F(MergeCommandsTest, ExtensionShiftsTheGeoreferenceAndUndoTakesItBack) {
  struct TCase {
    uint8_t side;
    int32_t ox, oy;  // the origin after the merge
  };
  // Left: 608 more columns before the origin; below: 308 more rows under
  // it (y counts upwards from the bottom row).
  for (const TCase& c : {TCase{0, 613, 7}, TCase{3, 5, 315}}) {
    SCOPED_TRACE(int(c.side));
    Open(Marked(1000, 800, 10, 10));
    editor->GeoRef->AttachRaster(raster.get());
    editor->GeoRef->SetOriginPixelX(5);
    editor->GeoRef->SetOriginPixelY(7);
    Attach(Marked(600, 300, 0, 0), 0, 0);
    editor->MergeSide = c.side;
    editor->PlacePartRasterBeside(true);
    MergeToolWindow().Ok();
    EXPECT_EQ(editor->GeoRef->OX, c.ox);
    EXPECT_EQ(editor->GeoRef->OY, c.oy);
    editor->UndoList->Undo();
    // The origin has an undo of its own, called beside that of the raster; the checks below want
    // both the old size and the old origin.
    editor->GeoRef->UndoOriginChange();
    EXPECT_EQ(raster->GetWidth(), 1000);
    EXPECT_EQ(raster->GetHeight(), 800);
    EXPECT_EQ(editor->GeoRef->OX, 5);
    EXPECT_EQ(editor->GeoRef->OY, 7);
  }
}

TEST_F(MergeCommandsTest, PartInsideMergesInTheDisplayModeWithoutQuestion) {
  for (uint8_t mode : {uint8_t{0}, uint8_t{1}}) {
    Open(Marked(400, 300, 100, 100));
    // The part covers 95 to 144 and its square 95 to 104, while the main square covers 100 to 109.
    // So (96, 96) is black from the part, and at (107, 107) the part's white meets the main
    // raster's black, which is where the two modes differ.
    Attach(Marked(50, 50, 0, 0), 95, 95);
    ui::CScriptedPrompt prompt;
    editor->AcceptPartRaster(false, mode, true);
    EXPECT_TRUE(prompt.Questions().empty());
    EXPECT_EQ(raster->GetWidth(), 400);
    EXPECT_EQ(Pixel(*raster, 96, 96), 0);
    // Transparent keeps the raster's black under the part's white; on top
    // covers it.
    EXPECT_EQ(Pixel(*raster, 107, 107), mode == 0 ? 0 : 255) << int(mode);
  }
}

TEST_F(MergeCommandsTest, PlacingBesideLeavesAGapOfEightPixels) {
  struct TCase {
    uint8_t side;
    TRect rect;
  };
  // On the left the part's right edge is -9, so columns -8 to -1 stay free; its width of 200 puts
  // the left edge at -208. On the right it starts at 400 + 8 = 408 and ends at 607. Above and
  // below follow the same sum with the heights 300 and 100.
  for (const TCase& c : {TCase{0, {-208, 0, -9, 99}}, TCase{1, {408, 0, 607, 99}},
                         TCase{2, {0, -108, 199, -9}}, TCase{3, {0, 308, 199, 407}}}) {
    Open(Marked(400, 300, 10, 10));
    Attach(Marked(200, 100, 0, 0), 0, 0);
    editor->MergeSide = c.side;
    editor->PlacePartRasterBeside(true);
    const TRect& r = raster->FPartRect;
    EXPECT_EQ((std::array<LONG, 4>{r.left, r.top, r.right, r.bottom}),
              (std::array<LONG, 4>{c.rect.left, c.rect.top, c.rect.right, c.rect.bottom}))
        << int(c.side);
  }
}

TEST(MergeTargetNameTest, SeparatorOrCount) {
  struct TCase {
    const char* name;
    int32_t separator, count;
    const char* result;
  };
  // Cutting "a_b_c.tif" at the last separator keeps "a_b", while cutting "_01.tif" at its first
  // character would leave nothing but the extension, so that name stays whole. A count of 5 on
  // "ab" is limited to one removed character.
  for (const TCase& c :
       {TCase{"plan_01.tif", 1, 0, "plan.tif"}, TCase{"plan001.tif", 0, 3, "plan.tif"},
        TCase{"a_b_c.tif", 1, 0, "a_b.tif"}, TCase{"plan-2.tif", 2, 0, "plan.tif"},
        TCase{"plan 2.tif", 4, 0, "plan.tif"}, TCase{"plan.tif", 1, 0, "plan.tif"},  // no separator
        TCase{"_01.tif", 1, 0, "_01.tif"},  // not at the first character
        TCase{"ab.tif", 0, 5, "a.tif"},     // one character stays
        TCase{"plan.tif", 0, 0, "plan.tif"}}) {
    EXPECT_EQ(MergeTargetName(c.name, c.separator, c.count), c.result) << c.name;
  }
}

TEST(RotatePointAboutTest, QuarterTurnAndRounding) {
  // A positive angle carries the x axis onto the y axis, so (10, 0) becomes (0, 10). The cosine of
  // the quarter turn is not exactly zero in floating point, and rounding brings the tiny rest back
  // to 0.
  const POINT p = RotatePointAbout(POINT{10, 0}, POINT{0, 0}, 3.14159265358979323846 / 2);
  EXPECT_EQ(p.x, 0);
  EXPECT_EQ(p.y, 10);
  const POINT q = RotatePointAbout(POINT{15, 5}, POINT{5, 5}, 3.14159265358979323846);
  EXPECT_EQ(q.x, -5);
  EXPECT_EQ(q.y, 5);
}

TEST_F(MergeCommandsTest, AffinePointsShorterThanOnePixelDoNothing) {
  Open(Marked(400, 400, 10, 10));
  Attach(Marked(200, 100, 0, 0), 100, 200);
  // The input counts from 1: points 1 and 3 lie in the main raster, 2 and 4 in the part's own
  // coordinates. Here 2 and 4 coincide, so the part's line has no direction or length to fit, and
  // the part must stay put without an undo step.
  editor->Points[1] = {50, 50, 0};
  editor->Points[2] = {10, 10, 0};
  editor->Points[3] = {150, 50, 0};
  editor->Points[4] = {10, 10, 0};
  editor->AffineMerge();
  EXPECT_EQ(raster->FPartRect.left, 100);
  EXPECT_EQ(raster->FPartRect.top, 200);
  EXPECT_EQ(editor->UndoList->Count(), 0);
}

TEST_F(MergeCommandsTest, SmallAffineRotationShearsLargerOneTurns) {
  struct TCase {
    int32_t part_y2;  // the part's second point (110, y2)
    bool grows;
  };
  // (110, 13): 1.7 degrees; (110, 19): 5.1 degrees.
  for (const TCase& c : {TCase{13, false}, TCase{19, true}}) {
    Open(Marked(400, 400, 10, 10));
    // The square covers 5 to 14 in the part, so the first part point (10, 10) lies well inside it
    // and still hits black if the turn moves it by a pixel or so.
    Attach(Marked(200, 100, 5, 5), 100, 200);
    editor->Points[1] = {50, 50, 0};
    editor->Points[2] = {10, 10, 0};
    editor->Points[3] = {150, 50, 0};
    // The main line is level and 100 long. A rise of 3 gives atan(3 / 100), about 1.7 degrees, and
    // the part keeps its 200 by 100 size; a rise of 9 gives 5.1 degrees and the part needs a
    // larger bounding rectangle.
    editor->Points[4] = {110, c.part_y2, 0};
    editor->AffineMerge();
    const TRect& r = raster->FPartRect;
    const int32_t w = r.right - r.left + 1, h = r.bottom - r.top + 1;
    if (c.grows) {
      EXPECT_GT(w, 200);
      EXPECT_GT(h, 100);
    } else {
      EXPECT_EQ(w, 200);
      EXPECT_EQ(h, 100);
    }
    EXPECT_EQ(w, raster->FPartRaster->GetWidth());
    // The part's first point, inside its black square, now lies on the
    // main raster's first point.
    EXPECT_EQ(Pixel(*raster->FPartRaster, 50 - r.left, 50 - r.top), 0) << c.part_y2;
    EXPECT_EQ(editor->UndoList->GetLastCaption(), "Zusammenfügen - Affin");
    // An index of -1 means that no point input is running; while one runs, the index is the number
    // of points accepted so far.
    EXPECT_EQ(editor->PointIndex, -1);
  }
}

TEST_F(MergeCommandsTest, AffineInputTakesPartPointsRelativeToThePart) {
  Open(MakePage(800, 600));
  Attach(Marked(200, 100, 0, 0), 300, 200);
  editor->StartAffineMerge();
  ASSERT_TRUE(AffineToolWindow().isVisible());
  EXPECT_EQ(AffineToolWindow().windowTitle(), QStringLiteral("Zusammenfügen - Affin"));
  EXPECT_EQ(AffineToolWindow().Panel->text(), QStringLiteral("Wählen Sie Punkt 1 im Hauptraster"));
  Click(100, 100);
  ASSERT_EQ(editor->PointIndex, 1);
  // Point 2 must lie in the part raster.
  Click(100, 110);
  EXPECT_EQ(editor->PointIndex, 1);
  EXPECT_EQ(editor->LastCommandMessage, "Punkt außerhalb des Rasters");
  // With the part at (300, 200) the click is stored as about (50, 50). The refused click at (100,
  // 110) left the index at 1, so this one is taken as point 2 again.
  Click(350, 250);
  ASSERT_EQ(editor->PointIndex, 2);
  EXPECT_NEAR(editor->Points[2].X, 50, 2);
  EXPECT_NEAR(editor->Points[2].Y, 50, 2);
  // Two of the four points are set, so Ok stays disabled.
  EXPECT_FALSE(AffineToolWindow().OkButton->isEnabled());
}

TEST_F(MergeCommandsTest, AlignmentRejectsSteepLinesAndBackAllowsANewPoint) {
  Open(MakePage(800, 600));
  editor->StartAlignByPoints();
  EXPECT_EQ(AffineToolWindow().windowTitle(), QStringLiteral("Ausrichten"));
  Click(100, 100);
  ASSERT_EQ(editor->PointIndex, 1);
  // A rise of 35 over 500 columns is atan(0.07), about 4 degrees and beyond the limit of 3. The
  // refused point isn't kept, so the next click sets the second point without a step back.
  Click(600, 135);  // about 4 degrees
  EXPECT_EQ(editor->PointIndex, 1);
  // The message contains the measured angle, which depends on the pixel the click hits, so the
  // text before it and the text after it are checked apart.
  EXPECT_EQ(editor->LastCommandMessage.substr(0, 13), "Drehwinkel (=");
  EXPECT_NE(editor->LastCommandMessage.find("muß > 0 und <= 3 sein"), std::string::npos);
  Click(600, 117);  // about 2 degrees
  ASSERT_EQ(editor->PointIndex, 2);
  // The rise is 17 over 500, or 1.95 degrees. The sign is left out of the check, and the tolerance
  // covers clicks that land a pixel off.
  EXPECT_NEAR(std::fabs(editor->PointValue), 2.0, 0.3);
  EXPECT_TRUE(AffineToolWindow().OkButton->isEnabled());
  EXPECT_TRUE(AffineToolWindow().Panel->text().startsWith(QStringLiteral("Drehwinkel = ")));
  // Back drops the second point but keeps the first, and Ok is disabled until a new second point
  // is accepted.
  AffineToolWindow().Back();
  EXPECT_EQ(editor->PointIndex, 1);
  EXPECT_FALSE(AffineToolWindow().OkButton->isEnabled());
  Click(600, 110);
  ASSERT_EQ(editor->PointIndex, 2);
  AffineToolWindow().Ok();
  EXPECT_EQ(editor->UndoList->GetLastCaption(), "Ausrichten");
  EXPECT_EQ(editor->PointIndex, -1);
  EXPECT_GT(editor->LastStatus, 0);
}

TEST_F(MergeCommandsTest, RotationByPointsTurnsByTheLinesAngle) {
  Open(MakePage(400, 300));
  editor->StartRotateByPoints();
  EXPECT_EQ(AffineToolWindow().windowTitle(), QStringLiteral("Drehen"));
  Click(100, 100);
  // The line falls 100 over 100 columns, so it stands at 45 degrees; the limit of 3 degrees for
  // aligning doesn't apply to this input.
  Click(200, 200);
  ASSERT_EQ(editor->PointIndex, 2);
  EXPECT_NEAR(std::fabs(editor->PointValue), 45, 2);
  EXPECT_EQ(AffineToolWindow().EditW->text().toStdString(), editor->AngleText);
  AffineToolWindow().Ok();
  EXPECT_EQ(editor->UndoList->GetLastCaption(), "Drehen");
  // Turned by 45 degrees, a page of 400 by 300 needs about (400 + 300) * 0.707 = 495 columns.
  EXPECT_GT(raster->GetWidth(), 400);
}

TEST_F(MergeCommandsTest, AutomaticPlacement) {
  TStubMatcher matcher;
  SetRecognitionServices(RasterEngine(), &matcher);
  // An exact match of two pairs becomes an affine placement.
  Open(Marked(400, 400, 10, 10));
  Attach(Marked(200, 100, 0, 0), 200, 250);
  // Both pairs give the same offset, 50 - 10 = 40 and 150 - 110 = 40, so the placement is a pure
  // shift and the part's corner ends at (40, 40).
  matcher.first = {{50, 50}, {10, 10}, {40, 40}, 1};
  matcher.second = {{150, 50}, {110, 10}, {40, 40}, 1};
  matcher.answer_exact = true;
  matcher.status = 1;
  editor->AutoMergePosition();
  EXPECT_EQ(raster->FPartRect.left, 40);
  EXPECT_EQ(raster->FPartRect.top, 40);
  EXPECT_EQ(editor->UndoList->GetLastCaption(), "Zusammenfügen - Auto");
  // A usable but inexact match glides to the better scored offset.
  matcher.answer_exact = false;
  // The last number is the score, and the lower one wins: 2 beats 5, so the part goes to (60, 70)
  // and not to (30, 30).
  matcher.first = {{0, 0}, {0, 0}, {30, 30}, 5};
  matcher.second = {{0, 0}, {0, 0}, {60, 70}, 2};
  editor->AutoMergePosition();
  EXPECT_EQ(raster->FPartRect.left, 60);
  EXPECT_EQ(raster->FPartRect.top, 70);
  // Nothing found on black nor on white pixels.
  matcher.colours.clear();
  matcher.status = 0;
  editor->AutoMergePosition();
  EXPECT_EQ(matcher.colours, (std::vector<uint8_t>{0, 255}));
  EXPECT_EQ(editor->LastCommandMessage.substr(0, 50),
            "Kann Bilder nicht automatisch zur Deckung bringen.");
  // A failed search leaves the part where the placement before had put it.
  EXPECT_EQ(raster->FPartRect.left, 60);
}

TEST_F(MergeCommandsTest, AutomaticPlacementRefusesColourRasters) {
  TStubMatcher matcher;
  SetRecognitionServices(RasterEngine(), &matcher);
  Open(Marked(100, 100, 0, 0, 24));
  editor->AutoMergePosition();
  // The refusal comes before the matcher is asked. Its text is read from the engine, not from the
  // editor's LastCommandMessage as in the test above.
  EXPECT_TRUE(matcher.colours.empty());
  EXPECT_EQ(RasterEngine().LastMessageText.substr(0, 50),
            "Kann Bilder nicht automatisch zur Deckung bringen.");
}

// A calibration that moves every pixel by (5, 3).
struct TShift : ICalibrationMapping {
  // Takes a source pixel and answers its target: the square at 20 to 29 moves to columns 25 to 34
  // and rows 23 to 32.
  int32_t PixelX(int32_t x, int32_t) const override { return x + 5; }
  int32_t PixelY(int32_t, int32_t y) const override { return y + 3; }
};

TEST_F(MergeCommandsTest, CalibrationGoesThroughThePartRasterAsOneUndoStep) {
  TShift shift;
  SetCalibrationMapping(RasterEngine(), &shift);
  Open(Marked(200, 100, 20, 20));
  ASSERT_EQ(editor->CalibrateIntoPartRaster(), 1);
  ASSERT_TRUE(raster->FPartRaster);
  EXPECT_EQ(raster->FPartRect.left, 0);
  EXPECT_EQ(raster->FPartRaster->GetWidth(), 200);
  // (26, 24) lies in the moved square and (21, 21) in the place it has left, so the pair tells a
  // moved square from a copied one.
  EXPECT_EQ(Pixel(*raster->FPartRaster, 26, 24), 0);
  EXPECT_EQ(Pixel(*raster->FPartRaster, 21, 21), 255);
  // The part raster calibrated once more moves on by (5, 3).
  ASSERT_GT(editor->CalibratePartRaster(), 0);
  // After the second pass the square covers columns 30 to 39 and rows 26 to 35, so (26, 24) has
  // turned white again.
  EXPECT_EQ(Pixel(*raster->FPartRaster, 31, 27), 0);
  EXPECT_EQ(Pixel(*raster->FPartRaster, 26, 24), 255);
  // Counted after both calibrations of the part, so the comparison below covers applying the
  // result to the main raster and nothing before it.
  const int32_t steps = editor->UndoList->Count();
  EXPECT_EQ(editor->ApplyCalibration(), 1);
  EXPECT_FALSE(raster->FPartRaster);
  EXPECT_EQ(Pixel(*raster, 31, 27), 0);
  EXPECT_EQ(Pixel(*raster, 21, 21), 255);
  ASSERT_EQ(editor->UndoList->Count(), steps + 1);
  EXPECT_EQ(editor->UndoList->GetLastCaption(), "Kalibrieren");
  editor->UndoList->Undo();
  EXPECT_EQ(Pixel(*raster, 21, 21), 0);
  EXPECT_EQ(Pixel(*raster, 31, 27), 255);
  // The mapping is a local of this test and the tear-down of MergeCommandsTest withdraws just the
  // matcher, so the engine's pointer is taken back here.
  SetCalibrationMapping(RasterEngine(), nullptr);
}

// Two georeferenced files beside the editor's raster: "near.tif" 210
// pixels right of it, "far.tif" too far away to be joined.
class GeoMergeTest : public MergeCommandsTest {
 protected:
  void SetUp() override {
    MergeCommandsTest::SetUp();
    // The process number keeps test runs going on at the same time out of each other's files.
    folder = std::filesystem::temp_directory_path() / ("geo_merge_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    Open(Marked(200, 100, 10, 10));
    editor->GeoRef->AttachRaster(raster.get());
    editor->GeoRef->GeoReferenced = 1;
    // Write derives the file's origin from the editor's georeference, so the raster has to be open
    // and attached before.
    Write("near", 210);
    Write("far", 500000);
  }
  void TearDown() override {
    MergeCommandsTest::TearDown();
    std::filesystem::remove_all(folder);
  }
  // A raster file with its ".grf", its origin `pixels` right of the
  // editor's.
  void Write(const std::string& name, double pixels) {
    const std::string tif = (folder / (name + ".tif")).string();
    auto part = Marked(100, 100, 0, 0);
    ASSERT_GT(SaveAs(*part, tif, kSignatureTiff, 4, nullptr, nullptr), 0);
    std::string text = editor->GeoRef->GrfText(tif);
    // Pixels are turned into georeference units with the editor's own scale, so an offset of 210
    // becomes column 210 of the editor's raster again when the file is merged.
    const double x = editor->GeoRef->x_O + pixels * editor->GeoRef->UnitsPerPixel;
    text += "x_O=" + std::to_string(x) + "\r\n";
    // Binary mode keeps the "\r\n" as written. The temporary stream closes at the end of the
    // statement, so the file is complete before a test reads it.
    std::ofstream((folder / (name + ".grf")).string(), std::ios::binary) << text;
  }
  QString Grf(const char* name) const {
    return QString::fromStdString((folder / (std::string(name) + ".grf")).string());
  }
  std::filesystem::path folder;
};

TEST_F(GeoMergeTest, ANearFileIsMergedAtItsPlace) {
  EXPECT_EQ(editor->MergeGeoReferencedFile(Grf("near").toStdString()), 1);
  // The file is 100 wide and starts at column 210, so it ends at 309 and the raster grows to 310.
  // Probe 215 is column 5 of the file, in its square.
  EXPECT_EQ(raster->GetWidth(), 310);
  EXPECT_EQ(Pixel(*raster, 215, 5), 0);
  EXPECT_FALSE(raster->FPartRaster);
  // A file that doesn't exist is told by -2, against 1 for a merge that worked.
  EXPECT_EQ(editor->MergeGeoReferencedFile((folder / "none.grf").string()), -2);
}

TEST_F(GeoMergeTest, CancelToTheSizeMessageStopsTheSeries) {
  ui::CScriptedPrompt prompt;
  // The files are merged from the last to the first.
  prompt.AnswerFiles({Grf("near"), Grf("far")});
  // "far" stands last and is tried first; Cancel to its message ends the series before "near" has
  // its turn, so the width stays 200.
  prompt.AnswerMessage(ui::IDCANCEL);
  editor->MergeByGeoRef();
  ASSERT_EQ(prompt.MessageTexts().size(), 1);
  EXPECT_TRUE(prompt.MessageTexts()[0].startsWith(
      QStringLiteral("Resultierendes Raster zu groß (> 128000 x 128000).")));
  EXPECT_EQ(raster->GetWidth(), 200);
  // OK goes on with the next file.
  prompt.AnswerFiles({Grf("near"), Grf("far")});
  prompt.AnswerMessage(ui::IDOK);
  editor->MergeByGeoRef();
  EXPECT_EQ(raster->GetWidth(), 310);
}

TEST_F(MergeCommandsTest, ExtendedMergeSavesUnderTheShortenedName) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("merge_save_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  Open(Marked(300, 200, 10, 10));
  raster->SetFileName((folder / "plan_01.tif").string());
  Attach(Marked(100, 200, 0, 0), 0, 0);
  // Set before the merge tool window comes up, because its check box is expected to show the
  // setting.
  RasterEngine().RasterSettings.MergeExtended = true;
  editor->MergeSide = 1;
  editor->PlacePartRasterBeside(true);
  ASSERT_TRUE(MergeToolWindow().CheckExtended->isChecked());
  // Ok waits in the save dialog, so the input is queued beforehand and runs from the dialog's
  // event loop. It is over before Ok returns, which is why folder can be captured by reference.
  QTimer::singleShot(0, [&folder] {
    TDlg_MergeSave& save = MergeSaveDialog();
    save.EditDest->setText(QString::fromStdString(folder.string()));
    save.Separator->setCurrentIndex(1);  // "Unterstrich"
    save.accept();
  });
  MergeToolWindow().Ok();
  EXPECT_EQ(MergeSaveDialog().EditName->text(), QStringLiteral("plan.tif"));
  const std::string target = (folder / "plan.tif").string();
  EXPECT_TRUE(std::filesystem::exists(target));
  // The editor's raster takes over the target's name and counts as unmodified, so it now stands
  // for the merged file and no longer for "plan_01.tif".
  EXPECT_EQ(raster->GetFileName(), target);
  EXPECT_FALSE(raster->FModified);
  EXPECT_EQ(raster->GetWidth(), 408);
  // Reads the file back to show that the merged raster was written, with 300 + 8 + 100 = 408
  // columns and still one bit per pixel.
  auto saved = TCRaster::CreateFromFile(RasterEngine(), target);
  EXPECT_EQ(saved->GetWidth(), 408);
  EXPECT_EQ(saved->GetBitCount(), 1);
  std::filesystem::remove_all(folder);
}

}  // namespace
