/*
 * Checks TGeoRef from its arithmetic to its files: units per pixel, the mapping from pixels to
 * world and back, the .grf, .tfw and .taf texts, the TIFF matrix, the grid and the placement of
 * two rasters. A test takes a blank raster and a georeference bound to it from the fixture, sets
 * origin, scale or reference values, and compares the results with numbers worked out by hand. The
 * raster is shared state, since reading a world file changes its resolution too. Files are
 * compared as text or read back into a second georeference, so that writer and reader are tested
 * against one another.
 */
#include "rasterctl/vector/georeference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "platform/win/numeric_locale_test_support.h"
#include "platform/win/process.h"
#include "rasterctl/core/corpus_test_support.h"
#include "rasterctl/raster/in_memory_raster.h"
#include "rasterctl/vector/vector_test_support.h"
#include "rasterctl/writers/raster_saving.h"
#include "rasterctl/writers/tiff_saving.h"

// C linkage leaves the name unmangled, so declaration and definition meet by name alone and the
// parameters have to be kept in step by hand.
extern "C" int georeference_fuzz_FuzzOne(const uint8_t* data, size_t size);

namespace {

using vector_test::VectorTest;

// Builds georeferences without a file; the engine and the File() paths come from VectorTest.
class GeoRefTest : public VectorTest {
 protected:
  std::unique_ptr<TCRaster> Raster(int32_t w, int32_t h, int32_t dpi) {
    return TCRaster::CreateBlank(engine, w, h, 1, dpi, 0);
  }
  // The empty file name means nothing is loaded, so unit and scales are the ones passed in. The
  // fixed 2 is the number of decimals, seen again as Dec=2 in the written file.
  std::unique_ptr<TGeoRef> Geo(TCRaster* raster, uint32_t unit, double sx, double sy) {
    return TGeoRef::CreateForFile(engine, "", raster, unit, 2, sx, sy, 100, false);
  }
  // Binary mode keeps CR LF and LF as the test spells them. The stream is a temporary, closed at
  // the end of the statement, so the text is complete before the next line reads it.
  void Write(const std::string& name, const std::string& text) {
    std::ofstream(File(name), std::ios::binary) << text;
  }
};

TEST_F(GeoRefTest, UnitsPerPixelFromUnitScaleAndResolution) {
  auto raster = Raster(100, 100, 400);
  auto g = Geo(raster.get(), 0, 1, 100);
  // One pixel at 400 dpi is 25.4 / 400 = 0.0635 mm, times the scale 100 / 1. In metres, below, the
  // same length is a thousandth of that.
  EXPECT_NEAR(g->UnitsPerPixel, 6.35, 1e-12);
  g->SetUnit(2);
  EXPECT_NEAR(g->UnitsPerPixel, 0.00635, 1e-15);
  EXPECT_EQ(g->GetUnitScaleText(), "[m] - 1:100");
  // Without a resolution a pixel has no length, so the requested millimetres give way to the pixel
  // unit and the scales alone count: 10 / 2 = 5.
  auto none = Raster(100, 100, 0);
  auto p = Geo(none.get(), 0, 2, 10);
  EXPECT_EQ(p->Unit, kUnitPixel);
  EXPECT_EQ(p->GetUnitName(), "[pixel]");
  EXPECT_DOUBLE_EQ(p->UnitsPerPixel, 5);
  // Asking for millimetres again changes nothing as long as the raster has no resolution.
  p->SetUnit(0);
  EXPECT_EQ(p->Unit, kUnitPixel);
}

TEST_F(GeoRefTest, CoordinateMappingBothWays) {
  auto raster = Raster(50, 40, 254);
  auto g = Geo(raster.get(), 0, 1, 1);  // 0.1 mm per pixel
  EXPECT_NEAR(g->PixelToWorldX(0), 0, 1e-12);
  EXPECT_NEAR(g->PixelToWorldY(39), 0, 1e-12);   // bottom-left is the origin
  EXPECT_NEAR(g->PixelToWorldY(0), 3.9, 1e-12);  // world y grows upwards
  // Both settings of Proper must give an inverse pair, also for an origin away from the corner and
  // for a row between two pixels such as 17.25.
  for (uint8_t proper : {uint8_t{1}, uint8_t{0}}) {
    g->Proper = proper;
    g->SetOriginPixelY(7);
    g->SetOriginWorldY(100);
    for (double py : {0.0, 3.0, 39.0, 17.25})
      EXPECT_NEAR(g->WorldToPixelY(g->PixelToWorldY(py)), py, 1e-9);
    EXPECT_NEAR(g->WorldToPixelX(g->PixelToWorldX(12.5)), 12.5, 1e-9);
  }
  // Reference and origin now share a column, so there is no pixel distance to divide by; the
  // expected scale is the one from unit, scales and resolution.
  g->SetRefPixelX(g->OX);
  EXPECT_DOUBLE_EQ(g->RefScaleX, g->ComputeUnitsPerPixel());
  g->SetRefPixelX(g->OX + 10);
  g->SetRefWorldX(g->x_O + 5);
  // Five world units over ten pixels.
  EXPECT_DOUBLE_EQ(g->RefScaleX, 0.5);
  // Column 10 at 0.1 mm gives 1.00; row 39 lies seven rows from the origin set in the loop, which
  // gives the 0.70.
  EXPECT_EQ(g->FormatPoint(10, 39), "(1.00, 100.70)");  // y as left by the loop
  EXPECT_EQ(UnitFromName("[ft]"), 5);
  // Without its brackets the name is not found as a foot, and the answer is 2, the index whose
  // name is [m].
  EXPECT_EQ(UnitFromName("ft"), 2);
}

TEST_F(GeoRefTest, GrfWrittenAndReadBack) {
  auto raster = Raster(200, 100, 300);
  auto g = Geo(raster.get(), 2, 1, 250);
  g->SetOriginPixelX(12), g->SetOriginPixelY(34);
  g->SetOriginWorldX(3456789.125), g->SetOriginWorldY(5432100.5);
  // The tiny value forces an exponent into the text, which must be written as 1E-7 and read back
  // exactly.
  g->SetRefPixelX(150), g->SetRefWorldX(3456800), g->SetRefWorldY(1e-7);
  g->SetUseRef(true);
  ASSERT_EQ(g->SaveGrf(File("a.grf"), nullptr), 1);
  // A successful save counts as being georeferenced and clears the modified state.
  EXPECT_TRUE(g->IsGeoReferenced());
  EXPECT_FALSE(g->IsModified());
  const std::string text = test_support::ReadText(File("a.grf"));
  // The keys are looked for as one block, which fixes their order, their CR LF ends and the number
  // format, but leaves open what stands before and after them.
  EXPECT_NE(text.find("Version=1.4.0\r\nName=unbenannt\r\nWidth=200\r\nHeight=100\r\nDpi=300\r\n"
                      "Unit=2\r\nDec=2\r\nScaleX=1\r\nScaleY=250\r\nOX=12\r\nOY=34\r\n"
                      "x_O=3456789.125\r\ny_O=5432100.5\r\nRX=150\r\nRY=0\r\nx_R=3456800\r\n"
                      "y_R=1E-7\r\nProper=1\r\nUseRef=1\r\nDrawOrg=0\r\n"),
            std::string::npos)
      << text;
  // Unit, decimals and ScaleY passed here differ from the saved ones, so the values expected below
  // can come from nowhere but the file.
  auto back = TGeoRef::CreateForFile(engine, File("a.grf"), raster.get(), 0, 0, 1, 1, 100, false);
  EXPECT_TRUE(back->IsGeoReferenced());
  EXPECT_FALSE(back->IsModified());
  EXPECT_EQ(back->GrfFile, File("a.grf"));
  EXPECT_EQ(back->Unit, 2u);
  EXPECT_EQ(back->ScaleY, 250);
  EXPECT_EQ(back->x_O, 3456789.125);
  EXPECT_EQ(back->y_R, 1e-7);
  // The file says DrawOrg=0, yet the loaded georeference has 1.
  EXPECT_EQ(back->DrawOrg, 1);
  // The scale follows from the two points: (3456800 - 3456789.125) / (150 - 12), about 0.0788 m
  // per pixel.
  EXPECT_DOUBLE_EQ(back->RefScaleX, g->RefScaleX);
  EXPECT_NEAR(back->PixelToWorldX(77), g->PixelToWorldX(77), 1e-6);
}

TEST_F(GeoRefTest, GrfInAnyOrderWithBadOrMissingValues) {
  auto raster = Raster(100, 100, 400);
  // The line ends are mixed on purpose, and a line without a key or with a bad value must not stop
  // the lines after it.
  Write("b.grf", "junk\nScaleX=abc\nDec=5\nUnit=9\nOX=-3\nOX=4\r\nScaleY=50\n");
  auto g = TGeoRef::CreateForFile(engine, File("b.grf"), raster.get(), 0, 2, 2, 1, 100, false);
  EXPECT_TRUE(g->IsGeoReferenced());
  EXPECT_EQ(g->ScaleX, 2);  // letters: kept
  EXPECT_EQ(g->ScaleY, 50);
  EXPECT_EQ(g->Dec, 5);
  EXPECT_EQ(g->Unit, 0u);  // outside the table: refused
  EXPECT_EQ(g->OX, 4);     // the later line wins
  EXPECT_EQ(g->OY, 0);     // missing: as initialised
  EXPECT_EQ(g->GetUnitName(), "[mm]");
  // The kept ScaleX of 2 and the read ScaleY of 50 combine to the factor 25.
  EXPECT_NEAR(g->UnitsPerPixel, 25 * 25.4 / 400, 1e-12);
  TGeoRef missing(engine);
  EXPECT_EQ(missing.LoadGrf(File("none.grf")), kGeoFileMissing);
  EXPECT_EQ(missing.DrawOrg, 1);
}

// The text of a world file and the code LoadTfw returns for it, 1 or kGeoWorldFileRefused.
struct TTfwCase {
  const char* Text;
  int32_t Result;
};

TEST_F(GeoRefTest, WorldFilesWithExponentsAreReadAndGarbageRefused) {
  // A world file has six numbers: pixel width, two rotation terms, the negative pixel height, and
  // x and y of the top-left pixel. In the last case a valid number is followed by one more letter,
  // so a line must be a number as a whole.
  const TTfwCase cases[] = {
      {"6.35E-3\r\n0\r\n0\r\n-6.35E-3\r\n100.5\r\n200.25\r\n", 1},
      {"0.00635\n0.0\n0.0\n-0.00635\n100.5\n200.25", 1},  // no line end after the last
      {"0.00635\n0.001\n0\n-0.00635\n100.5\n200.25\n", kGeoWorldFileRefused},  // rotation
      {"0.00001\n0\n0\n-0.00001\n100.5\n200.25\n", kGeoWorldFileRefused},      // too small
      {"0.00635\n0\n0\n-0.00635\n100.5\n", kGeoWorldFileRefused},              // five
      {"0.00635\n0\nx\n-0.00635\n100.5\n200.25\n", kGeoWorldFileRefused},      // garbage
      {"6.35E-3E\n0\n0\n-6.35E-3\n100.5\n200.25\n", kGeoWorldFileRefused},
  };
  for (const TTfwCase& c : cases) {
    // A new raster for each case, because an accepted file overwrites the resolution.
    auto raster = Raster(100, 80, 400);
    auto g = Geo(raster.get(), 0, 1, 1);
    Write("w.tfw", c.Text);
    EXPECT_EQ(g->LoadTfw(File("w.tfw")), c.Result) << c.Text;
    // A refused file must leave both the unit and the resolution of the raster as they were.
    if (c.Result != 1) {
      EXPECT_EQ(g->Unit, 0u);
      EXPECT_EQ(raster->GetDpi(), 400);
      continue;
    }
    EXPECT_EQ(g->Unit, kUnitMetre);
    EXPECT_DOUBLE_EQ(g->UnitsPerPixel, 0.00635);
    EXPECT_EQ(raster->GetDpi(), 4);  // 0.0254 / 0.00635
    EXPECT_TRUE(raster->FModified);
    EXPECT_EQ(g->OY, 79);
    EXPECT_NEAR(g->PixelToWorldX(0), 100.5, 1e-9);
    EXPECT_NEAR(g->PixelToWorldY(0), 200.25, 1e-9);
  }
  // The text is the accepted first case, so the refusal comes from the missing raster alone.
  TGeoRef unbound(engine);
  Write("u.tfw", cases[0].Text);
  EXPECT_EQ(unbound.LoadTfw(File("u.tfw")), kGeoWorldFileRefused);
}

TEST_F(GeoRefTest, WorldFileWrittenWithFourteenDecimals) {
  auto raster = Raster(100, 80, 254);
  auto g = Geo(raster.get(), 2, 1, 1);
  g->SetOriginWorldX(1000), g->SetOriginWorldY(2000);
  // The raster's name is passed; the world file goes beside it with the extension replaced.
  ASSERT_TRUE(g->SaveTfw(File("x.tif")));
  const std::string tfw = test_support::ReadText(File("x.tfw"));
  std::vector<std::string> lines;
  // Splits at CR LF and fails on a last line without one, so the final line end is checked too.
  for (size_t start = 0; start < tfw.size();) {
    const size_t end = tfw.find("\r\n", start);
    ASSERT_NE(end, std::string::npos);
    lines.push_back(tfw.substr(start, end - start));
    start = end + 2;
  }
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0], "0.00010000000000");
  EXPECT_EQ(lines[1], "0.00000000000000");
  EXPECT_EQ(lines[2], "0.00000000000000");
  EXPECT_EQ(lines[3], "-0.00010000000000");
  EXPECT_EQ(lines[4], "1000.00000000000000");
  // Four digits, the point and fourteen decimals make 19 characters. The value is the top row, 79
  // rows of 0.0001 m above 2000, and is compared with a tolerance because 2000.0079 has no exact
  // double.
  EXPECT_EQ(lines[5].size(), 19u);
  EXPECT_NEAR(std::stod(lines[5]), 2000.0079, 1e-9);
  ASSERT_TRUE(g->SaveTaf(File("x.tif")));
  const std::string taf = test_support::ReadText(File("x.taf"));
  EXPECT_EQ(taf.substr(0, 47), "[RasterDrawingParams]\r\nColor=7\r\nOrientation=1\r\n");
  // Here the insertion point has y 2000, the world place of the bottom row, while the world file
  // above names the top row.
  EXPECT_NE(taf.find("XInsertionPoint=1000.000000\r\nYInsertionPoint=2000.000000\r\n"),
            std::string::npos);
  EXPECT_NE(taf.find("Length=80\r\nWidth=100\r\nUnits=7\r\nComment=\r\n"), std::string::npos);
}

