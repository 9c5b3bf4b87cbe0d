// The lock of a project file while a program has the project open: the
// lock file beside the ".qrf" (platform/win/edit_lock.h), and the German
// texts that tell the user who has a project and since when.
#pragma once

#include "platform/win/edit_lock.h"

#include <QString>

class CProjectLock {
 public:
  enum class Outcome { kTaken, kHeld, kFailed };

  // Takes the lock of the project file (which need not exist yet). A lock
  // left by a program that is gone is taken over without a word. A lock
  // held before is released first.
  Outcome Take(const QString& projectPath);
  void Release();
  bool IsHeld() const { return m_lock.IsHeld(); }
  // Whether the lock file still stands as this lock made it.
  bool IsIntact() const { return m_lock.IsIntact(); }
  // The project file of the last Take.
  const QString& GetProjectPath() const { return m_strPath; }

  // Why the last Take did not lock: „Das Projekt … wird gerade von
  // <Benutzer> auf <Rechner> bearbeitet (seit …).“, or why the lock could
  // not be taken.
  QString GetRefusal() const;

 private:
  CEditLock m_lock;
  QString m_strPath;
  Outcome m_last = Outcome::kTaken;
};
