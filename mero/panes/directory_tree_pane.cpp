/*
 * Shows directories as a tree that is filled on demand, and hands the files picked in it to the
 * rest of the program. Expanding a folder starts a listing on a pool thread under a ticket kept in
 * both the item and m_pending; the short wait or the queued message, whichever is first, takes the
 * result to OnListed, and Insert builds the children and starts the watch. Changes on disk go
 * through UpdateFolder instead. m_pending holds raw item pointers, so an item leaves through
 * DeleteTreeItem, or the tickets are dropped first as in DisplayTree. The derived tree plugs into
 * the virtual hooks.
 */
#include "mero/panes/directory_tree_pane.h"

#include "mero/framework/requests.h"
#include "mero/framework/tree_document.h"
#include "mero/framework/tree_entry.h"
#include "mero/panes/document_view_pane.h"
#include "mero/panes/preview_pane.h"
#include "mero/panes/viewer_pane_host.h"
#include "mero/services/options.h"
#include "mero/services/path_utils.h"
#include "mero/services/recognised_text_encoding.h"
#include "platform/registry/profile.h"
#include "platform/ui/commands.h"
#include "platform/ui/prompt.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QThreadPool>

#include <algorithm>
#include <condition_variable>
#include <mutex>

namespace {

constexpr int kPathRole = Qt::UserRole;
// Holds the number of the listing under way for the item; an invalid QVariant means there is none.
constexpr int kTicketRole = Qt::UserRole + 1;
// Tells a folder from a file without asking the disk, which also lets UpdateFolder notice a file
// replaced by a folder of the same name.
constexpr int kFolderRole = Qt::UserRole + 2;

// Built on the first call rather than at program start, so the provider is not created before the
// application object.
const QFileIconProvider& Icons() {
  static const QFileIconProvider provider;
  return provider;
}

// The missing path marks a placeholder, not its text, so it is still recognised after OnExpanded
// has written a message into it. Null gives false.
bool IsPlaceholder(const QTreeWidgetItem* item) {
  return item && item->data(0, kPathRole).toString().isEmpty();
}

}  // namespace

// A listing under way: the worker fills it, the tree takes it either while
// it waits the first moment or when the worker's message arrives.
struct DriveFolderTree::PendingListing {
  std::mutex mutex;
  std::condition_variable arrived;
  // Set under the mutex once listing is complete. The worker does not touch listing afterwards, so
  // the other side may read it without the lock.
  bool done = false;
  bool taken = false;  // user-interface thread only
  Listing listing;
};

DriveFolderTree::DriveFolderTree(QWidget* parent)
    : QTreeWidget(parent), m_pWatcher(std::make_unique<QFileSystemWatcher>()) {
  // A change is acted on only for an expanded item without a ticket: a closed folder is listed
  // afresh when it is opened, and a listing under way will replace the children anyway.
  connect(m_pWatcher.get(), &QFileSystemWatcher::directoryChanged, this,
          [this](const QString& path) {
            QTreeWidgetItem* item = FindItem(path);
            if (item && item->isExpanded() && !item->data(0, kTicketRole).isValid())
              UpdateFolder(item);
          });
  setHeaderHidden(true);
  setColumnCount(1);
  setRootIsDecorated(true);
  setUniformRowHeights(true);
  connect(this, &QTreeWidget::itemExpanded, this,
          [this](QTreeWidgetItem* item) { OnExpanded(item); });
  connect(this, &QTreeWidget::itemCollapsed, this,
          [this](QTreeWidgetItem* item) { OnCollapsed(item); });
  connect(this, &QTreeWidget::currentItemChanged, this, [this] { OnSelectionChanged(); });
  connect(this, &QTreeWidget::itemDoubleClicked, this,
          [this](QTreeWidgetItem* item) { OnDoubleClicked(item); });
}

// Defined here because the header only forward-declares QFileSystemWatcher, and unique_ptr needs
// the complete type to delete it.
DriveFolderTree::~DriveFolderTree() = default;

