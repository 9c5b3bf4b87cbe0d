// The entry base class: every entry of a project tree (project, document
// directories, folders, document files, bundles, form layouts, import and
// export definitions, reports) derives from CTreeEntry.
//
// The base gives each entry its identity stamp (a data note), its place in
// the tree (parent and the parent's child array that holds it), its
// document, change tracking, deletion with notification of the views,
// copies and comparison through "." memory archives, paths, and the
// routing of requests down and up the tree.
//
// Routing of a request sent down (DispatchRequest, which every entry class
// runs as its HandleRequest):
//   1. PreHandleRequest; FALSE ends the request at this entry (answer TRUE).
//   2. The entry's own answers (AnswerRequest); an answer that leaves the
//      continue flag clear ends the request with its result.
//   3. Each child array in order, each child's HandleRequest; every array
//      inside its own exception guard (a failing child ends that array).
//   4. The base handling CTreeEntry::HandleRequest, whose TRUE is the answer.
// A request sent up: the entry's own answers (AnswerRequestUp), then
// CTreeEntry::HandleRequestUp, which answers field-value and placeholder
// requests and passes everything else to the parent.
//
// Child arrays belong to the entry classes (GetChildArrayCount and
// GetChildArray name them to the base); an entry class owns its arrays and
// the entries in them and deletes both in its destructor.
#pragma once

#include "mero/framework/back_reference.h"
#include "mero/framework/data_note.h"
#include "mero/framework/entry_clipboard.h"
#include "mero/framework/entry_menu.h"
#include "mero/framework/request.h"
#include "platform/mfc/arrays.h"
#include "platform/mfc/datetime.h"
#include "platform/mfc/object.h"
#include "platform/win/win_types.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class CArchive;
class CDocument;
class CTreeDocument;
class CTreeRequest;
class CTreeUpRequest;
class CProgressRequest;
class CPropertySort;
class CView;
namespace ui {
class CCmdUI;
}
class IEntryTree;
class TiXmlElement;
class TiXmlNode;

// Program-wide state shared by the tree, the form pages and the entries.
// The entry whose form page is shown in the project window.
extern class CTreeEntry* g_pShownEntry;
// The entry being dragged out of a project tree (null otherwise).
extern class CTreeEntry* g_pDraggedEntry;
// Set while the project tree moves an entry by drag and drop: the dropped
// copy keeps the numbers of the dragged subtree.
extern BOOL g_bMoveInProgress;

// The drop effects of a drag (the copy/move choice of the tree).
enum : DWORD { DROPEFFECT_NONE = 0, DROPEFFECT_COPY = 1, DROPEFFECT_MOVE = 2 };

class CTreeEntry : public CObject {
  DECLARE_SERIAL(CTreeEntry)

 public:
  CTreeEntry();
  ~CTreeEntry() override;

  // Flags word: bit 0 set while the entry changed since its last commit.
  static constexpr int kFlagChanged = 1;

  // --- Identity and place ---------------------------------------------
  // The note of an entry that made its own is kept folded (CFoldedNote)
  // until it is first asked for here.
  virtual CDataNote* GetDataNote() const;
  // Whether the entry has a note, and its id (0 without one), without
  // unfolding it.
  bool HasDataNote() const { return m_note != 0; }
  int GetNoteId() const;
  // Deletes the present note (if any) and takes the new one.
  virtual void SetDataNote(CDataNote* note);
  virtual CTreeEntry* GetParent() const { return m_pParent; }
  virtual void SetParent(CTreeEntry* parent) { m_pParent = parent; }
  virtual CObArray* GetOwnerArray() const { return m_pOwnerArray; }
  virtual void SetOwnerArray(CObArray* array) { m_pOwnerArray = array; }
  CTreeDocument* GetDocument() const { return m_pDocument; }

  // Run on a freshly created entry after it was attached.
  virtual void OnNewEntry() {}
  // Stores the document, gives the entry its note and registers it in the
  // root document's id map; a clashing id is replaced by the document's
  // next id. Entry classes then attach every child.
  virtual void AttachToDocument(CTreeDocument* document);
  virtual void SetDocument(CTreeDocument* document) { m_pDocument = document; }
  // The root of the document chain; null without document.
  virtual CTreeDocument* GetRootDocument() const;

