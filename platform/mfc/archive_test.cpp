/*
 * Pins the byte form of CArchive in both directions. Most tests store values through Stored,
 * compare the bytes with a hand-written sequence and then load those bytes again. The tests of bad
 * input build or damage the bytes themselves and expect an exception with a particular cause, and
 * the file tests check when a file archive touches the disk. Objects that a load creates belong to
 * the test, which wraps or deletes them, while references to objects read earlier must not get a
 * second owner. The s_live counters of the test classes are compared before and after a load to
 * show leaks.
 */
#include "platform/mfc/archive.h"

#include "platform/mfc/object_test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace {

QByteArray Repeat(char c, qsizetype n) {
  return QByteArray(n, c);
}

// Deduces T from the raw pointer, so a freshly loaded object can be given an owner in the same
// expression as the read. Use it only for new objects, not for references to ones read before.
template <class T>
std::unique_ptr<T> Owned(T* p) {
  return std::unique_ptr<T>(p);
}

// Loads and expects an archive exception of the given cause.
template <class Reader>
void ExpectCause(const QByteArray& data, int cause, Reader read) {
  CArchive ar = CArchive::ForLoading(data);
  try {
    // Only a CArchiveException is caught here. Another exception type passes through to the test
    // framework and fails the test there.
    read(ar);
    // FAIL returns from the enclosing function, which works only because ExpectCause returns void.
    // It throws nothing that the handler below would see.
    FAIL() << "no exception for " << Hex(data);
  } catch (const CArchiveException& e) {
    EXPECT_EQ(e.m_cause, cause) << Hex(data) << ": " << e.what();
  }
}

void ReadAnyObject(CArchive& ar) {
  // A null expected class accepts every class. The result is deleted so that a read which succeeds
  // against expectation does not also leak.
  delete ar.ReadObject(nullptr);
}

// ---------------------------------------------------------------------------
// Fixed-width values

TEST(ArchiveTest, FixedWidthValuesAreLittleEndian) {
  // The braced types choose the operator overload and so the width: 1 + 2 + 4 + 4 + 4 + 4 + 8 + 1
  // + 2 = 30 bytes. LONG -2 gives FE FF FF FF, SHORT -3 gives FD FF and 1.5f (0x3FC00000) gives 00
  // 00 C0 3F.
  const QByteArray bytes = Stored([](CArchive& ar) {
    ar << BYTE{0x12} << WORD{0x3456} << LONG{-2} << DWORD{0x89ABCDEF} << BOOL{TRUE} << 1.5f
       << 45351.5 << 'A' << SHORT{-3};
  });
  EXPECT_EQ(Hex(bytes), Hex(Bytes({0x12, 0x56, 0x34, 0xFE, 0xFF, 0xFF, 0xFF, 0xEF, 0xCD, 0xAB,
                                   0x89, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0, 0x3F, 0x00,
                                   0x00, 0x00, 0x00, 0xF0, 0x24, 0xE6, 0x40, 0x41, 0xFD, 0xFF})));

  CArchive ar = CArchive::ForLoading(bytes);
  BYTE b;
  WORD w;
  LONG l;
  DWORD d;
  BOOL flag;
  float f;
  double x;
  char c;
  SHORT s;
  // The record carries no type marks, so the values must be extracted in the order and widths in
  // which they were stored. One wrong type would shift all that follow.
  ar >> b >> w >> l >> d >> flag >> f >> x >> c >> s;
  EXPECT_EQ(b, 0x12);
  EXPECT_EQ(w, 0x3456);
  EXPECT_EQ(l, -2);
  EXPECT_EQ(d, 0x89ABCDEFu);
  EXPECT_EQ(flag, TRUE);
  EXPECT_EQ(f, 1.5f);
  EXPECT_EQ(x, 45351.5);
  EXPECT_EQ(c, 'A');
  EXPECT_EQ(s, -3);
  EXPECT_TRUE(ar.IsBufferEmpty());
}

TEST(ArchiveTest, CountsUseTheEscapeFrom0xFFFF) {
  // 0xFFFE is the largest count that fits the plain WORD. 0xFFFF has the value of the escape
  // itself, so it already needs the DWORD, and 70000 (0x00011170) follows its escape as 70 11 01
  // 00.
  const QByteArray bytes = Stored([](CArchive& ar) {
    ar.WriteCount(0xFFFE);
    ar.WriteCount(0xFFFF);
    ar.WriteCount(70000);
  });
  EXPECT_EQ(Hex(bytes), Hex(Bytes({0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xFF, 0x70,
                                   0x11, 0x01, 0x00})));
  CArchive ar = CArchive::ForLoading(bytes);
  EXPECT_EQ(ar.ReadCount(), 0xFFFEu);
  EXPECT_EQ(ar.ReadCount(), 0xFFFFu);
  EXPECT_EQ(ar.ReadCount(), 70000u);
}

// ---------------------------------------------------------------------------
// Strings

struct StringLengthCase {
  qsizetype length;
  QByteArray prefix;
};

TEST(ArchiveTest, StringLengthPrefixes) {
  // Each pair sits on a boundary. Up to 254 the length is one byte; from 255 it is FF and a WORD;
  // from 65534 it is FF, WORD 0xFFFF and a DWORD. The WORD form ends at 65533 because WORD 0xFFFE
  // after FF marks Unicode text and 0xFFFF leads to the DWORD.
  const std::vector<StringLengthCase> cases = {
      {0, Bytes({0x00})},
      {254, Bytes({0xFE})},
      {255, Bytes({0xFF, 0xFF, 0x00})},
      {65533, Bytes({0xFF, 0xFD, 0xFF})},
      {65534, Bytes({0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00})},
      {70000, Bytes({0xFF, 0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00})},
  };
  for (const StringLengthCase& c : cases) {
    SCOPED_TRACE(c.length);
    const QString text(c.length, QLatin1Char('a'));
    const QByteArray bytes = Stored([&](CArchive& ar) { ar << text; });
    // Plain letters take one code page byte each, so the record is the prefix and exactly length
    // more bytes.
    EXPECT_EQ(bytes, c.prefix + Repeat('a', c.length));

    CArchive ar = CArchive::ForLoading(bytes);
    QString back;
    ar >> back;
    EXPECT_EQ(back, text);
    EXPECT_TRUE(ar.IsBufferEmpty());
  }
}

