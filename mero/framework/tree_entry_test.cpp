/*
 * Exercises tree entries inside a live document: numbering and lookup by id, copying, view hints,
 * request routing, clipboard, drop and deletion. The fixture's document starts with a root group,
 * and entries are hung below it through two helpers that announce the insertion to a recording
 * view. Because hints and the modified flag build up during setup, tests clear them just before
 * the step they check. Entries attached straight to a document, without a parent list, are deleted
 * by the test that made them.
 */
#include "mero/framework/tree_entry.h"

#include "mero/framework/hint.h"
#include "mero/framework/pattern_test_entries.h"
#include "mero/framework/requests.h"

#include <gtest/gtest.h>

namespace {

// GoogleTest builds a new fixture for each test, so numbering starts afresh: the root has 1 and
// the first added entry gets 2.
class TreeEntryTest : public ::testing::Test {
 protected:
  // Runs once per test within the same process, so the class registration is repeated. The
  // clipboard is handed over as a pointer to a fixture member, which is why TearDown takes it back
  // before that member is destroyed.
  void SetUp() override {
    RegisterTestEntryClasses();
    SetEntryClipboard(&clipboard);
    doc.AddView(&view);
  }
  void TearDown() override { SetEntryClipboard(nullptr); }

  // Appends a new text element to the group's elements (announced).
  CFormular_Text* AddText(CTest_Gruppe* group, const QString& name) {
    CFormular_Text* text = NewText(name);
    // ListRef is used instead of GetList because a group without children has a null list until
    // its first child arrives. The group's list then holds the element, so tests do not delete it.
    text->AddChild(group->ListRef(CTest_Gruppe::kElemente), group, TRUE);
    return text;
  }
  CTest_Gruppe* AddGroup(CTest_Gruppe* group, const QString& name) {
    CTest_Gruppe* sub = NewGroup(name);
    sub->AddChild(group->ListRef(CTest_Gruppe::kUntergruppen), group, TRUE);
    return sub;
  }
  // Dereferences the data note unchecked, so the entry must already have one.
  static int Id(const CTreeEntry* e) { return e->GetDataNote()->GetId(); }