  // --- Requests --------------------------------------------------------
  virtual BOOL HandleRequestUp(CTreeUpRequest* request);
  // The parent's HandleRequestUp; TRUE without parent.
  virtual BOOL SendRequestUp(CTreeUpRequest* request);
  virtual BOOL SendAlongPathFromRoot(const QString& path, CTreeRequest* request);
  virtual BOOL SendToRoot(CTreeRequest* request);
  // The base handling of the framework's own requests; TRUE.
  virtual BOOL HandleRequest(CTreeRequest* request);
  // FALSE stops the request at this entry.
  virtual BOOL PreHandleRequest(CTreeRequest* request);
  // path: child-list names separated by "\".
  virtual BOOL SendAlongPath(const QString& path, CTreeRequest* request);
  // Counting pass and work pass over this entry's subtree with a popup.
  virtual BOOL RunRequestWithProgress(CProgressRequest* request);
  // Hands the request to every child (not to the entry itself).
  virtual BOOL RouteRequest(CTreeRequest* request);

  // --- Commands ----------------------------------------------------------
  virtual BOOL OnCommand(UINT id, LPARAM extra, CTreeDocument* document);
  virtual BOOL OnUpdateCommandUI(UINT id, ui::CCmdUI* state);
  // Spare slots of the generated set: no behaviour of their own.
  virtual BOOL ExtraQuery2(LPARAM /*first*/, LPARAM /*second*/) { return FALSE; }

  // --- Hooks -------------------------------------------------------------
  virtual void OnShowForm() {}
  virtual void OnDoubleClick() {}
  virtual void OnEdited(int /*value*/) {}
  // Its result is the result of the inserting operation.
  virtual BOOL OnInserted() { return TRUE; }
  virtual QString GetImageFileName() const { return QStringLiteral("default.jpg"); }
  virtual void OnMoveStart() {}
  // Entry classes reset their fields to the defaults and drop the note.
  virtual void ClearFields() {}
  virtual void BeforeEdit() {}
  // Records a change: snapshot, document hook, OnChanged, hint 1 and
  // the document modified.
  virtual void ApplyChange(int value);
  virtual QString GetHtmlFormName() const { return QString(); }
  virtual int ForwardToDocument(int value);
  // Leaves its owner array (hint 4) and deletes itself; an entry that is
  // not in its owner array is left alone.
  virtual void DeleteSelf();

  // --- Fields by name ------------------------------------------------------
  virtual BOOL SetFieldValue(const QString& /*name*/, const QString& /*value*/) { return FALSE; }
  virtual QString GetFieldValue(const QString& /*name*/) const { return QString(); }
  virtual void SetNoteIdIfUnset(int id);
  virtual void ExpandPlaceholders(QString& /*text*/) const {}
  virtual QString GetTypeName() const { return QString(); }
  virtual void ExtraHook1(LPARAM /*value*/) {}
  virtual BOOL ExtraQuery1(LPARAM /*value*/) { return FALSE; }

  virtual BOOL IsEditable() const { return TRUE; }
  virtual void OnAddedToParent() {}
  // Reports the change to the document's entry-changed hook.
  virtual BOOL OnChanged(CTreeEntry* snapshot);
  virtual void SetDate(const COleDateTime& /*date*/) {}
  // Document's entry-changed hook, then the changed up-notification.
  virtual void OnRemoving();
  virtual void BeforeDelete() {}

  // --- Tree, menu, looks ------------------------------------------------
  virtual void InsertIntoTree(IEntryTree* /*tree*/, void* /*parentItem*/, BOOL /*expand*/) {}
  virtual void ExtraHook4(LPARAM /*a*/, LPARAM /*b*/, LPARAM /*c*/, LPARAM /*d*/) {}
  virtual void InsertChildrenIntoTree(IEntryTree* /*tree*/, void* /*item*/, BOOL /*expand*/) {}
  virtual BOOL IsShownInTree() const { return TRUE; }
  // The visible sibling the child is shown after; null: as first child.
  virtual CTreeEntry* GetPrecedingVisibleChild(const CTreeEntry* /*child*/) const {
    return nullptr;
  }
  virtual CEntryMenu* GetContextMenu() { return nullptr; }
  virtual void OnContextMenuClosed(CEntryMenu* /*menu*/) {}
  virtual QString GetCaption() const { return GetDisplayName(); }
  virtual QString GetDisplayName() const { return QStringLiteral("***"); }
  virtual QString GetListText() const { return GetDisplayName(); }
  virtual int GetImageIndex() const { return 0; }
  virtual const CRuntimeClass* GetFormViewClass() const { return nullptr; }
  virtual COLORREF GetColor() const { return 0xFFFFFF; }
  virtual BOOL HasChildren() const { return FALSE; }
  virtual QString GetShortText() const { return GetDisplayName(); }

