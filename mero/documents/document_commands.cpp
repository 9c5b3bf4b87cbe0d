// The document file's context menu and its commands: open, delete with and
// without the file, print, mail, a new document from this one, version
// copies, sequel pages, the rescan target, new follow-ups and sequel pages,
// and the file replaced from the drive tree.
#include "mero/documents/document_services.h"
#include "mero/documents/dokumentendatei.h"
#include "mero/documents/dokumentendatei_dialog.h"
#include "mero/documents/recognition_handover.h"
#include "mero/framework/document.h"
#include "mero/framework/hint.h"
#include "mero/framework/tree_document.h"
#include "mero/services/disk_operation.h"
#include "mero/services/image_library_loader.h"
#include "mero/services/options.h"
#include "mero/services/path_utils.h"
#include "mero/services/process_utils.h"
#include "mero/services/res_strings.h"
#include "mero/services/text_utils.h"
#include "platform/com/access_string.h"
#include "platform/mfc/exception.h"
#include "platform/ui/commands.h"
#include "platform/win/file_move.h"
#include "platform/win/global_memory.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <limits>
#include <vector>

namespace {

// How many backup names "XX" + name, "XX2_" + name ... a replaced file may
// try before the replacement gives up.
constexpr int kMaxBackupNames = 99;

// Shows the message and then throws, so a caller needs no return after it. NewFromTemplate relies
// on this to send no request once the name is refused.
[[noreturn]] void ReportAndEnd(const QString& text) {
  ReportFrameworkError(QString(), text, TRUE);
  throw CUserException();
}

// The request climbs from the given entry to whichever entry above handles it. A null entry is
// allowed, since DeleteWithFile passes a parent that may not exist.
void ContentChanged(CTreeEntry* from) {
  if (!from) return;
  CContentChangedRequest changed;
  from->HandleRequestUp(&changed);
}

// The PDF of a one-page TIFF for a mail, in a folder of its own below the
// private temporary folder; empty (and nothing left behind) when it cannot
// be made. *folder is the folder to remove after sending.
QString MakeMailPdf(const ImageLibraryLoader* library, const QString& tif, QString* folder) {
  // Every empty result here means the same to SendAsMail: the TIFF itself is attached. A missing
  // or unloaded library is therefore no error for the user.
  if (!library || !library->IsLoaded()) return QString();
  // The library reads the first page of a file only: a document of
  // several pages goes as the TIFF itself, with every page.
  if (library->ZEVFileImageCount(tif) != 1) return QString();
  const QString base = CDiskOperation::GetTemporaryFolder();
  if (base.isEmpty()) return QString();
  QTemporaryDir dir(base + QStringLiteral("/mail-XXXXXX"));
  if (!dir.isValid()) return QString();
  const QString pdf = dir.filePath(GetFileTitlePart(tif) + QStringLiteral(".pdf"));
  // The bitmap block belongs to this function once the library has filled it in, so it is freed
  // whether or not the PDF could be written. Both the result and the handle are checked before it
  // is used.
  HGLOBAL image = nullptr;
  int written = 0;
  if (library->ZEVFileToDIB(tif, kZevAccessString, &image) > 0 && image) {
    written = library->ZEVDIBToFile(pdf, QStringLiteral("60"), kZevAccessString, image);
    GlobalFree(image);
  }
  // A positive result alone is not enough; the file must also exist with some content, as size()
  // gives 0 for a missing file. Returning here leaves automatic removal on, so the folder goes
  // with dir.
  if (written <= 0 || QFileInfo(pdf).size() <= 0) return QString();  // dir removes itself
  // From here the folder outlives this function and the caller has to remove it. *folder is set on
  // this path only, so an empty value tells the caller that there is nothing to remove.
  dir.setAutoRemove(false);
  *folder = dir.path();
  return pdf;
}

}  // namespace

// --- Menu ----------------------------------------------------------------------

