// The byte forms:
// - string: length < 255 as one BYTE; else 0xFF and a WORD length when it is
//   < 0xFFFE; else 0xFF, WORD 0xFFFF and a DWORD length; then the text in
//   Windows-1252. A text with a character outside the code page is written
//   whole in the Unicode form: 0xFF, WORD 0xFFFE, the length as before
//   (UTF-16 code units), then UTF-16LE.
// - count: WORD, or WORD 0xFFFF and a DWORD when it is 0xFFFF or more.
// - object: null is WORD 0. A new class is WORD 0xFFFF, WORD schema, WORD
//   name length and the ASCII name; a class written before is WORD
//   0x8000|index; an object written before is WORD index. An index of
//   0x7FFF or more is WORD 0x7FFF and a DWORD (0x80000000 set for a class).
//   Classes and objects share one index, counted from 1 in each archive.
// - date-time: int32 status, then the double day number.
#include "platform/mfc/archive.h"

#include "platform/mfc/arrays.h"
#include "platform/mfc/datetime.h"
#include "platform/win/codepage.h"
#include "platform/win/safe_file.h"

#include <QFile>
#include <QFileInfo>

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace {

constexpr WORD kNullTag = 0;
constexpr WORD kNewClassTag = 0xFFFF;
constexpr WORD kClassTag = 0x8000;
constexpr WORD kBigObjectTag = 0x7FFF;
constexpr DWORD kBigClassTag = 0x80000000u;
constexpr DWORD kMaxIndex = 0x7FFFFFFEu;

// A record or table of this size on takes memory of huge pages where the
// system offers them on request: a folder of a hundred thousand documents
// writes a record of some twenty megabytes, which would otherwise fault
// in page by page at each write.
constexpr size_t kHugeFromBytes = size_t(4) << 20;

// Asks for huge pages for the whole ones inside the memory, before it is
// first written (advice only: without them it stays small pages).
void AdviseHugePages(void* memory, size_t bytes) {
  constexpr std::uintptr_t kHugePage = std::uintptr_t(2) << 20;
  const auto start = reinterpret_cast<std::uintptr_t>(memory);
  const std::uintptr_t first = (start + kHugePage - 1) & ~(kHugePage - 1);
  const std::uintptr_t end = (start + bytes) & ~(kHugePage - 1);
  if (end > first) (void)madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
}
// Longer names are no class of ours; refusing them early keeps a corrupt
// length from being taken for a name.
constexpr size_t kMaxClassNameLength = 255;

std::string NativePath(const QString& path) {
  return QFile::encodeName(path).toStdString();
}

// Characters that need no table look-up: ASCII and Latin-1 above 0x9F.
inline bool DirectCp1252(char16_t u) {
  return u < 0x80 || (u >= 0xA0 && u <= 0xFF);
}

void RegisterFrameworkClasses() {
  // The archive form itself names these classes; they must be found by
  // name even when nothing else in the program mentions them.
  static const bool done =
      (RegisterRuntimeClasses({RUNTIME_CLASS(CObArray), RUNTIME_CLASS(CStringArray)}), true);
  (void)done;
}

}  // namespace

CArchive::CArchive(Mode mode, QByteArray data, QString fileName, bool isFile)
    : m_mode(mode), m_isFile(isFile), m_fileName(std::move(fileName)), m_data(std::move(data)) {
  RegisterFrameworkClasses();
  if (isFile) m_path = m_fileName;
  if (mode == load) m_loaded.push_back({Slot::nullRef, 0, nullptr, nullptr});
}

CArchive CArchive::ForStoring(const QString& fileName) {
  return CArchive(store, QByteArray(), fileName, false);
}

CArchive CArchive::ForLoading(QByteArray data, const QString& fileName) {
  return CArchive(load, std::move(data), fileName, false);
}

