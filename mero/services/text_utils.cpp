/*
 * Turns numbers into text and back, and pads, compares, splits and sorts texts. Formatting runs
 * through PrintFixed, which writes a point, and WithSeparator then puts in the wanted mark;
 * reading goes the other way, from commas to points and then to ReadLeadingDouble. An empty
 * separator argument stands for the mark held in the shared g_Options, so such results follow that
 * setting. Case-blind compares fold ASCII letters only; umlauts are raised in MakeUpperGerman
 * alone. For quoted data, ReadQuotedLine gathers a record that spans several lines, which
 * SplitQuotedFields or GetField can then take apart.
 */
#include "mero/services/text_utils.h"

#include "mero/services/options.h"
#include "platform/mfc/archive.h"

#include "platform/win/codepage.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

namespace {

QChar UpperAscii(QChar c) {
  return (c >= u'a' && c <= u'z') ? QChar(c.unicode() - u'a' + u'A') : c;
}

QString UpperAsciiText(const QString& text) {
  QString result = text;
  for (QChar& c : result) c = UpperAscii(c);
  return result;
}

// printf's "%.<decimals>f" as in the "C" locale, whatever locale the C
// library was given.
std::string PrintFixed(double value, int decimals) {
  // Keeps the buffer large enough: a sign, 309 digits, the point and 340 decimals make 651
  // characters, below the 720 reserved.
  decimals = std::clamp(decimals, 0, 340);
  // The largest double has 309 digits before the point.
  char text[720];
  const auto [end, error] =
      std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
  if (error != std::errc()) return std::string();
  return std::string(text, end);
}

// The printed text holds at most one point, so the replacement touches the decimal mark and
// nothing else. Grouping marks must therefore be inserted after this step.
QString WithSeparator(const std::string& printed, const QString& separator) {
  QString text = QString::fromLatin1(printed);
  if (separator != QStringLiteral(".")) text.replace(QLatin1Char('.'), separator);
  return text;
}

QString EffectiveSeparator(const QString& separator) {
  return separator.isEmpty() ? GetDecimalSeparator() : separator;
}

// Pads but never cuts: -5 at width 3 gives "-05", the sign counting towards the width, while 12345
// at width 3 stays "12345".
QString ZeroPadded(QString digits, int width) {
  // Zeros after a minus sign, so that the text stays a number.
  const bool negative = digits.startsWith(QLatin1Char('-'));
  if (negative) digits.remove(0, 1);
  const int digitWidth = negative ? width - 1 : width;
  if (digits.size() < digitWidth) digits = digits.rightJustified(digitWidth, QLatin1Char('0'));
  return negative ? QLatin1Char('-') + digits : digits;
}

// The number at the start of the text: [blanks][sign]digits[.digits][e[sign]digits].
double ReadLeadingDouble(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  const size_t start = i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  const size_t mantissa = i;
  while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
  // Digits before and after the point are counted together, so ".5" and "5." are both numbers,
  // while a lone sign or point has none and gives 0.
  size_t digits = i - mantissa;
  if (i < text.size() && text[i] == '.') {
    ++i;
    const size_t fraction = i;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
    digits += i - fraction;
  }
  if (digits == 0) return 0.0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
    const size_t exponent = j;
    while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) ++j;
    // The exponent is taken only when it has a digit: "1.5e" and "1.5em" both read as 1.5.
    if (j > exponent) i = j;
  }
  size_t begin = start;
  if (text[begin] == '+') ++begin;  // from_chars takes no plus sign
  double value = 0.0;
  const auto [end, error] = std::from_chars(text.data() + begin, text.data() + i, value);
  (void)end;
  if (error == std::errc::result_out_of_range) {
    // Too large or too small: what strtod gives.
    return std::strtod(text.substr(begin, i - begin).c_str(), nullptr);
  }
  return error == std::errc() ? value : 0.0;
}

// strtol's reading: blanks, sign, digits of the base; clamped to int.
int ReadLeadingInt(const QString& text, int base) {
  // Reading stops at the first character that is no digit, so "12abc" gives 12, and a text without
  // leading digits gives 0.
  const std::string bytes = text.toStdString();
  const long long value = std::strtoll(bytes.c_str(), nullptr, base);
  return static_cast<int>(std::clamp<long long>(value, std::numeric_limits<int>::min(),
                                                std::numeric_limits<int>::max()));
}

}  // namespace

