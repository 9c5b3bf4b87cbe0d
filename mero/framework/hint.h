// Update hints: what a tree document tells its views when entries change.
// The code is the second argument of the document's update broadcast; for
// the entry codes the third is one of the hint objects below, built on the
// sender's stack for that one broadcast.
#pragma once

#include "platform/mfc/object.h"
#include "platform/win/win_types.h"

class CTreeEntry;
class CView;

enum TreeHintCode : LPARAM {
  kHintEntryChanged = 1,      // CHintEntryChanged: label, picture or fields changed
  kHintInsertAfter = 2,       // CHintInsertAfter: inserted after a visible sibling
  kHintInsertFirst = 3,       // CHintInsertFirst: inserted as the first visible child
  kHintEntryRemoved = 4,      // CHintEntryRemoved
  kHintShowEntry = 5,         // CHintShowEntry: select (and perhaps open) the entry
  kHintRootReplaced = 6,      // no object: views drop everything and refill
  kHintCommitEdits = 7,       // no object: before storing, a modified test or a close
  kHintFormStale = 10,        // no object: the shown form page no longer fits
  kHintBeforeMove = 11,       // no object: the tree is about to move an entry
  kHintChildrenChanged = 12,  // no object: refill the selected item's children
};

// What the hints that name one entry (changed, removed, to be shown) share.
class CEntryHint : public CObject {
 public:
  explicit CEntryHint(CTreeEntry* entry) : m_pEntry(entry) {}
  CTreeEntry* GetEntry() const { return m_pEntry; }
  void SetEntry(CTreeEntry* entry) { m_pEntry = entry; }

 private:
  CTreeEntry* m_pEntry;
};

class CHintEntryChanged : public CEntryHint {
 public:
  using CEntryHint::CEntryHint;
};

// The select flag makes the tree expand to the new item, select it and
// activate the form pane; it starts set.
class CHintInsertAfter : public CObject {
 public:
  CHintInsertAfter(CTreeEntry* parent, CTreeEntry* sibling, CTreeEntry* entry)
      : m_pParent(parent), m_pSibling(sibling), m_pEntry(entry) {}
  CTreeEntry* GetParent() const { return m_pParent; }
  void SetParent(CTreeEntry* parent) { m_pParent = parent; }
  CTreeEntry* GetSibling() const { return m_pSibling; }
  void SetSibling(CTreeEntry* sibling) { m_pSibling = sibling; }
  CTreeEntry* GetEntry() const { return m_pEntry; }
  void SetEntry(CTreeEntry* entry) { m_pEntry = entry; }
  BOOL GetSelect() const { return m_bSelect; }
  void SetSelect(BOOL select) { m_bSelect = select; }

 private:
  CTreeEntry* m_pParent;
  CTreeEntry* m_pSibling;
  CTreeEntry* m_pEntry;
  BOOL m_bSelect = 1;
};

class CHintInsertFirst : public CObject {
 public:
  CHintInsertFirst(CTreeEntry* parent, CTreeEntry* entry) : m_pParent(parent), m_pEntry(entry) {}
  CTreeEntry* GetParent() const { return m_pParent; }
  void SetParent(CTreeEntry* parent) { m_pParent = parent; }
  CTreeEntry* GetEntry() const { return m_pEntry; }
  void SetEntry(CTreeEntry* entry) { m_pEntry = entry; }
  BOOL GetSelect() const { return m_bSelect; }
  void SetSelect(BOOL select) { m_bSelect = select; }

 private:
  CTreeEntry* m_pParent;
  CTreeEntry* m_pEntry;
  BOOL m_bSelect = 1;
};

class CHintEntryRemoved : public CEntryHint {
 public:
  using CEntryHint::CEntryHint;
};

// Activate-form makes the tree open the entry's form page; expand makes it
// refresh the item's children and expand it; the sender view, when set,
// names the view that started the broadcast.
class CHintShowEntry : public CEntryHint {
 public:
  using CEntryHint::CEntryHint;
  BOOL GetActivateForm() const { return m_bActivateForm; }
  void SetActivateForm(BOOL activate) { m_bActivateForm = activate; }
  BOOL GetExpand() const { return m_bExpand; }
  void SetExpand(BOOL expand) { m_bExpand = expand; }
  CView* GetSenderView() const { return m_pSenderView; }
  void SetSenderView(CView* view) { m_pSenderView = view; }

 private:
  BOOL m_bActivateForm = 0;
  BOOL m_bExpand = 0;
  CView* m_pSenderView = nullptr;
};