TEST(ArchiveTest, CodePageTextIsWrittenInWindows1252) {
  const QString text = QStringLiteral("Größe €");
  const QByteArray bytes = Stored([&](CArchive& ar) { ar << text; });
  // Seven characters give seven bytes after the length. The euro sign is U+20AC but has the single
  // byte 0x80 in Windows-1252, so copying the low byte of each character would not do.
  EXPECT_EQ(Hex(bytes), Hex(Bytes({0x07, 0x47, 0x72, 0xF6, 0xDF, 0x65, 0x20, 0x80})));
  CArchive ar = CArchive::ForLoading(bytes);
  QString back;
  ar >> back;
  EXPECT_EQ(back, text);
}

TEST(ArchiveTest, ACharacterOutsideTheCodePageMakesTheWholeStringUnicode) {
  // € has a code page byte, и has none: the whole text goes as UTF-16LE.
  const QString text = QStringLiteral("€ и");
  const QByteArray bytes = Stored([&](CArchive& ar) { ar << text; });
  // FF FE FF marks the Unicode form. The 03 after it counts UTF-16 units, not bytes: six bytes
  // follow, low byte first, so U+0438 is 38 04.
  EXPECT_EQ(Hex(bytes), Hex(Bytes({0xFF, 0xFE, 0xFF, 0x03, 0xAC, 0x20, 0x20, 0x00, 0x38, 0x04})));
  CArchive ar = CArchive::ForLoading(bytes);
  QString back;
  ar >> back;
  EXPECT_EQ(back, text);
}

TEST(ArchiveTest, ALatin1TextIsStoredAsItsStringForm) {
  // Bytes below 0x80 and from 0xA0 are the code page's own; one from 0x80
  // to 0x9F (a control character in Latin-1, which the code page has no
  // byte for) turns the text into UTF-16LE as its string form does. Long
  // enough for the eight-at-a-time pass, with the odd byte at each end.
  const std::vector<QByteArray> texts = {QByteArray(),
                                         QByteArray("Rechnung M\xFCller 12"),
                                         QByteArray("\x85Rechnung M\xFCller 12"),
                                         QByteArray("Rechnung M\xFCller 12\x9F"),
                                         QByteArray("ab\x80"),
                                         QByteArray(300, 'z')};
  for (const QByteArray& latin1 : texts) {
    const QLatin1StringView view(latin1.constData(), latin1.size());
    // The expected bytes come from storing the same text as a QString, so this test shows that the
    // two overloads agree; the byte form itself is pinned by the tests on QString. The text of 300
    // letters also takes the WORD length.
    EXPECT_EQ(Hex(Stored([&](CArchive& ar) { ar << view; })),
              Hex(Stored([&](CArchive& ar) { ar << QString(view); })))
        << latin1.toHex().constData();
  }
}

TEST(ArchiveTest, OneCharacterAnywhereDecidesTheForm) {
  // A text of plain letters with one other character at each place: one
  // with a code page byte keeps the code page form, one without turns the
  // whole text into UTF-16LE.
  struct Case {
    QChar other;
    int byte;  // its code page byte, -1 for none
  };
  // The four kinds of character: one whose byte equals its code point, one whose byte differs from
  // it, one outside the code page, and a control character that fits a byte but has no place in
  // the code page.
  const std::vector<Case> cases = {
      {QChar(0x00E4), 0xE4}, {QChar(0x20AC), 0x80}, {QChar(0x0438), -1}, {QChar(0x0080), -1}};
  for (const Case& c : cases) {
    // The lengths lie on both sides of 8 and 16, so the odd character falls inside a group of
    // eight, on its edge and in the remainder.
    for (qsizetype length : {1, 7, 8, 9, 16, 17, 40}) {
      for (qsizetype at = 0; at < length; ++at) {
        SCOPED_TRACE(testing::Message() << "U+" << std::hex << unsigned(c.other.unicode())
                                        << std::dec << " at " << at << " of " << length);
        QString text;
        for (qsizetype i = 0; i < length; ++i) text += QLatin1Char(char('a' + i % 26));
        text[at] = c.other;
        QByteArray expected;
        if (c.byte >= 0) {
          // All lengths here are below 255, so the prefix is a single byte in both forms.
          expected = Bytes({int(length)});
          for (qsizetype i = 0; i < length; ++i)
            expected.append(i == at ? char(c.byte) : text[i].toLatin1());
        } else {
          expected = Bytes({0xFF, 0xFE, 0xFF, int(length)});
          for (qsizetype i = 0; i < length; ++i) {
            // UTF-16LE: the low byte goes first. U+0438 becomes 38 04, and the letter a becomes 61
            // 00.
            expected.append(char(text[i].unicode() & 0xFF));
            expected.append(char(text[i].unicode() >> 8));
          }
        }
        const QByteArray bytes = Stored([&](CArchive& ar) { ar << text; });
        // ASSERT ends the test at the first wrong text. There are 4 × 98 = 392 of them, and a
        // fault in the conversion would otherwise repeat its message many times.
        ASSERT_EQ(Hex(bytes), Hex(expected));
        CArchive ar = CArchive::ForLoading(bytes);
        QString back;
        ar >> back;
        EXPECT_EQ(back, text);
      }
    }
  }
}

TEST(ArchiveTest, UnicodeFormUsesTheSameLengthPrefixes) {
  // The mark FF FE FF comes first, then the same length prefix as in the code page form: FF FF 00
  // for 255, and FF FF FF FE FF 00 00 for 65534.
  const std::vector<StringLengthCase> cases = {
      {255, Bytes({0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0x00})},
      {65534, Bytes({0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00})},
  };
  for (const StringLengthCase& c : cases) {
    SCOPED_TRACE(c.length);
    const QString text(c.length, QChar(0x0438));
    const QByteArray bytes = Stored([&](CArchive& ar) { ar << text; });
    // The length counts characters of two bytes each, so 255 characters take 6 + 510 = 516 bytes.
    ASSERT_EQ(bytes.size(), c.prefix.size() + 2 * c.length);
    EXPECT_EQ(bytes.left(c.prefix.size()), c.prefix);
    EXPECT_EQ(Hex(bytes.mid(c.prefix.size(), 4)), "38 04 38 04");
    CArchive ar = CArchive::ForLoading(bytes);
    QString back;
    ar >> back;
    EXPECT_EQ(back, text);
  }
}

