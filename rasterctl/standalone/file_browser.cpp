/*
 * Runs a window with a folder tree, a file list and a preview, and carries out deleting, renaming,
 * moving and copying from it. Showing the window rebuilds the tree; a new current node refills the
 * list, and a new selection in the list leads to the preview. List and details view share one
 * model and one selection, so a row number means the same entry in both. The flags filling_,
 * loading_, editing_ and dragging_ hold back reactions to signals and keys while such work is
 * under way. The last folder passes from one showing to the next through the engine's ImportFolder
 * setting.
 */
#include "rasterctl/standalone/file_browser.h"

#include <dirent.h>
#include <sys/stat.h>

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QMimeDatabase>
#include <QMouseEvent>
#include <QProgressDialog>
#include <QScreen>
#include <QSplitter>
#include <QStackedWidget>
#include <QStorageInfo>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/ui/prompt.h"
#include "platform/ui/qt_text.h"
#include "platform/win/shell_folders.h"
#include "rasterctl/core/configuration.h"
#include "rasterctl/core/engine_context.h"
#include "rasterctl/standalone/browser_file_operations.h"
#include "rasterctl/standalone/help_topics.h"
#include "rasterctl/standalone/preview_raster.h"
#include "rasterctl/standalone/view_space.h"

namespace {

// Each folder node carries its full path under kPathRole, and the tree is searched by that path,
// not by the displayed text. kRootRole marks the top-level nodes, which keep their own icon when
// they are selected.
constexpr int kPathRole = Qt::UserRole + 1;
constexpr int kRootRole = Qt::UserRole + 2;
// Text of the dummy child that makes a closed node expandable. ExpandFolderNode deletes it before
// it adds the real subfolders, and since it carries no path, a search by path does not match it.
constexpr const char* kPlaceholder = "y";
// The pointer must move further than this, measured as horizontal plus vertical distance: 3 across
// and 1 down is 4 and starts no drag, 3 and 2 does.
constexpr int kDragDistance = 4;

// Tree paths are compared as plain strings, so they need one spelling: "/data/scans//" becomes
// "/data/scans". The size test keeps a lone "/" from turning into an empty string.
std::string WithoutSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// Whether the folder holds a subfolder (hidden ones do not count).
bool HasSubfolder(const std::string& folder) {
  DIR* dir = opendir(folder.c_str());
  // A folder that can't be read counts as having no subfolders, so its node gets no expander.
  if (!dir) return false;
  bool found = false;
  while (const dirent* e = readdir(dir)) {
    if (e->d_name[0] == '.') continue;
    if (e->d_type == DT_DIR) {
      found = true;
      break;
    }
    // Some file systems don't report an entry's type, and a symbolic link is reported only as a
    // link. stat() follows the link, so a link to a folder counts as a folder and a broken one
    // doesn't. The other types need no extra call.
    if (e->d_type == DT_UNKNOWN || e->d_type == DT_LNK) {
      struct stat st;
      if (stat(JoinPath(folder, e->d_name).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        found = true;
        break;
      }
    }
  }
  closedir(dir);
  return found;
}

// The subfolders of the folder, sorted (hidden ones left out).
std::vector<std::string> Subfolders(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = opendir(folder.c_str());
  if (!dir) return names;
  while (const dirent* e = readdir(dir)) {
    if (e->d_name[0] == '.') continue;
    bool is_dir = e->d_type == DT_DIR;
    if (e->d_type == DT_UNKNOWN || e->d_type == DT_LNK) {
      struct stat st;
      is_dir = stat(JoinPath(folder, e->d_name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    }
    if (is_dir) names.emplace_back(e->d_name);
  }
  closedir(dir);
  // Case is ignored, so "Akten" stands before "bilder". Names that differ only in case compare as
  // equal, and std::sort promises no order between them.
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive) < 0;
  });
  return names;
}

QIcon ThemeIcon(const char* name, QStyle::StandardPixmap fallback) {
  return QIcon::fromTheme(QString::fromLatin1(name), QApplication::style()->standardIcon(fallback));
}

// File systems of the kernel and of containers that hold no user files.
bool IsPseudoFileSystem(const QByteArray& type) {
  // Leaving a type out only means that its mount gets no root of its own. A tmpfs on /tmp, for
  // example, is still reached by way of the "/" root.
  static const char* const kPseudo[] = {
      "proc",        "sysfs",      "devtmpfs",  "devpts",   "cgroup",
      "cgroup2",     "securityfs", "pstore",    "bpf",      "debugfs",
      "tracefs",     "mqueue",     "hugetlbfs", "configfs", "fusectl",
      "binfmt_misc", "autofs",     "nsfs",      "efivarfs", "rpc_pipefs",
      "ramfs",       "squashfs",   "overlay",   "tmpfs",    "fuse.gvfsd-fuse",
      "fuse.portal"};
  for (const char* p : kPseudo)
    if (type == p) return true;
  return false;
}

}  // namespace

TBrowserSortState& BrowserSortState() {
  static TBrowserSortState state;
  return state;
}

// The comparison is exact, so the caller must pass the extension in lower case and with its dot:
// ".tif" matches, ".TIF" and "tif" don't.
bool IsBrowserRasterExtension(const std::string& ext) {
  static const char* const kExtensions[] = {".tif", ".bmp", ".rle", ".dib", ".pcx",
                                            ".gif", ".jpg", ".png", ".pdf"};
  for (const char* e : kExtensions)
    if (ext == e) return true;
  return false;
}

std::vector<std::string> BrowserRootFolders() {
  // "/" is there whatever else is found, so any absolute path has at least one root from which
  // NodeOfFolder can start.
  std::vector<std::string> roots{"/"};
  const std::string home = WithoutSlash(GetHomeFolder());
  if (!home.empty() && home != "/") roots.push_back(home);
  for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
    if (!volume.isValid() || !volume.isReady() || IsPseudoFileSystem(volume.fileSystemType()))
      continue;
    const std::string path = WithoutSlash(S(volume.rootPath()));
    if (path.rfind("/proc", 0) == 0 || path.rfind("/sys", 0) == 0 || path.rfind("/dev", 0) == 0 ||
        path.rfind("/snap", 0) == 0 || path.rfind("/boot", 0) == 0)
      continue;
    // Of everything below /run only /run/media is kept, where desktops mount removable drives:
    // "/run/user/1000" is dropped, "/run/media/u/stick" stays.
    if (path.rfind("/run", 0) == 0 && path.rfind("/run/media", 0) != 0) continue;
    // Home or "/" can be a mounted volume too and would otherwise appear twice.
    if (std::find(roots.begin(), roots.end(), path) == roots.end()) roots.push_back(path);
  }
  return roots;
}

// --- The window -------------------------------------------------------------------

