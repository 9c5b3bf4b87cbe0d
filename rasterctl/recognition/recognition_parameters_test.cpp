/*
 * Checks the conversions, the byte layout of the option records, their way through the settings
 * file, the filter wrappers and the progress forwarding. The layout tests build the expected bytes
 * by hand at fixed offsets, so a moved, resized or re-defaulted field fails here before it can
 * misread a stored file. The file test then writes with one engine and reads with a second one,
 * which shows that the values come from the file and not from shared state.
 */
#include "rasterctl/recognition/recognition_parameters.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <vector>

#include "rasterctl/core/configuration.h"
#include "rasterctl/core/raster_settings.h"
#include "rasterctl/core/temp_folder_test_support.h"
#include "rasterctl/raster/in_memory_raster.h"
#include "rasterctl/recognition/connected_components.h"
#include "rasterctl/recognition/recognition_test_support.h"

namespace recognition_parameters_test {

using recognition_test::BlackOf;
using recognition_test::Blank;
using recognition_test::Fill;

template <class T>
std::vector<uint8_t> BytesOf(const T& record) {
  // Copying the raw bytes compares the whole record, reserved bytes included; the records are
  // packed, so no padding with undefined content gets in.
  std::vector<uint8_t> bytes(sizeof record);
  std::memcpy(bytes.data(), &record, sizeof record);
  return bytes;
}

void PutInt(std::vector<uint8_t>& b, size_t at, int32_t v) {
  // Writes the lowest byte first: 300 becomes 0x2C, 0x01, 0, 0. The cast to unsigned keeps the
  // shifts well defined for negative values.
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i));
}

TEST(RecognitionParameters, MillimetresAndPixels) {
  TRasterEngine engine;
  struct TCase {
    int32_t dpi;
    double mm;
    int32_t pixels;
  };
  // 300 dpi and 10 mm give 118.11, so 118. A resolution of 0 counts as 400 and gives 157. For 0.01
  // mm at 96 dpi the second try at 400 dpi also rounds to 0, so 0 remains a possible answer.
  for (const TCase& c :
       {TCase{300, 10, 118}, TCase{0, 10, 157}, TCase{96, 0.01, 0}, TCase{400, 25.4, 400},
        TCase{300, 1, 12}, TCase{300, 4.5, 53}, TCase{200, 0.0635, 1}}) {
    auto r = Blank(engine, 4, 4, c.dpi);
    EXPECT_EQ(MmToRasterPixels(*r, c.mm), c.pixels) << c.dpi << " " << c.mm;
  }
  // 0.0635 mm at 200 dpi is half a pixel, rounded to the even 0: the
  // length is taken at 400 dpi then, one pixel.
  auto none = Blank(engine, 4, 4, 0);
  EXPECT_DOUBLE_EQ(RasterPixelsToMm(*none, 400), 25.4);
  auto r300 = Blank(engine, 4, 4, 300);
  EXPECT_DOUBLE_EQ(RasterPixelsToMm(*r300, 300), 25.4);
}

// The option records hold the bytes of the settings file: their defaults
// as byte fixtures.
TEST(RecognitionParameters, OptionRecordBytes) {
  std::vector<uint8_t> hough(64, 0);
  const int32_t values[] = {128, 16, 3, 3, 80, 8, 3, 16};
  for (size_t i = 0; i < 8; ++i) PutInt(hough, 4 * i, values[i]);
  EXPECT_EQ(BytesOf(THoughParams{}), hough);

  std::vector<uint8_t> digitizer(102, 0);
  PutInt(digitizer, 0, 2);
  PutInt(digitizer, 4, 4);
  PutInt(digitizer, 8, 1);
  PutInt(digitizer, 12, 2);
  // Nine single bytes fill offsets 16 to 24, and the next integer follows at 25 without alignment.
  // This holds only while the records stay packed.
  const uint8_t flags[] = {0, 0, 1, 1, 0, 0, 0, 1, 0};
  std::memcpy(&digitizer[16], flags, 9);
  PutInt(digitizer, 25, 5);
  PutInt(digitizer, 29, 2);
  PutInt(digitizer, 33, 3);
  const double one = 1.0;
  std::memcpy(&digitizer[37], &one, 8);
  PutInt(digitizer, 45, 3);
  PutInt(digitizer, 49, 5);
  const uint8_t switches[] = {1, 1, 1, 1, 0, 0, 0, 0, 0};
  std::memcpy(&digitizer[53], switches, 9);
  PutInt(digitizer, 62, 20);
  PutInt(digitizer, 66, 16);
  PutInt(digitizer, 70, 150);
  PutInt(digitizer, 74, 1);
  PutInt(digitizer, 78, 0);
  EXPECT_EQ(BytesOf(TDigitizerOptions{}), digitizer);
  EXPECT_EQ(offsetof(TDigitizerOptions, SnapAux), 61u);
  EXPECT_EQ(offsetof(TDigitizerOptions, StempelQM), 78u);

  // The bytes 0xFF, 0xFF, 0xFF, 0x7F are the default SnapRadius 2147483647, starting at the odd
  // offset 1.
  std::vector<uint8_t> snap = {1, 0xFF, 0xFF, 0xFF, 0x7F, 0, 1, 1, 0, 0, 0, 1, 1};
  EXPECT_EQ(BytesOf(TSnapOptions{}), snap);
}

