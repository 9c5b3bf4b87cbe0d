#include "mero/panes/document_view_pane.h"

#include "mero/panes/pane_files_test_support.h"

#include "mero/panes/raster_view_control_test_support.h"
#include "mero/panes/raster_view_host.h"
#include "mero/services/error_window.h"
#include "mero/services/options.h"
#include "platform/ui/application.h"
#include "platform/ui/prompt.h"
#include "platform/ui/ui_test_support.h"
#include "platform/web/hostile_pages_test_support.h"
#include "platform/web/web_browser_test_support.h"
#include "platform/win/process.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QTemporaryDir>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <cerrno>
#include <memory>

namespace {

// The program side as the tests see it: the captions shown, the files
// handed to the desktop, the scripts run; every file has four pages.
class RecordingHost : public IDocumentViewPaneHost {
 public:
  QStringList captions;
  QStringList opened;
  QStringList scripts;
  int pages = 4;
  void SetCaptionText(const QString& text) override { captions << text; }
  int GetImageCount(const QString&) override { return pages; }
  void RunScriptFile(const QString& path) override { scripts << path; }
  // Set: the hand-over fails with this reason.
  QString failure;
  void OpenWithDesktop(const QString& path, std::function<void(const QString&)> failed) override {
    opened << path;
    if (!failure.isEmpty()) failed(failure);
  }
  void Wait(DWORD) override {}
};

class DocumentViewPaneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::EnsureGuiApplication();
    ui::SetPrompt(&m_prompt);
    ASSERT_TRUE(m_dir.isValid());
    g_Options.ResetDefaults();
    g_Options.SetErweiterungenSchnellansicht(
        QStringLiteral(".tif .jpg .gif .bmp .tiff .png .htm .pdf"));
    g_Options.SetScriptverzeichnis(Path(QStringLiteral("scripts")));
    SetRasterControlFactory([this](QWidget* parent) {
      m_pFake = new CRecordingControl(parent);
      return static_cast<IZevActiveFormX*>(m_pFake);
    });
    m_pPane = std::make_unique<CDokumentenansichtBar>();
    m_pPane->SetHost(&m_host);
    ASSERT_TRUE(m_pPane->Create(QString()));
    m_pPane->resize(400, 300);
  }
  void TearDown() override {
    m_pPane.reset();
    SetRasterControlFactory(nullptr);
    ui::SetPrompt(nullptr);
    g_Options.ResetDefaults();
  }
  QString Path(const QString& name) const { return m_dir.filePath(name); }
  // The text of the page the pane's browser shows.
  QString PageText() {
    QString text;
    bool read = false;
    m_pPane->GetBrowser()->GetView()->page()->toPlainText([&](const QString& plain) {
      text = plain;
      read = true;
    });
    EXPECT_TRUE(test_support::ProcessEventsUntil([&] { return read; }));
    return text;
  }
  // Opens the file in the pane and waits until the browser has loaded it.
  bool OpenAndLoad(const QString& file) {
    bool finished = false;
    bool ok = false;
    m_pPane->GetBrowser()->SetLoadFinished([&](bool loaded) {
      finished = true;
      ok = loaded;
    });
    m_pPane->OpenFile(file, 0);
    const bool ended = test_support::ProcessEventsUntil([&] { return finished; });
    m_pPane->GetBrowser()->SetLoadFinished(nullptr);
    return ended && ok;
  }

  QTemporaryDir m_dir;
  ui::CScriptedPrompt m_prompt;
  RecordingHost m_host;
  CRecordingControl* m_pFake = nullptr;
  std::unique_ptr<CDokumentenansichtBar> m_pPane;
};

