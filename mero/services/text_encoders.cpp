/*
 * Converts text to and from HTML, RTF, TeX, XML and URL notation, and reads or words dates, times
 * and numbers. The simple conversions hand a table of replacements to ApplySteps, which runs over
 * the whole text once per entry. HTML escaping, the XML pair and the URL pair scan character by
 * character instead, so what they put out is not read again. The parsers of typed dates and times
 * have a form that takes the current time as an argument; the short forms fill it in.
 */
#include "mero/services/text_encoders.h"

#include "mero/services/res_strings.h"
#include "platform/mfc/parser.h"
#include "platform/win/codepage.h"

#include <array>

namespace {

struct Replacement {
  const char16_t* from;
  const char16_t* to;
};

// Applies the steps in order over the whole text.
template <size_t N>
QString ApplySteps(QString text, const std::array<Replacement, N>& steps) {
  // A later step also sees what earlier steps put in, so a table must not list a source that
  // occurs in an earlier result, unless that is wanted.
  for (const Replacement& step : steps) {
    text.replace(QString::fromUtf16(step.from), QString::fromUtf16(step.to));
  }
  return text;
}

// Markup characters are not in this table, so tags and entities already in the text pass through
// unchanged. No entity holds a character that another step replaces, so the order is free.
constexpr std::array<Replacement, 7> kHtmlUmlauts = {{
    {u"ä", u"&auml;"},
    {u"Ä", u"&Auml;"},
    {u"ö", u"&ouml;"},
    {u"Ö", u"&Ouml;"},
    {u"ü", u"&uuml;"},
    {u"Ü", u"&Uuml;"},
    {u"ß", u"&szlig;"},
}};

// Each form is a backslash, an apostrophe and the two hex digits of the character's Windows-1252
// code.
constexpr std::array<Replacement, 7> kRtfUmlauts = {{
    {u"ä", u"\\'e4"},
    {u"ü", u"\\'fc"},
    {u"ö", u"\\'f6"},
    {u"Ä", u"\\'c4"},
    {u"Ü", u"\\'dc"},
    {u"Ö", u"\\'d6"},
    {u"ß", u"\\'df"},
}};

const QString kCrLf = QStringLiteral("\r\n");

// The named forms of the XML value encoding; every other character above
// 127 is written by its code.
const char* XmlNamedEntity(char32_t ch) {
  switch (ch) {
    case u'µ':
      return "&micro;";
    case u'~':
      return "&sim;";
    case u'€':
      return "&euro;";
    default:
      return nullptr;
  }
}

void AppendCodePoint(QString& out, char32_t ch) {
  // UTF-16 holds a character above U+FFFF as two units: U+1F600 becomes D83D and DE00.
  if (ch > 0xFFFF) {
    out += QChar(QChar::highSurrogate(ch));
    out += QChar(QChar::lowSurrogate(ch));
  } else {
    out += QChar(static_cast<char16_t>(ch));
  }
}

void AppendReference(QString& out, char32_t ch) {
  out += QStringLiteral("&#");
  out += QString::number(static_cast<uint>(ch));
  out += QLatin1Char(';');
}

// An index at or past the end answers false, so EncodeXmlText may pass i + 1 without a test of its
// own.
bool IsLineEnd(const QString& text, qsizetype i) {
  return i < text.size() && (text[i] == u'\r' || text[i] == u'\n');
}

// Reads a character reference "&#228;" or "&#xE4;" at i; answers its length
// (0 when there is none) and the character.
qsizetype ReadNumericReference(const QString& text, qsizetype i, char32_t& ch) {
  const qsizetype n = text.size();
  // The shortest reference, such as "&#9;", has four characters. With fewer left there is none,
  // and the test also keeps the reads of text[j] below inside the text.
  if (i + 3 >= n || text[i] != u'&' || text[i + 1] != u'#') return 0;
  qsizetype j = i + 2;
  const bool hex = text[j] == u'x' || text[j] == u'X';
  if (hex) ++j;
  const qsizetype digitsStart = j;
  uint value = 0;
  // Eight digits are the limit, so value cannot overflow: eight hex digits reach at most FFFFFFFF.
  // A ninth digit then stands where the semicolon must be, and the reference is refused.
  while (j < n && j - digitsStart < 8) {
    const char16_t c = text[j].unicode();
    int digit = -1;
    if (c >= u'0' && c <= u'9')
      digit = c - u'0';
    else if (hex && c >= u'a' && c <= u'f')
      digit = c - u'a' + 10;
    else if (hex && c >= u'A' && c <= u'F')
      digit = c - u'A' + 10;
    if (digit < 0) break;
    value = value * (hex ? 16 : 10) + static_cast<uint>(digit);
    ++j;
  }
  if (j == digitsStart || j >= n || text[j] != u';') return 0;
  // Zero, codes beyond Unicode's last and surrogate halves are not characters. The caller then
  // keeps the text of the reference as it stands.
  if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  ch = value;
  // The length includes the semicolon: in "&#228;" at 0, j stops at 5 and the answer is 6.
  return j + 1 - i;
}

}  // namespace

