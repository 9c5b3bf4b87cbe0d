// The main menu's commands through the frame's command route, on a started
// program whose project holds a folder with documents on disk: the panes,
// the raster view control and the script runner are fakes.
#include "mero/shell/main_frame_commands.h"

#include "mero/documents/document_services.h"
#include "mero/documents/dokumentendatei.h"
#include "mero/framework/job.h"
#include "mero/framework/progress.h"
#include "mero/framework/progress_popup.h"
#include "mero/framework/project_tree.h"
#include "mero/panes/index_pane.h"
#include "mero/panes/raster_view_control_test_support.h"
#include "mero/panes/raster_view_host.h"
#include "mero/projects/folder_document_services.h"
#include "mero/projects/mero_dokument.h"
#include "mero/projects/name_dialogs.h"
#include "mero/projects/ordner.h"
#include "mero/projects/projekt.h"
#include "mero/projects/scan_state.h"
#include "mero/projects/verzeichnis.h"
#include "mero/services/options.h"
#include "mero/shell/main_frame.h"
#include "mero/shell/mero_app.h"
#include "mero/shell/shell_panes.h"
#include "mero/shell/shell_test_support.h"
#include "mero/shell/window_management.h"
#include "platform/registry/profile.h"
#include "platform/registry/registry.h"
#include "platform/ui/application.h"
#include "platform/win/file_modes_test_support.h"
#include "platform/win/process.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>

#include <sys/stat.h>

#include <memory>

namespace {

// The panes as the commands see them.
class FakePanes : public IShellPanes {
 public:
  IZevActiveFormX* GetViewerControl() const override { return control.get(); }
  QString GetShownFile() const override { return shownFile; }
  int GetShownPage() const override { return shownPage; }
  int GetPageCount() const override { return pageCount; }
  void OpenFile(const QString& path, int page) override {
    opened.emplace_back(path, page);
    events << QStringLiteral("open");
  }
  void ClearIndex() override { ++indexCleared; }
  void RebuildIndex(CTreeEntry* entry) override { rebuilt.push_back(entry); }
  void RefreshCalendar() override { events << QStringLiteral("calendar"); }
  void ShowCalendarToday() override { events << QStringLiteral("today"); }
  CTreeEntry* MoveToNextSearchResult() override {
    ++moves;
    if (results.empty()) return nullptr;
    selected = std::min(selected + 1, static_cast<int>(results.size()) - 1);
    return results[static_cast<size_t>(selected)];
  }

  // A widget: made once the application stands.
  std::unique_ptr<CRecordingControl> control;
  QString shownFile;
  int shownPage = 0;
  int pageCount = 0;
  std::vector<std::pair<QString, int>> opened;
  int indexCleared = 0;
  std::vector<CTreeEntry*> rebuilt;
  QStringList events;
  std::vector<CTreeEntry*> results;
  int selected = -1;
  int moves = 0;
};

class FakeRunner : public ICommandScriptRunner {
 public:
  explicit FakeRunner(QStringList* events) : m_pEvents(events) {}
  bool RunScriptFile(const QString& path) override {
    paths << path;
    *m_pEvents << QStringLiteral("script");
    return true;
  }
  QStringList paths;

 private:
  QStringList* m_pEvents;
};

// Content scores by file name (the blank-page pass asks them).
class ScoringServices : public CFolderDocumentServices {
 public:
  long ContentScore(const QString& path) override {
    return scores.value(QFileInfo(path).fileName(), -1);
  }
  BOOL OpenFile(const QString& path) override {
    openedFiles << path;
    return TRUE;
  }
  QHash<QString, long> scores;
  QStringList openedFiles;
};

// Records the popups the passes open.
struct PopupLog {
  QStringList titles;
  QString lastText;
  int upper = -1;
};

class LoggedPopup : public CSilentProgressPopup {
 public:
  explicit LoggedPopup(PopupLog* log) : m_pLog(log) {}
  ~LoggedPopup() override {
    m_pLog->lastText = GetText();
    m_pLog->upper = GetUpper();
  }

 private:
  PopupLog* m_pLog;
};

class MainFrameCommandsTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    SetCommandScriptRunner(&runner);
    // A stand-in for the raster view control, without which the frame is
    // not made.
    SetRasterControlFactory(
        [](QWidget* parent) -> IZevActiveFormX* { return new CRecordingControl(parent); });
    m_pApp = std::make_unique<CMeroApp>(QStringList{}, ProgramFolder());
    ASSERT_TRUE(m_pApp->InitInstance());
    ProcessEvents();
    frame = m_pApp->GetMainFrame();
    ASSERT_NE(frame, nullptr);
    // The start's own messages (no scanner driver) are not ours.
    m_prompt.Clear();
    // The frame's panes are replaced by the fakes.
    panes.control = std::make_unique<CRecordingControl>();
    frame->SetShellPanes(&panes);
    SetProgressPopupFactory([this](const QString& title) -> std::unique_ptr<IProgressPopup> {
      popups.titles << title;
      return std::make_unique<LoggedPopup>(&popups);
    });
    g_Options.SetScriptverzeichnis(Home() + QStringLiteral("/scripts"));
    QDir().mkpath(Home() + QStringLiteral("/scripts"));

