/*
 * Checks the print dialogs without a real printer or editor. The fixture points the shared
 * TPrinterChoice at a PDF file with A4 paper and no margins, replaces its setup dialog by a
 * counter and gives the dialog a fake editor that records what it is asked to draw. The tests then
 * send commands as a user would and read back controls, stored settings and recorded pages. As the
 * printer choice is shared by the whole process, each test must set it up and clear it again.
 */
#include "rasterctl/standalone/print_dialogs.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPainter>
#include <QPrinter>
#include <memory>

#include "platform/ui/prompt.h"
#include "platform/ui/ui_test_support.h"
#include "rasterctl/core/raster_settings.h"
#include "rasterctl/standalone/standalone_test_support.h"

namespace print_dialogs_test {

// Stands in for the active editor: it counts the dialogs asked for and keeps the size, resolution
// and options of the drawing calls, so a test can see what the preview passed on.
class TFakePrintEditor : public IPrintEditor {
 public:
  bool HasMarking() override { return marking; }
  std::string UnitLabel() override { return "[mm]"; }
  void ShowUnitsDialog() override { ++units; }
  void ShowDpiDialog() override { ++dpi_dialogs; }
  void DrawPage(QPainter& painter, const QSize& page, int32_t dpi,
                const TPrintOptions& options) override {
    pages.push_back(page);
    last_dpi = dpi;
    last = options;
    // Fills the page with black, so that a drawn page differs from the white the preview starts
    // with.
    painter.fillRect(QRect(QPoint(0, 0), page), Qt::black);
  }
  bool marking = false;
  int units = 0, dpi_dialogs = 0, last_dpi = 0;
  std::vector<QSize> pages;
  TPrintOptions last;
};

// Calls the layout function directly, so no window or printer is involved. The cases cover the fit
// to the height, the margins and the fit to the width.
TEST(PrintPreviewLayoutTest, PaperAndPrintableAreaInTheClientArea) {
  const struct {
    QSize client;
    QSizeF paper;
    QRectF printable;
    QRect want_paper, want_printable;
  } cases[] = {
      // A4 portrait in 800 x 600: fitted to the height.
      {{800, 600}, {210, 297}, {0, 0, 210, 297}, {204, 35, 392, 555}, {204, 35, 392, 555}},
      // With margins of 5 mm: scaled by 555 / 297.
      {{800, 600}, {210, 297}, {5, 5, 200, 287}, {204, 35, 392, 555}, {213, 44, 374, 536}},
      // A4 landscape in 600 x 600: fitted to the width, its middle at 308.
      {{600, 600}, {297, 210}, {0, 0, 297, 210}, {10, 103, 580, 410}, {10, 103, 580, 410}},
  };
  for (const auto& c : cases) {
    const TPreviewLayout l = LayoutPreviewPage(c.client, c.paper, c.printable);
    EXPECT_EQ(l.Paper, c.want_paper);
    EXPECT_EQ(l.Printable, c.want_printable);
  }
}

class PrintDialogTest : public standalone_test::StandaloneTest {
 protected:
  void SetUp() override {
    StandaloneTest::SetUp();
    engine_.RasterSettings = TRasterSettings();
    TPrinterChoice::Instance().Reset();
    // The system is made to know no printer, so PrinterInstalled depends on the output file name
    // set below and the result is the same on each machine.
    TPrinterChoice::Instance().SetSystemPrinters([] { return false; });
    TPrinterChoice::Instance().SetSetupDialog([this](QPrinter&, QWidget*) {
      ++setups;
      return true;
    });
    QPrinter& printer = TPrinterChoice::Instance().Printer();
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(File("out.pdf")));
    printer.setPageSize(QPageSize(QPageSize::A4));
    // Without margins the printable area equals the paper, which lets the preview test expect 392
    // x 555 for both.
    printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    // The lookup reads editor_on at each call, so a test can take the editor away while the dialog
    // is open.
    dialog =
        std::make_unique<TDlg_Print>(engine_, [this] { return editor_on ? &editor : nullptr; });
  }
  void TearDown() override {
    // The dialog goes first because it refers to the fixture's editor. The replacement functions
    // are then cleared, since the setup one captures this fixture and the shared object outlives
    // it.
    dialog.reset();
    TPrinterChoice::Instance().Reset();
    TPrinterChoice::Instance().SetSetupDialog({});
    TPrinterChoice::Instance().SetSystemPrinters({});
  }
  void Set(int id, const char* text) { dialog->SetDlgItemText(id, QString::fromUtf8(text)); }

