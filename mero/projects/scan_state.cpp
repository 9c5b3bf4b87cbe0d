/*
 * Keeps a pointer to a tree entry registered in that entry's back-reference list, so that the
 * entry's own Unlink call can null it.
 */
#include "mero/projects/scan_state.h"

#include "mero/framework/tree_entry.h"

CWatchedEntryPointer::~CWatchedEntryPointer() {
  *this = nullptr;
}

CWatchedEntryPointer& CWatchedEntryPointer::operator=(CTreeEntry* entry) {
  if (entry == m_pEntry) return *this;
  // The old list is reached through m_pEntry, so it must be left before the pointer changes.
  if (m_pEntry) m_pEntry->GetBackRefList().Unregister(this);
  m_pEntry = entry;
  if (m_pEntry) m_pEntry->GetBackRefList().Register(m_pEntry, this, 0);
  return *this;
}

void CWatchedEntryPointer::Unlink(const void* first, LPARAM /*second*/) {
  if (first == m_pEntry) m_pEntry = nullptr;
}

BOOL g_bMultiPageScan = FALSE;
CWatchedEntryPointer g_pMultiPageFirstDocument;
int g_nMultiPageCount = 0;
BOOL g_bBackSideScan = FALSE;

void ClearMultiPageScanState() {
  g_bMultiPageScan = FALSE;
  g_pMultiPageFirstDocument = nullptr;
  g_nMultiPageCount = 0;
}
