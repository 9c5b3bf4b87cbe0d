#include "mero/import/import_classes.h"

#include "mero/import/extra_column.h"
#include "mero/import/import_supplement.h"
#include "mero/import/number_range_rule.h"
#include "mero/import/search_text_rule.h"
#include "mero/import/sign_rule.h"

void RegisterImportClasses() {
  RegisterRuntimeClasses({RUNTIME_CLASS(CImportfelderganzung), RUNTIME_CLASS(CNummernkreis),
                          RUNTIME_CLASS(CSuchtext), RUNTIME_CLASS(CVorzeichen),
                          RUNTIME_CLASS(CZusatzspalte)});
  CImportfelderganzung::Info();
  CNummernkreis::Info();
  CSuchtext::Info();
  CVorzeichen::Info();
  CZusatzspalte::Info();
}
