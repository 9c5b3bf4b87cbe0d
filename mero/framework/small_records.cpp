/*
 * Implements a versioned record of two dates and four numbers, a linked outline counter and a
 * holder for a named mutex. The record stores and loads through one Serialize, whose two branches
 * must keep the same field order. The counter's editing methods walk the chain from the node they
 * are called on, so a call on an inner node affects just the tail behind it.
 */
#include "mero/framework/small_records.h"

#include "mero/framework/stored_version.h"
#include "platform/mfc/archive.h"

#include <utility>

CDateRangeBase::~CDateRangeBase() = default;

// Both dates get the same instant, because m_second copies m_first, which is declared and so
// initialized before it.
CDateRange::CDateRange() : m_first(COleDateTime::GetCurrentTime()), m_second(m_first) {}
CDateRange::~CDateRange() = default;

void CDateRange::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    // A record with another version writes nothing at all, not even a version number.
    if (m_nVersion != 1) return;
    ar << LONG{1};
    SerializeBase(ar);
    ar << m_first << m_second;
    for (int v : m_nValue) ar << LONG{v};
    return;
  }
  LONG version = 0;
  ar >> version;
  // The hook runs ahead of the version check, so it also runs for a load that is then refused.
  BeforeLoad();
  if (version != 1) ThrowUnknownVersion(ar);
  SerializeBase(ar);
  // Reading goes into locals first, so an exception partway leaves the dates and numbers as they
  // were.
  COleDateTime first;
  COleDateTime second;
  LONG values[4] = {0, 0, 0, 0};
  ar >> first >> second;
  for (LONG& v : values) ar >> v;
  m_first = first;
  m_second = second;
  for (int i = 0; i < 4; ++i) m_nValue[i] = values[i];
  m_nVersion = VersionAfterLoad(kNewestVersion, version);
}

COutlineNumber::COutlineNumber() = default;

// The move assignment detaches the successor before it deletes the current node, so each node dies
// with an empty m_pNext.
COutlineNumber::~COutlineNumber() {
  // Unlink the chain node by node: a deep chain must not recurse.
  std::unique_ptr<COutlineNumber> next = std::move(m_pNext);
  while (next) next = std::move(next->m_pNext);
}

COutlineNumber* COutlineNumber::Last() {
  COutlineNumber* node = this;
  while (node->m_pNext) node = node->m_pNext.get();
  return node;
}

COutlineNumber* COutlineNumber::AppendLevel() {
  COutlineNumber* last = Last();
  last->m_pNext = std::make_unique<COutlineNumber>();
  return last->m_pNext.get();
}

COutlineNumber* COutlineNumber::IncrementLast() {
  COutlineNumber* last = Last();
  ++last->m_nNumber;
  return last;
}

void COutlineNumber::RemoveLastLevel() {
  if (!m_pNext) return;
  // Stops at the second to last node, the owner of the one to delete; for 2.1.3 that is the node
  // holding 1.
  COutlineNumber* node = this;
  while (node->m_pNext->m_pNext) node = node->m_pNext.get();
  node->m_pNext.reset();
}

QString COutlineNumber::GetText() const {
  QString text = QString::number(m_nNumber);
  for (const COutlineNumber* node = m_pNext.get(); node; node = node->m_pNext.get())
    text += QLatin1Char('.') + QString::number(node->m_nNumber);
  return text;
}

CIntHolder::~CIntHolder() = default;
CDoubleHolder::~CDoubleHolder() = default;
CInterfaceBase::~CInterfaceBase() = default;

CMutexHolder::CMutexHolder(QString name) : m_strName(std::move(name)) {}

CMutexHolder::~CMutexHolder() {
  if (m_lock.owns_lock()) m_lock.unlock();
}

void CMutexHolder::Lock() {
  // Locking a unique_lock that already owns its mutex throws, so a repeated Lock does nothing
  // instead.
  if (!m_lock.owns_lock()) m_lock.lock();
}

void CMutexHolder::Unlock() {
  if (m_lock.owns_lock()) m_lock.unlock();
}
