/*
 * Stores and loads a date range as a version number, the base part, two dates and four numbers, in
 * that order.
 */
#include "mero/framework/date_range.h"

#include "mero/framework/stored_version.h"
#include "platform/mfc/archive.h"

CDateRangeBase::~CDateRangeBase() = default;

// Both dates are the same moment, because the second copies the first.
CDateRange::CDateRange() : m_first(COleDateTime::GetCurrentTime()), m_second(m_first) {}
CDateRange::~CDateRange() = default;

void CDateRange::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    if (m_nVersion != 1) return;
    ar << LONG{1};
    SerializeBase(ar);
    ar << m_first << m_second;
    for (int v : m_nValue) ar << LONG{v};
    return;
  }
  LONG version = 0;
  ar >> version;
  BeforeLoad();
  if (version != 1) ThrowUnknownVersion(ar);
  SerializeBase(ar);
  COleDateTime first;
  COleDateTime second;
  LONG values[4] = {0, 0, 0, 0};
  // Reads into locals first, so that an archive exception leaves the members unchanged.
  ar >> first >> second;
  for (LONG& v : values) ar >> v;
  m_first = first;
  m_second = second;
  for (int i = 0; i < 4; ++i) m_nValue[i] = values[i];
  m_nVersion = VersionAfterLoad(kNewestVersion, version);
}
