// Number and text utilities: numbers to text and back with an explicit
// decimal character (never the process locale), padding and cutting of
// texts, and the fields of delimited lines.
#pragma once

#include "platform/mfc/arrays.h"
#include "platform/win/win_types.h"

#include <QString>
#include <QStringList>

class CArchive;

// --- Decimal separator of the options ---------------------------------------

// The decimal separator of the program's options (g_Options,
// "Dezimaltrennzeichen"), used wherever a caller passes an empty separator.
QString GetDecimalSeparator();

// --- Numbers to text ---------------------------------------------------------

// n in decimal with zeros put in front up to width characters; the zeros go
// after the sign: (7, 3) "007", (-5, 3) "-05", (1234, 2) "1234".
QString FormatZeroPadded(int n, int width);
QString FormatZeroPadded8(int n);
QString FormatInt(int n);
// Fixed-point with that many decimals; separator "" means the options'
// separator. No grouping.
QString FormatDecimal(double value, int decimals, const QString& separator);
// Empty when the value prints as 0 does (with the options' separator).
QString FormatDecimalOrEmpty(double value, int decimals, const QString& separator);
// Fixed-point with groups of three: (-1234567.891, 2, ",") "-1.234.567,89";
// the group mark is "." unless the separator is ".", then ",".
QString FormatDecimalGrouped(double value, int decimals, const QString& separator);
QString FormatEuro(double value);          // "1234,50 Euro"
QString FormatDecimalComma(double value);  // grouped, 2 decimals, ","
// Options' separator, zeros in front up to 12 characters.
QString FormatDecimalPadded(double value, int decimals = 2);
// Upper-case hexadecimal with zeros in front up to width characters.
QString FormatHex(int n, int width);
// Decimal hours as "HH:MM" or "HH:MM:SS", each part cut toward zero.
QString FormatHoursMinutes(double hours, bool withSeconds);
QString FormatHoursClock(double hours);

// --- Text to numbers -------------------------------------------------------

// "," counts as "."; reads the number at the start (white space skipped),
// stops at the first character that does not fit; 0 when nothing fits.
double TextToDouble(const QString& text);
// A decimal as number fields take it: "1.234,5" and "1,234.5" give 1234.5,
// "2,5" and "2.5" 2.5 (the options' separator, when another, counts as
// "."), an empty text the empty value, a text without a leading number 0.
// The C library's locale plays no part.
double ReadDecimalText(const QString& text, double emptyValue);
int TextToInt(const QString& text);
// Hexadecimal after removing every blank; HexToIntKeepBlanks reads as it
// stands (leading white space skipped).
int HexToInt(const QString& text);
int HexToIntKeepBlanks(const QString& text);
// Non-empty, only "0123456789+-.," after trimming, at most one ".". A text
// of blanks only counts as numeric.
bool IsNumericText(const QString& text);
// Rounded by printing with that many decimals ("." as separator) and
// reading back, as forms compare edited values with stored ones.
double RoundDecimal(double value, int decimals);
double RoundTo2(double value);

// y0 + (x - x0) * (y1 - y0) / (x1 - x0).
double Interpolate(int x, int x0, double y0, int x1, double y1);
int RandomBelow(int n);  // n * rand() / 32767
double ClampNonNegative(double x);
// 0 blue, 1 green, 2 yellow, 3 red, 4 magenta, 5 light red, 6 light blue,
// 7 light green, 8 sky blue; black for any other index.
COLORREF ColorOfIndex(int index);

// --- Texts ---------------------------------------------------------------------

// ASCII letters and ä ü ö upper-cased; "ß" stays.
QString MakeUpperGerman(const QString& text);
// Cut to width, then blanks in front (PadLeft) or behind (PadRight).
QString PadLeft(const QString& text, int width);
QString PadRight(const QString& text, int width);
QString RepeatText(const QString& text, int n);
// With ignoreCase both are upper-cased (ASCII) first.
bool StartsWithText(const QString& text, const QString& prefix, bool ignoreCase);
bool ContainsTextNoCase(const QString& text, const QString& part);
QString TruncateText(const QString& text, int width);
QString AppendBlankIfNotEmpty(const QString& text);
QString Capitalize(const QString& text);
bool StartsWithCase(const QString& text, const QString& prefix);
// True for an empty prefix; ASCII case ignored.
bool StartsWithNoCase(const QString& prefix, const QString& text);
// Compares the texts two list items show in the sort column, without regard
// to ASCII case: negative, zero or positive. The list control finds the
// texts by the items' data and hands them here.
int CompareListItemTexts(const QString& first, const QString& second);
// 1 + the line feeds among the first n characters.
int CountLines(const QString& text, int n);
// What follows the first occurrence of the marker; empty without one.
QString TextAfter(const QString& text, const QString& marker);
// Removes the first n characters from the text and answers them.
QString TakeLeft(QString& text, int n);
// Text before the open marker, between the markers and after the close
// marker; false when a marker is missing or the close marker comes first.
bool SplitAround(const QString& text, const QString& open, const QString& close, QString& before,
                 QString& inside, QString& after);

// --- Fields of delimited lines -----------------------------------------------

// Appends the fields of the text: the separator ends a field; a double
// quote at the start of a field opens quotes, in which separators are
// text (the quotes are dropped); a blank in a field longer than the limit
// ends the field (over-long fields break at blanks). The last field is
// always appended, even when empty.
void SplitQuotedFields(const QString& text, CStringArray& fields, QChar separator, int limit);
QStringList SplitQuotedFields(const QString& text, QChar separator, int limit);
// 1 + the separators of the text (quotes not considered).
int CountFields(const QString& text, QChar separator);
// Field n (from 0); separators inside double quotes do not count and the
// quotes stay; a field beyond the last is empty.
QString GetField(const QString& text, int n, QChar separator);
// Reads a line of a text archive and, while it holds an odd number of
// double quotes, the next ones (joined by a line feed). False when the
// archive ends before the first line or inside an open quote.
bool ReadQuotedLine(CArchive& archive, QString& line);

// The framework's string array with a sort that ignores ASCII case.
class CSortableStringArray : public CStringArray {
 public:
  // Ascending, ASCII case ignored; equal texts keep their order.
  void Sort();
};
