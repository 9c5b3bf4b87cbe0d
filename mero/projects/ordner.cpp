/*
 * Defines how a folder entry is described, stored and shown, and how it answers requests
 * travelling through the tree. Info builds one shared description of fields, child lists, menu and
 * record versions, which the constructor hands to the base class; Serialize and SerializeCustom
 * then work from it. Requests going down arrive in AnswerClassRequest, those coming up from
 * entries below in AnswerRequestUp, and both mostly pass the work on to other methods of the
 * class. The tree functions may read the directory from disk before they answer, so asking for
 * children can change the child lists.
 */
#include "mero/projects/ordner.h"

#include "mero/documents/dokumentendatei.h"
#include "mero/documents/folder_facts.h"
#include "mero/framework/hint.h"
#include "mero/framework/tree_document.h"
#include "mero/projects/disk_mirror.h"
#include "mero/projects/scan_state.h"
#include "mero/services/options.h"
#include "mero/services/path_utils.h"
#include "platform/mfc/archive.h"

#include <memory>

// The 1 here is the archive's class schema and is separate from the record versions 1 to 15 that
// Info sets up; a new stored field needs a new record version there.
IMPLEMENT_SERIAL(COrdner, CPatternEntry, 1)
IMPLEMENT_TREE_REQUEST(COrdnerChangedRequest)

COrdner* g_pIndexSubfolderInProgress = nullptr;

namespace {

// Shared by all folders and 0 until SetImageIndexes is called, so before that call GetImageIndex
// gives 0 for every folder.
int g_nImageCurrent = 0;
int g_nImageOther = 0;
int g_nImageNotLoaded = 0;

// The stored items of the class that are not plain fields or lists.
enum CustomItem : int {
  // Versions 11 to 14: the sub-folders, or an empty list in their place.
  kSubfolderList,
  // Versions 1 to 5 carry everything unconditionally: after reading one,
  // the file-name map is built again. Nothing is stored for it.
  kOldRecordRead,
};

// Marks the sub-folders just read from a folder's record: until each has
// written its own folder file, that record is their only copy on disk.
void MarkSubfoldersHeldHere(CObArray* list) {
  // A folder without a sub-folder list has nothing to mark. The dynamic_cast below also skips null
  // elements and objects of another class.
  if (!list) return;
  for (CObject* object : *list)
    if (auto* sub = dynamic_cast<COrdner*>(object)) sub->SetHeldByParentRecord(TRUE);
}

// Fills one field description. The default number and text are what a caller may leave out: 0 and
// an empty text, unless given as for "Anzahl Stellen" (4) or "Dateibezeichnung" ("Bild").
CFieldDef Def(const char* name, FieldKind kind, unsigned flags, const char* xmlName,
              double number = 0, const char* text = "") {
  CFieldDef f;
  f.name = QString::fromUtf8(name);
  f.kind = kind;
  f.flags = flags;
  f.xmlName = QString::fromUtf8(xmlName);
  f.defaultNumber = number;
  f.defaultText = QString::fromUtf8(text);
  return f;
}

constexpr unsigned kText = kFieldStandard | kFieldKey;
constexpr unsigned kNumber = kFieldByName | kFieldPlaceholder | kFieldXml;
constexpr unsigned kFlag = kFieldByName | kFieldRendered | kFieldXml;

}  // namespace

const QString& COrdner::FolderFileName() {
  static const QString name = QStringLiteral("Ordner.inf");
  return name;
}

