#include "mero/import/number_range_rule.h"

#include "mero/services/parser.h"
#include "mero/services/text_utils.h"
#include "platform/mfc/archive.h"

IMPLEMENT_SERIAL(CNummernkreis, CImportfelderganzung, 1)

namespace {

CFieldDef FieldDef(const QString& name, FieldKind kind, unsigned flags, const QString& xmlName) {
  CFieldDef f;
  f.name = name;
  f.kind = kind;
  f.flags = flags;
  f.xmlName = xmlName;
  return f;
}

}  // namespace

const CEntryClassInfo& CNummernkreis::Info() {
  static const CEntryClassInfo info = [] {
    CEntryClassInfo c(QStringLiteral("Nummernkreis"), QStringLiteral("Nummernkreis"),
                      RUNTIME_CLASS(CNummernkreis));
    const unsigned text = kFieldStandard | kFieldKey;
    const unsigned number = kFieldStandard & ~kFieldRendered;
    const unsigned flag = kFieldStandard & ~kFieldPlaceholder;
    c.AddField(FieldDef(QStringLiteral("Bezeichnung"), FieldKind::Text, text | kFieldDisplayName,
                        QStringLiteral("Bezeichnung")));
    c.AddField(FieldDef(QStringLiteral("Spaltenname in Textdatei"), FieldKind::Text, text,
                        QStringLiteral("Spaltenname_in_Textdatei")));
    c.AddField(FieldDef(QStringLiteral("Spalte in Textdatei"), FieldKind::Int, number,
                        QStringLiteral("Spalte_in_Textdatei")));
    c.AddField(FieldDef(QStringLiteral("min-Nummer"), FieldKind::Int, number,
                        QStringLiteral("min_Nummer")));
    c.AddField(FieldDef(QStringLiteral("max-Nummer"), FieldKind::Int, number,
                        QStringLiteral("max_Nummer")));
    CFieldDef nummer = FieldDef(QStringLiteral("Nummer übernehmen"), FieldKind::Bool, flag,
                                QStringLiteral("Nummer_ubernehmen"));
    nummer.defaultNumber = 1;
    c.AddField(nummer);
    c.AddField(FieldDef(QStringLiteral("Text übernehmen"), FieldKind::Bool, flag,
                        QStringLiteral("Text_ubernehmen")));
    CFieldDef wert =
        FieldDef(QStringLiteral("Wert"), FieldKind::Text, text, QStringLiteral("Wert"));
    wert.renderedWhen = kTextUebernehmen;
    c.AddField(wert);
    c.AddField(FieldDef(QStringLiteral("Alternativtext"), FieldKind::Text, text,
                        QStringLiteral("Alternativtext")));
    c.AddChildType(kChildNummernkreis, QStringLiteral("Nummernkreis"));
    c.AddChildType(kChildSuchtext, QStringLiteral("Suchtext"));
    c.AddChildType(kChildVorzeichen, QStringLiteral("Vorzeichen"));
    // Menu 10403.
    c.SetMenu({{ID_BEARBEITEN_KOPIEREN, QStringLiteral("&Kopieren")},
               {ID_BEARBEITEN_LOESCHEN, QStringLiteral("&Löschen")},
               {ID_BEARBEITEN_EINFUEGEN, QStringLiteral("&Einfügen")}});
    c.AddVersion(1, {StoreCustom(kStoreBasePart), StoreCustom(kStoreNoteAgain),
                     StoreField(kBezeichnung), StoreField(kSpaltenname), StoreField(kSpalte),
                     StoreField(kMinNummer), StoreField(kMaxNummer), StoreField(kNummerUebernehmen),
                     StoreField(kTextUebernehmen), StoreField(kWert), StoreField(kAlternativtext)});
    c.Finish();
    return c;
  }();
  return info;
}

CNummernkreis::CNummernkreis() : CImportfelderganzung(Info()) {}

QString CNummernkreis::Evaluate(const QStringList& row) const {
  const int column = GetSpalte();
  // A column the row does not have holds no number either.
  if (column <= 0 || column > row.size()) return GetAlternativtext();
  CParser parser(RowField(row, column));
  const int low = GetMinNummer();
  const int high = GetMaxNummer();
  while (!parser.AtEnd()) {
    QString token = parser.NextToken();
    // A word loses its leading letters up to its first digit.
    while (!token.isEmpty() && !IsNumericText(token.left(1))) token.remove(0, 1);
    if (!IsNumericText(token)) continue;
    const int number = TextToInt(token);
    if (number < low || number > high) continue;
    if (GetNummerUebernehmen()) return FormatZeroPadded(number, 0);
    if (GetTextUebernehmen()) return GetWert();
  }
  return GetAlternativtext();
}

CNummernkreis* CNummernkreis::FromDataObject(const CEntryMimeData& data) {
  return static_cast<CNummernkreis*>(CPatternEntry::FromDataObject(data, Info().GetTypeWord()));
}
