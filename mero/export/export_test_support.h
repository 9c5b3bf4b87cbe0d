// What the export tests share: a small document store entry that holds
// documents and export definitions (as a project does), a tree document
// over it, a fixture of documents with awkward field texts, file helpers
// and a progress popup that cancels part way.
#pragma once

#include "mero/documents/dokumentendatei.h"
#include "mero/export/export_classes.h"
#include "mero/export/export_column.h"
#include "mero/export/export_condition.h"
#include "mero/export/export_definition.h"
#include "mero/framework/entry_class.h"
#include "mero/framework/framework_prompt_test_support.h"
#include "mero/framework/progress.h"
#include "mero/framework/tree_document.h"
#include "platform/mfc/archive.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <memory>

// A container of documents and export definitions.
class CTest_Ablage : public CPatternEntry {
  DECLARE_SERIAL(CTest_Ablage)

 public:
  enum List { kDokumente, kExporte };
  CTest_Ablage() : CPatternEntry(Info()) {}
  static const CEntryClassInfo& Info();
  CDokumentendatei* AddDocument(const QString& bezeichnung, const QString& keywort,
                                const QString& kommentar);
  CExport* AddExport();
};

class CExportTestDocument : public CTreeDocument {
 public:
  CExportTestDocument();
  ~CExportTestDocument() override;
  CTreeEntry* GetRootEntry() override { return m_pRoot.get(); }
  void SendToRoot(CTreeRequest* request) override;
  CTest_Ablage* Root() { return m_pRoot.get(); }

 private:
  std::unique_ptr<CTest_Ablage> m_pRoot;
};

// Adds a column (at the end of the list) with the field and title.
CExport_Feld* AddColumn(CExport* definition, const QString& feld, const QString& title = {});
CBedingung* AddCondition(CExport_Feld* column, const QString& relation, const QString& wert);

// The stored bytes of an entry in a file archive, and a new entry of the
// class read back from them (null when loading throws).
QByteArray StoreEntry(CTreeEntry& entry);
template <class T>
std::unique_ptr<T> LoadEntry(const QByteArray& bytes) {
  auto entry = std::make_unique<T>();
  try {
    CArchive ar = CArchive::ForLoading(bytes, QStringLiteral("test.qrf"));
    entry->Serialize(ar);
  } catch (const CException&) {
    return nullptr;
  }
  return entry;
}

QByteArray ReadBytes(const QString& path);
void WriteBytes(const QString& path, const QByteArray& bytes);

// The separator character that a separator text names (for the readers).
QString ExportSeparatorName(const char* trennzeichen);
// Marks the file as written by the last export run.
void RecordExportWrittenForTest(const QString& path);

// A popup that cancels once the run has reached the position.
class CCancelAtPopup : public CSilentProgressPopup {
 public:
  explicit CCancelAtPopup(int at) : m_nAt(at) {}
  int SetPos(int position) override;

 private:
  int m_nAt;
};
