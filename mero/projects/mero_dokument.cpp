/*
 * Holds one project as a tree below a single root entry and takes it through creating, loading,
 * saving, closing and exchanging the root. Creating and opening first let the base class do its
 * part, then send requests down from the root and queue follow-up jobs that run later. Those jobs
 * and two program-wide pointers can refer to the document or its entries, so both are cleared
 * before the objects they refer to are deleted.
 */
#include "mero/projects/mero_dokument.h"

#include "mero/framework/hint.h"
#include "mero/framework/job.h"
#include "mero/framework/requests.h"
#include "mero/framework/stored_version.h"
#include "mero/framework/tree_entry.h"
#include "mero/projects/document_view_host.h"
#include "mero/projects/pane_services.h"
#include "mero/projects/projekt.h"
#include "mero/projects/scan_state.h"
#include "mero/services/options.h"
#include "platform/mfc/archive.h"
#include "platform/mfc/exception.h"

#include <QFileInfo>

// Must run while the entry is still intact and linked to its subtree, because the check asks
// whether it is the shown document or one of its ancestors. Deleting a folder thus also clears a
// pointer to a document deep inside it.
void ForgetEntry(const CTreeEntry* entry) {
  if (!entry) return;
  if (g_pLastShownDocument && entry->IsSelfOrAncestorOf(g_pLastShownDocument))
    g_pLastShownDocument = nullptr;
  if (g_pMultiPageFirstDocument && entry->IsSelfOrAncestorOf(g_pMultiPageFirstDocument))
    g_pMultiPageFirstDocument = nullptr;
}

CMero_Dokument::CMero_Dokument() : m_pRoot(new CProjekt) {
  // The root is attached without its hooks: a new project runs them in
  // OnNewDocument.
  m_pRoot->AttachToDocument(this);
}

IDocumentServices& CMero_Dokument::GetDocumentServices() const {
  // The own services are a mutable member, so that this const method can hand them out for
  // changing calls.
  return m_pDocumentServices ? *m_pDocumentServices : m_folderServices;
}

IPaneServices& CMero_Dokument::GetPanes() const {
  static IPaneServices standIn;
  return m_pPanes ? *m_pPanes : standIn;
}

CMero_Dokument::~CMero_Dokument() {
  // The queued job holds a plain pointer to this document, so it has to leave the queue before
  // anything is torn down.
  CJobQueue::Instance().RemoveJob(GetImportCheckJobName());
  ForgetEntry(m_pRoot);
  delete m_pRoot;
}

QString CMero_Dokument::WrongVersionMessage(const QString& path) {
  return QStringLiteral("Die Datei %1 ist keine Projektdatei dieser Version.").arg(path);
}

void CMero_Dokument::DeleteContents() {
  CTreeDocument::DeleteContents();
  m_nUserValue = 0;
  if (m_pRoot) {
    ForgetEntry(m_pRoot);
    // The root object itself stays and is only emptied, so m_pRoot remains valid for the load or
    // new project that follows.
    m_pRoot->ClearFields();
  }
}

void CMero_Dokument::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    // The version stands first so that loading can refuse a file before reading anything else.
    // Base part and root follow in the same order in both branches; changing one requires changing
    // the other.
    ar << LONG{m_nObjectVersion};
    CTreeDocument::Serialize(ar);
    m_pRoot->Serialize(ar);
  } else {
    LONG version = 0;
    ar >> version;
    // Happens before the version check: a file with version 2, say, is refused, but the document
    // has already been emptied. Reading from a memory copy does not empty it.
    if (!IsMemoryCopyArchive(ar)) DeleteContents();
    if (version != kFileVersion) {
      // Not ours, or of a later version: refuse it rather than show an
      // empty project that a save would write over the file.
      throw CException(WrongVersionMessage(ar.GetFileName()));
    }
    CTreeDocument::Serialize(ar);
    m_pRoot->Serialize(ar);
  }
  m_pRoot->AttachToDocument(this);
}

BOOL CMero_Dokument::OnNewDocument() {
  if (!CTreeDocument::OnNewDocument()) return FALSE;
  // Emptying dropped the root's note: attached again first, the root gets
  // the first number of the new project.
  m_pRoot->AttachToDocument(this);
  m_pRoot->OnNewEntry();
  CDirectoryStartupRequest startup;
  SendToRoot(&startup);
  CJobQueue::Instance().AddJob(new jbAktualisieren(GetPanes()));
  m_pRoot->OnNewEntry();
  return TRUE;
}

BOOL CMero_Dokument::OnOpenDocument(const QString& path) {
  if (!CTreeDocument::OnOpenDocument(path)) return FALSE;
  // The root hears that the project was opened before the start-up request goes down the tree.
  CProjectOpenedRequest opened;
  SendToRoot(&opened);
  CDirectoryStartupRequest startup;
  SendToRoot(&startup);
  CJobQueue::Instance().AddJob(new jbAktualisieren(GetPanes()));
  // Queued instead of sent at once, so the check runs only when the queue gets to it, after this
  // method has set up the project.
  CJobQueue::Instance().AddJob(new CFunctionJob(GetImportCheckJobName(), 0, FALSE, [this] {
    CImportCheckRequest check;
    SendToRoot(&check);
  }));
  // Taking in the folders found on disk is no change of the project.
  SetModifiedFlag(FALSE);
  return TRUE;
}