QString GetDecimalSeparator() {
  // Read on each call and not kept here, so a changed setting applies to the next number
  // formatted.
  return g_Options.GetDezimaltrennzeichen();
}

QString FormatZeroPadded(int n, int width) {
  return ZeroPadded(QString::number(n), width);
}

QString FormatZeroPadded8(int n) {
  return FormatZeroPadded(n, 8);
}

QString FormatInt(int n) {
  return QString::number(n);
}

QString FormatDecimal(double value, int decimals, const QString& separator) {
  return WithSeparator(PrintFixed(value, decimals), EffectiveSeparator(separator));
}

QString FormatDecimalOrEmpty(double value, int decimals, const QString& separator) {
  // Compares the printed texts, not the values: 0.004 with two decimals prints like zero and gives
  // the empty text. Both sides use the same separator, so it cannot affect the result.
  const QString own = FormatDecimal(value, decimals, QString());
  if (own == FormatDecimal(0.0, decimals, QString())) return QString();
  return FormatDecimal(value, decimals, separator);
}

QString FormatDecimalGrouped(double value, int decimals, const QString& separator) {
  const QString decimal = EffectiveSeparator(separator);
  QString text = WithSeparator(PrintFixed(value, decimals), decimal);
  // The grouping mark is the opposite of the decimal mark, so the two cannot be confused: a point
  // groups unless the point is already the decimal mark.
  const QString mark = decimal == QStringLiteral(".") ? QStringLiteral(",") : QStringLiteral(".");
  const qsizetype point = text.indexOf(decimal);
  // Groups are counted back from the decimal mark; a text printed with no decimals has none and is
  // returned ungrouped.
  if (point < 0) return text;
  const bool negative = text.startsWith(QLatin1Char('-'));
  // Working from right to left keeps the positions still to come valid after each insertion.
  for (qsizetype pos = point - 3; pos > 0; pos -= 3) {
    // Without this stop a mark would land right behind the minus sign: "-123456,00" gets its mark
    // at position 4, then reaches position 1 and stays "-123.456,00".
    if (pos == 1 && negative) break;
    text.insert(pos, mark);
  }
  return text;
}

// The comma is fixed here whatever the setting says, and thousands are not grouped: 1234.5 gives
// "1234,50 Euro", where FormatDecimalComma gives "1.234,50".
QString FormatEuro(double value) {
  return FormatDecimal(value, 2, QStringLiteral(",")) + QStringLiteral(" Euro");
}

QString FormatDecimalComma(double value) {
  return FormatDecimalGrouped(value, 2, QStringLiteral(","));
}

QString FormatDecimalPadded(double value, int decimals) {
  return FormatDecimal(value, decimals, QString()).rightJustified(12, QLatin1Char('0'));
}

QString FormatHex(int n, int width) {
  // The cast shows a negative number by its 32-bit pattern, so -1 becomes "FFFFFFFF" instead of
  // "-1". Width is a minimum; longer results are not cut.
  const QString hex = QString::number(static_cast<uint>(n), 16).toUpper();
  return hex.size() < width ? hex.rightJustified(width, QLatin1Char('0')) : hex;
}

QString FormatHoursMinutes(double hours, bool withSeconds) {
  // Each part is cut, not rounded, so that a value just below the next hour does not show 60
  // minutes: 1.9999 hours leave 59.994 minutes and give "01:59", or "01:59:59" with seconds.
  const double whole = std::trunc(hours);
  const double minutesExact = (hours - whole) * 60.0;
  const double minutes = std::trunc(minutesExact);
  QString text = FormatZeroPadded(static_cast<int>(whole), 2) + QLatin1Char(':') +
                 FormatZeroPadded(static_cast<int>(minutes), 2);
  if (withSeconds) {
    const double seconds = std::trunc((minutesExact - minutes) * 60.0);
    text += QLatin1Char(':') + FormatZeroPadded(static_cast<int>(seconds), 2);
  }
  return text;
}

QString FormatHoursClock(double hours) {
  return FormatHoursMinutes(hours, false);
}

// Each comma becomes a point and reading ends at the second point, so thousands marks must be gone
// beforehand; ReadDecimalText removes them when both marks occur.
double TextToDouble(const QString& text) {
  QString dotted = text;
  dotted.replace(QLatin1Char(','), QLatin1Char('.'));
  return ReadLeadingDouble(dotted.toStdString());
}

