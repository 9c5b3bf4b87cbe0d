#include "mero/framework/entry_clipboard.h"
#include "mero/framework/project_window_test_support.h"
#include "mero/framework/tree_entry.h"

#include <gtest/gtest.h>

#include <QLineEdit>

namespace {

constexpr DWORD kControlKey = 8;

// A target that passes the acceptance test but whose drop then fails (a
// full disk, a broken file): the case a move must survive.
class CRefusingText : public CFormular_Text {
 public:
  BOOL CreateFromDataObject(const CEntryMimeData&, DWORD) override { return TRUE; }
  BOOL CanDrop(const CEntryMimeData&, DWORD, CTreeDocument*) override {
    ++drops;
    return FALSE;
  }
  int drops = 0;
};

class TreeDragDropTest : public ProjectWindowTest {
 protected:
  QPoint PointOf(CTreeEntry* entry) {
    Tree()->EnsureEntryItem(entry);
    QTreeWidgetItem* item = ItemOf(entry);
    EXPECT_NE(item, nullptr);
    if (!item) return {};
    Tree()->scrollToItem(item);
    return Tree()->visualItemRect(item).center();
  }
  // Drags the entry and drops it onto target with the effect inside the
  // drag loop, as a drop within the program happens. Answers the drop's
  // result (FALSE also when no drag started).
  BOOL DragAndDrop(CTreeEntry* dragged, CTreeEntry* target, DWORD effect) {
    Select(dragged);
    BOOL result = FALSE;
    bool started = false;
    Tree()->SetDragRunner([&](const CEntryMimeData& data, DWORD allowed) {
      started = true;
      EXPECT_EQ(allowed, DWORD(1 | 2 | 4));
      result = Tree()->OnDrop(data, effect, PointOf(target));
      return effect;
    });
    Tree()->OnBeginDrag();
    dragStarted = started;
    return result;
  }
  static CObArray* Elements(CTest_Gruppe* group) { return group->GetList(CTest_Gruppe::kElemente); }
  static qsizetype Count(CObArray* list) { return list ? list->GetSize() : 0; }
  bool dragStarted = false;
};

}  // namespace

TEST_F(TreeDragDropTest, MoveBuildsTheEntryAtTheTargetAndRemovesTheSource) {
  const int id = t1->GetDataNote()->GetId();
  ASSERT_TRUE(DragAndDrop(t1, g2, DROPEFFECT_MOVE));
  EXPECT_TRUE(dragStarted);
  // The source is gone from the root's list; the target holds the entry
  // with the numbers it had.
  ASSERT_EQ(Count(Elements(root)), 1);
  EXPECT_EQ(Elements(root)->GetAt(0), t2);
  ASSERT_EQ(Count(Elements(g2)), 1);
  auto* moved = dynamic_cast<CFormular_Text*>(Elements(g2)->GetAt(0));
  ASSERT_NE(moved, nullptr);
  EXPECT_EQ(moved->GetBezeichnung(), QStringLiteral("T1"));
  EXPECT_EQ(moved->GetDataNote()->GetId(), id);
  EXPECT_EQ(doc->FindEntryById(id), moved);
  EXPECT_EQ(g_pDraggedEntry, nullptr);
  EXPECT_EQ(g_bMoveInProgress, FALSE);
  // The tree shows it at its new place.
  Tree()->EnsureEntryItem(moved);
  ASSERT_NE(ItemOf(moved), nullptr);
  EXPECT_EQ(ItemOf(moved)->parent(), ItemOf(g2));
  EXPECT_TRUE(doc->CDocument::IsModified());
}

TEST_F(TreeDragDropTest, MoveOfASubtreeKeepsItsChildren) {
  const int groupId = g1->GetDataNote()->GetId();
  const int childId = t3->GetDataNote()->GetId();
  ASSERT_TRUE(DragAndDrop(g1, g2, DROPEFFECT_MOVE));
  CObArray* groups = g2->GetList(CTest_Gruppe::kUntergruppen);
  ASSERT_EQ(Count(groups), 1);
  auto* moved = dynamic_cast<CTest_Gruppe*>(groups->GetAt(0));
  ASSERT_NE(moved, nullptr);
  EXPECT_EQ(moved->GetDataNote()->GetId(), groupId);
  ASSERT_EQ(Count(Elements(moved)), 1);
  EXPECT_EQ(static_cast<CTreeEntry*>(Elements(moved)->GetAt(0))->GetDataNote()->GetId(), childId);
}

TEST_F(TreeDragDropTest, RefusedMoveLeavesTheDraggedSubtreeInPlace) {
  auto* refusing = new CRefusingText;
  refusing->SetBezeichnung(QStringLiteral("verweigert"));
  refusing->AddChild(root->ListRef(CTest_Gruppe::kElemente), root, FALSE);
  Tree()->EnsureEntryItem(refusing);
  // The drop fails after the drag had started; nothing of the dragged
  // group is lost.
  const int groupId = g1->GetDataNote()->GetId();
  EXPECT_FALSE(DragAndDrop(g1, refusing, DROPEFFECT_MOVE));
  EXPECT_TRUE(dragStarted);
  EXPECT_EQ(refusing->drops, 1);
  EXPECT_EQ(g1->GetParent(), root);
  EXPECT_EQ(doc->FindEntryById(groupId), g1);
  ASSERT_EQ(Count(Elements(g1)), 1);
  EXPECT_EQ(Elements(g1)->GetAt(0), t3);
  EXPECT_EQ(doc->FindEntryById(t3->GetDataNote()->GetId()), t3);
  EXPECT_NE(ItemOf(g1), nullptr);
  EXPECT_EQ(g_bMoveInProgress, FALSE);
  // The page is live again: edits after the refused drop still arrive.
  Select(g1);
  Page()->GetDlgItemAs<QLineEdit>(kIdGroupName)->setText(QStringLiteral("G1 danach"));
  Select(t2);
  EXPECT_EQ(g1->GetBezeichnung(), QStringLiteral("G1 danach"));
}