// The georeference files of a German session (decimal comma) are those of
// the C locale byte for byte, and read back the same.
TEST_F(GeoRefTest, TheFilesOfAGermanSessionAreThoseOfTheCLocale) {
  auto raster = Raster(200, 100, 300);
  auto g = Geo(raster.get(), 2, 1.5, 250);
  g->SetOriginPixelX(12), g->SetOriginPixelY(34);
  g->SetOriginWorldX(3456789.125), g->SetOriginWorldY(5432100.5);
  g->SetRefPixelX(150), g->SetRefWorldX(3456800.75), g->SetRefWorldY(0.25);
  g->SetUseRef(true);
  // An ASSERT inside the lambda leaves the lambda and not the test, so the checks below still run
  // after a failed write.
  auto write = [&](const std::string& stem) {
    ASSERT_EQ(g->SaveGrf(File(stem + ".grf"), nullptr), 1);
    ASSERT_TRUE(g->SaveTfw(File(stem + ".tif")));
    ASSERT_TRUE(g->SaveTaf(File(stem + ".tif")));
  };
  write("c");
  {
    locale_test::CGermanNumbers german(locale_test::CGermanNumbers::kWholeSession);
    // If the locale did not take effect, the comparison would pass without proving anything.
    ASSERT_TRUE(german.Active());
    write("de");
    auto back =
        TGeoRef::CreateForFile(engine, File("de.grf"), raster.get(), 0, 0, 1, 1, 100, false);
    // The values have fractions, since a reader expecting a decimal comma would go wrong at the
    // point.
    EXPECT_EQ(back->x_O, 3456789.125);
    EXPECT_EQ(back->x_R, 3456800.75);
    EXPECT_EQ(back->ScaleX, 1.5);
  }
  for (const char* ext : {".grf", ".tfw", ".taf"}) {
    const std::string ours = test_support::ReadText(File(std::string("de") + ext));
    EXPECT_EQ(ours, test_support::ReadText(File(std::string("c") + ext))) << ext;
    // Equal files could still both hold commas; this makes sure that a point is there.
    EXPECT_NE(ours.find('.'), std::string::npos) << ext;
  }
}