QString CMero_Dokument::GetImportCheckJobName() const {
  // One per document: the job knows its document, which removes it when it
  // goes (a flush on closing drops it too).
  return QStringLiteral("IMPORTCHECK %1").arg(quintptr(this), 0, 16);
}

BOOL CMero_Dokument::OnSaveDocument(const QString& path) {
  // Compared as absolute paths, so a relative spelling of the project's own file is refused too.
  // Any other name goes on to the normal save.
  if (IsReadOnly() &&
      QFileInfo(path).absoluteFilePath() == QFileInfo(GetPathName()).absoluteFilePath()) {
    ReportFrameworkError(path, ReadOnlySaveMessage(), FALSE);
    return FALSE;
  }
  // Sent before writing, so that what the views commit in answer still gets into the file.
  UpdateAllViews(nullptr, kHintCommitEdits, nullptr);
  return CTreeDocument::OnSaveDocument(path);
}

void CMero_Dokument::OnCloseDocument() {
  // Flushed before the base class closes, while the entries that pending jobs may work on still
  // exist.
  CJobQueue::Instance().Flush();
  CTreeDocument::OnCloseDocument();
  m_lock.Release();
}

void CMero_Dokument::AdoptFileLock(CProjectLock&& lock) {
  m_lock = std::move(lock);
}

void CMero_Dokument::SetReadOnly(const QString& reason) {
  m_strReadOnlyReason = reason;
}

QString CMero_Dokument::ReadOnlySaveMessage() const {
  // The fixed text begins with a space and a new sentence, so the reason has to be a complete
  // sentence of its own.
  return m_strReadOnlyReason +
         QStringLiteral(
             " Es ist darum schreibgeschützt geöffnet und kann nicht unter seinem "
             "Namen gespeichert werden; Änderungen lassen sich unter einem anderen "
             "Namen speichern.");
}

void CMero_Dokument::PreCloseFrame(CFrameWnd* /*frame*/) {
  CJobQueue::Instance().Flush();
}

void CMero_Dokument::SendToRoot(CTreeRequest* request) {
  if (m_pRoot) m_pRoot->HandleRequest(request);
}

void CMero_Dokument::SendAlongPath(const QString& path, CTreeRequest* request) {
  if (m_pRoot) m_pRoot->SendAlongPath(path, request);
}

void CMero_Dokument::FillTree(IEntryTree* tree) {
  if (m_pRoot) m_pRoot->InsertIntoTree(tree, nullptr, FALSE);
}

BOOL CMero_Dokument::IsDragAllowed() {
  return g_Options.GetDragDropErlauben() ? TRUE : FALSE;
}

void CMero_Dokument::OnEntryDeleting(CTreeEntry* entry) {
  ForgetEntry(entry);
}

CTreeEntry* CMero_Dokument::GetRootEntry() {
  return m_pRoot;
}

// Makes the entry the new root and returns the old one, which the caller then has to delete. Null
// means that the root is unchanged: there was no entry, it was already the root, or it was no
// project and has been deleted here. After such a call the caller must not use a rejected entry.
CProjekt* CMero_Dokument::TakeRoot(CTreeEntry* entry) {
  if (!entry || entry == m_pRoot) return nullptr;
  if (!entry->IsKindOf(RUNTIME_CLASS(CProjekt))) {
    delete entry;
    return nullptr;
  }
  CProjekt* previous = m_pRoot;
  m_pRoot = static_cast<CProjekt*>(entry);
  m_pRoot->AttachToDocument(this);
  return previous;
}

void CMero_Dokument::SetRootEntry(CTreeEntry* entry) {
  if (CProjekt* previous = TakeRoot(entry)) {
    ForgetEntry(previous);
    // Pointers and registrations go first, since both need the old subtree intact.
    previous->UnregisterSubtree();
    delete previous;
  }
}

void CMero_Dokument::ReplaceRootEntry(CTreeEntry* entry) {
  CProjekt* previous = TakeRoot(entry);
  if (!previous) return;
  // The views are refilled and the new root shown while the old one still exists, because until
  // then they may refer to its entries. Only afterwards is the old tree forgotten, unregistered
  // and deleted.
  UpdateAllViews(nullptr, kHintRootReplaced, nullptr);
  m_pRoot->ShowEntry(FALSE);
  ForgetEntry(previous);
  previous->UnregisterSubtree();
  delete previous;
}

CStandardFonts& CStandardFonts::Instance() {
  static CStandardFonts fonts;
  return fonts;
}

// The font is built on the first call and kept, so later calls return the same object.
const QFont& CStandardFonts::GetCourierFont() {
  if (!m_bMade) {
    // Height 14 logical units, normal weight, a sans-serif fallback family.
    m_courier = QFont(QStringLiteral("COURIER NEW"));
    m_courier.setPixelSize(14);
    m_courier.setWeight(QFont::Normal);
    m_courier.setStyleHint(QFont::SansSerif);
    m_bMade = true;
  }
  return m_courier;
}
