// The tree document: the document that holds a tree of entries, base of
// the project document. It adds a link to a parent document (the
// documents of one tree form a chain whose last member is the root
// document), a document number, the highest note id handed out, the id
// map from entry keys to entries (kept in the root document), the hooks
// through which entries reach the document, and save, modified and close
// handling that first tells every view to commit pending edits (hint 7).
#pragma once

#include "mero/framework/data_note.h"
#include "mero/framework/document.h"
#include "platform/win/win_types.h"

#include <QString>

#include <memory>
#include <vector>

class CTreeEntry;
class CTreeRequest;
class IEntryTree;

// Entries by key: an open table of (key, entry) pairs, found by linear
// probing, at most four fifths of it used. Kept over std::unordered_map:
// 16 bytes a slot in one block against a node of its own for each entry
// and a bucket array beside them (a project holds an entry for every
// document).
class CEntryIdMap {
 public:
  CEntryIdMap() = default;
  CEntryIdMap(const CEntryIdMap&) = delete;
  CEntryIdMap& operator=(const CEntryIdMap&) = delete;

  CTreeEntry* Find(CEntryKey key) const;
  // The entry the key maps to, after mapping it to entry when it was free.
  CTreeEntry* InsertIfFree(CEntryKey key, CTreeEntry* entry);
  void Set(CEntryKey key, CTreeEntry* entry);
  // Removes the key when it maps to entry; whether it did.
  bool Erase(CEntryKey key, const CTreeEntry* entry);
  void Reserve(size_t count);
  size_t Size() const { return m_nSize; }
  bool Holds(const CTreeEntry* entry) const;

 private:
  struct Slot {
    CEntryKey key = 0;
    CTreeEntry* entry = nullptr;  // null: a free slot
  };
  size_t Home(CEntryKey key) const;
  // The slot of the key, or the free slot where it would go.
  size_t SlotOf(CEntryKey key) const;
  void Rehash(size_t slotCount);
  void MakeRoomForOne();

  std::unique_ptr<Slot[]> m_pSlots;
  size_t m_nSlots = 0;
  size_t m_nSize = 0;
};

class CTreeDocument : public CDocument {
 public:
  CTreeDocument();
  ~CTreeDocument() override;

  virtual CTreeDocument* GetParentDocument() const { return m_pParentDocument; }
  virtual void SetParentDocument(CTreeDocument* parent) { m_pParentDocument = parent; }
  virtual int GetDocumentNumber() const { return m_nDocumentNumber; }
  virtual void SetDocumentNumber(int number) { m_nDocumentNumber = number; }

  // The project document hands these to its root entry; the base does
  // nothing.
  virtual void SendToRoot(CTreeRequest* request);
  virtual void SendAlongPath(const QString& path, CTreeRequest* request);
  virtual void FillTree(IEntryTree* tree);
  virtual BOOL IsDragAllowed() { return TRUE; }

  virtual void OnEntryChanged() {}
  virtual CTreeEntry* GetRootEntry() { return nullptr; }
  virtual BOOL IsDefaultDirectorySuppressed() { return FALSE; }
  virtual void SetRootEntry(CTreeEntry* entry) { ReplaceRootEntry(entry); }
  virtual void ReplaceRootEntry(CTreeEntry* /*entry*/) {}
  virtual void OnEntryDeleting(CTreeEntry* /*entry*/) {}
  virtual void OnEntryAdded(CTreeEntry* /*entry*/) {}
  virtual void OnApplyChange(CTreeEntry* /*entry*/, int /*value*/) {}
  virtual void OnEntryNotified(CTreeEntry* /*entry*/) {}
  // Marks the document modified; TRUE.
  virtual BOOL SetModified(CTreeEntry* entry);
  virtual int OnEntryForwarded(CTreeEntry* /*entry*/, int /*value*/) { return 0; }
  virtual BOOL AskEntry(CTreeEntry* /*entry*/) { return TRUE; }
  virtual void OnDocumentHookRequest(int /*value*/, CTreeEntry* /*entry*/) {}

  virtual int GetMaxNoteId() const { return m_nMaxNoteId; }
  virtual void SetMaxNoteId(int id) { m_nMaxNoteId = id; }
  // Raises the highest note id by one and answers it.
  virtual int NextNoteId();
  void RaiseMaxNoteId(int id);

  // The end of the parent-document chain (this document without parent).
  CTreeDocument* GetRootDocument();
  const CTreeDocument* GetRootDocument() const;