TPrevForm::TPrevForm(TRasterEngine& engine, TBrowserHooks hooks, TI_Explorer* documents,
                     QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint),
      engine_(engine),
      hooks_(std::move(hooks)),
      documents_(documents),
      space_(std::make_unique<TUSpace>()),
      icons_(new QHash<QString, QIcon>) {
  AddHelpKey(this, engine_, 1020);
  setObjectName(QStringLiteral("PrevForm"));
  setWindowTitle(QStringLiteral("Preview"));
  // PassesFilter looks up extensions here and not in IsBrowserRasterExtension. Both hold the same
  // nine entries, so a new format has to go into both lists to keep them equal.
  for (const char* ext : {".tif", ".bmp", ".rle", ".dib", ".pcx", ".gif", ".jpg", ".png", ".pdf"})
    filter_.insert(ext);
  folder_closed_ = ThemeIcon("folder", QStyle::SP_DirClosedIcon);
  folder_open_ = ThemeIcon("folder-open", QStyle::SP_DirOpenIcon);

  // Three quarters of the screen, centred.
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    resize(area.width() * 3 / 4, area.height() * 3 / 4);
    // rect() already has the new size, and its centre is counted from the window's own corner, so
    // the difference is the position of the top left corner. On a free area of 1600 by 900 at the
    // origin the window is 1200 by 675 and goes to 799 - 599 = 200 and 449 - 337 = 112.
    move(area.center() - rect().center());
  } else {
    resize(900, 650);
  }

  split_v_ = new QSplitter(Qt::Vertical, this);
  split_h_ = new QSplitter(Qt::Horizontal, split_v_);
  tree_ = new QTreeWidget(split_h_);
  tree_->setObjectName(QStringLiteral("TreeView1"));
  tree_->setHeaderHidden(true);
  tree_->setIndentation(21);
  tree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tree_->setUniformRowHeights(true);
  panel_image_ = new QWidget(split_h_);
  panel_image_->setObjectName(QStringLiteral("PanelImage"));
  panel_image_->setAutoFillBackground(true);
  QPalette grey = panel_image_->palette();
  grey.setColor(QPalette::Window, QColor(128, 128, 128));
  panel_image_->setPalette(grey);
  // The tree starts 185 pixels wide and the image side gets the rest, but at least 200. With the
  // stretch factor on the image side alone, widening the window enlarges the preview and leaves
  // the tree as it is.
  split_h_->setSizes({185, std::max(200, width() - 185)});
  split_h_->setStretchFactor(1, 1);

  auto* image_layout = new QVBoxLayout(panel_image_);
  image_layout->setContentsMargins(0, 0, 0, 0);
  image_layout->setSpacing(0);
  preview_ = new TPrevForm2(*this, panel_image_);
  image_layout->addWidget(preview_, 1);
  auto* info = new QWidget(panel_image_);
  info->setObjectName(QStringLiteral("PanelInfo"));
  info->setFixedHeight(41);
  info->setAutoFillBackground(true);
  // Child widgets inherit the grey palette of panel_image_; the application's palette gives this
  // strip its normal colours back.
  info->setPalette(QApplication::palette());
  image_layout->addWidget(info);
  auto* info_row = new QHBoxLayout(info);
  info_row->setContentsMargins(4, 2, 4, 2);
  auto* lines = new QVBoxLayout;
  lines->setSpacing(0);
  info1_ = new QLabel(QStringLiteral("    -"), info);
  info1_->setObjectName(QStringLiteral("LabelInfo1"));
  info2_ = new QLabel(QStringLiteral("    -"), info);
  info2_->setObjectName(QStringLiteral("LabelInfo2"));
  lines->addWidget(info1_);
  lines->addWidget(info2_);
  info_row->addLayout(lines, 1);
  auto* bar = new QWidget(info);
  bar->setObjectName(QStringLiteral("PanelSB"));
  auto* bar_row = new QHBoxLayout(bar);
  bar_row->setContentsMargins(0, 0, 0, 0);
  bar_row->setSpacing(1);
  info_row->addWidget(bar);
  // One row per button, in their order from left to right. The name becomes the object name under
  // which Button() finds the button, and the fallback icon steps in when the desktop's theme lacks
  // the named one.
  const struct {
    const char* name;
    const char* hint;
    const char* icon;
    QStyle::StandardPixmap fallback;
    std::function<void()> run;
  } buttons[] = {
      {"SpeedButtonStartPage", "Erste Seite", "go-first", QStyle::SP_MediaSkipBackward,
       [this] { SpeedButtonStartPageClick(); }},
      {"SpeedButtonPrevPage", "Seite zurück", "go-previous", QStyle::SP_MediaSeekBackward,
       [this] { SpeedButtonPrevPageClick(); }},
      {"SpeedButtonNextPage", "Seite vor", "go-next", QStyle::SP_MediaSeekForward,
       [this] { SpeedButtonNextPageClick(); }},
      {"SpeedButtonEndPage", "Letzte Seite", "go-last", QStyle::SP_MediaSkipForward,
       [this] { SpeedButtonEndPageClick(); }},
      {"SpeedButtonL", "Drehen links", "object-rotate-left", QStyle::SP_BrowserReload,
       [this] { RotateView(1); }},
      {"SpeedButtonR", "Drehen rechts", "object-rotate-right", QStyle::SP_BrowserReload,
       [this] { RotateView(-1); }},
      {"SpeedButtonStart", "Erste Datei", "go-top", QStyle::SP_ArrowUp, [this] { FirstFile(); }},
      {"SpeedButtonPrev", "Datei zurück", "go-up", QStyle::SP_ArrowBack,
       [this] { PreviousFile(); }},
      {"SpeedButtonNext", "Datei vor", "go-down", QStyle::SP_ArrowForward, [this] { NextFile(); }},
      {"SpeedButtonEnd", "Letzte Datei", "go-bottom", QStyle::SP_ArrowDown, [this] { LastFile(); }},
      {"SpeedButtonParentF", "Eine Ebene nach oben", "go-parent-folder",
       QStyle::SP_FileDialogToParent, [this] { ParentFolder(); }},
  };
  for (const auto& b : buttons) {
    auto* button = new QToolButton(bar);
    button->setObjectName(QString::fromLatin1(b.name));
    button->setToolTip(QString::fromUtf8(b.hint));
    button->setIcon(ThemeIcon(b.icon, b.fallback));
    button->setAutoRaise(true);
    // A click on a button must not take the focus from the tree or the list: their keys go on
    // working, and Refresh decides by the focus what it reads again.
    button->setFocusPolicy(Qt::NoFocus);
    // The table is local to the constructor, so the connection needs its own copy of the function;
    // a reference to b would dangle by the time of the first click.
    auto run = b.run;
    connect(button, &QToolButton::clicked, this, [run] { run(); });
    bar_row->addWidget(button);
    buttons_.push_back(button);
  }

  list_stack_ = new QStackedWidget(split_v_);
  model_ = new TFileListModel(this);
  model_->FolderIcon = folder_closed_;
  model_->Renamed = [this](int row, const QString& caption) { return RenameItem(row, caption); };
  list_ = new QListView(list_stack_);
  list_->setObjectName(QStringLiteral("ListView1"));
  list_->setModel(model_);
  list_->setViewMode(QListView::ListMode);
  list_->setFlow(QListView::TopToBottom);
  list_->setWrapping(true);
  list_->setResizeMode(QListView::Adjust);
  // Every name whole: a column of the list is as wide as its widest name
  // (one item's size for all would cut the longer ones).
  list_->setUniformItemSizes(false);
  list_->setLayoutMode(QListView::Batched);
  list_->setBatchSize(1000);
  details_view_ = new QTreeView(list_stack_);
  details_view_->setObjectName(QStringLiteral("ListView1Details"));
  details_view_->setModel(model_);
  // With one selection model a row chosen in either view is chosen in both. That is why
  // SelectedRow can always ask list_, and why the two selection signals connected below are enough
  // for both views.
  details_view_->setSelectionModel(list_->selectionModel());
  details_view_->setRootIsDecorated(false);
  details_view_->setUniformRowHeights(true);
  details_view_->setItemsExpandable(false);
  details_view_->header()->setSectionsClickable(true);
  details_view_->header()->setStretchLastSection(false);
  const int widths[] = {120, 70, 70, 120};
  for (int c = 0; c < 4; ++c) details_view_->setColumnWidth(c, widths[c]);
  connect(details_view_->header(), &QHeaderView::sectionClicked, this,
          [this](int column) { ListView1ColumnClick(column); });
  for (QAbstractItemView* view :
       {static_cast<QAbstractItemView*>(list_), static_cast<QAbstractItemView*>(details_view_)}) {
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    // A click selects the whole row (all four columns), as the list and
    // the preview take it.
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The right button is handled in eventFilter, which selects the item under the pointer and
    // opens the menu itself.
    view->setContextMenuPolicy(Qt::NoContextMenu);
    // Keys arrive at the view, while mouse and drag events arrive at its viewport, so both need
    // the filter. eventFilter tells them apart as list_view and list_port.
    view->installEventFilter(this);
    view->viewport()->installEventFilter(this);
    view->viewport()->setAcceptDrops(true);
    connect(view, &QAbstractItemView::doubleClicked, this, [this] {
      if (!loading_) OpenSelectedItem();
    });
    // The editor also closes when the edit is cancelled, and then RenameItem doesn't run. Without
    // this the flags would stay set and eventFilter would go on passing Delete, F5 and Enter by.
    connect(view->itemDelegate(), &QAbstractItemDelegate::closeEditor, this, [this] {
      editing_ = false;
      model_->Editing = false;
    });
  }
  // A click makes the item current before it selects it: the preview
  // follows the selection, once it is made.
  connect(list_->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this] { ShowSelectedFile(); });
  connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          [this] { ShowSelectedFile(); });
  list_stack_->addWidget(list_);
  list_stack_->addWidget(details_view_);
  split_v_->setSizes({std::max(200, height() - 139), 139});
  split_v_->setStretchFactor(0, 1);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(split_v_);

  tree_->installEventFilter(this);
  tree_->viewport()->installEventFilter(this);
  tree_->viewport()->setAcceptDrops(true);
  connect(tree_, &QTreeWidget::itemExpanded, this,
          [this](QTreeWidgetItem* node) { ExpandFolderNode(node); });
  connect(
      tree_, &QTreeWidget::currentItemChanged, this,
      [this](QTreeWidgetItem* now, QTreeWidgetItem* before) { TreeSelectionChanged(now, before); });

  // The list's context menu.
  popup_ = new QMenu(this);
  popup_->setObjectName(QStringLiteral("PopupPrev1"));
  auto add = [this](const char* name, const char* caption, const QKeySequence& key,
                    std::function<void()> run) {
    QAction* a = popup_->addAction(QString::fromUtf8(caption));
    a->setObjectName(QString::fromLatin1(name));
    a->setStatusTip(QString::fromUtf8(caption).remove(QLatin1Char('&')));
    if (!key.isEmpty()) {
      a->setShortcut(key);
      // This limits the key to the menu itself. In the window F5 and Delete are handled by
      // eventFilter and keyPressEvent; a wider context would compete with them for the same key
      // press. The key is still shown beside the menu entry.
      a->setShortcutContext(Qt::WidgetShortcut);
      a->setShortcutVisibleInContextMenu(true);
    }
    connect(a, &QAction::triggered, this, [run] { run(); });
    return a;
  };
  auto* view_group = new QActionGroup(this);
  // The action group lets only one of its entries be checked at a time. The object names matter:
  // PopupPrev1Popup looks the actions up by them to set checks and visibility, so a name changed
  // here must be changed there too.
  view_group->addAction(add("Liste1", "Ansicht: &Liste", {}, [this] { SetDetailsView(false); }))
      ->setCheckable(true);
  view_group->addAction(add("Details1", "Ansicht: &Details", {}, [this] { SetDetailsView(true); }))
      ->setCheckable(true);
  popup_->addSeparator();
  auto* mode_group = new QActionGroup(this);
  mode_group->addAction(add("Rasterdateien1", "&Rasterdateien", {}, [this] { SetAllFiles(false); }))
      ->setCheckable(true);
  mode_group->addAction(add("AlleDateien1", "&Alle Dateien", {}, [this] { SetAllFiles(true); }))
      ->setCheckable(true);
  popup_->addSeparator();
  add("Aktualisieren1", "A&ktualisieren", QKeySequence(Qt::Key_F5), [this] { Refresh(); });
  add("Bilderglaetten1", "Bilder &glätten", {}, [this] {
    Bilderglaetten1Click();
  })->setCheckable(true);
  // The separators get names so that PopupPrev1Popup can hide them along with the entries they set
  // apart.
  popup_->addSeparator()->setObjectName(QStringLiteral("Sep1"));
  add("Loeschen1", "L&öschen", QKeySequence(Qt::Key_Delete), [this] { DeleteSelected(false); });
  add("Umbenennen1", "&Umbenennen", {}, [this] { StartRename(); });
  popup_->addSeparator()->setObjectName(QStringLiteral("Sep2"));
  add("Invertieren1", "&Invertieren", {}, [this] { Invertieren1Click(); });
  connect(popup_, &QMenu::aboutToShow, this, [this] { PopupPrev1Popup(); });

  ShowPageButtons(false);
  UpdateCaption();
}

