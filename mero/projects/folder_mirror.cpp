// The disk mirror of a folder entry: its sub-directories become sub-folders
// (each read from its own folder file), and the accepted files of its
// directory become document entries. The mirror is built lazily: the first
// scan of a folder takes its sub-directories only, later scans also take
// its files. Entries whose files or directories vanished are never removed
// by a scan.
//
// Existing entries are found by hash, never by walking a list per file: a
// scan builds its lookup of sub-folders by directory name from the current
// sub-folder list (so no lookup can hold a folder that was deleted), and
// the file-name map is built again from the documents before files are
// taken.
#include "mero/documents/document_passes.h"
#include "mero/documents/dokumentendatei.h"
#include "mero/documents/file_name_key.h"
#include "mero/documents/folder_facts.h"
#include "mero/framework/hint.h"
#include "mero/framework/tree_document.h"
#include "mero/projects/disk_mirror.h"
#include "mero/projects/mero_dokument.h"
#include "mero/projects/ordner.h"
#include "mero/projects/pane_services.h"
#include "mero/projects/verzeichnis.h"
#include "mero/services/options.h"
#include "mero/services/text_utils.h"
#include "platform/mfc/parser.h"

#include <QHash>

#include <vector>

namespace {

QHash<QString, COrdner*> SubfoldersByDirectoryName(CObArray* list) {
  QHash<QString, COrdner*> byName;
  if (!list) return byName;
  byName.reserve(list->GetSize());
  for (CObject* object : *list) {
    auto* folder = static_cast<COrdner*>(object);
    if (!folder) continue;
    // The first folder of a name in list order is the one a directory of
    // that name belongs to.
    const QString name = folder->GetDirectoryName();
    if (!byName.contains(name)) byName.insert(name, folder);
  }
  return byName;
}

}  // namespace

COrdner* AppendFolderForDirectory(CTreeEntry* parent, CObArray*& list, const QString& name,
                                  bool withName) {
  auto* folder = new COrdner;
  folder->AttachToDocument(parent->GetDocument());
  folder->OnNewEntry();
  // The directory's whole name: a folder "Akten.alt" stands for the
  // directory "Akten.alt", not for "Akten".
  folder->SetPfad(name);
  if (withName) folder->SetBezeichner(name);
  folder->AddChild(list, parent, FALSE);
  folder->SetFlags(CTreeEntry::kFlagChanged);
  folder->ReadFolderFile();
  // The directory's actual name wins over a stored one.
  folder->SetPfad(name);
  return folder;
}