    // The new project's directory "Dokumente" with the folder "Akten" and
    // its sub-folder "Mai", each with documents on disk.
    project = frame->ActiveProject();
    ASSERT_NE(project, nullptr);
    project->SetDocumentServices(&services);
    directory = static_cast<CVerzeichnis*>(project->GetProjekt()->GetVerzeichnis()->GetAt(0));
    QDir().mkpath(directory->GetVerzeichnis() + QStringLiteral("/Akten/Mai"));
    akten = AppendFolderForDirectory(directory, directory->ListRef(CVerzeichnis::kOrdner),
                                     QStringLiteral("Akten"), true);
    mai = AppendFolderForDirectory(akten, akten->ListRef(COrdner::kOrdner), QStringLiteral("Mai"),
                                   true);
    ASSERT_NE(mai, nullptr);
  }

  void TearDown() override {
    g_pShownEntry = nullptr;
    ClearMultiPageScanState();
    SetBackSide(false);
    if (m_pApp) m_pApp->ExitInstance();
    m_pApp.reset();
    SetRasterControlFactory(nullptr);
    InstallProgressPopupFactory();
    SetCommandScriptRunner(nullptr);
    SetShellOpenProgram(std::string());
    CJobQueue::Instance().Clear();
    g_Options.ResetDefaults();
    SetRegistryKey(nullptr);
    SetProfileApplication(nullptr);
    ShellTest::TearDown();
  }

  void SetBackSide(bool on) { g_bBackSideScan = on ? TRUE : FALSE; }

  // A document whose file exists in the folder's directory.
  CDokumentendatei* AddDocument(COrdner* folder, const QString& name) {
    QFile file(folder->GetFolderPath() + name);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write("seite") == 5);
    auto* document = new CDokumentendatei;
    document->SetDateiname(name);
    document->AddChild(folder->ListRef(COrdner::kDokumentendatei), folder, FALSE);
    document->AttachToDocument(project);
    return document;
  }

  bool Run(unsigned id) { return frame->Router().Execute(id); }
  ui::CCmdUI State(unsigned id) { return frame->Router().QueryState(id); }
  int Check(unsigned id) { return State(id).m_nCheck.value_or(-1); }

  QString Script(const char* name) const {
    return Home() + QStringLiteral("/scripts/") + QString::fromLatin1(name);
  }
  static void Touch(const QString& path) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("// Skript\n");
  }
  QString Trash(const QString& relative) const {
    return Home() + QStringLiteral("/.local/share/Trash/") + relative;
  }

  FakePanes panes;
  FakeRunner runner{&panes.events};
  ScoringServices services;
  PopupLog popups;
  std::unique_ptr<CMeroApp> m_pApp;
  CMainFrame* frame = nullptr;
  CMero_Dokument* project = nullptr;
  CVerzeichnis* directory = nullptr;
  COrdner* akten = nullptr;
  COrdner* mai = nullptr;
};

QStringList FolderNames(COrdner* folder) {
  QStringList names;
  for (CObject* object : *folder->GetOrdner())
    names << static_cast<COrdner*>(object)->GetBezeichner();
  names.sort();
  return names;
}

