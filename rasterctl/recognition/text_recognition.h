// The text recognition driver (GCRFunctions): recognises the printed text of
// a bilevel raster with the program's own fonts "gs1.gcr" .. "gs4.gcr"
// beside the control server: the character candidates are extracted,
// linked into chains, classified against the font templates (and read by
// the outside engine when it is loaded), each chain's text is built and one
// text object appended per accepted chain. The recognised characters are
// erased from the raster so that a following vectorisation does not take
// them for lines. The options come from the recognition block of the
// settings record.
//
// The hatched-text mode produces no texts and erases the characters; the
// hatch-line file of the vectoriser is not written from here.
#pragma once

#include <cstdint>
#include <string>

#include "rasterctl/core/raster_progress.h"
#include "rasterctl/recognition/character_candidates.h"

class TCRaster;
class TRasterEngine;
class TTextList;
class TVecList;

// The font file of font n (1..4) in the library's folder.
std::string FontFileName(const TRasterEngine& Engine, int32_t Font);

// While it lives, the text recognition of the engine context reads without
// the outside engine (the content score's quick look at a scanned page:
// whether there is text at all, not what it says).
class TWithoutOutsideEngine {
 public:
  explicit TWithoutOutsideEngine(TRasterEngine& Engine);
  ~TWithoutOutsideEngine();
  TWithoutOutsideEngine(const TWithoutOutsideEngine&) = delete;
  TWithoutOutsideEngine& operator=(const TWithoutOutsideEngine&) = delete;

 private:
  TRasterEngine& engine_;
  bool was_;
};

// Loads the outside engine when the settings' option asks for it and
// unloads it when not; whether it is loaded now.
bool ApplyOutsideEngineOption(TRasterEngine& Engine);

// The parameters of a run on the raster from the settings record.
void PrepareRecognition(TCRaster& Raster);

// Recognises the texts of the bilevel raster and appends them to Texts (its
// modified flag set when it holds texts afterwards); LineVectors, when
// given, are blanked for the extraction (layer 8) and, with line removal,
// for a second pass. 1, kRasterCancelled, or the extraction's status.
int32_t RecogniseText(TCRaster& Raster, TVecList* LineVectors, const TRasterProgress& Progress,
                      TTextList& Texts);
// The same on the raster turned by a quarter: the texts found are turned
// back into the raster's frame, and the raster loses the recognised
// characters as RecogniseText's does.
int32_t RecogniseTextRotated(TCRaster& Raster, TVecList* LineVectors,
                             const TRasterProgress& Progress, TTextList& Texts);
