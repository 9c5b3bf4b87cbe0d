// Makes the import's entry classes (the supplement base and its rules)
// known by class name and by type word.
#pragma once

void RegisterImportClasses();
