// The viewer panes in the running program: documents chosen in the project
// tree show in the document-view pane through the raster view control,
// page by page, the directory tree pane shows a file's recognised text, and
// a command script drives the control.
#include "mero/shell/viewer_panes.h"
#include "mero/framework/form_page.h"

#include "mero/shell/shell_jobs.h"

#include "mero/documents/dokumentendatei.h"
#include "mero/framework/job.h"
#include "mero/framework/project_tree.h"
#include "mero/panes/directory_tree_pane.h"
#include "mero/panes/document_view_pane.h"
#include "mero/panes/messages_pane.h"
#include "mero/panes/pane_fill.h"
#include "mero/panes/preview_pane.h"
#include "mero/panes/search_pane.h"
#include "mero/projects/folder_test_support.h"
#include "mero/projects/mero_dokument.h"
#include "mero/projects/ordner.h"
#include "mero/projects/projekt.h"
#include "mero/projects/verzeichnis.h"
#include "mero/script/script_run_list.h"
#include "mero/services/date_utils.h"
#include "mero/services/e_mail_dialog.h"
#include "mero/services/edit_fields.h"
#include "mero/services/file_test_support.h"
#include "mero/services/options.h"
#include "mero/shell/main_frame.h"
#include "mero/shell/mero_app.h"
#include "mero/shell/program_test_support.h"
#include "mero/shell/scan_intake.h"
#include "mero/shell/scan_source_dialog.h"
#include "mero/shell/script_file_runner.h"
#include "platform/registry/profile.h"
#include "platform/registry/registry.h"
#include "platform/twain/source_manager.h"
#include "platform/ui/ui_test_support.h"
#include "platform/web/web_browser_test_support.h"
#include "platform/win/process.h"
#include "platform/win/tool_test_support.h"
#include "resources/command_ids.h"

#include <QApplication>
#include <QDir>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTemporaryFile>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidgetItem>

#include <memory>
#include <utility>

namespace {

// A page of the given size with its number written large on it, as a
// two-page TIFF is made of them: ppm2tiff for each page, tiffcp to join.
void WriteTwoPageTiff(const QString& path, int document, const QString& work) {
  QStringList pages;
  for (int page = 0; page < 2; ++page) {
    QImage image(300 + 100 * document + 40 * page, 400, QImage::Format_Grayscale8);
    image.fill(Qt::white);
    QPainter painter(&image);
    QFont font;
    font.setPixelSize(120);
    painter.setFont(font);
    painter.drawRect(image.rect().adjusted(4, 4, -5, -5));
    painter.drawText(image.rect(), Qt::AlignCenter,
                     QStringLiteral("%1.%2").arg(document).arg(page + 1));
    painter.end();
    const QString pgm = work + QStringLiteral("/p%1_%2.pgm").arg(document).arg(page);
    const QString tif = work + QStringLiteral("/p%1_%2.tif").arg(document).arg(page);
    ASSERT_TRUE(image.save(pgm, "PGM"));
    DWORD exit = 1;
    ASSERT_TRUE(RunProgramAndWait(
        {FindProgramInPath("ppm2tiff"), "-c", "lzw", pgm.toStdString(), tif.toStdString()}, {},
        &exit));
    ASSERT_EQ(exit, 0u);
    pages << tif;
  }
  DWORD exit = 1;
  ASSERT_TRUE(RunProgramAndWait({FindProgramInPath("tiffcp"), pages[0].toStdString(),
                                 pages[1].toStdString(), path.toStdString()},
                                {}, &exit));
  ASSERT_EQ(exit, 0u);
}

// The standard output of a public tool run on the file, its exit status
// checked.
std::string ToolOutput(const char* tool, const QString& file) {
  int status = -1;
  const std::string output = RunTool({tool, file.toStdString()}, &status);
  EXPECT_EQ(status, 0) << tool;
  return output;
}

int PageWidth(int document, int page) {
  return 300 + 100 * document + 40 * page;
}

class ViewerPanesTest : public ProgramTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    ASSERT_FALSE(FindProgramInPath("tiffcp").empty()) << "libtiff-tools";
    InstallControl();
  }
  void TearDown() override {
    if (m_pApp)
      if (CMainFrame* frame = m_pApp->GetMainFrame()) frame->close();
    ProgramTest::TearDown();
  }
  // Runs the queued jobs as the frame's timer does, each due at once (a
  // clock an hour ahead of the system's, a second more at each step, so
  // that jobs queued by jobs come due too), in a bounded number of steps;
  // then the events they posted.
  static void RunJobs() {
    CManualTickClock later(SystemTickClock().GetTick() + 3600 * 1000);
    CJobQueue::Instance().SetClock(&later);
    for (int i = 0; i < 1000 && !CJobQueue::Instance().IsEmpty(); ++i) {
      CJobQueue::Instance().Step();
      QCoreApplication::processEvents();
      later.Advance(1000);
    }
    CJobQueue::Instance().SetClock(nullptr);
    ProcessEvents();
  }
};

