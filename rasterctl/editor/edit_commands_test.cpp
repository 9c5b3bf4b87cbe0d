#include "rasterctl/editor/edit_commands.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <filesystem>

#include "platform/ui/prompt.h"
#include "rasterctl/core/raster_status.h"
#include "rasterctl/editor/editor_dialog_face.h"
#include "rasterctl/editor/editor_menus.h"
#include "rasterctl/editor/main_frame.h"
#include "rasterctl/editor/raster_commands_test_support.h"
#include "rasterctl/ops/desktop_clipboard.h"
#include "rasterctl/raster/in_memory_raster.h"
#include "rasterctl/raster/undo_list.h"
#include "rasterctl/vector/georeference.h"
#include "rasterctl/vector_dialogs/measure_window.h"
#include "rasterctl/writers/tiff_saving.h"

namespace {

using command_test::CommandFixture;
using editor_test::MakePage;
namespace fs = std::filesystem;

std::string RectText(const TRect& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) +
         "," + std::to_string(r.bottom);
}

// 1-bit or 8-bit pixel at (x, y) through the row cache.
uint8_t PixelAt(TCRaster& r, int32_t x, int32_t y) {
  r.OpenRowCacheDefault();
  const uint8_t v = r.GetPixel(x, y);
  r.FlushRowCache();
  return v;
}

class EditCommandsTest : public CommandFixture {
 protected:
  void SetUp() override {
    CommandFixture::SetUp();
    RasterEngine().SetHost(&clipboard);
    QGuiApplication::clipboard()->clear();
  }
  void TearDown() override {
    RasterEngine().SetHost(nullptr);
    CommandFixture::TearDown();
  }
  void Reopen(std::unique_ptr<TCRaster> page) {
    editor.reset();
    Open(std::move(page));
  }
  TDesktopClipboardHost clipboard;
};

// The paper format rectangles: A4 at 200 dpi across, with an offset of 10,
// and stepped up to A3 when the raster does not fit A4.
TEST_F(EditCommandsTest, StandardFormatRectangles) {
  TRasterSettings s;
  s.PaperFormat = 4;  // A4
  s.PaperOrientation = 2;
  s.PaperCentred = false;
  s.PaperFitNext = false;
  EXPECT_EQ(RectText(StandardFormatRect(s, 1000, 800, 200)), "0,0,2339,1654");
  s.PaperOffset = 10;
  EXPECT_EQ(RectText(StandardFormatRect(s, 1000, 800, 200)), "0,0,2359,1674");
  s.PaperOffset = 0;
  s.PaperOrientation = 1;  // "Hochformat"
  EXPECT_EQ(RectText(StandardFormatRect(s, 1000, 800, 200)), "0,0,1654,2339");
  s.PaperOrientation = 0;  // "optimiert": across for a raster wider than high
  EXPECT_EQ(RectText(StandardFormatRect(s, 1000, 800, 200)), "0,0,2339,1654");
  EXPECT_EQ(RectText(StandardFormatRect(s, 800, 1000, 200)), "0,0,1654,2339");
  s.PaperScaleX = 1, s.PaperScaleY = 2;
  EXPECT_EQ(RectText(StandardFormatRect(s, 1000, 800, 200)), "0,0,1169,827");
  s.PaperScaleY = 1;

  s.PaperFitNext = true;
  int32_t taken = -1;
  EXPECT_EQ(RectText(StandardFormatRect(s, 3000, 2000, 200, &taken)), "0,0,3307,2339");
  EXPECT_EQ(taken, 3);  // A3
  // A0 is the largest of its series: no further step.
  s.PaperFormat = 0;
  StandardFormatRect(s, 100000, 100000, 200, &taken);
  EXPECT_EQ(taken, 0);
  s.PaperFormat = 11;  // B4 steps up within the B series
  StandardFormatRect(s, 4000, 3000, 200, &taken);
  EXPECT_EQ(taken, 9);
  // Centred on the raster.
  s.PaperFormat = 4;
  s.PaperCentred = true;
  EXPECT_EQ(RectText(StandardFormatRect(s, 2000, 1500, 200)), "-169,-77,2170,1577");
}

