// The import definition (CImport_aus_Textdatei): one delimited text file to
// import (its path, its separator, whether its first line names the
// columns), a program to start before the import (and whether to wait for
// it), whether the file is deleted afterwards, whether the documents it
// creates go to the top, and whether it runs whenever the project is
// opened. Its children are the import fields (CImport_Feld), which give
// the values of one data row. It answers CTextFileRequest for everything
// below it. "&Importieren" runs it (import_run.cpp).
//
// The separator is stored as a language-neutral code: "Semikolon",
// "Tabulator" or "Komma" (what stored files hold), or a typed single
// character, which stands for itself. ImportSeparatorOf reads the names
// in either interface language as well.
#pragma once

#include "mero/framework/entry_class.h"

#include <QChar>
#include <QString>
#include <QStringList>

class CTextFileRequest;
class TiXmlElement;

// The separator a "Trennzeichen" text stands for: the three names in
// German or English (case ignored, blanks around them too), or a single
// typed character other than a double quote, CR or LF; QChar(0) (none:
// a line is one field) for any other text.
QChar ImportSeparatorOf(const QString& trennzeichen);
// The code stored for a separator character: the name of ";", TAB and
// ",", otherwise the character itself.
QString ImportSeparatorCode(QChar separator);
// The three stored names, in the order the form offers them.
QStringList ImportSeparatorCodes();

class CImport_aus_Textdatei : public CPatternEntry {
  DECLARE_SERIAL(CImport_aus_Textdatei)

 public:
  enum Field {
    kDateiname,
    kTrennzeichen,
    kKopfzeile,
    kBeimOeffnenImportieren,
    kProgrammStarten,
    kProgramm,
    kWarten,
    kDateiLoeschen,
    kObenEinfuegen,
  };
  enum List { kImportFeld };
  // Its own type at 3 (a definition dropped on it goes to its parent),
  // the import fields at 4 ("neues &Importfeld", 13004).
  enum : int { kChildImport_aus_Textdatei = 3, kChildImport_Feld = 4 };
  enum : UINT {
    kCmdNewField = ID_ENTRY_NEW_CHILD + kChildImport_Feld,
    kCmdPasteField = ID_ENTRY_PASTE_CHILD + kChildImport_Feld,
    kCmdImport = ID_IMPORT_IMPORTIEREN,
  };
  static constexpr int kNewestVersion = 8;

  CImport_aus_Textdatei();
  static const CEntryClassInfo& Info();

  QString GetDateiname() const { return GetTextField(kDateiname); }
  void SetDateiname(const QString& v) { SetTextField(kDateiname, v); }
  QString GetTrennzeichen() const { return GetTextField(kTrennzeichen); }
  void SetTrennzeichen(const QString& v) { SetTextField(kTrennzeichen, v); }
  BOOL GetKopfzeile() const { return GetBoolField(kKopfzeile); }
  void SetKopfzeile(BOOL v) { SetBoolField(kKopfzeile, v); }
  BOOL GetBeimOeffnenImportieren() const { return GetBoolField(kBeimOeffnenImportieren); }
  void SetBeimOeffnenImportieren(BOOL v) { SetBoolField(kBeimOeffnenImportieren, v); }
  BOOL GetProgrammStarten() const { return GetBoolField(kProgrammStarten); }
  void SetProgrammStarten(BOOL v) { SetBoolField(kProgrammStarten, v); }
  QString GetProgramm() const { return GetTextField(kProgramm); }
  void SetProgramm(const QString& v) { SetTextField(kProgramm, v); }
  BOOL GetWarten() const { return GetBoolField(kWarten); }
  void SetWarten(BOOL v) { SetBoolField(kWarten, v); }
  BOOL GetDateiLoeschen() const { return GetBoolField(kDateiLoeschen); }
  void SetDateiLoeschen(BOOL v) { SetBoolField(kDateiLoeschen, v); }
  BOOL GetObenEinfuegen() const { return GetBoolField(kObenEinfuegen); }
  void SetObenEinfuegen(BOOL v) { SetBoolField(kObenEinfuegen, v); }
  CObArray* GetFieldList() const { return GetList(kImportFeld); }
  void SetFieldList(CObArray* list) { ListRef(kImportFeld) = list; }

  // The separator character of "Trennzeichen" (QChar(0): none).
  QChar GetSeparator() const { return ImportSeparatorOf(GetTrennzeichen()); }
  // The text-file request: the file name and the separator; it goes on.
  void AnswerTextFileRequest(CTextFileRequest& request) const;

  // --- The run (import_run.cpp) ------------------------------------------
  // Imports the file into documents of the definition's folder (progress
  // and cancel), with the program before and the deletion after it; asks
  // first where the definition came from a file (see import_run.h).
  // Failures are reported. Answers whether the rows were imported.
  virtual BOOL RunImport();
  // The program's argument vector (the command line split as Windows
  // splits it, never given to a shell).
  QStringList GetProgramArguments() const;
  // Whether the definition was read from an archive, an XML element or the
  // clipboard (not made in this session): its program and the deletion
  // of its file are then confirmed by the user before a run.
  bool CameFromFile() const { return m_bFromFile; }
  // What the user confirmed last (see import_run.cpp); empty: nothing.
  const QString& GetConfirmedCommand() const { return m_strConfirmed; }
  void SetConfirmedCommand(const QString& command) { m_strConfirmed = command; }

  QString GetDisplayName() const override;
  BOOL OnCommand(UINT id, LPARAM extra, CTreeDocument* document) override;
  BOOL OnUpdateCommandUI(UINT id, ui::CCmdUI* state) override;
  void Serialize(CArchive& ar) override;
  BOOL ReadXml(const TiXmlElement* element) override;

  static CImport_aus_Textdatei* FromDataObject(const CEntryMimeData& data);

 protected:
  BOOL AnswerClassRequest(CTreeRequest* request, BOOL& bContinue) override;
  BOOL AnswerRequestUp(CTreeUpRequest* request, BOOL& bContinue) override;

 private:
  bool m_bFromFile = false;
  QString m_strConfirmed;
};
