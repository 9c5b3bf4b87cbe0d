// The program end to end on the offscreen platform: start, the main frame
// with its panes, the data folder, a project created, saved, closed and
// opened again, and the shut-down with its log lines and stored values.
#include "mero/shell/mero_app.h"

#include "mero/framework/job.h"
#include "mero/framework/stored_version.h"
#include "mero/projects/mero_dokument.h"
#include "mero/projects/projekt.h"
#include "mero/projects/verzeichnis.h"
#include "mero/services/log_writer.h"
#include "mero/shell/main_frame.h"
#include "mero/shell/shell_test_support.h"
#include "mero/shell/viewer_bindings.h"
#include "platform/mfc/archive.h"
#include "platform/registry/profile.h"
#include "platform/registry/registry.h"

#include <zip.h>

#include <QDeadlineTimer>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QMenuBar>

#include <memory>

namespace {

class MeroAppTest : public ShellTest {
 protected:
  void TearDown() override {
    if (m_pApp) m_pApp->ExitInstance();
    m_pApp.reset();
    CJobQueue::Instance().Clear();
    SetLoggingEnabled(false);
    NOUPDATE = FALSE;
    SetRegistryKey(nullptr);
    SetProfileApplication(nullptr);
    ShellTest::TearDown();
  }

  // Starts the program and lets its post-create step run.
  CMainFrame* Start(QStringList arguments = {}) {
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

  void WriteZip(const QString& path, const std::vector<std::pair<const char*, QByteArray>>& files) {
    int error = 0;
    zip_t* archive = zip_open(path.toUtf8().constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(archive, nullptr);
    for (const auto& [name, data] : files) {
      m_zipData.push_back(data);
      zip_source_t* source =
          zip_source_buffer(archive, m_zipData.back().constData(),
                            static_cast<zip_uint64_t>(m_zipData.back().size()), 0);
      ASSERT_GE(zip_file_add(archive, name, source, ZIP_FL_OVERWRITE), 0) << name;
    }
    ASSERT_EQ(zip_close(archive), 0);
  }

  std::unique_ptr<CMeroApp> m_pApp;
  std::vector<QByteArray> m_zipData;
};

QByteArray ReadFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST_F(MeroAppTest, StartShowsTheMainFrameWithItsNinePanes) {
  CMainFrame* frame = Start();
  ASSERT_NE(frame, nullptr);
  EXPECT_TRUE(frame->isVisible());
  EXPECT_TRUE(frame->windowTitle().startsWith(QStringLiteral("Vanto-Mero")));

  struct PaneCase {
    int id;
    const char* title;
  };
  const PaneCase panes[] = {
      {1406, "Kalender"},   {1383, ""},          {1138, "Dokumentenansicht"},
      {1152, "Verzeichnisbaum"}, {1382, "Preview"}, {739, "Suchfenster"},
      {1212, "Ordnerliste"}, {1320, "Index"},    {1347, "Vorlagen"},
  };
  for (const PaneCase& pane : panes) {
    QDockWidget* dock = frame->FindPane(pane.id);
    ASSERT_NE(dock, nullptr) << pane.id;
    EXPECT_EQ(dock->windowTitle(), QString::fromUtf8(pane.title)) << pane.id;
    EXPECT_EQ(frame->dockWidgetArea(dock), Qt::BottomDockWidgetArea) << pane.id;
  }
  QStringList menus;
  for (QAction* action : frame->menuBar()->actions()) menus << action->text();
  EXPECT_EQ(menus, (QStringList{"&Datei", "&Bearbeiten", "&Erfassen", "&Extras",
                                "&Dokumentenansicht", "&Fenster", "&Toolbar", "&Hilfe"}));
  EXPECT_FALSE(frame->GetCaptionText().isEmpty());

  // The missing libraries are told once each, and the program runs on.
  ASSERT_EQ(m_errors.size(), 1);
  EXPECT_EQ(m_errors[0], ImageLibraryLoader::MissingMessage(ProgramFolder() +
                                                            QStringLiteral("libzevv.so")));
  EXPECT_TRUE(m_prompt.MessageTexts().contains(ViewerControlMissingMessage()));
  EXPECT_TRUE(m_prompt.MessageTexts().contains(QStringLiteral("Unable to load Twain Driver.")));

  // The first start's look and the new project of the post-create step.
  EXPECT_EQ(frame->GetLook(), CMainFrame::kLookDark);
  ASSERT_EQ(frame->Projects().size(), 1u);
  frame->resize(1280, 800);
  ProcessEvents();
  EXPECT_TRUE(frame->grab().save(OutputFolder() + QStringLiteral("/main_frame.png")));

  // Without a project the document area shows its dark green background
  // with the version line.
  ASSERT_TRUE(frame->CloseProject(frame->Projects()[0], false));
  ProcessEvents();
  const QImage empty = frame->MdiArea()->viewport()->grab().toImage();
  ASSERT_FALSE(empty.isNull());
  EXPECT_EQ(empty.pixelColor(5, 5), QColor(0, 32, 0));
  EXPECT_TRUE(frame->grab().save(OutputFolder() + QStringLiteral("/main_frame_empty.png")));
}

TEST_F(MeroAppTest, PaneSwitchesShowAndHideTheirPane) {
  CMainFrame* frame = Start();
  struct Case {
    unsigned command;
    int pane;
  };
  const Case cases[] = {{6009, 1383}, {6016, 1138}, {6020, 1152}, {6030, 1382}, {6034, 739},
                        {6037, 1212}, {6043, 1406}, {6049, 1347}, {6055, 1320}};
  for (const Case& c : cases) {
    const bool before = frame->IsPaneVisible(c.pane);
    EXPECT_EQ(frame->Router().QueryState(c.command).m_nCheck.value_or(-1), before ? 1 : 0);
    EXPECT_TRUE(frame->Router().Execute(c.command));
    EXPECT_NE(frame->IsPaneVisible(c.pane), before) << c.command;
  }
}

TEST_F(MeroAppTest, TimerRunsAtMostOneDueJobPerTick) {
  CMainFrame* frame = Start();
  ASSERT_NE(frame->GetJobTimer(), nullptr);
  EXPECT_EQ(frame->GetJobTimer()->interval(), CMainFrame::kTimerInterval);
  CJobQueue::Instance().Clear();
  QElapsedTimer clock;
  clock.start();
  std::vector<qint64> ranAt;
  for (const char* name : {"eins", "zwei"}) {
    CJobQueue::Instance().AddJob(new CFunctionJob(QString::fromLatin1(name), 0, FALSE,
                                                  [&] { ranAt.push_back(clock.elapsed()); }));
  }
  QDeadlineTimer deadline(3000);
  while (ranAt.size() < 2 && !deadline.hasExpired()) QTest::qWait(20);
  ASSERT_EQ(ranAt.size(), 2u);
  EXPECT_GE(ranAt[1] - ranAt[0], 150);
}

TEST_F(MeroAppTest, FirstStartWritesTheKeyStoreAndTheFileType) {
  Start();
  EXPECT_EQ(GetProfileInt("MainFrame", "ProjektTreeSizeX", -1), 156);
  EXPECT_EQ(g_nProjectTreeWidth, 156);
  EXPECT_EQ(GetProfileInt("Settings", "ApplicationLook", -1), 6050);
  EXPECT_EQ(GetProfileString("COptions", "Dezimaltrennzeichen", ""), ",");
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CLASSES_ROOT, "qrfFile\\shell\\open\\command", 0, KEY_READ, &key),
            ERROR_SUCCESS);
  char buffer[1024] = {};
  DWORD size = sizeof buffer;
  DWORD type = 0;
  ASSERT_EQ(RegQueryValueEx(key, "", nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size),
            ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_TRUE(QString::fromUtf8(buffer).endsWith(QStringLiteral(" \"%1\"")));
}

TEST_F(MeroAppTest, AnUnknownStoredLookStartsInTheXpLook) {
  SetRegistryKey(CMeroApp::kRegistryKey);
  SetProfileApplication(CMeroApp::kProfileName);
  WriteProfileInt("Settings", "ApplicationLook", 1234);
  CMainFrame* frame = Start();
  EXPECT_EQ(frame->GetLook(), CMainFrame::kLookXp);
  EXPECT_EQ(GetProfileInt("Settings", "ApplicationLook", -1), 6039);
  EXPECT_TRUE(frame->Router().Execute(6045));
  EXPECT_EQ(GetProfileInt("Settings", "ApplicationLook", -1), 6045);
}

TEST_F(MeroAppTest, OnlyLanguageOneAsksForTheMissingLanguageModule) {
  SetRegistryKey(CMeroApp::kRegistryKey);
  SetProfileApplication(CMeroApp::kProfileName);
  const QString message = QStringLiteral("Languagemodule not found.");
  for (const int language : {1, 2, 0}) {
    WriteProfileInt("COptions", "Sprache", language);
    m_prompt.Clear();
    CMainFrame* frame = Start();
    EXPECT_EQ(m_prompt.MessageTexts().count(message), language == 1 ? 1 : 0) << language;
    QStringList menus;
    for (QAction* action : frame->menuBar()->actions()) menus << action->text();
    EXPECT_EQ(menus.value(0), QStringLiteral("&Datei")) << language;
    Stop();
    SetRegistryKey(CMeroApp::kRegistryKey);
    SetProfileApplication(CMeroApp::kProfileName);
  }
}

TEST_F(MeroAppTest, DataFolderIsMadeWithoutZipAndTheNewProjectHasItsDirectory) {
  CMainFrame* frame = Start();
  EXPECT_TRUE(QFileInfo(DataFolder()).isDir());
  ASSERT_EQ(frame->Projects().size(), 1u);
  CProjekt* project = frame->Projects()[0]->GetProjekt();
  ASSERT_NE(project, nullptr);
  ASSERT_NE(project->GetVerzeichnis(), nullptr);
  ASSERT_EQ(project->GetVerzeichnis()->GetSize(), 1);
  auto* directory = dynamic_cast<CVerzeichnis*>(project->GetVerzeichnis()->GetAt(0));
  ASSERT_NE(directory, nullptr);
  EXPECT_EQ(directory->GetBezeichnung(), QStringLiteral("Dokumente"));
  EXPECT_EQ(directory->GetVerzeichnis(), DataFolder());
}

TEST_F(MeroAppTest, DataFolderIsFilledFromTheZipOnceAndOnlyInsideItself) {
  WriteZip(ProgramFolder() + QStringLiteral("MERODATA.zip"),
           {{"Rechnungen/", {}},
            {"Rechnungen/r1.txt", "eins"},
            {"liesmich.txt", "zwei"},
            {"../entkommen.txt", "drei"}});
  Start();
  EXPECT_EQ(ReadFile(DataFolder() + QStringLiteral("/Rechnungen/r1.txt")), QByteArray("eins"));
  EXPECT_EQ(ReadFile(DataFolder() + QStringLiteral("/liesmich.txt")), QByteArray("zwei"));
  EXPECT_FALSE(QFileInfo::exists(DataFolder() + QStringLiteral("/../entkommen.txt")));
  Stop();

  // The folder exists now: a changed zip leaves it as it is.
  WriteZip(ProgramFolder() + QStringLiteral("MERODATA.zip"), {{"liesmich.txt", "neu"}});
  Start();
  EXPECT_EQ(ReadFile(DataFolder() + QStringLiteral("/liesmich.txt")), QByteArray("zwei"));
}

TEST_F(MeroAppTest, ChangedProjectIsOfferedForSavingAndOpensWithTheSameTree) {
  CMainFrame* frame = Start();
  ASSERT_EQ(frame->Projects().size(), 1u);
  CMero_Dokument* document = frame->Projects()[0];
  document->GetProjekt()->SetBezeichnung(QStringLiteral("Archiv Süd"));
  document->GetProjekt()->NewDocumentDirectory();
  ASSERT_TRUE(document->IsModified());
  const QByteArray treeBefore = [&] {
    CArchive ar = CArchive::ForStoring();
    document->Serialize(ar);
    return ar.GetData();
  }();
  const QString path = Home() + QStringLiteral("/archiv.qrf");

  // Cancel keeps the project open; Yes saves it under the chosen name.
  m_prompt.Clear();
  m_prompt.AnswerMessage(ui::IDCANCEL);
  EXPECT_FALSE(frame->CloseProject(document));
  EXPECT_EQ(frame->Projects().size(), 1u);
  m_prompt.AnswerMessage(ui::IDYES);
  m_prompt.AnswerFile(path);
  EXPECT_TRUE(frame->CloseProject(document));
  ProcessEvents();
  EXPECT_EQ(m_prompt.MessageTexts(),
            (QStringList{QStringLiteral("Änderungen in Projekt1 speichern?"),
                         QStringLiteral("Änderungen in Projekt1 speichern?")}));
  EXPECT_TRUE(frame->Projects().empty());
  ASSERT_TRUE(QFileInfo::exists(path));
  EXPECT_EQ(ReadFile(path).left(4), QByteArray("\x01\x00\x00\x00", 4));

  CMero_Dokument* reopened = frame->OpenProject(path);
  ASSERT_NE(reopened, nullptr);
  EXPECT_FALSE(reopened->IsModified());
  EXPECT_EQ(reopened->GetProjekt()->GetBezeichnung(), QStringLiteral("Archiv Süd"));
  ASSERT_NE(reopened->GetProjekt()->GetVerzeichnis(), nullptr);
  EXPECT_EQ(reopened->GetProjekt()->GetVerzeichnis()->GetSize(), 2);
  CArchive ar = CArchive::ForStoring();
  reopened->Serialize(ar);
  EXPECT_EQ(ar.GetData(), treeBefore);

  // Unchanged: closing asks nothing.
  m_prompt.Clear();
  EXPECT_TRUE(frame->CloseProject(reopened));
  EXPECT_TRUE(m_prompt.MessageTexts().isEmpty());
}

TEST_F(MeroAppTest, ExitAsksForEveryChangedProjectAndCancelKeepsRunning) {
  CMainFrame* frame = Start();
  frame->Projects()[0]->GetProjekt()->NewDocumentDirectory();
  ASSERT_TRUE(frame->Projects()[0]->IsModified());
  m_prompt.Clear();
  m_prompt.AnswerMessage(ui::IDCANCEL);
  EXPECT_FALSE(frame->close());
  EXPECT_TRUE(frame->isVisible());
  EXPECT_EQ(frame->Projects().size(), 1u);
  m_prompt.AnswerMessage(ui::IDNO);
  EXPECT_TRUE(frame->close());
  EXPECT_EQ(m_prompt.MessageTexts().count(QStringLiteral("Änderungen in Projekt1 speichern?")), 2);
  EXPECT_TRUE(frame->Projects().empty());
}

TEST_F(MeroAppTest, AFileThatIsNoProjectIsRefusedAndLeftAsItIs) {
  CMainFrame* frame = Start();
  const QString path = Home() + QStringLiteral("/fremd.qrf");
  const QByteArray bytes("\x02\x00\x00\x00whatever", 12);
  {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }
  m_errors.clear();
  EXPECT_EQ(frame->OpenProject(path), nullptr);
  EXPECT_EQ(frame->Projects().size(), 1u);
  EXPECT_FALSE(m_errors.isEmpty());
  EXPECT_EQ(ReadFile(path), bytes);
}

TEST_F(MeroAppTest, ProjectOnTheCommandLineOpensBesideTheNewOne) {
  CMainFrame* frame = Start();
  const QString path = Home() + QStringLiteral("/cmd.qrf");
  m_prompt.AnswerFile(path);
  ASSERT_TRUE(frame->SaveProject(frame->Projects()[0]));
  Stop();

  frame = Start({QStringLiteral("-noupdate"), path});
  ASSERT_EQ(frame->Projects().size(), 2u);
  EXPECT_EQ(frame->ActiveProject()->GetPathName(), path);
  EXPECT_TRUE(NOUPDATE);
}

TEST_F(MeroAppTest, LogSwitchWritesTheStartAndExitLines) {
  Start({QStringLiteral("/Log")});
  Stop();
  const QString log = QString::fromUtf8(ReadFile(GetLogFilePath(QDate::currentDate())));
  EXPECT_TRUE(log.contains(QStringLiteral(" Start program")));
  EXPECT_TRUE(log.contains(QStringLiteral(" Exit program")));
  EXPECT_LT(log.indexOf(QStringLiteral("Start program")), log.indexOf(QStringLiteral("Exit program")));
}

TEST_F(MeroAppTest, ShutDownStoresTreeWidthOptionsAndWorkspace) {
  CMainFrame* frame = Start();
  g_nProjectTreeWidth = 240;
  frame->Router().Execute(6056);  // "nur aktuelle Ordner anzeigen" on
  Stop();
  EXPECT_EQ(GetProfileInt("MainFrame", "ProjektTreeSizeX", -1), 240);
  EXPECT_EQ(GetProfileString("COptions", "nur_aktuelle_Ordner_anzeigen", ""), "Y");
  std::vector<BYTE> state;
  EXPECT_TRUE(GetProfileBinary("Settings", "WorkspaceState", &state));
  EXPECT_FALSE(state.empty());
}

}  // namespace