  // --- Clipboard and drag and drop --------------------------------------
  // The clipboard renderings; null when the entry cannot be stored.
  virtual std::unique_ptr<CEntryMimeData> CreateDataSource();
  // The drag-over test: whether an entry can be read from the data.
  virtual BOOL CreateFromDataObject(const CEntryMimeData& /*data*/, DWORD /*keyState*/) {
    return FALSE;
  }
  // A drop onto the entry; TRUE only when an entry was inserted.
  virtual BOOL CanDrop(const CEntryMimeData& /*data*/, DWORD /*effect*/,
                       CTreeDocument* /*document*/) {
    return FALSE;
  }
  // Inserts the data's entry into one of the entry's lists at index.
  virtual BOOL Drop(const CEntryMimeData& /*data*/, int /*index*/) { return FALSE; }
  virtual BOOL CanRemove() const { return TRUE; }
  virtual BOOL CanDragItem() const { return CanRemove(); }
  virtual void Paste() {}
  virtual void Copy() {}
  virtual void OnPasted() {}

  virtual int GetFlags() const { return m_nFlags; }
  virtual void SetFlags(int flags) { m_nFlags = flags; }
  virtual BOOL NotifyRootDocument();
  virtual void ExtraHook0() {}
  // Note, root document modified, flags 0, changed up-notification.
  virtual int CommitChange();
  virtual BOOL AskRootDocument();
  // The change bracket of an entry's own fields: a snapshot, the root
  // document's before-change hook, the change; then, when the entry differs
  // from the snapshot, its changed notification, hint 1, the document
  // modified and the commit, otherwise the root document's unchanged hook.
  void ChangeFields(const std::function<void()>& change);
  // The end of a bracket whose change ran in steps after Snapshot and
  // NotifyRootDocument.
  void EndChange(CTreeEntry* snapshot);
  virtual void EnsureDataNote();
  // EnsureDataNote here and in the whole subtree.
  virtual void EnsureNotesDeep();

  // --- Copies and comparison ------------------------------------------
  // A copy without children through a "." archive, with the flags.
  virtual CTreeEntry* Snapshot() const;
  // Alternating list names and ids from the root down; FALSE without note.
  virtual BOOL BuildPath(CStringArray& path);
  virtual BOOL ExtraQuery0() { return FALSE; }
  // A copy with the whole subtree (ordinary archives).
  virtual CTreeEntry* Clone() const;
  // Equal stored bytes in "." archives (class data and note, no children).
  virtual BOOL IsEqual(const CTreeEntry* other) const;
  virtual QString GetChildListName(const CObArray* /*array*/) const { return QString(); }
  // The named child array, created when absent; null for no such list.
  virtual CObArray* GetChildList(const QString& /*name*/) { return nullptr; }

  // --- XML form --------------------------------------------------------
  virtual BOOL WriteXml(TiXmlNode* /*parent*/, const QString& /*elementName*/) { return TRUE; }
  virtual BOOL ReadXml(const TiXmlElement* /*element*/) { return TRUE; }

  // --- Child arrays, as the routing and the copies see them -------------
  virtual int GetChildArrayCount() const { return 0; }
  virtual CObArray* GetChildArray(int /*index*/) const { return nullptr; }

