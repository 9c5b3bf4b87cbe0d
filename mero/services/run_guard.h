// CRunGuard: one run of a command at a time. A run that waits (for a
// program it started, while the windows stay alive) must not be started a
// second time meanwhile: the guard marks the command's flag while it
// lives, and a guard made while the flag is set does not own the run.
#pragma once

class CRunGuard {
 public:
  explicit CRunGuard(bool& running) : m_running(running), m_bOwner(!running) {
    if (m_bOwner) m_running = true;
  }
  ~CRunGuard() {
    if (m_bOwner) m_running = false;
  }
  CRunGuard(const CRunGuard&) = delete;
  CRunGuard& operator=(const CRunGuard&) = delete;

  // False when another run of the command was going on already.
  bool Owns() const { return m_bOwner; }

 private:
  bool& m_running;
  bool m_bOwner;
};