// "Standardformate" sets the marking or gives the raster the format's size;
// a raster without resolution is refused.
TEST_F(EditCommandsTest, StandardFormatMarksOrCuts) {
  Open(MakePage(1000, 800, 200));
  Settings().PaperFormat = 4;
  Settings().PaperOrientation = 2;
  Settings().PaperCentred = false;
  Settings().PaperFitNext = false;
  RasterEngine().SilentMessages = false;
  ui::CScriptedPrompt prompt;
  dialogs.SetsMarking = true;
  editor->FitStandardFormat();
  EXPECT_TRUE(editor->HasMarking);
  EXPECT_EQ(RectText(editor->Marking), "0,0,2339,1654");
  EXPECT_EQ(raster->GetWidth(), 1000);
  RasterEngine().SilentMessages = true;

  editor->FitStandardFormat();
  EXPECT_FALSE(editor->HasMarking);
  EXPECT_EQ(raster->GetWidth(), 2339);
  EXPECT_EQ(raster->GetHeight(), 1654);
  EXPECT_EQ(editor->UndoList->GetLastCaption(), "Rastergröße ändern");

  // Fitting leaves a raster larger than the format alone.
  Settings().PaperFitNext = true;
  Settings().PaperFormat = 0;
  Reopen(MakePage(400, 300, 10));
  editor->FitStandardFormat();
  EXPECT_EQ(raster->GetWidth(), 468);
  Reopen(MakePage(600, 500, 10));
  ops.Calls.clear();
  editor->FitStandardFormat();
  EXPECT_TRUE(ops.Named("ResizeCanvas").empty());
  EXPECT_EQ(raster->GetWidth(), 600);

  Reopen(MakePage(100, 80, 0));
  editor->FitStandardFormat();
  EXPECT_EQ(editor->LastStatus, kRasterInternalError);
  EXPECT_EQ(RasterEngine().LastMessageText, "Ungültiger DPI-Wert (= 0)");
}

// "Shrink Borders": the content rectangle, widened or narrowed by the
// offset, marked or cut to.
TEST_F(EditCommandsTest, ShrinkBordersMarksTheContent) {
  // MakePage draws its frame 20 pixels in: content (20, 20, 179, 129).
  Open(MakePage(200, 150));
  RasterEngine().SilentMessages = false;
  ui::CScriptedPrompt prompt;
  dialogs.Shrink = TShrinkChoice{false, -5, true};
  editor->ShrinkBorders();
  EXPECT_TRUE(editor->HasMarking);
  EXPECT_EQ(RectText(editor->Marking), "25,25,174,124");
  ASSERT_EQ(ops.Named("FindContentRect").size(), 1u);
  EXPECT_EQ(ops.Named("FindContentRect")[0].ProgressTitle, "Shrink Borders");
  EXPECT_EQ(ops.Named("FindContentRect")[0].Value, 0);
  RasterEngine().SilentMessages = true;

  dialogs.Shrink = TShrinkChoice{false, 2, true};
  editor->ShrinkBorders();
  EXPECT_FALSE(editor->HasMarking);
  EXPECT_EQ(raster->GetWidth(), 164);
  EXPECT_EQ(raster->GetHeight(), 114);
  EXPECT_EQ(PixelAt(*raster, 2, 2), 0);  // the frame's corner, 2 pixels in

  // The speckle size of the settings; a stopped search cuts nothing.
  Settings().ShrinkSpeckleSize = 9;
  dialogs.Shrink = TShrinkChoice{true, 0, false};
  ops.Answer = kRasterCancelled;
  editor->ShrinkBorders();
  EXPECT_EQ(ops.Named("FindContentRect")[2].Value, 9);
  EXPECT_EQ(raster->GetWidth(), 164);
  ops.Answer.reset();

  Reopen(TCRaster::CreateBlank(RasterEngine(), 40, 30, 24, 300, 255));
  editor->ShrinkBorders();
  EXPECT_EQ(editor->LastStatus, kRasterInternalError);
}