// A null item and a placeholder both give an empty path, so callers need a single isEmpty test for
// either.
QString DriveFolderTree::GetFullPath(const QTreeWidgetItem* item) {
  return item ? item->data(0, kPathRole).toString() : QString();
}

// Stops at the first entry that counts, so a folder of thousands of files usually costs no full
// read. A folder holding only a hidden file gives false, one holding a hidden sub-folder gives
// true.
bool DriveFolderTree::HasContent(const QString& path, bool withFiles) {
  // As the listing has it: every sub-folder (hidden ones too) and the files
  // that are not hidden.
  QDirIterator it(
      path, (withFiles ? QDir::AllEntries : QDir::Dirs) | QDir::NoDotAndDotDot | QDir::Hidden);
  while (it.hasNext()) {
    it.next();
    const QFileInfo info = it.fileInfo();
    if (info.isDir() || !info.isHidden()) return true;
  }
  return false;
}

// Static and free of tree state, which is what allows OnExpanded to run it on a worker thread.
// Besides reading the folder itself it opens each sub-folder once through HasContent, so many
// sub-folders on a slow drive add up.
DriveFolderTree::Listing DriveFolderTree::ListFolder(const QString& path, bool withFiles) {
  Listing listing;
  QDirIterator it(path, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
  while (it.hasNext()) {
    it.next();
    const QFileInfo info = it.fileInfo();
    if (info.isDir()) {
      listing.folders << info.fileName();
    } else if (withFiles && !info.isHidden()) {
      listing.files << info.fileName();
    }
  }
  // Ignoring case puts "A.TIF", "brief.doc", "c.tif" in that order; a plain comparison would place
  // all capitals before the small letters.
  const auto byName = [](const QString& a, const QString& b) {
    return QString::compare(a, b, Qt::CaseInsensitive) < 0;
  };
  std::sort(listing.folders.begin(), listing.folders.end(), byName);
  std::sort(listing.files.begin(), listing.files.end(), byName);
  // Filled only after the sort, because entry i belongs to folders[i]; sorting later would attach
  // the flags to the wrong folders.
  listing.folderHasContent.reserve(size_t(listing.folders.size()));
  for (const QString& folder : listing.folders)
    listing.folderHasContent.push_back(HasContent(JoinPath(path, folder), withFiles));
  return listing;
}

QTreeWidgetItem* DriveFolderTree::InsertPathItem(QTreeWidgetItem* parent, const QString& path,
                                                 bool folder, bool top) {
  auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(this);
  // A top item shows its whole path, since nothing above it says where it lies; other items show
  // only their last part. "/" is used unchanged.
  const QString text = top ? (path == QLatin1String("/") ? path : WithoutTrailingSlash(path))
                           : GetFileNamePart(WithoutTrailingSlash(path));
  item->setText(0, text);
  item->setData(0, kPathRole, path);
  item->setData(0, kFolderRole, folder);
  item->setIcon(0, Icons().icon(top      ? QFileIconProvider::Drive
                                : folder ? QFileIconProvider::Folder
                                         : QFileIconProvider::File));
  return item;
}

// A child without a path makes the view draw the expand button although the folder has not been
// read.
void DriveFolderTree::AddPlaceholder(QTreeWidgetItem* item) {
  auto* placeholder = new QTreeWidgetItem(item);
  placeholder->setText(0, QString());
}

// Starts from an empty tree each time. With no root path the roots are added closed; with one, its
// folder is read on the calling thread and opened. On failure the tree stays empty and
// m_bDisplayed keeps its earlier value.
bool DriveFolderTree::DisplayTree(const QString& rootPath, bool showFiles) {
  // clear() deletes the items without passing through DeleteTreeItem, so tickets and watches are
  // dropped by hand first. A listing that lands later then finds no ticket instead of a deleted
  // item.
  for (QTreeWidgetItem* item : m_pending) {
    if (item) item->setData(0, kTicketRole, QVariant());
  }
  m_pending.clear();
  if (!m_pWatcher->directories().isEmpty()) m_pWatcher->removePaths(m_pWatcher->directories());
  clear();
  m_bShowFiles = showFiles;
  m_strError.clear();
  if (rootPath.isEmpty()) {
    QStringList roots;
    for (const QFileInfo& drive : QDir::drives()) roots << drive.absoluteFilePath();
    const QString home = QDir::homePath();
    // The home folder is left out when it is itself one of the drives, so no root appears twice.
    if (!roots.contains(home)) roots << home;
    for (const QString& root : roots) {
      QTreeWidgetItem* item = InsertPathItem(nullptr, root, true, true);
      if (HasContent(root, showFiles)) AddPlaceholder(item);
    }
    m_strRootPath.clear();
  } else {
    if (!QFileInfo(rootPath).isDir()) {
      m_strError = QStringLiteral("Error Gettting SystemFileInfo!");
      return false;
    }
    // The stored root path ends in a slash whichever way it was passed: "/data" and "/data/" both
    // become "/data/".
    m_strRootPath = rootPath.endsWith(QLatin1Char('/')) ? rootPath : rootPath + QLatin1Char('/');
    QTreeWidgetItem* item =
        InsertPathItem(nullptr, WithoutTrailingSlash(m_strRootPath), true, true);
    FillFolder(item);
    // Filled already: the expansion reads nothing again.
    m_bInDisplay = true;
    item->setExpanded(true);
    m_bInDisplay = false;
  }
  m_bDisplayed = true;
  return true;
}

// Walks the whole tree and compares the path strings exactly, so a path must be spelt as the item
// holds it. Children of closed folders are not there to be found.
QTreeWidgetItem* DriveFolderTree::FindItem(const QString& path) const {
  for (QTreeWidgetItemIterator it(const_cast<DriveFolderTree*>(this)); *it; ++it) {
    if (GetFullPath(*it) == path) return *it;
  }
  return nullptr;
}

// Returns an item without a parent; the caller owns it until it is added to the tree. Only a
// folder with content gets a placeholder, so files and empty folders show no expand button.
QTreeWidgetItem* DriveFolderTree::MakeChild(const QString& path, const QString& name, bool folder,
                                            bool hasContent) const {
  auto* child = new QTreeWidgetItem;
  child->setText(0, name);
  child->setData(0, kPathRole, JoinPath(path, name));
  child->setData(0, kFolderRole, folder);
  child->setIcon(0, Icons().icon(folder ? QFileIconProvider::Folder : QFileIconProvider::File));
  if (folder && hasContent) {
    auto* placeholder = new QTreeWidgetItem(child);
    placeholder->setText(0, QString());
  }
  return child;
}

// Replaces all children of the item with those of the listing, then watches the folder. What was
// open below it is lost, unlike with UpdateFolder.
void DriveFolderTree::Insert(QTreeWidgetItem* item, const Listing& listing) {
  // Any ticket still open for this item is dropped, so an older listing cannot overwrite this one
  // when it lands.
  ForgetPending(item);
  for (QTreeWidgetItem* child : item->takeChildren()) DeleteTreeItem(child);
  const QString path = GetFullPath(item);
  // Painting is held back while the children go in, which spares a large folder repeated repaints.
  setUpdatesEnabled(false);
  QList<QTreeWidgetItem*> children;
  children.reserve(listing.folders.size() + listing.files.size());
  for (qsizetype i = 0; i < listing.folders.size(); ++i)
    children << MakeChild(path, listing.folders[i], true, listing.folderHasContent[size_t(i)]);
  if (m_bShowFiles) {
    for (const QString& file : listing.files)
      if (IsFileShown(JoinPath(path, file))) children << MakeChild(path, file, false, false);
  }
  item->addChildren(children);
  setUpdatesEnabled(true);
  Watch(item, true);
}

void DriveFolderTree::UnwatchBelow(QTreeWidgetItem* item) {
  Watch(item, false);
  for (int i = 0; i < item->childCount(); ++i) UnwatchBelow(item->child(i));
}

// Items without a path, such as placeholders, are passed over, so UnwatchBelow can call this for
// whatever it meets.
void DriveFolderTree::Watch(QTreeWidgetItem* item, bool watch) {
  const QString path = GetFullPath(item);
  if (path.isEmpty() || !m_pWatcher) return;
  if (watch) {
    if (!m_pWatcher->directories().contains(path)) m_pWatcher->addPath(path);
  } else {
    m_pWatcher->removePath(path);
  }
}

// Reads the folder on the calling thread and works in two passes: first the children no longer on
// disk go, then missing ones are inserted. Items that match by name and kind are kept as they are,
// so pointers to them stay valid.
void DriveFolderTree::UpdateFolder(QTreeWidgetItem* item) {
  if (!item) return;
  const QString path = GetFullPath(item);
  const Listing listing = ListFolder(path, m_bShowFiles);
  // What the folder holds now, in the order of the listing.
  struct Wanted {
    QString name;
    bool folder;
    bool hasContent;
  };
  std::vector<Wanted> wanted;
  for (qsizetype i = 0; i < listing.folders.size(); ++i)
    wanted.push_back({listing.folders[i], true, listing.folderHasContent[size_t(i)]});
  if (m_bShowFiles)
    for (const QString& file : listing.files)
      if (IsFileShown(JoinPath(path, file))) wanted.push_back({file, false, false});
  const auto isWanted = [&](const QTreeWidgetItem* child) {
    const bool folder = child->data(0, kFolderRole).toBool();
    return std::any_of(wanted.begin(), wanted.end(), [&](const Wanted& w) {
      return w.folder == folder && w.name == child->text(0);
    });
  };
  // Runs backwards because taking child i shifts those after it; the indexes still to be visited
  // do not change.
  for (int i = item->childCount() - 1; i >= 0; --i) {
    QTreeWidgetItem* child = item->child(i);
    if (IsPlaceholder(child) || !isWanted(child)) DeleteTreeItem(item->takeChild(i));
  }
  // The items that stay are in the listing's order already; the new ones
  // go where they belong.
  for (size_t i = 0; i < wanted.size(); ++i) {
    QTreeWidgetItem* at = int(i) < item->childCount() ? item->child(int(i)) : nullptr;
    if (at && at->text(0) == wanted[i].name &&
        at->data(0, kFolderRole).toBool() == wanted[i].folder)
      continue;
    item->insertChild(int(i),
                      MakeChild(path, wanted[i].name, wanted[i].folder, wanted[i].hasContent));
  }
}

void DriveFolderTree::FillFolder(QTreeWidgetItem* item) {
  if (!item) return;
  BeforeFill();
  Insert(item, ListFolder(GetFullPath(item), m_bShowFiles));
}

// Clears both halves of the link, the map entry and the number in the item. They must go together,
// since OnListed trusts the map and the watcher's handler looks at the item.
void DriveFolderTree::ForgetPending(QTreeWidgetItem* item) {
  const QVariant ticket = item->data(0, kTicketRole);
  if (ticket.isValid()) {
    m_pending.remove(ticket.toULongLong());
    item->setData(0, kTicketRole, QVariant());
  }
}

void DriveFolderTree::ForgetPendingBelow(QTreeWidgetItem* item) {
  ForgetPending(item);
  for (int i = 0; i < item->childCount(); ++i) ForgetPendingBelow(item->child(i));
}

// Also works on an item already taken out of the tree, because path and ticket are stored in the
// item itself. Null is ignored.
void DriveFolderTree::DeleteTreeItem(QTreeWidgetItem* item) {
  if (!item) return;
  // Listings under way below the item have nowhere to go any more, and
  // the folders below it are no longer watched.
  ForgetPendingBelow(item);
  UnwatchBelow(item);
  delete item;
}

// Starts a listing on the thread pool and waits up to m_nListingWait milliseconds for it. In time,
// the folder is filled before this returns; otherwise the queued message fills it later.
void DriveFolderTree::OnExpanded(QTreeWidgetItem* item) {
  if (m_bInDisplay || IsPlaceholder(item)) return;
  BeforeFill();
  // A fresh number for each expansion: if a folder is closed and reopened while its first listing
  // runs, that listing carries the old number and is ignored.
  const quint64 ticket = m_nNextTicket++;
  ForgetPending(item);
  m_pending.insert(ticket, item);
  item->setData(0, kTicketRole, ticket);
  // Shared by the worker, the queued message and this function, so it lives until the last of them
  // is finished, even if the tree is gone by then.
  auto pending = std::make_shared<PendingListing>();
  const QString path = GetFullPath(item);
  const bool withFiles = m_bShowFiles;
  const QPointer<DriveFolderTree> tree(this);
  // The worker gets copies of the path and the flag and never touches the item or a widget; those
  // belong to the user-interface thread.
  QThreadPool::globalInstance()->start([pending, path, withFiles, tree, ticket] {
    Listing listing = ListFolder(path, withFiles);
    {
      std::lock_guard<std::mutex> lock(pending->mutex);
      pending->listing = std::move(listing);
      pending->done = true;
    }
    pending->arrived.notify_all();
    // Posted to the application object, not the tree, because the tree may be destroyed while the
    // worker runs. The guarded pointer is tested only once the message is handled on the
    // application's thread.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [pending, tree, ticket] {
          // The message is sent even when the wait below succeeded; taken then keeps the listing
          // from being inserted twice.
          if (pending->taken || !tree) return;
          pending->taken = true;
          tree->OnListed(ticket, pending->listing);
        },
        Qt::QueuedConnection);
  });
  std::unique_lock<std::mutex> lock(pending->mutex);
  // The predicate covers both a worker that finished before the wait began and a spurious wake-up.
  // With a wait of 0 it is simply tested without any real delay.
  if (pending->arrived.wait_for(lock, std::chrono::milliseconds(m_nListingWait),
                                [&] { return pending->done; })) {
    pending->taken = true;
    lock.unlock();
    OnListed(ticket, pending->listing);
    return;
  }
  lock.unlock();
  // A slow folder: its placeholder says so until the listing arrives.
  if (item->childCount() > 0 && IsPlaceholder(item->child(0)))
    item->child(0)->setText(0, QStringLiteral("Wird gelesen ..."));
}

