/*
 * Checks the progress protocol twice: against a display that only records its calls, and against
 * the real main frame with an editor. The fixture puts a fresh state and the recording display in
 * place, the tests drive ProgressCallback, TProgressGuard and TProgressTask, and the counters then
 * show how often the display was begun, stepped, ended and pumped. State and display pointer
 * outlive a single test, so they are set at the start and the pointer is cleared at the end.
 */
#include "rasterctl/editor/progress_callback.h"

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <stdexcept>

#include "rasterctl/core/engine_context.h"
#include "rasterctl/editor/control_test_support.h"
#include "rasterctl/editor/editor_window.h"
#include "rasterctl/editor/main_frame.h"
#include "rasterctl/raster/in_memory_raster.h"

namespace {

// Counts and stores what it is told, and answers AbortRequested with the public flag abort, which
// a test sets to play the user pressing Esc. The field caption takes the text of both
// SetStatusCaption and BeginProgress, so it holds whichever came last.
class RecordingDisplay : public IProgressDisplay {
 public:
  void BeginProgress(const std::string& caption, bool showPercent, bool escapeAllowed) override {
    ++begins;
    this->caption = caption;
    this->showPercent = showPercent;
    this->escapeAllowed = escapeAllowed;
  }
  void StepProgress(int32_t percent, bool) override { steps.push_back(percent); }
  void EndProgress() override { ++ends; }
  void SetStatusCaption(const std::string& text) override { caption = text; }
  bool AbortRequested() override { return abort; }
  void ProcessMessages() override { ++pumps; }

  int begins = 0, ends = 0, pumps = 0;
  std::vector<int32_t> steps;
  std::string caption;
  bool showPercent = false, escapeAllowed = false, abort = false;
};

class ProgressTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The state belongs to the engine and not to the fixture, so a title, flag or part left by an
    // earlier test would otherwise still apply.
    ProgressState() = TProgressState{};
    SetProgressDisplay(&display_);
  }
  void TearDown() override { SetProgressDisplay(nullptr); }
  RecordingDisplay display_;
};

TEST_F(ProgressTest, StartShowsTheTitleAndAllowsEscOnlyWhenAsked) {
  SetProgressTitle("Import Raster: plan.tif", true);
  EXPECT_EQ(display_.caption, "  Import Raster: plan.tif");
  EXPECT_FALSE(ProgressCallback(0, 0, 0));
  EXPECT_EQ(display_.begins, 1);
  EXPECT_TRUE(display_.escapeAllowed);
  EXPECT_EQ(display_.pumps, 1);
  display_.abort = true;
  EXPECT_TRUE(ProgressCallback(1, 10, 1));
  // Withdraws the escape permission while abort is still set: the next step must return false
  // although the display asks to stop.
  SetProgressTitle("", false);
  EXPECT_FALSE(ProgressCallback(2, 10, 1));
  // The end allows Esc again for the next task.
  EXPECT_FALSE(ProgressCallback(0, 0, 2));
  EXPECT_TRUE(ProgressState().EscapeAllowed);
  EXPECT_EQ(display_.ends, 1);
}

TEST_F(ProgressTest, AStepWithoutMaximumOnlyReportsTheAbortState) {
  display_.abort = true;
  EXPECT_TRUE(ProgressCallback(5, 0, 1));
  EXPECT_TRUE(display_.steps.empty());
  EXPECT_EQ(display_.pumps, 0);
  EXPECT_FALSE(ProgressCallback(5, 0, 7));  // an unknown phase does nothing
}

TEST_F(ProgressTest, TheBarMovesOncePerWholePercent) {
  for (int32_t v = 1; v <= 1000; ++v) ProgressCallback(v, 1000, 1);
  // Step v of 1000 is v / 10 percent, so the bar moves only at 10, 20 and so on up to 1000, which
  // makes 100 moves; the tenth, at v = 100, shows 10.
  ASSERT_EQ(display_.steps.size(), 100u);
  EXPECT_EQ(display_.steps.front(), 1);
  EXPECT_EQ(display_.steps[9], 10);
  EXPECT_EQ(display_.steps.back(), 100);
  EXPECT_EQ(display_.pumps, 100);
}