CArchive CArchive::ForFile(const QString& path, Mode mode) {
  if (mode == store) return CArchive(store, QByteArray(), path, true);
  const QFileInfo info(path);
  if (!info.exists()) throw CFileException(CFileException::fileNotFound, path);
  if (!info.isReadable()) throw CFileException(CFileException::accessDenied, path);
  std::string bytes;
  std::string error;
  if (!ReadWholeFile(NativePath(path), bytes, &error)) {
    throw CFileException(CFileException::hardIO, path, QString::fromStdString(error));
  }
  return CArchive(load, QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())), path, true);
}

CArchive::CArchive(CArchive&&) noexcept = default;
CArchive& CArchive::operator=(CArchive&&) noexcept = default;
CArchive::~CArchive() = default;

const QByteArray& CArchive::GetData() const {
  if (IsStoring() && static_cast<size_t>(m_data.size()) != m_nStored)
    m_data.resize(static_cast<qsizetype>(m_nStored));
  // Handed out: the next write makes the bytes its own again.
  m_room = CRoom();
  return m_data;
}

QByteArray CArchive::TakeData() {
  GetData();
  // The room beyond the record goes with it only when it is small.
  if (IsStoring() && static_cast<size_t>(m_data.capacity()) - m_nStored > m_nStored / 8)
    m_data.squeeze();
  QByteArray out = std::move(m_data);
  m_data.clear();
  m_nStored = 0;
  m_pos = 0;
  return out;
}

// ---------------------------------------------------------------------------
// Opening state

void CArchive::Fail(int cause) const {
  throw CArchiveException(cause, m_fileName);
}

void CArchive::FailStoring() const {
  if (m_closed) Fail(CArchiveException::generic);
  Fail(CArchiveException::readOnly);
}

void CArchive::CheckLoading() const {
  if (m_closed) Fail(CArchiveException::generic);
  if (!IsLoading()) Fail(CArchiveException::writeOnly);
}

void CArchive::WriteFile() {
  std::string error;
  const QByteArray& data = GetData();
  if (!WriteFileAtomically(NativePath(m_path),
                           std::string_view(data.constData(), static_cast<size_t>(data.size())),
                           &error)) {
    throw CFileException(CFileException::hardIO, m_path, QString::fromStdString(error));
  }
}

void CArchive::Flush() {
  if (m_closed) Fail(CArchiveException::generic);
  if (IsStoring() && m_isFile) WriteFile();
}

void CArchive::Close() {
  if (m_closed) return;
  m_closed = true;
  if (IsStoring() && m_isFile) WriteFile();
}

void CArchive::Abort() {
  m_closed = true;
}

// ---------------------------------------------------------------------------
// Bytes

void CArchive::Grow(size_t count) {
  const size_t needed = m_nStored + count;
  constexpr size_t kMost = static_cast<size_t>(std::numeric_limits<qsizetype>::max() / 2);
  if (needed < m_nStored || needed > kMost) Fail(CArchiveException::generic);
  const auto current = static_cast<size_t>(m_data.size());
  if (needed > current) {
    const size_t doubled = std::max<size_t>(2 * current, 256);
    const size_t size = std::min(std::max(needed, doubled), kMost);
    if (size >= kHugeFromBytes) {
      // The record of a large folder: memory asked for in huge pages
      // before its bytes are written, then the bytes stored so far.
      QByteArray larger(static_cast<qsizetype>(size), Qt::Uninitialized);
      AdviseHugePages(larger.data(), size);
      if (m_nStored > 0) std::memcpy(larger.data(), m_data.constData(), m_nStored);
      m_data = std::move(larger);
    } else {
      m_data.resize(static_cast<qsizetype>(size));
    }
  }
  // The bytes to itself again (a copy where they were handed out).
  m_room.at = reinterpret_cast<unsigned char*>(m_data.data());
  m_room.size = static_cast<size_t>(m_data.size());
}

void CArchive::Reserve(size_t bytes, size_t objects) {
  if (!IsStoring()) return;
  if (bytes > m_nStored) Grow(bytes - m_nStored);
  m_stored.Reserve(objects);
}

[[gnu::always_inline]] inline void CArchive::Put(const void* data, size_t count) {
  std::memcpy(Room(count), data, count);
}

