#include "mero/framework/project_tree.h"

#include "mero/framework/entry_menu.h"
#include "mero/framework/hint.h"
#include "mero/framework/project_window_test_support.h"
#include "mero/services/edit_fields.h"
#include "platform/ui/application.h"
#include "platform/ui/resource_script.h"
#include "platform/ui/ui_test_support.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QPixmap>
#include <QScrollBar>
#include <QTest>

#include <cstdio>

// --- Test pages and document -------------------------------------------------------

IMPLEMENT_DYNCREATE(CFormular_Text_Dialog, CEntryFormPage)
IMPLEMENT_DYNCREATE(CTest_Gruppe_Dialog, CEntryFormPage)

bool CFormular_Text_Dialog::s_bFailAfterFirstField = false;

namespace {

constexpr int kTextTemplate = 19217;
constexpr int kGroupTemplate = 19218;

// Small templates of the two test pages, in the program's resource script.
const char kTestTemplates[] = R"SCRIPT(
DIALOG 19217 "Formular_Text_Test"
SIZE 356, 150
FONT 8, "MS Sans Serif"
STYLE CHILD
BEGIN
  LTEXT    5001, "  Bezeichnung:", 8, 20, 124, 13
  EDITTEXT 5002, "", 132, 20, 220, 13, AUTOHSCROLL
  LTEXT    5003, "  Text:", 8, 36, 124, 13
  EDITTEXT 5004, "", 132, 36, 112, 13, AUTOHSCROLL
  LTEXT    5005, "  x:", 8, 52, 124, 13
  EDITTEXT 5006, "", 132, 52, 112, 13, RIGHT | AUTOHSCROLL
  LTEXT    5007, "  Schriftgröße:", 8, 68, 124, 13
  EDITTEXT 5008, "", 132, 68, 112, 13, AUTOHSCROLL
  CHECKBOX 5009, "fett", 8, 86, 264, 12
  CHECKBOX 5011, "kursiv (nur fett)", 32, 102, 240, 12
END

DIALOG 19218 "Test_Gruppe_Test"
SIZE 356, 60
FONT 8, "MS Sans Serif"
STYLE CHILD
BEGIN
  LTEXT    5101, "  Bezeichnung:", 8, 20, 124, 13
  EDITTEXT 5102, "", 132, 20, 220, 13, AUTOHSCROLL
END

STRINGTABLE
BEGIN
  19217, "Formular Text"
  19218, "Test Gruppe"
END
)SCRIPT";

}  // namespace

const CFormPageInfo& CFormular_Text_Dialog::PageInfo() {
  using K = CFormFieldBinding::Kind;
  static const CFormPageInfo info = [] {
    CFormPageInfo p;
    p.templateId = kTextTemplate;
    p.typeWord = QStringLiteral("Formular_Text");
    p.fields = {
        {kIdBezeichnung, K::Text, CFormular_Text::kBezeichnung, {}, 0, 0, {}},
        {kIdText, K::Text, CFormular_Text::kText, {}, 0, 0, {}},
        {kIdX, K::Decimal, CFormular_Text::kX, {}, 0, 0, {}},
        {kIdGroesse, K::Integer, CFormular_Text::kSchriftgroesse, {}, 0, 0, {}},
        {kIdFett, K::Check, CFormular_Text::kFett, {}, 0, 0, {}},
        {kIdKursiv, K::Check, CFormular_Text::kKursiv, {}, kIdFett, 0, {}},
    };
    p.stretch = {{kIdBezeichnung, 8, false, 0}};
    return p;
  }();
  return info;
}

void CFormular_Text_Dialog::SaveToEntity() {
  if (s_bFailAfterFirstField) {
    if (auto* text = dynamic_cast<CFormular_Text*>(GetEntry()))
      text->SetBezeichnung(QStringLiteral("halb geschrieben"));
    throw CUserException();
  }
  CEntryFormPage::SaveToEntity();
}

const CFormPageInfo& CTest_Gruppe_Dialog::PageInfo() {
  static const CFormPageInfo info = [] {
    CFormPageInfo p;
    p.templateId = kGroupTemplate;
    p.typeWord = QStringLiteral("Test_Gruppe");
    p.fields = {
        {kIdGroupName, CFormFieldBinding::Kind::Text, CTest_Gruppe::kBezeichnung, {}, 0, 0, {}}};
    p.stretch = {{kIdGroupName, 8, false, 0}};
    return p;
  }();
  return info;
}

void CTreeTestDocument::FillTree(IEntryTree* tree) {
  if (Root()) Root()->InsertIntoTree(tree, nullptr, FALSE);
}

void RegisterProjectWindowTestPages() {
  static const bool done = [] {
    ui::EnsureGuiApplication();
    RegisterTestEntryClasses();
    RegisterRuntimeClasses(
        {RUNTIME_CLASS(CFormular_Text_Dialog), RUNTIME_CLASS(CTest_Gruppe_Dialog)});
    ui::ScriptError error;
    const bool parsed = ui::AddResourceScript(QString::fromUtf8(kTestTemplates),
                                              QStringLiteral("project_tree_test"), &error);
    if (!parsed) std::fprintf(stderr, "%s\n", qPrintable(error.ToString()));
    return parsed;
  }();
  ASSERT_TRUE(done);
}

