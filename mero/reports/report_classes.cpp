#include "mero/reports/report_classes.h"

#include "mero/reports/report_document.h"
#include "mero/reports/report_preview.h"
#include "mero/reports/report_table.h"
#include "mero/reports/text_entries.h"

void RegisterReportClasses() {
  RegisterRuntimeClasses({RUNTIME_CLASS(CBericht_Vorschau), RUNTIME_CLASS(CBericht_Vorschau_Dialog),
                          RUNTIME_CLASS(CBericht), RUNTIME_CLASS(CReportScriptSource),
                          RUNTIME_CLASS(CBerichteintrag), RUNTIME_CLASS(CBericht_Textdef),
                          RUNTIME_CLASS(CBericht_Ueberschrift),
                          RUNTIME_CLASS(CBericht_Ueberschrift2), RUNTIME_CLASS(CBericht_Text),
                          RUNTIME_CLASS(CBericht_Fetttext), RUNTIME_CLASS(CBericht_Kleiner_Text),
                          RUNTIME_CLASS(CBericht_Tabelle)});
  CBericht_Vorschau::Info();
}
