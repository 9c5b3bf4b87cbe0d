#include "mero/projects/scan_state.h"

BOOL g_bMultiPageScan = FALSE;
CTreeEntry* g_pMultiPageFirstDocument = nullptr;
int g_nMultiPageCount = 0;
BOOL g_bBackSideScan = FALSE;

void ClearMultiPageScanState() {
  g_bMultiPageScan = FALSE;
  g_pMultiPageFirstDocument = nullptr;
  g_nMultiPageCount = 0;
}