const char* CArchive::Take(size_t count) {
  if (count > static_cast<size_t>(m_data.size()) - m_pos) Fail(CArchiveException::endOfFile);
  const char* p = m_data.constData() + m_pos;
  m_pos += count;
  return p;
}

template <class T>
T CArchive::TakeLE() {
  const auto* p = reinterpret_cast<const unsigned char*>(Take(sizeof(T)));
  T value = 0;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&value, p, sizeof(T));
  } else {
    for (size_t i = 0; i < sizeof(T); ++i) value |= static_cast<T>(static_cast<T>(p[i]) << (8 * i));
  }
  return value;
}

void CArchive::Write(const void* data, UINT count) {
  CheckStoring();
  if (count > 0) Put(data, count);
}

UINT CArchive::Read(void* data, UINT count) {
  CheckLoading();
  const size_t n = std::min<size_t>(count, GetBytesLeft());
  if (n > 0) std::memcpy(data, Take(n), n);
  return static_cast<UINT>(n);
}

void CArchive::ReadExact(void* data, size_t count) {
  CheckLoading();
  const char* p = Take(count);
  if (count > 0) std::memcpy(data, p, count);
}

// ---------------------------------------------------------------------------
// Fixed-width values

CArchive& CArchive::operator>>(BYTE& v) {
  CheckLoading();
  v = TakeLE<BYTE>();
  return *this;
}

CArchive& CArchive::operator>>(char& v) {
  BYTE b;
  *this >> b;
  v = static_cast<char>(b);
  return *this;
}

CArchive& CArchive::operator>>(WORD& v) {
  CheckLoading();
  v = TakeLE<WORD>();
  return *this;
}

CArchive& CArchive::operator>>(SHORT& v) {
  WORD w;
  *this >> w;
  v = static_cast<SHORT>(w);
  return *this;
}

CArchive& CArchive::operator>>(DWORD& v) {
  CheckLoading();
  v = TakeLE<DWORD>();
  return *this;
}

CArchive& CArchive::operator>>(LONG& v) {
  DWORD d;
  *this >> d;
  v = static_cast<LONG>(d);
  return *this;
}

CArchive& CArchive::operator>>(float& v) {
  DWORD bits;
  *this >> bits;
  std::memcpy(&v, &bits, sizeof v);
  return *this;
}

CArchive& CArchive::operator>>(double& v) {
  CheckLoading();
  const ULONGLONG bits = TakeLE<ULONGLONG>();
  std::memcpy(&v, &bits, sizeof v);
  return *this;
}

// ---------------------------------------------------------------------------
// Counts

void CArchive::WriteCount(DWORD count) {
  CheckStoring();
  if (count < 0xFFFF) {
    PutLE<WORD>(static_cast<WORD>(count));
  } else {
    PutLE<WORD>(0xFFFF);
    PutLE<DWORD>(count);
  }
}

DWORD CArchive::ReadCount() {
  CheckLoading();
  const WORD w = TakeLE<WORD>();
  if (w != 0xFFFF) return w;
  return TakeLE<DWORD>();
}

DWORD CArchive::ReadCount(size_t minBytesPerElement) {
  const DWORD count = ReadCount();
  if (static_cast<unsigned long long>(count) * minBytesPerElement > GetBytesLeft()) {
    Fail(CArchiveException::endOfFile);
  }
  return count;
}

// ---------------------------------------------------------------------------
// Strings

[[gnu::always_inline]] inline void CArchive::WriteStringLength(DWORD length) {
  if (length < 0xFF) {
    PutLE<BYTE>(static_cast<BYTE>(length));
  } else if (length < 0xFFFE) {
    PutLE<BYTE>(0xFF);
    PutLE<WORD>(static_cast<WORD>(length));
  } else {
    PutLE<BYTE>(0xFF);
    PutLE<WORD>(0xFFFF);
    PutLE<DWORD>(length);
  }
}

