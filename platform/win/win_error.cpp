/*
 * Keeps one error code per thread and translates errno values, either into a Windows code for
 * callers or into German text for users. The translation does not store anything: a caller passes
 * the code on to SetLastError itself. The two switches cover different sets of errno values, so a
 * new case in one may need its own decision in the other.
 */
#include "platform/win/win_error.h"

#include <cerrno>
#include <cstring>

namespace {

// Each thread starts with ERROR_SUCCESS, and a failure in one thread does not overwrite the code
// another is about to read.
thread_local DWORD t_last_error = ERROR_SUCCESS;

}  // namespace

DWORD GetLastError() {
  return t_last_error;
}

void SetLastError(DWORD code) {
  t_last_error = code;
}

DWORD ErrnoToWinError(int errno_value) {
  switch (errno_value) {
    case 0:
      return ERROR_SUCCESS;
    case ENOENT:
      return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
      return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
    // Several errno values share a code, so the way back is ambiguous; a caller that must tell
    // EISDIR from EACCES has to look at errno.
    case EISDIR:
      return ERROR_ACCESS_DENIED;
    case EBADF:
      return ERROR_INVALID_HANDLE;
    case ENOMEM:
      return ERROR_NOT_ENOUGH_MEMORY;
    case EMFILE:
    case ENFILE:
      return ERROR_TOO_MANY_OPEN_FILES;
    case EEXIST:
      return ERROR_ALREADY_EXISTS;
    case EINVAL:
      return ERROR_INVALID_PARAMETER;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return ERROR_DISK_FULL;
    case ENAMETOOLONG:
      return ERROR_FILENAME_EXCED_RANGE;
    case ENOEXEC:
      return ERROR_BAD_EXE_FORMAT;
    case ENOTEMPTY:
      return ERROR_DIR_NOT_EMPTY;
    case EBUSY:
    case ETXTBSY:
      return ERROR_BUSY;
    case EIO:
      return ERROR_WRITE_FAULT;
    case EPIPE:
      return ERROR_BROKEN_PIPE;
    case ETIMEDOUT:
      return ERROR_TIMEOUT;
    case ECHILD:
      return ERROR_WAIT_NO_CHILDREN;
    case ENOTSUP:
      return ERROR_NOT_SUPPORTED;
    // EXDEV ends here too, so a caller that wants a more telling code for it has to check before
    // translating.
    default:
      return ERROR_INVALID_FUNCTION;
  }
}

std::string ErrnoText(int errno_value) {
  switch (errno_value) {
    case ENOENT:
      return "Datei oder Ordner nicht gefunden";
    case ENOTDIR:
      return "Ein Teil des Pfades ist kein Ordner";
    case EACCES:
    case EPERM:
      return "Zugriff verweigert";
    // The text keeps apart what the code merges: EROFS and EACCES are both ERROR_ACCESS_DENIED
    // above.
    case EROFS:
      return "Der Datenträger ist schreibgeschützt";
    case ENOSPC:
      return "Kein Platz mehr auf dem Datenträger";
    case EDQUOT:
      return "Das Speicherkontingent ist erschöpft";
    case EFBIG:
      return "Die Datei ist zu groß";
    case EISDIR:
      return "Der Pfad ist ein Ordner";
    case EEXIST:
      return "Die Datei ist schon vorhanden";
    case ENAMETOOLONG:
      return "Der Name ist zu lang";
    case EMFILE:
    case ENFILE:
      return "Zu viele geöffnete Dateien";
    case ENOMEM:
      return "Nicht genügend Speicher";
    case EIO:
      return "Ein-/Ausgabefehler";
    case ENOEXEC:
      return "Keine ausführbare Datei";
    case ENOTEMPTY:
      return "Der Ordner ist nicht leer";
    case EBUSY:
    case ETXTBSY:
      return "Die Datei wird gerade verwendet";
    case EXDEV:
      return "Verschieben zwischen Datenträgern nicht möglich";
    default:
      return std::strerror(errno_value);
  }
}
