// The request catalogue: the concrete request classes with their payloads.
// Senders build one on the stack, set its inputs, send it and read its
// results; the answers live in the entry classes. Pointers in a payload
// (popup, entries, arrays, maps, writer) are never owned by the request.
#pragma once

#include "mero/framework/progress.h"
#include "mero/framework/request.h"
#include "platform/mfc/arrays.h"
#include "platform/mfc/datetime.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>
#include <utility>
#include <vector>

class CTreeDocument;
class CTreeEntry;
class CXmlElementWriter;

// A folder's map of upper-case file names to their document entries.
using CFileNameMap = QHash<QString, CTreeEntry*>;

// An entry number that changed when a subtree was renumbered.
struct CIdPair {
  LONG nOldId;
  LONG nNewId;
  bool operator==(const CIdPair&) const = default;
};
using CIdPairArray = std::vector<CIdPair>;

// One payload field with its getter and setter.
#define MERO_REQUEST_FIELD(type, name, init) \
 public:                                     \
  type Get##name() const {                   \
    return m_##name;                         \
  }                                          \
  void Set##name(type value) {               \
    m_##name = std::move(value);             \
  }                                          \
                                             \
 private:                                    \
  type m_##name = init;                      \
                                             \
 public:

// Requests sent down (an entry and its subtree).

// Documents a pass did not take, each with the reason.
using CDocumentReasons = QList<QPair<QString, QString>>;

// Hands document images over to the outside text recognition and copies recognised texts back.
class CDocumentBatchRequest : public CTreeRequest {
  DECLARE_TREE_REQUEST(CDocumentBatchRequest)
  MERO_REQUEST_FIELD(int, HandOverNumber, 0)
  MERO_REQUEST_FIELD(QString, RunPrefix, QString())
  MERO_REQUEST_FIELD(IProgressPopup*, Popup, nullptr)
  MERO_REQUEST_FIELD(int, Examined, 0)
  MERO_REQUEST_FIELD(int, CopiedBack, 0)
  MERO_REQUEST_FIELD(int, HandedOver, 0)
  // Set: the pass only copies arrived texts back and hands nothing over.
  MERO_REQUEST_FIELD(int, FetchOnly, 0)

 public:
  // The hand-over images that wait for their text after the pass, each
  // with the file of its document.
  void AddAwaited(const QString& image, const QString& document) {
    m_awaitedImages << image;
    m_awaitedDocuments << document;
  }
  const QStringList& GetAwaitedImages() const { return m_awaitedImages; }
  const QStringList& GetAwaitedDocuments() const { return m_awaitedDocuments; }
  // The pages without text that the pass left out, each with the reason.
  void AddLeftOut(const QString& document, const QString& reason) {
    m_leftOut.append({document, reason});
  }
  const CDocumentReasons& GetLeftOut() const { return m_leftOut; }
  // The recognised texts that were not taken (what stands at the text's
  // name is no file of this user's, or could not be copied), each with the
  // document and the reason.
  void AddRefusedText(const QString& document, const QString& reason) {
    m_refusedTexts.append({document, reason});
  }
  const CDocumentReasons& GetRefusedTexts() const { return m_refusedTexts; }

 private:
  QStringList m_awaitedImages;
  QStringList m_awaitedDocuments;
  CDocumentReasons m_leftOut;
  CDocumentReasons m_refusedTexts;
};

// Documents without a recognised text file go back to the text recognition.
class CRequeueOcrRequest : public CTreeRequest {
  DECLARE_TREE_REQUEST(CRequeueOcrRequest)
};

// Ctrl plus a letter: the directory or folder with that shortcut number shows itself and sets the
// found flag.
class CShortcutRequest : public CTreeRequest {
  DECLARE_TREE_REQUEST(CShortcutRequest)
  MERO_REQUEST_FIELD(int, Shortcut, 0)
  MERO_REQUEST_FIELD(int, Found, 0)
};