TPrevForm::~TPrevForm() {
  // The document window is not the browser's: out of its preview first.
  if (documents_ && documents_->Embedded()) documents_->Undock();
  // The space lets go of the raster before the members are destroyed, so it isn't left pointing to
  // one that is already gone. FormShow and FormClose keep the same order.
  space_->SetRaster(nullptr);
  // The icon cache is a plain pointer created in the constructor's initialiser list, and this
  // window owns it.
  delete icons_;
}

QAction* TPrevForm::Action(const char* name) const {
  return popup_->findChild<QAction*>(QString::fromLatin1(name));
}

QToolButton* TPrevForm::Button(const char* name) const {
  return findChild<QToolButton*>(QString::fromLatin1(name));
}

void TPrevForm::Toggle() {
  if (isVisible()) {
    close();
  } else {
    show();
    raise();
    activateWindow();
  }
}

void TPrevForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The window system also sends show events, for instance when a minimised window is restored;
  // those are spontaneous. Only the program's own show() starts afresh, otherwise restoring the
  // window would rebuild the tree and drop the preview.
  if (!event->spontaneous()) FormShow();
}

void TPrevForm::FormShow() {
  TRasterSettings& s = engine_.RasterSettings;
  // The browser's last folder is the folder of the last import.
  BuildFolderTree(s.ImportFolder.empty() ? WithoutSlash(GetAppDataFolder(engine_))
                                         : s.ImportFolder);
  if (isMinimized()) showNormal();
  space_->SetRaster(nullptr);
  raster_.reset();
  shown_file_.clear();
  UpdateCaption();
  loading_ = false;
  usage_codes_.SetSize(2, 1);
  const std::string codes = GetLibraryFolder(engine_) + "nutzcode.txt";
  struct stat st;
  // A library folder without nutzcode.txt is no error and is passed over silently. A message comes
  // only when the file exists and its load is refused.
  if (stat(codes.c_str(), &st) == 0 && !LoadGridFromText(codes, usage_codes_, 0))
    ReportGridTooLarge(engine_, codes);
}