const CEntryClassInfo& COrdner::Info() {
  // Built once, on the first call, and then shared by reference, so nothing in it can depend on a
  // single folder.
  static const CEntryClassInfo info = [] {
    // Folder files hold documents: their class must be known before one is read.
    CDokumentendatei::Info();
    CEntryClassInfo c(QStringLiteral("Ordner"), QStringLiteral("Ordner"), RUNTIME_CLASS(COrdner));
    // The fields are added in the order of enum Field, through which the getters and StoreField
    // address them. A field inserted here must be inserted at the same place in the enum, or the
    // later ones are read under the wrong number.
    c.AddField(Def("Bezeichner", FieldKind::Text, kText | kFieldDisplayName, "Bezeichner"));
    CFieldDef pfad = Def("Pfad", FieldKind::Text, kText, "Pfad");
    pfad.formKey = QStringLiteral("COrdner_PFAD");
    c.AddField(pfad);
    c.AddField(Def("aktuell", FieldKind::Bool, kFlag, "aktuell", 1));
    c.AddField(Def("Memo", FieldKind::Text, kText, "Memo"));
    c.AddField(Def("Dateibezeichnung", FieldKind::Text, kText, "Dateibezeichnung", 0, "Bild"));
    CFieldDef digits = Def("Anzahl Stellen", FieldKind::Int, kNumber, "Anzahl_Stellen", 4);
    digits.formKey = QStringLiteral("COrdner_ANZAHL_STELLEN");
    c.AddField(digits);
    CFieldDef next = Def("nächste ID", FieldKind::Int, kNumber, "nachste_ID");
    next.formKey = QStringLiteral("COrdner_NACHSTE_ID");
    c.AddField(next);
    c.AddField(Def("Rückseite", FieldKind::Int, kNumber, "Ruckseite"));
    c.AddField(Def("Struktur speichern", FieldKind::Bool, kFlag, "Struktur_speichern"));
    c.AddField(Def("Erfassen mit...", FieldKind::Bool, kFlag, "Erfassen_mit___"));
    c.AddField(Def("Scan-Datum übernehmen", FieldKind::Bool, kFlag, "Scan_Datum_ubernehmen"));
    c.AddField(Def("oben einfügen", FieldKind::Bool, kFlag, "oben_einfugen"));
    c.AddField(
        Def("Dateiname manuell vergeben", FieldKind::Bool, kFlag, "Dateiname_manuell_vergeben"));
    c.AddField(Def("Ordner alphabetisch sortieren", FieldKind::Bool, kFlag,
                   "Ordner_alphabetisch_sortieren"));
    c.AddField(Def("Nicht bei der Suche einbeziehen", FieldKind::Bool, kFlag,
                   "Nicht_bei_der_Suche_einbeziehen"));
    c.AddField(Def("Verwende Indexdatei", FieldKind::Bool, kFlag, "Verwende_Indexdatei"));
    c.AddField(Def("Schnelltaste Strg-", FieldKind::Int, kNumber, "Schnelltaste_Strg_"));
    // Set once the directory was scanned; never stored, not in the XML form.
    c.AddField(Def("BereitsGetestet", FieldKind::Bool, kFieldByName, ""));
    // These four lists follow the order of enum List in the same way: kMappe, kOrdner,
    // kDokumentendatei, kImport.
    c.AddList(QStringLiteral("Mappe"), QStringLiteral("CMappe"));
    c.AddList(QStringLiteral("Ordner"), QStringLiteral("COrdner"));
    c.AddList(QStringLiteral("Dokumentendatei"), QStringLiteral("CDokumentendatei"));
    c.AddList(QStringLiteral("Import_aus_Textdatei"), QStringLiteral("CImport_aus_Textdatei"));
    // The child numbers 4, 5, 6 and 12 are also part of the command ids: kCmdNewFolder is
    // ID_ENTRY_NEW_CHILD + 5 and kCmdPasteSubfolder is ID_ENTRY_PASTE_CHILD + 5. Changing a number
    // therefore moves its menu commands too.
    c.AddChildType(kChildMappe, QStringLiteral("Mappe"), kMappe);
    c.AddChildType(kChildOrdner, QStringLiteral("Ordner"), kOrdner);
    c.AddChildType(kChildDokumentendatei, QStringLiteral("Dokumentendatei"), kDokumentendatei);
    c.AddChildType(kChildImport, QStringLiteral("Import_aus_Textdatei"), kImport);
    c.SetMenu({{ID_BEARBEITEN_KOPIEREN, QStringLiteral("&Kopieren")},
               {ID_BEARBEITEN_LOESCHEN, QStringLiteral("&Löschen")},
               {ID_BEARBEITEN_EINFUEGEN, QStringLiteral("&Einfügen")},
               {0, QString()},
               {kCmdNewBundle, QStringLiteral("Neue Mappe")},
               {kCmdNewFolder, QStringLiteral("neuer Ordner")},
               {kCmdNewDocument, QStringLiteral("Neue Dokumentendatei")},
               {kCmdNewImport, QStringLiteral("Neuer &Import aus Textdatei")},
               {0, QString()},
               {kCmdMoveMarked, QStringLiteral("&markierte Dokumente/Ordner hierher verschieben")},
               {kCmdOpenInExplorer, QStringLiteral("&Ordner im Explorer öffnen")},
               {kCmdPasteText, QStringLiteral("&Text aus Zwischenablage als Dokument einfügen")},
               {kCmdRegister, QStringLiteral("&Register anlegen")}});

    using V = std::vector<CStoreItem>;
    // From here on the item order of each record version is put together. A record on disk is read
    // in the order of its own version, so the layouts of earlier versions must stay exactly as
    // they are, even where one only swaps two fields.
    const CStoreItem note = StoreNote();
    const CStoreItem bundles = StoreList(kMappe);
    const CStoreItem subfolders = StoreList(kOrdner);
    const CStoreItem documents = StoreList(kDokumentendatei);
    const CStoreItem oldRecord = StoreCustom(kOldRecordRead);
    const V texts1 = {note,
                      StoreField(kPfad),
                      StoreField(kMemo),
                      StoreField(kDateibezeichnung),
                      StoreField(kAnzahlStellen),
                      StoreField(kNaechsteId)};
    V v1 = texts1;
    v1.insert(v1.end(), {documents, subfolders, oldRecord});
    V v2 = texts1;
    v2.push_back(StoreField(kSchnelltaste));
    V v3 = v2;
    v3.push_back(StoreField(kRueckseite));
    // Written out in full because the display name is new and sits at the front, with the memo
    // before the directory name; version 5 turns these two round again.
    V v4 = {note,
            StoreField(kBezeichner),
            StoreField(kMemo),
            StoreField(kPfad),
            StoreField(kDateibezeichnung),
            StoreField(kAnzahlStellen),
            StoreField(kNaechsteId),
            StoreField(kSchnelltaste),
            StoreField(kRueckseite)};
    V v5 = {note,
            StoreField(kBezeichner),
            StoreField(kPfad),
            StoreField(kMemo),
            StoreField(kDateibezeichnung),
            StoreField(kAnzahlStellen),
            StoreField(kNaechsteId),
            StoreField(kSchnelltaste),
            StoreField(kRueckseite),
            StoreField(kAlphabetischSortieren)};
    V v7 = v5;
    // Position 3 lies after the note, "Bezeichner" and "Pfad", so "aktuell" comes just before
    // "Memo". The shortcut, the back side number and the sort option keep their order behind it.
    v7.insert(v7.begin() + 3, StoreField(kAktuell));
    V v9 = v7;
    v9.push_back(StoreField(kNichtBeiSuche));
    V v10 = v9;
    v10.insert(v10.end(), {StoreField(kErfassenMit), StoreField(kScanDatumUebernehmen),
                           StoreField(kObenEinfuegen)});
    // Starts from v9 and not from v10, because "Struktur speichern" has to stand before the three
    // capture options that v10 appended directly.
    V v11 = v9;
    v11.insert(v11.end(), {StoreField(kStrukturSpeichern), StoreField(kErfassenMit),
                           StoreField(kScanDatumUebernehmen), StoreField(kObenEinfuegen)});
    V v12 = v11;
    v12.push_back(StoreField(kVerwendeIndexdatei));
    // The last field layout, used by versions 14 and 15. It adds "Dateiname manuell vergeben" and
    // also reorders older fields: the shortcut, in the middle since version 4, is now the last
    // one.
    const V v14 = {note,
                   StoreField(kBezeichner),
                   StoreField(kPfad),
                   StoreField(kAktuell),
                   StoreField(kMemo),
                   StoreField(kDateibezeichnung),
                   StoreField(kAnzahlStellen),
                   StoreField(kNaechsteId),
                   StoreField(kRueckseite),
                   StoreField(kStrukturSpeichern),
                   StoreField(kErfassenMit),
                   StoreField(kScanDatumUebernehmen),
                   StoreField(kObenEinfuegen),
                   StoreField(kDateinameManuell),
                   StoreField(kAlphabetischSortieren),
                   StoreField(kNichtBeiSuche),
                   StoreField(kVerwendeIndexdatei),
                   StoreField(kSchnelltaste)};
    // Takes the field list by value, so adding the child lists leaves the original unchanged. That
    // matters because v5, v7, v12 and v14 each serve two versions.
    auto with = [](V items, std::initializer_list<CStoreItem> lists) {
      items.insert(items.end(), lists);
      return items;
    };
    const CStoreItem newSubfolders = StoreCustom(kSubfolderList);
    // Version 1 stores the documents before the sub-folders, versions 2 to 5 the other way round.
    // The oldRecord item must come last in all five, since the map it rebuilds and the folders it
    // marks exist only after both lists have been read.
    c.AddVersion(1, v1);
    c.AddVersion(2, with(v2, {subfolders, documents, oldRecord}));
    c.AddVersion(3, with(v3, {subfolders, documents, oldRecord}));
    c.AddVersion(4, with(v4, {subfolders, documents, oldRecord}));
    c.AddVersion(5, with(v5, {subfolders, documents, oldRecord}));
    // Versions 6 to 10 have no item for the sub-folders at all: version 6 has the fields of
    // version 5 but lists only documents, and version 8 adds the bundles in front of them.
    c.AddVersion(6, with(v5, {documents}));
    c.AddVersion(7, with(v7, {documents}));
    c.AddVersion(8, with(v7, {bundles, documents}));
    c.AddVersion(9, with(v9, {bundles, documents}));
    c.AddVersion(10, with(v10, {bundles, documents}));
    c.AddVersion(11, with(v11, {bundles, newSubfolders, documents}));
    c.AddVersion(12, with(v12, {bundles, newSubfolders, documents}));
    c.AddVersion(13, with(v12, {bundles, newSubfolders, documents}));
    c.AddVersion(14, with(v14, {bundles, newSubfolders, documents}));
    // Differs from version 14 only by the import definitions at the very end, so a folder without
    // any can go on writing the shorter record.
    c.AddVersion(kImportVersion,
                 with(v14, {bundles, newSubfolders, documents, StoreList(kImport)}));
    c.SetVersionForList(kImport, kImportVersion, kNewestVersion);
    c.Finish();
    return c;
  }();
  return info;
}

