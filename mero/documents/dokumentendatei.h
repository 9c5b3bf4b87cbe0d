// The document file entry (CDokumentendatei): one file on disk, as a rule a
// scanned page, in a folder or a document directory, with its index fields
// (designation, keywords, comment, date and time, scan date, area, the
// checking, deletion, indexing and recognition flags), an in-memory mark,
// and two owned child lists: its follow-ups and its sequel pages (further
// pages of the same document, each a document file entry of its own).
// Stored in record versions 1 to 10.
//
// Also here: CCaptureOptionsRequest, the up-request with which the folder
// that files a new document asks the folders above where it goes.
#pragma once

#include "mero/framework/entry_class.h"
#include "mero/framework/request.h"
#include "mero/framework/requests.h"

#include <QString>

#include <utility>
#include <vector>

class CAutoIndexRequest;
class CBundleDocumentsRequest;
class CCountDocumentsRequest;
class CDocumentBatchRequest;
class CDocumentLookupRequest;
class CDocumentNotOkRequest;
class CDocumentOkRequest;
class CFindBlankPagesRequest;
class CFolderFileRequest;
class CKalenderRequest;
class CIndexRequest;
class CMoveDocumentFilesRequest;
class CPurgeDocumentsRequest;
class CRequeueOcrRequest;
class CSearchRequest;
class CTotalAreaRequest;
class CUnmarkAllRequest;
struct CFileFacts;

class CDokumentendatei : public CPatternEntry {
  DECLARE_SERIAL(CDokumentendatei)

 public:
  enum Field {
    kBezeichnung,
    kKeywort,
    kKommentar,
    kDateiname,
    kDatumsangabe,
    kDatum,
    kZeit,
    kMarkiert,
    kScandatum,
    kNichtAutomatischIndizieren,
    kFlaeche,
    kNochMalUeberpruefen,
    kUeberprueft,
    kUeberprueftVon,
    kLoeschen,
    kIstAutomatischIndiziert,
    kTexterkennungBearbeitet,
    kTexterkennungsdatei,
  };
  enum List { kWiedervorlage, kFolgeseiten };

  // The record version new entries write.
  static constexpr int kNewestVersion = 10;

  CDokumentendatei();
  // A new document of a file: its "Dateiname" and title set, as
  // SetTextFields would set them after the default constructor.
  CDokumentendatei(QStringView fileName, QStringView title);
  static const CEntryClassInfo& Info();
  // The file's creation day (else the day of its last change) from its
  // facts becomes "Scandatum" when it differs, as showing the document
  // takes it while its folder's listing answers: for a document made from
  // that listing's entry as the folder shows it.
  void TakeScanDateFromFacts(const CFileFacts& file);
  // The scan date that stands for "none": 1 January 1900, 00:00:00.
  static COleDateTime NoScanDate();
  // The fields as the document's form page names them, in its order: the
  // label the user reads and the field's name (what the export's columns
  // offer and store).
  static const std::vector<std::pair<QString, QString>>& FieldLabels();
  // Whether GetFieldValue answers the name: a field of the table that is
  // read by name, "Key " + one that is also read so, "DataNoteId".
  static bool AnswersFieldName(const QString& name);

