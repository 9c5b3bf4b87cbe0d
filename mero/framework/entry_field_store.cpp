#include "mero/framework/entry_field_store.h"

#include <malloc.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>

namespace {

// The header: the characters of the texts (4, the top bit set when they
// are kept as 8-bit characters), the bytes of the list of other values (4).
constexpr size_t kStoreHeader = 8;
constexpr std::uint32_t kNarrowTexts = 0x80000000u;
constexpr size_t kMostTextUnits = 0x3FFFFFFF;
constexpr size_t kMostOtherBytes = 0x3FFFFFFF;
// Up to this many characters of texts their starts take 1 byte each, up to
// the second 2 bytes each, else 4.
constexpr size_t kTinyPlaces = 0xFF;
constexpr size_t kShortPlaces = 0xFFFF;
constexpr size_t kNumberBytes = 8;
constexpr size_t kDateBytes = 9;  // day number and status
// A record of the list: its key (field and slot), the bytes of its value,
// the value, and a byte of padding after a value of odd length, so that
// every record (and a text in it) starts at an even place.
constexpr size_t kOtherHead = 8;

template <class T>
[[gnu::always_inline]] inline T Load(const unsigned char* at) {
  T v;
  std::memcpy(&v, at, sizeof v);
  return v;
}
template <class T>
[[gnu::always_inline]] inline void Store(unsigned char* at, T v) {
  std::memcpy(at, &v, sizeof v);
}

size_t Even(size_t bytes) {
  return (bytes + 1) & ~size_t{1};
}

// The bytes of a record of the list whose value takes that many.
size_t RecordBytes(size_t valueBytes) {
  return kOtherHead + Even(valueBytes);
}

unsigned char* AllocateBlock(size_t size) {
  auto* block = static_cast<unsigned char*>(std::malloc(size ? size : 1));
  if (!block) throw std::bad_alloc();
  return block;
}

bool SameBits(double a, double b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// The date's bytes: the day number, then the status.
void PackDate(const COleDateTime& date, unsigned char* out) {
  std::memcpy(out, &date.m_dt, sizeof date.m_dt);
  out[8] = static_cast<unsigned char>(date.m_status);
}
COleDateTime UnpackDate(const unsigned char* in) {
  COleDateTime date;
  date.m_dt = Load<double>(in);
  date.m_status = static_cast<COleDateTime::DateTimeStatus>(in[8]);
  return date;
}

std::uint32_t KeyOf(int field, CEntryFieldStore::Slot slot) {
  return static_cast<std::uint32_t>(field) * 3 + slot;
}

// Where the parts of a block lie, from its header and its class.
struct Shape {
  size_t textUnits = 0;
  size_t otherBytes = 0;
  size_t valueBytes = 0;
  size_t texts = 0;
  // The characters of the texts kept as bytes (all of them below U+0100).
  bool narrow = false;
  size_t PlaceBytes() const {
    return textUnits <= kTinyPlaces ? 1 : textUnits <= kShortPlaces ? 2 : 4;
  }
  size_t PlacesStart() const { return Even(kStoreHeader + valueBytes); }
  // Even, so that UTF-16 characters lie at even places.
  size_t TextsStart() const {
    return Even(PlacesStart() + (texts ? (texts + 1) * PlaceBytes() : 0));
  }
  size_t UnitBytes() const { return narrow ? 1 : sizeof(char16_t); }
  size_t OthersStart() const { return Even(TextsStart() + textUnits * UnitBytes()); }
  std::uint32_t Header() const {
    return static_cast<std::uint32_t>(textUnits) | (narrow ? kNarrowTexts : 0);
  }
  size_t Size() const { return OthersStart() + otherBytes; }
  // The record after the one at the place.
  static size_t NextRecord(const unsigned char* block, size_t at) {
    return at + RecordBytes(Load<std::uint32_t>(block + at + 4));
  }
};

// A text's start in the block's table of places, whose entries take Bytes.
[[gnu::always_inline]] inline size_t LoadPlace(const unsigned char* at, size_t bytes) {
  switch (bytes) {
    case 1:
      return *at;
    case 2:
      return Load<std::uint16_t>(at);
    default:
      return Load<std::uint32_t>(at);
  }
}

[[gnu::always_inline]] inline size_t PlaceOf(const unsigned char* block, const Shape& shape,
                                             size_t text) {
  return LoadPlace(block + shape.PlacesStart() + text * shape.PlaceBytes(), shape.PlaceBytes());
}

// Whether every character has a byte of its own (below U+0100).
bool FitsNarrow(const char16_t* chars, size_t length) {
  // Four characters at a time.
  std::uint64_t bits = 0;
  size_t i = 0;
  for (; i + 4 <= length; i += 4)
    bits |= Load<std::uint64_t>(reinterpret_cast<const unsigned char*>(chars + i));
  for (; i < length; ++i) bits |= chars[i];
  return (bits & 0xFF00FF00FF00FF00ull) == 0;
}

// Characters from one text area into another, each kept as bytes or as
// UTF-16 (bytes only where they fit, as the caller checked).
void CopyUnits(unsigned char* to, bool toNarrow, size_t toAt, const unsigned char* from,
               bool fromNarrow, size_t fromAt, size_t count) {
  if (count == 0) return;
  if (toNarrow == fromNarrow) {
    const size_t unit = toNarrow ? 1 : 2;
    std::memcpy(to + toAt * unit, from + fromAt * unit, count * unit);
  } else if (toNarrow) {
    for (size_t i = 0; i < count; ++i)
      to[toAt + i] = static_cast<unsigned char>(Load<char16_t>(from + (fromAt + i) * 2));
  } else {
    for (size_t i = 0; i < count; ++i)
      Store<char16_t>(to + (toAt + i) * 2, char16_t{from[fromAt + i]});
  }
}

void WriteChars(unsigned char* to, bool toNarrow, size_t toAt, const char16_t* chars,
                size_t length) {
  if (!toNarrow) {
    std::memcpy(to + toAt * 2, chars, length * 2);
    return;
  }
  static_assert(std::endian::native == std::endian::little, "the characters as four in a word");
  size_t i = 0;
  // Four characters at a time: the low byte of each.
  for (; i + 4 <= length; i += 4) {
    const auto four = Load<std::uint64_t>(reinterpret_cast<const unsigned char*>(chars + i));
    to[toAt + i] = static_cast<unsigned char>(four);
    to[toAt + i + 1] = static_cast<unsigned char>(four >> 16);
    to[toAt + i + 2] = static_cast<unsigned char>(four >> 32);
    to[toAt + i + 3] = static_cast<unsigned char>(four >> 48);
  }
  for (; i < length; ++i) to[toAt + i] = static_cast<unsigned char>(chars[i]);
}

void WriteZero(unsigned char* to, bool toNarrow, size_t at) {
  if (toNarrow)
    to[at] = 0;
  else
    Store<char16_t>(to + at * 2, 0);
}

}  // namespace

// --- The layout of a class ---------------------------------------------------

CEntryFieldLayout::CEntryFieldLayout(std::vector<CFieldShape> fields)
    : m_fields(std::move(fields)) {
  // A flag whose default is neither 0 nor 1 is kept as a number.
  for (CFieldShape& f : m_fields)
    if (f.kind == CFieldShape::Flag && !SameBits(f.defaultNumber, 0.0) &&
        !SameBits(f.defaultNumber, 1.0))
      f.kind = CFieldShape::Number;
  size_t flags = 0;
  size_t numbers = 0;
  for (const CFieldShape& f : m_fields) {
    flags += f.kind == CFieldShape::Flag;
    numbers += f.kind == CFieldShape::Number;
  }
  const size_t flagBytes = (flags + 7) / 8;
  size_t nextFlag = 0;
  size_t nextNumber = flagBytes;
  size_t nextDate = flagBytes + numbers * kNumberBytes;
  for (const CFieldShape& f : m_fields) {
    size_t at = 0;
    switch (f.kind) {
      case CFieldShape::Text:
        at = m_nTexts++;
        break;
      case CFieldShape::Flag:
        at = nextFlag++;
        break;
      case CFieldShape::Number:
        at = nextNumber;
        nextNumber += kNumberBytes;
        break;
      case CFieldShape::Date:
        at = nextDate;
        nextDate += kDateBytes;
        break;
    }
    m_places.push_back({f.kind, static_cast<std::uint32_t>(at)});
  }
  m_nValueBytes = nextDate;
  m_defaults.assign(m_nValueBytes, 0);
  for (size_t i = 0; i < m_fields.size(); ++i) {
    const Place& place = m_places[i];
    if (place.kind == CFieldShape::Flag && m_fields[i].defaultNumber == 1.0)
      m_defaults[place.at / 8] |= static_cast<unsigned char>(1u << (place.at % 8));
    else if (place.kind == CFieldShape::Number)
      Store<double>(m_defaults.data() + place.at, m_fields[i].defaultNumber);
    else if (place.kind == CFieldShape::Date)
      PackDate(m_fields[i].defaultDate, m_defaults.data() + place.at);
  }
}

// --- The store -------------------------------------------------------------------

// A text given a new value: its number among the class's texts and its
// characters (null: back at its default, taking no characters).
struct CEntryFieldStore::TextChange {
  size_t text = 0;
  const char16_t* text16 = nullptr;
  size_t length = 0;
};

// A change of the list of other values: the record of key goes, and the
// value given (bytes or a text) comes, when there is one.
struct CEntryFieldStore::Other {
  std::uint32_t key = 0;
  const void* bytes = nullptr;
  size_t size = 0;
  const QString* text = nullptr;
  bool Adds() const { return bytes || text; }
  size_t ValueBytes() const { return text ? static_cast<size_t>(text->size()) * 2 : size; }
  size_t AddedBytes() const { return Adds() ? RecordBytes(ValueBytes()) : 0; }
};

namespace {

// The characters of a text (never null, so that an empty text is told
// from a text at its default).
const char16_t* Chars(QStringView text) {
  static const char16_t kNone = 0;
  return text.isNull() ? &kNone : reinterpret_cast<const char16_t*>(text.utf16());
}

Shape ShapeOf(const unsigned char* block, size_t valueBytes, size_t texts) {
  const std::uint32_t header = block ? Load<std::uint32_t>(block) : 0;
  return {header & ~kNarrowTexts, block ? Load<std::uint32_t>(block + 4) : 0, valueBytes, texts,
          (header & kNarrowTexts) != 0};
}

}  // namespace

CEntryFieldStore& CEntryFieldStore::operator=(CEntryFieldStore&& other) noexcept {
  if (this != &other) {
    Clear();
    m_pBlock = other.m_pBlock;
    other.m_pBlock = nullptr;
  }
  return *this;
}

CEntryFieldStore::~CEntryFieldStore() {
  Clear();
}

void CEntryFieldStore::Clear() noexcept {
  std::free(m_pBlock);
  m_pBlock = nullptr;
}

size_t CEntryFieldStore::GetBlockSize() const {
  return m_pBlock ? malloc_usable_size(m_pBlock) : 0;
}

const unsigned char* CEntryFieldStore::FindOther(const CEntryFieldLayout& layout, int field,
                                                 Slot slot) const {
  // Most blocks hold no other values.
  if (!m_pBlock || Load<std::uint32_t>(m_pBlock + 4) == 0) return nullptr;
  const Shape shape = ShapeOf(m_pBlock, layout.m_nValueBytes, layout.m_nTexts);
  const std::uint32_t key = KeyOf(field, slot);
  for (size_t at = shape.OthersStart(); at < shape.Size(); at = Shape::NextRecord(m_pBlock, at))
    if (Load<std::uint32_t>(m_pBlock + at) == key) return m_pBlock + at;
  return nullptr;
}

bool CEntryFieldStore::HasText(const CEntryFieldLayout& layout, int field) const {
  const CEntryFieldLayout::Place& place = layout.PlaceOf(field);
  if (!m_pBlock) return false;
  if (place.kind != CFieldShape::Text) return FindOther(layout, field, kText) != nullptr;
  const Shape shape = ShapeOf(m_pBlock, layout.m_nValueBytes, layout.m_nTexts);
  return PlaceOf(m_pBlock, shape, place.at + 1) != PlaceOf(m_pBlock, shape, place.at);
}

const QString* CEntryFieldStore::FindText(const CEntryFieldLayout& layout, int field,
                                          QAnyStringView& text) const {
  const CEntryFieldLayout::Place& place = layout.PlaceOf(field);
  const QString& byDefault = layout.m_fields[static_cast<size_t>(field)].defaultText;
  if (!m_pBlock) return &byDefault;
  if (place.kind != CFieldShape::Text) {
    const unsigned char* other = FindOther(layout, field, kText);
    if (!other) return &byDefault;
    text = QStringView(reinterpret_cast<const char16_t*>(other + kOtherHead),
                       static_cast<qsizetype>(Load<std::uint32_t>(other + 4) / 2));
    return nullptr;
  }
  const Shape shape = ShapeOf(m_pBlock, layout.m_nValueBytes, layout.m_nTexts);
  const size_t start = PlaceOf(m_pBlock, shape, place.at);
  const size_t end = PlaceOf(m_pBlock, shape, place.at + 1);
  if (end == start) return &byDefault;
  const unsigned char* texts = m_pBlock + shape.TextsStart();
  const auto length = static_cast<qsizetype>(end - start - 1);
  if (shape.narrow)
    text = QLatin1StringView(reinterpret_cast<const char*>(texts) + start, length);
  else
    text = QStringView(reinterpret_cast<const char16_t*>(texts) + start, length);
  return nullptr;
}

QAnyStringView CEntryFieldStore::GetTextView(const CEntryFieldLayout& layout, int field) const {
  QAnyStringView text;
  if (const QString* byDefault = FindText(layout, field, text)) return *byDefault;
  return text;
}

QString CEntryFieldStore::GetText(const CEntryFieldLayout& layout, int field) const {
  QAnyStringView text;
  // A default is handed out as the layout's own string, without a copy.
  if (const QString* byDefault = FindText(layout, field, text)) return *byDefault;
  return text.toString();
}

double CEntryFieldStore::GetNumber(const CEntryFieldLayout& layout, int field) const {
  const CEntryFieldLayout::Place& place = layout.PlaceOf(field);
  if (!m_pBlock) return layout.m_fields[static_cast<size_t>(field)].defaultNumber;
  if (place.kind == CFieldShape::Number) return Load<double>(m_pBlock + kStoreHeader + place.at);
  if (const unsigned char* other = FindOther(layout, field, kNumber))
    return Load<double>(other + kOtherHead);
  if (place.kind == CFieldShape::Flag)
    return (m_pBlock[kStoreHeader + place.at / 8] >> (place.at % 8)) & 1 ? 1.0 : 0.0;
  return layout.m_fields[static_cast<size_t>(field)].defaultNumber;
}

COleDateTime CEntryFieldStore::GetDate(const CEntryFieldLayout& layout, int field) const {
  const CEntryFieldLayout::Place& place = layout.PlaceOf(field);
  const COleDateTime& byDefault = layout.m_fields[static_cast<size_t>(field)].defaultDate;
  if (!m_pBlock) return byDefault;
  if (place.kind == CFieldShape::Date) return UnpackDate(m_pBlock + kStoreHeader + place.at);
  if (const unsigned char* other = FindOther(layout, field, kDate))
    return UnpackDate(other + kOtherHead);
  return byDefault;
}

CEntryFieldStore::CReader::CReader(const CEntryFieldStore& store,
                                   const CEntryFieldLayout& layout) noexcept
    : m_store(store), m_layout(layout), m_pBlock(store.m_pBlock) {
  if (!m_pBlock) return;
  const Shape shape = ShapeOf(m_pBlock, layout.m_nValueBytes, layout.m_nTexts);
  m_pPlaces = m_pBlock + shape.PlacesStart();
  m_pTexts = m_pBlock + shape.TextsStart();
  m_nPlaceBytes = static_cast<unsigned>(shape.PlaceBytes());
  m_bNarrow = shape.narrow;
  m_bOthers = shape.otherBytes != 0;
}

QAnyStringView CEntryFieldStore::CReader::Text(int field) const {
  const CEntryFieldLayout::Place& place = m_layout.PlaceOf(field);
  if (!m_pBlock || place.kind != CFieldShape::Text) return m_store.GetTextView(m_layout, field);
  const auto placeAt = [this](size_t text) -> size_t {
    return LoadPlace(m_pPlaces + text * m_nPlaceBytes, m_nPlaceBytes);
  };
  const size_t start = placeAt(place.at);
  const size_t end = placeAt(place.at + 1);
  if (end == start) return m_layout.m_fields[static_cast<size_t>(field)].defaultText;
  const auto length = static_cast<qsizetype>(end - start - 1);
  if (m_bNarrow) return QLatin1StringView(reinterpret_cast<const char*>(m_pTexts) + start, length);
  return QStringView(reinterpret_cast<const char16_t*>(m_pTexts) + start, length);
}

double CEntryFieldStore::CReader::Number(int field) const {
  const CEntryFieldLayout::Place& place = m_layout.PlaceOf(field);
  if (!m_pBlock) return m_layout.m_fields[static_cast<size_t>(field)].defaultNumber;
  if (place.kind == CFieldShape::Number) return Load<double>(m_pBlock + kStoreHeader + place.at);
  if (m_bOthers) return m_store.GetNumber(m_layout, field);
  if (place.kind == CFieldShape::Flag)
    return (m_pBlock[kStoreHeader + place.at / 8] >> (place.at % 8)) & 1 ? 1.0 : 0.0;
  return m_layout.m_fields[static_cast<size_t>(field)].defaultNumber;
}

COleDateTime CEntryFieldStore::CReader::Date(int field) const {
  const CEntryFieldLayout::Place& place = m_layout.PlaceOf(field);
  if (!m_pBlock) return m_layout.m_fields[static_cast<size_t>(field)].defaultDate;
  if (place.kind == CFieldShape::Date) return UnpackDate(m_pBlock + kStoreHeader + place.at);
  if (m_bOthers) return m_store.GetDate(m_layout, field);
  return m_layout.m_fields[static_cast<size_t>(field)].defaultDate;
}

unsigned char* CEntryFieldStore::Writable(const CEntryFieldLayout& layout) {
  if (m_pBlock) return m_pBlock;
  const size_t size = ShapeOf(nullptr, layout.m_nValueBytes, layout.m_nTexts).Size();
  unsigned char* block = AllocateBlock(size);
  std::memset(block, 0, size);
  if (layout.m_nValueBytes)
    std::memcpy(block + kStoreHeader, layout.m_defaults.data(), layout.m_nValueBytes);
  m_pBlock = block;
  return block;
}

void CEntryFieldStore::Rebuild(const CEntryFieldLayout& layout, const TextChange* changes,
                               size_t changeCount, const Other* other) {
  const unsigned char* old = m_pBlock;
  const Shape was = ShapeOf(old, layout.m_nValueBytes, layout.m_nTexts);
  const auto oldPlace = [&](size_t t) { return old ? PlaceOf(old, was, t) : 0; };

  // The texts: the changed ones (in the order of the texts) take the new
  // ones' characters.
  size_t removedUnits = 0;
  size_t insertedUnits = 0;
  for (size_t i = 0; i < changeCount; ++i) {
    removedUnits += oldPlace(changes[i].text + 1) - oldPlace(changes[i].text);
    insertedUnits += changes[i].text16 ? changes[i].length + 1 : 0;
  }
  // The other values: the changed one's record goes, a new one comes last.
  size_t removedAt = was.Size();
  size_t removedBytes = 0;
  if (other && old)
    for (size_t at = was.OthersStart(); at < was.Size(); at = Shape::NextRecord(old, at))
      if (Load<std::uint32_t>(old + at) == other->key) {
        removedAt = at;
        removedBytes = Shape::NextRecord(old, at) - at;
        break;
      }
  Shape next = was;
  if (insertedUnits > kMostTextUnits) throw std::bad_alloc();
  next.textUnits = was.textUnits - removedUnits + insertedUnits;
  next.otherBytes = was.otherBytes - removedBytes + (other ? other->AddedBytes() : 0);
  if (next.textUnits > kMostTextUnits || next.otherBytes > kMostOtherBytes) throw std::bad_alloc();
  // The texts are kept as bytes when every character of them fits.
  bool fits = true;
  for (size_t i = 0; i < changeCount && fits; ++i)
    fits = !changes[i].text16 || FitsNarrow(changes[i].text16, changes[i].length);
  if (fits && old && !was.narrow) {
    const auto* oldChars = reinterpret_cast<const char16_t*>(old + was.TextsStart());
    size_t c = 0;
    for (size_t t = 0; t < was.texts && fits; ++t) {
      if (c < changeCount && changes[c].text == t) {
        ++c;
        continue;
      }
      const size_t from = oldPlace(t);
      std::uint16_t units[64];
      for (size_t at = from; at < oldPlace(t + 1) && fits; at += 64) {
        const size_t n = std::min<size_t>(64, oldPlace(t + 1) - at);
        std::memcpy(units, oldChars + at, n * 2);
        fits = FitsNarrow(reinterpret_cast<const char16_t*>(units), n);
      }
    }
  }
  next.narrow = fits && next.textUnits > 0;

  unsigned char* block = AllocateBlock(next.Size());
  Store<std::uint32_t>(block, next.Header());
  Store<std::uint32_t>(block + 4, static_cast<std::uint32_t>(next.otherBytes));
  if (layout.m_nValueBytes)
    std::memcpy(block + kStoreHeader, old ? old + kStoreHeader : layout.m_defaults.data(),
                layout.m_nValueBytes);
  std::memset(block + kStoreHeader + layout.m_nValueBytes, 0,
              next.PlacesStart() - kStoreHeader - layout.m_nValueBytes);

  // Where each text starts, and the characters: unchanged runs of the old
  // block between the new texts.
  unsigned char* const texts = block + next.TextsStart();
  const unsigned char* const oldTexts = old ? old + was.TextsStart() : nullptr;
  unsigned char* const places = block + next.PlacesStart();
  const size_t placeBytes = next.PlaceBytes();
  const auto setPlace = [&](size_t t, size_t place) {
    if (placeBytes == 1)
      places[t] = static_cast<unsigned char>(place);
    else if (placeBytes == 2)
      Store<std::uint16_t>(places + t * 2, static_cast<std::uint16_t>(place));
    else
      Store<std::uint32_t>(places + t * 4, static_cast<std::uint32_t>(place));
  };
  size_t t = 0;        // the next text whose place is set
  size_t oldFrom = 0;  // the old characters not copied yet start here
  size_t newAt = 0;    // the new characters written so far
  const auto copyOldUpTo = [&](size_t text) {
    if (!old) {
      // No old block: every text before this one at its default, empty.
      for (; t < text; ++t) setPlace(t, newAt);
      return;
    }
    for (; t < text; ++t) setPlace(t, oldPlace(t) - oldFrom + newAt);
    const size_t upTo = oldPlace(text);
    if (upTo > oldFrom)
      CopyUnits(texts, next.narrow, newAt, oldTexts, was.narrow, oldFrom, upTo - oldFrom);
    newAt += upTo - oldFrom;
    oldFrom = upTo;
  };
  for (size_t i = 0; i < changeCount; ++i) {
    const TextChange& change = changes[i];
    copyOldUpTo(change.text);
    setPlace(t++, newAt);
    if (change.text16) {
      WriteChars(texts, next.narrow, newAt, change.text16, change.length);
      WriteZero(texts, next.narrow, newAt + change.length);
      newAt += change.length + 1;
    }
    oldFrom = oldPlace(change.text + 1);
  }
  if (next.texts) {
    copyOldUpTo(next.texts);
    setPlace(next.texts, newAt);
  }

  // The byte that evens the texts' end, when they are bytes of odd length.
  const size_t textsEnd = next.TextsStart() + next.textUnits * next.UnitBytes();
  if (next.OthersStart() > textsEnd) block[textsEnd] = 0;
  unsigned char* others = block + next.OthersStart();
  if (old) {
    const size_t before = removedAt - was.OthersStart();
    std::memcpy(others, old + was.OthersStart(), before);
    const size_t after = was.Size() - removedAt - removedBytes;
    std::memcpy(others + before, old + removedAt + removedBytes, after);
    others += before + after;
  }
  if (other && other->Adds()) {
    Store<std::uint32_t>(others, other->key);
    Store<std::uint32_t>(others + 4, static_cast<std::uint32_t>(other->ValueBytes()));
    if (other->text)
      std::memcpy(others + kOtherHead, other->text->constData(), other->ValueBytes());
    else
      std::memcpy(others + kOtherHead, other->bytes, other->size);
    if (other->ValueBytes() % 2) others[kOtherHead + other->ValueBytes()] = 0;
  }
  Clear();
  m_pBlock = block;
}

void CEntryFieldStore::DropIfDefault(const CEntryFieldLayout& layout) {
  if (!m_pBlock) return;
  if (Load<std::uint32_t>(m_pBlock) || Load<std::uint32_t>(m_pBlock + 4)) return;
  if (layout.m_nValueBytes &&
      std::memcmp(m_pBlock + kStoreHeader, layout.m_defaults.data(), layout.m_nValueBytes) != 0)
    return;
  Clear();
}

void CEntryFieldStore::SetOther(const CEntryFieldLayout& layout, int field, Slot slot,
                                const void* bytes, size_t size, const QString* text) {
  const unsigned char* found = FindOther(layout, field, slot);
  if (!bytes && !text && !found) return;
  if (found && bytes && !text && Load<std::uint32_t>(found + 4) == size &&
      std::memcmp(found + kOtherHead, bytes, size) == 0)
    return;
  Other change;
  change.key = KeyOf(field, slot);
  change.bytes = bytes;
  change.size = size;
  change.text = text;
  Rebuild(layout, nullptr, 0, &change);
  DropIfDefault(layout);
}

void CEntryFieldStore::SetNumber(const CEntryFieldLayout& layout, int field, double value) {
  const CEntryFieldLayout::Place& place = layout.PlaceOf(field);
  const bool isDefault = SameBits(value, layout.m_fields[static_cast<size_t>(field)].defaultNumber);
  switch (place.kind) {
    case CFieldShape::Number: {
      if (!m_pBlock && isDefault) return;
      Store<double>(Writable(layout) + kStoreHeader + place.at, value);
      DropIfDefault(layout);
      return;
    }
    case CFieldShape::Flag: {
      if (!SameBits(value, 0.0) && !SameBits(value, 1.0)) {
        SetOther(layout, field, kNumber, &value, sizeof value, nullptr);
        return;
      }
      if (!m_pBlock && isDefault) return;
      if (m_pBlock && Load<std::uint32_t>(m_pBlock + 4))
        SetOther(layout, field, kNumber, nullptr, 0, nullptr);
      unsigned char* flags = Writable(layout) + kStoreHeader + place.at / 8;
      const auto bit = static_cast<unsigned char>(1u << (place.at % 8));
      *flags = static_cast<unsigned char>(value == 1.0 ? *flags | bit : *flags & ~bit);
      DropIfDefault(layout);
      return;
    }
    default:
      SetOther(layout, field, kNumber, isDefault ? nullptr : &value, sizeof value, nullptr);
  }
}

void CEntryFieldStore::SetDate(const CEntryFieldLayout& layout, int field,
                               const COleDateTime& value) {
  const CEntryFieldLayout::Place& place = layout.PlaceOf(field);
  unsigned char bytes[kDateBytes];
  unsigned char defaultBytes[kDateBytes];
  PackDate(value, bytes);
  PackDate(layout.m_fields[static_cast<size_t>(field)].defaultDate, defaultBytes);
  const bool isDefault = std::memcmp(bytes, defaultBytes, kDateBytes) == 0;
  if (place.kind != CFieldShape::Date) {
    SetOther(layout, field, kDate, isDefault ? nullptr : bytes, kDateBytes, nullptr);
    return;
  }
  if (!m_pBlock && isDefault) return;
  std::memcpy(Writable(layout) + kStoreHeader + place.at, bytes, kDateBytes);
  DropIfDefault(layout);
}

void CEntryFieldStore::SetText(const CEntryFieldLayout& layout, int field, const QString& text) {
  const CEntryFieldLayout::Place& place = layout.PlaceOf(field);
  const bool isDefault = text == layout.m_fields[static_cast<size_t>(field)].defaultText;
  if (static_cast<size_t>(text.size()) > kMostTextUnits) throw std::bad_alloc();
  if (place.kind != CFieldShape::Text) {
    if (isDefault)
      SetOther(layout, field, kText, nullptr, 0, nullptr);
    else if (GetText(layout, field) != text)
      SetOther(layout, field, kText, nullptr, 0, &text);
    return;
  }
  const bool present = HasText(layout, field);
  if (isDefault && !present) return;
  if (!isDefault && present && GetText(layout, field) == text) return;
  const TextChange change{place.at, isDefault ? nullptr : Chars(text),
                          static_cast<size_t>(text.size())};
  Rebuild(layout, &change, 1, nullptr);
  DropIfDefault(layout);
}

bool CEntryFieldStore::SetFirstTexts(const CEntryFieldLayout& layout,
                                     std::span<const std::pair<int, QStringView>> texts) {
  constexpr size_t kAtOnce = 8;
  if (m_pBlock || texts.size() > kAtOnce) return false;
  TextChange changes[kAtOnce];
  size_t count = 0;
  size_t units = 0;
  for (const auto& [field, text] : texts) {
    const CEntryFieldLayout::Place& place = layout.PlaceOf(field);
    if (place.kind != CFieldShape::Text) return false;
    if (static_cast<size_t>(text.size()) > kMostTextUnits) throw std::bad_alloc();
    for (size_t i = 0; i < count; ++i)
      if (changes[i].text == place.at) return false;
    // A text at its default takes no characters (and one named twice is
    // left to the general way, the later text winning).
    if (text == layout.m_fields[static_cast<size_t>(field)].defaultText) {
      for (const auto& other : texts)
        if (&other.first != &field && other.first == field) return false;
      continue;
    }
    changes[count++] = {place.at, Chars(text), static_cast<size_t>(text.size())};
    units += static_cast<size_t>(text.size()) + 1;
  }
  if (count == 0) return true;
  if (units > kMostTextUnits) throw std::bad_alloc();
  for (size_t i = 1; i < count; ++i)
    for (size_t j = i; j > 0 && changes[j].text < changes[j - 1].text; --j)
      std::swap(changes[j], changes[j - 1]);
  // The block as Rebuild makes it from none: the header, the flags,
  // numbers and dates at their defaults, where each text starts, the
  // characters.
  bool fits = true;
  for (size_t c = 0; c < count && fits; ++c)
    fits = FitsNarrow(changes[c].text16, changes[c].length);
  const Shape next{units, 0, layout.m_nValueBytes, layout.m_nTexts, fits};
  unsigned char* block = AllocateBlock(next.Size());
  Store<std::uint32_t>(block, next.Header());
  Store<std::uint32_t>(block + 4, 0);
  if (layout.m_nValueBytes)
    std::memcpy(block + kStoreHeader, layout.m_defaults.data(), layout.m_nValueBytes);
  std::memset(block + kStoreHeader + layout.m_nValueBytes, 0,
              next.PlacesStart() - kStoreHeader - layout.m_nValueBytes);
  unsigned char* const places = block + next.PlacesStart();
  unsigned char* const chars = block + next.TextsStart();
  const size_t textsEnd = next.TextsStart() + units * next.UnitBytes();
  if (next.Size() > textsEnd) block[textsEnd] = 0;
  // Each text starts where the ones before it end; a text without
  // characters starts where the next one does.
  const auto fill = [&](auto width) {
    using Place = decltype(width);
    size_t newAt = 0;
    size_t t = 0;
    for (size_t c = 0; c < count; ++c) {
      for (; t <= changes[c].text; ++t)
        Store<Place>(places + t * sizeof(Place), static_cast<Place>(newAt));
      WriteChars(chars, next.narrow, newAt, changes[c].text16, changes[c].length);
      WriteZero(chars, next.narrow, newAt + changes[c].length);
      newAt += changes[c].length + 1;
    }
    for (; t <= next.texts; ++t)
      Store<Place>(places + t * sizeof(Place), static_cast<Place>(newAt));
  };
  if (next.PlaceBytes() == 1)
    fill(std::uint8_t{});
  else if (next.PlaceBytes() == 2)
    fill(std::uint16_t{});
  else
    fill(std::uint32_t{});
  m_pBlock = block;
  return true;
}

void CEntryFieldStore::SetTexts(const CEntryFieldLayout& layout,
                                std::span<const std::pair<int, QStringView>> texts) {
  // A store without a block takes texts of text fields in a block written
  // at once.
  if (SetFirstTexts(layout, texts)) return;
  // The texts of text fields in one new block, in the order of the
  // class's texts; others (and more than a few) one by one.
  constexpr size_t kAtOnce = 8;
  TextChange changes[kAtOnce];
  size_t count = 0;
  for (const auto& [field, text] : texts) {
    const CEntryFieldLayout::Place& place = layout.PlaceOf(field);
    const QString& byDefault = layout.m_fields[static_cast<size_t>(field)].defaultText;
    if (static_cast<size_t>(text.size()) > kMostTextUnits) throw std::bad_alloc();
    if (place.kind != CFieldShape::Text) {
      SetText(layout, field, text.toString());
      continue;
    }
    const bool isDefault = text == byDefault;
    const TextChange change{place.at, isDefault ? nullptr : Chars(text),
                            static_cast<size_t>(text.size())};
    // A field named twice takes the later text.
    TextChange* known = std::find_if(changes, changes + count,
                                     [&](const TextChange& c) { return c.text == place.at; });
    if (known != changes + count) {
      *known = change;
      continue;
    }
    const bool present = HasText(layout, field);
    if (isDefault && !present) continue;
    if (!isDefault && present && GetTextView(layout, field) == text) continue;
    if (count == kAtOnce) {
      SetText(layout, field, text.toString());
      continue;
    }
    changes[count++] = change;
  }
  if (count == 0) return;
  // In the order of the texts (a few: by insertion).
  for (size_t i = 1; i < count; ++i)
    for (size_t j = i; j > 0 && changes[j].text < changes[j - 1].text; --j)
      std::swap(changes[j], changes[j - 1]);
  Rebuild(layout, changes, count, nullptr);
  DropIfDefault(layout);
}
