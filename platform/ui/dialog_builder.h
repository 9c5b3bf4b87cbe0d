// Turns dialog templates into Qt windows: a modal dialog (CDialog) or a form
// page (CFormPage), with every control at its place. Dialog units become
// pixels by the dialog font as Windows converts them: the horizontal base
// unit is the average width of "A".."Z" "a".."z" (rounded), the vertical one
// the font's height; x pixels = x * base / 4, y pixels = y * base / 8.
//
// The Qt widget of each kind: LTEXT QLabel, EDITTEXT QLineEdit (MULTILINE:
// QPlainTextEdit), push buttons QPushButton, CHECKBOX QCheckBox, RADIOBUTTON
// QRadioButton (exclusive per group), GROUPBOX QGroupBox (a frame below the
// others, not their parent), COMBOBOX QComboBox, LISTBOX QListWidget,
// LISTCONTROL and TREECONTROL QTreeWidget, TABCONTROL ui::CTabControl,
// DATEPICKER QDateEdit, SPIN ui::CSpinButtons, PROGRESS QProgressBar, CUSTOM
// the widget of its registered class (a plain QWidget when none is).
#pragma once

#include <QDialog>
#include <QFont>
#include <QMap>
#include <QRect>
#include <QSize>
#include <QTabBar>
#include <QWidget>

#include <functional>
#include <map>
#include <vector>

#include "platform/ui/commands.h"
#include "platform/ui/dialog_template.h"

namespace ui {

class CDataExchange;

// --- Units ---------------------------------------------------------------

// The font a template asks for when it is installed; otherwise the
// application's default family at the template's point size.
QFont DialogFont(const DialogTemplate& tmpl);
// Base units of a font in pixels (width, height).
QSize DialogBaseUnits(const QFont& font);
// Dialog units to pixels with the given base units (rounded to nearest).
QRect MapDialogRect(const QRect& units, const QSize& baseUnits);
QSize MapDialogSize(const QSize& units, const QSize& baseUnits);

// --- Controls of a template ----------------------------------------------

// Makes the widget of a CUSTOM control whose CLASS is className. A later
// registration of the same name replaces the earlier one.
using ControlFactory = std::function<QWidget*(const ControlTemplate& control, QWidget* parent)>;
void RegisterControlClass(const QString& className, ControlFactory factory);

// The host of a template's controls: a dialog or a form page. Finds
// controls by id, exchanges data (DoDataExchange) and takes the commands of
// its buttons.
class CControlHost : public CCmdTarget {
 public:
  ~CControlHost() override;

  // The control with the id; null when the template has none.
  QWidget* GetDlgItem(int id) const;
  template <class T>
  T* GetDlgItemAs(int id) const {
    return dynamic_cast<T*>(GetDlgItem(id));
  }
  // The id of a control of this host; IDC_STATIC when it is none.
  int GetDlgCtrlID(const QWidget* control) const;
  // Every control in tab order.
  const std::vector<QWidget*>& Controls() const { return m_controls; }
  const DialogTemplate& Template() const { return m_template; }
  QSize BaseUnits() const { return m_baseUnits; }
  QWidget* HostWidget() const { return m_host; }

  // Puts a widget in the place of the control with the id, as a framework
  // class subclasses a control of a template: same parent, geometry, font,
  // text (labels, buttons, edits), enabled and visible state, tab position
  // and id; the old widget is deleted. Answers the replacement, or null
  // (and deletes it) when the id is unknown.
  QWidget* ReplaceDlgItem(int id, QWidget* replacement);
  template <class T>
  T* SubclassDlgItem(int id, T* replacement) {
    return static_cast<T*>(ReplaceDlgItem(id, replacement));
  }

  void SetDlgItemText(int id, const QString& text);
  QString GetDlgItemText(int id) const;
  void EnableDlgItem(int id, bool enabled);
  void ShowDlgItem(int id, bool visible);
  // Check boxes and radio buttons: 0, 1 or 2 (indeterminate).
  void CheckDlgButton(int id, int check);
  int IsDlgButtonChecked(int id) const;

  // Override to exchange the host's values with its controls.
  virtual void DoDataExchange(CDataExchange* dx);
  // Runs DoDataExchange in one direction (save: controls -> values).
  // False when a value was refused; the user was told then and the focus
  // is on the control.
  bool UpdateData(bool save = true);

  // Sends a command to this host as a button of it would: the host's
  // HandleCommand first, then the owning hosts (parents) and finally the
  // router of the window it lies in (CommandRouterOf; a dialog's commands
  // stay inside it). Answers whether someone handled it.
  bool SendCommand(unsigned id);
  // The same, after the events waiting now are processed.
  void PostCommand(unsigned id);