void CDokumentendatei::AddCommands(CEntryClassInfo& c) {
  // Each child position is tied to an entry type and a list. NewChild repeats the same pairing of
  // position, type name and list, so a change here has to be made there too.
  c.AddChildType(kChildWiedervorlage, QStringLiteral("Wiedervorlage"), kWiedervorlage);
  c.AddChildType(kChildFolgeseite, QStringLiteral("Dokumentendatei"), kFolgeseiten);
  // Items with id 0 and no text are the separators. The order is what the user sees and is checked
  // item by item in the menu test.
  c.SetMenu({{ID_BEARBEITEN_KOPIEREN, QStringLiteral("&Kopieren")},
             {kCmdOpen, QStringLiteral("&Bearbeiten")},
             {0, QString()},
             {ID_BEARBEITEN_LOESCHEN, QStringLiteral("&Löschen")},
             {kCmdDeleteWithFile, QStringLiteral("&Löschen mit Bilddatei")},
             {0, QString()},
             {kCmdPrint, QStringLiteral("&Drucken")},
             {kCmdSendAsMail, QStringLiteral("&Als E-Mail versenden")},
             {0, QString()},
             {kCmdNewFromTemplate, QStringLiteral("&Als Vorlage für neues Dokument")},
             {kCmdNewVersion, QStringLiteral("&neue Version erstellen")},
             {0, QString()},
             {kCmdAdoptMarked, QStringLiteral("&markierte Dokumente als Folgeseiten einordnen")},
             {kCmdReleaseFromParent, QStringLiteral("&Dokument ist doch keine Folgeseiten")},
             {kCmdRescanPage, QStringLiteral("&Seite erneut scannen")},
             {0, QString()},
             {ID_BEARBEITEN_EINFUEGEN, QStringLiteral("&Einfügen")},
             {kCmdNewFollowUp, QStringLiteral("Neue Wiedervorlage")},
             {kCmdNewSubDocument, QStringLiteral("Neue untergeordnete Dokumentendatei")}});
}

// The entry's own mark does not count, because AdoptMarkedAsSubDocuments skips the entry itself
// too. An entry without an owner array has no siblings.
bool CDokumentendatei::HasMarkedSibling() const {
  CObArray* list = GetOwnerArray();
  if (!list) return false;
  for (qsizetype i = list->GetSize() - 1; i >= 0; --i) {
    auto* other = dynamic_cast<CDokumentendatei*>(list->GetAt(i));
    if (other && other != this && other->GetMarkiert()) return true;
  }
  return false;
}

// The type of the parent alone decides. An entry without a parent gives false, as the cast of a
// null pointer stays null.
bool CDokumentendatei::IsSequelPage() const {
  return dynamic_cast<CDokumentendatei*>(GetParent()) != nullptr;
}

// The enabled states are worked out again on each call, because marks and parents change between
// two openings of the menu. OnUpdateCommandUI applies the same two conditions and has to stay in
// step.
CEntryMenu* CDokumentendatei::GetContextMenu() {
  CEntryMenu* menu = CPatternEntry::GetContextMenu();
  if (!menu) return menu;
  menu->EnableItem(kCmdAdoptMarked, HasMarkedSibling());
  menu->EnableItem(kCmdReleaseFromParent, IsSequelPage());
  menu->EnableItem(kCmdRescanPage, true);
  return menu;
}

BOOL CDokumentendatei::CanCreateChild(int position) const {
  // Follow-ups are not part of this version until their class is.
  if (position == kChildWiedervorlage)
    return FindEntryClass(QStringLiteral("Wiedervorlage")) ? TRUE : FALSE;
  return TRUE;
}

