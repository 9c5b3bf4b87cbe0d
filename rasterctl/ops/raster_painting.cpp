#include "rasterctl/ops/raster_painting.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPainterPath>
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

#include "rasterctl/codecs/bit_runs.h"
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

// The white pixels of Row's columns a..b-1 (bit set = white), counted by
// bytes rather than pixels.
int32_t WhiteBits(const uint8_t* row, int32_t a, int32_t b) {
  if (a >= b) return 0;
  const int32_t first = a >> 3, last = (b - 1) >> 3;
  const unsigned head = 0xFFu >> (a & 7);
  const unsigned tail = 0xFFu << (7 - ((b - 1) & 7)) & 0xFFu;
  if (first == last) return std::popcount(static_cast<unsigned>(row[first]) & head & tail);
  int32_t n = std::popcount(static_cast<unsigned>(row[first]) & head) +
              std::popcount(static_cast<unsigned>(row[last]) & tail);
  int32_t i = first + 1;
  for (; i + 8 <= last; i += 8) {
    uint64_t word;
    std::memcpy(&word, row + i, 8);
    n += std::popcount(word);
  }
  for (; i < last; ++i) n += std::popcount(static_cast<unsigned>(row[i]));
  return n;
}

// The pixel boundaries of the display pixels First..Last along one axis of
// a raster Size pixels long: display pixel i covers the raster pixels
// bounds[i - First] .. bounds[i - First + 1] - 1, those whose position times
// the zoom rounds to i, so a display pixel's share never depends on where a
// view begins. The last display pixel that shows the raster takes its end.
std::vector<int32_t> AreaBounds(int32_t first, int32_t last, double zoom, int32_t size) {
  std::vector<int32_t> bounds(static_cast<size_t>(last - first + 2));
  for (int32_t i = first; i <= last + 1; ++i)
    bounds[static_cast<size_t>(i - first)] =
        std::clamp(static_cast<int32_t>(std::ceil((i - 0.5) / zoom - 1e-9)), 0, size);
  if (last >= RoundHalfEven(zoom * (size - 1))) bounds.back() = size;
  return bounds;
}

// The share of black pixels under every display pixel of one display row,
// gathered row by row: from the bit-run code of rows kept as runs (each run
// adds its length to the display pixels it crosses), else from the row's
// bytes.
class TBlackShares {
 public:
  TBlackShares(TCRaster& raster, const std::vector<int32_t>& bounds, double zoom, int32_t first)
      : raster_(raster),
        bounds_(bounds),
        zoom_(zoom),
        first_(first),
        counts_(bounds.size() - 1, 0) {}
  void Clear() { std::fill(counts_.begin(), counts_.end(), 0); }
  // Adds raster row Row's black pixels; false when the row was not read:
  // a row of the raster's file that is not in memory, unless Read.
  bool Add(int32_t row, bool read) {
    const TCRow& stored = *raster_.FRows[static_cast<size_t>(row)];
    const int32_t to = bounds_.back();
    if (stored.Storage == kRowInMemory && stored.Compression == kCompBitRuns && stored.Data) {
      transitions_.resize(static_cast<size_t>(to) + 2);
      const int32_t n =
          BitRunsToTransitions(transitions_.data(), static_cast<int32_t>(transitions_.size()),
                               stored.Data.get(), stored.Length, to);
      for (int32_t k = 0; k + 1 < n; k += 2) AddRun(transitions_[k], transitions_[k + 1]);
      return true;
    }
    if (!read && raster_.FStatus == 3 && stored.Storage != kRowInMemory) return false;
    const uint8_t* bits = raster_.GetRowData(row);
    if (!bits) return false;
    for (size_t i = 0; i < counts_.size(); ++i) {
      const int32_t a = bounds_[i], b = bounds_[i + 1];
      counts_[i] += (b - a) - WhiteBits(bits, a, b);
    }
    return true;
  }
  const std::vector<int32_t>& Counts() const { return counts_; }

