// The object archive: the byte form of project files, folder files and
// clipboard data. Little-endian; BYTE 1, WORD 2, LONG/DWORD/BOOL/int 4,
// float 4 and double 8 bytes; texts, counts, objects and date-times in the
// framework's forms (archive.cpp describes each).
//
// An archive works in memory. A loading file archive reads the whole file
// when it is opened and then reads from memory; a storing file archive
// collects the bytes and writes the file at Flush or Close through
// WriteFileAtomically, so a failed write leaves the old file as it was.
// A storing archive writes into one buffer of its own that grows by
// doubling; each value goes straight into it.
//
// Failures are exceptions: CArchiveException for data that does not fit
// (truncated, corrupt, unknown class, wrong mode), CFileException when the
// file cannot be read or written. Loading checks every length and count
// against the bytes left before it allocates anything. After an exception
// the archive should be given up.
//
// Two points to know:
// - Destroying a storing file archive without Close writes nothing.
// - WriteString/ReadString are the plain text forms (no length, no
//   terminator); the length-prefixed string is operator<< / operator>>.
#pragma once

#include "platform/mfc/exception.h"
#include "platform/mfc/object.h"
#include "platform/win/win_types.h"

#include <QByteArray>
#include <QString>

#include <QStringView>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

class COleDateTime;

class CArchive {
 public:
  enum Mode { store = 0, load = 1 };

  // A memory archive that stores into its own buffer (GetData, TakeData).
  static CArchive ForStoring(const QString& fileName = QString());
  // A memory archive that loads the given bytes.
  static CArchive ForLoading(QByteArray data, const QString& fileName = QString());
  // A file archive over path, which is also its file name. Loading reads
  // the file now (CFileException when it cannot); storing writes nothing
  // before Flush or Close.
  static CArchive ForFile(const QString& path, Mode mode);

  CArchive(CArchive&&) noexcept;
  CArchive& operator=(CArchive&&) noexcept;
  CArchive(const CArchive&) = delete;
  CArchive& operator=(const CArchive&) = delete;
  ~CArchive();

  bool IsStoring() const { return m_mode == store; }
  bool IsLoading() const { return m_mode == load; }
  bool IsOpen() const { return !m_closed; }
  // The file name: the path of a file archive, the given name of a memory
  // archive ("." marks the copies that skip child lists).
  const QString& GetFileName() const { return m_fileName; }
  void SetFileName(const QString& name) { m_fileName = name; }

  // The bytes: what was stored so far, or what is being loaded.
  const QByteArray& GetData() const;
  // The same handed over; a storing archive starts again empty.
  QByteArray TakeData();

  // Storing: room for a record of that many bytes and objects (what the
  // last one had, say), so that the buffer and the index table are not
  // copied as they grow.
  void Reserve(size_t bytes, size_t objects = 0);
  // The classes and objects written or read so far.
  size_t GetObjectCount() const { return IsStoring() ? m_nextStoreIndex - 1 : m_loaded.size() - 1; }

  // Loading: bytes not read yet.
  size_t GetBytesLeft() const {
    return IsLoading() ? static_cast<size_t>(m_data.size()) - m_pos : 0;
  }
  bool IsBufferEmpty() const { return GetBytesLeft() == 0; }

  // Storing: a file archive writes its file (CFileException on failure);
  // a memory archive does nothing. Loading: nothing.
  void Flush();
  // Flush, then no further reading or writing. A failed write still closes.
  void Close();
  // Closes without writing anything.
  void Abort();

  // Fixed-width values. BOOL, LONG and int are the same 4-byte type, so a
  // bool or an enum goes as 4 bytes (the BOOL form); a char is one byte.
  // Types of other widths (size_t, long) must be cast to one of these.
  CArchive& operator<<(BYTE v) { return PutValue(v); }
  CArchive& operator<<(char v) { return PutValue(static_cast<BYTE>(v)); }
  CArchive& operator<<(WORD v) { return PutValue(v); }
  CArchive& operator<<(SHORT v) { return PutValue(static_cast<WORD>(v)); }
  CArchive& operator<<(LONG v) { return PutValue(static_cast<DWORD>(v)); }
  CArchive& operator<<(DWORD v) { return PutValue(v); }
  CArchive& operator<<(float v) { return PutValue(std::bit_cast<DWORD>(v)); }
  CArchive& operator<<(double v) { return PutValue(std::bit_cast<ULONGLONG>(v)); }
  CArchive& operator<<(const QString& text) { return *this << QStringView(text); }
  CArchive& operator<<(QStringView text) {
    // Empty texts (most fields of most entries) are a length of 0.
    if (!text.isEmpty()) return PutText(text);
    return PutValue(BYTE{0});
  }
  // The same bytes as the text's QString form would give.
  CArchive& operator<<(QLatin1StringView text) {
    if (!text.isEmpty()) return PutText(text);
    return PutValue(BYTE{0});
  }
  CArchive& operator<<(const COleDateTime& date);

