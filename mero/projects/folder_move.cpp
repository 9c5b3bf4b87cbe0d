// "&markierte Dokumente/Ordner hierher verschieben": the entries marked in
// the project tree move into the folder, documents with their files
// (image pages renumbered by the folder's naming, their ".txt" and ".doc"
// companions, numbered companions, version copies and sequel pages
// along), folders with their directories.
//
// Tree and disk stay in step: every target is checked before anything
// moves (an existing file is never replaced), every step is checked, and
// when one fails the files moved for that entry go back and the entry
// stays where it was; the user is told and the command ends.
#include "mero/documents/dokumentendatei.h"
#include "mero/framework/document.h"
#include "mero/framework/hint.h"
#include "mero/framework/job.h"
#include "mero/framework/project_tree.h"
#include "mero/framework/tree_document.h"
#include "mero/projects/disk_mirror.h"
#include "mero/projects/file_move.h"
#include "mero/projects/ordner.h"
#include "mero/services/disk_operation.h"
#include "mero/services/path_utils.h"
#include "mero/services/res_strings.h"
#include "mero/services/text_utils.h"
#include "platform/mfc/exception.h"

#include <QRegularExpression>

#include <limits>
#include <memory>
#include <utility>
#include <vector>

namespace {

[[noreturn]] void ReportAndEnd(const QString& text) {
  ReportFrameworkError(QString(), text, TRUE);
  throw CUserException();
}

QString PathOf(CTreeEntry* entry) {
  CFolderPathRequest request;
  if (entry) entry->HandleRequestUp(&request);
  return request.GetPath();
}

// The file moves of one entry: checked before, undone when one fails.
class CMovePlan {
 public:
  void Add(const QString& from, const QString& to) {
    if (from == to) return;
    m_moves.emplace_back(from, to);
  }
  // The first target that is taken already, or empty.
  QString TakenTarget() const {
    for (const auto& [from, to] : m_moves)
      if (CDiskOperation::GetPathType(to) != 0) return to;
    return QString();
  }
  // All moves, or none: a failed one moves the done ones back.
  bool Run(QString* error) {
    std::vector<std::pair<QString, QString>> done;
    for (const auto& [from, to] : m_moves) {
      if (MoveFileChecked(from, to, error)) {
        done.emplace_back(from, to);
        continue;
      }
      for (auto it = done.rbegin(); it != done.rend(); ++it) MoveFileChecked(it->second, it->first);
      return false;
    }
    return true;
  }

 private:
  std::vector<std::pair<QString, QString>> m_moves;
};

// The companions of a file in its folder: name + "_" + three or four
// digits (numbered copies and the version copies "_0001" on).
void AddNumberedCompanions(CMovePlan& plan, const QString& folder, const QString& fileName,
                           const QString& targetFolder, const QString& targetName) {
  std::vector<CDirectoryEntry> entries;
  if (!ListDirectory(folder, entries)) return;
  static const QRegularExpression suffix(QStringLiteral("^_\\d{3,4}$"));
  for (const CDirectoryEntry& entry : entries) {
    if (entry.isFolder || entry.name.size() <= fileName.size()) continue;
    if (!entry.name.startsWith(fileName, Qt::CaseInsensitive)) continue;
    const QString rest = entry.name.mid(fileName.size());
    if (!suffix.match(rest).hasMatch()) continue;
    plan.Add(ResolvePath(folder, entry.name), ResolvePath(targetFolder, targetName + rest));
  }
}

// The file of that name in the folder without regard to case, or empty.
QString FindInFolder(const QString& folder, const QString& name) {
  std::vector<CDirectoryEntry> entries;
  if (!ListDirectory(folder, entries)) return QString();
  for (const CDirectoryEntry& entry : entries)
    if (!entry.isFolder && entry.name.compare(name, Qt::CaseInsensitive) == 0) return entry.name;
  return QString();
}

// Sequel pages keep their names; their files and companions move along.
void AddSequelPages(CMovePlan& plan, CDokumentendatei* document, const QString& folder,
                    const QString& targetFolder) {
  CObArray* pages = document->GetFolgeseiten();
  if (!pages) return;
  for (CObject* object : *pages) {
    auto* page = static_cast<CDokumentendatei*>(object);
    if (!page || page->GetDateiname().isEmpty()) continue;
    const QString name = page->GetDateiname();
    if (CDiskOperation::GetPathType(ResolvePath(folder, name)) == 1)
      plan.Add(ResolvePath(folder, name), ResolvePath(targetFolder, name));
    AddNumberedCompanions(plan, folder, name, targetFolder, name);
    AddSequelPages(plan, page, folder, targetFolder);
  }
}

CProjectTree* ProjectTreeOf(CTreeDocument* document) {
  for (CTreeDocument* d = document; d;) {
    for (CView* view : d->GetViews())
      if (auto* tree = dynamic_cast<CProjectTree*>(view)) return tree;
    CTreeDocument* root = d->GetRootDocument();
    d = root == d ? nullptr : root;
  }
  return nullptr;
}

}  // namespace

