// The host's binding of the raster view control: creates the control of the
// class registered for ZevActiveFormX (the library named in the key store's
// HKEY_CLASSES_ROOT, platform/com) as a child widget of a pane and keeps
// its interface for the rest of Mero. The document-view pane hosts it
// through its wrapper (raster_view_control.h); tests put a factory of
// their own in the place of the registered class.
#pragma once

#include "platform/com/zev_active_form_x.h"

#include <QString>

#include <functional>

class QWidget;

// Makes the control as a child of parent; null when it cannot. Null puts
// the registered class back.
using RasterControlFactory = std::function<IZevActiveFormX*(QWidget* parent)>;
void SetRasterControlFactory(RasterControlFactory factory);

// The library the key store names for the control's class (empty while a
// factory stands in, or when none is registered).
QString RegisteredControlLibrary();

// The control as a child of parent (the factory's, else the registered
// class's); null when the class is not registered or the control cannot be
// made. It becomes the current control until its widget goes.
IZevActiveFormX* CreateRasterViewControlObject(QWidget* parent);
// The same, laid out to fill the parent; answers the control's widget.
QWidget* CreateRasterViewControl(QWidget* parent);
// The control created last and still alive; null when there is none.
IZevActiveFormX* GetRasterViewControl();
