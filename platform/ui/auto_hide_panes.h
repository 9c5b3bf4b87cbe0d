// Auto-hide of docking panes over Qt's dock widgets: every pane's title bar
// has a pin button that collapses the pane to a tab on the side bar of the
// edge it was docked at; hovering over the tab slides the pane out over the
// work area, clicking it slides it out and gives it the focus, and it slides
// back once the focus goes elsewhere (or the mouse leaves a pane that never
// had the focus). The pin button of a pane slid out docks it again where it
// was. Which panes are collapsed, and at which edge, is a short text kept
// with the frame's workspace state.
//
// The work area (the frame's central widget) is the document area with the
// four side bars around it; a side bar shows only while it holds tabs.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <map>

class QDockWidget;
class QFrame;
class QMainWindow;
class QTabBar;
class QWidget;

namespace ui {

class CAutoHidePanes : public QObject {
 public:
  // For the panes of Frame around Documents (the document area), which the
  // work area takes as a child.
  CAutoHidePanes(QMainWindow* Frame, QWidget* Documents);
  ~CAutoHidePanes() override;

  // The frame's central widget: the document area with the side bars.
  QWidget* WorkArea() const { return m_workArea; }

  // Gives the pane its title bar with the pin button.
  void Enable(QDockWidget* Pane);
  bool IsCollapsed(const QDockWidget* Pane) const;
  // The pane as a tab on the side bar of the edge it is docked at (a
  // floating pane stays as it is); Area picks the edge instead.
  void Collapse(QDockWidget* Pane, int Area = 0);
  // A collapsed pane docked again where it was, shown.
  void Dock(QDockWidget* Pane);
  // A collapsed pane slid out over the work area (with TakeFocus its
  // content gets the focus), or slid back.
  void SlideOut(QDockWidget* Pane, bool TakeFocus);
  void SlideIn();
  // The pane slid out now (null: none).
  QDockWidget* Shown() const;
  // The edge's side bar (Qt::LeftDockWidgetArea and so on).
  QTabBar* SideBar(int Area) const;

  // "Pane-3=1,240;Pane-7=8,180": the collapsed panes by object name with
  // their edge and the width (height) they slide out to.
  QString State() const;
  // Docks every collapsed pane, then collapses the panes the text names.
  void RestoreState(const QString& State);

  // The time a pane takes to slide (milliseconds; 0: at once; 150 unless set).
  void SetSlideDuration(int milliseconds);

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  struct TCollapsed {
    int area = 0;
    int extent = 0;  // width at the left and right, height at the top and bottom
    QFrame* panel = nullptr;
    QWidget* content = nullptr;
  };
  QRect PanelRect(const TCollapsed& state, bool open) const;
  void UpdateSideBar(int area);
  void PlacePanel();
  void FocusChanged(QWidget* now);
  void MaybeSlideInAfterLeave();

  QMainWindow* m_frame;
  QWidget* m_documents;
  QWidget* m_workArea;
  std::map<int, QTabBar*> m_sideBars;
  std::map<QDockWidget*, TCollapsed> m_collapsed;
  QPointer<QDockWidget> m_shown;
  bool m_shownWithFocus = false;
  int m_slideDuration = 150;
  // Whether the mouse is over a side bar or over a pane slid out.
  bool m_overBar = false;
  bool m_overPanel = false;
};

}  // namespace ui
