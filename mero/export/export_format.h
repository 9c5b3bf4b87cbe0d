// The format of the delimited export file: the separator a definition's
// "Trennzeichen" stands for, the quoting of a field and the form of a
// field's value in a row.
//
// The separator is a language-neutral choice: the names of the three
// separators in every interface language ("Semikolon", "Komma",
// "Tabulator" and their English names, without regard to case) and a
// typed single character, which is used as it stands when the file's code
// page holds it (the form page refuses one it does not). Any other text,
// and the empty text, gives TAB.
//
// Quoting follows RFC 4180: with quoting on, every field is enclosed in
// double quotes and an embedded double quote is doubled; with quoting off,
// a field that holds the separator, a double quote, CR or LF is quoted in
// the same way, so that the file reads back field for field.
#pragma once

#include <QChar>
#include <QString>

#include "mero/services/res_strings.h"

// The separator character of a "Trennzeichen" text.
QChar ExportSeparatorOf(const QString& trennzeichen);
// Whether the text is one typed character that stands for itself: not a
// double quote, CR or LF, and one of the characters Windows-1252 defines.
bool IsExportSeparatorCharacter(const QString& text);
// Whether the text is one character that Windows-1252 has no byte for
// (such as "λ"): the export file could not hold it as its separator.
bool IsUnwritableExportSeparator(const QString& trennzeichen);
// The field as written: quoted when asked or needed.
QString QuoteExportField(const QString& field, QChar separator, bool quoted);
// A value of a row: CR removed, LF as backslash, "n" and a blank, then cut
// to limit characters when limit is 0 or more.
QString ExportValueText(const QString& value, int limit);
