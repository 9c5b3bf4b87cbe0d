/*
 * Searches one column of a data row for a number within a range and turns the first hit into the
 * rule's value. The class info describes the fields, their rendering and the stored layout, and
 * Evaluate reads those same fields through the getters. Field order in the table must follow the
 * enum, because getters and store items address fields by position.
 */
#include "mero/import/number_range_rule.h"

#include "mero/services/text_utils.h"
#include "platform/mfc/archive.h"
#include "platform/mfc/parser.h"

IMPLEMENT_SERIAL(CNummernkreis, CColumnRule, 1)

const CEntryClassInfo& CNummernkreis::Info() {
  static const CEntryClassInfo info = [] {
    CEntryClassInfo c(QStringLiteral("Nummernkreis"), QStringLiteral("Nummernkreis"),
                      RUNTIME_CLASS(CNummernkreis));
    AddColumnFields(c);
    c.AddField(RuleField(QStringLiteral("min-Nummer"), FieldKind::Int, kRuleNumber,
                         QStringLiteral("min_Nummer")));
    c.AddField(RuleField(QStringLiteral("max-Nummer"), FieldKind::Int, kRuleNumber,
                         QStringLiteral("max_Nummer")));
    CFieldDef nummer = RuleField(QStringLiteral("Nummer übernehmen"), FieldKind::Bool, kRuleFlag,
                                 QStringLiteral("Nummer_ubernehmen"));
    // A new rule takes the number unless told otherwise.
    nummer.defaultNumber = 1;
    c.AddField(nummer);
    c.AddField(RuleField(QStringLiteral("Text übernehmen"), FieldKind::Bool, kRuleFlag,
                         QStringLiteral("Text_ubernehmen")));
    CFieldDef wert =
        RuleField(QStringLiteral("Wert"), FieldKind::Text, kRuleText, QStringLiteral("Wert"));
    // The fixed value appears in renderings only while the flag that uses it is set.
    wert.renderedWhen = kTextUebernehmen;
    c.AddField(wert);
    c.AddField(RuleField(QStringLiteral("Alternativtext"), FieldKind::Text, kRuleText,
                         QStringLiteral("Alternativtext")));
    AddRuleChildTypesAndMenu(c);
    // This order is the record layout: the base part and the repeated note come before the rule's
    // own fields.
    c.AddVersion(1, {StoreCustom(kStoreBasePart), StoreCustom(kStoreNoteAgain),
                     StoreField(kBezeichnung), StoreField(kSpaltenname), StoreField(kSpalte),
                     StoreField(kMinNummer), StoreField(kMaxNummer), StoreField(kNummerUebernehmen),
                     StoreField(kTextUebernehmen), StoreField(kWert), StoreField(kAlternativtext)});
    c.SetChangesToldUp();
    c.Finish();
    return c;
  }();
  return info;
}

CNummernkreis::CNummernkreis() : CColumnRule(Info()) {}

QString CNummernkreis::Evaluate(const QStringList& row) const {
  const int column = GetSpalte();
  // A column the row does not have holds no number either.
  if (column <= 0 || column > row.size()) return GetAlternativtext();
  CParser parser(RowField(row, column));
  const int low = GetMinNummer();
  const int high = GetMaxNummer();
  while (!parser.AtEnd()) {
    // "Nr4711" is cut down to "4711" and counts, while "Beleg12x" leaves "12x", which is not
    // numeric and is skipped. A word without digits ends up empty.
    QString token = parser.NextToken();
    // A word loses its leading letters up to its first digit.
    while (!token.isEmpty() && !IsNumericText(token.left(1))) token.remove(0, 1);
    if (!IsNumericText(token)) continue;
    const int number = TextToInt(token);
    if (number < low || number > high) continue;
    // The number wins when both flags are set, and it is written anew, so "007" gives "7". With
    // neither flag the search runs on and ends at the alternative text.
    if (GetNummerUebernehmen()) return FormatZeroPadded(number, 0);
    if (GetTextUebernehmen()) return GetWert();
  }
  return GetAlternativtext();
}

CNummernkreis* CNummernkreis::FromDataObject(const CEntryMimeData& data) {
  // The cast relies on the type word passed along, which asks for this class only.
  return static_cast<CNummernkreis*>(CPatternEntry::FromDataObject(data, Info().GetTypeWord()));
}
