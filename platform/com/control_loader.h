// The host's side of the control server: finds the library registered for
// a class in HKEY_CLASSES_ROOT of the key store, loads it by that absolute
// path, asks its DllGetClassObject for the class factory and has the
// factory create the control as a child widget.
#pragma once

#include "platform/com/zev_active_form_x.h"

class QWidget;

// The control of the class as a child of Parent, in *Object. The results:
// S_OK; REGDB_E_CLASSNOTREG when the class is not registered or its
// library is gone; CLASS_E_CLASSNOTAVAILABLE when the library does not
// load or has no DllGetClassObject; else the factory's answer. The library
// stays loaded for the rest of the process.
HRESULT CreateRegisteredControl(const CLSID& Clsid, QWidget* Parent, IZevActiveFormX** Object);
