#include "mero/framework/back_reference.h"

#include <algorithm>
#include <memory>

CBackRefRecord::~CBackRefRecord() = default;

CEntryBackRefList::CEntryBackRefList() = default;

CEntryBackRefList::~CEntryBackRefList() {
  // Take the records first: a holder's Unlink may unregister itself from
  // this list while it is being called.
  std::unique_ptr<CObArray> records(m_pRecords);
  m_pRecords = nullptr;
  if (records) {
    for (CObject* object : *records) {
      auto* record = static_cast<CBackRefRecord*>(object);
      if (CEntryBackRefList* holder = record->GetHolder()) {
        holder->ForgetRegisteredIn(this);
        holder->Unlink(record->GetFirst(), record->GetSecond());
      }
    }
    records->DeleteAll();
  }
  // This list as a holder: the lists it is registered in must not call it.
  std::unordered_set<CEntryBackRefList*> lists;
  lists.swap(m_registeredIn);
  for (CEntryBackRefList* list : lists) list->Unregister(this);
}

void CEntryBackRefList::Unlink(const void* /*first*/, LPARAM /*second*/) {}

void CEntryBackRefList::Register(const void* first, CEntryBackRefList* holder, LPARAM second) {
  if (!holder) return;
  if (!m_pRecords) m_pRecords = new CObArray;
  for (CObject* object : *m_pRecords) {
    auto* record = static_cast<CBackRefRecord*>(object);
    if (record->GetHolder() == holder && record->GetSecond() == second) return;
  }
  m_pRecords->Add(new CBackRefRecord(first, second, holder));
  holder->NoteRegisteredIn(this);
}

void CEntryBackRefList::Unregister(CEntryBackRefList* holder) {
  if (!m_pRecords) return;
  for (qsizetype i = m_pRecords->GetSize() - 1; i >= 0; --i) {
    auto* record = static_cast<CBackRefRecord*>(m_pRecords->GetAt(i));
    if (record->GetHolder() == holder) {
      m_pRecords->RemoveAt(i);
      delete record;
    }
  }
  if (holder) holder->ForgetRegisteredIn(this);
}

int CEntryBackRefList::GetRecordCount() const {
  return m_pRecords ? static_cast<int>(m_pRecords->GetSize()) : 0;
}

void CEntryBackRefList::NoteRegisteredIn(CEntryBackRefList* list) {
  m_registeredIn.insert(list);
}

void CEntryBackRefList::ForgetRegisteredIn(CEntryBackRefList* list) {
  m_registeredIn.erase(list);
}