DWORD CArchive::ReadStringLength(bool& unicode) {
  unicode = false;
  BYTE b = TakeLE<BYTE>();
  if (b < 0xFF) return b;
  WORD w = TakeLE<WORD>();
  if (w == 0xFFFE) {
    // The Unicode marker; the length follows in the same form.
    unicode = true;
    b = TakeLE<BYTE>();
    if (b < 0xFF) return b;
    w = TakeLE<WORD>();
  }
  if (w < 0xFFFF) return w;
  const DWORD d = TakeLE<DWORD>();
  if (d < 0xFFFFFFFFu) return d;
  // A 64-bit length: no text of that size fits into the data we hold.
  Fail(CArchiveException::endOfFile);
}

namespace {

// The text as code page bytes; false at the first character the code page
// has no byte for.
bool EncodeCp1252(const QChar* chars, size_t length, unsigned char* out) {
  size_t i = 0;
  // ASCII eight characters at a time.
  for (; i + 8 <= length; i += 8) {
    std::uint64_t words[2];
    std::memcpy(words, chars + i, sizeof words);
    if ((words[0] | words[1]) & 0xFF80FF80FF80FF80ull) break;
    for (size_t k = 0; k < 8; ++k) out[i + k] = static_cast<unsigned char>(chars[i + k].unicode());
  }
  for (; i < length; ++i) {
    const char16_t u = chars[i].unicode();
    if (DirectCp1252(u)) {
      out[i] = static_cast<unsigned char>(u);
    } else if (!UnicodeToCp1252(u, out[i])) {
      return false;
    }
  }
  return true;
}

}  // namespace

CArchive& CArchive::PutText(QStringView text) {
  CheckStoring();
  const auto length = static_cast<size_t>(text.size());
  if (length >= 0xFFFFFFFFull) Fail(CArchiveException::generic);
  // Written as code page bytes, and again in the Unicode form should a
  // character turn out to have none.
  const size_t start = m_nStored;
  WriteStringLength(static_cast<DWORD>(length));
  if (EncodeCp1252(text.data(), length, Room(length))) return *this;
  m_nStored = start;
  PutLE<BYTE>(0xFF);
  PutLE<WORD>(0xFFFE);
  WriteStringLength(static_cast<DWORD>(length));
  unsigned char* out = Room(2 * length);
  const QChar* chars = text.data();
  for (size_t i = 0; i < length; ++i) {
    const char16_t u = chars[i].unicode();
    out[2 * i] = static_cast<unsigned char>(u & 0xFF);
    out[2 * i + 1] = static_cast<unsigned char>(u >> 8);
  }
  return *this;
}

CArchive& CArchive::PutText(QLatin1StringView text) {
  CheckStoring();
  const auto length = static_cast<size_t>(text.size());
  // Latin-1 and the code page share every byte but 0x80 to 0x9F, which
  // take the general way.
  const char* bytes = text.data();
  size_t i = 0;
  // ASCII eight bytes at a time.
  for (; i + 8 <= length; i += 8) {
    std::uint64_t word;
    std::memcpy(&word, bytes + i, sizeof word);
    if (word & 0x8080808080808080ull) break;
  }
  for (; i < length; ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (byte >= 0x80 && byte < 0xA0) return PutText(QStringView(QString(text)));
  }
  if (length >= 0xFFFFFFFFull) Fail(CArchiveException::generic);
  WriteStringLength(static_cast<DWORD>(length));
  std::memcpy(Room(length), text.data(), length);
  return *this;
}

CArchive& CArchive::operator>>(QString& text) {
  CheckLoading();
  bool unicode;
  const DWORD length = ReadStringLength(unicode);
  const unsigned long long bytes = unicode ? 2ull * length : length;
  if (bytes > GetBytesLeft()) Fail(CArchiveException::endOfFile);
  const auto* in = reinterpret_cast<const unsigned char*>(Take(static_cast<size_t>(bytes)));
  if (length == 0) {
    text = QString();
    return *this;
  }
  QString result(static_cast<qsizetype>(length), Qt::Uninitialized);
  QChar* out = result.data();
  if (unicode) {
    for (DWORD i = 0; i < length; ++i) {
      out[i] = QChar(static_cast<char16_t>(in[2 * i] | (in[2 * i + 1] << 8)));
    }
  } else {
    for (DWORD i = 0; i < length; ++i) out[i] = QChar(Cp1252ToUnicode(in[i]));
  }
  text = std::move(result);
  return *this;
}

