// Printed text as a scanner would see it, from the outline fonts of the
// system (FreeType): TGlyphRenderer sets a text in one font at a point size
// and resolution, upright or slanted, into a grey page (TGreyPage, 0 white
// .. 255 black), which becomes a bilevel raster at the threshold. The font
// template tool renders its characters with it; the recognition's tests and
// its benchmark render their pages with it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TCRaster;
class TRasterEngine;

struct TGreyPage {
  int32_t Width = 0;
  int32_t Height = 0;
  std::vector<uint8_t> Ink;  // 0 white .. 255 black

  TGreyPage() = default;
  TGreyPage(int32_t W, int32_t H)
      : Width(W), Height(H), Ink(static_cast<size_t>(W) * static_cast<size_t>(H), 0) {}
  uint8_t& At(int32_t X, int32_t Y) {
    return Ink[static_cast<size_t>(Y) * static_cast<size_t>(Width) + static_cast<size_t>(X)];
  }
};

class TGlyphRenderer {
 public:
  TGlyphRenderer();
  ~TGlyphRenderer();
  TGlyphRenderer(const TGlyphRenderer&) = delete;
  TGlyphRenderer& operator=(const TGlyphRenderer&) = delete;

  // Opens the font file; false (with Error()) when it cannot be read.
  bool Open(const std::string& FontFile);
  const std::string& Error() const { return error_; }
  // The size in points at Dpi, and the slant of the letters (degrees,
  // tops to the right).
  void SetSize(double Points, int32_t Dpi);
  void SetSlant(double Degrees);
  // The base line turned by Degrees (counter-clockwise on the page).
  void SetRotation(double Degrees);
  // Figures in their old-style forms (of x-height, with ascenders and
  // descenders) where the font has them as glyphs of their own; the
  // default figures otherwise. Whether the font has them.
  bool SetOldStyleFigures(bool On);

  // Sets the text (UTF-8) with its base line at Y from X onwards (pixels);
  // the advance to the end of the text (along the base line). Ink adds up
  // to 255.
  int32_t Draw(TGreyPage& Page, int32_t X, int32_t Y, const std::string& Text);
  // The advance of the text without drawing it.
  int32_t Advance(const std::string& Text);
  // Ascender and descender of the face at the size (pixels, both positive).
  int32_t Ascender() const;
  int32_t Descender() const;

 private:
  int32_t Run(TGreyPage* Page, int32_t X, int32_t Y, const std::string& Text);
  void ApplyTransform();

  struct TFace;
  std::unique_ptr<TFace> face_;
  std::string error_;
  double slant_ = 0;
  double rotation_ = 0;
  // The glyphs of the figures 0..9 when set in their old-style forms (0
  // for the default glyph).
  std::vector<uint32_t> figures_;
};

// The bilevel raster of the page: ink at or above Threshold is black.
std::unique_ptr<TCRaster> PageToRaster(TRasterEngine& Engine, const TGreyPage& Page, int32_t Dpi,
                                       int32_t Threshold = 128);
