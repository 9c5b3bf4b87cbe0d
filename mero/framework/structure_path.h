// Small stored companions of the entry framework: the structure path (a
// path of names with five numbers, two data notes, a text and an entry),
// the user time stamp (a tick stamp that expires after two and a half
// minutes) and an integer array with a shell sort.
#pragma once

#include "mero/framework/data_note.h"
#include "mero/framework/job.h"
#include "platform/mfc/arrays.h"
#include "platform/mfc/object.h"

#include <QString>

#include <memory>
#include <vector>

class CTreeEntry;

// The names of the path are the text array's elements.
class CStructurpath : public CStringArray {
  DECLARE_SERIAL(CStructurpath)

 public:
  CStructurpath();
  ~CStructurpath() override;

  virtual int GetNumber1() const { return m_nNumber[0]; }
  virtual void SetNumber1(int n) { m_nNumber[0] = n; }
  virtual int GetNumber2() const { return m_nNumber[1]; }
  virtual void SetNumber2(int n) { m_nNumber[1] = n; }
  virtual int GetNumber3() const { return m_nNumber[2]; }
  virtual void SetNumber3(int n) { m_nNumber[2] = n; }
  virtual int GetNumber4() const { return m_nNumber[3]; }
  virtual void SetNumber4(int n) { m_nNumber[3] = n; }
  virtual int GetNumber5() const { return m_nNumber[4]; }
  virtual void SetNumber5(int n) { m_nNumber[4] = n; }
  virtual CDataNote* GetNoteA() { return m_pNoteA.get(); }
  virtual CDataNote* GetNoteB() { return m_pNoteB.get(); }
  virtual QString GetText() const { return m_strText; }
  virtual void SetText(const QString& text) { m_strText = text; }
  virtual CTreeEntry* GetEntry() const { return m_pEntry; }
  // Takes ownership; deletes the entry held before.
  virtual void SetEntry(CTreeEntry* entry);
  // Deletes the entry, zeroes the numbers and empties the text; the names
  // and the notes stay.
  virtual void Reset();

  // Stored forms 1 to 5; storing writes the write version's form. An
  // unknown version is refused (the archive exception), and a load that
  // fails leaves the path as it was.
  void Serialize(CArchive& ar) override;

  void AssignFrom(const CStructurpath& other);
  bool IsEqualTo(const CObject& other) const;

  int GetWriteVersion() const { return m_nWriteVersion; }
  void SetWriteVersion(int version) { m_nWriteVersion = version; }
  static constexpr int kNewestVersion = 5;

 private:
  int m_nNumber[5] = {0, 0, 0, 0, 0};
  std::unique_ptr<CDataNote> m_pNoteA;
  std::unique_ptr<CDataNote> m_pNoteB;
  QString m_strText;
  CTreeEntry* m_pEntry = nullptr;
  int m_nWriteVersion = kNewestVersion;
};

// A tick stamp taken at construction; expired once more than 150000 ms
// (two and a half minutes) have passed, right across the wrap of the
// 32-bit tick count.
class CUserTimeStamp : public CObject {
  DECLARE_SERIAL(CUserTimeStamp)

 public:
  CUserTimeStamp();
  explicit CUserTimeStamp(const ITickClock* clock);
  ~CUserTimeStamp() override;

  static constexpr DWORD kLifetime = 150000;

  virtual DWORD GetStamp() const { return m_nStamp; }
  virtual void SetStamp(DWORD stamp) { m_nStamp = stamp; }
  // Stamp = now; answers it.
  virtual DWORD Restamp();
  bool IsExpired() const { return m_pClock->GetTick() - m_nStamp > kLifetime; }

  void Serialize(CArchive& ar) override;
  void AssignFrom(const CUserTimeStamp& other);
  bool IsEqualTo(const CObject& other) const;

  int GetWriteVersion() const { return m_nWriteVersion; }
  static constexpr int kNewestVersion = 1;

 private:
  const ITickClock* m_pClock;
  DWORD m_nStamp;
  int m_nWriteVersion = kNewestVersion;
};

// 32-bit values with a shell sort (gaps 1, 4, 13, 40, ...); the compare
// answers a negative value when a must come before b. Equal elements keep
// no guaranteed order.
class CSortableIntArray {
 public:
  using Compare = int (*)(int a, int b);

  std::vector<int>& Values() { return m_values; }
  const std::vector<int>& Values() const { return m_values; }
  int GetSize() const { return static_cast<int>(m_values.size()); }
  void Add(int value) { m_values.push_back(value); }
  int GetAt(int index) const { return m_values.at(static_cast<size_t>(index)); }

  void Sort(Compare compare);
  // Sorts the elements start .. start + count - 1 (clipped to the array).
  void SortRange(int start, int count, Compare compare);

 private:
  std::vector<int> m_values;
};

// The shell sort of the framework over count elements reached through
// less(i, j) ("element i must come before element j") and swap(i, j).
template <class Less, class Swap>
void ShellSort(int count, Less less, Swap swap) {
  int h = 1;
  while (h <= count) h = 3 * h + 1;
  for (;;) {
    const int gap = h / 3;
    if (h <= 2) break;
    for (int i = gap; i < count; ++i) {
      for (int j = i - gap; j >= 0 && less(j + gap, j); j -= gap) swap(j, j + gap);
    }
    h = gap;
  }
}
