// Fixtures of the editor's tests: the application on the offscreen
// platform, bilevel test pages drawn with the engine's row cache, an
// editor window of a fixed client size, synthetic mouse events, and a
// recording main frame.
#pragma once

#include <gtest/gtest.h>
#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <QWheelEvent>

#include <memory>
#include <string>

#include "platform/ui/application.h"
#include "platform/ui/ui_test_support.h"
#include "rasterctl/core/engine_context.h"
#include "rasterctl/editor/editor_window.h"
#include "rasterctl/raster/in_memory_raster.h"

namespace editor_test {

// A white bilevel page with a black frame 20 pixels in and a black cross
// through its middle.
inline std::unique_ptr<TCRaster> MakePage(int32_t width, int32_t height, int32_t dpi = 400) {
  auto raster = TCRaster::CreateBlank(RasterEngine(), width, height, 1, dpi, 0xFF);
  raster->OpenRowCacheDefault();
  auto line = [&](const TRect& r) { raster->FillRect(r, 0); };
  line({20, 20, width - 21, 23});
  line({20, height - 24, width - 21, height - 21});
  line({20, 20, 23, height - 21});
  line({width - 24, 20, width - 21, height - 21});
  line({width / 2 - 2, 20, width / 2 + 1, height - 21});
  line({20, height / 2 - 2, width - 21, height / 2 + 1});
  raster->FlushRowCache();
  return raster;
}

// A0 at 400 dpi.
constexpr int32_t kA0Width = 13244;
constexpr int32_t kA0Height = 18724;

// An A0 plan at 400 dpi: a frame, rooms of 24-pixel walls on a 2000-pixel
// grid (the first room's top-left corner at (1000, 1000)), thin dimension
// lines below each row of rooms and a filled title block at the lower
// right.
inline std::unique_ptr<TCRaster> MakePlan() {
  auto plan = TCRaster::CreateBlank(RasterEngine(), kA0Width, kA0Height, 1, 400, 0xFF);
  plan->OpenRowCacheDefault();
  auto fill = [&](int32_t l, int32_t t, int32_t r, int32_t b) { plan->FillRect({l, t, r, b}, 0); };
  fill(300, 300, kA0Width - 301, 311);
  fill(300, kA0Height - 312, kA0Width - 301, kA0Height - 301);
  fill(300, 300, 311, kA0Height - 301);
  fill(kA0Width - 312, 300, kA0Width - 301, kA0Height - 301);
  for (int32_t y = 1000; y + 1500 < 15000; y += 2000) {
    for (int32_t x = 1000; x + 1500 < kA0Width - 600; x += 2000) {
      fill(x, y, x + 1500, y + 23);
      fill(x, y + 1477, x + 1500, y + 1500);
      fill(x, y, x + 23, y + 1500);
      fill(x + 1477, y, x + 1500, y + 1500);
    }
    fill(1000, y + 1700, kA0Width - 1000, y + 1702);
  }
  for (int32_t y = 15500; y < 18000; y += 100)
    for (int32_t x = 9000; x < 12800; x += 160) fill(x, y, x + 100, y + 40);
  plan->FlushRowCache();
  return plan;
}

// What the editor shows in the main frame's panels.
class TRecordingFrame : public IEditorFrame {
 public:
  void SetStatusPanels(const std::string& a, const std::string& b, const std::string& c) override {
    panels[0] = a, panels[1] = b, panels[2] = c;
  }
  void SetCursorText(const std::string& text) override { cursor = text; }
  void ShowZoomButtons(uint8_t mode, uint8_t window) override {
    zoom_mode = mode, zoom_window = window;
  }
  double ZoomXYFactor() const override { return xy; }
  QWidget* FrameWindow() const override { return window; }

  std::string panels[3];
  std::string cursor;
  uint8_t zoom_mode = 0, zoom_window = 0;
  double xy = 4.0;
  QWidget* window = nullptr;
};

// An editor of the setting with a viewport of width x height pixels.
class EditorFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::EnsureGuiApplication();
    RasterEngine().SilentMessages = true;
    RasterEngine().LastMessageText.clear();
    // Grey and colour rasters up to 128 MB stay in memory.
    RasterEngine().RasterSettings.MaxColorMB = 128;
  }
  void TearDown() override {
    editor.reset();
    SetEditorFrame(nullptr);
    RasterEngine().SilentMessages = false;
  }
  // The editor owns nothing: the fixture keeps the raster.
  TForm2& Open(std::unique_ptr<TCRaster> page, int32_t width = 800, int32_t height = 600,
               TEditorSetting setting = TEditorSetting::Embedded) {
    raster = std::move(page);
    editor = std::make_unique<TForm2>(nullptr, setting, std::string(), nullptr);
    editor->OwnsRaster = false;
    editor->resize(width, height);
    editor->show();
    QApplication::processEvents();
    editor->AttachRaster(raster.get(), std::string());
    QApplication::processEvents();
    return *editor;
  }
  QWidget* View() { return editor->viewport(); }
  void Press(QPoint p, Qt::MouseButton button = Qt::LeftButton,
             Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QTest::mousePress(View(), button, mods, p);
  }
  void Release(QPoint p, Qt::MouseButton button = Qt::LeftButton) {
    QTest::mouseRelease(View(), button, Qt::NoModifier, p);
  }
  // A move with the buttons held as given.
  void Move(QPoint p, Qt::MouseButtons buttons = Qt::LeftButton) {
    QMouseEvent event(QEvent::MouseMove, QPointF(p), View()->mapToGlobal(QPointF(p)), Qt::NoButton,
                      buttons, Qt::NoModifier);
    QApplication::sendEvent(View(), &event);
  }
  void DoubleClick(QPoint p) {
    QMouseEvent event(QEvent::MouseButtonDblClick, QPointF(p), View()->mapToGlobal(QPointF(p)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(View(), &event);
  }
  void Wheel(int delta, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    const QPointF at(100, 100);
    QWheelEvent event(at, View()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, mods,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(View(), &event);
  }
  // The raster point under a client point.
  POINT RasterAt(QPoint p) {
    int32_t x = 0, y = 0;
    editor->ClientToRaster(p.x(), p.y(), x, y);
    return POINT{x, y};
  }

  TRecordingFrame frame;
  std::unique_ptr<TCRaster> raster;
  std::unique_ptr<TForm2> editor;
};

}  // namespace editor_test
