#include "rasterctl/core/host_services.h"

#include "rasterctl/core/engine_context.h"

void ShowWaitCursor(TRasterEngine& engine) {
  if (engine.NoWaitCursor) return;
  engine.Host().ProcessMessages();
  engine.Host().SetBusyCursor(true);
}

void RestoreCursor(TRasterEngine& engine) {
  if (engine.KeepCursor) return;
  engine.Host().SetBusyCursor(false);
}

bool KeyIsDown(TRasterEngine& engine, int virtual_key) {
  return engine.Host().KeyIsDown(virtual_key);
}

bool InputPending(TRasterEngine& engine) {
  return engine.Host().InputPending();
}

bool ClipboardHasImage(TRasterEngine& engine) {
  return engine.Host().ClipboardHasImage();
}

bool ClipboardHasText(TRasterEngine& engine) {
  return engine.Host().ClipboardHasText();
}

int ScreenBitsPerPixel(TRasterEngine& engine) {
  return engine.Host().ScreenBitsPerPixel();
}
