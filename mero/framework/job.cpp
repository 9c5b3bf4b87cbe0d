#include "mero/framework/job.h"

#include "platform/win/tick_count.h"

#include <exception>
#include <memory>
#include <utility>

ITickClock::~ITickClock() = default;

namespace {
class CSystemTickClock : public ITickClock {
 public:
  DWORD GetTick() const override { return GetTickCount(); }
};

// True when the tick has reached the due tick. The difference is read as
// signed so that a due tick just after the wrap of the count is not taken
// as long past; delays are far below 2^31 ms.
bool IsDue(DWORD now, DWORD due) {
  return static_cast<int32_t>(now - due) >= 0;
}
}  // namespace

const ITickClock& SystemTickClock() {
  static const CSystemTickClock clock;
  return clock;
}

CJob::CJob() : m_nDue(GetTickCount()) {}
CJob::~CJob() = default;

CFunctionJob::CFunctionJob(QString name, DWORD delay, BOOL runOnFlush, std::function<void()> work)
    : m_strName(std::move(name)),
      m_nDelay(delay),
      m_bRunOnFlush(runOnFlush),
      m_work(std::move(work)) {}
CFunctionJob::~CFunctionJob() = default;

void CFunctionJob::Execute() {
  if (m_work) m_work();
}

CJobQueue::CJobQueue(const ITickClock* clock) : m_pClock(clock ? clock : &SystemTickClock()) {}

CJobQueue::~CJobQueue() {
  // Jobs still queued at exit are not run.
  for (CJob* job : m_jobs) delete job;
}

CJobQueue& CJobQueue::Instance() {
  static CJobQueue queue;
  return queue;
}

void CJobQueue::SetClock(const ITickClock* clock) {
  std::lock_guard lock(m_mutex);
  m_pClock = clock ? clock : &SystemTickClock();
}

void CJobQueue::AddJob(CJob* job) {
  if (!job) return;
  std::unique_ptr<CJob> owned(job);
  if (GetFlushing()) return;  // offered during a flush: discarded
  const QString name = owned->GetName();
  const DWORD due = m_pClock->GetTick() + owned->GetDelay();
  owned->SetDue(due);
  std::lock_guard lock(m_mutex);
  for (CJob* queued : m_jobs) {
    if (queued->GetName() == name) {
      queued->SetDue(due);
      return;  // the new job goes with owned
    }
  }
  m_jobs.push_back(owned.release());
}

void CJobQueue::AppendJob(CJob* job) {
  if (!job) return;
  std::unique_ptr<CJob> owned(job);
  if (GetFlushing()) return;
  owned->SetDue(m_pClock->GetTick() + owned->GetDelay());
  std::lock_guard lock(m_mutex);
  m_jobs.push_back(owned.release());
}

void CJobQueue::RemoveJob(const QString& name) {
  std::unique_ptr<CJob> removed;
  {
    std::lock_guard lock(m_mutex);
    for (auto it = m_jobs.begin(); it != m_jobs.end(); ++it) {
      if ((*it)->GetName() == name) {
        removed.reset(*it);
        m_jobs.erase(it);
        break;
      }
    }
  }
  // Deleted outside the lock: a job's destructor may touch the queue.
}

void CJobQueue::Clear() {
  std::vector<CJob*> jobs;
  {
    std::lock_guard lock(m_mutex);
    jobs.swap(m_jobs);
  }
  for (auto it = jobs.rbegin(); it != jobs.rend(); ++it) delete *it;
}

bool CJobQueue::IsEmpty() const {
  std::lock_guard lock(m_mutex);
  return m_jobs.empty();
}

int CJobQueue::GetCount() const {
  std::lock_guard lock(m_mutex);
  return static_cast<int>(m_jobs.size());
}

const CJob* CJobQueue::FindJob(const QString& name) const {
  std::lock_guard lock(m_mutex);
  for (const CJob* job : m_jobs) {
    if (job->GetName() == name) return job;
  }
  return nullptr;
}

void CJobQueue::Step() {
  if (GetFlushing()) return;
  std::unique_ptr<CJob> due;
  {
    std::lock_guard lock(m_mutex);
    for (auto it = m_jobs.begin(); it != m_jobs.end(); ++it) {
      if (IsDue(m_pClock->GetTick(), (*it)->GetDue())) {
        due.reset(*it);
        m_jobs.erase(it);
        break;
      }
    }
  }
  // Run without the lock held, so that Execute may queue or remove jobs.
  // The job is deleted even when its work throws.
  if (due) due->Execute();
}

int CJobQueue::Flush() {
  if (IsEmpty()) return 1;
  SetFlushing(1);
  struct FlagReset {
    CJobQueue* queue;
    ~FlagReset() { queue->SetFlushing(0); }
  } reset{this};
  std::exception_ptr failure;
  for (;;) {
    std::unique_ptr<CJob> job;
    {
      std::lock_guard lock(m_mutex);
      if (m_jobs.empty()) break;
      job.reset(m_jobs.front());
      m_jobs.erase(m_jobs.begin());
    }
    // A failing job must not cost the jobs behind it their run (they are
    // the writes that must not be lost): the first failure is passed on
    // once the queue is empty.
    try {
      if (job->RunOnFlush()) job->Execute();
    } catch (...) {
      if (!failure) failure = std::current_exception();
    }
  }
  if (failure) std::rethrow_exception(failure);
  return 0;
}

CTickStamp::CTickStamp(const ITickClock* clock)
    : m_pClock(clock ? clock : &SystemTickClock()), m_nDelay(0), m_nStart(m_pClock->GetTick()) {}

CTickStamp::CTickStamp(DWORD delay, const ITickClock* clock)
    : m_pClock(clock ? clock : &SystemTickClock()), m_nDelay(delay), m_nStart(0) {}

CTickStamp::~CTickStamp() = default;
