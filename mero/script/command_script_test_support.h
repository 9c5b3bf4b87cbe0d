// Test helpers for running command scripts: a fixture (on top of
// ScriptTest) with a fake 32-bit tick count, a recording messages pane, a
// scripted script error window, a script folder of its own and an empty run
// list before and after each test; and helpers that parse and step scripts.
#pragma once

#include <gtest/gtest.h>

#include "mero/script/command_script.h"
#include "mero/script/script_error_window.h"
#include "mero/script/script_run_list.h"
#include "mero/script/script_test_support.h"
#include "mero/services/options.h"
#include "mero/services/path_utils.h"
#include "platform/mfc/qstring_test_support.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace script_test {

class ScriptRunTest : public ScriptTest {
 protected:
  // One answer of the error window: confirm (with this text, or the text
  // as shown when it has no value) or cancel.
  struct WindowAnswer {
    bool confirm = false;
    std::optional<QString> text;
  };
  struct WindowCall {
    QString text;
    QString message;
    int errorPosition = 0;
  };

  void SetUp() override {
    ScriptTest::SetUp();
    ASSERT_TRUE(m_folder.isValid());
    m_savedFolder = g_Options.GetScriptverzeichnis();
    g_Options.SetScriptverzeichnis(m_folder.path());
    m_savedTicks = SetScriptTickClock([this] { return m_ticks; });
    m_savedSink = SetScriptMessageSink([this](const QString& kind, const QString& message) {
      m_rows.push_back(kind + QLatin1Char('|') + message);
      if (m_onRow) m_onRow(kind, message);
    });
    m_savedWindow = SetScriptErrorWindowFunction([this](CErrorwin& record, QWidget*) -> BOOL {
      m_windowCalls.push_back(
          {record.GetScriptText(), record.GetMessage(), record.GetErrorPosition()});
      if (m_onWindow) m_onWindow();
      if (m_windowAnswers.empty()) return FALSE;
      const WindowAnswer answer = m_windowAnswers.front();
      m_windowAnswers.pop_front();
      if (answer.confirm && answer.text) record.SetScriptText(*answer.text);
      return answer.confirm ? TRUE : FALSE;
    });
    CScriptRunList::Get().Clear();
  }
  void TearDown() override {
    CScriptRunList::Get().Clear();
    SetScriptErrorWindowFunction(std::move(m_savedWindow));
    SetScriptMessageSink(std::move(m_savedSink));
    SetScriptTickClock(std::move(m_savedTicks));
    g_Options.SetScriptverzeichnis(m_savedFolder);
    ScriptTest::TearDown();
  }

  static QString Script(const char* body) {
    return QStringLiteral("SCRIPT()\r\n") + QString::fromUtf8(body) + QStringLiteral("\r\nEND\r\n");
  }
  std::unique_ptr<CCommandScript> Parse(const QString& text) {
    CScriptParser parser(text);
    auto script = ParseScript(parser);
    EXPECT_TRUE(script) << text.toStdString() << " at " << parser.GetErrorPosition();
    if (script) script->SetSourceText(text);
    return script;
  }
  // Writes a script file into the script folder; answers its path.
  QString WriteScript(const QString& name, const QString& text) {
    const QString path = m_folder.filePath(name);
    EXPECT_TRUE(WriteTextFile(path, text));
    return path;
  }
  QString ReadScript(const QString& name) const {
    QFile file(m_folder.filePath(name));
    if (!file.open(QIODevice::ReadOnly)) return QString();
    return QString::fromLatin1(file.readAll());
  }
  // Steps the script until it ends; answers the number of steps, or -1
  // when it still runs after the limit.
  static int StepsToEnd(CCommandScript& script, int limit = 1000) {
    if (!script.BeginRun()) return 0;
    for (int steps = 1; steps <= limit; ++steps) {
      if (!script.StepRun()) return steps;
    }
    return -1;
  }
  // Steps the run list (the clock advancing by tickPerStep) until it is
  // empty; false when scripts still run after the limit.
  bool RunList(std::uint32_t tickPerStep = 1, int limit = 10000) {
    CScriptRunList& list = CScriptRunList::Get();
    for (int i = 0; i < limit && !list.IsEmpty(); ++i) {
      list.StepNext();
      m_ticks += tickPerStep;
    }
    return list.IsEmpty();
  }

  QTemporaryDir m_folder;
  std::uint32_t m_ticks = 1000;
  std::vector<QString> m_rows;  // "kind|message" of every WRITE
  std::function<void(const QString&, const QString&)> m_onRow;
  std::deque<WindowAnswer> m_windowAnswers;
  std::vector<WindowCall> m_windowCalls;
  std::function<void()> m_onWindow;

 private:
  QString m_savedFolder;
  ScriptTickClock m_savedTicks;
  ScriptMessageSink m_savedSink;
  ScriptErrorWindowFunction m_savedWindow;
};

}  // namespace script_test
