/*
 * Keeps the texts of a vector list: builds them from settings or from the fixed-size record of the
 * vector file, writes them back, transforms them and draws them. A text's pixel height steers the
 * drawing: with a height it is drawn as a scaled, turned font, without one as a small cross with
 * its string beside it. The list methods mostly pass the same operation on to each text, while the
 * taking methods hand the objects over from one list to another.
 */
#include "rasterctl/vector/vector_texts.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "platform/win/codepage.h"
#include "rasterctl/core/numbers.h"
#include "rasterctl/core/raster_settings.h"
#include "rasterctl/vector/dxf_colours.h"
#include "rasterctl/vector/georeference.h"
#include "rasterctl/vector/layers.h"
#include "rasterctl/vector/record_bytes.h"
#include "rasterctl/vector/vector_painter.h"
#include "rasterctl/vector/vector_state.h"

namespace {

// The height is kept in 16 bits, so the rounded value is held to 0..65535: 60000 scaled by 2 gives
// 65535 instead of wrapping round to 54464. A height that ends at 0 turns the text into a marker
// when drawn.
uint16_t RoundPixelHeight(double v) {
  return static_cast<uint16_t>(std::clamp<int64_t>(RoundHalfEven64(v), 0, 65535));
}

}  // namespace

std::unique_ptr<TText> TText::Create(double x, double y, const TRasterSettings& settings) {
  auto t = std::make_unique<TText>();
  t->X = x, t->Y = y;
  t->Text = settings.TextDefault;
  t->Height = settings.TextHeightMM;
  t->Angle = settings.TextAngle;
  t->WidthFactor = settings.TextWidthFactor;
  t->Oblique = static_cast<float>(settings.TextSlant);
  return t;
}

void TText::WriteRecord(uint8_t* p) const {
  // Clearing first gives the bytes behind a short string a fixed value instead of whatever the
  // caller's buffer held.
  std::memset(p, 0, kTextRecordSize);
  PutDouble(p + 0, X);
  PutDouble(p + 8, Y);
  PutDouble(p + 16, Height);
  PutDouble(p + 24, Angle);
  PutDouble(p + 32, WidthFactor);
  PutSingle(p + 40, Oblique);
  PutUInt16(p + 44, PixelHeight);
  PutInt16(p + 46, Color);
  p[48] = Justify;
  p[49] = Layer;
  std::string bytes = Utf8ToCp1252(Text);
  // The cut comes after the conversion because the limit counts stored bytes, not UTF-8 bytes. The
  // length must also fit the single byte at 50, and 51 + 255 ends exactly at the record's 306
  // bytes.
  if (bytes.size() > kTextMaxLength) bytes.resize(kTextMaxLength);
  p[50] = static_cast<uint8_t>(bytes.size());
  std::memcpy(p + 51, bytes.data(), bytes.size());
}

std::unique_ptr<TText> TText::CreateFromRecord(const uint8_t* record, size_t size,
                                               const TRasterSettings& settings,
                                               const TVectorState& state) {
  auto t = Create(0, 0, settings);
  uint8_t bytes[kTextRecordSize];
  // The buffer is first filled with a default text and then covered by the record, so a short
  // record keeps the defaults for the fields it lacks: with 40 bytes, everything from the slant on
  // stays at its default.
  t->WriteRecord(bytes);
  std::memcpy(bytes, record, std::min(size, kTextRecordSize));
  t->X = GetDouble(bytes + 0);
  t->Y = GetDouble(bytes + 8);
  t->Height = GetDouble(bytes + 16);
  t->Angle = GetDouble(bytes + 24);
  t->WidthFactor = GetDouble(bytes + 32);
  t->Oblique = GetSingle(bytes + 40);
  t->PixelHeight = GetUInt16(bytes + 44);
  t->Color = GetInt16(bytes + 46);
  t->Justify = bytes[48];
  t->Layer = bytes[49];
  const size_t length = bytes[50];
  t->Text = Cp1252ToUtf8(std::string_view(reinterpret_cast<const char*>(bytes + 51), length));
  if (t->Layer < 1 || t->Layer >= LayerCount(state)) t->Layer = kLayerTexts;
  return t;
}

std::unique_ptr<TText> TText::CreateCopy(const TText& o) {
  auto t = std::make_unique<TText>();
  t->X = o.X, t->Y = o.Y, t->Height = o.Height, t->Angle = o.Angle;
  t->WidthFactor = o.WidthFactor, t->Oblique = o.Oblique, t->PixelHeight = o.PixelHeight;
  t->Color = o.Color, t->Justify = o.Justify, t->Layer = o.Layer, t->Text = o.Text;
  return t;
}

void TText::Move(double dx, double dy) {
  X += dx, Y += dy;
}

void TText::Scale(double f) {
  X *= f, Y *= f;
  PixelHeight = RoundPixelHeight(PixelHeight * f);
}

void TText::ScaleXY(double fx, double fy) {
  X *= fx, Y *= fy;
  // One height cannot follow two factors, so it takes their mean: 100 with factors 2 and 4 becomes
  // 300.
  PixelHeight = RoundPixelHeight((fx + fy) * PixelHeight / 2);
}

