/*
 * Draws a line, or the outline of a rectangle, when a draw request reaches the element:
 * AnswerClassRequest hands such a request to Draw and lets any other go on. Draw turns the two
 * stored points into device units and sends the canvas one polyline. The shared class description,
 * built on first use, lists the fields and the record of each stored version.
 */
#include "mero/layouts/line_element.h"

#include "mero/framework/layout_canvas.h"
#include "mero/layouts/layout_class_support.h"
#include "mero/layouts/layout_requests.h"
#include "platform/mfc/archive.h"
#include "platform/mfc/exception.h"

IMPLEMENT_SERIAL(CFormular_Linie, CPatternEntry, 1)

const CEntryClassInfo& CFormular_Linie::Info() {
  static const CEntryClassInfo info = [] {
    CEntryClassInfo c(QStringLiteral("Formular_Linie"), QStringLiteral("Formular Linie"),
                      RUNTIME_CLASS(CFormular_Linie));
    // The fields are added in the order of the Field enum, because the getters and StoreField find
    // them by that number.
    c.AddText(QStringLiteral("Bezeichnung"), kFieldStandard | kFieldKey | kFieldDisplayName);
    c.AddDouble(QStringLiteral("x"));
    c.AddDouble(QStringLiteral("y"));
    c.AddDouble(QStringLiteral("x2"));
    c.AddDouble(QStringLiteral("y2"));
    c.AddInt(QStringLiteral("Strichstärke"));
    c.AddBool(QStringLiteral("Rechteck"));
    AddSiblingElementTypes(c, 3);
    c.SetNewChildrenFirst();
    // Menu 10227.
    c.SetMenu(ElementMenu());
    const CStoreItem N = StoreNote(), B = StoreField(kBezeichnung), X = StoreField(kX),
                     Y = StoreField(kY), X2 = StoreField(kX2), Y2 = StoreField(kY2),
                     W = StoreField(kStrichstaerke), R = StoreField(kRechteck);
    c.AddVersion(1, {N, B, X, Y, X2, Y2, W});
    // Version 2 appends Rechteck; a version 1 record lacks it and reads back as a plain line.
    c.AddVersion(2, {N, B, X, Y, X2, Y2, W, R});
    c.Finish();
    return c;
  }();
  return info;
}

CFormular_Linie::CFormular_Linie() : CPatternEntry(Info()) {}

BOOL CFormular_Linie::Draw(CLayoutDrawRequest& request, BOOL& bContinue) {
  bContinue = TRUE;
  ILayoutCanvas* canvas = request.GetDC();
  if (!canvas) return TRUE;
  try {
    const QPoint p = CmToDevice(*canvas, GetX(), GetY());
    const QPoint q = CmToDevice(*canvas, GetX2(), GetY2());
    if (GetRechteck()) {
      // The first corner is repeated to close the outline: (1,1) and (3,2) cm at 600 dpi give
      // (236,236) (709,236) (709,472) (236,472) (236,236).
      const QPoint outline[] = {p, QPoint(q.x(), p.y()), q, QPoint(p.x(), q.y()), p};
      canvas->DrawPolyline(outline, 5, GetStrichstaerke());
    } else {
      const QPoint line[] = {p, q};
      canvas->DrawPolyline(line, 2, GetStrichstaerke());
    }
  } catch (const CException& e) {
    // Caught here so that a fault in this element does not keep the pass from the elements after
    // it.
    request.NoteFault(LayoutFaultText(*this, e));
  }
  return TRUE;
}

BOOL CFormular_Linie::AnswerClassRequest(CTreeRequest* request, BOOL& bContinue) {
  bContinue = TRUE;
  if (auto* draw = RequestFor<CLayoutDrawRequest>(request)) return Draw(*draw, bContinue);
  return TRUE;
}

CFormular_Linie* CFormular_Linie::FromDataObject(const CEntryMimeData& data) {
  return static_cast<CFormular_Linie*>(CPatternEntry::FromDataObject(data, Info().GetTypeWord()));
}