void CArchive::WriteString(const QString& text) {
  CheckStoring();
  unsigned char* out = Room(static_cast<size_t>(text.size()));
  const QChar* chars = text.constData();
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t u = chars[i].unicode();
    if (DirectCp1252(u)) {
      out[i] = static_cast<unsigned char>(u);
    } else if (!UnicodeToCp1252(u, out[i])) {
      out[i] = '?';
    }
  }
}

bool CArchive::ReadString(QString& line) {
  CheckLoading();
  line.clear();
  const size_t left = GetBytesLeft();
  if (left == 0) return false;
  const char* start = m_data.constData() + m_pos;
  const void* lf = std::memchr(start, '\n', left);
  const size_t lineLength =
      lf != nullptr ? static_cast<size_t>(static_cast<const char*>(lf) - start) : left;
  Take(lf != nullptr ? lineLength + 1 : lineLength);
  size_t textLength = lineLength;
  if (lf != nullptr && textLength > 0 && start[textLength - 1] == '\r') --textLength;
  line.resize(static_cast<qsizetype>(textLength));
  QChar* out = line.data();
  for (size_t i = 0; i < textLength; ++i) {
    out[i] = QChar(Cp1252ToUnicode(static_cast<unsigned char>(start[i])));
  }
  return true;
}

// ---------------------------------------------------------------------------
// Date-time

CArchive& CArchive::operator<<(const COleDateTime& date) {
  CheckStoring();
  const auto status = static_cast<DWORD>(static_cast<LONG>(date.m_status));
  PutLE<DWORD>(status);
  PutLE<ULONGLONG>(std::bit_cast<ULONGLONG>(date.m_dt));
  return *this;
}

CArchive& CArchive::operator>>(COleDateTime& date) {
  LONG status;
  double day;
  *this >> status >> day;
  if (status < COleDateTime::valid || status > COleDateTime::null) Fail(CArchiveException::generic);
  date.m_dt = day;
  date.m_status = static_cast<COleDateTime::DateTimeStatus>(status);
  // A valid status over a day number outside the calendar is not valid.
  if (date.m_status == COleDateTime::valid && !COleDateTime::IsValidDayNumber(day)) {
    date.m_status = COleDateTime::invalid;
  }
  return *this;
}

// ---------------------------------------------------------------------------
// Objects

// Open addressing over the addresses (SlotOf).
size_t CArchive::CStoredIndexes::Probe(const void* address) {
  // Room for one more first, so that the slot found stays the one to take.
  if ((m_entries.size() + 1) * 2 > m_slots.size())
    GrowTable(m_slots.empty() ? 64 : m_slots.size() * 2);
  const size_t mask = m_slots.size() - 1;
  const std::uint32_t tag = TagOf(address);
  for (size_t slot = SlotOf(address);; slot = (slot + 1) & mask) {
    const Slot at = m_slots[slot];
    if (at.entry == 0 || (at.tag == tag && m_entries[at.entry - 1].address == address)) return slot;
  }
}

void CArchive::CStoredIndexes::Reserve(size_t count) {
  size_t size = 64;
  while (size < 2 * (count + 1)) size *= 2;
  if (size > m_slots.size()) GrowTable(size);
  if (count > m_entries.capacity() && count * sizeof(Entry) >= kHugeFromBytes) {
    std::vector<Entry> entries;
    entries.reserve(count);
    AdviseHugePages(entries.data(), count * sizeof(Entry));
    entries.insert(entries.end(), m_entries.begin(), m_entries.end());
    m_entries.swap(entries);
  }
  m_entries.reserve(count);
}

