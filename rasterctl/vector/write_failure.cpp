/*
 * Finds the most telling reason for a failed save by looking at the file system after the failure.
 * The checks run from particular to general and the first match wins: what stands under the name,
 * a full disk, the folder's rights, then the writer's or the system's text.
 */
#include "rasterctl/vector/write_failure.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/win/safe_file.h"
#include "platform/win/win_error.h"
#include "rasterctl/core/raster_status.h"

std::string WriteFailureText(const std::string& file_name, int error_number,
                             const std::string& writer_reason) {
  const std::string quoted = "\"" + file_name + "\"";
  struct stat st {};
  // lstat does not follow a link, so the owner compared is that of the link itself.
  if (lstat(file_name.c_str(), &st) == 0) {
    const bool others = st.st_uid != geteuid();
    const char* owner = others ? " eines anderen Benutzers" : "";
    if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode))
      return "Unter dem Namen " + quoted + " steht " + FileKindText(st.st_mode) + owner +
             ", keine Datei.";
    if (others && (error_number == EPERM || error_number == EACCES || error_number == 0))
      return "Die Datei " + quoted +
             " gehört einem anderen Benutzer und kann nicht ersetzt werden.";
  }
  if (error_number == ENOSPC || error_number == EDQUOT || error_number == EFBIG)
    return RasterErrorText(kRasterDiskFull, file_name);
  const std::string folder = FolderOfPath(file_name);
  struct stat folder_st {};
  // AT_EACCESS tests with the effective user, the one that opening a file is checked against.
  if (stat(folder.c_str(), &folder_st) == 0 && S_ISDIR(folder_st.st_mode) &&
      faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
    return "In den Ordner \"" + folder + "\" darf nicht geschrieben werden.";
  if (error_number == EROFS || error_number == ENOENT || error_number == ENOTDIR)
    return ErrnoText(error_number) + ": " + quoted;
  if (!writer_reason.empty()) return writer_reason;
  return error_number != 0 ? ErrnoText(error_number) + ": " + quoted
                           : RasterErrorText(kRasterIoError);
}
