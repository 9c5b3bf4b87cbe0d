// Text encoders: Mero's texts in the outside forms it hands them to (HTML
// pages, RTF clipboard data, the XML form of entries, identifiers, URLs),
// the date-format setting, typed dates and times, and the words for
// booleans, numbers, weekdays and months.
//
// Every encoder is a fixed sequence of replacements over the whole text,
// applied in order; the order matters because later steps see the output of
// earlier ones. Replacements are exact and run left to right.
#pragma once

#include "platform/mfc/datetime.h"

#include <QString>

// --- Encoders in use ---------------------------------------------------

// For HTML pages: CR LF becomes "<BR>", the German umlauts and "ß" become
// named entities. Nothing else is escaped, so texts may carry their own
// markup.
QString TextToHtml(const QString& text);

// For the RTF clipboard form: CR LF becomes "\par ", the umlauts and "ß"
// become \'xx escapes. Backslashes and braces pass unchanged.
QString TextToRtf(const QString& text);

// The value form of a field in the XML form of entries: "&", "<", ">", the
// double quote and every character above 127 become character references
// (the umlauts, "°", "²", "³", "´", "ß" by their code, "µ", "~", "€" by
// name, every other one as "&#<decimal code>;"), line ends become
// backslash-n, a backslash-n of the text becomes a doubled backslash and n,
// control characters become blanks and runs of blanks alternate blank and
// "#20;"; a blank at the start or the end of the text is "#20;" (the XML
// parser drops blanks there).
QString EncodeXmlText(const QString& text);
// Reverses EncodeXmlText; line ends come back as CR LF. Reads the form that
// older versions wrote (where unknown characters above 127 had become
// blanks) as well, and any decimal or hexadecimal character reference.
QString DecodeXmlText(const QString& text);

// first when the flag is set, else second (the XML writers pass "Y", "N").
QString ChooseText(bool flag, const QString& first, const QString& second);

// --- Further encoders --------------------------------------------------

QString UmlautsToHtml(const QString& text);  // TextToHtml without line breaks
// & \ < > umlauts and " as entities, every other character beyond ASCII as
// a numeric character reference ("€" as "&#8364;"): the text is ASCII, read
// alike in a page of any encoding, and a page written in Windows-1252 (the
// published bundle pages, whose templates say their own encoding) loses
// none of its characters.
QString EscapeHtml(const QString& text);
QString EscapeHtmlWithBreaks(const QString& text);  // EscapeHtml, CR LF -> <BR>
// The entities of EscapeHtml (with Breaks: and CR LF as <BR>) of text
// appended to out; other characters stay as they are (for UTF-8 pages).
void AppendEscapedHtml(QString& out, QStringView text, bool Breaks);
QString HtmlToText(const QString& text);    // <BR>, umlaut entities, &Prime;
QString UmlautsToRtf(const QString& text);  // TextToRtf without line breaks
QString EscapeRtf(const QString& text);     // \ umlauts { }
QString TextToTex(const QString& text);
// Letters, digits and "." stay, a blank becomes "+", every other character
// "%XX" of its Windows-1252 byte (of its UTF-8 bytes when it has none).
QString EncodeUrl(const QString& text);
// "+" becomes a blank, "%XX" the Windows-1252 character of that byte.
QString DecodeUrl(const QString& text);
// Blanks and punctuation to "_", umlauts spelled out ("Ü" -> "Ue").
QString MakeIdentifier(const QString& text);
// MakeIdentifier upper-cased (ASCII), cut or blank-padded to width.
QString MakeFieldName(const QString& text, int width);
QString QuotesToApostrophes(const QString& text);
// Drops every "<" and everything up to and including the next ">".
QString StripTags(const QString& text);
// A menu caption without "&" mnemonics and without its tab and accelerator.
QString StripMenuText(const QString& text);
// With the flag, every character but the last has the eight bits of its
// Windows-1252 byte inverted (inverting twice gives the text back; a
// character outside the code page becomes "?" first). Without it the text
// is returned unchanged.
QString InvertText(const QString& text, bool flag);

// --- Date-format setting -------------------------------------------------

// German order (day before month, ".") when string resource 10157 of the
// active resources reads "Datumsformat", else US order (month first, "/").
bool IsGermanDateFormat();
bool IsUsDateFormat();

// --- Words ----------------------------------------------------------------

QString BoolToDigit(bool flag);       // "1" or "0"
QString BoolToJaNein(bool flag);      // strings 10137 / 10138
QString BoolToWahrFalsch(bool flag);  // strings 10139 / 10140
// 0 to 12 as German words; 1 is "ein" for gender 1, "eine" for gender 2,
// else "eins"; any other number in decimal digits.
QString NumberWord(int n, int gender);
QString GetWeekdayName(const COleDateTime& date);     // "Mo"; empty when invalid
QString WeekdayNameOfDate(const COleDateTime& date);  // "Montag"; empty when invalid
QString WeekdayNameByIndex(int index);                // 0 Montag ... 6 Sonntag, 7 Montag
QString MonthName(int month);                         // 1 to 12, else "-"

// --- Dates and times typed by the user ------------------------------------

// "0503" (day and month), "050324" (and two-digit year), "+7" / "-7" (days
// from now, time kept), else day, month and year tokens ("5.3.24", "5.3.",
// "5") with missing parts from today. The order of day and month follows
// IsGermanDateFormat. An impossible date gives an invalid value.
COleDateTime ParseDateInput(const QString& text);
// The same with an explicit order and "now" (for callers that have them).
COleDateTime ParseDateInput(const QString& text, bool germanOrder, const COleDateTime& now);

// Hour, minute and second tokens ("12:30", "9.15.20"); the empty text gives
// the current time. The result is a time of day (on 30 December 1899).
COleDateTime ParseTimeInput(const QString& text);
COleDateTime ParseTimeInput(const QString& text, const COleDateTime& now);

// "1230" -> "12:30", "9" -> "9:00"; a text with ":" stays.
QString NormalizeTimeText(const QString& text);
// Typed time to "%H:%M"; empty when it cannot be read.
QString NormalizeTimeInput(const QString& text);
