/*
 * Checks the context table, the help pages in the source tree and the life of the help window. The
 * page tests read the real HTML files through the same path functions the program uses, so a topic
 * without a page or without a link from the contents fails here. The window tests share one window
 * state per process, so each frees it at its start and at its end. They need a GUI application
 * and, for F1, a window that can become active.
 */
#include "rasterctl/standalone/help_topics.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTextBrowser>
#include <cstdlib>
#include <set>
#include <string>

#include <QTest>
#include <QWidget>
#include "platform/ui/application.h"
#include "rasterctl/core/configuration.h"
#include "rasterctl/core/engine_context.h"

namespace help_topics_test {

// The folder that holds the help folder in the sources, as the program
// folder holds it beside the program.
std::string ProgramFolder() {
  // Without the environment variable the path is relative, so the tests must then start in the
  // root of the sources. The closing slash is needed because HelpFileOf only appends the folder
  // name.
  const char* root = std::getenv("MERO_SOURCE_DIR");
  return std::string(root ? root : ".") + "/rasterctl/standalone/";
}

std::string HelpSource() {
  return HelpFileOf(ProgramFolder());
}

TEST(HelpTopicsTest, ContextsMapToTheirSectionsPages) {
  // Both tool box contexts, 5120 and 6010, are listed to show that the section prefix keeps their
  // pages apart. 1066 lies between the table's 1065 and 1068 and has to give an empty name, not
  // that of a neighbour.
  const struct {
    int32_t context;
    const char* page;
  } cases[] = {
      {1065, "html/01_batch.htm"},
      {5070, "html/05_voherigeansicht.htm"},
      {1020, "html/01_preview.htm"},
      {1060, "html/01_drucken.htm"},
      {1070, "html/01_vorgaben.htm"},
      {5120, "html/05_werkzeugkasten.htm"},
      {6010, "html/06_werkzeugkasten.htm"},
      {9040, "html/09_info.htm"},
      {2105, "html/02_teilrastererzeugen-loeschen.htm"},
      {1066, ""},
      {0, ""},
      {9999, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(GetHelpTopicFile(c.context), c.page) << c.context;
}

TEST(HelpTopicsTest, EveryMappedPageShipsAndSaysWhatItsTopicDoes) {
  int32_t count = 0;
  const int32_t* contexts = HelpContexts(count);
  // Goes together with the static_assert beside the table; a new topic changes both numbers.
  EXPECT_EQ(count, 94);
  std::set<std::string> pages;
  for (int32_t i = 0; i < count; ++i) {
    const std::string page = GetHelpTopicFile(contexts[i]);
    ASSERT_FALSE(page.empty()) << contexts[i];
    // The set drops duplicates, so its size shows at the end whether two contexts share a page.
    pages.insert(page);
    QFile file(QString::fromStdString(HelpSource() + "/" + page));
    // ASSERT ends the test at the first page that cannot be opened, since the checks below would
    // have no text to look at.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << page;
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("<h1>"))) << page;
    EXPECT_TRUE(text.contains(QStringLiteral("lang=\"de\""))) << page;
    // Topic pages lie one level down in "html/", so their link back to the contents needs the
    // "../".
    EXPECT_TRUE(text.contains(QStringLiteral("../index.htm"))) << page;
  }
  // 94 contexts, 94 pages (the two tool boxes live in two sections).
  EXPECT_EQ(pages.size(), 94u);
  QFile contents(QString::fromStdString(HelpSource() + "/index.htm"));
  ASSERT_TRUE(contents.open(QIODevice::ReadOnly));
  const QString index = QString::fromUtf8(contents.readAll());
  // The contents page lies in the help folder itself, so its links carry the "html/" that
  // GetHelpTopicFile returns.
  for (const std::string& page : pages)
    EXPECT_TRUE(index.contains(QString::fromStdString("href=\"" + page + "\""))) << page;
}

// The indexing page tells how a definition is written: its rows and every
// keyword the definition reader takes.
TEST(HelpTopicsTest, TheIndexingPageGivesTheDefinitionsSyntax) {
  QFile file(QString::fromStdString(HelpSource() + "/html/01_indexing.htm"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(file.readAll());
  // Searches the page's source for each word, with regard to case, so a keyword must stand there
  // spelled exactly as in this list.
  for (const char* word :
       {"zevind_d.txt", "Zeile 1",     "Zeile 2",     "Char",          "Integer",  "Real",
        "Date",         "Scale",       "L20",         "must",          "hide",     "memo",
        "incr",         "filename",    "filenamepdf", "fileext",       "size",     "format",
        "dpi",          "pages",       "state",       "combo1",        "combo2",   "fillcombo",
        "ref1SS",       "privPLVDIN1", "privPLVDIN2", "privPLV1",      "privPLV2", "privPLV3",
        "ocrminx",      "ocrletter",   "ocrpriv",     "ocrrightbottom"})
    EXPECT_TRUE(text.contains(QString::fromUtf8(word))) << word;
}

TEST(HelpTopicsTest, TheWindowIsMadeOnTheFirstDisplayAndShowsTheTopic) {
  // Comes before any display: without an application MakeWindow fails and remembers the failure.
  ui::EnsureGuiApplication();
  // Clears a window or a failed attempt left by an earlier test in the same process, so that the
  // null check below really sees the state before the first display.
  FreeHtmlHelp();
  const std::string help = HelpSource();
  // A close before anything was shown makes nothing.
  EXPECT_EQ(CallHtmlHelp(nullptr, help, HH_CLOSE_ALL, 0), 0);
  EXPECT_EQ(HelpWindow(), nullptr);
  EXPECT_NE(CallHtmlHelp(nullptr, help + "::/html/01_batch.htm", HH_DISPLAY_TOPIC, 0), 0);
  ASSERT_NE(HelpWindow(), nullptr);
  EXPECT_TRUE(HelpWindow()->isVisible());
  EXPECT_TRUE(HelpWindow()->source().toLocalFile().endsWith(QStringLiteral("01_batch.htm")));
  EXPECT_TRUE(HelpWindow()->toPlainText().contains(QStringLiteral("Batch")));
  // A context without a page, and the contents, show the contents page.
  HelpRequest(nullptr, ProgramFolder(), 1, 1066);
  EXPECT_TRUE(HelpWindow()->source().toLocalFile().endsWith(QStringLiteral("hilfe/index.htm")));
  HelpRequest(nullptr, ProgramFolder(), 1, 1070);
  EXPECT_TRUE(HelpWindow()->toPlainText().contains(QStringLiteral("Vorgaben")));
  // Follows a topic request on purpose: the contents must replace that page, or the text check
  // would fail.
  HelpRequest(nullptr, ProgramFolder(), 0, 0);
  EXPECT_TRUE(HelpWindow()->toPlainText().contains(QStringLiteral("Hilfe zum Rasterprogramm")));
  EXPECT_EQ(CallHtmlHelp(nullptr, help, HH_CLOSE_ALL, 0), 0);
  // The window is only hidden by the close, so the pointer is still valid until FreeHtmlHelp.
  EXPECT_FALSE(HelpWindow()->isVisible());
  FreeHtmlHelp();
}

TEST(HelpTopicsTest, F1InAWindowOpensItsTopic) {
  ui::EnsureGuiApplication();
  FreeHtmlHelp();
  // Declared before the window and so destroyed after it, as the shortcut holds a reference to the
  // engine.
  TRasterEngine engine;
  InitFolders(engine, ProgramFolder());
  // The shortcut finds the pages through this folder. If it differed, the F1 check below would
  // fail for a reason that has nothing to do with the key.
  ASSERT_EQ(GetLibraryFolder(engine), ProgramFolder());
  QWidget window;
  AddHelpKey(&window, engine, 1070);
  window.show();
  window.activateWindow();
  // The shortcut has window scope and reacts only in an active window, so the key must not be sent
  // earlier.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  QTest::keyClick(&window, Qt::Key_F1);
  ASSERT_NE(HelpWindow(), nullptr);
  // 1070 / 1000 gives section 01 and the table gives "vorgaben"; the contents page here would mean
  // that the page file was not found.
  EXPECT_TRUE(HelpWindow()->source().toLocalFile().endsWith(QStringLiteral("01_vorgaben.htm")));
  EXPECT_TRUE(HelpWindow()->toPlainText().contains(QStringLiteral("Zeilen pro Streifen")));
  FreeHtmlHelp();
}

}  // namespace help_topics_test
