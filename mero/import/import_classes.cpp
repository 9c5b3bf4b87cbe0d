#include "mero/import/import_classes.h"

#include "mero/import/extra_column.h"
#include "mero/import/import_rule_forms.h"
#include "mero/import/import_supplement.h"
#include "mero/import/number_range_rule.h"
#include "mero/import/search_text_rule.h"
#include "mero/import/sign_rule.h"

void RegisterImportClasses() {
  RegisterRuntimeClasses({RUNTIME_CLASS(CImportfelderganzung), RUNTIME_CLASS(CNummernkreis),
                          RUNTIME_CLASS(CSuchtext), RUNTIME_CLASS(CVorzeichen),
                          RUNTIME_CLASS(CZusatzspalte)});
  // The form pages, found by the entries' type words.
  RegisterRuntimeClasses({RUNTIME_CLASS(CNummernkreis_Dialog), RUNTIME_CLASS(CSuchtext_Dialog),
                          RUNTIME_CLASS(CVorzeichen_Dialog), RUNTIME_CLASS(CZusatzspalte_Dialog)});
  CImportfelderganzung::Info();
  CNummernkreis::Info();
  CSuchtext::Info();
  CVorzeichen::Info();
  CZusatzspalte::Info();
}
