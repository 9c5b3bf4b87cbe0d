// The four exports of the control server ZevActiveFormProj1.so, the only
// symbols the library shows (control_exports.map): registration in the key
// store, the class factory of the raster view control and the unload
// query.
#include <QApplication>

#include "platform/com/server_registration.h"
#include "platform/com/zev_active_form_x.h"
#include "platform/win/module.h"
#include "rasterctl/editor/library_startup.h"
#include "rasterctl/editor/zev_active_form.h"

#define ZEV_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// OLEMISC_SIMPLEFRAME | OLEMISC_ACTSLIKELABEL.
constexpr DWORD kMiscStatus = 0x12000;

class TZevActiveFormXFactory final : public IZevClassFactory {
 public:
  HRESULT CreateInstance(QWidget* parent, const IID& iid, IZevActiveFormX** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (!(iid == kIID_IZevActiveFormX)) return E_NOINTERFACE;
    if (!parent) return E_INVALIDARG;
    if (!StartControlLibrary()) return CLASS_E_CLASSNOTAVAILABLE;
    *object = new TZevActiveFormX(parent);
    return S_OK;
  }
  HRESULT LockServer(BOOL lock) override {
    locks_ += lock ? 1 : -1;
    if (locks_ < 0) locks_ = 0;
    return S_OK;
  }
  int Locks() const { return locks_; }

 private:
  int locks_ = 0;
};

TZevActiveFormXFactory& Factory() {
  static TZevActiveFormXFactory factory;
  return factory;
}

}  // namespace

ZEV_EXPORT HRESULT DllRegisterServer() {
  TInprocServerEntry entry;
  entry.Clsid = kCLSID_ZevActiveFormX;
  entry.Name = kZevActiveFormXName;
  entry.ProgId = kZevActiveFormXProgId;
  entry.Path = GetModulePathOfAddress(reinterpret_cast<const void*>(&DllRegisterServer));
  entry.MiscStatus = kMiscStatus;
  entry.TypeLib = kLIBID_ZevActiveFormProj1;
  entry.TypeLibName = "ZevActiveFormProj1 Bibliothek";
  return RegisterInprocServer(entry);
}

ZEV_EXPORT HRESULT DllUnregisterServer() {
  return UnregisterInprocServer(kCLSID_ZevActiveFormX, kZevActiveFormXProgId,
                                kLIBID_ZevActiveFormProj1);
}

ZEV_EXPORT HRESULT DllGetClassObject(const CLSID* clsid, const IID* iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (!clsid || !(*clsid == kCLSID_ZevActiveFormX)) return CLASS_E_CLASSNOTAVAILABLE;
  if (!iid || !(*iid == kIID_IClassFactory)) return E_NOINTERFACE;
  *object = static_cast<IZevClassFactory*>(&Factory());
  return S_OK;
}

ZEV_EXPORT HRESULT DllCanUnloadNow() {
  return TZevActiveFormX::LiveCount() == 0 && Factory().Locks() == 0 ? S_OK : S_FALSE;
}
