/*
 * Drives the search pane without a project or real waiting: a recording host plays the project
 * side, and a hand-moved clock gives the job queue its time. A test gets a fresh pane of 900 x
 * 300, but the queue and the options belong to the whole process, so the fixture empties the queue
 * before and after. Input goes in as commands, clicks, key events or direct calls; the effects are
 * read back from the queue, the widgets or the host's records.
 */
#include "mero/panes/search_pane.h"

#include "mero/framework/tree_entry.h"
#include "mero/services/edit_fields.h"
#include "mero/services/options.h"
#include "platform/ui/application.h"
#include "platform/ui/looks.h"
#include "platform/ui/ui_test_support.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QKeyEvent>
#include <QTemporaryDir>

#include <memory>

namespace {

// The project side: which entries count as documents, and the marks they got.
class ReviewHost : public IViewerPaneHost {
 public:
  // Compared by address: MarkReviewed takes this entry alone and answers false for another, which
  // is how a row comes to hold no document.
  CTreeEntry* document = nullptr;
  std::vector<std::pair<CReviewMarks, QString>> marked;
  std::vector<std::pair<CTreeEntry*, QString>> shown;
  bool MarkReviewed(CTreeEntry* entry, const CReviewMarks& marks, const QString& editor) override {
    if (entry != document) return false;
    marked.emplace_back(marks, editor);
    return true;
  }
  void ShowSearchResult(CTreeEntry* entry, const QString& text) override {
    shown.emplace_back(entry, text);
  }
};

class SearchPaneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::EnsureGuiApplication();
    CJobQueue::Instance().Clear();
    CJobQueue::Instance().SetClock(&m_clock);
    m_pPane = std::make_unique<CSuchfensterBar>();
    m_pPane->SetHost(&m_host);
    m_pPane->resize(900, 300);
  }
  void TearDown() override {
    // The queue outlives the fixture while the clock is a member of it, so the clock has to be
    // taken back here or the next user of the queue would read a dead one.
    m_pPane.reset();
    CJobQueue::Instance().Clear();
    CJobQueue::Instance().SetClock(nullptr);
  }
  const CJob* SearchJob() const {
    return CJobQueue::Instance().FindJob(QString::fromLatin1(kSearchJobName));
  }
  void Type(const QString& text) {
    // The command carries only an id, so the text must be in the field before it is sent.
    m_pPane->GetSearchField()->setText(text);
    m_pPane->HandleCommand(CSuchfensterBar::kTextId);
  }
  void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent event(QEvent::KeyPress, key, modifiers);
    QCoreApplication::sendEvent(m_pPane->GetResultList(), &event);
  }

  CManualTickClock m_clock{1000};
  ReviewHost m_host;
  // Declared after m_host, to which the pane keeps a bare pointer, so that the host outlives the
  // pane.
  std::unique_ptr<CSuchfensterBar> m_pPane;
};

TEST_F(SearchPaneTest, TheBoxesAndTheListStartAsTheyShould) {
  EXPECT_EQ(m_pPane->GetKindBox()->count(), 3);
  EXPECT_EQ(m_pPane->GetKindBox()->itemText(2), QStringLiteral("Indexdatei"));
  EXPECT_EQ(m_pPane->GetTypeBox()->count(), 7);
  EXPECT_EQ(m_pPane->GetTypeBox()->itemText(5), QStringLiteral("ohne Texterkennung"));
  EXPECT_EQ(m_pPane->GetSearchKind(), 0);
  EXPECT_EQ(m_pPane->GetSearchType(), 0);
  CSuchListctrl* list = m_pPane->GetResultList();
  ASSERT_EQ(list->GetColumnCount(), 3);
  EXPECT_EQ(list->headerItem()->text(2), QStringLiteral("Dateigröße"));
  EXPECT_EQ(list->columnWidth(0), 480);
  EXPECT_TRUE(list->IsHeaderSortEnabled());
  // Qt holds back the resize event of a hidden widget until it is shown, so positions are checked
  // only now. Boxes of 160 put the field at 2 * 160 + 28 = 348, which leaves it 900 - 348 = 552.
  m_pPane->show();
  EXPECT_EQ(m_pPane->GetSearchField()->geometry(), QRect(348, 0, 552, 24));
  EXPECT_EQ(list->geometry(), QRect(0, 25, 900, 275));
}