COrdner::COrdner() : CPatternEntry(Info()) {}

COrdner::~COrdner() = default;

COrdner* COrdner::FromDataObject(const CEntryMimeData& data) {
  // The cast is not checked at run time. It counts on the type word of this class, passed to the
  // base, to let through only data that hold a folder.
  return static_cast<COrdner*>(CPatternEntry::FromDataObject(data, Info().GetTypeWord()));
}

// A folder whose "Bezeichner" gives no valid name keeps an empty "Pfad". GetDirectoryName can
// therefore return an empty text, and callers that need a directory have to test for it, as
// InsertChildrenIntoTree does.
void COrdner::EnsureDirectoryName() {
  if (!GetPfad().isEmpty()) return;
  const QString name = MakeValidFileName(GetBezeichner());
  if (name.isEmpty()) return;
  ChangeFields([&] { SetPfad(name); });
}

QString COrdner::GetDirectoryName() {
  EnsureDirectoryName();
  return GetPfad();
}

// The request climbs from this folder, and AnswerRequestUp puts each folder's directory name in
// front of what has been collected so far. Because that step calls EnsureDirectoryName, merely
// asking for the path can set "Pfad" in this folder and in those above.
QString COrdner::GetFolderPath() {
  CFolderPathRequest request;
  HandleRequestUp(&request);
  return request.GetPath();
}