TEST_F(ViewerPanesTest, ChosenDocumentsShowPageByPageInTheDocumentView) {
  const QString folder = DataFolder() + QStringLiteral("/Akten");
  ASSERT_TRUE(QDir().mkpath(folder));
  ASSERT_TRUE(QDir().mkpath(Home() + QStringLiteral("/work")));
  for (int document = 1; document <= 3; ++document) {
    WriteTwoPageTiff(folder + QStringLiteral("/Bild%1.tif").arg(document), document,
                     Home() + QStringLiteral("/work"));
  }
  {
    QFile text(folder + QStringLiteral("/Bild2.TXT"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("Rechnung Nr. 4711");
  }
  CMainFrame* frame = Start();
  ASSERT_NE(frame, nullptr);
  frame->resize(1200, 800);
  QDockWidget* dock = frame->FindPane(CMainFrame::kDokumentenansicht);
  dock->raise();
  frame->resizeDocks({dock}, {500}, Qt::Horizontal);
  frame->resizeDocks({dock}, {420}, Qt::Vertical);
  ProcessEvents();
  CDokumentenansichtBar* view = frame->GetViewerPanes()->GetDocumentView();
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(view->GetControl().HasControl()) << view->GetFailureText().toStdString();

  CMero_Dokument* project = frame->Projects().at(0);
  CProjectTree* tree = frame->WindowOf(project)->GetTreeView();
  auto* directory = static_cast<CVerzeichnis*>(project->GetProjekt()->GetVerzeichnis()->GetAt(0));
  tree->EnsureEntryItem(directory);
  QTreeWidgetItem* directoryItem = tree->FindItemByData(directory);
  ASSERT_NE(directoryItem, nullptr);
  directoryItem->setExpanded(true);
  ProcessEvents();
  ASSERT_NE(directory->GetOrdner(), nullptr);
  auto* akten = static_cast<COrdner*>(directory->GetOrdner()->GetAt(0));
  QTreeWidgetItem* aktenItem = tree->FindItemByData(akten);
  ASSERT_NE(aktenItem, nullptr);
  aktenItem->setExpanded(true);
  ProcessEvents();
  ASSERT_EQ(aktenItem->childCount(), 3);

  for (int document = 1; document <= 3; ++document) {
    QTreeWidgetItem* item = nullptr;
    for (int i = 0; i < aktenItem->childCount(); ++i) {
      if (aktenItem->child(i)->text(0).startsWith(QStringLiteral("Bild%1").arg(document)))
        item = aktenItem->child(i);
    }
    ASSERT_NE(item, nullptr) << document;
    tree->setCurrentItem(item);
    RunJobs();
    const QString file = folder + QStringLiteral("/Bild%1.tif").arg(document);
    EXPECT_EQ(view->GetShownFile(), file);
    EXPECT_EQ(view->GetShownPage(), 0);
    EXPECT_EQ(view->GetPageCount(), 2);
    EXPECT_EQ(view->GetControl().RasterWidth(), PageWidth(document, 0)) << document;
    EXPECT_EQ(view->GetControl().RasterHeight(), 400);
    EXPECT_EQ(frame->GetCaptionText(), QStringLiteral("Bild%1 (1/2)").arg(document));
  }
  // The whole page, to look at.
  EXPECT_TRUE(frame->Router().Execute(ID_DOKUMENTENANSICHT_GESAMTANSICHT));
  ProcessEvents();
  ui::test::GrabToPng(frame, QStringLiteral("viewer_document_3_page_1"));

  // The page commands of the frame.
  EXPECT_TRUE(frame->Router().Execute(ID_DOKUMENTENANSICHT_SEITE_VOR));
  ProcessEvents();
  EXPECT_EQ(view->GetShownPage(), 1);
  EXPECT_EQ(view->GetControl().RasterWidth(), PageWidth(3, 1));
  EXPECT_EQ(frame->GetCaptionText(), QStringLiteral("Bild3 (2/2)"));
  EXPECT_TRUE(frame->Router().Execute(ID_DOKUMENTENANSICHT_GESAMTANSICHT));
  ProcessEvents();
  ui::test::GrabToPng(view, QStringLiteral("viewer_document_3_page_2"));
  frame->Router().Execute(ID_DOKUMENTENANSICHT_SEITE_VOR);  // there is no third page
  EXPECT_EQ(view->GetShownPage(), 1);
  EXPECT_TRUE(frame->Router().Execute(ID_DOKUMENTENANSICHT_SEITE_ZURUECK));
  ProcessEvents();
  EXPECT_EQ(view->GetShownPage(), 0);
  EXPECT_EQ(view->GetControl().RasterWidth(), PageWidth(3, 0));
  // A view command reaches the control: the quarter turn swaps the sides.
  EXPECT_TRUE(frame->Router().Execute(ID_DOKUMENTENANSICHT_DREHUNG_90_LINKS));
  EXPECT_EQ(view->GetControl().RasterWidth(), 400);

  // The second document's recognised text is in the preview.
  for (int i = 0; i < aktenItem->childCount(); ++i) {
    if (aktenItem->child(i)->text(0).startsWith(QStringLiteral("Bild2")))
      tree->setCurrentItem(aktenItem->child(i));
  }
  RunJobs();
  EXPECT_TRUE(frame->GetViewerPanes()->GetPreview()->GetPreviewText().contains(
      QStringLiteral("Rechnung Nr. 4711")));
  // The search pane finds the three documents by their designation, and
  // Return marks the selected one as reviewed.
  CSuchfensterBar* search = frame->GetViewerPanes()->GetSearch();
  search->GetSearchField()->setText(QStringLiteral("bild"));
  search->HandleCommand(CSuchfensterBar::kTextId);
  // The pane queued the search of itself, which fills its list.
  ASSERT_NE(CJobQueue::Instance().FindJob(QStringLiteral("jbSuchen")), nullptr);
  RunJobs();
  CSuchListctrl* results = search->GetResultList();
  ASSERT_EQ(results->GetItemCount(), 3);
  EXPECT_TRUE(results->GetItemText(0, 0).contains(QStringLiteral("Bild")));
  // The size in bytes, without leading zeros.
  const QString size = results->GetItemText(0, 2);
  EXPECT_TRUE(size.endsWith(QStringLiteral(" Bytes"))) << size.toStdString();
  EXPECT_FALSE(size.startsWith(u'0')) << size.toStdString();
  auto* found = dynamic_cast<CDokumentendatei*>(results->GetItemEntry(0));
  ASSERT_NE(found, nullptr);
  EXPECT_FALSE(found->GetUeberprueft());
  results->setCurrentItem(results->topLevelItem(0));
  QKeyEvent returnKey(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QCoreApplication::sendEvent(results, &returnKey);
  EXPECT_TRUE(found->GetUeberprueft());
  EXPECT_EQ(found->GetUeberprueftVon(), g_Options.GetBearbeiter());
  EXPECT_TRUE(project->IsModified());

  // A missing file is marked in the caption.
  QFile::remove(folder + QStringLiteral("/Bild1.tif"));
  view->OpenFile(folder + QStringLiteral("/Bild1.tif"), 0);
  EXPECT_EQ(frame->GetCaptionText(), QStringLiteral("!!! Bild1"));
}

// The recognised text of a file chosen in the directory tree lies beside
// it: only the final extension is replaced, so a folder named like an
// image is not touched, and a small ".txt" is found as well.
TEST_F(ViewerPanesTest, TheDirectoryTreeFindsTheTextBesideTheImage) {
  const QString folder = Home() + QStringLiteral("/Scans.TIF");
  ASSERT_TRUE(QDir().mkpath(folder));
  ASSERT_TRUE(QDir().mkpath(Home() + QStringLiteral("/Scans.TXT")));
  for (const auto& [name, text] :
       {std::pair{"Seite.tif", ""}, std::pair{"Seite.txt", "neben dem Bild"}}) {
    QFile file(folder + QLatin1Char('/') + QLatin1String(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
  }
  {
    QFile wrong(Home() + QStringLiteral("/Scans.TXT/SEITE.TXT"));
    ASSERT_TRUE(wrong.open(QIODevice::WriteOnly));
    wrong.write("falscher Ordner");
  }
  CMainFrame* frame = Start();
  ASSERT_NE(frame, nullptr);
  CVerzeichnisbaumCtrl* tree = frame->GetViewerPanes()->GetDirectoryTree()->GetTree();
  ASSERT_TRUE(tree->DisplayTree(folder, true));
  QTreeWidgetItem* page = tree->FindItem(folder + QStringLiteral("/Seite.tif"));
  ASSERT_NE(page, nullptr);
  tree->setCurrentItem(page);
  EXPECT_EQ(frame->GetViewerPanes()->GetPreview()->GetPreviewText(),
            QStringLiteral("neben dem Bild"));
  RunJobs();
  EXPECT_EQ(frame->GetViewerPanes()->GetDocumentView()->GetShownFile(),
            folder + QStringLiteral("/Seite.tif"));
}

}  // namespace

namespace {

// A project window starts with the tree width the user dragged last.
TEST_F(ViewerPanesTest, ANewProjectWindowStartsWithTheLastTreeWidth) {
  CMainFrame* frame = Start();
  ASSERT_NE(frame, nullptr);
  frame->resize(1200, 800);
  ProcessEvents();
  CDokumentFenster* first = frame->WindowOf(frame->Projects().at(0));
  // The window has selected its project and shows its page.
  ASSERT_TRUE(test_support::ProcessEventsUntil([&] {
    return first->GetTreeView()->GetFormPage() && first->GetTreeView()->GetFormPage()->GetEntry();
  }));
  // The page takes what the tree leaves (the project's page grows no
  // wider than its fields need).
  CRoutingSplitterWnd* splitter = first->GetSplitter();
  splitter->setSizes({222, splitter->width() - splitter->handleWidth() - 222});
  ProcessEvents();
  EXPECT_EQ(g_nProjectTreeWidth, 222);
  CMero_Dokument* second = frame->NewProject();
  ASSERT_NE(second, nullptr);
  ProcessEvents();
  EXPECT_EQ(frame->WindowOf(second)->GetTreeView()->width(), 222);
  EXPECT_EQ(frame->WindowOf(second)->GetSplitter()->count(), 2);
}

// A command script run through the shell's runner drives the raster view
// control: it loads a TIFF, turns it and stores it, and libtiff's tools
// read what it wrote.
TEST_F(ViewerPanesTest, AScriptLoadsTurnsAndStoresTheShownRaster) {
  // The rows the script writes, recorded until the test ends.
  QStringList rows;
  struct SinkRestorer {
    ScriptMessageSink saved;
    ~SinkRestorer() { SetScriptMessageSink(saved); }
  } const restorer{SetScriptMessageSink(
      [&rows](const QString& kind, const QString& text) { rows << kind + u'|' + text; })};
  // A bilevel page 300 wide and 200 high with a black block of 40 by 30 at
  // its top left, written as a PBM (a set bit is black).
  QByteArray pbmBytes("P4\n300 200\n");
  for (int y = 0; y < 200; ++y) {
    QByteArray row(38, '\0');
    if (y < 30) row.replace(0, 5, QByteArray(5, '\xff'));
    pbmBytes += row;
  }
  const QString pbm = Home() + QStringLiteral("/Seite.pbm");
  const QString source = Home() + QStringLiteral("/Seite.tif");
  const QString target = Home() + QStringLiteral("/Gedreht.tif");
  QFile pbmFile(pbm);
  ASSERT_TRUE(pbmFile.open(QIODevice::WriteOnly));
  pbmFile.write(pbmBytes);
  pbmFile.close();
  DWORD exit = 1;
  ASSERT_TRUE(RunProgramAndWait(
      {FindProgramInPath("ppm2tiff"), pbm.toStdString(), source.toStdString()}, {}, &exit));
  ASSERT_EQ(exit, 0u);

  ASSERT_NE(Start(), nullptr);
  ASSERT_NE(GetDocumentViewPane(), nullptr);
  ASSERT_TRUE(GetDocumentViewPane()->GetControl().HasControl());

  const QString script = Home() + QStringLiteral("/Drehen.scr");
  QFile file(script);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(QStringLiteral("SCRIPT(\"Drehen\")\r\n"
                            "RASTER.LOAD \"%1\";\r\n"
                            "RASTER.ROTATE90LEFT;\r\n"
                            "RASTER.SAVE \"%2\", \"g4\";\r\n"
                            "WRITE(RASTER.FORMAT, RASTER.COMPRESSION);\r\n"
                            "END\r\n")
                 .arg(source, target)
                 .toUtf8());
  file.close();
  EXPECT_TRUE(CScriptFileRunner::Get().RunScriptFile(script));
  EXPECT_TRUE(CScriptRunList::Get().IsEmpty());
  EXPECT_EQ(rows.size(), 1) << rows.join(u'\n').toStdString();
  EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join(u'\n').toStdString();

  // ROTATE90LEFT passes -1, and the control turns the raster clockwise:
  // 200 wide, 300 high, the block now at the top right.
  const std::string info = ToolOutput("tiffinfo", target);
  EXPECT_NE(info.find("Image Width: 200 Image Length: 300"), std::string::npos) << info;
  EXPECT_NE(info.find("CCITT Group 4"), std::string::npos) << info;
  EXPECT_NE(info.find("Bits/Sample: 1"), std::string::npos) << info;
  const std::string pnm = ToolOutput("tifftopnm", target);
  QImage result;
  ASSERT_TRUE(result.loadFromData(QByteArray::fromStdString(pnm)));
  ASSERT_EQ(result.size(), QSize(200, 300));
  EXPECT_EQ(qGray(result.pixel(185, 20)), 0);     // the block, top right
  EXPECT_EQ(qGray(result.pixel(15, 20)), 255);    // top left is white now
  EXPECT_EQ(qGray(result.pixel(185, 280)), 255);  // and so is the bottom right
}

// The project's folder "Akten" below the data folder, shown in the tree
// (its form page makes it the folder that takes new scans).
COrdner* ShowAkten(CMainFrame* frame, CMero_Dokument* project) {
  CProjectTree* tree = frame->WindowOf(project)->GetTreeView();
  auto* directory = static_cast<CVerzeichnis*>(project->GetProjekt()->GetVerzeichnis()->GetAt(0));
  tree->EnsureEntryItem(directory);
  QTreeWidgetItem* directoryItem = tree->FindItemByData(directory);
  if (!directoryItem) return nullptr;
  directoryItem->setExpanded(true);
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  if (!directory->GetOrdner() || directory->GetOrdner()->GetSize() == 0) return nullptr;
  auto* akten = static_cast<COrdner*>(directory->GetOrdner()->GetAt(0));
  QTreeWidgetItem* item = tree->FindItemByData(akten);
  if (!item) return nullptr;
  tree->setCurrentItem(item);
  item->setExpanded(true);
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  return akten;
}

// The file names of the folder's documents, sorted (the folder lists the
// newest first).
QStringList SortedFileNames(const COrdner* folder) {
  QStringList names = FileNames(folder->GetDokumentendatei());
  names.sort();
  return names;
}

// A public tool run through the process API: its exit code, its output
// into Output when one is asked for.
int RunPanesPeer(const char* tool, const char* package, const QStringList& arguments,
                 QString* output = nullptr) {
  QTemporaryFile file;
  if (!file.open()) return -1;
  std::vector<std::string> argv;
  for (const QString& argument : arguments) argv.push_back(argument.toStdString());
  const int code = test_support::RunPeerTool(tool, package, argv, file.fileName().toStdString());
  if (output) *output = QString::fromUtf8(file.readAll());
  return code;
}

QString TiffInfo(const QString& path) {
  QString text;
  RunPanesPeer("tiffinfo", "libtiff-tools", {path}, &text);
  return text;
}

// Scanning end to end in the running program: the scanner is chosen among
// SANE's test device (the tests' configuration) and the folder source;
// three scans of the test device (a flatbed: one page each) land as three
// black and white G4 TIFF files and documents in the project's folder; a
// scan of the folder source (bitonal pages, the direct path) drops its
// empty page and files the other, whose file the document view then
// shows; the saved project opens again with the same documents.
TEST_F(ViewerPanesTest, ScansOfSanesTestDeviceAndTheFolderSourceLandInTheProject) {
  if (!QFileInfo::exists(QStringLiteral("/usr/lib/x86_64-linux-gnu/sane/libsane-test.so.1")) &&
      !QFileInfo::exists(QStringLiteral("/usr/lib/sane/libsane-test.so.1")))
    GTEST_SKIP() << "libsane's test backend (libsane1) is not installed";
  ASSERT_TRUE(QDir().mkpath(DataFolder() + QStringLiteral("/Akten")));
  // The folder source: a page with a black bar and an empty one.
  const QString pages = Home() + QStringLiteral("/pages");
  ASSERT_TRUE(QDir().mkpath(pages));
  for (const auto& [name, blank] : {std::pair{"1.tif", false}, std::pair{"2.tif", true}}) {
    QStringList argv = {QStringLiteral("-size"), QStringLiteral("800x1100"),
                        QStringLiteral("xc:white")};
    if (!blank)
      argv << QStringLiteral("-fill") << QStringLiteral("black") << QStringLiteral("-draw")
           << QStringLiteral("rectangle 80,80 720,400");
    argv << QStringLiteral("-monochrome") << QStringLiteral("-compress") << QStringLiteral("Group4")
         << pages + u'/' + QString::fromLatin1(name);
    ASSERT_EQ(RunPanesPeer("convert", "imagemagick", argv), 0) << name;
  }
  SetTwainFolderSourcePath(pages.toStdString());

  CMainFrame* frame = Start();
  ASSERT_NE(frame, nullptr);
  // The options of the start are the key store's.
  g_Options.SetAutomatikverarbeitungVonGrauwertbildern(1);
  g_Options.SetAlsSchwarzweisBildSpeichern(1);
  g_Options.SetLeereSeitenNichtSpeichern(1);
  frame->resize(1200, 800);
  frame->FindPane(CMainFrame::kDokumentenansicht)->raise();
  ProcessEvents();
  CDokumentenansichtBar* view = frame->GetViewerPanes()->GetDocumentView();
  ASSERT_TRUE(view->GetControl().HasControl()) << view->GetFailureText().toStdString();
  CMero_Dokument* project = frame->Projects().at(0);
  COrdner* akten = ShowAkten(frame, project);
  ASSERT_NE(akten, nullptr);

  // "Scanner auswählen" lists the folder source and the test device.
  auto choose = [&](const QString& source) {
    QStringList listed;
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<CScanSourceDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      ASSERT_TRUE(dialog->WaitUntilListed(30000));
      for (int i = 0; i < dialog->GetList()->count(); ++i)
        listed << dialog->GetList()->item(i)->data(Qt::UserRole).toString();
      EXPECT_TRUE(dialog->SelectSource(source));
      dialog->accept();
    });
    EXPECT_TRUE(frame->Router().Execute(ID_DATEI_SCANNER_AUSWAEHLEN));
    return listed;
  };
  EXPECT_EQ(choose(QStringLiteral("test:0")), (QStringList{"Bildordner", "test:0"}));
  for (int scan = 0; scan < 3; ++scan) EXPECT_TRUE(frame->Router().Execute(ID_DATEI_SCANNEN));
  const QStringList names = {"Bild0001.TIF", "Bild0002.TIF", "Bild0003.TIF"};
  EXPECT_EQ(SortedFileNames(akten), names);
  for (const QString& name : names) {
    const QString info = TiffInfo(DataFolder() + QStringLiteral("/Akten/") + name);
    EXPECT_EQ(info.count(QStringLiteral("TIFF Directory at")), 1) << name.toStdString();
    EXPECT_TRUE(info.contains(QStringLiteral("CCITT Group 4"))) << info.toStdString();
    EXPECT_TRUE(info.contains(QStringLiteral("Bits/Sample: 1"))) << info.toStdString();
  }

  choose(QStringLiteral("Bildordner"));
  EXPECT_TRUE(frame->Router().Execute(ID_DATEI_MEHRERE_SEITEN_SCANNEN));
  const QStringList all = names + QStringList{"Bild0004.TIF"};
  EXPECT_EQ(SortedFileNames(akten), all);
  EXPECT_EQ(QDir(DataFolder() + QStringLiteral("/Akten")).entryList({"*.TIF"}, QDir::Files), all);
  EXPECT_TRUE(TiffInfo(DataFolder() + QStringLiteral("/Akten/Bild0004.TIF"))
                  .contains(QStringLiteral("Image Width: 800")));
  EXPECT_EQ(view->GetShownFile(), DataFolder() + QStringLiteral("/Akten/Bild0004.TIF"));
  EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join(u'\n').toStdString();

  // The folder file is written; the project saved, closed and opened
  // again shows the same documents.
  RunJobs();
  const QString path = Home() + QStringLiteral("/scans.qrf");
  m_prompt.AnswerFile(path);
  ASSERT_TRUE(frame->SaveProject(project));
  ASSERT_TRUE(frame->CloseProject(project, false));
  ProcessEvents();
  CMero_Dokument* reopened = frame->OpenProject(path);
  ASSERT_NE(reopened, nullptr);
  ProcessEvents();
  COrdner* again = ShowAkten(frame, reopened);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(SortedFileNames(again), all);
  g_Options.ResetDefaults();
}

// Pages of A4 at 300 dpi as a scanner gives them, written by ImageMagick:
// blank, a few specks, dust, a signature (one tall stroke, or two flat
// strokes of about 9,100 ink pixels, each lower than 10 mm), a stamp, a
// few words, a letter. A name with "grau" is a grey page on grey paper, one
// with "farbe" a colour page on cream paper; the others are bilevel G4.
void WriteScanPages(const QString& folder, const QStringList& names) {
  for (const QString& name : names) {
    const bool grey = name.contains(QStringLiteral("grau"));
    const bool colour = name.contains(QStringLiteral("farbe"));
    const QString paper = grey     ? QStringLiteral("xc:gray94")
                          : colour ? QStringLiteral("xc:#fbf5e6")
                                   : QStringLiteral("xc:white");
    const QString ink = grey     ? QStringLiteral("gray25")
                        : colour ? QStringLiteral("#1a2a80")
                                 : QStringLiteral("black");
    QStringList argv = {
        QStringLiteral("-size"),        QStringLiteral("2480x3508"), paper,
        QStringLiteral("-density"),     QStringLiteral("300"),       QStringLiteral("-units"),
        QStringLiteral("PixelsPerInch")};
    const QStringList text = {QStringLiteral("-font"), QStringLiteral("DejaVu-Sans"),
                              QStringLiteral("-fill"), ink};
    const QStringList pen = {QStringLiteral("-fill"), QStringLiteral("none"),
                             QStringLiteral("-stroke"), ink};
    if (name.contains(QStringLiteral("flecken")))
      argv << QStringLiteral("-fill") << ink << QStringLiteral("-draw")
           << QStringLiteral("point 500,500") << QStringLiteral("-draw")
           << QStringLiteral("rectangle 900,1200 902,1202") << QStringLiteral("-draw")
           << QStringLiteral("rectangle 2000,3000 2003,3003");
    if (name.contains(QStringLiteral("staub"))) {
      // Specks of 1 to 1.5 mm and smaller ones, scattered.
      argv << QStringLiteral("-fill") << ink;
      for (int i = 0; i < 6; ++i)
        argv << QStringLiteral("-draw")
             << QStringLiteral("circle %1,%2 %3,%2")
                    .arg(300 + 350 * i)
                    .arg(400 + 500 * i)
                    .arg(306 + 350 * i + i % 3);
      for (int i = 0; i < 20; ++i)
        argv << QStringLiteral("-draw")
             << QStringLiteral("rectangle %1,%2 %3,%4")
                    .arg(150 + 110 * i)
                    .arg(3300 - 150 * i)
                    .arg(151 + 110 * i)
                    .arg(3301 - 150 * i);
    }
    if (name.contains(QStringLiteral("unterschrift_flach")))
      argv << pen << QStringLiteral("-strokewidth") << QStringLiteral("3")
           << QStringLiteral("-draw")
           << QStringLiteral(
                  "path 'M 500,2900 C 560,2840 600,2960 660,2890 S 760,2850 800,2920 "
                  "S 900,2860 960,2900 S 1060,2950 1150,2880'")
           << QStringLiteral("-draw")
           << QStringLiteral(
                  "path 'M 520,2990 C 700,2950 900,3015 "
                  "1080,2972'");
    else if (name.contains(QStringLiteral("unterschrift")))
      argv << pen << QStringLiteral("-strokewidth") << QStringLiteral("5")
           << QStringLiteral("-draw")
           << QStringLiteral("bezier 600,2800 700,2620 800,3000 900,2760 1000,2960 1150,2700");
    if (name.contains(QStringLiteral("stempel")))
      argv << pen << QStringLiteral("-strokewidth") << QStringLiteral("6")
           << QStringLiteral("-draw") << QStringLiteral("roundrectangle 1500,400 2100,640 30,30")
           << text << QStringLiteral("-stroke") << QStringLiteral("none")
           << QStringLiteral("-pointsize") << QStringLiteral("16") << QStringLiteral("-draw")
           << QStringLiteral("text 1560,560 'EINGANG 17.03.2026'");
    if (name.contains(QStringLiteral("worte")))
      argv << text << QStringLiteral("-pointsize") << QStringLiteral("12")
           << QStringLiteral("-draw") << QStringLiteral("text 300,1500 'Mit freundlichen Grüßen'");
    if (name.contains(QStringLiteral("brief")))
      for (int line = 0; line < 8; ++line)
        argv << text << QStringLiteral("-pointsize") << QStringLiteral("11")
             << QStringLiteral("-draw")
             << QStringLiteral(
                    "text 300,%1 'Sehr geehrte Damen und Herren, wir bestätigen "
                    "den Eingang.'")
                    .arg(600 + 100 * line);
    if (grey)
      argv << QStringLiteral("-colorspace") << QStringLiteral("Gray") << QStringLiteral("-depth")
           << QStringLiteral("8") << QStringLiteral("-compress") << QStringLiteral("LZW");
    else if (colour)
      argv << QStringLiteral("-type") << QStringLiteral("TrueColor") << QStringLiteral("-depth")
           << QStringLiteral("8") << QStringLiteral("-compress") << QStringLiteral("LZW");
    else
      argv << QStringLiteral("-monochrome") << QStringLiteral("-compress")
           << QStringLiteral("Group4");
    argv << folder + u'/' + name;
    ASSERT_EQ(RunPanesPeer("convert", "imagemagick", argv), 0) << name.toStdString();
  }
}

// "Leere Seiten nicht speichern" with the real control: of the folder
// source's blank page, page with specks, signature, few words and letter,
// the first two are dropped (their score is below 11) and the others
// filed, and so is the grey page of SANE's test device. The documents'
// blank-page search marks blank pages that were filed anyway (the option
// off) and no other.
TEST_F(ViewerPanesTest, EmptyPagesAreDroppedAndPagesWithLittleOnThemKept) {
  if (!QFileInfo::exists(QStringLiteral("/usr/lib/x86_64-linux-gnu/sane/libsane-test.so.1")) &&
      !QFileInfo::exists(QStringLiteral("/usr/lib/sane/libsane-test.so.1")))
    GTEST_SKIP() << "libsane's test backend (libsane1) is not installed";
  ASSERT_TRUE(QDir().mkpath(DataFolder() + QStringLiteral("/Akten")));
  const QString pages = Home() + QStringLiteral("/pages");
  ASSERT_TRUE(QDir().mkpath(pages));
  WriteScanPages(
      pages, {"1_leer.tif", "2_flecken.tif", "3_unterschrift.tif", "4_worte.tif", "5_brief.tif"});
  SetTwainFolderSourcePath(pages.toStdString());

  CMainFrame* frame = Start();
  ASSERT_NE(frame, nullptr);
  g_Options.SetLeereSeitenNichtSpeichern(1);
  frame->resize(1200, 800);
  frame->FindPane(CMainFrame::kDokumentenansicht)->raise();
  ProcessEvents();
  CDokumentenansichtBar* view = frame->GetViewerPanes()->GetDocumentView();
  ASSERT_TRUE(view->GetControl().HasControl()) << view->GetFailureText().toStdString();
  COrdner* akten = ShowAkten(frame, frame->Projects().at(0));
  ASSERT_NE(akten, nullptr);
  auto choose = [&](const QString& source) {
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<CScanSourceDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      ASSERT_TRUE(dialog->WaitUntilListed(30000));
      EXPECT_TRUE(dialog->SelectSource(source));
      dialog->accept();
    });
    EXPECT_TRUE(frame->Router().Execute(ID_DATEI_SCANNER_AUSWAEHLEN));
  };
  choose(QStringLiteral("Bildordner"));
  EXPECT_TRUE(frame->Router().Execute(ID_DATEI_MEHRERE_SEITEN_SCANNEN));
  // The signature, the few words and the letter.
  EXPECT_EQ(SortedFileNames(akten), (QStringList{"Bild0001.TIF", "Bild0002.TIF", "Bild0003.TIF"}));
  for (const QString& name : {QStringLiteral("Bild0001.TIF"), QStringLiteral("Bild0003.TIF")}) {
    const std::string info =
        TiffInfo(DataFolder() + QStringLiteral("/Akten/") + name).toStdString();
    EXPECT_NE(info.find("Image Width: 2480"), std::string::npos) << info;
  }

  // SANE's test device (the tests' configuration, read once by libsane:
  // grey pages of its grid) through the direct path: a grey page is never
  // taken as empty.
  g_Options.SetAutomatikverarbeitungVonGrauwertbildern(0);
  choose(QStringLiteral("test:0"));
  EXPECT_TRUE(frame->Router().Execute(ID_DATEI_SCANNEN));
  const QStringList four = {"Bild0001.TIF", "Bild0002.TIF", "Bild0003.TIF", "Bild0004.TIF"};
  EXPECT_EQ(SortedFileNames(akten), four);
  EXPECT_TRUE(TiffInfo(DataFolder() + QStringLiteral("/Akten/Bild0004.TIF"))
                  .contains(QStringLiteral("Bits/Sample: 8")));

  // With the option off the blank pages are filed; the blank-page search
  // then marks them, and only them.
  g_Options.SetLeereSeitenNichtSpeichern(0);
  const QString more = Home() + QStringLiteral("/more");
  ASSERT_TRUE(QDir().mkpath(more));
  WriteScanPages(more, {"1_leer.tif", "2_flecken.tif"});
  SetTwainFolderSourcePath(more.toStdString());
  choose(QStringLiteral("Bildordner"));
  EXPECT_TRUE(frame->Router().Execute(ID_DATEI_MEHRERE_SEITEN_SCANNEN));
  ASSERT_EQ(SortedFileNames(akten).size(), 6);
  g_pShownEntry = akten;
  EXPECT_TRUE(frame->Router().Execute(ID_ERFASSEN_LEERE_SEITEN));
  QStringList marked;
  for (int i = 0; i < akten->GetDokumentendatei()->GetSize(); ++i) {
    auto* document = static_cast<CDokumentendatei*>(akten->GetDokumentendatei()->GetAt(i));
    if (document->GetLoeschen()) marked << document->GetDateiname();
  }
  marked.sort();
  EXPECT_EQ(marked, (QStringList{"Bild0005.TIF", "Bild0006.TIF"}));
  EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join(u'\n').toStdString();
  g_Options.ResetDefaults();
}

// Every path that asks whether a page is empty keeps a page with a
// signature of two flat pen strokes, a stamp or a few words, bilevel and
// grey alike, and drops (or marks) blank pages of every kind and a page of
// scanner dust: the direct path and the grey path of the intake with
// "Leere Seiten nicht speichern", and "Leere Seiten finden".
TEST_F(ViewerPanesTest, SignatureStampAndWordsAreKeptOnEveryPathBlankPagesAndDustAreNot) {
  ASSERT_TRUE(QDir().mkpath(DataFolder() + QStringLiteral("/Akten")));
  const QString pages = Home() + QStringLiteral("/pages");
  ASSERT_TRUE(QDir().mkpath(pages));
  WriteScanPages(pages, {"1_leer.tif", "2_leer_grau.tif", "3_leer_farbe.tif", "4_staub.tif",
                         "5_unterschrift_flach.tif", "6_unterschrift_flach_grau.tif",
                         "7_stempel.tif", "8_worte.tif"});
  SetTwainFolderSourcePath(pages.toStdString());

  CMainFrame* frame = Start();
  ASSERT_NE(frame, nullptr);
  frame->resize(1200, 800);
  frame->FindPane(CMainFrame::kDokumentenansicht)->raise();
  ProcessEvents();
  CDokumentenansichtBar* view = frame->GetViewerPanes()->GetDocumentView();
  ASSERT_TRUE(view->GetControl().HasControl()) << view->GetFailureText().toStdString();
  COrdner* akten = ShowAkten(frame, frame->Projects().at(0));
  ASSERT_NE(akten, nullptr);
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<CScanSourceDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(dialog->WaitUntilListed(30000));
    EXPECT_TRUE(dialog->SelectSource(QStringLiteral("Bildordner")));
    dialog->accept();
  });
  ASSERT_TRUE(frame->Router().Execute(ID_DATEI_SCANNER_AUSWAEHLEN));
  // The choice is kept for the next run of the program.
  EXPECT_EQ(CScanSession::StoredSourceName(), QStringLiteral("Bildordner"));
  // The documents' names without their extensions (a colour page is
  // filed as JPEG).
  const auto names = [](int first, int count) {
    QStringList list;
    for (int n = first; n < first + count; ++n)
      list << QStringLiteral("Bild%1").arg(n, 4, 10, QLatin1Char('0'));
    return list;
  };
  const auto filed = [&] {
    QStringList list;
    for (const QString& name : SortedFileNames(akten)) list << QFileInfo(name).completeBaseName();
    return list;
  };
  const auto bits = [this](const QString& name) {
    const QString info =
        TiffInfo(DataFolder() + QStringLiteral("/Akten/") + name + QStringLiteral(".TIF"));
    return info.contains(QStringLiteral("Bits/Sample: 8")) ? 8 : 1;
  };

  // Both paths of the intake: the direct one, then the grey one (the
  // automatic processing of grey pages).
  g_Options.SetLeereSeitenNichtSpeichern(1);
  for (const int automatic : {0, 1}) {
    SCOPED_TRACE(automatic ? "grey path" : "direct path");
    g_Options.SetAutomatikverarbeitungVonGrauwertbildern(automatic);
    const int before = static_cast<int>(filed().size());
    EXPECT_TRUE(frame->Router().Execute(ID_DATEI_MEHRERE_SEITEN_SCANNEN));
    const QStringList kept = names(before + 1, 4);
    ASSERT_EQ(filed(), names(1, before + 4));
    EXPECT_EQ(bits(kept[0]), 1);
    // The grey signature: the direct path writes it with the grey pages'
    // TIFF compression (G4 unless set otherwise), the grey path keeps it
    // grey (no "als Schwarzweißbild speichern").
    EXPECT_EQ(bits(kept[1]), automatic ? 8 : 1) << "the grey signature";
  }
  // The messages name each dropped page by its number in its scan, and
  // no entry of the tree (the newest line is at the top).
  auto* messages = dynamic_cast<CMeldungenBar*>(frame->GetPaneContent(CMainFrame::kMeldungen));
  ASSERT_NE(messages, nullptr);
  CPaneListctrl* lines = messages->GetList();
  ASSERT_GE(lines->GetItemCount(), 4);
  for (int row = 0; row < 4; ++row) {
    EXPECT_EQ(lines->GetItemText(row, 1),
              QStringLiteral("Seite %1 dieses Scans war leer und wurde nicht gespeichert "
                             "(\"Leere Seiten nicht speichern\").")
                  .arg(4 - row));
    EXPECT_EQ(lines->GetItemText(row, 2), QString());
    EXPECT_EQ(lines->GetItemEntry(row), nullptr);
  }

  // Filed anyway (the option off), the blank-page search marks the blank
  // pages and the dust, and nothing else.
  g_Options.SetLeereSeitenNichtSpeichern(0);
  g_Options.SetAutomatikverarbeitungVonGrauwertbildern(0);
  EXPECT_TRUE(frame->Router().Execute(ID_DATEI_MEHRERE_SEITEN_SCANNEN));
  ASSERT_EQ(filed(), names(1, 16));
  g_pShownEntry = akten;
  EXPECT_TRUE(frame->Router().Execute(ID_ERFASSEN_LEERE_SEITEN));
  QStringList marked;
  for (int i = 0; i < akten->GetDokumentendatei()->GetSize(); ++i) {
    auto* document = static_cast<CDokumentendatei*>(akten->GetDokumentendatei()->GetAt(i));
    if (document->GetLoeschen()) marked << QFileInfo(document->GetDateiname()).completeBaseName();
  }
  marked.sort();
  EXPECT_EQ(marked, names(9, 4));
  EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join(u'\n').toStdString();

  // The caption bar keeps today's date beside the shown page's name; once
  // the project is closed, its page is no longer shown.
  const QString today = FormatDate(GetCurrentDateTime());
  view->OpenFile(DataFolder() + QStringLiteral("/Akten/Bild0015.TIF"), 0);
  ProcessEvents();
  EXPECT_EQ(frame->GetCaptionText(), QStringLiteral("Bild0015"));
  QLabel* caption = nullptr;
  for (QLabel* label : frame->GetCaptionBar()->findChildren<QLabel*>())
    if (label->text().endsWith(today)) caption = label;
  ASSERT_NE(caption, nullptr);
  EXPECT_EQ(caption->text(), frame->GetCaptionText() + QStringLiteral("    ") + today);
  ASSERT_TRUE(frame->CloseProject(frame->Projects().at(0), false));
  ProcessEvents();
  EXPECT_TRUE(view->GetShownFile().isEmpty());
  EXPECT_EQ(frame->GetCaptionText(), today);
  g_Options.ResetDefaults();
}

