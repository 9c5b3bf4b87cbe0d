// The folder entry (COrdner): one directory on disk below a document
// directory or another folder. It carries the folder's display name, its
// directory name, a memo, the naming of new scans, display and search
// options, and three owned child lists: bundles, sub-folders and document
// files. The folder is not stored in the project file but in its own
// folder file "Ordner.inf" inside its directory (folder_file.cpp), and its
// sub-directories and files are mirrored from the disk (folder_mirror.cpp);
// the naming of new scans is in scan_naming.cpp, its commands in
// folder_commands.cpp, the files it takes in from elsewhere in
// folder_intake.cpp, its clipboard, drop and tree order in
// folder_clipboard.cpp and the moving of marked entries into it in
// folder_move.cpp. A folder file that another program wrote meanwhile is
// merged before it is written (folder_file_merge.cpp).
//
// Also here: COrdnerChangedRequest, the up-request that marks every folder
// on the way changed, and CFolderFileSaveJob, the deferred rewrite of a
// folder file.
#pragma once

#include "mero/framework/back_reference.h"
#include "mero/framework/entry_class.h"
#include "mero/framework/job.h"
#include "mero/framework/request.h"
#include "mero/framework/requests.h"
#include "platform/mfc/exception.h"
#include "platform/win/file_state.h"

#include <QByteArray>
#include <QStringList>

#include <vector>

class CDirectoryStartupRequest;
class CDokumentendatei;

class COrdner : public CPatternEntry {
  DECLARE_SERIAL(COrdner)

 public:
  enum Field {
    kBezeichner,
    kPfad,
    kAktuell,
    kMemo,
    kDateibezeichnung,
    kAnzahlStellen,
    kNaechsteId,
    kRueckseite,
    kStrukturSpeichern,
    kErfassenMit,
    kScanDatumUebernehmen,
    kObenEinfuegen,
    kDateinameManuell,
    kAlphabetischSortieren,
    kNichtBeiSuche,
    kVerwendeIndexdatei,
    kSchnelltaste,
    kBereitsGetestet,
  };
  enum List { kMappe, kOrdner, kDokumentendatei, kImport };
  // The folder's child types (commands ID_ENTRY_NEW_CHILD + k and
  // ID_ENTRY_PASTE_CHILD + k) and its own commands.
  enum : int {
    kChildMappe = 4,
    kChildOrdner = 5,
    kChildDokumentendatei = 6,
    kChildImport = 12,
  };
  enum : UINT {
    kCmdNewBundle = ID_ENTRY_NEW_CHILD + kChildMappe,
    kCmdNewFolder = ID_ENTRY_NEW_CHILD + kChildOrdner,
    kCmdNewDocument = ID_ENTRY_NEW_CHILD + kChildDokumentendatei,
    kCmdNewImport = ID_ENTRY_NEW_CHILD + kChildImport,
    kCmdMoveMarked = ID_ORDNER_MARKIERTE_VERSCHIEBEN,
    kCmdOpenInExplorer = ID_ORDNER_IM_EXPLORER,
    kCmdPasteText = ID_ORDNER_TEXT_ALS_DOKUMENT,
    kCmdRegister = ID_ORDNER_REGISTER_ANLEGEN,
    kCmdPasteSubfolder = ID_ENTRY_PASTE_CHILD + kChildOrdner,
  };

  // The record version new folders write; a folder that holds import
  // definitions writes the version after it, which stores them last.
  static constexpr int kNewestVersion = 14;
  static constexpr int kImportVersion = 15;
  // The name of the folder file in every folder's directory.
  static const QString& FolderFileName();

  COrdner();
  ~COrdner() override;
  static const CEntryClassInfo& Info();

