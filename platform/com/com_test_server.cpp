// A small in-process server for the tests of regsvr32 and of the
// registration: it registers the made-up class kTestServerClsid for its
// own file, or fails when the environment variable
// MERO_COM_TEST_SERVER_FAIL is set.
#include <cstdlib>

#include "platform/com/com_test_support.h"
#include "platform/com/server_registration.h"
#include "platform/win/module.h"

#define TEST_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

TInprocServerEntry Entry() {
  TInprocServerEntry e;
  e.Clsid = kTestServerClsid;
  e.Name = "Testserver";
  e.ProgId = "ComTest.Server";
  e.TypeLib = kTestServerLibid;
  e.TypeLibName = "Testserver Bibliothek";
  return e;
}

}  // namespace

TEST_EXPORT HRESULT DllRegisterServer() {
  if (std::getenv("MERO_COM_TEST_SERVER_FAIL")) return SELFREG_E_CLASS;
  TInprocServerEntry e = Entry();
  e.Path = GetModulePathOfAddress(reinterpret_cast<const void*>(&DllRegisterServer));
  return RegisterInprocServer(e);
}

TEST_EXPORT HRESULT DllUnregisterServer() {
  return UnregisterInprocServer(kTestServerClsid, "ComTest.Server", kTestServerLibid);
}
