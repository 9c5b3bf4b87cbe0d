// The content score of a page by one rule, wherever a page is asked whether
// it is empty: the scan intake's grey and direct paths and the documents'
// blank-page search. The score is the raster view control's content score
// (SemantischerWert) of the page's bilevel form: a bilevel page is scored
// as it is; a grey or colour page is first made bilevel the way the
// conversion library writes a page with "g4" (the raster engine's change
// to one bit), so that paper of any tone with nothing on it scores as
// empty and a mark darker than the paper does not.
//
// The answers are the control's: the score 0 to 100 in the low 16 bits
// (the black percentage above them), or -1 (65535 in the low bits, never
// empty) when the page cannot be scored. The intake drops a page whose
// score is 10 or less; the documents' blank-page search marks one below 10
// (IDocumentServices::IsBlankScore).
#pragma once

#include "platform/win/win_types.h"

#include <QString>

#include <functional>

class ImageLibraryLoader;

class CPageContent {
 public:
  // The control's score of a page file (-1 when it cannot be had).
  using Scorer = std::function<long(const QString& file)>;

  // Neither is owned; without a library no page is made bilevel (a grey
  // or colour page is then never empty).
  CPageContent(const ImageLibraryLoader* library, Scorer scorer);

  // A page in memory (a packed DIB): written bilevel to a private
  // temporary file, scored and the file removed.
  long ScoreImage(HGLOBAL dib) const;
  // A page file (its first image).
  long ScoreFile(const QString& path) const;

  // The score's low 16 bits as the thresholds compare them.
  static unsigned Score(long value) { return static_cast<unsigned>(value) & 0xFFFFu; }
  // A freshly scanned page is dropped at 10 or less.
  static bool IsEmptyScan(long value) { return Score(value) <= 10; }

  // Whether the file's first image is known to hold one bit per pixel
  // from its header alone (TIFF, PNG, BMP); false when it is not or when
  // that cannot be told without decoding.
  static bool IsKnownBilevelFile(const QString& path);

 private:
  const ImageLibraryLoader* m_pLibrary;
  Scorer m_score;
};