// Renames a document's file to the name plus the zero-padded number.
class CDocumentInfoRequest : public CTreeRequest {
  DECLARE_TREE_REQUEST(CDocumentInfoRequest)
  MERO_REQUEST_FIELD(int, Number, 0)
  MERO_REQUEST_FIELD(QString, Name, QString())
};

// After a project is opened: directories and folders take in new sub-directories from disk.
class CDirectoryStartupRequest : public CTreeRequest {
  DECLARE_TREE_REQUEST(CDirectoryStartupRequest)
  MERO_REQUEST_FIELD(int, Value, 0)
};

// A folder with an index file shows the activated search result as its one sub-folder.
class CFolderTextRequest : public CTreeRequest {
  DECLARE_TREE_REQUEST(CFolderTextRequest)
  MERO_REQUEST_FIELD(QString, Text, QString())
};

// Counts the document files of a subtree (the range of a progress popup).
class CCountDocumentsRequest : public CTreeRequest {
  DECLARE_TREE_REQUEST(CCountDocumentsRequest)
  MERO_REQUEST_FIELD(int, Count, 0)
};

// A folder writes its stored form and its document list into "datei.itx".
class CFolderPlainRequest : public CTreeRequest {
  DECLARE_TREE_REQUEST(CFolderPlainRequest)
};

// Clears "markiert" of every document.
class CUnmarkAllRequest : public CTreeRequest {
  DECLARE_TREE_REQUEST(CUnmarkAllRequest)
};

// Marks the documents as checked by the current user.
class CDocumentOkRequest : public CTreeRequest {
  DECLARE_TREE_REQUEST(CDocumentOkRequest)
};

// Collects the documents marked for deletion (the array holds them, it does not own them).
class CPurgeDocumentsRequest : public CTreeRequest {
  DECLARE_TREE_REQUEST(CPurgeDocumentsRequest)
  // The collected documents (not owned).
  CObArray& GetCollected() { return m_collected; }
  const CObArray& GetCollected() const { return m_collected; }
  MERO_REQUEST_FIELD(int, Unused1, 0)
  MERO_REQUEST_FIELD(int, Unused2, 0)
 private:
  CObArray m_collected;
};

// Marks the documents as to be checked again.
class CDocumentNotOkRequest : public CTreeRequest {
  DECLARE_TREE_REQUEST(CDocumentNotOkRequest)
};

// Marked documents add a bundle entry that refers to them to the bundle's array.
class CBundleDocumentsRequest : public CTreeRequest {
  DECLARE_TREE_REQUEST(CBundleDocumentsRequest)
  MERO_REQUEST_FIELD(CObArray*, BundleEntries, nullptr)
  MERO_REQUEST_FIELD(CTreeEntry*, Bundle, nullptr)
};

// Bundles write their pages into the publishing folder and add their links to the page list.
class CPublishRequest : public CTreeRequest {
  DECLARE_TREE_REQUEST(CPublishRequest)
  MERO_REQUEST_FIELD(QString, TargetFolder, QString())
  MERO_REQUEST_FIELD(QString, PageList, QString())
  MERO_REQUEST_FIELD(QString, Unused, QString())
  MERO_REQUEST_FIELD(QString, ThemeTemplate, QString())
  MERO_REQUEST_FIELD(int, PageCounter, 0)
};

// Adds up the page areas of the documents whose files exist.
class CTotalAreaRequest : public CTreeRequest {
  DECLARE_TREE_REQUEST(CTotalAreaRequest)
  MERO_REQUEST_FIELD(double, Area, 0.0)
  MERO_REQUEST_FIELD(int, Counted, 0)
  MERO_REQUEST_FIELD(IProgressPopup*, Popup, nullptr)
};

