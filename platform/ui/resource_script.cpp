/*
 * Reads resource scripts (dialogs, menus, accelerators, toolbars, strings, symbols) from text and
 * serves the parsed templates to lookups by id or name. A script is cut into lines, Tokenize turns
 * one line at a time into tokens, and Parser walks them into a ResourceScript, stopping with a
 * German message and a line number at an error. The embedded files are loaded at the first access
 * in two passes, DEFINE lines first and full parsing second, so that one file can use the symbols
 * of another. Scripts added at run time are searched before the embedded ones, the newest first.
 * One mutex guards this shared library, and the template pointers handed out point straight into
 * it.
 */
#include "platform/ui/resource_script.h"

#include <QByteArray>
#include <QHash>
#include <QKeySequence>
#include <QMutex>
#include <QMutexLocker>
#include <QStringTokenizer>

#include <array>
#include <bit>
#include <deque>
#include <limits>
#include <memory>

#include "platform/ui/resource_data.h"

namespace ui {

namespace {

// --- Tokens of one line ---------------------------------------------------

enum class Tok { Word, Number, String, Comma, Bar, End };

// One lexical unit. The default type is End, so a default-constructed token doubles as the end
// mark that Tokenize appends to a line.
struct Token {
  Tok type = Tok::End;
  // For a string this is the decoded content, without the outer quotes and with the escapes
  // resolved. It stays empty for numbers, commas and bars.
  QString text;  // word or string contents
  long long number = 0;
  int column = 0;
};

// Wraps text in German quotation marks for the error messages.
QString Quoted(QStringView text) {
  return QStringLiteral("\u201E") + text.toString() + QStringLiteral("\u201C");
}

// Splits a line into tokens; false with a message on a bad string or
// character.
bool Tokenize(QStringView line, std::vector<Token>& tokens, QString& message) {
  // On success the list ends with an End token, which Peek and Take rely on as a stop. On failure
  // that mark is missing, so the tokens must not be read then.
  tokens.clear();
  qsizetype i = 0;
  const qsizetype n = line.size();
  // Each pass either moves i forward or leaves the loop. A new branch has to do the same, or the
  // loop does not end.
  while (i < n) {
    const QChar c = line[i];
    if (c.isSpace()) {
      ++i;
      continue;
    }
    // Only reached between tokens: a // inside a string is consumed by the string branch below and
    // remains text. A single slash falls through to the unexpected-character error.
    if (c == u'/' && i + 1 < n && line[i + 1] == u'/') break;  // comment
    Token token;
    token.column = static_cast<int>(i) + 1;
    if (c == u',') {
      token.type = Tok::Comma;
      ++i;
    } else if (c == u'|') {
      token.type = Tok::Bar;
      ++i;
    } else if (c == u'"') {
      token.type = Tok::String;
      ++i;
      bool closed = false;
      while (i < n) {
        const QChar d = line[i];
        if (d == u'"') {
          // A doubled quote stands for one quote character, so "a""b" gives a"b. This test must
          // come before the closing case, which would otherwise end the string at the first of the
          // two.
          if (i + 1 < n && line[i + 1] == u'"') {
            token.text += u'"';
            i += 2;
            continue;
          }
          ++i;
          closed = true;
          break;
        }
        // A backslash needs a character after it to count as an escape. As the last character of
        // the line it is taken as plain text, and the string then fails as unclosed, because
        // strings cannot run over a line end.
        if (d == u'\\' && i + 1 < n) {
          const QChar e = line[i + 1];
          if (e == u'n')
            token.text += u'\n';
          else if (e == u't')
            token.text += u'\t';
          else if (e == u'\\')
            token.text += u'\\';
          else if (e == u'"')
            token.text += u'"';
          else {
            message = QStringLiteral("unbekanntes Escape-Zeichen ") + Quoted(line.mid(i, 2));
            return false;
          }
          i += 2;
          continue;
        }
        token.text += d;
        ++i;
      }
      if (!closed) {
        message = QStringLiteral("Zeichenkette ohne schließendes Anführungszeichen");
        return false;
      }
    } else if (c.isDigit() || ((c == u'-' || c == u'+') && i + 1 < n && line[i + 1].isDigit())) {
      // A sign starts a number only when a digit follows directly, so -5 is one token while "- 5"
      // fails at the minus.
      token.type = Tok::Number;
      const qsizetype start = i;
      // Steps over the sign or first digit. The loop after it also takes letters and underscores,
      // which lets 0x1F through as one number (31) and makes 12ab one invalid number instead of
      // the number 12 followed by the word ab.
      ++i;
      while (i < n && (line[i].isLetterOrNumber() || line[i] == u'_')) ++i;
      const QString digits = line.mid(start, i - start).toString();
      bool ok = false;
      token.number = digits.toLongLong(&ok, 0);
      // toLongLong with base 0 reads a leading 0 as octal; ids are decimal.
      if (ok && digits.size() > 1 && digits[0] == u'0' && digits[1] != u'x' && digits[1] != u'X')
        token.number = digits.toLongLong(&ok, 10);
      // Also catches values that do not fit into long long, since the conversion reports overflow
      // as a failure.
      if (!ok) {
        message = QStringLiteral("ungültige Zahl ") + Quoted(digits);
        return false;
      }
    } else if (c.isLetter() || c == u'_') {
      token.type = Tok::Word;
      const qsizetype start = i;
      while (i < n && (line[i].isLetterOrNumber() || line[i] == u'_')) ++i;
      token.text = line.mid(start, i - start).toString();
    } else {
      message = QStringLiteral("unerwartetes Zeichen ") + Quoted(QString(c));
      return false;
    }
    tokens.push_back(std::move(token));
  }
  // The end mark. A blank or comment line yields just this one token, which is how NextLine
  // recognizes it.
  tokens.push_back(Token{});
  return true;
}

// --- Styles ----------------------------------------------------------------

using K = ControlKind;
// Maps a control kind to one bit of a mask, so that a style can list the kinds it fits in a single
// number.
constexpr unsigned Bit(K kind) {
  return 1u << static_cast<unsigned>(kind);
}
// Covers the kinds with enumerator values 0 to 15. A kind numbered 16 or higher would not be
// matched by it and would need a wider mask.
constexpr unsigned kAll = 0xFFFFu;
constexpr unsigned kButtons =
    Bit(K::PushButton) | Bit(K::DefPushButton) | Bit(K::CheckBox) | Bit(K::RadioButton);
// The kinds that accept the alignment styles LEFT, RIGHT and CENTER.
constexpr unsigned kTextual = Bit(K::Static) | Bit(K::Edit) | kButtons | Bit(K::GroupBox);
constexpr unsigned kLists = Bit(K::ListControl) | Bit(K::TreeControl);

// One row of the style table: the word used in scripts, the flag it sets and the kinds that accept
// it.
struct StyleName {
  const char* name;
  std::uint64_t bit;
  unsigned kinds;  // the kinds it applies to (Custom takes every style)
};

// The array size has to match the number of rows. One row too many does not compile, while a size
// that is too large leaves an entry with a null name and no bits at the end.
constexpr std::array<StyleName, 61> kStyles = {{
    {"TABSTOP", style::TABSTOP, kAll},
    {"NOTABSTOP", style::NOTABSTOP, kAll},
    {"GROUP", style::GROUP, kAll},
    {"DISABLED", style::DISABLED, kAll},
    {"HIDDEN", style::HIDDEN, kAll},
    {"BORDER", style::BORDER, kAll},
    {"VSCROLL", style::VSCROLL, Bit(K::Edit) | Bit(K::ComboBox) | Bit(K::ListBox) | kLists},
    {"HSCROLL", style::HSCROLL, Bit(K::Edit) | Bit(K::ListBox) | kLists},
    {"LEFT", style::LEFT, kTextual},
    {"RIGHT", style::RIGHT, kTextual},
    {"CENTER", style::CENTER, kTextual},
    {"SUNKEN", style::SUNKEN, Bit(K::Static)},
    {"NOPREFIX", style::NOPREFIX, Bit(K::Static)},
    {"NOTIFY", style::NOTIFY, Bit(K::Static) | kButtons | Bit(K::ListBox)},
    {"AUTOHSCROLL", style::AUTOHSCROLL, Bit(K::Edit) | Bit(K::ComboBox)},
    {"AUTOVSCROLL", style::AUTOVSCROLL, Bit(K::Edit)},
    {"MULTILINE", style::MULTILINE, Bit(K::Edit) | kButtons},
    {"WANTRETURN", style::WANTRETURN, Bit(K::Edit)},
    {"READONLY", style::READONLY, Bit(K::Edit)},
    {"PASSWORD", style::PASSWORD, Bit(K::Edit)},
    {"NUMBER", style::NUMBER, Bit(K::Edit)},
    {"UPPERCASE", style::UPPERCASE, Bit(K::Edit) | Bit(K::ComboBox)},
    {"LOWERCASE", style::LOWERCASE, Bit(K::Edit) | Bit(K::ComboBox)},
    {"TRISTATE", style::TRISTATE, Bit(K::CheckBox)},
    {"PUSHLIKE", style::PUSHLIKE, Bit(K::CheckBox) | Bit(K::RadioButton)},
    {"FLAT", style::FLAT, kButtons},
    {"OWNERDRAW", style::OWNERDRAW,
     kButtons | Bit(K::ComboBox) | Bit(K::ListBox) | Bit(K::ListControl)},
    {"DROPDOWN", style::DROPDOWN, Bit(K::ComboBox)},
    {"DROPDOWNLIST", style::DROPDOWNLIST, Bit(K::ComboBox)},
    {"SIMPLE", style::SIMPLE, Bit(K::ComboBox)},
    {"SORT", style::SORT, Bit(K::ComboBox) | Bit(K::ListBox)},
    {"MULTIPLESEL", style::MULTIPLESEL, Bit(K::ListBox)},
    {"EXTENDEDSEL", style::EXTENDEDSEL, Bit(K::ListBox)},
    {"REPORT", style::REPORT, Bit(K::ListControl)},
    {"ICON", style::ICON, Bit(K::ListControl) | Bit(K::Static)},
    {"SMALLICON", style::SMALLICON, Bit(K::ListControl)},
    {"LIST", style::LIST, Bit(K::ListControl)},
    {"SINGLESEL", style::SINGLESEL, Bit(K::ListControl)},
    {"SHOWSELALWAYS", style::SHOWSELALWAYS, kLists},
    {"NOSORTHEADER", style::NOSORTHEADER, Bit(K::ListControl)},
    {"NOCOLUMNHEADER", style::NOCOLUMNHEADER, Bit(K::ListControl)},
    {"EDITLABELS", style::EDITLABELS, kLists},
    {"CHECKBOXES", style::CHECKBOXES, kLists},
    {"FULLROWSELECT", style::FULLROWSELECT, kLists},
    {"HASBUTTONS", style::HASBUTTONS, Bit(K::TreeControl)},
    {"HASLINES", style::HASLINES, Bit(K::TreeControl)},
    {"LINESATROOT", style::LINESATROOT, Bit(K::TreeControl)},
    {"SHORTDATE", style::SHORTDATE, Bit(K::DatePicker)},
    {"LONGDATE", style::LONGDATE, Bit(K::DatePicker)},
    {"TIMEFORMAT", style::TIMEFORMAT, Bit(K::DatePicker)},
    {"SHOWNONE", style::SHOWNONE, Bit(K::DatePicker)},
    {"UPDOWN", style::UPDOWN, Bit(K::DatePicker)},
    {"ALIGNRIGHT", style::ALIGNRIGHT, Bit(K::Spin)},
    {"ALIGNLEFT", style::ALIGNLEFT, Bit(K::Spin)},
    {"AUTOBUDDY", style::AUTOBUDDY, Bit(K::Spin)},
    {"SETBUDDYINT", style::SETBUDDYINT, Bit(K::Spin)},
    {"ARROWKEYS", style::ARROWKEYS, Bit(K::Spin)},
    {"HORZ", style::HORZ, Bit(K::Spin)},
    {"SMOOTH", style::SMOOTH, Bit(K::Progress)},
    {"VERTICAL", style::VERTICAL, Bit(K::Progress)},
    {"NOINTEGRALHEIGHT", style::NOINTEGRALHEIGHT, Bit(K::ListBox) | Bit(K::ComboBox)},
}};

// Linear search with a case-sensitive comparison; null for an unknown word, which
// ParseControlStyles turns into an error.
const StyleName* FindStyle(QStringView name) {
  for (const StyleName& s : kStyles)
    if (name == QLatin1String(s.name)) return &s;
  return nullptr;
}

// Symbols that scripts can use without a DEFINE. ParseDefine refuses these names, even with the
// same value, so a script cannot change their meaning. The table is built at the first call and
// shared afterwards.
const SymbolTable& BuiltInSymbols() {
  static const SymbolTable table = {
      {QStringLiteral("IDOK"), IDOK},         {QStringLiteral("IDCANCEL"), IDCANCEL},
      {QStringLiteral("IDABORT"), IDABORT},   {QStringLiteral("IDRETRY"), IDRETRY},
      {QStringLiteral("IDIGNORE"), IDIGNORE}, {QStringLiteral("IDYES"), IDYES},
      {QStringLiteral("IDNO"), IDNO},         {QStringLiteral("IDC_STATIC"), IDC_STATIC},
  };
  return table;
}

// --- The parser ------------------------------------------------------------

class Parser {
 public:
  // The lines are views into text and known is kept by reference, so both must outlive the parser.
  // Empty lines are kept as entries, because the line numbers in messages are derived from the
  // index in this list.
  Parser(QStringView text, const QString& source, const SymbolTable& known, bool definesOnly)
      : m_source(source), m_known(known), m_bDefinesOnly(definesOnly) {
    for (QStringView line : QStringTokenizer(text, u'\n')) {
      // Accepts files with CRLF line ends; the split at the line feed leaves the carriage return
      // at the end of the line.
      if (line.endsWith(u'\r')) line.chop(1);
      m_lines.push_back(line);
    }
  }

