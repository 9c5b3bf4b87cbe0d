/*
 * Describes the document directory to the framework (fields, child lists, menu, record versions)
 * and gives it its behaviour in the tree. Showing its form page starts a scan while the "Lookup
 * geschickt" flag is unset and sends a startup request through the entries below. Requests coming
 * up from below gather a path or a caption, and the directory puts its own part in front. Dropped
 * data is either entry data, which goes to the base class, or plain files, which are taken over
 * into the folder.
 */
#include "mero/projects/verzeichnis.h"
#include "mero/projects/verzeichnis_dialog.h"

#include "mero/documents/dokumentendatei.h"
#include "mero/framework/hint.h"
#include "mero/framework/requests.h"
#include "mero/framework/tree_document.h"
#include "mero/projects/disk_mirror.h"
#include "mero/projects/ordner.h"
#include "mero/projects/pane_services.h"
#include "mero/projects/scan_state.h"
#include "mero/services/disk_operation.h"
#include "mero/services/options.h"
#include "mero/services/path_utils.h"
#include "mero/services/text_utils.h"
#include "platform/mfc/archive.h"

#include <QDir>
#include <QFileInfo>

IMPLEMENT_SERIAL(CVerzeichnis, CPatternEntry, 1)

namespace {
// Both are shared by all directories and stay 0 until SetImageIndexes is called.
int g_nImageNotScanned = 0;
int g_nImageScanned = 0;
}  // namespace

// The description is built once, on the first call, and every directory shares it. AddText,
// AddField and AddList are not given the enum constants, so the order of the calls must match the
// enums Field and List; an entry added in the middle of one only would shift all accessors behind
// it.
const CEntryClassInfo& CVerzeichnis::Info() {
  static const CEntryClassInfo info = [] {
    CEntryClassInfo c(QStringLiteral("Verzeichnis"), QStringLiteral("Verzeichnis"),
                      RUNTIME_CLASS(CVerzeichnis));
    // Bezeichnung and the folder carry their real defaults in the
    // constructor and ClearFields: the XML form writes them whenever they
    // are not empty and reads a missing one as empty.
    c.AddText(QStringLiteral("Bezeichnung"), kFieldStandard | kFieldKey | kFieldDisplayName);
    c.AddText(QStringLiteral("_Verzeichnis"), kFieldStandard | kFieldKey);
    c.AddText(QStringLiteral("Memo"), kFieldStandard | kFieldKey);
    c.AddText(QStringLiteral("Dateibezeichnung"), kFieldStandard | kFieldKey,
              QStringLiteral("Bild"));
    // Serves as the pattern for the two number fields below, which copy its kind and flags and
    // replace only what differs.
    CFieldDef digits;
    digits.name = QStringLiteral("Anzahl Stellen");
    digits.kind = FieldKind::Int;
    digits.flags = kFieldByName | kFieldPlaceholder | kFieldXml;
    digits.defaultNumber = 4;
    digits.xmlName = QStringLiteral("Anzahl_Stellen");
    c.AddField(digits);
    CFieldDef next = digits;
    next.name = QStringLiteral("nächste ID");
    next.defaultNumber = 0;
    next.xmlName = QStringLiteral("nachste_ID");
    c.AddField(next);
    // Copied from next and not from digits, so the default 0, meaning no shortcut, comes along.
    CFieldDef shortcut = next;
    shortcut.name = QStringLiteral("Schnelltaste Strg-");
    shortcut.xmlName = QStringLiteral("Schnelltaste_Strg_");
    c.AddField(shortcut);
    CFieldDef scan;
    scan.name = QStringLiteral("sofort auf Dokumente untersuchen");
    scan.kind = FieldKind::Bool;
    scan.flags = kFieldByName | kFieldXml;
    // The default 1 lets a directory answer the startup request with a scan unless the option is
    // switched off.
    scan.defaultNumber = 1;
    scan.xmlName = QStringLiteral("sofort_auf_Dokumente_untersuchen");
    c.AddField(scan);
    // Never stored: every loaded project scans again.
    c.AddBool(QStringLiteral("Lookup geschickt"), kFieldByName);
    c.AddList(QStringLiteral("Mappe"), QStringLiteral("CMappe"));
    c.AddList(QStringLiteral("Ordner"), QStringLiteral("COrdner"));
    c.AddList(QStringLiteral("Dokumentendatei"), QStringLiteral("CDokumentendatei"));
    c.AddList(QStringLiteral("Import_aus_Textdatei"), QStringLiteral("CImport_aus_Textdatei"));
    c.AddChildType(kChildVerzeichnis, QStringLiteral("Verzeichnis"));
    c.AddChildType(kChildMappe, QStringLiteral("Mappe"), kMappe);
    c.AddChildType(kChildOrdner, QStringLiteral("Ordner"), kOrdner);
    c.AddChildType(kChildDokumentendatei, QStringLiteral("Dokumentendatei"), kDokumentendatei);
    c.AddChildType(kChildImport, QStringLiteral("Import_aus_Textdatei"), kImport);
    // Menu 1140, popup "&Popupmenü".
    c.SetMenu({{ID_BEARBEITEN_KOPIEREN, QStringLiteral("&Kopieren")},
               {ID_BEARBEITEN_EINFUEGEN, QStringLiteral("&Einfügen")},
               {ID_BEARBEITEN_LOESCHEN, QStringLiteral("&Löschen")},
               {0, QString()},
               {ID_ENTRY_NEW_CHILD + kChildMappe, QStringLiteral("Neue Mappe")},
               {ID_ENTRY_NEW_CHILD + kChildOrdner, QStringLiteral("Neuer Ordner")},
               {ID_ENTRY_NEW_CHILD + kChildDokumentendatei, QStringLiteral("Neue Dokumentendatei")},
               {ID_ENTRY_NEW_CHILD + kChildImport, QStringLiteral("Neuer &Import aus Textdatei")}});
    // All four versions begin with these items, so a change here alters the layout of every
    // version at once. A new stored field belongs in a new version instead.
    const std::vector<CStoreItem> head = {StoreNote(),
                                          StoreField(kBezeichnung),
                                          StoreField(kVerzeichnis),
                                          StoreField(kMemo),
                                          StoreField(kDateibezeichnung),
                                          StoreField(kAnzahlStellen),
                                          StoreField(kNaechsteId),
                                          StoreField(kSchnelltaste)};
    std::vector<CStoreItem> v1 = head;
    v1.insert(v1.end(), {StoreList(kMappe), StoreList(kOrdner), StoreList(kDokumentendatei)});
    // From version 2 on the folders live in their folder files on disk.
    std::vector<CStoreItem> v2 = head;
    v2.insert(v2.end(), {StoreList(kMappe), StoreList(kDokumentendatei)});
    std::vector<CStoreItem> v3 = head;
    v3.insert(v3.end(),
              {StoreField(kSofortUntersuchen), StoreList(kMappe), StoreList(kDokumentendatei)});
    c.AddVersion(1, v1);
    c.AddVersion(2, v2);
    c.AddVersion(3, v3);
    // Version 4 is version 3 with the import list at its end.
    std::vector<CStoreItem> v4 = v3;
    v4.push_back(StoreList(kImport));
    c.AddVersion(kImportVersion, v4);
    // Ties the version to the content: a directory with import definitions is written as 4, one
    // without them as 3.
    c.SetVersionForList(kImport, kImportVersion, 3);
    c.Finish();
    return c;
  }();
  return info;
}

