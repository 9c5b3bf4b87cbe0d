/*
 * Shows a document's entries as a tree, with the selected entry's form page beside it in a
 * splitter. Children usually get items when their parent opens; until then a placeholder with a
 * null entry stands in. A selection change copies the old page into its entry and then builds the
 * new page; if the copy fails, the selection goes back. Hints from the document reach OnUpdate,
 * which keeps items, marks and page in step. While m_nBusyDepth is above 0 selection changes are
 * ignored, a zero m_nReactToExpanding does the same for expansions, and m_nFormStale keeps a page
 * from being copied.
 */
#include "mero/framework/project_tree.h"

#include "mero/framework/entry_menu.h"
#include "mero/framework/form_page.h"
#include "mero/framework/hint.h"
#include "mero/framework/requests.h"
#include "mero/framework/tree_entry.h"
#include "mero/services/edit_fields.h"
#include "platform/mfc/archive.h"
#include "platform/mfc/exception.h"
#include "platform/ui/resource_script.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTimer>

#include <algorithm>
#include <optional>
#include <utility>

// Follows the tree's width at every resize and is read when a project window is built, so a new
// window opens with the width used last.
int g_nProjectTreeWidth = 300;

IMPLEMENT_TREE_REQUEST(CExpandItemRequest)

namespace {

QList<QIcon>& ImageList() {
  static QList<QIcon> images;
  return images;
}

// The wait cursor for the length of a tree operation.
class CWaitCursor {
 public:
  CWaitCursor() {
    // Needs a QApplication; without one nothing is set and m_bSet keeps the destructor from
    // restoring a cursor that was never pushed. Qt stacks override cursors, so nested tree
    // operations are fine.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
      QApplication::setOverrideCursor(Qt::WaitCursor), m_bSet = true;
  }
  ~CWaitCursor() {
    if (m_bSet) QApplication::restoreOverrideCursor();
  }
  CWaitCursor(const CWaitCursor&) = delete;
  CWaitCursor& operator=(const CWaitCursor&) = delete;

 private:
  bool m_bSet = false;
};

// Raises a counter for the length of a scope.
class CDepthGuard {
 public:
  // A counter and not a flag, because guarded operations nest: when an inner one ends, the count
  // falls from 2 to 1 and the outer one is still protected.
  explicit CDepthGuard(int& depth) : m_depth(depth) { ++m_depth; }
  ~CDepthGuard() { --m_depth; }
  CDepthGuard(const CDepthGuard&) = delete;
  CDepthGuard& operator=(const CDepthGuard&) = delete;

 private:
  int& m_depth;
};

// The role under which an item carries the address of its entry. The item does not own the entry,
// so the item has to go before the entry does.
constexpr int kEntryRole = Qt::UserRole + 1;

bool IsLabelRole(int column, int role) {
  return column == 0 &&
         (role == Qt::DisplayRole || role == Qt::EditRole || role == Qt::DecorationRole);
}

}  // namespace

// The item of an entry whose text and picture are asked of the entry when
// they are first read: by the view painting the row or measuring it, or by
// anyone calling text() or icon(). A text or picture set before then
// replaces what the entry would have said, as on any other item.
class CLazyEntryItem : public QTreeWidgetItem {
 public:
  CLazyEntryItem(const CProjectTree& tree, CTreeEntry* entry) : m_tree(tree) {
    // The entry's role is not a label role, so storing it does not trigger Fill and the item stays
    // pending.
    CTreeViewEx::SetItemData(this, entry);
  }

  QVariant data(int column, int role) const override {
    if (m_bPending && IsLabelRole(column, role)) Fill();
    return QTreeWidgetItem::data(column, role);
  }
  void setData(int column, int role, const QVariant& value) override {
    // Filling first lets the new value win: otherwise a later read would run Fill and overwrite
    // it. It also means that setting only the text still brings in the entry's picture.
    if (m_bPending && IsLabelRole(column, role)) Fill();
    QTreeWidgetItem::setData(column, role, value);
  }

 private:
  void Fill() const {
    // Cleared before the entry is asked, so a label read on the way cannot start a second fill,
    // and an entry that throws is not asked again at every repaint.
    m_bPending = false;
    auto* self = const_cast<CLazyEntryItem*>(this);
    CTreeEntry* entry = CTreeViewEx::GetItemData(self);
    if (!entry) return;
    QString text;
    int image = -1;
    try {
      // The picture is asked first: if the name then fails, the row keeps its picture and only the
      // text stays blank. If the picture fails, the row gets neither.
      image = entry->GetImageIndex();
      text = m_tree.ItemText(entry);
    } catch (const CException&) {
      // A row that cannot be labelled stays blank; the view goes on.
    }
    // The view is reading the row right now: it is not told of a change.
    QTreeWidget* view = treeWidget();
    const QSignalBlocker quiet(view ? view->model() : nullptr);
    self->QTreeWidgetItem::setData(0, Qt::DisplayRole, text);
    if (image >= 0 && image < ImageList().size())
      self->QTreeWidgetItem::setData(0, Qt::DecorationRole, ImageList()[image]);
  }

  const CProjectTree& m_tree;
  mutable bool m_bPending = true;
};

UINT GetUpdateDocumentCommandId() {
  return UpdateDocumentCommandId();
}
UINT GetExpandItemCommandId() {
  // Registered at the first call and constant afterwards, so mapping the command and sending it
  // use the same number.
  static const UINT id = ui::RegisterWindowMessage(u"VantoExpandItem");
  return id;
}
UINT GetCollapseItemCommandId() {
  static const UINT id = ui::RegisterWindowMessage(u"VantoColapseItem");
  return id;
}
UINT GetScrollLeftCommandId() {
  static const UINT id = ui::RegisterWindowMessage(u"VantoScrollLeft");
  return id;
}

void SetEntryImageList(const QList<QIcon>& images) {
  ImageList() = images;
}
const QList<QIcon>& GetEntryImageList() {
  return ImageList();
}

// --- CTreeViewEx -------------------------------------------------------------

IMPLEMENT_DYNCREATE(CTreeViewEx, CObject)