QByteArray ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Each raster-view command runs its script when the file is in the script
// folder and the control's member otherwise; the two quarter turns keep
// their crossed pairing.
TEST_F(MainFrameCommandsTest, RasterViewCommandsRunTheirScriptOrTheControlsMember) {
  const struct {
    unsigned id;
    const char* script;
    const char* member;
  } cases[] = {
      {ID_DOKUMENTENANSICHT_GESAMTANSICHT, "OnZoomTotal.scr", "ZoomTotal"},
      {ID_DOKUMENTENANSICHT_GESAMTBREITE, "OnZoomWidth.scr", "ZoomWidth"},
      {ID_DOKUMENTENANSICHT_GESAMTHOEHE, "OnZoomHeight.scr", "ZoomHeight"},
      {ID_DOKUMENTENANSICHT_ZOOM_PLUS, "OnZoomPlus.scr", "ZoomPlus"},
      {ID_DOKUMENTENANSICHT_ZOOM_MINUS, "OnZoomMinus.scr", "ZoomMinus"},
      {ID_DOKUMENTENANSICHT_ZOOM_RECHTECK, "OnZoomWindow.scr", "ZoomWindow"},
      {ID_DOKUMENTENANSICHT_PIXEL, "OnZoomPixel.scr", "ZoomPixel"},
      {ID_DOKUMENTENANSICHT_ZEICHENKOPF, "OnZoomIndexing.scr", "ZoomIndexing"},
      {ID_DOKUMENTENANSICHT_ABBRECHEN, "OnZoomCancel.scr", "ZoomCancel"},
      {ID_DOKUMENTENANSICHT_VORHERIGE, "OnZoomBack.scr", "ZoomBack"},
      {ID_DOKUMENTENANSICHT_INVERTIEREN, "OnInvert.scr", "Invert"},
      {ID_DOKUMENTENANSICHT_SPIEGELN_HORZ, "OnFlipHorz.scr", "FlipHorz"},
      {ID_DOKUMENTENANSICHT_SPIEGELN_VERT, "OnFlipVert.scr", "FlipVert"},
      {ID_DOKUMENTENANSICHT_DREHUNG_90_LINKS, "OnRotate90Right.scr", "Rotate_90(1)"},
      {ID_DOKUMENTENANSICHT_DREHUNG_90_RECHTS, "OnRotate90Left.scr", "Rotate_90(-1)"},
      {ID_DOKUMENTENANSICHT_DREHUNG_180, "OnRotate180.scr", "Rotate180"},
      {ID_DOKUMENTENANSICHT_AUSRICHTEN, "OnRotateAuto.scr", "RotateAuto"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    EXPECT_TRUE(State(c.id).m_bEnabled);
    panes.control->calls.clear();
    runner.paths.clear();
    // Without the script: the control's member.
    EXPECT_TRUE(Run(c.id));
    EXPECT_EQ(panes.control->calls, QStringList{QString::fromLatin1(c.member)});
    EXPECT_TRUE(runner.paths.isEmpty());
    // With it: the script alone.
    Touch(Script(c.script));
    panes.control->calls.clear();
    EXPECT_TRUE(Run(c.id));
    EXPECT_TRUE(panes.control->calls.empty());
    EXPECT_EQ(runner.paths, QStringList{Script(c.script)});
    // The file gone again: the member once more.
    ASSERT_TRUE(QFile::remove(Script(c.script)));
    EXPECT_TRUE(Run(c.id));
    EXPECT_EQ(panes.control->calls, QStringList{QString::fromLatin1(c.member)});
  }
  // A runner that cannot run scripts (the stand-in) lets the member run.
  SetCommandScriptRunner(nullptr);
  Touch(Script("OnZoomTotal.scr"));
  panes.control->calls.clear();
  Run(ID_DOKUMENTENANSICHT_GESAMTANSICHT);
  EXPECT_EQ(panes.control->calls, QStringList{QStringLiteral("ZoomTotal")});
  // "Drucken..." prints what the control shows.
  panes.control->calls.clear();
  Run(ID_DATEI_DRUCKEN);
  EXPECT_EQ(panes.control->calls, QStringList{QStringLiteral("Print")});
}

// Page back and forward are offered only within the shown file's pages and
// while it exists; each shows the page, then "OnRaster.scr" runs.
TEST_F(MainFrameCommandsTest, PageBackAndForwardStayWithinTheShownFile) {
  const QString file = Home() + QStringLiteral("/plan.tif");
  Touch(file);
  panes.shownFile = file;
  panes.pageCount = 3;
  const struct {
    int page;
    int count;
    bool back;
    bool forward;
  } cases[] = {{0, 3, false, true}, {1, 3, true, true}, {2, 3, true, false}, {0, 1, false, false}};
  for (const auto& c : cases) {
    panes.shownPage = c.page;
    panes.pageCount = c.count;
    EXPECT_EQ(State(ID_DOKUMENTENANSICHT_SEITE_ZURUECK).m_bEnabled, c.back) << c.page;
    EXPECT_EQ(State(ID_DOKUMENTENANSICHT_SEITE_VOR).m_bEnabled, c.forward) << c.page;
  }
  panes.shownPage = 1;
  panes.pageCount = 3;
  EXPECT_TRUE(Run(ID_DOKUMENTENANSICHT_SEITE_VOR));
  EXPECT_TRUE(Run(ID_DOKUMENTENANSICHT_SEITE_ZURUECK));
  ASSERT_EQ(panes.opened.size(), 2u);
  EXPECT_EQ(panes.opened[0], std::make_pair(file, 2));
  EXPECT_EQ(panes.opened[1], std::make_pair(file, 0));
  EXPECT_TRUE(runner.paths.isEmpty());
  Touch(Script("OnRaster.scr"));
  panes.events.clear();
  Run(ID_DOKUMENTENANSICHT_SEITE_VOR);
  EXPECT_EQ(panes.events, QStringList({QStringLiteral("open"), QStringLiteral("script")}));
  EXPECT_EQ(runner.paths, QStringList{Script("OnRaster.scr")});
  // A file that is gone turns no page.
  ASSERT_TRUE(QFile::remove(file));
  EXPECT_FALSE(State(ID_DOKUMENTENANSICHT_SEITE_ZURUECK).m_bEnabled);
  EXPECT_FALSE(State(ID_DOKUMENTENANSICHT_SEITE_VOR).m_bEnabled);
}

// The scan modes check one another out; the back-side mode checks its own
// item and the four commands that go with it.
TEST_F(MainFrameCommandsTest, ScanModesAndTheBackSideModeShowTheirCheckMarks) {
  g_pMultiPageFirstDocument = mai;
  g_nMultiPageCount = 4;
  Run(ID_ERFASSEN_NAECHSTER_DOKUMENTENSCAN);
  EXPECT_EQ(g_bMultiPageScan, TRUE);
  EXPECT_EQ(g_pMultiPageFirstDocument, nullptr);
  EXPECT_EQ(g_nMultiPageCount, 0);
  EXPECT_EQ(Check(ID_ERFASSEN_NAECHSTER_DOKUMENTENSCAN), 1);
  EXPECT_EQ(Check(ID_ERFASSEN_FORTLAUFEND_SCANNEN), 0);
  Run(ID_ERFASSEN_FORTLAUFEND_SCANNEN);
  EXPECT_EQ(g_bMultiPageScan, FALSE);
  EXPECT_EQ(Check(ID_ERFASSEN_NAECHSTER_DOKUMENTENSCAN), 0);
  EXPECT_EQ(Check(ID_ERFASSEN_FORTLAUFEND_SCANNEN), 1);

  const unsigned backSide[] = {ID_ERFASSEN_RUECKSEITEN, ID_ERFASSEN_DOKUMENT_NICHT_OK,
                               ID_ERFASSEN_LEERE_SEITEN, ID_ERFASSEN_LOESCHEN_ENTFERNEN,
                               ID_ERFASSEN_PARALLELER_ORDNER};
  for (const bool on : {false, true}) {
    if (on) Run(ID_ERFASSEN_RUECKSEITEN);
    EXPECT_EQ(frame->GetBackSideFlag(), on);
    for (const unsigned id : backSide) {
      EXPECT_TRUE(State(id).m_bEnabled) << id;
      EXPECT_EQ(Check(id), on ? 1 : 0) << id;
    }
    // The others are plain commands.
    EXPECT_EQ(Check(ID_ERFASSEN_DOKUMENT_OK), -1);
  }
  Run(ID_ERFASSEN_RUECKSEITEN);
  EXPECT_FALSE(frame->GetBackSideFlag());
}

// The requests of the "&Bearbeiten" and "&Erfassen" menus reach the
// documents of the selected entry's subtree or project, and do nothing
// without a selected entry.
TEST_F(MainFrameCommandsTest, TreeRequestsReachTheSelectedEntrysDocuments) {
  CDokumentendatei* a = AddDocument(akten, QStringLiteral("A.TIF"));
  CDokumentendatei* b = AddDocument(mai, QStringLiteral("B.TIF"));
  for (CDokumentendatei* d : {a, b}) d->SetMarkiert(TRUE);

  // Nothing selected: nothing happens.
  g_pShownEntry = nullptr;
  for (const unsigned id :
       {unsigned(ID_BEARBEITEN_ALLES_DEMARKIEREN), unsigned(ID_ERFASSEN_DOKUMENT_OK),
        unsigned(ID_ERFASSEN_DOKUMENT_NICHT_OK), unsigned(ID_ERFASSEN_LEERE_SEITEN),
        unsigned(ID_ERFASSEN_LOESCHEN_ENTFERNEN), unsigned(ID_ERFASSEN_INF_DATEIEN),
        unsigned(ID_ERFASSEN_LOESCHEN_MIT_BILDDATEI), unsigned(ID_ERFASSEN_PARALLELER_ORDNER),
        unsigned(ID_BEARBEITEN_DOKUMENT_BEARBEITEN), unsigned(ID_BEARBEITEN_ORDNER_IM_EXPLORER),
        unsigned(ID_ERFASSEN_WIEDER_ZUR_TEXTERKENNUNG), unsigned(ID_EXTRAS_INDEX_ERNEUERN),
        unsigned(ID_EXTRAS_INDEX_ERNEUERN_EINTRAG)}) {
    EXPECT_TRUE(State(id).m_bEnabled) << id;
    EXPECT_TRUE(Run(id)) << id;
  }
  EXPECT_TRUE(a->GetMarkiert() && b->GetMarkiert());
  EXPECT_FALSE(a->GetUeberprueft());
  EXPECT_TRUE(popups.titles.isEmpty());
  EXPECT_TRUE(panes.rebuilt.empty());

  // "Aktualisieren" queues the refresh of the panes.
  CJobQueue::Instance().Clear();
  Run(ID_BEARBEITEN_AKTUALISIEREN);
  EXPECT_NE(CJobQueue::Instance().FindJob(QStringLiteral("jbAktualisieren")), nullptr);

  // "Alles demarkieren" goes to the whole project, from any entry.
  g_pShownEntry = mai;
  Run(ID_BEARBEITEN_ALLES_DEMARKIEREN);
  EXPECT_FALSE(a->GetMarkiert());
  EXPECT_FALSE(b->GetMarkiert());
  // "Dokument ok" and "nicht ok" go down from the selected entry only.
  Run(ID_ERFASSEN_DOKUMENT_OK);
  EXPECT_TRUE(b->GetUeberprueft());
  EXPECT_FALSE(a->GetUeberprueft());
  g_pShownEntry = akten;
  Run(ID_ERFASSEN_DOKUMENT_NICHT_OK);
  EXPECT_TRUE(a->GetNochMalUeberpruefen());
  EXPECT_TRUE(b->GetNochMalUeberpruefen());

  // "Dokument zum Bearbeiten öffnen" opens the nearest document's file.
  g_pShownEntry = b;
  Run(ID_BEARBEITEN_DOKUMENT_BEARBEITEN);
  EXPECT_EQ(services.openedFiles, QStringList{mai->GetFolderPath() + QStringLiteral("B.TIF")});

  // "Inf-Dateien schreiben": every folder below writes its folder file.
  g_pShownEntry = akten;
  QFile::remove(mai->GetFolderFilePath());
  Run(ID_ERFASSEN_INF_DATEIEN);
  CJobQueue::Instance().Flush();
  EXPECT_TRUE(QFileInfo::exists(mai->GetFolderFilePath()));

  // "Löschen mit Bilddatei" deletes the nearest document with its file.
  g_Options.SetKeineRuckfrageBeimLoschenMitBilddatei(1);
  const QString bFile = mai->GetFolderPath() + QStringLiteral("B.TIF");
  g_pShownEntry = b;
  Run(ID_ERFASSEN_LOESCHEN_MIT_BILDDATEI);
  EXPECT_FALSE(QFileInfo::exists(bFile));
  EXPECT_EQ(mai->GetDokumentendatei() ? mai->GetDokumentendatei()->GetSize() : 0, 0);
}

// The blank-page search scores every page below the selected entry in the
// popup "Suche"; a score below 10 marks the page "Löschen".
TEST_F(MainFrameCommandsTest, BlankPageSearchMarksThePagesThatScoreLow) {
  CDokumentendatei* blank = AddDocument(mai, QStringLiteral("leer.TIF"));
  CDokumentendatei* full = AddDocument(mai, QStringLiteral("voll.TIF"));
  CDokumentendatei* outside = AddDocument(akten, QStringLiteral("aussen.TIF"));
  services.scores = {{QStringLiteral("leer.TIF"), 9 + (40 << 16)},
                     {QStringLiteral("voll.TIF"), 10},
                     {QStringLiteral("aussen.TIF"), 0}};
  g_pShownEntry = mai;
  Run(ID_ERFASSEN_LEERE_SEITEN);
  EXPECT_EQ(popups.titles, QStringList{QStringLiteral("Suche")});
  EXPECT_EQ(popups.upper, 2);
  EXPECT_EQ(popups.lastText,
            QStringLiteral("2 untersuchte Dokumente, 1 leere Seiten identifiziert."));
  EXPECT_TRUE(blank->GetLoeschen());
  EXPECT_FALSE(full->GetLoeschen());
  EXPECT_FALSE(outside->GetLoeschen());
}

// The purge asks once with the number of marked documents; No keeps them,
// Yes moves their files to the desktop's trash and deletes their entries.
// A file that cannot move is reported and its entry stays; the option that
// spares the question per document gets its value back; no program-wide
// pointer keeps a deleted document.
TEST_F(MainFrameCommandsTest, PurgeAsksOnceAndMovesTheMarkedFilesToTheTrash) {
  CDokumentendatei* first = AddDocument(akten, QStringLiteral("Scan0001.TIF"));
  CDokumentendatei* kept = AddDocument(akten, QStringLiteral("Scan0002.TIF"));
  CDokumentendatei* fixed = AddDocument(mai, QStringLiteral("Scan0003.TIF"));
  CDokumentendatei* third = AddDocument(akten, QStringLiteral("Scan 0004.TIF"));
  for (CDokumentendatei* d : {first, fixed, third}) d->SetLoeschen(TRUE);
  const QString firstFile = akten->GetFolderPath() + QStringLiteral("Scan0001.TIF");
  const QString thirdFile = akten->GetFolderPath() + QStringLiteral("Scan 0004.TIF");
  const QString fixedFile = mai->GetFolderPath() + QStringLiteral("Scan0003.TIF");
  g_Options.SetKeineRuckfrageBeimLoschenMitBilddatei(0);
  g_pShownEntry = directory;

  // No: nothing goes.
  m_prompt.AnswerMessage(ui::IDNO);
  Run(ID_ERFASSEN_LOESCHEN_ENTFERNEN);
  ASSERT_EQ(m_prompt.MessageTexts(), QStringList{PurgeQuestion(3)});
  EXPECT_EQ(
      PurgeQuestion(3),
      QStringLiteral(
          "3 zum Löschen markierte Dokumente mit ihren Dateien in den Papierkorb verschieben?"));
  EXPECT_TRUE(QFileInfo::exists(firstFile));
  EXPECT_EQ(akten->GetDokumentendatei()->GetSize(), 3);

  // Yes: one question only, and a folder the user may not change keeps its file.
  m_prompt.Clear();
  m_prompt.AnswerMessage(ui::IDYES);
  g_pMultiPageFirstDocument = first;
  g_pLastShownDocument = third;
  ASSERT_EQ(chmod(QFile::encodeName(mai->GetFolderPath()).constData(), 0500), 0);
  {
    const test_support::TFileModesBind modes;  // root too is bound by the folder's mode
    ASSERT_TRUE(modes.Binds());
    Run(ID_ERFASSEN_LOESCHEN_ENTFERNEN);
  }
  chmod(QFile::encodeName(mai->GetFolderPath()).constData(), 0700);
  EXPECT_EQ(m_prompt.MessageTexts().size(), 1);
  EXPECT_EQ(m_prompt.UnexpectedQuestions(), 0);

  EXPECT_FALSE(QFileInfo::exists(firstFile));
  EXPECT_FALSE(QFileInfo::exists(thirdFile));
  EXPECT_EQ(ReadAll(Trash(QStringLiteral("files/Scan0001.TIF"))), QByteArray("seite"));
  EXPECT_EQ(ReadAll(Trash(QStringLiteral("files/Scan 0004.TIF"))), QByteArray("seite"));
  const QByteArray record = ReadAll(Trash(QStringLiteral("info/Scan 0004.TIF.trashinfo")));
  EXPECT_TRUE(record.startsWith("[Trash Info]\nPath=")) << record.constData();
  EXPECT_TRUE(record.contains(QFile::encodeName(akten->GetFolderPath()).replace(" ", "%20") +
                              "Scan%200004.TIF\n"))
      << record.constData();
  EXPECT_TRUE(record.contains("\nDeletionDate=")) << record.constData();
  EXPECT_EQ(akten->GetDokumentendatei()->GetSize(), 1);
  EXPECT_EQ(akten->GetDokumentendatei()->GetAt(0), kept);
  EXPECT_EQ(g_pMultiPageFirstDocument, nullptr);
  // The deletion shows the document before it, which becomes the last one shown.
  EXPECT_TRUE(g_pLastShownDocument == nullptr || g_pLastShownDocument == kept);
  EXPECT_TRUE(QFileInfo::exists(fixedFile));
  ASSERT_EQ(mai->GetDokumentendatei()->GetSize(), 1);
  EXPECT_EQ(
      m_errors,
      QStringList{QStringLiteral("Die Datei %1 kann nicht in den Papierkorb verschoben werden.")
                      .arg(fixedFile)});
  EXPECT_EQ(g_Options.GetKeineRuckfrageBeimLoschenMitBilddatei(), 0);

  // The entry that stayed is still marked: once its folder may be changed,
  // the next purge asks for it alone and takes its file.
  g_pShownEntry = akten;
  m_prompt.Clear();
  m_prompt.AnswerMessage(ui::IDYES);
  Run(ID_ERFASSEN_LOESCHEN_ENTFERNEN);
  EXPECT_EQ(m_prompt.MessageTexts(), QStringList{PurgeQuestion(1)});
  EXPECT_FALSE(QFileInfo::exists(fixedFile));
  EXPECT_EQ(mai->GetDokumentendatei()->GetSize(), 0);

  // Nothing left to purge asks nothing.
  m_prompt.Clear();
  Run(ID_ERFASSEN_LOESCHEN_ENTFERNEN);
  EXPECT_TRUE(m_prompt.MessageTexts().isEmpty())
      << m_prompt.MessageTexts().join(u'|').toStdString();
}

// The index is rebuilt from the project or the selected entry; showing the
// hidden index pane rebuilds it from the project, hiding it does not; the
// calendar shown refreshes and goes to today.
TEST_F(MainFrameCommandsTest, IndexRebuildAndTheIndexAndCalendarSwitches) {
  g_pShownEntry = mai;
  Run(ID_EXTRAS_INDEX_ERNEUERN);
  Run(ID_EXTRAS_INDEX_ERNEUERN_EINTRAG);
  ASSERT_EQ(panes.rebuilt.size(), 2u);
  EXPECT_EQ(panes.rebuilt[0], project->GetRootEntry());
  EXPECT_EQ(panes.rebuilt[1], mai);
  EXPECT_EQ(panes.indexCleared, 2);

  // The frame's own panes: the index pane lists the terms afresh.
  CDokumentendatei* page = AddDocument(mai, QStringLiteral("A.TIF"));
  page->SetKeywort(QStringLiteral("Rechnung;Miete"));
  frame->SetShellPanes(nullptr);
  CIndexBar* index = GetIndexPane();
  ASSERT_NE(index, nullptr);
  index->AddIndexRow(QStringLiteral("alt"), QStringLiteral("1"));
  Run(ID_EXTRAS_INDEX_ERNEUERN_EINTRAG);
  QStringList terms;
  CPaneListctrl* list = index->GetList();
  for (int i = 0; i < list->GetItemCount(); ++i) terms << list->GetItemText(i, 0);
  EXPECT_EQ(terms.size(), 2) << terms.join(u',').toStdString();
  EXPECT_FALSE(terms.contains(QStringLiteral("alt")));
  EXPECT_TRUE(terms.join(u',').contains(QStringLiteral("miete"), Qt::CaseInsensitive));
  frame->SetShellPanes(&panes);

  for (const auto& [command, pane] :
       {std::pair{ID_FENSTER_INDEX, CMainFrame::kIndex},
        std::pair{ID_FENSTER_TERMINKALENDER, CMainFrame::kKalender}}) {
    frame->ShowPane(pane, false);
    panes.rebuilt.clear();
    panes.events.clear();
    EXPECT_EQ(Check(command), 0);
    Run(command);
    EXPECT_TRUE(frame->IsPaneVisible(pane));
    EXPECT_EQ(Check(command), 1);
    if (pane == CMainFrame::kIndex) {
      ASSERT_EQ(panes.rebuilt.size(), 1u);
      EXPECT_EQ(panes.rebuilt[0], project->GetRootEntry());
    } else {
      EXPECT_EQ(panes.events, QStringList({QStringLiteral("calendar"), QStringLiteral("today")}));
    }
    panes.rebuilt.clear();
    panes.events.clear();
    Run(command);
    EXPECT_FALSE(frame->IsPaneVisible(pane));
    EXPECT_TRUE(panes.rebuilt.empty());
    EXPECT_TRUE(panes.events.isEmpty());
  }
}

// F2 without the name option asks nothing and names the new folder after
// the highest number; with it, the typed name is taken.
TEST_F(MainFrameCommandsTest, NewParallelFolderBesideTheSelectedOnesFolder) {
  CDokumentendatei* page = AddDocument(mai, QStringLiteral("A.TIF"));
  g_pShownEntry = page;
  g_Options.SetBeiParallelenOrdnerNamePerDialogErfassen(0);
  Run(ID_ERFASSEN_PARALLELER_ORDNER);
  EXPECT_TRUE(m_prompt.MessageTexts().isEmpty());
  EXPECT_EQ(FolderNames(akten), QStringList({QStringLiteral("01"), QStringLiteral("Mai")}));

  g_Options.SetBeiParallelenOrdnerNamePerDialogErfassen(1);
  QTimer::singleShot(0, [] {
    auto* dialog = dynamic_cast<CNameInputDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    dialog->GetDlgItemAs<QLineEdit>(CNameInputDialog::kEdit)->setText(QStringLiteral("Juni"));
    dialog->OnOK();
  });
  Run(ID_ERFASSEN_PARALLELER_ORDNER);
  EXPECT_EQ(FolderNames(akten),
            QStringList({QStringLiteral("01"), QStringLiteral("Juni"), QStringLiteral("Mai")}));
}

// F3 shows the search pane's next result; its "Keywort" field takes the
// focus with the cursor at the end. A hidden search pane does nothing.
TEST_F(MainFrameCommandsTest, NextKeywordShowsTheNextResultWithItsKeywordField) {
  CDokumentendatei* a = AddDocument(mai, QStringLiteral("A.TIF"));
  a->SetKeywort(QStringLiteral("Rechnung;Miete"));
  panes.results = {a};
  frame->ShowPane(CMainFrame::kSuchfenster, false);
  Run(ID_ERFASSEN_NAECHSTES_KEYWORD);
  EXPECT_EQ(panes.moves, 0);

  frame->ShowPane(CMainFrame::kSuchfenster, true);
  frame->show();
  QApplication::setActiveWindow(frame);
  for (int round = 0; round < 2; ++round) {
    // On the last row the same entry is shown again.
    Run(ID_ERFASSEN_NAECHSTES_KEYWORD);
    ProcessEvents();
    EXPECT_EQ(g_pShownEntry, a);
    auto* field = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->text(), QStringLiteral("Rechnung;Miete"));
    EXPECT_EQ(field->cursorPosition(), 14);
    EXPECT_FALSE(field->hasSelectedText());
  }
  EXPECT_EQ(panes.moves, 2);

  // "Gehe zur letzten Datei" goes back to it from elsewhere, and to nothing
  // once it is gone.
  mai->ShowEntry(TRUE);
  ProcessEvents();
  EXPECT_EQ(g_pShownEntry, mai);
  Run(ID_BEARBEITEN_LETZTE_DATEI);
  ProcessEvents();
  EXPECT_EQ(g_pShownEntry, a);
  mai->ShowEntry(TRUE);
  a->RemoveAndDelete();
  Run(ID_BEARBEITEN_LETZTE_DATEI);
  EXPECT_EQ(g_pShownEntry, mai);
}