// Turns the ticket back into an item. A ticket that is no longer in the map means the folder was
// closed, refilled or deleted meanwhile, and the listing is dropped.
void DriveFolderTree::OnListed(quint64 ticket, const Listing& listing) {
  QTreeWidgetItem* item = m_pending.value(ticket, nullptr);
  if (!item) return;
  m_pending.remove(ticket);
  item->setData(0, kTicketRole, QVariant());
  Insert(item, listing);
}

// Frees everything below the folder and leaves a placeholder, so the next expansion reads the disk
// again. Closed folders therefore cost neither items nor watches.
void DriveFolderTree::OnCollapsed(QTreeWidgetItem* item) {
  for (QTreeWidgetItem* child : item->takeChildren()) DeleteTreeItem(child);
  ForgetPending(item);
  Watch(item, false);
  AddPlaceholder(item);
}

// Each round handles events for about 10 ms, which lets the queued messages in. With nothing under
// way, or a time of 0, no events are run at all.
bool DriveFolderTree::WaitForListings(int milliseconds) {
  QElapsedTimer timer;
  timer.start();
  while (!m_pending.isEmpty() && timer.elapsed() < milliseconds) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return m_pending.isEmpty();
}

// A cleared selection, a placeholder and a path that has vanished from the disk are all ignored,
// so the hooks below get only existing paths.
void DriveFolderTree::OnSelectionChanged() {
  const QString path = GetFullPath(currentItem());
  if (path.isEmpty()) return;
  const QFileInfo info(path);
  if (!info.exists()) return;
  if (info.isDir()) {
    OnFolderSelected(path);
  } else {
    OnFileSelected(path);
  }
}

