// What the tests of import definitions, import fields and the import run
// share: a folder stand-in (CTest_Importordner) that holds documents and
// import definitions, a tree document over it, file helpers, a popup that
// cancels part way, and an archive builder for hand-made stored records.
#pragma once

#include "mero/documents/dokumentendatei.h"
#include "mero/framework/entry_class.h"
#include "mero/framework/progress.h"
#include "mero/framework/tree_document.h"
#include "mero/import/import_definition.h"
#include "mero/import/import_field.h"
#include "mero/services/stored_version.h"
#include "platform/mfc/archive.h"
#include "platform/mfc/exception.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class CTest_Importordner : public CPatternEntry {
  DECLARE_SERIAL(CTest_Importordner)

 public:
  enum List { kDokumente, kImporte };
  CTest_Importordner() : CPatternEntry(Info()) {}
  static const CEntryClassInfo& Info();
  CDokumentendatei* AddDocument(const QString& dateiname, const QString& bezeichnung);
  CImport_aus_Textdatei* AddDefinition();
  // The documents in list order.
  std::vector<CDokumentendatei*> Documents() const;
};

class CImportRunTestDocument : public CTreeDocument {
 public:
  CImportRunTestDocument();
  ~CImportRunTestDocument() override;
  CTreeEntry* GetRootEntry() override { return m_pRoot.get(); }
  void SendToRoot(CTreeRequest* request) override;
  CTest_Importordner* Root() { return m_pRoot.get(); }

 private:
  std::unique_ptr<CTest_Importordner> m_pRoot;
};

// A new import field at the end of the definition's list.
CImport_Feld* AddImportField(CImport_aus_Textdatei* definition, const QString& importname,
                             int spalte);

// Writes the rows (a JSON array of arrays of texts) with Python's csv
// module: Windows-1252, ";" and CR LF. False, with Python's message, when
// that fails.
bool WriteCsvWithPython(const QString& path, const char* rowsAsJson, QString* error);

QByteArray ReadImportBytes(const QString& path);
void WriteImportBytes(const QString& path, const QByteArray& bytes);

// A record written by hand: the archive the writer fills, loaded into a new
// entry of the class (null when loading throws).
QByteArray HandMadeRecord(const std::function<void(CArchive&)>& write);
template <class T>
std::unique_ptr<T> LoadRecord(const QByteArray& bytes) {
  auto entry = std::make_unique<T>();
  try {
    CArchive ar = CArchive::ForLoading(bytes, QStringLiteral("test.qrf"));
    entry->Serialize(ar);
  } catch (const CException&) {
    return nullptr;
  }
  return entry;
}
QByteArray StoreRecord(CTreeEntry& entry);

// A popup that cancels once the run has reached the position.
class CImportCancelPopup : public CSilentProgressPopup {
 public:
  explicit CImportCancelPopup(int at) : m_nAt(at) {}
  int SetPos(int position) override;

 private:
  int m_nAt;
};

// Keeps the record versions read (the NOUPDATE switch) while it lives.
class CKeepVersions {
 public:
  CKeepVersions() { NOUPDATE = TRUE; }
  ~CKeepVersions() { NOUPDATE = FALSE; }
};
