/*
 * Scans one text from left to right and keeps, beside the read position, a record of the failure
 * that lay furthest in. The keyword, token and single-character readers start with SkipBlanks,
 * which moves over blanks and comments. A grammar rule calls BeginRule, tries its matches, and on
 * a mismatch hands the saved position to FailRule, so a failed attempt can advance the record but
 * not the position. Scanning writes m_nPosition directly, so an overridden SetPosition does not
 * see it. The free functions at the end work on plain token sequences, in which an empty token
 * marks the end.
 */
#include "platform/mfc/parser.h"

#include "platform/mfc/exception.h"
#include "platform/win/codepage.h"
#include "platform/win/safe_file.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

const QString kDefaultBlanks = QStringLiteral(" \n\t\r");

QChar FoldAscii(QChar c) {
  return (c >= u'a' && c <= u'z') ? QChar(c.unicode() - u'a' + u'A') : c;
}

QChar FoldUmlaut(QChar c) {
  switch (c.unicode()) {
    case u'ü':
      return QChar(u'Ü');
    case u'ä':
      return QChar(u'Ä');
    case u'ö':
      return QChar(u'Ö');
    default:
      return c;
  }
}

// Qt folds case for all of Unicode here, so é equals É, which the two Fold functions above keep
// apart.
bool SameNoCase(QStringView a, QStringView b) {
  return a.compare(b, Qt::CaseInsensitive) == 0;
}

// ASCII letters and the German umlauts upper-cased; "ß" stays.
QString UpperGerman(const QString& text) {
  QString result = text;
  for (QChar& c : result) c = FoldUmlaut(FoldAscii(c));
  return result;
}

}  // namespace

CParser::CParser() : m_strBlankChars(kDefaultBlanks) {}

CParser::CParser(const QString& text) : m_strText(text), m_strBlankChars(kDefaultBlanks) {}

CParser::~CParser() = default;

int CParser::GetPosition() const {
  return m_nPosition;
}
// A position beyond the end is stored unchanged; AtEnd is true there and the scanners read
// nothing.
void CParser::SetPosition(int position) {
  m_nPosition = std::max(position, 0);
}
QString CParser::GetBlankChars() const {
  return m_strBlankChars;
}
void CParser::SetBlankChars(const QString& blanks) {
  m_strBlankChars = blanks;
}
int CParser::GetFailingRule() const {
  return m_nFailingRule;
}
void CParser::SetFailingRule(int rule) {
  m_nFailingRule = rule;
}
int CParser::GetErrorCode() const {
  return m_nErrorCode;
}
void CParser::SetErrorCode(int code) {
  m_nErrorCode = code;
}
int CParser::GetErrorPosition() const {
  return m_nErrorPosition;
}
void CParser::SetErrorPosition(int position) {
  m_nErrorPosition = position;
}

bool CParser::IsBlank(QChar c) const {
  return m_strBlankChars.contains(c);
}

bool CParser::SkipComment() {
  return false;
}

// Nothing in the parser changes before SetSourceText at the end, so an exception leaves text,
// position and failure record as they were.
bool CParser::LoadFile(const QString& path) {
  std::string bytes;
  std::string error;
  if (!ReadWholeFile(QFile::encodeName(path).toStdString(), bytes, &error)) {
    const int cause =
        QFileInfo::exists(path) ? CFileException::accessDenied : CFileException::fileNotFound;
    throw CFileException(cause, path, QString::fromStdString(error));
  }
  // Text mode: Ctrl-Z ends the text, CR LF reads as a line end.
  if (const size_t eof = bytes.find('\x1a'); eof != std::string::npos) bytes.resize(eof);
  const QString content = QString::fromUtf8(Cp1252ToUtf8(bytes));
  QString text;
  text.reserve(content.size() + content.size() / 20 + 2);
  qsizetype start = 0;
  while (start < content.size()) {
    qsizetype end = content.indexOf(QLatin1Char('\n'), start);
    const qsizetype next = end < 0 ? content.size() : end + 1;
    if (end < 0) end = content.size();
    qsizetype lineEnd = end;
    // Drops a single CR directly before the LF; a CR elsewhere, or at the end of a last line
    // without LF, stays in the text. The test against start keeps a text that begins with LF from
    // reading index -1.
    if (end < content.size() && lineEnd > start && content[lineEnd - 1] == u'\r') --lineEnd;
    text += QStringView(content).mid(start, lineEnd - start);
    text += QStringLiteral("\r\n");
    start = next;
  }
  SetSourceText(text);
  return true;
}

// Blanks return to the default set and the failure position to -1. The assignment covers the base
// part alone, so fields of a derived parser keep their values.
void CParser::SetSourceText(const QString& text) {
  *this = CParser(text);
}

bool CParser::IsLetter(QChar c) {
  if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z')) return true;
  switch (c.unicode()) {
    case u'ß':
    case u'ä':
    case u'ü':
    case u'ö':
    case u'Ä':
    case u'Ü':
    case u'Ö':
      return true;
    default:
      return false;
  }
}

