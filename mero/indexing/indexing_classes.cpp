#include "mero/indexing/indexing_classes.h"

#include "mero/indexing/follow_up.h"
#include "mero/indexing/follow_up_form.h"
#include "platform/mfc/object.h"

void RegisterIndexingClasses() {
  // Follow-ups.
  RegisterRuntimeClasses({RUNTIME_CLASS(CWiedervorlage), RUNTIME_CLASS(CWiedervorlage_Dialog)});
  CWiedervorlage::Info();
}
