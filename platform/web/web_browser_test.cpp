#include "platform/web/web_browser.h"

#include "platform/web/hostile_pages_test_support.h"
#include "platform/web/web_browser_test_support.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <QWebEngineFindTextResult>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace {

void Write(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

// A file of a kind the engine has no view for is told to the owner with
// the reason and not stored anywhere; the page shown before goes.
TEST(WebBrowser, AFileWithoutAViewIsRefusedAndNotDownloaded) {
  test_support::BrowserTestApp();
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
  test_support::BrowserTestApp();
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
  test_support::BrowserTestApp();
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

// Pages that try to read a private file and send it out, to go elsewhere,
// to open windows or to have a download handed over: the browser shows
// each as a still page (no script runs) and nothing of it gets out.
TEST(WebBrowser, HostilePagesAreHeld) {
  test_support::BrowserTestApp();
  QTemporaryDir dir;
  const test_support::THostileWorld world(dir.path());
  ASSERT_TRUE(world.network.Listening());
  CWebBrowser2 browser;
  browser.resize(400, 300);
  browser.show();
  QStringList refused;
  browser.SetRefused([&](const QString& file, const QString&) { refused << file; });
  int number = 0;
  for (const test_support::THostilePage& hostile : test_support::HostilePages()) {
    const QString document = dir.filePath(QStringLiteral("akte-%1.html").arg(++number));
    const QStringList deeds = test_support::RunHostilePage(
        browser, world, hostile, document, [&] { ASSERT_TRUE(browser.Navigate(document)); },
        [&] { return !refused.isEmpty(); });
    EXPECT_TRUE(deeds.isEmpty()) << hostile.name << ": "
                                 << deeds.join(QStringLiteral("; ")).toStdString();
  }
  EXPECT_TRUE(world.network.Requests().isEmpty());
}

// What keeps the view's documents apart from everything else: a profile
// of its own that keeps nothing on disk, and scripts, local files and the
// network out of its pages' reach; the PDF viewer stays.
TEST(WebBrowser, TheViewsProfileKeepsNothingAndItsPagesRunNothing) {
  test_support::BrowserTestApp();
  QTemporaryDir dir;
  const QString page = dir.filePath(QStringLiteral("seite.html"));
  Write(page, "<title>Seite</title>");
  CWebBrowser2 browser;
  ASSERT_TRUE(browser.Navigate(page));
  QWebEngineProfile* profile = browser.GetView()->page()->profile();
  EXPECT_TRUE(profile->isOffTheRecord());
  EXPECT_NE(profile, QWebEngineProfile::defaultProfile());
  EXPECT_EQ(profile->persistentCookiesPolicy(), QWebEngineProfile::NoPersistentCookies);
  EXPECT_EQ(profile->httpCacheType(), QWebEngineProfile::NoCache);
  QWebEngineSettings* settings = browser.GetView()->page()->settings();
  for (const auto attribute :
       {QWebEngineSettings::JavascriptEnabled, QWebEngineSettings::JavascriptCanOpenWindows,
        QWebEngineSettings::LocalContentCanAccessFileUrls,
        QWebEngineSettings::LocalContentCanAccessRemoteUrls,
        QWebEngineSettings::LocalStorageEnabled, QWebEngineSettings::NavigateOnDropEnabled})
    EXPECT_FALSE(settings->testAttribute(attribute)) << attribute;
  EXPECT_TRUE(settings->testAttribute(QWebEngineSettings::PdfViewerEnabled));
  EXPECT_EQ(settings->unknownUrlSchemePolicy(), QWebEngineSettings::DisallowUnknownUrlSchemes);
}

// Ordinary documents show as before: an HTML page with umlauts, a text
// file, a picture and a PDF of text on several pages in the PDF viewer.
TEST(WebBrowser, OrdinaryDocumentsStillShow) {
  test_support::BrowserTestApp();
  QTemporaryDir dir;
  CWebBrowser2 browser;
  browser.resize(480, 360);
  browser.show();
  bool finished = false;
  bool ok = false;
  browser.SetLoadFinished([&](bool loaded) {
    finished = true;
    ok = loaded;
  });
  const auto show = [&](const QString& file) {
    finished = false;
    EXPECT_TRUE(browser.Navigate(file));
    return test_support::ProcessEventsUntil([&] { return finished; }) && ok;
  };

  const QString html = dir.filePath(QStringLiteral("Prüfbericht für Öfen.htm"));
  Write(html,
        "<html><head><meta charset='utf-8'><title>Prüfbericht für Öfen</title></head>"
        "<body><p>Äußerst gründlich geprüft: 3 Öfen.</p><a href='#ende'>Zum Ende</a>"
        "<p id='ende'>Ende</p></body></html>");
  ASSERT_TRUE(show(html));
  EXPECT_EQ(browser.GetView()->title(), QStringLiteral("Prüfbericht für Öfen"));
  EXPECT_TRUE(test_support::ShownText(browser).contains(
      QStringLiteral("Äußerst gründlich geprüft: 3 Öfen.")));

  const QString text = dir.filePath(QStringLiteral("Grüße.txt"));
  Write(text, "Grüße aus Düsseldorf\nMaß und Übermaß\n");
  ASSERT_TRUE(show(text));
  EXPECT_TRUE(test_support::ShownText(browser).contains(
      QStringLiteral("Grüße aus Düsseldorf\nMaß und Übermaß")));

  const QString picture = dir.filePath(QStringLiteral("Bild.png"));
  QImage blue(200, 150, QImage::Format_RGB32);
  blue.fill(QColor(0, 0, 255));
  ASSERT_TRUE(blue.save(picture));
  ASSERT_TRUE(show(picture));
  EXPECT_TRUE(test_support::ProcessEventsUntil([&] {
    const QImage shown = browser.grab().toImage().convertToFormat(QImage::Format_RGB32);
    return shown.pixel(shown.width() / 2, shown.height() / 2) == qRgb(0, 0, 255);
  }));

  const QString pdf = dir.filePath(QStringLiteral("Vertrag.pdf"));
  ASSERT_TRUE(test_support::WriteTextPdfPages(pdf, "Vertrag 2026",
                                              {"Seite Eins", "Seite Zwei", "Seite Drei"}));
  ASSERT_TRUE(show(pdf));
  EXPECT_TRUE(test_support::ProcessEventsUntil([&] {
    return browser.GetView()->title() == QStringLiteral("Vertrag 2026");
  })) << browser.GetView()->title().toStdString();
  EXPECT_TRUE(test_support::ProcessEventsUntil(
      [&] { return test_support::ShowsDarkMarksOnWhite(browser.grab().toImage()); }));
  // The viewer holds the last page's text too; it answers a search once
  // it has read its document.
  bool found = false;
  bool searching = false;
  EXPECT_TRUE(test_support::ProcessEventsUntil([&] {
    if (!searching) {
      searching = true;
      browser.GetView()->page()->findText(QStringLiteral("Seite Drei"), {},
                                          [&](const QWebEngineFindTextResult& result) {
                                            found = result.numberOfMatches() == 1;
                                            searching = false;
                                          });
    }
    return found;
  }));
  EXPECT_EQ(browser.GetLocationName(), pdf);
}

}  // namespace
