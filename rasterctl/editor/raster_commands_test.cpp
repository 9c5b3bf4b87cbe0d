#include "rasterctl/editor/raster_commands.h"

#include <QMenu>
#include <cmath>
#include <numbers>

#include "rasterctl/core/raster_status.h"
#include "rasterctl/editor/editor_menus.h"
#include "rasterctl/editor/raster_commands_test_support.h"
#include "rasterctl/raster/in_memory_raster.h"
#include "rasterctl/raster/undo_list.h"
#include "rasterctl/recognition/text_page_test_support.h"
#include "rasterctl/vector/calibration.h"
#include "rasterctl/vector/georeference.h"
#include "rasterctl/vector_dialogs/calibration_dialogs.h"

namespace {

using command_test::CommandFixture;
using command_test::TCall;
using editor_test::MakePage;

// Every row of every raster, as stored bytes of the expanded rows.
std::vector<uint8_t> Snapshot(TCRaster& r) {
  std::vector<uint8_t> bytes;
  for (int32_t y = 0; y < r.GetHeight(); ++y) {
    const uint8_t* row = r.GetRowData(y);
    bytes.insert(bytes.end(), row, row + r.GetRowBytes());
  }
  return bytes;
}

bool SameRect(const TRect& a, const TRect& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

std::string RectText(const std::optional<TRect>& r) {
  if (!r) return "none";
  return std::to_string(r->left) + "," + std::to_string(r->top) + "," + std::to_string(r->right) +
         "," + std::to_string(r->bottom);
}

std::unique_ptr<TCRaster> ColourPage(int32_t bits) {
  return TCRaster::CreateBlank(RasterEngine(), 40, 30, bits, 300, 200);
}

class RasterCommandsTest : public CommandFixture {
 protected:
  void SetUp() override {
    CommandFixture::SetUp();
    Settings().ErosionSteps = 3;
    Settings().DilationSteps = 2;
    Settings().ContourSteps = 4;
    Settings().BlackSpeckleSize = 5;
    Settings().WhiteSpeckleSize = 6;
  }
  // The measuring input with a closed triangle.
  void EnterTriangle() {
    editor->PointInputKind = 3;
    editor->PointIndex = 3;
    editor->Points[1] = {20, 20, 0};
    editor->Points[2] = {80, 20, 0};
    editor->Points[3] = {50, 60, 0};
  }
};

using Handler = void (TForm2::*)();

struct TMonoRow {
  const char* Item;
  Handler Run;
  int32_t Code, Value, Extra;
  const char* Caption;
  const char* Progress;    // null: none
  bool Polygon;            // polygon allowed
  const char* ColourCall;  // null: bilevel only
};

const TMonoRow kMonoRows[] = {
    {"Invertieren", &TForm2::Invertieren1Click, 0, 0, 0, "Invertieren", "Invertieren", true,
     "InvertColor"},
    {"weiß", &TForm2::FaerbenWeiss1Click, 1, 255, 0, "Färben weiß", nullptr, true, nullptr},
    {"schwarz", &TForm2::FaerbenSchwarz1Click, 1, 0, 0, "Färben schwarz", nullptr, true, nullptr},
    {"Horizontale Achse", &TForm2::HorizontaleAchse1Click, 2, 0, 0, "Spiegeln Horizontale Achse",
     nullptr, false, "MirrorColorHorizontal"},
    {"Vertikale Achse", &TForm2::VertikaleAchse1Click, 3, 0, 0, "Spiegeln Vertikale Achse",
     "Spiegeln Vertikale Achse", false, "MirrorColorVertical"},
    {"180 Grad", &TForm2::N180Grad1Click, 6, 0, 0, "Drehen 180 Grad", "Drehen 180 Grad", false,
     "RotateColor180"},
    {"Filtern fein", &TForm2::Filternfein1Click, 8, 0, 0, "Filtern fein", "Filtern fein", true,
     nullptr},
    {"Filtern grob", &TForm2::Filterngrob1Click, 9, 0x20001, 1, "Filtern grob", "Filtern grob",
     true, nullptr},
    {"schwarze Flecken", &TForm2::SchwarzeFleckenStart1Click, 11, 5, 0,
     "Flecken entfernen: schwarz", "Flecken entfernen: schwarz", true, "RemoveSpotsColor"},
    {"weiße Flecken", &TForm2::WeisseFleckenStart1Click, 11, 6, 255, "Flecken entfernen: weiß",
     "Flecken entfernen: weiß", true, nullptr},
    {"Abschließen fein", &TForm2::Abschliessenfein1Click, 15, 0, 0, "Abschließen fein",
     "Abschließen fein", true, nullptr},
    {"Abschließen grob", &TForm2::Abschliessengrob1Click, 9, 0x10000, 1, "Abschließen grob",
     "Abschließen grob", true, nullptr},
    {"Erosion", &TForm2::ErosionStart1Click, 9, 3, 0, "Erosion", "Erosion", true, nullptr},
    {"Dilatation", &TForm2::DilatationStart1Click, 9, 2 * 65536, 0, "Dilatation", "Dilatation",
     true, nullptr},
    {"Konturen", &TForm2::KonturenStart1Click, 10, 4, 0, "Konturen bilden", "Konturen bilden", true,
     "ContourColor"},
};

// The bilevel commands: their code, value, extra argument, undo caption
// and progress title, on the whole raster, on the marking and, where a
// polygon is allowed, on the polygon's bounds with its edges.
TEST_F(RasterCommandsTest, MonoCommandTableAgainstTheEngine) {
  Open(MakePage(200, 150));
  ops.Answer = 1;
  const TRect marking{10, 10, 50, 40};
  const TRect triangle{20, 20, 80, 60};
  for (const TMonoRow& row : kMonoRows) {
    for (int situation = 0; situation < 3; ++situation) {
      SCOPED_TRACE(std::string(row.Item) + " situation " + std::to_string(situation));
      editor->HasMarking = situation == 1;
      editor->Marking = marking;
      editor->PointIndex = -1;
      editor->PointInputKind = 1;
      if (situation == 2) EnterTriangle();
      ops.Calls.clear();
      (editor.get()->*row.Run)();
      ASSERT_EQ(ops.Calls.size(), 1u);
      const TCall& c = ops.Calls[0];
      EXPECT_EQ(c.Name, "Mono");
      EXPECT_EQ(c.Code, row.Code);
      EXPECT_EQ(c.Value, row.Value);
      EXPECT_EQ(c.Extra, row.Extra);
      EXPECT_EQ(c.Caption, row.Caption);
      EXPECT_EQ(c.Progress, row.Progress != nullptr);
      EXPECT_EQ(c.ProgressTitle, row.Progress ? row.Progress : "");
      const bool polygon = situation == 2 && row.Polygon;
      EXPECT_EQ(c.Polygon, polygon);
      const std::optional<TRect> area = situation == 1 ? std::optional<TRect>(marking)
                                        : polygon      ? std::optional<TRect>(triangle)
                                                       : std::nullopt;
      EXPECT_EQ(RectText(c.Area), RectText(area));
      EXPECT_EQ(editor->LastStatus, 1);
    }
  }
}

// The same commands on colour rasters: the bilevel-only ones refuse with
// -40 and their message, the others run their colour operation.
TEST_F(RasterCommandsTest, ColourRastersTakeTheColourOperationOrAreRefused) {
  for (const int32_t bits : {8, 24}) {
    editor.reset();
    Open(ColourPage(bits));
    ops.Answer = 1;
    for (const TMonoRow& row : kMonoRows) {
      SCOPED_TRACE(std::string(row.Item) + " " + std::to_string(bits));
      ops.Calls.clear();
      editor->LastInfoMessage.clear();
      editor->LastStatus = 1;
      (editor.get()->*row.Run)();
      if (!row.ColourCall) {
        EXPECT_TRUE(ops.Calls.empty());
        EXPECT_EQ(editor->LastStatus, kRasterInternalError);
        EXPECT_EQ(editor->LastInfoMessage, kBilevelOnlyText);
        continue;
      }
      ASSERT_EQ(ops.Calls.size(), 1u);
      EXPECT_EQ(ops.Calls[0].Name, row.ColourCall);
      EXPECT_FALSE(ops.Calls[0].Area.has_value());
      if (std::string(row.ColourCall) == "RemoveSpotsColor") {
        EXPECT_EQ(ops.Calls[0].Value, 5);
        EXPECT_EQ(ops.Calls[0].Caption, "Flecken entfernen: schwarz");
        EXPECT_EQ(ops.Calls[0].ProgressTitle, "Flecken entfernen: schwarz");
      }
    }
  }
}

// Spot removal with a size of 0 does nothing; with erosion steps 3 one undo
// step takes all three steps back.
TEST_F(RasterCommandsTest, SpotSizeZeroAndErosionStepsUndoneAtOnce) {
  Open(MakePage(200, 150));
  Settings().WhiteSpeckleSize = 0;
  editor->WeisseFleckenStart1Click();
  EXPECT_TRUE(ops.Calls.empty());
  const std::vector<uint8_t> before = Snapshot(*raster);
  editor->ErosionStart1Click();
  ASSERT_EQ(editor->LastStatus, 1);
  EXPECT_NE(Snapshot(*raster), before);
  EXPECT_EQ(editor->UndoList->Count(), 1);
  EXPECT_EQ(editor->UndoList->GetLastCaption(), "Erosion");
  editor->Undo1Click();
  EXPECT_EQ(Snapshot(*raster), before);
}

// Inverting a bilevel raster with a polygon marking changes only the inside
// of the polygon.
TEST_F(RasterCommandsTest, InvertInsideThePolygonOnly) {
  Open(TCRaster::CreateBlank(RasterEngine(), 100, 80, 1, 300, 255));
  EnterTriangle();
  editor->Invertieren1Click();
  ASSERT_EQ(editor->LastStatus, 1);
  raster->OpenRowCacheDefault();
  EXPECT_EQ(raster->GetPixel(50, 30), 0);    // inside
  EXPECT_EQ(raster->GetPixel(5, 5), 255);    // outside the bounds
  EXPECT_EQ(raster->GetPixel(22, 55), 255);  // inside the bounds, outside the triangle
  raster->FlushRowCache();
}

// A whole-raster mirror keeps the same part of the drawing in view; a
// marked area does not scroll.
TEST_F(RasterCommandsTest, MirrorKeepsTheViewOfTheWholeRaster) {
  Open(MakePage(1200, 1600), 400, 300);
  editor->Scroller->SetScale(1.0);
  editor->Scroller->SetRanges(1221, 1621);
  editor->Scroller->SetPositions(100, 200);
  const int32_t vrange = editor->Scroller->VRange();
  const int32_t page = editor->ClientHeight();
  ops.Answer = 1;
  editor->HorizontaleAchse1Click();
  EXPECT_EQ(editor->Scroller->VPosition(), vrange - page - 200);
  EXPECT_EQ(editor->Scroller->HPosition(), 100);
  editor->Scroller->SetPositions(100, 200);
  editor->HasMarking = true;
  editor->Marking = TRect{10, 10, 300, 300};
  editor->HorizontaleAchse1Click();
  EXPECT_EQ(editor->Scroller->VPosition(), 200);
}

// "90 Grad links" with a marking turns the marked rectangle and moves the
// marking onto it; undo puts pixels and marking back. "&Wiederholen" turns
// the new marked area left again.
TEST_F(RasterCommandsTest, QuarterTurnOfTheMarkingAndItsUndo) {
  Open(MakePage(200, 150));
  const std::vector<uint8_t> before = Snapshot(*raster);
  const TRect marking{20, 20, 79, 49};
  editor->SetMarking(marking);
  editor->N90Gradlinks1Click();
  ASSERT_EQ(editor->LastStatus, 1);
  EXPECT_EQ(editor->UndoList->GetLastCaption(), " Drehen 90 Grad links");
  const TRect turned = editor->Marking;
  EXPECT_EQ(turned.right - turned.left, 29);
  EXPECT_EQ(turned.bottom - turned.top, 59);
  EXPECT_TRUE(SameRect(editor->SavedMarking, marking));
  EXPECT_EQ(raster->GetWidth(), 200);

  editor->Undo1Click();
  EXPECT_TRUE(SameRect(editor->Marking, marking));
  EXPECT_EQ(Snapshot(*raster), before);

  editor->N90Gradlinks1Click();
  ops.Calls.clear();
  editor->Wiederholen1Click();
  ASSERT_EQ(ops.Named("RotateArea90").size(), 1u);
  EXPECT_EQ(RectText(ops.Named("RotateArea90")[0].Area), RectText(turned));
  EXPECT_EQ(ops.Named("RotateArea90")[0].Value, 1);
  editor->Undo1Click();
  EXPECT_TRUE(SameRect(editor->Marking, turned));
  editor->Undo1Click();
  EXPECT_EQ(Snapshot(*raster), before);
}

// The whole bilevel raster turns with its size and the georeference's
// origin; the colour raster turns without progress.
TEST_F(RasterCommandsTest, QuarterTurnOfTheWholeRaster) {
  Open(MakePage(200, 150));
  editor->GeoRef->SetOriginPixelX(10);
  editor->GeoRef->SetOriginPixelY(20);
  editor->N90Gradrechts1Click();
  ASSERT_EQ(editor->LastStatus, 1);
  EXPECT_EQ(raster->GetWidth(), 150);
  EXPECT_EQ(raster->GetHeight(), 200);
  EXPECT_EQ(editor->UndoList->GetLastCaption(), "Drehen 90 Grad rechts");
  ASSERT_EQ(ops.Named("RotateRaster90").size(), 1u);
  EXPECT_EQ(ops.Named("RotateRaster90")[0].ProgressTitle, "Drehen 90 Grad rechts");
  EXPECT_EQ(editor->GeoRef->OX, 20);
  EXPECT_EQ(editor->GeoRef->OY, 200 - 10 - 1);
  editor->Undo1Click();
  EXPECT_EQ(raster->GetWidth(), 200);
  EXPECT_EQ(editor->GeoRef->OX, 10);
  EXPECT_EQ(editor->GeoRef->OY, 20);

  editor.reset();
  Open(ColourPage(24));
  ops.Calls.clear();
  editor->N90Gradlinks1Click();
  ASSERT_EQ(ops.Named("RotateRaster90").size(), 1u);
  EXPECT_FALSE(ops.Named("RotateRaster90")[0].Progress);
  EXPECT_EQ(raster->GetWidth(), 30);
}

// Scaling by 2 and 2 with "DPI anpassen" doubles size and resolution and
// the georeference's origin; undo brings the origin back. Factors 1 and 1
// record nothing.
TEST_F(RasterCommandsTest, ScalingWithResolution) {
  Open(MakePage(100, 80, 200));
  editor->GeoRef->SetOriginPixelX(10);
  dialogs.FactorX = dialogs.FactorY = 1.0;
  editor->Skalieren1Click();
  EXPECT_TRUE(ops.Calls.empty());
  EXPECT_EQ(editor->UndoList->Count(), 0);
  EXPECT_EQ(editor->LastStatus, 1);

  dialogs.FactorX = dialogs.FactorY = 2.0;
  editor->Skalieren1Click();
  ASSERT_EQ(editor->LastStatus, 1);
  EXPECT_EQ(raster->GetWidth(), 200);
  EXPECT_EQ(raster->GetHeight(), 160);
  EXPECT_EQ(raster->GetDpi(), 400);
  EXPECT_EQ(editor->GeoRef->OX, 20);
  EXPECT_EQ(editor->UndoList->GetLastCaption(), "Skalieren");
  editor->Undo1Click();
  EXPECT_EQ(raster->GetWidth(), 100);
  EXPECT_EQ(editor->GeoRef->OX, 10);

  // An undone invert leaves the origin alone.
  editor->GeoRef->SetOriginPixelX(30);
  editor->Invertieren1Click();
  editor->Undo1Click();
  EXPECT_EQ(editor->GeoRef->OX, 30);

  // A cancelled dialog does nothing.
  dialogs.Confirm = false;
  ops.Calls.clear();
  editor->Skalieren1Click();
  EXPECT_TRUE(ops.Calls.empty());
}

// Rules falling to the right by `degrees`.
std::unique_ptr<TCRaster> SkewedPage(double degrees) {
  const double t = std::tan(degrees * std::numbers::pi / 180.0);
  auto r = TCRaster::CreateBlank(RasterEngine(), 600, 440, 1, 300, 255);
  r->OpenRowCacheDefault();
  for (int32_t x = 30; x <= 570; ++x)
    for (int32_t line = 40; line <= 400; line += 40) {
      const int32_t y = static_cast<int32_t>(std::lround(line + (x - 300) * t));
      r->FillRect(TRect{x, y, x, y + 2}, 0);
    }
  r->FlushRowCache();
  return r;
}

// Up to 3 degrees the page is sheared straight in place (code 7, size
// kept); beyond it is turned (size changes); without an angle the message.
TEST_F(RasterCommandsTest, AutoAlignShearsOrTurns) {
  Open(SkewedPage(1.5));
  editor->AutoAusrichten1Click();
  ASSERT_EQ(editor->LastStatus, 1);
  ASSERT_EQ(ops.Named("DetectSkewAngle").size(), 1u);
  EXPECT_EQ(RectText(ops.Named("DetectSkewAngle")[0].Area), "150,110,450,330");
  EXPECT_EQ(ops.Named("DetectSkewAngle")[0].Angle, 5.0);
  ASSERT_EQ(ops.Named("Mono").size(), 1u);
  const TCall shear = ops.Named("Mono")[0];
  EXPECT_EQ(shear.Code, 7);
  EXPECT_NEAR(shear.Angle, 1.5, 0.05);
  EXPECT_EQ(shear.Caption, "Automatisch ausrichten");
  EXPECT_EQ(shear.ProgressTitle, "Automatisch ausrichten");
  EXPECT_EQ(raster->GetWidth(), 600);
  EXPECT_NEAR(editor->PointValue, 1.5, 0.05);
  EXPECT_NEAR(EditorRasterOps().DetectSkewAngleGlobal(*raster), 0.0, 0.1);

  editor.reset();
  Open(SkewedPage(4.0));
  ops.Calls.clear();
  editor->AutoAusrichten1Click();
  ASSERT_EQ(editor->LastStatus, 1);
  ASSERT_EQ(ops.Named("RotateOrScale").size(), 1u);
  EXPECT_EQ(ops.Named("RotateOrScale")[0].Code, 2);
  // The middle half of the page measures within 0.15 degrees.
  EXPECT_NEAR(ops.Named("RotateOrScale")[0].Angle, 4.0, 0.15);
  EXPECT_NE(raster->GetWidth(), 600);

  // Undoing the turn gives the page its size back, and the view follows.
  editor->Undo1Click();
  EXPECT_EQ(raster->GetWidth(), 600);
  EXPECT_EQ(editor->ViewExtent.x, 600 + 21);

  ops.Calls.clear();
  ops.Skew = 65535.0;
  editor->AutoAusrichten1Click();
  EXPECT_EQ(ops.Named("DetectSkewAngleGlobal").size(), 1u);
  EXPECT_EQ(ops.Named("Mono").size() + ops.Named("RotateOrScale").size(), 0u);
  EXPECT_EQ(editor->LastInfoMessage, "Kann Bild nicht automatisch ausrichten");
}

// A letter turned by two degrees clockwise (no lines on it, only text):
// the strokes of its letters are not taken for lines, the text rows give
// the angle, and RotateAuto turns the page back the right way.
TEST_F(RasterCommandsTest, RotateAutoStraightensATurnedLetter) {
  Open(text_page_test::TurnedLetter(
      RasterEngine(), "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf", 10, 200, -2.0));
  EXPECT_EQ(editor->RotateAuto(), 1);
  ASSERT_EQ(ops.Named("DetectSkewAngleGlobal").size(), 1u);
  ASSERT_EQ(ops.Named("Mono").size(), 1u);
  EXPECT_NEAR(ops.Named("Mono")[0].Angle, 2.0, 0.15);
  EXPECT_NEAR(editor->PointValue, 2.0, 0.15);
  EXPECT_NEAR(EditorRasterOps().DetectSkewAngleGlobal(*raster), 0.0, 0.15);
}

// The control's RotateAuto aligns like the menu command, on the middle
// half, and answers 1 also when no angle is found.
TEST_F(RasterCommandsTest, RotateAutoAlignsTheMiddleHalf) {
  Open(SkewedPage(1.5));
  EXPECT_EQ(editor->RotateAuto(), 1);
  ASSERT_EQ(ops.Named("DetectSkewAngle").size(), 1u);
  EXPECT_EQ(RectText(ops.Named("DetectSkewAngle")[0].Area), "150,110,450,330");
  ASSERT_EQ(ops.Named("Mono").size(), 1u);
  EXPECT_NEAR(ops.Named("Mono")[0].Angle, 1.5, 0.05);
  EXPECT_EQ(ops.Named("Mono")[0].Caption, "Automatisch ausrichten");

  ops.Calls.clear();
  ops.Skew = 65535.0;
  EXPECT_EQ(editor->RotateAuto(), 1);
  EXPECT_EQ(ops.Named("Mono").size() + ops.Named("RotateOrScale").size(), 0u);
  EXPECT_EQ(editor->LastInfoMessage, "Kann Bild nicht automatisch ausrichten");
}

// Colour depth and greyscale: the engine's parameters, the progress title
// without Esc, two undo steps for a bilevel raster turned grey.
TEST_F(RasterCommandsTest, ColourDepthAndGreyscale) {
  Open(MakePage(60, 40));
  editor->Graustufenbild1Click();
  ASSERT_EQ(editor->LastStatus, 1);
  const std::vector<TCall> steps = ops.Named("ChangeBitDepth");
  ASSERT_EQ(steps.size(), 2u);
  EXPECT_EQ(steps[0].Value, 8);
  EXPECT_EQ(steps[0].Extra, 0);
  EXPECT_EQ(steps[0].ProgressTitle, "Farbtiefe ändern");
  EXPECT_FALSE(ProgressState().EscapeAllowed);
  EXPECT_EQ(steps[1].Extra, 1);  // grey
  EXPECT_FALSE(steps[1].Progress);
  EXPECT_EQ(editor->UndoList->Count(), 2);
  EXPECT_TRUE(raster->IsGrey8());

  editor->Farben24Click();
  EXPECT_EQ(raster->GetBitCount(), 24);
  ops.Calls.clear();
  dialogs.DitherOn = true;
  editor->Farben08Click();
  ASSERT_EQ(ops.Named("ChangeBitDepth").size(), 1u);
  EXPECT_EQ(ops.Named("ChangeBitDepth")[0].Extra, 2 | 4);  // palette built, dithered
  EXPECT_EQ(raster->GetBitCount(), 8);
  editor->Farben01Click();
  EXPECT_EQ(raster->GetBitCount(), 1);
  while (editor->UndoList->Count() > 0) editor->Undo1Click();
  EXPECT_EQ(raster->GetBitCount(), 1);
}

// Colour reduction: only 8-bit rasters; the chosen colours, spot removal and
// the step to black and white as the dialog says.
TEST_F(RasterCommandsTest, ColourReduction) {
  Open(ColourPage(24));
  editor->Farbenreduzieren1Click();
  EXPECT_EQ(editor->LastStatus, kRasterInternalError);
  EXPECT_EQ(editor->LastInfoMessage, "Funktion nur für 256-Farben-Bilder implementiert");
  EXPECT_TRUE(ops.Calls.empty());

  editor.reset();
  Open(ColourPage(8));
  ops.Answer = 1;
  dialogs.Colour = TColourChoice{true, true, 7};
  editor->Farbenreduzieren1Click();
  EXPECT_TRUE(ops.Named("ReduceColours").empty());  // nothing chosen
  ASSERT_EQ(ops.Named("RemoveSpotsColor").size(), 1u);
  EXPECT_EQ(ops.Named("RemoveSpotsColor")[0].Value, 7);
  ASSERT_EQ(ops.Named("ChangeBitDepth").size(), 1u);
  EXPECT_EQ(ops.Named("ChangeBitDepth")[0].Value, 1);

  ops.Calls.clear();
  raster->FMonoTable[3] = 1;
  dialogs.Colour = TColourChoice{false, false, 3};
  editor->Farbenreduzieren1Click();
  ASSERT_EQ(ops.Named("ReduceColours").size(), 1u);
  EXPECT_EQ(ops.Named("ReduceColours")[0].Value, 0);
  EXPECT_TRUE(ops.Named("ChangeBitDepth").empty());
  EXPECT_EQ(editor->LastStatus, 1);

  dialogs.Confirm = false;
  ops.Calls.clear();
  editor->Farbenreduzieren1Click();
  EXPECT_TRUE(ops.Calls.empty());
}

// The filter parameter dialog's start buttons run their command; raster
// information shows the raster's file description.
TEST_F(RasterCommandsTest, FilterParametersAndRasterInformation) {
  Open(MakePage(60, 40));
  ops.Answer = 1;
  dialogs.FilterStart = 102;
  editor->ShowFilterParameters(2);
  EXPECT_EQ(dialogs.FilterPage, 2);
  ASSERT_EQ(ops.Calls.size(), 1u);
  EXPECT_EQ(ops.Calls[0].Caption, "Dilatation");
  dialogs.FilterStart = 0;
  ops.Calls.clear();
  editor->ShowFilterParameters(1);
  EXPECT_TRUE(ops.Calls.empty());

  editor->Info1Click();
  EXPECT_EQ(dialogs.InfoShown, 1);
  EXPECT_EQ(dialogs.InfoFile, "unbenannt");
  EXPECT_EQ(dialogs.InfoGeoRef, "");
}

// The automatic calibration is bilevel only and runs the installed
// calibrator with the chosen model's terms.
TEST_F(RasterCommandsTest, AutoCalibrationRunsTheCalibrator) {
  struct TTerms : command_test::TScriptedCommandDialogs {
    int32_t AutoCalibration(bool) override { return 9; }
  } terms;
  SetEditorCommandDialogs(&terms);
  int32_t asked = 0;
  SetAutoCalibrator([&](TForm2&, int32_t n, const TRasterProgress& progress) {
    asked = n;
    EXPECT_TRUE(static_cast<bool>(progress));
    EXPECT_EQ(ProgressState().Title, "Auto-Kalibrieren");
    return 1;
  });
  Open(ColourPage(8));
  editor->AutoKalibrieren1Click();
  EXPECT_EQ(asked, 0);
  EXPECT_EQ(editor->LastStatus, kRasterInternalError);
  editor.reset();
  Open(MakePage(60, 40));
  editor->AutoKalibrieren1Click();
  EXPECT_EQ(asked, 9);
  EXPECT_EQ(editor->LastStatus, 1);
  SetAutoCalibrator({});
}

// A numbered function that fails with an exception ends the progress
// display and reports the failure.
TEST_F(RasterCommandsTest, ExceptionEndsTheProgress) {
  Open(MakePage(60, 40));
  ops.Throw = true;
  editor->Filternfein1Click();
  EXPECT_EQ(editor->LastStatus, kRasterOutOfMemory);
  EXPECT_EQ(progress_ends, 1);
  EXPECT_EQ(RasterEngine().LastMessageText, "Zu wenig Speicherplatz");
}

// "Kalibrieren..." shows the calibration window in calibration mode and,
// while it is shown, ends the calibration: mode off, crosses cleared,
// window closed.
TEST_F(RasterCommandsTest, CalibrationWindowOnAndOff) {
  Open(MakePage(200, 150));
  editor->Kalibrieren1Click();
  ASSERT_NE(CalibrationWindow(), nullptr);
  EXPECT_TRUE(CalibrationWindow()->isVisible());
  EXPECT_TRUE(editor->CalibrationMode);
  editor->Crosses->AddAtPixel(50, 50);
  editor->Kalibrieren1Click();
  EXPECT_FALSE(CalibrationWindow()->isVisible());
  EXPECT_FALSE(editor->CalibrationMode);
  EXPECT_EQ(editor->Crosses->Count(), 0);
  DestroyCalibrationWindow();
}

// The menu holds the items with their captions and shortcuts, and an item
// runs its command on the editor of the moment.
TEST_F(RasterCommandsTest, RasterMenuRunsItsCommands) {
  Open(MakePage(60, 40));
  QMenu menu;
  AddEditorMenu(menu, TEditorMenu::Raster, [this] { return editor.get(); });
  auto* invert = menu.findChild<QAction*>(QStringLiteral("Invertieren1"));
  ASSERT_NE(invert, nullptr);
  EXPECT_EQ(invert->text(), QStringLiteral("&Invertieren"));
  EXPECT_EQ(invert->property("HelpContext").toInt(), 3010);
  auto* fine = menu.findChild<QAction*>(QStringLiteral("Filternfein1"));
  ASSERT_NE(fine, nullptr);
  EXPECT_EQ(fine->shortcut(), QKeySequence(Qt::Key_F3));
  EXPECT_EQ(fine->statusTip(), QStringLiteral("Filtern fein"));
  ops.Answer = 1;
  fine->trigger();
  ASSERT_EQ(ops.Calls.size(), 1u);
  EXPECT_EQ(ops.Calls[0].Code, 8);
}

}  // namespace
