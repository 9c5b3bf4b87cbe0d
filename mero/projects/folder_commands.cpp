// The folder's context menu and commands: new bundle, sub-folder and
// document, the register A to Z, the clipboard text as a document, the
// directory in the desktop's file manager, and the way to the clipboard,
// the move and the removal. The document directory makes its new folders
// and entries the same way (AddNamedSubfolder, InsertNewChildFirst).
#include "mero/documents/dokumentendatei.h"
#include "mero/framework/document.h"
#include "mero/framework/hint.h"
#include "mero/framework/tree_document.h"
#include "mero/projects/disk_mirror.h"
#include "mero/projects/document_filing.h"
#include "mero/projects/folder_tree_copy.h"
#include "mero/projects/name_dialogs.h"
#include "mero/projects/ordner.h"
#include "mero/projects/ordner_dialog.h"
#include "mero/services/clipboard_text.h"
#include "mero/services/path_utils.h"
#include "mero/services/text_encoders.h"
#include "platform/mfc/datetime.h"
#include "platform/mfc/exception.h"
#include "platform/ui/commands.h"
#include "platform/win/codepage.h"
#include "platform/win/process.h"

#include <QFile>

#include <memory>
#include <vector>

namespace {

// Shows the message and then throws, so the statement after a call never runs. Callers use it
// before they touch the tree, which leaves the lists as they were when a command is refused.
[[noreturn]] void ReportAndEnd(const QString& text) {
  ReportFrameworkError(QString(), text, TRUE);
  throw CUserException();
}

// A null list counts as having no folder. Upper and lower case are taken as equal, so "post" finds
// an entry whose directory is "Post".
bool ListHasPfad(CObArray* list, const QString& pfad) {
  if (!list) return false;
  for (CObject* object : *list) {
    auto* folder = dynamic_cast<COrdner*>(object);
    if (folder && folder->GetPfad().compare(pfad, Qt::CaseInsensitive) == 0) return true;
  }
  return false;
}

// The clipboard's text, or empty.
QString ClipboardText() {
  DWORD size = 0;
  // A size of 1 leaves room for the end mark only and counts as empty, like a clipboard without
  // text. Above 64 MiB the text is dropped as well, before any buffer is allocated.
  if (!GetClipboardTextSize(size) || size <= 1) return QString();
  if (size > 64u * 1024 * 1024) return QString();
  std::string bytes(size, '\0');
  if (!GetClipboardText(bytes.data(), static_cast<int>(size))) return QString();
  // Cuts the buffer at the first zero byte, so that neither the end mark nor anything behind it
  // gets into the text.
  bytes.resize(std::char_traits<char>::length(bytes.c_str()));
  return QString::fromStdString(Cp1252ToUtf8(bytes));
}

}  // namespace

// Asks for a name, checks it, makes the directory and only then inserts the entry. Every refusal
// throws while the unique_ptr still owns the new folder, so it is freed and the list stays
// unchanged.
void AddNamedSubfolder(CTreeEntry* parent, CObArray*& list) {
  CNameDesOrdners name;
  if (!name.Edit(nullptr)) return;
  auto folder = std::make_unique<COrdner>();
  folder->SetBezeichner(name.GetText());
  folder->SetPfad(MakeValidFileName(name.GetText()));
  // The new folder has no parent yet, so its path is put together by sending the request up from
  // the parent it will get.
  CFolderPathRequest path;
  path.SetPath(folder->GetPfad());
  parent->HandleRequestUp(&path);
  const QString directory = WithoutTrailingSlash(path.GetPath());
  // Three cases share one message: a name that leaves no directory name, a sibling entry with the
  // same directory, and a directory already on disk. The list check is needed too, because an
  // entry can exist without its directory.
  if (folder->GetPfad().isEmpty() || ListHasPfad(list, folder->GetPfad()) ||
      (IsDiskFolderPath(directory) && FolderExists(directory)))
    ReportAndEnd(QStringLiteral("Das Verzeichnis existiert bereits."));
  QString error;
  // Where the path is not one on disk, the entry is added without making a directory.
  if (IsDiskFolderPath(directory) && !MakeNewFolder(directory, &error)) ReportAndEnd(error);
  // Ownership is given up only here, after the last step that reports and throws.
  COrdner* added = folder.release();
  InsertNewChildFirst(parent, added, list);
  added->MarkChanged();
}

