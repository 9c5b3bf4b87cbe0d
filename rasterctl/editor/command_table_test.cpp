// The one table of the editor's commands and the batch runner's steps,
// walked together with the editor's menus in the raster program's main
// window, with the library's own dialogs installed: every item of the
// menus has its row and every row its item or step; every built command,
// chosen from the menu, acts (the raster, the view or the tool state
// changes, a dialog or window shows, the user is asked or told why not),
// and every command that waits for recognition says "Diese Funktion ist in
// dieser Version nicht verfügbar."; every step of the batch dialog's list
// runs its row the same way.
#include "rasterctl/editor/command_table.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPrinter>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/dialog_builder.h"
#include "platform/ui/prompt.h"
#include "platform/win/common_test_support.h"
#include "rasterctl/core/raster_messages.h"
#include "rasterctl/core/raster_status.h"
#include "rasterctl/editor/batch_runner.h"
#include "rasterctl/editor/editor_menus.h"
#include "rasterctl/editor/editor_test_support.h"
#include "rasterctl/editor/library_startup.h"
#include "rasterctl/editor/main_frame.h"
#include "rasterctl/editor/overview_window.h"
#include "rasterctl/editor/raster_dialogs.h"
#include "rasterctl/editor/tool_palette.h"
#include "rasterctl/editor/vector_commands.h"
#include "rasterctl/editor/window_raster_host.h"
#include "rasterctl/raster/in_memory_raster.h"
#include "rasterctl/raster/undo_list.h"
#include "rasterctl/standalone/batch_dialog.h"
#include "rasterctl/standalone/file_browser.h"
#include "rasterctl/standalone/large_preview.h"
#include "rasterctl/standalone/print_dialogs.h"
#include "rasterctl/standalone/table_editor.h"
#include "rasterctl/vector/vector_element.h"
#include "rasterctl/vector/vector_list.h"
#include "rasterctl/vector/vector_state.h"
#include "rasterctl/vector/vector_texts.h"

namespace {

namespace fs = std::filesystem;
using editor_test::MakePage;

// The function list of the batch dialog.
const std::vector<std::string>& BatchStepNames() {
  return BatchFunctionNames();
}

// What a command needs before it can show what it does: the depth of the
// page, whether it is marked, and what else is set up first.
struct TContext {
  int32_t Bits = 1;
  bool Marked = true;
  std::function<void(TForm2&)> Prepare;
};

std::unique_ptr<TCRaster> Page(int32_t bits) {
  if (bits == 1) return MakePage(200, 150, 200);
  auto page = TCRaster::CreateBlank(RasterEngine(), 120, 90, bits, 200, 255);
  page->SetFileName("farbe.tif");
  return page;
}

// Counts the paint events of a widget while it lives.
class CPaintCounter : public QObject {
 public:
  explicit CPaintCounter(QWidget* widget) : widget_(widget) { widget_->installEventFilter(this); }
  ~CPaintCounter() override { widget_->removeEventFilter(this); }
  int Count() const { return count_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == widget_ && event->type() == QEvent::Paint) ++count_;
    return false;
  }

 private:
  QWidget* widget_;
  int count_ = 0;
};

class CommandTableTest : public editor_test::EditorFixture {
 protected:
  void SetUp() override {
    EditorFixture::SetUp();
    ASSERT_TRUE(StartControlLibrary());
    frame_window = LibraryForms().Form1;
    ASSERT_NE(frame_window, nullptr);
    static TWindowRasterHost host;
    RasterEngine().SetHost(&host);
    SetEditorFrame(frame_window);
    ASSERT_TRUE(folder.IsValid());
    saved = RasterEngine().RasterSettings;
    Settings().ImportFolder = folder.Path();
    Settings().ExportFolder = folder.Path();
    Settings().DetectWalls = false;
    Settings().WhiteSpeckleSize = 2;
    // Every modal dialog that a command shows is noted and confirmed.
    closer.setInterval(5);
    QObject::connect(&closer, &QTimer::timeout, [this] {
      QWidget* modal = QApplication::activeModalWidget();
      if (!modal) return;
      dialogs_shown << modal->windowTitle();
      auto* dialog = qobject_cast<QDialog*>(modal);
      if (!dialog) return;
      if (auto* own = dynamic_cast<ui::CDialog*>(dialog)) own->SendCommand(ui::IDOK);
      if (dialog->isVisible()) dialog->accept();
    });
    closer.start();
  }
  void TearDown() override {
    closer.stop();
    Settle();
    editor.reset();
    RasterEngine().RasterSettings = saved;
    TPrinterChoice::Instance().Reset();
    EditorFixture::TearDown();
  }
  TRasterSettings& Settings() { return RasterEngine().RasterSettings; }

