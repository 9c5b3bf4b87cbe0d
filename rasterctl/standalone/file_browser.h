// TPrevForm ("Preview"), the file browser of the stand-alone raster
// program: a folder tree of the file systems (the root "/", the home folder
// and the mounted volumes), the list of the selected folder's files and
// subfolders (list or details, raster files or all files, sortable by its
// four columns), and the large preview of the selected file with its page,
// rotation and zoom buttons and two description lines. From it the user
// opens raster files in the editor (double click, Enter, F11, or a file
// dragged onto the main window or an editor), deletes (into the desktop's
// trash, Shift+Del for good after a question), renames, moves and copies
// files, and looks at files that are no rasters in the document window.
//
// The browser (file_browser.cpp) and its preview (file_browser_preview.cpp)
// reach the program's main window through TBrowserHooks.
#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "rasterctl/standalone/file_list_model.h"
#include "rasterctl/standalone/large_preview.h"
#include "rasterctl/vector/grid_text_table.h"

class QLabel;
class QListView;
class QMenu;
class QMimeData;
class QAbstractItemView;
class QAction;
class QSplitter;
class QStackedWidget;
class QToolButton;
class QTreeView;
class QTreeWidget;
class QTreeWidgetItem;
class IVectorPainter;
class TPreviewRaster;
class TRasterEngine;
class TUSpace;

// What the browser asks of the program around it; each does nothing when
// not set.
struct TBrowserHooks {
  // Opens the file in a new editor window (the raster program's
  // OpenRasterFile); the status.
  std::function<int(const std::string& File, bool ReportErrors)> OpenRasterFile;
  // The new editor zooms to the drawing's title block (after F11).
  std::function<void()> ZoomToTitleBlock;
  // A painter of the vector model on a Qt painter (the digitiser overlay).
  std::function<std::unique_ptr<IVectorPainter>(QPainter&)> MakeVectorPainter;
};

// The drag format of a file dragged out of the browser's list, beside the
// file's URL: the main window opens it and gives the browser the focus
// back.
constexpr const char* kBrowserFileMime = "application/x-zev-browser-file";

class TPrevForm : public QWidget, public IPreviewSurfaceOwner {
 public:
  TPrevForm(TRasterEngine& Engine, TBrowserHooks Hooks, TI_Explorer* Documents,
            QWidget* Parent = nullptr);
  ~TPrevForm() override;

  // --- The window ---
  // The "Preview" command of the main window: shows the browser, or
  // closes it when it is shown.
  void Toggle();
  void FormShow();
  void FormClose();
  // The window's caption: "Preview - <file>", or the selected folder.
  void UpdateCaption();

  // --- Tree and list ---
  // The tree of the roots, walked down to the folder (which is selected
  // when every part of it exists).
  void BuildFolderTree(const std::string& Path);
  // The selected tree node's folder (empty when none).
  std::string SelectedFolder() const;
  // The selected folder, "/" and the selected list item's name; empty
  // when either is missing.
  std::string GetSelectedFileName() const;
  // Fills the list for the selected tree node.
  void RefreshFileList();
  // Selects the folder's node (expanding the way to it); false when it is
  // not in the tree.
  bool SelectFolder(const std::string& Path);
  // Selects the list item of that row (focus to the list, scrolled into
  // view) and shows it.
  void SelectItemAt(int Row);
  int SelectedRow() const;
  // The item's row by its name on disk; -1 when none.
  int RowOfName(const std::string& Name) const;
  TFileListModel& Model() { return *model_; }
  // "Ansicht: &Liste" / "Ansicht: &Details".
  void SetDetailsView(bool Details);
  bool DetailsView() const { return details_; }
  // "&Rasterdateien" / "&Alle Dateien".
  void SetAllFiles(bool All);
  bool AllFiles() const { return all_files_; }
  // A click on a column header: that column sorts, again the direction
  // turns.
  void ListView1ColumnClick(int Column);
  int SortColumn() const;
  int SortDirection(int Column) const;
  // The file buttons: "Erste Datei", "Datei zurück", "Datei vor", "Letzte
  // Datei"; "Eine Ebene nach oben".
  void FirstFile();
  void PreviousFile();
  void NextFile();
  void LastFile();
  void ParentFolder();
  // A double click (or Enter) on the selected item: a file opens in the
  // editor and the browser closes; a folder is entered.
  void OpenSelectedItem(bool TitleBlock = false);

  // --- File operations ---
  // Del: the selected item into the trash, or (ForGood, after a question)
  // removed. True when it is gone.
  bool DeleteSelected(bool ForGood);
  // "&Umbenennen" starts editing the selected item's caption.
  void StartRename();
  // The edited caption: the item is renamed inside its folder (a free name
  // when taken); empty or failed gives the old caption back.
  bool RenameItem(int Row, const QString& Caption);
  // After a rename: the list sorted again with the file selected and
  // shown.
  void ResortAfterRename(const std::string& Name);
  // The selected file moved or copied into the folder (copied with Ctrl,
  // or onto another file system without Shift).
  bool DropOnFolder(const std::string& Folder, bool Ctrl, bool Shift);
  // "A&ktualisieren" (F5).
  void Refresh();