 protected:
  CControlHost(QWidget* host, const DialogTemplate& tmpl);
  // Makes the controls (called by the windows' constructors).
  void BuildControls();
  // A button of the host was clicked: a page sends its id on (SendCommand);
  // a dialog keeps it (HandleCommand only).
  virtual void OnControlClicked(unsigned id);

 private:
  friend class CDataExchange;
  void RebuildTabOrder();
  QWidget* m_host;
  DialogTemplate m_template;
  QSize m_baseUnits;
  std::vector<QWidget*> m_controls;  // tab order, parallel to m_ids
  std::vector<int> m_ids;
};

// Sends a command from a control to the nearest host among its parents
// (then further out, then its window's router), as a control notifies its
// parent window. False when no one handled it.
bool SendCommandToOwner(QWidget* from, unsigned id);
void PostCommandToOwner(QWidget* from, unsigned id);
// The nearest host among the widget and its parents; null when none.
CControlHost* FindControlHost(QWidget* widget);

// --- The dialog ---------------------------------------------------------

// A modal dialog on a template. Buttons send their id as a command; the
// dialog's map sends IDOK to OnOK and IDCANCEL to OnCancel (Escape and the
// window's close box are Cancel too). A dialog with an owner (its parent)
// first shows centred on the owner's window.
class CDialog : public QDialog, public CControlHost {
  Q_OBJECT
 public:
  // The template of that id among the program's resources. A missing
  // template gives an empty dialog (and a warning).
  explicit CDialog(int templateId, QWidget* parent = nullptr);
  explicit CDialog(const DialogTemplate& tmpl, QWidget* parent = nullptr);
  ~CDialog() override;

  // Initialises (OnInitDialog) and runs the dialog; answers the code it
  // ended with (IDOK, IDCANCEL or what EndDialog was given).
  virtual int DoModal();
  // Shows it without a modal loop (initialising it first once).
  void ShowModeless();
  void EndDialog(int result);

  // Called once before the dialog shows: the default runs UpdateData(false)
  // and answers true (focus to the first tab stop).
  virtual bool OnInitDialog();
  // The default saves the controls (UpdateData(true)) and ends with IDOK
  // when that succeeds.
  virtual void OnOK();
  virtual void OnCancel();

  // Timers by id, as SetTimer gives them to a window: OnTimer(id) runs
  // every interval until KillTimer. Setting a running id restarts it.
  void SetTimer(unsigned id, int milliseconds);
  void KillTimer(unsigned id);
  bool IsTimerRunning(unsigned id) const;
  virtual void OnTimer(unsigned id);

 protected:
  void timerEvent(QTimerEvent* event) override;
  void reject() override;
  void accept() override;
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void OnControlClicked(unsigned id) override;

 private:
  void InitialiseOnce();
  // Centres the dialog on its owner's window, within the owner's screen.
  void CentreOnOwner();
  bool m_bInitialised = false;
  bool m_bPlaced = false;
  std::map<unsigned, int> m_timers;  // id -> Qt timer id
};

// --- The form page ------------------------------------------------------

// A page on a child template (the view that shows an entry's fields), sized
// to its template. Commands of its controls go to HandleCommand and then
// outwards (SendCommand).
class CFormPage : public QWidget, public CControlHost {
  Q_OBJECT
 public:
  explicit CFormPage(int templateId, QWidget* parent = nullptr);
  explicit CFormPage(const DialogTemplate& tmpl, QWidget* parent = nullptr);
  ~CFormPage() override;

  // Called by the page's owner after it is created and placed; the default
  // runs UpdateData(false).
  virtual void OnInitialUpdate();
  QSize sizeHint() const override;

 private:
  QSize m_size;
};

// --- Widgets that Qt lacks ------------------------------------------------

// The tab control of a template: a tab bar over a framed area. The
// controls of its pages are siblings lying on top of it; the owner shows
// and hides them when the selection changes (currentChanged).
class CTabControl : public QWidget {
  Q_OBJECT
 public:
  explicit CTabControl(QWidget* parent = nullptr);
  int InsertItem(int index, const QString& text);
  int GetItemCount() const;
  int GetCurSel() const;
  // Selects without the currentChanged signal (as the framework's
  // SetCurSel does not notify); -1 when the index is out of range.
  int SetCurSel(int index);
  QTabBar* TabBar() const { return m_bar; }
  // The page area below the tabs, in the parent's coordinates.
  QRect PageRect() const;

 signals:
  void currentChanged(int index);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QTabBar* m_bar;
  bool m_bQuiet = false;
};

// The up-down control: two arrow buttons that report steps.
class CSpinButtons : public QWidget {
  Q_OBJECT
 public:
  explicit CSpinButtons(bool horizontal, QWidget* parent = nullptr);
 signals:
  // +1 for up (right), -1 for down (left).
  void stepped(int delta);
};

}  // namespace ui
