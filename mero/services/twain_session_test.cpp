/*
 * Runs CTwainSession against a scripted source manager and checks the order of its calls, the
 * pages it hands on and the memory blocks it frees. The fixture binds FakeEntry through
 * SetTwainManagerLoader, and the entry finds the running test's FakeManager through a global
 * pointer, because the call itself carries no context. Enabling the source queues a ready page,
 * and ending the last transfer or resetting queues the request to close, so one PumpEvents plays a
 * whole scan. TakeLog empties the log as it reads it, so the next comparison covers only later
 * calls.
 */
#include "mero/services/twain_session.h"

#include "platform/win/global_memory.h"

#include <gtest/gtest.h>

#include <QObject>

#include <deque>
#include <string>
#include <vector>

namespace {

// A source manager with one source, scripted by the test; it writes down
// every call by its message name.
struct FakeManager {
  std::vector<std::string> log;
  // Makes a signed set answer TWRC_CHECKSTATUS, which leads the session to read the capability
  // back and set it again unsigned.
  bool checkStatusForSigned = false;
  // The value a GET reports, given as TWTY_UINT16. 65535 has the same 16 bits as the signed -1
  // that asks for all pages.
  TW_UINT16 currentCount = 0xFFFF;
  // The queue also decides what ENDXFER reports: a page is pending while results remain. A
  // transfer with the queue empty fails.
  std::deque<TW_UINT16> transfers;  // the result of each native transfer
  bool infoFails = false;
  // Keeps a page pending after ENDXFER even with no results queued, so a loop that relied on the
  // count alone would not end.
  bool endlessPages = false;
  std::deque<TW_UINT16> events;
  std::vector<HGLOBAL> handedOut;
};

// Set in SetUp and cleared in TearDown. FakeEntry uses it without a check, so a session may call
// the manager only between the two; the sessions are locals of the test bodies and are gone before
// TearDown.
FakeManager* g_fake = nullptr;

// Chooses by dat first and by msg within it. Both identities and the group are ignored, so no test
// here proves that they are passed correctly. A combination it does not know fails without a log
// entry.
TW_UINT16 FakeEntry(pTW_IDENTITY, pTW_IDENTITY, TW_UINT32 group, TW_UINT16 dat, TW_UINT16 msg,
                    TW_MEMREF data) {
  FakeManager& m = *g_fake;
  const auto note = [&](const char* what) { m.log.push_back(what); };
  if (dat == DAT_PARENT) {
    note(msg == MSG_OPENDSM ? "OPENDSM" : "CLOSEDSM");
    return TWRC_SUCCESS;
  }
  if (dat == DAT_IDENTITY) {
    auto* identity = static_cast<TW_IDENTITY*>(data);
    switch (msg) {
      case MSG_GETDEFAULT:
      case MSG_USERSELECT:
        note(msg == MSG_GETDEFAULT ? "GETDEFAULT" : "USERSELECT");
        identity->Id = 7;
        std::strcpy(identity->ProductName, "Flachbett");
        return TWRC_SUCCESS;
      case MSG_OPENDS:
        note("OPENDS");
        return TWRC_SUCCESS;
      case MSG_CLOSEDS:
        note("CLOSEDS");
        return TWRC_SUCCESS;
      default:
        return TWRC_FAILURE;
    }
  }
  if (dat == DAT_CAPABILITY) {
    auto* cap = static_cast<TW_CAPABILITY*>(data);
    if (msg == MSG_SET) {
      const auto* one = static_cast<TW_ONEVALUE*>(GlobalLock(cap->hContainer));
      const bool isSigned = one->ItemType == TWTY_INT16;
      // Item is unsigned, so a 16-bit -1 is logged as 65535 and only the type in the entry tells
      // the two attempts apart.
      const std::string entry =
          std::string(isSigned ? "SET INT16 " : "SET UINT16 ") + std::to_string(one->Item);
      GlobalUnlock(cap->hContainer);
      m.log.push_back(entry);
      return isSigned && m.checkStatusForSigned ? TWRC_CHECKSTATUS : TWRC_SUCCESS;
    }
    note("GET");
    // By the TWAIN rules the application frees the container that a GET returns.
    cap->hContainer = GlobalAlloc(GHND, sizeof(TW_ONEVALUE));
    auto* one = static_cast<TW_ONEVALUE*>(GlobalLock(cap->hContainer));
    one->ItemType = TWTY_UINT16;
    one->Item = m.currentCount;
    GlobalUnlock(cap->hContainer);
    return TWRC_SUCCESS;
  }
  if (dat == DAT_USERINTERFACE) {
    note(msg == MSG_ENABLEDS ? "ENABLEDS" : "DISABLEDS");
    if (msg == MSG_ENABLEDS) {
      static_cast<TW_USERINTERFACE*>(data)->ModalUI = 1;
      // Assigning instead of appending drops events left from an earlier run, so each enabling
      // starts with just the ready page.
      m.events = {MSG_XFERREADY};
    }
    return TWRC_SUCCESS;
  }
  // Event polls are not logged, so the expected lists do not depend on how often the session asks.
  // An empty queue answers TWRC_NOTDSEVENT, which ends PumpEvents.
  if (dat == DAT_EVENT) {
    auto* event = static_cast<TW_EVENT*>(data);
    if (m.events.empty()) return TWRC_NOTDSEVENT;
    event->TWMessage = m.events.front();
    m.events.pop_front();
    return TWRC_DSEVENT;
  }
  if (dat == DAT_IMAGEINFO) {
    note("IMAGEINFO");
    if (m.infoFails) return TWRC_FAILURE;
    auto* info = static_cast<TW_IMAGEINFO*>(data);
    info->BitsPerPixel = 1;
    info->ImageWidth = 8;
    info->ImageLength = 8;
    return TWRC_SUCCESS;
  }
  if (dat == DAT_IMAGENATIVEXFER) {
    note("NATIVEXFER");
    const TW_UINT16 rc = m.transfers.empty() ? TWRC_FAILURE : m.transfers.front();
    if (!m.transfers.empty()) m.transfers.pop_front();
    // A block is handed out for cancelled and failed transfers too, so the live block count shows
    // whether the session frees it on those paths.
    HGLOBAL block = GlobalAlloc(GHND, 64);
    m.handedOut.push_back(block);
    *static_cast<TW_HANDLE*>(data) = block;
    return rc;
  }
  if (dat == DAT_PENDINGXFERS) {
    auto* pending = static_cast<TW_PENDINGXFERS*>(data);
    if (msg == MSG_RESET) {
      note("RESET");
      pending->Count = 0;
      // The queued results are dropped as the pending pages would be, and the source then asks to
      // be closed.
      m.transfers.clear();
      m.events.push_back(MSG_CLOSEDSREQ);
      return TWRC_SUCCESS;
    }
    note("ENDXFER");
    // The count is a flag here, not the number left. With three results queued it is 1 after the
    // first and second page and 0 after the third, which queues the request to close.
    pending->Count = m.endlessPages || !m.transfers.empty() ? 1 : 0;
    if (pending->Count == 0) m.events.push_back(MSG_CLOSEDSREQ);
    return TWRC_SUCCESS;
  }
  (void)group;
  return TWRC_FAILURE;
}

class RecordingSession : public CTwainSession {
 public:
  void CopyImage(HGLOBAL dib, const TW_IMAGEINFO& info) override {
    // Locking proves that the block is still live during the callback.
    EXPECT_NE(GlobalLock(dib), nullptr);
    GlobalUnlock(dib);
    pages.push_back(info.BitsPerPixel);
  }
  void TransferFailed(const QString& text) override { failures << text; }
  std::vector<int> pages;
  QStringList failures;
};

class TwainSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_fake = &fake;
    // Must come before a test calls Init, which is where the loader is asked for the entry.
    SetTwainManagerLoader([] { return DSMENTRYPROC(&FakeEntry); });
    // The baseline for the leak checks: blocks that already existed do not count against the
    // session.
    liveBlocks = GlobalLiveBlockCount();
  }
  void TearDown() override {
    SetTwainManagerLoader(nullptr);
    g_fake = nullptr;
  }
  std::vector<std::string> TakeLog() {
    std::vector<std::string> log;
    log.swap(fake.log);
    return log;
  }
  FakeManager fake;
  QObject window;
  size_t liveBlocks = 0;
};

