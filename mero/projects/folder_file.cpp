// The folder file "Ordner.inf" of a folder entry: when it is queued, how it
// is written and read, and what a failure leaves behind.
//
// - Writing goes through the safe writer, which writes a temporary file
//   beside the folder file, syncs it and renames it over the old one: the
//   file on disk is always either the old or the new record.
// - Writers of one folder file take turns: each writes under the file's
//   write lock (the directory's while there is no file yet), and finds out
//   by the file's state (device, inode, size, time) whether another
//   program wrote it since this folder last read or wrote it. Then the file
//   as it is now is read and merged before it is written
//   (folder_file_merge.cpp); where both changed the same thing differently
//   the write is refused and reported, and the next write merges again.
//   Nothing of either side is dropped without a word.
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
#include "mero/framework/pane_requests.h"
#include "mero/projects/disk_mirror.h"
#include "mero/projects/pane_services.h"
#include "mero/services/path_utils.h"
#include "platform/mfc/archive.h"
#include "platform/win/safe_file.h"

#include <QFile>

#include <memory>
#include <string>

namespace {

std::string NativeName(const QString& path) {
  return QFile::encodeName(path).toStdString();
}

// The write lock of a folder file, and the file's state under it: the lock
// of the file when there is one, else that of its directory, so that two
// writers that both find no file take turns as well.
bool LockFolderFile(CFileWriteLock& lock, const std::string& file, CFileState& state,
                    std::string& error) {
  const std::string directory = file.substr(0, file.find_last_of('/'));
  for (int attempt = 0; attempt < 10; ++attempt) {
    CFileState before;
    if (!GetFileState(file, before)) break;
    if (!lock.Lock(before.exists ? file : directory)) {
      // Removed meanwhile: the directory's lock then.
      if (before.exists && GetFileState(file, state) && !state.exists) continue;
      error = lock.Error();
      return false;
    }
    if (!GetFileState(file, state)) break;
    // Made or removed while the lock was awaited: the other lock then.
    if (state.exists == before.exists) return true;
  }
  lock.Unlock();
  error = "Die Ordnerdatei \"" + file + "\" kann nicht gesperrt werden.";
  return false;
}

QString JoinedNames(const QStringList& names) {
  constexpr int kShown = 5;
  QStringList shown = names.mid(0, kShown);
  if (names.size() > kShown) shown << QStringLiteral("%1 weitere").arg(names.size() - kShown);
  if (shown.size() == 1) return shown.front();
  const QString last = shown.takeLast();
  return shown.join(QStringLiteral(", ")) + QStringLiteral(" und ") + last;
}

}  // namespace

BOOL COrdner::OnChanged(CTreeEntry* /*snapshot*/) {
  if (m_bTakingInChanges) return TRUE;
  MarkChanged();
  return TRUE;
}

void COrdner::MarkChanged() {
  QueueFolderFileWrite();
  QueueHolderWrites();
}

void COrdner::QueueHolderWrites() {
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
  const QString path = ResolvePath(folder, FolderFileName());
  const std::string native = NativeName(path);
  CFileWriteLock lock;
  CFileState now;
  std::string error;
  if (!LockFolderFile(lock, native, now, error))
    throw CFileException(CFileException::hardIO, path, QString::fromStdString(error));
  if (!TakeInOtherWrites(path, now)) return FALSE;
  CArchive ar = CArchive::ForStoring(path);
  // About as long as the record the file holds.
  const auto known = static_cast<size_t>(m_knownRecord.size());
  ar.Reserve(known + known / 16, m_nKnownObjects + m_nKnownObjects / 16);
  Serialize(ar);
  ar.Close();
  const size_t objects = ar.GetObjectCount();
  const QByteArray record = ar.TakeData();
  CFileState written;
  if (!WriteFileAtomically(native, std::string_view(record.constData(), size_t(record.size())),
                           written, &error))
    throw CFileException(CFileException::hardIO, path, QString::fromStdString(error));
  m_fileKnown = FileKnowledge::kRecord;
  m_knownRecord = record;
  m_knownState = written;
  m_nKnownObjects = objects;
  m_bWritePending = FALSE;
  m_bWriteFailureReported = FALSE;
  m_bHeldByParentRecord = FALSE;
  return TRUE;
}

