/*
 * Skips comments, counts the nesting of rules for each thread and holds the steps shared by
 * failing rules.
 */
#include "mero/script/script_parser.h"

namespace {

thread_local int t_nNesting = 0;

}  // namespace

bool CScriptParser::SkipComment() {
  const QString& text = GetText();
  const int position = GetPosition();
  if (position + 1 >= text.size() || text[position] != u'/') return false;
  const QChar second = text[position + 1];
  if (second == u'/') {
    const qsizetype end = text.indexOf(QLatin1Char('\n'), position + 2);
    SetPosition(end < 0 ? static_cast<int>(text.size()) : static_cast<int>(end) + 1);
    return true;
  }
  if (second == u'*') {
    const qsizetype end = text.indexOf(QLatin1String("*/"), position + 2);
    SetPosition(end < 0 ? static_cast<int>(text.size()) : static_cast<int>(end) + 2);
    return true;
  }
  return false;
}

// Counts even when refused, to match the destructor's decrement: level 100 is allowed, level 101
// is not.
CScriptNesting::CScriptNesting() : m_bAllowed(++t_nNesting <= kMaxNesting) {}

CScriptNesting::~CScriptNesting() {
  --t_nNesting;
}

int CScriptNesting::Depth() {
  return t_nNesting;
}

void RecordFailure(CParser& parser) {
  // Blanks go first, so the error stands at the offending token.
  parser.SkipBlanks();
  parser.SetFailure(CParser::kRuleFailed, CParser::kSyntaxError);
}

std::nullptr_t GiveBackRule(CParser& parser, int saved) {
  parser.SetPosition(saved);
  return nullptr;
}
