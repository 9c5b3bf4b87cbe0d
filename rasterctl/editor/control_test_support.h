// What the tests of the control's side of the editor folder share: one
// QApplication on the offscreen platform, a recording engine host, and the
// grab of a widget into a PNG file of the folder MERO_SCREENSHOT_DIR (when
// that is set) so that a picture can be looked at.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QWidget>

#include "rasterctl/core/raster_host.h"

namespace control_test {

inline void EnsureApplication() {
  static int argc = 1;
  static char name[] = "rasterctl_editor_test";
  static char* argv[] = {name, nullptr};
  if (!QCoreApplication::instance()) new QApplication(argc, argv);
}

// The widget's picture; saved as <name>.png when MERO_SCREENSHOT_DIR names
// a folder.
inline QImage Screenshot(QWidget& widget, const QString& name) {
  const QImage image = widget.grab().toImage();
  if (const char* folder = std::getenv("MERO_SCREENSHOT_DIR")) {
    QDir().mkpath(QString::fromLocal8Bit(folder));
    image.save(QString::fromLocal8Bit(folder) + QLatin1Char('/') + name + QStringLiteral(".png"));
  }
  return image;
}

class RecordingHost : public IRasterHost {
 public:
  void ShowMessage(TMessageKind, const std::string& text) override { Messages.push_back(text); }
  std::vector<std::string> Messages;
};

}  // namespace control_test