  TFakePrintEditor editor;
  bool editor_on = true;
  int setups = 0;
  std::unique_ptr<TDlg_Print> dialog;
  // No question of these tests waits for an answer.
  ui::CScriptedPrompt prompt;
};

// The starting state comes from two places: the constructor checks the buttons and hides two of
// them, while the unit label and the disabled scale fields come from UpdateControls during the
// show.
TEST_F(PrintDialogTest, CreatedWithItsDesignedChoices) {
  dialog->ShowModeless();
  EXPECT_EQ(dialog->IsDlgButtonChecked(TDlg_Print::IDC_ALL), 1);
  EXPECT_EQ(dialog->IsDlgButtonChecked(TDlg_Print::IDC_ANG), 1);
  EXPECT_FALSE(dialog->GetDlgItem(TDlg_Print::IDC_EDIT1)->isEnabled());
  EXPECT_FALSE(dialog->GetDlgItem(TDlg_Print::IDC_UNITS)->isVisible());
  EXPECT_FALSE(dialog->GetDlgItem(TDlg_Print::IDC_DPI)->isVisible());
  EXPECT_EQ(dialog->GetDlgItemAs<QComboBox>(TDlg_Print::IDC_POSITION)->currentText(),
            QStringLiteral("unten mitte"));
  EXPECT_EQ(dialog->GetDlgItemText(TDlg_Print::IDC_LABEL_MASS), QStringLiteral("[mm]"));
  EXPECT_EQ(dialog->GetDlgItemAs<QLineEdit>(TDlg_Print::IDC_EDIT1)->maxLength(), 6);
  ui::test::GrabToPng(dialog.get(), QStringLiteral("raster_print_dialog"));
  dialog->CheckDlgButton(TDlg_Print::IDC_ANG, 0);
  dialog->CheckDlgButton(TDlg_Print::IDC_SKAL, 1);
  // The command runs the mapped UpdateControls, which enables the scale fields after the radio
  // buttons were switched.
  dialog->SendCommand(TDlg_Print::IDC_SKAL);
  EXPECT_TRUE(dialog->GetDlgItem(TDlg_Print::IDC_EDIT1)->isEnabled());
  // "Einrichten..." keeps the dialog open.
  dialog->SendCommand(TDlg_Print::IDC_SETUP);
  EXPECT_EQ(setups, 1);
  EXPECT_TRUE(dialog->isVisible());
  // Without an editor no unit is shown.
  editor_on = false;
  // Called directly, because changing editor_on sends the dialog no command that would refresh the
  // label.
  dialog->UpdateControls();
  EXPECT_EQ(dialog->GetDlgItemText(TDlg_Print::IDC_LABEL_MASS), QString());
}