using Calls = std::vector<std::string>;

TEST_F(TwainSessionTest, AcquireSetsTheCountUnsignedWhenTheSourceWantsItSo) {
  fake.checkStatusForSigned = true;
  RecordingSession session;
  ASSERT_TRUE(session.Init(&window));
  EXPECT_TRUE(session.IsManagerOpen());
  EXPECT_TRUE(session.Acquire(-1));
  // The signed attempt is answered with a check status, so the count is read and sent again as
  // unsigned before the source is enabled.
  EXPECT_EQ(TakeLog(), (Calls{"OPENDSM", "GETDEFAULT", "OPENDS", "SET INT16 65535", "GET",
                              "SET UINT16 65535", "ENABLEDS"}));
  EXPECT_EQ(session.GetImageCount(), -1);
  EXPECT_TRUE(session.IsSourceEnabled());
  EXPECT_EQ(session.GetModalInterface(), 1);
}

// A page cancelled in the source is not handed on, its block is freed all
// the same, and the pages after it still come; the source's request to be
// closed closes it, and the next Acquire opens it again.
TEST_F(TwainSessionTest, CancelledPagesAreSkippedAndEveryBlockIsFreed) {
  fake.transfers = {TWRC_XFERDONE, TWRC_CANCEL, TWRC_XFERDONE};
  RecordingSession session;
  ASSERT_TRUE(session.Init(&window));
  ASSERT_TRUE(session.Acquire(-1));
  session.PumpEvents();
  // Three transfers with the middle one cancelled leave two pages, each recorded with the 1 bit
  // per pixel that IMAGEINFO reports.
  EXPECT_EQ(session.pages, (std::vector<int>{1, 1}));
  EXPECT_TRUE(session.failures.isEmpty());
  EXPECT_EQ(GlobalLiveBlockCount(), liveBlocks);
  EXPECT_FALSE(session.IsSourceOpen());
  EXPECT_TRUE(session.HasSource());
  TakeLog();
  fake.transfers = {TWRC_XFERDONE};
  ASSERT_TRUE(session.Acquire(1));
  // GETDEFAULT is missing because the choice outlives the closing, and the signed count is
  // accepted at once, so no GET follows.
  EXPECT_EQ(TakeLog(), (Calls{"OPENDS", "SET INT16 1", "ENABLEDS"}));
}

