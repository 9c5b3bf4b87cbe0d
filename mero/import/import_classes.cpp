/*
 * Registers the import's runtime classes and then touches each entry class's Info. The runtime
 * classes let an object be created from a stored class name, and Info builds the description that
 * carries the type word. A new entry class needs both steps here, and its form page needs the
 * first.
 */
#include "mero/import/import_classes.h"

#include "mero/import/extra_column.h"
#include "mero/import/import_definition_forms.h"
#include "mero/import/import_rule_forms.h"
#include "mero/import/import_supplement.h"
#include "mero/import/number_range_rule.h"
#include "mero/import/search_text_rule.h"
#include "mero/import/sign_rule.h"
// The import definition and its import fields.
#include "mero/import/import_definition.h"
#include "mero/import/import_field.h"

void RegisterImportClasses() {
  RegisterRuntimeClasses({RUNTIME_CLASS(CImportfelderganzung), RUNTIME_CLASS(CNummernkreis),
                          RUNTIME_CLASS(CSuchtext), RUNTIME_CLASS(CVorzeichen),
                          RUNTIME_CLASS(CZusatzspalte)});
  // The form pages, found by the entries' type words.
  RegisterRuntimeClasses({RUNTIME_CLASS(CNummernkreis_Dialog), RUNTIME_CLASS(CSuchtext_Dialog),
                          RUNTIME_CLASS(CVorzeichen_Dialog), RUNTIME_CLASS(CZusatzspalte_Dialog),
                          RUNTIME_CLASS(CImport_aus_Textdatei_Dialog),
                          RUNTIME_CLASS(CImport_Feld_Dialog)});
  // Info builds its description on the first call, so calling it here has the type words ready
  // before anything looks them up.
  CImportfelderganzung::Info();
  CNummernkreis::Info();
  CSuchtext::Info();
  CVorzeichen::Info();
  CZusatzspalte::Info();
  // The import definition and its import fields.
  RegisterRuntimeClasses({RUNTIME_CLASS(CImport_aus_Textdatei), RUNTIME_CLASS(CImport_Feld)});
  // The same two steps for the definition and its field: first the runtime class, then the
  // description.
  CImport_aus_Textdatei::Info();
  CImport_Feld::Info();
}
