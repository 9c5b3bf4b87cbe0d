// Makes the form layouts' entry classes (layout, text, line, picture,
// element group, condition, page settings and the frame element base) and
// their form pages known by class name and by type word.
#pragma once

void RegisterLayoutClasses();