TEST_F(DocumentViewPaneTest, ARasterPageShowsWithItsPositionInTheCaption) {
  const QString file = Path(QStringLiteral("Plan.TIF"));
  Touch(file);
  m_pPane->OpenFile(file, 2);
  EXPECT_EQ(m_pFake->calls, QStringList{QStringLiteral("LoadRaster(%1, 2, <access>)").arg(file)});
  EXPECT_EQ(m_host.captions, QStringList({QString(), QStringLiteral("Plan (3/4)")}));
  EXPECT_EQ(m_pPane->GetShownFile(), file);
  EXPECT_EQ(m_pPane->GetShownPage(), 2);
  EXPECT_EQ(m_pPane->GetPageCount(), 4);

  // The same page again is not read again and keeps its name in the
  // caption bar; another page reloads.
  m_pFake->calls.clear();
  m_host.captions.clear();
  m_pPane->OpenFile(file, 2);
  EXPECT_TRUE(m_pFake->calls.isEmpty());
  EXPECT_EQ(m_host.captions.last(), QStringLiteral("Plan (3/4)"));
  m_pPane->OpenFile(file, 3);
  EXPECT_EQ(m_pFake->calls, QStringList{QStringLiteral("LoadRaster(%1, 3, <access>)").arg(file)});
  EXPECT_EQ(m_host.captions.last(), QStringLiteral("Plan (4/4)"));

  // A one-page file shows just its name.
  m_host.pages = 1;
  const QString single = Path(QStringLiteral("brief.tif"));
  Touch(single);
  m_pPane->OpenFile(single, 0);
  EXPECT_EQ(m_host.captions.last(), QStringLiteral("brief"));
}

// A missing file is marked, reported and leaves the view empty; once the
// file is back, showing it again reads it.
TEST_F(DocumentViewPaneTest, AMissingRasterIsMarkedReportedAndShownOnceItIsBack) {
  QStringList reports;
  SetErrorWindowFunction([&](CFehlerFenster& record, QWidget*) {
    reports << record.GetMeldung() + u'|' + record.GetBeschreibung();
    return TRUE;
  });
  const QString file = Path(QStringLiteral("weg.tif"));
  m_pPane->OpenFile(file, 0);
  EXPECT_EQ(m_pFake->calls, QStringList{QStringLiteral("CloseRaster")});
  EXPECT_EQ(m_host.captions.last(), QStringLiteral("!!! weg"));
  ASSERT_EQ(reports.size(), 1);
  EXPECT_TRUE(reports[0].contains(CDokumentenansichtBar::MissingFileMessage(file)))
      << reports[0].toStdString();
  EXPECT_TRUE(reports[0].contains(QStringLiteral("Datei fehlt")));
  EXPECT_EQ(m_pPane->GetPageCount(), 0);
  EXPECT_EQ(m_pPane->GetShownFile(), QString());
  EXPECT_FALSE(m_pPane->CanShowNextPage());
  EXPECT_FALSE(m_pPane->CanShowPreviousPage());

  Touch(file);
  m_pFake->calls.clear();
  m_pPane->OpenFile(file, 0);
  EXPECT_EQ(m_pFake->calls, QStringList{QStringLiteral("LoadRaster(%1, 0, <access>)").arg(file)});
  EXPECT_EQ(m_host.captions.last(), QStringLiteral("weg (1/4)"));
  EXPECT_EQ(m_pPane->GetShownFile(), file);
  EXPECT_EQ(reports.size(), 1);
  SetErrorWindowFunction(nullptr);
}

