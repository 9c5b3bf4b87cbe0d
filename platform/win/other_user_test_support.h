// A second user for tests of shared folders: a child process that changes
// to another user (by number: the kernel needs no name) and plants what the
// test wants, as someone else would. Only root may change its user; the
// tests that need one skip without it. Plain C++ (no Qt, no GoogleTest).
#pragma once

#include <grp.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

namespace test_support {

// The user and group the planted entries belong to ("nobody" on Debian).
constexpr uid_t kOtherUser = 65534;

inline bool CanActAsOtherUser() {
  return geteuid() == 0;
}

// Runs fn as the other user in a child process; true when it ran and
// answered true.
inline bool RunAsOtherUser(const std::function<bool()>& fn) {
  if (!CanActAsOtherUser()) return false;
  const pid_t child = fork();
  if (child == 0) {
    if (setgroups(0, nullptr) != 0 || setgid(kOtherUser) != 0 || setuid(kOtherUser) != 0) _exit(2);
    _exit(fn() ? 0 : 1);
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A folder that everybody may write to, made inside parent: sticky (01777)
// as /tmp, or open (0777). The parent is opened for passing through (0711)
// so that the other user reaches it.
inline std::string MakeSharedFolder(const std::string& parent, const std::string& name,
                                    mode_t mode) {
  const std::string path = parent + "/" + name;
  if (chmod(parent.c_str(), 0711) != 0 || mkdir(path.c_str(), 0700) != 0 ||
      chmod(path.c_str(), mode) != 0)
    return {};
  return path;
}

}  // namespace test_support
