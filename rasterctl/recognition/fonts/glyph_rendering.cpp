/*
 * Loads one outline font through FreeType, sets UTF-8 text with it into a grey page and cuts that
 * page at a threshold into a bilevel raster. A text needs a successful Open and then SetSize;
 * without an open face, drawing and metrics yield 0. Slant and rotation stay in the renderer, and
 * a newly opened face takes them over with the next setter of size, slant or rotation. Drawing and
 * measuring share one pass over the text.
 */
#include "rasterctl/recognition/fonts/glyph_rendering.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/win/codepage.h"
#include "rasterctl/raster/in_memory_raster.h"

struct TGlyphRenderer::TFace {
  FT_Library Library = nullptr;
  FT_Face Face = nullptr;
  // The face goes first: FT_Done_FreeType also destroys the faces of its library, and a later
  // FT_Done_Face would touch freed memory.
  ~TFace() {
    if (Face) FT_Done_Face(Face);
    if (Library) FT_Done_FreeType(Library);
  }
};

TGlyphRenderer::TGlyphRenderer() = default;
TGlyphRenderer::~TGlyphRenderer() = default;

bool TGlyphRenderer::Open(const std::string& FontFile) {
  face_ = std::make_unique<TFace>();
  if (FT_Init_FreeType(&face_->Library) != 0) {
    error_ = "FreeType kann nicht gestartet werden.";
    face_.reset();
    return false;
  }
  if (FT_New_Face(face_->Library, FontFile.c_str(), 0, &face_->Face) != 0) {
    error_ = "Die Schriftdatei " + FontFile + " kann nicht gelesen werden.";
    face_.reset();
    return false;
  }
  return true;
}

void TGlyphRenderer::SetSize(double Points, int32_t Dpi) {
  if (!face_) return;
  // FreeType counts sizes in 64ths of a point, so 11.5 points become 736; the width 0 takes the
  // height's value.
  FT_Set_Char_Size(face_->Face, 0, static_cast<FT_F26Dot6>(std::lround(Points * 64)),
                   static_cast<FT_UInt>(Dpi), static_cast<FT_UInt>(Dpi));
  ApplyTransform();
}

void TGlyphRenderer::SetSlant(double Degrees) {
  slant_ = Degrees;
  ApplyTransform();
}

void TGlyphRenderer::SetRotation(double Degrees) {
  rotation_ = Degrees;
  ApplyTransform();
}

void TGlyphRenderer::ApplyTransform() {
  if (!face_) return;
  // The slant, then the turn (FreeType's y points up).
  const double t = std::tan(slant_ * std::numbers::pi / 180);
  const double c = std::cos(rotation_ * std::numbers::pi / 180);
  const double s = std::sin(rotation_ * std::numbers::pi / 180);
  auto fixed = [](double v) { return static_cast<FT_Fixed>(std::lround(v * 0x10000)); };
  FT_Matrix m;
  // The matrix is [c -s; s c] times [1 t; 0 1] in 16.16 fixed point. With a slant of 15 degrees
  // and no turn, xy is 0.268, so a point 100 units up moves 26.8 to the right.
  m.xx = fixed(c);
  m.xy = fixed(c * t - s);
  m.yx = fixed(s);
  m.yy = fixed(s * t + c);
  FT_Set_Transform(face_->Face, &m, nullptr);
}

bool TGlyphRenderer::SetOldStyleFigures(bool On) {
  figures_.clear();
  if (!On || !face_ || !FT_HAS_GLYPH_NAMES(face_->Face)) return false;
  // The names the fonts give their old-style figures.
  static const char* const kNames[] = {"zero", "one", "two",   "three", "four",
                                       "five", "six", "seven", "eight", "nine"};
  static const char* const kSuffixes[] = {".oldstyle", ".osf", ".onum", ".taboldstyle", ".tosf"};
  for (const char* suffix : kSuffixes) {
    std::vector<uint32_t> found;
    for (const char* name : kNames) {
      std::string glyph = std::string(name) + suffix;
      const FT_UInt index = FT_Get_Name_Index(face_->Face, glyph.data());
      if (index == 0) break;
      found.push_back(index);
    }
    // A suffix counts only with all ten figures, so figures_ is either empty or can be indexed by
    // each digit.
    if (found.size() == 10) {
      figures_ = std::move(found);
      return true;
    }
  }
  return false;
}

int32_t TGlyphRenderer::Ascender() const {
  return face_ ? static_cast<int32_t>(face_->Face->size->metrics.ascender >> 6) : 0;
}

