/*
 * Turns a definition's separator text into one character and gives values and fields the form they
 * take in a delimited row. A separator text is tried as a name first, then as a typed character,
 * and falls back to TAB. The two text functions work one after the other on a value: line breaks
 * are replaced and the length is cut before quoting, so quotes never count towards the limit.
 */
#include "mero/export/export_format.h"

#include "mero/services/res_strings.h"
#include "platform/win/codepage.h"

#include <QStringList>

namespace {

// The active language's text is compared first, then the fixed names, so a stored name keeps its
// meaning when the interface language changes.
bool IsNameOf(const QString& text, unsigned stringId, std::initializer_list<const char*> names) {
  if (text.compare(LoadResString(stringId), Qt::CaseInsensitive) == 0) return true;
  for (const char* name : names)
    if (text.compare(QLatin1String(name), Qt::CaseInsensitive) == 0) return true;
  return false;
}

}  // namespace

QChar ExportSeparatorOf(const QString& trennzeichen) {
  // Only the name comparison uses the trimmed copy: " Komma " gives a comma, but " | " has three
  // characters, matches nothing and gives TAB.
  const QString text = trennzeichen.trimmed();
  if (IsNameOf(text, kStringSemikolon, {"Semikolon", "Semicolon"})) return QLatin1Char(';');
  if (IsNameOf(text, kStringKomma, {"Komma", "Comma"})) return QLatin1Char(',');
  if (IsNameOf(text, kStringTabulator, {"Tabulator", "Tab"})) return QLatin1Char('\t');
  // A typed character stands for itself (a blank too, which trimming
  // would have removed), when the file can hold it.
  if (IsExportSeparatorCharacter(trennzeichen)) return trennzeichen[0];
  return QLatin1Char('\t');
}

bool IsExportSeparatorCharacter(const QString& text) {
  if (text.size() != 1) return false;
  const QChar c = text[0];
  unsigned char byte = 0;
  return c != QLatin1Char('"') && c != QLatin1Char('\r') && c != QLatin1Char('\n') &&
         !c.isSurrogate() && UnicodeToCp1252Strict(c.unicode(), byte);
}

bool IsUnwritableExportSeparator(const QString& trennzeichen) {
  // Counted in code points, so a character stored as a surrogate pair counts as one. The size test
  // comes first and keeps characters[0] from being read on empty text.
  const QList<uint> characters = trennzeichen.toUcs4();
  unsigned char byte = 0;
  return characters.size() == 1 && !UnicodeToCp1252Strict(characters[0], byte);
}

QString QuoteExportField(const QString& field, QChar separator, bool quoted) {
  const bool needed = field.contains(separator) || field.contains(QLatin1Char('"')) ||
                      field.contains(QLatin1Char('\r')) || field.contains(QLatin1Char('\n'));
  if (!quoted && !needed) return field;
  QString out;
  out.reserve(field.size() + 2);
  out += QLatin1Char('"');
  for (QChar c : field) {
    if (c == QLatin1Char('"')) out += QLatin1Char('"');
    out += c;
  }
  out += QLatin1Char('"');
  return out;
}

QString ExportValueText(const QString& value, int limit) {
  QString out;
  if (value.contains(QLatin1Char('\r')) || value.contains(QLatin1Char('\n'))) {
    out.reserve(value.size() + 8);
    for (QChar c : value) {
      if (c == QLatin1Char('\r')) continue;
      if (c == QLatin1Char('\n'))
        out += QStringLiteral("\\n ");
      else
        out += c;
    }
  } else {
    out = value;
  }
  // The cut sees the replaced text, where each LF takes three characters; a negative limit means
  // no cut.
  if (limit >= 0 && out.size() > limit) out.truncate(limit);
  return out;
}
