/*
 * Exercises the protocol from single helpers up to the written file. The fixture fills a fake
 * editor, the options and an input that points to both, so a test only changes an option or fits
 * the model before it writes. One test compares the file's bytes with a stored golden file, while
 * others split the text and check fields by index. Cleaning, file names and the plan id are tested
 * without the fixture.
 */
#include "rasterctl/vector_dialogs/calibration_protocol.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <fstream>
#include <sstream>

#include "platform/win/safe_file.h"
#include "rasterctl/core/raster_settings.h"
#include "rasterctl/vector_dialogs/vector_dialogs_test_support.h"

namespace {

using dialogs_test::DialogTest;
using dialogs_test::TFakeEditor;

// 5 March 2004, noon local time.
std::time_t FifthOfMarch2004() {
  std::tm tm{};
  // tm_year counts from 1900 and tm_mon from 0, so 104 and 2 mean March 2004.
  tm.tm_year = 104;
  tm.tm_mon = 2;
  tm.tm_mday = 5;
  tm.tm_hour = 12;
  // A negative value lets mktime work out daylight saving itself. Local time matches the
  // localtime_r in ProtocolText, so the date field does not depend on the time zone.
  tm.tm_isdst = -1;
  return std::mktime(&tm);
}

std::string GoldenPath(const std::string& name) {
  // Without the variable the path starts at the current folder, so the tests must then run from
  // the source root.
  const char* source = std::getenv("MERO_SOURCE_DIR");
  return std::string(source ? source : ".") + "/rasterctl/vector_dialogs/testdata/" + name;
}

// The input holds the addresses of the members options, editor.georef and editor.crosses, so
// changes a test makes to them afterwards reach the protocol without setting the input again.
class ProtocolTest : public DialogTest {
 protected:
  ProtocolTest() : editor(engine, 400, 300, 300) {
    // 1 : 500 in millimetres at 300 dpi; the origin 10 pixels in from the
    // bottom left corner at (1000, 2000).
    editor.georef.SetScale(1, 500);
    editor.georef.SetOriginPixelX(10);
    editor.georef.SetOriginPixelY(10);
    editor.georef.SetOriginWorldX(1000);
    editor.georef.SetOriginWorldY(2000);
    const double ist[5][2] = {{1000, 2000}, {5000, 2000}, {5000, 8000}, {1000, 8000}, {3000, 5000}};
    // Target minus actual position. The x shifts of opposite corners add up to 1.5 + 2 = 3.5 and
    // -1 + 0 = -1; an affine model would need equal sums, so a residual must remain.
    const double shift[5][2] = {{1.5, -2}, {-1, 0.5}, {2, 1}, {0, -1.5}, {0.25, 0.25}};
    for (int i = 0; i < 5; ++i)
      editor.crosses.AddWorld(ist[i][0], ist[i][1], ist[i][0] + shift[i][0],
                              ist[i][1] + shift[i][1]);
    // The cross in the centre is left out, so the count field must read 4 and each position block
    // holds 8 numbers instead of 10.
    editor.crosses.Items(4)->Used = false;
    options.PlanId = "plan";
    options.Branch = "Nord";
    options.Municipality = "Zürich";
    options.PlanNumber = "A-17";
    options.PlanCarrier = 1;
    options.PlanKind = 3;
    options.Editor = "mk";
    options.Method = 0;
    options.TargetCount = "4";
    options.TargetError = "0.5";
    // Holds a semicolon, a line break and trailing blanks, so the cleaning is tested inside a
    // whole protocol too.
    options.Remarks = "erste Zeile; mit Semikolon\nzweite Zeile  ";
    options.DefectCategory = 2;
    options.Proposal = "neu\tvermessen";
    options.CoordinateSystem = 1;
    input.Options = &options;
    input.GeoRef = &editor.georef;
    input.Crosses = &editor.crosses;
    input.RasterFile = "/daten/plan.tif";
    input.Dpi = 300;
    input.Width = 400;
    input.Height = 300;
    input.FileTime = FifthOfMarch2004();
    input.Model = 1;
  }

  // The affine model leaves residuals at four crosses.
  void FitModel() {
    // The 3 is the term count of model index 1, which the constructor puts into input.Model. A
    // failed ASSERT leaves only this helper, not the test that called it.
    ASSERT_TRUE(FitCalibration(engine, editor.crosses, editor.georef, 3));
    ASSERT_GT(editor.crosses.RmsResidual(), 0.1);
  }