TEST(ArchiveTest, ReadsUnicodeFormWhereCodePageWouldDo) {
  // Another writer may store plain text in the Unicode form.
  CArchive ar = CArchive::ForLoading(Bytes({0xFF, 0xFE, 0xFF, 0x02, 0x41, 0x00, 0xE4, 0x00}));
  // The reader goes by the mark alone and does not ask whether the text would have fitted the code
  // page: 02 is the count, then 41 00 and E4 00.
  QString back;
  ar >> back;
  EXPECT_EQ(back, QStringLiteral("Aä"));
}

TEST(ArchiveTest, PlainTextWriteAndLineRead) {
  // Each WriteString converts its own text and adds nothing to it. The euro sign becomes 0x80 and
  // the Cyrillic letter becomes '?'; there is no fallback to Unicode here as there is for
  // operator<<.
  const QByteArray bytes = Stored([](CArchive& ar) {
    ar.WriteString(QStringLiteral("<td>€</td>\r\n"));
    ar.WriteString(QStringLiteral("и"));
  });
  EXPECT_EQ(bytes, Ascii("<td>\x80</td>\r\n?"));

  // Mixes both line breaks. The two line feeds in a row give an empty line, and the last line
  // counts although no break ends it; only the call after it answers false and ends the loop.
  CArchive ar = CArchive::ForLoading(Ascii("eins\r\nzwei\n\ndrei"));
  QString line;
  std::vector<QString> lines;
  while (ar.ReadString(line)) lines.push_back(line);
  EXPECT_EQ(lines, (std::vector<QString>{"eins", "zwei", "", "drei"}));
}

// ---------------------------------------------------------------------------
// Objects

TEST(ArchiveTest, NullObjectIsWordZero) {
  // The cast is needed to choose the object operator, since a bare nullptr names no class.
  EXPECT_EQ(Hex(Stored([](CArchive& ar) { ar << static_cast<const CObject*>(nullptr); })), "00 00");
  CArchive ar = CArchive::ForLoading(Bytes({0x00, 0x00}));
  // Starts as a non-null value so that the check below proves that the extraction stores null. The
  // pointer is never followed.
  CTestItem* item = reinterpret_cast<CTestItem*>(1);
  ar >> item;
  EXPECT_EQ(item, nullptr);
}

TEST(ArchiveTest, NewClassKnownClassAndKnownObject) {
  CTestItem a(7);
  CTestItem b(8);
  // Classes and objects share one numbering from 1. Storing a enters the class as 1 and a as 2; b
  // needs only the class reference 0x8001 (top bit set) and becomes 3; the second a is just its
  // index, 0x0002.
  const QByteArray bytes =
      Stored([&](CArchive& ar) { ar << &a << &b << &a << static_cast<CObject*>(nullptr); });
  const QByteArray expected =
      Bytes({0xFF, 0xFF, 0x01, 0x00, 0x09, 0x00}) + Ascii("CTestItem") +
      Bytes({0x07, 0x00, 0x00, 0x00}) +              // class 1, object 2
      Bytes({0x01, 0x80, 0x08, 0x00, 0x00, 0x00}) +  // class 1 again, object 3
      Bytes({0x02, 0x00}) +                          // object 2 again
      Bytes({0x00, 0x00});
  EXPECT_EQ(Hex(bytes), Hex(expected));

  // Taken while a and b are alive, so the difference at the end counts only the objects that
  // loading created.
  const int live = CTestItem::s_live;
  CArchive ar = CArchive::ForLoading(bytes);
  CTestItem* first = nullptr;
  CTestItem* second = nullptr;
  CTestItem* again = nullptr;
  CTestItem* none = nullptr;
  bool created = false;
  ar >> first;
  // The created flag tells a new object from a reference: true here for index 3, false for the
  // next read, which answers the object of index 2 again.
  second = ar.ReadObjectOf<CTestItem>(&created);
  EXPECT_TRUE(created);
  again = ar.ReadObjectOf<CTestItem>(&created);
  EXPECT_FALSE(created);
  ar >> none;
  // Only first and second get an owner. again is the same object as first, and a third owner would
  // delete it twice.
  auto keepFirst = Owned(first);
  auto keepSecond = Owned(second);
  EXPECT_EQ(first->m_value, 7);
  EXPECT_EQ(second->m_value, 8);
  EXPECT_EQ(again, first);
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(CTestItem::s_live, live + 2);
}

// That many objects and texts (of up to longest characters), written with
// no room made, with too little, and with more than they need, have the
// same bytes, which read back.
void ExpectRoomChangesNoByte(int count, int longest) {
  std::vector<std::unique_ptr<CTestItem>> items;
  // Each item is allocated on its own and lives until the function ends, because the archive
  // recognises objects by address. A reused address would be taken for an object already written.
  for (int i = 0; i < count; ++i) items.push_back(std::make_unique<CTestItem>(i));
  auto write = [&](CArchive& ar) {
    for (size_t i = 0; i < items.size(); ++i) {
      ar << items[i].get() << QString(int(i) % longest, QLatin1Char('x'));
      // The item at i / 2 is always written by now, so this stores a reference and no new object.
      // At i = 0 it refers to the item written just before; at i = 14 to item 7.
      if (i % 7 == 0) ar << items[i / 2].get();
    }
  };
  const QByteArray plain = Stored(write);
  struct Room {
    size_t bytes;
    size_t objects;
  };
  // Four sizes of room: far too little, half, just the number needed, and three times as much. The
  // first two force the buffer and the index table to grow during the writing.
  for (const Room& room : {Room{16, 4}, Room{size_t(plain.size()) / 2, items.size() / 2},
                           Room{size_t(plain.size()), items.size()},
                           Room{size_t(plain.size()) * 3, items.size() * 3}}) {
    SCOPED_TRACE(testing::Message() << room.bytes << " bytes, " << room.objects << " objects");
    const QByteArray bytes = Stored([&](CArchive& ar) {
      // The room is made before the first value, the use Reserve is meant for. It must change
      // neither the bytes nor the index numbering.
      ar.Reserve(room.bytes, room.objects);
      write(ar);
      // One class and each object once.
      EXPECT_EQ(ar.GetObjectCount(), items.size() + 1);
    });
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print both records on failure, and these
    // can be megabytes long.
    EXPECT_TRUE(bytes == plain);
  }
  CArchive in = CArchive::ForLoading(plain);
  std::vector<std::unique_ptr<CTestItem>> read;
  for (size_t i = 0; i < items.size(); ++i) {
    CTestItem* item = nullptr;
    QString text;
    in >> item >> text;
    // The object gets its owner before the first ASSERT, which may leave the function early.
    read.emplace_back(item);
    ASSERT_EQ(item->m_value, int(i));
    ASSERT_EQ(text, QString(int(i) % longest, QLatin1Char('x')));
    if (i % 7 == 0) {
      CTestItem* again = nullptr;
      in >> again;
      ASSERT_EQ(again, read[i / 2].get());
    }
  }
  // Counts the class and each object once. The references read on the way add nothing, and neither
  // does index 0, which stands for null.
  EXPECT_EQ(in.GetObjectCount(), items.size() + 1);
  EXPECT_TRUE(in.IsBufferEmpty());
}