  QString GetBezeichner() const { return GetTextField(kBezeichner); }
  void SetBezeichner(const QString& v) { SetTextField(kBezeichner, v); }
  QString GetPfad() const { return GetTextField(kPfad); }
  void SetPfad(const QString& v) { SetTextField(kPfad, v); }
  BOOL GetAktuell() const { return GetBoolField(kAktuell); }
  void SetAktuell(BOOL v) { SetBoolField(kAktuell, v); }
  QString GetMemo() const { return GetTextField(kMemo); }
  void SetMemo(const QString& v) { SetTextField(kMemo, v); }
  QString GetDateibezeichnung() const { return GetTextField(kDateibezeichnung); }
  void SetDateibezeichnung(const QString& v) { SetTextField(kDateibezeichnung, v); }
  int GetAnzahlStellen() const { return GetIntField(kAnzahlStellen); }
  void SetAnzahlStellen(int v) { SetIntField(kAnzahlStellen, v); }
  int GetNaechsteId() const { return GetIntField(kNaechsteId); }
  void SetNaechsteId(int v) { SetIntField(kNaechsteId, v); }
  int GetRueckseite() const { return GetIntField(kRueckseite); }
  void SetRueckseite(int v) { SetIntField(kRueckseite, v); }
  BOOL GetStrukturSpeichern() const { return GetBoolField(kStrukturSpeichern); }
  void SetStrukturSpeichern(BOOL v) { SetBoolField(kStrukturSpeichern, v); }
  BOOL GetErfassenMit() const { return GetBoolField(kErfassenMit); }
  void SetErfassenMit(BOOL v) { SetBoolField(kErfassenMit, v); }
  BOOL GetScanDatumUebernehmen() const { return GetBoolField(kScanDatumUebernehmen); }
  void SetScanDatumUebernehmen(BOOL v) { SetBoolField(kScanDatumUebernehmen, v); }
  BOOL GetObenEinfuegen() const { return GetBoolField(kObenEinfuegen); }
  void SetObenEinfuegen(BOOL v) { SetBoolField(kObenEinfuegen, v); }
  BOOL GetDateinameManuell() const { return GetBoolField(kDateinameManuell); }
  void SetDateinameManuell(BOOL v) { SetBoolField(kDateinameManuell, v); }
  BOOL GetAlphabetischSortieren() const { return GetBoolField(kAlphabetischSortieren); }
  void SetAlphabetischSortieren(BOOL v) { SetBoolField(kAlphabetischSortieren, v); }
  BOOL GetNichtBeiSuche() const { return GetBoolField(kNichtBeiSuche); }
  void SetNichtBeiSuche(BOOL v) { SetBoolField(kNichtBeiSuche, v); }
  BOOL GetVerwendeIndexdatei() const { return GetBoolField(kVerwendeIndexdatei); }
  void SetVerwendeIndexdatei(BOOL v) { SetBoolField(kVerwendeIndexdatei, v); }
  int GetSchnelltaste() const { return GetIntField(kSchnelltaste); }
  void SetSchnelltaste(int v) { SetIntField(kSchnelltaste, v); }
  BOOL GetBereitsGetestet() const { return GetBoolField(kBereitsGetestet); }
  void SetBereitsGetestet(BOOL v) { SetBoolField(kBereitsGetestet, v); }
  CObArray* GetMappe() const { return GetList(kMappe); }
  CObArray* GetOrdner() const { return GetList(kOrdner); }
  CObArray* GetDokumentendatei() const { return GetList(kDokumentendatei); }
  // The import definitions that fill the folder's documents from text files.
  CObArray* GetImport() const { return GetList(kImport); }
  // Upper-cased "Dateiname" of the documents -> the document (not owned).
  // Its values are never followed: it only tells which files have an entry.
  // A scan that took many files leaves it to be made again when next asked.
  CFileNameMap& GetFileNameMap() {
    if (m_bFileNamesStale) RebuildFileNameMap();
    return m_fileNames;
  }

  // A new folder read from the clipboard format "VantoOrdner", or null.
  static COrdner* FromDataObject(const CEntryMimeData& data);

  // --- Directory -------------------------------------------------------
  // An empty "Pfad" becomes the valid file name made of "Bezeichner", as a
  // change of the entry; nothing when "Pfad" is set.
  void EnsureDirectoryName();
  // EnsureDirectoryName, then "Pfad".
  QString GetDirectoryName();
  // The full path of the folder's directory, ending with "/", as the
  // folders above and the document directory make it.
  QString GetFolderPath();
  QString GetFolderFilePath();