void TPrevForm::closeEvent(QCloseEvent* event) {
  FormClose();
  QWidget::closeEvent(event);
}

void TPrevForm::FormClose() {
  if (documents_ && (documents_->isVisible() || documents_->Embedded())) documents_->Undock();
  const std::string folder = WithoutSlash(SelectedFolder());
  // FormShow starts from this folder the next time. At most 255 bytes of the path are stored, and
  // when no folder is selected the setting keeps its earlier value.
  if (!folder.empty()) engine_.RasterSettings.ImportFolder = folder.substr(0, 255);
  space_->SetRaster(nullptr);
  raster_.reset();
  shown_file_.clear();
}

// A shown file takes precedence over the selected folder, and with neither the title is just
// "Preview". The title follows from shown_file_ and the tree, so this has to be called after
// either has changed.
void TPrevForm::UpdateCaption() {
  QString text;
  if (!shown_file_.empty()) {
    text = QStringLiteral("Preview - %1").arg(Q(shown_file_));
  } else {
    const std::string folder = SelectedFolder();
    text = folder.empty() ? QString() : Q(JoinPath(folder, ""));
  }
  setWindowTitle(text.isEmpty() ? QStringLiteral("Preview") : text);
}

// --- The folder tree ---------------------------------------------------------------

QTreeWidgetItem* TPrevForm::AddNode(QTreeWidgetItem* parent, const std::string& path,
                                    const QString& text) {
  // Without a parent the node becomes a root of the tree. Either constructor inserts the item at
  // once, so nothing more is needed to attach it, and the tree owns it from then on.
  auto* node = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree_);
  node->setText(0, text);
  node->setData(0, kPathRole, Q(path));
  node->setData(0, kRootRole, parent == nullptr);
  if (parent) {
    node->setIcon(0, folder_closed_);
  } else {
    const bool home = path == WithoutSlash(GetHomeFolder());
    // Roots share the icon cache with the file types. Their keys can't clash: a root's key is a
    // path starting with "/", a file type's is an extension starting with "." or the empty string.
    const QString key = Q(path);
    if (!icons_->contains(key))
      icons_->insert(key, home ? ThemeIcon("user-home", QStyle::SP_DirHomeIcon)
                               : ThemeIcon(path == "/" ? "drive-harddisk" : "drive-removable-media",
                                           QStyle::SP_DriveHDIcon));
    node->setIcon(0, icons_->value(key));
  }
  // Only the question whether there is any subfolder is answered here. The names are read when the
  // node is expanded, which keeps building the tree from walking the whole disk.
  if (HasSubfolder(path)) new QTreeWidgetItem(node, QStringList(QString::fromLatin1(kPlaceholder)));
  return node;
}

// Reads the folder from disk again at each call, so folders created or removed meanwhile are taken
// in. All nodes below are deleted and made anew: pointers to them that were fetched before the
// call are invalid afterwards.
void TPrevForm::ExpandFolderNode(QTreeWidgetItem* node) {
  if (!node) return;
  // Deleting the current node's entry makes the tree report a new current item, which
  // TreeSelectionChanged must ignore. The old value is put back instead of false, so a caller that
  // has already set the flag keeps it.
  const bool was_filling = filling_;
  filling_ = true;
  qDeleteAll(node->takeChildren());
  const std::string folder = S(node->data(0, kPathRole).toString());
  for (const std::string& name : Subfolders(folder))
    AddNode(node, JoinPath(folder, name), NormaliseNameCase(Q(name)));
  filling_ = was_filling;
}

std::string TPrevForm::SelectedFolder() const {
  const QTreeWidgetItem* node = tree_->currentItem();
  return node ? S(node->data(0, kPathRole).toString()) : std::string();
}

// Gives the full path of the selected entry, which may also be a folder, or an empty string when
// nothing is selected. Callers that want files only have to check the entry's Folder themselves.
std::string TPrevForm::GetSelectedFileName() const {
  const std::string folder = SelectedFolder();
  const int row = SelectedRow();
  if (folder.empty() || row < 0) return {};
  return JoinPath(folder, model_->Entries()[static_cast<size_t>(row)].Name);
}

QTreeWidgetItem* TPrevForm::NodeOfFolder(const std::string& path_in, bool expand) {
  const std::string path = WithoutSlash(path_in);
  if (path.empty() || path.front() != '/') return nullptr;
  // The root with the longest match, then part by part below it.
  QTreeWidgetItem* node = nullptr;
  size_t matched = 0;
  for (int i = 0; i < tree_->topLevelItemCount(); ++i) {
    QTreeWidgetItem* root = tree_->topLevelItem(i);
    const std::string r = S(root->data(0, kPathRole).toString());
    // A root must match whole path parts: "/media/a" fits "/media/a" and "/media/a/x" but not
    // "/media/ab", because the character after the match has to be a slash.
    const bool prefix =
        r == "/" ? true
                 : path == r || (path.size() > r.size() && path.compare(0, r.size(), r) == 0 &&
                                 path[r.size()] == '/');
    if (prefix && (node == nullptr || r.size() > matched)) {
      node = root;
      matched = r.size();
    }
  }
  if (!node) return nullptr;
  // Skips the matched root and the slash behind it. For "/home/u/scans" the root "/home/u" beats
  // "/", matched is 7 and the rest from position 8 is "scans". For the root itself min() stops at
  // the end of the path, the rest is empty and the root is the answer.
  std::string rest =
      matched == 1 ? path.substr(1) : path.substr(std::min(path.size(), matched + 1));
  while (!rest.empty()) {
    const size_t slash = rest.find('/');
    const std::string part = rest.substr(0, slash);
    rest = slash == std::string::npos ? std::string() : rest.substr(slash + 1);
    if (part.empty()) continue;
    if (expand) {
      ExpandFolderNode(node);
      // setExpanded can emit itemExpanded, which fills the node a second time and deletes the
      // children just made. The child may therefore be looked up only after this line.
      node->setExpanded(true);
    }
    QTreeWidgetItem* found = nullptr;
    const std::string wanted = JoinPath(S(node->data(0, kPathRole).toString()), part);
    for (int c = 0; c < node->childCount(); ++c)
      if (S(node->child(c)->data(0, kPathRole).toString()) == wanted) found = node->child(c);
    // A part that doesn't exist ends the search, and so does a hidden folder, since Subfolders
    // leaves it out. Without expand only nodes that are already in the tree can be found.
    if (!found) return nullptr;
    node = found;
  }
  return node;
}