// Each case spoils one field and leaves the others valid, so the single message expected can come
// from that field alone.
TEST_F(PrintDialogTest, ValuesOutsideTheRangesAreRefusedAndNeverStored) {
  const struct {
    // The first text is cut by the six character limit to "0.0000", which is zero and so below the
    // minimum of 0.00001.
    int id;
    const char* text;
    const char* message;
  } cases[] = {
      {TDlg_Print::IDC_EDIT2, "0.000001",
       "\"&Skalierung:\" muss ein positiver Gleitkommawert sein."},
      {TDlg_Print::IDC_EDIT1, "-1", "\"&Skalierung:\" muss ein positiver Gleitkommawert sein."},
      {TDlg_Print::IDC_EDIT1, "nan", "'nan' ist kein gültiger Gleitkommawert"},
      {TDlg_Print::IDC_FONT, "3", "\"Größe [pt]:\" muss eine Integer zwischen 4 und 128 sein."},
      {TDlg_Print::IDC_FONT, "129", "\"Größe [pt]:\" muss eine Integer zwischen 4 und 128 sein."},
      {TDlg_Print::IDC_WIDTH, "17",
       "\"Vektorbreite [pixel]: \" muss eine Integer zwischen 1 und 16 sein."},
      {TDlg_Print::IDC_WIDTH, "0",
       "\"Vektorbreite [pixel]: \" muss eine Integer zwischen 1 und 16 sein."},
  };
  for (const auto& c : cases) {
    dialog->ShowModeless();
    // Font size and vector width are set again in each pass because FormShow reloads just the
    // scale texts; a bad value from the case before would otherwise remain.
    Set(TDlg_Print::IDC_FONT, "12");
    Set(TDlg_Print::IDC_WIDTH, "3");
    Set(c.id, c.text);
    // This prompt hides the fixture's one of the same name, so the message count starts at zero
    // for each case.
    ui::CScriptedPrompt prompt;
    prompt.AnswerMessage(ui::IDOK);
    dialog->SendCommand(ui::IDOK);
    EXPECT_TRUE(dialog->isVisible()) << c.text;
    ASSERT_EQ(prompt.MessageTexts().size(), 1) << c.text;
    EXPECT_EQ(prompt.MessageTexts()[0].toStdString(), c.message);
    // "Vorschau..." checks the same way and shows nothing.
    prompt.AnswerMessage(ui::IDOK);
    dialog->SendCommand(TDlg_Print::IDC_PREVIEW);
    EXPECT_EQ(prompt.MessageTexts().size(), 2) << c.text;
    // An empty list shows that the refused check stopped the preview before anything was drawn.
    EXPECT_TRUE(editor.pages.empty());
    EXPECT_EQ(engine_.RasterSettings.PrintScale, 1.0);
    EXPECT_EQ(engine_.RasterSettings.PrintScaleXText, "1");
    // Cancelling closes the dialog without storing, so the next pass shows it afresh with the
    // stored scale texts.
    dialog->SendCommand(ui::IDCANCEL);
  }
}

// Opens the same dialog three times, so it also covers the reload of the stored texts at each
// show.
TEST_F(PrintDialogTest, OKStoresTheScaleTextsAndTheirRatio) {
  dialog->ShowModeless();
  // The fields take six characters.
  Set(TDlg_Print::IDC_EDIT1, "1");
  Set(TDlg_Print::IDC_EDIT2, "0.00015");
  EXPECT_EQ(dialog->GetDlgItemText(TDlg_Print::IDC_EDIT2), QStringLiteral("0.0001"));
  dialog->SendCommand(ui::IDOK);
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_EQ(prompt.UnexpectedQuestions(), 0);
  EXPECT_EQ(engine_.RasterSettings.PrintScaleYText, "0.0001");
  // 1 divided by 0.0001, taken from the shortened text and not from the 0.00015 that was entered.
  EXPECT_DOUBLE_EQ(engine_.RasterSettings.PrintScale, 10000.0);
  dialog->ShowModeless();
  EXPECT_EQ(dialog->GetDlgItemText(TDlg_Print::IDC_EDIT2), QStringLiteral("0.0001"));
  Set(TDlg_Print::IDC_EDIT1, "2.5");
  Set(TDlg_Print::IDC_EDIT2, "100");
  dialog->SendCommand(ui::IDOK);
  // 2.5 divided by 100.
  EXPECT_DOUBLE_EQ(engine_.RasterSettings.PrintScale, 0.025);
  // Cancel stores nothing.
  dialog->ShowModeless();
  Set(TDlg_Print::IDC_EDIT1, "7");
  dialog->SendCommand(ui::IDCANCEL);
  EXPECT_EQ(engine_.RasterSettings.PrintScaleXText, "2.5");
}

