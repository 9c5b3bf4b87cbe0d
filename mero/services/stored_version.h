// The stored-version convention of every serialisable class of Mero: an
// object writes its version as an int first and then the fields of that
// version, and reads every older version it knows.
//
// - New objects write the class's newest version. With the start-up switch
//   "NOUPDATE" an object loaded from an archive keeps the version it was
//   read with, so saving writes it back in its old form.
// - A version the class does not know cannot be skipped (nothing says how
//   long its record is), so loading refuses it with the archive exception
//   instead of reading on from the wrong place; the caller reports it.
// - Memory archives named "." are the copies and comparisons of objects:
//   loading from them does not reset the object first, and entries leave
//   their child lists out of them.
#pragma once

#include "platform/mfc/archive.h"
#include "platform/win/win_types.h"

// The keep-stored-version flag, set by the application's initialisation
// when the command line carries "NOUPDATE"; read by every Serialize.
extern BOOL NOUPDATE;

// True for the "." memory archives of copies and comparisons.
bool IsMemoryCopyArchive(const CArchive& ar);

// The write version after an object was loaded with readVersion.
inline int VersionAfterLoad(int writeVersion, int readVersion) {
  return NOUPDATE ? readVersion : writeVersion;
}

// Throws CArchiveException(badSchema) for a stored version the class does
// not read (or cannot write).
[[noreturn]] void ThrowUnknownVersion(const CArchive& ar);

// The version word of a record that has the one version 1 (the name
// dialogs' and the e-mail dialog's records): written when storing; when
// loading read, the object reset first unless the archive is a copy's, an
// unknown version refused, and the write version taken from it. The fields
// follow in the caller.
template <class TReset>
void SerializeVersionOne(CArchive& ar, int& objectVersion, TReset&& reset) {
  if (ar.IsStoring()) {
    if (objectVersion != 1) ThrowUnknownVersion(ar);
    ar << LONG{1};
    return;
  }
  LONG version = 0;
  ar >> version;
  if (!IsMemoryCopyArchive(ar)) reset();
  if (version != 1) ThrowUnknownVersion(ar);
  objectVersion = VersionAfterLoad(objectVersion, version);
}