  // --- Folder file (folder_file.cpp) -------------------------------------
  // Writes "Ordner.inf" now (safely: a temporary file renamed over the old
  // one), under the file's write lock. A file that another program wrote
  // since this folder last read or wrote it is read first and merged (its
  // changes are taken into the folder); where both changed the same thing
  // differently nothing is written and CFolderFileConflict is thrown, the
  // folder keeping its own state. A file there that cannot be read leaves
  // the folder not loaded, as reading it would. FALSE when there is nothing
  // to write or the folder was not loaded; throws the archive's or the
  // file's exception when it fails.
  BOOL WriteFolderFile();
  // The deferred job's write: a failure (or a conflict with another
  // program's changes) keeps the folder marked changed and is reported
  // once (until a write succeeds again).
  BOOL WriteFolderFileReported();
  // Reads "Ordner.inf" when it exists: into a fresh folder first, and only
  // a complete record is taken. A file that cannot be read leaves the
  // folder as it was, marks it not loaded (it never writes its file again
  // in this session) and is reported once. FALSE only then. The documents
  // read add their rows to the calendar when it is shown.
  BOOL ReadFolderFile();
  void AddReadDocumentsToCalendar();
  // Queues the rewrite of this folder's file ("SAVE " + path, 100 ms) and
  // of the file of every folder above whose file holds this folder.
  void MarkChanged();
  BOOL IsLoadFailed() const { return m_bLoadFailed; }
  BOOL IsWritePending() const { return m_bWritePending; }
  // A sub-folder read from its parent's record (versions 1 to 5 carry
  // their sub-folders, 11 to 14 when the structure is kept) and without a
  // file of its own written since: the parent writes it before its own
  // record leaves the sub-folders out.
  BOOL IsHeldByParentRecord() const { return m_bHeldByParentRecord; }
  void SetHeldByParentRecord(BOOL held) { m_bHeldByParentRecord = held; }

  // --- Disk mirror (folder_mirror.cpp) -----------------------------------
  // Mirrors the directory: sub-directories become sub-folders (read from
  // their folder files), and once the folder was scanned before, the
  // accepted files become documents. depth limits the recursion (callers
  // start at 0 or 1).
  void ScanDirectory(int depth);
  // ScanDirectory(1) once per folder ("BereitsGetestet").
  void ScanOnce();
  // A document for a file of the directory unless one has that file name
  // (without regard to case).
  void AddDocumentForFile(const QString& fileName, const QString& title);
  // The start-up check: a sub-folder for every sub-directory that has none.
  void CheckDirectory(CDirectoryStartupRequest* request);
  void RebuildFileNameMap();
  void ForgetFileName(CTreeEntry* entry);
  // With "Verwende Indexdatei": the sub-folders give way to one sub-folder
  // of that name, scanned and shown.
  void OpenIndexSubfolder(const QString& text);
  // The answer to CParallelFolderRequest (TRUE when this folder made the
  // new folder, so the request ends here).
  BOOL AddParallelFolder(CParallelFolderRequest* request);
  void AddFolderSearchRow(CFolderSearchRequest* request);

  // --- New scans (scan_naming.cpp) -------------------------------------------
  // Names the file of a scanned page, files its document and answers TRUE;
  // FALSE (no name, no document) when no free name is left.
  BOOL NameNewScan(CScannedImageRequest* request);
  void SetBackSideNumber(int number);
  // Lowers "nächste ID" by one when the file name is that of the last
  // number given ("Dateibezeichnung" and the number, any extension, without
  // regard to case); any other name leaves it.
  void ReleaseScanNumber(const QString& fileName);

  // --- Commands (folder_commands.cpp) ---------------------------------------
  // "neuer Ordner": asks for the name, refuses one whose directory exists
  // ("Das Verzeichnis existiert bereits.", then CUserException), creates the
  // directory and puts the new folder first.
  void NewFolder();
  // "Neue Dokumentendatei" and "Neue Mappe": a new entry first in its list,
  // shown and selected (no file is made).
  void NewDocumentFile();
  // Opens the directory in the desktop's file manager (without waiting).
  void OpenInExplorer();
  // The clipboard text as a new document: an HTML page and the text itself,
  // named after the date and time (with a counter while a name is taken).
  void PasteTextAsDocument();
  // Sub-folders "A" to "Z" (a letter that has one already is left out).
  void CreateRegister();
  BOOL NewChild(int position) override;
  BOOL OnCommand(UINT id, LPARAM extra, CTreeDocument* document) override;
  BOOL OnUpdateCommandUI(UINT id, ui::CCmdUI* state) override;
  CEntryMenu* GetContextMenu() override;

  // --- Files taken in (folder_intake.cpp) ------------------------------------
  // Moves the file into the directory (keeping its name while it is free,
  // else the next number of the folder's naming), with its ".txt"
  // companion, and adds its document. A file that cannot be moved
  // completely stays where it was, no entry is added, and the user is told.
  BOOL TakeInFile(const QString& path);
  // Copies the template into the directory under the name made of name
  // (a free one: an existing file is never replaced), adds it as the first
  // document and opens it with its program.
  BOOL NewDocumentFromTemplate(const QString& templatePath, const QString& name);