void DriveFolderTree::OnDoubleClicked(QTreeWidgetItem* item) {
  const QString path = GetFullPath(item);
  const QFileInfo info(path);
  // Folders are left to the tree view's own double-click handling.
  if (!path.isEmpty() && info.exists() && !info.isDir()) OnFileDoubleClicked(path);
}

// Return runs the hook and still goes on to the base class, while a key taken by OnKey stops here.
// An unanswered shortcut falls through to the tree's normal key handling.
void DriveFolderTree::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    OnReturn();
    QTreeWidget::keyPressEvent(event);
    return;
  }
  if (OnKey(event)) {
    event->accept();
    return;
  }
  QTreeWidget::keyPressEvent(event);
}

// --- The pane's tree -------------------------------------------------------------

CVerzeichnisbaumCtrl::CVerzeichnisbaumCtrl(QWidget* parent) : DriveFolderTree(parent) {}

bool CVerzeichnisbaumCtrl::IsFileShown(const QString& path) const {
  // Web pages are documents too; text files are not listed, since every
  // recognised page has one beside its image.
  static const QStringList kShown = {QStringLiteral(".DOC"), QStringLiteral(".XLS"),
                                     QStringLiteral(".PDF"), QStringLiteral(".TIF"),
                                     QStringLiteral(".JPG"), QStringLiteral(".HTM"),
                                     QStringLiteral(".HTML")};
  return kShown.contains(GetExtensionUpper(path));
}

