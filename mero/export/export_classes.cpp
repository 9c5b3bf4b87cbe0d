/*
 * Registers the runtime classes of the export's entries and dialogs, then calls Info() on the
 * three entry classes, which builds the column's and the condition's static tables here.
 */
#include "mero/export/export_classes.h"

#include "mero/export/export_column.h"
#include "mero/export/export_condition.h"
#include "mero/export/export_definition.h"
#include "mero/export/export_dialogs.h"

void RegisterExportClasses() {
  RegisterRuntimeClasses({RUNTIME_CLASS(CExport), RUNTIME_CLASS(CExport_Feld),
                          RUNTIME_CLASS(CBedingung), RUNTIME_CLASS(CExport_Dialog),
                          RUNTIME_CLASS(CExport_Feld_Dialog), RUNTIME_CLASS(CBedingung_Dialog)});
  CExport::Info();
  CExport_Feld::Info();
  CBedingung::Info();
}
