#include "mero/indexing/indexing_classes.h"

#include "platform/mfc/object.h"

// Indexing rules and index terms.
#include "mero/indexing/index_term.h"
#include "mero/indexing/index_term_form.h"
#include "mero/indexing/indexing_rule.h"
#include "mero/indexing/indexing_rule_form.h"

void RegisterIndexingClasses() {
  // Indexing rules and index terms.
  RegisterRuntimeClasses({RUNTIME_CLASS(CAutomatische_Indizierung),
                          RUNTIME_CLASS(CIndizierung___Begriff),
                          RUNTIME_CLASS(CAutomatische_Indizierung_Dialog),
                          RUNTIME_CLASS(CIndizierung___Begriff_Dialog)});
  CIndizierung___Begriff::Info();
  CAutomatische_Indizierung::Info();
}
