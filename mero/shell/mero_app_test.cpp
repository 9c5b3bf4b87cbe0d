// The program end to end on the offscreen platform: start, the main frame
// with its panes, the data folder, a project created, saved, closed and
// opened again, and the shut-down with its log lines and stored values.
#include "mero/shell/mero_app.h"

#include "mero/framework/document.h"
#include "mero/framework/form_page.h"
#include "mero/framework/job.h"
#include "mero/framework/progress_popup.h"
#include "mero/framework/project_tree.h"
#include "mero/framework/stored_version.h"
#include "mero/panes/document_view_pane.h"
#include "mero/panes/raster_view_host.h"
#include "mero/projects/mero_dokument.h"
#include "mero/projects/projects_test_support.h"
#include "mero/projects/projekt.h"
#include "mero/projects/projekt_dialog.h"
#include "mero/projects/scan_state.h"
#include "mero/projects/verzeichnis.h"
#include "mero/services/log_writer.h"
#include "mero/services/options_dialog.h"
#include "mero/services/path_utils.h"
#include "mero/shell/about_box.h"
#include "mero/shell/desktop_file_type.h"
#include "mero/shell/main_frame.h"
#include "mero/shell/program_test_support.h"
#include "mero/shell/reader_addon.h"
#include "mero/shell/recent_files.h"
#include "mero/shell/viewer_bindings.h"
#include "platform/com/server_registration.h"
#include "platform/com/zev_active_form_x.h"
#include "platform/mfc/archive.h"
#include "platform/mfc/exception.h"
#include "platform/registry/profile.h"
#include "platform/registry/registry.h"
#include "platform/ui/desktop_entry.h"
#include "platform/ui/looks.h"
#include "platform/ui/resource_script.h"
#include "platform/ui/ui_test_support.h"
#include "platform/win/process.h"

#include <zip.h>

#include <QApplication>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QShortcut>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidgetItem>

#include <memory>

namespace {

class MeroAppTest : public ProgramTest {
 protected:
  void TearDown() override {
    if (m_pApp) m_pApp->ExitInstance();
    m_pApp.reset();
    SetFrameBitmapLoader(nullptr);
    SetLoggingEnabled(false);
    NOUPDATE = FALSE;
    ProgramTest::TearDown();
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

  std::vector<QByteArray> m_zipData;
};

QByteArray ReadFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A fresh start with the build's control server beside the program: the
// control is registered by the first start and fills the document-view
// pane; no box appears at all (no missing control, no missing scanner driver).
TEST_F(MeroAppTest, AFreshStartHostsTheRasterViewControlInTheDocumentViewPane) {
  CMainFrame* frame = Start();
  ASSERT_NE(frame, nullptr);
  frame->resize(1000, 700);
  frame->FindPane(CMainFrame::kDokumentenansicht)->raise();
  ProcessEvents();
  // No box at all: neither the control nor the scanner's source manager
  // is missing.
  EXPECT_TRUE(m_prompt.MessageTexts().isEmpty())
      << m_prompt.MessageTexts().join(u'\n').toStdString();
  EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join(u'\n').toStdString();
  IZevActiveFormX* control = GetRasterViewControl();
  ASSERT_NE(control, nullptr);
  QWidget* pane = frame->GetPaneContent(CMainFrame::kDokumentenansicht);
  EXPECT_EQ(control->Widget()->parentWidget(), pane);
  EXPECT_EQ(control->Widget()->size(), pane->size());
  int32_t width = 0;
  EXPECT_EQ(control->RasterWidth(&width), S_OK);
  EXPECT_EQ(width, pane->isVisible() ? 16 : -1);
  if (const char* folder = std::getenv("MERO_SCREENSHOT_DIR")) {
    frame->grab().save(QString::fromLocal8Bit(folder) + QStringLiteral("/mero_fresh_start.png"));
  }
  Stop();
  EXPECT_EQ(GetRasterViewControl(), nullptr);
}

// A control registered from another folder that cannot load into the
// program (here a library that ends whatever loads it, as another build's
// sanitizer runtime does) gives way to the control beside the program:
// that one is registered and shown, and the error report says why.
TEST_F(MeroAppTest, ARegisteredControlThatCannotLoadGivesWayToTheProgramFoldersOwn) {
  InstallControl();
  const std::string compiler = FindProgramInPath("c++");
  ASSERT_FALSE(compiler.empty()) << "g++";
  const QString other = Home() + QStringLiteral("/andere");
  ASSERT_TRUE(QDir().mkpath(other));
  const QString source = other + QStringLiteral("/fatal.cpp");
  const QString library = other + QStringLiteral("/ZevActiveFormProj1.so");
  {
    QFile file(source);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(
        "#include <unistd.h>\n"
        "__attribute__((constructor)) static void Fatal() { _exit(7); }\n");
  }
  DWORD exit = 1;
  ASSERT_TRUE(RunProgramAndWait(
      {compiler, "-shared", "-fPIC", "-o", library.toStdString(), source.toStdString()}, {},
      &exit));
  ASSERT_EQ(exit, 0u);
  TInprocServerEntry entry;
  entry.Clsid = kCLSID_ZevActiveFormX;
  entry.Name = "ZevActiveFormX";
  entry.ProgId = "ZevActiveFormProj1.ZevActiveFormX";
  entry.Path = library.toStdString();
  ASSERT_EQ(RegisterInprocServer(entry), S_OK);

  CMainFrame* frame = Start();
  ASSERT_NE(frame, nullptr);
  ProcessEvents();
  ASSERT_NE(GetRasterViewControl(), nullptr);
  EXPECT_EQ(
      QFileInfo(QString::fromStdString(FindInprocServer(kCLSID_ZevActiveFormX)))
          .canonicalFilePath(),
      QFileInfo(ProgramFolder() + QStringLiteral("ZevActiveFormProj1.so")).canonicalFilePath());
  EXPECT_TRUE(m_prompt.MessageTexts().isEmpty())
      << m_prompt.MessageTexts().join(u'\n').toStdString();
  ASSERT_EQ(m_errors.size(), 1) << m_errors.join(u'\n').toStdString();
  EXPECT_TRUE(m_errors.front().contains(library)) << m_errors.front().toStdString();
  EXPECT_TRUE(m_errors.front().contains(QStringLiteral("wird verwendet")));
  Stop();
}

// Without a raster view control beside the program (none registered,
// none to register) there is no document view: the message is shown once
// and the start ends without a main window.
TEST_F(MeroAppTest, AStartWithoutTheControlEndsAfterItsMessage) {
  m_pApp = std::make_unique<CMeroApp>(QStringList{}, ProgramFolder());
  EXPECT_FALSE(m_pApp->InitInstance());
  ProcessEvents();
  EXPECT_EQ(m_prompt.MessageTexts(), QStringList{ViewerControlMissingMessage()});
  EXPECT_EQ(GetDocumentViewPane(), nullptr);
  for (QWidget* window : QApplication::topLevelWidgets()) {
    EXPECT_FALSE(window->isVisible()) << window->objectName().toStdString();
    EXPECT_EQ(window->findChild<QWidget*>(QStringLiteral("Dokumentenansicht")), nullptr);
  }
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
      {CMainFrame::kKalender, "Kalender"},
      {CMainFrame::kMeldungen, "Meldungen"},
      {CMainFrame::kDokumentenansicht, "Dokumentenansicht"},
      {CMainFrame::kVerzeichnisbaum, "Verzeichnisbaum"},
      {CMainFrame::kPreview, "Vorschau"},
      {CMainFrame::kSuchfenster, "Suchfenster"},
      {CMainFrame::kOrdnerliste, "Ordnerliste"},
      {CMainFrame::kIndex, "Index"},
      {CMainFrame::kVorlagen, "Vorlagen"},
  };
  for (const PaneCase& pane : panes) {
    QDockWidget* dock = frame->FindPane(pane.id);
    ASSERT_NE(dock, nullptr) << pane.id;
    EXPECT_EQ(dock->windowTitle(), QString::fromUtf8(pane.title)) << pane.id;
    EXPECT_EQ(frame->dockWidgetArea(dock), Qt::BottomDockWidgetArea) << pane.id;
  }
  QStringList menus;
  for (QAction* action : frame->menuBar()->actions()) menus << action->text();
  EXPECT_EQ(menus, (QStringList{"&Datei", "&Bearbeiten", "&Erfassen", "E&xtras",
                                "Dokumenten&ansicht", "&Fenster", "&Toolbar", "&Hilfe"}));
  // Alt and a letter opens one menu, and in "Datei" one command: no letter
  // marks two of them; Ctrl+S saves.
  const auto mnemonics = [](const QList<QAction*>& actions) {
    QStringList letters;
    for (QAction* action : actions) {
      const QString text = action->text();
      const qsizetype at = text.indexOf(u'&');
      if (at >= 0 && at + 1 < text.size()) letters << text.mid(at + 1, 1).toLower();
    }
    return letters;
  };
  const QStringList top = mnemonics(frame->menuBar()->actions());
  EXPECT_EQ(QSet<QString>(top.begin(), top.end()).size(), top.size())
      << top.join(u' ').toStdString();
  QMenu* file = frame->menuBar()->actions().front()->menu();
  ASSERT_NE(file, nullptr);
  const QStringList inFile = mnemonics(file->actions());
  EXPECT_EQ(QSet<QString>(inFile.begin(), inFile.end()).size(), inFile.size())
      << inFile.join(u' ').toStdString();
  bool saveKey = false;
  for (const QShortcut* key : frame->findChildren<QShortcut*>())
    saveKey = saveKey || key->key() == QKeySequence(QStringLiteral("Ctrl+S"));
  EXPECT_TRUE(saveKey);
  EXPECT_FALSE(frame->GetCaptionText().isEmpty());

