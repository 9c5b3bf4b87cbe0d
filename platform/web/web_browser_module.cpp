// The one entry of the engine's module: its table of the browser's start
// check and of the browser's creation (see web_browser_interface.h).
#include "platform/web/web_browser.h"
#include "platform/web/web_browser_interface.h"

namespace {

QString ModuleStartFailure() {
  return CWebBrowser2::StartFailure();
}

IWebBrowser* CreateBrowser(QWidget* parent) {
  return new CWebBrowser2(parent);
}

const TWebBrowserModule kModule = {kWebBrowserModuleVersion, &ModuleStartFailure, &CreateBrowser};

}  // namespace

extern "C" __attribute__((visibility("default"))) const TWebBrowserModule* MeroWebBrowserModule() {
  return &kModule;
}
