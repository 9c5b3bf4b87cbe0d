#include "mero/import/import_test_support.h"

#include "mero/import/import_classes.h"

IMPLEMENT_SERIAL(CTest_Importfeld, CPatternEntry, 1)

const CEntryClassInfo& CTest_Importfeld::Info() {
  static const CEntryClassInfo info = [] {
    RegisterImportClasses();
    CEntryClassInfo c(QStringLiteral("Test_Importfeld"), QStringLiteral("Import-Feld"),
                      RUNTIME_CLASS(CTest_Importfeld));
    c.AddList(QStringLiteral("Importfeldergänzung"), QStringLiteral("CImportfelderganzung"));
    c.AddList(QStringLiteral("Zusatzspalte"), QStringLiteral("CZusatzspalte"));
    c.AddChildType(2, QStringLiteral("Zusatzspalte"), kZusatzspalten);
    // The three rule types share one list, at the positions 3 to 5 that the rules use for their
    // own child types.
    c.AddChildType(3, QStringLiteral("Nummernkreis"), kRegeln);
    c.AddChildType(4, QStringLiteral("Suchtext"), kRegeln);
    c.AddChildType(5, QStringLiteral("Vorzeichen"), kRegeln);
    c.AddVersion(1, {StoreNote(), StoreList(kRegeln), StoreList(kZusatzspalten)});
    c.Finish();
    return c;
  }();
  return info;
}

void CTest_Importfeld::Append(CTreeEntry* child, List list) {
  child->AddChild(ListRef(list), this, FALSE);
}

QStringList CTest_Importfeld::Labels(List list) const {
  QStringList labels;
  // A list that does not exist gives no labels.
  if (const CObArray* entries = GetList(list))
    for (qsizetype i = 0; i < entries->GetSize(); ++i)
      labels << static_cast<const CTreeEntry*>(entries->GetAt(i))->GetDisplayName();
  return labels;
}

CImportTestDocument::CImportTestDocument() : m_pField(std::make_unique<CTest_Importfeld>()) {
  // Attached only after the member initialiser has created the field.
  m_pField->AttachToDocument(this);
}

CImportTestDocument::~CImportTestDocument() = default;

QByteArray StoreImportEntry(CTreeEntry& entry) {
  return entry.StoredBytes(QStringLiteral("test.qrf"));
}
