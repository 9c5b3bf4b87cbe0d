/*
 * Drives the program's one run list with small parsed scripts and loads script files from the
 * fixture's folder. What WRITE puts out lands in m_rows, so the order of rows shows the order of
 * steps. The m_onRow hook runs inside the step that writes the row, which lets a test clear the
 * list or throw in the middle of a step. For loading, m_windowAnswers holds the error window's
 * queued answers and m_windowCalls records what it was shown.
 */
#include "mero/script/script_run_list.h"

#include <gtest/gtest.h>

#include "mero/script/command_script_test_support.h"
#include "platform/mfc/exception.h"
#include "platform/ui/prompt.h"

#include <new>

namespace {

using RunListTest = script_test::ScriptRunTest;

TEST_F(RunListTest, ScriptsAreSteppedInTurn) {
  CScriptRunList& list = CScriptRunList::Get();
  list.Append(Parse(Script("WRITE('a', '1'); WRITE('a', '2'); WRITE('a', '3');")));
  list.Append(Parse(Script("WRITE('b', '1'); WRITE('b', '2');")));
  // Each step writes one row. Script b is used up after its second row, so the last two steps both
  // go to a.
  ASSERT_TRUE(RunList());
  // The index stands on the first script: the round begins with the second.
  EXPECT_EQ(m_rows, (std::vector<QString>{"b|1", "a|1", "b|2", "a|2", "a|3"}));
  EXPECT_FALSE(list.StepNext());
}

TEST_F(RunListTest, ARunIdIsNeverGivenTwice) {
  CScriptRunList& list = CScriptRunList::Get();
  // The id is copied out as a number because Clear deletes the script it came from.
  const std::uint64_t first = list.Append(Parse(Script("WARTE 1000 MS;"))).GetRunId();
  EXPECT_TRUE(list.ContainsRun(first));
  list.Clear();
  // The next script may well live where the first one lived.
  const std::uint64_t second = list.Append(Parse(Script("WARTE 1000 MS;"))).GetRunId();
  EXPECT_NE(second, first);
  EXPECT_FALSE(list.ContainsRun(first));
  EXPECT_TRUE(list.ContainsRun(second));
}

TEST_F(RunListTest, AScriptWithoutStatementsEndsAtItsFirstStep) {
  CScriptRunList& list = CScriptRunList::Get();
  list.Append(Parse(QStringLiteral("SCRIPT() END")));
  // The answer is still true although this step empties the list; false needs a list that was
  // empty before the step.
  EXPECT_TRUE(list.StepNext());
  EXPECT_TRUE(list.IsEmpty());
}

TEST_F(RunListTest, ClearingDuringAStepDeletesEveryScriptOnce) {
  CScriptRunList& list = CScriptRunList::Get();
  list.Append(Parse(Script("WRITE('stop', ''); WRITE('never', '');")));
  // Stands for a script not being stepped: it waits 100 seconds and must vanish at once with the
  // Clear made from the other script's step.
  list.Append(Parse(Script("WARTE 100000 MS;")));
  m_onRow = [&list](const QString&, const QString&) {
    EXPECT_TRUE(list.IsStepping());
    list.Clear();
  };
  ASSERT_TRUE(RunList());
  EXPECT_EQ(m_rows, (std::vector<QString>{"stop|"}));
  EXPECT_EQ(list.GetIndex(), 0);
}

TEST_F(RunListTest, OutOfMemoryEndsThatScriptOnlyOtherFailuresPassOut) {
  CScriptRunList& list = CScriptRunList::Get();
  ui::CScriptedPrompt prompt;
  prompt.AnswerMessage(ui::IDOK);
  list.Append(Parse(Script("WRITE('gross', ''); WRITE('never', '');")));
  list.Append(Parse(Script("WRITE('other', '1'); WRITE('other', '2');")));
  m_onRow = [](const QString& kind, const QString&) {
    if (kind == u"gross") throw std::bad_alloc();
  };
  ASSERT_TRUE(RunList());
  // The round starts at index 1, so "other" writes first. The row "gross|" is recorded before the
  // hook throws; its script is then removed and the remaining one carries on.
  EXPECT_EQ(m_rows, (std::vector<QString>{"other|1", "gross|", "other|2"}));
  ASSERT_EQ(prompt.Questions().size(), 1u);
  EXPECT_EQ(prompt.Questions()[0].type & ui::MB_TYPEMASK, ui::MB_OK);

  const CCommandScript& failing = list.Append(Parse(Script("WRITE('kaputt', '');")));
  m_onRow = [](const QString&, const QString&) { throw CException(QStringLiteral("kaputt")); };
  EXPECT_THROW(list.StepNext(), CException);
  EXPECT_TRUE(list.Contains(&failing));
  // The stepping mark has to be reset on the way out of an exception too, otherwise the list would
  // look busy for good.
  EXPECT_FALSE(list.IsStepping());
}

TEST_F(RunListTest, LoadingConfirmsWritesBackAndParsesAgain) {
  const QString path = WriteScript("a.scr", QStringLiteral("SCRIPT()\nWRITE('x');\nEND\n"));
  m_windowAnswers.push_back({true, {}});  // confirmed unchanged: the same error again
  m_windowAnswers.push_back({true, QStringLiteral("SCRIPT()\nWRITE('x', 'y');\nEND\n")});
  auto script = LoadCommandScript(path);
  ASSERT_TRUE(script);
  ASSERT_EQ(m_windowCalls.size(), 2u);
  EXPECT_EQ(m_windowCalls[0].text, QStringLiteral("SCRIPT()\r\nWRITE('x');\r\nEND\r\n"));
  // The error position counts in the shown text with its CR LF line ends. It points at the ")"
  // where the missing second argument should have begun.
  EXPECT_EQ(m_windowCalls[0].text.mid(m_windowCalls[0].errorPosition),
            QStringLiteral(");\r\nEND\r\n"));
  EXPECT_EQ(m_windowCalls[1].text, m_windowCalls[0].text);  // written back unchanged
  EXPECT_EQ(ReadScript("a.scr"), QStringLiteral("SCRIPT()\r\nWRITE('x', 'y');\r\nEND\r\n"));
  EXPECT_EQ(script->GetSourceText(), ReadScript("a.scr"));
  EXPECT_EQ(script->GetFilePath(), path);

  m_windowCalls.clear();
  WriteScript("b.scr", QStringLiteral("kein Skript"));
  // Both queued answers are used up by now, and a window call without one counts as cancelled.
  EXPECT_FALSE(LoadCommandScript(m_folder.filePath("b.scr")));
  EXPECT_EQ(m_windowCalls.size(), 1u);
  EXPECT_EQ(ReadScript("b.scr"), QStringLiteral("kein Skript"));  // cancelled: untouched
}

TEST_F(RunListTest, WhatCannotBeLoadedThrows) {
  // A missing file, a folder and a device that never reaches an end: all three must be refused
  // before any parsing, hence no window call.
  for (const QString& path :
       {m_folder.filePath("fehlt.scr"), m_folder.path(), QStringLiteral("/dev/zero")}) {
    EXPECT_THROW(LoadCommandScript(path), CFileException) << path.toStdString();
  }
  EXPECT_TRUE(m_windowCalls.empty());
}

}  // namespace