  // Parses statement by statement until the lines run out or one fails. Success is decided by the
  // message alone, because NextLine returns false both at the end of the text and on a bad line.
  // On failure out may already hold part of the script, so callers pass a temporary.
  bool Run(ResourceScript& out, ScriptError& error) {
    m_pOut = &out;
    while (NextLine()) {
      if (!ParseTopLevel()) break;
    }
    if (!m_message.isEmpty()) {
      error.source = m_source;
      error.line = m_nLine;
      error.message = m_message;
      return false;
    }
    return true;
  }

 private:
  // Moves to the next line that has tokens; false at the end (or on a bad
  // line, with the message set).
  bool NextLine() {
    // m_nextIndex counts from 0 and line numbers from 1, hence the increment.
    while (m_nextIndex < m_lines.size()) {
      const int number = static_cast<int>(m_nextIndex) + 1;
      const QStringView line = m_lines[m_nextIndex++];
      if (!Tokenize(line, m_tokens, m_message)) {
        // The bad line becomes the current line at once, so that the error names it and not the
        // last statement that was read.
        m_nLine = number;
        return false;
      }
      // Rewinds to the first token. Token references obtained from Peek or Take before this call
      // are no longer valid, since Tokenize refills the same vector.
      m_pos = 0;
      // Blank lines and comments leave the line of the last statement, so
      // that a missing END is reported where the script stops.
      if (m_tokens.size() > 1) {
        m_nLine = number;
        return true;
      }
    }
    return false;
  }

