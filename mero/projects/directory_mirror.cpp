// The disk mirror and the file intake of a document directory: its
// sub-directories become folder entries (each read from its own folder
// file), its accepted files become document entries when the option asks
// for them, and files dropped from the drive tree are moved into its folder
// under generated names. The folders one level further down mirror their
// own directories (folder_mirror.cpp).
#include "mero/documents/document_passes.h"
#include "mero/documents/dokumentendatei.h"
#include "mero/documents/file_name_key.h"
#include "mero/documents/folder_facts.h"
#include "mero/framework/document.h"
#include "mero/framework/hint.h"
#include "mero/framework/tree_document.h"
#include "mero/projects/disk_mirror.h"
#include "mero/projects/document_filing.h"
#include "mero/projects/file_move.h"
#include "mero/projects/ordner.h"
#include "mero/projects/verzeichnis.h"
#include "mero/services/options.h"
#include "mero/services/path_utils.h"
#include "mero/services/text_utils.h"

#include <QHash>

#include <limits>
#include <memory>
#include <vector>

namespace {

// The search for a free number gives up after so many taken numbers, and
// before the counter would overflow.
constexpr int kMaxNumberTries = 1000000;
constexpr int kMaxNumber = std::numeric_limits<int>::max();

QHash<QString, COrdner*> FoldersByPfad(CObArray* list) {
  QHash<QString, COrdner*> byPfad;
  if (!list) return byPfad;
  for (CObject* object : *list) {
    auto* folder = static_cast<COrdner*>(object);
    if (folder && !byPfad.contains(folder->GetPfad())) byPfad.insert(folder->GetPfad(), folder);
  }
  return byPfad;
}

// The upper-cased file names of the documents (sequel pages included), as
// the documents enter themselves into a folder's map.
CFileNameMap DocumentNames(CObArray* documents) {
  CFileNameMap names;
  if (!documents) return names;
  names.reserve(documents->GetSize());
  EnterDocumentFileNames(documents, names);
  return names;
}

}  // namespace

QString CVerzeichnis::GetFolderPath() {
  CFolderPathRequest request;
  HandleRequestUp(&request);
  return request.GetPath();
}

void CVerzeichnis::ScanSubdirectories() {
  if (GetVerzeichnis().isEmpty()) return;
  if (!GetLookupGeschickt()) {
    const QString folder = GetFolderPath();
    CFolderListing own;
    if (const CFolderListing* listing = ListingForScan(folder, own)) {
      QHash<QString, COrdner*> byPfad = FoldersByPfad(GetOrdner());
      for (const CListedEntry& entry : EntriesToMirror(*listing, nullptr)) {
        if (!entry.isFolder) continue;
        const QString name = ListedName(entry);
        if (byPfad.contains(name)) continue;
        byPfad.insert(name, AppendFolderForDirectory(this, ListRef(kOrdner), name, false));
      }
    }
  }
  SetLookupGeschickt(TRUE);
}

void CVerzeichnis::AddDocumentFile(const QString& fileName, const QString& title) {
  if (HasDocumentForFile(GetDokumentendatei(), fileName)) return;
  CDokumentendatei* document = NewFoundDocument(this, ListRef(kDokumentendatei), fileName, title);
  InsertFoundDocuments(ListRef(kDokumentendatei), {document},
                       g_Options.GetNeueDokumenteVorneEinfugen() != 0);
}