bool TPrevForm::SelectFolder(const std::string& path) {
  QTreeWidgetItem* node = NodeOfFolder(path, true);
  if (!node) return false;
  // The target is filled, opened once and closed again, so it ends up collapsed with its real
  // children in place of the dummy.
  ExpandFolderNode(node);
  node->setExpanded(true);
  node->setExpanded(false);
  // This sets off the rest: the tree reports the new current item, and TreeSelectionChanged fills
  // the file list. If the node is already the current one no signal comes and the list is not read
  // again.
  tree_->setCurrentItem(node);
  tree_->scrollToItem(node);
  return true;
}

void TPrevForm::BuildFolderTree(const std::string& path) {
  tree_->setUpdatesEnabled(false);
  // clear() can report a change of the current item, which must not start a refill from a tree
  // being emptied. The flag has to be down again before SelectFolder, whose change is the one that
  // fills the list.
  filling_ = true;
  tree_->clear();
  model_->SetEntries({});
  filling_ = false;
  for (const std::string& root : BrowserRootFolders()) AddNode(nullptr, root, Q(root));
  SelectFolder(path);
  tree_->setUpdatesEnabled(true);
  if (isVisible()) tree_->setFocus();
  UpdateCaption();
}

void TPrevForm::TreeSelectionChanged(QTreeWidgetItem* now, QTreeWidgetItem* before) {
  if (filling_ || dragging_) return;
  // Only folders below a root switch between the open and the closed icon; the roots keep their
  // drive or home icon.
  if (before && !before->data(0, kRootRole).toBool()) before->setIcon(0, folder_closed_);
  if (now && !now->data(0, kRootRole).toBool()) now->setIcon(0, folder_open_);
  RefreshFileList();
  UpdateCaption();
  ClearPreview();
}

// --- The file list -----------------------------------------------------------------

bool TPrevForm::PassesFilter(const std::string& ext) const {
  return all_files_ || filter_.count(ext) != 0;
}

QIcon TPrevForm::IconFor(const TFileEntry& entry, const std::string& path) {
  const qsizetype dot = entry.Caption.lastIndexOf(QLatin1Char('.'));
  const QString ext = dot < 0 ? QString() : entry.Caption.mid(dot).toLower();
  // An icon file shows itself.
  if (all_files_ && ext == QLatin1String(".ico")) {
    const QIcon own(Q(path));
    if (!own.isNull()) return own;
  }
  // One icon serves a whole extension: "a.TIF" and "b.tif" share the key ".tif", and names without
  // a dot share the empty key. The first file of a kind pays for the lookup.
  auto it = icons_->constFind(ext);
  if (it != icons_->constEnd()) return *it;
  static const QMimeDatabase mime;
  // Matching by extension alone leaves the file's contents unread, which matters in folders with
  // many large images. If the theme has neither the exact nor the general icon, the style's file
  // icon is used.
  const QMimeType type = mime.mimeTypeForFile(Q(path), QMimeDatabase::MatchExtension);
  QIcon icon = QIcon::fromTheme(type.iconName());
  if (icon.isNull()) icon = QIcon::fromTheme(type.genericIconName());
  if (icon.isNull()) icon = QApplication::style()->standardIcon(QStyle::SP_FileIcon);
  icons_->insert(ext, icon);
  return icon;
}

void TPrevForm::RefreshFileList() {
  FillFileList();
}

void TPrevForm::FillFileList() {
  const std::string folder = SelectedFolder();
  if (folder.empty()) {
    model_->SetEntries({});
    return;
  }
  // Override cursors are stacked, so each one set must be restored. A new early return from here
  // on would have to restore the cursor, the views' updates and filling_ as well.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  filling_ = true;
  list_->setUpdatesEnabled(false);
  details_view_->setUpdatesEnabled(false);
  std::vector<TFileEntry> entries = ReadFolderEntries(
      folder, [this](const std::string& ext) { return PassesFilter(ext); },
      [this](const TFileEntry& e, const std::string& p) { return IconFor(e, p); });
  const TBrowserSortState& sort = BrowserSortState();
  // Sorted before the model gets the entries, so the views receive the list once and in its final
  // order.
  SortEntries(entries, sort.Column, sort.Directions[sort.Column]);
  model_->SetEntries(std::move(entries));
  list_->setUpdatesEnabled(true);
  details_view_->setUpdatesEnabled(true);
  filling_ = false;
  QApplication::restoreOverrideCursor();
}

void TPrevForm::ListView1ColumnClick(int column) {
  if (column < 0 || column > 3) return;
  TBrowserSortState& sort = BrowserSortState();
  // Each column remembers its own direction, and only a click on the column already in use turns
  // it round. With column 0 at 1, a click on it gives -1; after a click on column 2 and another on
  // 0, column 0 is still at -1.
  if (sort.Column == column) sort.Directions[column] = -sort.Directions[column];
  sort.Column = column;
  model_->Sort(column, sort.Directions[column]);
}

int TPrevForm::SortColumn() const {
  return BrowserSortState().Column;
}

int TPrevForm::SortDirection(int column) const {
  // The column is forced into 0 to 3 before it is used as an index, so -1 answers for column 0 and
  // 7 for column 3.
  return BrowserSortState().Directions[std::clamp(column, 0, 3)];
}

QAbstractItemView* TPrevForm::CurrentView() const {
  if (details_) return details_view_;
  return list_;
}

int TPrevForm::SelectedRow() const {
  // selectedRows() counts a row only when all its columns are selected. Code that selects an entry
  // must therefore pass QItemSelectionModel::Rows, or this answers -1 although a cell is selected.
  const QModelIndexList rows = list_->selectionModel()->selectedRows();
  return rows.isEmpty() ? -1 : rows.front().row();
}

// Compares the name on disk, not the caption, whose case NormaliseNameCase may have changed.
// Answers -1 when the list has no such entry.
int TPrevForm::RowOfName(const std::string& name) const {
  const auto& entries = model_->Entries();
  for (size_t i = 0; i < entries.size(); ++i)
    if (entries[i].Name == name) return static_cast<int>(i);
  return -1;
}

void TPrevForm::SetDetailsView(bool details) {
  details_ = details;
  list_stack_->setCurrentWidget(details ? static_cast<QWidget*>(details_view_) : list_);
}

void TPrevForm::SetAllFiles(bool all) {
  all_files_ = all;
  FillFileList();
  ClearPreview();
}

