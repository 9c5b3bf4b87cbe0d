// Writes one image of a raster file, read as the raster program reads it
// (TCRaster::CreateFromFile and ReadImage, PDF pages through the PDF
// reader), as a binary PPM of its red, green and blue pixels, top row first;
// prints what the reader made of the file. A developer tool, built with the
// tree (target dump_raster), for comparing the readers with the decodes of
// public tools (tools/raster_peers.py):
//
//   build/release/tools/dump_raster FILE OUTPUT.ppm [image index]
//
// The line printed: "status <load status> size <width> <height> bits <bit
// count> dpi <dpi> images <count> format <format line>", then, when the
// engine gave one, "message <its last message>". Exit status 0 when the
// image was read, 1 otherwise (the PPM is then not written).
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "rasterctl/core/engine_context.h"
#include "rasterctl/pdf/pdf_document.h"
#include "rasterctl/raster/in_memory_raster.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s FILE OUTPUT.ppm [image index]\n", argv[0]);
    return 2;
  }
  const std::string file = argv[1];
  const std::string output = argv[2];
  const int32_t index = argc > 3 ? std::atoi(argv[3]) : 0;
  TRasterEngine& engine = RasterEngine();
  engine.SilentMessages = true;

  TRaster description(file, index, engine, &OpenPdfDocument);
  description.SetImageIndex(index);
  std::unique_ptr<TCRaster> raster =
      TCRaster::CreateFromFile(engine, file, false, false, 24, index);
  int32_t status = raster->FStatus;
  if (status > 0) status = raster->ReadImage();
  const int32_t width = raster->GetWidth(), height = raster->GetHeight();
  const int32_t bits = raster->GetBitCount();
  std::printf("status %d size %d %d bits %d dpi %d images %d format %s\n", status, width, height,
              bits, raster->GetDpi(), description.GetImageCount(),
              description.GetFormatText(0).c_str());
  if (!engine.LastMessageText.empty()) std::printf("message %s\n", engine.LastMessageText.c_str());
  if (status <= 0) return 1;

  std::FILE* out = std::fopen(output.c_str(), "wb");
  if (!out) {
    std::fprintf(stderr, "cannot write %s\n", output.c_str());
    return 1;
  }
  std::fprintf(out, "P6\n%d %d\n255\n", width, height);
  const RGBQUAD* palette = raster->GetPalette();
  std::vector<uint8_t> line(static_cast<size_t>(width) * 3);
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* row = raster->GetRowData(y);
    for (int32_t x = 0; x < width; ++x) {
      uint8_t* rgb = line.data() + 3 * static_cast<size_t>(x);
      if (bits == 24) {
        rgb[0] = row[3 * x + 2];
        rgb[1] = row[3 * x + 1];
        rgb[2] = row[3 * x];
      } else if (bits == 8) {
        const RGBQUAD& c = palette[row[x]];
        rgb[0] = c.rgbRed;
        rgb[1] = c.rgbGreen;
        rgb[2] = c.rgbBlue;
      } else {
        const uint8_t v = ((row[x / 8] >> (7 - x % 8)) & 1) ? 255 : 0;
        rgb[0] = rgb[1] = rgb[2] = v;
      }
    }
    std::fwrite(line.data(), 1, line.size(), out);
  }
  const bool written = std::fclose(out) == 0;
  return written ? 0 : 1;
}
