#include "mero/framework/data_note.h"

#include "mero/framework/stored_version.h"
#include "mero/framework/tree_document.h"
#include "mero/framework/tree_entry.h"
#include "platform/mfc/archive.h"

#include <array>
#include <cstring>
#include <mutex>
#include <vector>

IMPLEMENT_SERIAL(CDataNote, CObject, 1)

CDataNote::CDataNote() {
  SetAllStampsNow();
}

CDataNote::~CDataNote() {
  DropTail();
}

namespace {

bool SameStamp(const COleDateTime& a, const COleDateTime& b) {
  return a.m_status == b.m_status && std::memcmp(&a.m_dt, &b.m_dt, sizeof a.m_dt) == 0;
}

// The pool is small: the notes of a tree name a few classes. A file that
// names more keeps the others in tails of their own.
constexpr size_t kPooledTails = 64;

}  // namespace

CDataNote::Tail* CDataNote::PooledTail(const QString& typeText) {
  if (typeText.isEmpty()) return nullptr;
  // Pooled tails never change and never go, so the last one a thread met
  // can be compared without the lock.
  thread_local Tail* last = nullptr;
  if (last && last->typeText == typeText) return last;
  static std::mutex lock;
  static std::array<Tail*, kPooledTails> pool{};
  static size_t used = 0;
  const std::lock_guard<std::mutex> guard(lock);
  for (size_t i = 0; i < used; ++i)
    if (pool[i]->typeText == typeText) return last = pool[i];
  if (used == kPooledTails) return nullptr;
  auto* tail = new Tail;
  tail->typeText = typeText;
  tail->pooled = true;
  pool[used++] = tail;
  return last = tail;
}

void CDataNote::DropTail() {
  if (m_pTail && !m_pTail->pooled) delete m_pTail;
  m_pTail = nullptr;
}

CDataNote::Tail& CDataNote::OwnTail() {
  if (m_pTail && !m_pTail->pooled) return *m_pTail;
  auto* own = new Tail;
  if (m_pTail) own->typeText = m_pTail->typeText;
  m_pTail = own;
  return *own;
}

void CDataNote::SettleTail() {
  if (!m_pTail || m_pTail->pooled || !m_pTail->IsPlain()) return;
  if (m_pTail->typeText.isEmpty()) {
    DropTail();
    return;
  }
  if (Tail* pooled = PooledTail(m_pTail->typeText)) {
    DropTail();
    m_pTail = pooled;
  }
}

void CDataNote::SetTypeText(const QString& text) {
  if (!m_pTail || m_pTail->pooled) {
    // Nothing but the type text to keep: the pooled tail, when there is one.
    DropTail();
    if (text.isEmpty()) return;
    if ((m_pTail = PooledTail(text))) return;
  }
  OwnTail().typeText = text;
  SettleTail();
}

void CDataNote::SetWriteVersion(int version) {
  if (version == GetWriteVersion()) return;
  OwnTail().writeVersion = version;
  SettleTail();
}

void CDataNote::SetAllStampsNow() {
  const COleDateTime now = COleDateTime::GetCurrentTime();
  if (m_pTail && m_pTail->stamps) {
    m_pTail->stamps.reset();
    SettleTail();
  }
  m_stampDay = now.m_dt;
  m_stampStatus = static_cast<unsigned char>(now.m_status);
}

COleDateTime CDataNote::GetStamp(int index) const {
  if (m_pTail && m_pTail->stamps) return m_pTail->stamps[index];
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
    if (m_pTail && m_pTail->stamps) {
      m_pTail->stamps.reset();
      SettleTail();
    }
    m_stampDay = stamps[0].m_dt;
    m_stampStatus = static_cast<unsigned char>(stamps[0].m_status);
    return;
  }
  Tail& tail = OwnTail();
  if (!tail.stamps) tail.stamps = std::make_unique<COleDateTime[]>(kStamps);
  for (int i = 0; i < kStamps; ++i) tail.stamps[i] = stamps[i];
}

