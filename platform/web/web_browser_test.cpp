#include "platform/web/web_browser.h"

#include "platform/web/web_browser_test_support.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <QWebEngineView>

namespace {

QApplication& App() {
  static int argc = 1;
  static char name[] = "platform_web_test";
  static char* argv[] = {name, nullptr};
  static QApplication* app = QCoreApplication::instance()
                                 ? qobject_cast<QApplication*>(QCoreApplication::instance())
                                 : new QApplication(argc, argv);
  return *app;
}

void Write(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

// A file of a kind the engine has no view for is told to the owner with
// the reason and not stored anywhere; the page shown before goes.
TEST(WebBrowser, AFileWithoutAViewIsRefusedAndNotDownloaded) {
  App();
  QTemporaryDir dir;
  const QString archive = dir.filePath(QStringLiteral("akten.zip"));
  Write(archive, QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0'));
  CWebBrowser2 browser;
  browser.resize(320, 240);
  browser.show();
  QStringList refused;
  browser.SetRefused(
      [&](const QString& file, const QString& reason) { refused << file + u'|' + reason; });
  ASSERT_TRUE(browser.Navigate(archive));
  EXPECT_EQ(browser.GetLocationName(), archive);
  ASSERT_TRUE(test_support::ProcessEventsUntil([&] { return !refused.isEmpty(); }));
  EXPECT_EQ(refused, QStringList{archive + QStringLiteral("|Die eingebettete Web-Anzeige hat für "
                                                          "Dateien dieser Art keine Ansicht.")});
  EXPECT_EQ(browser.GetLocationName(), QString());
  for (const QString& folder : {QDir::homePath(), QDir::homePath() + QStringLiteral("/Downloads")})
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/akten.zip"))) << folder.toStdString();
}

// Root's runs go without Chromium's sandbox, which refuses root; other
// users keep it. Navigating to nothing before any file starts no engine.
TEST(WebBrowser, TheSandboxIsLeftOnlyForRoot) {
  App();
  const bool preset = qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX");
  CWebBrowser2 browser;
  browser.NavigateToNothing(800);
  EXPECT_EQ(browser.GetView(), nullptr);
  QTemporaryDir dir;
  const QString page = dir.filePath(QStringLiteral("seite.html"));
  Write(page, "<title>Leer</title>");
  bool finished = false;
  browser.SetLoadFinished([&](bool) { finished = true; });
  ASSERT_TRUE(browser.Navigate(page));
  ASSERT_NE(browser.GetView(), nullptr);
  if (!preset) {
    EXPECT_EQ(qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"), geteuid() == 0);
  }
  ASSERT_TRUE(test_support::ProcessEventsUntil([&] { return finished; }));
  EXPECT_EQ(browser.GetView()->title(), QStringLiteral("Leer"));
  browser.NavigateToNothing(800);
  EXPECT_EQ(browser.GetLocationName(), QString());
  ASSERT_TRUE(test_support::ProcessEventsUntil(
      [&] { return browser.GetView()->url() == QUrl(QStringLiteral("about:blank")); }));
}

// Without the engine's helper program the browser says why and takes no
// file (the engine itself would end the process).
TEST(WebBrowser, AMissingHelperProgramIsNamed) {
  App();
  CWebBrowser2 browser;
  QTemporaryDir dir;
  const QString text = dir.filePath(QStringLiteral("notiz.txt"));
  Write(text, "Notiz");
  {
    const test_support::TBrowserWithoutEngine withoutEngine;
    EXPECT_EQ(CWebBrowser2::StartFailure(),
              QStringLiteral("Das Anzeigeprogramm QtWebEngineProcess der eingebetteten "
                             "Web-Anzeige fehlt (Paket libqt6webenginecore6-bin)."));
    EXPECT_FALSE(browser.Navigate(text));
    EXPECT_EQ(browser.GetLocationName(), QString());
    EXPECT_EQ(browser.GetView(), nullptr);
  }
  EXPECT_EQ(CWebBrowser2::StartFailure(), QString());
}

}  // namespace