// A row outside the list leaves the selection where it is, which lets PreviousFile and NextFile
// pass row - 1 or row + 1 unchecked at either end. ShowSelectedFile runs in any case and then
// deals with the row still selected.
void TPrevForm::SelectItemAt(int row) {
  QAbstractItemView* view = CurrentView();
  view->setFocus();
  if (row >= 0 && row < model_->rowCount() && row != SelectedRow()) {
    const QModelIndex index = model_->index(row, 0);
    list_->selectionModel()->setCurrentIndex(
        index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    view->scrollTo(index);
  }
  ShowSelectedFile();
}

void TPrevForm::FirstFile() {
  const auto& e = model_->Entries();
  for (size_t i = 0; i < e.size(); ++i)
    if (!e[i].Folder) return SelectItemAt(static_cast<int>(i));
}

void TPrevForm::LastFile() {
  const auto& e = model_->Entries();
  // The index is unsigned, so it is tested before it is decreased: three entries are visited as 2,
  // 1, 0 and an empty list not at all. A test for i >= 0 would never fail.
  for (size_t i = e.size(); i-- > 0;)
    if (!e[i].Folder) return SelectItemAt(static_cast<int>(i));
}

// Goes by rows and doesn't skip folders, unlike FirstFile and LastFile. With nothing selected it
// begins at the first file, as NextFile does.
void TPrevForm::PreviousFile() {
  const int row = SelectedRow();
  if (row < 0) return FirstFile();
  SelectItemAt(row - 1);
}

void TPrevForm::NextFile() {
  const int row = SelectedRow();
  if (row < 0) return FirstFile();
  SelectItemAt(row + 1);
}

void TPrevForm::ParentFolder() {
  QTreeWidgetItem* node = tree_->currentItem();
  // A root has no parent node, so the way up ends there: from the root "/home/u" this doesn't lead
  // to "/home", although that folder exists below "/".
  if (node && node->parent()) tree_->setCurrentItem(node->parent());
  tree_->setFocus();
}

void TPrevForm::EnterFolder(const std::string& name) {
  QTreeWidgetItem* node = tree_->currentItem();
  if (!node) return;
  tree_->setUpdatesEnabled(false);
  // Fills the node before the search, since a node that was never opened has only the dummy child.
  ExpandFolderNode(node);
  node->setExpanded(true);
  const std::string wanted = JoinPath(S(node->data(0, kPathRole).toString()), name);
  QTreeWidgetItem* found = nullptr;
  for (int c = 0; c < node->childCount() && !found; ++c)
    if (S(node->child(c)->data(0, kPathRole).toString()) == wanted) found = node->child(c);
  // The new current node fills the file list by way of TreeSelectionChanged. If the folder has
  // vanished since the list was read, nothing is found and the selection stays.
  if (found) tree_->setCurrentItem(found);
  if (isVisible()) tree_->setFocus();
  tree_->setUpdatesEnabled(true);
  UpdateCaption();
}

void TPrevForm::OpenSelectedItem(bool title_block) {
  const int row = SelectedRow();
  if (row < 0) return;
  // A copy on purpose: EnterFolder makes the model take new entries while the name is still in
  // use, and a reference into the old ones would dangle.
  const TFileEntry entry = model_->Entries()[static_cast<size_t>(row)];
  if (entry.Folder) {
    if (!title_block) EnterFolder(entry.Name);
    return;
  }
  // The path is fetched while the window is still open. close() then runs FormClose, which stores
  // the folder and releases the preview, and the zoom to the title block comes last, after the
  // file has been opened.
  const std::string file = GetSelectedFileName();
  if (hooks_.OpenRasterFile) hooks_.OpenRasterFile(file, true);
  close();
  if (title_block && hooks_.ZoomToTitleBlock) hooks_.ZoomToTitleBlock();
}

void TPrevForm::Refresh() {
  const std::string folder = WithoutSlash(SelectedFolder());
  if (!folder.empty()) engine_.RasterSettings.ImportFolder = folder.substr(0, 255);
  // With the focus in the list only the current folder's files are read again. Otherwise the whole
  // tree is rebuilt, and the folder just stored in ImportFolder is selected in it again.
  if (list_->hasFocus() || details_view_->hasFocus()) {
    FillFileList();
  } else {
    BuildFolderTree(engine_.RasterSettings.ImportFolder);
  }
}

// --- File operations ----------------------------------------------------------------

bool TPrevForm::DeleteSelected(bool for_good) {
  // While a name is being edited nothing may be deleted, since the selected row is the one under
  // the editor.
  if (editing_) return false;
  const int row = SelectedRow();
  if (row < 0) return false;
  const std::string path = GetSelectedFileName();
  const QString caption = model_->Entries()[static_cast<size_t>(row)].Caption;
  // Only final deletion asks first. Shift+Delete in eventFilter passes true; plain Delete and the
  // menu entry pass false and go ahead without a question.
  if (for_good &&
      !ui::AskYesNoCautiously(QStringLiteral("Soll „%1“ endgültig gelöscht werden?").arg(caption)))
    return false;
  // The preview lets go of the file before it is deleted. If the deletion then fails, the row
  // stays in the list but the preview remains empty.
  if (path == shown_file_) ClearPreview();
  const TFileOpResult r = DeleteFileOrFolder(path, for_good);
  if (!r.Ok) {
    ui::MessageBox(Q(r.Error), ui::MB_OK | ui::MB_ICONERROR, this);
    return false;
  }
  model_->RemoveRow(row);
  ClearPreview();
  return true;
}

void TPrevForm::StartRename() {
  const int row = SelectedRow();
  if (row < 0) return;
  // Set before the editor opens, so that eventFilter passes keys by from the first one typed. The
  // views have their edit triggers switched off, so a rename starts with this explicit call to
  // edit().
  editing_ = true;
  model_->Editing = true;
  CurrentView()->edit(model_->index(row, 0));
}

bool TPrevForm::RenameItem(int row, const QString& caption) {
  editing_ = false;
  model_->Editing = false;
  if (row < 0 || row >= model_->rowCount() || caption.isEmpty()) return false;
  TFileEntry& entry = model_->Entry(row);
  const std::string path = JoinPath(SelectedFolder(), entry.Name);
  // An unchanged name counts as success without touching the disk.
  if (S(caption) == entry.Name) return true;
  const TFileOpResult r = RenameInFolder(path, S(caption));
  if (!r.Ok) {
    ui::MessageBox(Q(r.Error), ui::MB_OK | ui::MB_ICONERROR, this);
    return false;
  }
  if (path == shown_file_) ClearPreview();
  // The new name is taken from the path the operation reports, not from the typed text. A target
  // of "/scans/b.tif" gives "b.tif"; one without a slash is used whole.
  const size_t slash = r.Target.find_last_of('/');
  entry.Name = slash == std::string::npos ? r.Target : r.Target.substr(slash + 1);
  entry.Caption = NormaliseNameCase(Q(entry.Name));
  if (!entry.Folder) entry.TypeText = TypeOfName(entry.Caption);
  // Once the edit is over: the list sorted again, the renamed file still
  // selected and shown under its new name.
  const std::string renamed = entry.Name;
  // The name is captured by value, because sorting can give the file another row and the entry may
  // have changed by then. With this as context the call is dropped if the window is destroyed
  // first.
  QTimer::singleShot(0, this, [this, renamed] { ResortAfterRename(renamed); });
  return true;
}

void TPrevForm::ResortAfterRename(const std::string& name) {
  const TBrowserSortState& sort = BrowserSortState();
  model_->Sort(sort.Column, sort.Directions[sort.Column]);
  const int row = RowOfName(name);
  // By the time the delayed call runs the list may show another folder, and then there is nothing
  // to select.
  if (row < 0) return;
  const QModelIndex index = model_->index(row, 0);
  list_->selectionModel()->setCurrentIndex(
      index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  CurrentView()->scrollTo(index);
  shown_file_.clear();
  ShowSelectedFile();
}

bool TPrevForm::DropOnFolder(const std::string& folder, bool ctrl, bool shift) {
  const int row = SelectedRow();
  // Only single files are moved or copied this way; a selected folder or an empty target ends it
  // without a message.
  if (row < 0 || model_->Entries()[static_cast<size_t>(row)].Folder || folder.empty()) return false;
  const std::string file = GetSelectedFileName();
  // DragOver asks the same function with the same keys, so the drop does what the pointer
  // announced.
  const bool copy = DropCopies(file, folder, ctrl, shift);
  QProgressDialog progress(
      (copy ? QStringLiteral("Kopiere %1 ...") : QStringLiteral("Verschiebe %1 ..."))
          .arg(model_->Entries()[static_cast<size_t>(row)].Caption),
      QStringLiteral("Abbrechen"), 0, 1000, this);
  progress.setWindowTitle(QStringLiteral("Preview"));
  // For a modal dialog setValue() also processes pending events. That lets the cancel button work
  // during the copy, although the operation runs in this same thread.
  progress.setWindowModality(Qt::WindowModal);
  progress.setMinimumDuration(500);
  progress.setAutoClose(true);
  const TFileOpResult r =
      MoveOrCopyIntoFolder(file, folder, copy, [&progress](int64_t done, int64_t total) {
        // Progress is counted in thousandths: 3,000,000 of 12,000,000 bytes gives 250. A total of
        // 0 would divide by zero and is shown as finished instead. Answering false tells the
        // operation that the user has cancelled.
        progress.setValue(total > 0 ? static_cast<int>(done * 1000 / total) : 1000);
        return !progress.wasCanceled();
      });
  progress.reset();
  // Error and Ok are looked at separately: a result can be Ok and still carry a text, and then the
  // message is shown and the list is brought up to date all the same.
  if (!r.Error.empty()) ui::MessageBox(Q(r.Error), ui::MB_OK | ui::MB_ICONERROR, this);
  if (!r.Ok) return false;
  // What really happened decides, not what was asked for. After a copy the file is still in this
  // folder and keeps its row.
  if (!r.Copied) {
    if (file == shown_file_) ClearPreview();
    model_->RemoveRow(row);
    ClearPreview();
  }
  return true;
}

// --- Menu, keys, mouse and drag ------------------------------------------------------

void TPrevForm::PopupPrev1Popup() {
  // The checks are set from the window's flags each time the menu opens, so code that changes a
  // flag needn't touch the menu.
  Action("Details1")->setChecked(details_);
  Action("Liste1")->setChecked(!details_);
  Action("Rasterdateien1")->setChecked(!all_files_);
  Action("AlleDateien1")->setChecked(all_files_);
  Action("Bilderglaetten1")->setChecked(smoothing_);
  const bool selected = SelectedRow() >= 0;
  for (const char* name : {"Sep1", "Loeschen1", "Umbenennen1", "Sep2", "Invertieren1"})
    if (QAction* a = Action(name)) a->setVisible(selected);
}

void TPrevForm::ShowPopup(const QPoint& global) {
  popup_->popup(global);
}

void TPrevForm::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Escape:
      close();
      return;
    case Qt::Key_F5:
      Refresh();
      return;
    default:
      QWidget::keyPressEvent(event);
  }
}

