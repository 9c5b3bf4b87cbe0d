// The recursive-descent parser framework on which every grammar of Mero is
// written by hand (command, drawing and report scripts, expressions, raster
// statements, typed dates, and the small tokenising passes).
//
// CParser is the scanner and parse state over one text: the text, the read
// position, the blank characters and the record of the furthest failure.
// CParserNode is the base of every node that a grammar builds.
//
// Writing a rule. A rule is a free function (parser, context) -> new node,
// or null when it does not match:
//
//   CIfNode* ParseIf(CParser& parser, void* context) {
//     auto node = std::make_unique<CIfNode>();
//     const int saved = BeginRule(parser, *node);
//     if (!parser.MatchKeyword(u"IF")) return FailRule(parser, saved);
//     node->m_pCondition = ParseCondition(parser, context);  // attach at once
//     if (!node->m_pCondition) return FailRule(parser, saved);
//     if (!parser.MatchKeyword(u"THEN")) return FailRule(parser, saved);
//     return node.release();   // the position stays behind the construct
//   }
//
// FailRule records the failure after skipping blanks and puts the position
// back, so alternatives are ordered choice with full backtracking: call the
// candidates in order and take the first non-null node. Since only a
// strictly further failure replaces the record, after a failed parse the
// failure position is the furthest point any alternative reached, normally
// the token where the text stops making sense. The caller reports it with
// GetErrorPosition (caret), GetErrorLine / GetErrorColumn and GetErrorText.
//
// Positions are indexes into the text (UTF-16 code units of the QString).
// Parsers are used on one thread; a parser is made for one parse.
#pragma once

#include "platform/mfc/object.h"

#include <QString>
#include <QStringView>

class CParser {
 public:
  // Rule number and error code that every rule of every grammar records.
  static constexpr int kRuleFailed = 1;
  static constexpr int kSyntaxError = 15;

  CParser();
  explicit CParser(const QString& text);
  virtual ~CParser();
  CParser(const CParser&) = default;
  CParser& operator=(const CParser&) = default;

  // --- State (virtual so that a grammar's parser can watch it) -----------
  virtual int GetPosition() const;
  virtual void SetPosition(int position);
  virtual QString GetBlankChars() const;
  virtual void SetBlankChars(const QString& blanks);
  virtual int GetFailingRule() const;
  virtual void SetFailingRule(int rule);
  virtual int GetErrorCode() const;
  virtual void SetErrorCode(int code);
  // The furthest failure position; -1 when no rule failed.
  virtual int GetErrorPosition() const;
  virtual void SetErrorPosition(int position);
  // True when the character is one of the blank characters.
  virtual bool IsBlank(QChar c) const;
  // The comment hook, called by SkipBlanks on a non-blank character or at
  // the end. The base knows no comments and answers false. A grammar with
  // comments replaces this one operation: it answers true only when it has
  // moved past one whole comment, and leaves the position alone otherwise.
  virtual bool SkipComment();

  const QString& GetText() const { return m_strText; }

  // Reads the file (Windows-1252, text mode): the parser becomes a fresh
  // parser over the file's lines, each followed by CR LF, the last one too.
  // Throws CFileException when the file cannot be opened (the parser is
  // then unchanged). Answers true.
  bool LoadFile(const QString& path);
  // The parser becomes a fresh parser over the text.
  void SetSourceText(const QString& text);

  // --- Scanning primitives (they never fail) ------------------------------
  bool AtEnd() const { return m_nPosition >= m_strText.size(); }
  static bool IsDigit(QChar c) { return c >= u'0' && c <= u'9'; }
  // Letters of identifiers: A-Z, a-z and ß ä ü ö Ä Ü Ö.
  static bool IsLetter(QChar c);

  // Skips blanks and comments; answers the position on entry. At the end on
  // entry nothing happens (the comment hook is not called).
  int SkipBlanks();
  // After the blanks, the next characters (as many as the keyword has)
  // compared with the keyword: ASCII letters without regard to case, and the
  // text's ä ö ü count as Ä Ö Ü (write umlauts of keywords upper-case). True
  // leaves the position behind the keyword; false puts it back before the
  // blanks. The keyword matches as a prefix: "IF" matches the start of
  // "IFFY".
  bool MatchKeyword(QStringView keyword);
  // After the blanks, one token: an identifier (letter or "_", then letters,
  // digits, "_"), a run of digits, or any other single character. Empty at
  // the end. Answers the position before the blanks.
  int ReadToken(QString& token);
  QString NextToken();
  // Reads, without skipping blanks, up to the next delimiter and moves past
  // it; answers the start position. Without a delimiter before the end the
  // text is empty and the position is left at the end.
  int ReadUntil(QString& text, QChar delimiter);
  // Sets the position (used to put back a token that was only peeked at).
  // Positions before the text count as 0, positions beyond it as the end.
  void RestorePosition(int position) { m_nPosition = position < 0 ? 0 : position; }