// Bundle entries append their HTML list items and write their pictures.
class CBundleHtmlRequest : public CTreeRequest {
  DECLARE_TREE_REQUEST(CBundleHtmlRequest)
  MERO_REQUEST_FIELD(QString, Content, QString())
  MERO_REQUEST_FIELD(QString, OutputFolder, QString())
};

// Where a search puts what it finds: a row a hit with the text, the file
// (the path it resolves to, or empty) and the entry (may be null). The
// search pane's result list is one.
class ISearchResults {
 public:
  virtual ~ISearchResults() = default;
  virtual void AddSearchResult(const QString& text, const QString& fileName, CTreeEntry* entry) = 0;
};

// The document search of the search pane; the hits go to its results
// (none when it has no results to fill).
class CSearchRequest : public CTreeRequest {
  DECLARE_TREE_REQUEST(CSearchRequest)
  MERO_REQUEST_FIELD(QString, SearchText, QString())
  MERO_REQUEST_FIELD(int, FirstKind, 0)
  MERO_REQUEST_FIELD(int, SearchKind, 0)
  MERO_REQUEST_FIELD(IProgressPopup*, Popup, nullptr)
  MERO_REQUEST_FIELD(ISearchResults*, Results, nullptr)
  MERO_REQUEST_FIELD(int, Examined, 0)
  MERO_REQUEST_FIELD(int, Found, 0)
};

// Is there a document whose "Dateiname" is the file name (without regard to case)?
class CDocumentLookupRequest : public CTreeRequest {
  DECLARE_TREE_REQUEST(CDocumentLookupRequest)
  MERO_REQUEST_FIELD(QString, FileName, QString())
  MERO_REQUEST_FIELD(int, Found, 0)
};

// An index term renames the documents whose recognised text holds it.
class CAutoIndexRequest : public CTreeRequest {
  DECLARE_TREE_REQUEST(CAutoIndexRequest)
  MERO_REQUEST_FIELD(IProgressPopup*, Popup, nullptr)
  MERO_REQUEST_FIELD(QString, SearchTerm, QString())
  MERO_REQUEST_FIELD(QString, NewDesignation, QString())
  MERO_REQUEST_FIELD(int, Examined, 0)
  MERO_REQUEST_FIELD(COleDateTime, Date1, COleDateTime::GetCurrentTime())
  MERO_REQUEST_FIELD(COleDateTime, Date2, COleDateTime::GetCurrentTime())
  MERO_REQUEST_FIELD(int, Unused, 0)
};

// Folders and directories whose name contains the text add a row to the folder list pane.
class CFolderSearchRequest : public CTreeRequest {
  DECLARE_TREE_REQUEST(CFolderSearchRequest)
  MERO_REQUEST_FIELD(QString, Text, QString())
};

// Marks documents with blank pages for deletion.
class CFindBlankPagesRequest : public CTreeRequest {
  DECLARE_TREE_REQUEST(CFindBlankPagesRequest)
  MERO_REQUEST_FIELD(int, Examined, 0)
  MERO_REQUEST_FIELD(IProgressPopup*, Popup, nullptr)
  MERO_REQUEST_FIELD(int, BlankPages, 0)
};

// Folders rewrite their "Ordner.inf".
class CWriteInfFilesRequest : public CTreeRequest {
  DECLARE_TREE_REQUEST(CWriteInfFilesRequest)
};

// Sub-documents of a moved document move their files into the target folder.
class CMoveDocumentFilesRequest : public CTreeRequest {
  DECLARE_TREE_REQUEST(CMoveDocumentFilesRequest)
  MERO_REQUEST_FIELD(QString, Text1, QString())
  MERO_REQUEST_FIELD(QString, Text2, QString())
  MERO_REQUEST_FIELD(CTreeEntry*, TargetFolder, nullptr)
};

// Documents enter their upper-case "Dateiname" into a folder's file-name map.
class CFolderFileRequest : public CTreeRequest {
  DECLARE_TREE_REQUEST(CFolderFileRequest)
  MERO_REQUEST_FIELD(CFileNameMap*, FileNameMap, nullptr)
};