  const Token& Peek() const { return m_tokens[m_pos]; }
  // Returns the current token and moves on, but stays put on the End token. Reading past the end
  // of a line therefore yields End again and never leaves the vector.
  const Token& Take() { return m_tokens[m_pos < m_tokens.size() - 1 ? m_pos++ : m_pos]; }
  bool AtEnd() const { return Peek().type == Tok::End; }
  bool PeekWord(const char* word) const {
    return Peek().type == Tok::Word && Peek().text == QLatin1String(word);
  }

  // Keeps the first message, so a follow-up error from an outer method does not hide the cause. It
  // returns false so that callers can write return Fail(...).
  bool Fail(const QString& message) {
    if (m_message.isEmpty()) m_message = message;
    return false;
  }

  // Names a token for the "erwartet statt" messages. A number is printed from its value, so 0x10
  // appears as 16.
  QString Describe(const Token& token) const {
    switch (token.type) {
      case Tok::Word:
        return Quoted(token.text);
      case Tok::Number:
        return Quoted(QString::number(token.number));
      case Tok::String:
        return QStringLiteral("Zeichenkette ") + Quoted(token.text);
      case Tok::Comma:
        return Quoted(u",");
      case Tok::Bar:
        return Quoted(u"|");
      case Tok::End:
        return QStringLiteral("Zeilenende");
    }
    return {};
  }

  bool ExpectComma() {
    if (Peek().type == Tok::Comma) {
      Take();
      return true;
    }
    return Fail(QStringLiteral("Komma erwartet statt ") + Describe(Peek()));
  }

  // Statements call this after their last part, so leftover tokens are an error and not silently
  // ignored.
  bool ExpectLineEnd() {
    if (AtEnd()) return true;
    return Fail(QStringLiteral("unerwartet: ") + Describe(Peek()));
  }

  // A number or a symbol.
  bool Value(long long& value, const char* what) {
    // Peeks first and takes the token only when it has a usable type, so the error can still
    // describe what was found in its place.
    const Token& token = Peek();
    if (token.type == Tok::Number) {
      value = Take().number;
      return true;
    }
    if (token.type == Tok::Word) {
      // Copies the name, because it is needed for the message after the token has been taken.
      const QString name = Take().text;
      if (auto found = Lookup(name)) {
        value = *found;
        return true;
      }
      return Fail(QStringLiteral("unbekannter Bezeichner ") + Quoted(name));
    }
    return Fail(QString::fromUtf8(what) + QStringLiteral(" erwartet statt ") + Describe(token));
  }

  // Reads a value within min and max, both inclusive. The test is made on the long long before the
  // cast, so 65536 for an id with the limit 65535 is refused and not cut down to a smaller number.
  bool IntValue(int& value, const char* what, long long min = std::numeric_limits<int>::min(),
                long long max = std::numeric_limits<int>::max()) {
    long long v = 0;
    if (!Value(v, what)) return false;
    if (v < min || v > max)
      return Fail(QString::fromUtf8(what) + QStringLiteral(" außerhalb des Bereichs: ") +
                  QString::number(v));
    value = static_cast<int>(v);
    return true;
  }

  bool StringValue(QString& value, const char* what) {
    if (Peek().type == Tok::String) {
      value = Take().text;
      return true;
    }
    return Fail(QString::fromUtf8(what) + QStringLiteral(" erwartet statt ") + Describe(Peek()));
  }

  // Looks first at the DEFINEs of this script read so far, then at the symbols passed in, then at
  // the built-in ones. A symbol defined further down in the same script is thus found only if it
  // is in the table passed in, as it is after the first pass over the embedded files.
  std::optional<long long> Lookup(const QString& name) const {
    if (auto it = m_pOut->symbols.find(name); it != m_pOut->symbols.end()) return it->second;
    if (auto it = m_known.find(name); it != m_known.end()) return it->second;
    if (auto it = BuiltInSymbols().find(name); it != BuiltInSymbols().end()) return it->second;
    return std::nullopt;
  }

  // The optional name after a resource's id: a word or a string.
  QString OptionalName() {
    if (Peek().type == Tok::String || Peek().type == Tok::Word) return Take().text;
    return {};
  }

  // Skips a block (BEGIN ... END with nesting) in the defines-only pass.
  bool SkipBlock() {
    // Only the first word of a line counts, so BEGIN and END must stand at the start of their
    // lines. For a menu with one popup the depth runs 1, 2, 1, 0, and the last END finishes the
    // block. The contents are tokenized but not interpreted, so symbols that are still unknown do
    // no harm here, while a bad string already fails.
    int depth = 0;
    while (NextLine()) {
      if (PeekWord("BEGIN")) ++depth;
      if (PeekWord("END") && --depth == 0) return true;
      if (depth == 0 && !PeekWord("BEGIN")) continue;  // header lines
    }
    // NextLine also returns false on a bad line; its message is then kept, and a missing END is
    // reported only when the text really ran out.
    return m_message.isEmpty() ? Fail(QStringLiteral("END fehlt")) : false;
  }