// A TIFF that cannot be read (cut off after its header) is not shown as an
// empty white page without a word: the caption marks it and the user is
// told that the file is damaged.
TEST_F(ViewerPanesTest, ADamagedTiffIsToldNotShownAsAnEmptyPage) {
  const QString damaged = Home() + QStringLiteral("/kaputt.tif");
  {
    QFile file(damaged);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray("II*\0\x08\0\0\0\x0c\0\0\x01\x03\0", 14));
  }
  CMainFrame* frame = Start();
  ASSERT_NE(frame, nullptr);
  frame->resize(1200, 800);
  frame->FindPane(CMainFrame::kDokumentenansicht)->raise();
  ProcessEvents();
  CDokumentenansichtBar* view = frame->GetViewerPanes()->GetDocumentView();
  ASSERT_TRUE(view->GetControl().HasControl()) << view->GetFailureText().toStdString();
  view->OpenFile(damaged, 0);
  ProcessEvents();
  EXPECT_EQ(frame->GetCaptionText(), QStringLiteral("!!! kaputt (nicht lesbar)"));
  ASSERT_EQ(m_errors.size(), 1) << m_errors.join(u'\n').toStdString();
  EXPECT_EQ(m_errors[0], QStringLiteral("Bild nicht lesbar"));
}