QString COrdner::GetFolderFilePath() {
  return ResolvePath(GetFolderPath(), FolderFileName());
}

// --- Stored form -------------------------------------------------------

void COrdner::Serialize(CArchive& ar) {
  CPatternEntry::Serialize(ar);
  // A folder with a name but no directory name gets one, in both directions.
  if (!GetBezeichner().isEmpty() && GetPfad().isEmpty())
    SetPfad(MakeValidFileName(GetBezeichner()));
}

void COrdner::SerializeCustom(CArchive& ar, int tag) {
  switch (tag) {
    case kSubfolderList:
      if (ar.IsStoring()) {
        // Nothing is written here when the archive leaves children out. The loading branch hands
        // the same condition to ReadChildren, so both directions must go on agreeing on it.
        if (!IncludeChildren(ar)) return;
        if (GetStrukturSpeichern()) {
          WriteChildren(ar, ListRef(kOrdner), TRUE);
        } else {
          // The sub-folders live in their own folder files; an empty list
          // (the folder's own, so that its address is unique in the
          // archive) stands in their place.
          ar.WriteObject(&m_emptySubfolders);
        }
      } else {
        // Reads the list in either case: with the structure kept it holds the sub-folders,
        // otherwise it is the empty list written above, and then the marking that follows finds
        // nothing to mark.
        ReadChildren(ar, ListRef(kOrdner), IncludeChildren(ar), RUNTIME_CLASS(COrdner));
        if (IncludeChildren(ar)) MarkSubfoldersHeldHere(GetOrdner());
      }
      return;
    case kOldRecordRead:
      // Acts only on loading, and only when the children were read too. Storing puts nothing into
      // the archive for this item.
      if (ar.IsLoading() && IncludeChildren(ar)) {
        RebuildFileNameMap();
        MarkSubfoldersHeldHere(GetOrdner());
      }
      return;
    default:
      CPatternEntry::SerializeCustom(ar, tag);
  }
}

