// The texts of the vector model: TText (insertion point in raster pixels,
// height on paper and in hundredths of a pixel, angle, width factor, slant,
// colour, justification, layer and the text itself) with its 306-byte
// record of the vector file and its drawing; TTextList, the owning list of
// a vector list's texts, with its bulk moves, scaling, turning and drawing.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "rasterctl/core/geometry.h"
#include "rasterctl/core/owning_list.h"

class IVectorPainter;
class TGeoRef;
struct TRasterSettings;
struct TVectorState;

constexpr size_t kTextRecordSize = 306;
// Longest text of a record, in Windows-1252 characters.
constexpr size_t kTextMaxLength = 255;

class TText : public TOwnedObject {
 public:
  double X = 0;  // left end of the base line, raster pixels
  double Y = 0;
  double Height = 2.5;  // millimetres on paper
  double Angle = 0;     // degrees, counter-clockwise on screen
  double WidthFactor = 1;
  float Oblique = 0;         // slant in degrees
  uint16_t PixelHeight = 0;  // hundredths of a pixel; 0 draws a marker
  int16_t Color = 0;         // DXF colour 1..255; 0 the layer's colour
  uint8_t Justify = 0;
  uint8_t Layer = 10;
  std::string Text = "Text";  // UTF-8; stored in Windows-1252, at most 255 characters

  // A text at (x, y) with the defaults of the settings record.
  static std::unique_ptr<TText> Create(double x, double y, const TRasterSettings& settings);
  // A default text whose stored fields are overwritten by the record's
  // bytes (kTextRecordSize for a full record); a layer outside
  // 1 .. LayerCount - 1 becomes 10.
  static std::unique_ptr<TText> CreateFromRecord(const uint8_t* record, size_t size,
                                                 const TRasterSettings& settings,
                                                 const TVectorState& state);
  static std::unique_ptr<TText> CreateCopy(const TText& other);
  void WriteRecord(uint8_t* record) const;

  void Move(double dx, double dy);
  void Scale(double f);
  void ScaleXY(double fx, double fy);
  void WorldToPixel(const TGeoRef& georef);
  void Draw(IVectorPainter& painter, int32_t off_x, const TRect& clip, double zoom, int32_t off_y,
            const TVectorState& state) const;
};

class TTextList : public TAtList {
 public:
  TText* GetText(int32_t index) const { return static_cast<TText*>(GetItem(index)); }
  void AddText(std::unique_ptr<TText> text) { Add(text.release()); }
  // Frees all texts and clears the modified flag.
  void FreeAllTexts();
  bool HasCurrent() const { return Current >= 0 && Current < Count(); }
  void MoveAll(double dx, double dy);
  // Takes the other's texts (ownership passes); the other stays empty.
  void TakeAll(TTextList& other);
  // The other's texts turned by a quarter turn (raster width n before the
  // turn), then taken.
  void TakeRotated90(TTextList& other, int32_t n);
  void SortByY();
  void Scale(double f);
  void ScaleXY(double fx, double fy);
  void WorldToPixel(const TGeoRef& georef);
  void SetLayerAll(int32_t layer);
  void SetColorAll(int32_t color);
  void Draw(IVectorPainter& painter, int32_t off_x, const TRect& clip, double zoom, int32_t off_y,
            const TVectorState& state) const;

  uint8_t Modified = 0;
  int32_t Current = -1;
};

// Sorts the texts by X, ascending.
void SortByRealX(TTextList& list);
