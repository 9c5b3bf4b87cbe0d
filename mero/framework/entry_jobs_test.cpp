/*
 * These tests drive the update job through a queue on a hand-moved clock, so the delay is checked
 * without waiting. The fixture attaches a recording view to a document before each test and
 * removes it afterwards. Tests queue a job, advance the clock, step the queue, then look at what
 * the view recorded.
 */
#include "mero/framework/entry_jobs.h"

#include "mero/framework/hint.h"
#include "mero/framework/tree_document.h"
#include "mero/framework/tree_entry.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

class RecordingView : public CView {
 public:
  void OnUpdate(CView* /*sender*/, LPARAM hint, CObject* hintObject) override {
    hints.push_back(hint);
    if (auto* changed = dynamic_cast<CHintEntryChanged*>(hintObject))
      entries.push_back(changed->GetEntry());
  }
  std::vector<LPARAM> hints;
  std::vector<CTreeEntry*> entries;
};

class UpdateJobTest : public ::testing::Test {
 protected:
  void SetUp() override { document.AddView(&view); }
  void TearDown() override { document.RemoveView(&view); }

  CManualTickClock clock{0};
  CJobQueue queue{&clock};
  CTreeDocument document;
  RecordingView view;
};

TEST_F(UpdateJobTest, BroadcastsHintOneAndMarksTheDocumentModified) {
  CTreeEntry entry;
  entry.SetDocument(&document);
  // Cleared before the job is queued, so a set flag at the end comes from the job.
  document.SetModifiedFlag(FALSE);
  queue.AddJob(new CUpdateEntryJob(&entry));
  // One millisecond short of the 300 ms delay: this step must run nothing.
  clock.Advance(299);
  queue.Step();
  EXPECT_TRUE(view.hints.empty());
  clock.Advance(1);
  queue.Step();
  EXPECT_EQ(view.hints, std::vector<LPARAM>{kHintEntryChanged});
  EXPECT_EQ(view.entries, std::vector<CTreeEntry*>{&entry});
  EXPECT_TRUE(document.IsModified());
  entry.SetDocument(nullptr);
}

TEST_F(UpdateJobTest, AnEntryWithoutDocumentOrDeletedMeanwhileIsLeftAlone) {
  CTreeEntry loose;
  queue.AddJob(new CUpdateEntryJob(&loose));
  clock.Advance(300);
  queue.Step();
  EXPECT_TRUE(view.hints.empty());

  auto doomed = std::make_unique<CTreeEntry>();
  doomed->SetDocument(&document);
  queue.AddJob(new CUpdateEntryJob(doomed.get()));
  // The entry's destruction reaches the job's Unlink, which clears the pointer, so Execute returns
  // at its first check.
  doomed.reset();  // deleted before the job runs
  clock.Advance(300);
  queue.Step();  // ASan reports a use of the freed entry here otherwise
  EXPECT_TRUE(view.hints.empty());
  EXPECT_TRUE(queue.IsEmpty());
}

TEST_F(UpdateJobTest, ADroppedJobLeavesNoRecordInTheEntry) {
  CTreeEntry entry;
  queue.AddJob(new CUpdateEntryJob(&entry));
  EXPECT_EQ(entry.GetBackRefList().GetRecordCount(), 1);
  queue.Flush();  // not run on flush: deleted
  EXPECT_EQ(entry.GetBackRefList().GetRecordCount(), 0);
}

}  // namespace