  // The visible windows, the extra editor windows and the tool state of a
  // row go again, so that the next row starts from the same state.
  void Settle() {
    frame_window->MdiArea()->closeAllSubWindows();
    QApplication::processEvents();
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible() && !windows_before.count(w) && w != editor.get()) w->hide();
    FreehandTool() = tool;
    PenColor() = pen;
    ConstructionPoints() = construction;
    QGuiApplication::clipboard()->clear();
    VectorState(RasterEngine()).Digitizer.Mode = 0;
    RasterEngine().LastMessageText.clear();
  }

  // A fresh editor of the main window with the context's page.
  void OpenFor(const TContext& context) {
    Settle();
    editor.reset();
    windows_before.clear();
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible()) windows_before.insert(w);
    tool = FreehandTool();
    pen = PenColor();
    construction = ConstructionPoints();
    Open(Page(context.Bits), 640, 480, TEditorSetting::FrameChild);
    if (context.Marked) editor->SetMarking(TRect{30, 30, 120, 100});
    if (context.Prepare) context.Prepare(*editor);
    // What the opening and the preparation drew is drawn before the
    // command runs.
    QApplication::processEvents();
    RasterEngine().LastMessageText.clear();
    dialogs_shown.clear();
  }

  // Everything a command may change, as text.
  std::string State() {
    std::ostringstream s;
    TCRaster* r = editor->Raster;
    if (r) {
      uint64_t hash = 1469598103934665603ull;
      std::vector<uint8_t> row(static_cast<size_t>(r->GetRowBytes()));
      for (int32_t y = 0; y < r->Count(); ++y) {
        r->LoadRowInto(y, row.data(), static_cast<int32_t>(row.size()));
        for (uint8_t b : row) hash = (hash ^ b) * 1099511628211ull;
      }
      s << "raster " << r->GetWidth() << "x" << r->GetHeight() << "x" << r->GetBitCount() << " "
        << r->GetDpi() << " " << hash << " part " << (r->FPartRaster != nullptr) << " "
        << r->FPartRect.left << "," << r->FPartRect.top << "\n";
    }
    s << "undo " << editor->UndoList->Count() << " status " << editor->LastStatus << "\n";
    s << "marking " << editor->HasMarking << " " << editor->Marking.left << ","
      << editor->Marking.top << "," << editor->Marking.right << "," << editor->Marking.bottom
      << "\n";
    s << "view " << editor->Scroller->Scale() << " " << editor->Scroller->History().Count() << " "
      << editor->Scroller->HPosition() << " " << editor->Scroller->VPosition() << " "
      << int(editor->PartRasterMode) << " " << editor->ShowRaster << editor->ShowVectors
      << editor->ShowPoints << SmallTexts() << "\n";
    s << "modes " << int(editor->PointInputKind) << " " << editor->PointIndex << " "
      << editor->PointLimit << " " << editor->CalibrationMode << editor->MeasureMode << " "
      << int(editor->ZoomMode) << int(editor->ZoomWindowState) << "\n";
    s << "vectors " << editor->Vectors->Count() << " " << editor->Vectors->Texts.Count() << "\n";
    s << "tools " << int(FreehandTool()) << " " << PenColor() << " " << ConstructionPoints()
      << " digitiser " << VectorState(RasterEngine()).Digitizer.Mode << "\n";
    s << "messages " << RasterEngine().LastMessageText << " | " << editor->LastInfoMessage << " | "
      << editor->LastCommandMessage << " | " << prompt.Questions().size() << " | "
      << dialogs_shown.join(QStringLiteral(",")).toStdString() << "\n";
    s << "windows";
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible() && w != editor.get()) s << " " << w->metaObject()->className();
    s << "\neditors " << frame_window->MdiArea()->subWindowList().size() << " "
      << (GetActiveEditor() == editor.get()) << "\n";
    const QMimeData* clip = QGuiApplication::clipboard()->mimeData();
    s << "clipboard " << (clip ? clip->formats().join(QStringLiteral(",")).toStdString() : "")
      << " " << QGuiApplication::clipboard()->image().size().width() << "\n";
    s << "files";
    std::set<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder.Path()))
      files.insert(entry.path().filename().string());
    for (const std::string& f : files) s << " " << f;
    return s.str();
  }

  static std::string NotAvailableText() { return RasterErrorText(kRasterNotAvailable); }

  // The context of a menu item or step (the default: a marked bilevel
  // page).
  TContext ContextOf(const std::string& name) {
    auto invert = [](TForm2& e) { e.Invertieren1Click(); };
    auto part = [](TForm2& e) { e.Teilrastererzeugen1Click(false); };
    auto image = [](TForm2&) {
      QImage picture(40, 30, QImage::Format_RGB32);
      picture.fill(Qt::black);
      QGuiApplication::clipboard()->setImage(picture);
    };
    auto printer = [this](TForm2&) {
      TPrinterChoice::Instance().Printer().setOutputFileName(
          QString::fromStdString(folder.File("druck.pdf")));
    };
    auto vectors = [](TForm2& e) {
      e.Vectors->AddVec(TVec::CreateLine(10, 10.0, 10.0, 50.0, 50.0, 1.0));
    };
    auto zoomed = [](TForm2& e) { e.ZoomAt(0, 0, 4.0); };
    const std::map<std::string, TContext> contexts = {
        {"Undo1", {1, true, invert}},
        {"Wiederholen1", {1, true, invert}},
        {"EinfuegenTeilraster1", {1, true, image}},
        {"EinfuegenNeuesFenster1", {1, true, image}},
        {"TeilrasterUebernehmen1", {1, true, part}},
        {"TeilrasterUeberEntfernen1", {1, true, part}},
        {"Teilrasterentfernen1", {1, true, part}},
        {"Drucken1", {1, true, printer}},
        {"Drucken", {1, false, printer}},
        {"Farbenreduzieren1", {8, false, {}}},
        {"Farben reduzieren", {8, false, {}}},
        {"Farben01", {24, false, {}}},
        {"Farbtiefe ändern: S/W", {24, false, {}}},
        {"AlleVektorenloeschen1", {1, true, vectors}},
        {"LetzteMarkierung1", {1, true, [](TForm2& e) { e.Markierungloeschen1Click(); }}},
        {"Markierer1", {1, true, [](TForm2&) { FreehandTool() = kToolPen; }}},
        {"Stift1", {1, true, [](TForm2&) { FreehandTool() = kToolMarker; }}},
        {"Radier1", {1, true, [](TForm2&) { FreehandTool() = kToolMarker; }}},
        {"ZoomAbbrechen1", {1, true, [](TForm2& e) { e.ZoomPlus1Click(); }}},
        {"ZoomGrenzenT_1", {1, true, zoomed}},
        {"ZoomGrenzenB_1", {1, true, zoomed}},
        {"ZoomGrenzenH_1", {1, true, zoomed}},
        {"TeilrasterTransparent1", {1, true, [](TForm2& e) { e.SetPartRasterMode(1); }}},
        {"Skalieren",
         {1, false,
          [](TForm2&) {
            LibraryForms().Dlg_Scale->FactorX = 2;
            LibraryForms().Dlg_Scale->FactorY = 2;
          }}},
    };
    const auto found = contexts.find(name);
    if (found != contexts.end()) return found->second;
    // The steps run on the whole page.
    return TContext{1, EditorCommandOfItem(name) != nullptr, {}};
  }

  test_support::CTempFolder folder;
  ui::CScriptedPrompt prompt;
  TForm1* frame_window = nullptr;
  TRasterSettings saved;
  QTimer closer;
  QStringList dialogs_shown;
  std::set<QWidget*> windows_before;
  uint8_t tool = 0;
  COLORREF pen = 0;
  bool construction = false;
};