// PDF documents in the document view: an image-only PDF (what scanning
// into PDF gives) shows as rasters page by page through the control; a PDF
// of text shows in the pane's browser; a document the browser has no view
// for goes to the desktop's program, and a hand-over that the desktop
// refuses is reported and shown so.
TEST_F(ViewerPanesTest, ImageOnlyPdfPagesShowAsRastersAndOthersInTheBrowser) {
  const QString folder = Home() + QStringLiteral("/pdf");
  ASSERT_TRUE(QDir().mkpath(folder));
  const QString scan = folder + QStringLiteral("/Scan.pdf");
  ASSERT_EQ(
      RunPanesPeer("convert", "imagemagick",
                   {QStringLiteral("-size"), QStringLiteral("600x800"), QStringLiteral("xc:white"),
                    QStringLiteral("-fill"), QStringLiteral("black"), QStringLiteral("-draw"),
                    QStringLiteral("rectangle 40,40 560,120"), QStringLiteral("-draw"),
                    QStringLiteral("circle 300,450 300,300"), QStringLiteral("-monochrome"),
                    folder + QStringLiteral("/p1.png")}),
      0);
  ASSERT_EQ(RunPanesPeer("img2pdf", "img2pdf",
                         {folder + QStringLiteral("/p1.png"), folder + QStringLiteral("/p1.png"),
                          QStringLiteral("-o"), scan}),
            0)
      << "img2pdf";
  // A page of text only: nothing for the raster engine.
  const QString letter = folder + QStringLiteral("/Brief.pdf");
  {
    QPdfWriter writer(letter);
    QPainter painter(&writer);
    painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 14));
    painter.drawText(QRect(0, 0, 5000, 800), QStringLiteral("Sehr geehrte Damen und Herren"));
  }
  // The desktop's opener refuses every file.
  const QString opener = Home() + QStringLiteral("/kein-programm");
  WriteFile(opener, "#!/bin/sh\nexit 4\n", true);
  SetShellOpenProgram(opener.toStdString());

  CMainFrame* frame = Start();
  ASSERT_NE(frame, nullptr);
  frame->resize(1200, 800);
  QDockWidget* dock = frame->FindPane(CMainFrame::kDokumentenansicht);
  dock->raise();
  frame->resizeDocks({dock}, {500}, Qt::Horizontal);
  frame->resizeDocks({dock}, {420}, Qt::Vertical);
  ProcessEvents();
  CDokumentenansichtBar* view = frame->GetViewerPanes()->GetDocumentView();
  ASSERT_TRUE(view->GetControl().HasControl()) << view->GetFailureText().toStdString();

  view->OpenFile(scan, 0);
  ProcessEvents();
  EXPECT_FALSE(view->GetControl().GetWidget()->isHidden());
  EXPECT_TRUE(view->GetBrowser()->isHidden());
  EXPECT_EQ(view->GetControl().RasterWidth(), 600);
  EXPECT_EQ(view->GetPageCount(), 2);
  EXPECT_EQ(frame->GetCaptionText(), QStringLiteral("Scan (1/2)"));
  EXPECT_TRUE(frame->Router().Execute(ID_DOKUMENTENANSICHT_SEITE_VOR));
  EXPECT_EQ(view->GetShownPage(), 1);
  EXPECT_EQ(frame->GetCaptionText(), QStringLiteral("Scan (2/2)"));
  EXPECT_TRUE(frame->Router().Execute(ID_DOKUMENTENANSICHT_GESAMTANSICHT));
  ProcessEvents();
  const QImage pages = ui::test::GrabToPng(frame, QStringLiteral("document_view_pdf_pages"));
  const QRect pane(view->mapTo(frame, QPoint(0, 0)), view->size());
  EXPECT_GT(ui::test::InkPixels(pages, pane), 500);
  EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join(u'\n').toStdString();

  view->OpenFile(letter, 0);
  ProcessEvents();
  EXPECT_TRUE(view->GetControl().GetWidget()->isHidden());
  EXPECT_FALSE(view->GetBrowser()->isHidden());
  EXPECT_EQ(view->GetBrowser()->GetLocationName(), letter);
  EXPECT_EQ(frame->GetCaptionText(), QStringLiteral("Brief"));
  // The browser's PDF viewer draws the page with its line of text.
  EXPECT_TRUE(test_support::ProcessEventsUntil(
      [&] { return test_support::ShowsDarkMarksOnWhite(view->grab().toImage()); }));
  ui::test::GrabToPng(frame, QStringLiteral("document_view_pdf_browser"));
  EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join(u'\n').toStdString();

  // A word processor's file: the desktop's; its opener ends with its
  // error, and the report comes once it has ended.
  const QString document = folder + QStringLiteral("/Antrag.doc");
  WriteFile(document, QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(504, '\0'));
  view->OpenFile(document, 0);
  EXPECT_TRUE(test_support::ProcessEventsUntil([&] { return !m_errors.isEmpty(); }));
  ASSERT_EQ(m_errors.size(), 1);
  EXPECT_EQ(m_errors.front(), CDokumentenansichtBar::HandOverFailedMessage(document));
  EXPECT_TRUE(view->GetBrowser()->GetNote().contains(QStringLiteral("kann nicht angezeigt")));
  ui::test::GrabToPng(frame, QStringLiteral("document_view_desktop"));
  SetShellOpenProgram(std::string());
}