  // --- Clipboard, drop and tree order (folder_clipboard.cpp) ---------------
  // The record, the texts and the folder's directory (so that a pasted
  // copy can take its files along).
  std::unique_ptr<CEntryMimeData> CreateDataSource() override;
  BOOL CreateFromDataObject(const CEntryMimeData& data, DWORD keyState) override;
  BOOL CanDrop(const CEntryMimeData& data, DWORD effect, CTreeDocument* document) override;
  BOOL Drop(const CEntryMimeData& data, int index) override;
  // A folder on the clipboard lands beside this one, a bundle or a
  // document inside it.
  void Paste() override;
  // A folder read from clipboard or drag data gets a directory of its own
  // here (a copy of its source's files, or its source's directory moved
  // along during a move); throws when that fails, so that the insertion is
  // undone.
  BOOL OnInserted() override;
  // With "Ordner alphabetisch sortieren": the documents and the
  // sub-folders sorted by their upper-cased display names (stable).
  void SortChildrenByName();

  // --- Moving marked entries (folder_move.cpp) -------------------------------
  // "&markierte Dokumente/Ordner hierher verschieben" with the marks of the
  // project tree that shows this folder's project.
  void MoveMarkedHere();
  // The same with the given marked list (taken from its front).
  void MoveMarkedHere(std::vector<CTreeEntry*>& marked);

  // --- Entry ------------------------------------------------------------
  void Serialize(CArchive& ar) override;
  void OnNewEntry() override;
  void ClearFields() override;
  BOOL OnChanged(CTreeEntry* snapshot) override;
  void OnShowForm() override;
  void OnRemoving() override;
  BOOL IsShownInTree() const override;
  BOOL HasChildren() const override;
  QString GetDisplayName() const override;
  int GetImageIndex() const override;
  void InsertChildrenIntoTree(IEntryTree* tree, void* item, BOOL expand) override;

  // Tree image positions (bitmaps 1357, 1166 and the grey folder 1275),
  // set when the application builds the tree image list.
  static void SetImageIndexes(int current, int other, int notLoaded);

 protected:
  BOOL AnswerClassRequest(CTreeRequest* request, BOOL& bContinue) override;
  BOOL AnswerRequestUp(CTreeUpRequest* request, BOOL& bContinue) override;
  void SerializeCustom(CArchive& ar, int tag) override;

 private:
  friend class CFolderFileSaveJob;
  // The rewrite job of this folder alone, and those of the folders above
  // whose files hold this folder's record too.
  void QueueFolderFileWrite();
  void QueueHolderWrites();
  // Reports a folder file that cannot be read, once.
  void ReportUnreadableFile(const QString& path, const CException& e);
  // At write time, under the lock: the file as another program left it,
  // merged when it changed since this folder knew it (folder_file_merge).
  // FALSE when the file there cannot be read (the folder is then not
  // loaded); throws CFolderFileConflict.
  BOOL TakeInOtherWrites(const QString& path, const CFileState& now);
  // The three-way merge of the other record (theirs) into this folder
  // against the record both started from (base). With conflicts (their
  // names in German) nothing changes; otherwise the other program's
  // changes are in the folder, and the entries taken have left theirs.
  void MergeRecords(const COrdner& base, COrdner& theirs, QStringList& conflicts);
  // Adds a document for a file whose name is not in the (complete) map.
  CDokumentendatei* NewDocumentForFile(const QString& key, const QString& fileName,
                                       QStringView title);
  // Moves one marked document or folder here with its files; reports and
  // throws CUserException (nothing of that entry moved) when a step fails.
  void MoveDocumentHere(CDokumentendatei* document);
  void MoveFolderHere(COrdner* folder);
  // OnInserted's directory work.
  void ClaimDirectory();

  // Whether the record written now holds the sub-folders: versions 1 to 5
  // always, 11 and later when the structure is kept.
  BOOL RecordHoldsSubfolders() const;
  // Writes the own folder file of every sub-folder whose record so far
  // lives only in this folder's file, before a record without them
  // replaces that file.
  void WriteSubfoldersHeldHere();