// Help opens the help file with the desktop's program and the web address
// with the browser; without its file the context help stands greyed.
TEST_F(MainFrameCommandsTest, HelpAndTheMakersSiteOpenWithTheDesktop) {
  const QString log = Home() + QStringLiteral("/opened.txt");
  const QString opener = Home() + QStringLiteral("/opener.sh");
  {
    QFile script(opener);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$1\" >> '%1'\n").arg(log).toUtf8());
  }
  QFile::setPermissions(opener, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  SetShellOpenProgram(QFile::encodeName(opener).toStdString());

  const QString help = Home() + QStringLiteral("/hilfe/index.html");
  QDir().mkpath(Home() + QStringLiteral("/hilfe"));
  g_Options.SetHilfedatei(help);
  g_Options.SaveToRegistry();
  EXPECT_FALSE(State(ID_HILFE_KONTEXTHILFE).m_bEnabled) << "no help file";
  Touch(help);
  EXPECT_TRUE(State(ID_HILFE_KONTEXTHILFE).m_bEnabled);
  Run(ID_HILFE_KONTEXTHILFE);
  Run(ID_HILFE_INTERNET);
  QTRY_COMPARE_WITH_TIMEOUT(ReadAll(log).count('\n'), 2, 3000);
  // The two openers run side by side: either may write first.
  QStringList opened = QString::fromUtf8(ReadAll(log)).split(u'\n', Qt::SkipEmptyParts);
  opened.sort();
  QStringList expected = {help, MakersWebAddress()};
  expected.sort();
  EXPECT_EQ(opened, expected);
  EXPECT_TRUE(MakersWebAddress().startsWith(QStringLiteral("https://")));
}

}  // namespace

