// The shell's tests that start the whole program: the application made
// and started in the test's private home, ended at the test's end.
#pragma once

#include "mero/framework/job.h"
#include "mero/shell/main_frame.h"
#include "mero/shell/mero_app.h"
#include "mero/shell/shell_test_support.h"
#include "platform/registry/profile.h"
#include "platform/win/edit_lock.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <memory>
#include <utility>

// The bytes of a file, empty when it cannot be read.
inline QByteArray FileBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The lock file beside a project.
inline QString LockFileOf(const QString& project) {
  return QString::fromStdString(CEditLock::LockPathOf(QFile::encodeName(project).toStdString()));
}

// The process id the lock file of a project names, 0 when there is none.
inline long long LockHolder(const QString& project) {
  CEditLockOwner owner;
  return CEditLock::ParseLine(FileBytes(LockFileOf(project)).toStdString(), owner) ? owner.pid : 0;
}

class ProgramTest : public ShellTest {
 protected:
  void TearDown() override {
    if (m_pApp) m_pApp->ExitInstance();
    m_pApp.reset();
    CJobQueue::Instance().Clear();
    SetRegistryKey(nullptr);
    SetProfileApplication(nullptr);
    ShellTest::TearDown();
  }

  // The build's raster view control and its registration program beside
  // the program, as an installation has them (a name already there stays).
  void InstallControl() {
    for (const auto& [variable, name] : {std::pair{"MERO_CONTROL_LIBRARY", "ZevActiveFormProj1.so"},
                                         std::pair{"MERO_REGSVR32", "regsvr32"}}) {
      const QString target = ProgramFolder() + QString::fromLatin1(name);
      if (!QFileInfo(target).exists() && !QFileInfo(target).isSymLink()) {
        ASSERT_TRUE(QFile::link(qEnvironmentVariable(variable), target)) << variable;
      }
    }
  }
  // Starts the program with the control installed and lets its post-create
  // step run.
  CMainFrame* Start(QStringList arguments = {}) {
    InstallControl();
    return StartAsInstalled(std::move(arguments));
  }
  // The same with the program folder as it stands.
  CMainFrame* StartAsInstalled(QStringList arguments = {}) {
    m_pApp = std::make_unique<CMeroApp>(std::move(arguments), ProgramFolder());
    EXPECT_TRUE(m_pApp->InitInstance());
    ProcessEvents();
    return m_pApp->GetMainFrame();
  }
  // The program's end as the close box gives it.
  void Stop() {
    if (CMainFrame* frame = m_pApp->GetMainFrame()) frame->close();
    m_pApp->ExitInstance();
    m_pApp.reset();
    CJobQueue::Instance().Clear();
  }

  std::unique_ptr<CMeroApp> m_pApp;
};
