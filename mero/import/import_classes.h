// Makes the import's entry classes (the import definition, its import
// fields, the supplement base with its rules and the extra column) known
// by class name and by type word, and their form pages by class name.
#pragma once

void RegisterImportClasses();
