/*
 * Checks the type ids, the cast by id, payloads sent through a small tree, and the two-pass
 * progress run. The progress tests use no real entries: a fake subtree asks the request once per
 * entry and counts the accepted ones. Their fixture installs a popup factory that keeps plain
 * pointers to the popup, which are valid only while the run lasts.
 */
#include "mero/framework/request.h"

#include "mero/framework/pattern_test_entries.h"
#include "mero/framework/requests.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

namespace {

// No other test here asks for the ids of these two classes, so the test of first use sees them
// being handed out.
class CFreshRequestA : public CTreeRequest {
  DECLARE_TREE_REQUEST(CFreshRequestA)
};
class CFreshRequestB : public CTreeUpRequest {
  DECLARE_TREE_REQUEST(CFreshRequestB)
};
IMPLEMENT_TREE_REQUEST(CFreshRequestA)
IMPLEMENT_TREE_REQUEST(CFreshRequestB)

TEST(TypeIdCounter, FirstIdIs1002ThenCounts) {
  // A counter of its own, so the result does not depend on ids already taken in the process. Its
  // count goes from 1 to 2, which gives 2 + 1000 = 1002.
  CTreeTypeIdCounter counter;
  EXPECT_EQ(counter.NextId(), 1002);
  EXPECT_EQ(counter.NextId(), 1003);
}

TEST(RequestTypeId, TakenOnFirstUseAndKept) {
  // Must be read before the first TypeId call, which raises the count.
  const int countBefore = CTreeTypeIdCounter::Instance().GetCount();
  const int a = CFreshRequestA::TypeId();
  EXPECT_EQ(a, countBefore + 1 + 1000);
  // Up requests draw from the same counter as down requests, so ids stay distinct across both
  // bases.
  CFreshRequestB b;
  EXPECT_EQ(b.GetTypeId(), a + 1);  // the next class asked gets the next id
  CFreshRequestA instance;
  EXPECT_EQ(instance.GetTypeId(), a);
  EXPECT_EQ(CFreshRequestA::TypeId(), a);
  EXPECT_GE(a, 1002);
}

TEST(RequestTypeId, EveryCatalogueClassHasItsOwnId) {
  const int ids[] = {CCountDocumentsRequest::TypeId(), CSearchRequest::TypeId(),
                     CFolderPathRequest::TypeId(),     CFieldValueRequest::TypeId(),
                     CXmlWriteRequest::TypeId(),       CPastedRequest::TypeId()};
  for (size_t i = 0; i < std::size(ids); ++i) {
    EXPECT_GE(ids[i], 1002);
    // Comparing with the earlier ids only covers each pair once and never an id with itself.
    for (size_t j = 0; j < i; ++j) EXPECT_NE(ids[i], ids[j]);
  }
}

TEST(RequestAs, MatchesOnlyItsOwnClass) {
  CCountDocumentsRequest count;
  CTreeRequest* request = &count;
  EXPECT_EQ(RequestAs<CCountDocumentsRequest>(request), &count);
  EXPECT_EQ(RequestAs<CUnmarkAllRequest>(request), nullptr);
  // The cast gives the template a pointer type to deduce Base from; a bare nullptr has none.
  EXPECT_EQ(RequestAs<CCountDocumentsRequest>(static_cast<CTreeRequest*>(nullptr)), nullptr);
  CFolderPathRequest path;
  CTreeUpRequest* up = &path;
  EXPECT_EQ(RequestAs<CFolderPathRequest>(up), &path);
}

// A request that no entry answers travels the whole subtree (the base
// refuses no entry) and comes back with the values it was built with.
TEST(RequestPayload, ARequestNobodyAnswersComesBackAsItWasBuilt) {
  RegisterTestEntryClasses();
  CTestDocument doc;
  CTest_Gruppe* group = NewGroup(QStringLiteral("G"));
  group->AddChild(doc.Root()->ListRef(CTest_Gruppe::kUntergruppen), doc.Root(), FALSE);
  CFormular_Text* text = NewText(QStringLiteral("T"));
  text->AddChild(group->ListRef(CTest_Gruppe::kElemente), group, FALSE);

  CSearchRequest search;
  EXPECT_TRUE(search.AppliesTo(text));
  search.SetSearchText(QStringLiteral("RECHNUNG"));
  EXPECT_TRUE(doc.Root()->HandleRequest(&search));
  EXPECT_EQ(search.GetSearchText(), QStringLiteral("RECHNUNG"));
  EXPECT_EQ(search.GetPopup(), nullptr);
  EXPECT_EQ(search.GetExamined(), 0);
  EXPECT_EQ(search.GetFound(), 0);

  // Up: an unknown field has no value anywhere on the way to the root.
  CFieldValueRequest field(QStringLiteral("Gibt es nicht"));
  EXPECT_TRUE(text->HandleRequestUp(&field));
  EXPECT_EQ(field.GetFieldName(), QStringLiteral("Gibt es nicht"));
  EXPECT_TRUE(field.GetValue().isEmpty());
  EXPECT_TRUE(field.GetName().isEmpty());

  // The index request's dates start at the time it is built.
  CAutoIndexRequest index;
  EXPECT_EQ(index.GetDate1().GetStatus(), COleDateTime::valid);
  // The value counts days, so 1.0 allows a day of difference and the check also holds across
  // midnight.
  EXPECT_LT(std::abs(index.GetDate1().m_dt - COleDateTime::GetCurrentTime().m_dt), 1.0);
}

TEST(RequestPayload, RemapCarriesTheRenumberedPairs) {
  CRenumberRequest renumber;
  renumber.GetIdPairs().push_back({3, 7});
  CRemapIdsRequest remap;
  // The request keeps only a pointer to the pairs, so the renumber request that holds them has to
  // outlive its use.
  remap.SetIdPairs(&renumber.GetIdPairs());
  ASSERT_EQ(remap.GetIdPairs()->size(), 1u);
  EXPECT_EQ(remap.GetIdPairs()->front(), (CIdPair{3, 7}));
}

// A subtree of n entries as the handler sees it: each entry asks the
// request whether it applies, and the applying ones do one unit of work.
struct FakeSubtree {
  int entries = 0;
  int worked = 0;
  // The default -1 never matches, since the work count is at least 1 when compared.
  int cancelAfter = -1;  // cancel the popup after this many units of work
  CSilentProgressPopup* popup = nullptr;

