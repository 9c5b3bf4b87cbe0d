/*
 * Drives CJobQueue and CTickStamp with a clock that moves only when a test moves it, so each due
 * tick can be checked to the millisecond. The jobs made by the fixture append their name to one
 * list, and the tests read from that list what ran and in which order. Nothing runs by itself: a
 * test queues jobs, moves the clock and calls Step or Flush. The last three tests place ticks
 * around the 32-bit wrap and at the exact edge of a delay.
 */
#include "mero/framework/job.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace {

// Records what ran, in order.
class JobQueueTest : public ::testing::Test {
 protected:
  // The caller must hand the job to the queue, which deletes it. The name is captured by value
  // because the function outlives this call.
  CJob* Job(const QString& name, DWORD delay, BOOL onFlush = FALSE) {
    return new CFunctionJob(name, delay, onFlush, [this, name] { ran.push_back(name); });
  }
  // Steps every 200 ms, as the main frame's timer does, until the time.
  void StepUntil(DWORD until) {
    while (clock.GetTick() < until) {
      clock.Advance(200);
      queue.Step();
    }
  }

  // Declared before the queue, which keeps a pointer to it: members are destroyed in reverse
  // order, so the clock outlives the queue.
  CManualTickClock clock{10000};
  CJobQueue queue{&clock};
  std::vector<QString> ran;
};

TEST_F(JobQueueTest, SameNameWithinTheDelayRunsOnceAfterTheLast) {
  const QString name = QStringLiteral("jbSuchen");
  queue.AddJob(Job(name, 2000));
  clock.Advance(1500);
  queue.AddJob(Job(name, 2000));  // moves the due tick to 13500
  EXPECT_EQ(queue.GetCount(), 1);
  // Past the first due tick of 12000: had the second job not moved it, the step would run the job
  // here.
  clock.Set(13400);
  queue.Step();
  EXPECT_TRUE(ran.empty());
  clock.Set(13500);
  queue.Step();
  EXPECT_EQ(ran, std::vector<QString>{name});
  EXPECT_TRUE(queue.IsEmpty());
}

// The names differ only in the case of one letter. Were they taken as equal, the second save would
// be dropped as a repeat of the first.
TEST_F(JobQueueTest, NamesCompareExactly) {
  queue.AddJob(Job(QStringLiteral("SAVE /a/Ordner.inf"), 100));
  queue.AddJob(Job(QStringLiteral("SAVE /A/Ordner.inf"), 100));
  EXPECT_EQ(queue.GetCount(), 2);
}

// Both jobs are due at 10000, yet the step at 10200 takes only the first and leaves the other for
// the next step.
TEST_F(JobQueueTest, OneDueJobPerStepInQueueOrder) {
  queue.AddJob(Job(QStringLiteral("first"), 0));
  queue.AddJob(Job(QStringLiteral("second"), 0));
  clock.Advance(200);
  queue.Step();
  EXPECT_EQ(ran, std::vector<QString>{QStringLiteral("first")});
  clock.Advance(200);
  queue.Step();
  EXPECT_EQ(ran, (std::vector<QString>{QStringLiteral("first"), QStringLiteral("second")}));
}

// At 10000 the step passes over the job due at 11000 instead of stopping at it.
TEST_F(JobQueueTest, ALaterQueuedDueJobRunsBeforeAnEarlierOneNotYetDue) {
  queue.AddJob(Job(QStringLiteral("slow"), 1000));
  queue.AddJob(Job(QStringLiteral("quick"), 0));
  queue.Step();
  EXPECT_EQ(ran, std::vector<QString>{QStringLiteral("quick")});
}

// The clock does not move here: a due tick equal to now counts as reached.
TEST_F(JobQueueTest, DelayZeroRunsAtTheNextStep) {
  queue.AddJob(Job(QStringLiteral("jbAktualisieren"), 0));
  queue.Step();
  EXPECT_EQ(ran.size(), 1u);
}

// The second save moves the due tick from 10100 to 10150, so the step at 10149 finds nothing and
// the one at 10150 runs it.
TEST_F(JobQueueTest, TwoSavesFiftyMsApartWriteOnce100MsAfterTheSecond) {
  const QString save = QStringLiteral("SAVE /p/Ordner.inf");
  queue.AddJob(Job(save, 100, TRUE));
  clock.Advance(50);
  queue.AddJob(Job(save, 100, TRUE));
  clock.Advance(99);
  queue.Step();
  EXPECT_TRUE(ran.empty());
  clock.Advance(1);
  queue.Step();
  EXPECT_EQ(ran.size(), 1u);
}

// The clock stays at 10000 although the saves are due at 10100: a flush does not look at due
// ticks.
TEST_F(JobQueueTest, FlushRunsOnlyRunOnFlushJobsAndDropsTheRest) {
  queue.AddJob(Job(QStringLiteral("SAVE /p/Ordner.inf"), 100, TRUE));
  queue.AddJob(Job(QStringLiteral("jbSuchen"), 2000));
  queue.AddJob(Job(QStringLiteral("SAVE /q/Ordner.inf"), 100, TRUE));
  EXPECT_EQ(queue.Flush(), 0);
  EXPECT_EQ(ran, (std::vector<QString>{QStringLiteral("SAVE /p/Ordner.inf"),
                                       QStringLiteral("SAVE /q/Ordner.inf")}));
  EXPECT_TRUE(queue.IsEmpty());
  EXPECT_EQ(queue.GetFlushing(), 0);
}

TEST_F(JobQueueTest, FlushOfAnEmptyQueueAnswersOne) {
  EXPECT_EQ(queue.Flush(), 1);
  EXPECT_EQ(queue.GetFlushing(), 0);
}