// Undo: a step of a raster since replaced is dropped without effect; the
// marking commands restore the last marking.
TEST_F(EditCommandsTest, UndoOfAReplacedRasterAndTheMarkings) {
  Open(MakePage(200, 150));
  editor->Invertieren1Click();
  ASSERT_EQ(editor->UndoList->Count(), 1);
  auto other = MakePage(100, 100);
  editor->AttachRaster(other.get(), std::string());
  const uint8_t before = PixelAt(*other, 50, 50);
  editor->Undo1Click();
  EXPECT_EQ(editor->UndoList->Count(), 0);
  EXPECT_EQ(PixelAt(*other, 50, 50), before);
  editor->AttachRaster(raster.get(), std::string());

  editor->Allesmarkieren1Click();
  EXPECT_EQ(RectText(editor->Marking), "0,0,199,149");
  editor->Markierungloeschen1Click();
  EXPECT_FALSE(editor->HasMarking);
  editor->LetzteMarkierung1Click();
  EXPECT_TRUE(editor->HasMarking);
  EXPECT_EQ(RectText(editor->Marking), "0,0,199,149");
  // A marking of the whole raster works on the whole raster.
  EXPECT_EQ(editor->SetOperationArea(true), nullptr);
}

// Copy and paste as part raster through the desktop clipboard: the part
// raster holds the copied pixels; cut leaves a white hole with the undo
// caption "Ausschneiden"; without a marking cut does nothing.
TEST_F(EditCommandsTest, CopyCutAndPasteThroughTheClipboard) {
  Open(MakePage(200, 150));
  editor->Ausschneiden1Click();
  EXPECT_EQ(editor->UndoList->Count(), 0);
  EXPECT_FALSE(clipboard.ClipboardHasImage());

  editor->SetMarking(TRect{10, 10, 59, 39});
  editor->Kopieren1Click();
  ASSERT_EQ(editor->LastStatus, 2);
  ASSERT_TRUE(clipboard.ClipboardHasImage());
  editor->EinfuegenTeilraster1Click();
  TCRaster* part = raster->FPartRaster.get();
  ASSERT_NE(part, nullptr);
  EXPECT_EQ(part->GetWidth(), 50);
  EXPECT_EQ(part->GetHeight(), 30);
  EXPECT_EQ(part->GetBitCount(), 1);
  // The frame line at 20..23 is at 10..13 in the part.
  EXPECT_EQ(PixelAt(*part, 12, 20), 0);
  EXPECT_EQ(PixelAt(*part, 5, 5), 255);
  editor->Teilrasterentfernen1Click();
  EXPECT_EQ(raster->FPartRaster, nullptr);

  editor->Ausschneiden1Click();
  EXPECT_EQ(editor->UndoList->GetLastCaption(), "Ausschneiden");
  EXPECT_EQ(PixelAt(*raster, 21, 25), 255);
  EXPECT_EQ(PixelAt(*raster, 21, 45), 0);  // outside the marking
  editor->EinfuegenTeilraster1Click();
  ASSERT_NE(raster->FPartRaster, nullptr);
  EXPECT_EQ(PixelAt(*raster->FPartRaster, 11, 15), 0);
  editor->Undo1Click();
  EXPECT_EQ(PixelAt(*raster, 21, 25), 0);

  // A colour raster takes the bilevel clipboard picture at its own depth.
  Reopen(TCRaster::CreateBlank(RasterEngine(), 40, 30, 24, 300, 255));
  editor->EinfuegenTeilraster1Click();
  ASSERT_NE(raster->FPartRaster, nullptr);
  EXPECT_EQ(raster->FPartRaster->GetBitCount(), 24);
}

// A polygon marking copies the polygon's area with everything outside the
// polygon white.
TEST_F(EditCommandsTest, PolygonCopyIsWhiteOutsideThePolygon) {
  Open(TCRaster::CreateBlank(RasterEngine(), 100, 80, 1, 300, 0));
  editor->PointInputKind = 3;
  editor->PointIndex = 3;
  editor->Points[1] = {20, 20, 0};
  editor->Points[2] = {80, 20, 0};
  editor->Points[3] = {50, 60, 0};
  editor->Kopieren1Click();
  ASSERT_EQ(editor->LastStatus, 2);
  editor->EinfuegenTeilraster1Click();
  TCRaster* part = raster->FPartRaster.get();
  ASSERT_NE(part, nullptr);
  EXPECT_EQ(part->GetWidth(), 61);
  EXPECT_EQ(part->GetHeight(), 41);
  EXPECT_EQ(PixelAt(*part, 30, 10), 0);
  EXPECT_EQ(PixelAt(*part, 2, 38), 255);
}

