// The host services the raster operations call through the engine context:
// the busy cursor with its two switches, and the host's key, input,
// clipboard and screen queries.
#pragma once

class TRasterEngine;

// Busy cursor through the engine's host; nothing while NoWaitCursor (or,
// for RestoreCursor, KeepCursor) is set.
void ShowWaitCursor(TRasterEngine& engine);
void RestoreCursor(TRasterEngine& engine);
bool KeyIsDown(TRasterEngine& engine, int virtual_key);
bool InputPending(TRasterEngine& engine);
bool ClipboardHasImage(TRasterEngine& engine);
bool ClipboardHasText(TRasterEngine& engine);
int ScreenBitsPerPixel(TRasterEngine& engine);