// GDAL reads our world file beside a TIFF and writes its own; ours reads
// GDAL's back to the same georeference.
TEST_F(GeoRefTest, GdalAgreesOnTheWorldFile) {
  const std::string gdal = FindProgramInPath("gdal_translate");
  ASSERT_FALSE(gdal.empty()) << "gdal_translate is not installed (gdal-bin, tools/packages.txt)";
  auto raster = Raster(64, 48, 300);
  ASSERT_EQ(SaveAs(*raster, File("in.tif"), kSignatureTiff, kCompG4, nullptr, nullptr), 1);
  auto g = Geo(raster.get(), 2, 1, 500);
  g->SetOriginPixelX(10), g->SetOriginPixelY(5);
  g->SetOriginWorldX(3500123.25), g->SetOriginWorldY(5800456.5);
  ASSERT_TRUE(g->SaveTfw(File("in.tif")));
  // Starts as a failure, so a code that was never filled in cannot pass for success.
  DWORD exit_code = 1;
  // TFW=YES makes GDAL write a world file of its own beside out.tif, computed from what it read in
  // ours.
  ASSERT_TRUE(RunProgramAndWait({gdal, "-q", "-co", "TFW=YES", File("in.tif"), File("out.tif")}, {},
                                &exit_code));
  ASSERT_EQ(exit_code, 0u);
  // A second raster, as LoadTfw changes the resolution of the one it works on.
  auto other = Raster(64, 48, 300);
  auto h = Geo(other.get(), 0, 1, 500);
  ASSERT_EQ(h->LoadTfw(File("out.tfw")), 1);
  // GDAL writes ten decimals.
  EXPECT_NEAR(h->UnitsPerPixel, g->UnitsPerPixel, 1e-10);
  // Rounding to ten decimals costs up to 5e-11 per pixel, about 2.4e-9 over 47 pixels, which stays
  // within the tolerance.
  for (double p : {0.0, 7.0, 47.0}) {
    EXPECT_NEAR(h->PixelToWorldX(p), g->PixelToWorldX(p), 1e-8);
    EXPECT_NEAR(h->PixelToWorldY(p), g->PixelToWorldY(p), 1e-8);
  }
}

