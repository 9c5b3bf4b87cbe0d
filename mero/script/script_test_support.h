// Test helpers of the script language: a fixture that fixes what
// evaluation reads from outside (decimal separator ",", a scripted random
// generator, a fixed clock) and restores it, short ways to parse and
// evaluate one expression, condition or text, and the check of a corpus
// folder's example and error scripts.
#pragma once

#include <gtest/gtest.h>

#include "mero/script/condition.h"
#include "mero/script/numeric_expression.h"
#include "mero/script/script_environment.h"
#include "mero/script/script_parser.h"
#include "mero/script/script_variables.h"
#include "mero/script/text_expression.h"
#include "mero/services/options.h"
#include "platform/win/corpus_test_support.h"

#include <QString>

#include <deque>
#include <filesystem>
#include <optional>

namespace script_test {

class ScriptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_savedSeparator = g_Options.GetDezimaltrennzeichen();
    g_Options.SetDezimaltrennzeichen(QStringLiteral(","));
    m_savedRandom = SetScriptRandomSource([this] {
      ++m_draws;
      if (m_randomValues.empty()) return 0;
      const int value = m_randomValues.front();
      m_randomValues.pop_front();
      return value;
    });
    m_savedClock = SetScriptClock([this] { return m_now; });
  }
  void TearDown() override {
    SetScriptClock(m_savedClock);
    SetScriptRandomSource(m_savedRandom);
    g_Options.SetDezimaltrennzeichen(m_savedSeparator);
  }

  // The next draws of the generator (0 once they are used up).
  std::deque<int> m_randomValues;
  int m_draws = 0;
  COleDateTime m_now{2026, 3, 5, 9, 5, 7};
  CScriptScope m_scope;

 private:
  QString m_savedSeparator;
  ScriptRandomSource m_savedRandom;
  ScriptClock m_savedClock;
};

// The value of the expression at the start of the text and the position
// after it; no value when the text does not begin with an expression.
struct Evaluated {
  std::optional<double> value;
  int end = 0;
  int errorPosition = -1;
};

inline Evaluated EvaluateExpression(const QString& text, CScriptScope& scope) {
  CScriptParser parser(text);
  Evaluated result;
  if (auto expression = ParseExpression(parser)) result.value = expression->Evaluate(scope);
  result.end = parser.GetPosition();
  result.errorPosition = parser.GetErrorPosition();
  return result;
}

inline std::optional<int> TestCondition(const QString& text, CScriptScope& scope,
                                        int* end = nullptr) {
  CScriptParser parser(text);
  auto condition = ParseCondition(parser);
  if (end) *end = parser.GetPosition();
  if (!condition) return std::nullopt;
  return condition->Test(scope);
}

inline QString EvaluateText(const QString& text, CScriptScope& scope, int* end = nullptr) {
  CScriptParser parser(text);
  auto expression = ParseTextExpression(parser);
  if (end) *end = parser.GetPosition();
  return expression->EvaluateText(scope);
}

// Every file of the corpus folder named script_* must parse with the parse
// function (true: a script) and every file named error_* must not.
template <class Parses>
void ExpectExamplesParseAndErrorsDoNot(const char* corpus, Parses parses) {
  test_support::RunCorpusFiles(
      test_support::FolderCorpus(corpus),
      [&parses](const std::filesystem::path& path, const uint8_t*, size_t) {
        const std::string name = path.filename().string();
        const bool example = name.starts_with("script_");
        if (!example && !name.starts_with("error_")) return;
        CScriptParser parser;
        parser.LoadFile(QString::fromStdString(path.string()));
        EXPECT_EQ(parses(parser), example)
            << name
            << " failing at: " << parser.GetText().mid(parser.GetErrorPosition(), 40).toStdString();
      });
}

}  // namespace script_test
