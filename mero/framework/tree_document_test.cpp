#include "mero/framework/tree_document.h"

#include "mero/framework/hint.h"
#include "mero/framework/pattern_test_entries.h"
#include "platform/mfc/archive.h"

#include <gtest/gtest.h>

namespace {

// A document that remembers whether it was saved.
class CSavingDocument : public CTreeDocument {
 public:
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
  for (const Case& c : cases) {
    CScriptedPrompt prompt;
    prompt.answer = c.answer;
    CSavingDocument doc;
    doc.saveResult = c.saveResult;
    doc.SetModifiedFlag(TRUE);
    EXPECT_EQ(doc.SaveModified(), c.expected);
    EXPECT_EQ(doc.saves, c.saves);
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
  EXPECT_TRUE(ar.GetData().isEmpty());
}

TEST(TreeDocumentTest, UnregisterOnlyRemovesTheEntryItsKeyMapsTo) {
  CTreeDocument doc;
  CFormular_Text* a = NewText(QStringLiteral("A"));
  a->AttachToDocument(&doc);
  CFormular_Text* b = NewText(QStringLiteral("B"));
  b->SetDataNote(CDataNote::CopyOf(*a->GetDataNote()));
  b->SetDocument(&doc);
  EXPECT_FALSE(doc.UnregisterEntry(b));
  EXPECT_EQ(doc.FindEntryById(1), a);
  delete b;
  EXPECT_EQ(doc.FindEntryById(1), a);
  delete a;
  EXPECT_EQ(doc.GetIdMapSize(), 0u);
}

TEST(TreeDocumentTest, RegisteringIfFreeKeepsTheEntryThatHoldsTheKey) {
  CTreeDocument doc;
  doc.ReserveEntries(2);
  CFormular_Text* a = NewText(QStringLiteral("A"));
  a->AttachToDocument(&doc);
  CFormular_Text* b = NewText(QStringLiteral("B"));
  b->SetDataNote(CDataNote::CopyOf(*a->GetDataNote()));
  b->SetDocument(&doc);
  // The key is taken: the map keeps the first entry and says so.
  EXPECT_EQ(doc.RegisterEntryIfFree(b), a);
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
  EXPECT_EQ(doc.GetIdMapSize(), 0u);
}

}  // namespace
