// The vectoriser end to end: a plan drawn with Qt's painter (walls, thin
// walls at angles, a hatched area, a door arc, a column circle and a room
// text) is vectorised, and every drawn line must come back within 1 pixel
// and 0.5 degrees while nothing comes from white paper. The test prints its
// precision and recall. The result is written as a vector file and as DXF,
// which ezdxf reads.
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/win/tool_test_support.h"
#include "rasterctl/core/temp_folder_test_support.h"
#include "rasterctl/ops/qt_test_support.h"
#include "rasterctl/recognition/connected_components.h"
#include "rasterctl/recognition/recognition_test_support.h"
#include "rasterctl/recognition/text_page_test_support.h"
#include "rasterctl/recognition/vector_geometry.h"
#include "rasterctl/recognition/vectorise_commands.h"
#include "rasterctl/vector/georeference.h"
#include "rasterctl/vector/vector_element.h"
#include "rasterctl/vector/vector_list.h"
#include "rasterctl/vector/vector_texts.h"

namespace plan_vectorising_test {

using test_support::RunPeerTool;

constexpr double kPlanPi = 3.14159265358979323846;

struct TTruthLine {
  double X1, Y1, X2, Y2, Width;
};

struct TPlan {
  std::unique_ptr<TCRaster> Raster;
  std::vector<TTruthLine> Lines;
  double CircleX = 0, CircleY = 0, CircleR = 0;
  double ArcX = 0, ArcY = 0, ArcR = 0;
};

// The plan, drawn without anti-aliasing and taken over pixel by pixel.
TPlan DrawPlan(TRasterEngine& engine) {
  constexpr int w = 1600, h = 1200;
  QImage image(w, h, QImage::Format_Grayscale8);
  image.fill(255);
  TPlan plan;
  {
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, false);
    auto line = [&](double x1, double y1, double x2, double y2, int width) {
      p.setPen(QPen(Qt::black, width, Qt::SolidLine, Qt::SquareCap));
      p.drawLine(QPointF(x1, y1), QPointF(x2, y2));
      // Qt's aliased pen covers [c - width / 2, c + width / 2): a line of
      // even width is centred half a pixel before the point given.
      const double shift = width % 2 == 0 ? -0.5 : 0;
      plan.Lines.push_back({x1 + shift, y1 + shift, x2 + shift, y2 + shift, double(width)});
    };
    // Outer walls, 12 pixels thick.
    line(100, 100, 1500, 100, 12);
    line(1500, 100, 1500, 1100, 12);
    line(1500, 1100, 100, 1100, 12);
    line(100, 1100, 100, 100, 12);
    // Inner walls, 3 pixels, one of them at 30 degrees.
    line(700, 106, 700, 600, 3);
    line(106, 600, 1000, 600, 3);
    line(1000, 600, 1494, 320, 3);
    // A door arc and a column.
    p.setPen(QPen(Qt::black, 3));
    plan.ArcX = 300, plan.ArcY = 600, plan.ArcR = 150;
    p.drawArc(QRectF(plan.ArcX - plan.ArcR, plan.ArcY - plan.ArcR, 2 * plan.ArcR, 2 * plan.ArcR), 0,
              90 * 16);
    plan.CircleX = 1200, plan.CircleY = 850, plan.CircleR = 60;
    p.drawEllipse(QPointF(plan.CircleX, plan.CircleY), plan.CircleR, plan.CircleR);
    // A hatched area with its frame.
    p.setPen(QPen(Qt::black, 2));
    p.drawRect(QRect(300, 800, 300, 200));
    p.setClipRect(QRect(300, 800, 300, 200));
    for (int k = -200; k < 300; k += 14) p.drawLine(300 + k, 1000, 300 + k + 200, 800);
    p.setClipping(false);
    // The room's name.
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(40);
    p.setFont(font);
    p.drawText(QPointF(250, 350), QStringLiteral("Raum 101"));
  }
  plan.Raster = TCRaster::CreateBlank(engine, w, h, 1, 300, 255);
  plan.Raster->OpenRowCacheDefault();
  for (int y = 0; y < h; ++y) {
    const uchar* row = image.constScanLine(y);
    for (int x = 0; x < w; ++x)
      if (row[x] < 128) plan.Raster->SetPixelCached(x, y, 0);
  }
  plan.Raster->FlushRowCache();
  return plan;
}

