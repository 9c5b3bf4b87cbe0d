// Makes the export's entry classes (definition, column, condition) and
// their form pages known by class name and by type word.
#pragma once

void RegisterExportClasses();
