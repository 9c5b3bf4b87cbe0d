// The raster engine on the desktop clipboard through Qt (QClipboard): the
// conversions between packed DIBs and QImages, TDesktopClipboardHost, a host
// whose clipboard calls go to the desktop clipboard (hosts that show windows
// derive from it; only a process with a Qt GUI application has one, and only
// on the application's thread). Nothing here needs the raster engine, so the
// conversion library's clipboard companion is made of it and Qt alone; the
// clipboard's picture as a raster is in clipboard_raster.h.
#pragma once

#include <QImage>
#include <cstdint>
#include <vector>

#include "rasterctl/core/raster_host.h"

// A packed DIB (40-byte header, colours, rows; 1, 4, 8, 24 or 32 bits,
// uncompressed, bottom-up or top-down) as an image; a null image for
// anything else or a block shorter than its rows.
QImage DibToImage(const uint8_t* Dib, size_t Size);
// The image as a packed DIB: bilevel and palette images keep their colours
// (1 or 8 bits), everything else becomes 24 bits; bottom-up rows.
std::vector<uint8_t> ImageToDib(const QImage& Image);

// A DIB goes onto the clipboard as an image and as "image/bmp" (the DIB as
// a BMP file); reading takes the "image/bmp" bytes when they hold a DIB,
// else the image.
class TDesktopClipboardHost : public IRasterHost {
 public:
  bool ClipboardHasImage() override;
  std::vector<uint8_t> ClipboardDib() override;
  bool SetClipboardDib(const uint8_t* Dib, size_t Size) override;
};
