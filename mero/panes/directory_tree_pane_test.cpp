#include "mero/panes/directory_tree_pane.h"

#include "mero/panes/pane_files_test_support.h"

#include "mero/framework/requests.h"
#include "mero/framework/tree_document.h"
#include "mero/framework/tree_entry.h"
#include "mero/panes/document_view_pane.h"
#include "mero/panes/preview_pane.h"
#include "mero/panes/viewer_pane_host.h"
#include "platform/registry/profile.h"
#include "platform/ui/application.h"
#include "platform/ui/prompt.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// Gives the direct children only, in display order. A closed folder with content yields one entry,
// the text of its placeholder, and not an empty list.
QStringList ChildTexts(const QTreeWidgetItem* item) {
  QStringList texts;
  for (int i = 0; i < item->childCount(); ++i) texts << item->child(i)->text(0);
  return texts;
}

// A document that answers the shortcut request of its letter.
class ShortcutDocument : public CTreeDocument {
 public:
  QList<int> shortcuts;
  // The one shortcut number that is reported as found. The default 0 matches no letter, as letters
  // run from 1 to 26.
  int answers = 0;
  // Records the number whether or not it is answered, so a test can tell "sent but not found" from
  // "not sent".
  void SendToRoot(CTreeRequest* request) override {
    if (auto* shortcut = RequestAs<CShortcutRequest>(request)) {
      shortcuts << shortcut->GetShortcut();
      if (shortcut->GetShortcut() == answers) shortcut->SetFound(1);
    }
  }
};

// The active entry: it takes dropped files away into its own folder.
class TakingEntry : public CTreeEntry {
 public:
  // While this is empty the entry only records the drop and the file stays; once it is set, the
  // file is moved there. That covers both outcomes TakeOverSelectedFile distinguishes.
  QString target;
  QStringList dropped;
  BOOL HandleRequestUp(CTreeUpRequest* request) override {
    if (auto* drop = RequestAs<CFileDropRequest>(request)) {
      dropped << drop->GetFilePath();
      if (!target.isEmpty()) QFile::rename(drop->GetFilePath(), target);
    }
    return TRUE;
  }
};

class TreeHost : public IViewerPaneHost {
 public:
  CTreeEntry* active = nullptr;
  CTreeEntry* GetActiveEntry() override { return active; }
  QString FindRecognisedText(const QString& image) override {
    // Swaps the final extension: "A.TIF" leads to "A.TXT". An empty result tells the tree that no
    // text lies beside the image.
    const QString text = image.left(image.lastIndexOf(QLatin1Char('.'))) + QStringLiteral(".TXT");
    return QFile::exists(text) ? text : QString();
  }
};

// Tests address children by position: 0 is a_voll, 1 b_leer, 2 A.TIF, 3 brief.doc and 4 c.tif. A
// new file in SetUp that the pane lists would shift these numbers.
class DirectoryTreePaneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::EnsureGuiApplication();
    ASSERT_TRUE(m_dir.isValid());
    QDir root(m_dir.path());
    root.mkpath(QStringLiteral("b_leer"));
    // The inner folder gives a_voll content and with it an expand button, while b_leer stays
    // empty.
    root.mkpath(QStringLiteral("a_voll/innen"));
    Touch(Path(QStringLiteral("A.TIF")));
    // Lies beside A.TIF under the same name, so selecting that image finds a text for the preview.
    Touch(Path(QStringLiteral("A.TXT")), "erkannter Text");
    Touch(Path(QStringLiteral("c.tif")));
    Touch(Path(QStringLiteral("brief.doc")));
    // These two and the hidden file below exist to be left out: the pane does not list the
    // extensions, and hidden files are skipped by the listing.
    Touch(Path(QStringLiteral("bild.bmp")));
    Touch(Path(QStringLiteral("bild.gif")));
    Touch(Path(QStringLiteral(".versteckt.tif")));
    m_pBar = std::make_unique<CVerzeichnisbaumBar>();
    m_pBar->GetTree()->SetHost(&m_host);
    m_pPreview = std::make_unique<CPreviewBar>();
    m_pBar->GetTree()->SetPreviewPane(m_pPreview.get());
    m_pView = std::make_unique<CDokumentenansichtBar>();
    SetDocumentViewPane(m_pView.get());
    // A given root is read on this thread, so the children are there at once without waiting.
    ASSERT_TRUE(Tree()->DisplayTree(m_dir.path(), true));
  }
  void TearDown() override {
    // The view registered in SetUp is destroyed with the fixture, so the global pointer is reset
    // first. The job queue is shared too, and a job left in it could satisfy the next test.
    SetDocumentViewPane(nullptr);
    CJobQueue::Instance().Clear();
  }
  QString Path(const QString& name) const { return m_dir.filePath(name); }
  CVerzeichnisbaumCtrl* Tree() const { return m_pBar->GetTree(); }
  QTreeWidgetItem* Top() const { return Tree()->topLevelItem(0); }

  // Members are destroyed in reverse order, so the pane goes before the host it points to and
  // before the folder it shows.
  QTemporaryDir m_dir;
  TreeHost m_host;
  std::unique_ptr<CVerzeichnisbaumBar> m_pBar;
  std::unique_ptr<CPreviewBar> m_pPreview;
  std::unique_ptr<CDokumentenansichtBar> m_pView;
};