// "Drucken..." in the running program always opens a print dialog: with a
// printer the control's own, without one Qt's, which prints into a PDF
// file named after the shown page.
TEST_F(ViewerPanesTest, PrintingAlwaysOpensAPrintDialog) {
  const QString folder = DataFolder() + QStringLiteral("/Akten");
  ASSERT_TRUE(QDir().mkpath(folder));
  ASSERT_TRUE(QDir().mkpath(Home() + QStringLiteral("/work")));
  const QString page = folder + QStringLiteral("/Bild1.tif");
  WriteTwoPageTiff(page, 1, Home() + QStringLiteral("/work"));
  CMainFrame* frame = Start();
  ASSERT_NE(frame, nullptr);
  frame->resize(1200, 800);
  frame->FindPane(CMainFrame::kDokumentenansicht)->raise();
  ProcessEvents();
  CDokumentenansichtBar* view = frame->GetViewerPanes()->GetDocumentView();
  ASSERT_TRUE(view->GetControl().HasControl()) << view->GetFailureText().toStdString();
  view->OpenFile(page, 0);
  ProcessEvents();
  QString shown;
  QString file;
  QTimer::singleShot(0, [&] {
    QWidget* dialog = QApplication::activeModalWidget();
    ASSERT_NE(dialog, nullptr);
    shown = dialog->windowTitle();
    if (auto* print = qobject_cast<QPrintDialog*>(dialog))
      file = print->printer()->outputFileName();
    ui::test::GrabToPng(dialog, QStringLiteral("print_dialog"));
    dialog->close();
  });
  EXPECT_TRUE(frame->Router().Execute(ID_DATEI_DRUCKEN));
  EXPECT_FALSE(shown.isEmpty()) << "no print dialog";
  if (QPrinterInfo::availablePrinters().isEmpty()) {
    EXPECT_TRUE(file.endsWith(QStringLiteral("/Bild1.pdf"))) << file.toStdString();
  }
}

