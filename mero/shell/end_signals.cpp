/*
 * Carries SIGTERM and SIGHUP from the signal handler into the Qt event loop through a pipe. The
 * handler writes the signal's number as one byte; a socket notifier on the read end then wakes the
 * loop and passes that byte to the callback. Pipe and callback exist once per process, so a new
 * Install first takes down the previous one.
 */
#include "mero/shell/end_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QSocketNotifier>

#include <cerrno>
#include <memory>

namespace end_signals {

namespace {

// Read end and write end, -1 while closed. Plain integers, so that the handler reaches them
// without allocating.
int g_pipe[2] = {-1, -1};

struct CState {
  std::function<void(int)> onSignal;
  std::unique_ptr<QSocketNotifier> notifier;
};

CState& State() {
  static auto* state = new CState;
  return *state;
}

void DefaultActions() {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGHUP, &action, nullptr);
}

// Only what a signal handler may do: the first signal goes into the pipe,
// and the default action comes back for the next one.
extern "C" void NoteEndSignal(int number) {
  // The write may change errno under the code that the signal interrupted.
  const int saved = errno;
  const unsigned char byte = static_cast<unsigned char>(number);
  if (g_pipe[1] >= 0) (void)!write(g_pipe[1], &byte, 1);
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGHUP, &action, nullptr);
  errno = saved;
}

}  // namespace

bool Install(std::function<void(int)> onSignal) {
  Uninstall();
  if (pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    g_pipe[0] = g_pipe[1] = -1;
    return false;
  }
  CState& state = State();
  state.onSignal = std::move(onSignal);
  state.notifier = std::make_unique<QSocketNotifier>(g_pipe[0], QSocketNotifier::Read);
  QObject::connect(state.notifier.get(), &QSocketNotifier::activated, [] {
    unsigned char byte = 0;
    if (read(g_pipe[0], &byte, 1) != 1) return;
    CState& current = State();
    // Once: what follows is the program's end.
    if (current.notifier) current.notifier->setEnabled(false);
    // The copy keeps the running function alive even if onSignal is cleared meanwhile.
    if (auto callback = current.onSignal) callback(byte);
  });
  struct sigaction action {};
  action.sa_handler = NoteEndSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  if (sigaction(SIGTERM, &action, nullptr) != 0 || sigaction(SIGHUP, &action, nullptr) != 0) {
    Uninstall();
    return false;
  }
  return true;
}

void Uninstall() {
  // First of all, so that no handler writes to a descriptor already closed.
  DefaultActions();
  CState& state = State();
  state.notifier.reset();
  state.onSignal = nullptr;
  for (int& fd : g_pipe) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
}

}  // namespace end_signals
