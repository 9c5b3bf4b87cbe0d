/*
 * A job that, when run, sends one changed-entry hint to the document's views and then sets its
 * modified flag; it does nothing if the entry or its document is gone.
 */
#include "mero/framework/entry_jobs.h"

#include "mero/framework/hint.h"
#include "mero/framework/tree_document.h"
#include "mero/framework/tree_entry.h"

CUpdateEntryJob::CUpdateEntryJob(CTreeEntry* entry) {
  SetEntry(entry);
}

CUpdateEntryJob::~CUpdateEntryJob() {
  SetEntry(nullptr);
}

void CUpdateEntryJob::SetEntry(CTreeEntry* entry) {
  // Leaving the old entry first keeps at most one registration.
  if (m_pEntry) m_pEntry->GetBackRefList().Unregister(this);
  m_pEntry = entry;
  if (m_pEntry) m_pEntry->GetBackRefList().Register(m_pEntry, this, 0);
}

void CUpdateEntryJob::Unlink(const void* first, LPARAM /*second*/) {
  if (first == m_pEntry) m_pEntry = nullptr;
}

void CUpdateEntryJob::Execute() {
  if (!m_pEntry) return;
  CTreeDocument* document = m_pEntry->GetDocument();
  if (!document) return;
  CHintEntryChanged hint(m_pEntry);
  document->UpdateAllViews(nullptr, kHintEntryChanged, &hint);
  document->SetModifiedFlag(TRUE);
}