  CFileNameMap m_fileNames;
  // The map lacks documents made since it was made (GetFileNameMap makes
  // it again).
  bool m_bFileNamesStale = false;
  // Stored in place of the sub-folders when the structure is not kept.
  CObArray m_emptySubfolders;
  // The folder was read from its parent's record and has not written a
  // file of its own since.
  BOOL m_bHeldByParentRecord = FALSE;
  BOOL m_bLoadFailed = FALSE;
  BOOL m_bReadFailureReported = FALSE;
  BOOL m_bWritePending = FALSE;
  BOOL m_bWriteFailureReported = FALSE;
  // What this folder knows of its file: nothing (never read or written
  // here; a write replaces what is there), that there was none when it was
  // read, or the record and the state as it last read or wrote them.
  enum class FileKnowledge { kUnknown, kAbsent, kRecord };
  FileKnowledge m_fileKnown = FileKnowledge::kUnknown;
  QByteArray m_knownRecord;
  CFileState m_knownState;
  // The objects of the record last written or read (the next write's
  // estimate).
  size_t m_nKnownObjects = 0;
  // While the other program's changes are taken in: they queue no write.
  BOOL m_bTakingInChanges = FALSE;
};

// A folder file that another program changed where this folder changed it
// too, differently: the write is refused, the message names the folder
// file and what both changed.
class CFolderFileConflict : public CException {
 public:
  using CException::CException;
};

// A new folder entry for the directory of that name below parent, appended
// to list without hints (flags 1) and read from its folder file; its
// "Pfad" is the directory's whole name ("Akten.alt" stays "Akten.alt"), and
// with withName its "Bezeichner" too.
COrdner* AppendFolderForDirectory(CTreeEntry* parent, CObArray*& list, const QString& name,
                                  bool withName);

// While an entry of clipboard or drag data is inserted below a directory
// or a folder: the data (a folder copied along takes its source's
// directory from it) and whether a folder of it was refused already (the
// user has been told; the insertion is not tried again elsewhere). Nested
// scopes for the same insertion share the outermost one.
class CIncomingFolderData {
 public:
  explicit CIncomingFolderData(const CEntryMimeData& data);
  ~CIncomingFolderData();
  CIncomingFolderData(const CIncomingFolderData&) = delete;
  CIncomingFolderData& operator=(const CIncomingFolderData&) = delete;

  // The insertion running now (null outside one).
  static CIncomingFolderData* Current();
  const CEntryMimeData& GetData() const { return m_data; }
  bool IsRefused() const { return m_pOuter ? m_pOuter->IsRefused() : m_bRefused; }
  void SetRefused();
  // The directory of the folder the data was copied from ("" unknown).
  QString GetSourceDirectory() const;

 private:
  const CEntryMimeData& m_data;
  // The outermost scope of the same insertion, and the scope before this one.
  CIncomingFolderData* m_pOuter = nullptr;
  CIncomingFolderData* m_pPrevious = nullptr;
  bool m_bRefused = false;
};

// What a directory or a folder answers for data that hold a document:
// FALSE for data that do not read as a document, and for a document of this
// project that lies below another entry (only the move command moves it,
// with its files); TRUE otherwise.
BOOL AcceptsDocumentData(CTreeEntry& target, const CEntryMimeData& data);

// "neuer Ordner" below a directory or a folder: the name from the folder
// name dialog (cancelled: nothing); a name whose directory exists, or that
// a folder of the list has, is refused ("Das Verzeichnis existiert
// bereits.", then CUserException); otherwise the directory is made and the
// new folder is put first.
void AddNamedSubfolder(CTreeEntry* parent, CObArray*& list);

// Marks every folder from the sender up to the document directory changed.
class COrdnerChangedRequest : public CTreeUpRequest {
  DECLARE_TREE_REQUEST(COrdnerChangedRequest)
};

// "SAVE " + the folder file's path (100 ms, runs on flush): writes the
// folder file. The job watches its folder through the folder's
// back-reference list, so a folder deleted before the job runs leaves it
// with nothing to do.
class CFolderFileSaveJob : public CJob, private CEntryBackRefList {
 public:
  CFolderFileSaveJob(const QString& path, COrdner* folder);
  ~CFolderFileSaveJob() override;

  static QString JobName(const QString& path) { return QStringLiteral("SAVE ") + path; }

  void Execute() override;
  QString GetName() const override { return JobName(m_strPath); }
  DWORD GetDelay() const override { return 100; }
  BOOL RunOnFlush() const override { return TRUE; }
  COrdner* GetFolder() const { return m_pFolder; }

 private:
  void Unlink(const void* first, LPARAM second) override;
  QString m_strPath;
  COrdner* m_pFolder = nullptr;
};

// The program-wide folder that OpenIndexSubfolder is filling (its tree
// insertion then does not scan it); null otherwise.
extern COrdner* g_pIndexSubfolderInProgress;
