#include "rasterctl/ops/raster_painting.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "rasterctl/core/numbers.h"
#include "rasterctl/pixels/palettes.h"
#include "rasterctl/raster/in_memory_raster.h"
#include "rasterctl/raster/runs.h"

namespace {

QVector<QRgb> ColourTable(const RGBQUAD* colours) {
  QVector<QRgb> table(256);
  for (int i = 0; i < 256; ++i)
    table[i] = qRgb(colours[i].rgbRed, colours[i].rgbGreen, colours[i].rgbBlue);
  return table;
}

// The row of the raster a paint reads: a zoomed-out view of a file-backed
// raster takes a neighbouring row already in memory instead of reading the
// file.
const uint8_t* PaintRow(TCRaster& raster, int32_t r, double zoom) {
  if (raster.FStatus == 3 && zoom < 0.66) {
    auto in_memory = [&](int32_t row) {
      return row >= 0 && row < raster.Count() &&
             raster.FRows[static_cast<size_t>(row)]->Storage == kRowInMemory;
    };
    if (!in_memory(r)) {
      int32_t reach = zoom < 0.2 ? 3 : zoom < 0.33 ? 2 : 1;
      for (int32_t d = 1; d <= reach; ++d) {
        if (in_memory(r + d)) return raster.GetRowData(r + d);
        if (in_memory(r - d)) return raster.GetRowData(r - d);
      }
    }
  }
  return raster.GetRowData(r);
}

// Black pixel counts of a bilevel raster's rows per column: the runs of the
// window's rows are added as differences and summed once.
class TBlackColumns {
 public:
  TBlackColumns(TCRaster& raster) : raster_(raster), runs_(raster, raster.GetWidth(), 0, 0) {}
  // counts[c - from] = black pixels of column c in rows top..bottom, for
  // columns from..to.
  void Count(int32_t top, int32_t bottom, int32_t from, int32_t to, std::vector<int32_t>& counts) {
    const size_t n = static_cast<size_t>(to - from + 1);
    diff_.assign(n + 1, 0);
    for (int32_t row = std::max(top, 0); row <= std::min(bottom, raster_.GetHeight() - 1); ++row) {
      int32_t x0 = 0, x1 = 0;
      for (runs_.FirstRun(x0, x1, row); x0 >= 0; runs_.NextRun(x0, x1)) {
        const int32_t a = std::max(x0, from), b = std::min(x1, to);
        if (a > b) continue;
        ++diff_[static_cast<size_t>(a - from)];
        --diff_[static_cast<size_t>(b - from + 1)];
      }
    }
    counts.resize(n);
    int32_t s = 0;
    for (size_t i = 0; i < n; ++i) counts[i] = s += diff_[i];
  }
  TRuns& Runs() { return runs_; }

 private:
  TCRaster& raster_;
  TRuns runs_;
  std::vector<int32_t> diff_;
};

}  // namespace

int32_t SmoothWindow(const TCRaster& Raster, double Zoom, bool SmoothDisplay) {
  if (!SmoothDisplay || Zoom >= 0.99) return 0;
  const int32_t bits = Raster.GetBitCount();
  const int step = Zoom > 2.0 / 3 ? 0 : Zoom > 1.0 / 3 ? 1 : Zoom > 1.0 / 7 ? 2 : 3;
  static const int32_t mono[4] = {2, 3, 5, 7}, grey[4] = {2, 4, 6, 8}, other[4] = {2, 2, 4, 4};
  if (bits == 1) return mono[step];
  if (bits == 8 && Raster.IsGreyPalette()) return grey[step];
  return other[step];
}

TRasterPainter::TRasterPainter() = default;
TRasterPainter::~TRasterPainter() = default;

void TRasterPainter::ResetPaintCache() {
  valid_ = false;
  if (part_) part_->ResetPaintCache();
}

const QImage& TRasterPainter::BuildPaintBits(TCRaster& Raster, double Zoom, int32_t X0, int32_t Y0,
                                             int32_t X1, int32_t Y1) {
  const TView view{X0, Y0, X1, Y1, Zoom};
  const bool same = valid_ && cached_.X0 == X0 && cached_.Y0 == Y0 && cached_.X1 == X1 &&
                    cached_.Y1 == Y1 && std::abs(cached_.Zoom - Zoom) < 1e-9;
  if (!same) {
    Build(Raster, view, image_);
    cached_ = view;
    valid_ = !image_.isNull();
  }
  return image_;
}

