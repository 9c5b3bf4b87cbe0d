// The character classifier of the own text recognition (GCRChar): tOCR,
// the feature record of one character shape, which is a font template (read
// from a font file "gs<n>.gcr", with its character and variant number) as
// well as the sample computed from a candidate on the page; the two-stage
// comparison of a sample with a template; the loaded templates of the fonts
// with their library entries (TFontTemplates); and the character maps with
// which the word building puts a recognised shape into the right case,
// digit or umlaut form.
//
// Characters are Windows-1252 bytes ("Ä" is 196).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "rasterctl/recognition/character_candidates.h"

// Bytes of a template record in a font file.
constexpr size_t kTemplateRecordBytes = 268;
// The distance of a template that the sample cannot be.
constexpr int32_t kNoMatch = 4097;
// Variant numbers from here on mark the oblique templates of a character.
constexpr uint8_t kObliqueVariant = 50;

class tOCR {
 public:
  // Profiles of 32 values 0..7 each: 0 black runs per column, 1 black runs
  // per row, 2 and 3 unused, 4 and 5 the distances of each row's leftmost
  // and rightmost black pixel from the leftmost and rightmost of all rows,
  // 6 and 7 those of each column's topmost and bottommost black pixel.
  std::array<std::array<uint8_t, 32>, 8> Profiles{};
  std::array<int16_t, 4> Shape{};
  uint8_t Char = 0;
  uint8_t Variant = 0;
  // The sums of profiles 0 and 1 (not stored in files).
  std::array<int32_t, 2> CrossTotals{};
  // Height / width of the normalised sample; 1 for templates.
  float Aspect = 1.0F;

  tOCR();
  // One record of a font file from Data: the number of bytes taken, 0 at
  // the end (fewer than the 2 bytes of the leading word). A record cut
  // short is taken as far as it goes.
  size_t ReadFrom(const uint8_t* Data, size_t Size);
  // The record from offset 2 on (266 bytes), appended to Out.
  void WriteTo(std::string& Out) const;
  void ComputeTotals();

  // The first stage: the crossing profiles and the shape numbers of this
  // sample against Template, upright or turned by 180 degrees; kNoMatch
  // when the sample cannot be this template, the running sum as soon as it
  // exceeds 60.
  int32_t CompareFirst(const tOCR& Template, bool Upright) const;
  // The second stage (for a first distance of at most 60): the outline
  // profiles.
  int32_t CompareSecond(const tOCR& Template, bool Upright, int32_t First) const;
  // CompareFirst plus, when that is at most 60, CompareSecond.
  int32_t Distance(const tOCR& Template, bool Upright) const;
  // Distance when it is below Bound; otherwise some value of at least
  // Bound, found without comparing further than needed to know it (the
  // ranking of the templates only asks whether one beats its fifth best).
  int32_t BoundedDistance(const tOCR& Template, bool Upright, int32_t Bound) const;
};

// The templates of the loaded fonts in font order and their library
// entries.
struct TFontTemplates {
  std::vector<tOCR> Templates;
  std::vector<TLibEntry> Library;
  void Clear() {
    Templates.clear();
    Library.clear();
  }
};

// Appends the templates of the font file; 1, or -40 when it does not
// exist (or cannot be read).
int32_t LoadFont(const std::string& FileName, TFontTemplates& Fonts);
// The templates of the bytes of a font file.
void AddFontRecords(const uint8_t* Data, size_t Size, TFontTemplates& Fonts);

// "None": the shape cannot be a character of the asked form.
constexpr uint8_t kNoForm = 1;

uint8_t ToSmallForm(uint8_t c);
uint8_t ToSmallFormLoose(uint8_t c);
uint8_t ToCapitalForm(uint8_t c);
uint8_t ToCapitalFormLoose(uint8_t c);
uint8_t ToDescenderForm(uint8_t c);
uint8_t ToNoDescenderForm(uint8_t c);
// The character with the dots found above it: the umlaut, or the "i" of a
// stem read as a bracket or bar.
uint8_t WithUmlaut(uint8_t c);
// 1 digit, 2 capital letter A-Z, 3 small letter a-z, 4 anything else.
int32_t CharKind(uint8_t c);
// The figure a character is read as in a number: the digit itself or the
// digit of its look-alike ("O" 0, "l" 1, "S" 5, "B" 8, "g" 9, ...); every
// other character stands for itself.
uint8_t FigureOf(uint8_t c);
// How sure a ranked list is of the figure Figure: the distance from its
// best entry to its first entry of another figure (or of a look-alike of
// one); kEmptyScore when no other figure is among its entries.
float FigureMargin(const TCandidateList& List, uint8_t Figure);
// Below this margin a figure is not sure and is read as the reject
// character "*".
constexpr float kSureFigureMargin = 6.0F;
