// The host's binding of the raster view control: creates the control of the
// class registered for ZevActiveFormX (the library named in the key store's
// HKEY_CLASSES_ROOT, platform/com) as a child widget of a pane and keeps
// its interface for the rest of Mero. The document-view pane hosts it;
// until the panes come it is the minimal host that creates the control.
#pragma once

#include "platform/com/zev_active_form_x.h"

class QWidget;

// The control as a child of parent; null when the class is not registered
// or the control cannot be made.
QWidget* CreateRasterViewControl(QWidget* parent);
// The control created last and still alive; null when there is none.
IZevActiveFormX* GetRasterViewControl();
