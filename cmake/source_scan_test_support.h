// What the checks of the tree's sources read in C++ text without a
// compiler: its tokens (comments, literals and preprocessor lines left out)
// and its declarations at namespace and class scope, function bodies
// skipped; the mutable state defined at namespace scope. Plain C++ (no
// GoogleTest).
#pragma once

#include <algorithm>
#include <cctype>
#include <set>
#include <string>
#include <vector>

namespace test_support {

struct TToken {
  std::string text;
  int line = 0;
};

inline bool IsIdentStart(char c) {
  return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}
inline bool IsIdentChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// The tokens of a source: comments, string and character literals (raw ones
// too) and preprocessor lines left out; "::", "->", "&&" and "..." are one
// token each.
inline std::vector<TToken> Tokens(const std::string& text) {
  std::vector<TToken> tokens;
  int line = 1;
  bool lineStart = true;
  std::size_t i = 0;
  const std::size_t n = text.size();
  auto skipTo = [&](std::size_t end) {
    for (; i < end && i < n; ++i)
      if (text[i] == '\n') ++line;
  };
  while (i < n) {
    const char c = text[i];
    if (c == '\n') {
      ++line;
      ++i;
      lineStart = true;
      continue;
    }
    if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
      ++i;
      continue;
    }
    if (c == '#' && lineStart) {  // a preprocessor line with its continuations
      while (i < n && text[i] != '\n') {
        if (text[i] == '\\' && i + 1 < n && text[i + 1] == '\n') ++line, ++i;
        ++i;
      }
      continue;
    }
    lineStart = false;
    if (c == '/' && i + 1 < n && text[i + 1] == '/') {
      while (i < n && text[i] != '\n') ++i;
      continue;
    }
    if (c == '/' && i + 1 < n && text[i + 1] == '*') {
      const std::size_t end = text.find("*/", i + 2);
      skipTo(end == std::string::npos ? n : end + 2);
      continue;
    }
    if (IsIdentStart(c)) {
      std::size_t end = i;
      while (end < n && IsIdentChar(text[end])) ++end;
      const std::string word = text.substr(i, end - i);
      const bool prefix = word == "R" || word == "u8R" || word == "uR" || word == "UR" ||
                          word == "LR" || word == "u8" || word == "u" || word == "U" || word == "L";
      if (prefix && end < n && (text[end] == '"' || text[end] == '\'')) {
        i = end;  // the literal follows
        if (word.back() == 'R' && text[end] == '"') {
          const std::size_t open = text.find('(', end);
          const std::string close =
              ")" + text.substr(end + 1, open == std::string::npos ? 0 : open - end - 1) + "\"";
          const std::size_t stop = open == std::string::npos ? n : text.find(close, open);
          skipTo(stop == std::string::npos ? n : stop + close.size());
        }
        continue;
      }
      tokens.push_back({word, line});
      i = end;
      continue;
    }
    if (c == '"' || c == '\'') {
      std::size_t end = i + 1;
      while (end < n && text[end] != c && text[end] != '\n') end += text[end] == '\\' ? 2 : 1;
      skipTo(end + 1);
      continue;
    }
    if (std::isdigit(static_cast<unsigned char>(c))) {
      std::size_t end = i;
      while (end < n && (IsIdentChar(text[end]) || text[end] == '.' || text[end] == '\'')) ++end;
      tokens.push_back({text.substr(i, end - i), line});
      i = end;
      continue;
    }
    for (const char* multi : {"...", "::", "->", "&&"}) {
      const std::size_t len = std::char_traits<char>::length(multi);
      if (text.compare(i, len, multi) == 0) {
        tokens.push_back({multi, line});
        i += len;
        goto next;
      }
    }
    tokens.push_back({std::string(1, c), line});
    ++i;
  next:;
  }
  return tokens;
}

inline bool IsIdentifier(const std::string& token) {
  return !token.empty() && IsIdentStart(token[0]);
}

inline bool IsKeyword(const std::string& token) {
  static const std::set<std::string> kKeywords = {
      "alignas",  "alignof",   "auto",     "bool",      "char",      "char16_t", "char32_t",
      "char8_t",  "class",     "const",    "constexpr", "consteval", "decltype", "delete",
      "double",   "enum",      "explicit", "extern",    "final",     "float",    "friend",
      "inline",   "int",       "long",     "mutable",   "noexcept",  "operator", "override",
      "register", "return",    "short",    "signed",    "sizeof",    "static",   "static_assert",
      "struct",   "template",  "throw",    "typename",  "union",     "unsigned", "using",
      "virtual",  "void",      "volatile", "wchar_t",   "if",        "for",      "while",
      "switch",   "catch",     "new",      "default",   "requires",  "typeid",   "co_await",
      "public",   "protected", "private"};
  return kKeywords.count(token) != 0;
}

