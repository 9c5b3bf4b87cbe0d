#include "mero/framework/data_note.h"

#include "mero/framework/stored_version.h"
#include "platform/mfc/archive.h"

#include <gtest/gtest.h>

namespace {

TEST(DataNoteTest, StoresAndLoadsAllFields) {
  CDataNote note;
  EXPECT_EQ(note.GetId(), 0);
  note.SetId(42);
  note.SetValue(7);
  note.SetText(QStringLiteral("Notiz"));
  note.SetTypeText(QStringLiteral("Formular Text"));
  note.SetStamp3(COleDateTime(2024, 3, 5, 12, 0, 0));
  std::unique_ptr<CDataNote> copy(CDataNote::CopyOf(note));
  EXPECT_EQ(copy->GetId(), 42);
  EXPECT_EQ(copy->GetValue(), 7);
  EXPECT_EQ(copy->GetText(), QStringLiteral("Notiz"));
  EXPECT_EQ(copy->GetTypeText(), QStringLiteral("Formular Text"));
  EXPECT_EQ(copy->GetStamp3(), note.GetStamp3());
  EXPECT_TRUE(copy->IsEqualNote(note));
  copy->SetValue(8);
  EXPECT_FALSE(copy->IsEqualNote(note));
}

TEST(DataNoteTest, UnknownVersionIsRefused) {
  CArchive in = CArchive::ForLoading(QByteArray::fromHex("02000000"));
  CDataNote note;
  EXPECT_THROW(note.Serialize(in), CArchiveException);
}

TEST(DataNoteTest, ResetClearsNumbersAndTexts) {
  CDataNote note;
  note.SetId(3);
  note.SetText(QStringLiteral("t"));
  note.Reset();
  EXPECT_EQ(note.GetId(), 0);
  EXPECT_TRUE(note.GetText().isEmpty());
}

}  // namespace