// The records travel with "zev.cfg": loading fills them at offsets 5063
// and 5127, saving stores them there.
class ParametersFileTest : public TTempFolderTest {};

TEST_F(ParametersFileTest, RecordsAreStoredWithTheSettings) {
  TRasterEngine engine;
  StartRecognition(engine);
  engine.ConfigFileName = Path("zev.cfg");
  TTopGlobals& g = TopGlobals(engine);
  g.HoughParams.pTotal = 32;
  g.DigitizerOptions.PDF_DPI = 300;
  ASSERT_TRUE(SaveSettings(engine));
  const std::string bytes = Read("zev.cfg");
  ASSERT_EQ(bytes.size(), kRasterSettingsSize);
  EXPECT_EQ(static_cast<uint8_t>(bytes[5063]), 32);
  // PDF_DPI lies 70 bytes into its record. 300 is stored as 44 and then 1, so both bytes have to
  // be checked.
  EXPECT_EQ(static_cast<uint8_t>(bytes[5127 + 70]), 300 & 0xFF);
  EXPECT_EQ(static_cast<uint8_t>(bytes[5127 + 71]), 300 >> 8);
  // A fresh engine that loads the file has them.
  TRasterEngine other;
  StartRecognition(other);
  other.ConfigFileName = Path("zev.cfg");
  LoadSettings(other);
  // The unary plus passes a copy of the value: EXPECT_EQ takes its arguments by reference, and a
  // field of a packed record may not be aligned for that.
  EXPECT_EQ(+TopGlobals(other).HoughParams.pTotal, 32);
  EXPECT_EQ(+TopGlobals(other).HoughParams.pMaxMin, 16);
  EXPECT_EQ(+TopGlobals(other).DigitizerOptions.PDF_DPI, 300);
  EXPECT_EQ(+TopGlobals(other).DigitizerOptions.ArchMassTol, 20);
}

// The filter wrappers run the raster engine's numbered functions on the
// whole raster: dilation by two steps grows a pixel to 5 x 5.
TEST(RecognitionParameters, FilterWrappers) {
  TRasterEngine engine;
  auto r = Blank(engine, 11, 11);
  Fill(*r, {{5, 5, 5, 5}});
  // The pixel at 5 grows to columns and rows 3 to 7, which is 25 pixels; one erosion step leaves 4
  // to 6, which is 9. The square is centred in the 11 columns, so mirroring cannot push any of it
  // out.
  ASSERT_EQ(DilateRaster(*r, 2), 1);
  EXPECT_EQ(BlackOf(*r).size(), 25u);
  ASSERT_EQ(ErodeRaster(*r, 1), 1);
  EXPECT_EQ(BlackOf(*r).size(), 9u);
  ASSERT_EQ(MirrorRasterVertical(*r), 1);
  EXPECT_EQ(BlackOf(*r).size(), 9u);
  EXPECT_EQ(FilterRasterFine(*r), 1);
  EXPECT_EQ(ContourRaster(*r, 1), 1);
}

// The progress stages reach the host's progress display once it installs
// one.
TEST(RecognitionParameters, ProgressStages) {
  // The recorder is declared before the engine and so outlives it; the engine only keeps a plain
  // pointer to it.
  struct TRecorder : IRecognitionProgress {
    void Start(const char* title, bool) override { calls.push_back(std::string("start ") + title); }
    void Caption(const char* text) override { calls.push_back(std::string("caption ") + text); }
    void BeginStages(int32_t n) override { calls.push_back("stages " + std::to_string(n)); }
    void NextStage() override { calls.push_back("next"); }
    void StageRange(int32_t b, int32_t s) override {
      calls.push_back("range " + std::to_string(b) + " " + std::to_string(s));
    }
    std::vector<std::string> calls;
  } recorder;
  TRasterEngine engine;
  ProgressNextStage(engine);  // nothing without a display
  TopGlobals(engine).Progress = &recorder;
  ProgressStart(engine, "Vektorisieren", true);
  ProgressBeginStages(engine, 10);
  ProgressNextStage(engine);
  ProgressStageRange(engine, 30, 70);
  ProgressCaption(engine, "x");
  EXPECT_EQ(recorder.calls, (std::vector<std::string>{"start Vektorisieren", "stages 10", "next",
                                                      "range 30 70", "caption x"}));
}

}  // namespace recognition_parameters_test
