/*
 * Steps the scripts on the shared run list in one loop and lets events through between steps.
 * RunScriptFile appends a script and starts RunLoop only when no loop is running. While the loop
 * runs, a CStopWatcher on the application turns Escape or the closing main window into StopAll,
 * which merely sets a flag that the loop reads after each step.
 */
#include "mero/shell/script_file_runner.h"

#include "mero/script/command_script.h"
#include "mero/script/script_debug_window.h"
#include "mero/script/script_run_list.h"
#include "mero/shell/main_frame.h"
#include "platform/mfc/exception.h"
#include "platform/ui/prompt.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QKeyEvent>
#include <QObject>

#include <typeinfo>

namespace {

// Watches the events that the loop lets through: Escape, or the main
// window closing, asks the runner to stop. An event that reaches a window
// of a running step (a script's message box) is none of its business.
class CStopWatcher : public QObject {
 public:
  explicit CStopWatcher(CScriptFileRunner& runner) : m_runner(runner) {
    if (QCoreApplication::instance()) QCoreApplication::instance()->installEventFilter(this);
  }
  ~CStopWatcher() override {
    if (QCoreApplication::instance()) QCoreApplication::instance()->removeEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Events that arrive while a step runs its own event loop pass untouched, so Escape can still
    // close a script's message box.
    if (CScriptRunList::Get().IsStepping()) return false;
    if (event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
      m_runner.StopAll();
      return true;
    }
    // The close event is passed on, unlike Escape, so the main window still handles it.
    if (event->type() == QEvent::Close && watched == GetMainFrame()) m_runner.StopAll();
    return false;
  }

 private:
  CScriptFileRunner& m_runner;
};

}  // namespace

CScriptFileRunner::CScriptFileRunner() = default;
CScriptFileRunner::~CScriptFileRunner() = default;

CScriptFileRunner& CScriptFileRunner::Get() {
  static CScriptFileRunner runner;
  return runner;
}

void CScriptFileRunner::StopAll() {
  // Without a running loop this has no effect, since RunLoop clears the flag when it starts.
  m_bStopRequested = true;
}

bool CScriptFileRunner::RunScriptFile(const QString& path) {
  std::unique_ptr<CCommandScript> script = LoadCommandScript(path);
  if (!script) return true;
  CScriptRunList& list = CScriptRunList::Get();
  {
    // The lock covers only the change to the list and is released before the stepping starts.
    const std::lock_guard guard(list.Lock());
    list.SetIndex(0);
    list.Append(std::move(script));
  }
  if (!m_bRunning) RunLoop();
  return true;
}

void CScriptFileRunner::RunLoop() {
  // Resets m_bRunning even when a step throws; if it stayed set, later calls would append their
  // scripts and nothing would step them.
  struct Running {
    explicit Running(CScriptFileRunner& runner) : m_runner(runner) {
      m_runner.m_bRunning = true;
      m_runner.m_bStopRequested = false;
    }
    ~Running() { m_runner.m_bRunning = false; }
    CScriptFileRunner& m_runner;
  } running(*this);
  const CStopWatcher watcher(*this);
  CScriptRunList& list = CScriptRunList::Get();
  QElapsedTimer sinceEvents;
  sinceEvents.start();
  while (!list.IsEmpty()) {
    list.StepNext();
    if (sinceEvents.elapsed() >= kEventInterval) {
      QCoreApplication::processEvents();
      sinceEvents.restart();
    }
    // Read after the events are handled, so an Escape among them takes effect before another step
    // runs.
    if (m_bStopRequested) {
      list.Clear();
      m_bStopRequested = false;
    }
  }
}

void InstallScriptFileRunner() {
  // The stand-in is the plain interface.
  if (typeid(GetCommandScriptRunner()) == typeid(ICommandScriptRunner)) {
    SetCommandScriptRunner(&CScriptFileRunner::Get());
  }
  SetDebugScriptRunner([](const QString& path) {
    // Failures end here in a message box instead of passing into the debugging window.
    try {
      CScriptFileRunner::Get().RunScriptFile(path);
    } catch (const CException& e) {
      ui::MessageBox(e.GetErrorMessage(), ui::MB_OK | ui::MB_ICONERROR);
    }
  });
}