// The TIFF writer's transformation matrix from the georeference: the scale
// in use and the world place of the top-left pixel, in thousandths.
TEST_F(GeoRefTest, TiffMatrixFromScaleAndOrigin) {
  auto raster = Raster(64, 48, 300);
  auto g = Geo(raster.get(), 2, 1, 500);  // metres at 1:500
  g->SetOriginPixelX(10), g->SetOriginPixelY(5);
  g->SetOriginWorldX(3500123.25), g->SetOriginWorldY(5800456.5);
  const double u = 500.0 / 300 * 0.0254;
  EXPECT_NEAR(g->PixelToWorldLength(1), u, 1e-15);
  EXPECT_NEAR(g->PixelToWorldLength(7.5), 7.5 * u, 1e-14);
  // Sixteen entries are the 4 by 4 matrix row by row, with the translation at index 3 and 7; the
  // seventeenth must be 0.
  double m[17];
  TiffGeoMatrix(*g, m);
  const double x0 = 3500123.25 - 10 * u;
  const double y0 = 5800456.5 + (47 - 5) * u;  // row 0 is the top row
  const double expected[17] = {1000 * u, 0, 0, 1000 * x0, 0, 1000 * u, 0, 1000 * y0, 0,
                               0,        1, 0, 0,         0, 0,        1, 0};
  for (int i = 0; i < 17; ++i) EXPECT_NEAR(m[i], expected[i], 1e-6) << i;

  // With the reference point the reference scale along x is the one in use.
  g->SetRefPixelX(50), g->SetRefPixelY(40);
  // The points are 40 columns and 35 rows apart, so the scales differ on purpose: 0.05 along x and
  // 0.04 along y.
  g->SetRefWorldX(3500123.25 + 40 * 0.05), g->SetRefWorldY(5800456.5 + 35 * 0.04);
  g->SetUseRef(true);
  EXPECT_NEAR(g->PixelToWorldLength(2), 0.1, 1e-9);
  TiffGeoMatrix(*g, m);
  EXPECT_NEAR(m[0], 50, 1e-6);
  // Again 50 and not 40: the scale along x serves both axes of the matrix.
  EXPECT_NEAR(m[5], 50, 1e-6);
  EXPECT_NEAR(m[3], 1000 * g->PixelToWorldX(0), 1e-6);
  EXPECT_NEAR(m[7], 1000 * g->PixelToWorldY(0), 1e-6);
}