// Takes the highlight off the tree for 0, off the list for 1 and off both for 2. Empty brushes
// give the node its default colours back, and drop_node_ is forgotten.
void TPrevForm::ClearDropTarget(int which) {
  if (which == 0 || which == 2) {
    if (drop_node_) {
      drop_node_->setBackground(0, QBrush());
      drop_node_->setForeground(0, QBrush());
    }
    drop_node_ = nullptr;
  }
  if (which == 1 || which == 2) model_->SetDropRow(-1);
}

void TPrevForm::ResetDragState() {
  ClearDropTarget(2);
  drag_armed_ = false;
  dragging_ = false;
  drag_start_ = QPoint(-1, -1);
  unsetCursor();
}

void TPrevForm::StartDrag() {
  const int row = SelectedRow();
  if (row < 0 || model_->Entries()[static_cast<size_t>(row)].Folder) return;
  // Kept before the drag starts, because a drop on the browser's own tree can remove the row and
  // change the selection.
  const std::string file = GetSelectedFileName();
  // exec() below doesn't return until the drag is over. Meanwhile TreeSelectionChanged ignores
  // changes, so the list the file comes from stays in place.
  dragging_ = true;
  drag_armed_ = false;
  auto* data = new QMimeData;
  // The URL is for other programs; the browser's own format is what DragOver and DropAt ask for to
  // recognise a drag of this kind.
  data->setUrls({QUrl::fromLocalFile(Q(file))});
  data->setData(QString::fromLatin1(kBrowserFileMime), QByteArray::fromStdString(file));
  auto* drag = new QDrag(CurrentView());
  drag->setMimeData(data);
  const QIcon icon = model_->Entries()[static_cast<size_t>(row)].Icon;
  if (!icon.isNull()) drag->setPixmap(icon.pixmap(32, 32));
  drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
  ResetDragState();
  // A target outside the program may have moved the file away.
  struct stat st;
  if (stat(file.c_str(), &st) != 0) {
    // After a move by DropOnFolder the row has already been removed, so the search answers -1 and
    // no second row is lost.
    const int gone = RowOfName(file.substr(file.find_last_of('/') + 1));
    if (gone >= 0) model_->RemoveRow(gone);
    ClearPreview();
  }
}

// Finds the folder under the pointer, in the tree or in the list, and answers an empty string
// where a drop isn't possible. With highlight it also marks the target and takes the mark off the
// other side; DropAt passes false because it clears the marks itself.
std::string TPrevForm::DropFolderAt(QObject* watched, const QPoint& pos, bool highlight) {
  if (watched == tree_->viewport()) {
    QTreeWidgetItem* node = tree_->itemAt(pos);
    if (highlight) {
      model_->SetDropRow(-1);
      // The old mark is removed only when the pointer has reached another node, and before
      // drop_node_ is overwritten; afterwards the old node would no longer be known.
      if (drop_node_ != node) ClearDropTarget(0);
      drop_node_ = node;
      if (node) {
        node->setBackground(0, palette().brush(QPalette::Highlight));
        node->setForeground(0, palette().brush(QPalette::HighlightedText));
      }
    }
    return node ? S(node->data(0, kPathRole).toString()) : std::string();
  }
  const QAbstractItemView* view = CurrentView();
  if (watched != view->viewport()) return {};
  if (highlight) ClearDropTarget(0);
  const QModelIndex index = view->indexAt(pos);
  if (!index.isValid()) return {};
  const TFileEntry& entry = model_->Entries()[static_cast<size_t>(index.row())];
  if (!entry.Folder) {
    if (highlight) model_->SetDropRow(-1);
    return {};
  }
  if (highlight) model_->SetDropRow(index.row());
  return JoinPath(SelectedFolder(), entry.Name);
}