  QString GetBezeichnung() const { return GetTextField(kBezeichnung); }
  void SetBezeichnung(const QString& v) { SetTextField(kBezeichnung, v); }
  QString GetKeywort() const { return GetTextField(kKeywort); }
  void SetKeywort(const QString& v) { SetTextField(kKeywort, v); }
  QString GetKommentar() const { return GetTextField(kKommentar); }
  void SetKommentar(const QString& v) { SetTextField(kKommentar, v); }
  QString GetDateiname() const { return GetTextField(kDateiname); }
  void SetDateiname(const QString& v) { SetTextField(kDateiname, v); }
  BOOL GetDatumsangabe() const { return GetBoolField(kDatumsangabe); }
  void SetDatumsangabe(BOOL v) { SetBoolField(kDatumsangabe, v); }
  COleDateTime GetDatum() const { return GetDateField(kDatum); }
  void SetDatum(const COleDateTime& v) { SetDateField(kDatum, v); }
  QString GetZeit() const { return GetTextField(kZeit); }
  void SetZeit(const QString& v) { SetTextField(kZeit, v); }
  BOOL GetMarkiert() const { return GetBoolField(kMarkiert); }
  void SetMarkiert(BOOL v) { SetBoolField(kMarkiert, v); }
  COleDateTime GetScandatum() const { return GetDateField(kScandatum); }
  void SetScandatum(const COleDateTime& v) { SetDateField(kScandatum, v); }
  BOOL GetNichtAutomatischIndizieren() const { return GetBoolField(kNichtAutomatischIndizieren); }
  void SetNichtAutomatischIndizieren(BOOL v) { SetBoolField(kNichtAutomatischIndizieren, v); }
  double GetFlaeche() const { return GetDoubleField(kFlaeche); }
  void SetFlaeche(double v) { SetDoubleField(kFlaeche, v); }
  BOOL GetNochMalUeberpruefen() const { return GetBoolField(kNochMalUeberpruefen); }
  void SetNochMalUeberpruefen(BOOL v) { SetBoolField(kNochMalUeberpruefen, v); }
  BOOL GetUeberprueft() const { return GetBoolField(kUeberprueft); }
  void SetUeberprueft(BOOL v) { SetBoolField(kUeberprueft, v); }
  QString GetUeberprueftVon() const { return GetTextField(kUeberprueftVon); }
  void SetUeberprueftVon(const QString& v) { SetTextField(kUeberprueftVon, v); }
  BOOL GetLoeschen() const { return GetBoolField(kLoeschen); }
  void SetLoeschen(BOOL v) { SetBoolField(kLoeschen, v); }
  BOOL GetIstAutomatischIndiziert() const { return GetBoolField(kIstAutomatischIndiziert); }
  void SetIstAutomatischIndiziert(BOOL v) { SetBoolField(kIstAutomatischIndiziert, v); }
  BOOL GetTexterkennungBearbeitet() const { return GetBoolField(kTexterkennungBearbeitet); }
  void SetTexterkennungBearbeitet(BOOL v) { SetBoolField(kTexterkennungBearbeitet, v); }
  QString GetTexterkennungsdatei() const { return GetTextField(kTexterkennungsdatei); }
  void SetTexterkennungsdatei(const QString& v) { SetTextField(kTexterkennungsdatei, v); }
  CObArray* GetWiedervorlage() const { return GetList(kWiedervorlage); }
  CObArray* GetFolgeseiten() const { return GetList(kFolgeseiten); }

  // A new entry read from the clipboard format "VantoDokumentendatei", or
  // null (format absent, data unreadable).
  static CDokumentendatei* FromDataObject(const CEntryMimeData& data);

  // Fields to their defaults ("Datum" and "Zeit" now), lists and note gone.
  void ClearFields() override;
  // Inverts "markiert" and tells the views; the project stays unmodified.
  void OnDoubleClick() override;
  // A day chosen in the calendar becomes "Datum" (time of day removed),
  // as a change of the entry.
  void SetDate(const COleDateTime& date) override;
  // The folder that holds the entry rewrites its folder file.
  void OnAddedToParent() override;
  BOOL OnChanged(CTreeEntry* snapshot) override;
  // The folders forget the entry's file name, and the nearest one
  // rewrites its folder file.
  void OnRemoving() override;

  // --- Whole-tree passes ------------------------------------------------
  // (document_passes.cpp, document_search.cpp, recognition_handover.cpp)
  //
  // Each pass answers one down-request. passOn comes in as 0; a pass sets
  // it to 1 when the request goes on to the follow-ups, the sequel pages
  // and the base handling (every pass does, except a file-name lookup that
  // found this document). Changes of fields go through one change bracket.

  // "Dateiname" resolved against the folder path that the folders above
  // fill into a CFolderPathRequest.
  QString GetFullPath();
  // The recognised-text file beside the document's file; empty when none.
  QString GetRecognisedTextFile();

