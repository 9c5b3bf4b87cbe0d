// The conversion library's clipboard host: the desktop clipboard through
// the companion library libzevv_clipboard.so (zevv_clipboard.h) of the
// library's own folder, loaded on the first clipboard call and kept. A
// conversion never loads it, nor Qt. Without the companion the clipboard
// answers as without a Qt application: no picture, nothing taken.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "rasterctl/core/raster_host.h"

class TCompanionClipboardHost : public IRasterHost {
 public:
  bool ClipboardHasImage() override;
  std::vector<uint8_t> ClipboardDib() override;
  bool SetClipboardDib(const uint8_t* Dib, size_t Size) override;
};