// Every entry writes itself and its subtree as XML elements.
class CXmlWriteRequest : public CTreeRequest {
  DECLARE_TREE_REQUEST(CXmlWriteRequest)
  MERO_REQUEST_FIELD(CXmlElementWriter*, Writer, nullptr)
};

// After a paste or drop, to the pasted subtree: the pasted hook.
class CPastedRequest : public CTreeRequest {
  DECLARE_TREE_REQUEST(CPastedRequest)
};

// After a paste or drop, to the pasted subtree: the document's entry-added hook.
class CEntryAddedRequest : public CTreeRequest {
  DECLARE_TREE_REQUEST(CEntryAddedRequest)
};

// Re-attaches each entry to the document; entries whose id changed add an (old, new) pair.
class CRenumberRequest : public CTreeRequest {
  DECLARE_TREE_REQUEST(CRenumberRequest)
  CIdPairArray& GetIdPairs() { return m_idPairs; }
  const CIdPairArray& GetIdPairs() const { return m_idPairs; }
  MERO_REQUEST_FIELD(CTreeDocument*, Document, nullptr)
 private:
  CIdPairArray m_idPairs;
};

// After renumbering: the pairs of changed ids (no entry class acts on it).
class CRemapIdsRequest : public CTreeRequest {
  DECLARE_TREE_REQUEST(CRemapIdsRequest)
  MERO_REQUEST_FIELD(const CIdPairArray*, IdPairs, nullptr)
};

// After a project was opened: the edited hook with 0.
class CProjectOpenedRequest : public CTreeRequest {
  DECLARE_TREE_REQUEST(CProjectOpenedRequest)
};

// Sets the found flag when it meets the target entry.
class CFindEntryRequest : public CTreeRequest {
  DECLARE_TREE_REQUEST(CFindEntryRequest)
  MERO_REQUEST_FIELD(const CTreeEntry*, Target, nullptr)
  MERO_REQUEST_FIELD(int, Found, 0)
};

// Looks up a form layout by name.
class CLayoutChoiceRequest : public CTreeRequest {
  DECLARE_TREE_REQUEST(CLayoutChoiceRequest)
  MERO_REQUEST_FIELD(QString, Name, QString())
  MERO_REQUEST_FIELD(QString, Path, QString())
  MERO_REQUEST_FIELD(CTreeEntry*, Result, nullptr)
};

// A name and a value, sent along a path or down the whole tree.
class CNamedRequest : public CTreeRequest {
  DECLARE_TREE_REQUEST(CNamedRequest)
  MERO_REQUEST_FIELD(QString, Name, QString())
  MERO_REQUEST_FIELD(QString, Value, QString())
};

// Answered by the report preview entry; nothing sends it.
class CProjectTreeRequest : public CTreeRequest {
  DECLARE_TREE_REQUEST(CProjectTreeRequest)
};

// Answered by export definitions; nothing sends it.
class CExportCheckRequest : public CTreeRequest {
  DECLARE_TREE_REQUEST(CExportCheckRequest)
};

// Answered by import definitions; nothing sends it.
class CImportCheckRequest : public CTreeRequest {
  DECLARE_TREE_REQUEST(CImportCheckRequest)
};

// The entries' before-edit hook.
class CBeforeEditRequest : public CTreeRequest {
  DECLARE_TREE_REQUEST(CBeforeEditRequest)
};

// The entries' move-start hook.
class CMoveStartRequest : public CTreeRequest {
  DECLARE_TREE_REQUEST(CMoveStartRequest)
};

// The entries delete their data notes.
class CDropNoteRequest : public CTreeRequest {
  DECLARE_TREE_REQUEST(CDropNoteRequest)
};

