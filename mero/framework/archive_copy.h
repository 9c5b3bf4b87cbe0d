// Copies and comparisons of serialisable objects through their stored
// form; they live with the common services, whose records use them too.
#pragma once

#include "mero/services/archive_copy.h"