// A name of upper-case letters, digits and underscores: a macro, whose
// parentheses hold no parameters of a function.
inline bool IsMacroName(const std::string& token) {
  bool letter = false;
  for (char c : token) {
    if (std::islower(static_cast<unsigned char>(c))) return false;
    letter |= std::isupper(static_cast<unsigned char>(c)) != 0;
  }
  return letter;
}

// Whether the "{" that ends a declaration's tokens opens a scope of
// declarations (a namespace, a class, an extern "C" block) rather than a
// body (of a function, an enumeration, an initialiser).
inline bool OpensDeclarations(const std::vector<TToken>& decl) {
  if (decl.empty()) return false;
  if (decl.back().text == "extern") return true;
  int angle = 0;
  bool aggregate = false;
  for (const TToken& token : decl) {
    const std::string& t = token.text;
    if (t == "namespace") return true;
    if (t == "<") ++angle;
    if (t == ">" && angle > 0) --angle;
    if (angle > 0) continue;
    if (t == "=" || t == "enum") return false;
    if (t == "class" || t == "struct" || t == "union") aggregate = true;
  }
  if (!aggregate) return false;
  // "struct X* f(int a) {" is a function.
  for (std::size_t i = 0; i + 1 < decl.size(); ++i)
    if (decl[i + 1].text == "(" && IsIdentifier(decl[i].text) && !IsKeyword(decl[i].text) &&
        !IsMacroName(decl[i].text))
      return false;
  return true;
}

// Where a declaration stands.
enum class TScope { kNamespace, kClass };

// Calls visit(decl, scope, brace) with the tokens of every declaration and
// definition at namespace and class scope up to its ";" or "{" (brace: it
// ended in a "{" that opens a body, which is skipped whole with what it
// holds). Leading macro calls ("IMPLEMENT_DYNAMIC(...)" without a ";") are
// left out of the tokens.
template <class Visit>
void ForEachDeclaration(const std::vector<TToken>& tokens, Visit visit) {
  std::vector<TScope> scopes;
  std::vector<TToken> decl;
  auto strip = [&decl]() {
    std::size_t at = 0;
    while (at + 1 < decl.size() && IsMacroName(decl[at].text) && decl[at + 1].text == "(") {
      int depth = 0;
      std::size_t j = at + 1;
      for (; j < decl.size(); ++j) {
        if (decl[j].text == "(") ++depth;
        if (decl[j].text == ")" && --depth == 0) break;
      }
      at = j + 1;
    }
    decl.erase(decl.begin(), decl.begin() + std::min(at, decl.size()));
  };
  auto scope = [&scopes]() { return scopes.empty() ? TScope::kNamespace : scopes.back(); };
  int paren = 0;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const std::string& t = tokens[i].text;
    if (t == "(") ++paren;
    if (t == ")" && paren > 0) --paren;
    if (paren > 0 || (t != ";" && t != "{" && t != "}")) {
      decl.push_back(tokens[i]);
      continue;
    }
    strip();
    if (t == ";") {
      if (!decl.empty()) visit(decl, scope(), false);
      decl.clear();
      continue;
    }
    if (t == "}") {
      if (!scopes.empty()) scopes.pop_back();
      decl.clear();
      continue;
    }
    // "{": a scope of declarations goes on here; a body is skipped whole.
    if (OpensDeclarations(decl)) {
      const bool aggregate = std::none_of(decl.begin(), decl.end(), [](const TToken& d) {
        return d.text == "namespace" || d.text == "extern";
      });
      visit(decl, scope(), false);
      scopes.push_back(aggregate ? TScope::kClass : TScope::kNamespace);
      decl.clear();
      continue;
    }
    // A braced initialiser ("T x{1};", "T x = {1, 2};", "= T{...}", a
    // lambda's body) stays part of its declaration.
    bool assigned = false, called = false;
    int nested = 0;
    for (const TToken& d : decl) {
      if (d.text == "(" && !assigned && nested == 0) called = true;
      if (d.text == "(" || d.text == "[") ++nested;
      if (d.text == ")" || d.text == "]") --nested;
      if (d.text == "=" && nested == 0 && !called) assigned = true;
    }
    if (!decl.empty() && (assigned || (!called && IsIdentifier(decl.back().text)))) {
      int depth = 0;
      for (; i < tokens.size(); ++i) {
        decl.push_back(tokens[i]);
        if (tokens[i].text == "{") ++depth;
        if (tokens[i].text == "}" && --depth == 0) break;
      }
      continue;
    }
    if (!decl.empty()) visit(decl, scope(), true);
    decl.clear();
    int depth = 0;
    for (; i < tokens.size(); ++i) {
      if (tokens[i].text == "{") ++depth;
      if (tokens[i].text == "}" && --depth == 0) break;
    }
  }
}