// Hands each entry to the document's hook with the value.
class CDocumentHookRequest : public CTreeRequest {
  DECLARE_TREE_REQUEST(CDocumentHookRequest)
  MERO_REQUEST_FIELD(int, Value, 0)
};

// Entries with a note append their line to the text; it goes no further into them.
class CTreeExportRequest : public CTreeRequest {
  DECLARE_TREE_REQUEST(CTreeExportRequest)
  MERO_REQUEST_FIELD(QString, Text, QString())
};

// Requests sent up (towards the root).

// A document opens itself for editing.
class COpenForEditRequest : public CTreeUpRequest {
  DECLARE_TREE_REQUEST(COpenForEditRequest)
};

// A folder names the file of a scanned page and returns its full path.
class CScannedImageRequest : public CTreeUpRequest {
  DECLARE_TREE_REQUEST(CScannedImageRequest)
  MERO_REQUEST_FIELD(QString, NewFilePath, QString())
  // The compression text the page is written with (set by the folder).
  MERO_REQUEST_FIELD(QString, Compression, QString())
  MERO_REQUEST_FIELD(int, ColourDepth, 0)
  MERO_REQUEST_FIELD(int, Grey, 0)
  MERO_REQUEST_FIELD(QString, PageText, QString())

 public:
  // Writes the page to the named file (path, compression text) before the
  // folder files a document for it; set by the scan intake. Without a
  // writer the page counts as written.
  using PageWriter = std::function<BOOL(const QString& path, const QString& compression)>;
  void SetPageWriter(PageWriter writer) { m_pageWriter = std::move(writer); }
  BOOL WritePage() const {
    return m_pageWriter ? m_pageWriter(GetNewFilePath(), GetCompression()) : TRUE;
  }

 private:
  PageWriter m_pageWriter;
};

// A document replaces its file, or a folder takes the file in as a new document.
class CFileDropRequest : public CTreeUpRequest {
  DECLARE_TREE_REQUEST(CFileDropRequest)
  MERO_REQUEST_FIELD(QString, FilePath, QString())
  MERO_REQUEST_FIELD(int, Unused, 0)
};

// The second folder on the way up adds a new sub-folder beside the first.
class CParallelFolderRequest : public CTreeUpRequest {
  DECLARE_TREE_REQUEST(CParallelFolderRequest)
  MERO_REQUEST_FIELD(int, Level, 0)
  MERO_REQUEST_FIELD(QString, StartDesignation, QString())
  MERO_REQUEST_FIELD(QString, NewName, QString())
};

// Folders and the directory put their paths in front: the directory of an entry.
class CFolderPathRequest : public CTreeUpRequest {
  DECLARE_TREE_REQUEST(CFolderPathRequest)
  MERO_REQUEST_FIELD(QString, Path, QString())
};

// The names of the chain of folders, from the directory down.
class CFolderNameRequest : public CTreeUpRequest {
  DECLARE_TREE_REQUEST(CFolderNameRequest)
  MERO_REQUEST_FIELD(QString, Text, QString())
};

// The captions of the chain of folders, from the directory down.
class CFolderCaptionRequest : public CTreeUpRequest {
  DECLARE_TREE_REQUEST(CFolderCaptionRequest)
  MERO_REQUEST_FIELD(QString, Text, QString())
};

// A document's stored content changed: its folder rewrites its "Ordner.inf".
class CContentChangedRequest : public CTreeUpRequest {
  DECLARE_TREE_REQUEST(CContentChangedRequest)
};

// A document deletes itself with its image file.
class CDeleteWithFileRequest : public CTreeUpRequest {
  DECLARE_TREE_REQUEST(CDeleteWithFileRequest)
};

// A folder removes the document's file name from its file-name map.
class CForgetFileNameRequest : public CTreeUpRequest {
  DECLARE_TREE_REQUEST(CForgetFileNameRequest)
  MERO_REQUEST_FIELD(CTreeEntry*, Entry, nullptr)
};

