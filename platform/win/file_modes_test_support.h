// Tests of what a user may not do to a file (a folder without write
// permission, a file without read permission) also run as root, where CI
// runs them: while a TFileModesBind lives, the calling thread obeys the
// modes of files and folders as a user does. Root loses the capabilities
// that pass over them (CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER)
// from the thread's effective set and gets them back at the end; for a
// user, nothing changes. Linux keeps capabilities per thread, so the code
// under test has to run in the thread that made the object.
#pragma once

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <initializer_list>

namespace test_support {

class TFileModesBind {
 public:
  TFileModesBind() {
    if (geteuid() != 0) {
      binds_ = true;
      return;
    }
    header_.version = _LINUX_CAPABILITY_VERSION_3;
    header_.pid = 0;
    if (syscall(SYS_capget, &header_, saved_) != 0) return;
    __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
    for (const int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
      lowered[capability / 32].effective &= ~(1u << (capability % 32));
    lowered_ = syscall(SYS_capset, &header_, lowered) == 0;
    binds_ = lowered_;
  }
  ~TFileModesBind() {
    if (lowered_) syscall(SYS_capset, &header_, saved_);
  }
  TFileModesBind(const TFileModesBind&) = delete;
  TFileModesBind& operator=(const TFileModesBind&) = delete;

  // Whether the modes of files now bind the thread (false only when root
  // could not give up its capabilities).
  bool Binds() const { return binds_; }

 private:
  __user_cap_header_struct header_{};
  __user_cap_data_struct saved_[2]{};
  bool lowered_ = false;
  bool binds_ = false;
};

}  // namespace test_support
