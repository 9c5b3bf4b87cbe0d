#include "rasterctl/raster/RA_Types.h"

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
  switch (code) {
    case 2:
      return "Huffman";
    case 3:
      return "G3 (1D)";
    case 4:
      return "G4";
    case 5:
      return "LZW";
    case 6:
      return "JPEG 6.0";
    case 7:
      return "New JPEG";
    case 32773:
      return "PackBits";
    case 32946:
      return "ZIP";
    case -11:
    case -12:
    case -21:
      return "RLE";
    case -13:
    case -14:
      return "Bitfields";
    case -3:
      return "G3 (2D)";
    default:
      return {};
  }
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

void PointToVertex(const TPoint2& point, TAffinPoint& vertex) {
  vertex.X = point.X;
  vertex.Y = point.Y;
  vertex.Flag = 0;
}
