// What the shell's tests share: a private home with its XDG folders and
// key store per test, a program folder of its own, a scripted prompt and a
// recorder of error reports, and the folder for window images.
#pragma once

#include "mero/services/error_window.h"
#include "platform/registry/registry.h"
#include "platform/ui/application.h"
#include "platform/ui/prompt.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(ui::EnsureGuiApplication(), nullptr);
    m_pHome =
        std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/mero-shell-XXXXXX"));
    ASSERT_TRUE(m_pHome->isValid());
    const QString home = m_pHome->path();
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
      m_saved.append(qEnvironmentVariable(name));
    }
    qputenv("HOME", home.toUtf8());
    qputenv("XDG_CONFIG_HOME", (home + QStringLiteral("/.config")).toUtf8());
    qputenv("XDG_DATA_HOME", (home + QStringLiteral("/.local/share")).toUtf8());
    qputenv("XDG_CACHE_HOME", (home + QStringLiteral("/.cache")).toUtf8());
    QDir(home).mkpath(QStringLiteral("program"));
    // The program folder holds the build's conversion library, as an
    // installation does; without it the main frame is not made.
    const QString zevv = qEnvironmentVariable("MERO_ZEVV_LIBRARY");
    if (!zevv.isEmpty()) QFile::link(zevv, home + QStringLiteral("/program/libzevv.so"));
    RegSetStoreFolder((home + QStringLiteral("/.config/mero/registry")).toUtf8().constData());
    ui::SetPrompt(&m_prompt);
    SetErrorWindowFunction([this](CFehlerFenster& record, QWidget*) {
      m_errors.append(record.GetMeldung());
      return TRUE;
    });
  }

  void TearDown() override {
    SetErrorWindowFunction(nullptr);
    ui::SetPrompt(nullptr);
    RegSetStoreFolder(nullptr);
    const char* names[] = {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"};
    for (int i = 0; i < 4; ++i) qputenv(names[i], m_saved[i].toUtf8());
    m_pHome.reset();
  }

  QString Home() const { return m_pHome->path(); }
  QString ProgramFolder() const { return Home() + QStringLiteral("/program/"); }
  QString DataFolder() const { return Home() + QStringLiteral("/Documents/MERODATA"); }

  static void ProcessEvents() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  }

  ui::CScriptedPrompt m_prompt;
  QStringList m_errors;

 private:
  std::unique_ptr<QTemporaryDir> m_pHome;
  QStringList m_saved;
};

// Writes a file for a test (executable when asked), failing the test when
// it cannot be made.
inline void WriteFile(const QString& path, const QByteArray& bytes, bool executable = false) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
  file.write(bytes);
  file.close();
  if (executable) file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
}