TEST_F(GeoRefTest, GridSpacingNeverZero) {
  auto raster = Raster(1000, 1000, 100);
  auto g = TGeoRef::CreateForFile(engine, "", raster.get(), 7, 2, 1, 1, 0, true);
  // A zero or negative spacing would break the division by it, so it is raised to the minimum.
  g->SetGridSpacing(-5);
  EXPECT_GE(g->GridSpacing, kMinGridSpacing);
  EXPECT_GE(g->Grid.SpacingX, kMinGridSpacing);
  EXPECT_NEAR(g->Grid.NearestX(1e9 + 0.3), 1e9 + 0.3, 1e-3);
  g->SetGridSpacing(10);
  // With a spacing of 10 the column lines stand at 0, 10, 20, and the row lines count back from
  // 999, which puts 29 nearest to 27.
  EXPECT_DOUBLE_EQ(g->Grid.NearestX(23), 20);
  EXPECT_DOUBLE_EQ(g->Grid.NearestY(27), 29);  // the origin row is the bottom row, 999
  // Column 23 is 3 away from its line at 20, while row 999 lies on a line.
  EXPECT_DOUBLE_EQ(g->Grid.Distance(23, 999), 3);
}

TEST_F(GeoRefTest, GridPaintIsBounded) {
  TGrid grid;
  // One mark per 10 pixels would mean about 10000 columns over this width.
  grid.Setup(100000, 100, 10, 10, 0, 0);
  vector_test::TRecordingPainter painter;
  grid.Paint(painter, 0, 1.0, 0);
  // At most 67 marks per row: (64 + 3) columns, 10 + 3 rows, two lines each.
  EXPECT_EQ(painter.CountOf("line"), 67u * 13u * 2u);
}