  // --- Preview (file_browser_preview.cpp) ---
  void ShowSelectedFile();
  int32_t GetShownImageIndex() const;
  void ClearPreview();
  void RedrawPreview();
  const std::string& ShownFile() const { return shown_file_; }
  TPreviewRaster* ShownRaster() const { return raster_.get(); }
  TUSpace& Space() { return *space_; }
  // The page buttons.
  void SpeedButtonStartPageClick();
  void SpeedButtonPrevPageClick();
  void SpeedButtonNextPageClick();
  void SpeedButtonEndPageClick();
  // "Drehen links" (+1) and "Drehen rechts" (-1).
  void RotateView(int32_t Sign);
  // "Bilder &glätten" and "&Invertieren".
  void Bilderglaetten1Click();
  void Invertieren1Click();
  bool Smoothing() const { return smoothing_; }
  int32_t PreviewWidth() const;
  int32_t PreviewHeight() const;
  TPrevForm2* LargePreview() const { return preview_; }
  QString InfoLine1() const;
  QString InfoLine2() const;
  // The four page buttons are shown (more than one image).
  bool PageButtonsVisible() const;

  // IPreviewSurfaceOwner
  void PaintPreview(QPainter& Painter) override;
  void PreviewMouseDown(int32_t X, int32_t Y, bool Left, bool DoubleClick) override;
  void PreviewScrolled() override;
  void PreviewResized() override;

  // The views, for the tests and the main window.
  QTreeWidget* TreeView1() const { return tree_; }
  QListView* ListView() const { return list_; }
  QTreeView* DetailsListView() const { return details_view_; }
  QMenu* PopupPrev1() const { return popup_; }
  QAction* Action(const char* Name) const;
  QToolButton* Button(const char* Name) const;
  // A drag of the browser's own over a view (the viewport of the tree or
  // of the list) at the point: the drop's action over a folder (the
  // folder highlighted), else no action. DropAt drops it there; false
  // when the point holds no folder.
  Qt::DropAction DragOver(QObject* Port, const QPoint& Position, const QMimeData* Data,
                          Qt::KeyboardModifiers Modifiers);
  bool DropAt(QObject* Port, const QPoint& Position, const QMimeData* Data,
              Qt::KeyboardModifiers Modifiers);
  // The drop highlight of the tree (0), the list (1) or both (2) removed.
  void ClearDropTarget(int Which);
  void ResetDragState();
  // The usage codes of the digitiser ("nutzcode.txt" of the program folder).
  const TStringGrid& UsageCodes() const { return usage_codes_; }

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;
  void closeEvent(QCloseEvent* Event) override;
  void showEvent(QShowEvent* Event) override;

 private:
  // Tree.
  QTreeWidgetItem* AddNode(QTreeWidgetItem* Parent, const std::string& Path, const QString& Text);
  void ExpandFolderNode(QTreeWidgetItem* Node);
  void TreeSelectionChanged(QTreeWidgetItem* Now, QTreeWidgetItem* Before);
  QTreeWidgetItem* NodeOfFolder(const std::string& Path, bool Expand);
  // List.
  void FillFileList();
  QAbstractItemView* CurrentView() const;
  bool PassesFilter(const std::string& Extension) const;
  QIcon IconFor(const TFileEntry& Entry, const std::string& Path);
  void EnterFolder(const std::string& Name);
  void PopupPrev1Popup();
  void ShowPopup(const QPoint& Global);
  // Drag and drop.
  void StartDrag();
  bool HandleDrag(QObject* Watched, QEvent* Event);
  std::string DropFolderAt(QObject* Watched, const QPoint& Position, bool Highlight);
  // Preview.
  void LoadPreviewRaster();
  void SetupPreviewView();
  void UpdateScrollBars();
  void DrawDigitisedOverlay(QPainter& Painter);
  void ChangePage(int32_t Index);
  void ShowPageButtons(bool Visible);

  TRasterEngine& engine_;
  TBrowserHooks hooks_;
  TI_Explorer* documents_;
  QSplitter* split_v_ = nullptr;
  QSplitter* split_h_ = nullptr;
  QTreeWidget* tree_ = nullptr;
  QWidget* panel_image_ = nullptr;
  TPrevForm2* preview_ = nullptr;
  QLabel* info1_ = nullptr;
  QLabel* info2_ = nullptr;
  QStackedWidget* list_stack_ = nullptr;
  QListView* list_ = nullptr;
  QTreeView* details_view_ = nullptr;
  TFileListModel* model_ = nullptr;
  QMenu* popup_ = nullptr;
  std::vector<QToolButton*> buttons_;
  std::unique_ptr<TUSpace> space_;
  std::unique_ptr<TPreviewRaster> raster_;
  std::string shown_file_;
  QHash<QString, QIcon>* icons_ = nullptr;
  QIcon folder_closed_, folder_open_;
  TStringGrid usage_codes_;
  std::set<std::string> filter_;
  bool filling_ = false;
  bool editing_ = false;
  bool drag_armed_ = false;
  bool dragging_ = false;
  bool loading_ = false;
  bool all_files_ = false;
  bool smoothing_ = true;
  bool details_ = false;
  QPoint drag_start_{-1, -1};
  QTreeWidgetItem* drop_node_ = nullptr;
};

// The sort state of the browser, kept for the program's run: the column
// (0 at start) and a direction per column (+1, +1, +1 and -1: the newest
// files first until the date column is clicked again).
struct TBrowserSortState {
  int Column = 0;
  int Directions[4] = {1, 1, 1, -1};
};
TBrowserSortState& BrowserSortState();

// The roots of the folder tree: "/", the home folder and the mounted
// volumes of real file systems, each once.
std::vector<std::string> BrowserRootFolders();
// Whether the extension (lower case, with its dot) is one the browser
// shows as raster: ".tif", ".bmp", ".rle", ".dib", ".pcx", ".gif", ".jpg",
// ".png" and ".pdf".
bool IsBrowserRasterExtension(const std::string& Extension);
