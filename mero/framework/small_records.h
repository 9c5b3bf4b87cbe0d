// Small records and holders of the framework: a record of two dates and
// four numbers, a numbered outline counter (2.1.3) and one-value holders.
#pragma once

#include "platform/mfc/datetime.h"
#include "platform/mfc/object.h"

#include <QString>

#include <memory>
#include <mutex>

class CArchive;

// The base of CDateRange: one hook for the base part of storing.
class CDateRangeBase {
 public:
  virtual ~CDateRangeBase();
  // The base part of storing and loading; nothing.
  virtual void SerializeBase(CArchive& /*ar*/) {}
};

// Two dates (the time of construction) and four ints (0), stored in the
// version form (version 1).
class CDateRange : public CDateRangeBase {
 public:
  CDateRange();
  ~CDateRange() override;

  virtual COleDateTime GetFirstDate() const { return m_first; }
  virtual void SetFirstDate(const COleDateTime& date) { m_first = date; }
  virtual COleDateTime GetSecondDate() const { return m_second; }
  virtual void SetSecondDate(const COleDateTime& date) { m_second = date; }
  virtual int GetValue1() const { return m_nValue[0]; }
  virtual void SetValue1(int v) { m_nValue[0] = v; }
  virtual int GetValue2() const { return m_nValue[1]; }
  virtual void SetValue2(int v) { m_nValue[1] = v; }
  virtual int GetValue3() const { return m_nValue[2]; }
  virtual void SetValue3(int v) { m_nValue[2] = v; }
  virtual int GetValue4() const { return m_nValue[3]; }
  virtual void SetValue4(int v) { m_nValue[3] = v; }
  // Run before every load; nothing.
  virtual void BeforeLoad() {}

  // Not a framework object: the owner calls it from its own Serialize.
  // An unknown version is refused with the archive exception.
  void Serialize(CArchive& ar);

  int GetVersion() const { return m_nVersion; }
  static constexpr int kNewestVersion = 1;

 private:
  COleDateTime m_first;
  COleDateTime m_second;
  int m_nValue[4] = {0, 0, 0, 0};
  int m_nVersion = kNewestVersion;
};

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

// One int; starts at 1.
class CIntHolder : public CObject {
 public:
  CIntHolder() = default;
  explicit CIntHolder(int value) : m_nValue(value) {}
  ~CIntHolder() override;
  virtual int GetValue() const { return m_nValue; }
  virtual void SetValue(int value) { m_nValue = value; }

 private:
  int m_nValue = 1;
};

// One floating-point number; starts at 1.0.
class CDoubleHolder : public CObject {
 public:
  ~CDoubleHolder() override;
  virtual double GetValue() const { return m_dValue; }
  virtual void SetValue(double value) { m_dValue = value; }

 private:
  double m_dValue = 1.0;
};

// A base whose name is "Interface" and whose other operations answer 0.
class CInterfaceBase : public CObject {
 public:
  ~CInterfaceBase() override;
  virtual QString GetInterfaceName() const { return QStringLiteral("Interface"); }
  virtual int Operation1() { return 0; }
  virtual int Operation2() { return 0; }
  virtual int Operation3() { return 0; }
  virtual int Operation4() { return 0; }
};

// A mutex with a name; a locked mutex is released when the holder goes.
class CMutexHolder : public CObject {
 public:
  explicit CMutexHolder(QString name = QString());
  ~CMutexHolder() override;
  virtual QString GetName() const { return m_strName; }
  virtual void SetName(const QString& name) { m_strName = name; }
  void Lock();
  void Unlock();
  bool IsLocked() const { return m_lock.owns_lock(); }

 private:
  QString m_strName;
  std::mutex m_mutex;
  std::unique_lock<std::mutex> m_lock{m_mutex, std::defer_lock};
};
