// Changing what a pixel value means: the bit-depth change between 1, 8 and
// 24 bits (ChangeBitDepth), the conversion to 8-bit grey (ConvertToGrey),
// the 256-colour palette of a 24-bit image with optional error diffusion
// (ReduceTo256Colours, with its colour key table T_ColList), the reduction
// of an 8-bit raster to the colours chosen in the editor (ReduceColours),
// single palette entries (SetPaletteEntry) and the mapping of an 8-bit part
// raster's colours into the raster's palette before a merge
// (MergePartPalette).
//
// Grey values are (77 red + 151 green + 28 blue) >> 8. The nearest colour of
// a palette is the first entry of least Euclidean distance in red, green and
// blue.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/win/win_types.h"
#include "rasterctl/core/raster_progress.h"

class TCRaster;
class TFuncList;

// Converts the raster to Bits (1, 8 or 24; 4 is taken as 8). Grey: with Bits
// 8 a grey conversion; with Bits 1 black exactly where FMonoTable chooses
// the pixel's index. ReducePalette (24 to 8 bits) builds the 256-colour
// palette first, Dither diffuses the error. Rows may come from the row file;
// the result is held in memory (status 2). 1; 1 without change for Bits <= 0
// or the current depth without Grey; kRasterColourTooLarge when the result
// may not be held in memory; the undo step's failure. Undo caption
// "Farbtiefe ändern" ("Graustufenbild" for the grey conversion), code 22.
// The progress routine is told of every row but cannot stop the change.
int32_t ChangeBitDepth(TCRaster& Raster, int32_t Bits, bool Grey, bool ReducePalette, bool Dither,
                       const TRasterProgress& Progress, TFuncList* UndoList);
// A 4/8/24-bit raster to 8-bit grey with the 256-level grey palette; 1-bit
// rasters are left alone.
void ConvertToGrey(TCRaster& Raster);
// 24-bit rasters only: the palette becomes 64 cube colours and the centre
// colours of the 192 most frequent colour keys (black after them); with
// Dither (rows in memory) the quantisation error is diffused into the rows.
void ReduceTo256Colours(TCRaster& Raster, bool Dither);
// 8-bit rasters only: the entries not chosen in FMonoTable (within Distance
// of a chosen one counts as chosen) take the background colour, with
// MakeBlack the chosen ones black; with RowsInMemory white pixels get one
// common index. Undo caption "Farben reduzieren", code 21.
void ReduceColours(TCRaster& Raster, int32_t Distance, bool MakeBlack, bool RowsInMemory,
                   TFuncList* UndoList);
void SetPaletteEntry(TCRaster& Raster, int32_t Index, uint8_t Red, uint8_t Green, uint8_t Blue);
// Maps the colours of the attached 8-bit part raster into the raster's
// palette (white pixels of both become 255) and sets FPasteMapped.
void MergePartPalette(TCRaster& Raster);

// The colour key table: one record per 15-bit key (5 bits per channel, blue
// highest), counting pixels while a histogram is built and holding a
// palette index afterwards.
class T_ColList {
 public:
  struct TRecord {
    int32_t Value = 0;
    int32_t Key = 0;
  };
  static constexpr int32_t kKeys = 32768;

  T_ColList();                                  // every record present, Value 0, Key its position
  static int32_t KeyOf(const uint8_t* Pixel) {  // blue, green, red
    return (Pixel[0] >> 3) << 10 | (Pixel[1] >> 3) << 5 | (Pixel[2] >> 3);
  }
  TRecord* Get(int32_t Key) { return records_[static_cast<size_t>(Key)].get(); }
  void Free(int32_t Key) { records_[static_cast<size_t>(Key)].reset(); }
  // Counts the pixel at the cursor and moves the cursor on by 3 bytes.
  void AddPixel(const uint8_t*& Cursor);
  // The centre colour of the key (blue, green, red).
  static void KeyColour(int32_t Key, uint8_t Colour[3]);
  // Every present record's Value becomes the palette index nearest to its
  // key's centre colour.
  void AssignNearest(const RGBQUAD* Palette);
  // The index stored for the pixel's key; a key not yet present gets the
  // index nearest to the pixel's own colour, stored for the key.
  int32_t IndexOf(const uint8_t* Pixel, const RGBQUAD* Palette);
  // The present records, largest Value first (equal values by key).
  std::vector<TRecord> ByCount() const;

 private:
  std::vector<std::unique_ptr<TRecord>> records_;
};

// The first palette entry of least distance to the colour.
int32_t NearestPaletteIndex(const RGBQUAD* Palette, int32_t Count, uint8_t Red, uint8_t Green,
                            uint8_t Blue);