  // A field is stored only when its separator arrives, so whatever remains at the end was not
  // closed and fails the check below.
  std::vector<std::string> Fields(const std::string& text, char separator) {
    std::vector<std::string> fields;
    std::string field;
    for (char c : text) {
      if (c == separator) {
        fields.push_back(field);
        field.clear();
      } else if (c != '\r') {
        field += c;
      }
    }
    EXPECT_TRUE(field.empty()) << "the last field has no separator";
    return fields;
  }

  TFakeEditor editor;
  TProtocolOptions options;
  TProtocolInput input;
};

TEST_F(ProtocolTest, ProtocolFileMatchesTheGoldenFile) {
  FitModel();
  // With CR LF each field stands on its own line of the golden file. That file must be in
  // Windows-1252, since the bytes are compared after the conversion.
  options.Separator = kSepCrLf;
  const std::string file = File("plan.rep");
  ASSERT_TRUE(WriteProtocol(file, input));
  std::string written, golden;
  ASSERT_TRUE(ReadWholeFile(file, written));
  ASSERT_TRUE(ReadWholeFile(GoldenPath("plan.rep"), golden)) << GoldenPath("plan.rep");
  EXPECT_EQ(written, golden);
}

TEST_F(ProtocolTest, FieldsInTheirOrderAndForms) {
  FitModel();
  options.Separator = kSepLineFeed;
  const std::vector<std::string> f = Fields(ProtocolText(input), '\n');
  // 37 fixed fields, then actual, target and fitted positions of the four
  // used crosses.
  ASSERT_EQ(f.size(), 37u + 3 * 8);
  EXPECT_EQ(f[4], "500");
  EXPECT_EQ(f[5], "2");  // "2 Helio"
  EXPECT_EQ(f[6], "4");  // "4 Übersichtsplan"
  EXPECT_EQ(f[7], "plan.tif");
  EXPECT_EQ(f[8], "300");
  EXPECT_EQ(f[9], "05.03.04");
  EXPECT_EQ(f[12], "4");
  EXPECT_EQ(f[19], "erste Zeile, mit Semikolon zweite Zeile");
  EXPECT_EQ(f[20], "2");
  EXPECT_EQ(f[21], "neu vermessen");
  EXPECT_EQ(f[22], "1");
  // One pixel at 300 dpi is 25.4 / 300 mm, times the scale 500 gives 42.333... mm.
  EXPECT_EQ(f[23], "42.33333333333334");
  EXPECT_EQ(f[24], "-42.33333333333334");
  EXPECT_EQ(f[29], "400");
  EXPECT_EQ(f[30], "300");
  EXPECT_EQ(f[31], "[mm]");
  EXPECT_EQ(f[32], "10");
  EXPECT_EQ(f[33], "10");
  EXPECT_EQ(f[34], "1000.00");
  EXPECT_EQ(f[36], "Affin");
  EXPECT_EQ(f[37], "1000.00");  // the first used cross's actual x
  // The 37 fixed fields and the 8 actual coordinates come first, so the targets start at index 45:
  // 1000 + 1.5.
  EXPECT_EQ(f[45], "1001.50");  // the first used cross's target x
  // The residuals in metres and as percentages of 9 and 27 cm.
  const double rms = editor.crosses.RmsResidual() / 1000;
  const double max = editor.crosses.MaxResidual() / 1000;
  // The tolerances are half of the last written digit: 0.0005 for three decimals, and just over
  // 0.05 for the percentages with one.
  EXPECT_NEAR(std::stod(f[13]), rms, 5e-4);
  EXPECT_NEAR(std::stod(f[14]), max, 5e-4);
  EXPECT_NEAR(std::stod(f[15]), rms * 100 / 0.09, 0.051);
  EXPECT_NEAR(std::stod(f[16]), max * 100 / 0.27, 0.051);
}

TEST_F(ProtocolTest, SeparatorsEndEveryField) {
  const struct {
    int32_t separator;
    const char* text;
  } cases[] = {{kSepTab, "\t"}, {kSepSemicolon, ";"}, {kSepLineFeed, "\n"}, {kSepCrLf, "\r\n"}};
  for (const auto& c : cases) {
    options.Separator = c.separator;
    const std::string text = ProtocolText(input);
    const std::string sep = c.text;
    EXPECT_EQ(text.substr(text.size() - sep.size()), sep) << c.separator;
    // An exact count also shows that no value brings in a separator of its own, although the
    // remarks contain a semicolon and a line break and the proposal a tab.
    size_t count = 0;
    for (size_t at = text.find(sep); at != std::string::npos; at = text.find(sep, at + sep.size()))
      ++count;
    EXPECT_EQ(count, 37u + 3 * 8) << c.separator;
  }
  // A tab protocol is one line.
  options.Separator = kSepTab;
  EXPECT_EQ(ProtocolText(input).find('\n'), std::string::npos);
  // Any other value writes no separator.
  options.Separator = -1;
  const std::string none = ProtocolText(input);
  EXPECT_EQ(none.find('\t'), std::string::npos);
  // The first five fields run together: plan, Nord, Zürich, A-17 and the scale 500.
  EXPECT_EQ(none.rfind("planNordZürichA-17500", 0), 0u);
}

TEST(ProtocolTextCleaning, Table) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"plain", "plain"},
      {"a;b", "a,b"},
      {"Zeile 1; mit\r\nZeile 2", "Zeile 1, mit Zeile 2"},
      {"tab\there", "tab here"},
      {"trailing   ", "trailing"},
      {"line\n", "line"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(CleanProtocolText(c.in), c.out) << c.in;
}

