#include "convert/companion_clipboard.h"

#include <cstdlib>

#include "convert/zevv_clipboard.h"
#include "platform/win/module.h"

namespace {

struct TCompanion {
  TZevvClipboardHasImage HasImage = nullptr;
  TZevvClipboardDib Dib = nullptr;
  TZevvSetClipboardDib SetDib = nullptr;
};

// The companion beside the file that holds this code (libzevv.so), loaded
// once for the process; its functions all null when it is missing or
// incomplete.
const TCompanion& Companion() {
  static const TCompanion companion = [] {
    TCompanion c;
    std::string folder = GetModulePathOfAddress(reinterpret_cast<const void*>(&Companion));
    const size_t slash = folder.rfind('/');
    if (slash == std::string::npos) return c;
    folder.erase(slash);
    HMODULE module = LoadLibrary(folder + "/" + kZevvClipboardLibraryName);
    if (!module) return c;
    c.HasImage = reinterpret_cast<TZevvClipboardHasImage>(
        GetProcAddress(module, kZevvClipboardHasImageName));
    c.Dib = reinterpret_cast<TZevvClipboardDib>(GetProcAddress(module, kZevvClipboardDibName));
    c.SetDib =
        reinterpret_cast<TZevvSetClipboardDib>(GetProcAddress(module, kZevvSetClipboardDibName));
    if (!c.HasImage || !c.Dib || !c.SetDib) c = {};
    // Kept for the process: Qt is not unloaded again.
    return c;
  }();
  return companion;
}

}  // namespace

bool TCompanionClipboardHost::ClipboardHasImage() {
  const TCompanion& c = Companion();
  return c.HasImage && c.HasImage() == 1;
}

std::vector<uint8_t> TCompanionClipboardHost::ClipboardDib() {
  const TCompanion& c = Companion();
  if (!c.Dib) return {};
  size_t size = 0;
  uint8_t* dib = c.Dib(&size);
  if (!dib) return {};
  std::vector<uint8_t> copy(dib, dib + size);
  std::free(dib);
  return copy;
}

bool TCompanionClipboardHost::SetClipboardDib(const uint8_t* Dib, size_t Size) {
  const TCompanion& c = Companion();
  return c.SetDib && c.SetDib(Dib, Size) == 1;
}