// Only the pair CR LF becomes a tag; a lone CR or LF stays. Markup characters in the text keep
// their HTML meaning, whereas EscapeHtmlWithBreaks turns them into entities.
QString TextToHtml(const QString& text) {
  QString result = text;
  result.replace(kCrLf, QStringLiteral("<BR>"));
  return ApplySteps(result, kHtmlUmlauts);
}

QString TextToRtf(const QString& text) {
  QString result = text;
  // The blank ends the RTF control word; without it a letter that follows would join the word.
  // Backslashes and braces of the text pass through as RTF.
  result.replace(kCrLf, QStringLiteral("\\par "));
  return ApplySteps(result, kRtfUmlauts);
}

// One pass with the result of the replacement steps named in the header,
// with four mends that keep a round trip through DecodeXmlText lossless
// (the fourth: a blank at the start or the end of the text is written as
// "#20;", since the XML parser drops blanks there):
// characters above 127 without an entity become character references
// (instead of blanks), a backslash right before a line end is written as
// "&#92;" (else the pair would read back as an escaped backslash-n and the
// line break would be lost), and a "#" that begins the text "#20;" is
// written as "&#35;" (else it would read back as a blank).
QString EncodeXmlText(const QString& text) {
  QString out;
  out.reserve(text.size() + text.size() / 4);
  const qsizetype n = text.size();
  int blankRun = 0;  // blanks written in the current run
  // Blanks in a run alternate between plain and marked, so no two plain blanks stand side by side:
  // three blanks inside a text become a blank, "#20;" and a blank.
  auto appendBlank = [&] {
    out += (blankRun % 2 == 0) ? QStringLiteral(" ") : QStringLiteral("#20;");
    ++blankRun;
  };
  for (qsizetype i = 0; i < n; ++i) {
    const char16_t c = text[i].unicode();
    // Line ends: CR LF, a single LF or a single CR each become backslash-n.
    if (c == u'\r' || c == u'\n') {
      blankRun = 0;
      // The LF of a pair is skipped, or one line end would be written as two. DecodeXmlText
      // answers the mark with CR LF, so a lone CR or LF comes back as the pair.
      if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n') ++i;
      out += QStringLiteral("\\n");
      continue;
    }
    if (c == u'\\') {
      blankRun = 0;
      // A literal backslash-n gets a second backslash, so that it is not read back as a line end.
      // The "n" is consumed with it.
      if (i + 1 < n && text[i + 1] == u'n') {
        out += QStringLiteral("\\\\n");
        ++i;
      } else if (IsLineEnd(text, i + 1)) {
        out += QStringLiteral("&#92;");
      } else {
        out += QLatin1Char('\\');
      }
      continue;
    }
    // Tabs and other control characters are written as blanks and read back as blanks; CR and LF
    // have been dealt with above.
    if (c < 32 || c == u' ') {
      // The XML parser drops blanks at the ends of a text: those are marks.
      if (i == 0 || i + 1 == n) {
        out += QStringLiteral("#20;");
        // The mark counts as a blank of the run, so the next one is marked too: two blanks before
        // "a" give "#20;#20;a".
        ++blankRun;
      } else {
        appendBlank();
      }
      continue;
    }
    blankRun = 0;
    // Inside this switch, continue goes on to the next character of the loop, while break leads to
    // the code below that writes the character itself or its reference.
    switch (c) {
      case u'&':
        out += QStringLiteral("&#38;");
        continue;
      case u'<':
        out += QStringLiteral("&#60;");
        continue;
      case u'>':
        out += QStringLiteral("&#62;");
        continue;
      case u'"':
        out += QStringLiteral("&#34;");
        continue;
      case u'~':
        out += QStringLiteral("&sim;");
        continue;
      case u'#':
        // Near the end mid() gives a shorter text, which cannot match, so no bounds test is
        // needed. A "#" before anything else is written as it is.
        if (text.mid(i, 4) == QStringLiteral("#20;")) {
          out += QStringLiteral("&#35;");
          continue;
        }
        break;
      default:
        break;
    }
    if (c <= 127) {
      out += QChar(c);
      continue;
    }
    char32_t ch = c;
    // A surrogate pair must become one reference, U+1F600 as "&#128512;", since
    // ReadNumericReference refuses the code of a single half.
    if (QChar::isHighSurrogate(c) && i + 1 < n && text[i + 1].isLowSurrogate()) {
      ch = QChar::surrogateToUcs4(c, text[i + 1].unicode());
      ++i;
    }
    if (const char* named = XmlNamedEntity(ch)) {
      out += QLatin1String(named);
    } else {
      AppendReference(out, ch);
    }
  }
  return out;
}