TEST(ArchiveTest, RoomMadeBeforehandChangesNoByte) {
  // Texts reach 299 characters and so use both the one-byte and the WORD length. The highest index
  // is 3001, so all tags stay WORDs.
  ExpectRoomChangesNoByte(3000, 300);
}

// A record and object table of several megabytes (a folder of a hundred
// thousand documents) take memory of another kind as they grow.
TEST(ArchiveTest, RoomMadeBeforehandChangesNoByteOfALargeRecord) {
  // Indexes run to 200001, past 0x7FFF, so this run also covers the DWORD escape for references
  // and class tags. The texts stay below 30 characters.
  ExpectRoomChangesNoByte(200000, 30);
}

// Bytes handed out stay as they were while a large record grows on.
TEST(ArchiveTest, BytesHandedOutOfALargeRecordStayAsTheyWere) {
  CArchive ar = CArchive::ForStoring();
  const QString text(1000, QLatin1Char('a'));
  QByteArray expected;
  // Builds the expected bytes next to the archive: the number with its low byte first, the length
  // 1000 (0x03E8) as FF E8 03, then the letters. One round is 4 + 3 + 1000 = 1007 bytes.
  const auto add = [&](int count) {
    for (int i = 0; i < count; ++i) {
      ar << DWORD(i) << text;
      for (int b = 0; b < 4; ++b) expected.append(char((i >> (8 * b)) & 0xFF));
      expected.append(Bytes({0xFF, 0xE8, 0x03}));
      expected.append(text.toLatin1());
    }
  };
  add(5000);
  // QByteArray shares its bytes when copied, so this copy may refer to the archive's own buffer.
  // What is stored next must not be written into bytes that the copy still shows.
  const QByteArray early = ar.GetData();
  const QByteArray earlyExpected = expected;
  add(10000);
  ar.Close();
  // Close ends the writing but keeps the record of a memory archive, which can still be taken
  // afterwards.
  const QByteArray all = ar.TakeData();
  // 15000 rounds of 1007 bytes make 15105000, well over the 8388608 asked for. This guards the
  // test's premise that the record is a large one.
  EXPECT_GT(all.size(), 8 << 20);
  EXPECT_TRUE(early == earlyExpected);
  EXPECT_TRUE(all == expected);
}

TEST(ArchiveTest, BytesHandedOutStayAsTheyWereWhileMoreIsWritten) {
  CArchive ar = CArchive::ForStoring();
  // The whole record is only 24 bytes, so it fits into this room. The copy taken below therefore
  // cannot be kept apart merely because the buffer happened to grow.
  ar.Reserve(4096);
  ar << DWORD(0x11223344) << QStringLiteral("first");
  const QByteArray early = ar.GetData();
  ar << DWORD(0x55667788) << QStringLiteral("second");
  // And through a moved archive.
  CArchive moved = std::move(ar);
  moved << WORD(0x99AA);
  // Moves the record back into the archive it came from, which must then accept further values.
  // The bytes written in between, AA 99, stay in their place before BB.
  ar = std::move(moved);
  ar << BYTE(0xBB);
  EXPECT_EQ(Hex(early), Hex(Bytes({0x44, 0x33, 0x22, 0x11, 0x05}) + Ascii("first")));
  ar.Close();
  EXPECT_EQ(Hex(ar.TakeData()), Hex(Bytes({0x44, 0x33, 0x22, 0x11, 0x05}) + Ascii("first") +
                                    Bytes({0x88, 0x77, 0x66, 0x55, 0x06}) + Ascii("second") +
                                    Bytes({0xAA, 0x99, 0xBB})));
}

