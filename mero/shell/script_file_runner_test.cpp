/*
 * Runs small script files through a CScriptFileRunner and compares the rows they write, in order,
 * with what is expected. The fixture installs its own runner, so calls through RunScriptOrAction
 * reach it as well. The cases cover scripts in place of built-in actions, nested calls, corrected
 * syntax errors, stopping by Escape and a step that throws. Several end by checking that the
 * shared run list is empty, since a script left there would be stepped by the next call.
 */
#include "mero/shell/script_file_runner.h"

#include <gtest/gtest.h>

#include "mero/script/command_script_test_support.h"
#include "platform/mfc/exception.h"
#include "platform/ui/application.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>

namespace {

class ScriptFileRunnerTest : public script_test::ScriptRunTest {
 protected:
  void SetUp() override {
    ASSERT_NE(ui::EnsureGuiApplication(), nullptr);
    ScriptRunTest::SetUp();
    SetCommandScriptRunner(&m_runner);
  }
  void TearDown() override {
    // The runner is a member of the fixture and goes with it, so it is taken out before that.
    SetCommandScriptRunner(nullptr);
    ScriptRunTest::TearDown();
  }

  CScriptFileRunner m_runner;
  int m_actions = 0;
};

TEST_F(ScriptFileRunnerTest, TheScriptRunsInsteadOfTheBuiltInAction) {
  const struct {
    const char* text;  // null: no script file
    std::vector<QString> answers;
    bool actionRuns;
    std::vector<QString> rows;
  } cases[] = {
      {"SCRIPT() START 'OnZoomHelfer.scr'; WRITE('Zoom', 'plus'); END",
       {},
       false,
       {"Zoom|plus", "Helfer|"}},
      // A faulty script whose window is cancelled runs nothing, not even
      // the control's ZoomPlus.
      {"SCRIPT() WRITE('Zoom' END", {}, false, {}},
      {nullptr, {}, true, {}},
  };
  WriteScript("OnZoomHelfer.scr", Script("WARTE 5 MS; WRITE('Helfer', '');"));
  // Each reading of this clock is one tick later than the last, so the helper's wait of 5 ms
  // passes without real time.
  const ScriptTickClock fake = SetScriptTickClock([this] { return m_ticks++; });
  for (const auto& c : cases) {
    m_rows.clear();
    m_actions = 0;
    // Removes the script of the case before, so that the null case really finds no file.
    QFile::remove(m_folder.filePath("OnZoomPlus.scr"));
    if (c.text) WriteScript("OnZoomPlus.scr", QString::fromUtf8(c.text));
    const bool ran = RunScriptOrAction(QStringLiteral("OnZoomPlus.scr"), [this] { ++m_actions; });
    // The return value tells whether a file was there: the cancelled faulty script counts as
    // handled and keeps the action from running.
    EXPECT_EQ(ran, c.text != nullptr) << (c.text ? c.text : "no file");
    EXPECT_EQ(m_actions, c.actionRuns ? 1 : 0);
    EXPECT_EQ(m_rows, c.rows) << (c.text ? c.text : "no file");
    EXPECT_TRUE(CScriptRunList::Get().IsEmpty());
    EXPECT_FALSE(m_runner.IsRunning());
  }
  SetScriptTickClock(fake);
}

TEST_F(ScriptFileRunnerTest, ANestedCallOnlyAppendsAndTheOneLoopStepsBoth) {
  const QString inner =
      WriteScript("inner.scr", Script("WRITE('inner', '1'); WRITE('inner', '2');"));
  const QString outer =
      WriteScript("outer.scr", Script("WRITE('outer', '1'); WRITE('outer', '2');"));
  bool nested = false;
  // Called from within a step of the outer script, while m_bRunning is set, so the inner call
  // returns before its script has written anything.
  m_onRow = [&](const QString& kind, const QString& message) {
    if (kind == u"outer" && message == u"1") {
      // As a command reached through the loop's events would.
      EXPECT_TRUE(m_runner.RunScriptFile(inner));
      nested = true;
      EXPECT_EQ(CScriptRunList::Get().GetCount(), 2);
    }
  };
  EXPECT_TRUE(m_runner.RunScriptFile(outer));
  EXPECT_TRUE(nested);
  // The inner script joins after "outer|1"; from then on the two take turns, one statement each.
  EXPECT_EQ(m_rows, (std::vector<QString>{"outer|1", "inner|1", "outer|2", "inner|2"}));
  EXPECT_TRUE(CScriptRunList::Get().IsEmpty());
}

TEST_F(ScriptFileRunnerTest, ConfirmedCorrectionsAreSavedAndRun) {
  const QString path = WriteScript("OnRaster.scr", QStringLiteral("SCRIPT() WRITE('a' END\r\n"));
  // The answer given to the error window: confirmed, with the corrected text, which is then
  // expected both in the file and in the run.
  m_windowAnswers.push_back({true, Script("WRITE('a', 'b');")});
  EXPECT_TRUE(m_runner.RunScriptFile(path));
  EXPECT_EQ(m_windowCalls.size(), 1u);
  EXPECT_EQ(ReadScript("OnRaster.scr"), Script("WRITE('a', 'b');"));
  EXPECT_EQ(m_rows, (std::vector<QString>{"a|b"}));
}

TEST_F(ScriptFileRunnerTest, EscapeEndsAScriptThatNeverEnds) {
  const QString path = WriteScript("OnEndlos.scr", Script("WHILE 1 = 1 DO WARTE 10 MS;"));
  QWidget target;
  target.show();
  // Fires after 40 ms, twice the event interval, from the events that the loop lets through; the
  // script itself would go on for good.
  QTimer::singleShot(2 * CScriptFileRunner::kEventInterval, &target, [&target] {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // The application's event filter sees the key before the widget does, so any widget will do as
    // the target.
    QApplication::sendEvent(&target, &press);
  });
  EXPECT_TRUE(m_runner.RunScriptFile(path));  // returns: the script was ended
  EXPECT_TRUE(CScriptRunList::Get().IsEmpty());
}

TEST_F(ScriptFileRunnerTest, AFailingStepLeavesItsScriptForTheNextCall) {
  const QString path = WriteScript("a.scr", Script("WRITE('a', '1'); WRITE('a', '2');"));
  m_onRow = [](const QString& kind, const QString& message) {
    if (kind == u"a" && message == u"1") throw CException(QStringLiteral("kaputt"));
  };
  // The exception passes through RunLoop, whose guard still resets the running flag; without that,
  // the second call below would only append.
  EXPECT_THROW(m_runner.RunScriptFile(path), CException);
  EXPECT_EQ(CScriptRunList::Get().GetCount(), 1);
  EXPECT_FALSE(m_runner.IsRunning());
  // Without the hook the repeated statement succeeds.
  m_onRow = nullptr;
  const QString other = WriteScript("b.scr", Script("WRITE('b', '');"));
  EXPECT_TRUE(m_runner.RunScriptFile(other));
  EXPECT_TRUE(CScriptRunList::Get().IsEmpty());
  // The failed statement had not finished: it runs again.
  EXPECT_EQ(m_rows, (std::vector<QString>{"a|1", "b|", "a|1", "a|2"}));
  // The file is loaded before the list is touched, so this failure leaves no script behind.
  EXPECT_THROW(m_runner.RunScriptFile(m_folder.filePath("fehlt.scr")), CFileException);
}

}  // namespace
