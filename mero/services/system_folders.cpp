/*
 * Answers two fixed folder paths and looks up environment variables, converting name and value
 * through the local 8-bit encoding.
 */
#include "mero/services/system_folders.h"

#include <stdlib.h>

QString GetWindowsFolder() {
  return QStringLiteral("/usr");
}

QString GetSystemFolder() {
  return QStringLiteral("/usr/bin");
}

QString GetEnvironmentVariable(const QString& name) {
  if (name.isEmpty() || name.contains(QLatin1Char('='))) return QString();
  const char* value = getenv(name.toLocal8Bit().constData());
  return value == nullptr ? QString() : QString::fromLocal8Bit(value);
}
