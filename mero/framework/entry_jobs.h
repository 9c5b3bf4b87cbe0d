// Jobs of the entry framework.
#pragma once

#include "mero/framework/back_reference.h"
#include "mero/framework/job.h"

class CTreeEntry;

// "jbUpdate" (300 ms): tells the views of the entry's document that the
// entry changed (hint 1) and marks the document modified. The job watches
// its entry through the entry's back-reference list, so an entry deleted
// before the job runs leaves it with nothing to do instead of a dangling
// pointer.
class CUpdateEntryJob : public CJob, private CEntryBackRefList {
 public:
  explicit CUpdateEntryJob(CTreeEntry* entry);
  ~CUpdateEntryJob() override;

  void Execute() override;
  QString GetName() const override { return QStringLiteral("jbUpdate"); }
  DWORD GetDelay() const override { return 300; }

  CTreeEntry* GetEntry() const { return m_pEntry; }
  void SetEntry(CTreeEntry* entry);

 private:
  void Unlink(const void* first, LPARAM second) override;
  CTreeEntry* m_pEntry = nullptr;
};
