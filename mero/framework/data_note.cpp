#include "mero/framework/data_note.h"

#include "mero/framework/stored_version.h"
#include "mero/framework/tree_document.h"
#include "mero/framework/tree_entry.h"
#include "platform/mfc/archive.h"

#include <cstring>

IMPLEMENT_SERIAL(CDataNote, CObject, 1)

CDataNote::CDataNote() {
  SetAllStampsNow();
}

void CDataNote::SetAllStampsNow() {
  const COleDateTime now = COleDateTime::GetCurrentTime();
  m_pStamps.reset();
  m_stampDay = now.m_dt;
  m_stampStatus = static_cast<unsigned char>(now.m_status);
}

namespace {

bool SameStamp(const COleDateTime& a, const COleDateTime& b) {
  return a.m_status == b.m_status && std::memcmp(&a.m_dt, &b.m_dt, sizeof a.m_dt) == 0;
}

}  // namespace

COleDateTime CDataNote::GetStamp(int index) const {
  if (m_pStamps) return m_pStamps[index];
  COleDateTime stamp;
  stamp.m_dt = m_stampDay;
  stamp.m_status = static_cast<COleDateTime::DateTimeStatus>(m_stampStatus);
  return stamp;
}

void CDataNote::SetStamp(int index, const COleDateTime& stamp) {
  COleDateTime stamps[kStamps];
  for (int i = 0; i < kStamps; ++i) stamps[i] = GetStamp(i);
  stamps[index] = stamp;
  SetStamps(stamps);
}

void CDataNote::SetStamps(const COleDateTime (&stamps)[kStamps]) {
  bool equal = true;
  for (int i = 1; i < kStamps; ++i) equal = equal && SameStamp(stamps[i], stamps[0]);
  if (equal) {
    m_pStamps.reset();
    m_stampDay = stamps[0].m_dt;
    m_stampStatus = static_cast<unsigned char>(stamps[0].m_status);
    return;
  }
  if (!m_pStamps) m_pStamps = std::make_unique<COleDateTime[]>(kStamps);
  for (int i = 0; i < kStamps; ++i) m_pStamps[i] = stamps[i];
}

void CDataNote::StoreText(const QString& text) {
  if (text.isEmpty())
    m_pText.reset();
  else if (m_pText)
    *m_pText = text;
  else
    m_pText = std::make_unique<QString>(text);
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
  m_pText.reset();
  m_strTypeText.clear();
  SetAllStampsNow();
}

void CDataNote::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    if (m_nWriteVersion != 1) ThrowUnknownVersion(ar);
    ar << LONG{1} << LONG{m_nId} << LONG{m_nValue}
       << (m_pText ? QStringView(*m_pText) : QStringView());
    for (int i = 0; i < kStamps; ++i) ar << GetStamp(i);
    ar << m_strTypeText;
    return;
  }
  LONG version = 0;
  ar >> version;
  if (!IsMemoryCopyArchive(ar)) Reset();
  if (version != 1) ThrowUnknownVersion(ar);
  m_nWriteVersion = VersionAfterLoad(m_nWriteVersion, version);
  LONG id = 0;
  LONG value = 0;
  QString text;
  ar >> id >> value >> text;
  StoreText(text);
  COleDateTime stamps[kStamps];
  for (COleDateTime& stamp : stamps) ar >> stamp;
  SetStamps(stamps);
  ar >> m_strTypeText;
  // The notes of a file name a few classes, each of them many times: they
  // share one copy of each name instead of one apiece.
  thread_local QString lastTypeText;
  if (m_strTypeText == lastTypeText)
    m_strTypeText = lastTypeText;
  else
    lastTypeText = m_strTypeText;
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
