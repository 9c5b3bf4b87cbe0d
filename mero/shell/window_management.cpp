/*
 * Two dialogs work on the main frame. The window manager fills a list from the frame's MDI area,
 * keeps a pointer to the window in every row, and its buttons act either on the selected rows or
 * on the whole area. Saving and closing leave that dialog open and rebuild the list, while the
 * other buttons end it. The customisation window instead binds ticks to toolbar visibility at
 * once, with nothing to confirm.
 */
#include "mero/shell/window_management.h"

#include "mero/shell/main_frame.h"

#include <QDialogButtonBox>
#include <QDockWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// Both lists keep a QObject pointer under this role, and the readers cast it back with
// qobject_cast, so a row without a matching object yields null and is skipped.
constexpr int kWindowRole = Qt::UserRole + 1;

}  // namespace

// --- Fensterverwaltung ---------------------------------------------------------------

CWindowManagerDialog::CWindowManagerDialog(CMainFrame* frame)
    : QDialog(frame), m_pFrame(frame), m_pList(new QListWidget(this)) {
  setWindowTitle(QStringLiteral("Fensterverwaltung"));
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  m_pList->setSelectionMode(QAbstractItemView::ExtendedSelection);
  auto* columns = new QHBoxLayout(this);
  auto* left = new QVBoxLayout;
  auto* label = new QLabel(QStringLiteral("&Fenster auswählen:"), this);
  label->setBuddy(m_pList);
  left->addWidget(label);
  left->addWidget(m_pList);
  columns->addLayout(left, 1);
  auto* buttons = new QVBoxLayout;
  // The order is fixed: the connections below, UpdateButtons and callers of GetButton address the
  // buttons by these positions.
  const QString texts[] = {QStringLiteral("&Aktivieren"),    QStringLiteral("&OK"),
                           QStringLiteral("&Speichern"),     QStringLiteral("Fenster &schließen"),
                           QStringLiteral("&Nebeneinander"), QStringLiteral("Ü&berlappend")};
  for (const QString& text : texts) {
    auto* button = new QPushButton(text, this);
    buttons->addWidget(button);
    m_buttons.append(button);
  }
  buttons->addStretch(1);
  columns->addLayout(buttons);
  connect(m_buttons[0], &QPushButton::clicked, this, [this] {
    ActivateSelected();
    accept();
  });
  // OK only closes the dialog; it neither activates nor saves the selection.
  connect(m_buttons[1], &QPushButton::clicked, this, &QDialog::accept);
  connect(m_buttons[2], &QPushButton::clicked, this, &CWindowManagerDialog::SaveSelected);
  connect(m_buttons[3], &QPushButton::clicked, this, &CWindowManagerDialog::CloseSelected);
  // Tiling and cascading take the whole MDI area and ignore the selection, so these buttons stay
  // enabled with nothing selected.
  connect(m_buttons[4], &QPushButton::clicked, this, [this] {
    m_pFrame->MdiArea()->tileSubWindows();
    accept();
  });
  connect(m_buttons[5], &QPushButton::clicked, this, [this] {
    m_pFrame->MdiArea()->cascadeSubWindows();
    accept();
  });
  connect(m_pList, &QListWidget::itemSelectionChanged, this, &CWindowManagerDialog::UpdateButtons);
  // This goes through the selection and not the clicked row: with several rows selected nothing is
  // activated, but the dialog still closes.
  connect(m_pList, &QListWidget::itemDoubleClicked, this, [this] {
    ActivateSelected();
    accept();
  });
  m_buttons[1]->setDefault(true);
  // Must come after the buttons are created, because Fill ends in UpdateButtons, which indexes
  // m_buttons.
  Fill();
}

// An index outside the list gives null; with six buttons, 5 is the last valid one.
QPushButton* CWindowManagerDialog::GetButton(int index) const {
  return index >= 0 && index < m_buttons.size() ? m_buttons[index] : nullptr;
}

// Rebuilds the rows from the area's current windows. The user's selection is lost in this, and
// afterwards at most the active window's row is selected.
void CWindowManagerDialog::Fill() {
  m_pList->clear();
  QMdiArea* area = m_pFrame->MdiArea();
  for (QMdiSubWindow* window : area->subWindowList()) {
    // A window that has agreed to close can still be in the area's list until it is deleted. The
    // pointers in m_closed are only compared, never followed.
    if (m_closed.contains(window)) continue;
    auto* item = new QListWidgetItem(window->windowTitle(), m_pList);
    // Stored as QObject* because Selected asks the variant for exactly that type.
    item->setData(kWindowRole, QVariant::fromValue(static_cast<QObject*>(window)));
    if (window == area->activeSubWindow()) item->setSelected(true);
  }
  UpdateButtons();
}

