// The follow-up of a document file (CWiedervorlage): a dated reminder with
// a designation, a due date and time, a remark, and a done flag with the
// done date, time and comment. Follow-ups live in the "Wiedervorlage" list
// of their document file and have no children; each adds one row to the
// calendar when it is filled (due, overdue on today's row, or done), and a
// day double-clicked in the calendar becomes the due date of the selected
// follow-up.
#pragma once

#include "mero/framework/entry_class.h"
#include "platform/mfc/datetime.h"

class CWiedervorlage : public CPatternEntry {
  DECLARE_SERIAL(CWiedervorlage)

 public:
  enum Field {
    kBezeichnung,
    kDatum,
    kZeit,
    kBemerkung,
    kErledigt,
    kDatumErledigt,
    kZeitErledigt,
    kKommentarErledigt
  };

  CWiedervorlage();
  static const CEntryClassInfo& Info();

  QString GetBezeichnung() const { return GetTextField(kBezeichnung); }
  void SetBezeichnung(const QString& v) { SetTextField(kBezeichnung, v); }
  COleDateTime GetDatum() const { return GetDateField(kDatum); }
  void SetDatum(const COleDateTime& v) { SetDateField(kDatum, v); }
  QString GetZeit() const { return GetTextField(kZeit); }
  void SetZeit(const QString& v) { SetTextField(kZeit, v); }
  QString GetBemerkung() const { return GetTextField(kBemerkung); }
  void SetBemerkung(const QString& v) { SetTextField(kBemerkung, v); }
  BOOL GetErledigt() const { return GetBoolField(kErledigt); }
  void SetErledigt(BOOL v) { SetBoolField(kErledigt, v); }
  COleDateTime GetDatumErledigt() const { return GetDateField(kDatumErledigt); }
  void SetDatumErledigt(const COleDateTime& v) { SetDateField(kDatumErledigt, v); }
  QString GetZeitErledigt() const { return GetTextField(kZeitErledigt); }
  void SetZeitErledigt(const QString& v) { SetTextField(kZeitErledigt, v); }
  QString GetKommentarErledigt() const { return GetTextField(kKommentarErledigt); }
  void SetKommentarErledigt(const QString& v) { SetTextField(kKommentarErledigt, v); }

  // The calendar row of the follow-up at the moment given (now when the
  // calendar is filled): done on the done day; overdue on now's day with
  // the whole days since the due date-time; else due on the due day.
  void AddToCalendar(const COleDateTime& now);
  // The texts of those rows ("Wiedervorlage", "Erledigt", "...bis (n Tage
  // überfällig)", "...bis( 1 Tag überfällig )").
  QString CalendarText(const COleDateTime& now) const;

  // "Termin": the due day in the date format, a blank and the due time.
  QString GetTermin() const;
  QString GetFieldValue(const QString& name) const override;
  void ExpandPlaceholders(QString& text) const override;

  // The tree picture of an open and of a done follow-up (set when the
  // tree's image list is built); the open one is the class's picture.
  static void SetImageIndexes(int open, int done);
  int GetImageIndex() const override;

  // The tab last shown on a follow-up's form, one value for all of them;
  // a new follow-up sets it back to the first tab.
  static int& RememberedTab();

  void OnNewEntry() override;
  // A follow-up made, pasted or dropped shows in the calendar at once, and
  // a changed one moves its row with its dates.
  void OnAddedToParent() override;
  BOOL OnChanged(CTreeEntry* snapshot) override;
  void ShowInCalendar();
  // The day double-clicked in the calendar becomes the due date (00:00).
  void SetDate(const COleDateTime& date) override;

  static CWiedervorlage* FromDataObject(const CEntryMimeData& data);

 protected:
  BOOL AnswerClassRequest(CTreeRequest* request, BOOL& bContinue) override;
};
