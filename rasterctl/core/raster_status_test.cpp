/*
 * Checks the error messages from the call to the message box: ShowRasterError and the MsgBox
 * functions go through an engine to a recording host, and the tests compare the text and kind that
 * arrive there with the expected ones. LastMessageText of the engine is checked as well, because
 * silent mode keeps it up to date while the host gets nothing. The last test sets no host and
 * shows that two engines keep separate state.
 */
#include "rasterctl/raster/_Error.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Keeps the messages in the order of the calls, so that a test can check their count as well as
// their sequence.
class RecordingHost : public IRasterHost {
 public:
  void ShowMessage(TMessageKind kind, const std::string& text) override {
    shown.push_back({kind, text});
  }
  std::vector<std::pair<TMessageKind, std::string>> shown;
};

class RasterErrorTest : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture for each test, so the list of messages starts empty.
  void SetUp() override { engine.SetHost(&host); }
  TRasterEngine engine;
  RecordingHost host;
};

TEST_F(RasterErrorTest, TextsAndBoxKindsByCode) {
  struct Case {
    int code;
    const char* file;
    const char* text;
    TMessageKind kind;
  };
  // The codes are written as numbers, so a changed enum value fails here. With -22 and /home/a.tif
  // the text ends in a space, as there is no drive to name.
  const Case cases[] = {
      {-1, "", "Datei wurde nicht gefunden", TMessageKind::Error},
      {-3, "", "Unbekanntes Rasterformat", TMessageKind::Error},
      {-5, "", "Kompressionsart wird nicht unterstützt", TMessageKind::Error},
      {-7, "", "Rasterbreite zu groß (> 128000)", TMessageKind::Error},
      {-8, "", "Rasterhöhe zu groß (> 128000)", TMessageKind::Error},
      {-10, "", "Prozeß durch Anwender abgebrochen", TMessageKind::Information},
      {-14, "", "Unübliches TIFF-Format", TMessageKind::Error},
      {-22, "D:\\plan.tif", "Zu wenig Speicherplatz auf Datenträger D:", TMessageKind::Error},
      {-23, "\\\\srv\\share\\a.tif", "Schreibschutz auf Datenträger \\\\srv\\share",
       TMessageKind::Error},
      {-22, "/home/a.tif", "Zu wenig Speicherplatz auf Datenträger ", TMessageKind::Error},
      {-24, "", "PCX-Breite und -Höhe sind vom Typ WORD und dürfen 65535 nicht überschreiten",
       TMessageKind::Error},
      {-25, "", "Fehler beim Umbenennen", TMessageKind::Error},
      {-31, "", "Error -31", TMessageKind::Error},
      {-32, "", "Error -32", TMessageKind::Information},
      {-40, "", "Interner Fehler", TMessageKind::Error},
      // Codes without a text of their own.
      {-41, "", "Interner Fehler", TMessageKind::Error},
      {0, "", "Interner Fehler", TMessageKind::Error},
      {1, "", "Interner Fehler", TMessageKind::Error},
      {-11, "", "Interner Fehler", TMessageKind::Error},
      {-35, "", "Interner Fehler", TMessageKind::Error},
  };
  for (const auto& c : cases) {
    host.shown.clear();
    ShowRasterError(engine, c.file, c.code);
    // ASSERT rather than EXPECT, since the next lines read shown[0], which does not exist if
    // nothing was shown.
    ASSERT_EQ(host.shown.size(), 1u) << c.code;
    EXPECT_EQ(host.shown[0].second, c.text) << c.code;
    EXPECT_EQ(host.shown[0].first, c.kind) << c.code;
    EXPECT_EQ(engine.LastMessageText, c.text) << c.code;
  }
}

TEST_F(RasterErrorTest, SilentModeKeepsTheLastTextAndShowsNothing) {
  engine.SilentMessages = true;
  ShowRasterError(engine, "", -3);
  EXPECT_TRUE(host.shown.empty());
  EXPECT_EQ(engine.LastMessageText, "Unbekanntes Rasterformat");
  MsgBoxInfo(engine, "Fertig");
  EXPECT_TRUE(host.shown.empty());
  EXPECT_EQ(engine.LastMessageText, "Fertig");
}

TEST_F(RasterErrorTest, PlainBoxesHaveTheirKind) {
  MsgBoxError(engine, "a");
  MsgBoxInfo(engine, "b");
  MsgBoxWarning(engine, "c");
  ASSERT_EQ(host.shown.size(), 3u);
  EXPECT_EQ(host.shown[0].first, TMessageKind::Error);
  EXPECT_EQ(host.shown[1].first, TMessageKind::Information);
  EXPECT_EQ(host.shown[2].first, TMessageKind::Warning);
  EXPECT_EQ(engine.LastMessageText, "c");
}

TEST_F(RasterErrorTest, ScopedSilenceRestoresTheSwitch) {
  {
    TSilentMessages silent(engine);
    MsgBoxError(engine, "x");
  }
  EXPECT_FALSE(engine.SilentMessages);
  MsgBoxError(engine, "y");
  // A count of 2 would mean that "x" reached the host in spite of the silent scope.
  ASSERT_EQ(host.shown.size(), 1u);
  EXPECT_EQ(host.shown[0].second, "y");
}

TEST(RasterEngineContext, EnginesKeepTheirOwnState) {
  TRasterEngine a, b;
  a.SilentMessages = true;
  ShowRasterError(a, "", -1);
  EXPECT_EQ(a.LastMessageText, "Datei wurde nicht gefunden");
  EXPECT_TRUE(b.LastMessageText.empty());
  struct Counter {
    int n = 0;
  };
  // State has to return a reference to an object that lasts between calls: the 5 stored here is
  // read back by the next call, while b still has its own 0.
  a.State<Counter>().n = 5;
  EXPECT_EQ(a.State<Counter>().n, 5);
  EXPECT_EQ(b.State<Counter>().n, 0);
  EXPECT_EQ(&RasterEngine(), &RasterEngine());
}

}  // namespace
