/*
 * Decides whether one comparison of two texts is true at the moment of asking. Placeholders in
 * both texts are filled through a request that starts at the condition and climbs its parents, so
 * the answer depends on where the condition hangs in the tree. A check request coming down from
 * the group is only ever marked as failed here, which lets several conditions share one request
 * and combine as AND.
 */
#include "mero/layouts/element_condition.h"

#include "mero/framework/requests.h"
#include "mero/layouts/layout_class_support.h"
#include "mero/layouts/layout_requests.h"
#include "mero/layouts/placeholder_text.h"
#include "platform/mfc/archive.h"

IMPLEMENT_SERIAL(CFormularbedingung, CPatternEntry, 1)

const CEntryClassInfo& CFormularbedingung::Info() {
  static const CEntryClassInfo info = [] {
    CEntryClassInfo c(QStringLiteral("Formularbedingung"), QStringLiteral("Formularbedingung"),
                      RUNTIME_CLASS(CFormularbedingung));
    c.AddText(QStringLiteral("Text1"), kFieldStandard | kFieldKey);
    c.AddInt(QStringLiteral("Relation"));
    c.AddText(QStringLiteral("Text2"), kFieldStandard | kFieldKey);
    // Its own type: a condition dropped or pasted on it lands after it.
    c.AddChildType(3, QStringLiteral("Formularbedingung"));
    // Menu 10271.
    c.SetMenu(ElementMenu());
    // The order in which a version 1 record holds its parts. Stored data depends on it, so a
    // different order or a further field calls for another version.
    c.AddVersion(1, {StoreNote(), StoreField(kText1), StoreField(kRelation), StoreField(kText2)});
    c.Finish();
    return c;
  }();
  return info;
}

CFormularbedingung::CFormularbedingung() : CPatternEntry(Info()) {}

QString CFormularbedingung::GetDisplayName() const {
  QString relation = QStringLiteral(" ");
  if (GetRelation() == kGleich)
    relation = QStringLiteral(" = ");
  else if (GetRelation() == kUngleich)
    relation = QStringLiteral(" <> ");
  return GetText1() + relation + GetText2();
}

// The request starts at the condition itself, so its own fields win over those of the group or the
// report: "[Text1]" inside Text2 gives this condition's Text1. A name that nobody answers gives an
// empty text.
QString CFormularbedingung::LookUpFieldValue(const QString& name) {
  CFieldValueRequest request(name);
  HandleRequestUp(&request);
  return request.GetValue();
}

QString CFormularbedingung::ExpandText(const QString& text) {
  return ExpandFieldPlaceholders(text,
                                 [this](const QString& name) { return LookUpFieldValue(name); });
}

bool CFormularbedingung::Holds() {
  const int relation = GetRelation();
  // Leaves before any text is filled, so an unknown relation causes no field lookups.
  if (relation != kGleich && relation != kUngleich) return true;
  const QString right = ExpandText(GetText2());
  const QString left = ExpandText(GetText1());
  // One comparison serves both relations. For "a" <> "b" the left side is false and so is relation
  // == kGleich; false == false makes the condition hold.
  return (left == right) == (relation == kGleich);
}

BOOL CFormularbedingung::Evaluate(CConditionCheckRequest& request, BOOL& bContinue) {
  // Never sets the result back to TRUE, since that would wipe out the failure of an earlier
  // condition.
  if (!Holds()) request.SetHolds(FALSE);
  bContinue = TRUE;
  return TRUE;
}

BOOL CFormularbedingung::AnswerClassRequest(CTreeRequest* request, BOOL& bContinue) {
  bContinue = TRUE;
  if (auto* check = RequestFor<CConditionCheckRequest>(request)) return Evaluate(*check, bContinue);
  return TRUE;
}

CFormularbedingung* CFormularbedingung::FromDataObject(const CEntryMimeData& data) {
  return static_cast<CFormularbedingung*>(
      CPatternEntry::FromDataObject(data, Info().GetTypeWord()));
}