// One left-to-right pass: "#20;" is a blank, character references and the
// three named entities are their characters, backslash-backslash-n is a
// literal backslash-n and backslash-n a line end. A decoded character is
// never read again as part of another form.
QString DecodeXmlText(const QString& text) {
  static const QString kBlankMark = QStringLiteral("#20;");
  static const std::array<std::pair<QString, QChar>, 3> kNamed = {{
      {QStringLiteral("&micro;"), QChar(u'µ')},
      {QStringLiteral("&sim;"), QChar(u'~')},
      {QStringLiteral("&euro;"), QChar(u'€')},
  }};
  QString out;
  out.reserve(text.size());
  const qsizetype n = text.size();
  qsizetype i = 0;
  while (i < n) {
    const QChar c = text[i];
    if (c == u'#' && QStringView(text).mid(i).startsWith(kBlankMark)) {
      out += QLatin1Char(' ');
      i += kBlankMark.size();
      continue;
    }
    if (c == u'&') {
      char32_t ch = 0;
      if (const qsizetype length = ReadNumericReference(text, i, ch)) {
        AppendCodePoint(out, ch);
        i += length;
        continue;
      }
      // Reached when no numeric reference stands here. An ampersand that begins none of the named
      // forms either is copied further down, so "&amp;" stays "&amp;".
      bool matched = false;
      for (const auto& [entity, character] : kNamed) {
        if (QStringView(text).mid(i).startsWith(entity)) {
          out += character;
          i += entity.size();
          matched = true;
          break;
        }
      }
      if (matched) continue;
    }
    if (c == u'\\') {
      // All three characters are taken at once. If only the first backslash were copied, the
      // second would be read with the "n" as a line end.
      if (i + 2 < n && text[i + 1] == u'\\' && text[i + 2] == u'n') {
        out += QStringLiteral("\\n");
        i += 3;
        continue;
      }
      if (i + 1 < n && text[i + 1] == u'n') {
        out += kCrLf;
        i += 2;
        continue;
      }
    }
    out += c;
    ++i;
  }
  return out;
}

QString ChooseText(bool flag, const QString& first, const QString& second) {
  return flag ? first : second;
}

// Differs from TextToHtml in leaving the line ends alone.
QString UmlautsToHtml(const QString& text) {
  return ApplySteps(text, kHtmlUmlauts);
}