// The part of the truth line that elements within 1 pixel (at their middle)
// and 0.5 degrees of it cover.
double Coverage(const TTruthLine& t, const TVecList& found) {
  const double dx = t.X2 - t.X1, dy = t.Y2 - t.Y1, length = std::hypot(dx, dy);
  const double ux = dx / length, uy = dy / length;
  std::vector<std::pair<double, double>> spans;
  for (int32_t i = 0; i < found.Count(); ++i) {
    const TVec& v = *found.GetVec(i);
    if (!v.IsLine()) continue;
    const double vx = v.X2 - v.X1, vy = v.Y2 - v.Y1, vl = std::hypot(vx, vy);
    if (vl < 1) continue;
    const double angle = std::acos(std::min(1.0, std::fabs((vx * ux + vy * uy) / vl)));
    if (angle * 180 / kPlanPi > 0.5) continue;
    auto off = [&](double x, double y) { return std::fabs((x - t.X1) * uy - (y - t.Y1) * ux); };
    if (off((v.X1 + v.X2) / 2, (v.Y1 + v.Y2) / 2) > 1) continue;
    double a = (v.X1 - t.X1) * ux + (v.Y1 - t.Y1) * uy, b = (v.X2 - t.X1) * ux + (v.Y2 - t.Y1) * uy;
    if (a > b) std::swap(a, b);
    spans.emplace_back(std::max(a, 0.0), std::min(b, length));
  }
  std::sort(spans.begin(), spans.end());
  double covered = 0, reach = 0;
  for (const auto& [a, b] : spans) {
    if (b <= reach) continue;
    covered += b - std::max(a, reach);
    reach = b;
  }
  return covered / length;
}

class PlanVectorisingTest : public TTempFolderTest {
 protected:
  void SetUp() override {
    TTempFolderTest::SetUp();
    ops_test::EnsureGuiApplication();
    StartRecognition(engine_);
    engine_.SilentMessages = true;
    ResetVectorizeOptions(engine_.RasterSettings.Vectorize);
    engine_.RasterSettings.Vectorize.Intensive = false;
  }
  TRasterEngine engine_;
};