// Alternates between blanks and comments until the hook answers false, because blanks may follow a
// comment and another comment may follow those. A hook that answered true without moving would
// keep this loop running forever.
int CParser::SkipBlanks() {
  const int entry = m_nPosition;
  if (AtEnd()) return entry;
  for (;;) {
    while (!AtEnd() && IsBlank(m_strText[m_nPosition])) ++m_nPosition;
    if (!SkipComment()) break;
  }
  return entry;
}

bool CParser::MatchKeyword(QStringView keyword) {
  const int before = SkipBlanks();
  const QStringView part = QStringView(m_strText).mid(m_nPosition, keyword.size());
  bool equal = part.size() == keyword.size();
  for (qsizetype i = 0; equal && i < part.size(); ++i) {
    // The keyword's umlauts are not folded, so a keyword written with ü matches neither ü nor Ü in
    // the text.
    equal = FoldAscii(FoldUmlaut(part[i])) == FoldAscii(keyword[i]);
  }
  if (!equal) {
    m_nPosition = before;
    return false;
  }
  m_nPosition += static_cast<int>(keyword.size());
  return true;
}

// Past the blanks each branch takes at least one code unit, so an empty token means the end of the
// text and loops over tokens terminate. "1a" gives "1" and then "a", because a run of digits stops
// at a letter.
int CParser::ReadToken(QString& token) {
  const int before = SkipBlanks();
  token.clear();
  if (AtEnd()) return before;
  const int start = m_nPosition;
  const int size = static_cast<int>(m_strText.size());
  const QChar first = m_strText[start];
  if (IsLetter(first) || first == u'_') {
    do {
      ++m_nPosition;
    } while (m_nPosition < size &&
             (IsLetter(m_strText[m_nPosition]) || IsDigit(m_strText[m_nPosition]) ||
              m_strText[m_nPosition] == u'_'));
  } else if (IsDigit(first)) {
    do {
      ++m_nPosition;
    } while (m_nPosition < size && IsDigit(m_strText[m_nPosition]));
  } else {
    ++m_nPosition;
    // A character outside the basic plane is one token, not two halves.
    if (first.isHighSurrogate() && m_nPosition < size && m_strText[m_nPosition].isLowSurrogate()) {
      ++m_nPosition;
    }
  }
  token = m_strText.mid(start, m_nPosition - start);
  return before;
}

QString CParser::NextToken() {
  QString token;
  ReadToken(token);
  return token;
}

int CParser::ReadUntil(QString& text, QChar delimiter) {
  text.clear();
  const int start = m_nPosition;
  if (AtEnd()) return start;
  const qsizetype found = m_strText.indexOf(delimiter, start);
  if (found < 0) {
    // Without a delimiter the answer is the text's end instead of the start. ReadLine builds on
    // this call, so it gives an empty string for a last line that has no line feed.
    m_nPosition = static_cast<int>(m_strText.size());
    return m_nPosition;
  }
  text = m_strText.mid(start, found - start);
  m_nPosition = static_cast<int>(found) + 1;
  return start;
}

void CParser::SetFailure(int rule, int code) {
  if (m_nPosition > m_nErrorPosition) {
    m_nErrorPosition = m_nPosition;
    m_nFailingRule = rule;
    m_nErrorCode = code;
  }
}

int CParser::GetErrorLine() const {
  const int last = std::min(m_nErrorPosition, static_cast<int>(m_strText.size()) - 1);
  int line = 1;
  for (int p = 1; p <= last; ++p) {
    if (m_strText[p] == u'\n') ++line;
  }
  return line;
}

int CParser::GetErrorColumn() const {
  // The end of the text is a position too: a failure there (the next token
  // missing) stands one column after the last character, where the caret
  // goes. Positions beyond the end count as the end.
  const int size = static_cast<int>(m_strText.size());
  const int end = std::min(m_nErrorPosition, size);
  int column = 0;
  // The test p < size keeps the step for the end position from reading a character. For "ab\ncd"
  // failing at 5 the column runs 1, 0, 1, 2, 3.
  for (int p = 1; p <= end; ++p) column = (p < size && m_strText[p] == u'\n') ? 0 : column + 1;
  return column;
}

QString CParser::GetErrorText() const {
  return QStringLiteral("Syntaxerror");
}

void CParser::ClearFailure() {
  m_nErrorPosition = -1;
  m_nFailingRule = 0;
  m_nErrorCode = 0;
}

// Unlike ClearFailure this leaves the failure position at 0 rather than -1, so a later failure is
// recorded only beyond position 0.
void CParser::Rewind() {
  m_nPosition = 0;
  m_nFailingRule = 0;
  m_nErrorCode = 0;
  m_nErrorPosition = 0;
}

bool CParser::PeekTokenIs(QStringView word) {
  QString token;
  RestorePosition(ReadToken(token));
  return SameNoCase(token, word);
}

bool CParser::MatchChars(QStringView word) {
  const QStringView part = QStringView(m_strText).mid(m_nPosition, word.size());
  if (part.size() != word.size() || !SameNoCase(part, word)) return false;
  m_nPosition += static_cast<int>(word.size());
  return true;
}