// In a narrow pane the choice boxes give up width down to a least one, so
// that the search text keeps room to be read; a wide pane keeps them whole.
TEST_F(SearchPaneTest, ANarrowPaneLeavesTheSearchTextRoom) {
  m_pPane->show();
  // At 528 the field has exactly its 180, so the boxes are still whole. At 393 they share 393 - 28
  // - 180 = 185, rounded down to 92 each, and the field gets 181. At 300 their share would be 46,
  // so the least width of 90 holds and the field shrinks to 92.
  const struct {
    int width;
    int box;
  } cases[] = {{900, 160}, {528, 160}, {393, 92}, {300, 90}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    m_pPane->resize(c.width, 200);
    QCoreApplication::processEvents();
    EXPECT_EQ(m_pPane->GetKindBox()->width(), c.box);
    EXPECT_EQ(m_pPane->GetTypeBox()->x(), c.box + 1);
    const QRect field = m_pPane->GetSearchField()->geometry();
    EXPECT_EQ(field.left(), 2 * c.box + 28);
    EXPECT_EQ(field.right(), c.width - 1);
    // Below 90 + 90 + 28 + 180 = 388 the field cannot keep its 180, so the width of 300 is exempt.
    if (c.width >= 2 * CSuchfensterBar::kMinBoxWidth + 28 + CSuchfensterBar::kMinSearchTextWidth) {
      EXPECT_GE(field.width(), CSuchfensterBar::kMinSearchTextWidth);
    }
  }
}

// The search field stands out from the list in every look: its own
// background, a frame and a word of what goes in; the picture to look at.
TEST_F(SearchPaneTest, TheSearchFieldStandsOutFromTheList) {
  for (ui::Look look : {ui::Look::Light, ui::Look::Blue, ui::Look::Dark}) {
    // A palette set on the pane passes down to its children, so the field's own background has to
    // be applied anew for each look.
    m_pPane->setPalette(ui::LookPalette(look));
    QCoreApplication::processEvents();
    CControlbarEdit* field = m_pPane->GetSearchField();
    EXPECT_TRUE(field->hasFrame());
    EXPECT_FALSE(field->placeholderText().isEmpty());
    EXPECT_NE(field->palette().color(QPalette::Base),
              m_pPane->GetResultList()->palette().color(QPalette::Base));
    EXPECT_GE(ui::ContrastRatio(field->palette().color(QPalette::Base),
                                field->palette().color(QPalette::Text)),
              ui::kTextContrast);
  }
  // The loop ends on the dark look, which is the one the picture shows.
  m_pPane->show();
  QCoreApplication::processEvents();
  ui::test::GrabToPng(m_pPane.get(), QStringLiteral("search_pane_dark"));
}

// Typing restarts the job: it runs 2 s after the last change, once.
TEST_F(SearchPaneTest, EveryChangedTextRestartsTheSearchJob) {
  Type(QStringLiteral("a"));
  ASSERT_NE(SearchJob(), nullptr);
  EXPECT_EQ(SearchJob()->GetDue(), 3000u);
  m_clock.Advance(500);
  Type(QStringLiteral("ab"));
  m_clock.Advance(500);
  Type(QStringLiteral("abc"));
  // The count shows that a restart replaces the queued job instead of adding one. The last change
  // came at 2000 on the clock, hence the due time of 4000.
  EXPECT_EQ(CJobQueue::Instance().GetCount(), 1);
  EXPECT_EQ(SearchJob()->GetDue(), 4000u);
  // The same text again restarts nothing.
  m_clock.Advance(500);
  Type(QStringLiteral("abc"));
  EXPECT_EQ(SearchJob()->GetDue(), 4000u);
  EXPECT_EQ(m_pPane->GetLastSearchText(), QStringLiteral("abc"));
}

// Typing an unchanged text queues nothing, but the clear button queues a search even when the
// field was empty before the click.
TEST_F(SearchPaneTest, ClearingAnEmptyFieldStillQueuesASearch) {
  int runs = 0;
  m_pPane->SetSearchJobFactory([&runs] {
    return new CFunctionJob(QString::fromLatin1(kSearchJobName), CSuchfensterBar::kSearchDelay,
                            FALSE, [&runs] { ++runs; });
  });
  m_pPane->GetClearButton()->click();
  ASSERT_NE(SearchJob(), nullptr);
  EXPECT_EQ(m_pPane->GetSearchText(), QString());
  // The job is due at 1000 + 2000 = 3000; this puts the clock at 3001, just past it.
  m_clock.Advance(2001);
  CJobQueue::Instance().Step();
  EXPECT_EQ(runs, 1);
  // Every command is consumed.
  EXPECT_TRUE(m_pPane->HandleCommand(4711));
}

