// The project window: a child frame of the main window's MDI area whose
// splitter shows the project tree on the left and the form page of the
// selected entry on the right.
//
// The tree (CProjectTree) builds its items lazily from the entries: an
// entry whose children are not yet in the control carries one placeholder
// child (empty text, no entry) so that it can be expanded; expanding
// replaces the placeholder by the children, collapsing frees them again.
// The tree follows the document through the update hints, copies the form
// page back into its entry before the selection leaves it (CommitForm: all
// of the page's values or none), routes commands to the selected entry and
// the form page, opens the entries' context menus and is the drag source
// and drop target of entries (tree_drag_drop.cpp).
#pragma once

#include "mero/framework/document.h"
#include "mero/framework/request.h"
#include "mero/framework/tree_document.h"
#include "platform/mfc/object.h"
#include "platform/ui/commands.h"
#include "platform/win/win_types.h"
#include "resources/command_ids.h"

#include <QIcon>
#include <QList>
#include <QMdiSubWindow>
#include <QPoint>
#include <QSplitter>
#include <QTreeWidget>

#include <functional>
#include <memory>
#include <vector>

class CEntryMenu;
class CEntryMimeData;
class CProjectTree;
class CRoutingSplitterWnd;
class CTreeEntry;
class CTreeFormView;

// Width of the tree pane in pixels; every size change of a project tree
// stores its width here and a new project window sizes its tree with it.
extern int g_nProjectTreeWidth;

// The ids of the registered commands that the validating edits, the form
// pages and the tree send each other (stable for the whole run).
UINT GetUpdateDocumentCommandId();  // "VantoUpdateDocument"
UINT GetExpandItemCommandId();      // "VantoExpandItem"
UINT GetCollapseItemCommandId();    // "VantoColapseItem"
UINT GetScrollLeftCommandId();      // "VantoScrollLeft"

// The pictures of the entry classes, indexed by GetImageIndex; the
// application builds it at start-up. Items of an index outside it get none.
void SetEntryImageList(const QList<QIcon>& images);
const QList<QIcon>& GetEntryImageList();

// Sent down to the selected entry by "VantoExpandItem"; no entry class of
// the program answers it.
class CExpandItemRequest : public CTreeRequest {
  DECLARE_TREE_REQUEST(CExpandItemRequest)

 public:
  CProjectTree* GetTreeView() const { return m_pTreeView; }
  void SetTreeView(CProjectTree* view) { m_pTreeView = view; }

 private:
  CProjectTree* m_pTreeView = nullptr;
};

// Item helpers of a tree control. An item's data is its entry; the
// placeholder child has none.
class CTreeViewEx : public QTreeWidget, public CObject {
  DECLARE_DYNCREATE(CTreeViewEx)

 public:
  using Item = QTreeWidgetItem*;

  CTreeViewEx();
  ~CTreeViewEx() override;

  static CTreeEntry* GetItemData(Item item);
  static void SetItemData(Item item, CTreeEntry* entry);

  // From item (null: the last top-level item) down the last children.
  Item GetLastItem(Item item) const;
  Item GetNextItemPreorder(Item item) const;
  Item GetPrevItemPreorder(Item item) const;
  // The first item from start (null: root or, backwards, the last item)
  // whose data is entry. Items behind a placeholder are not found.
  Item FindItemByData(const CTreeEntry* entry, bool forward = true, Item start = nullptr) const;
  void DeleteFirstChild(Item item);
  void DeleteChildren(Item item);
  bool HasDummyChild(Item item) const;
  bool HasChildItem(Item item) const;
  void RemoveDummyChild(Item item);
  // Only for an item without children: the placeholder, collapsed.
  void AddDummyChild(Item item);
  bool IsItemExpanded(Item item) const;

 protected:
  // Every deletion of items goes through here, so that the view can drop
  // what it remembers of them first.
  virtual void BeforeItemsDeleted(Item /*item*/) {}
  void DeleteItem(Item item);
};

// The project tree view.
class CProjectTree : public CTreeViewEx, public CView, public IEntryTree {
  DECLARE_DYNCREATE(CProjectTree)

 public:
  using Item = CTreeViewEx::Item;

  CProjectTree();
  ~CProjectTree() override;

