// Character samples and their classification (part of GCRFunctions): a
// candidate is rendered into a normalised character bitmap
// (RenderCandidate), its feature record computed from it (ComputeSample)
// and the templates of the loaded fonts ranked by their distance to it
// (ClassifySample), for the reading direction and for the direction turned
// by 180 degrees. A wide candidate that matches badly may be two touching
// characters and is then also read in two halves; when the outside engine
// is loaded, its confident answer overrides the ranking.
#pragma once

#include <cstdint>

#include "rasterctl/recognition/character_candidates.h"
#include "rasterctl/recognition/character_classifier.h"
#include "rasterctl/recognition/clustering.h"

class TOutsideEngine;

class TCharacterSampler {
 public:
  // Engine may be null (or not loaded): the templates decide alone.
  TCharacterSampler(const TTextRecognitionParams& Params, const TFontTemplates& Fonts,
                    TOutsideEngine* Engine);

  // The normalised bitmap of the candidate for direction k (turned back to
  // the reading direction, thinned), whitened on one side of the cut
  // column when one is set.
  TCharBitmap RenderCandidate(const TGCRTop& Candidate, int32_t k);
  // The feature record of the candidate for direction k; also the cut
  // column of a split, the rendered size and, with the engine, its answer.
  void ComputeSample(const TGCRTop& Candidate, tOCR& Sample, int32_t k);
  // The five best templates of the sample into List (second characters
  // 0), with the engine's confident answer put over them; whether it was.
  bool ClassifySample(TCandidateList& List, const tOCR& Sample, bool Upright) const;
  // The sample and classification of a chain member in the tested
  // directions, with the touching-pair handling when exactly one is
  // tested; the best distances in each (kEmptyScore when not tested) and
  // the member's quality.
  void ClassifyMember(TGCRTop& Member, int32_t k, bool TestUpright, bool TestTurned,
                      bool SingleMember, float& BestUpright, float& BestTurned);

  // The engine's answer for the candidate (0 when it gives none).
  void EngineReadCandidate(const TGCRTop& Candidate, bool Transposed, uint8_t& Char,
                           int32_t& Confidence);
  // The best split of the candidate for the engine: Entry's character and
  // second character from the two halves, cleared when their summed
  // confidence is below kEngineSplitConfident.
  void EngineFindSplit(const TGCRTop& Candidate, bool Transposed, TCandidateEntry& Entry);

  // Working values of the last sample.
  int32_t CutColumn() const { return found_cut_; }
  int32_t RenderedWidth() const { return rendered_width_; }
  int32_t RenderedHeight() const { return rendered_height_; }
  int32_t Scale() const { return scale_; }

 private:
  bool EngineUsed() const;
  // Rendering of one half: whitens the other side of the cut column.
  enum class THalf { Whole, Left, Right };

  const TTextRecognitionParams& params_;
  const TFontTemplates& fonts_;
  TOutsideEngine* engine_;
  THalf half_ = THalf::Whole;
  int32_t cut_ = -1;
  int32_t found_cut_ = -1;
  int32_t rendered_width_ = 0;
  int32_t rendered_height_ = 0;
  int32_t scale_ = 1;
  bool ask_engine_ = true;
  uint8_t engine_char_ = 0;
  int32_t engine_confidence_ = 0;
};

// Whether direction k has its samples transposed (vertical reading).
inline bool TransposedDirection(int32_t k) {
  return k >= 7 && k <= 18;
}
