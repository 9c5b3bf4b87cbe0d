// The field values of an entry of the entry class pattern (CPatternEntry),
// kept in one owned block, and where a class keeps each of its fields in
// such a block (CEntryFieldLayout, made once per class from its field
// table).
//
// Every field has three values, as the pattern's accessors read them: a
// text, a number (integers, booleans, choices and decimals) and a date. Its
// own value (the text of a text field, the date of a date field, the number
// of the others) has a place of its own in the block: a bit for a flag
// whose value is 0 or 1, 8 bytes for another number, 9 for a date (day
// number and status), the start of its characters for a text. A text at
// its default takes no characters; the other two values of a field, and a
// flag that holds neither 0 nor 1, are stored only while they differ from
// their defaults (a list at the end of the block). An entry whose values
// all stand at their defaults holds no block at all.
//
// The block is a plain allocation of the store's own: a header (the
// characters of the texts, the bytes of the list at the end), the flags,
// numbers and dates of the class, where each text starts (1 byte each, 2 once the texts pass 255
// characters, 4 once the texts pass 65535 characters) and where the last one ends, the characters
// of the texts, each closed by a zero, then the list of the other values. The characters are one
// byte each while every character of the block's texts lies below U+0100 (as the texts of files in
// Windows-1252 mostly do), else UTF-16; a text given a character beyond
// makes all of the block's texts UTF-16. Where each part lies is worked
// out in one place (the shape of a block, entry_field_store.cpp). A text
// is read as a view of its characters in the block (GetTextView: Latin-1
// or UTF-16, valid until the store changes) or as a string of its own
// (GetText).
#pragma once

#include "platform/mfc/datetime.h"

#include <QAnyStringView>
#include <QString>
#include <QStringView>

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <utility>
#include <vector>

// What the store needs to know of a field: the kind of its own value and
// the defaults of its three values.
struct CFieldShape {
  enum Kind : unsigned char { Text, Number, Flag, Date };
  Kind kind = Text;  // Flag: a number whose default is 0 or 1
  QString defaultText;
  double defaultNumber = 0;
  COleDateTime defaultDate;
};

class CEntryFieldLayout {
 public:
  CEntryFieldLayout() = default;
  explicit CEntryFieldLayout(std::vector<CFieldShape> fields);
  size_t GetFieldCount() const { return m_fields.size(); }

 private:
  friend class CEntryFieldStore;
  struct Place {
    CFieldShape::Kind kind;
    // Flags: the bit; numbers and dates: the byte; texts: the number of the
    // text among those of the class.
    std::uint32_t at;
  };
  const Place& PlaceOf(int field) const { return m_places.at(static_cast<size_t>(field)); }
  std::vector<CFieldShape> m_fields;
  std::vector<Place> m_places;
  size_t m_nValueBytes = 0;  // of the flags, numbers and dates
  size_t m_nTexts = 0;
  std::vector<unsigned char> m_defaults;  // the flags, numbers and dates at their defaults
};

class CEntryFieldStore {
 public:
  enum Slot : unsigned char { kText = 0, kNumber = 1, kDate = 2 };

  CEntryFieldStore() noexcept = default;
  CEntryFieldStore(CEntryFieldStore&& other) noexcept : m_pBlock(other.m_pBlock) {
    other.m_pBlock = nullptr;
  }
  CEntryFieldStore& operator=(CEntryFieldStore&& other) noexcept;
  CEntryFieldStore(const CEntryFieldStore&) = delete;
  CEntryFieldStore& operator=(const CEntryFieldStore&) = delete;
  ~CEntryFieldStore();

  // The value of the field: the stored one, else its default. A field the
  // layout does not have throws std::out_of_range.
  QString GetText(const CEntryFieldLayout& layout, int field) const;
  // The field's text without a copy: its characters in the block (or in
  // the layout's default); valid until the store next changes or goes.
  QAnyStringView GetTextView(const CEntryFieldLayout& layout, int field) const;
  double GetNumber(const CEntryFieldLayout& layout, int field) const;
  COleDateTime GetDate(const CEntryFieldLayout& layout, int field) const;
  // Stores the value; one that equals its default (a text of the same
  // characters, a number or date of the same bits) takes no bytes of its
  // own. Throws std::bad_alloc when the block cannot grow (the store is
  // then as it was).
  void SetText(const CEntryFieldLayout& layout, int field, const QString& text);
  void SetNumber(const CEntryFieldLayout& layout, int field, double value);
  void SetDate(const CEntryFieldLayout& layout, int field, const COleDateTime& value);
  // Several texts stored at once, with one new block for all of them.
  void SetTexts(const CEntryFieldLayout& layout,
                std::initializer_list<std::pair<int, QStringView>> texts) {
    SetTexts(layout, std::span(texts.begin(), texts.size()));
  }
  void SetTexts(const CEntryFieldLayout& layout,
                std::span<const std::pair<int, QStringView>> texts);

  // The values of a store read field after field, as the write of a
  // record reads them: where the parts of the block lie is worked out once
  // for all of them. The same values as GetTextView, GetNumber and GetDate;
  // valid while the store does not change.
  class CReader {
   public:
    CReader(const CEntryFieldStore& store, const CEntryFieldLayout& layout) noexcept;
    QAnyStringView Text(int field) const;
    double Number(int field) const;
    COleDateTime Date(int field) const;

   private:
    const CEntryFieldStore& m_store;
    const CEntryFieldLayout& m_layout;
    const unsigned char* m_pBlock;
    const unsigned char* m_pPlaces = nullptr;
    const unsigned char* m_pTexts = nullptr;
    unsigned m_nPlaceBytes = 0;
    bool m_bNarrow = false;
    // Whether the list of other values holds any (then read as the store
    // reads it).
    bool m_bOthers = false;
  };

  // Every value back to its default.
  void Clear() noexcept;
  // Whether the field's own text differs from its default.
  bool HasText(const CEntryFieldLayout& layout, int field) const;
  // The bytes the block holds (0 when there is none).
  size_t GetBlockSize() const;

 private:
  struct TextChange;
  struct Other;
  // The bytes of the block, made at the defaults when there is none.
  unsigned char* Writable(const CEntryFieldLayout& layout);
  // A new block with the texts (in the order of the class's texts) or the
  // other value changed.
  void Rebuild(const CEntryFieldLayout& layout, const TextChange* changes, size_t changeCount,
               const Other* other);
  // The field's own text: the layout's default (returned), or null with
  // the view of its characters in the block.
  const QString* FindText(const CEntryFieldLayout& layout, int field, QAnyStringView& text) const;
  // The store's value of a field's other slot, or null.
  const unsigned char* FindOther(const CEntryFieldLayout& layout, int field, Slot slot) const;
  void SetOther(const CEntryFieldLayout& layout, int field, Slot slot, const void* bytes,
                size_t size, const QString* text);
  // Frees the block when every value stands at its default again.
  void DropIfDefault(const CEntryFieldLayout& layout);
  // SetTexts on a store without a block, of text fields each named once:
  // the block written at once. False (nothing done) for any other list.
  bool SetFirstTexts(const CEntryFieldLayout& layout,
                     std::span<const std::pair<int, QStringView>> texts);

  unsigned char* m_pBlock = nullptr;
};