 private:
  // The display pixel whose columns hold raster column x.
  size_t Cell(int32_t x) const {
    const int32_t last = static_cast<int32_t>(counts_.size()) - 1;
    int32_t i = std::clamp(static_cast<int32_t>(std::floor(x * zoom_ + 0.5)) - first_, 0, last);
    while (i > 0 && bounds_[static_cast<size_t>(i)] > x) --i;
    while (i < last && bounds_[static_cast<size_t>(i + 1)] <= x) ++i;
    return static_cast<size_t>(i);
  }
  // Black columns s..e-1.
  void AddRun(int32_t s, int32_t e) {
    s = std::max(s, bounds_.front());
    e = std::min(e, bounds_.back());
    if (s >= e) return;
    const size_t i = Cell(s), j = Cell(e - 1);
    if (i == j) {
      counts_[i] += e - s;
      return;
    }
    counts_[i] += bounds_[i + 1] - s;
    for (size_t k = i + 1; k < j; ++k) counts_[k] += bounds_[k + 1] - bounds_[k];
    counts_[j] += e - bounds_[j];
  }

  TCRaster& raster_;
  const std::vector<int32_t>& bounds_;
  double zoom_;
  int32_t first_;
  std::vector<int32_t> counts_;
  std::vector<int32_t> transitions_;
};

}  // namespace