TEST_F(PlanVectorisingTest, DrawnLinesComeBackAndWhitePaperGivesNothing) {
  TPlan plan = DrawPlan(engine_);
  auto copy = TCRaster::CreateFromRegion(*plan.Raster, recognition_test::Whole(*plan.Raster), true);
  TVecList found(engine_);
  ASSERT_EQ(VectorizeRaster(*copy, found, nullptr, {}, false, true, false, found.Texts), 1);
  ASSERT_GT(found.Count(), 0);
  // Recall: every drawn line, each within 1 pixel and 0.5 degrees.
  int32_t recalled = 0;
  for (const TTruthLine& t : plan.Lines) {
    const double c = Coverage(t, found);
    EXPECT_GE(c, 0.9) << "line (" << t.X1 << "," << t.Y1 << ")-(" << t.X2 << "," << t.Y2 << ")";
    recalled += c >= 0.9;
  }
  // The circle and the door arc.
  bool circle = false, arc = false;
  for (int32_t i = 0; i < found.Count(); ++i) {
    const TVec& v = *found.GetVec(i);
    if (v.IsLine()) continue;
    auto near = [&](double cx, double cy, double r) {
      return std::hypot(v.NX - cx, v.NY - cy) <= 1.5 && std::fabs(v.D - r) <= 1.5;
    };
    circle = circle || (v.IsCircle() && near(plan.CircleX, plan.CircleY, plan.CircleR));
    arc = arc || near(plan.ArcX, plan.ArcY, plan.ArcR);
  }
  EXPECT_TRUE(circle);
  EXPECT_TRUE(arc);
  // Precision: every element lies on ink (its ends and its middle within
  // its width of a black pixel).
  TCRaster& r = *plan.Raster;
  r.OpenRowCacheDefault();
  auto inked = [&r](double x, double y, double reach) {
    const int32_t ix = static_cast<int32_t>(std::lround(x)),
                  iy = static_cast<int32_t>(std::lround(y));
    const int32_t k = static_cast<int32_t>(std::ceil(reach));
    for (int32_t dy = -k; dy <= k; ++dy)
      for (int32_t dx = -k; dx <= k; ++dx)
        if (r.GetPixel(ix + dx, iy + dy) == 0) return true;
    return false;
  };
  int32_t on_ink = 0;
  for (int32_t i = 0; i < found.Count(); ++i) {
    const TVec& v = *found.GetVec(i);
    const double reach = v.Width / 2 + 2;
    double mx = 0, my = 0;
    v.ArcMidpoint(mx, my);
    const bool ok =
        v.IsCircle() ? inked(v.NX + v.D, v.NY, reach)
                     : inked(v.X1, v.Y1, reach) && inked(v.X2, v.Y2, reach) && inked(mx, my, reach);
    EXPECT_TRUE(ok) << "element " << i << " (" << v.X1 << "," << v.Y1 << ")-(" << v.X2 << ","
                    << v.Y2 << ")";
    on_ink += ok;
  }
  r.FlushRowCache();
  std::printf("plan: %d elements, precision %.3f, recall %.3f (%d of %zu lines)\n", found.Count(),
              double(on_ink) / found.Count(), double(recalled) / plan.Lines.size(), recalled,
              plan.Lines.size());

  // White paper: a blank page of the plan's size gives no element at all.
  auto blank = TCRaster::CreateBlank(engine_, plan.Raster->GetWidth(), plan.Raster->GetHeight(), 1,
                                     300, 255);
  TVecList none(engine_);
  EXPECT_EQ(VectorizeRaster(*blank, none, nullptr, {}, false, true, false, none.Texts), 1);
  EXPECT_EQ(none.Count(), 0);

  // Saved as a vector file and read back; exported as DXF, which ezdxf reads.
  ASSERT_TRUE(found.SaveVectorFile(Path("plan.kmd")));
  TVecList back(engine_);
  ASSERT_TRUE(back.LoadVectorFile(Path("plan.kmd"), false, true, 1.0));
  EXPECT_EQ(back.Count(), found.Count());
  TGeoRef georef(engine_);
  georef.AttachRaster(plan.Raster.get());
  ASSERT_EQ(
      found.ExportDxf(Path("plan.dxf"), recognition_test::Whole(*plan.Raster), {}, 0, 0, 4, georef),
      1);
  const std::string script =
      "import sys, ezdxf\n"
      "doc = ezdxf.readfile(sys.argv[1])\n"
      "msp = doc.modelspace()\n"
      "n = len(msp.query('LINE')) + len(msp.query('ARC')) + len(msp.query('CIRCLE')) + "
      "len(msp.query('LWPOLYLINE')) + len(msp.query('POLYLINE'))\n"
      "print(n)\n";
  ASSERT_TRUE(test_support::WriteBinaryFile(Path("read.py"), script.data(), script.size()));
  ASSERT_EQ(RunPeerTool("/usr/bin/python3", {Path("read.py"), Path("plan.dxf")}, Path("ezdxf.txt")),
            0)
      << "python3-ezdxf: " << Read("ezdxf.txt");
  EXPECT_GE(std::stoi(Read("ezdxf.txt")), static_cast<int>(plan.Lines.size()));
}