void COrdner::MoveMarkedHere() {
  CProjectTree* tree = ProjectTreeOf(GetDocument());
  if (!tree) {
    std::vector<CTreeEntry*> none;
    MoveMarkedHere(none);
    return;
  }
  std::vector<CTreeEntry*> marked = tree->GetMarkedEntries();
  MoveMarkedHere(marked);
  // What was moved left the marks with its removal; what was skipped is
  // unmarked now.
  tree->ClearMarks();
}

void COrdner::MoveMarkedHere(std::vector<CTreeEntry*>& marked) {
  int documents = 0;
  int folders = 0;
  QString list;
  for (CTreeEntry* entry : marked) {
    if (entry == this) continue;
    if (dynamic_cast<CDokumentendatei*>(entry)) {
      ++documents;
    } else if (auto* folder = dynamic_cast<COrdner*>(entry)) {
      ++folders;
      list += QStringLiteral("\nOrdner: ") + folder->GetDisplayName();
    }
  }
  if (documents && folders)
    ReportAndEnd(
        QStringLiteral("Ordner und Dokumente bitte in zwei getrennten Schritten verschieben"));
  if (folders && AskYesNo(list + QStringLiteral(" hierher verschieben?")) != PromptAnswer::Yes)
    ReportAndEnd(QStringLiteral("Vorgang abgebrochen"));
  if (documents && AskYesNo(QString::number(documents) +
                            QStringLiteral(" Dokumente hierher verschieben?")) != PromptAnswer::Yes)
    ReportAndEnd(QStringLiteral("Vorgang abgebrochen"));

  while (!marked.empty()) {
    CTreeEntry* entry = marked.front();
    if (auto* document = dynamic_cast<CDokumentendatei*>(entry)) {
      MoveDocumentHere(document);
    } else if (auto* folder = dynamic_cast<COrdner*>(entry); folder && folder != this &&
                                                             !folder->IsSelfOrAncestorOf(this) &&
                                                             folder->GetParent() != this) {
      MoveFolderHere(folder);
    }
    marked.erase(marked.begin());
  }

  RebuildFileNameMap();
  ScanOnce();
  OnChanged(this);
}

