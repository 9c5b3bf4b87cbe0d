/*
 * Shows the dialog modelessly against the real run list and lets the tests pump posted commands
 * themselves. An empty run list makes the dialog post its load command, so tests that are not
 * about loading append a waiting script before showing it. File prompts are answered by a scripted
 * prompt.
 */
#include "mero/script/script_debug_window.h"

#include <gtest/gtest.h>

#include "mero/script/command_script_test_support.h"
#include "mero/services/edit_fields.h"
#include "mero/services/widget_test_support.h"
#include "platform/ui/application.h"
#include "platform/ui/prompt.h"

#include <QCheckBox>
#include <QTreeWidget>

namespace {

class DebugWindowTest : public script_test::ScriptRunTest {
 protected:
  void SetUp() override {
    ASSERT_NE(ui::EnsureGuiApplication(), nullptr);
    ScriptRunTest::SetUp();
  }
  void TearDown() override {
    // The runner is process-wide and may hold a lambda that refers to a local of the finished
    // test, so it must not outlive that test.
    SetDebugScriptRunner(nullptr);
    ScriptRunTest::TearDown();
  }
};

TEST_F(DebugWindowTest, StopEndsEveryRunningScriptAndEmptiesTheWindow) {
  // A wait of 100 seconds does not run out while the test lasts.
  CScriptRunList::Get().Append(Parse(Script("WARTE 100000 MS;")));
  CScriptRunList::Get().Append(Parse(Script("WARTE 100000 MS;")));
  CDebug_FensterDlg dialog;
  dialog.m_strProgrammtext = QStringLiteral("SCRIPT() END");
  dialog.ShowModeless();  // scripts run: no "Programm laden" at the start
  widget_test::ProcessPosted();
  EXPECT_EQ(dialog.TextField()->toPlainText(), QStringLiteral("SCRIPT() END"));
  ASSERT_NE(dialog.VariableList(), nullptr);
  EXPECT_EQ(dialog.VariableList()->headerItem()->text(1), QStringLiteral("Wert"));
  EXPECT_EQ(dialog.ProgramList()->headerItem()->text(0), QStringLiteral("Programmname"));
  dialog.SendCommand(CDebug_FensterDlg::kIdStop);
  EXPECT_TRUE(CScriptRunList::Get().IsEmpty());
  EXPECT_EQ(CScriptRunList::Get().GetIndex(), 0);
  EXPECT_TRUE(dialog.TextField()->toPlainText().isEmpty());
  dialog.EndDialog(ui::IDOK);
}

TEST_F(DebugWindowTest, WithNoScriptRunningItOffersToLoadOne) {
  ui::CScriptedPrompt prompt;
  const QString path = WriteScript("a.spp", Script("WRITE('a', '');"));
  // The answer has to be ready before the posted load command is processed, since that is when the
  // prompt opens.
  prompt.AnswerFile(path);
  QStringList ran;
  SetDebugScriptRunner([&ran](const QString& file) { ran << file; });
  CDebug_FensterDlg dialog;
  dialog.ShowModeless();
  widget_test::ProcessPosted();
  ASSERT_EQ(prompt.Questions().size(), 1u);
  EXPECT_EQ(prompt.Questions()[0].filter, QStringLiteral("Script (*.spp)|*.spp||"));
  EXPECT_EQ(ran, QStringList{path});
  dialog.EndDialog(ui::IDOK);
}

TEST_F(DebugWindowTest, TheRecordStartsWithTheFlagSet) {
  CDebug_Fenster record;
  EXPECT_EQ(record.GetNurDiesesProgramm(), 1);
  // Set to 0 first, so that the 1 after Clear can only come from Clear.
  record.SetNurDiesesProgramm(0);
  record.SetZeile(QStringLiteral("x"));
  record.Clear();
  EXPECT_EQ(record.GetNurDiesesProgramm(), 1);
  EXPECT_TRUE(record.GetZeile().isEmpty());
  CDebug_FensterDlg dialog;
  // The member is set before the dialog is shown, as the first exchange carries it into the check
  // box.
  dialog.m_bNurDiesesProgramm = 0;
  CScriptRunList::Get().Append(Parse(Script("WARTE 100000 MS;")));
  dialog.ShowModeless();
  auto* box = dialog.GetDlgItemAs<QCheckBox>(CDebug_FensterDlg::kIdNurDiesesProgramm);
  ASSERT_NE(box, nullptr);
  EXPECT_FALSE(box->isChecked());
  EXPECT_EQ(box->text(), QStringLiteral("Nur dieses Programm debugen"));
  dialog.EndDialog(ui::IDOK);
}

}  // namespace