// The information of a pending page that cannot be read stops the loop:
// the pending pages are reset once and the failure is told, however many
// pages the source still claims.
TEST_F(TwainSessionTest, UnreadablePageInformationStopsTheTransfer) {
  fake.infoFails = true;
  fake.endlessPages = true;
  RecordingSession session;
  ASSERT_TRUE(session.Init(&window));
  ASSERT_TRUE(session.Acquire(-1));
  TakeLog();
  // A null message will do, since FakeEntry answers from its own queue and does not look at the
  // event.
  EXPECT_TRUE(session.ProcessMessage(nullptr));
  EXPECT_EQ(TakeLog(), (Calls{"IMAGEINFO", "RESET"}));
  ASSERT_EQ(session.failures.size(), 1);
  EXPECT_TRUE(session.failures[0].contains(QStringLiteral("abgebrochen")));
  EXPECT_TRUE(session.pages.empty());
  // A failed transfer stops in the same way.
  session.PumpEvents();
  // endlessPages stays set, so the second run also has to end through RESET.
  fake.infoFails = false;
  fake.transfers = {TWRC_FAILURE};
  ASSERT_TRUE(session.Acquire(-1));
  TakeLog();
  session.PumpEvents();
  EXPECT_EQ(TakeLog(), (Calls{"IMAGEINFO", "NATIVEXFER", "RESET", "DISABLEDS", "CLOSEDS"}));
  EXPECT_EQ(session.failures.size(), 2);
  EXPECT_EQ(GlobalLiveBlockCount(), liveBlocks);
}

TEST_F(TwainSessionTest, ReleaseClosesFromAnyState) {
  RecordingSession session;
  ASSERT_TRUE(session.Init(&window));
  ASSERT_TRUE(session.Acquire(2));
  TakeLog();
  session.Release();
  // Closing runs in the reverse order of opening: source disabled, source closed, manager closed.
  EXPECT_EQ(TakeLog(), (Calls{"DISABLEDS", "CLOSEDS", "CLOSEDSM"}));
  EXPECT_FALSE(session.IsDriverLoaded());
  EXPECT_TRUE(session.HasSource());
  // Unloaded, every call is refused.
  EXPECT_FALSE(session.Acquire(1));
  session.SelectSource();
  EXPECT_EQ(session.GetReturnCode(), TWRC_FAILURE);
  EXPECT_TRUE(TakeLog().empty());
}

TEST_F(TwainSessionTest, WithoutAManagerOrAWindowNothingLoads) {
  RecordingSession session;
  EXPECT_FALSE(session.Init(nullptr));
  SetTwainManagerLoader([] { return DSMENTRYPROC(nullptr); });
  EXPECT_FALSE(session.Init(&window));
  EXPECT_FALSE(session.IsDriverLoaded());
  session.SelectSource();
  EXPECT_EQ(session.GetReturnCode(), TWRC_FAILURE);
  // Neither refused Init reached the fake: the null window stopped the first although a working
  // entry was bound, and the second had no entry to call.
  EXPECT_TRUE(TakeLog().empty());
}

}  // namespace
