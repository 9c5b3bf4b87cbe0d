// The value rules of freedesktop desktop entries ("[Desktop Entry]" files
// that the desktop, its menus and its file associations read): the escapes
// of a string value, and the quoting of one argument of an Exec line.
#pragma once

#include <QString>

// A string value as the entry stores it: '\', line breaks, tabs and
// carriage returns escaped.
QString DesktopEntryValue(const QString& text);
// One argument of an Exec line: quoted where it holds a reserved
// character (inside the quotes '"', '`', '$' and '\' escaped) and '%'
// doubled, so that it is no field code. The whole line then goes through
// DesktopEntryValue.
QString DesktopExecArgument(const QString& argument);
