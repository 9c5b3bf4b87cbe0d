#include "mero/import/import_definition.h"

BOOL CImport_aus_Textdatei::RunImport() {
  return FALSE;
}
