/*
 * Checks which text and box kind reach the host, and what the engine remembers, using a host that
 * records messages in place of showing them. The fixture connects that host to a fresh engine for
 * each test, so recorded boxes and the silence switch do not carry over. The tests cover the texts
 * by error code, the plain boxes and both ways of silencing.
 */
#include "rasterctl/core/raster_messages.h"

#include <gtest/gtest.h>

#include <vector>

#include "rasterctl/core/raster_status.h"

namespace {

class RecordingHost : public IRasterHost {
 public:
  // Returns at once, so no test waits for a box to be closed.
  void ShowMessage(TMessageKind kind, const std::string& text) override {
    shown.push_back({kind, text});
  }
  // In the order of the calls, which the tests rely on when they index it.
  std::vector<std::pair<TMessageKind, std::string>> shown;
};

class RasterErrorTest : public ::testing::Test {
 protected:
  // Without this the messages would not arrive in the recording host.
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
  // The disk texts depend on the path too: a drive path yields its drive, a network path its
  // server and share, and a path with slashes leaves nothing after the final blank. The box kind
  // does not follow from the text, as two rows with the kind Information show.
  const Case cases[] = {
      {kRasterFileNotFound, "", "Datei wurde nicht gefunden", TMessageKind::Error},
      {kRasterUnknownFormat, "", "Unbekanntes Rasterformat", TMessageKind::Error},
      {kRasterCompressionUnsupported, "", "Kompressionsart wird nicht unterstützt",
       TMessageKind::Error},
      {kRasterWidthTooLarge, "", "Rasterbreite zu groß (> 128000)", TMessageKind::Error},
      {kRasterHeightTooLarge, "", "Rasterhöhe zu groß (> 128000)", TMessageKind::Error},
      {kRasterCancelled, "", "Prozeß durch Anwender abgebrochen", TMessageKind::Information},
      {kRasterUnusualTiff, "", "Unübliches TIFF-Format", TMessageKind::Error},
      {kRasterDiskFull, "D:\\plan.tif",
       "Zu wenig Speicherplatz auf Datenträger D:", TMessageKind::Error},
      {kRasterWriteProtected, "\\\\srv\\share\\a.tif",
       "Schreibschutz auf Datenträger \\\\srv\\share", TMessageKind::Error},
      {kRasterDiskFull, "/home/a.tif", "Zu wenig Speicherplatz auf Datenträger ",
       TMessageKind::Error},
      {kRasterPcxTooLarge, "",
       "PCX-Breite und -Höhe sind vom Typ WORD und dürfen 65535 nicht überschreiten",
       TMessageKind::Error},
      {kRasterRenameFailed, "", "Fehler beim Umbenennen", TMessageKind::Error},
      {kRasterFileInUse, "", "Die Datei wird gerade von einem anderen Programm geschrieben",
       TMessageKind::Error},
      {kRasterColourTooLarge, "", "Error -31", TMessageKind::Error},
      {kRasterImageTooLarge, "", "Error -32", TMessageKind::Information},
      {kRasterInternalError, "", "Interner Fehler", TMessageKind::Error},
      {kRasterNotAvailable, "", "Diese Funktion ist in dieser Version nicht verfügbar.",
       TMessageKind::Error},
      // Codes without a text of their own, named or not.
      {kRasterPcxPaletteVersion, "", "Interner Fehler", TMessageKind::Error},
      {kRasterFileTooShort, "", "Interner Fehler", TMessageKind::Error},
      {0, "", "Interner Fehler", TMessageKind::Error},
      {1, "", "Interner Fehler", TMessageKind::Error},
      {-11, "", "Interner Fehler", TMessageKind::Error},
      {-35, "", "Interner Fehler", TMessageKind::Error},
  };
  for (const auto& c : cases) {
    // Emptied per row, so that the size check below counts the boxes of this code alone.
    host.shown.clear();
    ShowRasterError(engine, c.file, c.code);
    // Ends the test here if nothing was shown, since the next lines read the first entry. The
    // streamed code tells which row failed.
    ASSERT_EQ(host.shown.size(), 1u) << c.code;
    EXPECT_EQ(host.shown[0].second, c.text) << c.code;
    EXPECT_EQ(host.shown[0].first, c.kind) << c.code;
    EXPECT_EQ(engine.LastMessageText, c.text) << c.code;
  }
}

TEST_F(RasterErrorTest, SilentModeKeepsTheLastTextAndShowsNothing) {
  engine.SilentMessages = true;
  ShowRasterError(engine, "", kRasterUnknownFormat);
  EXPECT_TRUE(host.shown.empty());
  EXPECT_EQ(engine.LastMessageText, "Unbekanntes Rasterformat");
  // The switch covers the plain boxes as well, and the newer text replaces the older one.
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
  // Three boxes were shown, but the engine remembers the last text alone.
  EXPECT_EQ(engine.LastMessageText, "c");
}

TEST_F(RasterErrorTest, ScopedSilenceRestoresTheSwitch) {
  {
    // Silent by default. The old value, false, comes back at the closing brace.
    TSilentMessages silent(engine);
    MsgBoxError(engine, "x");
  }
  EXPECT_FALSE(engine.SilentMessages);
  MsgBoxError(engine, "y");
  // One box means that "x" was swallowed inside the scope and "y" got through after it.
  ASSERT_EQ(host.shown.size(), 1u);
  EXPECT_EQ(host.shown[0].second, "y");
}

}  // namespace