  bool ExpectBegin(const char* what) {
    // BEGIN must be the next line that has tokens, with nothing after it. Dialogs do not use this
    // method, since they have header lines before BEGIN.
    if (!NextLine()) {
      return m_message.isEmpty()
                 ? Fail(QStringLiteral("BEGIN fehlt nach ") + QString::fromUtf8(what))
                 : false;
    }
    if (!PeekWord("BEGIN")) return Fail(QStringLiteral("BEGIN erwartet statt ") + Describe(Peek()));
    Take();
    return ExpectLineEnd();
  }

  // Next line of a block; false at END (consumed) or at the end of the
  // file (an error).
  bool BlockLine(bool& ended) {
    // Three outcomes for the caller: true with ended clear is a line to parse, true with ended set
    // is the end of the block, and false means an error whose message is already set.
    ended = false;
    if (!NextLine()) {
      if (m_message.isEmpty()) Fail(QStringLiteral("END fehlt"));
      return false;
    }
    if (PeekWord("END")) {
      Take();
      ended = true;
      return ExpectLineEnd();
    }
    return true;
  }

  bool ParseTopLevel() {
    if (Peek().type != Tok::Word)
      return Fail(QStringLiteral("Anweisung erwartet statt ") + Describe(Peek()));
    // Each statement starts with a keyword in capitals. It is taken here, so the Parse methods
    // begin at the token after it.
    const QString word = Take().text;
    if (word == u"DEFINE") return ParseDefine();
    // In this pass the known block statements are skipped, and only DEFINE has an effect. An
    // unknown statement fails here too, because there is no telling whether a block belongs to it.
    if (m_bDefinesOnly) {
      if (word == u"DIALOG" || word == u"MENU" || word == u"ACCELERATORS" || word == u"TOOLBAR" ||
          word == u"STRINGTABLE")
        return SkipBlock();
      return Fail(QStringLiteral("unbekannte Anweisung ") + Quoted(word));
    }
    if (word == u"DIALOG") return ParseDialog();
    if (word == u"MENU") return ParseMenu();
    if (word == u"ACCELERATORS") return ParseAccelerators();
    if (word == u"TOOLBAR") return ParseToolbar();
    if (word == u"STRINGTABLE") return ParseStringTable();
    return Fail(QStringLiteral("unbekannte Anweisung ") + Quoted(word));
  }

  bool ParseDefine() {
    if (Peek().type != Tok::Word)
      return Fail(QStringLiteral("Name erwartet statt ") + Describe(Peek()));
    const QString name = Take().text;
    if (BuiltInSymbols().count(name) != 0)
      return Fail(QStringLiteral("vordefinierter Bezeichner ") + Quoted(name));
    long long value = 0;
    // The value may itself be a symbol: after DEFINE A 5, the line DEFINE B A gives B the value 5.
    // The long long range applies here; narrower limits are checked where the symbol is used.
    if (!Value(value, "Wert")) return false;
    if (!ExpectLineEnd()) return false;
    // Defining a name again with the same value is allowed, and the two-pass loading depends on
    // it: in the second pass the table passed in already holds this very definition. Only a
    // different value is a conflict.
    const auto own = m_pOut->symbols.find(name);
    const auto other = m_known.find(name);
    if ((own != m_pOut->symbols.end() && own->second != value) ||
        (other != m_known.end() && other->second != value))
      return Fail(Quoted(name) + QStringLiteral(" ist schon mit einem anderen Wert definiert"));
    m_pOut->symbols[name] = value;
    return true;
  }

  bool ParseDialog() {
    DialogTemplate dialog;
    dialog.source = m_source;
    // Taken before further lines are read, so it is the line of the DIALOG statement itself.
    dialog.line = m_nLine;
    if (!IntValue(dialog.id, "Dialognummer", 1, 65535)) return false;
    dialog.name = OptionalName();
    if (!ExpectLineEnd()) return false;
    // Covers this script only. LoadEmbedded compares dialogs across the embedded files, and an
    // added script may reuse an id on purpose of replacing, since it is searched first.
    for (const DialogTemplate& other : m_pOut->dialogs)
      if (other.id == dialog.id)
        return Fail(QStringLiteral("Dialog ") + QString::number(dialog.id) +
                    QStringLiteral(" ist doppelt"));
    // The header lines may come in any order, and a repeated one overwrites the earlier. SIZE is
    // the one that must be present.
    bool haveSize = false;
    // Header lines until BEGIN.
    while (true) {
      if (!NextLine())
        return m_message.isEmpty() ? Fail(QStringLiteral("BEGIN fehlt nach DIALOG")) : false;
      if (Peek().type != Tok::Word)
        return Fail(QStringLiteral("Anweisung erwartet statt ") + Describe(Peek()));
      const QString word = Take().text;
      if (word == u"BEGIN") {
        if (!ExpectLineEnd()) return false;
        break;
      }
      if (word == u"SIZE") {
        if (!IntValue(dialog.cx, "Breite", 1, 32767) || !ExpectComma() ||
            !IntValue(dialog.cy, "Höhe", 1, 32767) || !ExpectLineEnd())
          return false;
        haveSize = true;
      } else if (word == u"CAPTION") {
        if (!StringValue(dialog.caption, "Titel") || !ExpectLineEnd()) return false;
      } else if (word == u"FONT") {
        if (!IntValue(dialog.fontSize, "Schriftgröße", 1, 72) || !ExpectComma() ||
            !StringValue(dialog.fontName, "Schriftname") || !ExpectLineEnd())
          return false;
      } else if (word == u"STYLE") {
        if (!ParseDialogStyle(dialog)) return false;
      } else {
        return Fail(QStringLiteral("unbekannte Dialogangabe ") + Quoted(word));
      }
    }
    // Checked before the controls are read, because ParseControl tests their positions against the
    // dialog's width and height.
    if (!haveSize) return Fail(QStringLiteral("Dialog ohne SIZE"));
    bool ended = false;
    while (BlockLine(ended)) {
      if (ended) break;
      if (!ParseControl(dialog)) return false;
    }
    if (!ended) return false;
    // Stored only once the block has been read, so a dialog that fails in the middle does not get
    // into the result.
    m_pOut->dialogs.push_back(std::move(dialog));
    return true;
  }

