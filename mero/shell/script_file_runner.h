// The runner of the command script files ("On" + action + ".scr" in the
// script folder, "OnRaster.scr"): CScriptFileRunner loads and parses a file
// (a syntax error opens the script error window for editing and retrying),
// puts the script on the run list and steps every running script in turn
// until none is left. Only the outermost call steps: a call made while the
// list is being stepped (a command reached through the events that the loop
// lets through) appends its script and returns, so every script is stepped
// by one loop and deleted once.
//
// The loop lets the window's events through every few milliseconds, so the
// program stays responsive while scripts run; Escape, or closing the main
// window, ends every running script.
#pragma once

#include "mero/shell/main_frame_commands.h"

#include <QString>

class CScriptFileRunner : public ICommandScriptRunner {
 public:
  // Events are let through at most this often while scripts run.
  static constexpr int kEventInterval = 20;  // ms

  CScriptFileRunner();
  ~CScriptFileRunner() override;

  // True also when the user cancelled the error window (the file was
  // handled; nothing runs, not even the built-in action). A file that
  // cannot be opened throws the framework's file exception; any other
  // failure of a step passes out with its script still on the list, which
  // the next call steps again.
  bool RunScriptFile(const QString& path) override;

  // True while a call steps the run list.
  bool IsRunning() const { return m_bRunning; }
  // Ends every running script after the step that runs now.
  void StopAll();

  // The program's runner.
  static CScriptFileRunner& Get();

 private:
  void RunLoop();

  bool m_bRunning = false;
  bool m_bStopRequested = false;
};

// Installs the program's runner unless another one is installed already
// (the main window calls it while its window is created), and makes it the
// runner of the script debugging window.
void InstallScriptFileRunner();
