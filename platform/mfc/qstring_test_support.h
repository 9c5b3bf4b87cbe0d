// Lets GoogleTest print QString values as text in failure messages, and
// makes a QString of a UTF-16 literal (tests only).
#pragma once

#include <QString>

#include <ostream>

inline void PrintTo(const QString& text, std::ostream* os) {
  *os << '"' << text.toStdString() << '"';
}

inline QString U(const char16_t* text) {
  return QString::fromUtf16(text);
}