TEST_F(PrintDialogTest, TheBatchRestrictsItToTheWholeRaster) {
  // With a marking present, FormShow would normally enable the marked area; the restriction has to
  // win over that.
  editor.marking = true;
  // The window's content is chosen beforehand, so the test shows that the restriction changes an
  // existing choice and does not merely keep the default.
  dialog->CheckDlgButton(TDlg_Print::IDC_ALL, 0);
  dialog->CheckDlgButton(TDlg_Print::IDC_WIND, 1);
  dialog->RestrictToWholeRaster();
  dialog->ShowModeless();
  EXPECT_EQ(dialog->Options().Area, TPrintOptions::kAll);
  for (int id : {TDlg_Print::IDC_MARK, TDlg_Print::IDC_WIND, TDlg_Print::IDC_PREVIEW,
                 TDlg_Print::IDC_UNITS, TDlg_Print::IDC_DPI})
    EXPECT_FALSE(dialog->GetDlgItem(id)->isEnabled()) << id;
  // Closing lifts the restriction, so the same dialog can be used normally afterwards.
  dialog->SendCommand(ui::IDOK);
  for (int id : {TDlg_Print::IDC_MARK, TDlg_Print::IDC_WIND, TDlg_Print::IDC_PREVIEW})
    EXPECT_TRUE(dialog->GetDlgItem(id)->isEnabled()) << id;
}

TEST_F(PrintDialogTest, ThePreviewDrawsTheDialogsOptionsOntoThePrintableArea) {
  dialog->ShowModeless();
  dialog->CheckDlgButton(TDlg_Print::IDC_FRAME, 1);
  TDlg_PrintPrev& preview = dialog->Preview();
  preview.resize(800, 600);
  // The preview is still hidden and gets no resize event yet, so the layout is asked for by hand.
  preview.LayoutPage();
  EXPECT_EQ(preview.Layout().Paper, QRect(204, 35, 392, 555));
  const QImage page = preview.PageImage();
  // Counted before the preview is shown, since its paint events would add further pages.
  ASSERT_EQ(editor.pages.size(), 1u);
  EXPECT_EQ(editor.pages[0], QSize(392, 555));
  // The frame was checked after the dialog was shown, so the preview must have read the options at
  // drawing time.
  EXPECT_TRUE(editor.last.Frame);
  // The printer's resolution scaled to the panel: 1200 dpi over 210 mm
  // into 392 pixels.
  EXPECT_NEAR(editor.last_dpi, 392 / (210 / 25.4), 1);
  EXPECT_EQ(qGray(page.pixel(100, 100)), 0);
  preview.show();
  ui::test::GrabToPng(&preview, QStringLiteral("raster_print_preview"));
  // The setup counter proves that the button reached the replaced dialog; no system dialog opens.
  preview.SpeedButton2Click();
  EXPECT_EQ(setups, 1);
  preview.Button1Click();
  EXPECT_FALSE(preview.isVisible());
}

// The cancel arrives as the standard command and passes through OnCancel to BitBtn1Click, which
// sets the flag and closes the window.
TEST_F(PrintDialogTest, TheProgressWindowsCancelSetsItsFlag) {
  TDlg_PrintAbort window;
  window.ShowModeless();
  EXPECT_FALSE(window.Abort);
  EXPECT_EQ(window.windowTitle(), QStringLiteral("QK Palmet"));
  window.SetText(QStringLiteral("Drucke plan.tif"));
  EXPECT_EQ(window.Text(), QStringLiteral("Drucke plan.tif"));
  window.SendCommand(ui::IDCANCEL);
  EXPECT_TRUE(window.Abort);
  EXPECT_FALSE(window.isVisible());
}

}  // namespace print_dialogs_test
