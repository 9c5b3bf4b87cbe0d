/*
 * Passes error codes and plain texts through Show, which records the text in the engine and then
 * asks the host to display it unless messages are silenced.
 */
#include "rasterctl/core/raster_messages.h"

#include "rasterctl/core/raster_status.h"

namespace {

void Show(TRasterEngine& engine, TMessageKind kind, const std::string& text) {
  // Stored first, so LastMessageText already holds this text while the host shows the box.
  engine.LastMessageText = text;
  if (!engine.SilentMessages) engine.Host().ShowMessage(kind, text);
}

}  // namespace

void ShowRasterError(TRasterEngine& engine, const std::string& file_name, int code) {
  Show(engine, RasterErrorKind(code), RasterErrorText(code, file_name));
}

void MsgBoxError(TRasterEngine& engine, const std::string& text) {
  Show(engine, TMessageKind::Error, text);
}
void MsgBoxInfo(TRasterEngine& engine, const std::string& text) {
  Show(engine, TMessageKind::Information, text);
}
void MsgBoxWarning(TRasterEngine& engine, const std::string& text) {
  Show(engine, TMessageKind::Warning, text);
}