TEST_F(ProgressTest, EachPartMovesTheBarOverItsOwnShare) {
  SetProgressParts(3);
  NextProgressPart();
  // The second of three parts has Base 33 and Span 33, so step v of 99 shows 33 + v / 3. Steps 1
  // and 2 stay at 33, step 3 is the first to move the bar, to 34, and step 99 reaches 66.
  for (int32_t v = 1; v <= 99; ++v) ProgressCallback(v, 99, 1);
  ASSERT_FALSE(display_.steps.empty());
  EXPECT_EQ(display_.steps.front(), 34);
  EXPECT_EQ(display_.steps.back(), 66);
  ResetProgressParts();
  EXPECT_EQ(ProgressState().Span, 100);
  SetProgressParts(0);
  EXPECT_EQ(ProgressState().PartCount, 1);
}

TEST_F(ProgressTest, AnOperationFailingInsideItsTaskStillEndsIt) {
  const auto failing = [](const TRasterProgress& progress) {
    progress(0, 100, 0);
    progress(1, 100, 1);
    throw std::runtime_error("Lesefehler");
  };
  {
    TProgressGuard guard;
    // The exception leaves between phase 0 and phase 2, so the one end counted below can only come
    // from the guard's destructor.
    EXPECT_THROW(failing(guard.Routine()), std::runtime_error);
  }
  EXPECT_EQ(display_.begins, 1);
  EXPECT_EQ(display_.ends, 1);
  // A task that ended by itself is not ended twice.
  {
    TProgressGuard guard;
    TRasterProgress p = guard.Routine();
    p(0, 1, 0);
    p(0, 1, 2);
  }
  EXPECT_EQ(display_.ends, 2);
  EXPECT_THROW(
      {
        TProgressTask task;
        throw std::runtime_error("Abbruch");
      },
      std::runtime_error);
  EXPECT_EQ(display_.ends, 3);
}

// The main frame window as the display: disabled while a task runs, the
// percentage in the zoom panel, Esc as the abort request.
TEST(MainFrameProgress, DisablesTheWindowWhileATaskRunsAndTakesEscAsAbort) {
  control_test::EnsureApplication();
  ProgressState() = TProgressState{};
  TForm1 frame;
  SetProgressDisplay(&frame);
  // The current editor shows the task on its own bar too.
  TForm2 editor(nullptr, TEditorSetting::FrameChild, std::string(),
                TCRaster::CreateBlank(RasterEngine(), 32, 32, 1, 400, 255).release());
  SetActiveEditor(&editor);
  QProgressBar* editorBar = editor.findChild<QProgressBar*>();
  ASSERT_NE(editorBar, nullptr);
  frame.SetPositionText("x: 10 y: 20");
  SetProgressTitle("Drehen", true);
  // Has to follow SetProgressTitle, which clears the percentage flag; in the other order the panel
  // would not show "0%".
  EnableProgressPercent();
  {
    TProgressTask task;
    EXPECT_FALSE(frame.isEnabled());
    EXPECT_EQ(frame.Panel1()->text(), QStringLiteral("  Drehen   [Esc = Abbrechen]"));
    EXPECT_EQ(frame.PanelRight2()->text(), QStringLiteral("0%"));
    EXPECT_FALSE(task.Step(50, 100));
    EXPECT_EQ(frame.ProgressBar1()->value(), 50);
    EXPECT_EQ(editorBar->value(), 50);
    // Neither window is shown in this test, so isVisibleTo is asked: it tells whether the bar
    // would be visible if the editor were.
    EXPECT_TRUE(editorBar->isVisibleTo(&editor));
    EXPECT_EQ(frame.PanelRight2()->text(), QStringLiteral("50%"));
    // The key goes to a panel of the frame while the frame is disabled; the request is then picked
    // up by the following step.
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(frame.Panel1(), &esc);
    EXPECT_TRUE(task.Step(51, 100));
  }
  EXPECT_TRUE(frame.isEnabled());
  EXPECT_TRUE(frame.Panel1()->text().isEmpty());
  EXPECT_TRUE(frame.PanelRight2()->text().isEmpty());
  EXPECT_EQ(frame.PanelRight3()->text(), QStringLiteral("x: 10 y: 20"));
  EXPECT_FALSE(frame.ProgressBar1()->isVisibleTo(&frame));
  EXPECT_FALSE(editorBar->isVisibleTo(&editor));
  // The frame and the editor are locals, so both global pointers are cleared before the two are
  // destroyed.
  SetProgressDisplay(nullptr);
  SetActiveEditor(nullptr);
}

}  // namespace
