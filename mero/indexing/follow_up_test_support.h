// The tree of the follow-up tests: a folder entry that holds document files
// and counts the content-changed notices that reach it (as a real folder
// queues the rewrite of its folder file on them), a tree document that owns
// it and sends requests through it as the project document does, and the
// calendar rows recorded through the documents' services.
#pragma once

#include "mero/documents/document_services.h"
#include "mero/documents/document_services_test_support.h"
#include "mero/documents/dokumentendatei.h"
#include "mero/framework/entry_class.h"
#include "mero/framework/tree_document.h"
#include "mero/indexing/follow_up.h"
#include "platform/mfc/datetime.h"

#include <QString>

#include <memory>
#include <vector>

class CFollowUpTestFolder : public CPatternEntry {
  DECLARE_SERIAL(CFollowUpTestFolder)

 public:
  enum Field { kBezeichnung };
  enum List { kDokumente };
  CFollowUpTestFolder() : CPatternEntry(Info()) {}
  static const CEntryClassInfo& Info();

  int contentChanged = 0;  // CContentChangedRequest notices received

 protected:
  BOOL AnswerRequestUp(CTreeUpRequest* request, BOOL& bContinue) override;
};

class CFollowUpTestDocument : public CTreeDocument, public CTestServicesHolder {
 public:
  CFollowUpTestDocument();
  ~CFollowUpTestDocument() override;
  CTreeEntry* GetRootEntry() override { return m_pRoot.get(); }
  // As the project document: the request goes through the whole tree.
  void SendToRoot(CTreeRequest* request) override { m_pRoot->HandleRequest(request); }
  CFollowUpTestFolder* Root() { return m_pRoot.get(); }

  CDokumentendatei* AddDocument(const QString& designation);
  // A follow-up appended to the document's follow-ups (without hints).
  CWiedervorlage* AddFollowUp(CDokumentendatei* document, const QString& designation);

 private:
  std::unique_ptr<CFollowUpTestFolder> m_pRoot;
};

// The calendar rows that the entries of a document add, recorded.
class CCalendarRecorder : public IDocumentServices {
 public:
  struct Row {
    COleDateTime date;
    QString time;
    QString text;
    CTreeEntry* entry;
    int kind;
  };
  void AddCalendarEntry(const COleDateTime& date, const QString& time, const QString& text,
                        CTreeEntry* entry, int kind) override {
    rows.push_back({date, time, text, entry, kind});
  }

  std::vector<Row> rows;
};
