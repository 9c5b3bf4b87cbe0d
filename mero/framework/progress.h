// What the framework needs of a progress popup. The popup window itself
// belongs to the user interface; the framework and the requests that carry
// a popup talk to it only through this interface, so that their progress
// runs work (and are tested) without a display.
#pragma once

#include <QElapsedTimer>
#include <QString>

#include <functional>
#include <memory>

class IProgressPopup {
 public:
  virtual ~IProgressPopup();

  virtual void SetRange(int lower, int upper, int step) = 0;
  // Answers the previous position.
  virtual int SetPos(int position) = 0;
  // Moves on by the step; answers the previous position.
  virtual int StepIt() = 0;
  virtual void SetText(const QString& text) = 0;
  virtual void ShowIfHidden() = 0;
  virtual bool IsCancelled() const = 0;
};

// Creates the popup of a progress run (title given). The user interface
// installs its own; without one a run gets a popup that shows nothing and
// is never cancelled.
using ProgressPopupFactory = std::function<std::unique_ptr<IProgressPopup>(const QString& title)>;
void SetProgressPopupFactory(ProgressPopupFactory factory);
std::unique_ptr<IProgressPopup> CreateProgressPopup(const QString& title);

// A popup without a window: remembers what it is told. Used where no user
// interface is installed, and by tests, which may cancel it.
class CSilentProgressPopup : public IProgressPopup {
 public:
  void SetRange(int lower, int upper, int step) override;
  int SetPos(int position) override;
  int StepIt() override;
  void SetText(const QString& text) override;
  void ShowIfHidden() override { m_bShown = true; }
  bool IsCancelled() const override { return m_bCancelled; }

  void Cancel() { m_bCancelled = true; }
  int GetLower() const { return m_nLower; }
  int GetUpper() const { return m_nUpper; }
  int GetStep() const { return m_nStep; }
  int GetPos() const { return m_nPos; }
  const QString& GetText() const { return m_strText; }
  bool IsShown() const { return m_bShown; }

 private:
  int m_nLower = 0;
  int m_nUpper = 100;
  int m_nStep = 1;
  int m_nPos = 0;
  QString m_strText;
  bool m_bShown = false;
  bool m_bCancelled = false;
};

// Keeps the windows alive (repaint, the popup's cancel) while a long run
// works on the user-interface thread: Maybe handles the waiting events at
// most once per interval.
class CEventPump {
 public:
  explicit CEventPump(int intervalMs);
  void Maybe();

 private:
  QElapsedTimer m_clock;
  int m_nInterval;
};
