/*
 * Checks that the last error is kept per thread, and how errno values translate to Windows codes
 * and message texts.
 */
#include "platform/win/win_error.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <thread>

TEST(WinError, LastErrorBelongsToTheThread) {
  SetLastError(ERROR_FILE_NOT_FOUND);
  // Starts at a value other than ERROR_SUCCESS, so the check below proves that the thread stored
  // its reading.
  DWORD seen_by_other = 1234;
  std::thread([&] {
    seen_by_other = GetLastError();
    // Set before the join returns, so a last error shared between threads would replace
    // ERROR_FILE_NOT_FOUND and fail the final check.
    SetLastError(ERROR_ACCESS_DENIED);
  }).join();
  EXPECT_EQ(seen_by_other, ERROR_SUCCESS) << "a new thread starts without an error";
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST(WinError, ErrnoValuesMapToWindowsCodes) {
  struct Case {
    int errno_value;
    DWORD code;
  };
  const Case cases[] = {{0, ERROR_SUCCESS},
                        {ENOENT, ERROR_FILE_NOT_FOUND},
                        {ENOTDIR, ERROR_PATH_NOT_FOUND},
                        {EACCES, ERROR_ACCESS_DENIED},
                        {ENOMEM, ERROR_NOT_ENOUGH_MEMORY},
                        {ENOSPC, ERROR_DISK_FULL},
                        {EEXIST, ERROR_ALREADY_EXISTS},
                        {ENOEXEC, ERROR_BAD_EXE_FORMAT},
                        {EXDEV, ERROR_INVALID_FUNCTION}};
  for (const Case& c : cases) EXPECT_EQ(ErrnoToWinError(c.errno_value), c.code) << c.errno_value;
}

TEST(WinError, MessagesAreGerman) {
  EXPECT_EQ(ErrnoText(ENOENT), "Datei oder Ordner nicht gefunden");
  EXPECT_EQ(ErrnoText(ENOSPC), "Kein Platz mehr auf dem Datenträger");
  // The wording varies between systems, so only a non-empty text is required.
  EXPECT_FALSE(ErrnoText(EPROTO).empty()) << "rare values fall back to the system's text";
}