BOOL COrdner::TakeInOtherWrites(const QString& path, const CFileState& now) {
  // A folder that never read or wrote its file replaces it, and one that
  // went is made anew.
  if (m_fileKnown == FileKnowledge::kUnknown || !now.exists) return TRUE;
  if (m_fileKnown == FileKnowledge::kRecord && now == m_knownState) return TRUE;
  std::string bytes;
  CFileState state;
  std::string error;
  if (!ReadFileWithState(NativeName(path), bytes, state, &error))
    throw CFileException(CFileException::hardIO, path, QString::fromStdString(error));
  const QByteArray record(bytes.data(), static_cast<qsizetype>(bytes.size()));
  auto theirs = std::make_unique<COrdner>();
  try {
    CArchive ar = CArchive::ForLoading(record, path);
    theirs->Serialize(ar);
  } catch (const CException& e) {
    // Damaged, or of another program: left as it is, as a read leaves it.
    m_bLoadFailed = TRUE;
    ReportUnreadableFile(path, e);
    NotifyChanged(nullptr);
    return FALSE;
  }
  auto base = std::make_unique<COrdner>();
  if (m_fileKnown == FileKnowledge::kRecord) {
    CArchive ar = CArchive::ForLoading(m_knownRecord, path);
    base->Serialize(ar);
  }
  QStringList conflicts;
  MergeRecords(*base, *theirs, conflicts);
  if (!conflicts.isEmpty()) {
    throw CFolderFileConflict(
        QStringLiteral("Der Ordner %1 wurde inzwischen von einem anderen Programm geändert, und "
                       "%2 %3 dort und hier verschieden geändert. Die Ordnerdatei bleibt, wie "
                       "das andere Programm sie geschrieben hat; die Änderungen hier bleiben "
                       "erhalten, solange das Projekt offen ist, und werden bei jeder weiteren "
                       "Änderung erneut mit ihr abgeglichen.")
            .arg(path, JoinedNames(conflicts),
                 conflicts.size() == 1 ? QStringLiteral("wurde") : QStringLiteral("wurden")));
  }
  // The file as it is now is what this folder knows; should the write
  // fail, the next one starts from it.
  m_fileKnown = FileKnowledge::kRecord;
  m_knownRecord = record;
  m_knownState = state;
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
  } catch (const CFolderFileConflict& e) {
    m_bWritePending = TRUE;
    // Said once, and again at the last write before the project closes
    // (the jobs flushed), after which the changes here are gone.
    if (!m_bWriteFailureReported || CJobQueue::Instance().GetFlushing()) {
      m_bWriteFailureReported = TRUE;
      ReportFrameworkError(e.GetErrorMessage(),
                           QStringLiteral("Ordner von einem anderen Programm geändert"), FALSE);
    }
    return FALSE;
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

void COrdner::ReportUnreadableFile(const QString& path, const CException& e) {
  if (m_bReadFailureReported) return;
  m_bReadFailureReported = TRUE;
  ReportFrameworkError(
      QStringLiteral("Die Ordnerdatei %1 kann nicht gelesen werden: %2\n"
                     "Sie ist beschädigt, stammt von einem anderen Programm oder von einer "
                     "neueren Version. Der Ordner wird ohne ihren Inhalt gezeigt und als "
                     "\"nicht geladen\" gekennzeichnet; die Datei bleibt unverändert.")
          .arg(path, e.GetErrorMessage()),
      QStringLiteral("Ordner nicht geladen"), FALSE);
}

BOOL COrdner::ReadFolderFile() {
  const QString folder = GetFolderPath();
  if (!IsDiskFolderPath(folder)) return TRUE;
  const QString path = ResolvePath(folder, FolderFileName());
  if (!FileExists(path)) {
    m_fileKnown = FileKnowledge::kAbsent;
    m_knownRecord.clear();
    m_knownState = CFileState{};
    return TRUE;
  }
  auto fresh = std::make_unique<COrdner>();
  QByteArray record;
  CFileState state;
  size_t objects = 0;
  try {
    std::string bytes;
    std::string error;
    if (!ReadFileWithState(NativeName(path), bytes, state, &error))
      throw CFileException(CFileException::hardIO, path, QString::fromStdString(error));
    record = QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
    CArchive ar = CArchive::ForLoading(record, path);
    fresh->Serialize(ar);
    objects = ar.GetObjectCount();
  } catch (const CException& e) {
    m_bLoadFailed = TRUE;
    ReportUnreadableFile(path, e);
    return FALSE;
  }
  TakeContentsOf(*fresh);
  m_bLoadFailed = FALSE;
  m_fileKnown = FileKnowledge::kRecord;
  m_knownRecord = record;
  m_knownState = state;
  m_nKnownObjects = objects;
  // The entries read get their numbers in this project.
  if (CTreeDocument* document = GetDocument()) AttachToDocument(document);
  RebuildFileNameMap();
  AddReadDocumentsToCalendar();
  return TRUE;
}

void COrdner::AddReadDocumentsToCalendar() {
  if (!PaneServicesOf(this).IsCalendarShown()) return;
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
