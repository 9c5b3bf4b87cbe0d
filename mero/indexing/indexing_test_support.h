// What the indexing tests share: a project stand-in whose root holds the
// document files of one folder on disk and the indexing rules (so that a
// request sent from the root reaches both), a fixture folder with page
// images and their recognised texts, and a progress popup factory that
// records its popups and can cancel after a number of documents.
#pragma once

#include "mero/documents/dokumentendatei.h"
#include "mero/framework/progress.h"
#include "mero/framework/requests.h"
#include "mero/framework/tree_document.h"
#include "mero/indexing/index_term.h"
#include "mero/indexing/indexing_rule.h"
#include "platform/mfc/archive.h"
#include "platform/mfc/exception.h"
#include "platform/win/common_test_support.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// The root: documents of the folder folderPath, then the rules.
class CIndexingTestRoot : public CTreeEntry {
 public:
  ~CIndexingTestRoot() override;
  BOOL HandleRequestUp(CTreeUpRequest* request) override;
  // With failIndexing, an indexing walk that reaches the root fails with
  // a file error.
  BOOL HandleRequest(CTreeRequest* request) override;
  int GetChildArrayCount() const override { return 2; }
  CObArray* GetChildArray(int index) const override;

  CDokumentendatei* AddDocument(const QString& fileName, const QString& designation);
  CAutomatische_Indizierung* AddRule(const QString& designation);

  QString folderPath;
  bool failIndexing = false;

 private:
  CObArray* m_pDocuments = nullptr;
  CObArray* m_pRules = nullptr;
};

class CIndexingTestDocument : public CTreeDocument {
 public:
  CIndexingTestDocument();
  ~CIndexingTestDocument() override;
  CTreeEntry* GetRootEntry() override { return m_pRoot.get(); }
  void SendToRoot(CTreeRequest* request) override;
  CIndexingTestRoot* Root() { return m_pRoot.get(); }

 private:
  std::unique_ptr<CIndexingTestRoot> m_pRoot;
};

// A term appended to the rule (with its document), as read from a project.
CIndizierung___Begriff* AddTerm(CAutomatische_Indizierung& rule, const QString& search,
                                const QString& replacement, const QString& name = QString());

// A folder below $TMPDIR with files written into it.
class CIndexingFixtureFolder : public test_support::CTempFolder {
 public:
  CIndexingFixtureFolder() : CTempFolder("mero-indexing") {}
  QString Q(const QString& name = QString()) const;
  bool Write(const QString& name, const QByteArray& bytes) const;
};

// A popup that counts its moves and is cancelled once it was moved
// cancelAfter times (never with 0).
class CRecordingPopup : public CSilentProgressPopup {
 public:
  explicit CRecordingPopup(int cancelAfter) : m_nLeft(cancelAfter) {}
  int SetPos(int position) override;
  int moves = 0;

 private:
  int m_nLeft;
};

// Installs a popup factory for the test's lifetime; it records the title
// of each popup made. The popups stay alive until the factory goes, so
// that a test can look at them after the run.
class CScopedPopupFactory {
 public:
  explicit CScopedPopupFactory(int cancelAfter = 0);
  ~CScopedPopupFactory();
  QStringList titles;
  std::vector<CRecordingPopup*> popups;

 private:
  struct Keeper;
  std::shared_ptr<Keeper> m_keeper;
};

// Records the messages of the error report for the test's lifetime.
class CScopedErrorReports {
 public:
  CScopedErrorReports();
  ~CScopedErrorReports();
  QStringList messages;
};

// The stored bytes of an entry in a file archive, and an entry of class T
// read back from bytes (null when the archive refused them).
QByteArray StoreIndexingEntry(CTreeEntry& entry);
template <class T>
std::unique_ptr<T> LoadIndexingEntry(const QByteArray& bytes) {
  auto entry = std::make_unique<T>();
  try {
    CArchive ar = CArchive::ForLoading(bytes, QStringLiteral("test.qrf"));
    entry->Serialize(ar);
  } catch (const CException&) {
    return nullptr;
  }
  return entry;
}