void COrdner::MoveDocumentHere(CDokumentendatei* document) {
  CTreeEntry* former = document->GetParent();
  if (!former || document->GetIndexInOwner() < 0) return;
  const QString sourceFolder = PathOf(former);
  const QString targetFolder = GetFolderPath();
  if (!IsDiskFolderPath(sourceFolder) || !IsDiskFolderPath(targetFolder))
    ReportAndEnd(QStringLiteral("Das Dokument %1 liegt in keinem Verzeichnis auf dem Datenträger.")
                     .arg(document->GetDisplayName()));
  const QString fileName = document->GetDateiname();
  QString drive, folderPart, name, extension;
  SplitPath(ResolvePath(sourceFolder, fileName), &drive, &folderPart, &name, &extension);
  // The file's own folder (a "Dateiname" may hold a folder part).
  const QString fileFolder = drive + folderPart;
  const QString upper = extension.toUpper();
  const bool image = upper == QLatin1String(".JPG") || upper == QLatin1String(".TIF");
  CreateDirectoryPath(targetFolder, true);

  std::unique_ptr<CTreeEntry> snapshot;
  const int firstId = GetNaechsteId();
  QString stem = name;
  if (image) {
    snapshot.reset(Snapshot());
    NotifyRootDocument();
    const CFolderNames names = CFolderNames::OfFolder(targetFolder);
    for (int tries = 0;; ++tries) {
      if (tries > 1000000 || GetNaechsteId() == std::numeric_limits<int>::max()) {
        SetNaechsteId(firstId);
        EndChange(snapshot.get());
        ReportAndEnd(QStringLiteral("Im Ordner %1 ist keine Nummer mehr frei.").arg(targetFolder));
      }
      SetNaechsteId(GetNaechsteId() + 1);
      stem = GetDateibezeichnung() + FormatZeroPadded(GetNaechsteId(), GetAnzahlStellen());
      if (!names.Contains(stem + extension) &&
          !names.Contains(stem + QStringLiteral("a") + extension) &&
          !HasDocumentForFile(GetDokumentendatei(), stem + extension))
        break;
    }
  }
  const QString sourceFile = ResolvePath(fileFolder, name + extension);
  const QString targetFile = ResolvePath(targetFolder, stem + extension);
  CMovePlan plan;
  if (CDiskOperation::GetPathType(sourceFile) == 1) plan.Add(sourceFile, targetFile);
  if (image) {
    for (const char* companion : {".txt", ".doc"}) {
      const QString found = FindInFolder(fileFolder, name + QString::fromUtf8(companion));
      if (!found.isEmpty())
        plan.Add(ResolvePath(fileFolder, found),
                 ResolvePath(targetFolder, stem + QString::fromUtf8(companion)));
    }
  }
  AddNumberedCompanions(plan, fileFolder, name + extension, targetFolder, stem + extension);
  AddSequelPages(plan, document, sourceFolder, targetFolder);

  QString error;
  const QString taken = plan.TakenTarget();
  if (!taken.isEmpty() || !plan.Run(&error)) {
    if (snapshot) {
      SetNaechsteId(firstId);
      EndChange(snapshot.get());
    }
    if (!taken.isEmpty()) {
      QString text = LoadResString(1350);
      if (text.isEmpty())
        text = QStringLiteral("Datei %s existiert bereits. Verschiebevorgang abgebrochen.");
      ReportAndEnd(text.replace(QStringLiteral("%s"), taken));
    }
    ReportAndEnd(error + QStringLiteral("\nDas Dokument bleibt, wo es ist."));
  }
  if (snapshot) EndChange(snapshot.get());

  // The tree follows the disk.
  CObArray* owner = document->GetOwnerArray();
  document->RemoveFromArray(owner, TRUE);
  CObArray*& list = ListRef(kDokumentendatei);
  if (!list) list = new CObArray;
  list->Add(document);
  document->SetOwnerArray(list);
  document->SetParent(this);
  if (image || fileName != name + extension) document->SetDateiname(stem + extension);
  document->AttachToDocument(GetDocument());
  if (CTreeDocument* root = GetRootDocument()) {
    CHintInsertFirst hint(this, document);
    root->UpdateAllViews(nullptr, kHintInsertFirst, &hint);
  }
  CRebuildNameMapRequest rebuild;
  former->HandleRequestUp(&rebuild);
  COrdnerChangedRequest changed;
  former->HandleRequestUp(&changed);
}

void COrdner::MoveFolderHere(COrdner* folder) {
  CTreeEntry* former = folder->GetParent();
  if (!former || folder->GetIndexInOwner() < 0) return;
  folder->EnsureDirectoryName();
  const QString source = WithoutTrailingSlash(folder->GetFolderPath());
  const QString targetFolder = GetFolderPath();
  const QString target = WithoutTrailingSlash(ResolvePath(targetFolder, folder->GetPfad()));
  bool sibling = false;
  if (CObArray* subfolders = GetOrdner())
    for (CObject* object : *subfolders)
      if (auto* other = static_cast<COrdner*>(object);
          other && other->GetPfad().compare(folder->GetPfad(), Qt::CaseInsensitive) == 0)
        sibling = true;
  if (sibling || CDiskOperation::GetPathType(target) != 0)
    ReportAndEnd(QStringLiteral("Das Verzeichnis %1 existiert bereits.").arg(target));
  if (IsDiskFolderPath(source) && CDiskOperation::GetPathType(source) == 2) {
    if (!IsDiskFolderPath(targetFolder))
      ReportAndEnd(QStringLiteral("Der Ordner %1 hat kein Verzeichnis auf dem Datenträger.")
                       .arg(GetDisplayName()));
    // Pending folder-file writes must not bring the old directory back.
    try {
      CJobQueue::Instance().Flush();
    } catch (const CException&) {
      // The failing write has been reported by its folder.
    }
    CreateDirectoryPath(targetFolder, true);
    CDiskOperation rename;
    if (!rename.Rename(source, target))
      ReportAndEnd(rename.GetErrorText() + QStringLiteral("\nDer Ordner bleibt, wo er ist."));
  }
  CObArray* owner = folder->GetOwnerArray();
  folder->RemoveFromArray(owner, TRUE);
  CObArray*& list = ListRef(kOrdner);
  if (!list) list = new CObArray;
  list->Add(folder);
  folder->SetOwnerArray(list);
  folder->SetParent(this);
  folder->AttachToDocument(GetDocument());
  if (CTreeDocument* root = GetRootDocument()) {
    CHintInsertFirst hint(this, folder);
    root->UpdateAllViews(nullptr, kHintInsertFirst, &hint);
  }
  // Folders that keep their structure list the folder in their files.
  COrdnerChangedRequest changed;
  former->HandleRequestUp(&changed);
  folder->MarkChanged();
}