void ProjectWindowTest::SetUp() {
  RegisterProjectWindowTestPages();
  prompt = std::make_unique<ui::CScriptedPrompt>();
  doc = std::make_unique<CTreeTestDocument>();
  root = doc->Root();
  t1 = NewText(QStringLiteral("T1"));
  t1->AddChild(root->ListRef(CTest_Gruppe::kElemente), root, FALSE);
  t2 = NewText(QStringLiteral("T2"));
  t2->AddChild(root->ListRef(CTest_Gruppe::kElemente), root, FALSE);
  g1 = NewGroup(QStringLiteral("G1"));
  g1->AddChild(root->ListRef(CTest_Gruppe::kUntergruppen), root, FALSE);
  t3 = NewText(QStringLiteral("T3"));
  t3->AddChild(g1->ListRef(CTest_Gruppe::kElemente), g1, FALSE);
  g2 = NewGroup(QStringLiteral("G2"));
  g2->AddChild(root->ListRef(CTest_Gruppe::kUntergruppen), root, FALSE);
  window = std::make_unique<CProjectWindow>(doc.get());
  window->resize(760, 420);
  window->show();
  Pump();
}

void ProjectWindowTest::TearDown() {
  window.reset();
  Pump();
  doc.reset();
  prompt.reset();
  CFormular_Text_Dialog::s_bFailAfterFirstField = false;
  g_pDraggedEntry = nullptr;
}