  bool ParseDialogStyle(DialogTemplate& dialog) {
    // Dialog styles: CHILD (a page inside a window) or POPUP (the default).
    while (true) {
      if (Peek().type != Tok::Word)
        return Fail(QStringLiteral("Stil erwartet statt ") + Describe(Peek()));
      const QString word = Take().text;
      // Words can be joined with a bar, and the last one decides: CHILD | POPUP ends as a popup.
      if (word == u"CHILD")
        dialog.child = true;
      else if (word == u"POPUP")
        dialog.child = false;
      else
        return Fail(QStringLiteral("unbekannter Dialogstil ") + Quoted(word));
      if (Peek().type != Tok::Bar) break;
      Take();
    }
    return ExpectLineEnd();
  }

  bool ParseControl(DialogTemplate& dialog) {
    if (Peek().type != Tok::Word)
      return Fail(QStringLiteral("Steuerelement erwartet statt ") + Describe(Peek()));
    const QString keyword = Take().text;
    ControlTemplate control;
    // Kept for each control, since a dialog spans many lines.
    control.line = m_nLine;
    std::uint64_t alignment = 0;
    // RTEXT and CTEXT are not kinds of their own but Static controls with an alignment preset. The
    // other keywords are resolved by ControlKindFromKeyword.
    if (keyword == u"RTEXT") {
      control.kind = ControlKind::Static;
      alignment = style::RIGHT;
    } else if (keyword == u"CTEXT") {
      control.kind = ControlKind::Static;
      alignment = style::CENTER;
    } else if (!ControlKindFromKeyword(keyword, control.kind)) {
      return Fail(QStringLiteral("unbekannte Steuerelementart ") + Quoted(keyword));
    }
    // The fixed part in its order: number, text, x, y, width, height. The text has to be given
    // even when it is empty. The || chain stops at the first part that fails, so the message
    // refers to that one.
    if (!IntValue(control.id, "Steuerelementnummer", -1, 65535) || !ExpectComma() ||
        !StringValue(control.text, "Text") || !ExpectComma() ||
        !IntValue(control.x, "x", -32768, 32767) || !ExpectComma() ||
        !IntValue(control.y, "y", -32768, 32767) || !ExpectComma() ||
        !IntValue(control.cx, "Breite", 0, 32767) || !ExpectComma() ||
        !IntValue(control.cy, "Höhe", 0, 32767))
      return false;
    // The preset from RTEXT or CTEXT goes in first and the written styles are added to it, so
    // RTEXT with CENTER runs into the alignment check below.
    control.styles = alignment;
    bool haveClass = false;
    // After the fixed part come CLASS and style lists, separated by commas and in any order.
    // Styles within a list are joined by bars, and several lists add up.
    while (Peek().type == Tok::Comma) {
      Take();
      if (PeekWord("CLASS")) {
        Take();
        if (!StringValue(control.className, "Klassenname")) return false;
        if (control.className.isEmpty()) return Fail(QStringLiteral("leerer Klassenname"));
        haveClass = true;
        continue;
      }
      if (!ParseControlStyles(control)) return false;
    }
    if (!ExpectLineEnd()) return false;
    // CLASS and CUSTOM need each other. This can be tested only after the whole line has been
    // read, since CLASS may stand behind the styles.
    if (control.kind == ControlKind::Custom && !haveClass)
      return Fail(QStringLiteral("CUSTOM ohne CLASS"));
    if (control.kind != ControlKind::Custom && haveClass)
      return Fail(QStringLiteral("CLASS nur bei CUSTOM"));
    // True when more than one bit of the group is set, that is, when styles that rule each other
    // out were combined. None at all is accepted.
    const auto exclusive = [&](std::uint64_t bits) {
      return std::popcount(control.styles & bits) > 1;
    };
    if (exclusive(style::LEFT | style::RIGHT | style::CENTER))
      return Fail(QStringLiteral("widersprüchliche Ausrichtung"));
    if (exclusive(style::DROPDOWN | style::DROPDOWNLIST | style::SIMPLE))
      return Fail(QStringLiteral("widersprüchliche Kombinationsfeldart"));
    if (exclusive(style::TABSTOP | style::NOTABSTOP))
      return Fail(QStringLiteral("TABSTOP und NOTABSTOP zugleich"));
    // IDC_STATIC may be shared by several controls of a dialog; any other number must be unique,
    // so that a search by number has one answer.
    if (control.id != IDC_STATIC && dialog.FindControl(control.id) != nullptr)
      return Fail(QStringLiteral("Steuerelementnummer ") + QString::number(control.id) +
                  QStringLiteral(" ist doppelt"));
    // A combo box's height includes its drop-down list, which may reach
    // beyond the dialog; every other control must lie inside it.
    const bool fitsX = control.x >= 0 && control.x + control.cx <= dialog.cx;
    // The far edge may touch the border: in a dialog 200 wide, a control at x 150 with width 50
    // fits (200 <= 200), with width 51 it does not. The ranges read above keep the sum far from an
    // int overflow.
    const bool fitsY = control.y >= 0 && (control.kind == ControlKind::ComboBox ||
                                          control.y + control.cy <= dialog.cy);
    if (!fitsX || !fitsY)
      return Fail(QStringLiteral("Steuerelement ") + QString::number(control.id) +
                  QStringLiteral(" liegt außerhalb des Dialogs (") + QString::number(dialog.cx) +
                  QStringLiteral(" x ") + QString::number(dialog.cy) + QStringLiteral(")"));
    dialog.controls.push_back(std::move(control));
    return true;
  }

  bool ParseControlStyles(ControlTemplate& control) {
    while (true) {
      if (Peek().type != Tok::Word)
        return Fail(QStringLiteral("Stil erwartet statt ") + Describe(Peek()));
      const QString name = Take().text;
      // The word must be known and must fit the kind of the control; Custom skips the second test.
      // The bits are combined by OR, so naming a style twice changes nothing.
      const StyleName* s = FindStyle(name);
      if (s == nullptr) return Fail(QStringLiteral("unbekannter Stil ") + Quoted(name));
      if (control.kind != ControlKind::Custom && (s->kinds & Bit(control.kind)) == 0)
        return Fail(QStringLiteral("Stil ") + Quoted(name) + QStringLiteral(" passt nicht zu ") +
                    ControlKindKeyword(control.kind));
      control.styles |= s->bit;
      if (Peek().type != Tok::Bar) return true;
      Take();
    }
  }

  bool ParseMenu() {
    MenuTemplate menu;
    menu.source = m_source;
    menu.line = m_nLine;
    if (!IntValue(menu.id, "Menünummer", 1, 65535)) return false;
    menu.name = OptionalName();
    if (!ExpectLineEnd()) return false;
    for (const MenuTemplate& other : m_pOut->menus)
      if (other.id == menu.id)
        return Fail(QStringLiteral("Menü ") + QString::number(menu.id) +
                    QStringLiteral(" ist doppelt"));
    // The items of the menu itself are level 1; each POPUP inside goes one level deeper.
    if (!ExpectBegin("MENU") || !ParseMenuItems(menu.items, 1)) return false;
    m_pOut->menus.push_back(std::move(menu));
    return true;
  }