// A floor plan with dimension texts between its walls and seven door
// swings (a leaf and its quarter arc, hinged on the walls, turned every
// way): vectorised with its texts, every dimension text is read whole (the
// digits after the decimal comma neither lost nor a text of their own) and
// every swing comes back as an arc, none as a full circle.
TEST_F(PlanVectorisingTest, DimensionTextsAndDoorSwings) {
  engine_.LibraryFolder = text_page_test::ProgramFolder();
  constexpr int w = 1800, h = 1300;
  QImage image(w, h, QImage::Format_Grayscale8);
  image.fill(255);
  // The hinge, the arc's first angle (degrees, counter-clockwise) and the
  // open leaf's angle, across the wall.
  struct TDoor {
    double X, Y, From, Leaf;
  };
  const TDoor doors[] = {{250, 600, 0, 90},     {800, 300, 90, 180}, {800, 900, 270, 0},
                         {1100, 600, 180, 270}, {1400, 600, 90, 90}, {400, 1150, 0, 90},
                         {1700, 300, 90, 180}};
  constexpr double radius = 90;
  {
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(Qt::black, 10, Qt::SolidLine, Qt::SquareCap));
    p.drawRect(QRect(100, 100, 1600, 1050));
    p.setPen(QPen(Qt::black, 5, Qt::SolidLine, Qt::SquareCap));
    p.drawLine(800, 100, 800, 1150);
    p.drawLine(100, 600, 1700, 600);
    for (const TDoor& d : doors) {
      const double b = d.Leaf * kPlanPi / 180;
      p.setPen(QPen(Qt::black, 3));
      p.drawLine(QPointF(d.X, d.Y),
                 QPointF(d.X + radius * std::cos(b), d.Y - radius * std::sin(b)));
      p.setPen(QPen(Qt::black, 2));
      p.drawArc(QRectF(d.X - radius, d.Y - radius, 2 * radius, 2 * radius),
                static_cast<int>(d.From * 16), 90 * 16);
    }
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(42);
    p.setFont(font);
    p.drawText(QPointF(420, 330), QStringLiteral("2,00"));
    p.drawText(QPointF(1150, 1000), QStringLiteral("12,00"));
    p.drawText(QPointF(380, 880), QStringLiteral("1,50"));
  }
  auto raster = TCRaster::CreateBlank(engine_, w, h, 1, 300, 255);
  raster->OpenRowCacheDefault();
  for (int y = 0; y < h; ++y) {
    const uchar* row = image.constScanLine(y);
    for (int x = 0; x < w; ++x)
      if (row[x] < 128) raster->SetPixelCached(x, y, 0);
  }
  raster->FlushRowCache();
  TVecList found(engine_);
  ASSERT_EQ(VectorizeRaster(*raster, found, nullptr, {}, true, true, false, found.Texts), 1);
  std::vector<std::string> texts;
  for (int32_t i = 0; i < found.Texts.Count(); ++i) texts.push_back(found.Texts.GetText(i)->Text);
  std::sort(texts.begin(), texts.end());
  EXPECT_EQ(texts, (std::vector<std::string>{"1,50", "12,00", "2,00"}));
  for (const TDoor& d : doors) {
    bool arc = false, circle = false;
    for (int32_t i = 0; i < found.Count(); ++i) {
      const TVec& v = *found.GetVec(i);
      if (v.IsLine() || std::hypot(v.NX - d.X, v.NY - d.Y) > 4 || std::fabs(v.D - radius) > 4)
        continue;
      (v.IsCircle() ? circle : arc) = true;
    }
    EXPECT_TRUE(arc) << "door at " << d.X << "," << d.Y;
    EXPECT_FALSE(circle) << "door at " << d.X << "," << d.Y;
  }
}

// Dimension texts of 2.5 mm at 200 dpi, drawn smooth and taken at a dark
// threshold as a scanner would: the decimal comma, a few pixels with a
// short tail below the base line, stays a comma.
TEST_F(PlanVectorisingTest, SmallDimensionTextsKeepTheirCommas) {
  engine_.LibraryFolder = text_page_test::ProgramFolder();
  constexpr int32_t w = 900, h = 400;
  TGreyPage grey(w, h);
  for (int32_t x = 40; x < 860; ++x)
    for (int32_t t = 0; t < 4; ++t) grey.At(x, 40 + t) = grey.At(x, 356 + t) = 255;
  TGlyphRenderer font;
  ASSERT_TRUE(font.Open(text_page_test::kDejaVuSans)) << font.Error();
  font.SetSize(text_page_test::PointsForCapHeight(2.5), 200);
  font.Draw(grey, 120, 150, "3,75");
  font.Draw(grey, 520, 150, "4,50");
  font.Draw(grey, 300, 280, "12,00");
  auto raster = PageToRaster(engine_, grey, 200, 102);
  TVecList found(engine_);
  ASSERT_EQ(VectorizeRaster(*raster, found, nullptr, {}, true, true, false, found.Texts), 1);
  std::vector<std::string> texts;
  for (int32_t i = 0; i < found.Texts.Count(); ++i) texts.push_back(found.Texts.GetText(i)->Text);
  std::sort(texts.begin(), texts.end());
  EXPECT_EQ(texts, (std::vector<std::string>{"12,00", "3,75", "4,50"}));
}
}  // namespace plan_vectorising_test
