/*
 * Creates the dockable panes and connects them with the main frame, the project documents and the
 * shell jobs. Four small adapters do the connecting: two are handed to the panes as hosts, one
 * serves the documents and one serves the frame's commands. They hold plain pointers and look up
 * the pane or the active project at each call, so they work before a pane exists and answer with
 * null, 0, -1 or nothing done. CreatePane fills in the pane pointers they look up. The destructor
 * withdraws the document view and the queued jobs before the adapters go.
 */
#include "mero/shell/viewer_panes.h"

#include "mero/documents/dokumentendatei.h"
#include "mero/documents/recognised_text.h"
#include "mero/framework/hint.h"
#include "mero/framework/project_tree.h"
#include "mero/framework/requests.h"
#include "mero/framework/tree_document.h"
#include "mero/panes/directory_tree_pane.h"
#include "mero/panes/page_content.h"
#include "mero/panes/preview_pane.h"
#include "mero/panes/search_pane.h"
#include "mero/projects/document_view_host.h"
#include "mero/projects/folder_document_services.h"
#include "mero/projects/mero_dokument.h"
#include "mero/services/e_mail_dialog.h"
#include "mero/services/image_library_loader.h"
#include "mero/shell/main_frame.h"
#include "mero/shell/scan_intake.h"
#include "mero/shell/shell_jobs.h"
#include "mero/shell/shell_panes.h"
#include "resources/command_ids.h"

#include <QFileInfo>
#include <QToolBar>

// --- The hosts -----------------------------------------------------------------

class CViewerPanes::DocumentViewHost : public IDocumentViewPaneHost {
 public:
  explicit DocumentViewHost(CMainFrame* frame) : m_pFrame(frame) {}
  void SetCaptionText(const QString& text) override {
    m_pFrame->SetCaptionText(text);
    if (QToolBar* bar = m_pFrame->GetCaptionBar()) bar->repaint();
  }
  // Without the conversion library a file counts as one page, so it can still be shown as a single
  // image.
  int GetImageCount(const QString& path) override {
    const ImageLibraryLoader* library = m_pFrame->GetImageLibrary();
    return library ? library->ZEVFileImageCount(path) : 1;
  }

 private:
  // Not owned; the frame must outlive the host.
  CMainFrame* m_pFrame;
};

class CViewerPanes::PaneHost : public IViewerPaneHost {
 public:
  explicit PaneHost(CMainFrame* frame) : m_pFrame(frame) {}

  // Walks from the active project to its window, its tree and the current item; a missing link on
  // the way gives null, which callers must expect.
  CTreeEntry* GetActiveEntry() override {
    CMero_Dokument* project = m_pFrame->ActiveProject();
    CDokumentFenster* window = project ? m_pFrame->WindowOf(project) : nullptr;
    CProjectTree* tree = window ? window->GetTreeView() : nullptr;
    return tree ? tree->GetItemEntry(tree->currentItem()) : nullptr;
  }

  QString FindRecognisedText(const QString& imageFile) override {
    return RecognisedTextFile(imageFile);
  }

  // Only a CDokumentendatei carries review marks; for another entry, or null, nothing changes and
  // the result is false. The setters run inside ChangeFields so that they count as one change of
  // the document.
  bool MarkReviewed(CTreeEntry* entry, const CReviewMarks& marks, const QString& editor) override {
    auto* document = dynamic_cast<CDokumentendatei*>(entry);
    if (!document) return false;
    document->ChangeFields([&] {
      document->SetUeberprueft(marks.ueberprueft ? TRUE : FALSE);
      document->SetNochMalUeberpruefen(marks.nochMalUeberpruefen ? TRUE : FALSE);
      // Without this mark the reviewer entered earlier stays, and the editor passed in is ignored.
      if (marks.setzeBearbeiter) document->SetUeberprueftVon(editor);
      document->SetLoeschen(marks.loeschen ? TRUE : FALSE);
    });
    return true;
  }

