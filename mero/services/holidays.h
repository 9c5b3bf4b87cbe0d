// The German public and church holidays of one year: Easter Sunday by the
// Gregorian computus, the movable feasts as fixed distances from Easter,
// the Advent Sundays and the Day of Repentance from Christmas Eve, and the
// fixed-date holidays. Every date is at 00:00:00 of the calendar's year.
#pragma once

#include "platform/mfc/datetime.h"
#include "platform/mfc/object.h"

#include <QString>

#include <vector>

class CFeiertage : public CObject {
 public:
  CFeiertage() = default;
  ~CFeiertage() override;

  virtual int GetYear() const;
  virtual void SetYear(int year);

  COleDateTime GetEasterSunday() const;
  COleDateTime GetEasterMonday() const;        // Easter + 1
  COleDateTime GetGoodFriday() const;          // Easter - 2
  COleDateTime GetCarnivalMonday() const;      // Easter - 48
  COleDateTime GetAllSaintsDay() const;        // 1 November
  COleDateTime GetWhitMonday() const;          // Easter + 50
  COleDateTime GetNewYearsEve() const;         // 31 December
  COleDateTime GetGermanUnityDay() const;      // 3 October
  COleDateTime GetWhitSunday() const;          // Easter + 49
  COleDateTime GetAssumptionDay() const;       // 15 August
  COleDateTime GetAscensionDay() const;        // Easter + 39
  COleDateTime GetAshWednesday() const;        // Easter - 46
  COleDateTime GetSecondChristmasDay() const;  // 26 December
  COleDateTime GetChristmasDay() const;        // 25 December
  COleDateTime GetReformationDay() const;      // 31 October
  COleDateTime GetChristmasEve() const;        // 24 December
  COleDateTime GetFirstAdvent() const;
  COleDateTime GetSecondAdvent() const;   // first Advent + 7
  COleDateTime GetThirdAdvent() const;    // first Advent + 14
  COleDateTime GetFourthAdvent() const;   // first Advent + 21
  COleDateTime GetRepentanceDay() const;  // first Advent - 11
  COleDateTime GetCorpusChristi() const;  // Easter + 60
  COleDateTime GetNewYearsDay() const;    // 1 January
  COleDateTime GetEpiphany() const;       // 6 January
  COleDateTime GetMayDay() const;         // 1 May (not listed by name)

  struct Holiday {
    int nameId;  // string resource of the name
    COleDateTime date;
  };
  // The named holidays in the order in which the appointments pane lists
  // them (Easter first, Epiphany last).
  std::vector<Holiday> GetHolidays() const;
  // The name of a holiday from the string table ("Ostern").
  static QString GetHolidayName(int nameId);

 private:
  COleDateTime Fixed(int month, int day) const;
  int m_nYear = 0;
};