double ReadDecimalText(const QString& input, double emptyValue) {
  QString text = input.trimmed();
  if (text.isEmpty()) return emptyValue;
  const QString separator = GetDecimalSeparator();
  // A separator other than point or comma is turned into a point first, so that the test for
  // thousands marks below sees it as a decimal mark.
  if (!separator.isEmpty() && separator != QLatin1String(".") && separator != QLatin1String(","))
    text.replace(separator, QStringLiteral("."));
  const qsizetype dot = text.indexOf(QLatin1Char('.'));
  const qsizetype comma = text.indexOf(QLatin1Char(','));
  // With both marks present the later one is the decimal mark: "1.234,56" and "1,234.56" both give
  // 1234.56. A mark on its own counts as decimal, so "1.234" gives 1.234.
  if (dot > 0 && comma > 0) {
    // The earlier of the two separated thousands.
    if (dot > comma)
      text.remove(QLatin1Char(','));
    else
      text.remove(QLatin1Char('.'));
  }
  return TextToDouble(text);
}

int TextToInt(const QString& text) {
  return ReadLeadingInt(text, 10);
}

// Blanks between digits are dropped first: "FF FF" gives 65535 here, but 255 in
// HexToIntKeepBlanks, which stops at the blank.
int HexToInt(const QString& text) {
  QString compact = text;
  compact.remove(QLatin1Char(' '));
  return ReadLeadingInt(compact, 16);
}

int HexToIntKeepBlanks(const QString& text) {
  return ReadLeadingInt(text, 16);
}

// Checks which characters occur, not their order. Commas are not counted, so "1,234,567.5" passes,
// while "1.234.567" fails on its second point.
bool IsNumericText(const QString& text) {
  if (text.isEmpty()) return false;
  // Asked for every cell of a table that is written: no copy of the text.
  int points = 0;
  for (const QChar c : QStringView(text).trimmed()) {
    const char16_t u = c.unicode();
    if (u == u'.')
      ++points;
    else if (!((u >= u'0' && u <= u'9') || u == u'+' || u == u'-' || u == u','))
      return false;
  }
  return points <= 1;
}

// Rounds by printing and reading back, so the result is the double nearest to the printed decimal
// and agrees with what FormatDecimal shows. The exact binary value decides: 2.675 is stored
// slightly below that and gives 2.67 with two decimals.
double RoundDecimal(double value, int decimals) {
  return ReadLeadingDouble(PrintFixed(value, decimals));
}

double RoundTo2(double value) {
  return RoundDecimal(value, 2);
}

// x0 and x1 must differ, as their distance is the divisor. An x outside the two points is not
// clamped but continues the straight line.
double Interpolate(int x, int x0, double y0, int x1, double y1) {
  return y0 + static_cast<double>(x - x0) * (y1 - y0) / static_cast<double>(x1 - x0);
}

int RandomBelow(int n) {
  return static_cast<int>(static_cast<long long>(n) * (std::rand() % 32768) / 32767);
}

double ClampNonNegative(double x) {
  // NaN fails this comparison too and becomes 0.
  return x >= 0 ? x : 0;
}

COLORREF ColorOfIndex(int index) {
  switch (index) {
    case 0:
      return RGB(0, 0, 255);
    case 1:
      return RGB(0, 255, 0);
    case 2:
      return RGB(255, 255, 0);
    case 3:
      return RGB(255, 0, 0);
    case 4:
      return RGB(255, 0, 255);
    case 5:
      return RGB(255, 127, 127);
    case 6:
      return RGB(127, 127, 255);
    case 7:
      return RGB(127, 255, 42);
    case 8:
      return RGB(85, 170, 255);
    default:
      return RGB(0, 0, 0);
  }
}

// Changes characters one for one, so the length stays the same: "ß" remains, as do other accented
// letters such as "é".
QString MakeUpperGerman(const QString& text) {
  QString result = UpperAsciiText(text);
  for (QChar& c : result) {
    switch (c.unicode()) {
      case u'ä':
        c = QChar(u'Ä');
        break;
      case u'ü':
        c = QChar(u'Ü');
        break;
      case u'ö':
        c = QChar(u'Ö');
        break;
      default:
        break;
    }
  }
  return result;
}

// The result has exactly width characters. A text that is too long loses its right end here as
// well, although the blanks go to the left: "12345" at width 3 gives "123".
QString PadLeft(const QString& text, int width) {
  return text.left(std::max(width, 0)).rightJustified(width, QLatin1Char(' '));
}