// Documents that are no rasters show in the pane's browser: each is
// loaded, and the view holds its title and text, umlauts and all.
TEST_F(DocumentViewPaneTest, DocumentsThatAreNoRastersShowInThePanesBrowser) {
  g_Options.SetErweiterungenSchnellansicht(QStringLiteral(".tif .htm .txt .pdf"));
  m_pPane->show();
  const struct {
    const char* name;
    QByteArray bytes;
    const char* title;
    const char* text;
  } documents[] = {
      {"Prüfbericht.htm",
       "<html><head><meta charset=\"utf-8\"><title>Prüfbericht für Öfen</title></head>"
       "<body><p>Äußerst gründlich geprüft: 3 Öfen, 2 Kühlschränke.</p></body></html>",
       "Prüfbericht für Öfen", "Äußerst gründlich geprüft: 3 Öfen, 2 Kühlschränke."},
      {"Grüße.txt", "Grüße aus Düsseldorf\nMaß und Übermaß\n", "Grüße.txt",
       "Grüße aus Düsseldorf\nMaß und Übermaß"},
  };
  for (const auto& document : documents) {
    const QString name = QString::fromUtf8(document.name);
    const QString file = Path(name);
    Touch(file, document.bytes);
    ASSERT_TRUE(OpenAndLoad(file)) << document.name;
    EXPECT_EQ(m_host.captions.last(), QFileInfo(file).completeBaseName());
    EXPECT_EQ(m_pPane->GetShownFile(), file);
    EXPECT_TRUE(m_pPane->GetControl().GetWidget()->isHidden());
    EXPECT_FALSE(m_pPane->GetBrowser()->isHidden());
    EXPECT_EQ(m_pPane->GetBrowser()->GetView()->title(), QString::fromUtf8(document.title));
    EXPECT_TRUE(PageText().contains(QString::fromUtf8(document.text))) << document.name;
  }
  EXPECT_TRUE(m_host.opened.isEmpty());
  EXPECT_TRUE(m_pFake->calls.isEmpty());
}

// A PDF of text goes to the browser's PDF viewer, which reads it (its
// title) and draws its page; released, the file can be renamed at once and
// the browser shows nothing.
TEST_F(DocumentViewPaneTest, APdfOfTextShowsInTheBrowserAndIsLetGoOnRelease) {
  const QString pdf = Path(QStringLiteral("Mietvertrag.pdf"));
  ASSERT_TRUE(test_support::WriteTextPdf(pdf, "Mietvertrag 2026", "Mietvertrag Seite Eins"));
  m_pPane->resize(640, 480);
  m_pPane->show();
  m_pFake->longResult = -5;  // no page the raster engine reads
  m_host.pages = 2;
  ASSERT_TRUE(OpenAndLoad(pdf));
  // Its pages counted, as a raster's are.
  EXPECT_EQ(m_host.captions.last(), QStringLiteral("Mietvertrag (1/2)"));
  EXPECT_TRUE(m_pPane->GetControl().GetWidget()->isHidden());
  EXPECT_TRUE(m_host.opened.isEmpty());
  QWebEngineView* view = m_pPane->GetBrowser()->GetView();
  EXPECT_TRUE(test_support::ProcessEventsUntil([&] {
    return view->title() == QStringLiteral("Mietvertrag 2026");
  })) << view->title().toStdString();
  // The page with its line of text, drawn into the pane.
  EXPECT_TRUE(test_support::ProcessEventsUntil(
      [&] { return test_support::ShowsDarkMarksOnWhite(m_pPane->grab().toImage()); }));
  ui::test::GrabToPng(m_pPane.get(), QStringLiteral("document_view_pdf_browser"));

  m_pPane->ReleaseDocument();
  EXPECT_EQ(m_pPane->GetShownFile(), QString());
  EXPECT_EQ(m_pPane->GetBrowser()->GetLocationName(), QString());
  const QString renamed = Path(QStringLiteral("Mietvertrag alt.pdf"));
  EXPECT_TRUE(QFile::rename(pdf, renamed));
  EXPECT_TRUE(test_support::ProcessEventsUntil(
      [&] { return view->url() == QUrl(QStringLiteral("about:blank")); }));
  ASSERT_TRUE(OpenAndLoad(renamed));
  EXPECT_EQ(view->url(), QUrl::fromLocalFile(renamed));
}

