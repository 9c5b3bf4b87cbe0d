// Makes the reports' classes (the report preview entry and its form page,
// the report and its entries) known by class name and by type word.
#pragma once

void RegisterReportClasses();
