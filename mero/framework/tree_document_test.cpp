/*
 * Checks the document's numbering, its save prompt, the hint that makes views commit edits, and
 * the id map both alone and through entries. The map alone runs against a std::map with made-up
 * pointers, while the later tests attach real entries and watch the map follow as they are
 * attached, share a key or are deleted. Entries must go before their document, because deleting
 * one takes its key out of the document's map.
 */
#include "mero/framework/tree_document.h"

#include "mero/framework/hint.h"
#include "mero/framework/pattern_test_entries.h"
#include "platform/mfc/archive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <vector>

namespace {

// A document that remembers whether it was saved.
class CSavingDocument : public CTreeDocument {
 public:
  // Only counts the call and gives the chosen result, so a test can play a failing save without
  // touching a file.
  BOOL DoFileSave() override {
    ++saves;
    return saveResult;
  }
  int saves = 0;
  BOOL saveResult = TRUE;
};

TEST(TreeDocumentTest, NumbersCountUpAcrossDocuments) {
  CTreeDocument first;
  CTreeDocument second;
  // Compared with each other and not with fixed numbers, because the counter runs through the
  // whole process and other tests make documents too.
  EXPECT_EQ(second.GetDocumentNumber(), first.GetDocumentNumber() + 1);
  EXPECT_EQ(CTreeDocument::GetDocumentCounter(), second.GetDocumentNumber() + 1);
  second.SetParentDocument(&first);
  EXPECT_EQ(second.GetRootDocument(), &first);
  EXPECT_EQ(first.GetRootDocument(), &first);
}

TEST(TreeDocumentTest, ClosingAnUnmodifiedDocumentAsksNothingButCommitsEdits) {
  CScriptedPrompt prompt;
  CSavingDocument doc;
  CRecordingView view;
  doc.AddView(&view);
  EXPECT_TRUE(doc.SaveModified());
  EXPECT_TRUE(prompt.asked.isEmpty());
  // Exactly one hint: SaveModified asks IsModified once and returns when the flag is clear.
  EXPECT_EQ(view.Codes(), std::vector<LPARAM>{kHintCommitEdits});
}

TEST(TreeDocumentTest, SavePromptAnswers) {
  struct Case {
    PromptAnswer answer;
    BOOL saveResult;
    BOOL expected;
    int saves;
  } cases[] = {{PromptAnswer::Cancel, TRUE, FALSE, 0},
               {PromptAnswer::No, TRUE, TRUE, 0},
               {PromptAnswer::Yes, TRUE, TRUE, 1},
               {PromptAnswer::Yes, FALSE, FALSE, 1}};
  // A new prompt and document each round keep the counts and questions of one case out of the
  // next. In the last case the save is tried once, fails, and SaveModified answers FALSE.
  for (const Case& c : cases) {
    CScriptedPrompt prompt;
    prompt.answer = c.answer;
    CSavingDocument doc;
    doc.saveResult = c.saveResult;
    doc.SetModifiedFlag(TRUE);
    EXPECT_EQ(doc.SaveModified(), c.expected);
    EXPECT_EQ(doc.saves, c.saves);
    // The document has neither path nor title here, so the question falls back to the placeholder
    // name.
    EXPECT_EQ(prompt.asked.value(0), QStringLiteral("Änderungen in Unbenannt speichern?"));
  }
  CScriptedPrompt prompt;
  CSavingDocument named;
  named.SetTitle(QStringLiteral("Projekt"));
  named.SetModifiedFlag(TRUE);
  named.SaveModified();
  EXPECT_EQ(prompt.asked.value(0), QStringLiteral("Änderungen in Projekt speichern?"));
}

TEST(TreeDocumentTest, StoringBroadcastsCommitBeforeAnythingIsWritten) {
  CTreeDocument doc;
  CRecordingView view;
  doc.AddView(&view);
  CArchive ar = CArchive::ForStoring();
  doc.Serialize(ar);
  EXPECT_EQ(view.Codes(), std::vector<LPARAM>{kHintCommitEdits});
  // The base class writes nothing of its own, so the archive stays empty although the hint went
  // out.
  EXPECT_TRUE(ar.GetData().isEmpty());
}

TEST(TreeDocumentTest, IdMapFindsWhatItHoldsThroughInsertsAndErasures) {
  // Keys of three documents, inserted and erased in a shuffled order,
  // against a std::map: every erasure leaves the keys behind it findable.
  CEntryIdMap map;
  std::map<CEntryKey, CTreeEntry*> reference;
  // The fixed seed gives the same sequence of steps on every run, so a failing step number can be
  // reproduced.
  std::mt19937 random(7);
  std::vector<CEntryKey> keys;
  for (CEntryKey document = 0; document < 3; ++document)
    for (CEntryKey id = 0; id < 700; ++id) keys.push_back(document << 32 | id);
  // Addresses that are never dereferenced: the map only stores and compares them. They must differ
  // from each other and from null, which marks a free slot.
  auto* const one = reinterpret_cast<CTreeEntry*>(std::uintptr_t{16});
  auto* const two = reinterpret_cast<CTreeEntry*>(std::uintptr_t{32});
  for (int step = 0; step < 20000; ++step) {
    const CEntryKey key = keys[random() % keys.size()];
    // One step in four sets, one inserts if free, and two erase, on average. Erase passes one, so
    // a key mapped to two must be refused and stays for good.
    switch (random() % 4) {
      case 0:
        map.Set(key, two);
        reference[key] = two;
        break;
      case 1:
        // try_emplace also keeps an existing value, so both sides answer the entry that holds the
        // key afterwards.
        EXPECT_EQ(map.InsertIfFree(key, one), reference.try_emplace(key, one).first->second);
        break;
      default: {
        const auto it = reference.find(key);
        const bool holds = it != reference.end() && it->second == one;
        ASSERT_EQ(map.Erase(key, one), holds) << step;
        if (holds) reference.erase(it);
      }
    }
    ASSERT_EQ(map.Size(), reference.size()) << step;
    // Looks up all 2100 keys, absent ones included, so a key lost or left behind by an erasure
    // shows up even if no later step touches it.
    if (step % 500 == 0)
      for (const CEntryKey k : keys) {
        const auto it = reference.find(k);
        ASSERT_EQ(map.Find(k), it == reference.end() ? nullptr : it->second) << step;
      }
  }
  // Forces a rehash: at most 2100 entries need no more than 4096 slots, and 5000 asks for 6251.
  // The lookups after it show that every entry came across.
  map.Reserve(5000);
  for (const CEntryKey k : keys) {
    const auto it = reference.find(k);
    EXPECT_EQ(map.Find(k), it == reference.end() ? nullptr : it->second);
  }
  EXPECT_EQ(map.Holds(two),
            reference.end() != std::find_if(reference.begin(), reference.end(),
                                            [&](const auto& pair) { return pair.second == two; }));
}

TEST(TreeDocumentTest, ANewEntrysOwnNoteIsTheNoteItWouldHaveMade) {
  // The note an entry makes for itself is kept folded until asked for: its
  // id and key serve the map before, and it stores the bytes of the note
  // made as it stands (id, value 0, no text, four equal stamps of the
  // moment, the class's display name).
  CTreeDocument doc;
  // Declared after doc and so destroyed before it, while the map it is registered in still exists.
  std::unique_ptr<CFormular_Text> made(NewText(QStringLiteral("A")));
  std::unique_ptr<CFormular_Text> plain(NewText(QStringLiteral("A")));
  made->AttachToDocument(&doc);
  ASSERT_TRUE(made->HasDataNote());
  const int id = made->GetNoteId();
  // Looked up before GetDataNote is called, so the id has to serve the map while the note is still
  // folded.
  EXPECT_EQ(doc.FindEntryById(id), made.get());
  EXPECT_EQ(EntryKey(made.get()), MakeKey(&doc, id));
  CDataNote* note = made->GetDataNote();
  ASSERT_NE(note, nullptr);
  EXPECT_EQ(made->GetDataNote(), note) << "unfolded once";
  EXPECT_EQ(note->GetId(), id);
  EXPECT_EQ(note->GetValue(), 0);
  EXPECT_TRUE(note->GetText().isEmpty());
  EXPECT_EQ(note->GetTypeText(), made->GetTypeName());
  EXPECT_EQ(note->GetStamp1(), note->GetStamp4());
  EXPECT_EQ(note->GetStamp1().GetStatus(), COleDateTime::valid);
  auto* same = new CDataNote;
  same->SetId(id);
  same->SetTypeText(made->GetTypeName());
  // All four stamps are copied from the first note, since a moment taken now could differ and
  // spoil the comparison of the bytes.
  same->SetStamp1(note->GetStamp1());
  same->SetStamp2(note->GetStamp1());
  same->SetStamp3(note->GetStamp1());
  same->SetStamp4(note->GetStamp1());
  plain->SetDataNote(same);
  EXPECT_EQ(made->StoredBytes(QStringLiteral(".")), plain->StoredBytes(QStringLiteral(".")));
  // A folded note's id changes through the note, the map follows the entry.
  CFormular_Text* other = NewText(QStringLiteral("B"));
  other->AttachToDocument(&doc);
  const int otherId = other->GetNoteId();
  EXPECT_NE(otherId, id);
  EXPECT_EQ(doc.FindEntryById(otherId), other);
  delete other;
  // Deleting an entry takes its key out of the map and leaves the other entry's key alone.
  EXPECT_EQ(doc.FindEntryById(otherId), nullptr);
  EXPECT_EQ(doc.FindEntryById(id), made.get());
}

TEST(TreeDocumentTest, UnregisterOnlyRemovesTheEntryItsKeyMapsTo) {
  CTreeDocument doc;
  CFormular_Text* a = NewText(QStringLiteral("A"));
  a->AttachToDocument(&doc);
  CFormular_Text* b = NewText(QStringLiteral("B"));
  // The copied note carries the same id, and with the same document b has the key that already
  // maps to a.
  b->SetDataNote(CDataNote::CopyOf(*a->GetDataNote()));
  b->SetDocument(&doc);
  EXPECT_FALSE(doc.UnregisterEntry(b));
  EXPECT_EQ(doc.FindEntryById(1), a);
  // Deleting b must not take a out of the map either, although both have the same key.
  delete b;
  EXPECT_EQ(doc.FindEntryById(1), a);
  delete a;
  EXPECT_EQ(doc.GetIdMapSize(), 0u);
}

TEST(TreeDocumentTest, RegisteringIfFreeKeepsTheEntryThatHoldsTheKey) {
  CTreeDocument doc;
  // Makes three slots, enough for both entries without growing, as 2 * 5 = 10 stays within 3 * 4 =
  // 12.
  doc.ReserveEntries(2);
  CFormular_Text* a = NewText(QStringLiteral("A"));
  a->AttachToDocument(&doc);
  CFormular_Text* b = NewText(QStringLiteral("B"));
  b->SetDataNote(CDataNote::CopyOf(*a->GetDataNote()));
  b->SetDocument(&doc);
  // The key is taken: the map keeps the first entry and says so.
  EXPECT_EQ(doc.RegisterEntryIfFree(b), a);
  // Registering the holder again answers the holder itself, so a caller tells success by comparing
  // the result with its own entry.
  EXPECT_EQ(doc.RegisterEntryIfFree(a), a);
  EXPECT_EQ(doc.FindEntryById(1), a);
  EXPECT_EQ(doc.GetIdMapSize(), 1u);
  // Attaching b meets the clash and gives it a number of its own.
  b->AttachToDocument(&doc);
  EXPECT_NE(b->GetDataNote()->GetId(), 1);
  EXPECT_EQ(doc.FindEntryById(b->GetDataNote()->GetId()), b);
  EXPECT_EQ(doc.FindEntryById(1), a);
  // Without a note there is no key.
  CFormular_Text* c = NewText(QStringLiteral("C"));
  EXPECT_EQ(doc.RegisterEntryIfFree(c), nullptr);
  EXPECT_EQ(doc.RegisterEntryIfFree(nullptr), nullptr);
  delete c;
  delete b;
  delete a;
  // Each entry removed its own key, including the new one b was given when it was attached.
  EXPECT_EQ(doc.GetIdMapSize(), 0u);
}

}  // namespace