void COrdner::ScanDirectory(int depth) {
  if (GetVerwendeIndexdatei() || GetStrukturSpeichern()) return;
  if (!GetBereitsGetestet() && depth >= 2) return;
  const QString folder = GetFolderPath();
  // The tree's expansion of this folder has read the directory already.
  CFolderListing own;
  const CFolderListing* listing = ListingForScan(folder, own);
  if (!listing) {
    SetBereitsGetestet(TRUE);
    return;
  }
  const bool takeFiles = GetBereitsGetestet() && depth < 2;
  if (takeFiles) RebuildFileNameMap();
  // The sub-directories and the files without a document, in name order;
  // a file with a document needs nothing.
  bool asciiNames = false;
  const std::vector<CListedEntry> entries =
      EntriesToMirror(*listing, takeFiles ? &m_fileNames : nullptr, &asciiNames);
  const CAcceptedExtensions accepted(g_Options.GetErweiterungen());
  const CFolderNames names = CFolderNames::ForFiles(*listing, entries);
  QHash<QString, COrdner*> subfolders = SubfoldersByDirectoryName(GetOrdner());
  std::vector<CDokumentendatei*> added;
  // Names of ASCII characters alone: those that the map held are left out
  // already, and two files whose upper-cased names are the same stand side
  // by side in name order, so that each file taken is told from the last
  // one taken, and the map is made again when next asked for. Any other
  // names are looked up in the map and entered as they are taken.
  const bool byNeighbour = takeFiles && asciiNames;
  const char* lastTaken = nullptr;
  size_t lastTakenLength = 0;
  if (takeFiles) {
    if (!byNeighbour)
      m_fileNames.reserve(m_fileNames.size() + static_cast<qsizetype>(entries.size()));
    added.reserve(entries.size());
    // Each document made enters the id map of the project.
    if (CTreeDocument* document = GetDocument()) document->ReserveEntries(entries.size());
  }
  // The name of each file, in characters used again from one to the next:
  // the document takes a copy of its own.
  QString fileName;
  // Scanned for the tree's expansion, from its listing: the documents made
  // are shown next, and take their scan dates from the same facts of their
  // files as they are made (each still in the caches then: a pass of its
  // own over a hundred thousand documents would fetch each again).
  CFolderFacts* shown = CFolderFacts::ForChildrenOf(this);
  if (shown && &shown->GetListing() != listing) shown = nullptr;
  for (const CListedEntry& entry : entries) {
    if (entry.isFolder) {
      const QString name = ListedName(entry);
      if (name.contains(QLatin1String("RECYCL"))) continue;
      COrdner* sub = subfolders.value(name);
      if (!sub) {
        PaneServicesOf(this).ShowCaptionText(name);
        sub = AppendFolderForDirectory(this, ListRef(kOrdner), name, true);
        subfolders.insert(name, sub);
        // Its first scan: its own sub-directories, not yet its files.
        sub->ScanDirectory(depth + 1);
      } else if (depth + 1 < 2) {
        sub->ScanDirectory(depth + 1);
      }
      continue;
    }
    if (!takeFiles) continue;
    ListedNameInto(entry, fileName);
    QStringView title;
    if (!TakesFileAsDocument(fileName, accepted, names, nullptr, &title)) continue;
    CDokumentendatei* document = nullptr;
    if (byNeighbour) {
      if (lastTaken &&
          SameAsciiNameWithoutCase(lastTaken, lastTakenLength, entry.name, entry.length))
        continue;
      lastTaken = entry.name;
      lastTakenLength = entry.length;
      document = NewFoundDocument(this, ListRef(kDokumentendatei), fileName, title);
    } else {
      // One look into the map: a name it did not hold gets its place now
      // (making the document does not touch the map).
      const qsizetype known = m_fileNames.size();
      CTreeEntry*& slot = m_fileNames[FileNameKey(fileName)];
      if (m_fileNames.size() == known) continue;
      document = NewFoundDocument(this, ListRef(kDokumentendatei), fileName, title);
      slot = document;
    }
    if (shown) document->TakeScanDateFromFacts(shown->FactsAt(entry.index));
    added.push_back(document);
  }
  if (byNeighbour && !added.empty()) m_bFileNamesStale = true;
  InsertFoundDocuments(ListRef(kDokumentendatei), added,
                       g_Options.GetNeueDokumenteVorneEinfugen() != 0);
  SetBereitsGetestet(TRUE);
}

CDokumentendatei* COrdner::NewDocumentForFile(const QString& key, const QString& fileName,
                                              QStringView title) {
  CDokumentendatei* document = NewFoundDocument(this, ListRef(kDokumentendatei), fileName, title);
  GetFileNameMap().insert(key, document);
  return document;
}

void COrdner::ScanOnce() {
  if (GetBereitsGetestet()) return;
  ScanDirectory(1);
  SetBereitsGetestet(TRUE);
}

void COrdner::AddDocumentForFile(const QString& fileName, const QString& title) {
  const QString key = FileNameKey(fileName);
  if (GetFileNameMap().contains(key) || HasDocumentForFile(GetDokumentendatei(), key)) return;
  InsertFoundDocuments(ListRef(kDokumentendatei), {NewDocumentForFile(key, fileName, title)},
                       g_Options.GetNeueDokumenteVorneEinfugen() != 0);
}

void COrdner::CheckDirectory(CDirectoryStartupRequest* request) {
  const QString folder = GetFolderPath();
  std::vector<CDirectoryEntry> entries;
  if (IsDiskFolderPath(folder) && ListDirectory(folder, entries)) {
    QHash<QString, COrdner*> byPfad;
    if (CObArray* list = GetOrdner()) {
      for (CObject* object : *list) {
        auto* sub = static_cast<COrdner*>(object);
        if (sub && !byPfad.contains(sub->GetPfad())) byPfad.insert(sub->GetPfad(), sub);
      }
    }
    for (const CDirectoryEntry& entry : entries) {
      if (!entry.isFolder || byPfad.contains(entry.name)) continue;
      byPfad.insert(entry.name,
                    AppendFolderForDirectory(this, ListRef(kOrdner), entry.name, false));
    }
  }
  if (CObArray* documents = GetDokumentendatei()) {
    if (request) {
      request->SetValue(request->GetValue() + static_cast<int>(documents->GetSize()));
      PaneServicesOf(this).ShowCaptionText(QStringLiteral("Dokumente: ") +
                                           QString::number(request->GetValue()));
    }
  }
}