void TRasterPainter::Build(TCRaster& Raster, const TView& v, QImage& image) {
  ++builds_;
  const int32_t w = v.X1 - v.X0 + 1, h = v.Y1 - v.Y0 + 1;
  const double zoom = v.Zoom;
  const int32_t bits = Raster.GetBitCount();
  const int32_t rw = Raster.GetWidth(), rh = Raster.GetHeight();
  const int32_t f = SmoothWindow(Raster, zoom, Raster.Engine().RasterSettings.SmoothDisplay);
  last_smooth_ = f;
  const bool grey_palette = bits == 8 && Raster.IsGreyPalette();
  const bool triples = bits == 24 || (bits == 8 && f > 0 && !grey_palette);
  image = QImage(w, h, triples ? QImage::Format_BGR888 : QImage::Format_Indexed8);
  if (image.isNull()) return;
  THeaderBlock palette{};
  uint8_t background = 255;
  if (!triples) {
    if (bits == 1 && f > 0) {
      SetReductionPalette(palette, f, false, Intensity);
    } else if (bits == 1) {
      for (auto& c : palette.Colors) c = RGBQUAD{0, 0, 0, 0};
      palette.Colors[255] = RGBQUAD{255, 255, 255, 0};
    } else if (f > 0) {
      SetSumPalette(palette, f, true);
    } else {
      std::memcpy(palette.Colors, Raster.GetPalette(), sizeof palette.Colors);
      background = static_cast<uint8_t>(Raster.GetBackgroundIndex());
    }
    image.setColorTable(ColourTable(palette.Colors));
  }
  image.fill(background);

  const int32_t xa = std::max(v.X0, 0), ya = std::max(v.Y0, 0);
  const int32_t cx1 = std::min(v.X1, RoundHalfEven(zoom * (rw - 1)));
  const int32_t cy1 = std::min(v.Y1, RoundHalfEven(zoom * (rh - 1)));
  if (cx1 < xa || cy1 < ya) return;
  // The raster column of every painted display column.
  std::vector<int32_t> column(static_cast<size_t>(cx1 - xa + 1));
  for (int32_t x = xa; x <= cx1; ++x)
    column[static_cast<size_t>(x - xa)] = std::clamp(RoundHalfEven(x / zoom), 0, rw - 1);
  const int32_t c0 = column.front(), c1 = column.back();
  const int32_t half = f > 0 ? (f - 1) / 2 : 0, after = f > 0 ? f - 1 - half : 0;
  const int32_t px = triples ? 3 : 1;

  TBlackColumns black(Raster);
  std::vector<int32_t> counts, window;
  std::vector<uint8_t> values(static_cast<size_t>(c1 - c0 + 1) * px);
  int32_t previous = -1;
  for (int32_t y = ya; y <= cy1; ++y) {
    uint8_t* out = image.scanLine(y - v.Y0);
    const int32_t r = std::clamp(RoundHalfEven(y / zoom), 0, rh - 1);
    if (r == previous) {
      std::memcpy(out, image.constScanLine(y - v.Y0 - 1),
                  static_cast<size_t>(image.bytesPerLine()));
      continue;
    }
    previous = r;
    const bool edge_row = f > 0 && (r < half || r > rh - 1 - after);
    if (bits == 1 && f == 0) {
      // Black runs straight onto the display columns.
      const double z = zoom;
      const int32_t lift = RoundHalfEven(z / 2);
      const bool shrink = z < 0.999999999;
      const int32_t first = RoundHalfEven(v.X0 / z);
      int32_t s = 0, e = 0;
      TRuns& runs = black.Runs();
      for (runs.FirstRun(s, e, r); s >= 0; runs.NextRun(s, e)) {
        const int32_t end = e + 1;  // exclusive
        if (end < first) continue;
        const int32_t a = std::max(RoundHalfEven(s * z) - lift, xa);
        const int32_t b = std::min(
            RoundHalfEven((shrink ? end - 1 : end) * z) - lift - 1 + (shrink ? 1 : 0), cx1);
        if (a <= b) std::memset(out + (a - v.X0), 0, static_cast<size_t>(b - a + 1));
      }
      continue;
    }
    // The row's values for the raster columns c0..c1 (smoothed or not).
    if (bits == 1) {
      if (edge_row) {
        const uint8_t* row = PaintRow(Raster, r, zoom);
        for (int32_t c = c0; c <= c1; ++c)
          values[static_cast<size_t>(c - c0)] = (row[c >> 3] & (0x80u >> (c & 7))) ? 255 : 0;
      } else {
        const int32_t from = std::max(c0 - half, 0), to = std::min(c1 + after, rw - 1);
        black.Count(r - half, r + after, from, to, counts);
        // Horizontal window sums through prefix sums.
        window.assign(counts.size() + 1, 0);
        for (size_t i = 0; i < counts.size(); ++i) window[i + 1] = window[i] + counts[i];
        for (int32_t c = c0; c <= c1; ++c) {
          const int32_t a = std::max(c - half, from) - from, b = std::min(c + after, to) - from;
          const int32_t k = window[static_cast<size_t>(b + 1)] - window[static_cast<size_t>(a)];
          values[static_cast<size_t>(c - c0)] = static_cast<uint8_t>(std::max(0, 255 - k));
        }
      }
    } else if (f == 0) {
      const uint8_t* row = PaintRow(Raster, r, zoom);
      std::memcpy(values.data(), row + static_cast<size_t>(c0) * px, values.size());
    } else {
      // Sums of shifted grey values or colour bytes over the window.
      const bool identity = Raster.IsGrey8();
      const RGBQUAD* pal = Raster.GetPalette();
      const int32_t shift = grey_palette ? (f == 2 ? 2 : f == 4 ? 4 : f == 6 ? 5 : 6) : f;
      const int32_t m = f * f * (255 >> f);
      const int32_t n = c1 - c0 + 1;
      std::vector<int32_t> sums(static_cast<size_t>(n) * px, 0);
      const uint8_t* last_row = nullptr;
      if (!edge_row) {
        for (int32_t rr = r - half; rr <= r + after; ++rr) {
          const uint8_t* row = PaintRow(Raster, rr, zoom);
          last_row = row;
          for (int32_t c = c0; c <= c1; ++c) {
            int32_t* sum = sums.data() + static_cast<size_t>(c - c0) * px;
            for (int32_t cc = c - half; cc <= c + after; ++cc) {
              const int32_t k = std::clamp(cc, 0, rw - 1);
              if (grey_palette) {
                const int g = identity ? row[k] : pal[row[k]].rgbBlue;
                sum[0] += g >> shift;
              } else if (bits == 8) {
                const RGBQUAD& q = pal[row[k]];
                sum[0] += q.rgbBlue >> shift, sum[1] += q.rgbGreen >> shift,
                    sum[2] += q.rgbRed >> shift;
              } else {
                const uint8_t* p = row + 3 * k;
                sum[0] += p[0] >> shift, sum[1] += p[1] >> shift, sum[2] += p[2] >> shift;
              }
            }
          }
        }
      }
      const uint8_t* own = edge_row ? PaintRow(Raster, r, zoom) : last_row;
      for (int32_t c = c0; c <= c1; ++c) {
        uint8_t* o = values.data() + static_cast<size_t>(c - c0) * px;
        const bool edge = edge_row || c - half < 0 || c + after > rw - 1;
        if (edge) {
          if (grey_palette) {
            o[0] = identity ? own[c] : 255;
          } else if (bits == 24) {
            std::memcpy(o, own + 3 * c, 3);
          } else {
            o[0] = o[1] = o[2] = 255;
          }
          continue;
        }
        const int32_t* sum = sums.data() + static_cast<size_t>(c - c0) * px;
        for (int32_t k = 0; k < px; ++k)
          o[k] = static_cast<uint8_t>(grey_palette  ? std::min(sum[k], 255)
                                      : sum[k] >= m ? 255
                                                    : std::min(sum[k], 255));
      }
    }
    // Nearest pixel onto the display columns.
    uint8_t* o = out + static_cast<size_t>(xa - v.X0) * px;
    if (px == 1) {
      for (size_t i = 0; i < column.size(); ++i) o[i] = values[static_cast<size_t>(column[i] - c0)];
    } else {
      for (size_t i = 0; i < column.size(); ++i)
        std::memcpy(o + 3 * i, values.data() + static_cast<size_t>(column[i] - c0) * 3, 3);
    }
  }
}

