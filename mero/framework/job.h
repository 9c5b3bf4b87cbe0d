// Deferred jobs: work that must not run inside the handler that causes it
// (writing a folder file after a change, showing a document after a
// selection, searching after the user stops typing). A job has a name and
// a delay; the one program-wide queue (CJobQueue::Instance) is stepped by
// the main frame's timer every 200 ms and runs at most one due job per
// step. Queuing a job whose name is queued already only moves the queued
// job's due tick, so a burst of changes runs once. A flush runs the jobs
// that must not be lost and drops the rest.
//
// Time comes from an ITickClock so that tests drive it; ticks are 32-bit
// milliseconds that wrap, and every comparison is of differences.
#pragma once

#include "platform/mfc/object.h"
#include "platform/win/win_types.h"

#include <QString>

#include <functional>
#include <mutex>
#include <vector>

class ITickClock {
 public:
  virtual ~ITickClock();
  virtual DWORD GetTick() const = 0;
};

// The system tick count (GetTickCount).
const ITickClock& SystemTickClock();

// A clock that tests move by hand.
class CManualTickClock : public ITickClock {
 public:
  explicit CManualTickClock(DWORD start = 0) : m_nNow(start) {}
  DWORD GetTick() const override { return m_nNow; }
  void Set(DWORD now) { m_nNow = now; }
  void Advance(DWORD milliseconds) { m_nNow += milliseconds; }

 private:
  DWORD m_nNow;
};

class CJob : public CObject {
 public:
  // The due tick starts at now: the delay of a derived class is not known
  // yet; queuing sets the real due tick.
  CJob();
  ~CJob() override;

  virtual DWORD GetDue() const { return m_nDue; }
  virtual void SetDue(DWORD due) { m_nDue = due; }
  // The job's work; the base does nothing.
  virtual void Execute() {}
  virtual QString GetName() const { return QString(); }
  virtual DWORD GetDelay() const { return 0; }
  // Whether a flush runs the job (TRUE) or drops it.
  virtual BOOL RunOnFlush() const { return FALSE; }

 private:
  DWORD m_nDue;
};

// A job whose work is a function; for the jobs that need no class of their
// own.
class CFunctionJob : public CJob {
 public:
  CFunctionJob(QString name, DWORD delay, BOOL runOnFlush, std::function<void()> work);
  ~CFunctionJob() override;
  void Execute() override;
  QString GetName() const override { return m_strName; }
  DWORD GetDelay() const override { return m_nDelay; }
  BOOL RunOnFlush() const override { return m_bRunOnFlush; }

 private:
  QString m_strName;
  DWORD m_nDelay;
  BOOL m_bRunOnFlush;
  std::function<void()> m_work;
};

// The queue owns its jobs and deletes each after it ran, was replaced by a
// job of the same name, was removed, dropped by a flush or discarded.
// The mutex keeps the list consistent and is never held while a job runs,
// so a job may queue or remove jobs from its Execute.
class CJobQueue : public CObject {
 public:
  explicit CJobQueue(const ITickClock* clock = nullptr);
  ~CJobQueue() override;

  // The job list of the whole program.
  static CJobQueue& Instance();

  // The timer step: runs the first queued job whose due tick has come.
  virtual void Step();
  // Runs the run-on-flush jobs in queue order and deletes every job; a job
  // offered meanwhile is discarded. Answers 1 when the queue was empty
  // already, else 0. A job that throws does not stop the others; the first
  // exception is passed on after the queue is empty.
  virtual int Flush();
  virtual int GetFlushing() const { return m_nFlushing; }
  virtual void SetFlushing(int flushing) { m_nFlushing = flushing; }

  // Takes the job (made with new) and queues it, or moves the due tick of
  // the queued job of the same name (exact comparison) and deletes it.
  void AddJob(CJob* job);
  // Queues without looking for the name.
  void AppendJob(CJob* job);
  // Removes and deletes the first queued job of that name (exact).
  void RemoveJob(const QString& name);
  // Deletes every job, the last first, running none.
  void Clear();
  bool IsEmpty() const;
  int GetCount() const;
  // The queued job of that name, or null (for tests and diagnostics).
  const CJob* FindJob(const QString& name) const;

  const ITickClock& GetClock() const { return *m_pClock; }
  // Null returns to the system clock.
  void SetClock(const ITickClock* clock);

 private:
  const ITickClock* m_pClock;
  mutable std::mutex m_mutex;
  std::vector<CJob*> m_jobs;
  int m_nFlushing = 0;
};

// A start tick and a delay; expired once more than the delay has passed.
class CTickStamp : public CObject {
 public:
  // Delay 0, start now.
  explicit CTickStamp(const ITickClock* clock = nullptr);
  // That delay, start 0.
  explicit CTickStamp(DWORD delay, const ITickClock* clock = nullptr);
  ~CTickStamp() override;

  virtual DWORD GetDelay() const { return m_nDelay; }
  virtual void SetDelay(DWORD delay) { m_nDelay = delay; }
  virtual DWORD GetStart() const { return m_nStart; }
  virtual void SetStart(DWORD start) { m_nStart = start; }

  // now - start, wrapping like the tick count.
  DWORD Elapsed() const { return m_pClock->GetTick() - m_nStart; }
  void Restart() { m_nStart = m_pClock->GetTick(); }
  void Restart(DWORD delay) {
    m_nStart = m_pClock->GetTick();
    m_nDelay = delay;
  }
  bool IsExpired() const { return m_nDelay < Elapsed(); }

 private:
  const ITickClock* m_pClock;
  DWORD m_nDelay;
  DWORD m_nStart;
};