// The editor's menus in the main window and the table are one: each item
// that is no submenu has its row, each submenu holds items, and each row
// names a menu item or a step (and a row of a menu item has an operation).
TEST_F(CommandTableTest, MenusAndTableNameTheSameCommands) {
  std::set<std::string> items;
  for (TEditorMenu menu : EditorMenus()) {
    QMenu* shown = nullptr;
    for (QAction* top : frame_window->menuBar()->actions())
      if (top->text() == QString::fromUtf8(EditorMenuCaption(menu))) shown = top->menu();
    ASSERT_NE(shown, nullptr) << EditorMenuCaption(menu);
    for (const TEditorMenuItem& item : EditorMenuItems(menu)) {
      if (!item.Name) continue;
      auto* action = shown->findChild<QAction*>(QString::fromLatin1(item.Name));
      ASSERT_NE(action, nullptr) << item.Name << " is not in " << EditorMenuCaption(menu);
      EXPECT_EQ(action->text(), QString::fromUtf8(item.Caption));
      if (action->menu()) {
        EXPECT_FALSE(action->menu()->actions().isEmpty())
            << item.Name << " is a submenu without items: has it no row?";
      } else {
        EXPECT_TRUE(action->property("EditorCommand").toBool()) << item.Name;
        items.insert(item.Name);
      }
    }
  }
  for (const TEditorCommand& row : EditorCommands()) {
    EXPECT_TRUE(row.Item || row.Step);
    if (row.Item) {
      EXPECT_TRUE(items.count(row.Item)) << row.Item << " has a row but no menu item";
      EXPECT_TRUE(static_cast<bool>(row.Run)) << row.Item << " has no operation";
    }
  }
  ASSERT_EQ(BatchStepNames().size(), 40u);
  std::set<std::string> steps(BatchStepNames().begin(), BatchStepNames().end());
  for (const TEditorCommand& row : EditorCommands()) {
    if (row.Step) {
      EXPECT_TRUE(steps.erase(row.Step)) << row.Step << " is no step of the batch";
    }
  }
  EXPECT_TRUE(steps.empty()) << "steps without a row: " << steps.size() << ", first "
                             << (steps.empty() ? "" : *steps.begin());
  EXPECT_EQ(BatchStepTable().size(), BatchStepNames().size());
}