// Position and height are overwritten in place, so a text may pass through here only once; a
// second call would convert pixels as if they were world units.
void TText::WorldToPixel(const TGeoRef& g) {
  X = g.WorldToPixelX(X);
  Y = g.WorldToPixelY(Y);
  PixelHeight = RoundPixelHeight(g.UnitsToPixels(PixelHeight));
}

void TText::Draw(IVectorPainter& painter, int32_t off_x, const TRect& clip, double zoom,
                 int32_t off_y, const TVectorState& state) const {
  // The border counts as inside. Written as a negation, the test also drops a text whose
  // coordinate is NaN.
  if (!(X >= clip.left && X <= clip.right && Y >= clip.top && Y <= clip.bottom)) return;
  const COLORREF color = Color == 0 ? LayerColor(state, Layer) : DxfColorToRgb(Color & 0xFF);
  if (PixelHeight != 0 && !state.SmallTexts) {
    // Hundredths become pixels, enlarged by 4/3: a height of 300 gives 4, and at zoom 2 a font 8
    // pixels high.
    const double h = PixelHeight * 4.0 / 3.0 / 100.0;
    const double a = Angle * std::numbers::pi / 180;
    TPainterFont font;
    font.Face = "Arial";
    font.Height = std::max<int32_t>(1, RoundHalfEven(h * zoom));
    font.Escapement = RoundHalfEven(Angle * 10);
    font.Weight = 400;
    font.Italic = (std::max<int64_t>(0, RoundHalfEven64(Oblique)) & 1) != 0;
    // The stored point lies on the base line, so the drawing point is moved by the font height at
    // right angles to the writing direction: straight up at 0 degrees, to the left at 90.
    const int32_t x = RoundHalfEven((X - std::sin(a) * h) * zoom) - off_x;
    const int32_t y = RoundHalfEven((Y - std::cos(a) * h) * zoom) - off_y;
    painter.Text(x, y, Text, font, color);
    return;
  }
  const int32_t x = RoundHalfEven(X * zoom) - off_x;
  const int32_t y = RoundHalfEven(Y * zoom) - off_y;
  {
    TPainterState keep(painter);
    painter.SetPen({color, 1});
    // The arms are added after zooming, so the cross keeps its size on screen at each zoom.
    DrawLineWithEnd(painter, x - 4, y, x + 4, y, color);
    DrawLineWithEnd(painter, x, y - 4, x, y + 4, color);
  }
  if (zoom > 0.25) {
    TPainterFont font;
    font.Stock = true;
    painter.Text(x + 1, y - 13, Text, font, painter.TextColor());
  }
}

// --- TTextList -------------------------------------------------------------------

void TTextList::FreeAllTexts() {
  FreeAll();
  Modified = 0;
}

void TTextList::MoveAll(double dx, double dy) {
  for (int32_t i = 0; i < Count(); ++i) GetText(i)->Move(dx, dy);
}

void TTextList::TakeAll(TTextList& other) {
  for (TOwnedObject* item : other.Items)
    if (item) Add(item);
  // The pointers now belong to this list, so the other's array is only emptied; freeing its items
  // would destroy the texts just taken.
  other.Items.clear();
}

void TTextList::TakeRotated90(TTextList& other, int32_t n) {
  for (int32_t i = 0; i < other.Count(); ++i) {
    TText* t = other.GetText(i);
    // X is saved because the next line overwrites it. With n = 50 the point (10, 20) moves to (20,
    // 39), and an angle of 300 becomes 390 and then 30.
    const double x = t->X;
    t->X = t->Y;
    t->Y = n - 1 - x;
    t->Angle += 90;
    if (t->Angle >= 360) t->Angle -= 360;
  }
  TakeAll(other);
}

void TTextList::SortByY() {
  // The stable sort leaves texts of equal Y in their former order.
  std::stable_sort(Items.begin(), Items.end(), [](TOwnedObject* a, TOwnedObject* b) {
    return static_cast<TText*>(a)->Y < static_cast<TText*>(b)->Y;
  });
}

void TTextList::Scale(double f) {
  for (int32_t i = 0; i < Count(); ++i) GetText(i)->Scale(f);
}

void TTextList::ScaleXY(double fx, double fy) {
  for (int32_t i = 0; i < Count(); ++i) GetText(i)->ScaleXY(fx, fy);
}

void TTextList::WorldToPixel(const TGeoRef& g) {
  for (int32_t i = 0; i < Count(); ++i) GetText(i)->WorldToPixel(g);
}

void TTextList::SetLayerAll(int32_t layer) {
  for (int32_t i = 0; i < Count(); ++i) GetText(i)->Layer = static_cast<uint8_t>(layer);
}

void TTextList::SetColorAll(int32_t color) {
  for (int32_t i = 0; i < Count(); ++i) GetText(i)->Color = static_cast<int16_t>(color);
}

void TTextList::Draw(IVectorPainter& painter, int32_t off_x, const TRect& clip, double zoom,
                     int32_t off_y, const TVectorState& state) const {
  TPainterState keep(painter);
  painter.SetMix(TPenMix::CopyPen);
  for (int32_t i = 0; i < Count(); ++i) GetText(i)->Draw(painter, off_x, clip, zoom, off_y, state);
}

void SortByRealX(TTextList& list) {
  std::stable_sort(list.Items.begin(), list.Items.end(), [](TOwnedObject* a, TOwnedObject* b) {
    return static_cast<TText*>(a)->X < static_cast<TText*>(b)->X;
  });
}
