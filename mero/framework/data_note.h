// The data note: the identity stamp that every entry owns. It carries the
// entry's number (the id that the user interface, the XML form and links
// between entries use), a second number, a text, four date stamps and the
// display type name of the entry's class.
//
// Numbers are unique within one tree of documents. Each document counts
// its highest number; the root document maps entry keys to entries. A key
// is the pair (document number, note id), so that ids of any size stay
// apart between documents.
#pragma once

#include "platform/mfc/datetime.h"
#include "platform/mfc/object.h"
#include "platform/win/win_types.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class CArchive;
class CTreeDocument;
class CTreeEntry;
struct CFoldedNote;

class CDataNote : public CObject {
  DECLARE_SERIAL(CDataNote)

 public:
  CDataNote();
  ~CDataNote() override;
  CDataNote(const CDataNote&) = delete;
  CDataNote& operator=(const CDataNote&) = delete;

  // A copy through the stored form (the other object stores itself, the
  // new note loads); the other object must be a data note.
  static CDataNote* CopyOf(const CObject& other);
  // Reset, then load the other note's stored form.
  void AssignFrom(const CObject& other);
  // Two notes are equal when their ids and their values are equal.
  bool IsEqualNote(const CDataNote& other) const;

  void Serialize(CArchive& ar) override;

  virtual int GetId() const { return m_nId; }
  virtual void SetId(int id) { m_nId = id; }
  virtual int GetValue() const { return m_nValue; }
  virtual void SetValue(int value) { m_nValue = value; }
  virtual QString GetText() const { return OwnText(); }
  virtual void SetText(const QString& text) { StoreText(text); }
  virtual COleDateTime GetStamp1() const { return GetStamp(0); }
  virtual void SetStamp1(const COleDateTime& stamp) { SetStamp(0, stamp); }
  virtual COleDateTime GetStamp2() const { return GetStamp(1); }
  virtual void SetStamp2(const COleDateTime& stamp) { SetStamp(1, stamp); }
  virtual COleDateTime GetStamp3() const { return GetStamp(2); }
  virtual void SetStamp3(const COleDateTime& stamp) { SetStamp(2, stamp); }
  virtual COleDateTime GetStamp4() const { return GetStamp(3); }
  virtual void SetStamp4(const COleDateTime& stamp) { SetStamp(3, stamp); }
  virtual QString GetTypeText() const { return m_pTail ? m_pTail->typeText : QString(); }
  virtual void SetTypeText(const QString& text);
  // Id and value 0, texts empty, all stamps now.
  virtual void Reset();

  int GetWriteVersion() const { return m_pTail ? m_pTail->writeVersion : kCurrentVersion; }
  void SetWriteVersion(int version);

  static constexpr int kCurrentVersion = 1;

 private:
  friend struct CFoldedNote;
  static constexpr int kStamps = 4;
  // What a note seldom holds apart from its type text: a text, four
  // differing stamps, another write version. A tail that holds only a type
  // text is shared by every note of that type text (a pooled tail: made
  // once, never changed, never freed); a note changes a copy of its own.
  struct Tail {
    QString typeText;
    QString text;
    std::unique_ptr<COleDateTime[]> stamps;  // the four, while they differ
    int writeVersion = kCurrentVersion;
    bool pooled = false;
    bool IsPlain() const { return text.isEmpty() && !stamps && writeVersion == kCurrentVersion; }
  };
  // The pooled tail of the type text (null for an empty one, or when the
  // pool is full).
  static Tail* PooledTail(const QString& typeText);
  // The note's own tail, made (or copied from the pooled one) for a change.
  Tail& OwnTail();
  // After a change: a plain own tail gives way to the pooled one (or to
  // none).
  void SettleTail();
  void DropTail();

  COleDateTime GetStamp(int index) const;
  void SetStamp(int index, const COleDateTime& stamp);
  void SetStamps(const COleDateTime (&stamps)[kStamps]);
  void SetAllStampsNow();
  QString OwnText() const { return m_pTail ? m_pTail->text : QString(); }
  void StoreText(const QString& text);

  // Kept small: every entry of a project owns a note.
  int m_nId = 0;
  int m_nValue = 0;
  // The four stamps while they are equal (as every new note makes them):
  // one day number and status.
  double m_stampDay = 0;
  Tail* m_pTail = nullptr;
  unsigned char m_stampStatus = COleDateTime::valid;
};

// The note of a new entry folded into one word of the entry (CTreeEntry),
// until the note is first asked for: its id (upper 32 bits), the number of
// its creation stamp (bits 1 to 31; all four stamps are that moment) and a
// set lowest bit (a note's address never has it). Such a note has value 0,
// no text and the entry's type name for its type text, as a note that an
// entry makes for itself. Each moment at which notes are folded is kept
// once for the run.
struct CFoldedNote {
  static bool IsFolded(std::uint64_t word) { return (word & 1) != 0; }
  // The word of a new note with the id, made now; 0 when the moment cannot
  // be folded (the note is then made as it stands).
  static std::uint64_t MakeNow(int id);
  static int IdOf(std::uint64_t word) { return static_cast<int>(word >> 32); }
  // The note the word stands for.
  static CDataNote* Unfold(std::uint64_t word, const QString& typeText);
};

// The key of an entry in the root document's id map: the document number
// and the note id side by side in 64 bits (never overlapping).
using CEntryKey = std::int64_t;
// The key of (document, id); 0 when the document is null.
CEntryKey MakeKey(const CTreeDocument* document, int id);
// The key of an entry by its own document and its note; 0 without either.
CEntryKey EntryKey(const CTreeEntry* entry);