namespace {

// "Fensterverwaltung" lists the project windows and closes the chosen one;
// "Ansicht einstellen" shows and hides the toolbars without blocking the
// frame and goes when it is closed.
TEST_F(MainFrameCommandsTest, TheWindowManagerAndTheCustomisationWindow) {
  ASSERT_NE(frame->NewProject(), nullptr);
  ASSERT_EQ(frame->Projects().size(), 2u);
  EXPECT_TRUE(State(ID_FENSTER_FENSTERVERWALTUNG).m_bEnabled);
  m_prompt.AnswerMessage(ui::IDNO);
  QStringList listed;
  QTimer::singleShot(0, [&] {
    auto* dialog = dynamic_cast<CWindowManagerDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Fensterverwaltung"));
    for (int i = 0; i < dialog->GetList()->count(); ++i)
      listed << dialog->GetList()->item(i)->text();
    dialog->GetList()->clearSelection();
    dialog->GetList()->item(0)->setSelected(true);
    dialog->GetButton(3)->click();
    EXPECT_EQ(dialog->GetList()->count(), 1);
    dialog->GetButton(1)->click();
  });
  Run(ID_FENSTER_FENSTERVERWALTUNG);
  EXPECT_EQ(listed, QStringList({QStringLiteral("Projekt1"), QStringLiteral("Projekt2")}));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_EQ(frame->Projects().size(), 1u);
  EXPECT_EQ(frame->Projects()[0]->GetTitle(), QStringLiteral("Projekt2"));
  project = nullptr;

  frame->show();
  QToolBar* standard = frame->findChild<QToolBar*>(QStringLiteral("Bar-59392"));
  ASSERT_NE(standard, nullptr);
  ASSERT_TRUE(standard->isVisible());
  Run(ID_FENSTER_ANSICHT_EINSTELLEN);
  QPointer<CToolbarCustomizeWindow> window = frame->findChild<CToolbarCustomizeWindow*>();
  ASSERT_FALSE(window.isNull());
  EXPECT_TRUE(window->isVisible());
  EXPECT_FALSE(window->isModal());
  QListWidgetItem* row = nullptr;
  for (int i = 0; i < window->GetBarList()->count(); ++i)
    if (window->GetBarList()->item(i)->text() == QStringLiteral("Standard"))
      row = window->GetBarList()->item(i);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->checkState(), Qt::Checked);
  row->setCheckState(Qt::Unchecked);
  EXPECT_FALSE(standard->isVisible());
  row->setCheckState(Qt::Checked);
  EXPECT_TRUE(standard->isVisible());
  window->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(window.isNull());
}

}  // namespace
