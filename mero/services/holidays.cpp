/*
 * Works out the German holidays of the year that SetYear stores. Nothing is cached: each getter
 * computes its date anew from m_nYear, so a year must be set first, and a later SetYear changes
 * what the next calls give. EasterOf finds Easter by integer arithmetic, and the movable feasts
 * count whole days from it. The Advent Sundays and the Day of Repentance hang on Christmas Eve
 * through GetFirstAdvent, and GetHolidays pairs the dates with the string ids of their names.
 */
#include "mero/services/holidays.h"

#include "mero/services/res_strings.h"

namespace {

// Easter Sunday of a year as month and day (Gregorian computus). Integer
// division truncates toward zero as the rule is written.
void EasterOf(int year, int& month, int& day) {
  // For 2024: g = 11, c = 21, x = 3, z = 1, d = 2517, e = 19 and n = 25; the next Sunday is day
  // 31, so Easter is 31 March.
  const int g = year % 19 + 1;            // golden number
  const int c = year / 100 + 1;           // century
  const int x = (3 * c) / 4 - 12;         // dropped leap days
  const int z = (8 * c + 5) / 25 - 5;     // moon's orbit
  const int d = (5 * year) / 4 - x - 10;  // March ((-d) mod 7) is a Sunday
  int e = (11 * g + 20 + z - x) % 30;     // epact
  // The remainder takes the sign of the dividend, so a negative one is brought back into 0 to 29.
  if (e < 0) e += 30;
  // These epacts move the full moon one day earlier. 1954 has e = 25 and g = 17: with e = 26
  // Easter is 18 April, without this step it would be 25 April.
  if ((e == 25 && g > 11) || e == 24) ++e;
  int n = 44 - e;  // full moon, day of March
  if (n < 21) n += 30;
  // Adds 1 to 7 days, so a full moon that falls on a Sunday gives the Sunday a week later.
  n = n + 7 - ((d + n) % 7);  // the Sunday after
  if (n > 31) {
    month = 4;
    day = n - 31;
  } else {
    month = 3;
    day = n;
  }
}

}  // namespace

CFeiertage::~CFeiertage() = default;

int CFeiertage::GetYear() const {
  return m_nYear;
}

void CFeiertage::SetYear(int year) {
  m_nYear = year;
}

COleDateTime CFeiertage::Fixed(int month, int day) const {
  return COleDateTime(m_nYear, month, day, 0, 0, 0);
}

COleDateTime CFeiertage::GetEasterSunday() const {
  int month = 0, day = 0;
  EasterOf(m_nYear, month, day);
  return Fixed(month, day);
}

COleDateTime CFeiertage::GetEasterMonday() const {
  return GetEasterSunday() + 1.0;
}
COleDateTime CFeiertage::GetGoodFriday() const {
  return GetEasterSunday() - 2.0;
}
COleDateTime CFeiertage::GetCarnivalMonday() const {
  return GetEasterSunday() - 48.0;
}
COleDateTime CFeiertage::GetAllSaintsDay() const {
  return Fixed(11, 1);
}
COleDateTime CFeiertage::GetWhitMonday() const {
  return GetEasterSunday() + 50.0;
}
COleDateTime CFeiertage::GetNewYearsEve() const {
  return Fixed(12, 31);
}
COleDateTime CFeiertage::GetGermanUnityDay() const {
  return Fixed(10, 3);
}
COleDateTime CFeiertage::GetWhitSunday() const {
  return GetEasterSunday() + 49.0;
}
COleDateTime CFeiertage::GetAssumptionDay() const {
  return Fixed(8, 15);
}
COleDateTime CFeiertage::GetAscensionDay() const {
  return GetEasterSunday() + 39.0;
}
COleDateTime CFeiertage::GetAshWednesday() const {
  return GetEasterSunday() - 46.0;
}
COleDateTime CFeiertage::GetSecondChristmasDay() const {
  return Fixed(12, 26);
}
COleDateTime CFeiertage::GetChristmasDay() const {
  return Fixed(12, 25);
}
COleDateTime CFeiertage::GetReformationDay() const {
  return Fixed(10, 31);
}
COleDateTime CFeiertage::GetChristmasEve() const {
  return Fixed(12, 24);
}

// Goes back from Christmas Eve to the Sunday four Advents earlier. In 2011 the eve is a Saturday
// (7), and 27 days back is 27 November. A Sunday eve is itself the fourth Advent.
COleDateTime CFeiertage::GetFirstAdvent() const {
  const COleDateTime eve = GetChristmasEve();
  const int weekday = eve.GetDayOfWeek();  // 1 = Sunday ... 7 = Saturday
  if (weekday == 1) return Fixed(12, 3);
  return eve - static_cast<double>(weekday + 20);
}

COleDateTime CFeiertage::GetSecondAdvent() const {
  return GetFirstAdvent() + 7.0;
}
COleDateTime CFeiertage::GetThirdAdvent() const {
  return GetFirstAdvent() + 14.0;
}
COleDateTime CFeiertage::GetFourthAdvent() const {
  return GetFirstAdvent() + 21.0;
}
COleDateTime CFeiertage::GetRepentanceDay() const {
  return GetFirstAdvent() - 11.0;
}
COleDateTime CFeiertage::GetCorpusChristi() const {
  return GetEasterSunday() + 60.0;
}
COleDateTime CFeiertage::GetNewYearsDay() const {
  return Fixed(1, 1);
}
COleDateTime CFeiertage::GetEpiphany() const {
  return Fixed(1, 6);
}
COleDateTime CFeiertage::GetMayDay() const {
  return Fixed(5, 1);
}

// The order is that of the pane, not of the calendar, so a caller that needs dates in sequence has
// to sort them.
std::vector<CFeiertage::Holiday> CFeiertage::GetHolidays() const {
  return {
      {10029, GetEasterSunday()},       {10040, GetEasterMonday()},   {10030, GetGoodFriday()},
      {10031, GetCarnivalMonday()},     {10032, GetAllSaintsDay()},   {10046, GetWhitMonday()},
      {10045, GetNewYearsEve()},        {10036, GetGermanUnityDay()}, {10044, GetWhitSunday()},
      {10035, GetAssumptionDay()},      {10043, GetAscensionDay()},   {10034, GetAshWednesday()},
      {10042, GetSecondChristmasDay()}, {10041, GetChristmasDay()},   {10033, GetReformationDay()},
      {10039, GetChristmasEve()},       {10081, GetFirstAdvent()},    {10078, GetSecondAdvent()},
      {10079, GetThirdAdvent()},        {10080, GetFourthAdvent()},   {10037, GetRepentanceDay()},
      {10048, GetCorpusChristi()},      {10047, GetNewYearsDay()},    {10049, GetEpiphany()},
  };
}

QString CFeiertage::GetHolidayName(int nameId) {
  return LoadResString(nameId);
}