bool CParser::MatchUpper(QStringView word) {
  const QStringView part = QStringView(m_strText).mid(m_nPosition, word.size());
  if (part.size() != word.size()) return false;
  for (qsizetype i = 0; i < part.size(); ++i) {
    if (FoldAscii(part[i]) != word[i]) return false;
  }
  m_nPosition += static_cast<int>(word.size());
  return true;
}

int CParser::ReadWord(QString& text) {
  const int entry = m_nPosition;
  const int size = static_cast<int>(m_strText.size());
  while (m_nPosition < size && IsBlank(m_strText[m_nPosition])) ++m_nPosition;
  const int start = m_nPosition;
  while (m_nPosition < size && !IsBlank(m_strText[m_nPosition])) ++m_nPosition;
  text = m_strText.mid(start, m_nPosition - start);
  return entry;
}

int CParser::ReadChars(int n, QString& text) {
  const int start = m_nPosition;
  const int available = std::max(0, static_cast<int>(m_strText.size()) - start);
  // The upper bound must not fall below 0, which std::clamp requires; available is therefore held
  // at 0 when the position lies beyond the end. A negative n reads nothing.
  const int count = std::clamp(n, 0, std::min(available, 1023));
  text = m_strText.mid(start, count);
  m_nPosition += count;
  return start;
}

int CParser::NextChar(QChar& c) {
  const int before = SkipBlanks();
  c = AtEnd() ? QChar() : m_strText[m_nPosition++];
  return before;
}

int CParser::SkipRun(QChar c) {
  int count = 0;
  while (!AtEnd() && m_strText[m_nPosition] == c) {
    ++m_nPosition;
    ++count;
  }
  return count;
}

bool CParser::SkipToToken(QStringView word) {
  const int start = m_nPosition;
  QString token;
  for (;;) {
    ReadToken(token);
    if (token.isEmpty()) {
      m_nPosition = start;
      return false;
    }
    if (SameNoCase(token, word)) return true;
  }
}

QString CParser::ReadLine(int n) {
  QString line;
  for (int i = 0; i < n; ++i) ReadUntil(line, QLatin1Char('\n'));
  line.remove(QLatin1Char('\r'));
  line.remove(QLatin1Char('\n'));
  return line;
}

void CParser::SkipToken() {
  NextToken();
}

CParserNode::~CParserNode() = default;

void CParserNode::Start() {}

int BeginRule(CParser& parser, CParserNode& node) {
  const int saved = parser.GetPosition();
  parser.SkipBlanks();
  node.SetSourcePosition(saved);
  return saved;
}

// The order matters: SetFailure reads the current position, so the blanks are skipped before it
// and the position is put back after it. Restoring first would record the start of the rule
// instead of the token that did not fit.
std::nullptr_t FailRule(CParser& parser, int saved) {
  parser.SkipBlanks();
  parser.SetFailure(CParser::kRuleFailed, CParser::kSyntaxError);
  parser.SetPosition(saved);
  return nullptr;
}

// The 1 added in the width test is the joining blank: at width 5, "aa" and "bb" make exactly 5 and
// share a line. A token longer than the width stands uncut on its own line, and "a,b" comes out as
// "a , b" because the comma is a token.
QString WrapText(const QString& text, int width, const QString& separator) {
  CParser parser(text);
  QString result;
  QString line;
  for (QString token = parser.NextToken(); !token.isEmpty(); token = parser.NextToken()) {
    if (line.isEmpty()) {
      line = token;
    } else if (line.size() + token.size() + 1 > width) {
      result += line + separator;
      line = token;
    } else {
      line += QLatin1Char(' ') + token;
    }
  }
  return result + line;
}

// The comparison is exact, case included, and the key must be one whole token; a key with a blank
// inside is never found.
QString TokenAfter(const QString& text, const QString& key) {
  CParser parser(text);
  for (QString token = parser.NextToken(); !token.isEmpty(); token = parser.NextToken()) {
    if (token == key) return parser.NextToken();
  }
  return QString();
}

// Tokens of digits carry no sign, so "-12" after the key yields "-" and the answer 0. A number too
// large for int gives 0 as well.
int IntAfterToken(const QString& text, const QString& key) {
  bool ok = false;
  const int value = TokenAfter(text, key).toInt(&ok);
  return ok ? value : 0;
}

bool SameTokens(CParser& first, CParser& second, bool ignoreCase) {
  // Two plain parsers with default blanks compare the texts from their start, so the callers'
  // blank characters and comment hooks play no part.
  if (ignoreCase) {
    CParser upperFirst(UpperGerman(first.GetText()));
    CParser upperSecond(UpperGerman(second.GetText()));
    return SameTokens(upperFirst, upperSecond, false);
  }
  for (;;) {
    // Both sides are read before comparing, so equal empty tokens mean a common end. After a
    // mismatch both parsers stand behind the differing tokens.
    const QString a = first.NextToken();
    const QString b = second.NextToken();
    if (a != b) return false;
    if (a.isEmpty()) return true;
  }
}