  CArchive& operator>>(BYTE& v);
  CArchive& operator>>(char& v);
  CArchive& operator>>(WORD& v);
  CArchive& operator>>(SHORT& v);
  CArchive& operator>>(LONG& v);
  CArchive& operator>>(DWORD& v);
  CArchive& operator>>(float& v);
  CArchive& operator>>(double& v);
  CArchive& operator>>(QString& text);
  CArchive& operator>>(COleDateTime& date);

  // Raw bytes. Read answers how many it read (fewer at the end of the data).
  void Write(const void* data, UINT count);
  UINT Read(void* data, UINT count);
  // Reads exactly count bytes or throws endOfFile.
  void ReadExact(void* data, size_t count);

  // Element counts: WORD, or WORD 0xFFFF and a DWORD.
  void WriteCount(DWORD count);
  DWORD ReadCount();
  // ReadCount that refuses a count whose elements, each at least
  // minBytesPerElement long, cannot fit into the bytes left (endOfFile).
  DWORD ReadCount(size_t minBytesPerElement);

  // Plain text: the text in Windows-1252 without length or terminator
  // (characters without a code page byte become '?').
  void WriteString(const QString& text);
  // Reads up to the next line feed; the line break (LF or CR LF) is not
  // part of the text. False at the end of the data.
  bool ReadString(QString& line);

  // Objects: null, a reference to an object already in the archive, or a
  // class tag (new or known) followed by the object's data. Writing needs a
  // serialisable class. An object must outlive the storing archive: the
  // archive refers to objects by address.
  void WriteObject(const CObject* object);
  // Reads an object; with expected set, one not derived from it throws
  // badClass. An object created here whose Serialize throws is deleted.
  // *created (when given) tells a new object from a reference to one read
  // before: only new objects belong to the caller.
  CObject* ReadObject(const CRuntimeClass* expected, bool* created = nullptr);
  template <class T>
  T* ReadObjectOf(bool* created = nullptr) {
    return static_cast<T*>(ReadObject(RUNTIME_CLASS(T), created));
  }
  // For an object the reader will own (a data note, a child): it must be
  // new here, since a reference to an object read before would give that
  // object a second owner; such a reference throws badIndex. Child lists
  // use CObArray::ReadOwned.
  CObject* ReadOwnedObject(const CRuntimeClass* expected);
  template <class T>
  T* ReadOwnedObjectOf() {
    return static_cast<T*>(ReadOwnedObject(RUNTIME_CLASS(T)));
  }

  // A class tag on its own (the same index as WriteObject/ReadObject).
  void WriteClass(const CRuntimeClass* runtimeClass);
  const CRuntimeClass* ReadClass(const CRuntimeClass* expected = nullptr, UINT* schema = nullptr);

  // The stored schema of the object being loaded; answers it once, then
  // 0xFFFFFFFF (also while storing).
  UINT GetObjectSchema();

  // Loading: after a failed read, code that deletes objects it has read
  // so far makes later references to them throw badIndex instead of
  // handing out deleted objects: take the mark before reading, forget
  // after deleting.
  size_t GetLoadMark() const { return m_loaded.size(); }
  void ForgetLoadedSince(size_t mark);

 private:
  CArchive(Mode mode, QByteArray data, QString fileName, bool isFile);

  void CheckStoring() const {
    if (m_closed || m_mode != store) FailStoring();
  }
  void CheckLoading() const;
  [[noreturn]] void Fail(int cause) const;
  [[noreturn]] void FailStoring() const;
  // Storing: count bytes at the end of the record, to be written by the
  // caller before the next call.
  unsigned char* Room(size_t count) {
    if (m_nStored + count > m_room.size) Grow(count);
    unsigned char* at = m_room.at + m_nStored;
    m_nStored += count;
    return at;
  }
  void Grow(size_t count);
  void Put(const void* data, size_t count);
  const char* Take(size_t count);
  template <class T>
  void PutLE(T value) {
    unsigned char* out = Room(sizeof(T));
    if constexpr (std::endian::native == std::endian::little) {
      // The value's own bytes: one store.
      std::memcpy(out, &value, sizeof(T));
    } else {
      for (size_t i = 0; i < sizeof(T); ++i) out[i] = static_cast<unsigned char>(value >> (8 * i));
    }
  }
  template <class T>
  CArchive& PutValue(T value) {
    CheckStoring();
    PutLE<T>(value);
    return *this;
  }
  CArchive& PutText(QStringView text);
  CArchive& PutText(QLatin1StringView text);
  template <class T>
  T TakeLE();