TEST(ArchiveTest, IndexesFrom0x7FFFUseTheDwordEscape) {
  // Class CTestItem is index 1, its objects 2 .. 0x7FFF.
  std::vector<std::unique_ptr<CTestItem>> items;
  for (int i = 0; i < 0x7FFE; ++i) items.push_back(std::make_unique<CTestItem>(i));
  CTestOther other1;
  CTestOther other2;
  const QByteArray bytes = Stored([&](CArchive& ar) {
    // The item at place k gets index k + 2, because index 1 is the class. The last, at 0x7FFD,
    // therefore gets 0x7FFF.
    for (const auto& item : items) ar << item.get();
    ar << items[0x7FFC].get();  // index 0x7FFE: still a WORD
    ar << items[0x7FFD].get();  // index 0x7FFF: escaped
    ar << &other1;              // class 0x8000, object 0x8001
    ar << &other2;              // class 0x8000 by reference: escaped
    ar << &other1;
  });
  // WORD 0x7FFF announces a DWORD, so object 0x7FFF itself must be escaped. In the DWORD the class
  // bit is the top one: class 0x8000 is stored as 0x80008000 (00 80 00 80), while object 0x8001 is
  // 01 80 00 00. Each CTestOther has two zero bytes of data after its tag.
  const QByteArray tail = Bytes({0xFE, 0x7F}) + Bytes({0xFF, 0x7F, 0xFF, 0x7F, 0x00, 0x00}) +
                          Bytes({0xFF, 0xFF, 0x03, 0x00, 0x0A, 0x00}) + Ascii("CTestOther") +
                          Bytes({0x00, 0x00}) +
                          Bytes({0xFF, 0x7F, 0x00, 0x80, 0x00, 0x80, 0x00, 0x00}) +
                          Bytes({0xFF, 0x7F, 0x01, 0x80, 0x00, 0x00});
  EXPECT_EQ(Hex(bytes.right(tail.size())), Hex(tail));

  CArchive ar = CArchive::ForLoading(bytes);
  std::vector<std::unique_ptr<CObject>> loaded;
  for (int i = 0; i < 0x7FFE; ++i) loaded.emplace_back(ar.ReadObject(RUNTIME_CLASS(CTestItem)));
  // References answer the pointers of objects that loaded already owns, so these results are
  // compared but not wrapped.
  EXPECT_EQ(ar.ReadObject(nullptr), loaded[0x7FFC].get());
  EXPECT_EQ(ar.ReadObject(nullptr), loaded[0x7FFD].get());
  auto o1 = Owned(ar.ReadObjectOf<CTestOther>());
  auto o2 = Owned(ar.ReadObjectOf<CTestOther>());
  // An escaped class reference must create a second object and must not be mistaken for a
  // reference to the first.
  EXPECT_NE(o1, o2);
  EXPECT_EQ(ar.ReadObject(nullptr), o1.get());
  EXPECT_EQ(static_cast<CTestItem*>(loaded[1234].get())->m_value, 1234);
  EXPECT_TRUE(ar.IsBufferEmpty());
}

TEST(ArchiveTest, DateTimeIsStatusThenDayNumber) {
  const COleDateTime date(2024, 2, 29, 12, 0, 0);
  COleDateTime invalid;
  invalid.SetStatus(COleDateTime::invalid);
  const QByteArray bytes = Stored([&](CArchive& ar) { ar << date << invalid; });
  // Each date takes 12 bytes: the status as four, then the day number as a double. Noon on 29
  // February 2024 is 45351.5; the invalid date has status 1 and a day number of zero.
  EXPECT_EQ(Hex(bytes),
            Hex(Bytes({0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF0, 0x24, 0xE6, 0x40,
                       0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00})));
  CArchive ar = CArchive::ForLoading(bytes);
  COleDateTime back;
  COleDateTime backInvalid;
  ar >> back >> backInvalid;
  EXPECT_EQ(back, date);
  EXPECT_EQ(backInvalid.GetStatus(), COleDateTime::invalid);
}

TEST(ArchiveTest, VersionableClassLoadsAnOlderSchemaAndAsksForIt) {
  const QByteArray schema1 = Bytes({0xFF, 0xFF, 0x01, 0x00, 0x0A, 0x00}) + Ascii("CVersioned") +
                             Bytes({0x05, 0x00, 0x00, 0x00}) +
                             Bytes({0x01, 0x80, 0x06, 0x00, 0x00, 0x00});
  // These bytes are written by hand because storing a CVersioned today gives schema 2. Each object
  // holds only one four-byte value, and the second has the class tag 0x8001, which repeats no
  // schema; the archive must remember it with the class.
  CArchive ar = CArchive::ForLoading(schema1);
  auto first = Owned(ar.ReadObjectOf<CVersioned>());
  auto second = Owned(ar.ReadObjectOf<CVersioned>());
  EXPECT_EQ(first->m_firstSchema, 1u);
  EXPECT_EQ(first->m_secondSchema, 0xFFFFFFFFu);  // answered once
  EXPECT_EQ(first->m_a, 5);
  EXPECT_EQ(second->m_firstSchema, 1u);  // a known class keeps its stored schema
  EXPECT_EQ(second->m_a, 6);
  // No object is being loaded at this point, so there is no schema to answer.
  EXPECT_EQ(ar.GetObjectSchema(), 0xFFFFFFFFu);

  CVersioned current;
  current.m_a = 1;
  current.m_b = 2;
  const QByteArray stored = Stored([&](CArchive& out) {
    EXPECT_EQ(out.GetObjectSchema(), 0xFFFFFFFFu);
    out << &current;
  });
  EXPECT_EQ(Hex(stored.left(4)), "FF FF 02 00");  // the flag is not part of the WORD
  CArchive in = CArchive::ForLoading(stored);
  auto back = Owned(in.ReadObjectOf<CVersioned>());
  EXPECT_EQ(back->m_firstSchema, 2u);
  EXPECT_EQ(back->m_b, 2);
}

TEST(ArchiveTest, FileNames) {
  // The name is kept as given and not resolved as a path, so "." comes back unchanged.
  CArchive copy = CArchive::ForStoring(QStringLiteral("."));
  EXPECT_EQ(copy.GetFileName(), QStringLiteral("."));
  CArchive plain = CArchive::ForLoading(QByteArray());
  EXPECT_TRUE(plain.GetFileName().isEmpty());
  plain.SetFileName(QStringLiteral("."));
  EXPECT_EQ(plain.GetFileName(), QStringLiteral("."));
  EXPECT_TRUE(plain.IsLoading());
  EXPECT_TRUE(copy.IsStoring());
}

TEST(ArchiveTest, RawBytes) {
  const QByteArray bytes = Stored([](CArchive& ar) { ar.Write("abc", 3); });
  EXPECT_EQ(bytes, Ascii("abc"));
  CArchive ar = CArchive::ForLoading(bytes);
  // Zeroed so that the three bytes read are followed by a terminator for the string comparison.
  char buffer[8] = {};
  EXPECT_EQ(ar.Read(buffer, 2), 2u);
  EXPECT_EQ(ar.Read(buffer + 2, 5), 1u);  // fewer at the end, no exception
  EXPECT_STREQ(buffer, "abc");
  // At the same end of the data, Read answers with a smaller count but ReadExact throws, even for
  // a single byte.
  EXPECT_THROW(ar.ReadExact(buffer, 1), CArchiveException);
}

// ---------------------------------------------------------------------------
// Modes

