// Makes the reports' classes (the report preview entry and its form page,
// the report and its entries, the chart window and the stored classes of
// the charts) known by class name and by type word, and the chart's window
// class "ADVANCED_WND" to the dialog templates.
#pragma once

void RegisterReportClasses();
