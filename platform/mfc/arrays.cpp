/*
 * Implements two growable, serializable arrays over std::vector, one of CObject pointers and one
 * of QString values. Index and size arguments pass through shared checks that throw
 * std::out_of_range, and the insert and remove templates do the shifting for both classes. The
 * pointer array doesn't delete elements when they are overwritten, removed or cut off; only
 * DeleteAll and the cleanup after a failed load do. ReadOwned hands its rule to
 * CObArray::Serialize through two fields of the archive, so it must set them before the read
 * starts.
 */
#include "platform/mfc/arrays.h"

#include "platform/mfc/archive.h"

#include <algorithm>
#include <stdexcept>

IMPLEMENT_SERIAL(CObArray, CObject, 0)
IMPLEMENT_SERIAL(CStringArray, CObject, 0)

namespace {

// Every element takes at least its two-byte tag or its one-byte length.
constexpr size_t kMinObjectBytes = 2;
constexpr size_t kMinStringBytes = 1;
// A count is only checked against the bytes left; the vectors grow as the
// elements actually arrive beyond this.
constexpr DWORD kMaxReserve = 4096;

[[noreturn]] void OutOfRange() {
  throw std::out_of_range("Arrayindex außerhalb des Bereichs");
}

// The sign is tested before the cast, because -1 as size_t would be a huge positive number. With
// size 3, indexes 0 to 2 pass, while -1 and 3 throw.
size_t CheckIndex(qsizetype index, size_t size) {
  if (index < 0 || static_cast<size_t>(index) >= size) OutOfRange();
  return static_cast<size_t>(index);
}

// Zero is valid and there is no upper limit here, so callers that need one compare against the
// vector themselves.
size_t CheckSize(qsizetype size) {
  if (size < 0) OutOfRange();
  return static_cast<size_t>(size);
}

// The operations both arrays share, on their vectors.
template <class T>
void InsertCopies(std::vector<T>& data, qsizetype index, const T& value, qsizetype count) {
  // Both arguments are checked before the vector is touched, so a negative one throws with the
  // data unchanged.
  const size_t at = CheckSize(index);
  const size_t n = CheckSize(count);
  const T copy = value;  // value may be an element of data
  // An insert past the end first fills the gap with null pointers or empty strings: size 2, index
  // 5, count 2 grows to 5, then puts the copies at 5 and 6, for a final size of 7.
  if (at > data.size()) data.resize(at);
  data.insert(data.begin() + static_cast<std::ptrdiff_t>(at), n, copy);
}

template <class T>
void InsertRange(std::vector<T>& data, qsizetype start, const std::vector<T>& other) {
  const size_t at = CheckSize(start);
  if (at > data.size()) data.resize(at);
  const std::vector<T> copy = other;  // other may be data itself
  data.insert(data.begin() + static_cast<std::ptrdiff_t>(at), copy.begin(), copy.end());
}

template <class T>
void RemoveRange(std::vector<T>& data, qsizetype index, qsizetype count) {
  const size_t at = CheckSize(index);
  const size_t n = CheckSize(count);
  // Subtracting after the first test avoids the overflow that at + n could have. With size 5 and
  // index 3, a count of 2 passes and 3 throws; index 5 with count 0 is allowed and removes
  // nothing.
  if (at > data.size() || n > data.size() - at) OutOfRange();
  const auto first = data.begin() + static_cast<std::ptrdiff_t>(at);
  data.erase(first, first + static_cast<std::ptrdiff_t>(n));
}

}  // namespace

// ---------------------------------------------------------------------------

CObArray::CObArray() = default;
CObArray::~CObArray() = default;

void CObArray::SetSize(qsizetype size) {
  m_data.resize(CheckSize(size), nullptr);
}

CObject* CObArray::GetAt(qsizetype index) const {
  return m_data[CheckIndex(index, m_data.size())];
}

void CObArray::SetAt(qsizetype index, CObject* element) {
  m_data[CheckIndex(index, m_data.size())] = element;
}

// The reference points into the vector, so any call that makes it reallocate leaves it dangling.
CObject*& CObArray::ElementAt(qsizetype index) {
  return m_data[CheckIndex(index, m_data.size())];
}

void CObArray::SetAtGrow(qsizetype index, CObject* element) {
  const size_t at = CheckSize(index);
  // Setting index 4 in an array of size 2 resizes to 5 and leaves slots 2 and 3 null.
  if (at >= m_data.size()) m_data.resize(at + 1, nullptr);
  m_data[at] = element;
}

qsizetype CObArray::Add(CObject* element) {
  m_data.push_back(element);
  return GetUpperBound();
}

qsizetype CObArray::Append(const CObArray& other) {
  const qsizetype first = GetSize();
  InsertRange(m_data, first, other.m_data);
  return first;
}

void CObArray::Copy(const CObArray& other) {
  if (&other != this) m_data = other.m_data;
}

// With a count above 1, every new slot holds the same pointer, not separate objects.
void CObArray::InsertAt(qsizetype index, CObject* element, qsizetype count) {
  InsertCopies<CObject*>(m_data, index, element, count);
}

void CObArray::InsertAt(qsizetype start, const CObArray& other) {
  InsertRange(m_data, start, other.m_data);
}

void CObArray::RemoveAt(qsizetype index, qsizetype count) {
  RemoveRange(m_data, index, count);
}

