/*
 * Supplies what the supplement rules have in common: helpers that fill a rule's field table and
 * menu, the lookup of a row's field, and the shared start of the stored record. A derived rule
 * calls the table helpers while its own class info is being built, and lists the two custom store
 * items first in its version. The framework then comes back to SerializeCustom for each of those
 * items, both when storing and when loading.
 */
#include "mero/import/import_supplement.h"

#include "mero/framework/data_note.h"
#include "mero/framework/stored_version.h"
#include "platform/mfc/archive.h"

IMPLEMENT_SERIAL(CImportfelderganzung, CPatternEntry, 1)
IMPLEMENT_DYNAMIC(CColumnRule, CImportfelderganzung)

const CEntryClassInfo& CImportfelderganzung::Info() {
  static const CEntryClassInfo info = [] {
    CEntryClassInfo c(QStringLiteral("Importfelderganzung"), QStringLiteral("Importfeldergänzung"),
                      RUNTIME_CLASS(CImportfelderganzung));
    c.AddVersion(1, {StoreNote()});
    c.SetChangesToldUp();
    c.Finish();
    return c;
  }();
  return info;
}

CImportfelderganzung::CImportfelderganzung() : CPatternEntry(Info()) {}

CImportfelderganzung::CImportfelderganzung(const CEntryClassInfo& info) : CPatternEntry(info) {}

// Rules override this; the empty text leaves the decision to the next rule.
QString CImportfelderganzung::Evaluate(const QStringList& /*row*/) const {
  return QString();
}

CFieldDef CImportfelderganzung::RuleField(const QString& name, FieldKind kind, unsigned flags,
                                          const QString& xmlName, double def) {
  CFieldDef f;
  f.name = name;
  f.kind = kind;
  f.flags = flags;
  f.xmlName = xmlName;
  f.defaultNumber = def;
  return f;
}

// To be called before a rule adds fields of its own: the fields are addressed by position, and
// CColumnRule expects these three at 0, 1 and 2.
void CImportfelderganzung::AddColumnFields(CEntryClassInfo& c) {
  c.AddField(RuleField(QStringLiteral("Bezeichnung"), FieldKind::Text,
                       kRuleText | kFieldDisplayName, QStringLiteral("Bezeichnung")));
  c.AddField(RuleField(QStringLiteral("Spaltenname in Textdatei"), FieldKind::Text, kRuleText,
                       QStringLiteral("Spaltenname_in_Textdatei")));
  c.AddField(RuleField(QStringLiteral("Spalte in Textdatei"), FieldKind::Int, kRuleNumber,
                       QStringLiteral("Spalte_in_Textdatei")));
}

void CImportfelderganzung::AddRuleChildTypesAndMenu(CEntryClassInfo& c) {
  c.AddChildType(kChildNummernkreis, QStringLiteral("Nummernkreis"));
  c.AddChildType(kChildSuchtext, QStringLiteral("Suchtext"));
  c.AddChildType(kChildVorzeichen, QStringLiteral("Vorzeichen"));
  // Menus 10403, 10411 and 10423.
  c.SetMenu({{ID_BEARBEITEN_KOPIEREN, QStringLiteral("&Kopieren")},
             {ID_BEARBEITEN_LOESCHEN, QStringLiteral("&Löschen")},
             {ID_BEARBEITEN_EINFUEGEN, QStringLiteral("&Einfügen")}});
}

// Columns count from 1 and the list from 0: in a row of two fields, column 2 reads index 1 and
// column 3 gives an empty text.
QString CImportfelderganzung::RowField(const QStringList& row, int column) {
  if (column <= 0 || column > row.size()) return QString();
  return row.at(column - 1);
}

void CImportfelderganzung::SerializeCustom(CArchive& ar, int tag) {
  switch (tag) {
    case kStoreBasePart:
      if (ar.IsStoring()) {
        ar << LONG{1};
        ar.WriteObject(GetDataNote());
      } else {
        LONG version = 0;
        ar >> version;
        // Checked before the note is read, because the layout after an unknown version is not
        // known.
        if (version != 1) ThrowUnknownVersion(ar);
        SetDataNote(ar.ReadOwnedObjectOf<CDataNote>());
      }
      return;
    case kStoreNoteAgain:
      if (ar.IsStoring()) {
        // The archive remembers objects it has written, so this second write stores only a
        // reference.
        ar.WriteObject(GetDataNote());
      } else {
        // Only a reference to the note of the base part is expected here.
        bool created = false;
        CObject* note = ar.ReadObject(RUNTIME_CLASS(CDataNote), &created);
        // A newly created note means that the record holds a second object instead of a reference.
        // Nothing else owns it yet, so it is deleted before the throw.
        if (created) {
          delete note;
          throw CArchiveException(CArchiveException::badIndex, ar.GetFileName());
        }
        // A reference to some other object is refused as well.
        if (note != GetDataNote())
          throw CArchiveException(CArchiveException::badIndex, ar.GetFileName());
      }
      return;
    default:
      CPatternEntry::SerializeCustom(ar, tag);
  }
}