void CVerzeichnis::InsertChildrenIntoTree(IEntryTree* tree, void* item, BOOL expand) {
  // One read of the directory serves the whole expansion: the scans'
  // listing, and the paths and scan dates of the documents.
  const QString folder = GetFolderPath();
  std::shared_ptr<void> scope;
  if (!GetVerzeichnis().isEmpty() && IsDiskFolderPath(folder))
    scope = std::make_shared<CFolderFactsScope>(folder, this);
  ScanSubdirectories();
  const CFolderFacts* facts = !GetVerzeichnis().isEmpty() && IsDiskFolderPath(folder)
                                  ? CFolderFacts::ForFolder(folder)
                                  : nullptr;
  if (facts) {
    const bool takeFiles = g_Options.GetBeimOffnenNeueDokumenteSuchen() != 0;
    const CAcceptedExtensions accepted(g_Options.GetErweiterungen());
    QHash<QString, COrdner*> byPfad = FoldersByPfad(GetOrdner());
    CFileNameMap known = takeFiles ? DocumentNames(GetDokumentendatei()) : CFileNameMap();
    // The sub-directories and the files without a document, in name order.
    const CFolderListing& listing = facts->GetListing();
    const std::vector<CListedEntry> entries =
        EntriesToMirror(listing, takeFiles ? &known : nullptr);
    const CFolderNames names = CFolderNames::ForFiles(listing, entries);
    std::vector<CDokumentendatei*> added;
    QString fileName;
    for (const CListedEntry& entry : entries) {
      if (entry.isFolder) {
        const QString name = ListedName(entry);
        COrdner* sub = byPfad.value(name);
        if (!sub) {
          sub = AppendFolderForDirectory(this, ListRef(kOrdner), name, false);
          byPfad.insert(name, sub);
          sub->ScanDirectory(1);
          if (CTreeDocument* document = GetDocument()) document->SetModifiedFlag(TRUE);
        }
        sub->ScanDirectory(1);
        continue;
      }
      if (!takeFiles) continue;
      ListedNameInto(entry, fileName);
      QStringView title;
      if (!TakesFileAsDocument(fileName, accepted, names, nullptr, &title)) continue;
      const QString key = FileNameKey(fileName);
      if (known.contains(key)) continue;
      CDokumentendatei* document =
          NewFoundDocument(this, ListRef(kDokumentendatei), fileName, title);
      known.insert(key, document);
      added.push_back(document);
    }
    InsertFoundDocuments(ListRef(kDokumentendatei), added,
                         g_Options.GetNeueDokumenteVorneEinfugen() != 0);
  }
  CPatternEntry::InsertChildrenIntoTree(tree, item, expand);
  // The rows the tree lays out before its expansion ends are answered from
  // the same listing.
  CTreeExpansion::Keep(scope);
}

BOOL CVerzeichnis::TakeOverFile(const QString& path) {
  CTreeDocument* document = GetDocument();
  if (document && g_pShownEntry == this)
    document->UpdateAllViews(nullptr, kHintCommitEdits, nullptr);
  const QString folder = GetFolderPath();
  if (!IsDiskFolderPath(folder)) {
    ReportFrameworkError(QStringLiteral("Das Verzeichnis %1 hat keinen Ordner auf dem Datenträger.")
                             .arg(GetBezeichnung()),
                         QStringLiteral("Datei nicht übernommen"), TRUE);
    return TRUE;
  }
  CreateDirectoryPath(folder, true);
  QString drive, sourceFolder, name, extension;
  SplitPath(path, &drive, &sourceFolder, &name, &extension);
  std::unique_ptr<CTreeEntry> snapshot(Snapshot());

  const CFolderNames names = CFolderNames::OfFolder(folder);
  QString newName;
  QString target;
  bool free = false;
  for (int tries = 0; tries < kMaxNumberTries && GetNaechsteId() < kMaxNumber; ++tries) {
    NotifyRootDocument();
    SetNaechsteId(GetNaechsteId() + 1);
    newName = GetDateibezeichnung() + FormatZeroPadded(GetNaechsteId(), GetAnzahlStellen());
    target = ResolvePath(folder, newName + extension);
    if (!names.Contains(newName + extension) && !FileExists(target)) {
      free = true;
      break;
    }
  }

  QString error = QStringLiteral("Im Ordner %1 ist keine Nummer mehr frei.").arg(folder);
  if (free && MoveFileChecked(path, target, &error)) {
    // The recognised text travels with its image.
    QString textError;
    if (!MoveRecognisedText(drive + sourceFolder, name, folder, newName, &textError))
      ReportFrameworkError(textError, QStringLiteral("Text nicht übernommen"), TRUE);
    // A directory has no capture options: the program option places it.
    const QString fileName = newName + extension;
    CDocumentFiling filing;
    filing.fileName = fileName;
    filing.title = newName;
    filing.place = CDocumentFiling::Place::kByProgramOption;
    filing.show = CDocumentFiling::Show::kShown;
    FileNewDocument(*this, ListRef(kDokumentendatei), filing);
    if (document) document->SetModifiedFlag(TRUE);
  } else {
    ReportFrameworkError(error + QStringLiteral("\nDie Datei bleibt, wo sie ist."),
                         QStringLiteral("Datei nicht übernommen"), TRUE);
  }

  EndChange(snapshot.get());
  return TRUE;
}