// Sets the same two texts as ClearFields; the two places must be kept in step.
CVerzeichnis::CVerzeichnis() : CPatternEntry(Info()) {
  SetTextField(kBezeichnung, QStringLiteral("Dokumente"));  // string 1397
  SetTextField(kVerzeichnis, DefaultFolder());
}

QString CVerzeichnis::DefaultFolder() {
  const QString personal = CDiskOperation::GetPersonalFolder();
  // Without a personal folder the default stays relative, and AnswerRequestUp later places it
  // below the documents folder of the options.
  if (personal.isEmpty()) return QStringLiteral("MERODATA");
  return ResolvePath(personal, QStringLiteral("MERODATA"));
}

// Numbers start at 1: 3 gives 'A' + 2, which is "C". The stored 0, no shortcut, falls out of the
// range and gives an empty text.
QString CVerzeichnis::ShortcutLetter(int shortcut) {
  if (shortcut < 1 || shortcut > 26) return QString();
  return QString(QChar(u'A' + (shortcut - 1)));
}

namespace {

// The folder as one absolute, clean path (through its links when it
// exists), ending with "/".
QString FolderKey(const QString& folder) {
  const QFileInfo info(folder);
  // canonicalFilePath is empty for a path that does not exist, so a folder still to be made is
  // compared by its cleaned absolute path.
  QString path = info.exists() ? info.canonicalFilePath() : QString();
  if (path.isEmpty()) path = QDir::cleanPath(info.absoluteFilePath());
  // The closing slash makes the prefix test work on whole names: "/a/bc/" does not start with
  // "/a/b/", while "/a/bc" would start with "/a/b".
  return path.endsWith(u'/') ? path : path + u'/';
}

}  // namespace