  // --- Fields (the view's state, with accessors) ---------------------------
  virtual QString GetViewName() const { return m_strViewName; }
  virtual void SetViewName(const QString& name) { m_strViewName = name; }
  virtual CTreeEntry* GetSnapshot() const { return m_pSnapshot.get(); }
  virtual int GetSpareValueA() const { return m_nSpareA; }
  virtual void SetSpareValueA(int value) { m_nSpareA = value; }
  virtual int GetReactToExpanding() const { return m_nReactToExpanding; }
  virtual void SetReactToExpanding(int value) { m_nReactToExpanding = value; }
  virtual int GetExpansionSeen() const { return m_nExpansionSeen; }
  virtual void SetExpansionSeen(int value) { m_nExpansionSeen = value; }
  virtual int GetSpareValueB() const { return m_nSpareB; }
  virtual void SetSpareValueB(int value) { m_nSpareB = value; }
  virtual int GetFormStale() const { return m_nFormStale; }
  virtual void SetFormStale(int value) { m_nFormStale = value; }
  virtual int GetScrollLeftAfterExpanding() const { return m_nScrollLeft; }
  virtual void SetScrollLeftAfterExpanding(int value) { m_nScrollLeft = value; }
  virtual int GetDragEnabled() const { return m_nDragEnabled; }
  virtual void SetDragEnabled(int value) { m_nDragEnabled = value; }
  virtual int GetBusyDepth() const { return m_nBusyDepth; }
  virtual void SetBusyDepth(int value) { m_nBusyDepth = value; }
  // The splitter column of the form page.
  virtual int GetFormColumn() const { return 1; }
  // The tree's popup menu (menu 122 of the resources, with the one item
  // ID_POPUP_MENUEPUNKT); null when absent.
  static constexpr int kTreeMenu = 122;
  virtual const ui::MenuTemplate* GetTreeMenu() const;

  CRoutingSplitterWnd* GetSplitter() const { return m_pSplitter; }
  void SetSplitter(CRoutingSplitterWnd* splitter) { m_pSplitter = splitter; }
  CTreeDocument* GetTreeDocument() const;
  // The shown form page, or null.
  CTreeFormView* GetFormPage() const;

  // --- Filling and items -----------------------------------------------------
  // Registers as drop target, takes the image list, empties the control
  // and lets the document fill it; the view's state goes back to its start.
  virtual void OnInitialUpdate();
  // Empties the tree quietly and lets the document fill it again.
  void RefillFromDocument();
  // IEntryTree: appends an item (with the mark prefix of a marked entry).
  IEntryTree::Item InsertItem(const QString& text, int image, int selectedImage,
                              IEntryTree::Item parent, CTreeEntry* entry) override;
  // IEntryTree: an item whose text (ItemText) and picture are asked of the
  // entry when the view first shows the row or anyone reads them; until
  // then the entry is not asked. Later changes reach the item through the
  // update hints as those of any other item do.
  IEntryTree::Item InsertEntryItem(IEntryTree::Item parent, CTreeEntry* entry) override;
  // The entry's children inserted below its item: the children join the
  // item in one step at the end (the view then lays out once, not once per
  // child); a hint handled meanwhile sees them in the tree.
  void InsertChildItems(Item item, CTreeEntry* entry);
  Item GetEntryItem(const CTreeEntry* entry) const { return FindItemByData(entry); }
  CTreeEntry* GetItemEntry(Item item) const { return item ? GetItemData(item) : nullptr; }
  CTreeDocument* GetRootEntryDocument() const;
  // Makes the entry's item exist by expanding its ancestors.
  void EnsureEntryItem(CTreeEntry* entry);
  bool IsEntryExpanded(const CTreeEntry* entry) const;
  // Expand: the placeholder gives way to the entry's children. Collapse:
  // the children are freed (a placeholder stands in when the entry has
  // children).
  enum class ExpandAction { Expand, Collapse };
  void HandleExpanding(ExpandAction action, Item item, CTreeEntry* entry);

  // --- Selection and the form page ----------------------------------------
  void OnSelChanged();
  // Copies the form page into the item's entry (null: the selected item).
  // FALSE, with the entry as it was before, when the page cannot be read.
  BOOL CommitForm(Item item);
  void ShowForm(Item item);
  void SaveFormIfModified();
  void LeaveForm();
  Item GetLastSelectedItem() const { return m_pLastSelected; }

