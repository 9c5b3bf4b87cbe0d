#include "mero/indexing/indexing_classes.h"

#include "platform/mfc/object.h"

void RegisterIndexingClasses() {}
