#include "mero/framework/entry_field_store.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <type_traits>
#include <utility>
#include <vector>

namespace {

CFieldShape Shape(CFieldShape::Kind kind, const QString& text = QString(), double number = 0,
                  COleDateTime date = COleDateTime()) {
  CFieldShape shape;
  shape.kind = kind;
  shape.defaultText = text;
  shape.defaultNumber = number;
  shape.defaultDate = date;
  return shape;
}

bool SameBits(double a, double b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// Whether the view is of 8-bit characters.
bool IsBytes(QAnyStringView text) {
  return text.visit([](auto view) { return std::is_same_v<decltype(view), QLatin1StringView>; });
}

// Texts 0 to 3 (the first with a default of its own), a number, flags
// at 0 and at 1, a date, a flag whose default is 2 (kept as a number).
CEntryFieldLayout TestLayout() {
  return CEntryFieldLayout({Shape(CFieldShape::Text, QStringLiteral("Vorgabe")),
                            Shape(CFieldShape::Text), Shape(CFieldShape::Text),
                            Shape(CFieldShape::Text), Shape(CFieldShape::Number, QString(), 2.5),
                            Shape(CFieldShape::Flag), Shape(CFieldShape::Flag, QString(), 1),
                            Shape(CFieldShape::Date, QString(), 0, COleDateTime(100.0)),
                            Shape(CFieldShape::Flag, QString(), 2)});
}

TEST(EntryFieldStoreTest, HoldsNothingWhileEveryValueIsItsDefault) {
  const CEntryFieldLayout layout = TestLayout();
  CEntryFieldStore store;
  EXPECT_EQ(store.GetText(layout, 0), QStringLiteral("Vorgabe"));
  EXPECT_EQ(store.GetNumber(layout, 4), 2.5);
  EXPECT_EQ(store.GetNumber(layout, 6), 1.0);
  EXPECT_EQ(store.GetNumber(layout, 8), 2.0);
  EXPECT_EQ(store.GetDate(layout, 7).m_dt, 100.0);
  EXPECT_EQ(store.GetNumber(layout, 0), 0.0);  // the number of a text field
  store.SetText(layout, 0, QStringLiteral("Vorgabe"));
  store.SetNumber(layout, 4, 2.5);
  store.SetNumber(layout, 6, 1);
  EXPECT_EQ(store.GetBlockSize(), 0u);

  // Set and set back: the bytes go back, the block with the last of them.
  store.SetText(layout, 0, QStringLiteral("anders"));
  store.SetNumber(layout, 4, 7);
  store.SetNumber(layout, 5, 1);
  store.SetNumber(layout, 1, 3);  // the number of a text field
  EXPECT_GT(store.GetBlockSize(), 0u);
  store.SetText(layout, 0, QStringLiteral("Vorgabe"));
  store.SetNumber(layout, 4, 2.5);
  store.SetNumber(layout, 5, 0);
  EXPECT_GT(store.GetBlockSize(), 0u);
  store.SetNumber(layout, 1, 0);
  EXPECT_EQ(store.GetBlockSize(), 0u);
  EXPECT_THROW(store.GetText(layout, 9), std::out_of_range);
  EXPECT_THROW(store.SetNumber(layout, -1, 1), std::out_of_range);
}

TEST(EntryFieldStoreTest, KeepsEveryTextAsItWasGiven) {
  const CEntryFieldLayout layout = TestLayout();
  const QString texts[] = {
      QString(),  // with a default of its own, the empty text is a value
      QString::fromUtf8("Rechnung Müller; Größe ½"), QString::fromUtf8("Betrag 12 € – Łódź"),
      QString::fromUtf8("Zeichen \xF0\x9F\x93\x84 außerhalb"),  // a surrogate pair
  };
  CEntryFieldStore store;
  for (int i = 3; i >= 0; --i) store.SetText(layout, i, texts[i]);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(store.GetText(layout, i), texts[i]) << i;
    EXPECT_TRUE(store.HasText(layout, i)) << i;
  }
  // Replacing a text in the middle moves the ones after it; the texts of
  // other fields are kept apart.
  store.SetText(layout, 1, QString::fromUtf8("kürzer"));
  store.SetText(layout, 2, QString(70000, QLatin1Char('x')));  // the starts take 4 bytes now
  store.SetText(layout, 4, QStringLiteral("Text eines Zahlenfelds"));
  EXPECT_EQ(store.GetText(layout, 0), texts[0]);
  EXPECT_EQ(store.GetText(layout, 1), QString::fromUtf8("kürzer"));
  EXPECT_EQ(store.GetText(layout, 2), QString(70000, QLatin1Char('x')));
  EXPECT_EQ(store.GetText(layout, 3), texts[3]);
  EXPECT_EQ(store.GetText(layout, 4), QStringLiteral("Text eines Zahlenfelds"));
  store.SetText(layout, 2, QStringLiteral("kurz"));
  EXPECT_EQ(store.GetText(layout, 3), texts[3]);
  EXPECT_EQ(store.GetNumber(layout, 4), 2.5);
}

TEST(EntryFieldStoreTest, NumbersAndDatesKeepTheirBits) {
  const CEntryFieldLayout layout = TestLayout();
  CEntryFieldStore store;
  store.SetNumber(layout, 4, -0.0);
  EXPECT_TRUE(std::signbit(store.GetNumber(layout, 4)));
  // A flag holds what the record gave it, not only 0 and 1.
  store.SetNumber(layout, 5, 2);
  store.SetNumber(layout, 6, std::numeric_limits<double>::quiet_NaN());
  EXPECT_EQ(store.GetNumber(layout, 5), 2.0);
  EXPECT_TRUE(std::isnan(store.GetNumber(layout, 6)));
  store.SetNumber(layout, 5, 1);
  EXPECT_EQ(store.GetNumber(layout, 5), 1.0);
  store.SetNumber(layout, 8, 0);  // the flag kept as a number
  EXPECT_EQ(store.GetNumber(layout, 8), 0.0);

  // The same day number with another status is another date.
  COleDateTime invalid(100.0);
  invalid.SetStatus(COleDateTime::invalid);
  store.SetDate(layout, 7, invalid);
  EXPECT_EQ(store.GetDate(layout, 7).m_dt, 100.0);
  EXPECT_EQ(store.GetDate(layout, 7).GetStatus(), COleDateTime::invalid);
  store.SetDate(layout, 2, COleDateTime(45000.25));  // the date of a text field
  EXPECT_EQ(store.GetDate(layout, 2).m_dt, 45000.25);
  EXPECT_EQ(store.GetDate(layout, 3).m_dt, 0.0);
}

// A text read from the store shares its block: it keeps its characters
// (closed by a zero, as every string's are) while the store changes, is
// cleared or goes.
TEST(EntryFieldStoreTest, ReadTextsKeepTheirCharactersWhileTheStoreChanges) {
  const CEntryFieldLayout layout = TestLayout();
  auto store = std::make_unique<CEntryFieldStore>();
  store->SetText(layout, 1, QStringLiteral("erster"));
  store->SetText(layout, 2, QStringLiteral("zweiter"));
  const QString first = store->GetText(layout, 1);
  QString second = store->GetText(layout, 2);
  EXPECT_EQ(second.utf16()[second.size()], 0);
  store->SetText(layout, 1, QString::fromUtf8("geändert, und länger als zuvor"));
  store->SetNumber(layout, 4, 4.5);
  EXPECT_EQ(first, QStringLiteral("erster"));
  EXPECT_EQ(store->GetText(layout, 1), QString::fromUtf8("geändert, und länger als zuvor"));
  EXPECT_EQ(store->GetText(layout, 2), QStringLiteral("zweiter"));
  const QString read = store->GetText(layout, 2);
  store->SetNumber(layout, 4, 5.5);  // a change in place takes a copy first
  EXPECT_EQ(read, QStringLiteral("zweiter"));
  // Changing the read string leaves the store alone.
  second.append(QStringLiteral(" Teil"));
  EXPECT_EQ(store->GetText(layout, 2), QStringLiteral("zweiter"));
  const QString last = store->GetText(layout, 2);
  store.reset();
  EXPECT_EQ(last, QStringLiteral("zweiter"));
  EXPECT_EQ(second, QStringLiteral("zweiter Teil"));
}

TEST(EntryFieldStoreTest, MovesTakeTheValues) {
  const CEntryFieldLayout layout = TestLayout();
  CEntryFieldStore store;
  store.SetText(layout, 1, QStringLiteral("eins"));
  CEntryFieldStore taken(std::move(store));
  EXPECT_EQ(taken.GetText(layout, 1), QStringLiteral("eins"));
  EXPECT_EQ(store.GetBlockSize(), 0u);  // NOLINT(bugprone-use-after-move): moved from is empty
  store = std::move(taken);
  EXPECT_EQ(store.GetText(layout, 1), QStringLiteral("eins"));
  store.Clear();
  EXPECT_EQ(store.GetText(layout, 1), QString());
}

// Texts given at once to a store without a block read back as the same
// texts given one by one, and the store changes on from there alike: texts
// at their defaults, the empty text of a field with a default of its own,
// a field named twice, the text of a number field, a text long enough for
// starts of 4 bytes.
TEST(EntryFieldStoreTest, TextsGivenAtOnceAreTheTextsGivenOneByOne) {
  const CEntryFieldLayout layout = TestLayout();
  const QString longText(70000, QLatin1Char('y'));
  using Texts = std::vector<std::pair<int, QString>>;
  const Texts cases[] = {
      {{2, QStringLiteral("Bild0001.tif")}, {1, QStringLiteral("Bild0001")}},
      {{3, QStringLiteral("c")}, {0, QStringLiteral("Vorgabe")}, {1, QString()}},
      {{0, QString()}, {2, QString::fromUtf8("Größe")}},
      {{0, QStringLiteral("Vorgabe")}, {1, QString()}},
      {{1, QStringLiteral("erst")}, {1, QStringLiteral("dann")}},
      {{1, QStringLiteral("erst")}, {1, QString()}},
      {{2, QStringLiteral("Text")}, {4, QStringLiteral("Text eines Zahlenfelds")}},
      {{3, longText}, {1, QStringLiteral("b")}},
  };
  for (const Texts& texts : cases) {
    SCOPED_TRACE(texts.front().second.left(20).toStdString());
    CEntryFieldStore oneByOne;
    for (const auto& [field, text] : texts) oneByOne.SetText(layout, field, text);
    CEntryFieldStore atOnce;
    if (texts.size() == 2)
      atOnce.SetTexts(layout,
                      {{texts[0].first, texts[0].second}, {texts[1].first, texts[1].second}});
    else
      atOnce.SetTexts(layout, {{texts[0].first, texts[0].second},
                               {texts[1].first, texts[1].second},
                               {texts[2].first, texts[2].second}});
    const auto same = [&](const char* when) {
      EXPECT_EQ(atOnce.GetBlockSize() == 0, oneByOne.GetBlockSize() == 0) << when;
      for (int f = 0; f < 9; ++f) {
        EXPECT_EQ(atOnce.GetText(layout, f), oneByOne.GetText(layout, f)) << when << " " << f;
        EXPECT_EQ(atOnce.GetText(layout, f).isNull(), oneByOne.GetText(layout, f).isNull())
            << when << " " << f;
        EXPECT_EQ(atOnce.HasText(layout, f), oneByOne.HasText(layout, f)) << when << " " << f;
        EXPECT_TRUE(SameBits(atOnce.GetNumber(layout, f), oneByOne.GetNumber(layout, f)))
            << when << " " << f;
        EXPECT_EQ(atOnce.GetDate(layout, f).m_dt, oneByOne.GetDate(layout, f).m_dt)
            << when << " " << f;
      }
    };
    same("given");
    for (CEntryFieldStore* store : {&atOnce, &oneByOne}) {
      store->SetDate(layout, 7, COleDateTime(200.0));
      store->SetText(layout, 2, QStringLiteral("danach"));
      store->SetNumber(layout, 5, 1);
    }
    same("changed on");
  }
}

// Random changes of the three values of 40 fields of every kind against a
// plain model: after each change every value reads back as the model holds
// it, and the store holds no block once every value is its default.
TEST(EntryFieldStoreTest, RandomChangesReadBackAsAPlainModelHoldsThem) {
  constexpr int kFields = 40;
  std::mt19937 random(20240611);
  std::vector<CFieldShape> shapes;
  for (int f = 0; f < kFields; ++f) {
    const auto kind = static_cast<CFieldShape::Kind>(f % 4);
    shapes.push_back(Shape(kind, f % 7 == 0 ? QStringLiteral("Bezeichnung") : QString(),
                           f % 5 == 0 ? 1.0 : 0.0,
                           kind == CFieldShape::Date ? COleDateTime(10.0) : COleDateTime()));
  }
  const CEntryFieldLayout layout(shapes);
  const QString words[] = {QString(),
                           QStringLiteral("a"),
                           QStringLiteral("Bezeichnung"),
                           QString::fromUtf8("Größe"),
                           QString::fromUtf8("€ 5"),
                           QString(300, QLatin1Char('z'))};
  const double numbers[] = {0, 1, 2, -0.0, 0.5};
  std::map<int, QString> texts;
  std::map<int, double> values;
  std::map<int, double> days;
  CEntryFieldStore store;
  for (int step = 0; step < 6000; ++step) {
    const int field = static_cast<int>(random() % kFields);
    const CFieldShape& shape = shapes[size_t(field)];
    switch (random() % 3) {
      case 0: {
        const QString& text = words[random() % 6];
        store.SetText(layout, field, text);
        texts[field] = text;
        break;
      }
      case 1: {
        const double number = numbers[random() % 5];
        store.SetNumber(layout, field, number);
        values[field] = number;
        break;
      }
      default: {
        const double day = static_cast<double>(random() % 3) * 10;
        store.SetDate(layout, field, COleDateTime(day));
        days[field] = day;
        break;
      }
    }
    bool allDefault = true;
    for (int f = 0; f < kFields; ++f) {
      const CFieldShape& s = shapes[size_t(f)];
      const QString text = texts.count(f) ? texts[f] : s.defaultText;
      const double number = values.count(f) ? values[f] : s.defaultNumber;
      const double day = days.count(f) ? days[f] : s.defaultDate.m_dt;
      ASSERT_EQ(store.GetText(layout, f), text) << "step " << step << " field " << f;
      ASSERT_TRUE(SameBits(store.GetNumber(layout, f), number)) << "step " << step << " f " << f;
      ASSERT_EQ(store.GetDate(layout, f).m_dt, day) << "step " << step << " field " << f;
      allDefault = allDefault && text == s.defaultText && SameBits(number, s.defaultNumber) &&
                   day == s.defaultDate.m_dt;
    }
    ASSERT_EQ(store.GetBlockSize() == 0, allDefault) << "step " << step;
    (void)shape;
  }
}

TEST(EntryFieldStoreTest, UTF16TextsLieAtEvenPlacesWhateverTheirStartsTake) {
  // The starts of short texts take a byte each: five of them (four texts
  // and the end) would leave the characters at an odd place.
  const CEntryFieldLayout layout = TestLayout();
  for (const qsizetype length : {1, 120, 260, 70000}) {
    CEntryFieldStore store;
    const QString wide = QString(length, QChar(0x20AC));
    store.SetTexts(layout, {{1, wide}, {3, QStringLiteral("x")}});
    store.SetText(layout, 2, QStringLiteral("y"));
    for (int field = 1; field <= 3; ++field)
      store.GetTextView(layout, field).visit([&](auto view) {
        if constexpr (std::is_same_v<decltype(view), QStringView>) {
          EXPECT_EQ(reinterpret_cast<std::uintptr_t>(view.data()) % 2, 0u) << length;
        }
      });
    EXPECT_EQ(store.GetText(layout, 1), wide);
    EXPECT_EQ(store.GetText(layout, 2), QStringLiteral("y"));
    EXPECT_EQ(store.GetText(layout, 3), QStringLiteral("x"));
  }
}

TEST(EntryFieldStoreTest, TextsOfLatin1CharactersTakeAByteEach) {
  // Texts of characters below U+0100 are kept as bytes; a character beyond
  // in any text makes all of them UTF-16, and they read back the same
  // either way, an empty text apart from the default too.
  const CEntryFieldLayout layout = TestLayout();
  const QString title = QString::fromUtf8("Rechnung Müller Größe Maß 12345");
  CEntryFieldStore store;
  store.SetTexts(layout,
                 {{1, title}, {2, QStringLiteral("scan0000001.tif")}, {0, QStringLiteral("")}});
  const size_t narrow = store.GetBlockSize();
  EXPECT_TRUE(IsBytes(store.GetTextView(layout, 1)));
  store.SetText(layout, 3, QString::fromUtf8("„Eilt“ €"));
  EXPECT_GE(store.GetBlockSize(), narrow + title.size());
  EXPECT_FALSE(IsBytes(store.GetTextView(layout, 1)));
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(store.GetText(layout, 1), title);
    EXPECT_EQ(store.GetText(layout, 2), QStringLiteral("scan0000001.tif"));
    EXPECT_TRUE(store.GetText(layout, 0).isEmpty());
    EXPECT_TRUE(store.HasText(layout, 0));
    EXPECT_EQ(store.GetNumber(layout, 4), 2.5);
    // Back to bytes once the last character beyond U+00FF goes.
    store.SetText(layout, 3, QString());
    EXPECT_TRUE(IsBytes(store.GetTextView(layout, 1)));
    EXPECT_EQ(store.GetText(layout, 3), QString());
    EXPECT_FALSE(store.HasText(layout, 3));
  }
}

}  // namespace