// The main window's menus walked as the editor's are: every item is one
// of the editor's commands or one of the frame's own, and each of the
// frame's own that shows a form shows it (a modal one is confirmed by the
// fixture's closer).
TEST_F(CommandTableTest, TheMainWindowsOwnItemsReachTheirForms) {
  const TLibraryForms& forms = LibraryForms();
  // Named: only there; Modal: shows a dialog; Window: shows a window and
  // closes it again; Shows: shows a window that stays.
  enum class TReach : uint8_t { Named, Modal, Window, Shows };
  const struct {
    const char* name;
    TReach reach;
    std::function<bool()> shown;
  } frame_items[] = {
      {"Neu1", TReach::Modal, {}},
      {"Scannen1", TReach::Named, {}},
      {"Preview1", TReach::Window, [&] { return forms.PrevForm->isVisible(); }},
      {"Import1", TReach::Named, {}},
      {"DXFImport1", TReach::Named, {}},
      {"Batch1", TReach::Modal, {}},
      {"Indexing1", TReach::Modal, {}},
      {"IndexingForm1", TReach::Named, {}},
      {"Vorgaben1", TReach::Modal, {}},
      {"H1", TReach::Named, {}},
      {"H2", TReach::Named, {}},
      {"H3", TReach::Named, {}},
      {"H4", TReach::Named, {}},
      {"Beenden1", TReach::Named, {}},
      {"Tabelle1", TReach::Shows, [&] { return forms.Dlg_Table->isVisible(); }},
      {"Werkzeugkasten1a", TReach::Window, [] { return ToolBoxWindow().isVisible(); }},
      {"Uebersichtsfenster1", TReach::Window, [] { return CurrentViewForm() != nullptr; }},
      {"Dokumente1", TReach::Window, [&] { return forms.I_Explorer->isVisible(); }},
      {"Halbtondarstellung1", TReach::Named, {}},
      {"Cascade1", TReach::Named, {}},
      {"Tile1", TReach::Named, {}},
      {"ArrangeIcons1", TReach::Named, {}},
      {"CloseAll1", TReach::Named, {}},
      {"Inhalt1", TReach::Named, {}},
      {"HilfeVerwenden1", TReach::Named, {}},
      {"Readme1", TReach::Named, {}},
      {"HilfeInfo1", TReach::Modal, {}},
  };
  std::set<std::string> own;
  for (const auto& item : frame_items) own.insert(item.name);
  for (QAction* action : frame_window->menuBar()->findChildren<QAction*>()) {
    if (action->isSeparator() || action->menu() || action->text().isEmpty()) continue;
    const std::string name = action->objectName().toStdString();
    EXPECT_TRUE(action->property("EditorCommand").toBool() || own.count(name))
        << "\"" << action->text().toStdString() << "\" (" << name
        << ") is neither an editor command nor one of the frame's items";
  }
  for (const auto& item : frame_items) {
    SCOPED_TRACE(item.name);
    auto* action = frame_window->menuBar()->findChild<QAction*>(QString::fromLatin1(item.name));
    if (std::string_view(item.name) == "Halbtondarstellung1" && !action) continue;
    ASSERT_NE(action, nullptr);
    if (item.reach == TReach::Named) continue;
    dialogs_shown.clear();
    action->trigger();
    QApplication::processEvents();
    if (item.reach == TReach::Modal) {
      EXPECT_FALSE(dialogs_shown.isEmpty()) << "no dialog was shown";
    } else if (item.reach == TReach::Shows) {
      EXPECT_TRUE(item.shown()) << "its window is not shown";
    } else {
      EXPECT_TRUE(item.shown()) << "its window is not shown";
      action->trigger();  // and closed again
      QApplication::processEvents();
      EXPECT_FALSE(item.shown()) << "its window stays";
    }
  }
  forms.Dlg_Table->hide();
  frame_window->MdiArea()->closeAllSubWindows();
}