// --- Menu and command routing --------------------------------------------------

CEntryMenu* COrdner::GetContextMenu() {
  CEntryMenu* menu = CPatternEntry::GetContextMenu();
  // Bundles are not part of this version.
  if (menu) menu->EnableItem(kCmdNewBundle, FindEntryClass(QStringLiteral("Mappe")) != nullptr);
  return menu;
}

// Only the low 16 bits of the id choose the command, while the base class gets the id whole. The
// folder is attached to the document before each command of its own, since these reach it through
// GetDocument() or work on the tree.
BOOL COrdner::OnCommand(UINT id, LPARAM extra, CTreeDocument* document) {
  switch (id & 0xFFFF) {
    case kCmdNewFolder:
      AttachToDocument(document);
      NewFolder();
      return TRUE;
    case kCmdMoveMarked:
      AttachToDocument(document);
      MoveMarkedHere();
      return TRUE;
    case kCmdOpenInExplorer:
      AttachToDocument(document);
      OpenInExplorer();
      return TRUE;
    case kCmdPasteText:
      AttachToDocument(document);
      PasteTextAsDocument();
      return TRUE;
    case kCmdRegister:
      AttachToDocument(document);
      CreateRegister();
      return TRUE;
    case kCmdPasteSubfolder: {
      AttachToDocument(document);
      // The shared pointer keeps the clipboard data alive through the whole insertion, even if the
      // clipboard changes meanwhile.
      const std::shared_ptr<const CEntryMimeData> data = GetEntryClipboard().GetData();
      if (data && data->HasFormat(Info().GetMimeType())) {
        // Stays in scope until the loop is done, so it spans the whole insertion. Without folder
        // data on the clipboard the command makes a new folder instead.
        CIncomingFolderData incoming(*data);
        for (const CChildTypeDef& type : Info().GetChildTypes())
          if (type.position == kChildOrdner) InsertFromData(*data, type, 0);
      } else {
        NewFolder();
      }
      return TRUE;
    }
    default:
      return CPatternEntry::OnCommand(id, extra, document);
  }
}

// These four are enabled without a condition; a null state only asks whether the command is known.
BOOL COrdner::OnUpdateCommandUI(UINT id, ui::CCmdUI* state) {
  switch (id & 0xFFFF) {
    case kCmdMoveMarked:
    case kCmdOpenInExplorer:
    case kCmdPasteText:
    case kCmdRegister:
      if (state) state->Enable(TRUE);
      return TRUE;
    default:
      return CPatternEntry::OnUpdateCommandUI(id, state);
  }
}

// Sub-folders take their own way because they need a name and a directory. TRUE is returned after
// a cancelled name dialog too.
BOOL COrdner::NewChild(int position) {
  if (position == kChildOrdner) {
    NewFolder();
    return TRUE;
  }
  return NewChildFirst(position);
}

void COrdner::OnNewEntry() {
  CPatternEntry::OnNewEntry();
  COrdner_Dialog::ResetRememberedTab();
}

// --- The commands ---------------------------------------------------------------

void COrdner::NewFolder() {
  AddNamedSubfolder(this, ListRef(kOrdner));
}

void COrdner::NewDocumentFile() {
  NewChild(kChildDokumentendatei);
}

// Both failures are reported and the method returns normally, unlike the commands that end with an
// exception.
void COrdner::OpenInExplorer() {
  const QString folder = WithoutTrailingSlash(GetFolderPath());
  if (!IsDiskFolderPath(folder) || !FolderExists(folder)) {
    ReportFrameworkError(
        QString(), QStringLiteral("Das Verzeichnis %1 ist nicht vorhanden.").arg(folder), TRUE);
    return;
  }
  // The desktop's file manager through the opener, one argument, no wait.
  if (ShellOpen(folder.toStdString()) <= 32)
    ReportFrameworkError(
        QString(), QStringLiteral("Das Verzeichnis %1 kann nicht geöffnet werden.").arg(folder),
        TRUE);
}