// Kinds that are listed but appear in neither table, such as ".DOC" and ".XLS", leave view and
// preview untouched when selected.
void CVerzeichnisbaumCtrl::OnFileSelected(const QString& path) {
  static const QStringList kImages = {QStringLiteral(".JPG"), QStringLiteral(".BMP"),
                                      QStringLiteral(".TIF"), QStringLiteral(".GIF"),
                                      QStringLiteral(".PDF")};
  static const QStringList kPages = {QStringLiteral(".HTM"), QStringLiteral(".HTML")};
  const QString extension = GetExtensionUpper(path);
  // A web page shows in the view as a document does; it has no text of its
  // own beside it.
  if (kPages.contains(extension)) {
    ShowInDocumentView(path);
    return;
  }
  if (!kImages.contains(extension)) return;
  ShowInDocumentView(path);
  // The recognised text lies beside the image under its name (only the
  // final extension differs).
  const QString textFile = m_pHost->FindRecognisedText(path);
  if (textFile.isEmpty() || !m_pPreview) return;
  QString text;
  if (ReadRecognisedTextFile(textFile, text)) m_pPreview->SetPreviewText(text);
}

// The path is written as UTF-8; the temporary byte array lives until the call returns, so the
// pointer is valid throughout it.
void CVerzeichnisbaumCtrl::OnFolderSelected(const QString& path) {
  WriteProfileString("Pfad", "letzterPfad", path.toUtf8().constData());
}

