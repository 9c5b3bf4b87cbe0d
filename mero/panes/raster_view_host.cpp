#include "mero/panes/raster_view_host.h"

#include "platform/com/control_loader.h"

#include <QObject>
#include <QWidget>

namespace {

IZevActiveFormX* g_pControl = nullptr;

}  // namespace

QWidget* CreateRasterViewControl(QWidget* parent) {
  if (!parent) return nullptr;
  IZevActiveFormX* control = nullptr;
  if (FAILED(CreateRegisteredControl(kCLSID_ZevActiveFormX, parent, &control)) || !control) {
    return nullptr;
  }
  QWidget* widget = control->Widget();
  g_pControl = control;
  QObject::connect(widget, &QObject::destroyed, [control] {
    if (g_pControl == control) g_pControl = nullptr;
  });
  return widget;
}

IZevActiveFormX* GetRasterViewControl() {
  return g_pControl;
}