bool CVerzeichnis::FoldersOverlap(const QString& first, const QString& second) {
  // A directory without a folder text mirrors nothing and so overlaps nothing.
  if (first.trimmed().isEmpty() || second.trimmed().isEmpty()) return false;
  const QString a = FolderKey(first), b = FolderKey(second);
  // Both directions are needed because either folder may be the outer one. For "/a/" and "/a/b/"
  // only the second test holds; equal keys already pass the first.
  return a.startsWith(b) || b.startsWith(a);
}

// Compares the folder with the directories in the parent's list and returns the first hit in list
// order. An entry without a parent has nothing to compare with and gets null.
CVerzeichnis* CVerzeichnis::FindOverlappingDirectory(const QString& folder) const {
  CTreeEntry* parent = GetParent();
  CObArray* siblings = parent ? parent->GetChildList(QStringLiteral("Verzeichnis")) : nullptr;
  if (!siblings) return nullptr;
  for (CObject* object : *siblings) {
    auto* other = dynamic_cast<CVerzeichnis*>(object);
    // Leaving out this entry lets a directory move to a folder inside or around its own present
    // one.
    if (other && other != this && FoldersOverlap(folder, other->GetVerzeichnis())) return other;
  }
  return nullptr;
}

// The three texts go into one arg call, which replaces all places in a single pass. Chained calls
// would also replace a "%2" that happens to stand in a folder name.
QString CVerzeichnis::OverlapMessage(const QString& folder, const CVerzeichnis& other) {
  return QStringLiteral(
             "Das Verzeichnis %1 kann nicht gewählt werden: es überschneidet sich mit dem "
             "Verzeichnis %2 des Archivs \"%3\" (das eine liegt im anderen oder beide sind "
             "eins), so dass dessen Dokumente doppelt erschienen. Wählen Sie ein Verzeichnis "
             "außerhalb.")
      .arg(folder, other.GetVerzeichnis(), other.GetBezeichnung());
}

void CVerzeichnis::ClearFields() {
  // The base clears first; called after the two defaults, it would wipe them again.
  CPatternEntry::ClearFields();
  SetTextField(kBezeichnung, QStringLiteral("Dokumente"));
  SetTextField(kVerzeichnis, DefaultFolder());
}

void CVerzeichnis::OnNewEntry() {
  CPatternEntry::OnNewEntry();
  CVerzeichnis_Dialog::ResetRememberedTab();
}

void CVerzeichnis::OnShowForm() {
  CPatternEntry::OnShowForm();
  // This scan does not ask for the immediate scan option, unlike the answer to the startup
  // request: whoever opens the page wants to see the folders.
  if (!GetLookupGeschickt()) {
    ScanSubdirectories();
    CDirectoryStartupRequest startup;
    RouteRequest(&startup);
    if (CTreeDocument* document = GetDocument())
      document->UpdateAllViews(nullptr, kHintCommitEdits, nullptr);
  }
  // Stands outside the condition, so each showing of the page ends a multi-page collection, not
  // just the one that scans.
  ClearMultiPageScanState();
}

void CVerzeichnis::SetImageIndexes(int notScanned, int scanned) {
  g_nImageNotScanned = notScanned;
  g_nImageScanned = scanned;
}

int CVerzeichnis::GetImageIndex() const {
  return GetLookupGeschickt() ? g_nImageScanned : g_nImageNotScanned;
}

BOOL CVerzeichnis::RouteRequest(CTreeRequest* request) {
  // The base walks every child list, each inside its own guard.
  return CTreeEntry::RouteRequest(request);
}

// Answers requests that are sent down through the tree. bContinue stays TRUE in every branch, so a
// search can gather rows from several directories.
BOOL CVerzeichnis::AnswerClassRequest(CTreeRequest* request, BOOL& bContinue) {
  bContinue = TRUE;
  if (auto* search = RequestFor<CFolderSearchRequest>(request)) {
    // The name is gathered by a request up the tree, so the text searched and listed can hold more
    // than this entry's own Bezeichnung.
    CFolderNameRequest name;
    HandleRequestUp(&name);
    if (ContainsTextNoCase(name.GetText(), search->GetText()))
      PaneServicesOf(this).AddFolderListRow(ShortcutLetter(GetSchnelltaste()), name.GetText(),
                                            this);
  } else if (auto* shortcut = RequestFor<CShortcutRequest>(request)) {
    // The request travels on after a hit, so GetFound is what keeps a second directory with the
    // same shortcut from being shown as well.
    if (!shortcut->GetFound() && shortcut->GetShortcut() == GetSchnelltaste()) {
      ShowEntry(FALSE);
      shortcut->SetFound(1);
    }
  } else if (RequestFor<CDirectoryStartupRequest>(request)) {
    if (GetSofortUntersuchen()) ScanSubdirectories();
  }
  return TRUE;
}

