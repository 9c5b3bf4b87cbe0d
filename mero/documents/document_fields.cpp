// The document file entry's fields by name and its placeholders: the texts
// as they are (also under "Key " + name), the flags as "Ja"/"Nein" and
// read by the boolean text rule, the two dates by FormatDate and
// ParseDateInput, the area with four decimals.
#include "mero/documents/document_summary.h"
#include "mero/documents/dokumentendatei.h"
#include "mero/services/date_utils.h"
#include "mero/services/text_encoders.h"
#include "mero/services/text_utils.h"

namespace {

// The time (kZeit) is not among them: it is stored and read as text.
bool IsDateField(int field) {
  return field == CDokumentendatei::kDatum || field == CDokumentendatei::kScandatum;
}

}  // namespace

QString DocumentAreaFieldText(double area) {
  // A comma is used only when it is the set separator; any other setting gives a point. With the
  // comma, 12.5 becomes "12,5000".
  const QString sep =
      GetDecimalSeparator() == QLatin1String(",") ? QStringLiteral(",") : QStringLiteral(".");
  return FormatDecimal(area, 4, sep);
}

BOOL CDokumentendatei::SetFieldValue(const QString& name, const QString& value) {
  const int field = Info().FindField(name);
  // A date that cannot be read is kept as the invalid date it gives.
  if (field >= 0 && IsDateField(field)) {
    // TRUE follows whatever the text was, so a caller cannot tell from the result whether the date
    // could be read.
    SetDateField(field, ParseDateInput(value));
    return TRUE;
  }
  return CPatternEntry::SetFieldValue(name, value);
}

// Pairs of shown label and field name, in the order of the table below, built once on the first
// call. The second part is the name to look the field up by; the label may differ from it, as
// "Fläche [m²]" does from "Fläche".
const std::vector<std::pair<QString, QString>>& CDokumentendatei::FieldLabels() {
  static const std::vector<std::pair<QString, QString>> labels = [] {
    const std::pair<const char*, int> shown[] = {
        {"Bezeichnung", kBezeichnung},
        {"Schlüsselbegriffe", kKeywort},
        {"Kommentar", kKommentar},
        {"Dateiname", kDateiname},
        {"Datumsangabe", kDatumsangabe},
        {"Datum", kDatum},
        {"Zeit", kZeit},
        {"markiert", kMarkiert},
        {"Scan-Datum", kScandatum},
        {"nicht automatisch indizieren", kNichtAutomatischIndizieren},
        {"Fläche [m²]", kFlaeche},
        {"noch mal überprüfen", kNochMalUeberpruefen},
        {"überprüft", kUeberprueft},
        {"Überprüft von", kUeberprueftVon},
        {"Löschen", kLoeschen},
        {"ist automatisch indiziert worden", kIstAutomatischIndiziert},
        {"wurde mit Texterkennung bearbeitet", kTexterkennungBearbeitet},
        {"Texterkennungsdatei", kTexterkennungsdatei},
    };
    std::vector<std::pair<QString, QString>> list;
    // The enum value serves as index into GetFields(), so the enum must keep the order in which
    // the fields are registered.
    for (const auto& [label, field] : shown)
      list.emplace_back(QString::fromUtf8(label), Info().GetFields()[size_t(field)].name);
    return list;
  }();
  return labels;
}

// Applies the same name rules as GetFieldValue, whose empty result alone does not tell an unknown
// name from an empty field. A change to the rules must be made in both.
bool CDokumentendatei::AnswersFieldName(const QString& name) {
  if (name == QLatin1String("DataNoteId")) return true;
  const bool keyName = name.startsWith(QLatin1String("Key "));
  const int field = Info().FindField(keyName ? name.mid(4) : name);
  if (field < 0) return false;
  const CFieldDef& def = Info().GetFields()[size_t(field)];
  // With the "Key " prefix the field needs kFieldKey as well as kFieldByName.
  return (def.flags & kFieldByName) && (!keyName || (def.flags & kFieldKey));
}

QString CDokumentendatei::GetFieldValue(const QString& name) const {
  // This name is no entry of the field table, so it is handled before the lookup; without a data
  // note the answer is "-".
  if (name == QLatin1String("DataNoteId"))
    return GetDataNote() ? FormatInt(GetDataNote()->GetId()) : QStringLiteral("-");
  QString fieldName = name;
  const bool keyName = name.startsWith(QLatin1String("Key "));
  // Drops the four characters of the prefix: "Key Bezeichnung" is looked up as "Bezeichnung".
  if (keyName) fieldName = name.mid(4);
  const int field = Info().FindField(fieldName);
  if (field < 0) return QString();
  const CFieldDef& def = Info().GetFields()[size_t(field)];
  if (!(def.flags & kFieldByName) || (keyName && !(def.flags & kFieldKey))) return QString();
  switch (def.kind) {
    case FieldKind::Text:
      return GetTextField(field);
    case FieldKind::Bool:
      return GetBoolField(field) ? QStringLiteral("Ja") : QStringLiteral("Nein");
    case FieldKind::Date:
      return FormatDate(GetDateField(field));
    case FieldKind::Double:
      return DocumentAreaFieldText(GetDoubleField(field));
    default:
      return QString();
  }
}

void CDokumentendatei::ExpandPlaceholders(QString& text) const {
  // Fields are replaced one after another in this order, so the order affects the result: a
  // placeholder for kZeit inside the Bezeichnung text is expanded in its turn, while one for
  // kBezeichnung inside the kZeit text stays as it is.
  static const int kOrder[] = {
      kBezeichnung, kKeywort,   kKommentar, kDateiname,      kDatum,
      kZeit,        kScandatum, kFlaeche,   kUeberprueftVon, kTexterkennungsdatei};
  for (int field : kOrder) {
    const QString placeholder =
        QLatin1Char('[') + Info().GetFields()[size_t(field)].name + QLatin1Char(']');
    // Skips reading and formatting a value the text does not ask for.
    if (!text.contains(placeholder)) continue;
    // Replaces every occurrence in place. The area goes through GetFieldValue to get the same
    // four-decimal text, so the name given there must match the registered one, or the placeholder
    // would become empty.
    text.replace(placeholder, IsDateField(field)  ? FormatDate(GetDateField(field))
                              : field == kFlaeche ? GetFieldValue(QStringLiteral("Fläche"))
                                                  : GetTextField(field));
  }
}
