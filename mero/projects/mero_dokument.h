// The project document: one open project. It owns the root project entry,
// writes and reads the project file (".qrf": the int 1, then the root
// project's record without class tag), routes requests from the document
// to the root, fills the project tree and, when a project is created or
// opened, sends the start-up requests down the tree and queues the refresh
// job.
//
// A commit of an entry marks the document modified, so that closing a
// changed project asks "Änderungen in %s speichern?" (SaveModified, a
// message box of the one prompt seam).
//
// While a project is open its file is locked (project_lock.h): the main
// frame's open and save take the lock of the file, the document keeps it
// and lets it go when it closes. A project opened while another program
// holds its file is read-only: saving it under its own name is refused.
#pragma once

#include "mero/framework/tree_document.h"
#include "mero/projects/folder_document_services.h"
#include "mero/projects/pane_services.h"
#include "mero/projects/project_lock.h"

#include <QFont>
#include <QString>

class CFrameWnd;
class CProjekt;

class CMero_Dokument : public CTreeDocument, public IPanesHolder, public IDocumentServicesHolder {
 public:
  // The one version of the project file.
  static constexpr int kFileVersion = 1;

  CMero_Dokument();
  ~CMero_Dokument() override;
  static CObject* CreateObject() { return new CMero_Dokument; }

  virtual int GetUserValue() const { return m_nUserValue; }
  virtual void SetUserValue(int value) { m_nUserValue = value; }
  int GetObjectVersion() const { return m_nObjectVersion; }

  CProjekt* GetProjekt() const { return m_pRoot; }

  // The panes of the frame that shows the project (not owned; set before
  // the project is created or opened); without them a stand-in that does
  // nothing.
  void SetPanes(IPaneServices* panes) { m_pPanes = panes; }
  IPaneServices& GetPanes() const override;
  // The documents' services of the frame that shows the project (not
  // owned; set before the project is created or opened); without them the
  // folders' own.
  void SetDocumentServices(IDocumentServices* services) { m_pDocumentServices = services; }
  IDocumentServices& GetDocumentServices() const override;

  void DeleteContents() override;
  // Throws CException with a German message when the file is not a project
  // file of this version; the open then fails and the file is left as it is.
  void Serialize(CArchive& ar) override;
  BOOL OnNewDocument() override;
  BOOL OnOpenDocument(const QString& path) override;
  // A read-only project refuses its own file (the error report says why).
  BOOL OnSaveDocument(const QString& path) override;
  // Closes the project and lets go of the lock of its file.
  void OnCloseDocument() override;
  // Before its frame closes: the deferred jobs that must run on a flush
  // (pending folder-file writes) run, the others are dropped.
  virtual void PreCloseFrame(CFrameWnd* frame);

  // --- The lock of the project file -------------------------------------
  // The lock of the file the project was opened from or saved to; released
  // when the project closes or the document goes.
  CProjectLock& GetFileLock() { return m_lock; }
  // Keeps the lock (of the file just saved to); the one held before goes.
  void AdoptFileLock(CProjectLock&& lock);
  // Read-only while another program has the file: reason says why (the
  // holder, German); an empty reason makes the project writable again.
  void SetReadOnly(const QString& reason);
  bool IsReadOnly() const { return !m_strReadOnlyReason.isEmpty(); }
  // Why a read-only project is not saved under its own name.
  QString ReadOnlySaveMessage() const;

  void SendToRoot(CTreeRequest* request) override;
  void SendAlongPath(const QString& path, CTreeRequest* request) override;
  void FillTree(IEntryTree* tree) override;
  BOOL IsDragAllowed() override;
  // An entry about to be deleted: no program-wide pointer may keep it.
  void OnEntryDeleting(CTreeEntry* entry) override;
  CTreeEntry* GetRootEntry() override;
  // The root must be a project; anything else is ignored (and deleted).
  void SetRootEntry(CTreeEntry* entry) override;
  // As SetRootEntry, and the views refill (hint 6) and show the new root.
  void ReplaceRootEntry(CTreeEntry* entry) override;

  // The message of a file that is not a project file of this version.
  static QString WrongVersionMessage(const QString& path);
  // The name of the job that, once an opened project is shown, sends the
  // import check down its tree (import definitions that import whenever
  // the project is opened).
  QString GetImportCheckJobName() const;

 private:
  CProjekt* TakeRoot(CTreeEntry* entry);

  CProjectLock m_lock;
  QString m_strReadOnlyReason;
  int m_nUserValue = 0;
  int m_nObjectVersion = kFileVersion;
  int m_nNewestVersion = kFileVersion;
  CProjekt* m_pRoot = nullptr;
  IPaneServices* m_pPanes = nullptr;
  mutable CFolderDocumentServices m_folderServices;
  IDocumentServices* m_pDocumentServices = nullptr;
};

// The program-wide font "COURIER NEW" that two of the panes set on a
// control of theirs.
class CStandardFonts {
 public:
  static CStandardFonts& Instance();
  const QFont& GetCourierFont();

 private:
  CStandardFonts() = default;
  bool m_bMade = false;
  QFont m_courier;
};

// Program-wide values of the capture and navigation commands (the last
// shown bundle is CMappe::GetLastShownBundle, the last shown document is in
// document_view_host.h, the scan collection and its first document in
// scan_state.h), set at program start; the project document leaves them
// alone. They must not be used once their entries are gone: ForgetEntry
// clears every one that points to the entry (or into its subtree).
void ForgetEntry(const CTreeEntry* entry);
