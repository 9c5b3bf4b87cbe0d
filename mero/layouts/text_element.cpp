/*
 * Describes the text element's fields and record versions and draws it. A draw request arrives in
 * AnswerClassRequest and goes to Draw, which builds the font, converts the place from centimetres
 * and has GetExpandedText fill the placeholders; that in turn sends one field request up the tree
 * for each name through LookUpFieldValue. An MFC-style exception during placing, filling or
 * drawing becomes a fault of the request, and the page goes on.
 */
#include "mero/layouts/text_element.h"

#include "mero/framework/layout_canvas.h"
#include "mero/framework/requests.h"
#include "mero/layouts/layout_class_support.h"
#include "mero/layouts/layout_requests.h"
#include "mero/layouts/placeholder_text.h"
#include "platform/mfc/archive.h"
#include "platform/mfc/exception.h"

IMPLEMENT_SERIAL(CFormular_Text, CPatternEntry, 1)

QString LayoutFaceName(const QString& name) {
  return name.left(31);
}

// The description is built once, on the first call, and shared by the elements constructed from
// it.
const CEntryClassInfo& CFormular_Text::Info() {
  static const CEntryClassInfo info = [] {
    CEntryClassInfo c(QStringLiteral("Formular_Text"), QStringLiteral("Formular Text"),
                      RUNTIME_CLASS(CFormular_Text));
    // The nine Add calls follow the order of the Field enum, whose values the getters, setters and
    // StoreField use to name a field; a new field has to be added at the same position in both.
    c.AddText(QStringLiteral("Bezeichnung"), kFieldStandard | kFieldKey | kFieldDisplayName);
    c.AddText(QStringLiteral("Text"), kFieldStandard | kFieldKey);
    c.AddDouble(QStringLiteral("x"));
    c.AddDouble(QStringLiteral("y"));
    c.AddText(QStringLiteral("Schriftname"), kFieldStandard | kFieldKey);
    c.AddInt(QStringLiteral("Schriftgröße"));
    c.AddInt(QStringLiteral("Ausrichtung"));
    c.AddBool(QStringLiteral("fett"));
    c.AddBool(QStringLiteral("kursiv"));
    AddSiblingElementTypes(c, 3);
    c.SetNewChildrenFirst();
    // Menu 10218.
    c.SetMenu(ElementMenu());
    const CStoreItem N = StoreNote(), B = StoreField(kBezeichnung), T = StoreField(kText),
                     X = StoreField(kX), Y = StoreField(kY), S = StoreField(kSchriftname),
                     G = StoreField(kSchriftgroesse), A = StoreField(kAusrichtung),
                     F = StoreField(kFett), K = StoreField(kKursiv);
    // Each list gives the order of the items in a stored record. Version 2 differs only by the
    // alignment between size and bold; changing the list of a version already in use would misread
    // existing records.
    c.AddVersion(1, {N, B, T, X, Y, S, G, F, K});
    c.AddVersion(2, {N, B, T, X, Y, S, G, A, F, K});
    c.Finish();
    return c;
  }();
  return info;
}

CFormular_Text::CFormular_Text() : CPatternEntry(Info()) {}

QString CFormular_Text::LookUpFieldValue(const QString& name) {
  CFieldValueRequest request(name);
  HandleRequestUp(&request);
  return request.GetValue();
}

QString CFormular_Text::GetExpandedText() {
  return ExpandFieldPlaceholders(GetText(),
                                 [this](const QString& name) { return LookUpFieldValue(name); });
}

BOOL CFormular_Text::Draw(CLayoutDrawRequest& request, BOOL& bContinue) {
  bContinue = TRUE;
  ILayoutCanvas* canvas = request.GetDC();
  if (!canvas) return TRUE;
  CLayoutFont font;
  font.weight = GetFett() ? 700 : 400;
  font.italic = GetKursiv() != FALSE;
  font.face = LayoutFaceName(GetSchriftname());
  font.height = FontHeightOfPoints(*canvas, GetSchriftgroesse());
  // Without an attribute context the canvas gets no font and writes in the one it currently has.
  const CLayoutFont* chosen = canvas->HasAttributeContext() ? &font : nullptr;
  try {
    const QPoint at = CmToDevice(*canvas, GetX(), GetY());
    LayoutTextAlign align = LayoutTextAlign::Left;
    // An alignment other than right or centred, such as 3 or -1 from a stored field, falls back to
    // left.
    if (GetAusrichtung() == kRechts)
      align = LayoutTextAlign::Right;
    else if (GetAusrichtung() == kZentriert)
      align = LayoutTextAlign::Center;
    canvas->DrawText(at, GetExpandedText(), chosen, align);
  } catch (const CException& e) {
    // The element is left out; the page says so at the end of its job.
    request.NoteFault(LayoutFaultText(*this, e));
  }
  return TRUE;
}

BOOL CFormular_Text::AnswerClassRequest(CTreeRequest* request, BOOL& bContinue) {
  bContinue = TRUE;
  if (auto* draw = RequestFor<CLayoutDrawRequest>(request)) return Draw(*draw, bContinue);
  return TRUE;
}

CFormular_Text* CFormular_Text::FromDataObject(const CEntryMimeData& data) {
  return static_cast<CFormular_Text*>(CPatternEntry::FromDataObject(data, Info().GetTypeWord()));
}