void ProjectWindowTest::Pump() {
  for (int i = 0; i < 3; ++i) {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

void ProjectWindowTest::Select(CTreeEntry* entry) {
  Tree()->EnsureEntryItem(entry);
  QTreeWidgetItem* item = ItemOf(entry);
  ASSERT_NE(item, nullptr);
  Tree()->scrollToItem(item);
  QTest::mouseClick(Tree()->viewport(), Qt::LeftButton, Qt::NoModifier,
                    Tree()->visualItemRect(item).center());
}

void ProjectWindowTest::CtrlSelect(CTreeEntry* entry) {
  Tree()->EnsureEntryItem(entry);
  QTreeWidgetItem* item = ItemOf(entry);
  ASSERT_NE(item, nullptr);
  QTest::mouseClick(Tree()->viewport(), Qt::LeftButton, Qt::ControlModifier,
                    Tree()->visualItemRect(item).center());
}

QStringList ProjectWindowTest::ChildTexts(QTreeWidgetItem* item) const {
  QStringList texts;
  for (int i = 0; item && i < item->childCount(); ++i)
    texts << (CTreeViewEx::GetItemData(item->child(i)) ? item->child(i)->text(0)
                                                       : QStringLiteral("<placeholder>"));
  return texts;
}

namespace {

// An entry text field as the page's edit shows it.
QLineEdit* EditOf(CTreeFormView* page, int id) {
  return page->GetDlgItemAs<QLineEdit>(id);
}

}  // namespace

// --- Lazy items -------------------------------------------------------------------------

TEST_F(ProjectWindowTest, RootStartsWithPlaceholderAndExpandsIntoChildren) {
  ASSERT_EQ(Tree()->topLevelItemCount(), 1);
  QTreeWidgetItem* rootItem = Tree()->topLevelItem(0);
  EXPECT_EQ(rootItem->text(0), QStringLiteral("Root"));
  EXPECT_TRUE(Tree()->HasDummyChild(rootItem));
  EXPECT_EQ(ChildTexts(rootItem), QStringList{QStringLiteral("<placeholder>")});

  rootItem->setExpanded(true);
  EXPECT_EQ(ChildTexts(rootItem), (QStringList{QStringLiteral("T1"), QStringLiteral("T2"),
                                               QStringLiteral("G1"), QStringLiteral("G2")}));
  // A group with children gets its own placeholder, an empty one none.
  EXPECT_TRUE(Tree()->HasDummyChild(ItemOf(g1)));
  EXPECT_FALSE(Tree()->HasChildItem(ItemOf(g2)));
  // Entries behind a placeholder are not found.
  EXPECT_EQ(ItemOf(t3), nullptr);
}

TEST_F(ProjectWindowTest, CollapseFreesItemsAndExpandShowsTheModelAgain) {
  Tree()->EnsureEntryItem(t3);
  ASSERT_NE(ItemOf(t3), nullptr);
  QTreeWidgetItem* g1Item = ItemOf(g1);
  g1Item->setExpanded(false);
  EXPECT_EQ(ItemOf(t3), nullptr);
  EXPECT_EQ(ChildTexts(g1Item), QStringList{QStringLiteral("<placeholder>")});

  t3->SetBezeichnung(QStringLiteral("T3 neu"));  // no hint: only a rebuild shows it
  g1Item->setExpanded(true);
  EXPECT_EQ(ChildTexts(g1Item), QStringList{QStringLiteral("T3 neu")});
}

TEST_F(ProjectWindowTest, CollapsingTheParentOfTheSelectionSelectsTheParentFirst) {
  Select(t3);
  ASSERT_EQ(Tree()->currentItem(), ItemOf(t3));
  ItemOf(g1)->setExpanded(false);
  EXPECT_EQ(Tree()->currentItem(), ItemOf(g1));
  EXPECT_EQ(g_pShownEntry, g1);
  EXPECT_EQ(Tree()->GetLastSelectedItem(), ItemOf(g1));
}

TEST_F(ProjectWindowTest, PreorderWalkAndSearchBothWays) {
  Tree()->EnsureEntryItem(t3);
  std::vector<QString> forward;
  for (auto* at = Tree()->topLevelItem(0); at; at = Tree()->GetNextItemPreorder(at))
    forward.push_back(at->text(0));
  EXPECT_EQ(forward, (std::vector<QString>{"Root", "T1", "T2", "G1", "T3", "G2"}));
  std::vector<QString> backward;
  for (auto* at = Tree()->GetLastItem(nullptr); at; at = Tree()->GetPrevItemPreorder(at))
    backward.push_back(at->text(0));
  EXPECT_EQ(backward, (std::vector<QString>{"G2", "T3", "G1", "T2", "T1", "Root"}));
  EXPECT_EQ(Tree()->FindItemByData(t3, false, nullptr), ItemOf(t3));
  EXPECT_EQ(Tree()->FindItemByData(t1, true, ItemOf(t2)), nullptr);
}

namespace {

// A text entry whose item the tree labels when the row is read, counting
// what the tree asks of it.
class CLazyText : public CFormular_Text {
 public:
  void InsertIntoTree(IEntryTree* tree, void* parentItem, BOOL /*expand*/) override {
    tree->InsertEntryItem(parentItem, this);
  }
  QString GetDisplayName() const override {
    ++labelsAsked;
    return CFormular_Text::GetDisplayName();
  }
  int GetImageIndex() const override {
    ++picturesAsked;
    std::shared_ptr<void> probe = std::make_shared<int>(0);
    if (CTreeExpansion::Keep(probe)) ++askedInExpansion;
    return picture;
  }
  mutable int labelsAsked = 0;
  mutable int picturesAsked = 0;
  mutable int askedInExpansion = 0;
  int picture = 1;
};

}  // namespace

// Items made for rows that are shown later ask their entries for label and
// picture only when they are read (the view measures the rows around the
// ones in sight, a thousand at most, for the width of its column, while
// the expansion still runs: the rows far below are not asked), and then
// show what an item made at once shows: the label with the mark of a
// marked entry, the picture of the entry's index; later changes reach them
// as any other item. The children of one expansion join their item in
// their order.
TEST_F(ProjectWindowTest, ItemsAskTheirEntriesWhenTheyAreRead) {
  const QList<QIcon> before = GetEntryImageList();
  QList<QIcon> images;
  for (int i = 0; i < 3; ++i) {
    QPixmap pixmap(16, 16);
    pixmap.fill(QColor::fromHsv(i * 100, 255, 255));
    images << QIcon(pixmap);
  }
  SetEntryImageList(images);
  constexpr int kRows = 1500;
  std::vector<CLazyText*> lazy;
  for (int i = 0; i < kRows; ++i) {
    auto* text = new CLazyText;
    text->SetBezeichnung(QStringLiteral("L%1").arg(i, 4, 10, QLatin1Char('0')));
    text->picture = i % 3;
    text->AddChild(g2->ListRef(CTest_Gruppe::kElemente), g2, FALSE);
    lazy.push_back(text);
  }
  Tree()->EnsureEntryItem(g2);
  QTreeWidgetItem* g2Item = ItemOf(g2);
  ASSERT_NE(g2Item, nullptr);
  Tree()->ToggleMark(lazy[kRows - 1]);  // no item yet
  g2Item->setExpanded(true);
  ASSERT_EQ(g2Item->childCount(), kRows);
  // The rows far from sight were not asked about; those the view laid out
  // were asked while the expansion ran.
  EXPECT_EQ(lazy[0]->picturesAsked, 1);
  for (CLazyText* text : lazy) EXPECT_EQ(text->askedInExpansion, text->picturesAsked);
  for (int i = kRows - 100; i < kRows; ++i) {
    EXPECT_EQ(lazy[size_t(i)]->labelsAsked, 0) << i;
    EXPECT_EQ(lazy[size_t(i)]->picturesAsked, 0) << i;
  }
  for (int i = 0; i < kRows; ++i) {
    QTreeWidgetItem* item = g2Item->child(i);
    ASSERT_EQ(CTreeViewEx::GetItemData(item), lazy[size_t(i)]);
    EXPECT_EQ(item->text(0), Tree()->ItemText(lazy[size_t(i)]));
    EXPECT_EQ(item->icon(0).cacheKey(), images[i % 3].cacheKey());
    EXPECT_EQ(lazy[size_t(i)]->picturesAsked, 1);
  }
  EXPECT_EQ(g2Item->child(kRows - 1)->text(0), QStringLiteral("-> L1499"));
  // Read again: nothing is asked again.
  EXPECT_EQ(g2Item->child(5)->text(0), QStringLiteral("L0005"));
  EXPECT_EQ(lazy[5]->picturesAsked, 1);
  // A change and a mark reach a row whether it was read or not.
  Tree()->ToggleMark(lazy[kRows - 2]);
  EXPECT_EQ(g2Item->child(kRows - 2)->text(0), QStringLiteral("-> L1498"));
  lazy[7]->SetBezeichnung(QStringLiteral("neu"));
  lazy[7]->picture = 2;
  CHintEntryChanged changed(lazy[7]);
  doc->UpdateAllViews(nullptr, kHintEntryChanged, &changed);
  EXPECT_EQ(g2Item->child(7)->text(0), QStringLiteral("neu"));
  EXPECT_EQ(g2Item->child(7)->icon(0).cacheKey(), images[2].cacheKey());
  Tree()->ClearMarks();
  SetEntryImageList(before);
}

// --- Hints -------------------------------------------------------------------------------

TEST_F(ProjectWindowTest, HintEntryChangedRefreshesTheLabel) {
  Tree()->EnsureEntryItem(t1);
  t1->SetBezeichnung(QStringLiteral("T1 geändert"));
  CHintEntryChanged hint(t1);
  doc->UpdateAllViews(nullptr, kHintEntryChanged, &hint);
  EXPECT_EQ(ItemOf(t1)->text(0), QStringLiteral("T1 geändert"));
}

TEST_F(ProjectWindowTest, InsertHintsIntoCollapsedAndExpandedParents) {
  // Into a collapsed parent: the parent expands and shows the new child
  // among the others, from the model.
  CFormular_Text* first = NewText(QStringLiteral("Neu zuerst"));
  first->InsertChildAt(g1->ListRef(CTest_Gruppe::kElemente), g1, TRUE, 0);
  ASSERT_NE(ItemOf(first), nullptr);
  EXPECT_EQ(ChildTexts(ItemOf(g1)), (QStringList{"Neu zuerst", "T3"}));

  // Into an expanded parent: one item right after its sibling.
  CFormular_Text* after = NewText(QStringLiteral("Neu danach"));
  after->InsertChildAt(root->ListRef(CTest_Gruppe::kElemente), root, TRUE, 1);
  EXPECT_EQ(ChildTexts(Tree()->topLevelItem(0)),
            (QStringList{"T1", "Neu danach", "T2", "G1", "G2"}));
  // Without the select flag the selection stays.
  EXPECT_NE(Tree()->currentItem(), ItemOf(after));
}

// A new item is selected unless the sender clears the hint's select flag.
TEST_F(ProjectWindowTest, InsertHintWithSelectFlagSelectsTheNewEntry) {
  Tree()->EnsureEntryItem(t1);
  auto* group = NewGroup(QStringLiteral("G3"));
  group->AddChild(g2->ListRef(CTest_Gruppe::kUntergruppen), g2, FALSE);
  CHintInsertFirst hint(g2, group);  // the flag starts set
  doc->UpdateAllViews(nullptr, kHintInsertFirst, &hint);
  EXPECT_EQ(Tree()->currentItem(), ItemOf(group));
  EXPECT_EQ(g_pShownEntry, group);
  ASSERT_NE(Page(), nullptr);
  EXPECT_EQ(Page()->GetEntry(), group);
}

TEST_F(ProjectWindowTest, RemoveHintDropsItemAndMark) {
  Select(t2);
  ASSERT_TRUE(Tree()->IsMarked(t2));
  CHintEntryRemoved hint(t2);
  doc->UpdateAllViews(nullptr, kHintEntryRemoved, &hint);
  EXPECT_EQ(ItemOf(t2), nullptr);
  EXPECT_FALSE(Tree()->IsMarked(t2));
  // The page let go of the entry that is going.
  EXPECT_NE(Page() ? Page()->GetEntry() : nullptr, t2);
}

TEST_F(ProjectWindowTest, ShowHintSelectsUnlessAnotherViewSentIt) {
  // Without its flags the hint selects the entry and expands nothing.
  CHintShowEntry group(g2);
  doc->UpdateAllViews(nullptr, kHintShowEntry, &group);
  EXPECT_EQ(Tree()->currentItem(), ItemOf(g2));
  EXPECT_FALSE(ItemOf(g2)->isExpanded());
  CHintShowEntry expand(g2);
  expand.SetExpand(TRUE);
  doc->UpdateAllViews(nullptr, kHintShowEntry, &expand);
  EXPECT_TRUE(ItemOf(g2)->isExpanded());

  CHintShowEntry show(t3);
  doc->UpdateAllViews(nullptr, kHintShowEntry, &show);
  EXPECT_EQ(Tree()->currentItem(), ItemOf(t3));
  EXPECT_EQ(g_pShownEntry, t3);

  CRecordingView listPane;  // a list pane that is not the form pane
  doc->AddView(&listPane);
  CHintShowEntry fromList(t1);
  fromList.SetSenderView(&listPane);
  doc->UpdateAllViews(&listPane, kHintShowEntry, &fromList);
  EXPECT_EQ(Tree()->currentItem(), ItemOf(t3));
  doc->RemoveView(&listPane);

  CHintShowEntry fromPage(t1);
  fromPage.SetSenderView(Page());
  doc->UpdateAllViews(nullptr, kHintShowEntry, &fromPage);
  EXPECT_EQ(Tree()->currentItem(), ItemOf(t1));
}

TEST_F(ProjectWindowTest, RebuildHintRefillsAndClearsMarks) {
  Select(t1);
  CtrlSelect(t2);
  ASSERT_EQ(Tree()->GetMarkedEntries().size(), 2u);
  doc->UpdateAllViews(nullptr, kHintRootReplaced, nullptr);
  EXPECT_TRUE(Tree()->GetMarkedEntries().empty());
  ASSERT_EQ(Tree()->topLevelItemCount(), 1);
  EXPECT_TRUE(Tree()->HasDummyChild(Tree()->topLevelItem(0)));
}

TEST_F(ProjectWindowTest, CommitHintCopiesThePageIntoTheEntry) {
  Select(t1);
  EditOf(Page(), kIdBezeichnung)->setText(QStringLiteral("per Hinweis 7"));
  doc->UpdateAllViews(nullptr, kHintCommitEdits, nullptr);
  EXPECT_EQ(t1->GetBezeichnung(), QStringLiteral("per Hinweis 7"));
  EXPECT_EQ(ItemOf(t1)->text(0), QStringLiteral("-> per Hinweis 7"));
  EXPECT_TRUE(doc->IsModified());
  // Once committed, the page's change is the document's: after a save
  // (the flag cleared) a commit of the unchanged page marks nothing.
  doc->SetModifiedFlag(FALSE);
  EXPECT_FALSE(doc->IsModified());
  EditOf(Page(), kIdBezeichnung)->setText(QStringLiteral("danach"));
  EXPECT_TRUE(doc->IsModified());
}

TEST_F(ProjectWindowTest, StaleHintsKeepThePageOutOfTheEntry) {
  for (LPARAM code : {LPARAM(kHintFormStale), LPARAM(kHintBeforeMove)}) {
    SCOPED_TRACE(code);
    Select(t1);
    EditOf(Page(), kIdBezeichnung)->setText(QStringLiteral("verworfen"));
    doc->UpdateAllViews(nullptr, code, nullptr);
    EXPECT_EQ(Tree()->GetFormStale(), 1);
    EXPECT_TRUE(Tree()->CommitForm(nullptr));
    EXPECT_EQ(t1->GetBezeichnung(), QStringLiteral("T1"));
    Select(t2);  // showing a page ends the stale state
    EXPECT_EQ(Tree()->GetFormStale(), 0);
  }
}

TEST_F(ProjectWindowTest, ChildrenChangedHintRefillsTheSelectedItem) {
  Select(g1);
  ItemOf(g1)->setExpanded(true);
  auto* added = NewText(QStringLiteral("still dazu"));
  added->AddChild(g1->ListRef(CTest_Gruppe::kElemente), g1, FALSE);  // no hint
  EXPECT_EQ(ChildTexts(ItemOf(g1)), QStringList{"T3"});
  doc->UpdateAllViews(nullptr, kHintChildrenChanged, nullptr);
  EXPECT_EQ(ChildTexts(ItemOf(g1)), (QStringList{"T3", "still dazu"}));
}

// --- Selection, commit, marks -------------------------------------------------------------

TEST_F(ProjectWindowTest, SelectionShowsThePageOfTheEntry) {
  Select(t1);
  ASSERT_NE(Page(), nullptr);
  EXPECT_NE(dynamic_cast<CFormular_Text_Dialog*>(Page()), nullptr);
  EXPECT_EQ(Page()->GetEntry(), t1);
  EXPECT_EQ(EditOf(Page(), kIdBezeichnung)->text(), QStringLiteral("T1"));
  EXPECT_EQ(Page()->GetModified(), 0);
  EXPECT_EQ(Tree()->GetDragEnabled(), 1);
  Select(g1);
  EXPECT_NE(dynamic_cast<CTest_Gruppe_Dialog*>(Page()), nullptr);
  EXPECT_EQ(Page()->GetEntry(), g1);
}

TEST_F(ProjectWindowTest, LeavingAnEntryCommitsItsPage) {
  Select(t1);
  EditOf(Page(), kIdBezeichnung)->setText(QStringLiteral("umbenannt"));
  EditOf(Page(), kIdX)->setText(QStringLiteral("1.234,5"));
  Select(t2);
  EXPECT_EQ(t1->GetBezeichnung(), QStringLiteral("umbenannt"));
  EXPECT_DOUBLE_EQ(t1->GetX(), 1234.5);
  EXPECT_EQ(ItemOf(t1)->text(0), QStringLiteral("umbenannt"));
  EXPECT_TRUE(doc->IsModified());
}

TEST_F(ProjectWindowTest, FailingCommitKeepsSelectionAndTheWholeEntry) {
  Select(t1);
  CTreeFormView* page = Page();
  EditOf(page, kIdBezeichnung)->setText(QStringLiteral("nicht übernommen"));
  EditOf(page, kIdGroesse)->setText(QStringLiteral("zwölf"));
  Select(t2);
  // The selection went back, the page with the bad value stays.
  EXPECT_EQ(Tree()->currentItem(), ItemOf(t1));
  EXPECT_EQ(Page(), page);
  EXPECT_EQ(g_pShownEntry, t1);
  // Nothing of the page reached the entry, also not the field read first.
  EXPECT_EQ(t1->GetBezeichnung(), QStringLiteral("T1"));
  EXPECT_EQ(t1->GetIntField(CFormular_Text::kSchriftgroesse), 10);
  EXPECT_FALSE(doc->CDocument::IsModified());
  // A commit asked for by the document fails the same way and keeps the
  // page's values.
  doc->UpdateAllViews(nullptr, kHintCommitEdits, nullptr);
  EXPECT_EQ(t1->GetBezeichnung(), QStringLiteral("T1"));
  EXPECT_EQ(EditOf(page, kIdGroesse)->text(), QStringLiteral("zwölf"));
  // The user was told in German.
  ASSERT_FALSE(prompt->MessageTexts().isEmpty());
  EXPECT_EQ(EditOf(page, kIdBezeichnung)->text(), QStringLiteral("nicht übernommen"));
  // After fixing the value the selection moves and all values arrive.
  EditOf(page, kIdGroesse)->setText(QStringLiteral("12"));
  Select(t2);
  EXPECT_EQ(Tree()->currentItem(), ItemOf(t2));
  EXPECT_EQ(t1->GetBezeichnung(), QStringLiteral("nicht übernommen"));
  EXPECT_EQ(t1->GetIntField(CFormular_Text::kSchriftgroesse), 12);
}

TEST_F(ProjectWindowTest, PageThatWritesAndThenFailsLeavesTheEntryAsItWas) {
  Select(t1);
  CFormular_Text_Dialog::s_bFailAfterFirstField = true;
  EXPECT_FALSE(Tree()->CommitForm(nullptr));
  EXPECT_EQ(t1->GetBezeichnung(), QStringLiteral("T1"));
  EXPECT_EQ(t1->GetParent(), root);
  EXPECT_EQ(doc->FindEntryById(t1->GetDataNote()->GetId()), t1);
  EXPECT_EQ(t1->GetFlags(), 0);
}

TEST_F(ProjectWindowTest, ControlSelectionTogglesMarks) {
  Select(t1);
  EXPECT_EQ(ItemOf(t1)->text(0), QStringLiteral("-> T1"));
  CtrlSelect(t2);
  EXPECT_EQ(ItemOf(t1)->text(0), QStringLiteral("-> T1"));
  EXPECT_EQ(ItemOf(t2)->text(0), QStringLiteral("-> T2"));
  CtrlSelect(t1);  // again with Control: the mark goes
  EXPECT_EQ(ItemOf(t1)->text(0), QStringLiteral("T1"));
  EXPECT_EQ(Tree()->GetMarkedEntries(), std::vector<CTreeEntry*>{t2});
  Select(g2);  // a plain selection: only the selected entry stays marked
  EXPECT_EQ(ItemOf(t2)->text(0), QStringLiteral("T2"));
  EXPECT_EQ(Tree()->GetMarkedEntries(), std::vector<CTreeEntry*>{g2});
  // Items made later carry the prefix too.
  CtrlSelect(t3);
  ItemOf(g1)->setExpanded(false);
  ItemOf(g1)->setExpanded(true);
  EXPECT_EQ(ItemOf(t3)->text(0), QStringLiteral("-> T3"));
}

TEST_F(ProjectWindowTest, NoDragBeforeTheFirstSelectionChange) {
  EXPECT_EQ(Tree()->GetDragEnabled(), 0);
  int drags = 0;
  Tree()->SetDragRunner([&](const CEntryMimeData&, DWORD) {
    ++drags;
    return DWORD(0);
  });
  Tree()->setCurrentItem(nullptr);
  Tree()->OnBeginDrag();
  EXPECT_EQ(drags, 0);
}

// --- Commands ------------------------------------------------------------------------------

namespace {

// Records the commands and updates that reach an entry.
class CCommandProbe : public CFormular_Text {
 public:
  BOOL OnCommand(UINT id, LPARAM, CTreeDocument*) override {
    commands.push_back(id);
    pageSavedBefore.push_back(GetBezeichnung() != QStringLiteral("Probe"));
    return id != 4711;  // 4711 is left for the page
  }
  BOOL OnUpdateCommandUI(UINT id, ui::CCmdUI* state) override {
    updates.push_back(id);
    state->Enable(id == 42);
    return TRUE;
  }
  std::vector<UINT> commands;
  std::vector<UINT> updates;
  std::vector<bool> pageSavedBefore;
};

}  // namespace

TEST_F(ProjectWindowTest, CommandsGoToTheSelectedEntryAfterALightCommit) {
  auto* probe = new CCommandProbe;
  probe->SetBezeichnung(QStringLiteral("Probe"));
  probe->AddChild(root->ListRef(CTest_Gruppe::kElemente), root, FALSE);
  Select(probe);
  EditOf(Page(), kIdBezeichnung)->setText(QStringLiteral("gespeichert"));

  struct Case {
    UINT id;
    bool saved;
  };
  // The delete reaches the entry without the page being saved first.
  EXPECT_TRUE(Tree()->OnCommand(ID_BEARBEITEN_LOESCHEN, 0));
  EXPECT_TRUE(Tree()->OnCommand(42, 0));
  EXPECT_EQ(probe->commands, (std::vector<UINT>{ID_BEARBEITEN_LOESCHEN, 42}));
  EXPECT_EQ(probe->pageSavedBefore, (std::vector<bool>{false, true}));

  ui::CCmdUI state(42);
  EXPECT_TRUE(window->OnCmdMsg(42, &state));
  EXPECT_TRUE(state.m_bEnabled);
  // The frame's command interface for the main window's chain.
  ui::CCmdUI cmdUi(43);
  EXPECT_TRUE(window->UpdateCommand(cmdUi));
  EXPECT_FALSE(cmdUi.m_bEnabled);
  EXPECT_EQ(probe->updates, (std::vector<UINT>{42, 43}));
}

TEST_F(ProjectWindowTest, TreeMenuComesFromTheResources) {
  const ui::MenuTemplate* menu = Tree()->GetTreeMenu();
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(menu->items.size(), 1u);
  EXPECT_EQ(menu->items[0].text, QStringLiteral("&Popupmenü"));
  ASSERT_EQ(menu->items[0].items.size(), 1u);
  EXPECT_EQ(menu->items[0].items[0].id, ID_POPUP_MENUEPUNKT);
  EXPECT_EQ(menu->items[0].items[0].text, QStringLiteral("&Menüpunkt"));
  // Its item does nothing and is always enabled (asked on an item without
  // entry; an entry would answer for itself).
  EXPECT_TRUE(Tree()->OnCmdMsg(ID_POPUP_MENUEPUNKT, nullptr));
  auto* bare = static_cast<QTreeWidgetItem*>(
      Tree()->InsertItem(QStringLiteral("ohne Eintrag"), -1, -1, nullptr, nullptr));
  Tree()->setCurrentItem(bare);
  ui::CCmdUI state(ID_POPUP_MENUEPUNKT);
  EXPECT_TRUE(Tree()->OnCmdMsg(ID_POPUP_MENUEPUNKT, &state));
  EXPECT_TRUE(state.m_bEnabled);
  ui::CCmdUI other(ID_BEARBEITEN_KOPIEREN);
  EXPECT_FALSE(Tree()->OnCmdMsg(ID_BEARBEITEN_KOPIEREN, &other));
  // The frame's routing runs the item without passing it to an entry.
  EXPECT_TRUE(window->OnCommand(ID_POPUP_MENUEPUNKT, 0));
}

TEST_F(ProjectWindowTest, UpdatesWithoutSelectionAreNotHandledByTheTree) {
  Tree()->setCurrentItem(nullptr);
  ui::CCmdUI state(42);
  EXPECT_FALSE(Tree()->OnCmdMsg(42, &state));
  EXPECT_FALSE(Tree()->OnCmdMsg(ID_POPUP_MENUEPUNKT, &state));
}

TEST_F(ProjectWindowTest, RegisteredCommandsOfTheTree) {
  Select(t1);
  // "VantoUpdateDocument" commits the page (hint 7).
  EditOf(Page(), kIdBezeichnung)->setText(QStringLiteral("über Befehl"));
  EXPECT_TRUE(window->OnCommand(GetUpdateDocumentCommandId(), 0));
  EXPECT_EQ(t1->GetBezeichnung(), QStringLiteral("über Befehl"));
  // "VantoColapseItem" collapses the selected item.
  Select(g1);
  ItemOf(g1)->setExpanded(true);
  EXPECT_TRUE(Tree()->OnCommand(GetCollapseItemCommandId(), 0));
  EXPECT_FALSE(ItemOf(g1)->isExpanded());
  // "VantoExpandItem" sends its request to the entry (the base takes it).
  EXPECT_TRUE(Tree()->OnCommand(GetExpandItemCommandId(), 0));
  EXPECT_NE(GetUpdateDocumentCommandId(), GetScrollLeftCommandId());
  EXPECT_TRUE(Tree()->OnCommand(GetScrollLeftCommandId(), 0));
  EXPECT_EQ(Tree()->horizontalScrollBar()->value(), 0);
}

TEST_F(ProjectWindowTest, EditedFieldsReachTheEntryThroughThePostedCommand) {
  Select(t1);
  // What a validating edit sends to its page when its change is due.
  EditOf(Page(), kIdText)->setText(QStringLiteral("getippt"));
  EXPECT_TRUE(Page()->HandleCommand(GetUpdateDocumentCommandId()));
  EXPECT_TRUE(t1->GetText().isEmpty());  // posted: not yet
  Pump();
  EXPECT_EQ(t1->GetText(), QStringLiteral("getippt"));
}

// --- Context menu --------------------------------------------------------------------------

TEST_F(ProjectWindowTest, RightClickOnTheIndentShowsThatEntrysMenuButKeepsTheSelection) {
  Select(t1);
  ItemOf(root)->setExpanded(true);
  std::vector<QString> shownFor;
  Tree()->SetMenuRunner([&](CEntryMenu& menu, const QPoint&) {
    shownFor.push_back(Tree()->currentItem()->text(0));
    EXPECT_TRUE(menu.HasItem(ID_BEARBEITEN_KOPIEREN));
    return UINT(0);
  });
  QTreeWidgetItem* g1Item = ItemOf(g1);
  const QRect rect = Tree()->visualItemRect(g1Item);
  // Left of the item's rectangle: indent and button.
  QTest::mouseClick(Tree()->viewport(), Qt::RightButton, Qt::NoModifier,
                    QPoint(rect.left() - 4, rect.center().y()));
  ASSERT_EQ(shownFor.size(), 1u);
  EXPECT_EQ(Tree()->currentItem(), ItemOf(t1));
  // On the label: selected first.
  QTest::mouseClick(Tree()->viewport(), Qt::RightButton, Qt::NoModifier, rect.center());
  EXPECT_EQ(Tree()->currentItem(), g1Item);
  EXPECT_EQ(shownFor.back(), QStringLiteral("-> G1"));
}

TEST_F(ProjectWindowTest, TreeWidthFollowsTheTreePane) {
  window->GetSplitter()->setSizes({222, 500});
  Pump();
  EXPECT_EQ(g_nProjectTreeWidth, Tree()->width());
}

// Pages of other entries replace each other in the right pane while the
// splitter keeps its place; a tree width stored for a wider window leaves
// a new window's page its minimum width.
TEST_F(ProjectWindowTest, TheSplitterKeepsItsPlaceAndThePageItsMinimumWidth) {
  CRoutingSplitterWnd* splitter = window->GetSplitter();
  splitter->setSizes({222, 500});
  Pump();
  const int tree = splitter->sizes().at(0);
  for (int round = 0; round < 3; ++round) {
    for (CTreeEntry* entry : {static_cast<CTreeEntry*>(t1), static_cast<CTreeEntry*>(g1),
                              static_cast<CTreeEntry*>(t2), static_cast<CTreeEntry*>(g2)}) {
      Select(entry);
      Pump();
      ASSERT_EQ(splitter->sizes().at(0), tree) << round;
    }
  }
  EXPECT_EQ(g_nProjectTreeWidth, tree);

  const int saved = g_nProjectTreeWidth;
  g_nProjectTreeWidth = 1028;
  CProjectWindow narrow(doc.get());
  narrow.resize(760, 420);
  narrow.show();
  Pump();
  EXPECT_GE(narrow.GetSplitter()->sizes().at(1), CRoutingSplitterWnd::kMinimumPageWidth);
  EXPECT_LT(g_nProjectTreeWidth, 760 - CRoutingSplitterWnd::kMinimumPageWidth);
  g_nProjectTreeWidth = saved;
}

// A new project window first laid out narrower than it will stand (as a
// tabbed window is before it fills the work area) gives its tree the
// stored width once it is wide enough, not the squeezed width.
TEST_F(ProjectWindowTest, ANewWindowGivesItsTreeTheStoredWidthOnceItIsWideEnough) {
  const int saved = g_nProjectTreeWidth;
  g_nProjectTreeWidth = 300;
  CProjectWindow window(doc.get());
  window.resize(400, 300);
  window.show();
  Pump();
  EXPECT_LT(window.GetSplitter()->sizes().at(0), 300);
  window.resize(1000, 600);
  Pump();
  EXPECT_EQ(window.GetSplitter()->sizes().at(0), 300);
  EXPECT_EQ(g_nProjectTreeWidth, 300);
  // Later the user's own width stays.
  window.GetSplitter()->setSizes({180, 800});
  window.resize(1100, 600);
  Pump();
  EXPECT_EQ(window.GetSplitter()->sizes().at(0), 180);
  g_nProjectTreeWidth = saved;
}

// --- Look ---------------------------------------------------------------------------------

// The picture of the window: the selected entry's item with its text in
// the tree, the page's title in its band, and every control of the page
// whole in the pane below the band, the labels with their texts.
TEST_F(ProjectWindowTest, GrabOfTheProjectWindow) {
  // A tree of 222 pixels leaves the page the width its controls need,
  // whatever width an earlier test left behind.
  window->GetSplitter()->setSizes({222, 500});
  Pump();
  Select(t3);
  Page()->GetDlgItemAs<QAbstractButton>(kIdFett)->click();
  Pump();
  const QImage shot = ui::test::GrabToPng(window.get(), QStringLiteral("project_window"));
  const QRect item = Tree()->visualItemRect(ItemOf(t3));
  EXPECT_TRUE(ui::test::ShowsText(shot, ui::test::RectIn(Tree()->viewport(), window.get(), item),
                                  ItemOf(t3)->text(0), Tree()->font()));
  const QRect title(12, 3, 200, CTreeFormView::kBandHeight - 8);
  EXPECT_GT(ui::test::InkPixels(shot, ui::test::RectIn(Page(), window.get(), title)), 30);
  for (QWidget* control : Page()->Controls()) {
    const int id = Page()->GetDlgCtrlID(control);
    EXPECT_GE(control->y(), CTreeFormView::kBandHeight) << id;
    EXPECT_TRUE(ui::test::IsShownWhole(control)) << id;
    if (qobject_cast<QLabel*>(control) || qobject_cast<QAbstractButton*>(control)) {
      EXPECT_TRUE(ui::test::ShowsItsText(shot, control, window.get())) << id;
    }
  }
}

// --- Keys, mouse, frame ---------------------------------------------------------------------

TEST_F(ProjectWindowTest, TypedTextReachesTheEntryAfterTheQuietDelay) {
  DWORD now = 1000;
  SetEditTickSource([&now] { return now; });
  Select(t1);
  Pump();  // what showing the page posted
  auto* field = dynamic_cast<CNotifyChangeEdit*>(Page()->GetDlgItem(kIdText));
  ASSERT_NE(field, nullptr);
  QTest::keyClicks(field, QStringLiteral("Hallo"));
  field->OnNotifyTimer();
  Pump();
  EXPECT_TRUE(t1->GetText().isEmpty());  // the user is still typing
  now += field->GetNotifyDelay() + 1;
  field->OnNotifyTimer();
  Pump();
  EXPECT_EQ(t1->GetText(), QStringLiteral("Hallo"));
  EXPECT_EQ(Tree()->currentItem(), ItemOf(t1));
  SetEditTickSource(nullptr);
}

TEST_F(ProjectWindowTest, TabMovesToThePageAndDoubleClickReachesTheEntry) {
  struct CDoubleClickProbe : CFormular_Text {
    void OnDoubleClick() override { ++clicks; }
    int clicks = 0;
  };
  auto* probe = new CDoubleClickProbe;
  probe->SetBezeichnung(QStringLiteral("Doppel"));
  probe->AddChild(root->ListRef(CTest_Gruppe::kElemente), root, FALSE);
  Select(probe);
  QTest::mouseDClick(Tree()->viewport(), Qt::LeftButton, Qt::NoModifier,
                     Tree()->visualItemRect(ItemOf(probe)).center());
  EXPECT_EQ(probe->clicks, 1);

  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  Tree()->setFocus();
  QTest::keyClick(Tree(), Qt::Key_Tab);
  Pump();
  QWidget* focus = QApplication::focusWidget();
  ASSERT_NE(focus, nullptr);
  EXPECT_TRUE(Page()->isAncestorOf(focus) || focus == Page());
  EXPECT_EQ(Tree()->currentItem(), ItemOf(probe));
}

TEST_F(ProjectWindowTest, ClosingTheWindowCommitsThePage) {
  Select(t2);
  EditOf(Page(), kIdBezeichnung)->setText(QStringLiteral("beim Schließen"));
  window->DestroyWindow();
  EXPECT_EQ(t2->GetBezeichnung(), QStringLiteral("beim Schließen"));
  Pump();
  window.release();  // deleted from the event loop
  EXPECT_EQ(g_pShownEntry, nullptr);
}

TEST(ProjectWindowInMdiArea, ActivatesMaximisedAsATab) {
  RegisterProjectWindowTestPages();
  CTreeTestDocument document;
  QMdiArea area;
  area.setViewMode(QMdiArea::TabbedView);
  auto* frame = new CProjectWindow(&document);
  area.addSubWindow(frame);
  area.resize(640, 360);
  area.show();
  frame->ActivateFrame();
  EXPECT_TRUE(frame->isMaximized());
  EXPECT_EQ(area.currentSubWindow(), frame);
  ASSERT_NE(frame->GetTreeView(), nullptr);
  EXPECT_EQ(frame->GetTreeView()->topLevelItemCount(), 1);
  EXPECT_EQ(frame->systemMenu(), nullptr);
  area.removeSubWindow(frame);
  delete frame;
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