  // --- Marks ---------------------------------------------------------------
  void ToggleMark(CTreeEntry* entry);
  void ClearMarks();
  const std::vector<CTreeEntry*>& GetMarkedEntries() const { return m_marked; }
  bool IsMarked(const CTreeEntry* entry) const;
  // The item text of an entry: its display name, "-> " before it when marked.
  QString ItemText(const CTreeEntry* entry) const;

  // --- Document, commands ------------------------------------------------------
  void OnUpdate(CView* sender, LPARAM hint, CObject* hintObject) override;
  // The registered commands, then the selected entry (a light commit of
  // the page first, except for ID_BEARBEITEN_LOESCHEN), then the form page,
  // then the view's own map.
  virtual BOOL OnCommand(UINT id, LPARAM extra);
  // A command's update (state set) or its handler in the view's own map
  // (state null): updates go to the selected entry; an item without entry
  // asks the view's map.
  virtual BOOL OnCmdMsg(UINT id, ui::CCmdUI* state);
  // Posts the command to the view (run from the event loop).
  void PostCommand(UINT id, LPARAM extra = 0);

  // --- Context menu --------------------------------------------------------------
  // Shows the menu at the global position and answers the chosen command
  // (0: none). Tests replace it; the default shows a QMenu.
  using MenuRunner = std::function<UINT(CEntryMenu& menu, const QPoint& globalPos)>;
  void SetMenuRunner(MenuRunner runner) { m_menuRunner = std::move(runner); }
  // The right button on the point (viewport coordinates).
  void OnRightButtonDown(const QPoint& pos);

  // --- Drag and drop (tree_drag_drop.cpp) --------------------------------------
  // Runs the drag loop for the data with the allowed effects and answers
  // the effect that ended it. Tests replace it; the default runs a QDrag.
  using DragRunner = std::function<DWORD(const CEntryMimeData& data, DWORD allowedEffects)>;
  void SetDragRunner(DragRunner runner) { m_dragRunner = std::move(runner); }
  // Starts a drag of the selected entry.
  void OnBeginDrag();
  // Points are in viewport coordinates; keyState carries MK_CONTROL.
  DWORD OnDragEnter(const CEntryMimeData& data, DWORD keyState, const QPoint& point);
  DWORD OnDragOver(const CEntryMimeData& data, DWORD keyState, const QPoint& point);
  void OnDragLeave();
  BOOL OnDrop(const CEntryMimeData& data, DWORD effect, const QPoint& point);
  Item GetDropHighlight() const { return m_pDropHighlight; }

  // Whether the Control key is down for the selection being handled.
  bool IsControlDown() const;

 protected:
  void BeforeItemsDeleted(Item item) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void OnItemExpanding(ExpandAction action, Item item);
  void OnInsertHint(LPARAM hint, CObject* hintObject);
  void OnShowHint(CObject* hintObject);
  void RefreshItem(Item item);
  void SetDropHighlight(Item item);
  void ActivateFormPane();
  void MapCommands();
  Item ItemAtLabel(const QPoint& pos) const;
  // With a check that the item is still in the control.
  bool IsLiveItem(Item item) const;
  // Appends a new item below parent (null: top level), or to the children
  // InsertChildItems is collecting.
  void AppendItem(Item parent, Item item);
  // The children collected so far join their item.
  void FlushPendingChildren();

  QString m_strViewName = QStringLiteral("ProjectTree");
  std::unique_ptr<CTreeEntry> m_pSnapshot;
  int m_nSpareA = 0;
  int m_nReactToExpanding = 1;
  int m_nExpansionSeen = 0;
  int m_nSpareB = 0;
  int m_nFormStale = 0;
  int m_nScrollLeft = 1;
  int m_nDragEnabled = 0;
  int m_nBusyDepth = 0;
  std::vector<CTreeEntry*> m_marked;
  CRoutingSplitterWnd* m_pSplitter = nullptr;
  Item m_pLastSelected = nullptr;
  Item m_pDropHighlight = nullptr;
  MenuRunner m_menuRunner;
  DragRunner m_dragRunner;
  // The registered commands that the validating edits, the form pages and
  // the tree itself send (handled before the selected entry sees them),
  // and the view's own map (asked after the entry and the page).
  ui::CCmdTarget m_registeredCommands;
  ui::CCmdTarget m_viewCommands;
  // Modifiers of the input event being handled (selection by mouse or key).
  Qt::KeyboardModifiers m_eventModifiers;
  bool m_bInInputEvent = false;
  QPoint m_dragStartPos;
  bool m_bDragCandidate = false;
  // While InsertChildItems runs: its item and the children collected.
  Item m_pFillingItem = nullptr;
  QList<QTreeWidgetItem*> m_pendingChildren;
};

