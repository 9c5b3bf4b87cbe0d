/*
 * Holds the process's one table of form pointers, null until the start-up fills it.
 */
#include "rasterctl/editor/library_forms.h"

namespace {

TLibraryForms& Forms() {
  static TLibraryForms forms;
  return forms;
}

}  // namespace

const TLibraryForms& LibraryForms() {
  return Forms();
}

TLibraryForms& MutableLibraryForms() {
  return Forms();
}

bool ControlLibraryStarted() {
  return Forms().Form1 != nullptr;
}
