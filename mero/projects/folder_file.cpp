// The folder file "Ordner.inf" of a folder entry: when it is queued, how it
// is written and read, and what a failure leaves behind.
//
// - Writing goes through a file archive, which writes a temporary file
//   beside the folder file, syncs it and renames it over the old one: the
//   file on disk is always either the old or the new record.
// - A write that fails keeps the folder marked changed; the next change
//   queues it again. The user is told once, until a write succeeds.
// - Reading goes into a fresh folder; only a complete record is taken. A
//   file that cannot be read (damaged, from another program, of a later
//   version) leaves the folder as the scan made it, marked not loaded: it
//   shows so in the tree, says so once, and never writes over the file.
// - The documents read add their dates and follow-ups to the calendar
//   when it is shown.
#include "mero/projects/ordner.h"

#include "mero/framework/document.h"
#include "mero/panes/pane_requests.h"
#include "mero/projects/disk_mirror.h"
#include "mero/projects/pane_services.h"
#include "mero/services/path_utils.h"
#include "platform/mfc/archive.h"

#include <memory>

BOOL COrdner::OnChanged(CTreeEntry* /*snapshot*/) {
  MarkChanged();
  return TRUE;
}

void COrdner::MarkChanged() {
  QueueFolderFileWrite();
  // A folder that keeps its structure holds this folder's record in its own
  // file, and so does every such folder above it while the chain of kept
  // structures lasts; so does the parent whose old record this folder was
  // read from, until that parent is written anew. Each of those files is
  // written too, so that no copy of the folder falls behind the other.
  const COrdner* child = this;
  for (CTreeEntry* parent = GetParent(); parent && parent->IsKindOf(RUNTIME_CLASS(COrdner));
       parent = parent->GetParent()) {
    auto* holder = static_cast<COrdner*>(parent);
    if (!holder->GetStrukturSpeichern() && !child->IsHeldByParentRecord()) break;
    holder->QueueFolderFileWrite();
    child = holder;
  }
}

void COrdner::QueueFolderFileWrite() {
  m_bWritePending = TRUE;
  const QString path = GetFolderFilePath();
  CJobQueue& jobs = CJobQueue::Instance();
  const QString name = CFolderFileSaveJob::JobName(path);
  jobs.RemoveJob(name);
  jobs.AddJob(new CFolderFileSaveJob(path, this));
}

BOOL COrdner::WriteFolderFile() {
  if (m_bLoadFailed) return FALSE;
  CObArray* documents = GetDokumentendatei();
  if (GetPfad().isEmpty() && (!documents || documents->IsEmpty())) return FALSE;
  EnsureDirectoryName();
  SetPfad(GetPfad().trimmed());
  if (GetPfad().isEmpty()) return FALSE;
  const QString folder = GetFolderPath();
  if (!IsDiskFolderPath(folder)) return FALSE;
  // Sub-folders whose only copy is in this file get theirs first; a
  // failure there keeps this file as it is.
  if (!RecordHoldsSubfolders()) WriteSubfoldersHeldHere();
  CreateDirectoryPath(folder, true);
  CArchive ar = CArchive::ForFile(ResolvePath(folder, FolderFileName()), CArchive::store);
  Serialize(ar);
  ar.Close();
  m_bWritePending = FALSE;
  m_bWriteFailureReported = FALSE;
  m_bHeldByParentRecord = FALSE;
  return TRUE;
}

BOOL COrdner::RecordHoldsSubfolders() const {
  const int version = GetWriteVersion();
  if (version <= 5) return TRUE;
  return version >= 11 && GetStrukturSpeichern();
}

void COrdner::WriteSubfoldersHeldHere() {
  CObArray* subfolders = GetOrdner();
  if (!subfolders) return;
  for (CObject* object : *subfolders) {
    auto* sub = dynamic_cast<COrdner*>(object);
    if (sub && sub->IsHeldByParentRecord()) sub->WriteFolderFile();
  }
}

BOOL COrdner::WriteFolderFileReported() {
  try {
    return WriteFolderFile();
  } catch (const CException& e) {
    m_bWritePending = TRUE;
    if (!m_bWriteFailureReported) {
      m_bWriteFailureReported = TRUE;
      ReportFrameworkError(
          QStringLiteral("Die Ordnerdatei %1 konnte nicht geschrieben werden: %2\n"
                         "Die Datei auf dem Datenträger ist unverändert. Die Änderungen des "
                         "Ordners bleiben erhalten und werden mit der nächsten Änderung erneut "
                         "geschrieben.")
              .arg(GetFolderFilePath(), e.GetErrorMessage()),
          QStringLiteral("Ordnerdatei nicht geschrieben"), FALSE);
    }
    return FALSE;
  }
}

BOOL COrdner::ReadFolderFile() {
  const QString folder = GetFolderPath();
  if (!IsDiskFolderPath(folder)) return TRUE;
  const QString path = ResolvePath(folder, FolderFileName());
  if (!FileExists(path)) return TRUE;
  auto fresh = std::make_unique<COrdner>();
  try {
    CArchive ar = CArchive::ForFile(path, CArchive::load);
    fresh->Serialize(ar);
  } catch (const CException& e) {
    m_bLoadFailed = TRUE;
    if (!m_bReadFailureReported) {
      m_bReadFailureReported = TRUE;
      ReportFrameworkError(
          QStringLiteral("Die Ordnerdatei %1 kann nicht gelesen werden: %2\n"
                         "Sie ist beschädigt, stammt von einem anderen Programm oder von einer "
                         "neueren Version. Der Ordner wird ohne ihren Inhalt gezeigt und als "
                         "\"nicht geladen\" gekennzeichnet; die Datei bleibt unverändert.")
              .arg(path, e.GetErrorMessage()),
          QStringLiteral("Ordner nicht geladen"), FALSE);
    }
    return FALSE;
  }
  TakeContentsOf(*fresh);
  m_bLoadFailed = FALSE;
  // The entries read get their numbers in this project.
  if (CTreeDocument* document = GetDocument()) AttachToDocument(document);
  RebuildFileNameMap();
  AddReadDocumentsToCalendar();
  return TRUE;
}

void COrdner::AddReadDocumentsToCalendar() {
  if (!GetPaneServices().IsCalendarShown()) return;
  CObArray* documents = GetDokumentendatei();
  if (!documents) return;
  // Each document adds its dates and its follow-ups theirs; a document
  // that fails ends this step, the folder stays read.
  CKalenderRequest calendar;
  try {
    for (qsizetype i = 0; i < documents->GetSize(); ++i)
      if (auto* document = dynamic_cast<CTreeEntry*>(documents->GetAt(i)))
        document->HandleRequest(&calendar);
  } catch (const CException&) {
  }
}

// --- The rewrite job ---------------------------------------------------------

CFolderFileSaveJob::CFolderFileSaveJob(const QString& path, COrdner* folder) : m_strPath(path) {
  m_pFolder = folder;
  if (m_pFolder) m_pFolder->GetBackRefList().Register(m_pFolder, this, 0);
}

CFolderFileSaveJob::~CFolderFileSaveJob() {
  if (m_pFolder) m_pFolder->GetBackRefList().Unregister(this);
}

void CFolderFileSaveJob::Unlink(const void* first, LPARAM /*second*/) {
  if (first == m_pFolder) m_pFolder = nullptr;
}

void CFolderFileSaveJob::Execute() {
  if (m_pFolder) m_pFolder->WriteFolderFileReported();
}