void CDataNote::StoreText(const QString& text) {
  if (text.isEmpty() && (!m_pTail || m_pTail->text.isEmpty())) return;
  OwnTail().text = text;
  SettleTail();
}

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
  // The write version stays what it was.
  const int version = GetWriteVersion();
  DropTail();
  SetAllStampsNow();
  SetWriteVersion(version);
}

void CDataNote::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    if (GetWriteVersion() != 1) ThrowUnknownVersion(ar);
    ar << LONG{1} << LONG{m_nId} << LONG{m_nValue}
       << (m_pTail ? QStringView(m_pTail->text) : QStringView());
    for (int i = 0; i < kStamps; ++i) ar << GetStamp(i);
    ar << (m_pTail ? QStringView(m_pTail->typeText) : QStringView());
    return;
  }
  LONG version = 0;
  ar >> version;
  if (!IsMemoryCopyArchive(ar)) Reset();
  if (version != 1) ThrowUnknownVersion(ar);
  SetWriteVersion(VersionAfterLoad(GetWriteVersion(), version));
  LONG id = 0;
  LONG value = 0;
  QString text;
  ar >> id >> value >> text;
  StoreText(text);
  COleDateTime stamps[kStamps];
  for (COleDateTime& stamp : stamps) ar >> stamp;
  SetStamps(stamps);
  QString typeText;
  ar >> typeText;
  SetTypeText(typeText);
  m_nId = id;
  m_nValue = value;
}

namespace {

// The moments of folded notes, each once, in the order they were first met.
struct CFoldedStamps {
  std::mutex lock;
  std::vector<double> days;
};

CFoldedStamps& FoldedStamps() {
  static CFoldedStamps* stamps = new CFoldedStamps;  // used until the very end
  return *stamps;
}

constexpr std::uint64_t kMostFoldedStamps = 0x7FFFFFFF;

}  // namespace

std::uint64_t CFoldedNote::MakeNow(int id) {
  const COleDateTime now = COleDateTime::GetCurrentTime();
  if (now.m_status != COleDateTime::valid) return 0;
  // The clock keeps its second: the last moment a thread folded is mostly
  // the one it meets again.
  thread_local double lastDay = 0;
  thread_local std::uint64_t lastNumber = kMostFoldedStamps + 1;
  std::uint64_t number = lastNumber;
  if (number > kMostFoldedStamps || std::memcmp(&lastDay, &now.m_dt, sizeof lastDay) != 0) {
    CFoldedStamps& stamps = FoldedStamps();
    const std::lock_guard<std::mutex> guard(stamps.lock);
    if (stamps.days.size() >= kMostFoldedStamps) return 0;
    number = stamps.days.size();
    stamps.days.push_back(now.m_dt);
    lastDay = now.m_dt;
    lastNumber = number;
  }
  return static_cast<std::uint64_t>(static_cast<std::uint32_t>(id)) << 32 | number << 1 | 1;
}

CDataNote* CFoldedNote::Unfold(std::uint64_t word, const QString& typeText) {
  COleDateTime stamp;
  {
    CFoldedStamps& stamps = FoldedStamps();
    const std::lock_guard<std::mutex> guard(stamps.lock);
    stamp.m_dt = stamps.days.at(static_cast<size_t>((word & 0xFFFFFFFFu) >> 1));
  }
  stamp.m_status = COleDateTime::valid;
  auto* note = new CDataNote;
  note->SetId(IdOf(word));
  const COleDateTime all[CDataNote::kStamps] = {stamp, stamp, stamp, stamp};
  note->SetStamps(all);
  try {
    note->SetTypeText(typeText);
  } catch (...) {
    delete note;
    throw;
  }
  return note;
}

CEntryKey MakeKey(const CTreeDocument* document, int id) {
  if (!document) return 0;
  return (static_cast<CEntryKey>(document->GetDocumentNumber()) << 32) |
         static_cast<CEntryKey>(static_cast<std::uint32_t>(id));
}

CEntryKey EntryKey(const CTreeEntry* entry) {
  if (!entry || !entry->GetDocument() || !entry->HasDataNote()) return 0;
  return MakeKey(entry->GetDocument(), entry->GetNoteId());
}
