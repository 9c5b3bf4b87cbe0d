#include "mero/framework/back_reference.h"

#include <algorithm>
#include <memory>

CBackRefRecord::~CBackRefRecord() = default;

CEntryBackRefList::CEntryBackRefList() = default;

CEntryBackRefList::~CEntryBackRefList() {
  if (!m_pState) return;
  // Take the records first: a holder's Unlink may unregister itself from
  // this list while it is being called.
  std::unique_ptr<CObArray> records(m_pState->records);
  m_pState->records = nullptr;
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
  lists.swap(m_pState->registeredIn);
  for (CEntryBackRefList* list : lists) list->Unregister(this);
}

CEntryBackRefList::State& CEntryBackRefList::GetState() {
  if (!m_pState) m_pState = std::make_unique<State>();
  return *m_pState;
}

void CEntryBackRefList::SetRecordArray(CObArray* records) {
  if (records || m_pState) GetState().records = records;
}

void CEntryBackRefList::Unlink(const void* /*first*/, LPARAM /*second*/) {}

void CEntryBackRefList::Register(const void* first, CEntryBackRefList* holder, LPARAM second) {
  if (!holder) return;
  State& state = GetState();
  if (!state.records) state.records = new CObArray;
  for (CObject* object : *state.records) {
    auto* record = static_cast<CBackRefRecord*>(object);
    if (record->GetHolder() == holder && record->GetSecond() == second) return;
  }
  state.records->Add(new CBackRefRecord(first, second, holder));
  holder->NoteRegisteredIn(this);
}

void CEntryBackRefList::Unregister(CEntryBackRefList* holder) {
  CObArray* records = m_pState ? m_pState->records : nullptr;
  if (!records) return;
  for (qsizetype i = records->GetSize() - 1; i >= 0; --i) {
    auto* record = static_cast<CBackRefRecord*>(records->GetAt(i));
    if (record->GetHolder() == holder) {
      records->RemoveAt(i);
      delete record;
    }
  }
  if (holder) holder->ForgetRegisteredIn(this);
}

int CEntryBackRefList::GetRecordCount() const {
  const CObArray* records = m_pState ? m_pState->records : nullptr;
  return records ? static_cast<int>(records->GetSize()) : 0;
}

void CEntryBackRefList::NoteRegisteredIn(CEntryBackRefList* list) {
  GetState().registeredIn.insert(list);
}

void CEntryBackRefList::ForgetRegisteredIn(CEntryBackRefList* list) {
  if (m_pState) m_pState->registeredIn.erase(list);
}