int32_t TGlyphRenderer::Descender() const {
  return face_ ? static_cast<int32_t>(-(face_->Face->size->metrics.descender >> 6)) : 0;
}

int32_t TGlyphRenderer::Run(TGreyPage* Page, int32_t X, int32_t Y, const std::string& Text) {
  if (!face_) return 0;
  FT_Face face = face_->Face;
  int64_t pen = int64_t{X} * 64, pen_y = 0;
  const double c = std::cos(rotation_ * std::numbers::pi / 180);
  const double s = std::sin(rotation_ * std::numbers::pi / 180);
  FT_UInt previous = 0;
  for (size_t pos = 0; pos < Text.size();) {
    const char32_t ch = DecodeUtf8(Text, pos);
    const FT_UInt index = !figures_.empty() && ch >= U'0' && ch <= U'9'
                              ? figures_[static_cast<size_t>(ch - U'0')]
                              : FT_Get_Char_Index(face, ch);
    if (previous && index && FT_HAS_KERNING(face)) {
      FT_Vector kern;
      if (FT_Get_Kerning(face, previous, index, FT_KERNING_DEFAULT, &kern) == 0) {
        // FreeType gives the kerning untransformed, so it is turned here by hand; the glyph
        // advances added below already come through the matrix.
        pen += std::lround(kern.x * c);
        pen_y += std::lround(kern.x * s);
      }
    }
    previous = index;
    // Measuring skips the rendering. A glyph that fails to load leaves no ink and no advance.
    if (FT_Load_Glyph(face, index, Page ? FT_LOAD_RENDER : FT_LOAD_DEFAULT) != 0) continue;
    const FT_GlyphSlot g = face->glyph;
    if (Page) {
      const FT_Bitmap& b = g->bitmap;
      // Only the drawing position drops the fraction: at a pen of 700 the glyph goes to pixel 10,
      // but the next advance is added to 700.
      const int32_t left = static_cast<int32_t>(pen / 64) + g->bitmap_left;
      const int32_t top = Y - static_cast<int32_t>(pen_y / 64) - g->bitmap_top;
      for (int32_t r = 0; r < static_cast<int32_t>(b.rows); ++r) {
        const int32_t y = top + r;
        if (y < 0 || y >= Page->Height) continue;
        const uint8_t* row = b.buffer + static_cast<ptrdiff_t>(r) * b.pitch;
        for (int32_t c = 0; c < static_cast<int32_t>(b.width); ++c) {
          const int32_t x = left + c;
          if (x < 0 || x >= Page->Width || row[c] == 0) continue;
          uint8_t& ink = Page->At(x, y);
          // The sum is an int: 200 + 100 is held at 255, where a byte would wrap to 44.
          ink = static_cast<uint8_t>(std::min(255, ink + row[c]));
        }
      }
    }
    pen += g->advance.x;
    pen_y += g->advance.y;
  }
  // The way from X is projected on the base line: turned by 90 degrees, an advance of 640 lies
  // wholly in pen_y, and s = 1 gives 10 pixels.
  const double along = (static_cast<double>(pen) - X * 64.0) * c + static_cast<double>(pen_y) * s;
  return static_cast<int32_t>(std::lround(along / 64));
}

int32_t TGlyphRenderer::Draw(TGreyPage& Page, int32_t X, int32_t Y, const std::string& Text) {
  return Run(&Page, X, Y, Text);
}

int32_t TGlyphRenderer::Advance(const std::string& Text) {
  return Run(nullptr, 0, 0, Text);
}

std::unique_ptr<TCRaster> PageToRaster(TRasterEngine& Engine, const TGreyPage& Page, int32_t Dpi,
                                       int32_t Threshold) {
  auto r =
      TCRaster::CreateBlank(Engine, std::max(1, Page.Width), std::max(1, Page.Height), 1, Dpi, 255);
  if (r->FStatus != 2) return r;
  r->OpenRowCacheDefault();
  for (int32_t y = 0; y < Page.Height; ++y) {
    const uint8_t* row = Page.Ink.data() + static_cast<size_t>(y) * static_cast<size_t>(Page.Width);
    int32_t x = 0;
    while (x < Page.Width) {
      if (row[x] < Threshold) {
        ++x;
        continue;
      }
      const int32_t start = x;
      while (x < Page.Width && row[x] >= Threshold) ++x;
      // x has passed the run by one: ink 0, 130, 200, 90 at threshold 128 fills 1 to 2.
      r->FillSpan(start, x - 1, y, 0);
    }
  }
  r->FlushRowCache();
  return r;
}