TEST(ArchiveTest, WrongModeAndClosedArchivesThrow) {
  CArchive store = CArchive::ForStoring();
  LONG value = 0;
  try {
    // The cause names what the archive can do, not what was tried: reading from a storing archive
    // gives writeOnly, and writing to a loading one gives readOnly.
    store >> value;
    FAIL();
  } catch (const CArchiveException& e) {
    EXPECT_EQ(e.m_cause, CArchiveException::writeOnly);
  }
  // Holds enough bytes for one LONG, so the failure after Close below cannot come from the end of
  // the data.
  CArchive load = CArchive::ForLoading(Bytes({0, 0, 0, 0}));
  try {
    load << value;
    FAIL();
  } catch (const CArchiveException& e) {
    EXPECT_EQ(e.m_cause, CArchiveException::readOnly);
  }
  // Once closed, the archive refuses even the operation that suits its mode, and with a cause of
  // its own, generic.
  load.Close();
  try {
    load >> value;
    FAIL();
  } catch (const CArchiveException& e) {
    EXPECT_EQ(e.m_cause, CArchiveException::generic);
  }
}

// ---------------------------------------------------------------------------
// Files

class ArchiveFileTest : public ::testing::Test {
 protected:
  QString PathOf(const QString& name) const { return dir_.filePath(name); }
  // Uses EXPECT because ASSERT returns without a value and so does not compile in a function that
  // returns one.
  static QByteArray Contents(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
  }
  // A failed ASSERT leaves only this helper; the calling test runs on. The data reaches the file
  // at the latest when the QFile is destroyed at the end.
  static void Put(const QString& path, const QByteArray& data) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
  }
  // A new fixture, and so a new folder, is made for each test. The folder and its files go away
  // with it.
  QTemporaryDir dir_;
};

TEST_F(ArchiveFileTest, StoresOnCloseAndLoadsTheFile) {
  const QString path = PathOf(QStringLiteral("Projekt.qrf"));
  {
    CArchive ar = CArchive::ForFile(path, CArchive::store);
    EXPECT_EQ(ar.GetFileName(), path);
    ar << QStringLiteral("Ordner") << LONG{42};
    EXPECT_FALSE(QFile::exists(path));  // nothing before Close
    ar.Close();
  }
  EXPECT_EQ(Hex(Contents(path)), Hex(Bytes({0x06}) + Ascii("Ordner") + Bytes({42, 0, 0, 0})));

  CArchive in = CArchive::ForFile(path, CArchive::load);
  EXPECT_EQ(in.GetFileName(), path);
  QString text;
  LONG number = 0;
  in >> text >> number;
  EXPECT_EQ(text, QStringLiteral("Ordner"));
  EXPECT_EQ(number, 42);
}

TEST_F(ArchiveFileTest, WithoutCloseTheOldFileStays) {
  const QString path = PathOf(QStringLiteral("Ordner.inf"));
  Put(path, Ascii("alt"));
  {
    // The inner scope destroys the archive without Close. The value was stored in memory only, so
    // the file must still hold its old three bytes.
    CArchive ar = CArchive::ForFile(path, CArchive::store);
    ar << LONG{1};
  }  // as when an exception leaves the storing code
  EXPECT_EQ(Contents(path), Ascii("alt"));
  {
    CArchive ar = CArchive::ForFile(path, CArchive::store);
    ar << LONG{1};
    // Abort is the explicit way to the same result: it closes the archive and drops what was
    // collected.
    ar.Abort();
  }
  EXPECT_EQ(Contents(path), Ascii("alt"));
}

TEST_F(ArchiveFileTest, FlushWritesWhatIsThereSoFar) {
  const QString path = PathOf(QStringLiteral("a.qrf"));
  CArchive ar = CArchive::ForFile(path, CArchive::store);
  ar << BYTE{1};
  ar.Flush();
  EXPECT_EQ(Contents(path), Bytes({1}));
  // Flush leaves the archive open with its record intact. Close then writes the whole record
  // again, so the file holds 1 and 2 and not only the new byte.
  ar << BYTE{2};
  ar.Close();
  EXPECT_EQ(Contents(path), Bytes({1, 2}));
}

TEST_F(ArchiveFileTest, AFailedWriteThrowsAndLeavesWhatWasThere) {
  const QString missingFolder = PathOf(QStringLiteral("fehlt/a.qrf"));
  // Opening for storing does not touch the disk, so the absent folder goes unnoticed until Close
  // tries to write.
  CArchive ar = CArchive::ForFile(missingFolder, CArchive::store);
  ar << LONG{1};
  EXPECT_THROW(ar.Close(), CFileException);
  // The archive counts as closed even though its write failed, so it cannot be used for a second
  // attempt.
  EXPECT_FALSE(ar.IsOpen());
  EXPECT_FALSE(QFile::exists(missingFolder));

  // A folder where the file should go cannot be replaced.
  const QString folder = PathOf(QStringLiteral("Ordner"));
  ASSERT_TRUE(QDir().mkpath(folder));
  CArchive onFolder = CArchive::ForFile(folder, CArchive::store);
  onFolder << LONG{1};
  try {
    onFolder.Close();
    FAIL();
  } catch (const CFileException& e) {
    // The exception carries the path that the caller gave, which is what a message to the user
    // needs.
    EXPECT_EQ(e.m_strFileName, folder);
    EXPECT_FALSE(e.GetErrorMessage().isEmpty());
  }
  EXPECT_TRUE(QFileInfo(folder).isDir());
}

TEST_F(ArchiveFileTest, LoadingAMissingFileThrows) {
  try {
    // The constructor function itself throws, since a loading file archive reads the whole file
    // when it is opened.
    CArchive ar = CArchive::ForFile(PathOf(QStringLiteral("nicht da.qrf")), CArchive::load);
    FAIL();
  } catch (const CFileException& e) {
    EXPECT_EQ(e.m_cause, CFileException::fileNotFound);
  }
}

// ---------------------------------------------------------------------------
// Bad input

TEST(ArchiveBadInputTest, UnknownClassName) {
  ExpectCause(Bytes({0xFF, 0xFF, 0x01, 0x00, 0x08, 0x00}) + Ascii("CUnknown") + Bytes({0, 0}),
              CArchiveException::badClass, ReadAnyObject);
}

