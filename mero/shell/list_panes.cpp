/*
 * Builds the list panes of the main frame and connects them with the project tree and the dialogs.
 * The frame first creates each pane by id, then installs one services object, which serves
 * projects as IPaneServices and the panes' lists as IListPaneHost. Calls from the projects go
 * through it to the frame or to the pane functions. Calendar refreshes are held back while that
 * pane is hidden. Removal must come while the frame's panes still exist.
 */
#include "mero/shell/list_panes.h"

#include "mero/documents/document_services.h"
#include "mero/framework/tree_entry.h"
#include "mero/panes/appointments_pane.h"
#include "mero/panes/folder_list_pane.h"
#include "mero/panes/index_pane.h"
#include "mero/panes/list_pane_host.h"
#include "mero/panes/messages_pane.h"
#include "mero/panes/pane_fill.h"
#include "mero/panes/templates_pane.h"
#include "mero/projects/mero_dokument.h"
#include "mero/projects/pane_services.h"
#include "mero/shell/main_frame.h"

#include <QDockWidget>

#include <memory>

namespace {

class CListPaneServices : public IPaneServices, public IListPaneHost {
 public:
  explicit CListPaneServices(CMainFrame* frame) : m_pFrame(frame) {}
  CMainFrame* GetFrame() const { return m_pFrame; }

  // --- IPaneServices ---------------------------------------------------------
  void FillCalendarDays() override { ::FillCalendarDays(); }
  // A hidden calendar is refreshed once it shows (its tab raised or the
  // pane opened), so that a refresh never leaves it empty.
  void RefreshCalendar() override {
    if (!m_pFrame->IsPaneVisible(CMainFrame::kKalender)) {
      m_bCalendarStale = true;
      WatchCalendarPane();
      return;
    }
    // Cleared before the refill, so that later showings of the pane do not fill it again without a
    // new request.
    m_bCalendarStale = false;
    ::RefreshCalendar();
    ShowCalendarToday();
  }
  bool IsCalendarShown() const override { return m_pFrame->IsPaneVisible(CMainFrame::kKalender); }
  void RefillTemplates() override {
    if (m_pFrame->IsPaneVisible(CMainFrame::kVorlagen)) FillTemplateList();
  }
  void AddFolderListRow(const QString& first, const QString& second, CTreeEntry* entry) override {
    if (COrdnerlisteBar* pane = GetFolderListPane()) pane->AddRow(first, second, entry);
  }
  void ShowCaptionText(const QString& text) override { m_pFrame->SetCaptionText(text); }

  // --- IListPaneHost ------------------------------------------------------------
  // The new-name dialog of the folders ("NeuerName").
  BOOL AskNewName(QString& name) override {
    return m_pFrame->GetDocumentServices().AskNewName(name);
  }

 private:
  void WatchCalendarPane() {
    QDockWidget* dock = m_pFrame->FindPane(CMainFrame::kKalender);
    // One connection serves for the life of these services; a second would run the handler twice
    // per signal. Without a dock nothing is stored, so the next hidden refresh tries again.
    if (!dock || m_pWatch) return;
    m_pWatch = std::make_unique<QObject>();
    QObject::connect(dock, &QDockWidget::visibilityChanged, m_pWatch.get(), [this](bool shown) {
      // RefreshCalendar asks for the visibility again: if the frame still counts the pane as
      // hidden, the flag stays set for the next signal.
      if (shown && m_bCalendarStale) RefreshCalendar();
    });
  }

  CMainFrame* m_pFrame;
  bool m_bCalendarStale = false;
  // The context of the pane's signal: it goes with these services.
  std::unique_ptr<QObject> m_pWatch;
};

// The single slot for the whole program: a new install destroys the previous services, and
// pointers to them end there.
std::unique_ptr<CListPaneServices>& Installed() {
  static std::unique_ptr<CListPaneServices> services;
  return services;
}

}  // namespace

QWidget* CreateListPane(int paneId) {
  CListPaneBar* pane = nullptr;
  switch (paneId) {
    case CMainFrame::kKalender:
      pane = new CKalenderBar;
      break;
    case CMainFrame::kMeldungen:
      pane = new CMeldungenBar;
      break;
    case CMainFrame::kOrdnerliste:
      pane = new COrdnerlisteBar;
      break;
    case CMainFrame::kIndex:
      pane = new CIndexBar;
      break;
    case CMainFrame::kVorlagen:
      pane = new CVorlagenBar;
      break;
    default:
      // Null lets the frame go on to its own plain content for this id.
      return nullptr;
  }
  pane->setObjectName(QStringLiteral("PaneContent-%1").arg(paneId));
  pane->Create();
  return pane;
}

namespace {

// Hands the frame's list panes the host (null: the stand-in).
void SetListPanesHost(CMainFrame* frame, IListPaneHost* host) {
  for (int id : {CMainFrame::kKalender, CMainFrame::kMeldungen, CMainFrame::kOrdnerliste,
                 CMainFrame::kIndex, CMainFrame::kVorlagen}) {
    if (auto* pane = dynamic_cast<CListPaneBar*>(frame->GetPaneContent(id)))
      if (CPaneListctrl* list = pane->GetList()) list->SetHost(host);
  }
}

}  // namespace

IPaneServices* InstallListPaneServices(CMainFrame* frame) {
  Installed() = std::make_unique<CListPaneServices>(frame);
  SetListPanesHost(frame, Installed().get());
  return Installed().get();
}

void RemoveListPaneServices(CMainFrame* frame) {
  // A frame whose services were never installed, or were replaced by another frame's, must not
  // remove the current ones.
  if (!Installed() || Installed()->GetFrame() != frame) return;
  // The lists hold a plain pointer to the host, so they let go of it before the reset destroys it.
  SetListPanesHost(frame, nullptr);
  Installed().reset();
}