QString PadRight(const QString& text, int width) {
  return text.left(std::max(width, 0)).leftJustified(width, QLatin1Char(' '));
}

QString RepeatText(const QString& text, int n) {
  return n <= 0 ? QString() : text.repeated(n);
}

bool StartsWithText(const QString& text, const QString& prefix, bool ignoreCase) {
  if (text.size() < prefix.size()) return false;
  // Folding covers a to z only, so "Ä" and "ä" still count as different.
  if (ignoreCase) return UpperAsciiText(text).startsWith(UpperAsciiText(prefix));
  return text.startsWith(prefix);
}

bool ContainsTextNoCase(const QString& text, const QString& part) {
  return UpperAsciiText(text).contains(UpperAsciiText(part));
}

QString TruncateText(const QString& text, int width) {
  return text.left(std::max(width, 0));
}

QString AppendBlankIfNotEmpty(const QString& text) {
  return text.isEmpty() ? text : text + QLatin1Char(' ');
}

QString Capitalize(const QString& text) {
  if (text.isEmpty()) return text;
  return MakeUpperGerman(text.left(1)) + text.mid(1);
}

bool StartsWithCase(const QString& text, const QString& prefix) {
  return text.startsWith(prefix);
}

// Takes the prefix first and the text second, the reverse of StartsWithText and StartsWithCase.
bool StartsWithNoCase(const QString& prefix, const QString& text) {
  if (prefix.isEmpty()) return true;
  return StartsWithText(text, prefix, true);
}

int CompareListItemTexts(const QString& first, const QString& second) {
  const qsizetype n = std::min(first.size(), second.size());
  for (qsizetype i = 0; i < n; ++i) {
    char16_t a = first[i].unicode(), b = second[i].unicode();
    // Folding to upper case places characters such as "_" behind the letters, while
    // CSortableStringArray::Sort folds to lower case and places them before. The two orders are
    // not interchangeable.
    if (a >= u'a' && a <= u'z') a = char16_t(a - 32);
    if (b >= u'a' && b <= u'z') b = char16_t(b - 32);
    if (a != b) return a < b ? -1 : 1;
  }
  return first.size() == second.size() ? 0 : (first.size() < second.size() ? -1 : 1);
}

int CountLines(const QString& text, int n) {
  return 1 + static_cast<int>(text.left(std::max(n, 0)).count(QLatin1Char('\n')));
}

QString TextAfter(const QString& text, const QString& marker) {
  const qsizetype found = text.indexOf(marker);
  return found < 0 ? QString() : text.mid(found + marker.size());
}

QString TakeLeft(QString& text, int n) {
  const QString taken = text.left(std::max(n, 0));
  // Removes what was really taken, so an n beyond the end simply empties the text.
  text.remove(0, taken.size());
  return taken;
}

bool SplitAround(const QString& text, const QString& open, const QString& close, QString& before,
                 QString& inside, QString& after) {
  const qsizetype start = text.indexOf(open);
  const qsizetype end = text.indexOf(close);
  // A close marker ahead of the first open marker also counts as no match. The three results are
  // left untouched whenever the call fails.
  if (start < 0 || end < 0 || end < start) return false;
  const qsizetype insideStart = start + open.size();
  // The close marker is searched from the start; when it overlaps the open
  // marker, take the next one after it.
  qsizetype closeAt = end;
  // With "--" and "-" on "a--b-c", both searches hit position 1; the repeat from position 3 finds
  // 4, giving "a", "b" and "c".
  if (closeAt < insideStart) closeAt = text.indexOf(close, insideStart);
  if (closeAt < 0) return false;
  // None of the results may be the same object as text, because text is still read after the first
  // assignment.
  before = text.left(start);
  inside = text.mid(insideStart, closeAt - insideStart);
  after = text.mid(closeAt + close.size());
  return true;
}

