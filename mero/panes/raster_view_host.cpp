#include "mero/panes/raster_view_host.h"

#include "platform/com/control_loader.h"

#include <QObject>
#include <QVBoxLayout>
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
  // The control fills its pane.
  if (!parent->layout()) {
    auto* layout = new QVBoxLayout(parent);
    layout->setContentsMargins(0, 0, 0, 0);
  }
  parent->layout()->addWidget(widget);
  g_pControl = control;
  QObject::connect(widget, &QObject::destroyed, [control] {
    if (g_pControl == control) g_pControl = nullptr;
  });
  return widget;
}

IZevActiveFormX* GetRasterViewControl() {
  return g_pControl;
}