// A folder builds the path of a new document file (nothing sends it).
class CNewFileNameRequest : public CTreeUpRequest {
  DECLARE_TREE_REQUEST(CNewFileNameRequest)
  MERO_REQUEST_FIELD(QString, NewFilePath, QString())
  MERO_REQUEST_FIELD(QString, Extension, QString())
};

// A document's file is gone: the folder that gave it its number lowers its
// "nächste ID" by one when that number was the last one it gave.
class CNumberReleasedRequest : public CTreeUpRequest {
  DECLARE_TREE_REQUEST(CNumberReleasedRequest)
  // The file name (without folder) of the document that went.
  MERO_REQUEST_FIELD(QString, FileName, QString())
};

// A folder fills its file-name map again.
class CRebuildNameMapRequest : public CTreeUpRequest {
  DECLARE_TREE_REQUEST(CRebuildNameMapRequest)
};

// A folder stores the number of the back side.
class CBackSideNumberRequest : public CTreeUpRequest {
  DECLARE_TREE_REQUEST(CBackSideNumberRequest)
  MERO_REQUEST_FIELD(int, Number, 0)
};

// A folder opens its directory in the file manager.
class COpenInExplorerRequest : public CTreeUpRequest {
  DECLARE_TREE_REQUEST(COpenInExplorerRequest)
};

// A folder creates a document file from a copy of the source file.
class CDocumentTextsRequest : public CTreeUpRequest {
  DECLARE_TREE_REQUEST(CDocumentTextsRequest)
  MERO_REQUEST_FIELD(QString, SourcePath, QString())
  MERO_REQUEST_FIELD(QString, Title, QString())
};

// The first entry on the way up whose field of that name is not empty answers with its value.
class CFieldValueRequest : public CTreeUpRequest {
  DECLARE_TREE_REQUEST(CFieldValueRequest)
  CFieldValueRequest() = default;
  explicit CFieldValueRequest(QString fieldName) : m_FieldName(std::move(fieldName)) {}
  MERO_REQUEST_FIELD(QString, FieldName, QString())
  MERO_REQUEST_FIELD(QString, Value, QString())
  // Set by the entry that answered (also when its answer is "leerwert",
  // which gives the empty value).
  MERO_REQUEST_FIELD(BOOL, Answered, FALSE)
};

// Each entry on the way up fills the placeholders of the text that it knows.
class CExpandPlaceholdersRequest : public CTreeUpRequest {
  DECLARE_TREE_REQUEST(CExpandPlaceholdersRequest)
  MERO_REQUEST_FIELD(QString, Text, QString())
};

// At the root it becomes a named request, sent along the path (or to the whole tree when the path
// is empty).
class CPathRequest : public CTreeUpRequest {
  DECLARE_TREE_REQUEST(CPathRequest)
  MERO_REQUEST_FIELD(QString, Name, QString())
  MERO_REQUEST_FIELD(QString, Value, QString())
  MERO_REQUEST_FIELD(QString, Path, QString())
};

// Sent after a commit and a removal; no entry answers it.
class CEntryChangedUpRequest : public CTreeUpRequest {
  DECLARE_TREE_REQUEST(CEntryChangedUpRequest)
};

// An entry's RTF summary for the clipboard; no entry answers it.
class CRtfTextRequest : public CTreeUpRequest {
  DECLARE_TREE_REQUEST(CRtfTextRequest)
  MERO_REQUEST_FIELD(QString, Text, QString())
};

// An entry's plain-text summary for the clipboard; no entry answers it.
class CPlainTextRequest : public CTreeUpRequest {
  DECLARE_TREE_REQUEST(CPlainTextRequest)
  MERO_REQUEST_FIELD(QString, Text, QString())
};

// A document shows itself in the document view pane.
class CPaneOpenRequest : public CTreeUpRequest {
  DECLARE_TREE_REQUEST(CPaneOpenRequest)
};
