/*
 * Implements a table of text rows held by pointer and a key/value text pair, both archived behind
 * a version number. Loading reads and checks the version first, builds the new content in locals
 * and takes it over at the end. Assigning and comparing go through the same stored form, so
 * Serialize decides what is copied and what counts as equal. Outside loading, SetCell is what
 * creates rows and cells.
 */
#include "mero/framework/string_table.h"

#include "mero/framework/archive_copy.h"
#include "mero/framework/stored_version.h"
#include "platform/mfc/archive.h"

#include <algorithm>
#include <memory>
#include <vector>

IMPLEMENT_SERIAL(CStringTabelle, CObArray, 1)
IMPLEMENT_SERIAL(CStringToString, CObject, 1)

CStringTabelle::CStringTabelle() = default;

CStringTabelle::~CStringTabelle() {
  RemoveAll();
}

CStringArray* CStringTabelle::Row(int row) const {
  if (row < 0 || row >= GetSize()) return nullptr;
  return static_cast<CStringArray*>(GetAt(row));
}

void CStringTabelle::SetCell(int column, int row, const QString& text) {
  if (column < 0 || row < 0) return;
  while (GetSize() < row + 1) Add(new CStringArray);
  CStringArray* cells = Row(row);
  // The array holds plain pointers, so an element can be null; a fresh row then takes its place.
  // The loop above has already made the index valid for SetAt.
  if (!cells) {
    cells = new CStringArray;
    SetAt(row, cells);
  }
  cells->SetAtGrow(column, text);
}

QString CStringTabelle::GetCell(int column, int row) const {
  const CStringArray* cells = Row(row);
  if (!cells || column < 0 || column >= cells->GetSize()) return QString();
  return cells->GetAt(column);
}

void CStringTabelle::RemoveAll() {
  DeleteAll();
}

int CStringTabelle::GetColumnCount() const {
  qsizetype longest = 0;
  for (const CObject* row : *this) {
    if (row) longest = std::max(longest, static_cast<const CStringArray*>(row)->GetSize());
  }
  return static_cast<int>(longest);
}

void CStringTabelle::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    if (m_nVersion != 1) return;  // only version 1 has a stored form
    ar << LONG{1};
    CObArray::Serialize(ar);
    return;
  }
  LONG version = 0;
  ar >> version;
  // Runs before the version is judged, so BeforeLoad takes effect even when the load is then
  // refused.
  if (!IsMemoryCopyArchive(ar)) BeforeLoad();
  if (version != 1) ThrowUnknownVersion(ar);
  // The rows are read apart from the table, each of them a new text row,
  // so that a broken archive leaves the table as it was.
  const DWORD count = ar.ReadCount(2);
  std::vector<std::unique_ptr<CStringArray>> rows;
  for (DWORD i = 0; i < count; ++i) {
    CStringArray* row = ar.ReadOwnedObjectOf<CStringArray>();
    // A null row in the archive becomes an empty row, which keeps the numbers of the later rows in
    // place.
    rows.emplace_back(row ? row : new CStringArray);
  }
  RemoveAll();
  for (auto& row : rows) Add(row.release());
  m_nVersion = VersionAfterLoad(kNewestVersion, version);
}

void CStringTabelle::AssignFrom(const CStringTabelle& other) {
  if (&other == this) return;
  LoadFromStoredForm(*this, other);
}

bool CStringTabelle::IsEqualTo(const CObject& other) const {
  return StoredFormsEqual(*this, other);
}

CStringToString::CStringToString() = default;

CStringToString::CStringToString(const QString& key, const QString& value)
    : m_strKey(key), m_strValue(value) {}

CStringToString* CStringToString::CopyOf(const CStringToString& other) {
  auto copy = std::make_unique<CStringToString>();
  LoadFromStoredForm(*copy, other);
  return copy.release();
}

CStringToString::~CStringToString() = default;

void CStringToString::Clear() {
  m_strKey.clear();
  m_strValue.clear();
}

void CStringToString::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    if (m_nVersion != 1) return;
    ar << LONG{1};
    CObject::Serialize(ar);
    ar << m_strKey << m_strValue;
    return;
  }
  LONG version = 0;
  ar >> version;
  // A file load empties the pair before the version check, so a refused version leaves both texts
  // empty. A memory copy skips this and keeps the old texts until both new ones have been read.
  if (!IsMemoryCopyArchive(ar)) Clear();
  if (version != 1) ThrowUnknownVersion(ar);
  CObject::Serialize(ar);
  QString key;
  QString value;
  ar >> key >> value;
  m_strKey = std::move(key);
  m_strValue = std::move(value);
  m_nVersion = VersionAfterLoad(kNewestVersion, version);
}

void CStringToString::AssignFrom(const CStringToString& other) {
  if (&other == this) return;
  Clear();
  LoadFromStoredForm(*this, other);
}

bool CStringToString::IsEqualTo(const CObject& other) const {
  return StoredFormsEqual(*this, other);
}
