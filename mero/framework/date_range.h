// CDateRange: a record of two dates and four numbers, stored in the
// version form, and its base with the hook for the base part of storing.
#pragma once

#include "platform/mfc/datetime.h"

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