// A kind of file the browser has no view for (a word processor's) goes to
// the desktop's program.
TEST_F(DocumentViewPaneTest, ADocumentTheBrowserHasNoViewForGoesToTheDesktop) {
  g_Options.SetErweiterungenSchnellansicht(QStringLiteral(".doc .pdf"));
  const QString letter = Path(QStringLiteral("Brief.doc"));
  Touch(letter, QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(504, '\0'));
  m_pPane->show();
  m_pPane->OpenFile(letter, 0);
  EXPECT_TRUE(test_support::ProcessEventsUntil([&] { return !m_host.opened.isEmpty(); }));
  EXPECT_EQ(m_host.opened, QStringList{letter});
  EXPECT_EQ(m_pPane->GetBrowser()->GetHandedOver(), letter);
  EXPECT_TRUE(m_pPane->GetBrowser()->GetNote().contains(QStringLiteral("Programm des Desktops")));
  EXPECT_EQ(m_host.captions.last(), QStringLiteral("Brief"));
}

// Where the browser cannot start, other documents go to the desktop's
// program; the reason is reported once.
TEST_F(DocumentViewPaneTest, WithoutTheBrowserOtherDocumentsGoToTheDesktopsProgram) {
  const test_support::TBrowserWithoutEngine withoutEngine;
  QStringList reports;
  SetErrorWindowFunction([&](CFehlerFenster& record, QWidget*) {
    reports << record.GetMeldung() + u'|' + record.GetBeschreibung();
    return TRUE;
  });
  const QString page = Path(QStringLiteral("hilfe.htm"));
  const QString png = Path(QStringLiteral("bild.png"));
  Touch(page);
  Touch(png);
  m_pPane->OpenFile(page + QStringLiteral("#abschnitt"), 0);
  EXPECT_EQ(m_host.opened, QStringList{page});
  EXPECT_EQ(m_pPane->GetShownFile(), page + QStringLiteral("#abschnitt"));
  EXPECT_TRUE(m_pPane->GetControl().GetWidget()->isHidden());
  EXPECT_FALSE(m_pPane->GetBrowser()->isHidden());
  EXPECT_EQ(m_pPane->GetBrowser()->GetHandedOver(), page);
  EXPECT_TRUE(m_pPane->GetBrowser()->GetNote().contains(QStringLiteral("Programm des Desktops")));
  EXPECT_EQ(m_host.captions.last(), QStringLiteral("hilfe"));
  // ".png" and ".tiff" are no raster extensions of the view.
  m_pPane->OpenFile(png, 0);
  EXPECT_EQ(m_host.opened.last(), png);
  EXPECT_TRUE(m_pFake->calls.isEmpty());
  SetErrorWindowFunction(nullptr);
  EXPECT_EQ(reports, QStringList{CDokumentenansichtBar::BrowserMissingMessage() + u'|' +
                                 CDocumentBrowser::StartFailure()});
  EXPECT_EQ(m_pPane->GetBrowser()->GetView(), nullptr);
  // Back to a raster: the control shows again.
  const QString tif = Path(QStringLiteral("a.Tif"));
  Touch(tif);
  m_pPane->OpenFile(tif, 0);
  EXPECT_FALSE(m_pPane->GetControl().GetWidget()->isHidden());
  EXPECT_EQ(m_pFake->calls.size(), 1);
}