// Appends to fields without clearing it, and adds at least one field even for an empty text.
// Quotes around a field are dropped and separators within them are kept; an unclosed quote takes
// in the rest of the text.
void SplitQuotedFields(const QString& text, CStringArray& fields, QChar separator, int limit) {
  QString field;
  int count = 0;
  bool quoted = false;
  for (const QChar c : text) {
    if (quoted) {
      if (c == u'"') {
        quoted = false;
      } else {
        field += c;
        ++count;
      }
    } else if (c == separator) {
      fields.Add(field);
      field.clear();
      // A quote opens a quoted part only while the field is still empty; further on it is an
      // ordinary character, as in 5" pipe.
      count = 0;
    } else if (c == u'"' && count == 0) {
      // Lets long fields wrap at a blank, which is dropped: with limit 5, "abcdef gh" is split
      // after six characters, while "abcde gh" stays whole.
      quoted = true;
    } else if (c == u' ' && count > limit) {
      fields.Add(field);
      field.clear();
      count = 0;
    } else {
      field += c;
      ++count;
    }
  }
  fields.Add(field);
}

QStringList SplitQuotedFields(const QString& text, QChar separator, int limit) {
  CStringArray fields;
  SplitQuotedFields(text, fields, separator, limit);
  return QStringList(fields.begin(), fields.end());
}

int CountFields(const QString& text, QChar separator) {
  // Separators inside quotes count too, unlike in GetField, so the result can exceed the number of
  // fields GetField can return.
  return 1 + static_cast<int>(text.count(separator));
}

namespace {

// The position behind separator k of the framed text (k = 0: behind the
// leading one); 0 when the text ends first or a quote is not closed.
qsizetype EndOfSeparator(const QString& framed, int k, QChar separator) {
  // Valid positions start at 1 because of the leading separator, which leaves 0 free to report
  // failure.
  if (k == 0) return 1;
  int count = 0;
  for (qsizetype i = 1; i < framed.size(); ++i) {
    if (framed[i] == u'"') {
      const qsizetype close = framed.indexOf(QLatin1Char('"'), i + 1);
      if (close < 0) return 0;
      // Jumps to the closing quote, so separators in between are not counted.
      i = close;
      continue;
    }
    if (framed[i] == separator && ++count == k) return i + 1;
  }
  return 0;
}

}  // namespace

QString GetField(const QString& text, int n, QChar separator) {
  if (n < 0) return QString();
  // Framing gives the first and last field a separator on both sides, so no field needs a special
  // case. For field 1 of "a;b;c" the frame is ";a;b;c;", start is 3, end is 5, and one character,
  // "b", is cut out. Quotes around a field stay in the result.
  const QString framed = separator + text + separator;
  const qsizetype start = EndOfSeparator(framed, n, separator);
  const qsizetype end = EndOfSeparator(framed, n + 1, separator);
  // A missing field and an empty one both give the empty text; callers cannot tell them apart by
  // the result.
  if (start == 0 || end == 0) return QString();
  return framed.mid(start, end - 1 - start);
}

bool ReadQuotedLine(CArchive& archive, QString& line) {
  line.clear();
  if (!archive.ReadString(line)) return false;
  // An odd number of quotes means a quoted field is still open and the line break belongs to it,
  // so the next line is joined on. If the archive ends first, the call returns false and line
  // keeps the part read so far.
  while (line.count(QLatin1Char('"')) % 2 != 0) {
    QString next;
    if (!archive.ReadString(next)) return false;
    line += QLatin1Char('\n') + next;
  }
  return true;
}

namespace {

// Sort key of a character: its Windows-1252 byte with ASCII letters in lower
// case (the order of the framework's case-blind compare on code-page
// bytes); characters outside the code page sort behind, by their code.
uint SortKey(QChar c) {
  char16_t u = c.unicode();
  if (u >= u'A' && u <= u'Z') u = static_cast<char16_t>(u - u'A' + u'a');
  unsigned char byte = 0;
  if (UnicodeToCp1252(u, byte)) return byte;
  // Code-page bytes end at 0xFF, so the offset keeps these keys behind all of them.
  return 0x100u + u;
}

}  // namespace

void CSortableStringArray::Sort() {
  // Stable, like the neighbour-swapping passes it stands for: texts equal
  // without regard to case keep their order.
  std::stable_sort(begin(), end(), [](const QString& a, const QString& b) {
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
      const uint ka = SortKey(a[i]);
      const uint kb = SortKey(b[i]);
      // Umlauts compare by their bytes: "Ä" is 0xC4 and lies behind "z" at 0x7A, so "Ärger" comes
      // after "Zaun".
      if (ka != kb) return ka < kb;
    }
    // When one text begins with the other, the shorter comes first. Equal lengths must give false
    // here, since the sort requires a strict order.
    return a.size() < b.size();
  });
}