  void WriteStringLength(DWORD length);
  DWORD ReadStringLength(bool& unicode);
  void WriteIndex(DWORD index, bool isClass);
  DWORD NextStoreIndex();
  DWORD ReadTag(WORD& word);
  const CRuntimeClass* ReadClassAfterTag(WORD word, DWORD tag, UINT& schema);
  void WriteFile();

  struct Slot {
    enum Type : unsigned char { nullRef, classRef, objectRef, deadRef } type;
    UINT schema;  // for classes: the schema stored with them
    const CRuntimeClass* runtimeClass;
    CObject* object;
  };

  Mode m_mode;
  bool m_isFile = false;
  bool m_closed = false;
  QString m_path;  // the file of a file archive
  QString m_fileName;
  // Loading: the bytes read. Storing: the record is the first m_nStored
  // bytes, the rest is room for what follows (cut off when the data is
  // asked for).
  mutable QByteArray m_data;
  size_t m_nStored = 0;
  // Storing: m_data's bytes while the archive has them to itself (none
  // once the data was handed out, or the archive moved).
  struct CRoom {
    unsigned char* at = nullptr;
    size_t size = 0;
    CRoom() = default;
    CRoom(CRoom&& other) noexcept
        : at(std::exchange(other.at, nullptr)), size(std::exchange(other.size, 0)) {}
    CRoom& operator=(CRoom&& other) noexcept {
      at = std::exchange(other.at, nullptr);
      size = std::exchange(other.size, 0);
      return *this;
    }
  };
  mutable CRoom m_room;
  size_t m_pos = 0;
  UINT m_nObjectSchema = 0xFFFFFFFF;

  // Storing: index of each object written (index 0 is null), in a table
  // of its own: an archive of a folder enters hundreds of thousands of
  // objects, and a node for each would cost more than their bytes.
  class CStoredIndexes {
   public:
    // The slot of the address: the one that holds it, or the free one it
    // would take. Valid until the next Enter.
    size_t Probe(const void* address);
    DWORD IndexAt(size_t slot) const { return m_entries[m_slots[slot].entry - 1].index; }
    bool Holds(size_t slot) const { return m_slots[slot].entry != 0; }
    // Enters the address into its free slot (from Probe).
    void Enter(size_t slot, const void* address, DWORD index) {
      // The archive's indexes end below 2^32 long before the entries do.
      m_entries.push_back(Entry{address, index});
      m_slots[slot] = Slot{static_cast<std::uint32_t>(m_entries.size()), TagOf(address)};
    }
    // Room for that many addresses without growing.
    void Reserve(size_t count);

   private:
    // The objects of one memory page take slots side by side, from a place
    // given by a multiplicative hash of the page: objects written in the
    // order they were made then share the table's cache lines instead of
    // each taking one of its own.
    size_t SlotOf(const void* address) const {
      const auto bits = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(address));
      const std::uint64_t page = (bits >> 12) * 0x9E3779B97F4A7C15ull;
      return static_cast<size_t>((page >> 20) + ((bits >> 4) & 0xFF)) & (m_slots.size() - 1);
    }
    void GrowTable(size_t size);
    static std::uint32_t TagOf(const void* address) {
      return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(address) >> 3);
    }
    struct Entry {
      const void* address;
      DWORD index;
    };
    // The addresses in the order entered. A slot holds an entry's place in
    // them plus one (0: free) and bits of its address, eight bytes, so that
    // the table stays small for the caches and a probe past another
    // address rarely reads its entry.
    struct Slot {
      std::uint32_t entry;
      std::uint32_t tag;
    };
    std::vector<Entry> m_entries;
    std::vector<Slot> m_slots;  // a power of two, at most half full
  };
  CStoredIndexes m_stored;
  // The classes written and their indexes: an archive holds a few.
  std::vector<std::pair<const CRuntimeClass*, DWORD>> m_storedClasses;
  DWORD m_nextStoreIndex = 1;
  // Loading: the classes and objects read, by index.
  std::vector<Slot> m_loaded;
  // The element rule of CObArray::ReadOwned, taken by the next object
  // array that loads.
  friend class CObArray;
  const CRuntimeClass* m_elementClass = nullptr;
  bool m_ownedElements = false;
};

// Objects through the archive's operators (the untyped extraction; the
// typed one is `ar >> pFoo` for classes declared with DECLARE_SERIAL).
CArchive& operator<<(CArchive& ar, const CObject* object);
CArchive& operator>>(CArchive& ar, CObject*& object);
CArchive& operator>>(CArchive& ar, const CObject*& object);