  // The document is that of the active entry, not of the found one: with nothing selected the call
  // does nothing, even if an entry is given. A null entry is allowed; the text is still sent.
  void ShowSearchResult(CTreeEntry* entry, const QString& text) override {
    CTreeEntry* active = GetActiveEntry();
    CTreeDocument* document = active ? active->GetRootDocument() : nullptr;
    if (!document) return;
    if (CTreeEntry* root = document->GetRootEntry()) root->ShowEntry(FALSE);
    document->UpdateAllViews(nullptr, kHintChildrenChanged);
    active->ShowEntry(FALSE);
    if (entry) entry->ShowEntry(FALSE);
    // Lives on the stack, so the receivers may use it only while SendToRoot runs.
    CFolderTextRequest request;
    request.SetText(text);
    document->SendToRoot(&request);
  }

 private:
  CMainFrame* m_pFrame;
};

// The documents' services with the panes' part: the folder side's dialog,
// the rescan target of the frame's scanner session, the e-mail dialog, and
// the viewer's release, print and content score.
class CViewerPanes::DocumentServices : public CFolderDocumentServices {
 public:
  explicit DocumentServices(CViewerPanes* panes) : m_pPanes(panes) {}

  void ReleaseShownDocument() override {
    if (CDokumentenansichtBar* view = m_pPanes->GetDocumentView()) view->ReleaseDocument();
  }
  void ClearBrowser() override {
    if (CDokumentenansichtBar* view = m_pPanes->GetDocumentView())
      if (view->GetBrowser()) view->GetBrowser()->Navigate(QString());
  }
  void PrintShownDocument() override {
    if (CDokumentenansichtBar* view = m_pPanes->GetDocumentView()) view->GetControl().Print();
  }
  void SetRescanTarget(const QString& path) override {
    if (ITwainSession* twain = m_pPanes->m_pFrame->GetTwainSession()) twain->SetRescanTarget(path);
  }
  // Recipient, subject and text of a mail, asked in the e-mail dialog.
  BOOL EditMail(CMailMessage& message) override {
    CEMailDialog dialog;
    dialog.SetAn(message.to);
    dialog.SetBetreff(message.subject);
    dialog.SetText(message.text);
    // The message is written only after the dialog is confirmed; on FALSE the caller's recipient,
    // subject and text are as before.
    if (!dialog.Edit(nullptr)) return FALSE;
    message.to = dialog.GetAn();
    message.subject = dialog.GetBetreff();
    message.text = dialog.GetText();
    return TRUE;
  }
  // The one rule of page_content.h: a grey or colour page is scored in
  // its bilevel form, as the scan intake scores it.
  long ContentScore(const QString& path) override {
    CDokumentenansichtBar* view = m_pPanes->GetDocumentView();
    // -1 stands for "no score", here for want of a control and below for a page whose scoring
    // failed.
    if (!view || !view->GetControl().HasControl()) return -1;
    // The lambda holds the bare view pointer; that is sound because the content object is local
    // and ends with this call.
    const CPageContent content(GetImageLibrary(), [view](const QString& file) -> long {
      try {
        return view->GetControl().SemantischerWert(file);
      } catch (const CException&) {
        return -1;
      }
    });
    return content.ScoreFile(path);
  }

 private:
  CViewerPanes* m_pPanes;
};

// The panes as the main frame's commands and the shell jobs reach them: the
// document view and the search pane of these panes; the rest as the
// frame's stand-in has it.
class CViewerPanes::ShellPanes : public IShellPanes {
 public:
  explicit ShellPanes(CViewerPanes* panes) : m_pPanes(panes) {}

  // Null while the pane or its control is missing. Ask again for each command and don't keep the
  // pointer, as it belongs to the pane.
  IZevActiveFormX* GetViewerControl() const override {
    CDokumentenansichtBar* view = m_pPanes->GetDocumentView();
    return view ? view->GetControl().GetControl() : nullptr;
  }
  QString GetShownFile() const override {
    CDokumentenansichtBar* view = m_pPanes->GetDocumentView();
    return view ? view->GetShownFile() : QString();
  }
  int GetShownPage() const override {
    CDokumentenansichtBar* view = m_pPanes->GetDocumentView();
    return view ? view->GetShownPage() : 0;
  }
  int GetPageCount() const override {
    CDokumentenansichtBar* view = m_pPanes->GetDocumentView();
    return view ? view->GetPageCount() : 0;
  }
  void OpenFile(const QString& path, int page) override {
    if (CDokumentenansichtBar* view = m_pPanes->GetDocumentView()) view->OpenFile(path, page);
  }