void COrdner::ClearFields() {
  CPatternEntry::ClearFields();
  // No map may keep an entry that the clearing deleted.
  m_fileNames.clear();
  // With the documents gone, the empty map is complete again, so GetFileNameMap need not rebuild
  // it.
  m_bFileNamesStale = false;
}

// --- Requests ----------------------------------------------------------

BOOL COrdner::AnswerClassRequest(CTreeRequest* request, BOOL& bContinue) {
  // Setting bContinue to FALSE keeps the request from going on below this folder, so an excluded
  // folder takes its whole branch with it.
  bContinue = TRUE;
  // Used by the folder search and the start-up check, which also leave out folders that are not
  // current while only current ones are shown. The general search tests just the folder's own
  // option, so it still reaches folders hidden from the tree.
  const auto excludedFromSearch = [this] {
    return (g_Options.GetNurAktuelleOrdnerAnzeigen() && !GetAktuell()) || GetNichtBeiSuche();
  };
  if (RequestFor<CSearchRequest>(request)) {
    if (GetNichtBeiSuche()) {
      bContinue = FALSE;
      return FALSE;
    }
  } else if (auto* shortcut = RequestFor<CShortcutRequest>(request)) {
    // Scanning first brings the sub-folders in before the request goes on to them. The first
    // folder with the key wins: it sets the found mark to 1, and folders asked later leave the
    // display alone.
    ScanOnce();
    if (!shortcut->GetFound() && shortcut->GetShortcut() == GetSchnelltaste()) {
      ShowEntry(FALSE);
      shortcut->SetFound(1);
    }
  } else if (auto* search = RequestFor<CFolderSearchRequest>(request)) {
    if (excludedFromSearch()) {
      bContinue = FALSE;
      return FALSE;
    }
    AddFolderSearchRow(search);
  } else if (auto* startup = RequestFor<CDirectoryStartupRequest>(request)) {
    if (excludedFromSearch()) {
      bContinue = FALSE;
      return FALSE;
    }
    CheckDirectory(startup);
  } else if (auto* text = RequestFor<CFolderTextRequest>(request)) {
    OpenIndexSubfolder(text->GetText());
  } else if (RequestFor<CWriteInfFilesRequest>(request)) {
    ScanOnce();
    OnChanged(this);
    // The folder file of a folder that keeps its structure holds its
    // sub-folders already.
    if (GetStrukturSpeichern()) {
      bContinue = FALSE;
      return FALSE;
    }
  }
  return TRUE;
}