bool SmoothedAt(bool SmoothDisplay, double Zoom) {
  return SmoothDisplay && Zoom < 0.99;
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
  last_smoothed_ = SmoothedAt(Raster.Engine().RasterSettings.SmoothDisplay, v.Zoom);
  if (last_smoothed_) {
    BuildAveraged(Raster, v, image);
    return;
  }
  const int32_t w = v.X1 - v.X0 + 1, h = v.Y1 - v.Y0 + 1;
  const double zoom = v.Zoom;
  const int32_t bits = Raster.GetBitCount();
  const int32_t rw = Raster.GetWidth(), rh = Raster.GetHeight();
  const bool triples = bits == 24;
  image = QImage(w, h, triples ? QImage::Format_BGR888 : QImage::Format_Indexed8);
  if (image.isNull()) return;
  THeaderBlock palette{};
  uint8_t background = 255;
  if (!triples) {
    if (bits == 1) {
      for (auto& c : palette.Colors) c = RGBQUAD{0, 0, 0, 0};
      palette.Colors[255] = RGBQUAD{255, 255, 255, 0};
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
  const int32_t px = triples ? 3 : 1;

  TRuns runs(Raster, rw, 0, 0);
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
    if (bits == 1) {
      // Black runs straight onto the display columns.
      const double z = zoom;
      const int32_t lift = RoundHalfEven(z / 2);
      const bool shrink = z < 0.999999999;
      const int32_t first = RoundHalfEven(v.X0 / z);
      int32_t s = 0, e = 0;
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
    // Nearest pixel onto the display columns.
    const uint8_t* row = PaintRow(Raster, r, zoom);
    uint8_t* o = out + static_cast<size_t>(xa - v.X0) * px;
    if (px == 1) {
      for (size_t i = 0; i < column.size(); ++i) o[i] = row[column[i]];
    } else {
      for (size_t i = 0; i < column.size(); ++i)
        std::memcpy(o + 3 * i, row + static_cast<size_t>(column[i]) * 3, 3);
    }
  }
}

void TRasterPainter::BuildAveraged(TCRaster& Raster, const TView& v, QImage& image) {
  const int32_t w = v.X1 - v.X0 + 1, h = v.Y1 - v.Y0 + 1;
  const double zoom = v.Zoom;
  const int32_t bits = Raster.GetBitCount();
  const int32_t rw = Raster.GetWidth(), rh = Raster.GetHeight();
  const bool grey = bits == 1 || (bits == 8 && Raster.IsGreyPalette());
  image = QImage(w, h, grey ? QImage::Format_Grayscale8 : QImage::Format_BGR888);
  if (image.isNull()) return;
  image.fill(Qt::white);
  const int32_t xa = std::max(v.X0, 0), ya = std::max(v.Y0, 0);
  const int32_t cx1 = std::min(v.X1, RoundHalfEven(zoom * (rw - 1)));
  const int32_t cy1 = std::min(v.Y1, RoundHalfEven(zoom * (rh - 1)));
  if (cx1 < xa || cy1 < ya || Raster.Count() < rh) return;
  const std::vector<int32_t> columns = AreaBounds(xa, cx1, zoom, rw);
  const std::vector<int32_t> rows = AreaBounds(ya, cy1, zoom, rh);
  const size_t n = columns.size() - 1;

  if (bits == 1) {
    TBlackShares shares(Raster, columns, zoom, xa);
    const double contrast = std::clamp(Intensity, 0.0, 1.0);
    for (int32_t y = ya; y <= cy1; ++y) {
      const int32_t top = rows[static_cast<size_t>(y - ya)];
      const int32_t bottom = rows[static_cast<size_t>(y - ya + 1)];
      shares.Clear();
      int32_t taken = 0;
      for (int32_t r = top; r < bottom; ++r) taken += shares.Add(r, false);
      // Zoomed out over a raster's file, the rows in memory stand for the
      // others; with none of them, the row the unsmoothed view would show.
      if (taken == 0) taken = shares.Add(std::clamp(RoundHalfEven(y / zoom), 0, rh - 1), true);
      uint8_t* out = image.scanLine(y - v.Y0) + (xa - v.X0);
      const std::vector<int32_t>& counts = shares.Counts();
      for (size_t i = 0; i < n; ++i) {
        const int32_t area = (columns[i + 1] - columns[i]) * std::max(taken, 1);
        const int32_t dark =
            std::min(255, static_cast<int32_t>(std::lround(255.0 * counts[i] * contrast / area)));
        out[i] = static_cast<uint8_t>(255 - dark);
      }
    }
    return;
  }

  // Grey and colour: the mean of every channel over the display pixel's
  // raster pixels (palette colours for 8-bit rasters other than the
  // identity grey).
  const bool identity = bits == 8 && Raster.IsGrey8();
  const RGBQUAD* pal = bits == 8 ? Raster.GetPalette() : nullptr;
  const int32_t channels = grey ? 1 : 3;
  std::vector<int32_t> cell(static_cast<size_t>(rw) + 1);
  for (size_t i = 0; i < n; ++i)
    for (int32_t c = columns[i]; c < columns[i + 1]; ++c)
      cell[static_cast<size_t>(c)] = static_cast<int32_t>(i);
  std::vector<uint32_t> sums(n * static_cast<size_t>(channels));
  auto add = [&](const uint8_t* row) {
    for (int32_t c = columns.front(); c < columns.back(); ++c) {
      uint32_t* sum = sums.data() + static_cast<size_t>(cell[static_cast<size_t>(c)]) * channels;
      if (bits == 24) {
        const uint8_t* p = row + 3 * static_cast<size_t>(c);
        sum[0] += p[0], sum[1] += p[1], sum[2] += p[2];
      } else if (identity) {
        sum[0] += row[c];
      } else if (grey) {
        sum[0] += pal[row[c]].rgbBlue;
      } else {
        // Palette colours are blue, green, red like the image's bytes.
        const RGBQUAD& q = pal[row[c]];
        sum[0] += q.rgbBlue, sum[1] += q.rgbGreen, sum[2] += q.rgbRed;
      }
    }
  };
  for (int32_t y = ya; y <= cy1; ++y) {
    const int32_t top = rows[static_cast<size_t>(y - ya)];
    const int32_t bottom = rows[static_cast<size_t>(y - ya + 1)];
    std::fill(sums.begin(), sums.end(), 0u);
    uint32_t taken = 0;
    for (int32_t r = top; r < bottom; ++r) {
      // Zoomed out over a raster's file, the rows in memory stand for the
      // others.
      if (Raster.FStatus == 3 && zoom < 0.66 &&
          Raster.FRows[static_cast<size_t>(r)]->Storage != kRowInMemory)
        continue;
      add(Raster.GetRowData(r));
      ++taken;
    }
    if (taken == 0) {
      add(PaintRow(Raster, std::clamp(RoundHalfEven(y / zoom), 0, rh - 1), zoom));
      taken = 1;
    }
    uint8_t* out = image.scanLine(y - v.Y0) + static_cast<size_t>(xa - v.X0) * channels;
    for (size_t i = 0; i < n; ++i) {
      const uint32_t area = static_cast<uint32_t>(columns[i + 1] - columns[i]) * taken;
      for (int32_t k = 0; k < channels; ++k) {
        const uint32_t s = sums[i * static_cast<size_t>(channels) + static_cast<size_t>(k)];
        out[i * static_cast<size_t>(channels) + static_cast<size_t>(k)] =
            static_cast<uint8_t>((s + area / 2) / area);
      }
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
