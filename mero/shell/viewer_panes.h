// The main frame's viewer panes and what ties them to the layers above
// them: CViewerPanes makes the document-view, directory tree, preview and
// search panes, installs the panes' hosts (the caption bar and page counts
// of the document view, the active entry, recognised texts and review
// marks of the project side), lets the documents' selection and commands
// reach the panes (the document view host, the document services the
// frame hands its projects), and
// lets the frame's commands reach the document view and the search pane's
// result list (IShellPanes: the view and page commands); the search pane
// queues "jbSuchen" with itself, whose hits it takes straight back.
#pragma once

#include "mero/panes/document_view_pane.h"
#include "mero/panes/viewer_pane_host.h"

#include <QString>
#include <QWidget>

#include <memory>

class CMainFrame;
class CPreviewBar;
class CSuchfensterBar;
class CVerzeichnisbaumBar;
class IDocumentServices;
class IShellPanes;

class CViewerPanes {
 public:
  explicit CViewerPanes(CMainFrame* frame);
  ~CViewerPanes();
  CViewerPanes(const CViewerPanes&) = delete;
  CViewerPanes& operator=(const CViewerPanes&) = delete;

  // The pane of that id (CMainFrame::PaneId), made as a child of nothing
  // (the frame docks it); null for the panes of others, and for the
  // document view when its raster view control cannot be loaded (the
  // message was shown then, and the frame's creation fails).
  QWidget* CreatePane(int id, const QString& programFolder);

  CDokumentenansichtBar* GetDocumentView() const { return m_pDocumentView; }
  CVerzeichnisbaumBar* GetDirectoryTree() const { return m_pDirectoryTree; }
  CPreviewBar* GetPreview() const { return m_pPreview; }
  CSuchfensterBar* GetSearch() const { return m_pSearch; }
  // These panes as the frame's commands reach them.
  IShellPanes& GetShellPanes() const;
  // The documents' services with these panes' part, which the frame hands
  // each project it shows.
  IDocumentServices& GetDocumentServices() const;

 private:
  class DocumentViewHost;
  class PaneHost;
  class DocumentServices;
  class ShellPanes;

  CMainFrame* m_pFrame;
  CDokumentenansichtBar* m_pDocumentView = nullptr;
  CVerzeichnisbaumBar* m_pDirectoryTree = nullptr;
  CPreviewBar* m_pPreview = nullptr;
  CSuchfensterBar* m_pSearch = nullptr;
  std::unique_ptr<DocumentViewHost> m_pViewHost;
  std::unique_ptr<PaneHost> m_pPaneHost;
  std::unique_ptr<DocumentServices> m_pServices;
  std::unique_ptr<ShellPanes> m_pShellPanes;
};