  // --- Non-virtual operations ---------------------------------------------
  // Links the entry as child of parent in *arrayRef (created on demand) at
  // index, attaches it to parent's document and, with announce, tells the
  // views (hint 2 or 3, select flag clear). Answers OnInserted.
  BOOL InsertChildAt(CObArray*& arrayRef, CTreeEntry* parent, BOOL announce, qsizetype index);
  BOOL AddChild(CObArray*& arrayRef, CTreeEntry* parent, BOOL announce);
  // Removes the entry's first occurrence; hint 4 with announce. Not deleted.
  void RemoveFromArray(CObArray*& arrayRef, BOOL announce);
  // Hint 5 (show and select this entry); the flag opens its form page.
  void ShowEntry(BOOL activateForm);
  void NotifyChanged(CView* view);
  BOOL IsEqualTo(const CTreeEntry& other) const;
  // The archive form of a child array; with the flag clear nothing.
  // Reading takes only entries of elementClass (or derived from it).
  BOOL ReadChildren(CArchive& ar, CObArray*& arrayRef, BOOL include,
                    const CRuntimeClass* elementClass = nullptr);
  BOOL WriteChildren(CArchive& ar, CObArray*& arrayRef, BOOL include);
  // The same for a list kept sorted by one field (sorted_children.cpp):
  // inserting puts the entry first and re-sorts before announcing; the
  // list is stored as itself or, with asPlainArray, as a plain object
  // array of its entries. Reading takes either form and keeps the sort
  // field and flags of the list it replaces (they are not stored).
  BOOL InsertChildSorted(CPropertySort*& arrayRef, CTreeEntry* parent, BOOL announce);
  BOOL WriteSortedChildren(CArchive& ar, CPropertySort*& arrayRef, BOOL include, BOOL asPlainArray);
  BOOL ReadSortedChildren(CArchive& ar, CPropertySort*& arrayRef, BOOL include);
  // The include flag of an entry class's Serialize: children go into every
  // archive except the "." copies.
  static BOOL IncludeChildren(const CArchive& ar);
  // Position in the owner array, or -1.
  qsizetype GetIndexInOwner() const;
  // Whether other is this entry or one below it.
  bool IsSelfOrAncestorOf(const CTreeEntry* other) const;
  // Field lookup through the ancestors (a field-value up-request).
  QString LookupFieldUp(const QString& name);
  // Leaves the owner array and is deleted, telling the document and the
  // views (the step that deleting and moving share): the document's
  // OnEntryDeleting, OnRemoving, hint 4 while the entry still stands in its
  // array, both documents modified, removal, g_pShownEntry cleared,
  // BeforeDelete, deletion. FALSE (nothing done) when the entry is not in
  // its owner array.
  BOOL RemoveAndDelete();
  // Made at the first call and kept apart from the entry (few entries are
  // ever shown in a list control); it goes with the entry.
  CEntryBackRefList& GetBackRefList();
  // Deletes the note after taking the entry's key out of the id map.
  void DeleteDataNote();
  // Unregisters the entry and its subtree from the id map (for a move).
  void UnregisterSubtree();
  // Registers the entry and its subtree again where their keys are free.
  void RegisterSubtree();

  // The stored bytes of the entry's Serialize in a memory archive.
  QByteArray StoredBytes(const QString& fileName) const;

 protected:
  // The dispatch described at the top; entry classes call it from their
  // HandleRequest and HandleRequestUp overrides.
  BOOL DispatchRequest(CTreeRequest* request);
  BOOL DispatchRequestUp(CTreeUpRequest* request);
  // The entry class's own answers. bContinue starts FALSE: an answer that
  // matched and leaves it FALSE ends the request with the result; return
  // with bContinue TRUE when nothing of the class matched.
  virtual BOOL AnswerRequest(CTreeRequest* /*request*/, BOOL& bContinue) {
    bContinue = TRUE;
    return TRUE;
  }
  virtual BOOL AnswerRequestUp(CTreeUpRequest* /*request*/, BOOL& bContinue) {
    bContinue = TRUE;
    return TRUE;
  }
  // The request as R when it is one and applies to this entry.
  template <class R>
  R* RequestFor(CTreeRequest* request) {
    R* typed = RequestAs<R>(request);
    return typed && typed->AppliesTo(this) ? typed : nullptr;
  }
  // Broadcasts hint 2 after the preceding visible sibling, or hint 3.
  void AnnounceInsert(BOOL select);

 private:
  // The data note: a CDataNote* or a folded note (CFoldedNote); 0: none.
  mutable std::uint64_t m_note = 0;
  CTreeEntry* m_pParent = nullptr;
  CObArray* m_pOwnerArray = nullptr;
  CTreeDocument* m_pDocument = nullptr;
  // Last, so that an entry class's first small member can share its word.
  int m_nFlags = 0;
};

// Moves the dragged entry by dropping data of it onto target: the copy is
// built and inserted first (keeping the numbers of the moved subtree), and
// only when that succeeded the dragged entry leaves its list and is
// deleted. FALSE, with the dragged entry kept, when the target refuses the
// data, when the insertion fails, or when the target is the dragged entry
// or lies below it.
BOOL MoveEntryByDrop(CTreeEntry* dragged, CTreeEntry* target, const CEntryMimeData& data,
                     CTreeDocument* document);

// A new child (with its defaults) attached, first in the list, told that it
// was added, shown and selected, changed, and the document modified.
void InsertNewChildFirst(CTreeEntry* parent, CTreeEntry* child, CObArray*& list);