  // The conversion library, the control of the program folder and the
  // scanner's source manager are loaded without a word.
  EXPECT_TRUE(frame->GetImageLibrary()->IsLoaded());
  EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join(QStringLiteral("\n")).toStdString();
  EXPECT_FALSE(m_prompt.MessageTexts().contains(ViewerControlMissingMessage()));
  EXPECT_FALSE(m_prompt.MessageTexts().contains(QStringLiteral("Unable to load Twain Driver.")));

  // The first start's look and the new project of the post-create step.
  EXPECT_EQ(frame->GetLook(), CMainFrame::kLookDark);
  ASSERT_EQ(frame->Projects().size(), 1u);
  frame->resize(1280, 800);
  ProcessEvents();
  // A first start's panes: the document view big enough to read a page
  // in, the directory tree beside it with room for its names.
  frame->SizeFreshPanes();
  ProcessEvents();
  const QDockWidget* view = frame->FindPane(CMainFrame::kDokumentenansicht);
  EXPECT_GE(view->width(), 1280 * 35 / 100) << view->width();
  EXPECT_GE(view->height(), 800 * 3 / 10) << view->height();
  EXPECT_GE(frame->FindPane(CMainFrame::kVerzeichnisbaum)->width(), 250);
  // The picture: the menu titles and today's date in the caption bar.
  const QImage shot = ui::test::GrabToPng(frame, QStringLiteral("main_frame"));
  QMenuBar* menuBar = frame->menuBar();
  for (QAction* menu : menuBar->actions()) {
    EXPECT_GT(
        ui::test::InkPixels(shot, ui::test::RectIn(menuBar, frame, menuBar->actionGeometry(menu))),
        20)
        << menu->text().toStdString();
  }
  QLabel* date = nullptr;
  for (QLabel* label : frame->GetCaptionBar()->findChildren<QLabel*>())
    if (label->text() == frame->GetCaptionText()) date = label;
  ASSERT_NE(date, nullptr);
  EXPECT_TRUE(ui::test::IsShownWhole(date));
  EXPECT_GT(ui::test::InkPixels(shot, ui::test::RectIn(date, frame)), 30);