  BOOL Handle(CTreeRequest& request) {
    for (int i = 0; i < entries; ++i) {
      // In the counting pass every call is refused, so the work count stays 0 until the second
      // pass.
      if (!request.AppliesTo(nullptr)) continue;
      ++worked;
      // Takes effect from the next entry on: with 5 entries and a cancel after 2, the second is
      // still worked, the third to fifth are refused, and the count ends at 2.
      if (worked == cancelAfter && popup) popup->Cancel();
    }
    return TRUE;
  }
};

class CRun : public CProgressRequest {
  DECLARE_TREE_REQUEST(CRun)
};
IMPLEMENT_TREE_REQUEST(CRun)

class ProgressRun : public ::testing::Test {
 protected:
  void SetUp() override {
    SetProgressPopupFactory([this](const QString& title) {
      titles.push_back(title);
      auto popup = std::make_unique<CSilentProgressPopup>();
      // Taken before ownership passes to the run. After the run both pointers dangle, so they are
      // read only inside a handler.
      last = popup.get();
      tree.popup = popup.get();
      return popup;
    });
  }
  // The factory captures this fixture, so it has to be taken out before the fixture is destroyed.
  void TearDown() override { SetProgressPopupFactory(nullptr); }

  BOOL Run(CProgressRequest& request) {
    return RunProgressRequest(request, [this](CTreeRequest& r) { return tree.Handle(r); });
  }

  std::vector<QString> titles;
  CSilentProgressPopup* last = nullptr;
  FakeSubtree tree;
};

TEST_F(ProgressRun, CountsThenWorksWithTheRangeSet) {
  tree.entries = 3;
  CRun request;
  request.SetTitle(QStringLiteral("Berechne..."));
  request.SetTextPrefix(QStringLiteral("Dokument"));
  EXPECT_TRUE(Run(request));
  EXPECT_EQ(titles, std::vector<QString>{QStringLiteral("Berechne...")});
  EXPECT_EQ(tree.worked, 3);  // no handler ran in the counting pass
  EXPECT_EQ(request.GetPopup(), nullptr);
  EXPECT_EQ(request.GetCounting(), 0);
}

TEST_F(ProgressRun, PopupShowsRangeAndText) {
  tree.entries = 2;
  CRun request;
  request.SetTextPrefix(QStringLiteral("Seite"));
  int upper = -1;
  QString text;
  bool shown = false;
  // The values are copied inside the handler because the popup is gone once the run returns. Each
  // pass overwrites them, so those of the work pass remain.
  RunProgressRequest(request, [&](CTreeRequest& r) {
    BOOL answer = tree.Handle(r);
    upper = last->GetUpper();
    text = last->GetText();
    shown = last->IsShown();
    return answer;
  });
  EXPECT_EQ(upper, 2);
  EXPECT_EQ(text, QStringLiteral("Seite 0"));  // the work pass does not move the count
  EXPECT_TRUE(shown);
}

TEST_F(ProgressRun, NothingCountedSkipsTheWorkPass) {
  tree.entries = 0;
  CRun request;
  int passes = 0;
  // With no entries the count stays 0 and the handler is called only once; the popup was not
  // cancelled, so the answer is still TRUE.
  EXPECT_TRUE(RunProgressRequest(request, [&](CTreeRequest& r) {
    ++passes;
    return tree.Handle(r);
  }));
  EXPECT_EQ(passes, 1);
}

TEST_F(ProgressRun, CancelRefusesTheRestAndAnswersFalse) {
  tree.entries = 5;
  tree.cancelAfter = 2;
  CRun request;
  EXPECT_FALSE(Run(request));
  EXPECT_EQ(tree.worked, 2);
}

TEST_F(ProgressRun, AThrowingPassLeavesNoDanglingPopup) {
  CRun request;
  // The throw comes in the counting pass, when the request already points at the popup; the run
  // clears the pointer and rethrows the same exception.
  EXPECT_THROW(
      RunProgressRequest(request, [](CTreeRequest&) -> BOOL { throw std::runtime_error("x"); }),
      std::runtime_error);
  EXPECT_EQ(request.GetPopup(), nullptr);
}

// Runs outside the fixture, so no factory of the tests is installed. The run uses its popup
// without a null check, so the default has to supply one.
TEST(ProgressRunDefault, WorksWithoutAnInstalledPopup) {
  FakeSubtree tree;
  tree.entries = 4;
  // A local class cannot have the static data member that the request macro declares, so it
  // overrides GetTypeId by hand.
  class CLocal : public CProgressRequest {
   public:
    int GetTypeId() const override { return 0; }
  } request;
  EXPECT_TRUE(RunProgressRequest(request, [&](CTreeRequest& r) { return tree.Handle(r); }));
  EXPECT_EQ(tree.worked, 4);
}

}  // namespace