TEST_F(GeoRefTest, OriginFollowsRasterTransformations) {
  auto raster = Raster(100, 50, 100);
  auto g = Geo(raster.get(), 0, 1, 1);
  g->RotateOrigin90(1);
  EXPECT_EQ(g->OX, 0);  // neither loaded nor changed: nothing
  // Setting the origin counts as a change, so from here on the rotation applies.
  g->SetOriginPixelX(10), g->SetOriginPixelY(20);
  g->RotateOrigin90(1);
  // The raster itself is not turned here, so its width of 100 enters the result, and the origin
  // (10, 20) becomes (79, 10).
  EXPECT_EQ(g->OX, 100 - 20 - 1);
  EXPECT_EQ(g->OY, 10);
  EXPECT_TRUE(g->OriginMoved);
  g->UndoOriginChange();
  EXPECT_EQ(g->OX, 10);
  EXPECT_EQ(g->OY, 20);
}

TEST_F(GeoRefTest, PlacementLimitedTo128000Pixels) {
  auto a = Raster(100000, 10, 100), b = Raster(28001, 10, 100);
  auto ga = Geo(a.get(), 0, 1, 1), gb = Geo(b.get(), 0, 1, 1);
  // Puts the second raster directly behind the first: 100000 + 28001 pixels is one more than
  // allowed.
  gb->SetOriginWorldX(ga->PixelToWorldX(100000));
  int32_t ox, oy;
  double fx, fy;
  EXPECT_EQ(ga->ComputePlacement(*gb, ox, oy, fx, fy), -1);
  // The offset is filled in even when the placement is refused.
  EXPECT_EQ(ox, 100000);
  // One column of overlap brings the total down to exactly 128000, which is still accepted.
  gb->SetOriginWorldX(ga->PixelToWorldX(99999));
  EXPECT_EQ(ga->ComputePlacement(*gb, ox, oy, fx, fy), 1);
  EXPECT_DOUBLE_EQ(fx, 1);
}

// The fuzz entry answers a broken rule with __builtin_trap, so a bad corpus file ends the whole
// test program and does not show up as a failed expectation.
TEST(GeoRefFuzz, Corpus) {
  raster_test::RunCorpus(raster_test::CorpusFolder("georeference", __FILE__),
                         georeference_fuzz_FuzzOne);
}

}  // namespace
