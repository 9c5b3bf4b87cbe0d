// The scan state of the capture commands: whether the following scans
// collect their pages into one document, that document and its page count,
// and whether they are back sides.
#pragma once

#include "mero/framework/back_reference.h"
#include "platform/win/win_types.h"

class CTreeEntry;

// A pointer to an entry that becomes null when the entry is destroyed,
// whichever way it goes: the holder is registered in the entry's
// back-reference list.
class CWatchedEntryPointer : private CEntryBackRefList {
 public:
  CWatchedEntryPointer() = default;
  ~CWatchedEntryPointer() override;
  CWatchedEntryPointer& operator=(CTreeEntry* entry);
  operator CTreeEntry*() const { return m_pEntry; }
  CTreeEntry* operator->() const { return m_pEntry; }

 private:
  void Unlink(const void* first, LPARAM second) override;
  CTreeEntry* m_pEntry = nullptr;
};

// Set by "&Nächster Dokumentenscan"; read when a folder names a new page;
// showing a directory's or a folder's form page clears all three. The
// first document of the collection is forgotten when it is destroyed.
extern BOOL g_bMultiPageScan;
extern CWatchedEntryPointer g_pMultiPageFirstDocument;
extern int g_nMultiPageCount;
void ClearMultiPageScanState();

// Set by "&Rückseiten bearbeiten": new scans are back sides, numbered from
// the folder's "Rückseite" downwards; showing a folder's form page clears it.
extern BOOL g_bBackSideScan;
