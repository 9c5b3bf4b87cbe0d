/*
 * Describes the extra column's fields, menu and stored record once, in Info, and works out its
 * text for a row in Evaluate. The base class gets that description in the constructor and serves
 * the field accessors from it.
 */
#include "mero/import/extra_column.h"

#include "platform/mfc/archive.h"

IMPLEMENT_SERIAL(CZusatzspalte, CPatternEntry, 1)

const CEntryClassInfo& CZusatzspalte::Info() {
  static const CEntryClassInfo info = [] {
    CEntryClassInfo c(QStringLiteral("Zusatzspalte"), QStringLiteral("Zusatzspalte"),
                      RUNTIME_CLASS(CZusatzspalte));
    // The two text fields also get a "Key ..." form; the column number below does not.
    const unsigned text = kFieldStandard | kFieldKey;
    CFieldDef name;
    name.name = QStringLiteral("Spaltenname in Textdatei");
    name.flags = text;
    name.xmlName = QStringLiteral("Spaltenname_in_Textdatei");
    c.AddField(name);
    CFieldDef column;
    column.name = QStringLiteral("Spalte in Textdatei");
    column.kind = FieldKind::Int;
    // Without kFieldRendered the column number stays out of the plain and RTF texts, though it is
    // still stored and readable by name.
    column.flags = kFieldStandard & ~kFieldRendered;
    column.xmlName = QStringLiteral("Spalte_in_Textdatei");
    c.AddField(column);
    c.AddText(QStringLiteral("Prefix"), text);
    c.AddChildType(kChildZusatzspalte, QStringLiteral("Zusatzspalte"));
    // Menu 10436.
    c.SetMenu({{ID_BEARBEITEN_KOPIEREN, QStringLiteral("&Kopieren")},
               {ID_BEARBEITEN_LOESCHEN, QStringLiteral("&Löschen")},
               {ID_BEARBEITEN_EINFUEGEN, QStringLiteral("&Einfügen")}});
    // The list gives the parts of a version 1 record in order, so changing it would misread
    // records already stored.
    c.AddVersion(1,
                 {StoreNote(), StoreField(kSpaltenname), StoreField(kSpalte), StoreField(kPrefix)});
    c.SetChangesToldUp();
    c.Finish();
    return c;
  }();
  return info;
}

CZusatzspalte::CZusatzspalte() : CPatternEntry(Info()) {}

QString CZusatzspalte::Evaluate(const QStringList& row) const {
  // Columns count from 1: in a row of four fields, 4 reads index 3, while 0 and 5 give an empty
  // string.
  const int column = GetSpalte();
  // A short row adds no line with the prefix alone.
  if (column <= 0 || column > row.size()) return QString();
  return GetPrefix() + row.at(column - 1);
}

QString CZusatzspalte::GetDisplayName() const {
  return Info().GetDisplayName();
}

CZusatzspalte* CZusatzspalte::FromDataObject(const CEntryMimeData& data) {
  // The cast rests on the type word, which asks the base for an entry of this class.
  return static_cast<CZusatzspalte*>(CPatternEntry::FromDataObject(data, Info().GetTypeWord()));
}
