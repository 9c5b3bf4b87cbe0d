// The scan state of the capture commands: whether the following scans
// collect their pages into one document, that document and its page count,
// and whether they are back sides.
#pragma once

#include "platform/win/win_types.h"

class CTreeEntry;

// Set by "&Nächster Dokumentenscan"; read when a folder names a new page;
// showing a directory's or a folder's form page clears all three.
extern BOOL g_bMultiPageScan;
extern CTreeEntry* g_pMultiPageFirstDocument;
extern int g_nMultiPageCount;
void ClearMultiPageScanState();

// Set by "&Rückseiten bearbeiten": new scans are back sides, numbered from
// the folder's "Rückseite" downwards; showing a folder's form page clears it.
extern BOOL g_bBackSideScan;