BOOL COrdner::AnswerRequestUp(CTreeUpRequest* request, BOOL& bContinue) {
  // Here bContinue decides whether the folder above is asked as well. Requests that collect a text
  // or mark several folders go on upwards; those that one folder settles, such as taking in a file
  // or naming a scan, end here.
  bContinue = TRUE;
  // Builds a list from the top folder down while the request climbs: folder "B" turns the empty
  // text into "B", and its parent "A" then makes "A, B". The check for an empty text avoids a
  // trailing comma.
  const auto prepend = [](const QString& name, const QString& text) {
    return text.isEmpty() ? name : name + QStringLiteral(", ") + text;
  };
  if (auto* path = RequestAs<CFolderPathRequest>(request)) {
    EnsureDirectoryName();
    // For "B" inside "A", an empty path becomes "B/" at the lower folder and "A/B/" at the upper
    // one, so the result keeps its closing slash.
    path->SetPath((GetPfad() + u'/' + path->GetPath()).trimmed());
  } else if (auto* drop = RequestAs<CFileDropRequest>(request)) {
    bContinue = FALSE;
    return TakeInFile(drop->GetFilePath());
  } else if (auto* texts = RequestAs<CDocumentTextsRequest>(request)) {
    bContinue = FALSE;
    return NewDocumentFromTemplate(texts->GetSourcePath(), texts->GetTitle());
  } else if (RequestAs<COpenInExplorerRequest>(request)) {
    bContinue = FALSE;
    OpenInExplorer();
  } else if (auto* scan = RequestAs<CScannedImageRequest>(request)) {
    bContinue = FALSE;
    return NameNewScan(scan);
  } else if (auto* caption = RequestAs<CFolderCaptionRequest>(request)) {
    const QString name = GetBezeichner().isEmpty() ? GetPfad() : GetBezeichner();
    caption->SetText(prepend(name, caption->GetText()));
  } else if (auto* parallel = RequestAs<CParallelFolderRequest>(request)) {
    // A folder that did not make the new one leaves the request running, so that an entry further
    // up can do it.
    if (AddParallelFolder(parallel)) bContinue = FALSE;
  } else if (auto* name = RequestAs<CFolderNameRequest>(request)) {
    name->SetText(prepend(GetPfad(), name->GetText()));
  } else if (auto* capture = RequestAs<CCaptureOptionsRequest>(request)) {
    // Without "Erfassen mit..." the request is left unanswered and goes on, so the nearest folder
    // upwards that has the option set decides the capture options.
    if (GetErfassenMit()) {
      capture->SetAnswered(1);
      capture->SetTakeScanDate(GetScanDatumUebernehmen() ? 1 : 0);
      capture->SetInsertAtTop(GetObenEinfuegen() ? 1 : 0);
      bContinue = FALSE;
    }
  } else if (auto* backSide = RequestAs<CBackSideNumberRequest>(request)) {
    SetBackSideNumber(backSide->GetNumber());
  } else if (auto* released = RequestAs<CNumberReleasedRequest>(request)) {
    // The number belongs to the folder that gave it out: the folders above
    // counted their own numbers and keep them.
    ReleaseScanNumber(released->GetFileName());
    bContinue = FALSE;
  } else if (RequestAs<COrdnerChangedRequest>(request)) {
    // bContinue stays TRUE, so the folders above are marked as well. The content change below
    // differs in just this point: it ends at the first folder.
    OnChanged(this);
  } else if (RequestAs<CContentChangedRequest>(request)) {
    OnChanged(this);
    bContinue = FALSE;
  } else if (auto* forget = RequestAs<CForgetFileNameRequest>(request)) {
    ForgetFileName(forget->GetEntry());
  } else if (RequestAs<CRebuildNameMapRequest>(request)) {
    RebuildFileNameMap();
    bContinue = FALSE;
  }
  return TRUE;
}

// --- Hooks and the tree ----------------------------------------------------

