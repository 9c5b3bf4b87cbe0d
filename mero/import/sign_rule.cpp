#include "mero/import/sign_rule.h"

#include "mero/services/text_utils.h"
#include "platform/mfc/archive.h"

IMPLEMENT_SERIAL(CVorzeichen, CImportfelderganzung, 1)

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

const CEntryClassInfo& CVorzeichen::Info() {
  static const CEntryClassInfo info = [] {
    CEntryClassInfo c(QStringLiteral("Vorzeichen"), QStringLiteral("Vorzeichen"),
                      RUNTIME_CLASS(CVorzeichen));
    const unsigned text = kFieldStandard | kFieldKey;
    const unsigned number = kFieldStandard & ~kFieldRendered;
    const unsigned flag = kFieldStandard & ~kFieldPlaceholder;
    c.AddField(FieldDef(QStringLiteral("Bezeichnung"), FieldKind::Text, text | kFieldDisplayName,
                        QStringLiteral("Bezeichnung")));
    c.AddField(FieldDef(QStringLiteral("Spaltenname in Textdatei"), FieldKind::Text, text,
                        QStringLiteral("Spaltenname_in_Textdatei")));
    c.AddField(FieldDef(QStringLiteral("Spalte in Textdatei"), FieldKind::Int, number,
                        QStringLiteral("Spalte_in_Textdatei")));
    c.AddField(FieldDef(QStringLiteral("fester Wert "), FieldKind::Bool, flag,
                        QStringLiteral("fester_Wert_")));
    CFieldDef groesser = FieldDef(QStringLiteral("Groesserwert"), FieldKind::Text, text,
                                  QStringLiteral("Groesserwert"));
    groesser.renderedWhen = kFesterWertGroesser;
    c.AddField(groesser);
    c.AddField(
        FieldDef(QStringLiteral("Betrag "), FieldKind::Bool, flag, QStringLiteral("Betrag_"), 1));
    c.AddField(FieldDef(QStringLiteral("fester Wert"), FieldKind::Bool, flag,
                        QStringLiteral("fester_Wert")));
    CFieldDef kleiner = FieldDef(QStringLiteral("Kleinerwert"), FieldKind::Text, text,
                                 QStringLiteral("Kleinerwert"));
    kleiner.renderedWhen = kFesterWertKleiner;
    c.AddField(kleiner);
    c.AddField(
        FieldDef(QStringLiteral("Betrag"), FieldKind::Bool, flag, QStringLiteral("Betrag"), 1));
    c.AddChildType(kChildNummernkreis, QStringLiteral("Nummernkreis"));
    c.AddChildType(kChildSuchtext, QStringLiteral("Suchtext"));
    c.AddChildType(kChildVorzeichen, QStringLiteral("Vorzeichen"));
    // Menu 10423.
    c.SetMenu({{ID_BEARBEITEN_KOPIEREN, QStringLiteral("&Kopieren")},
               {ID_BEARBEITEN_LOESCHEN, QStringLiteral("&Löschen")},
               {ID_BEARBEITEN_EINFUEGEN, QStringLiteral("&Einfügen")}});
    c.AddVersion(
        1, {StoreCustom(kStoreBasePart), StoreCustom(kStoreNoteAgain), StoreField(kBezeichnung),
            StoreField(kSpaltenname), StoreField(kSpalte), StoreField(kFesterWertGroesser),
            StoreField(kGroesserwert), StoreField(kBetragGroesser), StoreField(kFesterWertKleiner),
            StoreField(kKleinerwert), StoreField(kBetragKleiner)});
    c.Finish();
    return c;
  }();
  return info;
}

CVorzeichen::CVorzeichen() : CImportfelderganzung(Info()) {}

QString CVorzeichen::Evaluate(const QStringList& row) const {
  // A column the row does not have is empty, which is no number.
  const QString text = RowField(row, GetSpalte());
  if (!IsNumericText(text)) return QString();
  // Adding 0.0 makes "-0" the zero of the group at or above zero.
  const double value = TextToDouble(text) + 0.0;
  if (value >= 0) {
    if (GetFesterWertGroesser()) return GetGroesserwert();
    if (GetBetragGroesser()) return FormatDecimal(value, 4, QString());
    return QString();
  }
  if (GetFesterWertKleiner()) return GetKleinerwert();
  if (GetBetragKleiner()) return FormatDecimal(-value, 4, QString());
  return QString();
}

CVorzeichen* CVorzeichen::FromDataObject(const CEntryMimeData& data) {
  return static_cast<CVorzeichen*>(CPatternEntry::FromDataObject(data, Info().GetTypeWord()));
}