// The splitter of the project window: one row, the tree in column 0 and
// the form page in column 1. Commands are offered to each pane in turn.
class CRoutingSplitterWnd : public QSplitter {
 public:
  explicit CRoutingSplitterWnd(QWidget* parent = nullptr);
  ~CRoutingSplitterWnd() override;

  // The narrowest a form page becomes: a tree width stored for a wider
  // window leaves the page at least this.
  static constexpr int kMinimumPageWidth = 240;

  // The pane widget (row 0 only), null when absent.
  QWidget* GetPane(int row, int column) const;
  void SetPane(int row, int column, QWidget* pane);
  // Replaces the pane's view by a new view of the class (a blank pane for
  // a class that makes no widget) showing the document. The old view is
  // hidden, leaves the document and is deleted from the event loop, so a
  // page may replace itself from one of its own handlers.
  QWidget* ReplaceView(int row, int column, const CRuntimeClass* viewClass, CDocument* document);
  BOOL OnCmdMsg(UINT id, ui::CCmdUI* state);
  // The first pane's width for the window: a window made narrower than it
  // will be (a new project window before it fills its place) gives it the
  // width once it is wide enough, instead of keeping the squeezed one.
  void KeepFirstPaneWidth(int width) { m_nWantedFirstWidth = width; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  int m_nWantedFirstWidth = -1;
};

// The project window. A derived frame creates the panes (CreatePanes);
// the frame itself makes none.
class CChildFrame : public QMdiSubWindow, public ui::CCmdTarget {
 public:
  explicit CChildFrame(QWidget* parent = nullptr);
  ~CChildFrame() override;

  CRoutingSplitterWnd* GetSplitter() const { return m_pSplitter; }
  CProjectTree* GetTreeView() const { return m_pTreeView; }
  void SetTreeView(CProjectTree* view) { m_pTreeView = view; }

  // The tree first (unless the command closes or saves the file:
  // ID_FILE_CLOSE, ID_FILE_SAVE, ID_FILE_SAVE_AS), then the routing along
  // tree, form page and frame; "VantoUpdateDocument", ID_FILE_PRINT and
  // ID_FILE_PRINT_PREVIEW end here as handled.
  virtual BOOL OnCommand(UINT id, LPARAM extra);
  virtual BOOL OnCmdMsg(UINT id, ui::CCmdUI* state);
  // Always maximised.
  virtual void ActivateFrame();
  // Commits the form page, then closes.
  virtual bool DestroyWindow();
  // Replaces the view of the selected entry's form pane.
  void ShowEntryForm(CTreeEntry* entry);
  BOOL HandleRequest(CTreeRequest* request);
  // Exceptions of the up-request are swallowed.
  BOOL HandleRequestUp(CTreeUpRequest* request);

  // The frame as a target of the main window's command chain: the chain's
  // commands and updates take the way of OnCommand and OnCmdMsg.
  bool HandleCommand(unsigned id) override;
  bool UpdateCommand(ui::CCmdUI& state) override;

 protected:
  // The panes of a project window: a tree in pane (0, 0) g_nProjectTreeWidth
  // wide, the root entry's form page in pane (0, 1); the tree gets the
  // splitter and fills itself.
  CProjectTree* CreatePanes(CTreeDocument* document);
  void closeEvent(QCloseEvent* event) override;

 private:
  CRoutingSplitterWnd* m_pSplitter;  // owned by the sub-window
  CProjectTree* m_pTreeView = nullptr;
};

// A project window of a tree document with its two panes (what the
// program's document window builds on).
class CProjectWindow : public CChildFrame {
 public:
  explicit CProjectWindow(CTreeDocument* document, QWidget* parent = nullptr);
};
