/*
 * Answers with a fixed text or an unsigned amount, chosen by the sign of the number in one column.
 * Info() defines two parallel groups of three fields, one for values at or above zero and one for
 * values below; Evaluate() picks the group by sign, then asks its fixed-text flag before its
 * amount flag. An empty result stands for no value.
 */
#include "mero/import/sign_rule.h"

#include "mero/services/text_utils.h"
#include "platform/mfc/archive.h"

IMPLEMENT_SERIAL(CVorzeichen, CColumnRule, 1)

const CEntryClassInfo& CVorzeichen::Info() {
  static const CEntryClassInfo info = [] {
    CEntryClassInfo c(QStringLiteral("Vorzeichen"), QStringLiteral("Vorzeichen"),
                      RUNTIME_CLASS(CVorzeichen));
    AddColumnFields(c);
    // The trailing blank belongs to the name and is all that sets this field apart from the later
    // "fester Wert"; trimming it would give two fields one name.
    c.AddField(RuleField(QStringLiteral("fester Wert "), FieldKind::Bool, kRuleFlag,
                         QStringLiteral("fester_Wert_")));
    CFieldDef groesser = RuleField(QStringLiteral("Groesserwert"), FieldKind::Text, kRuleText,
                                   QStringLiteral("Groesserwert"));
    groesser.renderedWhen = kFesterWertGroesser;
    c.AddField(groesser);
    // On by default, like the other amount flag, so a new rule gives amounts for both signs.
    c.AddField(RuleField(QStringLiteral("Betrag "), FieldKind::Bool, kRuleFlag,
                         QStringLiteral("Betrag_"), 1));
    c.AddField(RuleField(QStringLiteral("fester Wert"), FieldKind::Bool, kRuleFlag,
                         QStringLiteral("fester_Wert")));
    CFieldDef kleiner = RuleField(QStringLiteral("Kleinerwert"), FieldKind::Text, kRuleText,
                                  QStringLiteral("Kleinerwert"));
    kleiner.renderedWhen = kFesterWertKleiner;
    c.AddField(kleiner);
    c.AddField(RuleField(QStringLiteral("Betrag"), FieldKind::Bool, kRuleFlag,
                         QStringLiteral("Betrag"), 1));
    AddRuleChildTypesAndMenu(c);
    c.AddVersion(
        1, {StoreCustom(kStoreBasePart), StoreCustom(kStoreNoteAgain), StoreField(kBezeichnung),
            StoreField(kSpaltenname), StoreField(kSpalte), StoreField(kFesterWertGroesser),
            StoreField(kGroesserwert), StoreField(kBetragGroesser), StoreField(kFesterWertKleiner),
            StoreField(kKleinerwert), StoreField(kBetragKleiner)});
    c.SetChangesToldUp();
    c.Finish();
    return c;
  }();
  return info;
}

CVorzeichen::CVorzeichen() : CColumnRule(Info()) {}

QString CVorzeichen::Evaluate(const QStringList& row) const {
  // A column the row does not have is empty, which is no number.
  const QString text = RowField(row, GetSpalte());
  if (!IsNumericText(text)) return QString();
  // Adding 0.0 makes "-0" the zero of the group at or above zero.
  const double value = TextToDouble(text) + 0.0;
  if (value >= 0) {
    // Must come before the amount flag, which is on by default and would otherwise hide the fixed
    // text.
    if (GetFesterWertGroesser()) return GetGroesserwert();
    if (GetBetragGroesser()) return FormatDecimal(value, 4, QString());
    return QString();
  }
  if (GetFesterWertKleiner()) return GetKleinerwert();
  // The value is below zero here, so negating it drops the sign: -12.5 becomes 12.5, written
  // "12,5000" with a comma as separator.
  if (GetBetragKleiner()) return FormatDecimal(-value, 4, QString());
  return QString();
}

CVorzeichen* CVorzeichen::FromDataObject(const CEntryMimeData& data) {
  return static_cast<CVorzeichen*>(CPatternEntry::FromDataObject(data, Info().GetTypeWord()));
}