// "&Löschen": white on a 24-bit raster, the palette's background index on
// an 8-bit one, "Löschen" as the undo caption of a bilevel delete; a
// delete is repeatable only with a marking.
TEST_F(EditCommandsTest, DeleteByDepth) {
  auto colour = TCRaster::CreateBlank(RasterEngine(), 40, 30, 24, 300, 0);
  Open(std::move(colour));
  editor->SetMarking(TRect{5, 5, 10, 10});
  editor->Loeschen1Click();
  ASSERT_EQ(editor->LastStatus, 1);
  EXPECT_EQ(raster->GetRowData(7)[3 * 7], 255);
  EXPECT_EQ(raster->GetRowData(20)[3 * 20], 0);
  EXPECT_EQ(editor->UndoList->GetLastCaption(), "Löschen");

  Reopen(TCRaster::CreateBlank(RasterEngine(), 40, 30, 8, 300, 7));
  editor->SetMarking(TRect{5, 5, 10, 10});
  editor->Loeschen1Click();
  EXPECT_EQ(raster->GetRowData(7)[7], raster->GetBackgroundIndex());

  Reopen(MakePage(200, 150));
  EXPECT_FALSE(editor->IsRepeatable("Löschen"));
  editor->SetMarking(TRect{15, 15, 30, 30});
  EXPECT_TRUE(editor->IsRepeatable("Löschen"));
  EXPECT_FALSE(editor->IsRepeatable("Skalieren"));
  editor->Loeschen1Click();
  EXPECT_EQ(editor->UndoList->GetLastCaption(), "Löschen");
  EXPECT_EQ(PixelAt(*raster, 21, 21), 255);
  editor->SetMarking(TRect{90, 15, 130, 30});
  editor->Wiederholen1Click();
  EXPECT_EQ(PixelAt(*raster, 100, 21), 255);
  EXPECT_EQ(editor->UndoList->Count(), 2);
}

// "Teilraster erzeugen + Löschen" leaves a white hole under a part raster
// of the source's pixels; removing the part raster keeps the hole.
TEST_F(EditCommandsTest, PartRasterCutOut) {
  Open(MakePage(200, 150));
  editor->SetMarking(TRect{90, 10, 110, 40});
  editor->TeilrasterLoeschen1Click();
  ASSERT_NE(raster->FPartRaster, nullptr);
  EXPECT_EQ(RectText(raster->FPartRect), "90,10,110,40");
  EXPECT_EQ(PixelAt(*raster->FPartRaster, 9, 15), 0);  // the middle line at 98..101
  EXPECT_EQ(PixelAt(*raster, 99, 30), 255);
  editor->Teilrasterentfernen1Click();
  EXPECT_EQ(raster->FPartRaster, nullptr);
  EXPECT_EQ(PixelAt(*raster, 99, 30), 255);
  EXPECT_EQ(PixelAt(*raster, 99, 60), 0);

  // A part raster of another depth goes after a depth change.
  editor->SetMarking(TRect{10, 10, 40, 40});
  editor->Teilrastererzeugen1Click();
  ASSERT_NE(raster->FPartRaster, nullptr);
  editor->Farben08Click();
  EXPECT_EQ(raster->FPartRaster, nullptr);
}

// Copy into this window cuts the raster to the marking; with a polygon the
// outside of the polygon becomes white and the measuring input ends.
TEST_F(EditCommandsTest, CopyIntoThisWindow) {
  Open(MakePage(200, 150));
  editor->SetMarking(TRect{10, 10, 59, 39});
  editor->KopierendiesesFenster1Click();
  EXPECT_EQ(raster->GetWidth(), 50);
  EXPECT_EQ(raster->GetHeight(), 30);
  EXPECT_FALSE(editor->HasMarking);
  editor->Undo1Click();
  EXPECT_EQ(raster->GetWidth(), 200);

  Reopen(TCRaster::CreateBlank(RasterEngine(), 100, 80, 1, 300, 0));
  editor->PointInputKind = 3;
  editor->PointIndex = 3;
  editor->Points[1] = {20, 20, 0};
  editor->Points[2] = {80, 20, 0};
  editor->Points[3] = {50, 60, 0};
  editor->KopierendiesesFenster1Click();
  EXPECT_EQ(raster->GetWidth(), 61);
  EXPECT_EQ(raster->GetHeight(), 41);
  EXPECT_EQ(PixelAt(*raster, 30, 10), 0);   // inside the triangle
  EXPECT_EQ(PixelAt(*raster, 2, 38), 255);  // outside it
  EXPECT_EQ(editor->PointIndex, -1);
}