// The reader a record's write uses gives what the store's own reads give,
// for a store without a block, with texts of bytes or of UTF-16, with long
// texts, and with values kept in the list at the end of the block.
TEST(EntryFieldStoreTest, TheReaderReadsWhatTheStoreReads) {
  const CEntryFieldLayout layout = TestLayout();
  const QString wide = QStringLiteral("Gr\u00fc\u00dfe \u20ac");
  const QString longText(300, QChar(u'x'));
  const std::vector<std::function<void(CEntryFieldStore&)>> cases = {
      [](CEntryFieldStore&) {},
      [](CEntryFieldStore& s) { s.SetNumber(TestLayout(), 4, -0.0); },
      [](CEntryFieldStore& s) {
        const CEntryFieldLayout l = TestLayout();
        s.SetText(l, 1, QStringLiteral("Rechnung"));
        s.SetText(l, 3, QStringLiteral("M\u00e4rz"));
        s.SetNumber(l, 5, 1);
        s.SetNumber(l, 6, 0);
        s.SetDate(l, 7, COleDateTime(45000.5));
      },
      [&wide](CEntryFieldStore& s) {
        const CEntryFieldLayout l = TestLayout();
        s.SetText(l, 0, wide);
        s.SetText(l, 2, QStringLiteral("b"));
      },
      [&longText](CEntryFieldStore& s) {
        const CEntryFieldLayout l = TestLayout();
        s.SetText(l, 1, longText);
        s.SetText(l, 2, longText + longText);
      },
      [](CEntryFieldStore& s) {
        // Values that live in the list: a flag at 2, the text, number and
        // date of fields of other kinds.
        const CEntryFieldLayout l = TestLayout();
        s.SetText(l, 1, QStringLiteral("eins"));
        s.SetNumber(l, 5, 2);
        s.SetText(l, 4, QStringLiteral("Zahl"));
        s.SetNumber(l, 2, 7.25);
        s.SetDate(l, 3, COleDateTime(12.0));
        s.SetText(l, 7, QStringLiteral("Datum"));
        s.SetNumber(l, 7, 3);
      },
  };
  for (size_t c = 0; c < cases.size(); ++c) {
    SCOPED_TRACE(c);
    CEntryFieldStore store;
    cases[c](store);
    const CEntryFieldStore::CReader reader(store, layout);
    for (int field = 0; field < static_cast<int>(layout.GetFieldCount()); ++field) {
      SCOPED_TRACE(field);
      EXPECT_EQ(reader.Text(field).toString(), store.GetText(layout, field));
      EXPECT_EQ(IsBytes(reader.Text(field)), IsBytes(store.GetTextView(layout, field)));
      EXPECT_TRUE(SameBits(reader.Number(field), store.GetNumber(layout, field)));
      const COleDateTime date = reader.Date(field);
      const COleDateTime expected = store.GetDate(layout, field);
      EXPECT_TRUE(SameBits(date.m_dt, expected.m_dt));
      EXPECT_EQ(date.GetStatus(), expected.GetStatus());
    }
  }
}
