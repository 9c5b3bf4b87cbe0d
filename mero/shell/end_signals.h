// The end of the program by SIGTERM or SIGHUP (a "kill", the end of the
// desktop session): the signal handler only notes the signal, and the
// program learns of it in its event loop, between two steps of whatever it
// is doing, so that no file is left half-written. It then ends as when its
// window is closed, without the question to save: the open projects are
// closed and their locks released.
#pragma once

#include <functional>

namespace end_signals {

// Installs the handlers of SIGTERM and SIGHUP. onSignal runs once, in the
// event loop of the calling thread, with the signal's number; a second of
// these signals after that ends the process at once (the default action).
// False when the handlers cannot be installed.
bool Install(std::function<void(int)> onSignal);
// Puts the default actions back and forgets the callback.
void Uninstall();

}  // namespace end_signals