// "Einfügen aus...": the file becomes the part raster at the editor's
// depth; a cancelled choice does nothing; a file that does not load is
// reported and leaves no part raster.
TEST_F(EditCommandsTest, PasteFromAFile) {
  const fs::path folder =
      fs::temp_directory_path() / ("edit_commands_" + std::to_string(::getpid()));
  fs::create_directories(folder);
  const std::string file = (folder / "part.tif").string();
  {
    auto page = TCRaster::CreateBlank(RasterEngine(), 30, 20, 8, 300, 0, true);
    TiffSaveState(RasterEngine()).TiffTargetPage = kTiffNewFile;
    ASSERT_EQ(WriteTiff(*page, file, kCompLzw, nullptr), 1);
  }
  Open(MakePage(200, 150));
  ui::CScriptedPrompt prompt;
  prompt.AnswerFiles({});
  editor->Einfuegenaus1Click();
  EXPECT_EQ(raster->FPartRaster, nullptr);
  ASSERT_EQ(prompt.Questions().size(), 1u);
  EXPECT_EQ(prompt.Questions()[0].text, QStringLiteral("Einfügen aus"));

  prompt.AnswerFiles({QString::fromStdString(file)});
  editor->Einfuegenaus1Click();
  ASSERT_NE(raster->FPartRaster, nullptr);
  EXPECT_TRUE(editor->PasteFromFileDone);
  EXPECT_EQ(raster->FPartRaster->GetBitCount(), 1);
  EXPECT_EQ(raster->FPartRaster->GetWidth(), 30);
  EXPECT_EQ(PixelAt(*raster->FPartRaster, 3, 3), 0);

  editor->Teilrasterentfernen1Click();
  prompt.AnswerFiles({QString::fromStdString((folder / "missing.tif").string())});
  editor->Einfuegenaus1Click(true);
  EXPECT_EQ(prompt.Questions().back().text, QStringLiteral("Zweites Rasterbild laden"));
  EXPECT_EQ(raster->FPartRaster, nullptr);
  EXPECT_FALSE(editor->PasteFromFileDone);
  EXPECT_LE(editor->LastStatus, 0);
  fs::remove_all(folder);
}

// Copy into a new window and paste into a new window: editor windows of
// the main frame with the copied pixels, marked modified.
TEST_F(EditCommandsTest, CopyAndPasteIntoNewWindows) {
  TForm1 frame;
  SetEditorFrame(&frame);
  // The main frame's menus hold the commands.
  EXPECT_NE(frame.menuBar()->findChild<QAction*>(QStringLiteral("Undo1")), nullptr);
  EXPECT_NE(frame.menuBar()->findChild<QAction*>(QStringLiteral("Info1")), nullptr);
  Open(MakePage(200, 150));
  editor->KopierenneuesFenster1Click();
  EXPECT_TRUE(frame.MdiArea()->subWindowList().isEmpty());  // no marking
  editor->SetMarking(TRect{10, 10, 59, 39});
  editor->KopierenneuesFenster1Click();
  ASSERT_EQ(frame.MdiArea()->subWindowList().size(), 1);
  TForm2* copy = GetActiveEditor();
  ASSERT_NE(copy, editor.get());
  EXPECT_EQ(copy->GetRaster()->GetWidth(), 50);
  EXPECT_EQ(copy->GetRaster()->GetHeight(), 30);
  EXPECT_TRUE(copy->GetRaster()->FModified);
  EXPECT_EQ(PixelAt(*copy->GetRaster(), 12, 20), 0);
  EXPECT_EQ(frame.NewWindowOffset, 0);

  editor->SetMarking(TRect{0, 0, 39, 29});
  editor->Kopieren1Click();
  editor->EinfuegenNeuesFenster1Click();
  ASSERT_EQ(frame.MdiArea()->subWindowList().size(), 2);
  EXPECT_EQ(GetActiveEditor()->GetRaster()->GetWidth(), 40);
  EXPECT_EQ(GetActiveEditor()->GetRaster()->GetFileName(), "unbenannt");
  SetEditorFrame(nullptr);
}