// Grey and colour pages as a scanner gives them, A5 at 150 dpi, written by
// ImageMagick as 8-bit grey and 24-bit colour TIFF: grey paper with its
// noise and nothing on it, the same paper with a signature in dark grey,
// cream colour paper with nothing on it, and a colour page with a few
// lines of blue and red text.
void WriteToneScanPages(const QString& folder) {
  const QStringList grey = {QStringLiteral("-size"), QStringLiteral("1240x1754"),
                            QStringLiteral("xc:gray(232)")};
  const QStringList cream = {QStringLiteral("-size"), QStringLiteral("1240x1754"),
                             QStringLiteral("xc:rgb(250,244,228)")};
  const QStringList noise = {QStringLiteral("-seed"),      QStringLiteral("7"),
                             QStringLiteral("-attenuate"), QStringLiteral("0.4"),
                             QStringLiteral("+noise"),     QStringLiteral("Gaussian")};
  const QStringList greyFile = {QStringLiteral("-colorspace"), QStringLiteral("Gray"),
                                QStringLiteral("-type"), QStringLiteral("Grayscale")};
  const QStringList colourFile = {QStringLiteral("-type"), QStringLiteral("TrueColor")};
  const QStringList file = {QStringLiteral("-depth"),    QStringLiteral("8"),
                            QStringLiteral("-density"),  QStringLiteral("150"),
                            QStringLiteral("-units"),    QStringLiteral("PixelsPerInch"),
                            QStringLiteral("-compress"), QStringLiteral("lzw")};
  QStringList signature = grey + noise;
  signature << QStringLiteral("-fill") << QStringLiteral("none") << QStringLiteral("-stroke")
            << QStringLiteral("gray(45)") << QStringLiteral("-strokewidth") << QStringLiteral("3")
            << QStringLiteral("-draw")
            << QStringLiteral("bezier 300,1400 350,1310 400,1500 450,1380 500,1480 575,1350");
  QStringList letter = cream + noise;
  for (int line = 0; line < 6; ++line)
    letter << QStringLiteral("-fill")
           << QString::fromLatin1(line % 2 ? "rgb(190,30,30)" : "rgb(20,40,160)")
           << QStringLiteral("-font") << QStringLiteral("DejaVu-Sans")
           << QStringLiteral("-pointsize") << QStringLiteral("24") << QStringLiteral("-draw")
           << QStringLiteral("text 150,%1 'Sehr geehrte Damen und Herren, wir danken.'")
                  .arg(300 + 60 * line);
  const std::pair<const char*, QStringList> pages[] = {
      {"1_grau_leer.tif", grey + noise + greyFile},
      {"2_grau_unterschrift.tif", signature + greyFile},
      {"3_farbe_leer.tif", cream + noise + colourFile},
      {"4_farbe_brief.tif", letter + colourFile},
  };
  for (const auto& [name, argv] : pages)
    ASSERT_EQ(RunPanesPeer("convert", "imagemagick",
                           argv + file + QStringList{folder + u'/' + QLatin1String(name)}),
              0)
        << name;
}

