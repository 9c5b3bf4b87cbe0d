// The export column (CExport_Feld): one field of the exported documents
// below an export definition: the field's name, its title in the header
// line ("Exportname", or the field name when empty), whether it is
// exported, and a limit on the characters of its values. Its conditions
// (CBedingung) decide which documents are exported.
#pragma once

#include "mero/framework/entry_class.h"

class CExportHeaderRequest;
class CExportValueRequest;

class CExport_Feld : public CPatternEntry {
  DECLARE_SERIAL(CExport_Feld)

 public:
  enum Field { kFeldname, kExportname, kExportieren, kZeichenanzahlBegrenzen, kAnzahlZeichen };
  enum List { kBedingung };
  // Its own type at 0 (a column dropped on it lands after it), the
  // conditions at 2.
  enum : int { kChildExport_Feld = 0, kChildBedingung = 2 };

  CExport_Feld();
  static const CEntryClassInfo& Info();

  QString GetFeldname() const { return GetTextField(kFeldname); }
  void SetFeldname(const QString& v) { SetTextField(kFeldname, v); }
  QString GetExportname() const { return GetTextField(kExportname); }
  void SetExportname(const QString& v) { SetTextField(kExportname, v); }
  BOOL GetExportieren() const { return GetBoolField(kExportieren); }
  void SetExportieren(BOOL v) { SetBoolField(kExportieren, v); }
  BOOL GetZeichenanzahlBegrenzen() const { return GetBoolField(kZeichenanzahlBegrenzen); }
  void SetZeichenanzahlBegrenzen(BOOL v) { SetBoolField(kZeichenanzahlBegrenzen, v); }
  int GetAnzahlZeichen() const { return GetIntField(kAnzahlZeichen); }
  void SetAnzahlZeichen(int v) { SetIntField(kAnzahlZeichen, v); }
  CObArray* GetConditionList() const { return GetList(kBedingung); }

  // The title: Exportname, or Feldname when that is empty.
  QString GetTitle() const;
  // Writes the title into the header line (after the separator unless it
  // is the first exporting column).
  void AnswerHeaderRequest(CExportHeaderRequest& request);
  // Writes the value of the request's document into its row.
  void AnswerValueRequest(CExportValueRequest& request);
  // Resolves the field once for a run over many documents of one class
  // (the value of a text field is then read without the name lookup).
  void PrepareValues(const CEntryClassInfo& documentClass);

  static CExport_Feld* FromDataObject(const CEntryMimeData& data);

  // Toggles "exportieren" as a change of the project (it asks to be saved).
  void OnDoubleClick() override;
  int GetImageIndex() const override;
  // Tree image positions of the two states, set when the application
  // builds the tree image list.
  static void SetImageIndexes(int on, int off);

 private:
  const CEntryClassInfo* m_pPreparedClass = nullptr;
  int m_nPreparedField = -1;

 protected:
  QString ValueOf(const CTreeEntry* entry) const;
  BOOL AnswerClassRequest(CTreeRequest* request, BOOL& bContinue) override;
};