// Returns the windows and not the rows, so the result stays usable after Fill has deleted the
// items.
QList<QMdiSubWindow*> CWindowManagerDialog::Selected() const {
  QList<QMdiSubWindow*> windows;
  for (QListWidgetItem* item : m_pList->selectedItems()) {
    if (auto* window = qobject_cast<QMdiSubWindow*>(item->data(kWindowRole).value<QObject*>()))
      windows.append(window);
  }
  return windows;
}

// With no row selected, activate, save and close are off; with two, only activate is off, as just
// one window can become active.
void CWindowManagerDialog::UpdateButtons() {
  const qsizetype count = m_pList->selectedItems().size();
  m_buttons[0]->setEnabled(count == 1);
  m_buttons[2]->setEnabled(count > 0);
  m_buttons[3]->setEnabled(count > 0);
}

void CWindowManagerDialog::ActivateSelected() {
  const QList<QMdiSubWindow*> windows = Selected();
  // Checked again here because the double click and outside callers don't pass through the
  // button's enabled state.
  if (windows.size() == 1) m_pFrame->MdiArea()->setActiveSubWindow(windows.front());
}

void CWindowManagerDialog::SaveSelected() {
  for (QMdiSubWindow* window : Selected()) {
    // Windows of another type have no project to save and are passed over. The Fill afterwards
    // reads the titles anew.
    if (auto* project = dynamic_cast<CDokumentFenster*>(window))
      m_pFrame->SaveProject(project->GetProject());
  }
  Fill();
}

void CWindowManagerDialog::CloseSelected() {
  // Each window asks its own question; a window kept open stays listed.
  for (QPointer<QMdiSubWindow> window : Selected()) {
    // Closing can run a question's event loop, in which another selected window may be destroyed;
    // its QPointer then turns null and the window is skipped. A refused close returns false and
    // leaves the window out of m_closed.
    if (window && window->close()) m_closed.append(window);
  }
  Fill();
}

// --- Anpassen ------------------------------------------------------------------------

CToolbarCustomizeWindow::CToolbarCustomizeWindow(CMainFrame* frame)
    : QDialog(frame), m_pBars(new QListWidget(this)) {
  setWindowTitle(QStringLiteral("Anpassen"));
  // Requires that the window is created with new, as ShowToolbarCustomize does.
  setAttribute(Qt::WA_DeleteOnClose);
  setModal(false);
  auto* layout = new QVBoxLayout(this);
  auto* label = new QLabel(QStringLiteral("&Symbolleisten:"), this);
  label->setBuddy(m_pBars);
  layout->addWidget(label);
  layout->addWidget(m_pBars);
  // One checkable row per toolbar and bar of the frame; a tick shows it.
  for (QToolBar* bar : frame->findChildren<QToolBar*>(Qt::FindDirectChildrenOnly)) {
    auto* item = new QListWidgetItem(bar->windowTitle(), m_pBars);
    // Replaces the default flags, so a row can be ticked but not selected or edited.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    // Set before itemChanged is connected, so filling the list does not switch bars. A bar also
    // counts as not visible while the frame itself is hidden.
    item->setCheckState(bar->isVisible() ? Qt::Checked : Qt::Unchecked);
    item->setData(kWindowRole, QVariant::fromValue(static_cast<QObject*>(bar)));
  }
  connect(m_pBars, &QListWidget::itemChanged, this, [](QListWidgetItem* item) {
    if (auto* bar = qobject_cast<QToolBar*>(item->data(kWindowRole).value<QObject*>()))
      bar->setVisible(item->checkState() == Qt::Checked);
  });
  auto* box = new QDialogButtonBox(QDialogButtonBox::Close, this);
  box->button(QDialogButtonBox::Close)->setText(QStringLiteral("Schließen"));
  // The Close button has the reject role, so its click arrives as rejected; closing then deletes
  // the window.
  connect(box, &QDialogButtonBox::rejected, this, &QDialog::close);
  layout->addWidget(box);
}

// Blocks until the dialog ends. The result is not needed, since the buttons have already done
// their work.
void ShowWindowManager(CMainFrame* frame) {
  CWindowManagerDialog dialog(frame);
  dialog.exec();
}

// Every call creates a new window. The returned pointer is valid only until the user closes that
// window or the frame is destroyed.
CToolbarCustomizeWindow* ShowToolbarCustomize(CMainFrame* frame) {
  auto* window = new CToolbarCustomizeWindow(frame);
  window->show();
  return window;
}
