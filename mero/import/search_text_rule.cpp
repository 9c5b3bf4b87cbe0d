/*
 * Maps one column of an import row to a result text by looking for a search text in it. Info()
 * builds one static table of fields, XML names, defaults and record layout on its first call; the
 * constructor passes that table to the base class, and Evaluate() reads the values back through
 * the getters. The rule's own fields are added in the order of the Field enum.
 */
#include "mero/import/search_text_rule.h"

#include "platform/mfc/archive.h"

IMPLEMENT_SERIAL(CSuchtext, CColumnRule, 1)

const CEntryClassInfo& CSuchtext::Info() {
  static const CEntryClassInfo info = [] {
    CEntryClassInfo c(QStringLiteral("Suchtext"), QStringLiteral("Suchtext"),
                      RUNTIME_CLASS(CSuchtext));
    AddColumnFields(c);
    c.AddField(RuleField(QStringLiteral("Suchtext_"), FieldKind::Text, kRuleText,
                         QStringLiteral("Suchtext_")));
    // The trailing 1 is the default: a new rule has this switch on and the next one off.
    c.AddField(RuleField(QStringLiteral("gesuchten Text übernehmen"), FieldKind::Bool, kRuleFlag,
                         QStringLiteral("gesuchten_Text_ubernehmen"), 1));
    c.AddField(RuleField(QStringLiteral("anderen Text übernehmen"), FieldKind::Bool, kRuleFlag,
                         QStringLiteral("anderen_Text_ubernehmen")));
    CFieldDef wert =
        RuleField(QStringLiteral("Wert"), FieldKind::Text, kRuleText, QStringLiteral("Wert"));
    // Text forms show this field only while that switch is on; the record below stores it either
    // way.
    wert.renderedWhen = kAnderenTextUebernehmen;
    c.AddField(wert);
    c.AddField(RuleField(QStringLiteral("Alternativtext"), FieldKind::Text, kRuleText,
                         QStringLiteral("Alternativtext")));
    AddRuleChildTypesAndMenu(c);
    c.AddVersion(
        1, {StoreCustom(kStoreBasePart), StoreCustom(kStoreNoteAgain), StoreField(kBezeichnung),
            StoreField(kSpaltenname), StoreField(kSpalte), StoreField(kSuchtext),
            StoreField(kGesuchtenTextUebernehmen), StoreField(kAnderenTextUebernehmen),
            StoreField(kWert), StoreField(kAlternativtext)});
    c.SetChangesToldUp();
    c.Finish();
    return c;
  }();
  return info;
}

CSuchtext::CSuchtext() : CColumnRule(Info()) {}

QString CSuchtext::Evaluate(const QStringList& row) const {
  const int column = GetSpalte();
  // Columns count from 1, so 0 and below mean none.
  if (column <= 0) return GetAlternativtext();
  // A column the row does not have is an empty text.
  const QString text = RowField(row, column);
  if (!text.contains(GetSuchtext(), Qt::CaseSensitive)) return GetAlternativtext();
  // Asked before the other switch, so it decides when both are on.
  if (GetGesuchtenTextUebernehmen()) return GetSuchtext();
  if (GetAnderenTextUebernehmen()) return GetWert();
  return GetAlternativtext();
}

CSuchtext* CSuchtext::FromDataObject(const CEntryMimeData& data) {
  return static_cast<CSuchtext*>(CPatternEntry::FromDataObject(data, Info().GetTypeWord()));
}
