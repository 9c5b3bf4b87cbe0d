// The running command scripts: the program-wide run list (CScriptRunList)
// that owns every running script and steps them in turn, and the loading of
// a script file (LoadCommandScript) with the script error window's
// edit-and-retry. The shell's runner, RUN and START put their scripts on
// the one list; whoever calls StepNext must be the only loop doing so.
#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class CCommandScript;

// Loads the file into a script parser and parses it. On a syntax error the
// script error window shows the text with the caret at the failure and the
// message; confirmed, the window's text is written back to the same path
// and the file is loaded and parsed again; cancelled, the answer is null.
// The script gets the parser's text as source text and the path as its
// file. Throws the framework's file exception when the file cannot be
// opened, is no regular file or is larger than kMaxScriptFileSize.
inline constexpr long long kMaxScriptFileSize = 16ll << 20;
std::unique_ptr<CCommandScript> LoadCommandScript(const QString& path);

// What a running script writes with WRITE: AddScriptMessage of the
// messages pane by default (nothing when the pane does not exist). Answers
// the sink it replaced; an empty one stands for the default again.
using ScriptMessageSink = std::function<void(const QString& kind, const QString& message)>;
ScriptMessageSink SetScriptMessageSink(ScriptMessageSink sink);
void WriteScriptMessage(const QString& kind, const QString& message);

class CScriptRunList {
 public:
  CScriptRunList();
  ~CScriptRunList();
  CScriptRunList(const CScriptRunList&) = delete;
  CScriptRunList& operator=(const CScriptRunList&) = delete;

  // The program's list.
  static CScriptRunList& Get();

  // Guards every change of the list; the list is read without it.
  std::recursive_mutex& Lock() { return m_lock; }

  // Under the lock: gives the script the next run id, begins its run
  // (BeginRun) and appends it; the list owns it from now on. Answers the
  // script.
  CCommandScript& Append(std::unique_ptr<CCommandScript> script);
  bool Contains(const CCommandScript* script) const;
  // Whether the script of that run id is still on the list (a script that
  // ended may leave its address to a new one; its id stays its own).
  bool ContainsRun(std::uint64_t runId) const;
  bool IsEmpty() const { return m_scripts.empty(); }
  int GetCount() const { return static_cast<int>(m_scripts.size()); }
  CCommandScript* GetAt(int index) const;
  // The index of the script stepped last.
  int GetIndex() const { return m_nIndex; }
  void SetIndex(int index) { m_nIndex = index; }

  // One step of the round: the index moves on by one (back to 0 at the
  // end) and that script is stepped once. A script that has ended, or whose
  // step ran out of memory (reported in the error box), is removed and
  // deleted; any other exception passes out with the script still on the
  // list. False when the list is empty.
  bool StepNext();
  // True while StepNext is inside a script's step.
  bool IsStepping() const { return m_pStepping != nullptr; }

  // Deletes every script and sets the index to 0. A script whose step is
  // running just now is deleted when its step returns.
  void Clear();

 private:
  void Remove(CCommandScript* script);

  std::vector<std::unique_ptr<CCommandScript>> m_scripts;
  int m_nIndex = 0;
  std::uint64_t m_nLastRunId = 0;
  std::recursive_mutex m_lock;
  CCommandScript* m_pStepping = nullptr;
  std::unique_ptr<CCommandScript> m_pDropped;  // removed during its own step
};
