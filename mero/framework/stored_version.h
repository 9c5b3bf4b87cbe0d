// The stored-version convention of every serialisable class: the flag
// "NOUPDATE", the memory-copy archives and the refusal of unknown
// versions. They live with the common services, whose records keep the
// convention too.
#pragma once

#include "mero/services/stored_version.h"