  CMemoryClipboard clipboard;
  CTestDocument doc;
  CRecordingView view;
};

TEST_F(TreeEntryTest, AttachingNumbersEntriesFromOneAndRegistersThem) {
  CFormular_Text* a = AddText(doc.Root(), QStringLiteral("A"));
  CFormular_Text* b = AddText(doc.Root(), QStringLiteral("B"));
  // The root took 1 when the document was set up, so the two texts get 2 and 3. An id nobody
  // holds, such as 99, is looked up as null.
  EXPECT_EQ(Id(doc.Root()), 1);
  EXPECT_EQ(Id(a), 2);
  EXPECT_EQ(Id(b), 3);
  EXPECT_EQ(doc.FindEntryById(3), b);
  EXPECT_EQ(doc.FindEntryById(1), doc.Root());
  EXPECT_EQ(doc.FindEntryById(99), nullptr);
}

TEST_F(TreeEntryTest, ClashingIdGetsTheNextNumberAndBothAreFound) {
  CFormular_Text* a = AddText(doc.Root(), QStringLiteral("A"));
  CFormular_Text* b = NewText(QStringLiteral("B"));
  auto* note = new CDataNote;
  // B arrives carrying 2, the number A already holds. The entry registered first keeps its number
  // and the newcomer moves on to 3, so both stay reachable.
  note->SetId(Id(a));
  b->SetDataNote(note);
  b->AddChild(doc.Root()->ListRef(CTest_Gruppe::kElemente), doc.Root(), FALSE);
  EXPECT_EQ(Id(a), 2);
  EXPECT_EQ(Id(b), 3);
  EXPECT_EQ(doc.FindEntryById(2), a);
  EXPECT_EQ(doc.FindEntryById(3), b);
  // Attaching again changes nothing.
  b->AttachToDocument(&doc);
  EXPECT_EQ(Id(b), 3);
}

TEST_F(TreeEntryTest, TwoDocumentsKeepTheSameIdApartEvenAboveTwoToTheTwenty) {
  CTestDocument second;
  // The example needs neighbouring document numbers. With documents 1 and 2, (1 << 20) + (1 << 20)
  // and (2 << 20) + 0 are both 2097152, so a key summed that way would mix up the two entries.
  ASSERT_EQ(second.GetDocumentNumber(), doc.GetDocumentNumber() + 1);
  second.SetParentDocument(&doc);  // one tree: the first document is the root
  CFormular_Text* a = NewText(QStringLiteral("A"));
  CFormular_Text* b = NewText(QStringLiteral("B"));
  auto* na = new CDataNote;
  na->SetId(1 << 20);
  a->SetDataNote(na);
  auto* nb = new CDataNote;
  // A preset id of 0 is kept as it is and not taken as a request for a new number.
  nb->SetId(0);
  b->SetDataNote(nb);
  a->AttachToDocument(&doc);
  b->AttachToDocument(&second);
  // With (number << 20) + id these two keys were equal.
  EXPECT_EQ(Id(a), 1 << 20);
  EXPECT_EQ(Id(b), 0);
  EXPECT_EQ(doc.FindEntryById(1 << 20), a);
  EXPECT_EQ(second.FindEntryById(0), b);
  delete a;
  delete b;
  // The link is undone while both documents exist; second is destroyed at the end of this
  // function, before the fixture's doc.
  second.SetParentDocument(nullptr);
}

TEST_F(TreeEntryTest, DestroyingAnEntryLeavesAnotherRegistrationOfItsKey) {
  CFormular_Text* a = AddText(doc.Root(), QStringLiteral("A"));
  CFormular_Text* copy = static_cast<CFormular_Text*>(a->Snapshot());
  // The copy has A's id and document but is not in the registry. Its destructor must therefore
  // check that the registered entry is itself, not just that the key matches, or A could no longer
  // be found.
  copy->SetDocument(&doc);  // same key, never registered
  delete copy;
  EXPECT_EQ(doc.FindEntryById(Id(a)), a);
}

TEST_F(TreeEntryTest, DeleteContentsStartsNumbersAgainAtOne) {
  // This plain document has no root holding 1, so its first entry gets that number. The entry is
  // deleted before DeleteContents, after which the next one gets 1 again instead of 2.
  CTreeDocument plain;
  CFormular_Text* first = NewText(QStringLiteral("A"));
  first->AttachToDocument(&plain);
  EXPECT_EQ(Id(first), 1);
  delete first;
  plain.DeleteContents();
  CFormular_Text* text = NewText(QStringLiteral("A"));
  text->AttachToDocument(&plain);
  EXPECT_EQ(Id(text), 1);
  delete text;
}

TEST_F(TreeEntryTest, SnapshotHasNoChildrenCloneHasTheSubtree) {
  CTest_Gruppe* g = AddGroup(doc.Root(), QStringLiteral("G"));
  AddText(g, QStringLiteral("A"));
  AddGroup(g, QStringLiteral("H"));
  g->SetFlags(1);

  // Snapshot and Clone both hand ownership to the caller. A snapshot keeps fields, flags and id,
  // but its child lists are null rather than empty.
  std::unique_ptr<CTreeEntry> snap(g->Snapshot());
  auto* s = static_cast<CTest_Gruppe*>(snap.get());
  EXPECT_EQ(s->GetBezeichnung(), QStringLiteral("G"));
  EXPECT_EQ(s->GetList(CTest_Gruppe::kElemente), nullptr);
  EXPECT_EQ(s->GetFlags(), 1);
  EXPECT_EQ(Id(s), Id(g));

  std::unique_ptr<CTreeEntry> clone(g->Clone());
  auto* c = static_cast<CTest_Gruppe*>(clone.get());
  ASSERT_NE(c->GetList(CTest_Gruppe::kElemente), nullptr);
  ASSERT_EQ(c->GetList(CTest_Gruppe::kElemente)->GetSize(), 1);
  auto* child = static_cast<CFormular_Text*>(c->GetList(CTest_Gruppe::kElemente)->GetAt(0));
  EXPECT_EQ(child->GetBezeichnung(), QStringLiteral("A"));
  // The copied child must point to the clone as its parent; a pointer to the original group would
  // tie the two trees together.
  EXPECT_EQ(child->GetParent(), c);
  EXPECT_EQ(c->GetList(CTest_Gruppe::kUntergruppen)->GetSize(), 1);

  // Children do not count in the comparison; fields do.
  EXPECT_TRUE(g->IsEqual(s));
  EXPECT_FALSE(g->IsEqual(nullptr));
  s->SetBezeichnung(QStringLiteral("other"));
  EXPECT_FALSE(g->IsEqual(s));
}

TEST_F(TreeEntryTest, InsertingAnnouncesAfterTheVisibleSiblingOrFirst) {
  CFormular_Text* a = AddText(doc.Root(), QStringLiteral("A"));
  CFormular_Text* b = AddText(doc.Root(), QStringLiteral("B"));
  // A had no visible sibling before it, so it is announced as first; B is announced with A as the
  // entry to go after.
  ASSERT_EQ(view.Codes(), (std::vector<LPARAM>{kHintInsertFirst, kHintInsertAfter}));
  EXPECT_EQ(view.hints[0].entry, a);
  EXPECT_EQ(view.hints[0].select, 0);
  EXPECT_EQ(view.hints[1].sibling, a);
  view.hints.clear();
  // A sibling in the next list still counts as preceding (array order).
  CTest_Gruppe* g = AddGroup(doc.Root(), QStringLiteral("G"));
  ASSERT_EQ(view.Codes(), std::vector<LPARAM>{kHintInsertAfter});
  EXPECT_EQ(doc.Root()->GetPrecedingVisibleChild(g), b);
  EXPECT_EQ(doc.Root()->GetPrecedingVisibleChild(a), nullptr);
  // A child of none of the lists goes after the last shown child of all.
  CFormular_Text stranger;
  // The stranger sits in no list, so the search runs through all of them and ends at the last
  // child, G.
  EXPECT_EQ(doc.Root()->GetPrecedingVisibleChild(&stranger), g);
}

TEST_F(TreeEntryTest, ApplyChangeAndCommitTellTheViewsAndMarkModified) {
  CFormular_Text* a = AddText(doc.Root(), QStringLiteral("A"));
  view.hints.clear();
  doc.SetModifiedFlag(FALSE);
  a->ApplyChange(0);
  ASSERT_EQ(view.Codes(), std::vector<LPARAM>{kHintEntryChanged});
  // The qualified call reads CDocument's own flag and bypasses any override in the derived
  // documents.
  EXPECT_TRUE(doc.CDocument::IsModified());
  // A nonzero flag stands for a pending change here: CommitChange resets it to 0 and marks the
  // document modified.
  a->SetFlags(1);
  doc.SetModifiedFlag(FALSE);
  EXPECT_TRUE(a->CommitChange());
  EXPECT_EQ(a->GetFlags(), 0);
  EXPECT_TRUE(doc.CDocument::IsModified());
}

TEST_F(TreeEntryTest, RequestRoutingOwnAnswerThenChildListsInTheirGuardsThenBase) {
  CTest_Gruppe* g = AddGroup(doc.Root(), QStringLiteral("G"));
  AddText(g, QStringLiteral("A"));
  AddText(g, QStringLiteral("B"));
  AddGroup(g, QStringLiteral("H"));

  CTestProbeRequest probe;
  EXPECT_TRUE(g->HandleRequest(&probe));
  // The group answers first, then its lists follow in array order: elements A and B, then subgroup
  // H.
  EXPECT_EQ(probe.visits, (std::vector<std::string>{"own:G", "own:A", "own:B", "own:H"}));

  // A throwing child ends its list only; the next list still gets it.
  CTestProbeRequest guarded;
  guarded.throwAt = QStringLiteral("A");
  EXPECT_TRUE(g->HandleRequest(&guarded));
  // B is missing because the guard surrounds the whole Elemente list, not each child. H in the
  // following list is still reached, and the call still returns TRUE.
  EXPECT_EQ(guarded.visits, (std::vector<std::string>{"own:G", "own:A", "own:H"}));

  // An answer that does not continue keeps the request from the children.
  CTestProbeRequest stop;
  stop.stopAt = QStringLiteral("G");
  g->HandleRequest(&stop);
  EXPECT_EQ(stop.visits, std::vector<std::string>{"own:G"});

  // Refused by AppliesTo: no own answer, the children still get it.
  CTestProbeRequest refused;
  refused.refuse = QStringLiteral("G");
  g->HandleRequest(&refused);
  EXPECT_EQ(refused.visits, (std::vector<std::string>{"own:A", "own:B", "own:H"}));

  // The base handling runs after the children: it finds the target.
  CFindEntryRequest find;
  find.SetTarget(g);
  g->HandleRequest(&find);
  EXPECT_EQ(find.GetFound(), 1);
}

TEST_F(TreeEntryTest, TreeExportLineStopsTheRequestAtTheEntry) {
  CTest_Gruppe* g = AddGroup(doc.Root(), QStringLiteral("G"));
  AddText(g, QStringLiteral("A"));
  CTreeExportRequest line;
  g->HandleRequest(&line);
  // A is counted in NumberChilds but gets no line of its own, since the group's answer ends the
  // request. G is the second entry, so the text begins with ID "2".
  EXPECT_EQ(line.GetText(),
            QStringLiteral("\n  {ID: \"%1\", Bezeichnung: \"G\", icon:\"Test_Gruppe.jpg\", "
                           "NumberChilds:1},")
                .arg(Id(g)));
}

TEST_F(TreeEntryTest, FieldValueRequestTravelsUpAndLeerwertAnswersEmpty) {
  CTest_Gruppe* g = AddGroup(doc.Root(), QStringLiteral("leerwert"));
  CFormular_Text* a = AddText(g, QString());
  a->SetFieldValue(QStringLiteral("Text"), QStringLiteral("t"));
  CFieldValueRequest own(QStringLiteral("Text"));
  // Starting from "old" shows that the request really was answered, which matters below where the
  // expected answer is empty.
  own.SetValue(QStringLiteral("old"));
  a->HandleRequestUp(&own);
  EXPECT_EQ(own.GetValue(), QStringLiteral("t"));
  // Empty in the element, "leerwert" in the group: empty answer.
  CFieldValueRequest up(QStringLiteral("Bezeichnung"));
  up.SetValue(QStringLiteral("old"));
  a->HandleRequestUp(&up);
  EXPECT_EQ(up.GetValue(), QString());
}

TEST_F(TreeEntryTest, SendAlongPathAndBuildPath) {
  CTest_Gruppe* g = AddGroup(doc.Root(), QStringLiteral("G"));
  AddText(g, QStringLiteral("A"));
  CTestProbeRequest probe;
  // The path names lists, separated by a backslash. Only entries in the last list receive the
  // request, so G is passed through without a visit.
  EXPECT_TRUE(doc.Root()->SendAlongPath(QStringLiteral("Untergruppen\\Elemente"), &probe));
  EXPECT_EQ(probe.visits, std::vector<std::string>{"own:A"});
  CTestProbeRequest none;
  EXPECT_FALSE(doc.Root()->SendAlongPath(QStringLiteral("Nichts"), &none));

  CFormular_Text* a = static_cast<CFormular_Text*>(g->GetList(CTest_Gruppe::kElemente)->GetAt(0));
  CStringArray path;
  ASSERT_TRUE(a->BuildPath(path));
  // List names stand at 1 and 3, and the entry's own id comes last: root is 1, G is 2 and A is 3,
  // so path[4] is "3". An entry without a parent fails and leaves the array empty.
  ASSERT_EQ(path.GetSize(), 5);
  EXPECT_EQ(path[1], QStringLiteral("Untergruppen"));
  EXPECT_EQ(path[3], QStringLiteral("Elemente"));
  EXPECT_EQ(path[4], QString::number(Id(a)));

  CFormular_Text loose;
  CStringArray empty;
  EXPECT_FALSE(loose.BuildPath(empty));
  EXPECT_EQ(empty.GetSize(), 0);
}

TEST_F(TreeEntryTest, CopyAndPasteGivesTheCopyAndItsSubtreeNewNumbers) {
  CTest_Gruppe* g = AddGroup(doc.Root(), QStringLiteral("G"));
  CFormular_Text* a = AddText(g, QStringLiteral("A"));
  g->Copy();
  // H is added after the copy so that the position shows: the paste must land between G and H, at
  // index 1.
  CTest_Gruppe* h = AddGroup(doc.Root(), QStringLiteral("H"));
  view.hints.clear();
  // Own type on a group: inserted as the next sibling.
  g->Paste();
  CObArray* groups = doc.Root()->GetList(CTest_Gruppe::kUntergruppen);
  ASSERT_EQ(groups->GetSize(), 3);
  auto* copy = static_cast<CTest_Gruppe*>(groups->GetAt(1));
  EXPECT_EQ(groups->GetAt(2), h);
  EXPECT_EQ(copy->GetBezeichnung(), QStringLiteral("G"));
  // The originals still hold their ids, so the pasted group and the text inside it both need new
  // ones.
  EXPECT_NE(Id(copy), Id(g));
  auto* copiedText = static_cast<CFormular_Text*>(copy->GetList(CTest_Gruppe::kElemente)->GetAt(0));
  EXPECT_NE(Id(copiedText), Id(a));
  EXPECT_EQ(doc.FindEntryById(Id(copiedText)), copiedText);
  EXPECT_EQ(doc.FindEntryById(Id(a)), a);
  EXPECT_EQ(copy->GetFlags(), 0);  // committed
  ASSERT_FALSE(view.hints.empty());
  EXPECT_EQ(view.hints[0].code, kHintInsertAfter);
  // A pasted entry is announced with select 1, whereas the helpers' insertions carry 0.
  EXPECT_EQ(view.hints[0].select, 1);
  EXPECT_EQ(view.hints[0].sibling, g);
  EXPECT_EQ(doc.added.back(), copiedText);  // the entry-added hook reached the subtree
}

TEST_F(TreeEntryTest, PastingAChildTypeInsertsItAsFirstChild) {
  CTest_Gruppe* g = AddGroup(doc.Root(), QStringLiteral("G"));
  AddText(g, QStringLiteral("B"));
  CFormular_Text* a = AddText(doc.Root(), QStringLiteral("A"));
  a->Copy();
  // The text's type belongs in the group's element list, so it goes inside the group at index 0,
  // ahead of B, and not beside the group.
  g->Paste();
  CObArray* elements = g->GetList(CTest_Gruppe::kElemente);
  ASSERT_EQ(elements->GetSize(), 2);
  EXPECT_EQ(static_cast<CFormular_Text*>(elements->GetAt(0))->GetBezeichnung(),
            QStringLiteral("A"));
}

TEST_F(TreeEntryTest, MoveByDropKeepsNumbersAndRemovesTheSourceAfterwards) {
  CTest_Gruppe* source = AddGroup(doc.Root(), QStringLiteral("S"));
  CTest_Gruppe* moved = AddGroup(source, QStringLiteral("M"));
  CFormular_Text* inner = AddText(moved, QStringLiteral("I"));
  CTest_Gruppe* target = AddGroup(doc.Root(), QStringLiteral("T"));
  const int movedId = Id(moved);
  const int innerId = Id(inner);
  std::unique_ptr<CEntryMimeData> data = moved->CreateDataSource();
  ASSERT_TRUE(data);
  ASSERT_TRUE(MoveEntryByDrop(moved, target, *data, &doc));
  EXPECT_EQ(source->GetList(CTest_Gruppe::kUntergruppen)->GetSize(), 0);
  CObArray* groups = target->GetList(CTest_Gruppe::kUntergruppen);
  ASSERT_EQ(groups->GetSize(), 1);
  auto* arrived = static_cast<CTest_Gruppe*>(groups->GetAt(0));
  EXPECT_EQ(Id(arrived), movedId);
  EXPECT_EQ(doc.FindEntryById(movedId), arrived);
  auto* arrivedInner =
      static_cast<CTreeEntry*>(arrived->GetList(CTest_Gruppe::kElemente)->GetAt(0));
  EXPECT_EQ(Id(arrivedInner), innerId);
  EXPECT_EQ(doc.FindEntryById(innerId), arrivedInner);
  EXPECT_FALSE(g_bMoveInProgress);
}

TEST_F(TreeEntryTest, FailedMoveKeepsTheSourceWithItsNumbers) {
  CTest_Gruppe* source = AddGroup(doc.Root(), QStringLiteral("S"));
  CFormular_Text* moved = AddText(source, QStringLiteral("M"));
  CTest_Gruppe* target = AddGroup(doc.Root(), QStringLiteral("T"));
  std::unique_ptr<CEntryMimeData> data = moved->CreateDataSource();
  // Corrupt archive bytes: the target cannot build its copy.
  CEntryMimeData broken;
  QByteArray bytes = data->GetData(CFormular_Text::Info().GetMimeType());
  // Cutting three bytes leaves the MIME type recognisable but the archive too short to read. The
  // source must stay in its list and registered, and the target's list is still null because
  // nothing was inserted.
  bytes.chop(3);
  broken.SetData(CFormular_Text::Info().GetMimeType(), bytes);
  EXPECT_FALSE(MoveEntryByDrop(moved, target, broken, &doc));
  EXPECT_EQ(source->GetList(CTest_Gruppe::kElemente)->GetSize(), 1);
  EXPECT_EQ(target->GetList(CTest_Gruppe::kElemente), nullptr);
  EXPECT_EQ(doc.FindEntryById(Id(moved)), moved);
  // A drop into its own subtree is refused before anything happens.
  std::unique_ptr<CEntryMimeData> own = source->CreateDataSource();
  // Source and target are the same group, which counts as its own subtree. The root keeps both S
  // and T.
  EXPECT_FALSE(MoveEntryByDrop(source, source, *own, &doc));
  EXPECT_EQ(doc.Root()->GetList(CTest_Gruppe::kUntergruppen)->GetSize(), 2);
}

TEST_F(TreeEntryTest, DragOverAcceptsReadableDataOnly) {
  CFormular_Text* a = AddText(doc.Root(), QStringLiteral("A"));
  std::unique_ptr<CEntryMimeData> data = a->CreateDataSource();
  // A leaf takes the types of its child-type list (inserted after it).
  EXPECT_TRUE(a->CreateFromDataObject(*data, 0));
  CEntryMimeData other;
  other.SetData(kPlainTextMimeType, "x");
  EXPECT_FALSE(a->CreateFromDataObject(other, 0));
  EXPECT_TRUE(a->CanDrop(*data, DROPEFFECT_COPY, &doc));
  // One element came from AddText, so just one of the two accepting calls above inserted another.
  EXPECT_EQ(doc.Root()->GetList(CTest_Gruppe::kElemente)->GetSize(), 2);
}

TEST_F(TreeEntryTest, DeleteWithConfirmAsksAndRemovesOnYesOnly) {
  CScriptedPrompt prompt;
  CFormular_Text* a = AddText(doc.Root(), QStringLiteral("A"));
  // Makes A the shown entry, so that the later check proves the global is reset and does not point
  // to a deleted entry.
  g_pShownEntry = a;
  prompt.answer = PromptAnswer::No;
  // Answering No still returns TRUE: the command counts as handled even though nothing was
  // removed.
  EXPECT_TRUE(a->OnCommand(ID_BEARBEITEN_LOESCHEN, 0, &doc));
  EXPECT_EQ(doc.Root()->GetList(CTest_Gruppe::kElemente)->GetSize(), 1);
  EXPECT_EQ(prompt.asked.value(0), QStringLiteral("Eintrag wirklich löschen?"));
  prompt.answer = PromptAnswer::Yes;
  view.hints.clear();
  doc.SetModifiedFlag(FALSE);
  EXPECT_TRUE(a->OnCommand(ID_BEARBEITEN_LOESCHEN, 0, &doc));
  EXPECT_EQ(doc.Root()->GetList(CTest_Gruppe::kElemente)->GetSize(), 0);
  EXPECT_EQ(view.Codes(), std::vector<LPARAM>{kHintEntryRemoved});
  EXPECT_EQ(g_pShownEntry, nullptr);
  // The list is not cleared between the two commands, so a size of 1 also shows that the refused
  // deletion was never reported.
  EXPECT_EQ(doc.deleting.size(), 1u);
  EXPECT_TRUE(doc.CDocument::IsModified());
}

}  // namespace