// Every menu command, chosen from the main window's menus, acts; a
// command that waits for recognition says that it is not available.
TEST_F(CommandTableTest, EveryMenuCommandActsOrSaysWhyNot) {
  RasterEngine().SilentMessages = false;
  for (const TEditorCommand& row : EditorCommands()) {
    if (!row.Item) continue;
    SCOPED_TRACE(row.Item);
    OpenFor(ContextOf(row.Item));
    auto* action = frame_window->menuBar()->findChild<QAction*>(QString::fromLatin1(row.Item));
    ASSERT_NE(action, nullptr);
    const std::string before = State();
    CPaintCounter paints(editor->viewport());
    action->trigger();
    QApplication::processEvents();
    const std::string after = State();
    if (std::string_view(row.Item) == "Neuzeichnen1") {
      // Its only effect: the view is drawn again.
      EXPECT_GT(paints.Count(), 0) << row.Item << " does not draw the view again";
    } else if (row.WaitsFor) {
      EXPECT_EQ(RasterEngine().LastMessageText, NotAvailableText())
          << row.Item << " waits for " << row.WaitsFor << " and should say so";
    } else {
      EXPECT_NE(before, after) << row.Item << " answers nothing:\n" << after;
      EXPECT_NE(RasterEngine().LastMessageText, NotAvailableText())
          << row.Item << " is built but answers that it is not available";
    }
  }
}

// Every step of the batch dialog's list runs its row silently: a built
// operation changes the page (or what the run writes), a waiting one
// answers kRasterNotAvailable, and a step that only chooses an output
// answers 1 and leaves the page alone.
TEST_F(CommandTableTest, EveryBatchStepRunsItsRow) {
  for (const std::string& name : BatchStepNames()) {
    SCOPED_TRACE(name);
    const TEditorCommand* row = EditorCommandOfStep(name);
    ASSERT_NE(row, nullptr);
    OpenFor(ContextOf(name));
    RasterEngine().SilentMessages = true;
    const std::string before = State();
    const auto step = BatchStepTable().find(name);
    ASSERT_NE(step, BatchStepTable().end());
    const int32_t status = step->second(*editor);
    const std::string after = State();
    RasterEngine().SilentMessages = false;
    if (row->WaitsFor) {
      EXPECT_EQ(status, kRasterNotAvailable) << name << " waits for " << row->WaitsFor;
    } else if (!row->Run) {
      EXPECT_EQ(status, 1);
      EXPECT_EQ(before, after) << name << " only chooses an output";
    } else {
      EXPECT_NE(status, kRasterNotAvailable) << name << " is built";
      EXPECT_GE(status, 1) << name << ": " << RasterEngine().LastMessageText;
      // The automatic calibration finds no calibration grid on the plain
      // test page, so it rightly leaves the page as it is.
      if (name != "Auto-Kalibrieren") {
        EXPECT_NE(before, after) << name << " does nothing:\n" << after;
      }
    }
  }
  EXPECT_TRUE(dialogs_shown.isEmpty()) << dialogs_shown.join(QStringLiteral(",")).toStdString();
}

}  // namespace
