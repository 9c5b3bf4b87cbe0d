// The three functions of the clipboard companion over the desktop
// clipboard host. Nothing leaves them as an exception: a failure answers
// "no picture" or 0.
#include "convert/zevv_clipboard.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "rasterctl/ops/desktop_clipboard.h"

namespace {

TDesktopClipboardHost& Clipboard() {
  static TDesktopClipboardHost clipboard;
  return clipboard;
}

}  // namespace

ZEVV_CLIPBOARD_API int ZevvClipboardHasImage() {
  try {
    return Clipboard().ClipboardHasImage() ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

ZEVV_CLIPBOARD_API uint8_t* ZevvClipboardDib(size_t* Size) {
  if (Size) *Size = 0;
  try {
    const std::vector<uint8_t> dib = Clipboard().ClipboardDib();
    if (dib.empty() || !Size) return nullptr;
    auto* copy = static_cast<uint8_t*>(std::malloc(dib.size()));
    if (!copy) return nullptr;
    std::memcpy(copy, dib.data(), dib.size());
    *Size = dib.size();
    return copy;
  } catch (...) {
    return nullptr;
  }
}

ZEVV_CLIPBOARD_API int ZevvSetClipboardDib(const uint8_t* Dib, size_t Size) {
  try {
    return Dib && Clipboard().SetClipboardDib(Dib, Size) ? 1 : 0;
  } catch (...) {
    return 0;
  }
}