void CObArray::DeleteAll() {
  std::vector<CObject*> elements;
  // Emptying the member first means that an element's destructor that looks at this array finds no
  // half-deleted pointers.
  elements.swap(m_data);
  std::sort(elements.begin(), elements.end());
  // Sorting puts equal pointers side by side so that unique can drop repeats; {a, b, a} deletes a
  // and b once each. Nulls need no test, since deleting null does nothing.
  elements.erase(std::unique(elements.begin(), elements.end()), elements.end());
  for (CObject* element : elements) delete element;
}

void CObArray::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    if (m_data.size() > 0xFFFFFFFFu)
      throw CArchiveException(CArchiveException::generic, ar.GetFileName());
    ar.WriteCount(static_cast<DWORD>(m_data.size()));
    for (const CObject* element : m_data) ar.WriteObject(element);
    return;
  }
  // The rule of ReadOwned holds for this array only, not for arrays
  // inside its elements.
  const CRuntimeClass* const elementClass = ar.m_elementClass;
  const bool owned = ar.m_ownedElements;
  // The fields are cleared before any element is read, since a nested array's Serialize would
  // otherwise pick up the same rule.
  ar.m_elementClass = nullptr;
  ar.m_ownedElements = false;
  const DWORD count = ar.ReadCount(kMinObjectBytes);
  // Pointers held before the load are dropped here, not deleted.
  m_data.clear();
  m_data.reserve(std::min(count, kMaxReserve));
  const size_t mark = ar.GetLoadMark();
  std::vector<CObject*> created;
  try {
    for (DWORD i = 0; i < count; ++i) {
      bool isNew = false;
      CObject* element = ar.ReadObject(elementClass, &isNew);
      // Under the owned rule each non-null element must be created by this very read. An object
      // already loaded would end up with two owners, or twice in this array.
      if (owned && element != nullptr && !isNew) {
        throw CArchiveException(CArchiveException::badIndex, ar.GetFileName());
      }
      m_data.push_back(element);
      if (isNew) created.push_back(element);
    }
  } catch (...) {
    m_data.clear();
    // Only objects this loop created are deleted, newest first; elements that came back as
    // existing objects are left alone.
    for (auto it = created.rbegin(); it != created.rend(); ++it) delete *it;
    ar.ForgetLoadedSince(mark);
    throw;
  }
}

CObArray* CObArray::ReadOwned(CArchive& ar, const CRuntimeClass* elementClass) {
  struct RuleScope {
    CArchive& ar;
    // Serialize clears the fields itself, but it may not run, for example if the read throws
    // first, so the destructor resets them on every way out.
    ~RuleScope() {
      ar.m_elementClass = nullptr;
      ar.m_ownedElements = false;
    }
  } scope{ar};
  ar.m_elementClass = elementClass;
  ar.m_ownedElements = true;
  bool created = false;
  CObArray* array = ar.ReadObjectOf<CObArray>(&created);
  // Null is passed on to the caller, but an array that had already been loaded is refused, because
  // the caller is to own the result.
  if (array != nullptr && !created) {
    throw CArchiveException(CArchiveException::badIndex, ar.GetFileName());
  }
  return array;
}

// ---------------------------------------------------------------------------

CStringArray::CStringArray() = default;
CStringArray::~CStringArray() = default;

void CStringArray::SetSize(qsizetype size) {
  m_data.resize(CheckSize(size));
}

const QString& CStringArray::GetAt(qsizetype index) const {
  return m_data[CheckIndex(index, m_data.size())];
}

void CStringArray::SetAt(qsizetype index, const QString& text) {
  m_data[CheckIndex(index, m_data.size())] = text;
}

QString& CStringArray::ElementAt(qsizetype index) {
  return m_data[CheckIndex(index, m_data.size())];
}

void CStringArray::SetAtGrow(qsizetype index, const QString& text) {
  const size_t at = CheckSize(index);
  if (at >= m_data.size()) m_data.resize(at + 1);
  m_data[at] = text;
}

qsizetype CStringArray::Add(const QString& text) {
  m_data.push_back(text);
  return GetUpperBound();
}

qsizetype CStringArray::Append(const CStringArray& other) {
  const qsizetype first = GetSize();
  InsertRange(m_data, first, other.m_data);
  return first;
}

void CStringArray::Copy(const CStringArray& other) {
  if (&other != this) m_data = other.m_data;
}

void CStringArray::InsertAt(qsizetype index, const QString& text, qsizetype count) {
  InsertCopies(m_data, index, text, count);
}

void CStringArray::InsertAt(qsizetype start, const CStringArray& other) {
  InsertRange(m_data, start, other.m_data);
}

void CStringArray::RemoveAt(qsizetype index, qsizetype count) {
  RemoveRange(m_data, index, count);
}

void CStringArray::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    if (m_data.size() > 0xFFFFFFFFu)
      throw CArchiveException(CArchiveException::generic, ar.GetFileName());
    ar.WriteCount(static_cast<DWORD>(m_data.size()));
    for (const QString& text : m_data) ar << text;
    return;
  }
  const DWORD count = ar.ReadCount(kMinStringBytes);
  // Strings are gathered in a local vector and moved in only at the end, so a read that throws
  // leaves the old contents intact.
  std::vector<QString> loaded;
  loaded.reserve(std::min(count, kMaxReserve));
  for (DWORD i = 0; i < count; ++i) {
    QString text;
    ar >> text;
    loaded.push_back(std::move(text));
  }
  m_data = std::move(loaded);
}