// A PDF file whose page the engine reads (an image-only PDF) shows as a
// raster, page by page, and the browser is not started; one it does not
// read goes to the browser.
TEST_F(DocumentViewPaneTest, PdfPagesTheEngineReadsShowAsRasters) {
  const QString scan = Path(QStringLiteral("Scan.pdf"));
  Touch(scan);
  m_pPane->OpenFile(scan, 1);
  EXPECT_EQ(m_pFake->calls, QStringList{QStringLiteral("LoadRaster(%1, 1, <access>)").arg(scan)});
  EXPECT_TRUE(m_host.opened.isEmpty());
  EXPECT_FALSE(m_pPane->GetControl().GetWidget()->isHidden());
  EXPECT_TRUE(m_pPane->GetBrowser()->isHidden());
  EXPECT_EQ(m_pPane->GetBrowser()->GetView(), nullptr);
  EXPECT_EQ(m_host.captions.last(), QStringLiteral("Scan (2/4)"));
  EXPECT_TRUE(m_pPane->CanShowNextPage());

  const QString text = Path(QStringLiteral("Vertrag.pdf"));
  ASSERT_TRUE(test_support::WriteTextPdf(text, "Vertrag", "Vertrag"));
  m_pFake->longResult = -5;
  m_pPane->OpenFile(text, 0);
  EXPECT_TRUE(m_host.opened.isEmpty());
  EXPECT_TRUE(m_pPane->GetControl().GetWidget()->isHidden());
  EXPECT_FALSE(m_pPane->GetBrowser()->isHidden());
  EXPECT_EQ(m_pPane->GetBrowser()->GetLocationName(), text);
}

// A hand-over that the desktop refuses is reported, and the pane says the
// document cannot be shown.
TEST_F(DocumentViewPaneTest, AFailedHandOverIsReported) {
  const test_support::TBrowserWithoutEngine withoutEngine;
  QStringList reports;
  SetErrorWindowFunction([&](CFehlerFenster& record, QWidget*) {
    reports << record.GetMeldung() + u'|' + record.GetBeschreibung();
    return TRUE;
  });
  const QString page = Path(QStringLiteral("notiz.htm"));
  Touch(page);
  m_host.failure = QStringLiteral("Kein Programm des Desktops hat die Datei geöffnet.");
  m_pPane->OpenFile(page, 0);
  SetErrorWindowFunction(nullptr);
  ASSERT_EQ(reports.size(), 2);
  EXPECT_EQ(reports.last(), CDokumentenansichtBar::HandOverFailedMessage(page) +
                                QStringLiteral("|Kein Programm des Desktops hat die Datei "
                                               "geöffnet."));
  EXPECT_TRUE(m_pPane->GetBrowser()->GetNote().contains(QStringLiteral("kann nicht angezeigt")));
}

// The program's own hand-over watches the opener: one that ends with an
// error is reported with its reason, one that ends well is not.
TEST(DesktopHandOver, TheOpenersEndIsWatched) {
  ui::EnsureGuiApplication();
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("brief.odt"));
  Touch(file);
  IDocumentViewPaneHost host;
  for (const auto& [status, reason] :
       {std::pair{4, QStringLiteral("Kein Programm des Desktops hat die Datei geöffnet.")},
        std::pair{0, QString()}}) {
    const QString opener = dir.filePath(QStringLiteral("opener%1").arg(status));
    Touch(opener, "#!/bin/sh\nexit " + QByteArray::number(status) + "\n");
    QFile::setPermissions(opener, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    SetShellOpenProgram(opener.toStdString());
    QStringList told;
    host.OpenWithDesktop(file, [&](const QString& why) { told << why; });
    // The watch goes once it has seen the opener's end.
    const auto watching = [] {
      return QCoreApplication::instance()->findChild<QObject*>(
                 QStringLiteral("DesktopHandOver"), Qt::FindDirectChildrenOnly) != nullptr;
    };
    EXPECT_TRUE(watching());
    QElapsedTimer timer;
    timer.start();
    while (watching() && timer.elapsed() < 20000) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_FALSE(watching());
    EXPECT_EQ(told, reason.isEmpty() ? QStringList() : QStringList{reason}) << status;
  }
  SetShellOpenProgram(std::string());
}