  // --- Failure record -----------------------------------------------------
  // Records the failure when the position is beyond the recorded one; of
  // several failures at the furthest position the first one stays.
  void SetFailure(int rule, int code);
  // 1 + the line feeds up to the failure position.
  int GetErrorLine() const;
  // The column of the failure: on the first line the position itself (a
  // failure at the first character is column 0), on later lines counted
  // from 1 after the line feed. A failure at the end of the text (or beyond
  // it) is one column after the last character.
  int GetErrorColumn() const;
  // The message of every failure: "Syntaxerror".
  QString GetErrorText() const;
  // Failure position -1, rule and code 0.
  void ClearFailure();
  // Position, failing rule, error code and failure position all 0.
  void Rewind();

  // --- Further primitives ---------------------------------------------------
  // Reads a token, puts the position back before its blanks and tells
  // whether it equals the word (without regard to case).
  bool PeekTokenIs(QStringView word);
  // The next characters (the word's length, no blanks skipped) compared
  // without regard to case; the position moves only on a match.
  bool MatchChars(QStringView word);
  // The next characters upper-cased (ASCII letters) compared exactly
  // with the word; the position moves only on a match.
  bool MatchUpper(QStringView word);
  // Skips blank characters (no comments), then reads up to the next blank
  // character; answers the position on entry.
  int ReadWord(QString& text);
  // The next n characters (fewer at the end, at most 1023), no blanks
  // skipped; answers the start position.
  int ReadChars(int n, QString& text);
  // Skips blanks and comments and takes one character (NUL at the end);
  // answers the position before the blanks.
  int NextChar(QChar& c);
  // Skips a run of the character; answers its length.
  int SkipRun(QChar c);
  // Reads tokens until one equals the word (without regard to case) and
  // stays behind it; when the text ends first, the position is put back
  // and the answer is false.
  bool SkipToToken(QStringView word);
  // Reads n lines and answers the n-th without its CR and LF characters.
  QString ReadLine(int n);
  void SkipToken();

 private:
  QString m_strText;
  int m_nPosition = 0;
  QString m_strBlankChars;
  int m_nFailingRule = 0;
  int m_nErrorCode = 0;
  int m_nErrorPosition = -1;
};

// Base of every grammar node. A node owns its sub-nodes (single ones and
// lists) and deletes them in its destructor, so deleting a node frees its
// whole subtree.
class CParserNode : public CObject {
 public:
  CParserNode() = default;
  ~CParserNode() override;

  // A hook of the grammars' nodes; nothing in the base. A node that wraps
  // one other node passes it on.
  virtual void Start();
  // The position at which the node's rule began (before the blanks in
  // front of its construct).
  virtual int GetSourcePosition() const { return m_nSourcePosition; }
  void SetSourcePosition(int position) { m_nSourcePosition = position; }

 private:
  int m_nSourcePosition = 0;
};

// Steps 1 to 3 of a rule: remembers the position, skips the blanks and
// gives the node the position before them. Answers the remembered position.
int BeginRule(CParser& parser, CParserNode& node);
// The failure of a rule: skips blanks, records failing rule 1 and code 15,
// puts the position back. Answers null so that a rule can `return` it (the
// caller's owning pointer deletes the node and what is attached to it).
std::nullptr_t FailRule(CParser& parser, int saved);

// --- Free functions over tokens --------------------------------------------

// Fills lines of at most width characters with the text's tokens (each
// after one blank) and joins the lines with the separator.
QString WrapText(const QString& text, int width, const QString& separator);
// The token after the first token equal to the key; "" when there is none.
QString TokenAfter(const QString& text, const QString& key);
// TokenAfter as an integer (0 when empty or not a number).
int IntAfterToken(const QString& text, const QString& key);
// True when both parsers' token sequences are equal and end together; with
// ignoreCase both texts are upper-cased (umlauts too) first. The parsers
// themselves are read from their current positions (without ignoreCase) or
// left as they are (with it).
bool SameTokens(CParser& first, CParser& second, bool ignoreCase);