// The messages pane's message texts, newest first.
QStringList MessageTexts() {
  QStringList texts;
  if (CMeldungBar* pane = GetMessagesPane())
    for (int row = 0; row < pane->GetList()->GetItemCount(); ++row)
      texts << pane->GetList()->GetItemText(row, 1);
  return texts;
}

// One rule of an empty page on every path: with "Leere Seiten nicht
// speichern" the grey path (grey processing on) and the direct path both
// drop the blank grey and the blank colour page and keep the signature and
// the colour letter, each drop told in the messages pane; the blank-page
// search marks the blank grey and colour files filed with the option off,
// and only them, and says what it found.
TEST_F(ViewerPanesTest, BlankGreyAndColourPagesAreFoundByOneRuleOnEveryPath) {
  ASSERT_TRUE(QDir().mkpath(DataFolder() + QStringLiteral("/Akten")));
  const QString pages = Home() + QStringLiteral("/tone");
  ASSERT_TRUE(QDir().mkpath(pages));
  WriteToneScanPages(pages);
  SetTwainFolderSourcePath(pages.toStdString());

  CMainFrame* frame = Start();
  ASSERT_NE(frame, nullptr);
  frame->resize(1200, 800);
  frame->FindPane(CMainFrame::kDokumentenansicht)->raise();
  ProcessEvents();
  CDokumentenansichtBar* view = frame->GetViewerPanes()->GetDocumentView();
  ASSERT_TRUE(view->GetControl().HasControl()) << view->GetFailureText().toStdString();
  COrdner* akten = ShowAkten(frame, frame->Projects().at(0));
  ASSERT_NE(akten, nullptr);
  QTimer::singleShot(0, [] {
    auto* dialog = qobject_cast<CScanSourceDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(dialog->WaitUntilListed(30000));
    EXPECT_TRUE(dialog->SelectSource(QStringLiteral("Bildordner")));
    dialog->accept();
  });
  ASSERT_TRUE(frame->Router().Execute(ID_DATEI_SCANNER_AUSWAEHLEN));
  const auto dropped = [] {
    return MessageTexts().filter(QStringLiteral("war leer und wurde nicht gespeichert")).size();
  };

  // The splitter between tree and form page keeps its place through a scan
  // of several pages (each shows its document's page in turn).
  QSplitter* splitter = frame->WindowOf(frame->Projects().at(0))->GetSplitter();
  splitter->setSizes({260, 900});
  ProcessEvents();
  const QList<int> sizes = splitter->sizes();

  g_Options.SetLeereSeitenNichtSpeichern(1);
  g_Options.SetAutomatikverarbeitungVonGrauwertbildern(1);
  g_Options.SetAlsSchwarzweisBildSpeichern(1);
  EXPECT_TRUE(frame->Router().Execute(ID_DATEI_MEHRERE_SEITEN_SCANNEN));
  EXPECT_EQ(SortedFileNames(akten).size(), 2) << SortedFileNames(akten).join(u' ').toStdString();
  EXPECT_EQ(dropped(), 2);
  ProcessEvents();
  EXPECT_EQ(splitter->sizes(), sizes);
  EXPECT_EQ(g_nProjectTreeWidth, sizes.at(0));
  // The letter, the last page kept, is what the document view shows.
  ProcessEvents();
  ui::test::GrabToPng(frame, QStringLiteral("scan_grey_path"));

  g_Options.SetAutomatikverarbeitungVonGrauwertbildern(0);
  EXPECT_TRUE(frame->Router().Execute(ID_DATEI_MEHRERE_SEITEN_SCANNEN));
  EXPECT_EQ(SortedFileNames(akten).size(), 4) << SortedFileNames(akten).join(u' ').toStdString();
  EXPECT_EQ(dropped(), 4);

  // Filed anyway with the option off (grey and colour files as they are),
  // the blank ones are what the search marks.
  g_Options.SetLeereSeitenNichtSpeichern(0);
  EXPECT_TRUE(frame->Router().Execute(ID_DATEI_MEHRERE_SEITEN_SCANNEN));
  const QStringList all = SortedFileNames(akten);
  ASSERT_EQ(all.size(), 8) << all.join(u' ').toStdString();
  EXPECT_EQ(dropped(), 4);
  g_pShownEntry = akten;
  EXPECT_TRUE(frame->Router().Execute(ID_ERFASSEN_LEERE_SEITEN));
  QStringList marked;
  for (int i = 0; i < akten->GetDokumentendatei()->GetSize(); ++i) {
    auto* document = static_cast<CDokumentendatei*>(akten->GetDokumentendatei()->GetAt(i));
    if (document->GetLoeschen()) marked << document->GetDateiname();
  }
  marked.sort();
  EXPECT_EQ(marked, (QStringList{all[4], all[6]})) << all.join(u' ').toStdString();
  EXPECT_EQ(MessageTexts().value(0),
            QStringLiteral("8 untersuchte Dokumente, 2 leere Seiten identifiziert."));
  EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join(u'\n').toStdString();
  g_Options.ResetDefaults();
}

