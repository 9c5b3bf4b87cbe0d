// The exports of the control server ZevActiveFormProj1.so, the only
// symbols the library shows (control_exports.map): registration in the key
// store, the class factory of the raster view control and the unload
// query; beside these four server exports, the start of the stand-alone
// raster program that the program zevraster calls.
#include <QApplication>
#include <string>
#include <vector>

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

// The stand-alone raster program in this library: its main window shown
// maximised, the files opened by its start message. 1 when it started
// (the caller then runs the application's event loop), else 0.
ZEV_EXPORT int ZevStartRasterProgram(int count, const char* const* files) {
  std::vector<std::string> names;
  for (int i = 0; files && i < count; ++i) {
    if (files[i]) names.emplace_back(files[i]);
  }
  return StartRasterProgram(names) ? 1 : 0;
}
