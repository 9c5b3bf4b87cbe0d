// The one write path of the conversion library: WriteRasterByExtension
// writes a raster to the format that the target name's extension selects,
// with a TIFF compression name or a JPEG quality given as text, and
// TiffPageCount counts the images of a target.
#pragma once

#include <cstdint>
#include <string>

class TCRaster;
class TRasterEngine;

// 0 for a missing file; the images of a TIFF file; 1 for any other file.
int32_t TiffPageCount(TRasterEngine& engine, const std::string& file_name);

// The TIFF compression code (or grey-level code) for a ".tif" target and a
// raster of `bits` bits per pixel after the reduction of "g4" and "huffman".
int32_t TiffCompressionForName(const std::string& compression, int32_t bits);

// Writes the raster to file_name: ".tif" with the named compression, ".bmp",
// ".pcx", ".jpg" with the quality, ".pdf" one page, anything else PackBits
// TIFF. The raster may be converted in place (4 bits to 8; to 1 bit for
// "g4" and "huffman" on ".tif"). An existing TIFF of several images that
// the raster was not read from gets the raster as a further page (the
// engine's append); the raster's own page of its file is replaced; any other
// target is written anew. 1, or a negative status of the engine. Shows no
// message.
int32_t WriteRasterByExtension(const std::string& file_name, const std::string& compression,
                               TCRaster& raster);
