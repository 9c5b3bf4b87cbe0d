// The fixtures of the room outline tests: the sides of each chain, the area
// of a ring of sides, and, with MERO_TEST_PICTURES set, a PNG of the
// outlines there (each chain in its own colour) to be looked at.
#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>
#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "rasterctl/vector/vector_list.h"

namespace room_test {

// The sides of each chain (of one layer, or of all when negative), in list
// order.
inline std::map<int32_t, std::vector<const TVec*>> ChainsOf(const TVecList& list,
                                                            int32_t layer = -1) {
  std::map<int32_t, std::vector<const TVec*>> chains;
  for (int32_t i = 0; i < list.Count(); ++i) {
    const TVec* v = list.GetVec(i);
    if (layer < 0 || v->Layer == layer) chains[v->Chain].push_back(v);
  }
  return chains;
}

inline double RingArea(const std::vector<const TVec*>& ring) {
  double sum = 0;
  for (const TVec* v : ring) sum += v->X1 * v->Y2 - v->X2 * v->Y1;
  return std::fabs(sum / 2);
}

// Raster pixels times the scale, moved by the margin; walls (layer 6) drawn
// wider, corners as small circles.
inline void SavePicture(const TVecList& list, const std::string& name, double scale, int width,
                        int height, double margin) {
  const char* folder = std::getenv("MERO_TEST_PICTURES");
  if (!folder) return;
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.translate(margin, margin);
  for (int32_t i = 0; i < list.Count(); ++i) {
    const TVec& v = *list.GetVec(i);
    painter.setPen(QPen(QColor::fromHsv((v.Chain * 67) % 360, 220, 200), v.Layer == 6 ? 3 : 1.5));
    const QPointF a(v.X1 * scale, v.Y1 * scale), b(v.X2 * scale, v.Y2 * scale);
    painter.drawLine(a, b);
    painter.drawEllipse(a, 2, 2);
  }
  painter.end();
  image.save(QString::fromStdString(std::string(folder) + "/" + name + ".png"));
}

}  // namespace room_test
