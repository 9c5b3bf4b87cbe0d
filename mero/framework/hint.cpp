// The hint objects are plain inline classes; this unit keeps the header
// compiled on its own.
#include "mero/framework/hint.h"