// Folders first, each kind sorted; only folders with content can be
// expanded; the pane lists only the document kinds it shows.
TEST_F(DirectoryTreePaneTest, AFolderListsItsFoldersAndTheShownFiles) {
  ASSERT_EQ(Tree()->topLevelItemCount(), 1);
  EXPECT_EQ(Top()->text(0), m_dir.path());
  EXPECT_EQ(ChildTexts(Top()), QStringList({QStringLiteral("a_voll"), QStringLiteral("b_leer"),
                                            QStringLiteral("A.TIF"), QStringLiteral("brief.doc"),
                                            QStringLiteral("c.tif")}));
  // The sub-folder has not been expanded, so its real child "innen" is not there yet.
  EXPECT_EQ(Top()->child(0)->childCount(), 1);  // the placeholder
  EXPECT_EQ(Top()->child(0)->child(0)->text(0), QString());
  EXPECT_EQ(Top()->child(1)->childCount(), 0);
  EXPECT_EQ(DriveFolderTree::GetFullPath(Top()->child(2)), Path(QStringLiteral("A.TIF")));
}

// Web pages are listed beside the images and show in the document view
// when selected; text files (every recognised page has one) are not listed.
TEST_F(DirectoryTreePaneTest, WebPagesAreListedAndShownTextFilesAreNot) {
  const QString web = Path(QStringLiteral("web"));
  QDir(m_dir.path()).mkpath(QStringLiteral("web"));
  // Mixed upper and lower case in the extensions shows that the filter does not depend on it.
  for (const char* name : {"seite.htm", "Bericht.HTML", "notiz.txt", "seite.TXT"})
    Touch(web + u'/' + QString::fromLatin1(name));
  // This replaces the whole tree, so Top() is a new item from here on and older item pointers are
  // no longer valid.
  ASSERT_TRUE(Tree()->DisplayTree(web, true));
  EXPECT_EQ(ChildTexts(Top()),
            QStringList({QStringLiteral("Bericht.HTML"), QStringLiteral("seite.htm")}));
  Tree()->setCurrentItem(Top()->child(1));
  EXPECT_EQ(m_pView->GetPendingFile(), web + QStringLiteral("/seite.htm"));
  EXPECT_NE(CJobQueue::Instance().FindJob(QStringLiteral("jbNeueZeichnungAnzeigen")), nullptr);
}

TEST_F(DirectoryTreePaneTest, ExpandingReadsTheDiskAgainAndCollapsingFreesTheChildren) {
  QTreeWidgetItem* full = Top()->child(0);
  full->setExpanded(true);
  // The listing may take longer than the tree's own short wait on a busy machine; without this the
  // next comparison could see the placeholder.
  ASSERT_TRUE(Tree()->WaitForListings(5000));
  EXPECT_EQ(ChildTexts(full), QStringList{QStringLiteral("innen")});
  // Created while the folder is open, then read by the second expansion, which lists the disk
  // again instead of reusing old children.
  QDir(Path(QStringLiteral("a_voll"))).mkpath(QStringLiteral("neu"));
  full->setExpanded(false);
  EXPECT_EQ(ChildTexts(full), QStringList{QString()});
  full->setExpanded(true);
  ASSERT_TRUE(Tree()->WaitForListings(5000));
  EXPECT_EQ(ChildTexts(full), QStringList({QStringLiteral("innen"), QStringLiteral("neu")}));
}

