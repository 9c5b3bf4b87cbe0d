// The document directory: the entry that binds a part of a project to one
// folder on disk. Below it stand bundles, folders (each mirroring one
// sub-directory, kept in their own folder files) and document files.
#pragma once

#include "mero/framework/entry_class.h"

class CVerzeichnis : public CPatternEntry {
  DECLARE_SERIAL(CVerzeichnis)

 public:
  enum Field {
    kBezeichnung,
    kVerzeichnis,
    kMemo,
    kDateibezeichnung,
    kAnzahlStellen,
    kNaechsteId,
    kSchnelltaste,
    kSofortUntersuchen,
    kLookupGeschickt,
  };
  enum List { kMappe, kOrdner, kDokumentendatei, kImport };
  // The child types: a directory lands beside this one (1), bundles,
  // folders and documents inside it (4 to 6), import definitions (12, as in
  // a folder: 7 to 11 are the folder's own commands).
  enum : int {
    kChildVerzeichnis = 1,
    kChildMappe = 4,
    kChildOrdner = 5,
    kChildDokumentendatei = 6,
    kChildImport = 12,
  };
  // The record version of a directory that holds import definitions; one
  // without them writes the version before it.
  static constexpr int kImportVersion = 4;

  CVerzeichnis();
  static const CEntryClassInfo& Info();
  // The default folder: the user's documents folder joined with "MERODATA"
  // (the relative "MERODATA" when the documents folder is not known).
  static QString DefaultFolder();

  QString GetBezeichnung() const { return GetTextField(kBezeichnung); }
  void SetBezeichnung(const QString& v) { SetTextField(kBezeichnung, v); }
  QString GetVerzeichnis() const { return GetTextField(kVerzeichnis); }
  void SetVerzeichnis(const QString& v) { SetTextField(kVerzeichnis, v); }
  QString GetMemo() const { return GetTextField(kMemo); }
  void SetMemo(const QString& v) { SetTextField(kMemo, v); }
  QString GetDateibezeichnung() const { return GetTextField(kDateibezeichnung); }
  void SetDateibezeichnung(const QString& v) { SetTextField(kDateibezeichnung, v); }
  int GetAnzahlStellen() const { return GetIntField(kAnzahlStellen); }
  void SetAnzahlStellen(int v) { SetIntField(kAnzahlStellen, v); }
  int GetNaechsteId() const { return GetIntField(kNaechsteId); }
  void SetNaechsteId(int v) { SetIntField(kNaechsteId, v); }
  int GetSchnelltaste() const { return GetIntField(kSchnelltaste); }
  void SetSchnelltaste(int v) { SetIntField(kSchnelltaste, v); }
  BOOL GetSofortUntersuchen() const { return GetBoolField(kSofortUntersuchen); }
  void SetSofortUntersuchen(BOOL v) { SetBoolField(kSofortUntersuchen, v); }
  BOOL GetLookupGeschickt() const { return GetBoolField(kLookupGeschickt); }
  void SetLookupGeschickt(BOOL v) { SetBoolField(kLookupGeschickt, v); }
  CObArray* GetMappe() const { return GetList(kMappe); }
  CObArray* GetOrdner() const { return GetList(kOrdner); }
  CObArray* GetDokumentendatei() const { return GetList(kDokumentendatei); }
  // The import definitions that fill the directory's documents from text
  // files.
  CObArray* GetImport() const { return GetList(kImport); }

  // The shortcut's letter: "A" for 1 to "Z" for 26, "" otherwise.
  static QString ShortcutLetter(int shortcut);

  // Another document directory of the project whose folder is the folder
  // given, lies inside it or holds it (its documents would be listed
  // twice); null when there is none.
  CVerzeichnis* FindOverlappingDirectory(const QString& folder) const;
  // "Das Verzeichnis ... überschneidet sich mit ..." for the chosen folder
  // and the directory it overlaps.
  static QString OverlapMessage(const QString& folder, const CVerzeichnis& other);
  // Whether one of the two folders lies in the other or both are one.
  static bool FoldersOverlap(const QString& first, const QString& second);

  // --- Disk mirror (directory_mirror.cpp) -------------------------------
  // The full path of the directory's folder, ending with "/".
  QString GetFolderPath();
  // Once per directory object: a folder entry, read from its folder file,
  // for every sub-directory of the folder that has none (a directory
  // without a folder text is never scanned).
  virtual void ScanSubdirectories();
  // A document for a file of the folder unless one has that file name
  // (without regard to case).
  virtual void AddDocumentFile(const QString& fileName, const QString& title);
  // Moves a dropped file into the folder under the next free generated
  // name (with its recognised text) and adds its document. A file that
  // cannot be moved completely stays where it was, and the user is told.
  virtual BOOL TakeOverFile(const QString& path);
  // The disk pass (new sub-directories, the files of the folder when the
  // option asks for them, each folder's own mirror), then the children.
  void InsertChildrenIntoTree(IEntryTree* tree, void* item, BOOL expand) override;

  // --- Commands, clipboard and drop ----------------------------------------
  // "Neue Mappe", "Neuer Ordner" (the name dialog, the directory made),
  // "Neue Dokumentendatei" and "Neuer Import aus Textdatei": the new entry
  // first in its list.
  BOOL NewChild(int position) override;
  // A document of this project that lies elsewhere is not taken (the move
  // command moves it with its files); files of the desktop's file manager
  // are.
  BOOL CreateFromDataObject(const CEntryMimeData& data, DWORD keyState) override;
  BOOL CanDrop(const CEntryMimeData& data, DWORD effect, CTreeDocument* document) override;
  BOOL Drop(const CEntryMimeData& data, int index) override;

  void ClearFields() override;
  // A new directory's page opens on the first tab.
  void OnNewEntry() override;
  void OnShowForm() override;
  int GetImageIndex() const override;
  BOOL HasChildren() const override { return TRUE; }
  BOOL RouteRequest(CTreeRequest* request) override;

  // Tree image positions of the two pictures (bitmaps 1366 and 1165), set
  // when the application builds the tree image list.
  static void SetImageIndexes(int notScanned, int scanned);

 protected:
  BOOL AnswerClassRequest(CTreeRequest* request, BOOL& bContinue) override;
  BOOL AnswerRequestUp(CTreeUpRequest* request, BOOL& bContinue) override;
};
