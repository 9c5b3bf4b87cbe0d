// The GIF reader: the scanner that describes every frame of a GIF file
// (logical screen, image descriptors, colour tables; of the extensions only
// a graphic control's transparent colour is taken, every other one is
// skipped), with TGifScanState, its state while one file is scanned, and the
// decoding of a frame into a bitmap block.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "rasterctl/formats/decode_buffer.h"
#include "rasterctl/formats/raster_info.h"
#include "rasterctl/pixels/bitmap_header.h"

// The logical screen of the file being scanned.
struct TGifScanState {
  int32_t ScreenWidth = 0;
  int32_t ScreenHeight = 0;
  int32_t ScreenBits = 1;
  std::unique_ptr<THeaderBlock> ScreenHeader;
  bool FirstImage = true;
  // The transparent colour index that the last graphic control extension
  // gave the next image (-1: none). A frame's transparent pixels are shown
  // white, the page the engine composes transparency on.
  int32_t Transparent = -1;
};

// Describes every frame of the file: the first into Images[0], each further
// one appended.
void ScanGifFile(const std::string& FileName, std::vector<std::unique_ptr<TRasterInfo>>& Images);
// Called by ScanGifFile over the file's bytes with pos after the introducer
// byte (0x2C, 0x21); they return the position after the image or the
// extension (at most size).
int64_t ScanGifImage(TGifScanState& State, std::vector<std::unique_ptr<TRasterInfo>>& Images,
                     const uint8_t* Data, int64_t Size, int64_t Pos);
int64_t ScanGifExtension(TGifScanState& State, const uint8_t* Data, int64_t Size, int64_t Pos);

// The described frame decoded into the buffer (its bitmap block); false, with
// the damage noted, when it cannot be.
bool DecodeGifFrame(const std::string& FileName, const TRasterInfo* Info, TDecodeBuffer& Out);

// The GIF image block of one image of the file: the BITMAPINFOHEADER of
// Header (40 bytes), its first 2^bits colours and the bottom-up pixel rows
// (zero-filled, so colour 0 when the data is bad). DataOffset is the file
// offset of the image's minimum code size byte. Empty when the block cannot
// be allocated or Header describes no 1, 4 or 8 bit bitmap.
std::vector<uint8_t> GifDecodeImage(const std::string& FileName, const uint8_t Descriptor[9],
                                    int64_t DataOffset, const THeaderBlock& Header);