// The entry is attached to the document before its command runs, so that commands which call
// GetDocument find it. The result is TRUE even when the command was cancelled or failed: it says
// that the id was handled, not that something was done.
BOOL CDokumentendatei::OnCommand(UINT id, LPARAM extra, CTreeDocument* document) {
  const auto run = [&](auto&& command) {
    AttachToDocument(document);
    command();
    return TRUE;
  };
  // Only the low 16 bits choose the command; 0x10005 and 0x0005 would reach the same case. The
  // pattern still receives the full id.
  switch (id & 0xFFFF) {
    case kCmdOpen:
      return run([this] { Open(); });
    case kCmdDeleteWithFile:
      return run([this] { DeleteWithFile(); });
    case kCmdPrint:
      return run([this] { Print(); });
    case kCmdSendAsMail:
      return run([this] { SendAsMail(); });
    case kCmdNewFromTemplate:
      return run([this] { NewFromTemplate(); });
    case kCmdNewVersion:
      return run([this] { NewVersion(); });
    case kCmdAdoptMarked:
      return run([this] { AdoptMarkedAsSubDocuments(); });
    case kCmdReleaseFromParent:
      return run([this] { ReleaseFromParentDocument(); });
    case kCmdRescanPage:
      return run([this] { RescanPage(); });
    default:
      // Copy, delete, paste, the new follow-up and sequel page and the
      // paste as sequel page are the pattern's.
      return CPatternEntry::OnCommand(id, extra, document);
  }
}

BOOL CDokumentendatei::OnUpdateCommandUI(UINT id, ui::CCmdUI* state) {
  bool enabled = true;
  switch (id & 0xFFFF) {
    case kCmdOpen:
    case kCmdDeleteWithFile:
    case kCmdPrint:
    case kCmdSendAsMail:
    case kCmdNewFromTemplate:
    case kCmdNewVersion:
    case kCmdRescanPage:
      break;
    case kCmdAdoptMarked:
      enabled = HasMarkedSibling();
      break;
    case kCmdReleaseFromParent:
      enabled = IsSequelPage();
      break;
    case kCmdNewFollowUp:
      enabled = CanCreateChild(kChildWiedervorlage) != FALSE;
      break;
    default:
      return CPatternEntry::OnUpdateCommandUI(id, state);
  }
  // The state object may be null; the TRUE below still tells the caller that the id belongs to
  // this entry.
  if (state) state->Enable(enabled ? TRUE : FALSE);
  return TRUE;
}

// Without the reset the dialog of a new entry would come up on the tab used last for another
// document.
void CDokumentendatei::OnNewEntry() {
  CPatternEntry::OnNewEntry();
  CDokumentendatei_Dialog::ResetRememberedTab();
}

// --- Paths -----------------------------------------------------------------------

QString CDokumentendatei::VersionPath(const QString& fullPath, int number) {
  // The number goes behind the extension: Bild0007.TIF with 2 gives Bild0007.TIF_0002. A version
  // therefore no longer ends in .TIF.
  return fullPath + u'_' + FormatZeroPadded(number, 4);
}

// --- The commands -------------------------------------------------------------------

void CDokumentendatei::Open() {
  // The path is read before messages are pumped, so a change to the entry's file name during the
  // wait does not alter which file is opened.
  const QString path = GetFullPath();
  DocumentServicesOf(this).ClearBrowser();
  WaitPumpingMessages(800);
  DocumentServicesOf(this).OpenFile(path);
}

// An entry that is in no list is left alone without a question. The option that silences the
// question in DeleteWithFile has no effect here.
void CDokumentendatei::DeleteWithConfirm() {
  if (!GetOwnerArray() || GetIndexInOwner() < 0) return;
  if (AskYesNo(QStringLiteral("Eintrag wirklich löschen?")) != PromptAnswer::Yes) return;
  // The removal tells the folder, which rewrites its folder file.
  RemoveAndDelete();
}

