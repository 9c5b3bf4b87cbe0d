#include "platform/web/document_browser.h"

#include "platform/web/web_browser_test_support.h"
#include "platform/win/module.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QWebEngineView>

#include <thread>

namespace document_browser_test {

std::string ProgramFolder() {
  return GetProgramFolder();
}

// The module is opened from the first folder that holds its file and
// only from there; a folder without it, or a file of that name that is no
// library, is told in German and loads nothing. Another thread than the
// program's main thread opens nothing.
TEST(DocumentBrowser, TheModuleIsOpenedOnlyFromTheGivenFolders) {
  test_support::BrowserTestApp();
  QString fromWorker;
  std::thread([&] { fromWorker = CDocumentBrowser::StartFailure(); }).join();
  EXPECT_EQ(fromWorker,
            QStringLiteral("Die eingebettete Web-Anzeige läuft nur in der grafischen Oberfläche."));
  QTemporaryDir empty;
  QTemporaryDir fake;
  {
    QFile file(fake.filePath(QString::fromLatin1(kWebBrowserModuleFile)));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("keine Bibliothek");
  }
  const std::string emptyFolder = empty.path().toStdString();
  const std::string fakeFolder = fake.path().toStdString();

  TWebBrowserModuleLoad load = LoadWebBrowserModule({emptyFolder});
  EXPECT_EQ(load.module, nullptr);
  EXPECT_EQ(load.failure, QStringLiteral("Die eingebettete Web-Anzeige fehlt: die Datei "
                                         "libplatform_web_engine.so liegt nicht im "
                                         "Programmordner (%1).")
                              .arg(empty.path()));

  load = LoadWebBrowserModule({emptyFolder, fakeFolder, ProgramFolder()});
  EXPECT_EQ(load.module, nullptr);
  EXPECT_TRUE(
      load.failure.startsWith(QStringLiteral("Die eingebettete Web-Anzeige %1 lässt "
                                             "sich nicht laden: ")
                                  .arg(fake.filePath(QString::fromLatin1(kWebBrowserModuleFile)))))
      << load.failure.toStdString();

  load = LoadWebBrowserModule({emptyFolder, ProgramFolder()});
  ASSERT_NE(load.module, nullptr) << load.failure.toStdString();
  EXPECT_EQ(load.module->version, kWebBrowserModuleVersion);
  EXPECT_EQ(load.module->StartFailure(), QString());
  EXPECT_EQ(CDocumentBrowser::StartFailure(), QString());
}

// Until its first document the view's browser is a plain widget with its
// notes; the first document opens the engine's browser inside it, which
// takes the callbacks given before and shows the notes from then on.
TEST(DocumentBrowser, TheEngineComesWithTheFirstDocument) {
  test_support::BrowserTestApp();
  CDocumentBrowser browser;
  browser.resize(320, 240);
  browser.show();
  bool finished = false;
  bool ok = false;
  browser.SetLoadFinished([&](bool loaded) {
    finished = true;
    ok = loaded;
  });
  browser.ShowNote(QStringLiteral("Noch nichts"));
  EXPECT_EQ(browser.GetNote(), QStringLiteral("Noch nichts"));
  EXPECT_TRUE(browser.Navigate(QString()));
  browser.NavigateToNothing(800);
  EXPECT_EQ(browser.GetNote(), QString());
  EXPECT_EQ(browser.GetLocationName(), QString());
  EXPECT_EQ(browser.GetEngineBrowser(), nullptr);
  EXPECT_EQ(browser.GetView(), nullptr);

  QTemporaryDir dir;
  const QString page = dir.filePath(QStringLiteral("Übersicht.html"));
  {
    QFile file(page);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<html><head><meta charset='utf-8'><title>Übersicht</title></head></html>");
  }
  ASSERT_TRUE(browser.Navigate(page));
  ASSERT_NE(browser.GetEngineBrowser(), nullptr);
  ASSERT_NE(browser.GetView(), nullptr);
  EXPECT_EQ(browser.GetEngineBrowser()->GetWidget()->parentWidget(), &browser);
  EXPECT_EQ(browser.GetLocationName(), page);
  ASSERT_TRUE(test_support::ProcessEventsUntil([&] { return finished; }));
  EXPECT_TRUE(ok);
  EXPECT_EQ(browser.GetView()->title(), QStringLiteral("Übersicht"));
  browser.ShowNote(QStringLiteral("Eine Notiz"));
  EXPECT_EQ(browser.GetEngineBrowser()->GetNote(), QStringLiteral("Eine Notiz"));
  browser.NavigateToNothing(800);
  EXPECT_EQ(browser.GetLocationName(), QString());
}

// Where the engine cannot run, the view's browser says why and shows
// nothing; it opens no engine's browser (and loads no module where the
// program did not prepare for it).
TEST(DocumentBrowser, AnEngineThatCannotRunLeavesTheViewEmpty) {
  test_support::BrowserTestApp();
  CDocumentBrowser browser;
  QTemporaryDir dir;
  const QString text = dir.filePath(QStringLiteral("notiz.txt"));
  {
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("Notiz");
  }
  // A program that did not ask for Qt's shared OpenGL contexts before its
  // application object loads no engine, which would end it.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts, false);
  EXPECT_EQ(CDocumentBrowser::StartFailure(),
            QStringLiteral("Die eingebettete Web-Anzeige kann in diesem Programm nicht starten: "
                           "es hat vor seinem Anwendungsobjekt keine gemeinsamen "
                           "OpenGL-Kontexte angefordert (Qt::AA_ShareOpenGLContexts)."));
  EXPECT_FALSE(browser.Navigate(text));
  EXPECT_EQ(browser.GetEngineBrowser(), nullptr);
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts, true);

  const test_support::TBrowserWithoutEngine withoutEngine;
  EXPECT_EQ(CDocumentBrowser::StartFailure(),
            QStringLiteral("Das Anzeigeprogramm QtWebEngineProcess der eingebetteten "
                           "Web-Anzeige fehlt (Paket libqt6webenginecore6-bin)."));
  EXPECT_FALSE(browser.Navigate(text));
  EXPECT_EQ(browser.GetLocationName(), QString());
  EXPECT_EQ(browser.GetEngineBrowser(), nullptr);
  EXPECT_EQ(browser.GetView(), nullptr);
}

}  // namespace document_browser_test