// The running program's documents ask for recipient, subject and text in
// the e-mail dialog before their mail goes to the mail program; a
// cancelled dialog sends nothing.
TEST_F(ViewerPanesTest, MailOfADocumentAsksForRecipientSubjectAndText) {
  const QString bin = Home() + QStringLiteral("/bin");
  ASSERT_TRUE(QDir().mkpath(bin));
  {
    QFile script(bin + QStringLiteral("/xdg-email"));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write(
        "#!/bin/sh\n"
        "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"$(dirname \"$0\")/arguments\"\n");
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }
  const QByteArray oldPath = qgetenv("PATH");
  qputenv("PATH", bin.toLocal8Bit() + ":" + oldPath);
  struct RestorePath {
    QByteArray value;
    ~RestorePath() { qputenv("PATH", value); }
  } restore{oldPath};
  ASSERT_TRUE(QDir().mkpath(DataFolder() + QStringLiteral("/Akten")));
  {
    QFile letter(DataFolder() + QStringLiteral("/Akten/Brief.pdf"));
    ASSERT_TRUE(letter.open(QIODevice::WriteOnly));
    letter.write("%PDF-1.4\n");
  }
  CMainFrame* frame = Start();
  ASSERT_NE(frame, nullptr);
  COrdner* akten = ShowAkten(frame, frame->Projects().at(0));
  ASSERT_NE(akten, nullptr);
  ASSERT_EQ(SortedFileNames(akten), QStringList{"Brief.pdf"});
  auto* letter = static_cast<CDokumentendatei*>(akten->GetDokumentendatei()->GetAt(0));
  const QString arguments = bin + QStringLiteral("/arguments");

  // Cancelled: nothing is sent.
  QTimer::singleShot(0, [] {
    auto* dialog = dynamic_cast<CEMailDialogDlg*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    dialog->OnCancel();
  });
  letter->SendAsMail();
  EXPECT_FALSE(QFileInfo::exists(arguments));

  QTimer::singleShot(0, [] {
    auto* dialog = dynamic_cast<CEMailDialogDlg*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    dialog->SetDlgItemText(CEMailDialogDlg::kAnEdit, QStringLiteral("anna@example.com"));
    dialog->SetDlgItemText(CEMailDialogDlg::kBetreffEdit, QStringLiteral("Der Brief"));
    dialog->SetDlgItemText(CEMailDialogDlg::kTextEdit, QStringLiteral("Anbei."));
    dialog->OnOK();
  });
  letter->SendAsMail();
  QFile file(arguments);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QList<QByteArray> argv = file.readAll().split('\0');
  EXPECT_TRUE(argv.contains("--subject") && argv.contains("Der Brief"))
      << file.fileName().toStdString();
  EXPECT_TRUE(argv.contains("--body") && argv.contains("Anbei."));
  EXPECT_TRUE(argv.contains("anna@example.com"));
  EXPECT_TRUE(argv.contains(QFile::encodeName(letter->GetFullPath())));
  EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join(u'\n').toStdString();
}

}  // namespace