// Returns TRUE only when the entry is gone. Owner, parent and, further down, the index are kept in
// locals because nothing of this object may be used after RemoveAndDelete.
BOOL CDokumentendatei::DeleteWithFile() {
  CObArray* owner = GetOwnerArray();
  if (!owner || GetIndexInOwner() < 0) return FALSE;
  CTreeEntry* parent = GetParent();
  if (!g_Options.GetKeineRuckfrageBeimLoschenMitBilddatei() &&
      AskYesNo(QStringLiteral("Eintrag wirklich löschen?")) != PromptAnswer::Yes)
    return FALSE;
  DocumentServicesOf(this).ReleaseShownDocument();

  // The file goes first: one that stays leaves its entry in the tree.
  const QString path = GetFullPath();
  // A file that is already missing does not stop the deletion of its entry. A file that cannot be
  // removed does, and at this point neither the number nor the sequel pages have been touched.
  if (QFileInfo(path).isFile() && !QFile::remove(path)) {
    ReportFrameworkError(
        QString(), QStringLiteral("Die Datei %1 kann nicht gelöscht werden.").arg(path), TRUE);
    return FALSE;
  }

  // The folder takes the number back when it was the last one it gave.
  CNumberReleasedRequest released;
  // The request carries the bare file name without its folder. It has to go up before the removal,
  // while the entry still has its place below the folder.
  released.SetFileName(GetFileNamePart(GetDateiname()));
  HandleRequestUp(&released);

  // The sequel pages survive their document and take its place.
  std::vector<CTreeEntry*> sequels;
  // RemoveAll empties the array without deleting its objects, so the entry no longer holds the
  // sequel pages when it is deleted. The vector keeps them until they are inserted again.
  if (CObArray*& list = ListRef(kFolgeseiten); list) {
    for (CObject* object : *list)
      if (object) sequels.push_back(static_cast<CTreeEntry*>(object));
    list->RemoveAll();
  }

  // The entry in front is shown before the removal; the first entry of a list has none in front of
  // it.
  const qsizetype at = GetIndexInOwner();
  if (at > 0) static_cast<CTreeEntry*>(owner->GetAt(at - 1))->ShowEntry(TRUE);
  RemoveAndDelete();
  // Every page goes in at the same index, so each one pushes the earlier ones back. With the
  // document at index 1 and pages P1, P2, first P1 lands at 1, then P2 at 1, which leaves P2
  // before P1.
  for (CTreeEntry* sequel : sequels) {
    CObArray* ownerRef = owner;
    sequel->InsertChildAt(ownerRef, parent, TRUE, at);
  }
  if (!sequels.empty()) ContentChanged(parent);
  return TRUE;
}

void CDokumentendatei::Print() {
  DocumentServicesOf(this).PrintShownDocument();
}

void CDokumentendatei::SendAsMail() {
  IDocumentServices& services = DocumentServicesOf(this);
  CMailMessage message;
  // A cancelled dialog ends the command before any PDF is made.
  if (!services.EditMail(message)) return;
  message.originator = g_Options.GetEMailAdresse();
  const QString path = GetFullPath();
  QString pdfFolder;
  QString attachment = path;
  // The extension is compared in capitals, so .tif and .TIF are both converted. Other endings,
  // .tiff among them, are attached unchanged.
  if (GetExtensionUpper(path) == QStringLiteral(".TIF")) {
    const QString pdf = MakeMailPdf(services.GetImageLibrary(), path, &pdfFolder);
    if (!pdf.isEmpty()) attachment = pdf;
  }
  services.ReleaseShownDocument();
  message.attachments << attachment;
  QString error;
  const BOOL sent = services.SendMail(message, &error);
  // The folder goes as soon as SendMail returns, whether it succeeded or not. An implementation of
  // SendMail must therefore have finished with the attachment by then.
  if (!pdfFolder.isEmpty()) QDir(pdfFolder).removeRecursively();
  if (!sent) ReportFrameworkError(error, QStringLiteral("Die E-Mail wurde nicht versendet."), TRUE);
}

