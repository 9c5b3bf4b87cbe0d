// The directory tree pane CVerzeichnisbaumBar and its trees:
// DriveFolderTree shows the file system's roots, folders and (optionally)
// files, filling a folder only when it is expanded; the listing runs on a
// worker thread, so that a slow folder (a network mount, a folder of many
// thousand files) does not hold the window: the tree waits a moment for it
// and otherwise fills the folder when the listing arrives. An open folder
// is watched: what is moved, added or removed on disk shows at once.
// CVerzeichnisbaumCtrl is the pane's tree: selecting an image shows it in
// the document-view pane and its recognised text in the preview, Return or
// a double click hands the file to the entry active in the project tree,
// and Ctrl plus a letter sends that letter's shortcut into the project.
#pragma once

#include "mero/panes/viewer_pane_host.h"
#include "platform/win/win_types.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QTreeWidget>
#include <QWidget>

#include <memory>
#include <vector>

class CPreviewBar;
class QFileSystemWatcher;
class QKeyEvent;

class DriveFolderTree : public QTreeWidget {
 public:
  // What one listing of a folder found: its sub-folders (each with whether
  // it has content, i.e. gets an expand button) and its files, each sorted.
  struct Listing {
    QStringList folders;
    std::vector<bool> folderHasContent;
    QStringList files;
  };
  // How long the tree waits for a listing before it fills the folder later.
  static constexpr int kListingWait = 100;
  void SetListingWait(int milliseconds) { m_nListingWait = milliseconds; }

  explicit DriveFolderTree(QWidget* parent = nullptr);
  ~DriveFolderTree() override;

  // Fills the control: an empty root path lists the roots (the file
  // system's root and the home folder), otherwise the root path is the one
  // top item with its content. False (with the error text kept) when the
  // root cannot be read.
  bool DisplayTree(const QString& rootPath, bool showFiles);
  bool IsDisplayed() const { return m_bDisplayed; }
  QString GetLastError() const { return m_strError; }
  QString GetRootPath() const { return m_strRootPath; }

  // The full path of an item (kept in the item).
  static QString GetFullPath(const QTreeWidgetItem* item);
  // The item of a path among the items there are, or null.
  QTreeWidgetItem* FindItem(const QString& path) const;
  // Fills the item's folder now, on this thread (what expanding does when
  // the listing comes in time).
  void FillFolder(QTreeWidgetItem* item);
  // The listing of one folder (any thread): sub-folders and, with files,
  // the files that are not hidden.
  static Listing ListFolder(const QString& path, bool withFiles);
  // Whether a folder has a sub-folder (or, with files, a file that is not
  // hidden): whether it gets an expand button.
  static bool HasContent(const QString& path, bool withFiles);
  // Runs the event loop until every listing under way has arrived (or the
  // time is up); true when none is under way any more.
  bool WaitForListings(int milliseconds);
  int GetListingsUnderWay() const { return static_cast<int>(m_pending.size()); }
  // Deletes an item and what is below it.
  void DeleteTreeItem(QTreeWidgetItem* item);
  // Brings an open folder's children in line with the disk: items of what
  // is gone are removed, new ones inserted in their places; the others
  // (and what is open below them) stay.
  void UpdateFolder(QTreeWidgetItem* item);

 protected:
  // The hooks of a derived tree.
  virtual bool OnKey(QKeyEvent* /*event*/) { return false; }
  virtual void OnReturn() {}
  virtual void BeforeFill() {}
  virtual void OnFileDoubleClicked(const QString& /*path*/) {}
  virtual void OnFolderSelected(const QString& /*path*/) {}
  virtual void OnFileSelected(const QString& /*path*/) {}
  virtual bool IsFileShown(const QString& /*path*/) const { return true; }

  void keyPressEvent(QKeyEvent* event) override;

 private:
  struct PendingListing;
  QTreeWidgetItem* InsertPathItem(QTreeWidgetItem* parent, const QString& path, bool folder,
                                  bool top);
  void Insert(QTreeWidgetItem* item, const Listing& listing);
  void OnExpanded(QTreeWidgetItem* item);
  void OnCollapsed(QTreeWidgetItem* item);
  void OnListed(quint64 ticket, const Listing& listing);
  void ForgetPending(QTreeWidgetItem* item);
  void ForgetPendingBelow(QTreeWidgetItem* item);
  void AddPlaceholder(QTreeWidgetItem* item);
  void OnSelectionChanged();
  void OnDoubleClicked(QTreeWidgetItem* item);

  bool m_bShowFiles = true;
  bool m_bDisplayed = false;
  bool m_bInDisplay = false;
  QString m_strError;
  QString m_strRootPath;
  int m_nListingWait = kListingWait;
  quint64 m_nNextTicket = 1;
  QHash<quint64, QTreeWidgetItem*> m_pending;
  // The open folders' paths, watched for changes on disk.
  std::unique_ptr<QFileSystemWatcher> m_pWatcher;
  void Watch(QTreeWidgetItem* item, bool watch);
  void UnwatchBelow(QTreeWidgetItem* item);
  QTreeWidgetItem* MakeChild(const QString& path, const QString& name, bool folder,
                             bool hasContent) const;
};

class CVerzeichnisbaumCtrl : public DriveFolderTree {
 public:
  explicit CVerzeichnisbaumCtrl(QWidget* parent = nullptr);
  // The preview pane the recognised texts go to (not owned; may be null).
  void SetPreviewPane(CPreviewBar* preview) { m_pPreview = preview; }
  // The project side the tree asks (not owned; null: the stand-in).
  void SetHost(IViewerPaneHost* host) { m_pHost = host ? host : &StandInViewerPaneHost(); }
  // Return and the double click: hands the selected file to the active
  // entry (what the key does, for callers and tests). A double click asks
  // first, with TakeOverQuestion.
  void TakeOverSelectedFile();
  // "Die Datei „name“ an „target“ übergeben? ..." (what becomes of it).
  static QString TakeOverQuestion(const QString& path, const QString& target);

 protected:
  bool OnKey(QKeyEvent* event) override;
  void OnReturn() override;
  void OnFileDoubleClicked(const QString& path) override;
  void OnFolderSelected(const QString& path) override;
  void OnFileSelected(const QString& path) override;
  bool IsFileShown(const QString& path) const override;

 private:
  CPreviewBar* m_pPreview = nullptr;
  IViewerPaneHost* m_pHost = &StandInViewerPaneHost();
};

class CVerzeichnisbaumBar : public QWidget {
 public:
  static constexpr int kTreeId = 100;

  explicit CVerzeichnisbaumBar(QWidget* parent = nullptr);
  CVerzeichnisbaumCtrl* GetTree() const { return m_pTree; }
  // The pane's commands: "VANTOTREEFILEDELETE" deletes the item; every
  // command is consumed.
  bool OnCommand(unsigned id, QTreeWidgetItem* item);
  static unsigned TreeFileDeleteCommand();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  CVerzeichnisbaumCtrl* m_pTree;
};