namespace {

// The entity of a character that HTML text escapes, or null.
const char16_t* HtmlEntity(char16_t c) {
  switch (c) {
    case u'&':
      return u"&amp;";
    case u'\\':
      return u"&#92;";
    case u'<':
      return u"&lt;";
    case u'>':
      return u"&gt;";
    case u'"':
      return u"&quot;";
    case u'ä':
      return u"&auml;";
    case u'Ä':
      return u"&Auml;";
    case u'ö':
      return u"&ouml;";
    case u'Ö':
      return u"&Ouml;";
    case u'ü':
      return u"&uuml;";
    case u'Ü':
      return u"&Uuml;";
    case u'ß':
      return u"&szlig;";
    default:
      return nullptr;
  }
}

}  // namespace

// One pass over the text: every character is replaced at most once (no
// entity holds a character that is escaped, so the result is that of
// escaping step by step), with CR LF as "<BR>" when Breaks is set.
namespace {

// The entities of HTML text; with breaks CR LF as "<BR>"; with asciiOnly
// every other character beyond ASCII as a numeric character reference.
void AppendEscaped(QString& out, QStringView text, bool breaks, bool asciiOnly) {
  const QChar* p = text.data();
  const QChar* const end = p + text.size();
  // run marks the start of the text not yet written. Unchanged characters collect there and are
  // appended in one piece before each replacement and after the loop: "a<b" is written as "a",
  // "&lt;" and "b".
  const QChar* run = p;
  for (; p != end; ++p) {
    const char16_t c = p->unicode();
    const char16_t* entity = HtmlEntity(c);
    // The test against end comes before p[1] is read, so a CR as the last character is not
    // followed past the text.
    const bool isBreak = breaks && c == u'\r' && p + 1 != end && p[1].unicode() == u'\n';
    // A named entity goes before the number: "ä" becomes "&auml;" in either mode, while "€"
    // becomes "&#8364;" only with asciiOnly.
    const bool numeric = asciiOnly && !entity && c >= 0x80;
    if (!entity && !isBreak && !numeric) continue;
    out.append(run, p - run);
    if (isBreak) {
      out.append(QLatin1String("<BR>"));
      ++p;
    } else if (numeric) {
      char32_t code = c;
      if (QChar::isHighSurrogate(c) && p + 1 != end && p[1].isLowSurrogate()) {
        code = QChar::surrogateToUcs4(c, p[1].unicode());
        ++p;
      }
      out.append(QStringLiteral("&#%1;").arg(static_cast<uint>(code)));
    } else {
      out.append(QStringView(entity));
    }
    // p stands on the last unit used, which may be the LF of a break or the second half of a
    // surrogate pair, so the next run begins after it.
    run = p + 1;
  }
  out.append(run, end - run);
}

}  // namespace

// Appends to what out already holds, and keeps characters beyond ASCII that have no entity in
// HtmlEntity.
void AppendEscapedHtml(QString& out, QStringView text, bool Breaks) {
  AppendEscaped(out, text, Breaks, false);
}

// The result is pure ASCII, so it reads the same in any ASCII-based encoding of the page. Line
// ends stay as they are.
QString EscapeHtml(const QString& text) {
  QString result;
  result.reserve(text.size() + 16);
  AppendEscaped(result, text, false, true);
  return result;
}

QString EscapeHtmlWithBreaks(const QString& text) {
  // The escaping never makes or removes a line end, and the breaks it puts
  // in are not escaped again.
  QString result;
  result.reserve(text.size() + 16);
  AppendEscaped(result, text, true, true);
  return result;
}

// Decodes just the forms listed here, and only in this spelling: "<br>", "&amp;" and numeric
// references remain in the text.
QString HtmlToText(const QString& text) {
  QString result = ApplySteps(text, std::array<Replacement, 9>{{
                                        {u"<BR>", u"\r\n"},
                                        {u"&auml;", u"ä"},
                                        {u"&Auml;", u"Ä"},
                                        {u"&ouml;", u"ö"},
                                        {u"&Ouml;", u"Ö"},
                                        {u"&uuml;", u"ü"},
                                        {u"&Uuml;", u"Ü"},
                                        {u"&szlig;", u"ß"},
                                        {u"&Prime;", u"\""},
                                    }});
  // Removing each CR first and then widening each LF gives uniform line ends; widening alone would
  // double the CR of existing pairs.
  result.remove(QLatin1Char('\r'));
  return result.replace(QLatin1Char('\n'), kCrLf);
}