// Writes the text twice, as an HTML page and as a plain .txt beside it, and files only the page as
// a document. The entry comes last, so a failed write leaves no document without its files.
void COrdner::PasteTextAsDocument() {
  const QString text = ClipboardText();
  if (text.isEmpty()) return;
  const QString crlf = QStringLiteral("\r\n");
  QString page;
  page +=
      QStringLiteral("<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">") + crlf;
  page += QStringLiteral(
              "<html><head><meta http-equiv=\"content-type\" "
              "content=\"text/html;charset=iso-8859-1\">") +
          crlf;
  page += QStringLiteral("</head>") + crlf;
  page += QStringLiteral("<body bgcolor=\"#ffffff\">") + crlf;
  page += QStringLiteral("<p><font face=\"Courier New,Courier,Monaco\">") + crlf;
  // The text is converted for HTML here: "a", a line break and "ä" become "a<BR>&auml;".
  page += TextToHtml(text) + crlf;
  page += QStringLiteral("</font></p>") + crlf + QStringLiteral("</body>") + crlf +
          QStringLiteral("</html>");

  const QString folder = GetFolderPath();
  if (!IsDiskFolderPath(folder))
    ReportAndEnd(QStringLiteral("Der Ordner %1 hat kein Verzeichnis auf dem Datenträger.")
                     .arg(GetDisplayName()));
  CreateDirectoryPath(folder, true);
  // The date and time name the page; a second page of the same second
  // gets a counter, so that no page overwrites another.
  const QString stamp = COleDateTime::GetCurrentTime().Format(QStringLiteral("%Y%m%d%H%M%S"));
  QString base = stamp;
  // Tries the bare stamp first, then stamp_1, stamp_2 and so on up to stamp_9999, and gives up
  // when that one is taken too.
  for (int n = 1;; ++n) {
    // Both files share the base name, so either one blocks it. An entry in the list blocks it as
    // well, even if its file is gone from the disk.
    const bool taken = FileExists(ResolvePath(folder, base + QStringLiteral(".html"))) ||
                       FileExists(ResolvePath(folder, base + QStringLiteral(".txt"))) ||
                       HasDocumentForFile(GetDokumentendatei(), base + QStringLiteral(".html"));
    if (!taken) break;
    if (n > 9999) ReportAndEnd(QStringLiteral("Im Ordner %1 ist kein Name frei.").arg(folder));
    base = stamp + QStringLiteral("_%1").arg(n);
  }
  const QString pagePath = ResolvePath(folder, base + QStringLiteral(".html"));
  const QString textPath = ResolvePath(folder, base + QStringLiteral(".txt"));
  if (!WriteTextFile(pagePath, page)) {
    ReportAndEnd(QStringLiteral("Die Datei %1 kann nicht geschrieben werden.").arg(pagePath));
  }
  if (!WriteTextFile(textPath, text)) {
    // Page and text belong together, so the page already written is taken back when its text
    // fails.
    QFile::remove(pagePath);
    ReportAndEnd(QStringLiteral("Die Datei %1 kann nicht geschrieben werden.").arg(textPath));
  }
  const QString fileName = base + QStringLiteral(".html");
  CDocumentFiling filing;
  filing.fileName = fileName;
  filing.title = base;
  filing.place = CDocumentFiling::Place::kFirst;
  filing.show = CDocumentFiling::Show::kShownAndSelected;
  FileNewDocument(*this, ListRef(kDokumentendatei), filing)->OnAddedToParent();
  if (CTreeDocument* document = GetDocument()) document->SetModifiedFlag(TRUE);
}

// Appends the missing letters behind the existing folders, in order. It asks for no name and,
// unlike NewFolder, makes no directory itself; a second run finds all 26 letters and adds none.
void COrdner::CreateRegister() {
  CObArray*& list = ListRef(kOrdner);
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const QString name(QLatin1Char{letter});
    // A letter that has its folder already keeps it: two entries must
    // never share one directory.
    if (ListHasPfad(list, name)) continue;
    auto* folder = new COrdner;
    folder->AttachToDocument(GetDocument());
    folder->OnNewEntry();
    folder->SetBezeichner(name);
    folder->SetPfad(name);
    folder->AddChild(list, this, TRUE);
    folder->SetFlags(kFlagChanged);
    folder->MarkChanged();
  }
  if (CTreeDocument* document = GetDocument()) document->SetModifiedFlag(TRUE);
}
