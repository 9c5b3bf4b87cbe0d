// The fixtures of the vector model's tests: TRecordingPainter, a painter
// that writes down every call (the tests compare what would be drawn), and
// TFileSizeLimit, which makes writes fail as on a full disk, and
// VectorTest, a fixture with a fresh vector state of its own engine and a
// private temporary folder.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <string>
#include <vector>

#include "platform/win/common_test_support.h"
#include "rasterctl/core/engine_context.h"
#include "rasterctl/vector/vector_painter.h"
#include "rasterctl/vector/vector_state.h"

namespace vector_test {

struct TCall {
  std::string What;  // "line", "pixel", "ellipse", "arc", "fill", "text"
  std::vector<int32_t> Values;
  COLORREF Color = 0;  // pen, pixel, fill or text colour
  int32_t PenWidth = 0;
  TPenMix Mix = TPenMix::CopyPen;
  std::string Text;
  TPainterFont Font;
  std::vector<TDevicePolygon> Polygons;
};

class TRecordingPainter : public IVectorPainter {
 public:
  TPainterPen Pen() const override { return pen_; }
  void SetPen(const TPainterPen& pen) override { pen_ = pen; }
  TPenMix Mix() const override { return mix_; }
  void SetMix(TPenMix mix) override { mix_ = mix; }
  COLORREF TextColor() const override { return text_color_; }
  void SetTextColor(COLORREF color) override { text_color_ = color; }
  void Line(int32_t x1, int32_t y1, int32_t x2, int32_t y2) override {
    Record("line", {x1, y1, x2, y2}, pen_.Color);
  }
  void SetPixel(int32_t x, int32_t y, COLORREF color) override { Record("pixel", {x, y}, color); }
  void Ellipse(const TRect& b) override {
    Record("ellipse", {b.left, b.top, b.right, b.bottom}, pen_.Color);
  }
  void Arc(const TRect& b, int32_t sx, int32_t sy, int32_t ex, int32_t ey) override {
    Record("arc", {b.left, b.top, b.right, b.bottom, sx, sy, ex, ey}, pen_.Color);
  }
  void FillPolygons(const std::vector<TDevicePolygon>& polygons, const TRect& clip, COLORREF color,
                    TPenMix mix) override {
    TCall& c = Record("fill", {clip.left, clip.top, clip.right, clip.bottom}, color);
    c.Mix = mix;
    c.Polygons = polygons;
  }
  void Text(int32_t x, int32_t y, const std::string& text, const TPainterFont& font,
            COLORREF color) override {
    TCall& c = Record("text", {x, y}, color);
    c.Text = text;
    c.Font = font;
  }

  std::vector<TCall> Calls;
  size_t CountOf(const std::string& what) const {
    size_t n = 0;
    for (const TCall& c : Calls) n += c.What == what ? 1 : 0;
    return n;
  }

 private:
  TCall& Record(const char* what, std::vector<int32_t> values, COLORREF color) {
    TCall c;
    c.What = what;
    c.Values = std::move(values);
    c.Color = color;
    c.PenWidth = pen_.Width;
    c.Mix = mix_;
    Calls.push_back(std::move(c));
    return Calls.back();
  }
  TPainterPen pen_;
  TPenMix mix_ = TPenMix::CopyPen;
  COLORREF text_color_ = 0;
};

using test_support::TFileSizeLimit;

class VectorTest : public ::testing::Test {
 protected:
  VectorTest() : engine(RasterEngine()) {
    engine.ResetStates();
    engine.SilentMessages = true;
  }
  ~VectorTest() override { engine.ResetStates(); }
  TVectorState& State() { return VectorState(engine); }
  std::string File(const std::string& name) const { return temp.File(name); }

  TRasterEngine& engine;
  test_support::CTempFolder temp{"mero-vector"};
};

}  // namespace vector_test
