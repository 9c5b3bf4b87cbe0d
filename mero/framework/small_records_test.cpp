/*
 * Tests the small records together with the XML element writer. The record tests check the outline
 * text after each edit, the stored size and round trip of the date record, and the start values of
 * the holders. The writer tests check how names are made safe, then write a real file into a
 * temporary directory and compare its bytes.
 */
#include "mero/framework/small_records.h"

#include "mero/framework/xml_element_writer.h"
#include "platform/mfc/archive.h"
#include "platform/win/safe_file.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

TEST(OutlineNumber, LevelsAndText) {
  COutlineNumber number;
  EXPECT_EQ(number.GetText(), QStringLiteral("1"));
  number.IncrementLast();  // 2
  number.AppendLevel();    // 2.1
  number.AppendLevel();
  number.IncrementLast();
  number.IncrementLast();  // 2.1.3
  EXPECT_EQ(number.GetText(), QStringLiteral("2.1.3"));
  // Goes from 2.1.3 to 2.1, then to 2; the third call finds no next node and returns without a
  // change.
  number.RemoveLastLevel();
  EXPECT_EQ(number.GetText(), QStringLiteral("2.1"));
  number.RemoveLastLevel();
  number.RemoveLastLevel();  // a single node stays
  EXPECT_EQ(number.GetText(), QStringLiteral("2"));
}

TEST(OutlineNumber, ADeepChainIsDeletedWithoutRecursion) {
  auto number = std::make_unique<COutlineNumber>();
  COutlineNumber* last = number.get();
  // Appending to the node just returned finds the end at once. Appending to the head would walk
  // the whole chain on each of the 200000 rounds.
  for (int i = 0; i < 200000; ++i) last = last->AppendLevel();
  number.reset();  // ASan would report a stack overflow
}

TEST(DateRange, StoresVersionDatesAndFourInts) {
  CDateRange range;
  range.SetFirstDate(COleDateTime(2024, 3, 5, 0, 0, 0));
  range.SetSecondDate(COleDateTime(2024, 3, 6, 12, 0, 0));
  range.SetValue3(7);
  CArchive store = CArchive::ForStoring();
  range.Serialize(store);
  store.Close();
  // The version takes 4 bytes, each date 12 and each of the four numbers 4, which makes 44.
  EXPECT_EQ(store.GetData().size(), 4 + 2 * 12 + 4 * 4);

  CDateRange loaded;
  CArchive load = CArchive::ForLoading(store.GetData());
  loaded.Serialize(load);
  EXPECT_EQ(loaded.GetFirstDate(), range.GetFirstDate());
  EXPECT_EQ(loaded.GetSecondDate(), range.GetSecondDate());
  EXPECT_EQ(loaded.GetValue3(), 7);
  EXPECT_EQ(loaded.GetValue1(), 0);

  // These four bytes are a little-endian LONG of 2, so loading throws before it reaches any date;
  // the archive needs no further data.
  CArchive unknown = CArchive::ForLoading(QByteArray::fromHex("02000000"));
  EXPECT_THROW(loaded.Serialize(unknown), CArchiveException);
}

TEST(Holders, StartValues) {
  EXPECT_EQ(CIntHolder().GetValue(), 1);
  EXPECT_EQ(CIntHolder(5).GetValue(), 5);
  EXPECT_EQ(CDoubleHolder().GetValue(), 1.0);
  EXPECT_EQ(CInterfaceBase().GetInterfaceName(), QStringLiteral("Interface"));
  CMutexHolder mutex(QStringLiteral("m"));
  // The mutex is left locked on purpose: the holder's destructor has to release it at the end of
  // the test.
  mutex.Lock();
  EXPECT_TRUE(mutex.IsLocked());
}

TEST(XmlElementWriter, SafeNames) {
  // Umlauts and the sharp s become two letters, while the space and each parenthesis become one
  // underscore, hence two in a row before mm.
  EXPECT_EQ(CXmlElementWriter::MakeSafeName(QStringLiteral("Größe (mm)")),
            QStringLiteral("Groesse__mm_"));
  EXPECT_EQ(CXmlElementWriter::MakeSafeName(QStringLiteral("a.b,c;d:e'f\\g/h%i?j[k]")),
            QStringLiteral("a_b_c_d_e_f_g_h_i_j_k_"));
  EXPECT_EQ(CXmlElementWriter::MakeSafeName(QStringLiteral("ÄÖÜäöüß")),
            QStringLiteral("AeOeUeaeoeuess"));
}

TEST(XmlElementWriter, WritesIndentedElementsWithCrLf) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath(QStringLiteral("out.xml"));
  {
    // The writer is destroyed at the end of this block, before the file is opened for reading.
    CXmlElementWriter writer(path);
    // Opening and closing both take the raw name with its space; the file shows it as
    // Formular_Text.
    writer.OpenElement(QStringLiteral("Formular Text"));
    EXPECT_EQ(writer.GetDepth(), 1);
    writer.WriteElement(QStringLiteral("Bezeichnung"), QStringLiteral("a<b"));
    writer.CloseElement(QStringLiteral("Formular Text"));
    EXPECT_EQ(writer.GetDepth(), 0);
  }
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray text = file.readAll();
  // The single space before Bezeichnung is the indent at depth 1. The expected text stops after
  // the a, so the exact escape is left open.
  EXPECT_TRUE(text.startsWith("<?xml version=\"1.0\"?>\r\n<Formular_Text>\r\n <Bezeichnung>a"));
  EXPECT_TRUE(text.endsWith("</Bezeichnung>\r\n</Formular_Text>\r\n"));
  EXPECT_FALSE(text.contains("a<b"));  // the value is escaped
}

}  // namespace