void CArchive::CStoredIndexes::GrowTable(size_t size) {
  if (size * sizeof(Slot) >= kHugeFromBytes) {
    std::vector<Slot> table;
    table.reserve(size);
    AdviseHugePages(table.data(), size * sizeof(Slot));
    table.resize(size, Slot{0, 0});
    m_slots.swap(table);
  } else {
    m_slots.assign(size, Slot{0, 0});
  }
  const size_t mask = size - 1;
  for (size_t at = 0; at < m_entries.size(); ++at) {
    const void* address = m_entries[at].address;
    size_t slot = SlotOf(address);
    while (m_slots[slot].entry != 0) slot = (slot + 1) & mask;
    m_slots[slot] = Slot{static_cast<std::uint32_t>(at + 1), TagOf(address)};
  }
}

DWORD CArchive::NextStoreIndex() {
  if (m_nextStoreIndex > kMaxIndex) Fail(CArchiveException::generic);
  return m_nextStoreIndex++;
}

void CArchive::WriteIndex(DWORD index, bool isClass) {
  if (index < kBigObjectTag) {
    PutLE<WORD>(static_cast<WORD>(isClass ? (kClassTag | index) : index));
  } else {
    PutLE<WORD>(kBigObjectTag);
    PutLE<DWORD>(isClass ? (kBigClassTag | index) : index);
  }
}

void CArchive::WriteClass(const CRuntimeClass* runtimeClass) {
  CheckStoring();
  if (runtimeClass == nullptr || !runtimeClass->IsSerializable()) Fail(CArchiveException::badClass);
  for (const auto& [known, index] : m_storedClasses) {
    if (known != runtimeClass) continue;
    WriteIndex(index, true);
    return;
  }
  const size_t nameLength = std::strlen(runtimeClass->m_lpszClassName);
  if (nameLength == 0 || nameLength > kMaxClassNameLength) Fail(CArchiveException::badClass);
  const DWORD index = NextStoreIndex();
  PutLE<WORD>(kNewClassTag);
  PutLE<WORD>(static_cast<WORD>(runtimeClass->m_wSchema));
  PutLE<WORD>(static_cast<WORD>(nameLength));
  Put(runtimeClass->m_lpszClassName, nameLength);
  m_storedClasses.emplace_back(runtimeClass, index);
}

void CArchive::WriteObject(const CObject* object) {
  CheckStoring();
  if (object == nullptr) {
    PutLE<WORD>(kNullTag);
    return;
  }
  const size_t slot = m_stored.Probe(object);
  if (m_stored.Holds(slot)) {
    WriteIndex(m_stored.IndexAt(slot), false);
    return;
  }
  WriteClass(object->GetRuntimeClass());
  // Entered before its data, so that references to it from inside its
  // own data become back references.
  m_stored.Enter(slot, object, NextStoreIndex());
  const_cast<CObject*>(object)->Serialize(*this);
}

DWORD CArchive::ReadTag(WORD& word) {
  word = TakeLE<WORD>();
  if (word == kBigObjectTag) return TakeLE<DWORD>();
  return (static_cast<DWORD>(word & kClassTag) << 16) | (word & ~kClassTag & 0xFFFF);
}

const CRuntimeClass* CArchive::ReadClassAfterTag(WORD word, DWORD tag, UINT& schema) {
  if (word == kNewClassTag) {
    const WORD storedSchema = TakeLE<WORD>();
    const WORD nameLength = TakeLE<WORD>();
    if (nameLength == 0 || nameLength > kMaxClassNameLength) Fail(CArchiveException::badClass);
    const char* name = Take(nameLength);
    const CRuntimeClass* runtimeClass = CRuntimeClass::FromName(std::string_view(name, nameLength));
    if (runtimeClass == nullptr || !runtimeClass->IsSerializable() ||
        runtimeClass->m_pfnCreateObject == nullptr) {
      Fail(CArchiveException::badClass);
    }
    const UINT ownSchema = runtimeClass->m_wSchema & ~VERSIONABLE_SCHEMA;
    if (ownSchema != storedSchema && (runtimeClass->m_wSchema & VERSIONABLE_SCHEMA) == 0) {
      Fail(CArchiveException::badSchema);
    }
    if (m_loaded.size() > kMaxIndex) Fail(CArchiveException::generic);
    m_loaded.push_back({Slot::classRef, storedSchema, runtimeClass, nullptr});
    schema = storedSchema;
    return runtimeClass;
  }
  const DWORD index = tag & ~kBigClassTag;
  if (index == 0 || index >= m_loaded.size() || m_loaded[index].type != Slot::classRef) {
    Fail(CArchiveException::badIndex);
  }
  schema = m_loaded[index].schema;
  return m_loaded[index].runtimeClass;
}

