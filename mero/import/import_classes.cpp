#include "mero/import/import_classes.h"

#include "mero/import/import_supplement.h"
#include "mero/import/number_range_rule.h"
#include "mero/import/sign_rule.h"

void RegisterImportClasses() {
  RegisterRuntimeClasses({RUNTIME_CLASS(CImportfelderganzung), RUNTIME_CLASS(CNummernkreis),
                          RUNTIME_CLASS(CVorzeichen)});
  CImportfelderganzung::Info();
  CNummernkreis::Info();
  CVorzeichen::Info();
}
