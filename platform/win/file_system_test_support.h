// A folder on another file system than a given one, for tests of what
// crosses file systems (a move that has to copy): made below the first of
// /dev/shm (a memory file system on Linux), /run/user/<uid>, $TMPDIR, /tmp,
// /var/tmp and the working folder that lies on another device than the
// given folder and is writable. Needs no mounting; where no such place
// exists, Path() is empty and Why() says so, and the test skips with it.
// Plain C++ (no Qt, no GoogleTest).
#pragma once

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace test_support {

class COtherFileSystemFolder {
 public:
  explicit COtherFileSystemFolder(const std::string& beside,
                                  const std::string& prefix = "mero-other-fs") {
    struct stat here;
    if (stat(beside.c_str(), &here) != 0) {
      why_ = "the folder " + beside + " cannot be looked at";
      return;
    }
    std::vector<std::string> places = {"/dev/shm", "/run/user/" + std::to_string(getuid())};
    if (const char* tmp = std::getenv("TMPDIR"); tmp && *tmp == '/') places.emplace_back(tmp);
    places.insert(places.end(), {"/tmp", "/var/tmp"});
    std::error_code ec;
    places.push_back(std::filesystem::current_path(ec).string());
    for (const std::string& place : places) {
      struct stat st;
      if (place.empty() || stat(place.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) ||
          st.st_dev == here.st_dev || access(place.c_str(), W_OK | X_OK) != 0)
        continue;
      std::string pattern = place + "/" + prefix + "-XXXXXX";
      if (mkdtemp(pattern.data()) == nullptr) continue;
      path_ = pattern;
      return;
    }
    why_ =
        "no second file system: /dev/shm, /run/user, $TMPDIR, /tmp, /var/tmp and the "
        "working folder all lie on the file system of " +
        beside + " or cannot be written";
  }
  ~COtherFileSystemFolder() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  COtherFileSystemFolder(const COtherFileSystemFolder&) = delete;
  COtherFileSystemFolder& operator=(const COtherFileSystemFolder&) = delete;

  bool IsValid() const { return !path_.empty(); }
  const std::string& Path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  // Why there is none (empty when there is).
  const std::string& Why() const { return why_; }

 private:
  std::string path_;
  std::string why_;
};

}  // namespace test_support
