// IRasterHost, the raster engine's host interface, and TMessageKind, the
// kinds of its message boxes.
//
// The engine is plain C++ without Qt and shows nothing itself: everything it
// needs of a user interface (message boxes, the busy cursor, key and input
// state, the clipboard, the screen depth, the folder picker) it asks its
// host. A host that shows windows (the control server, the stand-alone
// raster program) answers these calls through ui::IPrompt
// (platform/ui/prompt.h), the program's one prompt seam, and its clipboard
// and cursor services. The do-nothing defaults below serve the conversion
// library and the tests: they show nothing and answer "no".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum class TMessageKind { Error, Information, Warning };

class IRasterHost {
 public:
  virtual ~IRasterHost() = default;
  // A modal message box with an OK button; returns when it was closed.
  virtual void ShowMessage(TMessageKind /*kind*/, const std::string& /*text*/) {}
  // Busy cursor on (true) or the default cursor back (false).
  virtual void SetBusyCursor(bool /*busy*/) {}
  // Lets the host handle pending user-interface events.
  virtual void ProcessMessages() {}
  virtual bool KeyIsDown(int /*virtual_key*/) { return false; }
  // A mouse press or key press waits (looked at, not removed).
  virtual bool InputPending() { return false; }
  virtual bool ClipboardHasImage() { return false; }
  // The clipboard's picture as a packed DIB (header, colours, rows); empty
  // when it holds none.
  virtual std::vector<uint8_t> ClipboardDib() { return {}; }
  // Puts a packed DIB on the clipboard; false when that failed.
  virtual bool SetClipboardDib(const uint8_t* /*dib*/, size_t /*size*/) { return false; }
  virtual bool ClipboardHasText() { return false; }
  virtual int ScreenBitsPerPixel() { return 24; }
  // The folder the user picks below root_folder; empty when cancelled.
  virtual std::string BrowseForFolder(const std::string& /*root_folder*/,
                                      const std::string& /*title*/) {
    return {};
  }
};
