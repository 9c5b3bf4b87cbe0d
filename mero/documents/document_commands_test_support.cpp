/*
 * Implements the serialization that CTest_Ablage declares, with schema number 1.
 */
#include "mero/documents/document_commands_test_support.h"

#include "platform/mfc/archive.h"

IMPLEMENT_SERIAL(CTest_Ablage, CPatternEntry, 1)