void CDokumentendatei::NewFromTemplate() {
  const QString path = GetFullPath();
  const QString ownName = GetFileTitlePart(path);
  QString name = ownName;
  // The dialog gets the present title as its proposal and changes name in place; FALSE means
  // cancelled. The title has no extension, so Vertrag.doc proposes Vertrag.
  if (!DocumentServicesOf(this).AskNewName(name)) return;
  if (name == ownName) {
    const QString text = LoadResString(1353);
    ReportAndEnd(text.isEmpty() ? QStringLiteral("Bitte einen anderen Dokumentennamen vergeben")
                                : text);
  }
  // Nothing is copied here. The request takes the source path and the new title up the tree, and
  // an entry above acts on it.
  CDocumentTextsRequest texts;
  texts.SetSourcePath(path);
  texts.SetTitle(name);
  HandleRequestUp(&texts);
}

QString CDokumentendatei::NewVersion() {
  const QString path = GetFullPath();
  QString version;
  // The first gap is taken, not the number after the highest: with _0001 and _0003 present the
  // copy becomes _0002.
  for (int n = 1; n < std::numeric_limits<int>::max(); ++n) {
    version = VersionPath(path, n);
    if (!FileExists(version)) break;
  }
  if (!CopyFileSafely(path, version)) {
    ReportFrameworkError(
        QString(),
        QStringLiteral("Die Datei %1 kann nicht nach %2 kopiert werden.").arg(path, version), TRUE);
    return QString();
  }
  // The original is opened, not the copy: work goes on in the file the entry names, while the
  // version keeps the present state. A failed copy has returned before this, leaving the shown
  // document as it was.
  DocumentServicesOf(this).ReleaseShownDocument();
  DocumentServicesOf(this).OpenFile(path);
  return version;
}

void CDokumentendatei::AdoptMarkedAsSubDocuments() {
  CObArray* owner = GetOwnerArray();
  if (!owner) return;
  // Walking backwards while inserting at the front keeps the order. With A1, A2, A3 marked, A3
  // goes in first, then A2 and A1 before it. Removing from the end also leaves the indexes still
  // to be visited unchanged.
  for (qsizetype i = owner->GetSize() - 1; i >= 0; --i) {
    if (i >= owner->GetSize()) continue;
    auto* other = dynamic_cast<CDokumentendatei*>(owner->GetAt(i));
    if (!other || other == this || !other->GetMarkiert()) continue;
    CObArray* ownerRef = owner;
    // The page leaves its old list before it enters the new one, so it never stands in two. Its
    // mark is cleared, or it would count as a marked sibling among the sequel pages.
    other->RemoveFromArray(ownerRef, TRUE);
    other->SetMarkiert(FALSE);
    other->InsertChildAt(ListRef(kFolgeseiten), this, TRUE, 0);
  }
  if (CTreeDocument* document = GetDocument()) document->SetModifiedFlag(TRUE);
  ContentChanged(this);
}

void CDokumentendatei::ReleaseFromParentDocument() {
  // The parent is held in a local, since the removal may change what GetParent returns.
  auto* parentDocument = dynamic_cast<CDokumentendatei*>(GetParent());
  if (!parentDocument || !parentDocument->GetOwnerArray()) return;
  RemoveFromArray(parentDocument->ListRef(kFolgeseiten), TRUE);
  CObArray* ownerRef = parentDocument->GetOwnerArray();
  // The page moves up exactly one level, to the front of the list that holds its former document.
  // If that document is itself a sequel page, the page becomes a sequel page of the next one up.
  InsertChildAt(ownerRef, parentDocument->GetParent(), TRUE, 0);
  if (CTreeDocument* document = GetDocument()) document->SetModifiedFlag(TRUE);
  ContentChanged(this);
}

// Only the path is handed over as the target; the file and the entry stay as they are.
void CDokumentendatei::RescanPage() {
  DocumentServicesOf(this).SetRescanTarget(GetFullPath());
}