  BOOL AddToKeywordIndex(CIndexRequest* request, int* passOn);
  BOOL AddToBundle(CBundleDocumentsRequest* request, int* passOn);
  BOOL MoveFileWithParent(CMoveDocumentFilesRequest* request, int* passOn);
  BOOL CheckBlankPage(CFindBlankPagesRequest* request, int* passOn);
  BOOL MarkVerified(CDocumentOkRequest* request, int* passOn);
  BOOL MarkNotVerified(CDocumentNotOkRequest* request, int* passOn);
  BOOL CollectForPurge(CPurgeDocumentsRequest* request, int* passOn);
  BOOL CountSelf(CCountDocumentsRequest* request, int* passOn);
  BOOL ApplyIndexingRule(CAutoIndexRequest* request, int* passOn);
  BOOL Unmark(CUnmarkAllRequest* request, int* passOn);
  BOOL AddCalendarRows(CKalenderRequest* request, int* passOn);
  BOOL MatchFileName(CDocumentLookupRequest* request, int* passOn);
  BOOL AddArea(CTotalAreaRequest* request, int* passOn);
  BOOL AddToFolderFileMap(CFolderFileRequest* request, int* passOn);
  BOOL MatchSearch(CSearchRequest* request, int* passOn);
  BOOL ExchangeWithRecognition(CDocumentBatchRequest* request, int* passOn);
  BOOL RequeueForRecognition(CRequeueOcrRequest* request, int* passOn);
  // The file's creation day becomes "Scandatum" when it differs (no change
  // bracket, no notification).
  void TakeScanDateFromFile();

  // --- Fields by name, summaries, XML form, tree item, icon, selection,
  // --- drop (document_fields.cpp, document_summary.cpp, document_xml.cpp,
  // --- document_tree_item.cpp, document_selection.cpp, document_drop.cpp)
  // Text fields (also under "Key " + name), flags "Ja"/"Nein", the dates
  // by FormatDate, "Fläche" with four decimals, "DataNoteId".
  BOOL SetFieldValue(const QString& name, const QString& value) override;
  QString GetFieldValue(const QString& name) const override;
  void ExpandPlaceholders(QString& text) const override;
  // The record and the two summaries (document_summary.h).
  std::unique_ptr<CEntryMimeData> CreateDataSource() override;
  BOOL WriteXml(TiXmlNode* parent, const QString& elementName) override;
  BOOL ReadXml(const TiXmlElement* element) override;
  // "Bezeichnung", " (pages) " with sequel pages, and the date when
  // "Datumsangabe" is set.
  QString GetDisplayName() const override;
  // Without a scan date ("Scandatum" 1 January 1900) the file's day
  // becomes it; runs before the tree item is made and the form page filled.
  void BeforeEdit() override;
  // The first of the thirteen icon rules that holds (document_icon.h).
  int GetImageIndex() const override;
  // The folders' captions, ", " and "Bezeichnung".
  QString GetCaption() const override;
  // Selected in the tree: the view shows the file, the preview its text,
  // the folders follow a back side, the scan collection ends unless this
  // is its document or one of its pages.
  void OnShowForm() override;
  // Opened from a pane list: the view and the preview only; the request
  // goes on up.
  BOOL ShowFromPane(CPaneOpenRequest* request, BOOL& bContinue);
  void ShowTextInPreview();
  // A document lands beside this one (in the list that holds it) when the
  // parent takes it, else as the first sequel page; a follow-up as the
  // first follow-up.
  BOOL CanDrop(const CEntryMimeData& data, DWORD effect, CTreeDocument* document) override;
  BOOL Drop(const CEntryMimeData& data, int index) override;

 protected:
  // The passes above; ends at a file-name lookup's hit.
  BOOL AnswerClassRequest(CTreeRequest* request, BOOL& bContinue) override;

  // --- Commands of the context menu (document_commands.cpp) -------------------
 public:
  // The child types (commands ID_ENTRY_NEW_CHILD + k and ID_ENTRY_PASTE_CHILD
  // + k) and the document's own commands, which share that range.
  enum : int { kChildWiedervorlage = 14, kChildFolgeseite = 15 };
  enum : UINT {
    kCmdOpen = ID_DOKUMENTENDATEI_BEARBEITEN,
    kCmdDeleteWithFile = ID_DOKUMENTENDATEI_LOESCHEN_MIT_DATEI,
    kCmdPrint = ID_DOKUMENTENDATEI_DRUCKEN,
    kCmdSendAsMail = ID_DOKUMENTENDATEI_ALS_EMAIL,
    kCmdNewFromTemplate = ID_DOKUMENTENDATEI_ALS_VORLAGE,
    kCmdNewVersion = ID_DOKUMENTENDATEI_NEUE_VERSION,
    kCmdAdoptMarked = ID_DOKUMENTENDATEI_ALS_FOLGESEITEN,
    kCmdReleaseFromParent = ID_DOKUMENTENDATEI_KEINE_FOLGESEITE,
    kCmdRescanPage = ID_DOKUMENTENDATEI_ERNEUT_SCANNEN,
    kCmdNewFollowUp = ID_ENTRY_NEW_CHILD + kChildWiedervorlage,
    kCmdNewSubDocument = ID_ENTRY_NEW_CHILD + kChildFolgeseite,
    kCmdPasteSubDocument = ID_ENTRY_PASTE_CHILD + kChildFolgeseite,
  };
  // The context menu and the child types of the class table.
  static void AddCommands(CEntryClassInfo& info);