// Answers requests that climb from an entry below. The request already holds what lower entries
// contributed, and the directory adds its part in front.
BOOL CVerzeichnis::AnswerRequestUp(CTreeUpRequest* request, BOOL& bContinue) {
  bContinue = TRUE;
  if (auto* path = RequestAs<CFolderPathRequest>(request)) {
    // With the folder "MERODATA" and the gathered path "Akten" this gives "MERODATA/Akten", which
    // is relative and is then resolved against the documents folder.
    QString result = GetVerzeichnis() + QLatin1Char('/') + path->GetPath();
    // A network path stays as it is; a relative folder lies below the
    // documents folder of the options.
    if (!result.startsWith(QLatin1String("\\\\")) && !result.startsWith(QLatin1String("//")))
      result = ResolvePath(g_Options.GetDokumentenverzeichnis(), result);
    path->SetPath(result);
  } else if (auto* caption = RequestAs<CFolderCaptionRequest>(request)) {
    // "Akten" under the directory "Dokumente" becomes "Dokumente, Akten"; an empty text becomes
    // "Dokumente" without a comma.
    caption->SetText(caption->GetText().isEmpty()
                         ? GetBezeichnung()
                         : GetBezeichnung() + QStringLiteral(", ") + caption->GetText());
  } else if (auto* name = RequestAs<CFolderNameRequest>(request)) {
    name->SetText(name->GetText().isEmpty()
                      ? GetBezeichnung()
                      : GetBezeichnung() + QStringLiteral(", ") + name->GetText());
  } else if (auto* drop = RequestAs<CFileDropRequest>(request)) {
    // The file is dealt with here, so the request must not climb on to an entry above. The caller
    // gets the result of the move.
    bContinue = FALSE;
    return TakeOverFile(drop->GetFilePath());
  }
  return TRUE;
}

// --- Commands, clipboard and drop ------------------------------------------------

BOOL CVerzeichnis::NewChild(int position) {
  // A folder stands for a directory on disk and needs its name first, so it does not take the
  // general way of the other child types.
  if (position == kChildOrdner) {
    AddNamedSubfolder(this, ListRef(kOrdner));
    return TRUE;
  }
  return NewChildFirst(position);
}

// Decides whether the data can be taken, in three steps: plain files need a real folder on disk,
// document entries have their own check, and all other entry data is judged by the base class.
BOOL CVerzeichnis::CreateFromDataObject(const CEntryMimeData& data, DWORD keyState) {
  bool entryData = false;
  for (const auto& [type, bytes] : data.GetFormats())
    if (type.startsWith(QLatin1String("application/x-vanto-"))) entryData = true;
  // One format with the prefix is enough to count as entry data; local files that come along with
  // it are then not considered.
  if (!entryData)
    return !LocalFilesOfData(data).isEmpty() && IsDiskFolderPath(GetFolderPath()) ? TRUE : FALSE;
  if (data.HasFormat(CDokumentendatei::Info().GetMimeType()))
    return AcceptsDocumentData(*this, data);
  return CPatternEntry::CreateFromDataObject(data, keyState);
}

// For plain files this already carries out the drop: the files are taken over here and not in
// Drop. Entry data goes on to the base class.
BOOL CVerzeichnis::CanDrop(const CEntryMimeData& data, DWORD effect, CTreeDocument* document) {
  CIncomingFolderData incoming(data);
  bool entryData = false;
  for (const auto& [type, bytes] : data.GetFormats())
    if (type.startsWith(QLatin1String("application/x-vanto-"))) entryData = true;
  if (!entryData) {
    const QStringList files = LocalFilesOfData(data);
    if (files.isEmpty()) return FALSE;
    AttachToDocument(document);
    // The drop succeeded when a file came in (each failure was reported).
    const qsizetype before = GetDokumentendatei() ? GetDokumentendatei()->GetSize() : 0;
    for (const QString& file : files) TakeOverFile(file);
    // The lists are compared by size, since the loop ignores each file's own result. Going from 5
    // documents to 7 gives TRUE even if a third file failed; a missing list counts as 0.
    return (GetDokumentendatei() ? GetDokumentendatei()->GetSize() : 0) > before ? TRUE : FALSE;
  }
  return CPatternEntry::CanDrop(data, effect, document);
}

BOOL CVerzeichnis::Drop(const CEntryMimeData& data, int index) {
  CIncomingFolderData incoming(data);
  // A refusal ends the drop before the base class adds anything to the lists.
  if (incoming.IsRefused()) return FALSE;
  return CPatternEntry::Drop(data, index);
}
