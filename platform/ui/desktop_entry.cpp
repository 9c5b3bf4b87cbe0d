/*
 * Builds desktop entry text character by character, in two layers: Exec quoting comes first and
 * value escaping last, so a backslash added by the quoting is doubled in turn. An argument "$"
 * becomes "\$" inside quotes and is stored as "\\$".
 */
#include "platform/ui/desktop_entry.h"

QString DesktopEntryValue(const QString& text) {
  QString value;
  value.reserve(text.size());
  for (const QChar c : text) {
    switch (c.unicode()) {
      case u'\\':
        value += QLatin1String("\\\\");
        break;
      case u'\n':
        value += QLatin1String("\\n");
        break;
      case u'\t':
        value += QLatin1String("\\t");
        break;
      case u'\r':
        value += QLatin1String("\\r");
        break;
      default:
        value += c;
    }
  }
  return value;
}

QString DesktopExecArgument(const QString& argument) {
  static const QString kReserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
  // An empty argument needs quotes as well, or it would vanish from the line.
  bool quote = argument.isEmpty();
  for (const QChar c : argument)
    if (kReserved.contains(c)) quote = true;
  QString result;
  if (quote) result += u'"';
  for (const QChar c : argument) {
    if (c == u'%') {
      result += QLatin1String("%%");
      continue;
    }
    if (quote && (c == u'"' || c == u'`' || c == u'$' || c == u'\\')) result += u'\\';
    result += c;
  }
  if (quote) result += u'"';
  return result;
}