TEST_F(TreeDragDropTest, MoveOntoItselfOrBelowChangesNothing) {
  for (CTreeEntry* target : {static_cast<CTreeEntry*>(g1), static_cast<CTreeEntry*>(t3)}) {
    SCOPED_TRACE(target->GetDisplayName().toStdString());
    EXPECT_TRUE(DragAndDrop(g1, target, DROPEFFECT_MOVE));
    EXPECT_EQ(g1->GetParent(), root);
    EXPECT_EQ(t3->GetParent(), g1);
    EXPECT_EQ(Count(Elements(g1)), 1);
  }
}

TEST_F(TreeDragDropTest, ControlKeyCopiesWithNewNumbers) {
  Select(t1);
  std::unique_ptr<CEntryMimeData> data = t1->CreateDataSource();
  ASSERT_NE(data, nullptr);
  // Over an accepting item: copy with Control, move without.
  EXPECT_EQ(Tree()->OnDragOver(*data, kControlKey, PointOf(g2)), DWORD(DROPEFFECT_COPY));
  EXPECT_EQ(Tree()->GetDropHighlight(), ItemOf(g2));
  EXPECT_EQ(Tree()->OnDragOver(*data, 0, PointOf(g2)), DWORD(DROPEFFECT_MOVE));
  Tree()->OnDragLeave();
  EXPECT_EQ(Tree()->GetDropHighlight(), nullptr);

  ASSERT_TRUE(DragAndDrop(t1, g2, DROPEFFECT_COPY));
  EXPECT_EQ(t1->GetParent(), root);
  ASSERT_EQ(Count(Elements(g2)), 1);
  auto* copy = static_cast<CTreeEntry*>(Elements(g2)->GetAt(0));
  EXPECT_NE(copy, t1);
  EXPECT_NE(copy->GetDataNote()->GetId(), t1->GetDataNote()->GetId());
  // Drops belong to their drag loop.
  EXPECT_EQ(g_pDraggedEntry, nullptr);
}

TEST_F(TreeDragDropTest, DragOverTellsWhatADropWouldDo) {
  Select(g1);
  std::unique_ptr<CEntryMimeData> group = g1->CreateDataSource();
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(Tree()->OnDragEnter(*group, 0, PointOf(t1)), DWORD(DROPEFFECT_MOVE));
  // Data that no entry reads is refused over every entry.
  CEntryMimeData foreign;
  foreign.SetData(kPlainTextMimeType, QByteArray("nur Text"));
  EXPECT_EQ(Tree()->OnDragOver(foreign, 0, PointOf(t1)), DWORD(DROPEFFECT_NONE));
  EXPECT_EQ(Tree()->OnDragOver(foreign, kControlKey, PointOf(g2)), DWORD(DROPEFFECT_NONE));
  EXPECT_EQ(Tree()->GetDropHighlight(), nullptr);
  // Below every item: the drop would do nothing, yet the cursor shows
  // move (copy with Control), and the drop reports failure.
  const QPoint below(5, Tree()->viewport()->height() - 3);
  ASSERT_EQ(Tree()->itemAt(below), nullptr);
  EXPECT_EQ(Tree()->OnDragOver(*group, 0, below), DWORD(DROPEFFECT_MOVE));
  EXPECT_EQ(Tree()->OnDragOver(*group, kControlKey, below), DWORD(DROPEFFECT_COPY));
  EXPECT_FALSE(Tree()->OnDrop(*group, DROPEFFECT_MOVE, below));
}

TEST_F(TreeDragDropTest, NoDragWhenTheDocumentForbidsItButDropsFromOutsideWork) {
  doc->dragAllowed = FALSE;
  EXPECT_FALSE(DragAndDrop(t1, g2, DROPEFFECT_MOVE));
  EXPECT_FALSE(dragStarted);
  EXPECT_EQ(t1->GetParent(), root);

  // Data of another program: no dragged entry, the target only inserts.
  std::unique_ptr<CEntryMimeData> data = t2->CreateDataSource();
  ASSERT_NE(data, nullptr);
  g_pDraggedEntry = nullptr;
  EXPECT_TRUE(Tree()->OnDrop(*data, DROPEFFECT_MOVE, PointOf(g2)));
  EXPECT_EQ(Count(Elements(g2)), 1);
  EXPECT_EQ(t2->GetParent(), root);
}

TEST_F(TreeDragDropTest, DragCarriesThePagesCurrentValues) {
  Select(t1);
  Page()->GetDlgItemAs<QLineEdit>(kIdBezeichnung)->setText(QStringLiteral("frisch getippt"));
  QString draggedName;
  Tree()->SetDragRunner([&](const CEntryMimeData& data, DWORD) {
    CTreeEntry* read = CPatternEntry::FromDataObject(data, QStringLiteral("Formular_Text"));
    if (read) draggedName = read->GetDisplayName();
    delete read;
    return DWORD(DROPEFFECT_NONE);
  });
  Tree()->OnBeginDrag();
  EXPECT_EQ(draggedName, QStringLiteral("frisch getippt"));
  EXPECT_EQ(t1->GetBezeichnung(), QStringLiteral("frisch getippt"));
}
