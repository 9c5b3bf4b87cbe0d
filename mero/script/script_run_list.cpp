#include "mero/script/script_run_list.h"

#include "mero/panes/pane_fill.h"
#include "mero/script/command_script.h"
#include "mero/script/script_error_window.h"
#include "mero/script/script_parser.h"
#include "mero/services/path_utils.h"
#include "platform/mfc/exception.h"
#include "platform/ui/prompt.h"

#include <QFileInfo>

#include <algorithm>
#include <new>
#include <utility>

namespace {

ScriptMessageSink& MessageSink() {
  static ScriptMessageSink sink;
  return sink;
}

}  // namespace

ScriptMessageSink SetScriptMessageSink(ScriptMessageSink sink) {
  return std::exchange(MessageSink(), std::move(sink));
}

void WriteScriptMessage(const QString& kind, const QString& message) {
  if (MessageSink()) {
    MessageSink()(kind, message);
  } else {
    AddScriptMessage(kind, message);
  }
}

namespace {

// A script is outside input: a name may point at a device that never ends
// (/dev/zero) or at a file far larger than any script.
void CheckScriptFile(const QString& path) {
  const QFileInfo info(path);
  if (!info.exists()) return;  // the loader reports it
  if (!info.isFile()) throw CFileException(CFileException::accessDenied, path);
  if (info.size() > kMaxScriptFileSize) {
    throw CFileException(CFileException::generic, path, QStringLiteral("Datei zu groß"));
  }
}

}  // namespace

std::unique_ptr<CCommandScript> LoadCommandScript(const QString& path) {
  for (;;) {
    CheckScriptFile(path);
    CScriptParser parser;
    parser.LoadFile(path);
    if (auto script = ParseScript(parser)) {
      script->SetSourceText(parser.GetText());
      script->SetFilePath(path);
      return script;
    }
    CErrorwin record;
    record.SetScriptText(parser.GetText());
    record.SetErrorPosition(parser.GetErrorPosition());
    record.SetMessage(parser.GetErrorText());
    if (!record.Edit(nullptr)) return nullptr;
    // A text that cannot be written leaves the file as it was: the same
    // error shows again, and the user can cancel.
    WriteTextFile(path, record.GetScriptText());
  }
}

// --- CScriptRunList --------------------------------------------------------------------------

CScriptRunList::CScriptRunList() = default;
CScriptRunList::~CScriptRunList() = default;

CScriptRunList& CScriptRunList::Get() {
  static CScriptRunList list;
  return list;
}

CCommandScript& CScriptRunList::Append(std::unique_ptr<CCommandScript> script) {
  const std::lock_guard guard(m_lock);
  CCommandScript& appended = *script;
  appended.SetRunId(++m_nLastRunId);
  appended.BeginRun();
  m_scripts.push_back(std::move(script));
  return appended;
}

bool CScriptRunList::Contains(const CCommandScript* script) const {
  return std::any_of(m_scripts.begin(), m_scripts.end(),
                     [script](const auto& entry) { return entry.get() == script; });
}

bool CScriptRunList::ContainsRun(std::uint64_t runId) const {
  return std::any_of(m_scripts.begin(), m_scripts.end(),
                     [runId](const auto& entry) { return entry->GetRunId() == runId; });
}

CCommandScript* CScriptRunList::GetAt(int index) const {
  if (index < 0 || index >= GetCount()) return nullptr;
  return m_scripts[static_cast<std::size_t>(index)].get();
}

void CScriptRunList::Remove(CCommandScript* script) {
  const std::lock_guard guard(m_lock);
  // Scripts may have come and gone during the step: look it up anew.
  const auto found = std::find_if(m_scripts.begin(), m_scripts.end(),
                                  [script](const auto& entry) { return entry.get() == script; });
  if (found != m_scripts.end()) m_scripts.erase(found);
}

bool CScriptRunList::StepNext() {
  if (m_scripts.empty()) return false;
  if (++m_nIndex >= GetCount() || m_nIndex < 0) m_nIndex = 0;
  CCommandScript* script = GetAt(m_nIndex);
  bool running = false;
  m_pStepping = script;
  try {
    running = script->StepRun();
  } catch (const std::bad_alloc&) {
    m_pStepping = nullptr;
    m_pDropped.reset();
    ui::MessageBox(QStringLiteral("Nicht genügend Arbeitsspeicher."), ui::MB_OK);
    Remove(script);
    return true;
  } catch (const CScriptBoundException& bound) {
    // The script ends (all of them for the bound of running scripts); the
    // error window shows it at the statement that went beyond the bound.
    m_pStepping = nullptr;
    const bool dropped = m_pDropped != nullptr;
    if (!dropped) {
      CErrorwin record;
      record.SetScriptText(script->GetSourceText());
      record.SetErrorPosition(std::max(0, script->GetPosition()));
      record.SetMessage(bound.GetErrorMessage());
      if (bound.EndsEveryScript())
        Clear();
      else
        Remove(script);
      record.Edit(nullptr);
    }
    m_pDropped.reset();
    return true;
  } catch (...) {
    m_pStepping = nullptr;
    m_pDropped.reset();  // a script cleared during its own step goes now
    throw;
  }
  m_pStepping = nullptr;
  if (m_pDropped) {
    m_pDropped.reset();
    return true;
  }
  if (!running) Remove(script);
  return true;
}

void CScriptRunList::Clear() {
  const std::lock_guard guard(m_lock);
  for (auto& script : m_scripts) {
    if (script.get() == m_pStepping) m_pDropped = std::move(script);
  }
  m_scripts.clear();
  m_nIndex = 0;
}