TEST_F(SearchPaneTest, TheKeyTableSetsTheReviewMarks) {
  struct Case {
    int key;
    Qt::KeyboardModifiers modifiers;
    CReviewMarks marks;  // überprüft, noch mal, löschen, Bearbeiter
  };
  // Return and plus also enter the editor; minus leaves "Überprüft von" as it was.
  const Case kCases[] = {
      {Qt::Key_Return, Qt::NoModifier, {true, false, false, true}},
      {Qt::Key_Plus, Qt::KeypadModifier, {false, true, false, true}},
      {Qt::Key_Minus, Qt::KeypadModifier, {false, false, true, false}},
  };
  for (const Case& c : kCases) {
    const SearchReviewKey* key = CSuchfensterBar::FindReviewKey(c.key, c.modifiers);
    ASSERT_NE(key, nullptr) << c.key;
    EXPECT_EQ(key->marks, c.marks) << c.key;
  }
  // The plus and minus of the main keyboard, and Enter, mark nothing.
  EXPECT_EQ(CSuchfensterBar::FindReviewKey(Qt::Key_Plus, Qt::NoModifier), nullptr);
  EXPECT_EQ(CSuchfensterBar::FindReviewKey(Qt::Key_Minus, Qt::ShiftModifier), nullptr);
  EXPECT_EQ(CSuchfensterBar::FindReviewKey(Qt::Key_Enter, Qt::KeypadModifier), nullptr);
  // The modifiers must match as well as the key: Return counts only without the keypad flag.
  EXPECT_EQ(CSuchfensterBar::FindReviewKey(Qt::Key_Return, Qt::KeypadModifier), nullptr);
}

TEST_F(SearchPaneTest, AKeyMarksTheSelectedDocumentAndMovesOn) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("a.tif"));
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("12345");
  // Closed before the row is added, so that the five bytes are on disk when the size is read.
  f.close();
  CTreeEntry document;
  CTreeEntry folder;
  m_host.document = &document;
  m_pPane->AddSearchResult(QStringLiteral("Ordner, Brief"), file, &document);
  m_pPane->AddSearchResult(QStringLiteral("Ordner"), dir.filePath(QStringLiteral("weg.tif")),
                           &folder);
  CSuchListctrl* list = m_pPane->GetResultList();
  EXPECT_EQ(list->GetItemText(0, 1), QStringLiteral("a.tif"));
  EXPECT_EQ(list->GetItemText(0, 2), QStringLiteral("5 Bytes"));
  EXPECT_EQ(list->GetItemText(1, 2), QStringLiteral("-"));

  g_Options.SetBearbeiter(QStringLiteral("Meier"));
  list->setCurrentItem(list->topLevelItem(0));
  Key(Qt::Key_Return);
  ASSERT_EQ(m_host.marked.size(), 1u);
  EXPECT_EQ(m_host.marked[0].first, (CReviewMarks{true, false, false, true}));
  EXPECT_EQ(m_host.marked[0].second, QStringLiteral("Meier"));
  // Pending events run first, so that a move to the next row still waiting in the event queue
  // counts too.
  QCoreApplication::processEvents();
  EXPECT_EQ(list->currentItem(), list->topLevelItem(1));
  // A row whose entry is no document marks nothing.
  Key(Qt::Key_Minus, Qt::KeypadModifier);
  EXPECT_EQ(m_host.marked.size(), 1u);
  list->setCurrentItem(list->topLevelItem(0));
  Key(Qt::Key_Minus, Qt::KeypadModifier);
  ASSERT_EQ(m_host.marked.size(), 2u);
  EXPECT_EQ(m_host.marked[1].first, (CReviewMarks{false, false, true, false}));
  // The options are global; the editor set above must not reach other tests.
  g_Options.ResetDefaults();
}

TEST_F(SearchPaneTest, ADoubleClickShowsTheFoundEntry) {
  CTreeEntry document;
  m_pPane->AddSearchResult(QStringLiteral("Ordner, Brief"), QStringLiteral("/x/a.tif"), &document);
  CSuchListctrl* list = m_pPane->GetResultList();
  m_pPane->OnListDoubleClick();  // no row selected
  EXPECT_TRUE(m_host.shown.empty());
  list->setCurrentItem(list->topLevelItem(0));
  m_pPane->OnListDoubleClick();
  ASSERT_EQ(m_host.shown.size(), 1u);
  EXPECT_EQ(m_host.shown[0].first, &document);
  EXPECT_EQ(m_host.shown[0].second, QStringLiteral("Ordner, Brief"));
}

}  // namespace