QString CVerzeichnisbaumCtrl::TakeOverQuestion(const QString& path, const QString& target) {
  const QFileInfo info(path);
  const QString folder = QDir::toNativeSeparators(info.absolutePath());
  const QString what =
      g_Options.GetEnterImVerzeichnisbaumErsetztBilddatei()
          ? QStringLiteral(
                "Ist ein Dokument gewählt, ersetzt eine Kopie der Datei dessen Bilddatei; sonst "
                "nimmt Mero die Datei als neues Dokument auf und verschiebt sie dabei aus dem "
                "Ordner „%1“.")
                .arg(folder)
          : QStringLiteral(
                "Mero nimmt sie als neues Dokument auf und verschiebt sie dabei aus dem Ordner "
                "„%1“.")
                .arg(folder);
  // The three texts are put in by one arg call, which does not search inserted text again. A file
  // or folder name that contains "%1" therefore appears literally.
  return QStringLiteral("Die Datei „%1“ an „%2“ übergeben?\n\n%3")
      .arg(info.fileName(), target, what);
}

// Without an active entry nothing is asked. After a yes the hand-over works on the current item,
// which the click has selected, and not on the path passed in.
void CVerzeichnisbaumCtrl::OnFileDoubleClicked(const QString& path) {
  // A double click takes a user's file out of its place only when the user
  // says so; Return hands it over at once.
  CTreeEntry* entry = m_pHost->GetActiveEntry();
  if (!entry) return;
  if (!ui::AskYesNoCautiously(TakeOverQuestion(path, entry->GetCaption()))) return;
  OnReturn();
}