BOOL CDokumentendatei::NewChild(int position) {
  const char* type = position == kChildWiedervorlage ? "Wiedervorlage"
                     : position == kChildFolgeseite  ? "Dokumentendatei"
                                                     : nullptr;
  // An unknown position, or a type whose class is not registered, gives FALSE before any list is
  // touched.
  if (!type) return FALSE;
  CTreeEntry* child = CreateEntryByType(QString::fromUtf8(type));
  if (!child) return FALSE;
  InsertNewChildFirst(this, child,
                      ListRef(position == kChildWiedervorlage ? kWiedervorlage : kFolgeseiten));
  return TRUE;
}

void CDokumentendatei::NewFollowUp() {
  NewChild(kChildWiedervorlage);
}

void CDokumentendatei::NewSubDocument() {
  NewChild(kChildFolgeseite);
}

// bContinue TRUE leaves the dropped file to the folder; FALSE means that the drop ends here,
// whether the replacement worked or not. The return value alone tells these last two apart.
BOOL CDokumentendatei::ReplaceFileFromTree(CFileDropRequest* request, BOOL& bContinue) {
  bContinue = FALSE;
  if (!g_Options.GetEnterImVerzeichnisbaumErsetztBilddatei()) {
    bContinue = TRUE;  // the folder takes the file in
    return TRUE;
  }
  const QString chosen = request->GetFilePath();
  const QString path = GetFullPath();
  // A file dropped on itself counts as done. Without this check it would be moved to the backup
  // name first and then be missing as the source of the copy.
  if (QFileInfo(chosen).absoluteFilePath() == QFileInfo(path).absoluteFilePath()) return TRUE;
  if (!QFileInfo(chosen).isFile()) {
    ReportFrameworkError(QString(), QStringLiteral("Die Datei %1 ist nicht vorhanden.").arg(chosen),
                         TRUE);
    return FALSE;
  }
  // Stays empty when the entry has no file yet; then there is nothing to save and nothing to put
  // back.
  QString backup;
  if (QFileInfo(path).isFile()) {
    const QString folder = GetFolderPart(path);
    const QString name = GetFileNamePart(path);
    // For Bild0001.TIF the names tried are XXBild0001.TIF, XX2_Bild0001.TIF and so on up to
    // XX99_Bild0001.TIF. The loop stops at the first free one.
    for (int n = 1; n <= kMaxBackupNames && backup.isEmpty(); ++n) {
      const QString candidate =
          folder + QStringLiteral("XX") + (n == 1 ? QString() : QString::number(n) + u'_') + name;
      // exists() follows links and says no for a link whose target is gone. The second check keeps
      // such a link from being taken for a free name.
      if (!QFileInfo::exists(candidate) && !QFileInfo(candidate).isSymLink()) backup = candidate;
    }
    // The old file is kept, or nothing is replaced.
    if (backup.isEmpty() ||
        MoveFileSafely(NativePath(path).toStdString(), NativePath(backup).toStdString()) != 0) {
      ReportFrameworkError(
          QString(),
          QStringLiteral("Die Datei %1 kann nicht gesichert werden; sie wurde nicht ersetzt.")
              .arg(path),
          TRUE);
      return FALSE;
    }
  }
  // The chosen file is copied, so it stays where it was. CopyFileSafely returns true on success,
  // whereas MoveFileSafely above returns 0.
  if (!CopyFileSafely(chosen, path)) {
    if (!backup.isEmpty())
      MoveFileSafely(NativePath(backup).toStdString(), NativePath(path).toStdString());
    ReportFrameworkError(
        QString(),
        QStringLiteral("Die Datei %1 kann nicht nach %2 kopiert werden.").arg(chosen, path), TRUE);
    return FALSE;
  }
  // Only the description follows the chosen file: neu/Rechnung.tif gives Rechnung. The entry keeps
  // its own file name, under which the new content now lies.
  ChangeFields([&] { SetBezeichnung(GetFileTitlePart(chosen)); });
  return TRUE;
}