// One definition of mutable state.
struct TStateDefinition {
  std::string name;
  int line = 0;
};

// Whether one declaration (as ForEachDeclaration gives it) defines a
// variable that can change: at namespace scope, or a static member inside
// its class; not a constant (constexpr, or const on the object itself: a
// "const char*" is a pointer that can change), not an extern declaration or
// a reference, nor a member's declaration in its class. A variable initialised by parentheses is
// not told from a function declaration and is left out.
inline bool DefinesMutableState(const std::vector<TToken>& decl, TScope scope,
                                TStateDefinition* definition) {
  static const std::set<std::string> kNoVariable = {
      "typedef", "using",  "template", "friend",    "static_assert", "class",
      "struct",  "union",  "enum",     "namespace", "extern",        "return",
      "concept", "public", "private",  "protected", "operator",      "Q_OBJECT"};
  if (decl.size() < 2 || kNoVariable.count(decl[0].text)) return false;
  bool isStatic = false, isInline = false;
  std::size_t end = decl.size();
  int angle = 0;
  for (std::size_t i = 0; i < decl.size(); ++i) {
    const std::string& t = decl[i].text;
    if (t == "<") ++angle;
    if (t == ">" && angle > 0) --angle;
    if (angle > 0) continue;
    if (t == "=" || t == "{") {
      end = i;
      break;
    }
    if (t == "(" && i > 0 && decl[i - 1].text != "decltype" && decl[i - 1].text != "alignas")
      return false;  // a function, or an initialisation by parentheses
    if (t == "inline") isInline = true;
    if (t == "static" || t == "thread_local") isStatic = true;
    if (t == "constexpr" || t == "consteval" || t == "typedef" || t == "friend" || t == "using" ||
        t == "operator" || t == "&" || t == "&&" || t == "virtual")
      return false;
  }
  // Inside its class a static member is defined only "inline"; otherwise
  // its definition follows at namespace scope.
  if (scope == TScope::kClass && !(isStatic && isInline)) return false;
  while (end > 0 && decl[end - 1].text == "]") {  // array bounds
    while (end > 0 && decl[end - 1].text != "[") --end;
    if (end > 0) --end;
  }
  if (end < 2) return false;
  const TToken& name = decl[end - 1];
  const std::string& before = decl[end - 2].text;
  if (!IsIdentifier(name.text) || IsKeyword(name.text) || IsMacroName(name.text)) return false;
  if (!(IsIdentifier(before) || before == "*" || before == ">" || before == "::")) return false;
  std::size_t lastPointer = std::string::npos;
  for (std::size_t i = 0; i + 1 < end; ++i)
    if (decl[i].text == "*") lastPointer = i;
  for (std::size_t i = lastPointer == std::string::npos ? 0 : lastPointer + 1; i + 1 < end; ++i)
    if (decl[i].text == "const") return false;
  if (scope == TScope::kNamespace && before == "::" && end >= 3 && IsMacroName(decl[end - 3].text))
    return false;
  definition->name = name.text;
  definition->line = name.line;
  return true;
}

// The definitions of mutable state at namespace scope (and of static
// members) of a source's text.
inline std::vector<TStateDefinition> MutableStateDefinitions(const std::string& text) {
  std::vector<TStateDefinition> result;
  ForEachDeclaration(Tokens(text), [&result](const std::vector<TToken>& decl, TScope scope, bool) {
    TStateDefinition definition;
    if (DefinesMutableState(decl, scope, &definition)) result.push_back(definition);
  });
  return result;
}

}  // namespace test_support