TEST_F(JobQueueTest, AJobOfferedDuringAFlushIsDiscarded) {
  queue.AddJob(new CFunctionJob(QStringLiteral("save"), 0, TRUE, [this] {
    EXPECT_EQ(queue.GetFlushing(), 1);
    queue.AddJob(Job(QStringLiteral("follow-up"), 0, TRUE));
    queue.AppendJob(Job(QStringLiteral("appended"), 0, TRUE));
    queue.Step();  // does nothing while flushing
  }));
  queue.Flush();
  EXPECT_TRUE(queue.IsEmpty());
  EXPECT_TRUE(ran.empty());
}

// Step takes the job off the list and releases the mutex before running it; with the mutex held,
// these calls would lock it a second time. Only the new job is left, since a step runs one job.
TEST_F(JobQueueTest, AJobMayQueueAndRemoveJobsFromItsWork) {
  queue.AddJob(Job(QStringLiteral("old"), 5000));
  queue.AddJob(new CFunctionJob(QStringLiteral("chain"), 0, FALSE, [this] {
    queue.RemoveJob(QStringLiteral("old"));
    queue.AddJob(Job(QStringLiteral("next"), 0));
  }));
  queue.Step();
  ASSERT_EQ(queue.GetCount(), 1);
  EXPECT_NE(queue.FindJob(QStringLiteral("next")), nullptr);
}

TEST_F(JobQueueTest, RemoveJobTakesTheFirstOfThatNameOnly) {
  // AppendJob is needed to get two jobs of one name; AddJob would merge them.
  queue.AppendJob(Job(QStringLiteral("a"), 0));
  queue.AppendJob(Job(QStringLiteral("a"), 0));
  queue.RemoveJob(QStringLiteral("a"));
  EXPECT_EQ(queue.GetCount(), 1);
  queue.RemoveJob(QStringLiteral("missing"));
  EXPECT_EQ(queue.GetCount(), 1);
  queue.Clear();
  EXPECT_TRUE(queue.IsEmpty());
  EXPECT_TRUE(ran.empty());
}

// The job leaves the list before it runs, so the exception cannot leave it queued to fail again at
// each step.
TEST_F(JobQueueTest, AThrowingJobIsGoneAndTheQueueGoesOn) {
  queue.AddJob(
      new CFunctionJob(QStringLiteral("bad"), 0, FALSE, [] { throw std::runtime_error("x"); }));
  queue.AddJob(Job(QStringLiteral("good"), 0));
  EXPECT_THROW(queue.Step(), std::runtime_error);
  queue.Step();
  EXPECT_EQ(ran, std::vector<QString>{QStringLiteral("good")});
}

// The failing job stands in front on purpose: the save behind it must run before the exception
// comes out, and the flushing flag must be back at 0.
TEST_F(JobQueueTest, AFailingJobDuringAFlushDoesNotCostTheOthersTheirRun) {
  queue.AddJob(
      new CFunctionJob(QStringLiteral("bad"), 0, TRUE, [] { throw std::runtime_error("x"); }));
  queue.AddJob(Job(QStringLiteral("SAVE /p/Ordner.inf"), 100, TRUE));
  EXPECT_THROW(queue.Flush(), std::runtime_error);
  EXPECT_EQ(ran, std::vector<QString>{QStringLiteral("SAVE /p/Ordner.inf")});
  EXPECT_TRUE(queue.IsEmpty());
  EXPECT_EQ(queue.GetFlushing(), 0);
}

// A job queued just before the 32-bit tick count wraps must neither run
// at once nor wait for the next wrap.
TEST_F(JobQueueTest, DueTicksAcrossTheWrapOfTheTickCount) {
  clock.Set(0xFFFFFF00u);
  queue.AddJob(Job(QStringLiteral("wrap"), 0x200));  // due at 0x100 after the wrap
  // Now minus due is 0xFFFFFE00, which is -512 when read as signed, so the job waits. A plain
  // comparison of the ticks would run it at once.
  queue.Step();
  EXPECT_TRUE(ran.empty());
  clock.Set(0x50);
  queue.Step();
  EXPECT_TRUE(ran.empty());
  clock.Set(0x100);
  queue.Step();
  EXPECT_EQ(ran.size(), 1u);

  clock.Set(0xFFFFFFF0u);
  queue.AddJob(Job(QStringLiteral("late"), 0));
  clock.Set(0x10);  // the count wrapped before the step
  // The due tick is 0xFFFFFFF0 and the difference 0x20, so the job is 32 ms late and runs,
  // although now is the smaller number.
  queue.Step();
  EXPECT_EQ(ran.size(), 2u);
}

TEST(TickStamp, ExpiresOnlyAfterMoreThanTheDelay) {
  CManualTickClock clock(500);
  CTickStamp stamp(3000, &clock);
  EXPECT_EQ(stamp.GetStart(), 0u);
  // A stamp made with a delay starts at tick 0, so it must be restarted before it measures from
  // now.
  stamp.Restart();
  clock.Advance(3000);
  EXPECT_FALSE(stamp.IsExpired());
  clock.Advance(1);
  EXPECT_TRUE(stamp.IsExpired());
  EXPECT_EQ(stamp.Elapsed(), 3001u);
}

TEST(TickStamp, DefaultStartsNowWithNoDelayAndWraps) {
  CManualTickClock clock(0xFFFFFFFFu);
  CTickStamp stamp(&clock);
  EXPECT_EQ(stamp.GetDelay(), 0u);
  EXPECT_FALSE(stamp.IsExpired());
  stamp.Restart(10);
  clock.Advance(11);  // wraps to 10
  EXPECT_EQ(stamp.Elapsed(), 11u);
  EXPECT_TRUE(stamp.IsExpired());
}

}  // namespace