CTreeViewEx::CTreeViewEx() {
  setHeaderHidden(true);
  setColumnCount(1);
  setRootIsDecorated(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setUniformRowHeights(true);
  // The column takes the width its contents need and is not stretched to the view, so long labels
  // are reached by scrolling sideways.
  header()->setStretchLastSection(false);
  header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
}

CTreeViewEx::~CTreeViewEx() = default;

// Null means either no item or a placeholder, so callers have to check the result before they use
// it.
CTreeEntry* CTreeViewEx::GetItemData(Item item) {
  if (!item) return nullptr;
  return reinterpret_cast<CTreeEntry*>(item->data(0, kEntryRole).value<quintptr>());
}

void CTreeViewEx::SetItemData(Item item, CTreeEntry* entry) {
  if (item) item->setData(0, kEntryRole, QVariant::fromValue(reinterpret_cast<quintptr>(entry)));
}

// Gives the last item in preorder below the given one, or of the whole tree for null: from the
// last child on down to an item without children. A childless item is its own answer.
CTreeViewEx::Item CTreeViewEx::GetLastItem(Item item) const {
  if (!item) {
    if (topLevelItemCount() == 0) return nullptr;
    item = topLevelItem(topLevelItemCount() - 1);
  }
  while (item->childCount() > 0) item = item->child(item->childCount() - 1);
  return item;
}

namespace {

QTreeWidgetItem* NextSibling(QTreeWidget* tree, QTreeWidgetItem* item) {
  QTreeWidgetItem* parent = item->parent();
  if (parent) {
    const int index = parent->indexOfChild(item);
    return index + 1 < parent->childCount() ? parent->child(index + 1) : nullptr;
  }
  const int index = tree->indexOfTopLevelItem(item);
  return index + 1 < tree->topLevelItemCount() ? tree->topLevelItem(index + 1) : nullptr;
}

QTreeWidgetItem* PrevSibling(QTreeWidget* tree, QTreeWidgetItem* item) {
  QTreeWidgetItem* parent = item->parent();
  const int index = parent ? parent->indexOfChild(item) : tree->indexOfTopLevelItem(item);
  if (index <= 0) return nullptr;
  return parent ? parent->child(index - 1) : tree->topLevelItem(index - 1);
}

}  // namespace

CTreeViewEx::Item CTreeViewEx::GetNextItemPreorder(Item item) const {
  if (!item) return nullptr;
  auto* self = const_cast<CTreeViewEx*>(this);
  // Goes to the first child if there is one, else to the next sibling of the item or of its
  // nearest ancestor that has one. In a tree of A with children B and C, followed by D, the order
  // is A, B, C, D: from C the loop climbs to A and finds D.
  if (item->childCount() > 0) return item->child(0);
  for (Item at = item; at; at = at->parent())
    if (Item next = NextSibling(self, at)) return next;
  return nullptr;
}

CTreeViewEx::Item CTreeViewEx::GetPrevItemPreorder(Item item) const {
  if (!item) return nullptr;
  // The exact reverse of the preorder step: with A (B, C) and D, going back from D enters A and
  // ends at its last item C, while B, which has no earlier sibling, leads to its parent A.
  if (Item prev = PrevSibling(const_cast<CTreeViewEx*>(this), item)) return GetLastItem(prev);
  return item->parent();
}

// A linear walk over the items that exist, beginning with the start item itself. An entry below a
// parent that has not been opened is therefore not found, and a null entry would match the first
// placeholder.
CTreeViewEx::Item CTreeViewEx::FindItemByData(const CTreeEntry* entry, bool forward,
                                              Item start) const {
  Item at = start;
  if (!at) at = forward ? (topLevelItemCount() ? topLevelItem(0) : nullptr) : GetLastItem(nullptr);
  for (; at; at = forward ? GetNextItemPreorder(at) : GetPrevItemPreorder(at))
    if (GetItemData(at) == entry) return at;
  return nullptr;
}

void CTreeViewEx::DeleteItem(Item item) {
  if (!item) return;
  // Has to come before the delete, while the parent links are whole: it drops the pointers the
  // tree keeps into the subtree that is about to go.
  BeforeItemsDeleted(item);
  delete item;
}

void CTreeViewEx::DeleteFirstChild(Item item) {
  if (item && item->childCount() > 0) DeleteItem(item->child(0));
}

void CTreeViewEx::DeleteChildren(Item item) {
  if (!item) return;
  while (item->childCount() > 0) DeleteItem(item->child(item->childCount() - 1));
}

bool CTreeViewEx::HasDummyChild(Item item) const {
  // A first child with a null entry marks an item whose children have not been read yet. It also
  // gives the view something to draw the expand button for.
  return item && item->childCount() > 0 && GetItemData(item->child(0)) == nullptr;
}

bool CTreeViewEx::HasChildItem(Item item) const {
  return item && item->childCount() > 0;
}

void CTreeViewEx::RemoveDummyChild(Item item) {
  if (HasDummyChild(item)) DeleteFirstChild(item);
}

void CTreeViewEx::AddDummyChild(Item item) {
  // Leaves items alone that have children already, real or placeholder. The item is closed as
  // well, so that the next opening changes its state, sends the signal and gets the children read.
  if (!item || item->childCount() > 0) return;
  auto* placeholder = new QTreeWidgetItem;
  SetItemData(placeholder, nullptr);
  item->insertChild(0, placeholder);
  item->setExpanded(false);
}

bool CTreeViewEx::IsItemExpanded(Item item) const {
  return item && item->isExpanded();
}

// --- CProjectTree ---------------------------------------------------------------

IMPLEMENT_DYNCREATE(CProjectTree, CTreeViewEx)

CProjectTree::CProjectTree() {
  setDragEnabled(false);  // the view starts its drags itself (OnBeginDrag)
  setAcceptDrops(false);
  setFocusPolicy(Qt::StrongFocus);
  // Qt sends both signals after the item has changed its state, so the placeholder is replaced in
  // an item that is already open.
  connect(this, &QTreeWidget::itemExpanded, this,
          [this](QTreeWidgetItem* item) { OnItemExpanding(ExpandAction::Expand, item); });
  connect(this, &QTreeWidget::itemCollapsed, this,
          [this](QTreeWidgetItem* item) { OnItemExpanding(ExpandAction::Collapse, item); });
  connect(this, &QTreeWidget::currentItemChanged, this,
          [this](QTreeWidgetItem*, QTreeWidgetItem*) { OnSelChanged(); });
  MapCommands();
}

void CProjectTree::MapCommands() {
  // A validating edit or a page: the page goes into its entry (hint 7).
  m_registeredCommands.MapCommand(GetUpdateDocumentCommandId(),
                                  [this] { OnUpdate(nullptr, kHintCommitEdits, nullptr); });
  m_registeredCommands.MapCommand(GetExpandItemCommandId(), [this] {
    if (CTreeEntry* entry = GetItemEntry(currentItem())) {
      CExpandItemRequest request;
      request.SetTreeView(this);
      entry->HandleRequest(&request);
    }
  });
  m_registeredCommands.MapCommand(GetCollapseItemCommandId(), [this] {
    if (Item item = currentItem()) item->setExpanded(false);
  });
  m_registeredCommands.MapCommand(GetScrollLeftCommandId(), [this] {
    horizontalScrollBar()->setValue(0);
    horizontalScrollBar()->setEnabled(false);
    horizontalScrollBar()->setEnabled(true);
  });
  // The tree menu's one item does nothing and is always enabled.
  m_viewCommands.MapCommand(ID_POPUP_MENUEPUNKT, [] {});
  m_viewCommands.MapUpdate(ID_POPUP_MENUEPUNKT, [](ui::CCmdUI& state) { state.Enable(); });
}

CProjectTree::~CProjectTree() {
  m_pSnapshot.reset();
  g_pShownEntry = nullptr;
  // Items go before the view's state does; nothing must react any more.
  m_nBusyDepth = 1;
  m_nReactToExpanding = 0;
  blockSignals(true);
  clear();
}

const ui::MenuTemplate* CProjectTree::GetTreeMenu() const {
  return ui::FindMenuTemplate(kTreeMenu);
}

CTreeDocument* CProjectTree::GetTreeDocument() const {
  return dynamic_cast<CTreeDocument*>(CView::GetDocument());
}

CTreeFormView* CProjectTree::GetFormPage() const {
  if (!m_pSplitter) return nullptr;
  return CTreeFormView::FromPane(m_pSplitter->GetPane(0, GetFormColumn()));
}

bool CProjectTree::IsLiveItem(Item item) const {
  // Climbs to the topmost ancestor and asks whether the tree holds it. The item is dereferenced,
  // so it must not have been deleted; BeforeItemsDeleted sees to that for m_pLastSelected by
  // clearing it in time.
  if (!item) return false;
  Item top = item;
  while (top->parent()) top = top->parent();
  return indexOfTopLevelItem(top) >= 0;
}

void CProjectTree::BeforeItemsDeleted(Item item) {
  // True for the doomed item itself and for all items below it, found by climbing from the tested
  // item. A null pointer gives false, so members that are not set need no check.
  auto inside = [item](Item at) {
    for (; at; at = at->parent())
      if (at == item) return true;
    return false;
  };
  if (inside(m_pLastSelected)) m_pLastSelected = nullptr;
  if (inside(m_pDropHighlight)) m_pDropHighlight = nullptr;
  if (inside(m_pFillingItem)) {
    // The children collected for it go with it.
    qDeleteAll(m_pendingChildren);
    m_pendingChildren.clear();
    m_pFillingItem = nullptr;
  }
}

// Empties the tree without reacting to the removals, then lets the document
// fill it again.
void CProjectTree::RefillFromDocument() {
  {
    CDepthGuard busy(m_nBusyDepth);
    // The old value is put back instead of a fixed 1, since the caller may have switched the
    // reaction off itself. clear() does not pass through BeforeItemsDeleted, which is why the two
    // item pointers are reset by hand.
    const int react = m_nReactToExpanding;
    m_nReactToExpanding = 0;
    m_pLastSelected = nullptr;
    m_pDropHighlight = nullptr;
    clear();
    m_nReactToExpanding = react;
  }
  if (CTreeDocument* document = GetTreeDocument()) document->FillTree(this);
}

void CProjectTree::OnInitialUpdate() {
  setAcceptDrops(true);
  viewport()->setAcceptDrops(true);
  setIconSize(QSize(16, 16));
  RefillFromDocument();
  m_strViewName = QStringLiteral("ProjectTree");
  // These values are set after the fill, so the tree starts from a known state whatever happened
  // while the document inserted its items. From here on an expansion is handled and the page may
  // be copied.
  m_pSnapshot.reset();
  m_nSpareA = 0;
  m_nReactToExpanding = 1;
  m_nExpansionSeen = 0;
  m_nSpareB = 0;
  m_nFormStale = 0;
  m_nScrollLeft = 1;
  m_nDragEnabled = 0;
  m_nBusyDepth = 0;
}

// Sets text and picture at once, unlike InsertEntryItem, which leaves both until the row is read.
// A marked entry gets the "-> " prefix; a picture number outside the list gives a row without a
// picture.
IEntryTree::Item CProjectTree::InsertItem(const QString& text, int image, int /*selectedImage*/,
                                          IEntryTree::Item parent, CTreeEntry* entry) {
  auto* item = new QTreeWidgetItem;
  item->setText(0, entry && IsMarked(entry) ? QStringLiteral("-> ") + text : text);
  if (entry && image >= 0 && image < ImageList().size()) item->setIcon(0, ImageList()[image]);
  SetItemData(item, entry);
  AppendItem(static_cast<QTreeWidgetItem*>(parent), item);
  return item;
}

IEntryTree::Item CProjectTree::InsertEntryItem(IEntryTree::Item parent, CTreeEntry* entry) {
  auto* item = new CLazyEntryItem(*this, entry);
  AppendItem(static_cast<QTreeWidgetItem*>(parent), item);
  return item;
}

// While the children of an item are being collected, new ones for it wait in m_pendingChildren and
// are not part of the tree, so FindItemByData does not see them before FlushPendingChildren has
// run.
void CProjectTree::AppendItem(Item parent, Item item) {
  if (parent && parent == m_pFillingItem)
    m_pendingChildren.append(item);
  else if (parent)
    parent->addChild(item);
  else
    addTopLevelItem(item);
}

void CProjectTree::FlushPendingChildren() {
  if (!m_pFillingItem || m_pendingChildren.isEmpty()) return;
  // The list is emptied before the insertion, so that whatever the insertion sets off finds
  // nothing pending and cannot add the same items twice. One addChildren call tells the view of
  // one change instead of one per child.
  QList<QTreeWidgetItem*> children;
  children.swap(m_pendingChildren);
  m_pFillingItem->addChildren(children);
}

void CProjectTree::InsertChildItems(Item item, CTreeEntry* entry) {
  if (!item || !entry) return;
  // A fill inside a fill (a hint handled meanwhile) finishes the outer
  // one's children first.
  FlushPendingChildren();
  // The destructor also runs when InsertChildrenIntoTree throws, so children collected so far are
  // not lost and the outer fill is current again. It flushes first, because the flush still needs
  // the inner m_pFillingItem; if that item was deleted meanwhile, the pointer is null and nothing
  // is inserted.
  struct Filling {
    CProjectTree& tree;
    Item outer;
    ~Filling() {
      tree.FlushPendingChildren();
      tree.m_pFillingItem = outer;
    }
  } filling{*this, m_pFillingItem};
  m_pFillingItem = item;
  entry->InsertChildrenIntoTree(this, item, FALSE);
}

CTreeDocument* CProjectTree::GetRootEntryDocument() const {
  if (topLevelItemCount() == 0) return nullptr;
  CTreeEntry* entry = GetItemData(topLevelItem(0));
  return entry ? entry->GetDocument() : nullptr;
}

// Makes the chain of items down to the entry by opening its ancestors from the top. If only R of
// the chain R, A, B has an item, the call for B first runs for A, which opens R and so creates A;
// then A is opened and creates B. An entry with neither item nor parent is left alone.
void CProjectTree::EnsureEntryItem(CTreeEntry* entry) {
  if (!entry || FindItemByData(entry)) return;
  CTreeEntry* parent = entry->GetParent();
  if (!parent) return;
  EnsureEntryItem(parent);
  Item parentItem = FindItemByData(parent);
  if (!parentItem) return;
  // Tells whether setExpanded led to OnItemExpanding. It does not when the parent was open already
  // or the reaction is off, and then the children are read by the direct call below.
  m_nExpansionSeen = 0;
  parentItem->setExpanded(true);
  if (!m_nExpansionSeen) HandleExpanding(ExpandAction::Expand, parentItem, parent);
}

bool CProjectTree::IsEntryExpanded(const CTreeEntry* entry) const {
  return IsItemExpanded(FindItemByData(entry));
}

void CProjectTree::OnItemExpanding(ExpandAction action, Item item) {
  // Expansions made by the code itself are not handled while the switch is 0; m_nExpansionSeen
  // stays 0 as well, which EnsureEntryItem relies on.
  if (!m_nReactToExpanding) return;
  m_nExpansionSeen = 1;
  HandleExpanding(action, item, GetItemEntry(item));
}

void CProjectTree::HandleExpanding(ExpandAction action, Item item, CTreeEntry* entry) {
  if (!item) return;
  CWaitCursor wait;
  // Until the new rows are laid out and scrolled to.
  std::optional<CTreeExpansion> expansion;
  if (action == ExpandAction::Expand) {
    expansion.emplace();
    CDepthGuard busy(m_nBusyDepth);
    // No placeholder means that the children have been read before, and they stay as they are.
    // Only a collapse throws them away.
    if (HasDummyChild(item)) {
      DeleteChildren(item);
      InsertChildItems(item, entry);
    }
  } else {
    // A collapse frees the items below, the selected one among them: the
    // selection goes to the collapsed item first, through the ordinary
    // selection change (so the form page is committed). When that commit
    // fails the selection stays below and the item opens again.
    Item selected = currentItem();
    bool below = false;
    for (Item at = selected ? selected->parent() : nullptr; at; at = at->parent())
      if (at == item) below = true;
    if (below) {
      // No busy guard is in force yet, on purpose: OnSelChanged must see this change in order to
      // commit the page. The guard follows only for the deletion of the children.
      setCurrentItem(item);
      if (currentItem() != item) {
        const int react = m_nReactToExpanding;
        // Switched off so that opening the item again is not handled as a fresh expansion, since
        // its children are still there.
        m_nReactToExpanding = 0;
        item->setExpanded(true);
        m_nReactToExpanding = react;
        return;
      }
    }
    CDepthGuard busy(m_nBusyDepth);
    DeleteChildren(item);
    // The children shrink to one placeholder, so the next opening reads them from the entry again
    // and shows its current state.
    if (entry && entry->HasChildren()) AddDummyChild(item);
  }
  scrollToItem(item);
  // Posted and not called, so it runs from the event loop after the scrolling done here.
  if (m_nScrollLeft) PostCommand(GetScrollLeftCommandId());
}

// --- Selection and form page ------------------------------------------------------

bool CProjectTree::IsControlDown() const {
  // During an input event its own modifiers count, since the keyboard's state may have changed by
  // the time the event is handled. Otherwise, for a selection made by a hint, the keyboard is
  // asked.
  const Qt::KeyboardModifiers modifiers =
      m_bInInputEvent ? m_eventModifiers : QGuiApplication::keyboardModifiers();
  return modifiers.testFlag(Qt::ControlModifier);
}

void CProjectTree::OnSelChanged() {
  if (m_nBusyDepth > 0) return;
  CWaitCursor wait;
  m_nDragEnabled = 0;
  // The item whose page is shown may have gone meanwhile: nothing to copy.
  if (m_pLastSelected && IsLiveItem(m_pLastSelected) && !CommitForm(m_pLastSelected)) {
    // Putting the selection back sends another selection change; the guard keeps that one from
    // trying the failed commit again. Dragging stays off, as m_nDragEnabled is set only after a
    // successful change.
    CDepthGuard busy(m_nBusyDepth);
    setCurrentItem(m_pLastSelected);
    return;
  }
  LeaveForm();
  ShowForm(currentItem());
  m_nDragEnabled = 1;
  // Set last, so that until the new page stands the old item remains the one to commit. The next
  // selection change copies the page into this item's entry.
  m_pLastSelected = currentItem();
}

namespace {

// Puts the entry back to the values of its copy (its children stay): the
// copy's "." image is loaded into the entry.
void RestoreFromSnapshot(CTreeEntry* entry, const CTreeEntry* snapshot) {
  if (!entry || !snapshot || entry->IsEqual(snapshot)) return;
  // Read before the load and set after it, so the entry ends with the snapshot's flags whatever
  // Serialize does to them. An entry equal to its snapshot is not loaded at all.
  const int flags = snapshot->GetFlags();
  CArchive ar =
      CArchive::ForLoading(snapshot->StoredBytes(QStringLiteral(".")), QStringLiteral("."));
  entry->Serialize(ar);
  entry->SetFlags(flags);
  // The note was read anew: the id map must point at the entry again.
  if (CTreeDocument* root = entry->GetRootDocument()) root->RegisterEntry(entry);
}

// Copies the page into its entry, all of it or nothing: when the page
// fails, whatever it wrote before goes back to the snapshot's values and
// the failure goes on to the caller.
void SavePageAllOrNothing(CTreeFormView* page, CTreeEntry* entry, const CTreeEntry* snapshot) {
  try {
    page->SaveToEntity();
  } catch (...) {
    try {
      // A failure of the restore is swallowed, so that the caller gets the page's own exception
      // and not one about putting the values back.
      RestoreFromSnapshot(entry, snapshot);
    } catch (const CException&) {
    }
    throw;
  }
}

}  // namespace

BOOL CProjectTree::CommitForm(Item item) {
  // TRUE means that the caller may go on, which includes having nothing to copy: a stale page, no
  // entry, no page or a page of another entry. FALSE is left for a copy or a follow-up step that
  // failed.
  if (m_nFormStale) return TRUE;
  CTreeEntry* entry = nullptr;
  try {
    if (!item) item = currentItem();
    entry = GetItemEntry(item);
    if (!entry) return TRUE;
    CTreeFormView* page = GetFormPage();
    // A page that shows another entry is not copied into this one.
    if (!page || page->GetEntry() != entry) return TRUE;
    CTreeDocument* document = GetTreeDocument();
    if (!entry->GetDocument() && document) entry->AttachToDocument(document);
    // Taken before the page writes anything: it is what a failed save goes back to and what
    // OnChanged gets as the old state.
    m_pSnapshot.reset(entry->Snapshot());
    // Opens the change at the root document. CommitChange ends it below, or AskRootDocument when
    // the save failed or when neither flags nor page report a difference.
    entry->NotifyRootDocument();
    try {
      SavePageAllOrNothing(page, entry, m_pSnapshot.get());
    } catch (...) {
      // The change ends as one without difference.
      m_pSnapshot.reset();
      entry->AskRootDocument();
      return FALSE;
    }
    if (page->GetModified() && document) document->SetModifiedFlag(TRUE);
    entry->OnEdited(1);
    if (entry->GetFlags() != 0 || page->GetModified()) {
      if (m_pSnapshot) entry->OnChanged(m_pSnapshot.get());
      entry->CommitChange();
    } else {
      entry->AskRootDocument();
    }
    // The page's changes are the document's now: a later commit of the
    // same page (the save's, the close's) must not mark the document
    // changed again for them.
    page->SetModified(0);
    m_pSnapshot.reset();
    if (document) {
      // Sent when the entry has its final values: OnUpdate answers by reading the item's text and
      // picture from the entry again.
      CHintEntryChanged hint(entry);
      document->UpdateAllViews(nullptr, kHintEntryChanged, &hint);
    }
  } catch (const CUserException&) {
    return FALSE;
  } catch (const CException&) {
    return FALSE;
  }
  return TRUE;
}

void CProjectTree::ShowForm(Item item) {
  if (!item) item = currentItem();
  CTreeEntry* entry = GetItemEntry(item);
  if (!entry) return;
  // A plain selection leaves exactly one entry marked. With Control the other marks stay and this
  // one is switched, so selecting a marked entry with Control takes its mark away.
  if (IsControlDown()) {
    ToggleMark(entry);
  } else {
    ClearMarks();
    ToggleMark(entry);
  }
  if (!m_pSnapshot) m_pSnapshot.reset(entry->Snapshot());
  entry->OnShowForm();
  g_pShownEntry = entry;
  if (m_pSplitter) {
    // Puts a new page in place of the old one, so any page pointer taken before is out of date and
    // GetFormPage is asked again below.
    m_pSplitter->ReplaceView(0, GetFormColumn(), entry->GetFormViewClass(), CView::GetDocument());
    if (CTreeFormView* page = GetFormPage()) {
      page->SetEntry(entry);
      page->SetTreeWindow(this);
      page->OnInitialUpdate();
      page->LayoutForPane();
      if (!entry->IsEditable()) page->EnableEditing(FALSE);
      page->repaint();
      // Comes last, because filling the fields may have set the modified state; only what the user
      // types from here on should count as a change.
      page->SetModified(0);
    }
  }
  // From here the snapshot describes the entry as the page first shows it. Entries without a data
  // note get none.
  m_pSnapshot.reset();
  if (entry->GetDataNote()) m_pSnapshot.reset(entry->Snapshot());
  m_nFormStale = 0;
}

// A lighter commit than CommitForm, run before commands: it opens and ends no change at the root
// document and does not reset the page's modified state, so a later full commit still sees the
// edit. Unlike CommitForm it lets exceptions out, and the caller has to catch them.
void CProjectTree::SaveFormIfModified() {
  if (m_nFormStale) return;
  CTreeEntry* entry = GetItemEntry(currentItem());
  CTreeFormView* page = GetFormPage();
  if (!entry || !page || page->GetEntry() != entry) return;
  CTreeDocument* document = GetTreeDocument();
  if (!entry->GetDocument() && document) entry->AttachToDocument(document);
  // Same rule as the full commit: a page that cannot be read leaves the
  // entry as it was.
  std::unique_ptr<CTreeEntry> before(entry->Snapshot());
  SavePageAllOrNothing(page, entry, before.get());
  if (page->GetModified()) {
    if (document) document->SetModifiedFlag(TRUE);
    entry->OnEdited(1);
    if (document) {
      CHintEntryChanged hint(entry);
      document->UpdateAllViews(nullptr, kHintEntryChanged, &hint);
    }
  }
}

void CProjectTree::LeaveForm() {
  if (CTreeFormView* page = GetFormPage()) page->OnLeavePage();
}

// --- Marks --------------------------------------------------------------------------

bool CProjectTree::IsMarked(const CTreeEntry* entry) const {
  return std::find(m_marked.begin(), m_marked.end(), entry) != m_marked.end();
}

QString CProjectTree::ItemText(const CTreeEntry* entry) const {
  if (!entry) return QString();
  return IsMarked(entry) ? QStringLiteral("-> ") + entry->GetDisplayName()
                         : entry->GetDisplayName();
}

void CProjectTree::ToggleMark(CTreeEntry* entry) {
  if (!entry) return;
  auto it = std::find(m_marked.begin(), m_marked.end(), entry);
  if (it != m_marked.end())
    m_marked.erase(it);
  else
    m_marked.push_back(entry);
  // The mark shows only as a prefix in the item's text. An entry without an item is marked all the
  // same and gets the prefix when its item is made.
  if (Item item = FindItemByData(entry)) item->setText(0, ItemText(entry));
}

void CProjectTree::ClearMarks() {
  std::vector<CTreeEntry*> marked;
  // Emptied before the texts are set, so anything that asks IsMarked meanwhile gets the new state.
  // The plain name is used, without the prefix.
  marked.swap(m_marked);
  for (CTreeEntry* entry : marked)
    if (Item item = FindItemByData(entry)) item->setText(0, entry->GetDisplayName());
}

// --- Update hints -------------------------------------------------------------------

void CProjectTree::RefreshItem(Item item) {
  CTreeEntry* entry = GetItemEntry(item);
  if (!entry) return;
  item->setText(0, ItemText(entry));
  const int image = entry->GetImageIndex();
  // A number outside the list sets an empty icon, so a picture from an earlier state does not stay
  // behind.
  item->setIcon(0, image >= 0 && image < ImageList().size() ? ImageList()[image] : QIcon());
}

void CProjectTree::OnUpdate(CView* /*sender*/, LPARAM hint, CObject* hintObject) {
  // Children still being collected are in the tree for whatever the hint
  // looks for.
  FlushPendingChildren();
  // The hint number alone decides which class the hint object is cast to, without a check at run
  // time. A sender must therefore pair each number with its own hint class.
  switch (hint) {
    case kHintEntryChanged: {
      auto* changed = static_cast<CHintEntryChanged*>(hintObject);
      if (changed) RefreshItem(FindItemByData(changed->GetEntry()));
      break;
    }
    case kHintInsertAfter:
    case kHintInsertFirst:
      OnInsertHint(hint, hintObject);
      break;
    case kHintEntryRemoved: {
      auto* removed = static_cast<CHintEntryRemoved*>(hintObject);
      CTreeEntry* entry = removed ? removed->GetEntry() : nullptr;
      if (!entry) break;
      m_marked.erase(std::remove(m_marked.begin(), m_marked.end(), entry), m_marked.end());
      // Entries below the removed one leave with it.
      m_marked.erase(
          std::remove_if(m_marked.begin(), m_marked.end(),
                         [entry](CTreeEntry* e) { return entry->IsSelfOrAncestorOf(e); }),
          m_marked.end());
      // The page must not go on editing an entry that is about to go.
      if (CTreeFormView* page = GetFormPage())
        if (page->GetEntry() && entry->IsSelfOrAncestorOf(page->GetEntry())) page->DetachEntry();
      // Deleting the current item can make the view choose another and so run OnSelChanged. By now
      // the page is detached and m_pLastSelected gets cleared, so nothing is written into the
      // removed entry.
      if (Item item = FindItemByData(entry)) DeleteItem(item);
      break;
    }
    case kHintShowEntry:
      OnShowHint(hintObject);
      break;
    case kHintRootReplaced: {
      // Comes before the refill, because it still looks up the old items and asks the old entries
      // for their names. The stale flag then keeps the detached page from being committed when the
      // selection changes.
      ClearMarks();
      m_nFormStale = 1;
      if (CTreeFormView* page = GetFormPage()) page->DetachEntry();
      RefillFromDocument();
      break;
    }
    case kHintCommitEdits:
      CommitForm(nullptr);
      if (Item item = currentItem()) RefreshItem(item);
      break;
    case kHintFormStale:
    case kHintBeforeMove:
      // CommitForm and SaveFormIfModified do nothing from now on. The flag falls again when a page
      // is shown or an insert or show hint has been carried out.
      m_nFormStale = 1;
      break;
    case kHintChildrenChanged: {
      Item item = currentItem();
      if (!item || !g_pShownEntry) break;
      CDepthGuard busy(m_nBusyDepth);
      if (!HasDummyChild(item)) DeleteChildren(item);
      CTreeExpansion expansion;
      InsertChildItems(item, g_pShownEntry);
      break;
    }
    default:
      break;
  }
}

void CProjectTree::OnInsertHint(LPARAM hint, CObject* hintObject) {
  if (!hintObject) return;
  CTreeEntry* entry = nullptr;
  CTreeEntry* parent = nullptr;
  CTreeEntry* sibling = nullptr;
  BOOL select = FALSE;
  if (hint == kHintInsertAfter) {
    auto* after = static_cast<CHintInsertAfter*>(hintObject);
    entry = after->GetEntry();
    parent = after->GetParent();
    sibling = after->GetSibling();
    select = after->GetSelect();
  } else {
    auto* first = static_cast<CHintInsertFirst*>(hintObject);
    entry = first->GetEntry();
    parent = first->GetParent();
    select = first->GetSelect();
  }
  if (!entry || !entry->IsShownInTree()) return;
  // The page of the current entry is saved first, since the insertion may move the selection and
  // replace that page.
  CommitForm(nullptr);
  EnsureEntryItem(entry);
  Item parentItem = FindItemByData(parent);
  Item siblingItem = hint == kHintInsertAfter ? FindItemByData(sibling) : nullptr;
  if (parentItem && (hint == kHintInsertFirst || siblingItem)) {
    Item item = FindItemByData(entry);
    // Opening the parent in EnsureEntryItem often creates the item already, as the new entry is
    // among the parent's children. Only when the parent had been read before is the item still
    // missing and put in by hand; without this test it could appear twice.
    if (!item) {
      CDepthGuard busy(m_nBusyDepth);
      item = new QTreeWidgetItem;
      item->setText(0, ItemText(entry));
      SetItemData(item, entry);
      RefreshItem(item);
      if (hint == kHintInsertFirst) {
        // The placeholder is recognised only as the first child. If the new item went in front of
        // it, it would stay behind as an empty row.
        RemoveDummyChild(parentItem);
        parentItem->insertChild(0, item);
        if (entry->HasChildren()) AddDummyChild(item);
      } else {
        RemoveDummyChild(siblingItem);
        Item siblingParent = siblingItem->parent();
        if (siblingParent)
          siblingParent->insertChild(siblingParent->indexOfChild(siblingItem) + 1, item);
        else
          insertTopLevelItem(indexOfTopLevelItem(siblingItem) + 1, item);
        if (!siblingItem->isExpanded() && sibling->HasChildren()) AddDummyChild(siblingItem);
        if (entry->HasChildren()) AddDummyChild(item);
      }
    }
    if (select) {
      // Outside the busy guard, so the selection is handled like a user's: the new entry's page is
      // built before the focus moves to it.
      item->setExpanded(true);
      setCurrentItem(item);
      ActivateFormPane();
    }
  }
  m_nFormStale = 0;
}

void CProjectTree::OnShowHint(CObject* hintObject) {
  auto* show = static_cast<CHintShowEntry*>(hintObject);
  if (!show) return;
  CView* sender = show->GetSenderView();
  CTreeFormView* page = GetFormPage();
  // A show request from another view is not followed: only one without a sender, from this tree or
  // from its own page moves the selection here.
  if (sender && sender != this && sender != static_cast<CView*>(page)) {
    m_nFormStale = 0;
    return;
  }
  CommitForm(nullptr);
  // Switched off so that opening items does not fill them through the signal. EnsureEntryItem
  // notices this and reads the children itself, and the expansion below is called directly.
  m_nReactToExpanding = 0;
  CTreeEntry* entry = show->GetEntry();
  EnsureEntryItem(entry);
  if (Item item = FindItemByData(entry)) {
    setCurrentItem(item);
    if (show->GetActivateForm()) ActivateFormPane();
    if (show->GetExpand()) {
      // The children are read before the item opens, so it opens with real rows and not with the
      // placeholder.
      HandleExpanding(ExpandAction::Expand, item, entry);
      item->setExpanded(true);
    }
  }
  m_nReactToExpanding = 1;
  m_nFormStale = 0;
}

void CProjectTree::ActivateFormPane() {
  if (CTreeFormView* page = GetFormPage()) page->setFocus(Qt::OtherFocusReason);
}

// --- Commands -------------------------------------------------------------------------

void CProjectTree::PostCommand(UINT id, LPARAM extra) {
  // Runs from the event loop, after the current handler has returned. The timer is bound to this
  // tree, so nothing runs once the tree is gone.
  QPointer<CProjectTree> self(this);
  QTimer::singleShot(0, this, [self, id, extra] {
    if (self) self->OnCommand(id, extra);
  });
}

BOOL CProjectTree::OnCommand(UINT id, LPARAM extra) {
  // A command is offered in a fixed order: registered commands, then the selected entry, then its
  // page, then the view's own map. The first to accept it ends the search.
  if (m_registeredCommands.HandleCommand(id)) return TRUE;
  if (CTreeEntry* entry = GetItemEntry(currentItem())) {
    try {
      // The entries' delete is not preceded by the light commit.
      if (id != ID_BEARBEITEN_LOESCHEN) SaveFormIfModified();
    } catch (const CUserException&) {
      // Answering TRUE counts the command as handled, so no later stage runs it on an entry that
      // lacks the page's edits.
      return TRUE;  // the page told the user; the command does not run
    } catch (const CException&) {
      return TRUE;
    }
    if (entry->OnCommand(id, extra, GetTreeDocument())) return TRUE;
    if (CTreeFormView* page = GetFormPage())
      if (page->OnCommand(id, extra)) return TRUE;
  }
  return OnCmdMsg(id, nullptr);
}

BOOL CProjectTree::OnCmdMsg(UINT id, ui::CCmdUI* state) {
  // A null state asks to run the command, otherwise the state is to be updated. With a selected
  // entry the update is the entry's alone; the view's map answers only for an item without one.
  if (!state) return m_viewCommands.HandleCommand(id) ? TRUE : FALSE;
  Item item = currentItem();
  if (!item) return FALSE;
  if (CTreeEntry* entry = GetItemEntry(item)) return entry->OnUpdateCommandUI(id, state);
  return m_viewCommands.UpdateCommand(*state) ? TRUE : FALSE;
}

// --- Mouse and keyboard ------------------------------------------------------------------

CProjectTree::Item CProjectTree::ItemAtLabel(const QPoint& pos) const {
  Item item = itemAt(pos);
  if (!item) return nullptr;
  // The indent and the button lie left of the item's own rectangle.
  const QRect rect = visualItemRect(item);
  return pos.x() >= rect.left() ? item : nullptr;
}

namespace {

// The modifiers of an input event, for the selection it causes.
class CEventModifiers {
 public:
  CEventModifiers(bool& flag, Qt::KeyboardModifiers& slot, Qt::KeyboardModifiers modifiers)
      : m_flag(flag), m_slot(slot), m_wasIn(flag), m_was(slot) {
    // The old pair is kept and put back at the end, so an event handled inside another one leaves
    // the outer event's modifiers in force. The selection change runs inside the event, which is
    // how IsControlDown gets to see them.
    m_flag = true;
    m_slot = modifiers;
  }
  ~CEventModifiers() {
    m_flag = m_wasIn;
    m_slot = m_was;
  }
  CEventModifiers(const CEventModifiers&) = delete;
  CEventModifiers& operator=(const CEventModifiers&) = delete;

 private:
  bool& m_flag;
  Qt::KeyboardModifiers& m_slot;
  bool m_wasIn;
  Qt::KeyboardModifiers m_was;
};

}  // namespace

void CProjectTree::mousePressEvent(QMouseEvent* event) {
  CEventModifiers modifiers(m_bInInputEvent, m_eventModifiers, event->modifiers());
  const QPoint pos = event->position().toPoint();
  if (event->button() == Qt::RightButton) {
    OnRightButtonDown(pos);
    event->accept();
    return;
  }
  if (event->button() == Qt::LeftButton) {
    // A press left of the label, on the indent or the expand button, gives no item here and goes
    // on to the base class, which opens and closes items.
    if (Item item = ItemAtLabel(pos)) {
      // The selection is the tree's own: a Control click must not
      // deselect as the item view would.
      setCurrentItem(item);
      m_bDragCandidate = true;
      m_dragStartPos = pos;
      setFocus(Qt::MouseFocusReason);
      event->accept();
      return;
    }
  }
  CTreeViewEx::mousePressEvent(event);
}

void CProjectTree::mouseReleaseEvent(QMouseEvent* event) {
  m_bDragCandidate = false;
  if (event->button() == Qt::RightButton) {
    event->accept();  // no context-menu event follows
    return;
  }
  CTreeViewEx::mouseReleaseEvent(event);
}

void CProjectTree::mouseMoveEvent(QMouseEvent* event) {
  // The distance is the sum of both axes: with a start distance of 10, moving 6 right and 4 down
  // is enough. The candidate is cleared first, so one press starts at most one drag.
  if (m_bDragCandidate && (event->buttons() & Qt::LeftButton) &&
      (event->position().toPoint() - m_dragStartPos).manhattanLength() >=
          QApplication::startDragDistance()) {
    m_bDragCandidate = false;
    OnBeginDrag();
    return;
  }
  CTreeViewEx::mouseMoveEvent(event);
}

void CProjectTree::mouseDoubleClickEvent(QMouseEvent* event) {
  if (itemAt(event->position().toPoint()))
    if (CTreeEntry* entry = GetItemEntry(currentItem())) entry->OnDoubleClick();
  CTreeViewEx::mouseDoubleClickEvent(event);
}

void CProjectTree::keyPressEvent(QKeyEvent* event) {
  // Plain Tab goes to the form page and not to the next widget in the tab order; with a modifier
  // the key is handled as usual.
  if (event->key() == Qt::Key_Tab && event->modifiers() == Qt::NoModifier) {
    ActivateFormPane();
    event->accept();
    return;
  }
  CEventModifiers modifiers(m_bInInputEvent, m_eventModifiers, event->modifiers());
  CTreeViewEx::keyPressEvent(event);
}

void CProjectTree::focusInEvent(QFocusEvent* event) {
  // The field-key hook of the program ignores the view name; nothing more
  // to hand on here. The item view would make the first item current when
  // none is: a selection is the user's (or a hint's) to make.
  if (currentItem()) {
    CTreeViewEx::focusInEvent(event);
    return;
  }
  // The guard hides both changes, the first item becoming current and the selection being cleared
  // again, so no page is built for a mere focus change.
  CDepthGuard busy(m_nBusyDepth);
  CTreeViewEx::focusInEvent(event);
  if (currentItem()) setCurrentItem(nullptr);
}

void CProjectTree::resizeEvent(QResizeEvent* event) {
  CTreeViewEx::resizeEvent(event);
  // The event may be the viewport's; the pane's width is the view's own.
  g_nProjectTreeWidth = width();
}

void CProjectTree::OnRightButtonDown(const QPoint& pos) {
  if (Item item = ItemAtLabel(pos)) setCurrentItem(item);
  // The menu belongs to the entry of the row under the pointer. The selection moves only if the
  // label itself was hit, and the chosen command goes to the selected entry.
  Item hit = itemAt(pos);
  CTreeEntry* entry = GetItemEntry(hit);
  CEntryMenu* menu = entry ? entry->GetContextMenu() : nullptr;
  if (!menu) return;
  const QPoint globalPos = viewport()->mapToGlobal(pos);
  // 0 stands for nothing chosen, which is also why an item with id 0 can serve as a separator.
  UINT chosen = 0;
  if (m_menuRunner) {
    chosen = m_menuRunner(*menu, globalPos);
  } else {
    QMenu popup(this);
    for (const CEntryMenuItem& menuItem : menu->GetItems()) {
      if (menuItem.id == 0) {
        popup.addSeparator();
        continue;
      }
      QAction* action = popup.addAction(menuItem.text);
      action->setEnabled(menuItem.enabled);
      action->setData(menuItem.id);
    }
    if (QAction* action = popup.exec(globalPos)) chosen = action->data().toUInt();
  }
  // The tree owns the menu: its command goes the tree's way (to the
  // selected entry, which stays the command target).
  QPointer<CProjectTree> self(this);
  if (chosen) OnCommand(chosen, 0);
  if (!self) return;
  // The entry may have gone with the command (a delete).
  bool alive = false;
  // The entry may be deleted, so its address is only compared with those in the items and not
  // followed until an item still holding it is found.
  for (Item at = topLevelItemCount() ? topLevelItem(0) : nullptr; at; at = GetNextItemPreorder(at))
    if (GetItemData(at) == entry) alive = true;
  if (alive) entry->OnContextMenuClosed(menu);
}

// --- Splitter -------------------------------------------------------------------------------

CRoutingSplitterWnd::CRoutingSplitterWnd(QWidget* parent) : QSplitter(Qt::Horizontal, parent) {
  setChildrenCollapsible(false);
  setHandleWidth(4);
}

CRoutingSplitterWnd::~CRoutingSplitterWnd() = default;

QWidget* CRoutingSplitterWnd::GetPane(int row, int column) const {
  if (row != 0 || column < 0 || column >= count()) return nullptr;
  return widget(column);
}

void CRoutingSplitterWnd::SetPane(int row, int column, QWidget* pane) {
  if (row != 0 || !pane) return;
  if (column < count()) {
    QWidget* old = replaceWidget(column, pane);
    // Deleted from the event loop and not at once, since the call may come from a handler of the
    // old pane.
    if (old) old->deleteLater();
  } else {
    addWidget(pane);
  }
}

QWidget* CRoutingSplitterWnd::ReplaceView(int row, int column, const CRuntimeClass* viewClass,
                                          CDocument* document) {
  if (row != 0 || column < 0) return nullptr;
  QWidget* old = GetPane(row, column);
  QList<int> sizes = this->sizes();
  QWidget* pane = nullptr;
  CObject* object = viewClass ? viewClass->CreateObject() : nullptr;
  // Three outcomes: a form page joins the document and supplies its pane, a class that is itself a
  // widget is used directly, and anything else, including no class, gives an empty filled widget.
  // The pane is never null after this.
  if (auto* page = dynamic_cast<CTreeFormView*>(object)) {
    if (document) document->AddView(page);
    pane = page->CreatePane();
  } else if (auto* widget = dynamic_cast<QWidget*>(object)) {
    if (auto* view = dynamic_cast<CView*>(object); view && document) document->AddView(view);
    pane = widget;
  } else {
    delete object;
    pane = new QWidget;
    pane->setAutoFillBackground(true);
  }
  // A page never gets narrower than its minimum, whatever width the tree
  // asks for.
  if (column > 0) pane->setMinimumWidth(kMinimumPageWidth);
  if (old) {
    // The old page leaves the document at once; its window goes when the
    // event loop runs, since the replacement may start in its own handler.
    // The new page takes the old one's place while that is still shown, so
    // that it inherits its width and visibility (a page that comes in
    // hidden and is shown later is given its own size hint, and the tree
    // takes the rest).
    if (CTreeFormView* oldPage = CTreeFormView::FromPane(old)) oldPage->LeaveDocument();
    replaceWidget(column, pane);
    old->hide();
    old->setParent(nullptr);
    old->deleteLater();
  } else {
    while (count() < column) addWidget(new QWidget);
    addWidget(pane);
  }
  // The sizes were read before the exchange. They are put back only if the number of panes is
  // unchanged, as otherwise they would not match the panes.
  if (sizes.size() == count()) setSizes(sizes);
  pane->show();
  return pane;
}

void CRoutingSplitterWnd::resizeEvent(QResizeEvent* event) {
  QSplitter::resizeEvent(event);
  if (m_nWantedFirstWidth <= 0 || count() < 2) return;
  const int room = width() - handleWidth();
  if (room - m_nWantedFirstWidth < kMinimumPageWidth) return;
  // Used once, as soon as the page has its minimum beside it: with a wanted width of 300, a handle
  // of 4 and a total of 1004, the panes get 300 and 700. The -1 then leaves later resizes to the
  // splitter and the user.
  const int wanted = std::exchange(m_nWantedFirstWidth, -1);
  setSizes({wanted, room - wanted});
}

BOOL CRoutingSplitterWnd::OnCmdMsg(UINT id, ui::CCmdUI* state) {
  // Asks the panes from left to right and stops at the first that accepts. Panes that are neither
  // tree nor form page are passed over.
  for (int column = 0; column < count(); ++column) {
    QWidget* pane = widget(column);
    if (!pane) return FALSE;
    if (auto* tree = dynamic_cast<CProjectTree*>(pane)) {
      if (tree->OnCmdMsg(id, state)) return TRUE;
    } else if (CTreeFormView* page = CTreeFormView::FromPane(pane)) {
      if (page->OnCmdMsg(id, state)) return TRUE;
    }
  }
  return FALSE;
}

// --- Child frame ------------------------------------------------------------------------------

CChildFrame::CChildFrame(QWidget* parent)
    : QMdiSubWindow(parent), m_pSplitter(new CRoutingSplitterWnd) {
  // No system menu on the project window.
  setSystemMenu(nullptr);
  setWidget(m_pSplitter);
  // Closing only hides the frame and keeps the object; DestroyWindow is what deletes it.
  setAttribute(Qt::WA_DeleteOnClose, false);
}

CChildFrame::~CChildFrame() = default;

CProjectTree* CChildFrame::CreatePanes(CTreeDocument* document) {
  auto* tree = new CProjectTree;
  if (document) document->AddView(tree);
  m_pSplitter->SetPane(0, 0, tree);
  tree->SetSplitter(m_pSplitter);
  m_pTreeView = tree;
  CTreeEntry* root = document ? document->GetRootEntry() : nullptr;
  m_pSplitter->ReplaceView(0, 1, root ? root->GetFormViewClass() : nullptr, document);
  // Until an item is selected the page has no entry: it is shown greyed,
  // so that nothing can be typed into fields that would keep it nowhere.
  if (CTreeFormView* page = CTreeFormView::FromPane(m_pSplitter->GetPane(0, 1)))
    if (!page->GetEntry()) page->setEnabled(false);
  m_pSplitter->KeepFirstPaneWidth(g_nProjectTreeWidth);
  m_pSplitter->setSizes({g_nProjectTreeWidth, 300});
  m_pSplitter->setStretchFactor(0, 0);
  m_pSplitter->setStretchFactor(1, 1);
  // Called last, because the fill needs the document and a selection made by it needs the splitter
  // and the page pane, all of which are in place by now.
  tree->OnInitialUpdate();
  return tree;
}

BOOL CChildFrame::OnCommand(UINT id, LPARAM extra) {
  // Close and the two save commands are not passed to the tree here, so they do not set off its
  // light commit.
  if (id != ID_FILE_CLOSE && id != ID_FILE_SAVE && id != ID_FILE_SAVE_AS && m_pTreeView)
    m_pTreeView->OnCommand(id, extra);
  if (id == GetUpdateDocumentCommandId() || id == ID_FILE_PRINT || id == ID_FILE_PRINT_PREVIEW)
    return TRUE;
  return OnCmdMsg(id, nullptr);
}

BOOL CChildFrame::OnCmdMsg(UINT id, ui::CCmdUI* state) {
  if (m_pTreeView && m_pTreeView->OnCmdMsg(id, state)) return TRUE;
  if (CTreeFormView* page = CTreeFormView::FromPane(m_pSplitter->GetPane(0, 1)))
    if (page->OnCmdMsg(id, state)) return TRUE;
  return FALSE;
}

void CChildFrame::ActivateFrame() {
  showMaximized();
  if (mdiArea()) mdiArea()->setActiveSubWindow(this);
}

bool CChildFrame::DestroyWindow() {
  // The result is not looked at: a page that cannot be saved does not keep the window from going.
  // The deletion waits for the event loop, so a caller inside the frame's own handler can still
  // return.
  if (m_pTreeView) m_pTreeView->CommitForm(nullptr);
  hide();
  deleteLater();
  return true;
}

void CChildFrame::closeEvent(QCloseEvent* event) {
  if (m_pTreeView) m_pTreeView->CommitForm(nullptr);
  QMdiSubWindow::closeEvent(event);
}

void CChildFrame::ShowEntryForm(CTreeEntry* entry) {
  if (!entry) return;
  m_pSplitter->ReplaceView(0, 1, entry->GetFormViewClass(),
                           m_pTreeView ? m_pTreeView->CView::GetDocument() : nullptr);
}

BOOL CChildFrame::HandleRequest(CTreeRequest* request) {
  if (!m_pTreeView) return FALSE;
  CTreeEntry* entry = m_pTreeView->GetItemEntry(m_pTreeView->currentItem());
  // Without a selected entry the request is unanswered. Exceptions pass on to the caller here,
  // whereas HandleRequestUp turns the framework's own into FALSE.
  return entry ? entry->HandleRequest(request) : FALSE;
}

BOOL CChildFrame::HandleRequestUp(CTreeUpRequest* request) {
  if (!m_pTreeView) return FALSE;
  CTreeEntry* entry = m_pTreeView->GetItemEntry(m_pTreeView->currentItem());
  if (!entry) return FALSE;
  try {
    return entry->HandleRequestUp(request);
  } catch (const CException&) {  // CUserException included
    return FALSE;
  }
}

CProjectWindow::CProjectWindow(CTreeDocument* document, QWidget* parent) : CChildFrame(parent) {
  if (document) setWindowTitle(document->GetTitle());
  SetTreeView(CreatePanes(document));
}

bool CChildFrame::HandleCommand(unsigned id) {
  // Adapts the BOOL answers of the frame's own methods to the bool interface, with no extra
  // parameter for the command.
  return OnCommand(id, 0) != FALSE;
}

bool CChildFrame::UpdateCommand(ui::CCmdUI& state) {
  return OnCmdMsg(state.m_nID, &state) != FALSE;
}