void TRasterPainter::PaintPart(QPainter& painter, TCRaster& raster, const TView& v, int32_t mode,
                               const TRect& sel) {
  TCRaster* part = raster.FPartRaster.get();
  if (!part) return;
  if (!part_) part_ = std::make_unique<TRasterPainter>();
  const TRect& pr = raster.FPartRect;
  const int32_t dx = RoundHalfEven(v.Zoom * pr.left), dy = RoundHalfEven(v.Zoom * pr.top);
  const QImage& p =
      part_->BuildPaintBits(*part, v.Zoom, v.X0 - dx, v.Y0 - dy, v.X1 - dx, v.Y1 - dy);
  if (p.isNull()) return;
  QImage pimg = p.convertToFormat(QImage::Format_RGB32);
  auto scale = [&](const TRect& r) {
    return QRect(
        QPoint(RoundHalfEven(r.left * v.Zoom) - v.X0, RoundHalfEven(r.top * v.Zoom) - v.Y0),
        QPoint(RoundHalfEven(r.right * v.Zoom) - v.X0, RoundHalfEven(r.bottom * v.Zoom) - v.Y0));
  };
  const QRect rect = scale(pr);
  const QRect bounds = scale(raster.FBounds);
  if (mode == kPartOnTop || mode >= kPartCutVertical) {
    QRect covered = rect;
    if (mode >= kPartCutVertical) {
      // The part shows on the side of the cut line (through the selection's
      // corners) on which its centre lies.
      const QPointF a(sel.left * v.Zoom - v.X0, sel.top * v.Zoom - v.Y0);
      const QPointF b(sel.right * v.Zoom - v.X0, sel.bottom * v.Zoom - v.Y0);
      const QPointF d = b - a;
      if (std::hypot(d.x(), d.y()) >= 0.1) {
        const QPointF c = QRectF(rect).center();
        const double side = d.x() * (c.y() - a.y()) - d.y() * (c.x() - a.x());
        QPolygonF poly;
        const QPointF corners[4] = {
            QPointF(rect.left(), rect.top()), QPointF(rect.right() + 1, rect.top()),
            QPointF(rect.right() + 1, rect.bottom() + 1), QPointF(rect.left(), rect.bottom() + 1)};
        auto s = [&](const QPointF& q) {
          return d.x() * (q.y() - a.y()) - d.y() * (q.x() - a.x());
        };
        for (int i = 0; i < 4; ++i) {
          const QPointF& p0 = corners[i];
          const QPointF& p1 = corners[(i + 1) % 4];
          const double s0 = s(p0), s1 = s(p1);
          if (s0 * side >= 0) poly << p0;
          if ((s0 * side > 0 && s1 * side < 0) || (s0 * side < 0 && s1 * side > 0))
            poly << p0 + (p1 - p0) * (s0 / (s0 - s1));
        }
        QPainter pm(&pimg);
        QPainterPath outside;
        outside.addRect(QRectF(bounds));
        QPainterPath keep;
        keep.addPolygon(poly);
        pm.fillPath(outside.subtracted(keep), Qt::white);
        painter.save();
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawPolygon(poly);
        painter.restore();
        covered = QRect();
      }
    }
    if (!covered.isNull()) painter.fillRect(covered, Qt::white);
  } else if (mode == kPartBelow) {
    QPainter pm(&pimg);
    pm.fillRect(bounds, Qt::white);
  }
  painter.save();
  painter.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
  painter.drawImage(rect.topLeft(), pimg, rect);
  painter.restore();
}