  // Reads one block up to its END and calls itself for each POPUP, so the nesting of the script
  // becomes the nesting of the item lists. A level gets its own END here and returns to the block
  // around it.
  bool ParseMenuItems(std::vector<MenuItemTemplate>& items, int depth) {
    // Limits the recursion, so that a deeply nested script ends in a message and does not use up
    // the stack. Level 16 is still accepted.
    if (depth > 16) return Fail(QStringLiteral("Menü zu tief verschachtelt"));
    bool ended = false;
    while (BlockLine(ended)) {
      if (ended) return true;
      if (Peek().type != Tok::Word)
        return Fail(QStringLiteral("MENUITEM oder POPUP erwartet statt ") + Describe(Peek()));
      const QString word = Take().text;
      MenuItemTemplate item;
      if (word == u"POPUP") {
        item.kind = MenuItemTemplate::Kind::Popup;
        if (!StringValue(item.text, "Menütext")) return false;
        // The flags stand on the POPUP line itself, and ParseItemFlags also requires the end of
        // that line. Only then can ExpectBegin go on to the next one.
        if (!ParseItemFlags(item) || !ExpectBegin("POPUP") ||
            !ParseMenuItems(item.items, depth + 1))
          return false;
      } else if (word == u"MENUITEM") {
        if (PeekWord("SEPARATOR")) {
          Take();
          item.kind = MenuItemTemplate::Kind::Separator;
          if (!ExpectLineEnd()) return false;
        } else {
          // Read as an int because IntValue works on one. The lower limit of 1 makes the
          // conversion to unsigned harmless and keeps 0 from being a command number.
          int id = 0;
          if (!StringValue(item.text, "Menütext") || !ExpectComma() ||
              !IntValue(id, "Befehlsnummer", 1, 65535) || !ParseItemFlags(item))
            return false;
          item.id = static_cast<unsigned>(id);
        }
      } else {
        return Fail(QStringLiteral("MENUITEM oder POPUP erwartet statt ") + Quoted(word));
      }
      items.push_back(std::move(item));
    }
    return false;
  }

  // Reads the optional flags after a comma, joined by bars, and then checks the end of the line.
  // Callers therefore do not call ExpectLineEnd again.
  bool ParseItemFlags(MenuItemTemplate& item) {
    if (Peek().type == Tok::Comma) {
      Take();
      while (true) {
        if (PeekWord("GRAYED"))
          item.grayed = true;
        else if (PeekWord("CHECKED"))
          item.checked = true;
        else
          return Fail(QStringLiteral("GRAYED oder CHECKED erwartet statt ") + Describe(Peek()));
        Take();
        if (Peek().type != Tok::Bar) break;
        Take();
      }
    }
    return ExpectLineEnd();
  }

  bool ParseAccelerators() {
    AcceleratorTable table;
    table.source = m_source;
    table.line = m_nLine;
    if (!IntValue(table.id, "Tabellennummer", 1, 65535)) return false;
    table.name = OptionalName();
    if (!ExpectLineEnd() || !ExpectBegin("ACCELERATORS")) return false;
    bool ended = false;
    while (BlockLine(ended)) {
      if (ended) break;
      QString keyText;
      int id = 0;
      if (!StringValue(keyText, "Taste") || !ExpectComma() ||
          !IntValue(id, "Befehlsnummer", 1, 65535))
        return false;
      // Collects the modifiers in the notation of QKeySequence. "S" with CONTROL and SHIFT becomes
      // Ctrl+Shift+S. Without any flag the text is taken as it stands, so "Ctrl+S" works directly.
      QStringList modifiers;
      bool virtKey = false;
      while (Peek().type == Tok::Comma) {
        Take();
        if (Peek().type != Tok::Word)
          return Fail(QStringLiteral("VIRTKEY, CONTROL, SHIFT oder ALT erwartet statt ") +
                      Describe(Peek()));
        const QString flag = Take().text;
        if (flag == u"VIRTKEY")
          virtKey = true;
        else if (flag == u"CONTROL")
          modifiers << QStringLiteral("Ctrl");
        else if (flag == u"SHIFT")
          modifiers << QStringLiteral("Shift");
        else if (flag == u"ALT")
          modifiers << QStringLiteral("Alt");
        else
          return Fail(QStringLiteral("unbekannte Tastenangabe ") + Quoted(flag));
      }
      if (!ExpectLineEnd()) return false;
      if (!modifiers.isEmpty() || virtKey) {
        // Once flags are used, the text must be the bare key: "Ctrl+S" with SHIFT is refused. A
        // lone "+" passes, because there the plus is the key itself.
        if (keyText.contains(u'+') && keyText.size() > 1)
          return Fail(QStringLiteral("Taste mit Umschalttasten doppelt angegeben: ") +
                      Quoted(keyText));
        modifiers << keyText;
        keyText = modifiers.join(u'+');
      }
      // Portable text is independent of the language of the system, so key names in scripts mean
      // the same everywhere.
      const QKeySequence key = QKeySequence::fromString(keyText, QKeySequence::PortableText);
      // Exactly one key combination is allowed. A sequence such as "Ctrl+K, Ctrl+C" has a count of
      // 2 and is refused.
      if (key.isEmpty() || key.count() != 1 || key[0].key() == Qt::Key_unknown)
        return Fail(QStringLiteral("unbekannte Taste ") + Quoted(keyText));
      // Compares the parsed keys and not their spelling, so CONTROL, SHIFT and SHIFT, CONTROL
      // count as the same key.
      for (const AcceleratorEntry& entry : table.entries)
        if (entry.key == key)
          return Fail(QStringLiteral("Taste ") + Quoted(keyText) + QStringLiteral(" ist doppelt"));
      table.entries.push_back({key, static_cast<unsigned>(id)});
    }
    if (!ended) return false;
    m_pOut->accelerators.push_back(std::move(table));
    return true;
  }

