/*
 * Drives the wrapper CPixmiractrl against CRecordingControl, which writes down each member call as
 * a line of text. The fixture puts a factory in the place of the registered class, so that Create
 * builds the recorder. A test then calls the wrapper, or the command and keyword tables on top of
 * it, and compares the recorded lines with the expected ones. The last test works without the
 * fixture, because it needs a wrapper that has no control yet.
 */
#include "mero/panes/raster_view_control.h"

#include "mero/panes/raster_view_control_test_support.h"
#include "mero/panes/raster_view_host.h"
#include "resources/command_ids.h"

#include <gtest/gtest.h>

#include "platform/ui/application.h"

#include <memory>

namespace {

// The recorder is a child of m_pParent, which deletes it; m_pFake only points to it. m_pParent is
// declared before m_control, so the wrapper is destroyed first, while its control is still alive.
class RasterViewControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::EnsureGuiApplication();
    m_pParent = std::make_unique<QWidget>();
    // The factory must be in place before Create, which would otherwise look for the registered
    // class.
    SetRasterControlFactory([this](QWidget* parent) {
      m_pFake = new CRecordingControl(parent);
      return static_cast<IZevActiveFormX*>(m_pFake);
    });
    ASSERT_TRUE(m_control.Create(m_pParent.get(), 100));
    // Drops whatever Create itself called on the control, so that a test sees only its own calls.
    m_pFake->calls.clear();
  }
  // The factory is kept in static storage and its lambda holds this fixture's address, so it has
  // to go before the fixture does.
  void TearDown() override { SetRasterControlFactory(nullptr); }

  std::unique_ptr<QWidget> m_pParent;
  CPixmiractrl m_control;
  CRecordingControl* m_pFake = nullptr;
};

TEST_F(RasterViewControlTest, CreateMakesAVisibleChildOfThePane) {
  EXPECT_EQ(m_control.GetWidget()->parentWidget(), m_pParent.get());
  EXPECT_EQ(m_control.GetWidget()->objectName(), QStringLiteral("100"));
  // The parent is never shown, so isVisible() would be false here. isHidden() turns false as soon
  // as the child itself has been shown.
  EXPECT_FALSE(m_control.GetWidget()->isHidden());
  EXPECT_EQ(GetRasterViewControl(), m_pFake);
}

// Each command and its raster statement reach exactly one member, with the
// orientation of the quarter turns.
TEST_F(RasterViewControlTest, CommandsAndKeywordsCallTheirMembers) {
  const struct {
    unsigned command;
    const char* keyword;
    const char* call;
  } kCases[] = {
      {6007, "ZOOMTOTAL", "ZoomTotal"},
      {6013, "ZOOMWIDTH", "ZoomWidth"},
      {6017, "ZOOMHEIGHT", "ZoomHeight"},
      {6019, "ZOOMPLUS", "ZoomPlus"},
      {6026, "ZOOMMINUS", "ZoomMinus"},
      {6027, "ZOOMWINDOW", "ZoomWindow"},
      {6031, "ZOOMPIXEL", "ZoomPixel"},
      {6035, "ZOOMINDEXING", "ZoomIndexing"},
      {6041, "ZOOMCANCEL", "ZoomCancel"},
      {6046, "ZOOMBACK", "ZoomBack"},
      {6052, "INVERT", "Invert"},
      {6057, "FLIPHORZ", "FlipHorz"},
      {6059, "FLIPVERT", "FlipVert"},
      {6062, "ROTATE90LEFT", "Rotate_90(1)"},
      {6065, "ROTATE90RIGHT", "Rotate_90(-1)"},
      {6067, "ROTATE180", "Rotate180"},
      {6068, "ROTATEAUTO", "RotateAuto"},
  };
  // The sizes must agree, so a command added to the table without a case here fails the test.
  ASSERT_EQ(RasterViewCommands().size(), std::size(kCases));
  for (const auto& c : kCases) {
    m_pFake->calls.clear();
    EXPECT_TRUE(RunRasterViewCommand(m_control, c.command)) << c.command;
    EXPECT_TRUE(RunRasterViewKeyword(m_control, QString::fromLatin1(c.keyword))) << c.keyword;
    // One line comes from the command and one from the keyword: 6062 with ROTATE90LEFT gives
    // "Rotate_90(1)" twice.
    EXPECT_EQ(m_pFake->calls,
              QStringList({QString::fromLatin1(c.call), QString::fromLatin1(c.call)}))
        << c.command;
  }
  m_pFake->calls.clear();
  // Names outside the table must answer false and leave the control alone. "zoomtotal" differs
  // from a valid keyword only in its case.
  EXPECT_FALSE(RunRasterViewCommand(m_control, ID_DOKUMENTENANSICHT_SEITE_VOR));
  EXPECT_FALSE(RunRasterViewKeyword(m_control, QStringLiteral("zoomtotal")));
  EXPECT_FALSE(RunRasterViewKeyword(m_control, QStringLiteral("LOAD")));
  EXPECT_TRUE(m_pFake->calls.isEmpty());
}

