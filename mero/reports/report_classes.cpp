/*
 * Hands the runtime classes of the preview, the report, its entries and the chart types to
 * RegisterRuntimeClasses() in one list, then registers the window class of CadvWnd and calls
 * CBericht_Vorschau::Info().
 */
#include "mero/reports/report_classes.h"

#include "mero/reports/advanced_window.h"
#include "mero/reports/chart_report_entry.h"
#include "mero/reports/point_table.h"
#include "mero/reports/report_document.h"
#include "mero/reports/report_preview.h"
#include "mero/reports/report_table.h"
#include "mero/reports/statistics.h"
#include "mero/reports/text_entries.h"
#include "mero/reports/xy_chart.h"

void RegisterReportClasses() {
  // A class that is to be found by its name has to stand in this list, so a new entry class is
  // added here too.
  RegisterRuntimeClasses(
      {RUNTIME_CLASS(CBericht_Vorschau), RUNTIME_CLASS(CBericht_Vorschau_Dialog),
       RUNTIME_CLASS(CBericht), RUNTIME_CLASS(CReportScriptSource), RUNTIME_CLASS(CBerichteintrag),
       RUNTIME_CLASS(CBericht_Textdef), RUNTIME_CLASS(CBericht_Ueberschrift),
       RUNTIME_CLASS(CBericht_Ueberschrift2), RUNTIME_CLASS(CBericht_Text),
       RUNTIME_CLASS(CBericht_Fetttext), RUNTIME_CLASS(CBericht_Kleiner_Text),
       RUNTIME_CLASS(CBericht_Tabelle), RUNTIME_CLASS(CBericht_XTChart), RUNTIME_CLASS(CadvWnd),
       RUNTIME_CLASS(CXYDiagramm), RUNTIME_CLASS(CPunkttabelle), RUNTIME_CLASS(CPunkt),
       RUNTIME_CLASS(Ckomplex)});
  // Dialog templates may name the double-buffered window by its class.
  CadvWnd::RegisterWindowClass();
  CBericht_Vorschau::Info();
}
