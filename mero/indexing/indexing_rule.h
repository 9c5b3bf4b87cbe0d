// The automatic indexing rule (CAutomatische_Indizierung), an entry of the
// project's list "Automatische Indizierung": a designation, a date range
// that is kept but takes no part in indexing, and the ordered list of its
// index terms. "&Alle Anwenden" applies all its terms in one walk over the
// project's documents; a double-clicked calendar day becomes its minimal
// date.
#pragma once

#include "mero/framework/entry_class.h"

#include <memory>

class CIndizierung___Begriff;

class CAutomatische_Indizierung : public CPatternEntry {
  DECLARE_SERIAL(CAutomatische_Indizierung)

 public:
  enum Field { kBezeichnung, kDatumsbereich, kMinimalesDatum, kMaximalesDatum };
  enum List { kBegriffe };
  // Its own type at 3 (a rule dropped on it goes to its parent), the
  // terms at 4.
  enum : int { kChildRule = 3, kChildTerm = 4 };
  enum : UINT {
    kCmdNewTerm = ID_ENTRY_NEW_CHILD + kChildTerm,
    kCmdApplyAll = ID_INDIZIERUNG_ALLE_ANWENDEN,
  };

  CAutomatische_Indizierung();
  static const CEntryClassInfo& Info();

  QString GetBezeichnung() const { return GetTextField(kBezeichnung); }
  void SetBezeichnung(const QString& v) { SetTextField(kBezeichnung, v); }
  BOOL GetDatumsbereich() const { return GetBoolField(kDatumsbereich); }
  void SetDatumsbereich(BOOL v) { SetBoolField(kDatumsbereich, v); }
  COleDateTime GetMinimalesDatum() const { return GetDateField(kMinimalesDatum); }
  void SetMinimalesDatum(const COleDateTime& v) { SetDateField(kMinimalesDatum, v); }
  COleDateTime GetMaximalesDatum() const { return GetDateField(kMaximalesDatum); }
  void SetMaximalesDatum(const COleDateTime& v) { SetDateField(kMaximalesDatum, v); }
  CObArray* GetTermList() const { return GetList(kBegriffe); }

  // "&Alle Anwenden": the terms in list order, in one walk over the
  // project's documents (the result of applying them one after the
  // other). Terms without a search text are left out and named in a
  // message. A rule without terms does nothing. Answers the documents
  // examined, or -1 when nothing could be applied or the walk failed.
  virtual int ApplyAll();

  // The day double-clicked in the calendar becomes the minimal date (its
  // time of day cleared), as a tracked change.
  void SetDate(const COleDateTime& date) override;
  // The pattern's renderings with the date range in an indented section
  // "Daten" and the dates' plain lines as the texts' lines.
  QString GetRtfText();
  QString GetPlainText();
  std::unique_ptr<CEntryMimeData> CreateDataSource() override;
  void ClearFields() override;
  void OnNewEntry() override;
  BOOL WriteXml(TiXmlNode* parent, const QString& elementName) override;
  BOOL ReadXml(const TiXmlElement* element) override;
  BOOL OnCommand(UINT id, LPARAM extra, CTreeDocument* document) override;
  BOOL OnUpdateCommandUI(UINT id, ui::CCmdUI* state) override;

  static CAutomatische_Indizierung* FromDataObject(const CEntryMimeData& data);
};