  bool ParseToolbar() {
    ToolbarTemplate toolbar;
    toolbar.source = m_source;
    toolbar.line = m_nLine;
    // The button size is required, the name of the picture after it is optional.
    if (!IntValue(toolbar.id, "Leistennummer", 1, 65535) || !ExpectComma() ||
        !IntValue(toolbar.buttonWidth, "Bildbreite", 1, 256) || !ExpectComma() ||
        !IntValue(toolbar.buttonHeight, "Bildhöhe", 1, 256))
      return false;
    if (Peek().type == Tok::Comma) {
      Take();
      if (!StringValue(toolbar.bitmap, "Bildname")) return false;
    }
    if (!ExpectLineEnd() || !ExpectBegin("TOOLBAR")) return false;
    bool ended = false;
    while (BlockLine(ended)) {
      if (ended) break;
      // A separator is stored as a button with its default values, so it keeps its place in the
      // row between the real buttons.
      ToolbarButtonTemplate button;
      if (PeekWord("SEPARATOR")) {
        Take();
        if (!ExpectLineEnd()) return false;
      } else if (PeekWord("BUTTON")) {
        Take();
        int id = 0;
        if (!IntValue(id, "Befehlsnummer", 1, 65535)) return false;
        button.id = static_cast<unsigned>(id);
        // Text and IMAGE are both optional and may come in either order; when one is repeated, the
        // last counts.
        while (Peek().type == Tok::Comma) {
          Take();
          if (Peek().type == Tok::String) {
            button.text = Take().text;
          } else if (PeekWord("IMAGE")) {
            Take();
            if (!IntValue(button.image, "Bildnummer", 0, 4095)) return false;
          } else {
            return Fail(QStringLiteral("Text oder IMAGE erwartet statt ") + Describe(Peek()));
          }
        }
        if (!ExpectLineEnd()) return false;
      } else {
        return Fail(QStringLiteral("BUTTON oder SEPARATOR erwartet statt ") + Describe(Peek()));
      }
      toolbar.buttons.push_back(std::move(button));
    }
    if (!ended) return false;
    m_pOut->toolbars.push_back(std::move(toolbar));
    return true;
  }

  bool ParseStringTable() {
    if (!ExpectLineEnd() || !ExpectBegin("STRINGTABLE")) return false;
    bool ended = false;
    while (BlockLine(ended)) {
      if (ended) return true;
      long long id = 0;
      QString text;
      // Reads the id with Value and its own range test, which allows 0, unlike the ids of dialogs,
      // menus and commands.
      if (!Value(id, "Textnummer")) return false;
      if (id < 0 || id > 65535)
        return Fail(QStringLiteral("Textnummer außerhalb des Bereichs: ") + QString::number(id));
      if (!ExpectComma() || !StringValue(text, "Text") || !ExpectLineEnd()) return false;
      // Strings go straight into the result, so several STRINGTABLE blocks in a script share one
      // set of ids. emplace does not overwrite; a false in second means that the id was already
      // taken, in this block or an earlier one.
      if (!m_pOut->strings.emplace(static_cast<unsigned>(id), text).second)
        return Fail(QStringLiteral("Textnummer ") + QString::number(id) +
                    QStringLiteral(" ist doppelt"));
    }
    return false;
  }