bool TRasterPainter::PaintToDC(QPainter* Painter, TCRaster& Raster, double Zoom, int32_t X0,
                               int32_t Y0, int32_t X1, int32_t Y1, bool Direct, bool NoBlit,
                               bool RasterVisible, int32_t PartMode, const TRect& SelRect,
                               const TOverlayPainter& Overlays) {
  if (X1 - X0 + 1 < 1 || Y1 - Y0 + 1 < 1) return true;
  const TView view{X0, Y0, X1, Y1, Zoom};
  QImage direct;
  const QImage* built = nullptr;
  if (RasterVisible) {
    if (Direct) {
      Build(Raster, view, direct);
      valid_ = false;
      built = &direct;
    } else {
      built = &BuildPaintBits(Raster, Zoom, X0, Y0, X1, Y1);
    }
    if (built->isNull()) return false;
  }
  if (NoBlit || !Painter) return true;
  // The view in colour, white where it shows no raster.
  QImage view_image(X1 - X0 + 1, Y1 - Y0 + 1, QImage::Format_RGB32);
  if (view_image.isNull()) return false;
  view_image.fill(Qt::white);
  {
    QPainter m(&view_image);
    if (built) m.drawImage(0, 0, *built);
    if (Raster.FPartRaster) PaintPart(m, Raster, view, PartMode, SelRect);
    if (Overlays) Overlays(m, X0, Y0, Zoom);
  }
  Painter->drawImage(0, 0, view_image);
  if (!Direct) image_ = view_image;
  return true;
}

