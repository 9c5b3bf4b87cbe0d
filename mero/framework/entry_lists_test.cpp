// The child lists of the entry class pattern as they are read: each list
// takes only the class it names, a list of a class the program lacks takes
// no entry, and an entry read on its own hands its contents over whole.
#include "mero/framework/entry_class.h"

#include "mero/framework/pattern_test_entries.h"
#include "platform/mfc/archive.h"

#include <gtest/gtest.h>

// A holder of text elements ("Texte") and of entries of a class that no
// program has ("Fremde").
class CTest_Ablage : public CPatternEntry {
  DECLARE_SERIAL(CTest_Ablage)

 public:
  enum Field { kName };
  enum List { kTexte, kFremde };
  CTest_Ablage() : CPatternEntry(Info()) {}
  static const CEntryClassInfo& Info() {
    static const CEntryClassInfo info = [] {
      CEntryClassInfo c(QStringLiteral("Test_Ablage"), QStringLiteral("Test Ablage"),
                        RUNTIME_CLASS(CTest_Ablage));
      c.AddText(QStringLiteral("Name"), kFieldStandard | kFieldDisplayName);
      c.AddList(QStringLiteral("Texte"), QStringLiteral("CFormular_Text"));
      c.AddList(QStringLiteral("Fremde"), QStringLiteral("CGibtEsNicht"));
      c.AddVersion(1, {StoreNote(), StoreField(kName), StoreList(kTexte), StoreList(kFremde)});
      c.Finish();
      return c;
    }();
    return info;
  }
};
IMPLEMENT_SERIAL(CTest_Ablage, CPatternEntry, 1)

namespace {

const QString kFile = QStringLiteral("/ablage/datei");

QByteArray Stored(CTest_Ablage& holder) {
  return holder.StoredBytes(kFile);
}

void Load(CTest_Ablage& holder, const QByteArray& bytes) {
  CArchive ar = CArchive::ForLoading(bytes, kFile);
  holder.Serialize(ar);
}

TEST(EntryLists, EachListTakesOnlyItsOwnClass) {
  RegisterTestEntryClasses();
  CTest_Ablage::Info();
  CTest_Ablage holder;
  holder.SetTextField(CTest_Ablage::kName, QStringLiteral("Ablage"));
  NewText(QStringLiteral("T1"))->AddChild(holder.ListRef(CTest_Ablage::kTexte), &holder, FALSE);
  CTest_Ablage back;
  Load(back, Stored(holder));
  ASSERT_NE(back.GetList(CTest_Ablage::kTexte), nullptr);
  EXPECT_EQ(back.GetList(CTest_Ablage::kTexte)->GetSize(), 1);
  ASSERT_NE(back.GetList(CTest_Ablage::kFremde), nullptr);
  EXPECT_TRUE(back.GetList(CTest_Ablage::kFremde)->IsEmpty());

  // A group where the texts stand is refused, and so is any entry in the
  // list of the class the program does not have.
  for (int list : {int(CTest_Ablage::kTexte), int(CTest_Ablage::kFremde)}) {
    SCOPED_TRACE(list);
    CTest_Ablage wrong;
    NewGroup(QStringLiteral("G"))->AddChild(wrong.ListRef(list), &wrong, FALSE);
    CTest_Ablage target;
    EXPECT_THROW(Load(target, Stored(wrong)), CArchiveException);
  }
}

// An entry read on its own hands over fields, lists and note: the children
// answer to their new parent, and the source is left empty.
TEST(EntryLists, TakeContentsOfMovesEverythingOver) {
  RegisterTestEntryClasses();
  CTest_Ablage::Info();
  CTest_Ablage fresh;
  fresh.SetTextField(CTest_Ablage::kName, QStringLiteral("gelesen"));
  CFormular_Text* text = NewText(QStringLiteral("T1"));
  text->AddChild(fresh.ListRef(CTest_Ablage::kTexte), &fresh, FALSE);
  auto* note = new CDataNote;
  note->SetId(42);
  fresh.SetDataNote(note);

  CTest_Ablage target;
  NewText(QStringLiteral("alt"))->AddChild(target.ListRef(CTest_Ablage::kTexte), &target, FALSE);
  target.TakeContentsOf(fresh);
  EXPECT_EQ(target.GetTextField(CTest_Ablage::kName), QStringLiteral("gelesen"));
  ASSERT_EQ(target.GetList(CTest_Ablage::kTexte)->GetSize(), 1);
  EXPECT_EQ(target.GetList(CTest_Ablage::kTexte)->GetAt(0), text);
  EXPECT_EQ(text->GetParent(), &target);
  EXPECT_EQ(text->GetOwnerArray(), target.GetList(CTest_Ablage::kTexte));
  ASSERT_NE(target.GetDataNote(), nullptr);
  EXPECT_EQ(target.GetDataNote()->GetId(), 42);
  EXPECT_EQ(fresh.GetList(CTest_Ablage::kTexte), nullptr);
  EXPECT_TRUE(fresh.GetTextField(CTest_Ablage::kName).isEmpty());
  EXPECT_EQ(fresh.GetDataNote(), nullptr);
}

}  // namespace