void COrdner::OnShowForm() {
  CPatternEntry::OnShowForm();
  // Showing a folder's form ends a back-side or multi-page scan in progress, so the next scan
  // starts without leftovers from another folder.
  g_bBackSideScan = FALSE;
  ClearMultiPageScanState();
}

void COrdner::OnRemoving() {
  // A queued rewrite of any folder file runs before the folder goes.
  try {
    // Runs the whole queue, not just this folder's job. An exception is caught here so that a
    // failed write cannot stop the removal.
    CJobQueue::Instance().Flush();
  } catch (const CException&) {
    // The failing write has been reported by its folder.
  }
}

BOOL COrdner::IsShownInTree() const {
  return g_Options.GetNurAktuelleOrdnerAnzeigen() ? GetAktuell() : TRUE;
}

BOOL COrdner::HasChildren() const {
  // Without a directory name there is nothing to scan, and the folder counts as empty.
  if (GetPfad().isEmpty()) return FALSE;
  // Counts only children that the tree would show. A folder whose children are all hidden
  // sub-folders thus reports none, and the first one found ends the search.
  const auto anyShown = [this] {
    for (int list : {kDokumentendatei, kMappe, kOrdner, kImport})
      if (CObArray* children = GetList(list))
        for (CObject* child : *children)
          if (child && static_cast<CTreeEntry*>(child)->IsShownInTree()) return true;
    return false;
  };
  // The disk is left alone as long as something in memory can be shown. While nothing can, each
  // further question calls the scan again.
  if (anyShown()) return TRUE;
  // Asked before the item is shown: the first look at the directory.
  const_cast<COrdner*>(this)->ScanDirectory(0);
  return anyShown() ? TRUE : FALSE;
}

QString COrdner::GetDisplayName() const {
  const QString name = GetBezeichner().isEmpty() ? GetPfad() : GetBezeichner();
  return m_bLoadFailed ? name + QStringLiteral(" (nicht geladen)") : name;
}

void COrdner::SetImageIndexes(int current, int other, int notLoaded) {
  g_nImageCurrent = current;
  g_nImageOther = other;
  g_nImageNotLoaded = notLoaded;
}

int COrdner::GetImageIndex() const {
  // Tested before "aktuell", so a folder that failed to load keeps its own picture whether it is
  // current or not.
  if (m_bLoadFailed) return g_nImageNotLoaded;
  return GetAktuell() ? g_nImageCurrent : g_nImageOther;
}

void COrdner::InsertChildrenIntoTree(IEntryTree* tree, void* item, BOOL expand) {
  // The index sub-folder being filled is left out because OpenIndexSubfolder scans it itself.
  // GetDirectoryName stands last, as it may set a missing "Pfad", and an empty result means there
  // is no directory to read.
  const bool scan = g_pIndexSubfolderInProgress != this &&
                    g_Options.GetBeimOffnenNeueDokumenteSuchen() && !GetDirectoryName().isEmpty();
  // One read of the directory serves the whole expansion: the scan's
  // listing, and the paths, pictures and scan dates of the documents.
  const QString folder = GetFolderPath();
  // Stays null for index folders, for paths that are not on disk, and when there is neither a scan
  // nor a document that would use the listing. It has to exist before ScanDirectory runs, or the
  // scan would read the directory without it.
  std::shared_ptr<void> facts;
  if (!GetVerwendeIndexdatei() && IsDiskFolderPath(folder) &&
      (scan || (GetDokumentendatei() && !GetDokumentendatei()->IsEmpty())))
    facts = std::make_shared<CFolderFactsScope>(folder, this);
  if (scan) ScanDirectory(0);
  // Sorting comes after the scan, so that newly found entries are sorted too, and before the base
  // class inserts the rows.
  if (GetAlphabetischSortieren()) SortChildrenByName();
  // A folder with an index file adds no rows of its own, though the scan and the sorting above
  // have still run. Its content is opened through OpenIndexSubfolder instead.
  if (GetVerwendeIndexdatei()) return;
  CPatternEntry::InsertChildrenIntoTree(tree, item, expand);
  // The rows the tree lays out before its expansion ends are answered from
  // the same listing.
  CTreeExpansion::Keep(facts);
}
