#include "mero/import/import_supplement.h"

#include "mero/framework/data_note.h"
#include "mero/framework/stored_version.h"
#include "platform/mfc/archive.h"

IMPLEMENT_SERIAL(CImportfelderganzung, CPatternEntry, 1)

const CEntryClassInfo& CImportfelderganzung::Info() {
  static const CEntryClassInfo info = [] {
    CEntryClassInfo c(QStringLiteral("Importfelderganzung"), QStringLiteral("Importfeldergänzung"),
                      RUNTIME_CLASS(CImportfelderganzung));
    c.AddVersion(1, {StoreNote()});
    c.Finish();
    return c;
  }();
  return info;
}

CImportfelderganzung::CImportfelderganzung() : CPatternEntry(Info()) {}

CImportfelderganzung::CImportfelderganzung(const CEntryClassInfo& info) : CPatternEntry(info) {}

QString CImportfelderganzung::Evaluate(const QStringList& /*row*/) const {
  return QString();
}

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
        if (version != 1) ThrowUnknownVersion(ar);
        SetDataNote(ar.ReadOwnedObjectOf<CDataNote>());
      }
      return;
    case kStoreNoteAgain:
      if (ar.IsStoring()) {
        ar.WriteObject(GetDataNote());
      } else {
        // Only a reference to the note of the base part is expected here.
        bool created = false;
        CObject* note = ar.ReadObject(RUNTIME_CLASS(CDataNote), &created);
        if (created) {
          delete note;
          throw CArchiveException(CArchiveException::badIndex, ar.GetFileName());
        }
        if (note != GetDataNote())
          throw CArchiveException(CArchiveException::badIndex, ar.GetFileName());
      }
      return;
    default:
      CPatternEntry::SerializeCustom(ar, tag);
  }
}
