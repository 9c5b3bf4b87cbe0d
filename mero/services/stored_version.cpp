/*
 * Recognises copy archives by their file name and refuses unknown versions with an exception
 * naming the archive.
 */
#include "mero/services/stored_version.h"

#include "platform/mfc/exception.h"

BOOL NOUPDATE = FALSE;

bool IsMemoryCopyArchive(const CArchive& ar) {
  return ar.GetFileName() == QLatin1String(".");
}

void ThrowUnknownVersion(const CArchive& ar) {
  throw CArchiveException(CArchiveException::badSchema, ar.GetFileName());
}
