// Back-references: how a destroyed entry makes the list controls that show
// it drop their rows. Every entry embeds a CEntryBackRefList, and so does
// every list control; the list is at the same time a list of records and
// the callback interface of its holder.
//
// A list control that puts an entry into a row registers itself in the
// entry's list (Register (entry, its own list, 0)); when the entry is
// destroyed every registered holder's Unlink (first, second) runs, and a
// list control overrides Unlink to delete the rows of that entry.
//
// A holder that goes away first (a list control closed while its entries
// live on) unregisters itself from every list it is registered in, so no
// entry ever calls a holder that no longer exists.
#pragma once

#include "platform/mfc/arrays.h"
#include "platform/mfc/object.h"
#include "platform/win/win_types.h"

#include <memory>
#include <unordered_set>
#include <vector>

class CEntryBackRefList;

// One registration: the values handed back to Unlink and the holder.
class CBackRefRecord : public CObject {
 public:
  CBackRefRecord(const void* first, LPARAM second, CEntryBackRefList* holder)
      : m_pFirst(first), m_nSecond(second), m_pHolder(holder) {}
  ~CBackRefRecord() override;

  const void* GetFirst() const { return m_pFirst; }
  void SetFirst(const void* first) { m_pFirst = first; }
  LPARAM GetSecond() const { return m_nSecond; }
  void SetSecond(LPARAM second) { m_nSecond = second; }
  CEntryBackRefList* GetHolder() const { return m_pHolder; }
  void SetHolder(CEntryBackRefList* holder) { m_pHolder = holder; }

 private:
  const void* m_pFirst;
  LPARAM m_nSecond;
  CEntryBackRefList* m_pHolder;
};

class CEntryBackRefList {
 public:
  CEntryBackRefList();
  // Calls every registered holder's Unlink, in order of registration, and
  // unregisters this list from the lists it is registered in as a holder.
  virtual ~CEntryBackRefList();
  CEntryBackRefList(const CEntryBackRefList&) = delete;
  CEntryBackRefList& operator=(const CEntryBackRefList&) = delete;

  // The records (CBackRefRecord), null until the first registration.
  virtual CObArray* GetRecordArray() const { return m_pState ? m_pState->records : nullptr; }
  virtual void SetRecordArray(CObArray* records);
  // Called on the holder when an object it registered with goes away;
  // nothing in the base.
  virtual void Unlink(const void* first, LPARAM second);

  // Registers holder with (first, second); nothing when the same holder is
  // registered with the same second value already.
  void Register(const void* first, CEntryBackRefList* holder, LPARAM second);
  // Deletes every record of the holder.
  void Unregister(CEntryBackRefList* holder);
  int GetRecordCount() const;

 private:
  void NoteRegisteredIn(CEntryBackRefList* list);
  void ForgetRegisteredIn(CEntryBackRefList* list);

  struct State {
    CObArray* records = nullptr;
    // The lists in which this one is registered as a holder.
    // A set: a list control registers in thousands of entries.
    std::unordered_set<CEntryBackRefList*> registeredIn;
  };
  State& GetState();

  // Made at the first registration either way: every entry embeds a list,
  // and most entries are never shown in a list control.
  std::unique_ptr<State> m_pState;
};