void COrdner::RebuildFileNameMap() {
  m_fileNames.clear();
  m_bFileNamesStale = false;
  CObArray* documents = GetDokumentendatei();
  if (!documents) return;
  m_fileNames.reserve(documents->GetSize());
  EnterDocumentFileNames(documents, m_fileNames);
}

void COrdner::ForgetFileName(CTreeEntry* entry) {
  if (!entry || !entry->IsKindOf(RUNTIME_CLASS(CDokumentendatei))) return;
  GetFileNameMap().remove(FileNameKey(static_cast<CDokumentendatei*>(entry)->GetDateiname()));
}

void COrdner::OpenIndexSubfolder(const QString& text) {
  if (!GetVerwendeIndexdatei()) return;
  // The sub-folders that give way are deleted (their pending folder files
  // written first): nothing may point to them afterwards.
  if (CObArray* list = GetOrdner()) {
    while (!list->IsEmpty()) {
      auto* old = static_cast<COrdner*>(list->GetAt(list->GetSize() - 1));
      if (old) {
        old->OnRemoving();
        if (CTreeDocument* root = GetRootDocument()) {
          CHintEntryRemoved hint(old);
          root->UpdateAllViews(nullptr, kHintEntryRemoved, &hint);
        }
        if (g_pShownEntry && old->IsSelfOrAncestorOf(g_pShownEntry)) g_pShownEntry = nullptr;
        ForgetEntry(old);
      }
      list->RemoveAt(list->GetSize() - 1);
      delete old;
    }
  }
  auto* sub = new COrdner;
  sub->AttachToDocument(GetDocument());
  sub->OnNewEntry();
  sub->SetBezeichner(text);
  sub->SetPfad(text);
  sub->InsertChildAt(ListRef(kOrdner), this, TRUE, 0);
  sub->NotifyRootDocument();
  sub->OnAddedToParent();
  sub->SetFlags(kFlagChanged);
  sub->CommitChange();
  sub->ShowEntry(FALSE);
  g_pIndexSubfolderInProgress = sub;
  sub->ScanDirectory(1);
  if (CTreeDocument* root = GetRootDocument())
    root->UpdateAllViews(nullptr, kHintChildrenChanged, nullptr);
  sub->ShowEntry(FALSE);
  g_pIndexSubfolderInProgress = nullptr;
}

BOOL COrdner::AddParallelFolder(CParallelFolderRequest* request) {
  if (request->GetLevel() != 1) {
    request->SetLevel(request->GetLevel() + 1);
    request->SetStartDesignation(GetBezeichner());
    return FALSE;
  }
  int highest = 0;
  if (CObArray* list = GetOrdner()) {
    for (CObject* object : *list) {
      if (!object) continue;
      CParser parser(static_cast<CTreeEntry*>(object)->GetDisplayName());
      parser.SetBlankChars(QStringLiteral(" \t\r\n"));
      const QString token = parser.NextToken();
      if (!IsNumericText(token)) continue;
      qsizetype digits = 0;
      while (digits < token.size() && token[digits].isDigit()) ++digits;
      bool ok = false;
      const int value = token.left(digits).toInt(&ok);
      if (ok && value > highest) highest = value;
    }
  }
  auto* folder = new COrdner;
  folder->AttachToDocument(GetDocument());
  folder->OnNewEntry();
  folder->SetBezeichner(request->GetNewName().isEmpty() ? FormatZeroPadded(highest + 1, 2)
                                                        : request->GetNewName());
  folder->InsertChildAt(ListRef(kOrdner), this, TRUE, 0);
  folder->ShowEntry(TRUE);
  folder->SetFlags(kFlagChanged);
  if (CTreeDocument* document = GetDocument()) document->SetModifiedFlag(TRUE);
  return TRUE;
}

void COrdner::AddFolderSearchRow(CFolderSearchRequest* request) {
  ScanOnce();
  // The letter of the Ctrl shortcut, as the directory shows its own: "A"
  // for Ctrl+A (1), nothing without a shortcut.
  const QString letter = CVerzeichnis::ShortcutLetter(GetSchnelltaste());
  CFolderNameRequest name;
  HandleRequestUp(&name);
  if (ContainsTextNoCase(name.GetText(), request->GetText()))
    PaneServicesOf(this).AddFolderListRow(letter, name.GetText(), this);
}