QString UmlautsToRtf(const QString& text) {
  return ApplySteps(text, kRtfUmlauts);
}

QString EscapeRtf(const QString& text) {
  QString result = text;
  // The text's own backslashes are doubled first, because the later steps put in backslashes that
  // must stay single. "{ä}" becomes "\{\'e4\}".
  result.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
  result = ApplySteps(result, kRtfUmlauts);
  result.replace(QLatin1Char('{'), QStringLiteral("\\{"));
  return result.replace(QLatin1Char('}'), QStringLiteral("\\}"));
}

// Umlauts take the double-quote shorthands of German TeX, which the document has to switch on. An
// underscore becomes a blank; backslashes and braces pass through as TeX.
QString TextToTex(const QString& text) {
  return ApplySteps(text, std::array<Replacement, 12>{{
                              {u"\r\n", u"\\par "},
                              {u"ä", u"\"a"},
                              {u"ü", u"\"u"},
                              {u"ö", u"\"o"},
                              {u"Ä", u"\"A"},
                              {u"Ü", u"\"U"},
                              {u"Ö", u"\"O"},
                              {u"ß", u"\"s"},
                              {u"%", u"\"%"},
                              {u"&", u"\\&"},
                              {u"_", u" "},
                              {u"€", u"\\texteuro{}"},
                          }});
}

