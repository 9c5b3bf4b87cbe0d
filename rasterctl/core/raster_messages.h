// The one message sink of the raster components: ShowRasterError and the
// three plain message boxes, and TSilentMessages, which silences them for a
// scope. Every message is kept as the engine's last message text and shown
// through the host unless SilentMessages is set.
#pragma once

#include <string>

#include "rasterctl/core/engine_context.h"

void ShowRasterError(TRasterEngine& engine, const std::string& file_name, int code);
void MsgBoxError(TRasterEngine& engine, const std::string& text);
void MsgBoxInfo(TRasterEngine& engine, const std::string& text);
void MsgBoxWarning(TRasterEngine& engine, const std::string& text);

// Sets SilentMessages for a scope and restores the old value.
class TSilentMessages {
 public:
  explicit TSilentMessages(TRasterEngine& engine, bool silent = true)
      : engine_(engine), old_(engine.SilentMessages) {
    engine.SilentMessages = silent;
  }
  ~TSilentMessages() { engine_.SilentMessages = old_; }
  TSilentMessages(const TSilentMessages&) = delete;
  TSilentMessages& operator=(const TSilentMessages&) = delete;

 private:
  TRasterEngine& engine_;
  bool old_;
};
