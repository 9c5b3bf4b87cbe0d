// The clipboard companion of the conversion library, libzevv_clipboard.so:
// the desktop clipboard (Qt Gui) in a library of its own beside libzevv.so,
// which loads it on its first clipboard call, so that a program converting
// files never loads Qt. Three C functions over TDesktopClipboardHost
// (rasterctl/ops/desktop_clipboard.h), their types for GetProcAddress and
// the library's file name.
#pragma once

#include <cstddef>
#include <cstdint>

#define ZEVV_CLIPBOARD_API extern "C" __attribute__((visibility("default")))

// 1 when the clipboard holds a picture, else 0 (also without a Qt
// application on the calling thread).
ZEVV_CLIPBOARD_API int ZevvClipboardHasImage();
// The clipboard's picture as a packed DIB in memory of malloc, its size in
// *Size; null (and 0) without one. The caller frees it with free().
ZEVV_CLIPBOARD_API uint8_t* ZevvClipboardDib(size_t* Size);
// Puts the packed DIB on the clipboard: 1, or 0 when that failed.
ZEVV_CLIPBOARD_API int ZevvSetClipboardDib(const uint8_t* Dib, size_t Size);

using TZevvClipboardHasImage = int (*)();
using TZevvClipboardDib = uint8_t* (*)(size_t*);
using TZevvSetClipboardDib = int (*)(const uint8_t*, size_t);

inline constexpr char kZevvClipboardLibraryName[] = "libzevv_clipboard.so";
inline constexpr char kZevvClipboardHasImageName[] = "ZevvClipboardHasImage";
inline constexpr char kZevvClipboardDibName[] = "ZevvClipboardDib";
inline constexpr char kZevvSetClipboardDibName[] = "ZevvSetClipboardDib";