TEST(ProtocolFileNames, FolderAndRasterName) {
  EXPECT_EQ(ProtocolFileName("/prot", "/daten/plan.tif"), "/prot/plan.rep");
  EXPECT_EQ(ProtocolFileName("/prot/", "plan.tif"), "/prot/plan.rep");
  EXPECT_EQ(ProtocolFileName("/prot", "/daten/plan"), "/prot/plan.rep");
  // No protocol goes to a folder that depends on the current folder.
  EXPECT_EQ(ProtocolFileName("EPfad", "/daten/plan.tif"), "");
  EXPECT_EQ(ProtocolFileName("", "/daten/plan.tif"), "");
}

TEST_F(ProtocolTest, WriteFailsForAMissingFolderOrNoName) {
  // The folder "fehlt" does not exist, and writing is expected to fail instead of creating it.
  EXPECT_FALSE(WriteProtocol(temp.Path() + "/fehlt/plan.rep", input));
  EXPECT_FALSE(WriteProtocol("", input));
  // An existing protocol is replaced.
  const std::string file = File("plan.rep");
  ASSERT_TRUE(WriteFileAtomically(file, "alt"));
  ASSERT_TRUE(WriteProtocol(file, input));
  std::string text;
  ASSERT_TRUE(ReadWholeFile(file, text));
  EXPECT_EQ(text.rfind("plan", 0), 0u);
}

TEST_F(DialogTest, OptionsComeFromAndGoToTheSettings) {
  TRasterSettings& s = engine.RasterSettings;
  s.ProtocolBranch = "Süd";
  s.ProtocolSeparator = kSepSemicolon;
  TProtocolOptions o;
  o.LoadFromSettings(s);
  EXPECT_EQ(o.Branch, "Süd");
  // Municipality, editor and folder are not set in this test; they show what the settings already
  // held.
  EXPECT_EQ(o.Municipality, "eingeben");
  EXPECT_EQ(o.Editor, "eing.");
  EXPECT_EQ(o.Folder, temp.Path());
  EXPECT_EQ(o.Separator, kSepSemicolon);
  // Texts are cut to the record's lengths, by characters.
  o.Editor = "Müller";
  o.Branch = std::string(40, 'x');
  o.StoreToSettings(s);
  // "Müller" has 6 characters but 7 bytes; a cut after 5 bytes would leave "Müll".
  EXPECT_EQ(s.ProtocolEditor, "Mülle");
  EXPECT_EQ(s.ProtocolBranch, std::string(30, 'x'));
}

TEST(ProtocolPlanId, FromTheRasterShownForTheFirstTime) {
  TProtocolOptions o;
  EXPECT_EQ(o.PlanId, "eingeben");
  o.TakeRaster("/daten/plan_1.tif");
  EXPECT_EQ(o.PlanId, "plan_1");
  o.PlanId = "getippt";
  // Showing the same raster again must keep the typed text; only another path may replace it.
  o.TakeRaster("/daten/plan_1.tif");
  EXPECT_EQ(o.PlanId, "getippt");
  o.TakeRaster("/daten/x.tif");
  EXPECT_EQ(o.PlanId, "x");
}

}  // namespace
