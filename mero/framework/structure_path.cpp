/*
 * Implements a versioned name path, a tick stamp and a range sort on integers. The path is written
 * in one of five forms picked by its write version, and the loading branch must test the same
 * conditions in the same order as the storing branch. Copying and comparing run through these
 * forms, so a field that the chosen form leaves out is neither copied nor compared.
 */
#include "mero/framework/structure_path.h"

#include "mero/framework/archive_copy.h"
#include "mero/framework/stored_version.h"
#include "mero/framework/tree_entry.h"
#include "platform/mfc/archive.h"

#include <algorithm>
#include <utility>

IMPLEMENT_SERIAL(CStructurpath, CStringArray, 1)
IMPLEMENT_SERIAL(CUserTimeStamp, CObject, 1)

CStructurpath::CStructurpath()
    : m_pNoteA(std::make_unique<CDataNote>()), m_pNoteB(std::make_unique<CDataNote>()) {}

CStructurpath::~CStructurpath() {
  delete m_pEntry;
}

void CStructurpath::SetEntry(CTreeEntry* entry) {
  // Without this test, setting the entry already held would delete it and keep a dangling pointer.
  if (entry == m_pEntry) return;
  delete m_pEntry;
  m_pEntry = entry;
}

void CStructurpath::Reset() {
  SetEntry(nullptr);
  std::fill(std::begin(m_nNumber), std::end(m_nNumber), 0);
  m_strText.clear();
}

void CStructurpath::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    const int v = m_nWriteVersion;
    if (v < 1 || v > kNewestVersion) ThrowUnknownVersion(ar);
    ar << LONG{v};
    CStringArray::Serialize(ar);
    ar << LONG{m_nNumber[0]} << LONG{m_nNumber[1]} << LONG{m_nNumber[2]};
    // Form 4 holds numbers 1, 2, 3 and 5; form 5 puts number 4 between 3 and 5.
    if (v == 5) ar << LONG{m_nNumber[3]};
    if (v >= 4) ar << LONG{m_nNumber[4]};
    m_pNoteA->Serialize(ar);
    if (v >= 2) {
      m_pNoteB->Serialize(ar);
      ar << m_strText;
    }
    if (v >= 3) ar.WriteObject(m_pEntry);
    return;
  }
  LONG version = 0;
  ar >> version;
  if (!IsMemoryCopyArchive(ar)) Reset();
  if (version < 1 || version > kNewestVersion) ThrowUnknownVersion(ar);
  // Everything is read into locals first and taken over at the end, so a
  // load that fails half-way keeps nothing of the broken data.
  CStringArray names;
  names.Serialize(ar);
  // Starts from the present values, so a number the form lacks stays as it is: zero after the
  // reset of a file load, the old value in a memory copy.
  LONG n[5] = {m_nNumber[0], m_nNumber[1], m_nNumber[2], m_nNumber[3], m_nNumber[4]};
  ar >> n[0] >> n[1] >> n[2];
  if (version == 5) ar >> n[3];
  if (version >= 4) ar >> n[4];
  auto noteA = std::make_unique<CDataNote>();
  noteA->Serialize(ar);
  std::unique_ptr<CDataNote> noteB;
  QString text = m_strText;
  if (version >= 2) {
    noteB = std::make_unique<CDataNote>();
    noteB->Serialize(ar);
    ar >> text;
  }
  std::unique_ptr<CTreeEntry> entry;
  const bool readsEntry = version >= 3;
  if (readsEntry) entry.reset(ar.ReadOwnedObjectOf<CTreeEntry>());

  RemoveAll();
  Append(names);
  std::copy(std::begin(n), std::end(n), std::begin(m_nNumber));
  m_pNoteA = std::move(noteA);
  if (noteB) m_pNoteB = std::move(noteB);
  m_strText = std::move(text);
  if (readsEntry) SetEntry(entry.release());
  m_nWriteVersion = VersionAfterLoad(kNewestVersion, version);
}

void CStructurpath::AssignFrom(const CStructurpath& other) {
  if (&other == this) return;
  // A memory-copy load does not reset, so a source with write version 2, which stores no entry,
  // would otherwise leave the target's old entry in place.
  Reset();
  LoadFromStoredForm(*this, other);
}

bool CStructurpath::IsEqualTo(const CObject& other) const {
  return StoredFormsEqual(*this, other);
}

CUserTimeStamp::CUserTimeStamp() : CUserTimeStamp(nullptr) {}

// The stamp is read through m_pClock, so that member has to be initialised first, which its
// earlier declaration in the class ensures. A clock passed in is not owned and must outlive the
// stamp.
CUserTimeStamp::CUserTimeStamp(const ITickClock* clock)
    : m_pClock(clock ? clock : &SystemTickClock()), m_nStamp(m_pClock->GetTick()) {}

CUserTimeStamp::~CUserTimeStamp() = default;

DWORD CUserTimeStamp::Restamp() {
  m_nStamp = m_pClock->GetTick();
  return m_nStamp;
}

void CUserTimeStamp::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar << LONG{1} << m_nStamp;
    return;
  }
  LONG version = 0;
  ar >> version;
  if (!IsMemoryCopyArchive(ar)) Restamp();
  if (version != 1) ThrowUnknownVersion(ar);
  DWORD stamp = 0;
  ar >> stamp;
  m_nStamp = stamp;
  m_nWriteVersion = VersionAfterLoad(kNewestVersion, version);
}

void CUserTimeStamp::AssignFrom(const CUserTimeStamp& other) {
  if (&other == this) return;
  Restamp();
  LoadFromStoredForm(*this, other);
}

bool CUserTimeStamp::IsEqualTo(const CObject& other) const {
  return StoredFormsEqual(*this, other);
}

void CSortableIntArray::Sort(Compare compare) {
  SortRange(0, GetSize(), compare);
}

void CSortableIntArray::SortRange(int start, int count, Compare compare) {
  const int size = GetSize();
  if (start < 0 || start >= size || count <= 0) return;
  // Trims the count to what is left after start: 14 elements, start 10 and count 9 give 4. The
  // sort then works on indexes relative to base.
  count = std::min(count, size - start);
  int* base = m_values.data() + start;
  ShellSort(
      count, [&](int i, int j) { return compare(base[i], base[j]) < 0; },
      [&](int i, int j) { std::swap(base[i], base[j]); });
}
