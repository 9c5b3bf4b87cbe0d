// Makes the entry classes of follow-ups, bundles and indexing rules known
// by class name and by type word.
#pragma once

void RegisterIndexingClasses();