TEST(ArchiveBadInputTest, ClassNamesOfAbsurdLength) {
  // Far beyond the data left, and long but present: neither is read as a name.
  ExpectCause(Bytes({0xFF, 0xFF, 0x01, 0x00, 0xFF, 0xFF, 0x43}), CArchiveException::badClass,
              ReadAnyObject);
  // 2C 01 is 300, and all 300 letters are there, so it is the length that rules this name out and
  // not the end of the data.
  ExpectCause(Bytes({0xFF, 0xFF, 0x01, 0x00, 0x2C, 0x01}) + Repeat('C', 300),
              CArchiveException::badClass, ReadAnyObject);
  // A name of length 0 is refused in the same way as one that is too long.
  ExpectCause(Bytes({0xFF, 0xFF, 0x01, 0x00, 0x00, 0x00}), CArchiveException::badClass,
              ReadAnyObject);
}

TEST(ArchiveBadInputTest, ClassesThatCannotBeCreatedFromAnArchive) {
  // CObject is registered but neither creatable nor serialisable.
  ExpectCause(Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0x07, 0x00}) + Ascii("CObject"),
              CArchiveException::badClass, ReadAnyObject);
}

TEST(ArchiveBadInputTest, SchemaMismatchOfAFixedSchemaClass) {
  // The data claims schema 2, whereas CTestItem stores 1 and accepts nothing else. A versionable
  // class such as CVersioned would get to see the older number instead.
  ExpectCause(
      Bytes({0xFF, 0xFF, 0x02, 0x00, 0x09, 0x00}) + Ascii("CTestItem") + Bytes({0, 0, 0, 0}),
      CArchiveException::badSchema, ReadAnyObject);
}

TEST(ArchiveBadInputTest, ReferencesBeyondWhatWasRead) {
  // Reading this takes index 1 for the class and 2 for the object, so 3 is the first free index.
  // Each tag below points past these, at 0, or at an entry of the other kind.
  const QByteArray item =
      Bytes({0xFF, 0xFF, 0x01, 0x00, 0x09, 0x00}) + Ascii("CTestItem") + Bytes({7, 0, 0, 0});
  struct Case {
    const char* what;
    QByteArray tag;
  };
  const std::vector<Case> cases = {
      {"object never read", Bytes({0x05, 0x00})},
      {"class never read", Bytes({0x05, 0x80})},
      {"class index 0", Bytes({0x00, 0x80})},
      {"object index naming a class", Bytes({0x01, 0x00})},
      {"class index naming an object", Bytes({0x02, 0x80})},
      {"escaped object index", Bytes({0xFF, 0x7F, 0xFF, 0xFF, 0xFF, 0x7F})},
      {"escaped class index", Bytes({0xFF, 0x7F, 0x03, 0x00, 0x00, 0x80})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectCause(item + c.tag, CArchiveException::badIndex, [](CArchive& ar) {
      // Owned at once, because the next read throws and the first object would otherwise leak.
      auto first = Owned(ar.ReadObject(nullptr));
      delete ar.ReadObject(nullptr);
    });
  }
}

TEST(ArchiveBadInputTest, TypedExtractionRefusesOtherClasses) {
  const int live = CTestItem::s_live;
  CObArray array;
  // The first storing writes the class, its name and the empty array; the second only a reference.
  // That gives a new object and a known one to try the type check on.
  const QByteArray twice = Stored([&](CArchive& ar) { ar << &array << &array; });
  // A new object of the wrong class is refused before it is created.
  ExpectCause(twice, CArchiveException::badClass, [](CArchive& ar) {
    CTestItem* item = nullptr;
    ar >> item;
    delete item;
  });
  // So is a reference to one read before.
  ExpectCause(twice, CArchiveException::badClass, [](CArchive& ar) {
    auto first = Owned(ar.ReadObjectOf<CObArray>());
    CTestItem* item = nullptr;
    ar >> item;
    delete item;
  });
  EXPECT_EQ(CTestItem::s_live, live);
}

TEST(ArchiveBadInputTest, LengthsAndCountsBeyondTheDataLeft) {
  auto readString = [](CArchive& ar) {
    QString text;
    ar >> text;
  };
  // The length says 5 but only two bytes are left.
  ExpectCause(Bytes({0x05, 'a', 'b'}), CArchiveException::endOfFile, readString);
  // A DWORD length of 0x7FFFFFFF with one byte behind it must fail before any memory of that size
  // is asked for.
  ExpectCause(Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 'a'}), CArchiveException::endOfFile,
              readString);
  // Three Unicode characters need six bytes and five are left. A check that compared the count of
  // characters with the bytes left would let this pass.
  ExpectCause(Bytes({0xFF, 0xFE, 0xFF, 0x03, 0x41, 0x00, 0x42, 0x00, 0x43}),
              CArchiveException::endOfFile, readString);
  ExpectCause(Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0, 0, 0, 0, 0, 0, 0}),
              CArchiveException::endOfFile, readString);

  // Object and string arrays of 0x7FFFFFFF elements in a few bytes.
  const QByteArray hugeCount = Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0x00, 0x00});
  // The count is 0x7FFFFFFF and two bytes are left, so the array must give up on the count alone,
  // before it makes room for elements.
  ExpectCause(hugeCount, CArchiveException::endOfFile, [](CArchive& ar) {
    CObArray array;
    array.Serialize(ar);
  });
  ExpectCause(hugeCount, CArchiveException::endOfFile, [](CArchive& ar) {
    CStringArray array;
    array.Serialize(ar);
  });
  // The count 3 with at least two bytes each needs six bytes, and two are left. The count itself
  // is readable; only the minimum size makes it fail.
  ExpectCause(Bytes({0x03, 0x00, 0x00, 0x00}), CArchiveException::endOfFile,
              [](CArchive& ar) { ar.ReadCount(2); });
}

TEST(ArchiveBadInputTest, UnknownDateStatus) {
  // All twelve bytes of a date are present, so only the status 7 can be the reason for the
  // exception.
  ExpectCause(Bytes({0x07, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}), CArchiveException::generic,
              [](CArchive& ar) {
                COleDateTime date;
                ar >> date;
              });
}

