#include "mero/import/search_text_rule.h"

#include "platform/mfc/archive.h"

IMPLEMENT_SERIAL(CSuchtext, CImportfelderganzung, 1)

namespace {

CFieldDef FieldDef(const QString& name, FieldKind kind, unsigned flags, const QString& xmlName,
                   double def = 0) {
  CFieldDef f;
  f.name = name;
  f.kind = kind;
  f.flags = flags;
  f.xmlName = xmlName;
  f.defaultNumber = def;
  return f;
}

}  // namespace

const CEntryClassInfo& CSuchtext::Info() {
  static const CEntryClassInfo info = [] {
    CEntryClassInfo c(QStringLiteral("Suchtext"), QStringLiteral("Suchtext"),
                      RUNTIME_CLASS(CSuchtext));
    const unsigned text = kFieldStandard | kFieldKey;
    const unsigned number = kFieldStandard & ~kFieldRendered;
    const unsigned flag = kFieldStandard & ~kFieldPlaceholder;
    c.AddField(FieldDef(QStringLiteral("Bezeichnung"), FieldKind::Text, text | kFieldDisplayName,
                        QStringLiteral("Bezeichnung")));
    c.AddField(FieldDef(QStringLiteral("Spaltenname in Textdatei"), FieldKind::Text, text,
                        QStringLiteral("Spaltenname_in_Textdatei")));
    c.AddField(FieldDef(QStringLiteral("Spalte in Textdatei"), FieldKind::Int, number,
                        QStringLiteral("Spalte_in_Textdatei")));
    c.AddField(
        FieldDef(QStringLiteral("Suchtext_"), FieldKind::Text, text, QStringLiteral("Suchtext_")));
    c.AddField(FieldDef(QStringLiteral("gesuchten Text übernehmen"), FieldKind::Bool, flag,
                        QStringLiteral("gesuchten_Text_ubernehmen"), 1));
    c.AddField(FieldDef(QStringLiteral("anderen Text übernehmen"), FieldKind::Bool, flag,
                        QStringLiteral("anderen_Text_ubernehmen")));
    CFieldDef wert =
        FieldDef(QStringLiteral("Wert"), FieldKind::Text, text, QStringLiteral("Wert"));
    wert.renderedWhen = kAnderenTextUebernehmen;
    c.AddField(wert);
    c.AddField(FieldDef(QStringLiteral("Alternativtext"), FieldKind::Text, text,
                        QStringLiteral("Alternativtext")));
    c.AddChildType(kChildNummernkreis, QStringLiteral("Nummernkreis"));
    c.AddChildType(kChildSuchtext, QStringLiteral("Suchtext"));
    c.AddChildType(kChildVorzeichen, QStringLiteral("Vorzeichen"));
    // Menu 10411.
    c.SetMenu({{ID_BEARBEITEN_KOPIEREN, QStringLiteral("&Kopieren")},
               {ID_BEARBEITEN_LOESCHEN, QStringLiteral("&Löschen")},
               {ID_BEARBEITEN_EINFUEGEN, QStringLiteral("&Einfügen")}});
    c.AddVersion(
        1, {StoreCustom(kStoreBasePart), StoreCustom(kStoreNoteAgain), StoreField(kBezeichnung),
            StoreField(kSpaltenname), StoreField(kSpalte), StoreField(kSuchtext),
            StoreField(kGesuchtenTextUebernehmen), StoreField(kAnderenTextUebernehmen),
            StoreField(kWert), StoreField(kAlternativtext)});
    c.Finish();
    return c;
  }();
  return info;
}

CSuchtext::CSuchtext() : CImportfelderganzung(Info()) {}

QString CSuchtext::Evaluate(const QStringList& row) const {
  const int column = GetSpalte();
  if (column <= 0) return GetAlternativtext();
  // A column the row does not have is an empty text.
  const QString text = RowField(row, column);
  if (!text.contains(GetSuchtext(), Qt::CaseSensitive)) return GetAlternativtext();
  if (GetGesuchtenTextUebernehmen()) return GetSuchtext();
  if (GetAnderenTextUebernehmen()) return GetWert();
  return GetAlternativtext();
}

CSuchtext* CSuchtext::FromDataObject(const CEntryMimeData& data) {
  return static_cast<CSuchtext*>(CPatternEntry::FromDataObject(data, Info().GetTypeWord()));
}
