// The progress popup of long operations: a top-most window with the
// percentage in its caption, a text line, a bar and a cancel button. The
// operation owns the popup (usually a local), reports its progress and
// calls PumpMessages once per unit of work, which keeps the other windows
// alive and lets the user cancel.
//
// Bar, caption and text are refreshed at most once per 333 ms each, so a
// loop may report every unit; the refresh interval is measured on an
// ITickClock that tests replace.
//
// All popups share one screen position, kept in the profile section
// "Settings" as "X" and "Y".
#pragma once

#include "mero/framework/job.h"
#include "mero/framework/progress.h"
#include "platform/win/win_types.h"

#include <QPointer>
#include <QRect>
#include <QString>

class QLabel;
class QProgressBar;
class QPushButton;
class QWidget;

class CProgressPopup : public IProgressPopup {
 public:
  // Ids of the children.
  enum { kCancelId = 10, kTextId = 11, kBarId = 12 };
  // How long a refresh of bar and caption (and of the text) holds.
  static constexpr DWORD kRefreshInterval = 333;

  // No window.
  CProgressPopup();
  // Creates and shows the window at once; parent null: the application's
  // main window (see SetMainWindow).
  CProgressPopup(QWidget* parent, const QString& title, BOOL smooth,
                 const ITickClock* clock = nullptr);
  ~CProgressPopup() override;
  CProgressPopup(const CProgressPopup&) = delete;
  CProgressPopup& operator=(const CProgressPopup&) = delete;

  // The main window that popups without parent sit on and that gets the
  // foreground after a cancel (null: none).
  static void SetMainWindow(QWidget* window);
  static QWidget* GetMainWindow();

  // Creates the window (FALSE when there is one already).
  BOOL Create(QWidget* parent, const QString& title, BOOL smooth);
  bool HasWindow() const { return !m_pWindow.isNull(); }
  QWidget* GetWindow() const { return m_pWindow.data(); }

  void SetRange(int lower, int upper, int step) override;
  int SetPos(int position) override;
  int StepIt() override;
  int OffsetPos(int delta);
  int SetStep(int step);
  void SetText(const QString& text) override;
  void ShowIfHidden() override;
  void Hide();
  void Clear();
  bool IsCancelled() const override { return m_bCancelled != 0; }
  // Handles the waiting events; with cancelOnEscape an Escape key among
  // them cancels, and in modal state a click released on the cancel button.
  void PumpMessages(BOOL cancelOnEscape);
  BOOL GoModal(const QString& title, BOOL smooth);
  // Shows the text and waits, handling events, until the user cancels.
  virtual void WaitForCancel(const QString& text);
  // The cancel button's handler.
  void OnCancel();

  // Read access for owners and tests.
  int GetPos() const { return m_nPos; }
  int GetLower() const { return m_nLower; }
  int GetUpper() const { return m_nUpper; }
  int GetStep() const { return m_nStep; }
  int GetLastPercent() const { return m_nLastPercent; }
  BOOL IsModal() const { return m_bModal; }
  QString GetCaption() const;
  QString GetShownText() const;
  int GetBarValue() const;
  void SetPersistentPosition(BOOL persistent) { m_bPersistentPosition = persistent; }
  void SetClock(const ITickClock* clock) { m_pClock = clock ? clock : &SystemTickClock(); }

  // The layout for n text lines and width w (client coordinates).
  struct Layout {
    QRect text, bar, button;
    QSize client;
  };
  Layout ComputeLayout(int lines, int width) const;

 private:
  class Window;
  friend class Window;
  void Destroy();
  void WindowGone();
  void StorePosition();
  void PlaceWindow();
  void ApplyLayout(int lines, int width);

  QWidget* m_pDisabledWindow = nullptr;
  int m_bCancelled = 0;
  int m_bModal = 0;
  int m_bPersistentPosition = 1;
  int m_nPos = 0;
  int m_nLastPercent = 0;
  int m_nStep = 1;
  int m_nUpper = 100;
  int m_nLower = 0;
  int m_nTextLines = 4;
  DWORD m_nLastPosRefresh = 0;
  DWORD m_nLastTextRefresh = 0;
  QPointer<QWidget> m_pWindow;
  QLabel* m_pText = nullptr;
  QProgressBar* m_pBar = nullptr;
  QPushButton* m_pButton = nullptr;
  QString m_strTitle = QStringLiteral("Progress");
  QString m_strCancelText = QStringLiteral(" Abbrechen ");
  const ITickClock* m_pClock;
};

// Makes CreateProgressPopup (progress.h) give windowed popups.
void InstallProgressPopupFactory();
