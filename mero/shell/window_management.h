// The main frame's two windows of the docking kit: the window manager
// "Fensterverwaltung" (the project windows: activate, save, close, tile,
// cascade; CWindowManagerDialog) and the customisation window "Anpassen"
// (which toolbars and bars are shown; CToolbarCustomizeWindow).
#pragma once

#include <QDialog>

class CMainFrame;
class QListWidget;
class QMdiSubWindow;
class QPushButton;

class CWindowManagerDialog : public QDialog {
  Q_OBJECT
 public:
  explicit CWindowManagerDialog(CMainFrame* frame);

  QListWidget* GetList() const { return m_pList; }
  // The buttons by their texts' order: "&Aktivieren", "&OK", "&Speichern",
  // "Fenster &schließen", "&Nebeneinander", "Ü&berlappend".
  QPushButton* GetButton(int index) const;

  void ActivateSelected();
  void SaveSelected();
  void CloseSelected();

 private:
  void Fill();
  QList<QMdiSubWindow*> Selected() const;
  void UpdateButtons();

  CMainFrame* m_pFrame;
  QListWidget* m_pList;
  QList<QPushButton*> m_buttons;
  // Closed windows go a moment later; they are listed no more.
  QList<QMdiSubWindow*> m_closed;
};

// Not modal; it deletes itself when it is closed.
class CToolbarCustomizeWindow : public QDialog {
  Q_OBJECT
 public:
  explicit CToolbarCustomizeWindow(CMainFrame* frame);
  QListWidget* GetBarList() const { return m_pBars; }

 private:
  QListWidget* m_pBars;
};

// Command 6069: the window manager over the frame (modal).
void ShowWindowManager(CMainFrame* frame);
// Command 6070: the customisation window, shown without blocking the frame;
// answers it.
CToolbarCustomizeWindow* ShowToolbarCustomize(CMainFrame* frame);
