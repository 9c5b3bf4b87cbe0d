// TWindowRasterHost, the raster engine's host in the library with windows:
// message boxes through the program's prompt (ui::MessageBox), the busy
// cursor as Qt's override cursor, pending events through Qt's event loop,
// key and input state from Qt, the desktop clipboard.
#pragma once

#include "rasterctl/ops/desktop_clipboard.h"

class TWindowRasterHost : public TDesktopClipboardHost {
 public:
  void ShowMessage(TMessageKind Kind, const std::string& Text) override;
  void SetBusyCursor(bool Busy) override;
  void ProcessMessages() override;
  bool KeyIsDown(int VirtualKey) override;
  int ScreenBitsPerPixel() override;

 private:
  bool busy_ = false;
};
