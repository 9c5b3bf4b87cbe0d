// COutlineNumber: a numbered outline counter, a chain of numbers that
// reads "2.1.3".
#pragma once

#include "platform/mfc/object.h"

#include <QString>

#include <memory>

// A chain of numbers, each node owning the next: 2 -> 1 -> 3 reads "2.1.3".
class COutlineNumber : public CObject {
 public:
  COutlineNumber();
  ~COutlineNumber() override;

  virtual int GetNumber() const { return m_nNumber; }
  virtual void SetNumber(int number) { m_nNumber = number; }
  virtual COutlineNumber* GetNext() const { return m_pNext.get(); }
  // Takes ownership (the chain held before is deleted).
  virtual void SetNext(COutlineNumber* next) { m_pNext.reset(next); }

  // A new last level with number 1; answers it.
  COutlineNumber* AppendLevel();
  // Adds 1 to the last level; answers it.
  COutlineNumber* IncrementLast();
  // Deletes the last level of a chain of at least two.
  void RemoveLastLevel();
  QString GetText() const;

 private:
  COutlineNumber* Last();
  int m_nNumber = 1;
  std::unique_ptr<COutlineNumber> m_pNext;
};
