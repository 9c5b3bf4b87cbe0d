#include "rasterctl/core/name_tables.h"

#include "rasterctl/core/compressions.h"
#include "rasterctl/core/raster_types.h"

std::string FormatName(int signature) {
  switch (signature) {
    case kSignaturePcx:
      return "PCX";
    case kSignatureTiff:
      return "TIFF";
    case kSignatureGif:
      return "GIF";
    case kSignatureJbig2:
      return "JBIG2";
    case kSignatureBmp:
      return "BMP";
    case kSignaturePdf:
      return "PDF";
    case kSignaturePng:
      return "PING";
    case kSignatureJpeg:
      return "JPEG";
    default:
      return {};
  }
}

std::string CompressionName(int code) {
  const TCompression* c = FindCompression(code);
  return c ? c->Name : std::string();
}

std::string ColorTypeName(int bits, int samples, bool grey, bool cmyk, int language) {
  const bool german = language == 1;
  switch (samples) {
    case 1:
      if (bits == 1) return german ? "s/w" : "b/w";
      if (grey) return (german ? "Graustufen " : "grayscale ") + std::to_string(bits) + " bit";
      return (german ? "Palette " : "palette ") + std::to_string(bits) + " bit";
    case 3:
      return "RGB " + std::to_string(bits * samples) + " bit";
    case 4:
      return (cmyk ? "CMYK " : "RGB ") + std::to_string(bits * samples) + " bit";
    default:
      return {};
  }
}
