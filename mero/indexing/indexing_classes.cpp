/*
 * Registers the classes of each group first and calls their Info() afterwards, one group after the
 * other: follow-ups, bundles with their entries, then indexing rules with their terms. The results
 * of Info() are dropped; the calls are made for their effect.
 */
#include "mero/indexing/indexing_classes.h"

#include "mero/indexing/bundle.h"
#include "mero/indexing/bundle_entry.h"
#include "mero/indexing/bundle_entry_form.h"
#include "mero/indexing/bundle_form.h"
#include "mero/indexing/follow_up.h"
#include "mero/indexing/follow_up_form.h"
#include "mero/indexing/index_term.h"
#include "mero/indexing/index_term_form.h"
#include "mero/indexing/indexing_rule.h"
#include "mero/indexing/indexing_rule_form.h"
#include "platform/mfc/object.h"

void RegisterIndexingClasses() {
  // Follow-ups.
  RegisterRuntimeClasses({RUNTIME_CLASS(CWiedervorlage), RUNTIME_CLASS(CWiedervorlage_Dialog)});
  CWiedervorlage::Info();
  // Bundles and their references, with their form pages.
  RegisterRuntimeClasses({RUNTIME_CLASS(CMappe), RUNTIME_CLASS(CMappeneintrag),
                          RUNTIME_CLASS(CMappe_Dialog), RUNTIME_CLASS(CMappeneintrag_Dialog)});
  CMappe::Info();
  CMappeneintrag::Info();
  // Indexing rules and index terms.
  RegisterRuntimeClasses({RUNTIME_CLASS(CAutomatische_Indizierung),
                          RUNTIME_CLASS(CIndizierung___Begriff),
                          RUNTIME_CLASS(CAutomatische_Indizierung_Dialog),
                          RUNTIME_CLASS(CIndizierung___Begriff_Dialog)});
  // The rule's Info() calls the term's Info() before it builds its own description, so the term's
  // is ready whichever of these two runs first.
  CIndizierung___Begriff::Info();
  CAutomatische_Indizierung::Info();
}