// A folder that holds only hidden folders gets its expand button, as its
// listing shows them.
TEST_F(DirectoryTreePaneTest, AFolderOfHiddenFoldersCanBeExpanded) {
  QDir(Path(QStringLiteral("b_leer"))).mkpath(QStringLiteral(".config"));
  EXPECT_TRUE(DriveFolderTree::HasContent(Path(QStringLiteral("b_leer")), true));
  // A hidden file, unlike a hidden folder, does not count as content, because the listing would
  // not show it.
  Touch(Path(QStringLiteral("a_voll/innen/.verborgen")));
  EXPECT_FALSE(DriveFolderTree::HasContent(Path(QStringLiteral("a_voll/innen")), true));
  // The expand button is decided when the item is made, so the tree is built again to take in the
  // new sub-folder.
  ASSERT_TRUE(Tree()->DisplayTree(m_dir.path(), true));
  EXPECT_EQ(Top()->child(1)->childCount(), 1);  // the placeholder of b_leer
}

// An open folder follows the disk: a file moved away leaves its place, a
// file moved in appears in its place among the others, and what is open
// below stays open.
TEST_F(DirectoryTreePaneTest, OpenFoldersFollowFilesMovedOnDisk) {
  QTreeWidgetItem* full = Top()->child(0);
  // Opening the folder also puts it under watch, so that both ends of the moves below are
  // followed.
  full->setExpanded(true);
  ASSERT_TRUE(Tree()->WaitForListings(5000));
  ASSERT_TRUE(QFile::rename(Path(QStringLiteral("c.tif")), Path(QStringLiteral("a_voll/c.tif"))));
  // Moved second but expected first inside a_voll: the place comes from the sorted listing, not
  // from the order of arrival.
  ASSERT_TRUE(QFile::rename(Path(QStringLiteral("A.TIF")), Path(QStringLiteral("a_voll/A.TIF"))));
  const QStringList top = {QStringLiteral("a_voll"), QStringLiteral("b_leer"),
                           QStringLiteral("brief.doc")};
  const QStringList inside = {QStringLiteral("innen"), QStringLiteral("A.TIF"),
                              QStringLiteral("c.tif")};
  QElapsedTimer timer;
  timer.start();
  // The watcher reports through the event loop at a time of its own, so the test polls for up to
  // 10 seconds and ends as soon as both lists fit.
  while ((ChildTexts(Top()) != top || ChildTexts(full) != inside) && timer.elapsed() < 10000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  EXPECT_EQ(ChildTexts(Top()), top);
  EXPECT_EQ(ChildTexts(full), inside);
  // The pointer fetched before the moves is still used here, which relies on UpdateFolder keeping
  // matching items instead of rebuilding them.
  EXPECT_TRUE(full->isExpanded());
}

// A folder whose listing takes longer than the tree waits shows that it is
// being read and is filled when the listing arrives; a listing whose item
// went meanwhile lands nowhere.
TEST_F(DirectoryTreePaneTest, ASlowListingFillsTheFolderWhenItArrives) {
  // With no wait, the listing normally arrives through the queued message, which is the path for
  // slow folders.
  Tree()->SetListingWait(0);
  QTreeWidgetItem* full = Top()->child(0);
  full->setExpanded(true);
  ASSERT_TRUE(Tree()->WaitForListings(5000));
  EXPECT_EQ(ChildTexts(full), QStringList{QStringLiteral("innen")});
  full->setExpanded(false);
  full->setExpanded(true);
  Tree()->DisplayTree(m_dir.path(), true);  // the item goes before its listing lands
  // Displaying the tree drops the tickets, so the count is 0 even if the worker is still reading.
  EXPECT_EQ(Tree()->GetListingsUnderWay(), 0);
  Tree()->WaitForListings(200);
  ASSERT_EQ(Tree()->topLevelItemCount(), 1);
  EXPECT_EQ(ChildTexts(Top()->child(0)), QStringList{QString()});
}

TEST_F(DirectoryTreePaneTest, SelectingAnImageShowsItAndItsRecognisedText) {
  Tree()->setCurrentItem(Top()->child(2));
  EXPECT_EQ(m_pView->GetPendingFile(), Path(QStringLiteral("A.TIF")));
  // The named job in the queue shows that the view was asked to display the image, and not merely
  // told its path.
  EXPECT_NE(CJobQueue::Instance().FindJob(QStringLiteral("jbNeueZeichnungAnzeigen")), nullptr);
  EXPECT_EQ(m_pPreview->GetPreviewText(), QStringLiteral("erkannter Text"));
  // A ".doc" changes neither the view nor the preview.
  CJobQueue::Instance().Clear();
  // Job and pending file are reset so that the checks after the second selection cannot be met by
  // leftovers of the first.
  m_pView->SetPendingFile(QString());
  Tree()->setCurrentItem(Top()->child(3));
  EXPECT_EQ(m_pView->GetPendingFile(), QString());
  EXPECT_EQ(CJobQueue::Instance().FindJob(QStringLiteral("jbNeueZeichnungAnzeigen")), nullptr);
  EXPECT_EQ(m_pPreview->GetPreviewText(), QStringLiteral("erkannter Text"));
}

TEST_F(DirectoryTreePaneTest, SelectingAFolderStoresItAsTheLastPath) {
  Tree()->setCurrentItem(Top()->child(1));
  // The tree stores the path as UTF-8 and fromStdString reads UTF-8, so names beyond ASCII would
  // survive the round trip.
  EXPECT_EQ(QString::fromStdString(GetProfileString("Pfad", "letzterPfad", "")),
            Path(QStringLiteral("b_leer")));
}

TEST_F(DirectoryTreePaneTest, ReturnHandsTheFileToTheActiveEntryWhichMayTakeItAway) {
  QTreeWidgetItem* file = Top()->child(2);
  Tree()->setCurrentItem(file);
  // The same event is sent three times: without an entry, with one that leaves the file, and with
  // one that moves it.
  QKeyEvent returnKey(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  // Without an active entry nothing happens.
  QCoreApplication::sendEvent(Tree(), &returnKey);
  EXPECT_EQ(Top()->childCount(), 5);

  TakingEntry entry;
  m_host.active = &entry;
  QCoreApplication::sendEvent(Tree(), &returnKey);
  EXPECT_EQ(entry.dropped, QStringList{Path(QStringLiteral("A.TIF"))});
  EXPECT_EQ(Top()->childCount(), 5);  // the file is still there

  // From now on the entry moves the file, so the tree finds it gone after the request and removes
  // its item.
  entry.target = Path(QStringLiteral("a_voll/A.TIF"));
  QCoreApplication::sendEvent(Tree(), &returnKey);
  EXPECT_EQ(entry.dropped.size(), 2);
  EXPECT_EQ(ChildTexts(Top()), QStringList({QStringLiteral("a_voll"), QStringLiteral("b_leer"),
                                            QStringLiteral("brief.doc"), QStringLiteral("c.tif")}));
  // The item below the removed one becomes current. It is a ".doc", which leaves the view alone,
  // so the pending file checked next is still the one set before the hand-over.
  EXPECT_EQ(Tree()->currentItem()->text(0), QStringLiteral("brief.doc"));
  EXPECT_EQ(m_pView->GetPendingFile(), Path(QStringLiteral("A.TIF")));
  // The entry is a local variable and ends before the host does, so the host must not keep its
  // address.
  m_host.active = nullptr;
}

// A double click on a file asks before the file goes to the active entry,
// which may take it away; "Nein" (the default) leaves it where it is.
TEST_F(DirectoryTreePaneTest, ADoubleClickAsksBeforeTheFileIsHandedOver) {
  m_pBar->resize(300, 400);
  // Item rectangles are needed for the mouse position, so the pane has to be laid out. Showing it
  // does not load the roots, because the tree is already displayed.
  m_pBar->show();
  Top()->setExpanded(true);
  ui::CScriptedPrompt prompt;
  const auto doubleClick = [&](QTreeWidgetItem* item) {
    Tree()->setCurrentItem(item);
    const QPoint at = Tree()->visualItemRect(item).center();
    QTest::mouseDClick(Tree()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
  };
  // Without an active entry nothing is asked and nothing happens.
  doubleClick(Top()->child(2));
  EXPECT_TRUE(prompt.Questions().empty());

  TakingEntry entry;
  entry.target = Path(QStringLiteral("a_voll/A.TIF"));
  m_host.active = &entry;
  const struct {
    int answer;
    // "Nein" comes first since it leaves the file in place; the second round can then use child 2
    // again.
    bool handedOver;
  } cases[] = {{ui::IDNO, false}, {ui::IDYES, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    prompt.Clear();
    // The answer is queued before the click, as the question is asked while the mouse event is
    // being handled.
    prompt.AnswerMessage(c.answer);
    doubleClick(Top()->child(2));
    ASSERT_EQ(prompt.Questions().size(), 1u);
    const auto& question = prompt.Questions().front();
    EXPECT_EQ(question.text, CVerzeichnisbaumCtrl::TakeOverQuestion(Path(QStringLiteral("A.TIF")),
                                                                    entry.GetCaption()));
    EXPECT_TRUE(question.text.startsWith(QStringLiteral("Die Datei „A.TIF“ an „***“ übergeben?")))
        << question.text.toStdString();
    EXPECT_TRUE(question.text.contains(QDir::toNativeSeparators(m_dir.path())));
    EXPECT_EQ(question.type & ui::MB_TYPEMASK, unsigned(ui::MB_YESNO));
    EXPECT_TRUE(question.type & ui::MB_DEFBUTTON2);  // "Nein" is the default
    // The count is the total over both rounds: 0 after "Nein", 1 after "Ja".
    EXPECT_EQ(entry.dropped.size(), c.handedOver ? 1 : 0);
    EXPECT_EQ(QFile::exists(Path(QStringLiteral("A.TIF"))), !c.handedOver);
  }
  EXPECT_EQ(ChildTexts(Top()), QStringList({QStringLiteral("a_voll"), QStringLiteral("b_leer"),
                                            QStringLiteral("brief.doc"), QStringLiteral("c.tif")}));
  EXPECT_EQ(prompt.UnexpectedQuestions(), 0);
  m_host.active = nullptr;
}

TEST_F(DirectoryTreePaneTest, CtrlAndALetterSendsItsShortcutIntoTheProject) {
  ShortcutDocument document;
  // Only Ctrl+C, number 3, will be reported as found.
  document.answers = 3;
  TakingEntry entry;
  entry.SetDocument(&document);
  m_host.active = &entry;
  // The three events cover a shortcut that is answered, one that is sent but not answered, and a
  // plain letter that must not leave the tree.
  QKeyEvent ctrlC(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier, QStringLiteral("\x03"));
  QKeyEvent ctrlZ(QEvent::KeyPress, Qt::Key_Z, Qt::ControlModifier, QStringLiteral("\x1a"));
  QKeyEvent plainC(QEvent::KeyPress, Qt::Key_C, Qt::NoModifier, QStringLiteral("c"));
  QCoreApplication::sendEvent(Tree(), &ctrlC);
  EXPECT_TRUE(ctrlC.isAccepted());
  QCoreApplication::sendEvent(Tree(), &ctrlZ);
  QCoreApplication::sendEvent(Tree(), &plainC);
  // Ctrl+Z arrives as 26 although nobody answers it, and the plain "c" adds nothing.
  EXPECT_EQ(document.shortcuts, QList<int>({3, 26}));
  // Entry and document are unlinked before both go out of scope.
  entry.SetDocument(nullptr);
  m_host.active = nullptr;
}

// Works without the fixture, because there the tree is filled before the pane is shown and the
// first showing would have nothing to do.
TEST(DirectoryTreeRoots, TheFirstShowingListsTheRoots) {
  ui::EnsureGuiApplication();
  CVerzeichnisbaumBar bar;
  bar.resize(200, 200);
  EXPECT_FALSE(bar.GetTree()->IsDisplayed());
  bar.show();
  ASSERT_TRUE(bar.GetTree()->IsDisplayed());
  // One root is enough: the home folder is added only when it is not already among the drives.
  ASSERT_GE(bar.GetTree()->topLevelItemCount(), 1);
  EXPECT_EQ(bar.GetTree()->topLevelItem(0)->text(0), QStringLiteral("/"));
  // The pane has no layout, so this checks that resizeEvent fitted the tree to it.
  EXPECT_EQ(bar.GetTree()->geometry(), bar.rect());
}

}  // namespace
