// TRasterEngine, the engine context: every process-wide value of the raster
// engine lives in one TRasterEngine. Each shared library that links the
// engine owns its own instance (RasterEngine()), so the control server and
// the conversion library keep their own settings, switches and states side
// by side.
//
// Units that keep process-wide state of their own (the paste mode, the
// target page of the next TIFF save, the open PDF document) keep it in a
// slot of the context: engine.State<TMyState>() makes the object on first use
// and keeps it until the context goes. No other unit adds globals. Coders
// that only need scratch rows or tables take them as parameters and do not
// need the context at all.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <typeindex>
#include <utility>
#include <vector>

#include "rasterctl/core/raster_host.h"
#include "rasterctl/core/raster_settings.h"
#include "rasterctl/core/scratch_rows.h"

class TRasterEngine {
 public:
  TRasterEngine();
  ~TRasterEngine();
  TRasterEngine(const TRasterEngine&) = delete;
  TRasterEngine& operator=(const TRasterEngine&) = delete;

  // The options record ("zev.cfg", see raster_settings.h).
  TRasterSettings RasterSettings;

  // Messages (raster_messages.h): no box while SilentMessages is set; the
  // text of the last message is always kept.
  bool SilentMessages = false;
  std::string LastMessageText;
  // Byte size of the image the memory test was last asked about.
  int64_t LastImageSize = 0;

  // Cursor switches (host_services.h).
  bool NoWaitCursor = false;
  bool KeepCursor = false;

  // The three shared scratch rows, kScratchRowBytes each.
  TScratchRows Scratch;
  uint8_t* ScratchRow1() { return Scratch.Row1(); }
  uint8_t* ScratchRow2() { return Scratch.Row2(); }
  uint8_t* ScratchRow3() { return Scratch.Row3(); }

  // Folders and texts of the configuration (configuration.h). Native paths;
  // the folders end with "/".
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

  IRasterHost* host_ = nullptr;
  IRasterHost default_host_;
  std::vector<std::pair<std::type_index, std::shared_ptr<void>>> states_;
};

// The engine of the library that this code is linked into.
TRasterEngine& RasterEngine();
