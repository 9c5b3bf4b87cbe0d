// The folder on the clipboard and in drag and drop: what a folder takes
// (a folder lands beside it, bundles and documents inside it, files of the
// desktop's file manager are taken in), the directory that a pasted or
// moved folder gets on disk, and the order of the children by name.
//
// A folder never shares its directory with another entry: a pasted copy
// gets a directory of its own (its source's files copied into it), and a
// folder moved by drag and drop takes its directory along. When that disk
// work fails, the insertion is undone and the source stays as it was.
#include "mero/documents/dokumentendatei.h"
#include "mero/framework/document.h"
#include "mero/framework/tree_document.h"
#include "mero/projects/disk_mirror.h"
#include "mero/projects/folder_tree_copy.h"
#include "mero/projects/ordner.h"
#include "mero/services/disk_operation.h"
#include "mero/services/path_utils.h"
#include "platform/mfc/exception.h"
#include "platform/win/codepage.h"

#include <algorithm>
#include <memory>

namespace {

// The folder's directory travels beside its record (UTF-8 path).
const QString kFolderSourceMimeType = QStringLiteral("application/x-mero-ordner-verzeichnis");

CIncomingFolderData* g_pIncoming = nullptr;

bool HasFolderFormat(const CEntryMimeData& data) {
  return data.HasFormat(COrdner::Info().GetMimeType());
}

bool HasEntryFormat(const CEntryMimeData& data) {
  for (const QString& word :
       {QStringLiteral("Ordner"), QStringLiteral("Mappe"), QStringLiteral("Dokumentendatei")}) {
    const CEntryClassInfo* info = FindEntryClass(word);
    if (info && data.HasFormat(info->GetMimeType())) return true;
  }
  return false;
}

// Whether another folder of the list has that directory name (compared as
// Windows compares names).
bool SiblingHasPfad(const COrdner* self, const QString& pfad) {
  CObArray* list = self->GetOwnerArray();
  if (!list) return false;
  for (CObject* object : *list) {
    auto* other = static_cast<COrdner*>(object);
    if (other && other != self && other->GetPfad().compare(pfad, Qt::CaseInsensitive) == 0)
      return true;
  }
  return false;
}

[[noreturn]] void Refuse(const QString& text) {
  if (CIncomingFolderData* incoming = CIncomingFolderData::Current()) incoming->SetRefused();
  ReportFrameworkError(QString(), text, TRUE);
  throw CUserException();
}

// The sort key of a name: upper-cased (umlauts too) and compared as the
// bytes of the Windows code page; a character outside it sorts after them.
QByteArray SortKey(const QString& name) {
  QByteArray key;
  const QString upper = name.toUpper();
  key.reserve(upper.size());
  for (QChar c : upper) {
    unsigned char byte = 0;
    if (!c.isSurrogate() && UnicodeToCp1252(c.unicode(), byte)) {
      key.append(static_cast<char>(byte));
    } else {
      key.append('\xFF');
      key.append(static_cast<char>(c.unicode() >> 8));
      key.append(static_cast<char>(c.unicode() & 0xFF));
    }
  }
  return key;
}

void SortListByName(CObArray* list) {
  if (!list || list->GetSize() < 2) return;
  std::vector<std::pair<QByteArray, CObject*>> keyed;
  keyed.reserve(static_cast<size_t>(list->GetSize()));
  for (CObject* object : *list)
    keyed.emplace_back(
        object ? SortKey(static_cast<CTreeEntry*>(object)->GetDisplayName()) : QByteArray(),
        object);
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
    return std::lexicographical_compare(
        a.first.begin(), a.first.end(), b.first.begin(), b.first.end(), [](char x, char y) {
          return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
        });
  });
  for (qsizetype i = 0; i < list->GetSize(); ++i) list->SetAt(i, keyed[size_t(i)].second);
}

}  // namespace

// --- The insertion scope -----------------------------------------------------

CIncomingFolderData::CIncomingFolderData(const CEntryMimeData& data)
    : m_data(data), m_pPrevious(g_pIncoming) {
  if (g_pIncoming && &g_pIncoming->m_data == &data)
    m_pOuter = g_pIncoming->m_pOuter ? g_pIncoming->m_pOuter : g_pIncoming;
  g_pIncoming = this;
}

CIncomingFolderData::~CIncomingFolderData() {
  g_pIncoming = m_pPrevious;
}

CIncomingFolderData* CIncomingFolderData::Current() {
  return g_pIncoming;
}

void CIncomingFolderData::SetRefused() {
  if (m_pOuter)
    m_pOuter->SetRefused();
  else
    m_bRefused = true;
}

QString CIncomingFolderData::GetSourceDirectory() const {
  return QString::fromUtf8(m_data.GetData(kFolderSourceMimeType));
}

// --- Copy, drag-over, drop ---------------------------------------------------------

std::unique_ptr<CEntryMimeData> COrdner::CreateDataSource() {
  std::unique_ptr<CEntryMimeData> data = CPatternEntry::CreateDataSource();
  const QString folder = GetFolderPath();
  if (data && IsDiskFolderPath(folder)) data->SetData(kFolderSourceMimeType, folder.toUtf8());
  return data;
}

BOOL COrdner::CreateFromDataObject(const CEntryMimeData& data, DWORD keyState) {
  if (!HasEntryFormat(data)) {
    // Files from the desktop's file manager, when the folder lies on disk.
    return !LocalFilesOfData(data).isEmpty() && IsDiskFolderPath(GetFolderPath()) ? TRUE : FALSE;
  }
  const QString documentType = CDokumentendatei::Info().GetMimeType();
  if (data.HasFormat(documentType) && !HasFolderFormat(data)) {
    return AcceptsDocumentData(*this, data);
  }
  return CPatternEntry::CreateFromDataObject(data, keyState);
}