TEST_F(RasterViewControlTest, MembersPassTheirArgumentsAndTheAccessString) {
  // 7 is neither the recorder's default 1 nor the neutral 0, so it can only have come through the
  // out value.
  m_pFake->longResult = 7;
  EXPECT_EQ(m_control.LoadRaster(QStringLiteral("/d/ä.tif"), 2), 7);
  EXPECT_EQ(m_control.LoadRaster(QStringLiteral("/d/a.tif"), 0, QStringLiteral("x")), 7);
  // The handle has its top 32-bit value bit set: 0x80000010 is 2147483664. A detour through a
  // signed 32-bit number would record something else.
  const HGLOBAL handle = reinterpret_cast<HGLOBAL>(uintptr_t(0x80000010u));
  EXPECT_EQ(m_control.LoadHDIB(handle), 7);
  EXPECT_EQ(m_control.GetHDIBString(handle), QStringLiteral("Code"));
  EXPECT_EQ(m_control.StoreRaster(QStringLiteral("/d/b.tif"), QStringLiteral("g4")), 7);
  EXPECT_EQ(m_control.StoreJPGGray(QStringLiteral("/a"), QStringLiteral("/b"), 200), 7);
  EXPECT_EQ(m_control.SemantischerWert(QStringLiteral("/d/c.tif")), 7);
  EXPECT_EQ(m_control.RasterFormat(), QStringLiteral("TIFF"));
  EXPECT_EQ(m_control.RasterCompression(), QStringLiteral("G4"));
  m_control.CloseRaster();
  m_control.Print();
  m_control.Redraw();
  // The whole list is compared, so the order counts and an extra call would fail too.
  EXPECT_EQ(m_pFake->calls, QStringList({
                                QStringLiteral("LoadRaster(/d/ä.tif, 2, <access>)"),
                                QStringLiteral("LoadRaster(/d/a.tif, 0, x)"),
                                QStringLiteral("LoadHDIB(2147483664, <access>)"),
                                QStringLiteral("GetHDIBString(2147483664, <access>)"),
                                QStringLiteral("StoreRaster(/d/b.tif, g4)"),
                                QStringLiteral("StoreJPGGray(/a, /b, 200)"),
                                QStringLiteral("SemantischerWert(/d/c.tif)"),
                                QStringLiteral("RasterFormat"),
                                QStringLiteral("RasterCompression"),
                                QStringLiteral("CloseRaster"),
                                QStringLiteral("Print"),
                                QStringLiteral("Redraw"),
                            }));
}

TEST_F(RasterViewControlTest, AFailedCallRaisesTheControlsErrorText) {
  m_pFake->failure = DISP_E_EXCEPTION;
  m_pFake->error = u"Datei kaputt";
  try {
    m_control.LoadRaster(QStringLiteral("/d/a.tif"), 0);
    FAIL() << "no exception";
  } catch (const CDispatchException& e) {
    EXPECT_EQ(e.GetErrorMessage(), QStringLiteral("Datei kaputt"));
    EXPECT_EQ(e.GetResult(), DISP_E_EXCEPTION);
  }
  // An empty error text must not hide the failure. This call goes through the command table, which
  // has to let the exception pass.
  m_pFake->error.clear();
  EXPECT_THROW(RunRasterViewCommand(m_control, ID_DOKUMENTENANSICHT_GESAMTANSICHT),
               CDispatchException);
}

// A control that is gone, or was never made, is not called: every member
// answers its neutral value.
TEST(RasterViewControlWithoutControl, MembersAnswerNeutralValues) {
  // The recorder made further down is a widget and needs the application, which no fixture sets up
  // here.
  ui::EnsureGuiApplication();
  CPixmiractrl control;
  EXPECT_FALSE(control.HasControl());
  EXPECT_EQ(control.LoadRaster(QStringLiteral("/a.tif"), 0), 0);
  EXPECT_EQ(control.Rotate_90(1), 0);
  EXPECT_EQ(control.RasterFormat(), QString());
  EXPECT_EQ(control.GetHDIBString(nullptr), QString());
  control.CloseRaster();
  // True says that the id is known, not that a member ran.
  EXPECT_TRUE(RunRasterViewCommand(control, ID_DOKUMENTENANSICHT_GESAMTANSICHT));

  auto* fake = new CRecordingControl;
  control.Attach(fake);
  EXPECT_TRUE(control.HasControl());
  // Deleting the widget behind the wrapper's back must be noticed, since the interface pointer
  // dies with it.
  delete fake;
  EXPECT_FALSE(control.HasControl());
  EXPECT_EQ(control.SemantischerWert(QStringLiteral("/a.tif")), 0);
}

}  // namespace
