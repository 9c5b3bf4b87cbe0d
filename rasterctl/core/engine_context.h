// The engine context: every process-wide value of the raster engine lives in
// one TRasterEngine. Each shared library that links the engine owns its own
// instance (RasterEngine()), so the control server and the conversion
// library keep their own settings, switches and decoder states side by side.
//
// Units that need state of their own (decoder tables, reference rows) keep it
// in a slot of the context: engine.State<TMyState>() makes the object on first
// use and keeps it until the context goes. No other unit adds globals.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <typeindex>
#include <utility>
#include <vector>

#include "rasterctl/raster/UCfg.h"

// What the host (control server, conversion library, tests) gives the engine
// of the user interface. The engine itself is plain C++ and shows nothing;
// the defaults do nothing and answer "no".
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
  virtual bool ClipboardHasText() { return false; }
  virtual int ScreenBitsPerPixel() { return 24; }
};

// Size of each shared scratch row: the widest row the engine accepts,
// 128000 pixels of 4 bytes.
constexpr size_t kScratchRowBytes = 512000;

class TRasterEngine {
 public:
  TRasterEngine();
  ~TRasterEngine();
  TRasterEngine(const TRasterEngine&) = delete;
  TRasterEngine& operator=(const TRasterEngine&) = delete;

  // The options record ("zev.cfg", see UCfg.h).
  TRasterSettings RasterSettings;

  // Messages (_Error.h): no box while SilentMessages is set; the text of the
  // last message is always kept.
  bool SilentMessages = false;
  std::string LastMessageText;
  // Byte size of the image the memory test was last asked about.
  int64_t LastImageSize = 0;

  // Cursor switches (RA_Utils.h).
  bool NoWaitCursor = false;
  bool KeepCursor = false;

  // The three shared scratch rows of the row coders, kScratchRowBytes each.
  uint8_t* ScratchRow1() { return scratch_[0].get(); }
  uint8_t* ScratchRow2() { return scratch_[1].get(); }
  uint8_t* ScratchRow3() { return scratch_[2].get(); }

  // Folders and texts of the configuration (UCfg.h). Native paths; the
  // folders end with "/".
  std::string LibraryFolder;
  std::string AppDataFolder;
  std::string ConfigFolder;
  std::string ConfigFileName;
  std::string ReadmeCommand;
  std::vector<std::string> RecentFileList;  // at most 4, newest first

  // The host's user interface; never null (a do-nothing host by default).
  IRasterHost& Host() { return host_ ? *host_ : default_host_; }
  // The host is not owned; null returns to the do-nothing host.
  void SetHost(IRasterHost* host) { host_ = host; }

  // The unit state of type T, made (default-constructed) on first use.
  template <class T>
  T& State() {
    void* p = FindState(std::type_index(typeid(T)));
    if (!p) {
      auto owned = std::make_shared<T>();
      p = owned.get();
      AddState(std::type_index(typeid(T)), std::move(owned));
    }
    return *static_cast<T*>(p);
  }
  // Drops every unit state (a test starts afresh).
  void ResetStates() { states_.clear(); }

 private:
  void* FindState(std::type_index type) const;
  void AddState(std::type_index type, std::shared_ptr<void> state);

  struct TFreeDeleter {
    void operator()(uint8_t* p) const;
  };
  // Zeroed by calloc: the pages of a large block are mapped on first touch,
  // so rows that a page never reaches cost no memory.
  std::unique_ptr<uint8_t, TFreeDeleter> scratch_[3];
  IRasterHost* host_ = nullptr;
  IRasterHost default_host_;
  std::vector<std::pair<std::type_index, std::shared_ptr<void>>> states_;
};

// The engine of the library that this code is linked into.
TRasterEngine& RasterEngine();