  // The id map of the root document.
  BOOL LookupEntry(const CTreeDocument* document, int id, CTreeEntry*& entry) const;
  // Stores the entry under its key (replacing an earlier one of the key).
  void RegisterEntry(CTreeEntry* entry);
  // Stores the entry under its key unless another entry holds the key, in
  // one look into the map; answers the entry the key maps to afterwards
  // (null when the entry has no document or note and so no key).
  CTreeEntry* RegisterEntryIfFree(CTreeEntry* entry);
  // Makes room in the root map for that many more entries, so that a batch
  // of new entries registers without growing the map step by step.
  void ReserveEntries(size_t more);
  // Removes the entry's key when it maps to this entry; TRUE then.
  BOOL UnregisterEntry(CTreeEntry* entry);
  // The entry of (this document, id), or the root entry when its id is
  // that id, or null.
  CTreeEntry* FindEntryById(int id);
  // Whether the entry is registered under any key of the root map.
  bool IsRegisteredAnywhere(const CTreeEntry* entry) const;
  size_t GetIdMapSize() const;

  // Storing first broadcasts hint 7 so that views commit pending edits;
  // the base stores nothing itself.
  void Serialize(CArchive& ar) override;
  // Hint 7, then the modified flag.
  BOOL IsModified() override;
  // Empties the document; the highest note id goes back to 0.
  void DeleteContents() override;
  // Hint 7; then, unless the framework's test refuses, through the busy
  // lock; TRUE.
  BOOL CanCloseFrame(CFrameWnd* frame) override;
  // Asks "Änderungen in %s speichern?" when the document is modified.
  BOOL SaveModified() override;

  // The process-wide count of tree documents made so far (the next
  // document's number).
  static int GetDocumentCounter();

 private:
  CEntryIdMap& RootMap();
  const CEntryIdMap& RootMap() const;

  CTreeDocument* m_pParentDocument = nullptr;
  int m_nDocumentNumber;
  int m_nMaxNoteId = 0;
  CEntryIdMap m_idMap;
};

// What an entry needs of a tree control to put itself into it. The project
// tree implements it; the entries call nothing else of the tree.
class IEntryTree {
 public:
  using Item = void*;
  virtual ~IEntryTree();
  // Appends an item under parent (null: top level) and answers it.
  virtual Item InsertItem(const QString& text, int image, int selectedImage, Item parent,
                          CTreeEntry* entry) = 0;
  // Appends the entry's item, whose label (GetDisplayName) and picture
  // (GetImageIndex) a tree may ask of the entry only when the row is first
  // shown: a folder of thousands of documents then pays for the few rows
  // in sight. The entry's BeforeEdit has run. The default asks for both
  // now and inserts them.
  virtual Item InsertEntryItem(Item parent, CTreeEntry* entry);
};

// One expansion of a tree: from the entry's InsertChildrenIntoTree until
// the tree has laid out the new rows (the view measures and paints the
// rows in sight, asking their labels and pictures). What an entry read
// for its children (the listing of a folder on disk) can be kept until
// the expansion ends, so that those questions are answered from the same
// look at the disk as the expansion's own. Expansions nest; each keeps its
// things until it ends, and they go in the reverse order of their coming.
class CTreeExpansion {
 public:
  CTreeExpansion();
  ~CTreeExpansion();
  CTreeExpansion(const CTreeExpansion&) = delete;
  CTreeExpansion& operator=(const CTreeExpansion&) = delete;

  // Takes the thing to the end of the innermost expansion running on this
  // thread; false (the thing is left to the caller) when none runs.
  static bool Keep(std::shared_ptr<void>& thing);

 private:
  std::vector<std::shared_ptr<void>> m_kept;
  CTreeExpansion* m_pOuter;
};

// The process-wide busy lock that a closing project frame passes through.
// Its waiting loop polls in 10 ms steps without pumping messages.
class CBusyLock {
 public:
  static CBusyLock& Instance();
  int GetActive() const { return m_nActive; }
  void SetActive(int active) { m_nActive = active; }
  int GetWaiting() const { return m_nWaiting; }
  void SetWaiting(int waiting) { m_nWaiting = waiting; }
  BOOL Enter();
  void Leave();
  void WaitIdle();
  bool IsBusy() const { return m_nActive > 0; }

 private:
  CBusyLock() = default;
  int m_nActive = 0;
  int m_nWaiting = 0;
};
