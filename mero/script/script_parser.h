// The scanner of the script languages and what every script rule shares:
// CScriptParser (the parser framework's CParser with "//" and "/* */"
// comments), the bound on the nesting of rules (CScriptNesting) and the
// step of a rule that fails without recording a failure (GiveBackRule).
#pragma once

#include "platform/mfc/parser.h"

#include <cstddef>
#include <memory>
#include <vector>

// The command-script parser: blanks as CParser has them, and comments from
// "//" to the end of the line and from "/*" to "*/". A "/*" that is never
// closed runs to the end of the text.
class CScriptParser : public CParser {
 public:
  CScriptParser() = default;
  explicit CScriptParser(const QString& text) : CParser(text) {}

  bool SkipComment() override;
};

// Scripts are outside input, and every grammar of the language nests
// (parentheses, conditions in brackets, statements in blocks and branches),
// so the parse functions that open a level count it. Deeper than
// kMaxNesting levels a rule fails with an ordinary syntax error at the
// place where the level would open, instead of running the stack out. The
// count belongs to the thread, as a parse runs on one thread from start to
// end; it also bounds the depth of the trees that evaluation and deletion
// walk.
class CScriptNesting {
 public:
  static constexpr int kMaxNesting = 100;

  CScriptNesting();
  ~CScriptNesting();
  CScriptNesting(const CScriptNesting&) = delete;
  CScriptNesting& operator=(const CScriptNesting&) = delete;

  // False when this level lies beyond the bound; the rule then records a
  // failure and gives up (FailRule).
  bool Allowed() const { return m_bAllowed; }

  static int Depth();

 private:
  bool m_bAllowed;
};

// The failure record of FailRule without its return: skips the blanks and
// records failing rule 1 and code 15 there, for a part of a rule that
// reports its mismatch to the rule.
void RecordFailure(CParser& parser);

// A rule that fails without recording a failure: the position goes back to
// where the rule began. Answers null, as FailRule does.
std::nullptr_t GiveBackRule(CParser& parser, int saved);

// Parses elements until one fails (or an element matched nothing, which
// would otherwise repeat for ever) and appends them to the list.
template <class Element, class ParseElement>
void ParseRepetition(CParser& parser, std::vector<std::unique_ptr<Element>>& list,
                     ParseElement parseElement) {
  for (;;) {
    const int before = parser.GetPosition();
    auto element = parseElement(parser);
    if (!element) return;
    list.push_back(std::move(element));
    if (parser.GetPosition() == before) return;
  }
}
