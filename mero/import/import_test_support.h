// What the import tests share: a stand-in import field (CTest_Importfeld)
// that holds supplement rules and extra columns in two lists, so that
// drops and pastes on its children can be followed, and the stored bytes
// of an entry with a loader that reports a refused record as null.
#pragma once

#include "mero/framework/entry_class.h"
#include "mero/framework/tree_document.h"
#include "platform/mfc/archive.h"
#include "platform/mfc/exception.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

class CTest_Importfeld : public CPatternEntry {
  DECLARE_SERIAL(CTest_Importfeld)

 public:
  enum List { kRegeln, kZusatzspalten };
  CTest_Importfeld() : CPatternEntry(Info()) {}
  static const CEntryClassInfo& Info();
  // Appends the entry to the list that holds its kind.
  void Append(CTreeEntry* child, List list);
  // The tree labels of a list, in list order.
  QStringList Labels(List list) const;
};

// A document over a stand-in import field.
class CImportTestDocument : public CTreeDocument {
 public:
  CImportTestDocument();
  ~CImportTestDocument() override;
  CTreeEntry* GetRootEntry() override { return m_pField.get(); }
  CTest_Importfeld* Field() { return m_pField.get(); }

 private:
  std::unique_ptr<CTest_Importfeld> m_pField;
};

QByteArray StoreImportEntry(CTreeEntry& entry);
template <class T>
std::unique_ptr<T> LoadImportEntry(const QByteArray& bytes) {
  auto entry = std::make_unique<T>();
  try {
    CArchive ar = CArchive::ForLoading(bytes, QStringLiteral("test.qrf"));
    entry->Serialize(ar);
  } catch (const CException&) {
    return nullptr;
  }
  return entry;
}