// A document the view does not show (its extension is not in the
// quick-view list, or it has none) leaves nothing of the document shown
// before: not the raster, not the browser's page, not its name.
TEST_F(DocumentViewPaneTest, ADocumentTheViewDoesNotShowClearsTheView) {
  m_pPane->show();
  const QString raster = Path(QStringLiteral("Plan.tif"));
  Touch(raster);
  const QString page = Path(QStringLiteral("Bericht.htm"));
  Touch(page, "<html><body><p>Bericht vom Vortag</p></body></html>");
  const struct {
    const QString* before;
    const char* name;
  } cases[] = {
      {&raster, "notiz.txt"}, {&page, "notiz.txt"}, {&page, "tabelle.xls"}, {&raster, "LIESMICH"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (*c.before == page) {
      ASSERT_TRUE(OpenAndLoad(page));
      ASSERT_TRUE(PageText().contains(QStringLiteral("Bericht vom Vortag")));
    } else {
      m_pPane->OpenFile(raster, 1);
      ASSERT_EQ(m_pPane->GetShownFile(), raster);
    }
    const QString other = Path(QString::fromLatin1(c.name));
    Touch(other, "Einkaufsliste\n");
    m_pFake->calls.clear();
    m_host.captions.clear();
    m_pPane->OpenFile(other, 0);
    EXPECT_EQ(m_host.captions, QStringList{QString()});
    EXPECT_EQ(m_pPane->GetShownFile(), QString());
    EXPECT_EQ(m_pPane->GetShownPage(), 0);
    EXPECT_EQ(m_pPane->GetPageCount(), 0);
    EXPECT_FALSE(m_pPane->CanShowNextPage());
    EXPECT_TRUE(m_pFake->calls.contains(QStringLiteral("CloseRaster")));
    EXPECT_TRUE(m_pPane->GetBrowser()->isHidden());
    EXPECT_EQ(m_pPane->GetBrowser()->GetLocationName(), QString());
    EXPECT_FALSE(m_pPane->GetControl().GetWidget()->isHidden());
    EXPECT_TRUE(m_host.opened.isEmpty());
    // Shown again, the document before comes back.
    m_pFake->calls.clear();
    m_pPane->OpenFile(raster, 0);
    EXPECT_EQ(m_pFake->calls,
              QStringList{QStringLiteral("LoadRaster(%1, 0, <access>)").arg(raster)});
  }
}

TEST_F(DocumentViewPaneTest, AFileOfAMovedDocumentFolderIsTakenFromItsNewPlace) {
  QDir(m_dir.path()).mkpath(QStringLiteral("neu"));
  const QString moved = Path(QStringLiteral("neu/a.tif"));
  Touch(moved);
  g_Options.SetDokumentenverzeichnis(Path(QStringLiteral("alt")));
  g_Options.SetAlternativesDokumentverzeichnis(Path(QStringLiteral("neu")));
  m_pPane->OpenFile(Path(QStringLiteral("alt/a.tif")), 0);
  EXPECT_EQ(m_pFake->calls, QStringList{QStringLiteral("LoadRaster(%1, 0, <access>)").arg(moved)});
  EXPECT_EQ(m_pPane->GetShownFile(), moved);
}

TEST_F(DocumentViewPaneTest, ReleasingForgetsTheShownFile) {
  const QString file = Path(QStringLiteral("a.tif"));
  Touch(file);
  m_pPane->OpenFile(file, 0);
  m_pPane->ReleaseDocument();
  EXPECT_EQ(m_pPane->GetShownFile(), QString());
  m_pPane->OpenFile(file, 0);
  EXPECT_EQ(m_pFake->calls.size(), 2);
}

TEST_F(DocumentViewPaneTest, ThePendingFileOpensAtPageZeroAndRunsTheRasterScript) {
  EXPECT_TRUE(m_pPane->OnCommand(CDokumentenansichtBar::kShowPendingFile));
  EXPECT_TRUE(m_pFake->calls.isEmpty());
  QDir(m_dir.path()).mkpath(QStringLiteral("scripts"));
  Touch(Path(QStringLiteral("scripts/OnRaster.scr")));
  EXPECT_TRUE(m_host.scripts.isEmpty());

  const QString file = Path(QStringLiteral("a.tif"));
  Touch(file);
  ShowInDocumentView(file);  // no program pane: nothing queued
  EXPECT_EQ(CJobQueue::Instance().FindJob(QStringLiteral("jbNeueZeichnungAnzeigen")), nullptr);
  SetDocumentViewPane(m_pPane.get());
  ShowInDocumentView(file);
  const CJob* job = CJobQueue::Instance().FindJob(QStringLiteral("jbNeueZeichnungAnzeigen"));
  ASSERT_NE(job, nullptr);
  const_cast<CJob*>(job)->Execute();
  CJobQueue::Instance().Clear();
  SetDocumentViewPane(nullptr);
  EXPECT_EQ(m_pFake->calls, QStringList{QStringLiteral("LoadRaster(%1, 0, <access>)").arg(file)});
  EXPECT_EQ(m_pPane->GetPendingFile(), QString());
  EXPECT_EQ(m_host.scripts, QStringList{Path(QStringLiteral("scripts/OnRaster.scr"))});
  // Every command is consumed, only 1025 does something.
  EXPECT_TRUE(m_pPane->OnCommand(4711));
  EXPECT_EQ(m_pFake->calls.size(), 1);
}

TEST_F(DocumentViewPaneTest, PagesGoForwardAndBackWithinTheFile) {
  const QString file = Path(QStringLiteral("a.tif"));
  Touch(file);
  m_host.pages = 2;
  m_pPane->OpenFile(file, 0);
  EXPECT_FALSE(m_pPane->CanShowPreviousPage());
  ASSERT_TRUE(m_pPane->CanShowNextPage());
  m_pPane->ShowNextPage();
  EXPECT_EQ(m_pPane->GetShownPage(), 1);
  EXPECT_EQ(m_host.captions.last(), QStringLiteral("a (2/2)"));
  EXPECT_FALSE(m_pPane->CanShowNextPage());
  m_pPane->ShowNextPage();  // past the last page: nothing
  EXPECT_EQ(m_pPane->GetShownPage(), 1);
  ASSERT_TRUE(m_pPane->CanShowPreviousPage());
  m_pPane->ShowPreviousPage();
  EXPECT_EQ(m_pPane->GetShownPage(), 0);
  EXPECT_EQ(m_pFake->calls, QStringList({QStringLiteral("LoadRaster(%1, 0, <access>)").arg(file),
                                         QStringLiteral("LoadRaster(%1, 1, <access>)").arg(file),
                                         QStringLiteral("LoadRaster(%1, 0, <access>)").arg(file)}));
}

// A control that cannot be loaded is told once and fails the pane's
// creation; the pane shows no text of its own, and what reaches it still
// calls nothing.
TEST(DocumentViewPaneWithoutControl, IsToldOnceAndFailsTheCreation) {
  ui::EnsureGuiApplication();
  ui::CScriptedPrompt prompt;
  ui::SetPrompt(&prompt);
  SetRasterControlFactory([](QWidget*) { return static_cast<IZevActiveFormX*>(nullptr); });
  QTemporaryDir dir;
  RecordingHost host;
  CDokumentenansichtBar pane;
  pane.SetHost(&host);
  EXPECT_FALSE(pane.Create(dir.path()));
  SetRasterControlFactory(nullptr);
  ui::SetPrompt(nullptr);
  EXPECT_EQ(prompt.MessageTexts(), QStringList{CDokumentenansichtBar::MissingControlMessage()});
  EXPECT_EQ(pane.GetFailureText(), CDokumentenansichtBar::MissingControlMessage());
  EXPECT_EQ(pane.findChild<QLabel*>(QStringLiteral("ControlMissing")), nullptr);
  const QString file = dir.filePath(QStringLiteral("a.tif"));
  Touch(file);
  g_Options.SetErweiterungenSchnellansicht(QStringLiteral(".tif"));
  pane.OpenFile(file, 0);
  int reports = 0;
  SetErrorWindowFunction([&](CFehlerFenster&, QWidget*) {
    ++reports;
    return TRUE;
  });
  pane.OpenFile(dir.filePath(QStringLiteral("weg.tif")), 0);
  SetErrorWindowFunction(nullptr);
  EXPECT_EQ(host.captions.last(), QStringLiteral("!!! weg"));
  EXPECT_EQ(reports, 1);
  g_Options.ResetDefaults();
}

// The registration program gets the library's path as one argument, spaces
// and quotes included, and a registration that hangs is given up.
TEST(ControlRegistration, RunsWithAnArgumentVectorAndABoundedWait) {
  QTemporaryDir dir;
  const QString marker = dir.filePath(QStringLiteral("argument"));
  const QString registrar = dir.filePath(QStringLiteral("regsvr32"));
  Touch(registrar, "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > '" + marker.toUtf8() + "'\n");
  QFile::setPermissions(registrar, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  const QString library = dir.filePath(QStringLiteral("mit \"Anführung\" ZevActiveFormProj1.so"));
  EXPECT_TRUE(CDokumentenansichtBar::RegisterControlLibrary(registrar, library, dir.path()));
  QFile written(marker);
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  EXPECT_EQ(QString::fromUtf8(written.readAll()), QStringLiteral("1|") + library);

  // A registration that would run for half a minute: given up after its
  // wait, and not left running (its process, when it got to start, is gone).
  const QString hanging = dir.filePath(QStringLiteral("hangs"));
  const QString pidFile = dir.filePath(QStringLiteral("pid"));
  Touch(hanging, "#!/bin/sh\necho $$ > '" + pidFile.toUtf8() + "'\nexec sleep 30\n");
  QFile::setPermissions(hanging, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  EXPECT_FALSE(CDokumentenansichtBar::RegisterControlLibrary(hanging, library, dir.path(), 300));
  QFile pid(pidFile);
  const QByteArray recorded =
      pid.open(QIODevice::ReadOnly) ? pid.readAll().trimmed() : QByteArray();
  if (!recorded.isEmpty()) {
    const pid_t started = static_cast<pid_t>(recorded.toLong());
    ASSERT_GT(started, 0);
    EXPECT_EQ(kill(started, 0), -1) << "the hanging registration still runs";
    EXPECT_EQ(errno, ESRCH);
  }
}

}  // namespace

namespace {

// Hostile documents in the pane: each shows as a still page under its own
// name in the caption, nothing of the private files shows or gets out,
// nothing goes to the desktop's program.
TEST_F(DocumentViewPaneTest, HostileDocumentsAreHeldAndNothingGoesToTheDesktop) {
  g_Options.SetErweiterungenSchnellansicht(QStringLiteral(".htm"));
  m_pPane->show();
  const test_support::THostileWorld world(m_dir.path());
  ASSERT_TRUE(world.network.Listening());
  int number = 0;
  for (const test_support::THostilePage& hostile : test_support::HostilePages()) {
    const QString document = Path(QStringLiteral("akte-%1.htm").arg(++number));
    const QStringList deeds = test_support::RunHostilePage(
        *m_pPane->GetBrowser(), world, hostile, document, [&] { m_pPane->OpenFile(document, 0); },
        [&] { return !m_host.opened.isEmpty(); });
    EXPECT_TRUE(deeds.isEmpty()) << hostile.name << ": "
                                 << deeds.join(QStringLiteral("; ")).toStdString();
    EXPECT_EQ(m_host.captions.last(), QStringLiteral("akte-%1").arg(number));
    EXPECT_EQ(m_pPane->GetShownFile(), document);
    EXPECT_EQ(m_pPane->GetBrowser()->GetHandedOver(), QString());
  }
  EXPECT_TRUE(m_host.opened.isEmpty());
  EXPECT_TRUE(world.network.Requests().isEmpty());
}

}  // namespace