  // Selects the row below the current one, or the first if none is current. On the last row it
  // stays: with rows 0 to 2, row 1 leads to 2, and 2 leads to 2 again. Null means no search pane
  // or an empty list, so a loop can't use it to detect the end.
  CTreeEntry* MoveToNextSearchResult() override {
    CSuchfensterBar* search = m_pPanes->GetSearch();
    if (!search) return nullptr;
    CSuchListctrl* list = search->GetResultList();
    QTreeWidgetItem* current = list->currentItem();
    QTreeWidgetItem* next = current ? list->itemBelow(current) : list->topLevelItem(0);
    if (!next) next = current;
    if (!next) return nullptr;
    list->setCurrentItem(next);
    return list->GetItemEntry(list->indexOfTopLevelItem(next));
  }

 private:
  CViewerPanes* m_pPanes;
};

// --- The panes -------------------------------------------------------------------

CViewerPanes::CViewerPanes(CMainFrame* frame)
    : m_pFrame(frame),
      m_pViewHost(std::make_unique<DocumentViewHost>(frame)),
      m_pPaneHost(std::make_unique<PaneHost>(frame)),
      m_pServices(std::make_unique<DocumentServices>(this)),
      m_pShellPanes(std::make_unique<ShellPanes>(this)) {
  // A selected document's file and text reach the panes.
  CProjectDocumentViewHost& host = m_pServices->ViewHost();
  // The preview pointer is tested when the text arrives, not here, since the pane is created later
  // or not at all.
  host.previewPane = [this](const QString& text) {
    if (m_pPreview) m_pPreview->SetPreviewText(text);
  };
  host.queueShowFile = [](const QString& path) { ShowInDocumentView(path); };
}

// The registered pane is cleared only if it is still this object's, so that one registered by
// somebody else survives. The queue is a singleton and outlives the panes; a search job left in it
// would hold a pointer to the search pane.
CViewerPanes::~CViewerPanes() {
  if (GetDocumentViewPane() == m_pDocumentView) SetDocumentViewPane(nullptr);
  CJobQueue::Instance().RemoveJob(QStringLiteral("jbSuchen"));
  CJobQueue::Instance().RemoveJob(QStringLiteral("jbNeueZeichnungAnzeigen"));
}

IShellPanes& CViewerPanes::GetShellPanes() const {
  return *m_pShellPanes;
}

IDocumentServices& CViewerPanes::GetDocumentServices() const {
  return *m_pServices;
}

// The widget is created without a parent, so the caller has to take it over. An unknown id gives
// null, as does a document view that can't be created.
QWidget* CViewerPanes::CreatePane(int id, const QString& programFolder) {
  switch (id) {
    case CMainFrame::kDokumentenansicht:
      m_pDocumentView = new CDokumentenansichtBar;
      // The hosts belong to this object and the panes get bare pointers, so no pane may call its
      // host after this object is gone.
      m_pDocumentView->SetHost(m_pViewHost.get());
      if (!m_pDocumentView->Create(programFolder)) {
        // Resetting the pointer matters as much as the delete: the adapters test it for null
        // before each use. The pane is registered below only once it has been created.
        delete m_pDocumentView;
        m_pDocumentView = nullptr;
        return nullptr;
      }
      SetDocumentViewPane(m_pDocumentView);
      return m_pDocumentView;
    case CMainFrame::kVerzeichnisbaum:
      m_pDirectoryTree = new CVerzeichnisbaumBar;
      m_pDirectoryTree->GetTree()->SetHost(m_pPaneHost.get());
      // Tree and preview may be created in either order; whichever comes second makes the link,
      // here or in the next case.
      if (m_pPreview) m_pDirectoryTree->GetTree()->SetPreviewPane(m_pPreview);
      return m_pDirectoryTree;
    case CMainFrame::kPreview:
      m_pPreview = new CPreviewBar;
      if (m_pDirectoryTree) m_pDirectoryTree->GetTree()->SetPreviewPane(m_pPreview);
      return m_pPreview;
    case CMainFrame::kSuchfenster:
      m_pSearch = new CSuchfensterBar;
      m_pSearch->SetHost(m_pPaneHost.get());
      // Captures the pointer's present value, not this object, so each job works on the pane it
      // was made for.
      m_pSearch->SetSearchJobFactory([pane = m_pSearch] { return new jbSuchen(pane); });
      return m_pSearch;
    default:
      return nullptr;
  }
}