TEST(ArchiveBadInputTest, EndOfFileHasItsMessage) {
  try {
    // A WORD needs two bytes and gets one. The exception is caught as its base class below, the
    // way code that only shows the message would do it.
    CArchive ar = CArchive::ForLoading(Bytes({0x01}), QStringLiteral("."));
    WORD w;
    ar >> w;
    FAIL();
  } catch (const CException& e) {
    EXPECT_EQ(e.GetErrorMessage(), QStringLiteral("Unerwartetes Dateiende im Archiv."));
  }
}

// A document with every kind of data, as the truncation test cuts it.
QByteArray StoredDocument() {
  CTestDoc doc;
  // The Cyrillic letter forces this title into the Unicode form, while the words below use the
  // code page form, so cutting the record meets both.
  doc.m_title = QStringLiteral("Projekt и €");
  doc.m_number = -5;
  doc.m_items = new CObArray;
  doc.m_items->Add(new CTestItem(1));
  doc.m_items->Add(nullptr);
  doc.m_items->Add(new CTestItem(2));
  doc.m_date = COleDateTime(2024, 2, 29, 12, 0, 0);
  doc.m_words.Add(QStringLiteral("Ordner"));
  doc.m_words.Add(QString());
  // Points to the item that the array already holds at place 2, so the record has to carry one
  // object and a reference to it.
  doc.m_first = static_cast<CTestItem*>(doc.m_items->GetAt(2));
  return Stored([&](CArchive& ar) { ar << &doc; });
}

TEST(ArchiveBadInputTest, TheDocumentReadsBack) {
  CArchive ar = CArchive::ForLoading(StoredDocument());
  CTestDoc* loaded = nullptr;
  ar >> loaded;
  // Owned before the first ASSERT, so the document is deleted even when the test ends early.
  auto keep = Owned(loaded);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->m_title, QStringLiteral("Projekt и €"));
  EXPECT_EQ(loaded->m_number, -5);
  ASSERT_EQ(loaded->m_items->GetSize(), 3);
  EXPECT_EQ(static_cast<CTestItem*>(loaded->m_items->GetAt(0))->m_value, 1);
  EXPECT_EQ(loaded->m_items->GetAt(1), nullptr);
  // Compares addresses: the reference must lead to the very item in the array and not to an equal
  // copy.
  EXPECT_EQ(loaded->m_first, loaded->m_items->GetAt(2));
  EXPECT_EQ(loaded->m_date, COleDateTime(2024, 2, 29, 12, 0, 0));
  EXPECT_EQ(loaded->m_words.GetSize(), 2);
  EXPECT_TRUE(ar.IsBufferEmpty());
}

TEST(ArchiveBadInputTest, EveryTruncationThrowsAndLeavesNothingBehind) {
  const QByteArray full = StoredDocument();
  // Counted after StoredDocument has returned, so its own document does not enter the baseline.
  const int items = CTestItem::s_live;
  const int docs = CTestDoc::s_live;
  // Runs from no bytes at all to one byte short. The full length is left out, since that record
  // loads without an exception.
  for (qsizetype n = 0; n < full.size(); ++n) {
    SCOPED_TRACE(n);
    CArchive ar = CArchive::ForLoading(full.left(n));
    CTestDoc* doc = nullptr;
    EXPECT_THROW(ar >> doc, CArchiveException);
    // The extraction throws before it assigns, so the caller's pointer keeps its null and nothing
    // half-read can be deleted twice.
    EXPECT_EQ(doc, nullptr);
    EXPECT_EQ(CTestItem::s_live, items);
    EXPECT_EQ(CTestDoc::s_live, docs);
  }
}

TEST(ArchiveBadInputTest, EveryCorruptByteIsReadSafely) {
  // Whatever a single wrong byte does, reading either works or throws an
  // archive exception, and no object it created survives a failure.
  const QByteArray full = StoredDocument();
  const int items = CTestItem::s_live;
  for (qsizetype n = 0; n < full.size(); ++n) {
    // Values at the edges of the format: zero, one, both sides of the top bit that marks a class
    // in a tag, and the bytes that introduce escapes and the Unicode mark.
    for (int value : {0x00, 0x01, 0x7F, 0x80, 0xFE, 0xFF}) {
      QByteArray data = full;
      data[n] = static_cast<char>(value);
      CArchive ar = CArchive::ForLoading(data);
      CTestDoc* doc = nullptr;
      try {
        ar >> doc;
        // The damaged record may also load as null, which delete accepts.
        delete doc;
      } catch (const CArchiveException&) {
        EXPECT_EQ(doc, nullptr);
      }
      // Checked after either outcome: a document that loaded has been deleted with its items by
      // now, and one that failed must have cleaned up after itself.
      EXPECT_EQ(CTestItem::s_live, items) << n << " " << value;
    }
  }
}

TEST(ArchiveBadInputTest, ObjectsOfAFailedReadAreNotHandedOutLater) {
  // A CFailing reads its item and then fails; the caller goes on reading
  // and meets a reference to that item, which is gone with the CFailing.
  const QByteArray data = Bytes({0xFF, 0xFF, 0x01, 0x00, 0x08, 0x00}) + Ascii("CFailing") +
                          Bytes({0xFF, 0xFF, 0x01, 0x00, 0x09, 0x00}) + Ascii("CTestItem") +
                          Bytes({7, 0, 0, 0}) + Bytes({0xFF, 0xFF, 0xFF, 0xFF}) +
                          Bytes({0x04, 0x00});
  const int live = CTestItem::s_live;
  CArchive ar = CArchive::ForLoading(data);
  CFailing* failing = nullptr;
  // By now the CFailing class has index 1, its object 2, the CTestItem class 3 and the item 4. The
  // item is deleted during the failure, but its index stays taken.
  EXPECT_THROW(ar >> failing, CArchiveException);
  EXPECT_EQ(CTestItem::s_live, live);
  try {
    // The two bytes left, 04 00, refer to the deleted item. The archive must throw for that index
    // and not answer the old address.
    ar.ReadObject(nullptr);
    FAIL();
  } catch (const CArchiveException& e) {
    EXPECT_EQ(e.m_cause, CArchiveException::badIndex);
  }
}

}  // namespace
