/*
 * Drives the real dialogs against an engine whose host records messages, so refusals can be
 * compared by their exact German text. The tests find controls by object name, set or type values,
 * close through accept() or reject(), and then look at the settings, the result fields and the
 * window's visibility. Each test gets a new engine and host from the fixture. Several show the
 * same dialog more than once, to see what is reloaded and what stays.
 */
#include "rasterctl/editor/raster_dialogs.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

#include "rasterctl/core/engine_context.h"
#include "rasterctl/editor/control_test_support.h"
#include "rasterctl/raster/file_info.h"

namespace {

// Holds the engine the dialogs read and write, and the host that collects their error messages.
class RasterDialogsTest : public ::testing::Test {
 protected:
  // Qt needs an application object before the first widget is made, so this comes ahead of any
  // dialog. The host has to be set before a check can fail, or its message would not reach the
  // recorder.
  void SetUp() override {
    control_test::EnsureApplication();
    engine_.SetHost(&host_);
  }
  // Line edits are the default type, so other controls name theirs explicitly. A missing or
  // differently typed control is reported by name.
  template <class W = QLineEdit>
  static W* Child(QWidget& dialog, const char* name) {
    W* widget = dialog.findChild<W*>(QString::fromLatin1(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }
  // Closes with OK; true when the dialog accepted (and is gone).
  static bool PressOk(QDialog& dialog) {
    // accept() takes the same way as the OK button, through the dialog's done(). Both conditions
    // are needed: a refused OK never reaches QDialog::done, so result() may still hold Accepted
    // from an earlier round while the window is open.
    dialog.accept();
    return !dialog.isVisible() && dialog.result() == QDialog::Accepted;
  }

  TRasterEngine engine_;
  control_test::RecordingHost host_;
};

// Covers loading from the settings, a refused OK and an accepted one. Type 2 must select RadioGr
// at the start, and Radio24 must be stored as 4 at the end.
TEST_F(RasterDialogsTest, NewRasterRefusesAZeroWidthAndStoresItsValues) {
  engine_.RasterSettings.NewRasterWidth = 800;
  engine_.RasterSettings.NewRasterType = 2;
  TDlg_NeuesRaster dialog(engine_);
  dialog.show();
  EXPECT_EQ(Child(dialog, "Edit1")->text(), QStringLiteral("800"));
  EXPECT_TRUE(Child<QRadioButton>(dialog, "RadioGr")->isChecked());
  EXPECT_EQ(Child(dialog, "Edit1")->maxLength(), 6);
  EXPECT_EQ(Child(dialog, "Edit3")->maxLength(), 4);
  control_test::Screenshot(dialog, QStringLiteral("neues_raster"));

  Child(dialog, "Edit1")->setText(QStringLiteral("0"));
  // Width 0 fails the positive check, so the window stays open and exactly one message is
  // recorded.
  EXPECT_FALSE(PressOk(dialog));
  EXPECT_TRUE(dialog.isVisible());
  ASSERT_EQ(host_.Messages.size(), 1u);
  EXPECT_EQ(host_.Messages[0], "\"Breite:\" muss ein positiver Integer sein.");

  Child(dialog, "Edit1")->setText(QStringLiteral("1200"));
  Child(dialog, "Edit3")->setText(QStringLiteral("0"));  // a resolution of 0 is allowed
  Child<QRadioButton>(dialog, "Radio24")->setChecked(true);
  EXPECT_TRUE(PressOk(dialog));
  EXPECT_EQ(engine_.RasterSettings.NewRasterWidth, 1200);
  EXPECT_EQ(engine_.RasterSettings.NewRasterDpi, 0);
  EXPECT_EQ(engine_.RasterSettings.NewRasterType, 4);
  EXPECT_EQ(dialog.ColourType(), 4);
}

// Covers the linked and the unlinked state in one dialog, since the second part depends on showing
// it again after an accepted round.
TEST_F(RasterDialogsTest, ScaleFactorsAreRatiosAndTooSmallNumbersAreRefused) {
  TDlg_Scale dialog(engine_);
  dialog.show();
  control_test::Screenshot(dialog, QStringLiteral("skalieren"));
  // Linked: what is typed into the X fields shows in the Y fields at once.
  Child(dialog, "Edit1")->clear();
  // Real key events are needed here, because the mirroring listens to textEdited, which setText
  // does not emit.
  QTest::keyClicks(Child(dialog, "Edit1"), QStringLiteral("3"));
  EXPECT_EQ(Child(dialog, "Edit3")->text(), QStringLiteral("3"));
  EXPECT_FALSE(Child(dialog, "Edit3")->isEnabled());

  struct Case {
    const char *x1, *x2;
    bool accepted;
    const char* message;
  } cases[] = {
      {"0", "1", false, "\"Faktor X:\" muss ein positiver Gleitkommawert sein."},
      {"1", "0.000001", false, "\"Faktor X:\" muss ein positiver Gleitkommawert sein."},
      {"2", "3", true, nullptr},
  };
  // Clearing the messages makes index 0 belong to the current case. The accepted case stands last,
  // so its ratio is what remains in the factors afterwards.
  for (const Case& c : cases) {
    dialog.show();
    host_.Messages.clear();
    Child(dialog, "Edit1")->setText(QString::fromLatin1(c.x1));
    Child(dialog, "Edit2")->setText(QString::fromLatin1(c.x2));
    EXPECT_EQ(PressOk(dialog), c.accepted) << c.x1 << ":" << c.x2;
    if (c.message) {
      ASSERT_FALSE(host_.Messages.empty());
      EXPECT_EQ(host_.Messages[0], c.message);
    }
  }
  EXPECT_NEAR(dialog.FactorX, 2.0 / 3.0, 1e-12);
  // The loop sets only the X fields by code, so an equal Y factor shows that done() copied them
  // before checking.
  EXPECT_NEAR(dialog.FactorY, 2.0 / 3.0, 1e-12);

  // Unlinked, the Y fields are free and "DPI anpassen" is off and disabled.
  dialog.show();
  // click() emits clicked as a user would, which setChecked does not, and so runs the code that
  // frees the Y fields.
  Child<QCheckBox>(dialog, "CheckBoxFak")->click();
  EXPECT_TRUE(Child(dialog, "Edit3")->isEnabled());
  EXPECT_FALSE(Child<QCheckBox>(dialog, "CheckBoxDPI")->isEnabled());
  EXPECT_FALSE(dialog.AdjustDpi());
  Child(dialog, "Edit1")->setText(QStringLiteral("1"));
  Child(dialog, "Edit2")->setText(QStringLiteral("2"));
  Child(dialog, "Edit3")->setText(QStringLiteral("4"));
  Child(dialog, "Edit4")->setText(QStringLiteral("1"));
  EXPECT_TRUE(PressOk(dialog));
  // 1 : 2 gives 0.5 and 4 : 1 gives 4, which shows that the Y ratio comes from its own fields once
  // unlinked.
  EXPECT_DOUBLE_EQ(dialog.FactorX, 0.5);
  EXPECT_DOUBLE_EQ(dialog.FactorY, 4.0);
}

// Fills the description by hand, so no image file is read. The first half has 1 bit and no strip
// data, the second 8 bits, 12 strips and no format name.
TEST_F(RasterDialogsTest, RasterInformationShowsTheFileAndUnknownStrips) {
  TDlg_RasterInfo dialog;
  TFileInfo info(engine_);
  info.FName = "/data/plaene/plan 7.tif";
  info.FSize = 1234567;
  info.FDateText = "05.03.2011 - 14:02:09";
  info.FFormatLabel = "TIFF";
  info.FCompressionCode = 4;
  info.FWidth = 13243;
  info.FHeight = 18713;
  info.FXDpi = info.FYDpi = 400;
  info.FBitCount = 1;
  info.FStripCount = 0;
  info.FRowsPerStrip = 0;
  info.FImageCount = 3;
  dialog.ShowFileInfo(info);
  // An empty string, unlike nullopt, means that there is no georeference and hides the line.
  dialog.SetGeoRefLine(std::string());
  dialog.show();
  control_test::Screenshot(dialog, QStringLiteral("raster_information"));
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("/data/plaene/plan 7.tif"));
  EXPECT_EQ(dialog.ValueOf(QStringLiteral("Dateiname:")), QStringLiteral("plan 7.tif"));
  EXPECT_EQ(dialog.ValueOf(QStringLiteral("Dateigröße:")), QStringLiteral("1.234.567 Bytes"));
  EXPECT_EQ(dialog.ValueOf(QStringLiteral("Farbtiefe:")), QStringLiteral("1 Bit pro Pixel"));
  EXPECT_EQ(dialog.ValueOf(QStringLiteral("# Streifen:")), QStringLiteral("unbekannt"));
  EXPECT_EQ(dialog.ValueOf(QStringLiteral("# Zeilen pro Streifen:")), QStringLiteral("unbekannt"));
  EXPECT_EQ(dialog.ValueOf(QStringLiteral("# Seiten:")), QStringLiteral("3"));
  EXPECT_FALSE(dialog.findChild<QLabel*>(QStringLiteral("GeoRef:"))->isVisible());

  // With a file depth of 0 the raster's 8 bits have to appear, and the plural wording with them.
  info.FBitCount = 8;
  info.FFileBitCount = 0;
  info.FStripCount = 12;
  info.FFormatLabel.clear();
  dialog.ShowFileInfo(info);
  dialog.SetGeoRefLine(std::string("/data/plaene/plan 7.grf"));
  EXPECT_EQ(dialog.ValueOf(QStringLiteral("Farbtiefe:")), QStringLiteral("8 Bits pro Pixel"));
  EXPECT_EQ(dialog.ValueOf(QStringLiteral("# Streifen:")), QStringLiteral("12"));
  EXPECT_EQ(dialog.ValueOf(QStringLiteral("Format:")), QStringLiteral("unbekannt"));
  EXPECT_TRUE(dialog.findChild<QLabel*>(QStringLiteral("GeoRef:"))->isVisible());
  // Without a current editor the line keeps its state.
  dialog.SetGeoRefLine(std::nullopt);
  EXPECT_TRUE(dialog.findChild<QLabel*>(QStringLiteral("GeoRef:"))->isVisible());
}

// Checks the list, a refused offset, the stored values and the reload at the next showing.
TEST_F(RasterDialogsTest, PaperFormatChecksItsOffsetAndStoresItsChoice) {
  TDlg_DinA dialog(engine_);
  dialog.show();
  // The count and entry 7 pin down the order of the list, as the settings store only the index.
  ASSERT_EQ(Child<QComboBox>(dialog, "ComboDinA")->count(), 14);
  EXPECT_EQ(Child<QComboBox>(dialog, "ComboDinA")->itemText(7),
            QStringLiteral("B0 - 1414 x 1000 [mm]"));
  control_test::Screenshot(dialog, QStringLiteral("standardformate"));
  Child(dialog, "EditOffset")->setText(QStringLiteral("101"));
  EXPECT_FALSE(PressOk(dialog));
  ASSERT_EQ(host_.Messages.size(), 1u);
  EXPECT_EQ(host_.Messages[0],
            "\"Parallelabstand [pixel]:\" muss eine Integer zwischen -100 und 100 sein.");
  Child(dialog, "EditOffset")->setText(QStringLiteral("-7"));
  Child(dialog, "EditX")->setText(QStringLiteral("2.5"));
  // Index 4 is the A4 entry, and RadioQuer below must be stored as orientation 2.
  Child<QComboBox>(dialog, "ComboDinA")->setCurrentIndex(4);
  Child<QRadioButton>(dialog, "RadioQuer")->setChecked(true);
  Child<QRadioButton>(dialog, "RadioNoFit")->setChecked(true);
  EXPECT_TRUE(PressOk(dialog));
  const TRasterSettings& s = engine_.RasterSettings;
  EXPECT_EQ(s.PaperOffset, -7);
  EXPECT_DOUBLE_EQ(s.PaperScaleX, 2.5);
  EXPECT_EQ(s.PaperFormat, 4);
  EXPECT_EQ(s.PaperOrientation, 2);
  EXPECT_FALSE(s.PaperFitNext);
  // Shown again, it starts from the settings.
  Child(dialog, "EditX")->setText(QStringLiteral("9"));
  dialog.show();
  EXPECT_EQ(Child(dialog, "EditX")->text(), QStringLiteral("2.5"));
}

// One dialog goes through a cancelled and then an accepted round, because both ways of closing
// must enable "Markierung setzen" again.
TEST_F(RasterDialogsTest, TheBatchDisablesSetMarkingUntilThePaperFormatDialogCloses) {
  TDlg_DinA dialog(engine_);
  for (const bool cancel : {true, false}) {
    // Each round starts with the marking selected, so PrepareForBatch has something to undo.
    Child<QRadioButton>(dialog, "RadioMark")->setChecked(true);
    dialog.PrepareForBatch();
    dialog.show();
    EXPECT_TRUE(Child<QRadioButton>(dialog, "RadioRaster")->isChecked());
    EXPECT_FALSE(Child<QRadioButton>(dialog, "RadioMark")->isEnabled());
    EXPECT_FALSE(dialog.SetsMarking());
    // A cancelled dialog is not checked: a wrong offset does not keep it.
    if (cancel) Child(dialog, "EditOffset")->setText(QStringLiteral("500"));
    cancel ? dialog.reject() : dialog.accept();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_TRUE(Child<QRadioButton>(dialog, "RadioMark")->isEnabled());
    Child(dialog, "EditOffset")->setText(QStringLiteral("0"));
  }
  // No message in either round shows that the cancelled one, with its offset of 500, was not
  // checked at all.
  EXPECT_TRUE(host_.Messages.empty());
}

}  // namespace