void CVerzeichnisbaumCtrl::OnReturn() {
  TakeOverSelectedFile();
}

// Offers the current file to the active entry and then looks at the disk to learn the outcome. If
// the file still exists, the tree is left alone; if not, its item is removed.
void CVerzeichnisbaumCtrl::TakeOverSelectedFile() {
  QTreeWidgetItem* item = currentItem();
  const QString path = GetFullPath(item);
  const QFileInfo info(path);
  if (path.isEmpty() || !info.exists() || info.isDir()) return;
  CTreeEntry* entry = m_pHost->GetActiveEntry();
  if (!entry) return;
  CFileDropRequest request;
  request.SetFilePath(path);
  if (CDokumentenansichtBar* view = GetDocumentViewPane()) {
    // The viewer lets go of the file before an entry moves it.
    view->ReleaseDocument();
    view->GetControl().CloseRaster();
    view->SetPendingFile(path);
  }
  // The request lives on the stack, so it is valid only during this call.
  entry->HandleRequestUp(&request);
  if (QFileInfo::exists(path)) return;
  // The entry took the file away: its item goes, the next one is selected.
  QTreeWidgetItem* next = itemBelow(item);
  if (!next) next = itemAbove(item);
  if (next) setCurrentItem(next);
  // Inside the pane the deletion takes the route of the pane's command; a tree with another parent
  // deletes the item itself.
  auto* bar = dynamic_cast<CVerzeichnisbaumBar*>(parentWidget());
  if (bar) {
    bar->OnCommand(CVerzeichnisbaumBar::TreeFileDeleteCommand(), item);
  } else {
    DeleteTreeItem(item);
  }
}

// Returns true only if the project found something for the shortcut; in the other cases the key
// stays with the tree. Other modifiers held along with Ctrl make no difference.
bool CVerzeichnisbaumCtrl::OnKey(QKeyEvent* event) {
  if (!(event->modifiers() & Qt::ControlModifier)) return false;
  const int key = event->key();
  if (key < Qt::Key_A || key > Qt::Key_Z) return false;
  CTreeEntry* entry = m_pHost->GetActiveEntry();
  if (!entry) return false;
  CTreeDocument* document = entry->GetRootDocument();
  if (!document) return false;
  CShortcutRequest request;
  // Qt's codes for A to Z equal the ASCII capitals, so C is 67 and gives 3.
  request.SetShortcut(key - 64);  // Ctrl+A gives 1, Ctrl+Z 26
  document->SendToRoot(&request);
  return request.GetFound() != 0;
}

// --- The pane ----------------------------------------------------------------------

CVerzeichnisbaumBar::CVerzeichnisbaumBar(QWidget* parent)
    : QWidget(parent), m_pTree(new CVerzeichnisbaumCtrl(this)) {
  setObjectName(QStringLiteral("Verzeichnisbaum"));
  m_pTree->setObjectName(QString::number(kTreeId));
  // The stored folder is read, as the pane always did; the tree starts
  // with the roots all the same.
  (void)GetProfileString("Pfad", "letzterPfad", "/");
}

// The id is registered on the first call and kept, so sender and receiver compare the same number.
unsigned CVerzeichnisbaumBar::TreeFileDeleteCommand() {
  static const unsigned id = ui::RegisterWindowMessage(u"VANTOTREEFILEDELETE");
  return id;
}

bool CVerzeichnisbaumBar::OnCommand(unsigned id, QTreeWidgetItem* item) {
  if (id == TreeFileDeleteCommand()) m_pTree->DeleteTreeItem(item);
  return true;
}

// There is no layout, so the tree is fitted to the pane by hand on each resize.
void CVerzeichnisbaumBar::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  m_pTree->setGeometry(rect());
}

void CVerzeichnisbaumBar::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  painter.fillRect(event->rect(), Qt::black);
}

void CVerzeichnisbaumBar::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The first showing fills the tree once with the roots; a failed fill is
  // tried again the next time.
  if (!m_pTree->IsDisplayed()) m_pTree->DisplayTree(QString(), true);
}
