#include "platform/com/control_loader.h"

#include <sys/stat.h>

#include "platform/com/server_registration.h"
#include "platform/win/module.h"

HRESULT CreateRegisteredControl(const CLSID& clsid, QWidget* parent, IZevActiveFormX** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  const std::string path = FindInprocServer(clsid);
  struct stat info {};
  if (path.empty() || stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
    return REGDB_E_CLASSNOTREG;
  }
  // Loaded once; a library that is loaded already only counts one more
  // load, which is kept as the controls it makes may live to the end.
  HMODULE module = LoadLibrary(path);
  if (!module) return CLASS_E_CLASSNOTAVAILABLE;
  auto get = reinterpret_cast<DllGetClassObjectFn>(GetProcAddress(module, "DllGetClassObject"));
  if (!get) return CLASS_E_CLASSNOTAVAILABLE;
  void* factory = nullptr;
  HRESULT hr = get(&clsid, &kIID_IClassFactory, &factory);
  if (FAILED(hr) || !factory) return FAILED(hr) ? hr : CLASS_E_CLASSNOTAVAILABLE;
  return static_cast<IZevClassFactory*>(factory)->CreateInstance(parent, kIID_IZevActiveFormX,
                                                                 object);
}