  // The version copy n of the file: the full path + "_" + n in four digits.
  static QString VersionPath(const QString& fullPath, int number);

  // Opens the file with its program (after the document view let go of it).
  virtual void Open();
  // Asks "Eintrag wirklich löschen?" and deletes the entry; the file stays.
  void DeleteWithConfirm() override;
  // Deletes the entry and its file (asking first unless the option says
  // not to); the sequel pages take its place in the list. FALSE when
  // nothing was deleted: declined, not in a list, or the file could not be
  // deleted (then reported, and entry and file stay).
  virtual BOOL DeleteWithFile();
  virtual void Print();
  // The e-mail dialog, then the mail with the file; a one-page TIFF goes as
  // a PDF made in a private temporary folder and removed after sending.
  virtual void SendAsMail();
  // A new document from a copy of this file under a name the user gives.
  virtual void NewFromTemplate();
  // Copies the file to its first free version name and opens the file
  // itself; answers the copy's path (empty when the copy failed, which is
  // reported).
  virtual QString NewVersion();
  virtual void AdoptMarkedAsSubDocuments();
  virtual void ReleaseFromParentDocument();
  virtual void RescanPage();
  virtual void NewFollowUp();
  virtual void NewSubDocument();
  // A file chosen in the drive tree replaces the document's file (when the
  // option "Enter_im_Verzeichnisbaum_ersetzt_Bilddatei" is on; otherwise
  // bContinue is set and the folder takes the file in). The old file is
  // kept under a free name "XX" + its name; when it cannot be kept, or the
  // copy fails, nothing changes and the user is told.
  BOOL ReplaceFileFromTree(CFileDropRequest* request, BOOL& bContinue);

  BOOL NewChild(int position) override;
  BOOL CanCreateChild(int position) const override;
  BOOL OnCommand(UINT id, LPARAM extra, CTreeDocument* document) override;
  BOOL OnUpdateCommandUI(UINT id, ui::CCmdUI* state) override;
  CEntryMenu* GetContextMenu() override;
  // A new document's form page opens on its first tab.
  void OnNewEntry() override;

 private:
  // Whether another entry of the list that holds this one is marked.
  bool HasMarkedSibling() const;
  bool IsSequelPage() const;
  // The pass the request asks for, when one does: TRUE with its result and
  // the continue flag set; FALSE when no pass answers the request.
  BOOL AnswerPassRequest(CTreeRequest* request, BOOL& bContinue, BOOL& result);
  // Opened from a pane list.
  BOOL AnswerRequestUp(CTreeUpRequest* request, BOOL& bContinue) override;
  // --- end of the fields, summaries, tree item and drop block
};

// Asked up from a folder that files a new document: the first folder on
// the way whose "Erfassen mit..." is on answers with its own choices.
class CCaptureOptionsRequest : public CTreeUpRequest {
  DECLARE_TREE_REQUEST(CCaptureOptionsRequest)

 public:
  int GetAnswered() const { return m_nAnswered; }
  void SetAnswered(int v) { m_nAnswered = v; }
  int GetTakeScanDate() const { return m_nTakeScanDate; }
  void SetTakeScanDate(int v) { m_nTakeScanDate = v; }
  int GetInsertAtTop() const { return m_nInsertAtTop; }
  void SetInsertAtTop(int v) { m_nInsertAtTop = v; }

 private:
  int m_nAnswered = 0;
  int m_nTakeScanDate = 0;
  int m_nInsertAtTop = 0;
};