bool TRasterPainter::CopyBitmapToClipboard() {
  if (image_.isNull() || !QGuiApplication::instance()) return false;
  QGuiApplication::clipboard()->setImage(image_);
  image_ = QImage();
  valid_ = false;
  return true;
}

int32_t TRasterPainter::StretchToDC(QPainter& Painter, TCRaster& Raster, int32_t SrcLeft,
                                    int32_t SrcTop, int32_t SrcRight, int32_t SrcBottom,
                                    int32_t DstLeft, int32_t DstTop, int32_t DstRight,
                                    int32_t DstBottom, bool KeepAspect) {
  if (SrcRight < SrcLeft || SrcBottom < SrcTop || DstRight < DstLeft || DstBottom < DstTop)
    return 1;
  int32_t l = DstLeft, t = DstTop, r = DstRight, b = DstBottom;
  if (KeepAspect) {
    const double ratio = static_cast<double>(SrcRight - SrcLeft + 1) / (SrcBottom - SrcTop + 1);
    const int32_t dw = r - l + 1, dh = b - t + 1;
    if (dw / ratio <= dh) {
      const int32_t nh = std::clamp(RoundHalfEven(dw / ratio), 1, dh);
      t += RoundHalfEven((dh - nh) / 2.0);
      b = t + nh - 1;
    } else {
      const int32_t nw = std::clamp(RoundHalfEven(dh * ratio), 1, dw);
      l += RoundHalfEven((dw - nw) / 2.0);
      r = l + nw - 1;
    }
  }
  const int32_t ow = r - l + 1, oh = b - t + 1;
  // The whole raster at the output's zoom: the view of the output width,
  // rows chosen to spread the source rows over the output height.
  const double zoom_x = static_cast<double>(ow) / std::max(Raster.GetWidth(), 1);
  QImage out(ow, oh, QImage::Format_RGB32);
  out.fill(Qt::white);
  TRasterPainter row_painter;
  QImage previous;
  int32_t prev_row = -1;
  for (int32_t y = t; y <= b; ++y) {
    const int32_t row = std::clamp(
        b == t
            ? SrcTop
            : RoundHalfEven(static_cast<double>(y - t) / (b - t) * (SrcBottom - SrcTop) + SrcTop),
        0, Raster.GetHeight() - 1);
    if (row != prev_row) {
      const int32_t dy = RoundHalfEven(row * zoom_x);
      previous = row_painter.BuildPaintBits(Raster, zoom_x, 0, dy, ow - 1, dy)
                     .convertToFormat(QImage::Format_RGB32);
      prev_row = row;
    }
    std::memcpy(out.scanLine(y - t), previous.constScanLine(0),
                static_cast<size_t>(out.bytesPerLine()));
  }
  Painter.drawImage(l, t, out);
  return 1;
}
