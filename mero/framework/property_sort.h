// An entry list that keeps itself sorted by the value of one named field
// of its entries (the entry's field lookup by name). The low four bits of
// the flags give the compare type, bit 12 reverses the order. The array
// holds the entries; it does not own them. Its stored form is that of a
// plain object array (field name and flags are not stored).
#pragma once

#include "platform/mfc/arrays.h"

#include <QString>

class CTreeEntry;

class CPropertySort : public CObArray {
  DECLARE_SERIAL(CPropertySort)

 public:
  enum CompareType {
    kCompareText = 0,      // upper case, by Windows-1252 byte order
    kCompareNumber = 1,    // read as C atof does (no number reads as 0)
    kCompareDate = 2,      // the date input parser; an invalid date is equal
    kCompareTime = 3,      // time of day
    kCompareDateTime = 4,  // date and time
    kCompareDayMonth = 5,  // the date input parser, month and day only
  };
  static constexpr int kTypeMask = 0xF;
  static constexpr int kReversed = 0x1000;

  CPropertySort();
  ~CPropertySort() override;

  virtual QString GetFieldName() const { return m_strFieldName; }
  virtual void SetFieldName(const QString& name) { m_strFieldName = name; }
  virtual int GetFlags() const { return m_nFlags; }
  virtual void SetFlags(int flags) { m_nFlags = flags; }

  // -1, 0 or 1 by the field of a and b.
  int Compare(const CTreeEntry* a, const CTreeEntry* b) const;
  // Compares two field texts by the compare type (no reversal).
  static int CompareValues(const QString& x, const QString& y, int type);
  // Shell sort, ascending by Compare; equal elements are not swapped.
  void Sort();
  void SortRange(int first, int count);
  // A plain object array of the same entries (borrowed, not owned), for
  // storing the list in the plain form. It lives as long as the list, as
  // a storing archive needs of the objects it refers to.
  const CObArray& GetPlainView();

 private:
  QString m_strFieldName;
  int m_nFlags = 0;
  CObArray m_plainView;
};
