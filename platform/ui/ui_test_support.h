// Helpers of the platform/ui tests: the application object and the folder
// that window grabs are written to.
#pragma once

#include <QDir>
#include <QString>
#include <QWidget>

#include <cstdio>
#include <cstdlib>

#include "platform/ui/application.h"

namespace ui::test {

// $MERO_TEST_OUTPUT_DIR, else "mero-ui-test-output" below the temporary
// folder; created when missing.
inline QString OutputDir() {
  QString dir = QString::fromLocal8Bit(std::getenv("MERO_TEST_OUTPUT_DIR"));
  if (dir.isEmpty()) dir = QDir::temp().filePath(QStringLiteral("mero-ui-test-output"));
  QDir().mkpath(dir);
  return dir;
}

// Grabs the widget into name.png in the output folder and prints the path.
inline QString GrabToPng(QWidget* widget, const QString& name) {
  const QString path = QDir(OutputDir()).filePath(name + QStringLiteral(".png"));
  widget->grab().save(path);
  std::printf("window grab: %s\n", path.toLocal8Bit().constData());
  return path;
}

}  // namespace ui::test