// The repeat table: the captions of rotating a marked area (with a leading
// blank) repeat the turn; captions outside the table repeat nothing.
TEST_F(EditCommandsTest, RepeatTable) {
  EXPECT_EQ(RepeatHandlerFor(" Drehen 90 Grad links"), &TForm2::N90Gradlinks1Click);
  EXPECT_EQ(RepeatHandlerFor("Drehen 90 Grad rechts"), &TForm2::N90Gradrechts1Click);
  EXPECT_EQ(RepeatHandlerFor("Filtern grob"), &TForm2::Filterngrob1Click);
  EXPECT_EQ(RepeatHandlerFor("Flecken entfernen: weiß"), &TForm2::WeisseFleckenStart1Click);
  EXPECT_EQ(RepeatHandlerFor("Konturen bilden"), &TForm2::KonturenStart1Click);
  EXPECT_EQ(RepeatHandlerFor("Skalieren"), nullptr);
  EXPECT_EQ(RepeatHandlerFor("Ausschneiden"), nullptr);
}

// "&Messen/Polylinie": the measuring window measures the editor's own
// clicks (the editor's point input is the window's), "<< Zurück" takes the
// last point back in the editor, and a window bound to an editor that goes
// lets it go.
TEST_F(EditCommandsTest, MeasuringWindowMeasuresTheEditorsClicks) {
  Open(MakePage(600, 450));  // 400 dpi, measured in centimetres
  editor->GeoRef->SetUnit(1);
  editor->ZoomAt(0, 0, 1.0);
  editor->Scroller->SetPositions(0, 0);
  editor->MessenP1Click();
  TH_Messen* window = MeasureWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->Editor(), DialogFaceOf(editor.get()));
  EXPECT_EQ(editor->PointInputKind, 3);
  window->CheckDlgButton(TH_Messen::IDC_RASTERFANG, 0);  // the points where they are clicked
  for (const POINT p : {POINT{100, 100}, POINT{500, 100}, POINT{500, 400}}) {
    int32_t cx = 0, cy = 0;
    editor->RasterToClient(p.x, p.y, cx, cy);
    Press(QPoint(cx, cy));
    Release(QPoint(cx, cy));
  }
  EXPECT_EQ(editor->PointIndex, 3);
  // 700 pixels: 1.75 in.
  EXPECT_EQ(window->GetDlgItemText(TH_Messen::IDC_E_L0), QStringLiteral("4,45"));
  EXPECT_EQ(window->GetDlgItemText(TH_Messen::IDC_LABEL_W), QStringLiteral("Umfang:"));
  window->SendCommand(TH_Messen::IDC_BACK);
  EXPECT_EQ(editor->PointIndex, 2);
  EXPECT_EQ(window->GetDlgItemText(TH_Messen::IDC_E_L0), QStringLiteral("2,54"));
  editor.reset();
  EXPECT_EQ(window->Editor(), nullptr);
  EXPECT_FALSE(window->isVisible());
}

// The menu: captions, shortcuts, hints with the parent's word, and an item
// runs its command.
TEST_F(EditCommandsTest, EditMenu) {
  Open(MakePage(60, 40));
  QMenu menu;
  AddEditorMenu(menu, TEditorMenu::Edit, [this] { return editor.get(); });
  auto* paste = menu.findChild<QAction*>(QStringLiteral("EinfuegenTeilraster1"));
  ASSERT_NE(paste, nullptr);
  EXPECT_EQ(paste->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_V));
  EXPECT_EQ(paste->statusTip(), QStringLiteral("Einfügen als Teilraster"));
  auto* all = menu.findChild<QAction*>(QStringLiteral("Allesmarkieren1"));
  ASSERT_NE(all, nullptr);
  all->trigger();
  EXPECT_TRUE(editor->HasMarking);
  EXPECT_EQ(RectText(editor->Marking), "0,0,59,39");
}

}  // namespace
