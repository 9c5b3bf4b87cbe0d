#include "mero/framework/data_note.h"

#include "mero/framework/stored_version.h"
#include "mero/framework/tree_document.h"
#include "mero/framework/tree_entry.h"
#include "platform/mfc/archive.h"

IMPLEMENT_SERIAL(CDataNote, CObject, 1)

CDataNote::CDataNote() {
  const COleDateTime now = COleDateTime::GetCurrentTime();
  m_stamp1 = m_stamp2 = m_stamp3 = m_stamp4 = now;
}

CDataNote::~CDataNote() = default;

CDataNote* CDataNote::CopyOf(const CObject& other) {
  auto* note = new CDataNote;
  try {
    note->AssignFrom(other);
  } catch (...) {
    delete note;
    throw;
  }
  return note;
}

void CDataNote::AssignFrom(const CObject& other) {
  Reset();
  CArchive store = CArchive::ForStoring();
  const_cast<CObject&>(other).Serialize(store);
  store.Close();
  CArchive load = CArchive::ForLoading(store.TakeData());
  Serialize(load);
}

bool CDataNote::IsEqualNote(const CDataNote& other) const {
  return GetId() == other.GetId() && GetValue() == other.GetValue();
}

void CDataNote::Reset() {
  m_nId = 0;
  m_nValue = 0;
  m_strText.clear();
  m_strTypeText.clear();
  const COleDateTime now = COleDateTime::GetCurrentTime();
  m_stamp1 = m_stamp2 = m_stamp3 = m_stamp4 = now;
}

void CDataNote::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    if (m_nWriteVersion != 1) ThrowUnknownVersion(ar);
    ar << LONG{1} << LONG{m_nId} << LONG{m_nValue} << m_strText << m_stamp1 << m_stamp2 << m_stamp3
       << m_stamp4 << m_strTypeText;
    return;
  }
  LONG version = 0;
  ar >> version;
  if (!IsMemoryCopyArchive(ar)) Reset();
  if (version != 1) ThrowUnknownVersion(ar);
  m_nWriteVersion = VersionAfterLoad(m_nWriteVersion, version);
  LONG id = 0;
  LONG value = 0;
  ar >> id >> value >> m_strText >> m_stamp1 >> m_stamp2 >> m_stamp3 >> m_stamp4 >> m_strTypeText;
  m_nId = id;
  m_nValue = value;
}

CEntryKey MakeKey(const CTreeDocument* document, int id) {
  if (!document) return 0;
  return (static_cast<CEntryKey>(document->GetDocumentNumber()) << 32) |
         static_cast<CEntryKey>(static_cast<std::uint32_t>(id));
}

CEntryKey EntryKey(const CTreeEntry* entry) {
  if (!entry || !entry->GetDocument() || !entry->GetDataNote()) return 0;
  return MakeKey(entry->GetDocument(), entry->GetDataNote()->GetId());
}
