// The export definition (CExport): one delimited text file of the
// project's documents: its path, its separator, the header line of the
// column titles, the quoting of the fields, and a program to start after
// each run. Its children are the export columns (CExport_Feld); their
// conditions choose the documents. "&Exportieren" runs it (export_run.cpp).
#pragma once

#include "mero/framework/entry_class.h"

#include <QStringList>

class CTextFileRequest;

class CExport : public CPatternEntry {
  DECLARE_SERIAL(CExport)

 public:
  enum Field {
    kDateiname,
    kTrennzeichen,
    kKopfzeileErstellen,
    kExportBeimSpeichern,
    kMitAnfuehrungsstrichen,
    kProgrammStarten,
    kProgramm,
    kWarten,
    kExtra1,
    kExtra2,
    kExtra3,
  };
  enum List { kExportFeld };
  // Its own type at 3 (a definition dropped on it lands after it), the
  // columns at 4.
  enum : int { kChildExport = 3, kChildExport_Feld = 4 };
  enum : UINT {
    kCmdNewColumn = ID_ENTRY_NEW_CHILD + kChildExport_Feld,
    kCmdRequestColumns = ID_EXPORT_SPALTEN_ANFORDERN,
    kCmdExport = ID_EXPORT_EXPORTIEREN,
  };

  CExport();
  static const CEntryClassInfo& Info();

  QString GetDateiname() const { return GetTextField(kDateiname); }
  void SetDateiname(const QString& v) { SetTextField(kDateiname, v); }
  QString GetTrennzeichen() const { return GetTextField(kTrennzeichen); }
  void SetTrennzeichen(const QString& v) { SetTextField(kTrennzeichen, v); }
  BOOL GetKopfzeileErstellen() const { return GetBoolField(kKopfzeileErstellen); }
  void SetKopfzeileErstellen(BOOL v) { SetBoolField(kKopfzeileErstellen, v); }
  BOOL GetExportBeimSpeichern() const { return GetBoolField(kExportBeimSpeichern); }
  void SetExportBeimSpeichern(BOOL v) { SetBoolField(kExportBeimSpeichern, v); }
  BOOL GetMitAnfuehrungsstrichen() const { return GetBoolField(kMitAnfuehrungsstrichen); }
  void SetMitAnfuehrungsstrichen(BOOL v) { SetBoolField(kMitAnfuehrungsstrichen, v); }
  BOOL GetProgrammStarten() const { return GetBoolField(kProgrammStarten); }
  void SetProgrammStarten(BOOL v) { SetBoolField(kProgrammStarten, v); }
  QString GetProgramm() const { return GetTextField(kProgramm); }
  void SetProgramm(const QString& v) { SetTextField(kProgramm, v); }
  BOOL GetWarten() const { return GetBoolField(kWarten); }
  void SetWarten(BOOL v) { SetBoolField(kWarten, v); }
  BOOL GetExtra1() const { return GetBoolField(kExtra1); }
  void SetExtra1(BOOL v) { SetBoolField(kExtra1, v); }
  BOOL GetExtra2() const { return GetBoolField(kExtra2); }
  void SetExtra2(BOOL v) { SetBoolField(kExtra2, v); }
  BOOL GetExtra3() const { return GetBoolField(kExtra3); }
  void SetExtra3(BOOL v) { SetBoolField(kExtra3, v); }
  CObArray* GetColumnList() const { return GetList(kExportFeld); }

  // Sends the columns request up (no entry answers it).
  virtual void SendColumnsRequest();
  // The column list (made when missing), then the columns request.
  virtual void RequestColumns();
  // The text-file request: the file name and the separator; it goes on.
  void AnswerTextFileRequest(CTextFileRequest& request, BOOL& bContinue);

  // --- The run (export_run.cpp) ------------------------------------------
  // Writes the file of the documents that meet the conditions (progress
  // and cancel; the old file stays when the run fails or is cancelled),
  // then starts the program when asked. Failures are reported. Answers
  // whether the file was written.
  virtual BOOL RunExport();
  // The program's argument vector (the command line split as Windows
  // splits it, never given to a shell).
  QStringList GetProgramArguments() const;

  QString GetDisplayName() const override;
  BOOL OnInserted() override;
  BOOL OnCommand(UINT id, LPARAM extra, CTreeDocument* document) override;
  BOOL OnUpdateCommandUI(UINT id, ui::CCmdUI* state) override;

 protected:
  BOOL AnswerRequestUp(CTreeUpRequest* request, BOOL& bContinue) override;
};