const CRuntimeClass* CArchive::ReadClass(const CRuntimeClass* expected, UINT* schema) {
  CheckLoading();
  WORD word;
  const DWORD tag = ReadTag(word);
  if ((tag & kBigClassTag) == 0) Fail(CArchiveException::badIndex);
  UINT storedSchema;
  const CRuntimeClass* runtimeClass = ReadClassAfterTag(word, tag, storedSchema);
  if (expected != nullptr && !runtimeClass->IsDerivedFrom(expected)) {
    Fail(CArchiveException::badClass);
  }
  if (schema != nullptr) {
    *schema = storedSchema;
  } else {
    m_nObjectSchema = storedSchema;
  }
  return runtimeClass;
}

CObject* CArchive::ReadObject(const CRuntimeClass* expected, bool* created) {
  CheckLoading();
  if (created != nullptr) *created = false;
  WORD word;
  const DWORD tag = ReadTag(word);
  if ((tag & kBigClassTag) == 0) {
    if (tag >= m_loaded.size()) Fail(CArchiveException::badIndex);
    const Slot& slot = m_loaded[tag];
    if (slot.type == Slot::nullRef) return nullptr;
    if (slot.type != Slot::objectRef) Fail(CArchiveException::badIndex);
    if (expected != nullptr && !slot.object->IsKindOf(expected)) Fail(CArchiveException::badClass);
    return slot.object;
  }
  UINT schema;
  const CRuntimeClass* runtimeClass = ReadClassAfterTag(word, tag, schema);
  if (expected != nullptr && !runtimeClass->IsDerivedFrom(expected)) {
    Fail(CArchiveException::badClass);
  }
  if (m_loaded.size() > kMaxIndex) Fail(CArchiveException::generic);
  std::unique_ptr<CObject> object(runtimeClass->CreateObject());
  if (!object) Fail(CArchiveException::badClass);
  const size_t index = m_loaded.size();
  m_loaded.push_back({Slot::objectRef, 0, runtimeClass, object.get()});
  const UINT savedSchema = m_nObjectSchema;
  m_nObjectSchema = schema;
  try {
    object->Serialize(*this);
  } catch (...) {
    // The half-read object and whatever it read go; references to them
    // from later data are refused.
    m_nObjectSchema = savedSchema;
    ForgetLoadedSince(index);
    throw;
  }
  m_nObjectSchema = savedSchema;
  if (created != nullptr) *created = true;
  return object.release();
}

CObject* CArchive::ReadOwnedObject(const CRuntimeClass* expected) {
  bool created = false;
  CObject* object = ReadObject(expected, &created);
  if (object != nullptr && !created) Fail(CArchiveException::badIndex);
  return object;
}

void CArchive::ForgetLoadedSince(size_t mark) {
  for (size_t i = std::max<size_t>(mark, 1); i < m_loaded.size(); ++i) {
    if (m_loaded[i].type == Slot::objectRef) {
      m_loaded[i].type = Slot::deadRef;
      m_loaded[i].object = nullptr;
    }
  }
}

UINT CArchive::GetObjectSchema() {
  const UINT schema = m_nObjectSchema;
  m_nObjectSchema = 0xFFFFFFFF;
  return schema;
}

CArchive& operator<<(CArchive& ar, const CObject* object) {
  ar.WriteObject(object);
  return ar;
}

CArchive& operator>>(CArchive& ar, CObject*& object) {
  object = ar.ReadObject(nullptr);
  return ar;
}

CArchive& operator>>(CArchive& ar, const CObject*& object) {
  object = ar.ReadObject(nullptr);
  return ar;
}