  QString m_source;
  // A reference, not a copy: the caller's table must stay unchanged and alive while Run works.
  const SymbolTable& m_known;
  bool m_bDefinesOnly;
  // Views into the text given to the constructor.
  std::vector<QStringView> m_lines;
  // Index of the next line to read, thus already one past the current line.
  std::size_t m_nextIndex = 0;
  // Line of the last statement read, counted from 1; this is the line that Run puts into the
  // error.
  int m_nLine = 0;
  std::vector<Token> m_tokens;
  std::size_t m_pos = 0;
  // The first error. Empty means that all went well so far.
  QString m_message;
  ResourceScript* m_pOut = nullptr;
};

}  // namespace

// Gives the form source:line: message, for example the name of the script, then :12: and the text.
QString ScriptError::ToString() const {
  return source + u':' + QString::number(line) + QStringLiteral(": ") + message;
}

bool ParseResourceScript(QStringView text, const QString& source, ResourceScript& result,
                         ScriptError& error, const SymbolTable& known) {
  // Parses into a temporary, so result is left untouched when the script has an error.
  ResourceScript parsed;
  Parser parser(text, source, known, false);
  if (!parser.Run(parsed, error)) return false;
  result = std::move(parsed);
  return true;
}

bool CollectScriptSymbols(QStringView text, const QString& source, SymbolTable& symbols,
                          ScriptError& error) {
  // Uses the caller's table as the known symbols and adds to it only after the run has succeeded.
  // A script that fails contributes none of its symbols, and a conflict with a script collected
  // earlier shows up as an error of the later one.
  ResourceScript parsed;
  Parser parser(text, source, symbols, true);
  if (!parser.Run(parsed, error)) return false;
  for (auto& [name, value] : parsed.symbols) symbols[name] = value;
  return true;
}

// --- The program's resources ---------------------------------------------

namespace {

// The state shared by all lookups. The mutex has to be held for any access to the other members.
struct Library {
  QMutex mutex;
  bool embeddedLoaded = false;
  // A deque, because adding at the front leaves the existing elements where they are. The Find
  // functions hand out pointers into them.
  std::deque<ResourceScript> added;  // newest first
  std::deque<ResourceScript> embedded;
  // Filled during loading and kept, so that EmbeddedScriptErrors can report them at any later
  // time.
  std::vector<ScriptError> embeddedErrors;
};

// The object is created at the first call and deliberately not deleted, so lookups and the
// pointers they returned still work while static objects are being destroyed at exit.
Library& TheLibrary() {
  static Library* library = new Library;  // lives to the end of the run
  return *library;
}

bool IsScriptKind(std::string_view kind) {
  return kind == "dialogs" || kind == "menus" || kind == "strings";
}

// The caller must hold the mutex. The flag is set before the work starts, so the files are read
// once, whether or not they contain errors.
void LoadEmbedded(Library& lib) {
  if (lib.embeddedLoaded) return;
  lib.embeddedLoaded = true;
  // Owns the converted texts for both passes; the parser works only with views into them.
  std::vector<std::pair<QString, QString>> scripts;  // source, text
  for (const resources::ResourceFile* file : resources::AllResources()) {
    if (!IsScriptKind(file->kind)) continue;
    scripts.emplace_back(
        QString::fromUtf8(file->kind) + u'/' + QString::fromUtf8(file->name),
        QString::fromUtf8(file->Text().data(), static_cast<qsizetype>(file->size)));
  }
  // First pass: gathers the symbols of all scripts before any dialog or menu is interpreted.
  // Without it, a file could use only symbols from files loaded before it.
  SymbolTable symbols;
  for (const auto& [source, text] : scripts) {
    ScriptError error;
    if (!CollectScriptSymbols(text, source, symbols, error)) lib.embeddedErrors.push_back(error);
  }
  for (const auto& [source, text] : scripts) {
    ResourceScript script;
    ScriptError error;
    // Second pass: a script with an error is left out as a whole, while the others are still
    // loaded.
    if (!ParseResourceScript(text, source, script, error, symbols)) {
      // A file whose DEFINE pass failed reports the same error again.
      bool known = false;
      for (const ScriptError& e : lib.embeddedErrors)
        known = known || (e.source == error.source && e.line == error.line);
      if (!known) lib.embeddedErrors.push_back(error);
      continue;
    }
    // The same id in two files is an error of the second (the first wins).
    for (const DialogTemplate& dialog : script.dialogs)
      for (const ResourceScript& earlier : lib.embedded)
        for (const DialogTemplate& other : earlier.dialogs)
          if (other.id == dialog.id)
            lib.embeddedErrors.push_back({source, dialog.line,
                                          QStringLiteral("Dialog ") + QString::number(dialog.id) +
                                              QStringLiteral(" ist schon in ") + other.source +
                                              QStringLiteral(" definiert")});
    // The script is kept even when one of its dialogs was reported as a duplicate. Search goes
    // through the files in load order and so finds the earlier dialog.
    lib.embedded.push_back(std::move(script));
  }
}

template <class Visit>
auto Search(Visit visit) -> decltype(visit(std::declval<const ResourceScript&>())) {
  // The mutex stays locked while visit runs. A visitor must therefore not call one of the Find
  // functions, which would wait for the same non-recursive mutex forever.
  Library& lib = TheLibrary();
  QMutexLocker lock(&lib.mutex);
  LoadEmbedded(lib);
  // Added scripts come first, so an added dialog with the id of an embedded one replaces it for
  // lookups. The test is for a non-null pointer or a filled optional, so a symbol with the value 0
  // or an empty string still counts as found.
  for (const ResourceScript& script : lib.added)
    if (auto found = visit(script)) return found;
  for (const ResourceScript& script : lib.embedded)
    if (auto found = visit(script)) return found;
  // A null pointer or an empty optional, depending on the return type of the visitor.
  return {};
}

}  // namespace

// The pointer refers to the template inside the library and is used after the lock is released.
// For an embedded template it stays valid to the end of the run, for an added one until
// ClearAddedResourceScripts. The same holds for the other lookups that return pointers.
const DialogTemplate* FindDialogTemplate(int id) {
  return Search([id](const ResourceScript& s) -> const DialogTemplate* {
    for (const DialogTemplate& d : s.dialogs)
      if (d.id == id) return &d;
    return nullptr;
  });
}

const DialogTemplate* FindDialogTemplate(QStringView name) {
  // Dialogs without a name have an empty one, so an empty search text would otherwise find the
  // first unnamed dialog.
  if (name.isEmpty()) return nullptr;
  return Search([name](const ResourceScript& s) -> const DialogTemplate* {
    for (const DialogTemplate& d : s.dialogs)
      if (d.name == name) return &d;
    return nullptr;
  });
}

const MenuTemplate* FindMenuTemplate(int id) {
  return Search([id](const ResourceScript& s) -> const MenuTemplate* {
    for (const MenuTemplate& m : s.menus)
      if (m.id == id) return &m;
    return nullptr;
  });
}

const AcceleratorTable* FindAcceleratorTable(int id) {
  return Search([id](const ResourceScript& s) -> const AcceleratorTable* {
    for (const AcceleratorTable& t : s.accelerators)
      if (t.id == id) return &t;
    return nullptr;
  });
}

const ToolbarTemplate* FindToolbarTemplate(int id) {
  return Search([id](const ResourceScript& s) -> const ToolbarTemplate* {
    for (const ToolbarTemplate& t : s.toolbars)
      if (t.id == id) return &t;
    return nullptr;
  });
}

// Returns a copy, so the text remains usable even after the added scripts have been cleared.
std::optional<QString> FindResourceString(unsigned id) {
  return Search([id](const ResourceScript& s) -> std::optional<QString> {
    if (auto it = s.strings.find(id); it != s.strings.end()) return it->second;
    return std::nullopt;
  });
}

std::optional<long long> FindResourceSymbol(QStringView name) {
  const QString key = name.toString();
  // The built-in symbols are answered without taking the lock or loading the embedded files.
  if (auto it = BuiltInSymbols().find(key); it != BuiltInSymbols().end()) return it->second;
  return Search([&key](const ResourceScript& s) -> std::optional<long long> {
    if (auto it = s.symbols.find(key); it != s.symbols.end()) return it->second;
    return std::nullopt;
  });
}

bool AddResourceScript(QStringView text, const QString& source, ScriptError* error) {
  Library& lib = TheLibrary();
  QMutexLocker lock(&lib.mutex);
  // Loads the embedded files first, because the new script may use their symbols.
  LoadEmbedded(lib);
  SymbolTable known;
  // insert keeps an entry that already exists, so embedded values take precedence, followed by
  // those of the newest added script. A DEFINE in the new script that contradicts this table is
  // refused.
  for (const ResourceScript& s : lib.embedded) known.insert(s.symbols.begin(), s.symbols.end());
  for (const ResourceScript& s : lib.added) known.insert(s.symbols.begin(), s.symbols.end());
  ResourceScript script;
  ScriptError local;
  // A faulty script leaves the library as it was. The error pointer may be null when the caller
  // needs only the result.
  if (!ParseResourceScript(text, source, script, local, known)) {
    if (error != nullptr) *error = local;
    return false;
  }
  // Pointers handed out earlier stay valid: a deque does not move its
  // elements when one is added at the front.
  lib.added.push_front(std::move(script));
  return true;
}

// Destroys the added scripts, so pointers to their templates must no longer be used after this
// call. Embedded templates are not touched, and lookups find them again where an added script had
// covered them.
void ClearAddedResourceScripts() {
  Library& lib = TheLibrary();
  QMutexLocker lock(&lib.mutex);
  lib.added.clear();
}

// Triggers the loading if it has not happened yet, so an empty list means that the embedded
// scripts had no errors, not that they were still unread. The list is a copy.
std::vector<ScriptError> EmbeddedScriptErrors() {
  Library& lib = TheLibrary();
  QMutexLocker lock(&lib.mutex);
  LoadEmbedded(lib);
  return lib.embeddedErrors;
}

QImage LoadBitmapResource(QStringView name) {
  // Held in a variable because the string_view passed on points into its bytes.
  const QByteArray key = name.toUtf8();
  const resources::ResourceFile* file = resources::FindResource(
      "bitmaps", std::string_view(key.constData(), static_cast<std::size_t>(key.size())));
  // Icons are only a fallback; a bitmap of the same name wins.
  if (file == nullptr)
    file = resources::FindResource(
        "icons", std::string_view(key.constData(), static_cast<std::size_t>(key.size())));
  if (file == nullptr) return {};
  QImage image;
  // No format is given, so Qt detects it from the data. If decoding fails the image stays null,
  // the same result as for a missing file, and callers can test both with isNull.
  image.loadFromData(file->data, static_cast<int>(file->size));
  return image;
}

// The number is used as a file name in decimal: 565 is looked up as "565", which FindResource can
// match without the extension.
QImage LoadBitmapResource(int id) {
  return LoadBitmapResource(QString::number(id));
}

}  // namespace ui