  // Without a project the document area shows its dark green background
  // with the version line.
  ASSERT_TRUE(frame->CloseProject(frame->Projects()[0], false));
  ProcessEvents();
  const QImage empty =
      ui::test::GrabToPng(frame->MdiArea()->viewport(), QStringLiteral("main_frame_empty"));
  ASSERT_FALSE(empty.isNull());
  EXPECT_EQ(empty.pixelColor(5, 5), QColor(0, 32, 0));
  // The version line stands on its baseline 280 pixels down, and nothing
  // below it.
  EXPECT_GT(ui::test::InkPixels(empty, QRect(10, 262, 360, 24)), 50);
  EXPECT_EQ(ui::test::InkPixels(empty, QRect(10, 300, 360, 100)), 0);
}

TEST_F(MeroAppTest, WithoutTheConversionLibraryTheStartEndsAfterTheReport) {
  QFile::remove(ProgramFolder() + QStringLiteral("libzevv.so"));
  m_pApp = std::make_unique<CMeroApp>(QStringList{}, ProgramFolder());
  EXPECT_FALSE(m_pApp->InitInstance());
  EXPECT_EQ(m_pApp->GetMainFrame(), nullptr);
  ASSERT_EQ(m_errors.size(), 1);
  EXPECT_EQ(m_errors[0],
            ImageLibraryLoader::MissingMessage(ProgramFolder() + QStringLiteral("libzevv.so")));
}

TEST_F(MeroAppTest, PaneSwitchesShowAndHideTheirPane) {
  CMainFrame* frame = Start();
  struct Case {
    unsigned command;
    int pane;
  };
  const Case cases[] = {
      {ID_FENSTER_MELDUNGEN, CMainFrame::kMeldungen},
      {ID_FENSTER_DOKUMENTENANSICHT, CMainFrame::kDokumentenansicht},
      {ID_FENSTER_VERZEICHNISBAUM, CMainFrame::kVerzeichnisbaum},
      {ID_FENSTER_PREVIEW, CMainFrame::kPreview},
      {ID_FENSTER_SUCHFENSTER, CMainFrame::kSuchfenster},
      {ID_FENSTER_ORDNERLISTE, CMainFrame::kOrdnerliste},
      {ID_FENSTER_TERMINKALENDER, CMainFrame::kKalender},
      {ID_FENSTER_VORLAGEN, CMainFrame::kVorlagen},
      {ID_FENSTER_INDEX, CMainFrame::kIndex},
  };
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
  // The ticks counted after the frame's own handler: a job run in tick n
  // sees n ticks counted.
  QSignalSpy ticks(frame->GetJobTimer(), &QTimer::timeout);
  std::vector<qsizetype> ranInTick;
  for (const char* name : {"eins", "zwei"}) {
    CJobQueue::Instance().AddJob(new CFunctionJob(QString::fromLatin1(name), 0, FALSE,
                                                  [&] { ranInTick.push_back(ticks.count()); }));
  }
  while (ranInTick.size() < 2 && ticks.wait(3000)) {
  }
  ASSERT_EQ(ranInTick.size(), 2u);
  EXPECT_GT(ranInTick[1], ranInTick[0]) << "both due jobs ran in one tick";
}

TEST_F(MeroAppTest, FirstStartWritesTheKeyStoreAndTheFileType) {
  Start();
  EXPECT_EQ(GetProfileInt("MainFrame", "ProjektTreeSizeX", -1), 260);
  EXPECT_EQ(g_nProjectTreeWidth, 260);
  EXPECT_EQ(GetProfileInt("Settings", "ApplicationLook", -1), CMainFrame::kLookDark);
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
  // The desktop learns the same type at the same step.
  const QString entry =
      ReadFile(Home() + QStringLiteral("/.local/share/applications/mero.desktop"));
  EXPECT_TRUE(entry.contains(QStringLiteral("\nExec=") + DesktopExecArgument(GetModuleFilePath()) +
                             QStringLiteral(" %f\n")))
      << entry.toStdString();
  EXPECT_TRUE(
      QFileInfo::exists(Home() + QStringLiteral("/.local/share/mime/packages/mero-qrf.xml")));
}

TEST_F(MeroAppTest, TheStartLoadsQtsGermanTexts) {
  if (!QFileInfo::exists(ui::QtTranslationFile(QStringLiteral("de"))))
    GTEST_SKIP() << "Qt's translations (package qt6-translations-l10n) are not installed";
  Start();
  EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Look in:"), QStringLiteral("Suchen in:"));
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Abbrechen"));
}

TEST_F(MeroAppTest, AnUnknownStoredLookStartsInTheXpLook) {
  SetRegistryKey(CMeroApp::kRegistryKey);
  SetProfileApplication(CMeroApp::kProfileName);
  WriteProfileInt("Settings", "ApplicationLook", 1234);
  CMainFrame* frame = Start();
  EXPECT_EQ(frame->GetLook(), CMainFrame::kLookXp);
  EXPECT_EQ(GetProfileInt("Settings", "ApplicationLook", -1), CMainFrame::kLookXp);
  EXPECT_TRUE(frame->Router().Execute(ID_LAYOUT_2008_DESIGN));
  EXPECT_EQ(GetProfileInt("Settings", "ApplicationLook", -1), CMainFrame::kLook2008);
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
  WriteZip(ProgramFolder() + QStringLiteral("MERODATA.zip"), {{"Rechnungen/", {}},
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

// The root's name typed into its page and left with Tab, as a user edits
// it; the change reaches the project through the save's commit.
namespace {
void TypeProjectName(CMainFrame* frame, CMero_Dokument* document, const QString& name) {
  CProjectTree* tree = frame->WindowOf(document)->GetTreeView();
  tree->setCurrentItem(tree->FindItemByData(document->GetProjekt()));
  QCoreApplication::processEvents();
  ASSERT_NE(tree->GetFormPage(), nullptr);
  auto* edit = tree->GetFormPage()->GetDlgItemAs<QLineEdit>(CProjekt_Dialog::kIdBezeichnung);
  ASSERT_NE(edit, nullptr);
  frame->activateWindow();
  QApplication::setActiveWindow(frame);
  edit->setFocus();
  edit->selectAll();
  QTest::keyClicks(edit, name);
  QTest::keyClick(edit, Qt::Key_Tab);
  QCoreApplication::processEvents();
}
}  // namespace

TEST_F(MeroAppTest, ChangedProjectIsOfferedForSavingAndOpensWithTheSameTree) {
  CMainFrame* frame = Start();
  ASSERT_EQ(frame->Projects().size(), 1u);
  CMero_Dokument* document = frame->Projects()[0];
  TypeProjectName(frame, document, QStringLiteral("Archiv Ost"));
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
  EXPECT_EQ(reopened->GetProjekt()->GetBezeichnung(), QStringLiteral("Archiv Ost"));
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

// The save pass before closing: a cancelled question keeps the window and
// writes no workspace state; once every project agreed, the state is kept.
TEST_F(MeroAppTest, ACancelledSavePassWritesNoWorkspaceState) {
  CMainFrame* frame = Start();
  std::vector<BYTE> state;
  ASSERT_FALSE(GetProfileBinary("Settings", "WorkspaceState", &state));
  frame->Projects()[0]->GetProjekt()->NewDocumentDirectory();
  m_prompt.Clear();
  m_prompt.AnswerMessage(ui::IDCANCEL);
  EXPECT_FALSE(frame->close());
  EXPECT_FALSE(GetProfileBinary("Settings", "WorkspaceState", &state));
  m_prompt.AnswerMessage(ui::IDNO);
  EXPECT_TRUE(frame->close());
  EXPECT_TRUE(GetProfileBinary("Settings", "WorkspaceState", &state));
  EXPECT_FALSE(state.empty());
}

// The first start shows the window maximised; a later start shows it as it
// was left, its bottom panes as high as they were.
TEST_F(MeroAppTest, TheWindowAndItsPanesComeBackAsTheyWereLeft) {
  CMainFrame* frame = Start();
  ASSERT_NE(frame, nullptr);
  EXPECT_TRUE(frame->isMaximized());
  frame->showNormal();
  frame->setGeometry(40, 40, 1000, 700);
  QDockWidget* calendar = frame->FindPane(CMainFrame::kKalender);
  ASSERT_NE(calendar, nullptr);
  ProcessEvents();
  frame->resizeDocks({calendar}, {260}, Qt::Vertical);
  ProcessEvents();
  const int height = calendar->height();
  ASSERT_GT(height, 200);
  Stop();

  frame = Start();
  ASSERT_NE(frame, nullptr);
  ProcessEvents();
  EXPECT_FALSE(frame->isMaximized());
  EXPECT_EQ(frame->size(), QSize(1000, 700));
  calendar = frame->FindPane(CMainFrame::kKalender);
  EXPECT_NEAR(calendar->height(), height, 4);
}

// The program folder keeps its trailing "/", so a file name appended to it
// is a full path: by default the folder of the running program.
TEST_F(MeroAppTest, TheProgramFolderEndsWithItsSlash) {
  CMeroApp own(QStringList{});
  EXPECT_TRUE(own.GetProgramFolder().endsWith(u'/'));
  EXPECT_EQ(own.GetProgramFolder() + QFileInfo(GetModuleFilePath()).fileName(),
            GetModuleFilePath());
  CMeroApp given(QStringList{}, Home() + QStringLiteral("/program"));
  EXPECT_EQ(given.GetProgramFolder(), ProgramFolder());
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

// A project file without a directory, opened in the program (its start-up
// passes and jobs run) and saved again, keeps its bytes: the default
// directory "Dokumente" it shows is the project's in memory only.
TEST_F(MeroAppTest, AProjectWithoutADirectoryIsSavedAsItWasRead) {
  CMainFrame* frame = Start();
  const QString path = Home() + QStringLiteral("/ohne.qrf");
  {
    ScopedCommandLine line({QStringLiteral("/ohnevorgabe")});
    CMero_Dokument bare;
    ASSERT_TRUE(bare.OnNewDocument());
    ASSERT_TRUE(bare.OnSaveDocument(path));
    bare.OnCloseDocument();
  }
  const QByteArray bytes = ReadFile(path);
  ASSERT_FALSE(bytes.contains("CVerzeichnis"));

  CMero_Dokument* document = frame->OpenProject(path);
  ASSERT_NE(document, nullptr);
  ProcessEvents();
  ASSERT_NE(document->GetProjekt()->GetVerzeichnis(), nullptr);
  ASSERT_EQ(document->GetProjekt()->GetVerzeichnis()->GetSize(), 1);
  EXPECT_EQ(static_cast<CVerzeichnis*>(document->GetProjekt()->GetVerzeichnis()->GetAt(0))
                ->GetBezeichnung(),
            QStringLiteral("Dokumente"));
  ASSERT_TRUE(frame->SaveProject(document));
  EXPECT_EQ(ReadFile(path).toHex().toStdString(), bytes.toHex().toStdString());
}

// A project named on the command line opens in place of the start's new
// project; one that does not open leaves the new project.
TEST_F(MeroAppTest, ProjectOnTheCommandLineOpensInPlaceOfTheNewOne) {
  CMainFrame* frame = Start();
  const QString path = Home() + QStringLiteral("/cmd.qrf");
  m_prompt.AnswerFile(path);
  ASSERT_TRUE(frame->SaveProject(frame->Projects()[0]));
  Stop();

  frame = Start({QStringLiteral("-noupdate"), path});
  ProcessEvents();
  ASSERT_EQ(frame->Projects().size(), 1u);
  EXPECT_EQ(frame->ActiveProject()->GetPathName(), path);
  EXPECT_EQ(frame->MdiArea()->subWindowList().size(), 1);
  EXPECT_TRUE(NOUPDATE);
  Stop();

  const QString broken = Home() + QStringLiteral("/kaputt.qrf");
  QFile file(broken);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("kein Projekt");
  file.close();
  frame = Start({broken});
  ProcessEvents();
  ASSERT_EQ(frame->Projects().size(), 1u);
  EXPECT_EQ(frame->Projects()[0]->GetPathName(), QString());
  EXPECT_EQ(frame->Projects()[0]->GetTitle(), QStringLiteral("Projekt1"));
}

// The projects open when the program closed open again at the next start
// without a project on its command line, in their order, the one shown
// then shown again, and the start's untouched new project closes; a file
// gone since is left out, a project never saved
// has nothing to open, and a project named on the command line opens
// alone.
TEST_F(MeroAppTest, TheProjectsOpenAtTheEndOpenAgainAtTheNextStart) {
  CMainFrame* frame = Start();
  const QString first = Home() + QStringLiteral("/akten.qrf");
  const QString second = Home() + QStringLiteral("/plaene.qrf");
  m_prompt.AnswerFile(first);
  ASSERT_TRUE(frame->SaveProject(frame->Projects()[0]));
  CMero_Dokument* other = frame->NewProject();
  m_prompt.AnswerFile(second);
  ASSERT_TRUE(frame->SaveProject(other));
  frame->NewProject();
  frame->MdiArea()->setActiveSubWindow(frame->WindowOf(frame->Projects()[0]));
  ASSERT_EQ(frame->ActiveProject()->GetPathName(), first);
  Stop();

  const auto paths = [](CMainFrame* f) {
    QStringList list;
    for (CMero_Dokument* d : f->Projects()) list << d->GetPathName();
    return list;
  };
  frame = Start();
  ProcessEvents();
  // The two files, in place of the start's new project.
  EXPECT_EQ(paths(frame), (QStringList{first, second}));
  EXPECT_EQ(frame->ActiveProject()->GetPathName(), first);
  // Opened again, they keep their places among the recent files.
  EXPECT_EQ(m_pApp->GetRecentFileList().Files(), (QStringList{second, first}));
  Stop();

  ASSERT_TRUE(QFile::remove(first));
  frame = Start();
  ProcessEvents();
  EXPECT_EQ(paths(frame), (QStringList{second}));
  EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join(u'\n').toStdString();
  Stop();

  const QString named = Home() + QStringLiteral("/genannt.qrf");
  ASSERT_TRUE(QFile::copy(second, named));
  frame = Start({named});
  ProcessEvents();
  EXPECT_EQ(paths(frame), (QStringList{named}));
}

TEST_F(MeroAppTest, LogSwitchWritesTheStartAndExitLines) {
  Start({QStringLiteral("/Log")});
  Stop();
  const QString log = QString::fromUtf8(ReadFile(GetLogFilePath(QDate::currentDate())));
  EXPECT_TRUE(log.contains(QStringLiteral(" Start program")));
  EXPECT_TRUE(log.contains(QStringLiteral(" Exit program")));
  EXPECT_LT(log.indexOf(QStringLiteral("Start program")),
            log.indexOf(QStringLiteral("Exit program")));
}

TEST_F(MeroAppTest, ShutDownStoresTreeWidthOptionsAndWorkspace) {
  CMainFrame* frame = Start();
  g_nProjectTreeWidth = 240;
  frame->Router().Execute(ID_BEARBEITEN_NUR_AKTUELLE_ORDNER);  // on
  Stop();
  EXPECT_EQ(GetProfileInt("MainFrame", "ProjektTreeSizeX", -1), 240);
  EXPECT_EQ(GetProfileString("COptions", "nur_aktuelle_Ordner_anzeigen", ""), "Y");
  std::vector<BYTE> state;
  EXPECT_TRUE(GetProfileBinary("Settings", "WorkspaceState", &state));
  EXPECT_FALSE(state.empty());
}

// --- Recent files -----------------------------------------------------------------------

// The entries ID_FILE_MRU_FILE1 to ID_FILE_MRU_FILE4 of the "&Datei" menu as the user sees them
// when the menu opens: the texts of the shown ones and whether each is
// enabled.
struct RecentMenu {
  QStringList texts;
  std::vector<bool> enabled;
};

RecentMenu ShownRecentEntries(CMainFrame* frame) {
  QMenu* file = nullptr;
  for (QAction* action : frame->menuBar()->actions()) {
    if (action->text() == QStringLiteral("&Datei")) file = action->menu();
  }
  RecentMenu shown;
  if (!file) return shown;
  frame->Router().UpdateMenu(file);
  for (QAction* action : file->actions()) {
    const unsigned id = ui::CommandIdOf(action);
    if (id < CMainFrame::kFirstRecentFile || id > CMainFrame::kLastRecentFile) continue;
    if (!action->isVisible()) continue;
    shown.texts << action->text();
    shown.enabled.push_back(action->isEnabled());
  }
  return shown;
}

void SetProfileKey() {
  SetRegistryKey(CMeroApp::kRegistryKey);
  SetProfileApplication(CMeroApp::kProfileName);
}

TEST_F(MeroAppTest, RecentFilesFollowSaveAndOpenAndAreStoredAtExit) {
  CMainFrame* frame = Start();
  // Empty: one greyed placeholder, the other entries hidden.
  RecentMenu menu = ShownRecentEntries(frame);
  EXPECT_EQ(menu.texts, QStringList{CMainFrame::EmptyRecentFileText()});
  EXPECT_EQ(menu.enabled, std::vector<bool>{false});

  const QString first = Home() + QStringLiteral("/erstes.qrf");
  const QString second = Home() + QStringLiteral("/zweites.qrf");
  m_prompt.AnswerFile(first);
  ASSERT_TRUE(frame->SaveProject(frame->Projects()[0], true));
  ASSERT_NE(frame->NewProject(), nullptr);
  m_prompt.AnswerFile(second);
  ASSERT_TRUE(frame->SaveProject(frame->ActiveProject(), true));
  menu = ShownRecentEntries(frame);
  EXPECT_EQ(menu.texts, (QStringList{CRecentFileList::AbbreviatePath(second, 40).prepend("&1 "),
                                     CRecentFileList::AbbreviatePath(first, 40).prepend("&2 ")}));
  EXPECT_EQ(menu.enabled, (std::vector<bool>{true, true}));
  Stop();

  SetProfileKey();
  EXPECT_EQ(GetProfileString("Recent File List", "File1", ""), second.toStdString());
  EXPECT_EQ(GetProfileString("Recent File List", "File2", ""), first.toStdString());
  EXPECT_EQ(GetProfileString("Recent File List", "File3", "<fehlt>"), "<fehlt>");

  // The next start shows them; choosing the second opens it and puts it
  // first.
  frame = Start();
  EXPECT_EQ(ShownRecentEntries(frame).texts.size(), 2);
  ASSERT_TRUE(frame->Router().Execute(CMainFrame::kFirstRecentFile + 1));
  ASSERT_NE(frame->ActiveProject(), nullptr);
  EXPECT_EQ(frame->ActiveProject()->GetPathName(), first);
  EXPECT_EQ(m_pApp->GetRecentFileList().Files(), (QStringList{first, second}));
}

TEST_F(MeroAppTest, ARecentFileThatIsGoneOrNoProjectIsToldAndDropped) {
  const QString gone = Home() + QStringLiteral("/verschwunden.qrf");
  const QString foreign = Home() + QStringLiteral("/fremd.qrf");
  const QString good = Home() + QStringLiteral("/gut.qrf");
  {
    QFile file(foreign);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray("\x07\x00\x00\x00", 4));
  }
  CMainFrame* frame = Start();
  m_prompt.AnswerFile(good);
  ASSERT_TRUE(frame->SaveProject(frame->Projects()[0], true));
  Stop();
  SetProfileKey();
  WriteProfileString("Recent File List", "File1", gone.toUtf8().constData());
  WriteProfileString("Recent File List", "File2", foreign.toUtf8().constData());
  WriteProfileString("Recent File List", "File3", good.toUtf8().constData());

  frame = Start();
  ASSERT_EQ(ShownRecentEntries(frame).texts.size(), 3);
  m_prompt.Clear();
  m_errors.clear();
  const size_t projects = frame->Projects().size();
  EXPECT_TRUE(frame->Router().Execute(CMainFrame::kFirstRecentFile));
  ASSERT_EQ(m_prompt.MessageTexts().size(), 1);
  EXPECT_TRUE(m_prompt.MessageTexts()[0].startsWith(QStringLiteral("Die Datei ") + gone +
                                                    QStringLiteral(" wurde nicht gefunden.")));
  EXPECT_EQ(m_pApp->GetRecentFileList().Files(), (QStringList{foreign, good}));

  // A file that is there but opens as no project: the open tells why and
  // the entry goes as well.
  EXPECT_TRUE(frame->Router().Execute(CMainFrame::kFirstRecentFile));
  EXPECT_EQ(m_errors.size() + m_prompt.MessageTexts().size(), 2);
  EXPECT_EQ(frame->Projects().size(), projects);
  EXPECT_EQ(ShownRecentEntries(frame).texts,
            QStringList{CRecentFileList::AbbreviatePath(good, 40).prepend("&1 ")});
  Stop();
  SetProfileKey();
  EXPECT_EQ(GetProfileString("Recent File List", "File1", ""), good.toStdString());
  EXPECT_EQ(GetProfileString("Recent File List", "File2", "<fehlt>"), "<fehlt>");
}

// --- Add-ons ----------------------------------------------------------------------------

TEST_F(MeroAppTest, AddOnsOfTheAddOnFolderAreKeptUntilTheWindowGoes) {
  const QString folder = ProgramFolder() + QStringLiteral("Erweiterungen");
  ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/kein.rll")));
  for (const char* name : {"texte.rll", "barcode.rll", "notiz.txt"}) {
    QFile file(folder + u'/' + QString::fromLatin1(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("nicht geladen");
  }
  SetProfileKey();
  WriteProfileString("COptions", "Addon_Verzeichnis", folder.toUtf8().constData());
  CMainFrame* frame = Start();
  ASSERT_EQ(frame->GetAddOns().size(), 2u);
  EXPECT_EQ(frame->GetAddOns()[0]->GetFile(), folder + QStringLiteral("/barcode.rll"));
  EXPECT_EQ(frame->GetAddOns()[1]->GetFile(), folder + QStringLiteral("/texte.rll"));
  for (const auto& addOn : frame->GetAddOns()) {
    EXPECT_EQ(addOn->GetModule(), nullptr);
    EXPECT_TRUE(addOn->GetExtension().isEmpty());
  }
  frame->DestroyFrame();
  EXPECT_TRUE(frame->GetAddOns().empty());
}

// --- Pictures ---------------------------------------------------------------------------

// A strip of n pictures of w by h, picture i filled with the colour
// (8 * i, 100, 200) and with magenta in its top-left pixel.
QImage MakeStrip(int n, int w, int h) {
  QImage strip(n * w, h, QImage::Format_RGB32);
  for (int i = 0; i < n; ++i) {
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) strip.setPixel(i * w + x, y, qRgb(8 * i, 100, 200));
    }
    strip.setPixel(i * w, 0, qRgb(255, 0, 255));
  }
  return strip;
}

QImage IconImage(const QIcon& icon, QSize size) {
  return icon.pixmap(size).toImage();
}

TEST_F(MeroAppTest, ToolbarCaptionPanesAndLogoTakeTheirBitmaps) {
  // Fewer pictures than buttons, so the last buttons keep drawn ones.
  const int strip = 30;
  QImage logo(60, 40, QImage::Format_RGB32);
  logo.fill(QColor(250, 200, 0));
  SetFrameBitmapLoader([&](int id) -> QImage {
    switch (id) {
      case 150:
        return MakeStrip(strip, 16, 15);
      case 1377:
        return MakeStrip(2, 16, 16);
      case 1378:
        return MakeStrip(1, 24, 12);
      case CMainFrame::kKalender:
        return MakeStrip(1, 16, 16);
      case 1402:
        return logo;
      default:
        return QImage();
    }
  });
  CMainFrame* frame = Start();

  QToolBar* toolbar = frame->findChild<QToolBar*>(QStringLiteral("Bar-59392"));
  ASSERT_NE(toolbar, nullptr);
  EXPECT_EQ(toolbar->windowTitle(), QStringLiteral("Standard"));
  std::vector<QAction*> buttons;
  for (QAction* action : toolbar->actions()) {
    if (!action->isSeparator() && ui::CommandIdOf(action) != 0) buttons.push_back(action);
  }
  ASSERT_EQ(buttons.size(), 32u);
  struct ButtonCase {
    size_t position;
    unsigned id;
  };
  // Positions count the buttons only: ID_BEARBEITEN_ALLES_DEMARKIEREN
  // follows the first separator.
  for (const ButtonCase& c :
       {ButtonCase{0, ID_FILE_NEW}, ButtonCase{5, ID_BEARBEITEN_ALLES_DEMARKIEREN},
        ButtonCase{29, ID_FENSTER_VORLAGEN}}) {
    ASSERT_EQ(ui::CommandIdOf(buttons[c.position]), c.id);
    const QImage picture = IconImage(buttons[c.position]->icon(), QSize(16, 15));
    ASSERT_EQ(picture.size(), QSize(16, 15)) << c.id;
    EXPECT_EQ(picture.pixelColor(5, 5), QColor(8 * static_cast<int>(c.position), 100, 200)) << c.id;
    EXPECT_EQ(picture.pixelColor(0, 0).alpha(), 0) << c.id;  // magenta is transparent
  }
  for (size_t i = strip; i < buttons.size(); ++i) {
    EXPECT_FALSE(buttons[i]->icon().isNull()) << ui::CommandIdOf(buttons[i]);
  }

  // The caption bar: its picture at the right end, after the date.
  ASSERT_FALSE(frame->GetCaptionPicture().isNull());
  EXPECT_EQ(frame->GetCaptionPicture().pixelColor(0, 0).alpha(), 0);
  auto* picture = frame->GetCaptionBar()->findChild<QLabel*>(QStringLiteral("CaptionPicture"));
  ASSERT_NE(picture, nullptr);
  frame->resize(1000, 700);
  ProcessEvents();
  for (QLabel* label : frame->GetCaptionBar()->findChildren<QLabel*>()) {
    if (label != picture) {
      EXPECT_LT(label->geometry().right(), picture->geometry().left());
    }
  }

  // The collection holds the two pictures of 1377 and the calendar's; only
  // the calendar pane has a bitmap of its own and so an icon.
  ASSERT_EQ(frame->GetPaneImages().size(), 3u);
  EXPECT_FALSE(frame->FindPane(CMainFrame::kKalender)->windowIcon().isNull());
  EXPECT_EQ(IconImage(frame->FindPane(CMainFrame::kKalender)->windowIcon(), QSize(16, 16))
                .pixelColor(8, 8),
            QColor(0, 100, 200));
  EXPECT_TRUE(frame->FindPane(CMainFrame::kMeldungen)->windowIcon().isNull());

  // The logo in the empty document area, from (10, 60).
  ASSERT_TRUE(frame->CloseProject(frame->Projects()[0], false));
  ProcessEvents();
  const QImage area =
      ui::test::GrabToPng(frame->MdiArea()->viewport(), QStringLiteral("main_frame_pictures"));
  EXPECT_EQ(area.pixelColor(12, 62), QColor(250, 200, 0));
  EXPECT_EQ(area.pixelColor(8, 58), QColor(0, 32, 0));
}

TEST_F(MeroAppTest, MissingBitmapsLeaveDrawnButtonsAndNoPictures) {
  SetFrameBitmapLoader([](int) { return QImage(); });
  CMainFrame* frame = Start();
  QToolBar* toolbar = frame->findChild<QToolBar*>(QStringLiteral("Bar-59392"));
  ASSERT_NE(toolbar, nullptr);
  for (QAction* action : toolbar->actions()) {
    if (ui::CommandIdOf(action) != 0) {
      EXPECT_FALSE(action->icon().isNull()) << ui::CommandIdOf(action);
    }
  }
  EXPECT_TRUE(frame->GetCaptionPicture().isNull());
  EXPECT_EQ(frame->GetCaptionBar()->findChild<QLabel*>(QStringLiteral("CaptionPicture")), nullptr);
  EXPECT_TRUE(frame->GetPaneImages().empty());
  EXPECT_TRUE(frame->GetLogo().isNull());
}

TEST_F(MeroAppTest, TheProgramsOwnBitmapsAreUsedWhereTheyExist) {
  CMainFrame* frame = Start();
  const auto masked = [](int id) {
    return WithTransparentColour(ui::LoadBitmapResource(id), kFrameTransparentColour);
  };
  QToolBar* toolbar = frame->findChild<QToolBar*>(QStringLiteral("Bar-59392"));
  ASSERT_NE(toolbar, nullptr);
  QAction* first = toolbar->actions().value(0);
  ASSERT_NE(first, nullptr);
  ASSERT_EQ(ui::CommandIdOf(first), ID_FILE_NEW);
  const QImage strip = masked(CMainFrame::kFrameResource);
  ASSERT_GE(strip.width(), 16) << "the program's toolbar strip";
  EXPECT_EQ(IconImage(first->icon(), QSize(16, 15)).convertToFormat(QImage::Format_ARGB32),
            strip.copy(0, 0, 16, 15).convertToFormat(QImage::Format_ARGB32));
  EXPECT_EQ(frame->GetCaptionPicture(), masked(CMainFrame::kCaptionBitmap));
  EXPECT_FALSE(frame->GetLogo().isNull());
  EXPECT_EQ(frame->GetLogo(), ui::LoadBitmapResource(CMainFrame::kLogo));
  for (const CMainFrame::PaneInfo& pane : CMainFrame::Panes()) {
    EXPECT_EQ(frame->FindPane(pane.id)->windowIcon().isNull(), masked(pane.id).isNull()) << pane.id;
  }
}

TEST(FramePictureTest, StripsAreCutIntoWholeCellsWithMagentaTransparent) {
  struct Case {
    QSize strip;
    QSize cell;
    size_t pictures;
    QSize first;
  };
  const Case cases[] = {
      {{48, 15}, {16, 15}, 3, {16, 15}},
      {{50, 15}, {16, 15}, 3, {16, 15}},  // a broken last cell is left out
      {{12, 12}, {16, 16}, 1, {12, 12}},  // narrower than a cell: one picture
      {{32, 20}, {16, 16}, 2, {16, 16}},  // higher than a cell: cut to it
      {{0, 0}, {16, 16}, 0, {}},
  };
  for (const Case& c : cases) {
    QImage strip;
    if (!c.strip.isEmpty()) {
      strip = QImage(c.strip, QImage::Format_RGB32);
      strip.fill(Qt::white);
    }
    const std::vector<QImage> pictures = SplitImageStrip(strip, c.cell);
    ASSERT_EQ(pictures.size(), c.pictures) << c.strip.width();
    if (!pictures.empty()) {
      EXPECT_EQ(pictures.front().size(), c.first) << c.strip.width();
    }
  }
  const QImage masked = WithTransparentColour(MakeStrip(1, 4, 4), kFrameTransparentColour);
  EXPECT_EQ(masked.pixelColor(0, 0).alpha(), 0);
  EXPECT_EQ(masked.pixelColor(1, 0), QColor(0, 100, 200));
}

// --- Start-up ties and the command guard --------------------------------------------------

TEST_F(MeroAppTest, ProgressPopupsAndTheOptionsDialogUseTheRealWindows) {
  CMainFrame* frame = Start();
  EXPECT_EQ(CProgressPopup::GetMainWindow(), frame);
  std::unique_ptr<IProgressPopup> popup = CreateProgressPopup(QStringLiteral("Suchen"));
  auto* windowed = dynamic_cast<CProgressPopup*>(popup.get());
  ASSERT_NE(windowed, nullptr);
  ASSERT_TRUE(windowed->HasWindow());
  EXPECT_EQ(windowed->GetWindow()->parentWidget(), frame);
  popup.reset();

  // "&Parameter" opens the options dialog; Cancel closes it.
  bool shown = false;
  QTimer::singleShot(0, [&] {
    if (auto* dialog = dynamic_cast<COptions_Dialog*>(QApplication::activeModalWidget())) {
      shown = true;
      dialog->SendCommand(ui::IDCANCEL);
    }
  });
  EXPECT_TRUE(frame->Router().Execute(ID_EXTRAS_PARAMETER));
  EXPECT_TRUE(shown);

  Stop();
  EXPECT_EQ(CProgressPopup::GetMainWindow(), nullptr);
}

TEST_F(MeroAppTest, PostCreateCommandSetsUpTheDataFolderOnlyOnce) {
  CMainFrame* frame = Start();
  ASSERT_EQ(frame->Projects().size(), 1u);
  const unsigned postCreate = ui::RegisterWindowMessage(QStringLiteral("VantoPostCreateWindow"));
  ASSERT_NE(postCreate, 0u);
  frame->HandleCommand(postCreate);
  ProcessEvents();
  EXPECT_EQ(frame->Projects().size(), 1u);
  EXPECT_TRUE(QFileInfo(DataFolder()).isDir());
}

TEST_F(MeroAppTest, ACommandThatRaisesAFrameworkExceptionIsNotHandled) {
  CMainFrame* frame = Start();
  // Two commands in the add-ons' range.
  const unsigned raisesUser = ID_ADDON_FIRST + 50;
  const unsigned raisesOther = ID_ADDON_FIRST + 51;
  frame->MapCommand(raisesUser, [] { throw CUserException(); });
  frame->MapCommand(raisesOther, [] { throw CException(QStringLiteral("Fehler")); });
  m_prompt.Clear();
  m_errors.clear();
  for (unsigned id : {raisesUser, raisesOther}) {
    EXPECT_FALSE(frame->Router().Execute(id)) << id;
  }
  EXPECT_TRUE(m_prompt.MessageTexts().isEmpty());
  EXPECT_TRUE(m_errors.isEmpty());
  // Still running: a command afterwards works.
  EXPECT_TRUE(frame->Router().Execute(ID_LAYOUT_2008_DESIGN));
  EXPECT_EQ(frame->GetLook(), CMainFrame::kLook2008);
}

}  // namespace

TEST_F(MeroAppTest, TheProjectTreeShowsPicturesAndTheFormPagesOfItsEntries) {
  CMainFrame* frame = Start();
  ASSERT_EQ(frame->Projects().size(), 1u);
  CMero_Dokument* document = frame->Projects()[0];
  CDokumentFenster* window = frame->WindowOf(document);
  ASSERT_NE(window, nullptr);
  CProjectTree* tree = window->GetTreeView();
  CProjekt* project = document->GetProjekt();
  auto* directory = static_cast<CVerzeichnis*>(project->GetVerzeichnis()->GetAt(0));
  tree->EnsureEntryItem(directory);
  QTreeWidgetItem* projectItem = tree->FindItemByData(project);
  QTreeWidgetItem* directoryItem = tree->FindItemByData(directory);
  ASSERT_NE(projectItem, nullptr);
  ASSERT_NE(directoryItem, nullptr);
  EXPECT_FALSE(projectItem->icon(0).isNull());
  EXPECT_FALSE(directoryItem->icon(0).isNull());
  EXPECT_EQ(project->GetImageIndex(), 1);

  tree->setCurrentItem(directoryItem);
  QCoreApplication::processEvents();
  ASSERT_NE(tree->GetFormPage(), nullptr);
  EXPECT_STREQ(tree->GetFormPage()->GetRuntimeClass()->m_lpszClassName, "CVerzeichnis_Dialog");
  tree->setCurrentItem(projectItem);
  QCoreApplication::processEvents();
  ASSERT_NE(tree->GetFormPage(), nullptr);
  EXPECT_STREQ(tree->GetFormPage()->GetRuntimeClass()->m_lpszClassName, "CProjekt_Dialog");
  EXPECT_EQ(tree->GetFormPage()->GetDlgItemText(5501), project->GetBezeichnung());
}

// The project's window opens with the project selected: its page shows
// the project's own fields ("Bezeichnung") from the start, ready to edit.
TEST_F(MeroAppTest, TheFirstPageShowsTheProjectFromTheStart) {
  CMainFrame* frame = Start();
  QCoreApplication::processEvents();
  CMero_Dokument* document = frame->Projects()[0];
  CProjectTree* tree = frame->WindowOf(document)->GetTreeView();
  ASSERT_NE(tree->GetFormPage(), nullptr);
  EXPECT_EQ(tree->GetFormPage()->GetEntry(), document->GetProjekt());
  EXPECT_TRUE(tree->GetFormPage()->isEnabled());
  EXPECT_EQ(tree->GetFormPage()->GetDlgItemText(5501), QStringLiteral("Mero"));
  EXPECT_FALSE(document->IsModified());
}

// "&Neues &Fenster" opens another window on the active project; closing
// one of them asks nothing and keeps the project, which goes with its last.
TEST_F(MeroAppTest, ANewWindowShowsTheActiveProjectOnceMore) {
  CMainFrame* frame = Start();
  QCoreApplication::processEvents();
  m_prompt.Clear();
  CMero_Dokument* document = frame->Projects()[0];
  const auto enabled = [&] {
    QMenu* menu = nullptr;
    for (QAction* action : frame->menuBar()->actions())
      if (action->text() == QStringLiteral("&Fenster")) menu = action->menu();
    if (!menu) return false;
    frame->Router().UpdateMenu(menu);
    for (QAction* action : menu->actions())
      if (ui::CommandIdOf(action) == ID_WINDOW_NEW) return action->isEnabled();
    return false;
  };
  EXPECT_TRUE(enabled());
  ASSERT_TRUE(frame->Router().Execute(ID_WINDOW_NEW));
  QCoreApplication::processEvents();
  const std::vector<CDokumentFenster*> windows = frame->WindowsOf(document);
  ASSERT_EQ(windows.size(), 2u);
  EXPECT_EQ(frame->Projects().size(), 1u);
  EXPECT_EQ(windows[0]->windowTitle(), QStringLiteral("Projekt1:1"));
  EXPECT_EQ(windows[1]->windowTitle(), QStringLiteral("Projekt1:2"));
  EXPECT_EQ(frame->ActiveProject(), document);
  // Both trees show the same project.
  EXPECT_NE(windows[1]->GetTreeView()->FindItemByData(document->GetProjekt()), nullptr);

  document->SetModifiedFlag(TRUE);
  windows[1]->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(m_prompt.Questions().empty()) << m_prompt.MessageTexts().join(u'|').toStdString();
  ASSERT_EQ(frame->Projects().size(), 1u);
  EXPECT_EQ(frame->WindowsOf(document).size(), 1u);
  EXPECT_TRUE(document->IsModified());

  // Closing the project closes every window of it, after the one question.
  ASSERT_TRUE(frame->Router().Execute(ID_WINDOW_NEW));
  EXPECT_EQ(frame->WindowsOf(document).size(), 2u);
  m_prompt.AnswerMessage(ui::IDNO);
  EXPECT_TRUE(frame->CloseProject(document));
  QCoreApplication::processEvents();
  EXPECT_EQ(m_prompt.MessageTexts(),
            QStringList{QStringLiteral("Änderungen in Projekt1 speichern?")});
  EXPECT_TRUE(frame->Projects().empty());
  EXPECT_TRUE(frame->MdiArea()->subWindowList().isEmpty());
  EXPECT_FALSE(enabled());
}

// --- Saving what the form page holds ----------------------------------------------------

TEST_F(MeroAppTest, ASavedProjectClosesWithoutTheQuestionAndALaterChangeStillAsks) {
  const unsigned saveCommands[] = {ID_FILE_SAVE, ID_FILE_SAVE_AS};
  for (const unsigned save : saveCommands) {
    CMainFrame* frame = Start();
    CMero_Dokument* document = frame->Projects()[0];
    TypeProjectName(frame, document, QStringLiteral("Archiv Nord"));
    const QString path = Home() + QStringLiteral("/gespeichert-%1.qrf").arg(save);
    m_prompt.Clear();
    m_prompt.AnswerFile(path);
    ASSERT_TRUE(frame->Router().Execute(save));
    ASSERT_TRUE(QFileInfo::exists(path)) << save;
    EXPECT_EQ(document->GetProjekt()->GetBezeichnung(), QStringLiteral("Archiv Nord"));

    // Nothing changed since the save: the project closes without asking.
    EXPECT_TRUE(frame->Router().Execute(ID_FILE_CLOSE));
    ProcessEvents();
    EXPECT_TRUE(m_prompt.MessageTexts().isEmpty()) << save;
    EXPECT_TRUE(frame->Projects().empty()) << save;

    // Opened again, saved, then changed: the question comes.
    document = frame->OpenProject(path);
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->GetProjekt()->GetBezeichnung(), QStringLiteral("Archiv Nord"));
    TypeProjectName(frame, document, QStringLiteral("Archiv Ost"));
    m_prompt.AnswerFile(path);
    ASSERT_TRUE(frame->Router().Execute(save));
    TypeProjectName(frame, document, QStringLiteral("Archiv West"));
    m_prompt.Clear();
    m_prompt.AnswerMessage(ui::IDNO);
    EXPECT_TRUE(frame->Router().Execute(ID_FILE_CLOSE));
    ProcessEvents();
    EXPECT_EQ(m_prompt.MessageTexts(),
              QStringList{QStringLiteral("Änderungen in %1 speichern?").arg(path)})
        << save;
    Stop();
  }
}

// --- The "&Toolbar" menu, the toolbar's buttons and the commands still to come -----------

namespace {

QMenu* MenuNamed(CMainFrame* frame, const QString& title) {
  for (QAction* action : frame->menuBar()->actions())
    if (action->text() == title) return action->menu();
  return nullptr;
}

// The entries a menu shows when it opens: visible, no separators.
QList<QAction*> ShownEntries(QMenu* menu) {
  emit menu->aboutToShow();
  QList<QAction*> shown;
  for (QAction* action : menu->actions())
    if (action->isVisible() && !action->isSeparator()) shown.append(action);
  return shown;
}

}  // namespace

TEST_F(MeroAppTest, TheToolbarMenuListsTheBarsByNameAndShowsAndHidesThem) {
  CMainFrame* frame = Start();
  QMenu* menu = MenuNamed(frame, QStringLiteral("&Toolbar"));
  ASSERT_NE(menu, nullptr);
  QToolBar* standard = frame->findChild<QToolBar*>(QStringLiteral("Bar-59392"));
  ASSERT_NE(standard, nullptr);
  QToolBar* caption = frame->GetCaptionBar();

  QList<QAction*> entries = ShownEntries(menu);
  QStringList texts;
  for (QAction* entry : entries) texts << entry->text();
  EXPECT_EQ(texts, (QStringList{QStringLiteral("Standard"), QStringLiteral("&Titelleiste")}));
  for (QAction* entry : entries) {
    EXPECT_TRUE(entry->isEnabled()) << entry->text().toStdString();
    EXPECT_TRUE(entry->isCheckable()) << entry->text().toStdString();
    EXPECT_TRUE(entry->isChecked()) << entry->text().toStdString();
  }

  // Each entry hides its bar and shows it again, with its check mark.
  struct Case {
    int entry;
    QToolBar* bar;
  };
  for (const Case& c : {Case{0, standard}, Case{1, caption}}) {
    ShownEntries(menu)[c.entry]->trigger();
    EXPECT_TRUE(c.bar->isHidden()) << c.entry;
    EXPECT_FALSE(ShownEntries(menu)[c.entry]->isChecked()) << c.entry;
    ShownEntries(menu)[c.entry]->trigger();
    EXPECT_FALSE(c.bar->isHidden()) << c.entry;
    EXPECT_TRUE(ShownEntries(menu)[c.entry]->isChecked()) << c.entry;
  }
  // Opened again and again, the list stays one entry per bar.
  EXPECT_EQ(ShownEntries(menu).size(), 2);
}

// A scanner session that counts what it was asked.
class CountingTwainSession : public ITwainSession {
 public:
  explicit CountingTwainSession(QStringList* calls) : m_pCalls(calls) {}
  bool SelectSource() override { return *m_pCalls << QStringLiteral("SelectSource"), false; }
  bool Acquire(int count) override {
    return *m_pCalls << QStringLiteral("Acquire %1").arg(count), false;
  }
  void SetRescanTarget(const QString& path) override {
    *m_pCalls << QStringLiteral("Rescan ") + path;
  }

 private:
  QStringList* m_pCalls;
};

// Commands that wait for their subsystem stand greyed, as does the
// toolbar's unused last button; the scanner's commands are offered and
// their menu entries and keys reach the frame's scanner session.
TEST_F(MeroAppTest, TheUnusedButtonStandsGreyedAndTheScanCommandsReachTheScanner) {
  QStringList scannerCalls;
  SetTwainSessionFactory([&] { return std::make_unique<CountingTwainSession>(&scannerCalls); });
  CMainFrame* frame = Start();
  SetTwainSessionFactory(nullptr);
  const std::vector<unsigned>& waiting = CMainFrame::CommandsAwaitingTheirSubsystem();
  const unsigned scanCommands[] = {ID_DATEI_SCANNER_AUSWAEHLEN, ID_DATEI_SCANNEN,
                                   ID_DATEI_MEHRERE_SEITEN_SCANNEN};
  for (const unsigned id : scanCommands) {
    EXPECT_EQ(std::find(waiting.begin(), waiting.end(), id), waiting.end()) << id;
  }

  // In the menus.
  int scanEntries = 0;
  for (QAction* top : frame->menuBar()->actions()) {
    for (QAction* entry : ShownEntries(top->menu())) {
      const unsigned id = ui::CommandIdOf(entry);
      if (std::find(waiting.begin(), waiting.end(), id) != waiting.end()) {
        EXPECT_FALSE(entry->isEnabled()) << id;
      }
      if (std::find(std::begin(scanCommands), std::end(scanCommands), id) !=
          std::end(scanCommands)) {
        ++scanEntries;
        EXPECT_TRUE(entry->isEnabled()) << id;
      }
      EXPECT_FALSE(entry->text().contains(QStringLiteral("ID_"))) << id;
    }
  }
  EXPECT_EQ(scanEntries, 3);
  // On the toolbar, which follows the commands' state by itself.
  QToolBar* toolbar = frame->findChild<QToolBar*>(QStringLiteral("Bar-59392"));
  ASSERT_NE(toolbar, nullptr);
  QAction* save = nullptr;
  for (QAction* button : toolbar->actions())
    if (ui::CommandIdOf(button) == ID_FILE_SAVE) save = button;
  ASSERT_NE(save, nullptr);
  // The new project of the start came after the first update; the next
  // idle update enables "Speichern".
  QTRY_VERIFY_WITH_TIMEOUT(save->isEnabled(), 2000);
  QAction* unused = nullptr;
  for (QAction* button : toolbar->actions()) {
    const unsigned id = ui::CommandIdOf(button);
    if (id == 0) continue;
    if (id == ID_TOOLBAR_UNBELEGT) unused = button;
    EXPECT_EQ(button->isEnabled(), frame->Router().QueryState(id).m_bEnabled) << id;
    if (std::find(waiting.begin(), waiting.end(), id) != waiting.end()) {
      EXPECT_FALSE(button->isEnabled()) << id;
    }
    EXPECT_FALSE(button->toolTip().startsWith(u'#')) << id;
  }
  ASSERT_NE(unused, nullptr);
  EXPECT_FALSE(unused->isEnabled());
  EXPECT_TRUE(unused->toolTip().isEmpty()) << unused->toolTip().toStdString();
  EXPECT_TRUE(unused->text().isEmpty()) << unused->text().toStdString();
  EXPECT_FALSE(unused->icon().isNull());
  // The keys of the scan commands scan all the pages the source has; the
  // menu entry chooses the source.
  frame->activateWindow();
  QApplication::setActiveWindow(frame);
  QTest::keyClick(frame, Qt::Key_F5);
  QTest::keyClick(frame, Qt::Key_F6);
  EXPECT_EQ(scannerCalls, (QStringList{"Acquire -1", "Acquire -1"}));
  ASSERT_TRUE(frame->Router().Execute(ID_DATEI_SCANNER_AUSWAEHLEN));
  EXPECT_EQ(scannerCalls.last(), QStringLiteral("SelectSource"));
  // F8 switches the scan mode.
  g_bMultiPageScan = FALSE;
  QTest::keyClick(frame, Qt::Key_F8);
  EXPECT_TRUE(g_bMultiPageScan);
  g_bMultiPageScan = FALSE;
  // A page to scan again reaches the frame's scanner session through the
  // documents' services that the frame gave its project.
  CMero_Dokument* project = frame->ActiveProject();
  ASSERT_NE(project, nullptr);
  EXPECT_EQ(&project->GetDocumentServices(), &frame->GetDocumentServices());
  project->GetDocumentServices().SetRescanTarget(QStringLiteral("/akten/Seite.TIF"));
  EXPECT_EQ(scannerCalls.last(), QStringLiteral("Rescan /akten/Seite.TIF"));
}

// --- The three looks on screen ----------------------------------------------------------

namespace {

// WCAG's contrast of two colours (1 to 21).
double Contrast(const QColor& a, const QColor& b) {
  return ui::ContrastRatio(a, b);
}

// The strongest contrast a drawn text reaches against its background: the
// ink pixel farthest from the background colour.
double TextContrast(const QImage& shot, const QRect& rect) {
  const QColor background = ui::test::BackgroundOf(shot, rect);
  double best = 1.0;
  const QHash<QRgb, int> counts = ui::test::ColourCounts(shot, rect);
  for (auto it = counts.cbegin(); it != counts.cend(); ++it)
    best = std::max(best, Contrast(QColor::fromRgb(it.key()), background));
  return best;
}

struct LookCase {
  unsigned command;
  const char* name;
};
const LookCase kLooks[] = {{ID_LAYOUT_XP_DESIGN, "xp"},
                           {ID_LAYOUT_2008_DESIGN, "2008"},
                           {ID_LAYOUT_SCHWARZES_DESIGN, "schwarz"}};

}  // namespace

// The main frame, a menu with enabled and greyed entries, the options
// dialog and Qt's file picker in each look: grabbed, and their texts
// drawn readable on their backgrounds.
TEST_F(MeroAppTest, EveryLookKeepsTheTextsOfItsWindowsReadable) {
  CMainFrame* frame = Start();
  frame->resize(1200, 800);
  for (const LookCase& look : kLooks) {
    const QString prefix = QStringLiteral("look_%1_").arg(QString::fromLatin1(look.name));
    ASSERT_TRUE(frame->Router().Execute(look.command)) << look.name;
    ProcessEvents();
    const QImage shot = ui::test::GrabToPng(frame, prefix + QStringLiteral("main_frame"));
    // The document view's control shows its empty page white, in every
    // look: no look paints over it.
    QWidget* view = frame->GetPaneContent(CMainFrame::kDokumentenansicht);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(ui::test::BackgroundOf(shot, ui::test::RectIn(view, frame)), QColor(Qt::white))
        << look.name;

    // The "&Datei" menu: "Neu" is enabled, the place of the recent files
    // greyed while the list is empty.
    QMenu* file = MenuNamed(frame, QStringLiteral("&Datei"));
    ASSERT_NE(file, nullptr);
    file->popup(frame->mapToGlobal(QPoint(10, 30)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(file)) << look.name;
    ProcessEvents();
    const QImage menu = ui::test::GrabToPng(file, prefix + QStringLiteral("menu"));
    QAction* enabled = nullptr;
    QAction* greyed = nullptr;
    for (QAction* action : file->actions()) {
      if (ui::CommandIdOf(action) == ID_FILE_NEW) enabled = action;
      if (ui::CommandIdOf(action) == CMainFrame::kFirstRecentFile) greyed = action;
    }
    ASSERT_NE(enabled, nullptr);
    ASSERT_NE(greyed, nullptr);
    ASSERT_TRUE(enabled->isEnabled());
    ASSERT_FALSE(greyed->isEnabled());
    ASSERT_EQ(greyed->text(), CMainFrame::EmptyRecentFileText());
    EXPECT_GE(TextContrast(menu, file->actionGeometry(enabled)), ui::kTextContrast) << look.name;
    EXPECT_GE(TextContrast(menu, file->actionGeometry(greyed)), ui::kTextContrast) << look.name;
    file->hide();

    // The options dialog on its first tab: the E-Mail field's text.
    COptions_Dialog options(frame);
    COptions values;
    values.SetEMailAdresse(QStringLiteral("anna.muster@example.com"));
    options.SetOptions(&values);
    options.ShowModeless();
    ProcessEvents();
    const QImage dialog = ui::test::GrabToPng(&options, prefix + QStringLiteral("options"));
    QWidget* mail = options.GetDlgItem(5549);
    ASSERT_NE(mail, nullptr);
    EXPECT_GE(TextContrast(dialog, ui::test::RectIn(mail, &options).adjusted(3, 3, -3, -3)),
              ui::kTextContrast)
        << look.name;
    options.SendCommand(ui::IDCANCEL);

    // The About box's date field.
    CAboutbox box;
    CAboutbox_Dialog about(&box, frame);
    about.m_strDatum = CAboutbox::ProgramBuildDateText();
    about.ShowModeless();
    ProcessEvents();
    const QImage aboutShot = ui::test::GrabToPng(&about, prefix + QStringLiteral("about"));
    QWidget* date = about.GetDlgItem(CAboutbox_Dialog::kDatumEdit);
    ASSERT_NE(date, nullptr);
    EXPECT_GE(TextContrast(aboutShot, ui::test::RectIn(date, &about).adjusted(3, 3, -3, -3)),
              ui::kTextContrast)
        << look.name;
    about.SendCommand(ui::IDCANCEL);

    // Qt's own file picker.
    QFileDialog picker(frame, QStringLiteral("Öffnen"), Home());
    picker.setOption(QFileDialog::DontUseNativeDialog);
    picker.resize(700, 450);
    picker.show();
    ProcessEvents();
    ui::test::GrabToPng(&picker, prefix + QStringLiteral("file_dialog"));
    picker.hide();
  }
}
