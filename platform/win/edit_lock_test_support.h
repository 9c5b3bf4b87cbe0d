// A child process that holds a lock of a document for a test: it takes
// the lock, says so through a pipe and then waits for its parent's word (a
// byte) or its end (the pipe closed): 'r' releases the lock, 'x' ends the
// child through exit() without releasing it. The lock object lives only in
// the child.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

namespace test_support {

// Lock: a lock class with Release(); take(lock) runs in the child, takes
// the lock and answers whether it did.
template <class Lock>
class CLockHoldingChild {
 public:
  template <class Take>
  explicit CLockHoldingChild(Take take) {
    int up[2];
    int down[2];
    if (pipe(up) != 0 || pipe(down) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(up[0]);
      close(down[1]);
      Lock lock;
      const char taken = take(lock) ? 't' : 'f';
      if (write(up[1], &taken, 1) != 1) _exit(2);
      char word = 0;
      while (read(down[0], &word, 1) == 1) {
        if (word == 'x') std::exit(0);
        if (word == 'r') lock.Release();
        const char done = 'd';
        if (write(up[1], &done, 1) != 1) _exit(2);
      }
      _exit(0);
    }
    close(up[1]);
    close(down[0]);
    from_ = up[0];
    to_ = down[1];
  }
  ~CLockHoldingChild() {
    if (to_ >= 0) close(to_);
    if (from_ >= 0) close(from_);
    Kill();
  }
  CLockHoldingChild(const CLockHoldingChild&) = delete;
  CLockHoldingChild& operator=(const CLockHoldingChild&) = delete;

  pid_t Pid() const { return pid_; }
  // The child's next word ('t' taken, 'f' not, 'd' done), 0 at its end.
  char Next() {
    char word = 0;
    return read(from_, &word, 1) == 1 ? word : 0;
  }
  bool Tell(char word) { return write(to_, &word, 1) == 1; }
  void Kill() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    Reap();
  }
  // Waits for the child's end; its wait status (-1 when there is none).
  int Reap() {
    int status = -1;
    if (pid_ > 0 && waitpid(pid_, &status, 0) == pid_) pid_ = -1;
    return status;
  }

 private:
  pid_t pid_ = -1;
  int from_ = -1;
  int to_ = -1;
};

}  // namespace test_support