BOOL AcceptsDocumentData(CTreeEntry& target, const CEntryMimeData& data) {
  std::unique_ptr<CDokumentendatei> trial(CDokumentendatei::FromDataObject(data));
  if (!trial) return FALSE;
  // A document of this project moves into another folder only with the
  // move command, which takes its files along.
  CTreeDocument* root = target.GetRootDocument();
  if (trial->GetDataNote() && root) {
    CTreeEntry* known = root->FindEntryById(trial->GetDataNote()->GetId());
    if (known && known->GetParent() != &target) return FALSE;
  }
  return TRUE;
}

BOOL COrdner::CanDrop(const CEntryMimeData& data, DWORD effect, CTreeDocument* document) {
  CIncomingFolderData incoming(data);
  if (!HasEntryFormat(data)) {
    const QStringList files = LocalFilesOfData(data);
    if (files.isEmpty()) return FALSE;
    AttachToDocument(document);
    // The drop succeeded when a file came in (each failure was reported).
    const qsizetype before = GetDokumentendatei() ? GetDokumentendatei()->GetSize() : 0;
    for (const QString& file : files) TakeInFile(file);
    return (GetDokumentendatei() ? GetDokumentendatei()->GetSize() : 0) > before ? TRUE : FALSE;
  }
  if (HasFolderFormat(data)) {
    // A folder lands beside this one, when the parent takes it.
    CTreeEntry* parent = GetParent();
    const qsizetype at = GetIndexInOwner();
    if (parent && at >= 0 && parent->CreateFromDataObject(data, 0)) {
      parent->AttachToDocument(document);
      return parent->Drop(data, static_cast<int>(at + 1));
    }
  }
  return CPatternEntry::CanDrop(data, effect, document);
}

BOOL COrdner::Drop(const CEntryMimeData& data, int index) {
  CIncomingFolderData incoming(data);
  if (incoming.IsRefused()) return FALSE;
  if (index < 1 && HasFolderFormat(data)) {
    CTreeEntry* parent = GetParent();
    const qsizetype at = GetIndexInOwner();
    if (parent && at >= 0) {
      parent->AttachToDocument(GetDocument());
      if (parent->Drop(data, static_cast<int>(at + 1))) return TRUE;
      if (incoming.IsRefused()) return FALSE;
    }
  }
  return CPatternEntry::Drop(data, index);
}

void COrdner::Paste() {
  const std::shared_ptr<const CEntryMimeData> data = GetEntryClipboard().GetData();
  if (data) Drop(*data, 0);
}

// --- The directory of an inserted folder --------------------------------------------

BOOL COrdner::OnInserted() {
  if (CIncomingFolderData::Current() && GetParent()) ClaimDirectory();
  return CPatternEntry::OnInserted();
}

void COrdner::ClaimDirectory() {
  CFolderPathRequest above;
  GetParent()->HandleRequestUp(&above);
  const QString parentPath = above.GetPath();
  // A folder outside any directory on disk has nothing there to take.
  if (!IsDiskFolderPath(parentPath)) return;
  EnsureDirectoryName();
  if (GetPfad().isEmpty()) return;

  if (g_bMoveInProgress) {
    // The moved folder's directory goes with it.
    auto* source = dynamic_cast<COrdner*>(g_pDraggedEntry);
    if (!source) return;
    const QString from = WithoutTrailingSlash(source->GetFolderPath());
    const QString to = WithoutTrailingSlash(ResolvePath(parentPath, GetPfad()));
    if (!IsDiskFolderPath(from) || from == to) return;
    if (SiblingHasPfad(this, GetPfad()) || CDiskOperation::GetPathType(to) != 0)
      Refuse(QStringLiteral("Das Verzeichnis %1 existiert bereits.").arg(to));
    if (CDiskOperation::GetPathType(from) != 2) {
      // Nothing on disk yet: the folder file makes the directory.
      MarkChanged();
      return;
    }
    // A pending rewrite of a folder file below must not bring the old
    // directory back after the rename.
    try {
      CJobQueue::Instance().Flush();
    } catch (const CException&) {
      // The failing write has been reported by its folder.
    }
    CreateDirectoryPath(parentPath, true);
    CDiskOperation rename;
    if (!rename.Rename(from, to))
      Refuse(QStringLiteral("Das Verzeichnis %1 kann nicht nach %2 verschoben werden: %3")
                 .arg(from, to, rename.GetErrorText()));
    MarkChanged();
    return;
  }

  // A copy: a directory of its own, never one that exists or that a
  // sibling names.
  const QString base = GetPfad();
  QString pfad = base;
  for (int n = 2; SiblingHasPfad(this, pfad) ||
                  CDiskOperation::GetPathType(ResolvePath(parentPath, pfad)) != 0;
       ++n) {
    if (n > 100000) Refuse(QStringLiteral("Für den Ordner %1 ist kein Name frei.").arg(base));
    pfad = base + QStringLiteral("_%1").arg(n);
  }
  if (pfad != base) SetPfad(pfad);
  const QString target = ResolvePath(parentPath, pfad);
  CreateDirectoryPath(parentPath, true);
  const QString source = WithoutTrailingSlash(CIncomingFolderData::Current()->GetSourceDirectory());
  QString error;
  const bool done = IsDiskFolderPath(source) && CDiskOperation::GetPathType(source) == 2
                        ? CopyFolderTree(source, target, &error)
                        : MakeNewFolder(target, &error);
  if (!done) Refuse(error);
  MarkChanged();
}

// --- Order by name -----------------------------------------------------------------

void COrdner::SortChildrenByName() {
  SortListByName(GetList(kDokumentendatei));
  SortListByName(GetList(kOrdner));
}