Qt::DropAction TPrevForm::DragOver(QObject* port, const QPoint& pos, const QMimeData* data,
                                   Qt::KeyboardModifiers mods) {
  const QString format = QString::fromLatin1(kBrowserFileMime);
  // Only the browser's own drags, and only onto folders.
  const std::string folder =
      data && data->hasFormat(format) ? DropFolderAt(port, pos, true) : std::string();
  if (folder.empty()) return Qt::IgnoreAction;
  const std::string file = data->data(format).toStdString();
  return DropCopies(file, folder, mods & Qt::ControlModifier, mods & Qt::ShiftModifier)
             ? Qt::CopyAction
             : Qt::MoveAction;
}

bool TPrevForm::DropAt(QObject* port, const QPoint& pos, const QMimeData* data,
                       Qt::KeyboardModifiers mods) {
  const QString format = QString::fromLatin1(kBrowserFileMime);
  const std::string folder =
      data && data->hasFormat(format) ? DropFolderAt(port, pos, false) : std::string();
  ClearDropTarget(2);
  if (folder.empty()) return false;
  DropOnFolder(folder, mods & Qt::ControlModifier, mods & Qt::ShiftModifier);
  // True means that the drop hit a folder, not that the file arrived there: DropOnFolder has
  // already shown any error itself.
  return true;
}

bool TPrevForm::HandleDrag(QObject* watched, QEvent* event) {
  // Must come before the cast: enter, move and drop events derive from QDropEvent, but a leave
  // event doesn't and has no position or data.
  if (event->type() == QEvent::DragLeave) {
    ClearDropTarget(2);
    return true;
  }
  auto* drop = static_cast<QDropEvent*>(event);
  const QPoint pos = drop->position().toPoint();
  switch (event->type()) {
    case QEvent::DragEnter:
      // On entering, only the kind of data is checked. Whether the spot is a valid target is
      // decided anew with each move, because it changes with the position.
      if (drop->mimeData()->hasFormat(QString::fromLatin1(kBrowserFileMime)))
        drop->acceptProposedAction();
      else
        drop->ignore();
      return true;
    case QEvent::DragMove: {
      const Qt::DropAction action = DragOver(watched, pos, drop->mimeData(), drop->modifiers());
      if (action == Qt::IgnoreAction) {
        drop->ignore();
      } else {
        drop->setDropAction(action);
        drop->accept();
      }
      return true;
    }
    case QEvent::Drop:
      if (DropAt(watched, pos, drop->mimeData(), drop->modifiers())) {
        // The browser did what the drop asked; the drag's source has
        // nothing left to do.
        drop->setDropAction(Qt::CopyAction);
        drop->accept();
      } else {
        drop->ignore();
      }
      return true;
    default:
      return false;
  }
}

bool TPrevForm::eventFilter(QObject* watched, QEvent* event) {
  const bool list_view = watched == list_ || watched == details_view_;
  const bool list_port = watched == list_->viewport() || watched == details_view_->viewport();
  switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::DragLeave:
    case QEvent::Drop:
      if (list_port || watched == tree_->viewport()) return HandleDrag(watched, event);
      break;
    case QEvent::KeyPress: {
      if (!list_view && watched != tree_) break;
      auto* key = static_cast<QKeyEvent*>(event);
      // While a name is edited the keys belong to the editor.
      if (editing_) break;
      switch (key->key()) {
        case Qt::Key_Escape:
          close();
          return true;
        case Qt::Key_F5:
          Refresh();
          return true;
        case Qt::Key_Delete:
          // Only Shift alone deletes for good; with any further modifier the deletion is the
          // ordinary one.
          DeleteSelected(key->modifiers() == Qt::ShiftModifier);
          return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
          if (list_view && !loading_) {
            OpenSelectedItem();
            return true;
          }
          break;
        case Qt::Key_F11:
          if (list_view && SelectedRow() >= 0 &&
              !model_->Entries()[static_cast<size_t>(SelectedRow())].Folder) {
            OpenSelectedItem(true);
            return true;
          }
          break;
        case Qt::Key_Less:
        case Qt::Key_Greater:
          // The key left of Y on German keyboards turns the pages.
          if (list_view) {
            // Only Ctrl alone turns back. With Shift the key arrives as ">" and still turns
            // forward.
            if (key->modifiers() == Qt::ControlModifier)
              SpeedButtonPrevPageClick();
            else
              SpeedButtonNextPageClick();
            return true;
          }
          break;
        default:
          break;
      }
      break;
    }
    case QEvent::MouseButtonPress: {
      if (!list_port) break;
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() == Qt::RightButton) {
        // The item under the pointer is selected before the menu opens, so its entries act on what
        // was clicked. On an empty spot the earlier selection stays and the menu refers to that.
        const QModelIndex index = CurrentView()->indexAt(mouse->position().toPoint());
        if (index.isValid())
          list_->selectionModel()->setCurrentIndex(
              index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        ShowPopup(mouse->globalPosition().toPoint());
        return true;
      }
      if (mouse->button() == Qt::LeftButton) {
        drag_armed_ = false;
        dragging_ = false;
        // A press on an item arms the drag (the view selects it).
        const QModelIndex index = CurrentView()->indexAt(mouse->position().toPoint());
        // The press is not swallowed here: the view still has to select the item, since StartDrag
        // takes the selected row.
        if (index.isValid() && !loading_) {
          drag_armed_ = true;
          drag_start_ = mouse->position().toPoint();
        }
      }
      break;
    }
    case QEvent::MouseMove: {
      if (!list_port) break;
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (!(mouse->buttons() & Qt::LeftButton)) {
        drag_start_ = QPoint(-1, -1);
        break;
      }
      if (drag_armed_ &&
          (mouse->position().toPoint() - drag_start_).manhattanLength() > kDragDistance) {
        StartDrag();
        return true;
      }
      // Small moves are swallowed while the drag is armed. The view would otherwise move the
      // selection to the item under the pointer, and StartDrag would take a different file from
      // the one pressed.
      if (drag_armed_) return true;
      break;
    }
    case QEvent::MouseButtonRelease:
      if (list_port || watched == tree_->viewport()) {
        drag_armed_ = false;
        drag_start_ = QPoint(-1, -1);
      }
      break;
    default:
      break;
  }
  return QWidget::eventFilter(watched, event);
}
