/*
 * Makes the raster view control from the substitute factory if one is set, else from the
 * registered class, and remembers it in g_pControl. CreateRasterViewControl adds the layout on top
 * of CreateRasterViewControlObject. The pointer is not owned: the parent widget owns the control.
 */
#include "mero/panes/raster_view_host.h"

#include "platform/com/control_loader.h"
#include "platform/com/server_registration.h"

#include <QObject>
#include <QVBoxLayout>
#include <QWidget>

namespace {

IZevActiveFormX* g_pControl = nullptr;

// Built at the first use, so it is ready however early a caller comes.
RasterControlFactory& Factory() {
  static RasterControlFactory factory;
  return factory;
}

}  // namespace

void SetRasterControlFactory(RasterControlFactory factory) {
  Factory() = std::move(factory);
}

QString RegisteredControlLibrary() {
  if (Factory()) return QString();
  return QString::fromStdString(FindInprocServer(kCLSID_ZevActiveFormX));
}

IZevActiveFormX* CreateRasterViewControlObject(QWidget* parent) {
  if (!parent) return nullptr;
  IZevActiveFormX* control = nullptr;
  if (Factory()) {
    control = Factory()(parent);
  } else if (FAILED(CreateRegisteredControl(kCLSID_ZevActiveFormX, parent, &control))) {
    control = nullptr;
  }
  if (!control || !control->Widget()) return nullptr;
  g_pControl = control;
  // The comparison protects a newer control: if A goes after B was made, B stays current.
  QObject::connect(control->Widget(), &QObject::destroyed, [control] {
    if (g_pControl == control) g_pControl = nullptr;
  });
  return control;
}

QWidget* CreateRasterViewControl(QWidget* parent) {
  IZevActiveFormX* control = CreateRasterViewControlObject(parent);
  if (!control) return nullptr;
  QWidget* widget = control->Widget();
  // The control fills its pane.
  if (!parent->layout()) {
    auto* layout = new QVBoxLayout(parent);
    layout->setContentsMargins(0, 0, 0, 0);
  }
  parent->layout()->addWidget(widget);
  return widget;
}

IZevActiveFormX* GetRasterViewControl() {
  return g_pControl;
}