QString EncodeUrl(const QString& text) {
  QString out;
  out.reserve(text.size() * 3);
  auto appendByte = [&out](unsigned char byte) {
    out += QLatin1Char('%');
    // Padding keeps each escape at two digits, which DecodeUrl counts on: byte 9 becomes "%09".
    out += QString::number(byte, 16).toUpper().rightJustified(2, QLatin1Char('0'));
  };
  // In UTF-32 a surrogate pair is one character, so the UTF-8 branch gets it whole.
  const std::u32string chars = text.toStdU32String();
  for (const char32_t ch : chars) {
    if ((ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') ||
        ch == '.') {
      out += QChar(static_cast<char16_t>(ch));
    } else if (ch == ' ') {
      out += QLatin1Char('+');
    } else if (unsigned char byte = 0; UnicodeToCp1252(ch, byte)) {
      // Windows-1252 goes before UTF-8: "ä" becomes "%E4" and not "%C3%A4".
      appendByte(byte);
    } else {
      // DecodeUrl reads each escape as one Windows-1252 byte, so it does not join these bytes into
      // the character again.
      std::string utf8;
      AppendUtf8(utf8, ch);
      for (const char b : utf8) appendByte(static_cast<unsigned char>(b));
    }
  }
  return out;
}

QString DecodeUrl(const QString& text) {
  // Plus signs become blanks before the escapes are decoded, so a "+" that comes from "%2B"
  // survives.
  const QString plus = QString(text).replace(QLatin1Char('+'), QLatin1Char(' '));
  QString out;
  out.reserve(plus.size());
  for (qsizetype i = 0; i < plus.size(); ++i) {
    if (plus[i] != u'%') {
      out += plus[i];
      continue;
    }
    // The two characters after "%", blanks among them ignored.
    QString digits = plus.mid(i + 1, 2);
    digits.remove(QLatin1Char(' '));
    bool ok = false;
    const uint value = digits.toUInt(&ok, 16);
    // Without a usable number the percent sign is copied alone and the characters after it are
    // read normally: "100%" stays "100%", and "%00" stays as text.
    if (!ok || value == 0 || value > 255) {
      out += plus[i];
      continue;
    }
    out += QChar(Cp1252ToUnicode(static_cast<unsigned char>(value)));
    // Together with the loop's own step this passes three characters. After a one-digit escape at
    // the end, i lies beyond the text, which the loop test allows for.
    i += 2;
  }
  return out;
}

// Replacements are not merged, so "Größe (m/s)" becomes "Groesse__m_s_". A backslash is dropped
// instead of replaced. Different texts can give the same name, so a caller that needs unique names
// must see to that.
QString MakeIdentifier(const QString& text) {
  QString result = ApplySteps(text, std::array<Replacement, 8>{{
                                        {u" ", u"_"},
                                        {u"ä", u"ae"},
                                        {u"ü", u"ue"},
                                        {u"ö", u"oe"},
                                        {u"ß", u"ss"},
                                        {u"Ä", u"Ae"},
                                        {u"Ö", u"Oe"},
                                        {u"Ü", u"Ue"},
                                    }});
  for (const char16_t c : {u'.', u',', u'(', u')', u'&', u'%'}) result.replace(QChar(c), u'_');
  result.remove(QLatin1Char('\\'));
  for (const char16_t c : {u':', u'\t', u'-', u'+', u'*', u'/'}) result.replace(QChar(c), u'_');
  return result;
}

QString MakeFieldName(const QString& text, int width) {
  QString result = MakeIdentifier(text);
  for (QChar& c : result) {
    // Only ASCII letters are raised; the German umlauts have already been spelled out by
    // MakeIdentifier.
    if (c >= u'a' && c <= u'z') c = QChar(c.unicode() - u'a' + u'A');
  }
  // For a negative count QString::left() gives the whole text, so the width is brought to 0 first.
  if (width < 0) width = 0;
  // The result has exactly width characters: "Länge" gives "LAENGE" and two blanks for 8, and
  // "LAEN" for 4.
  return result.left(width).leftJustified(width, QLatin1Char(' '));
}

QString QuotesToApostrophes(const QString& text) {
  return QString(text).replace(QLatin1Char('"'), QLatin1Char('\''));
}

// A "<" without a closing ">" drops the rest of the text, while a ">" outside a tag is kept.
// Entities are not decoded.
QString StripTags(const QString& text) {
  QString out;
  out.reserve(text.size());
  bool inTag = false;
  for (const QChar c : text) {
    if (inTag) {
      if (c == u'>') inTag = false;
    } else if (c == u'<') {
      inTag = true;
    } else {
      out += c;
    }
  }
  return out;
}

// The tab divides a menu text from its shortcut: "&Speichern\tStrg+S" gives "Speichern". A doubled
// ampersand is removed as well.
QString StripMenuText(const QString& text) {
  QString result = text;
  result.remove(QLatin1Char('&'));
  const qsizetype tab = result.indexOf(QLatin1Char('\t'));
  return tab < 0 ? result : result.left(tab);
}

QString InvertText(const QString& text, bool flag) {
  if (!flag) return text;
  QString result = text;
  for (qsizetype i = 0; i + 1 < result.size(); ++i) {
    unsigned char byte = '?';
    UnicodeToCp1252(result[i].unicode(), byte);
    // ~ works on an int, so the cast cuts the result back to one byte: "A" is 41 hex and becomes
    // BE.
    result[i] = QChar(Cp1252ToUnicode(static_cast<unsigned char>(~byte)));
  }
  return result;
}

// --- Date-format setting -------------------------------------------------

bool IsGermanDateFormat() {
  // The loaded string itself decides, so rewording string 10157 changes the order in which
  // ParseDateInput reads day and month. A text other than this one counts as the US format.
  return LoadResString(10157) == QStringLiteral("Datumsformat");
}

bool IsUsDateFormat() {
  return !IsGermanDateFormat();
}

// --- Words ----------------------------------------------------------------

QString BoolToDigit(bool flag) {
  return flag ? QStringLiteral("1") : QStringLiteral("0");
}

QString BoolToJaNein(bool flag) {
  return LoadResString(flag ? 10137 : 10138);
}

QString BoolToWahrFalsch(bool flag) {
  return LoadResString(flag ? 10139 : 10140);
}

QString NumberWord(int n, int gender) {
  // String numbers of the words for 0 to 12 ("eins" for 1).
  static constexpr std::array<int, 13> kWords = {10384, 10372, 10373, 10374, 10375, 10376, 10377,
                                                 10378, 10379, 10380, 10381, 10382, 10383};
  // Only 1 has forms by gender; another gender value falls through to the table. Numbers outside 0
  // to 12, negative ones included, are written in digits.
  if (n == 1 && gender == 1) return LoadResString(10386);
  if (n == 1 && gender == 2) return LoadResString(10385);
  if (n >= 0 && n <= 12) return LoadResString(kWords[static_cast<size_t>(n)]);
  return QString::number(n);
}

namespace {

// Monday-first index (0 to 6) of a valid date.
int MondayIndex(const COleDateTime& date) {
  // Sunday gives (1 + 5) % 7 = 6 and Monday (2 + 5) % 7 = 0.
  return (date.GetDayOfWeek() + 5) % 7;  // 1 = Sunday ... 7 = Saturday
}

}  // namespace

QString GetWeekdayName(const COleDateTime& date) {
  if (date.GetStatus() != COleDateTime::valid) return QString();
  // Relies on the seven short names having consecutive string numbers that begin with Monday.
  return LoadResString(kStringMo + MondayIndex(date));
}

QString WeekdayNameOfDate(const COleDateTime& date) {
  if (date.GetStatus() != COleDateTime::valid) return QString();
  return LoadResString(kStringMontag + MondayIndex(date));
}

QString WeekdayNameByIndex(int index) {
  // The index after the last day leads back to the first.
  if (index == 7) index = 0;
  if (index < 0 || index > 6) return QString();
  return LoadResString(kStringMontag + index);
}

QString MonthName(int month) {
  // October and November have their string numbers swapped.
  static constexpr std::array<int, 12> kMonths = {10141, 10142, 10143, 10144, 10145, 10146,
                                                  10147, 10148, 10149, 10151, 10150, 10152};
  if (month < 1 || month > 12) return QStringLiteral("-");
  return LoadResString(kMonths[static_cast<size_t>(month - 1)]);
}

// --- Dates and times typed by the user ------------------------------------

namespace {

// A token as a decimal integer; empty, non-numeric or too large reads as 0.
int TokenNumber(const QString& token) {
  // A missing number and a typed 0 look the same to the callers.
  bool ok = false;
  const int value = token.toInt(&ok, 10);
  return ok ? value : 0;
}

// An empty text answers true, so callers test the length themselves.
bool AllDigits(const QString& text) {
  for (const QChar c : text) {
    if (c < u'0' || c > u'9') return false;
  }
  return true;
}

// A year of 1 to 99 lies in this century, 24 being 2024; larger numbers are kept, and 0, which
// also means no year, gives the current one.
int YearOfTwoDigits(int value, int currentYear) {
  if (value > 0 && value < 100) return value + 2000;
  if (value > 0) return value;
  return currentYear;
}

}  // namespace

COleDateTime ParseDateInput(const QString& text) {
  return ParseDateInput(text, IsGermanDateFormat(), COleDateTime::GetCurrentTime());
}

COleDateTime ParseDateInput(const QString& text, bool germanOrder, const COleDateTime& now) {
  int day = now.GetDay();
  int month = now.GetMonth();
  int year = now.GetYear();
  // Digits without separators are read by position: in German order "2412" is 24 December of now's
  // year and "241225" the same day in 2025. Other lengths go to the parser.
  if (AllDigits(text) && (text.size() == 4 || text.size() == 6)) {
    const int first = text.mid(0, 2).toInt();
    const int second = text.mid(2, 2).toInt();
    day = germanOrder ? first : second;
    month = germanOrder ? second : first;
    if (text.size() == 6) {
      const int value = text.mid(4, 2).toInt();
      // A year of "00" keeps now's year.
      if (value > 0) year = value + 2000;
    }
    return COleDateTime(year, month, day, 0, 0, 0);
  }
  CParser parser(text);
  // A sign begins a distance in days from now, with the time of day kept: "+7" is a week ahead. A
  // sign without a number gives now itself.
  if (parser.MatchKeyword(QStringLiteral("+"))) {
    return now + static_cast<double>(TokenNumber(parser.NextToken()));
  }
  if (parser.MatchKeyword(QStringLiteral("-"))) {
    return now - static_cast<double>(TokenNumber(parser.NextToken()));
  }
  const int first = TokenNumber(parser.NextToken());
  // The token between two numbers is dropped unchecked, so the kind of separator does not matter.
  parser.NextToken();
  const int second = TokenNumber(parser.NextToken());
  parser.NextToken();
  const int yearValue = TokenNumber(parser.NextToken());
  if (germanOrder) {
    day = first;
    // A missing or impossible second number leaves now's month, or below now's day, in place. The
    // first number is taken as typed.
    if (second >= 1 && second <= 12) month = second;
  } else {
    month = first;
    if (second >= 1 && second <= 31) day = second;
  }
  year = YearOfTwoDigits(yearValue, year);
  return COleDateTime(year, month, day, 0, 0, 0);
}

COleDateTime ParseTimeInput(const QString& text) {
  return ParseTimeInput(text, COleDateTime::GetCurrentTime());
}

COleDateTime ParseTimeInput(const QString& text, const COleDateTime& now) {
  COleDateTime result;
  if (text.isEmpty()) {
    result.SetTime(now.GetHour(), now.GetMinute(), now.GetSecond());
    return result;
  }
  CParser parser(text);
  const int hour = TokenNumber(parser.NextToken());
  parser.NextToken();
  const int minute = TokenNumber(parser.NextToken());
  parser.NextToken();
  const int second = TokenNumber(parser.NextToken());
  // A minute or second out of range counts as 0, so 75 minutes become 0. The hour is passed on as
  // typed.
  result.SetTime(hour, (minute >= 1 && minute <= 59) ? minute : 0,
                 (second >= 1 && second <= 59) ? second : 0);
  return result;
}

// Without a colon the last two characters of a longer text are the minutes: "830" gives "8:30",
// and "12" gives "12:00". Nothing is checked; NormalizeTimeInput does that.
QString NormalizeTimeText(const QString& text) {
  if (text.contains(QLatin1Char(':'))) return text;
  if (text.size() > 2) return text.left(text.size() - 2) + QLatin1Char(':') + text.right(2);
  return text + QStringLiteral(":00");
}

namespace {

QString HourMinuteText(const QString& hourText, const QString& minuteText) {
  // AllDigits accepts an empty text, hence the separate tests. Digits alone cannot give a negative
  // number, so only upper limits are tested below.
  if (!AllDigits(hourText) || !AllDigits(minuteText) || hourText.isEmpty() ||
      minuteText.isEmpty()) {
    return QString();
  }
  const int hour = hourText.toInt();
  const int minute = minuteText.toInt();
  if (hour > 23 || minute > 59) return QString();
  return QStringLiteral("%1:%2")
      .arg(hour, 2, 10, QLatin1Char('0'))
      .arg(minute, 2, 10, QLatin1Char('0'));
}

}  // namespace

QString NormalizeTimeInput(const QString& text) {
  if (text.isEmpty()) return QString();
  const qsizetype colon = text.indexOf(QLatin1Char(':'));
  if (colon >= 1) {
    // A time of day "H:MM" or "H:MM:SS"; the seconds are dropped.
    const QStringList parts = text.trimmed().split(QLatin1Char(':'));
    if (parts.size() < 2 || parts.size() > 3) return QString();
    // The seconds must be valid although they are dropped: "8:30:75" is refused as a whole.
    if (parts.size() == 3 &&
        (!AllDigits(parts[2]) || parts[2].isEmpty() || parts[2].toInt() > 59)) {
      return QString();
    }
    return HourMinuteText(parts[0].trimmed(), parts[1].trimmed());
  }
  // Only a colon at the very start gets here, with no hour before it.
  if (colon >= 0) return QString();
  // The length decides where the hour ends: "8" gives "08:00", "123" gives "01:23" and "1215"
  // gives "12:15". Blanks are not trimmed here, so they fail the digit test.
  switch (text.size()) {
    case 1:
    case 2:
      return HourMinuteText(text, QStringLiteral("0"));
    case 3:
      return HourMinuteText(text.left(1), text.mid(1));
    case 4:
      return HourMinuteText(text.left(2), text.mid(2));
    default:
      return QString();
  }
}
