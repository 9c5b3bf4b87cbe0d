#include "mero/documents/upper_text_search.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/win/codepage.h"

namespace {

QString UpperOf(const std::string& bytes) {
  QString text;
  for (const char ch : bytes) text += QChar(Cp1252ToUnicode(static_cast<unsigned char>(ch)));
  return text.toUpper();
}

std::vector<bool> Found(const CUpperTextSearch& search, const std::string& bytes) {
  std::vector<bool> found(size_t(search.GetTexts().size()), false);
  search.Find(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), found);
  return found;
}

// Which texts the bytes can take; the others are left to the caller.
TEST(UpperTextSearch, AnswersTheTextsOfOwnUpperCaseBytes) {
  const struct {
    const char* text;
    bool answered;
  } cases[] = {
      {"STRASSE", true},
      {"12 €", true},
      {"ŠKODA", true},
      {"Ÿ", true},
      {"A", true},
      {"", false},
      {"ZEILE\nZWEI", false},
      {"ZEILE\rZWEI", false},
      {"müller", false},        // not upper-cased
      {"SZŐLLŐS", false},       // "Ő" has no byte
      {"5 µM", false},          // "µ" is not its own upper case
      {"SSSSSSSSSSSS", false},  // too many ways for "ß"
  };
  QStringList texts;
  for (const auto& c : cases) texts << QString::fromUtf8(c.text);
  const CUpperTextSearch search(texts);
  EXPECT_TRUE(search.AnswersAny());
  for (qsizetype k = 0; k < texts.size(); ++k)
    EXPECT_EQ(search.Answers(k), cases[k].answered) << cases[k].text;
  EXPECT_FALSE(CUpperTextSearch({QString()}).AnswersAny());
}

// The bytes' "ß" is "SS" of the upper case, also where a search text
// begins or ends in the middle of it; other letters of either case.
TEST(UpperTextSearch, FindsAsTheUpperCaseOfTheWholeText) {
  const std::string text =
      "Stra\xdf"
      "e 5, \xdf"
      "pende an M\xfcller und \x9a"
      "koda, Gru\xdf "
      "\xff"
      "z Ende";
  const struct {
    const char* term;
    bool found;
  } cases[] = {
      {"STRASSE", true}, {"ASS", true},       {"SSE", true},      {"SPENDE", true},
      {"SSPENDE", true}, {"SSSPENDE", false}, {"GRUS", true},     {"GRUSS", true},
      {"GRUSSS", false}, {"S", true},         {"SS", true},       {"MÜLLER", true},
      {"MULLER", false}, {"ŠKODA", true},     {"ŸZ", true},       {"ENDE", true},
      {"ENDEN", false},  {"STRASE", false},   {"E 5, SSP", true}, {"5, SP", false},
  };
  QStringList terms;
  for (const auto& c : cases) terms << QString::fromUtf8(c.term);
  const CUpperTextSearch search(terms);
  const std::vector<bool> found = Found(search, text);
  ASSERT_EQ(UpperOf(text).contains(QStringLiteral("SSSPENDE")), false);
  for (qsizetype k = 0; k < terms.size(); ++k) {
    ASSERT_TRUE(search.Answers(k)) << cases[k].term;
    EXPECT_EQ(found[size_t(k)], cases[k].found) << cases[k].term;
    EXPECT_EQ(found[size_t(k)], UpperOf(text).contains(terms[k])) << cases[k].term;
  }
  // What was found before stays found; nothing is found in no bytes.
  std::vector<bool> kept(size_t(terms.size()), true);
  search.Find(reinterpret_cast<const unsigned char*>(""), 0, kept);
  EXPECT_EQ(kept, std::vector<bool>(size_t(terms.size()), true));
  EXPECT_EQ(Found(search, std::string()), std::vector<bool>(size_t(terms.size()), false));
}

// Against the upper case of the whole text, over texts of a small alphabet
// long and short (the filter takes 16 or 32 bytes a step and the last
// bytes one by one), with up to 30 search texts that overlap, share their
// starts and ends and run through "S" and "ß".
TEST(UpperTextSearch, FindsWhatTheWholeUpperCaseFinds) {
  const char alphabet[] = {'a', 's', 'S', '\xdf', '\xfc', '\xdc', 'e', 'n', '\xb5', ' ', 'r', 'N'};
  std::uint32_t seed = 4711;
  const auto next = [&seed](std::uint32_t range) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % range;
  };
  for (int round = 0; round < 400; ++round) {
    SCOPED_TRACE(round);
    std::string bytes;
    const std::uint32_t length = round % 4 == 0 ? next(40) : 30 + next(300);
    for (std::uint32_t i = 0; i < length; ++i) bytes += alphabet[next(sizeof alphabet)];
    const QString whole = UpperOf(bytes);
    QStringList terms;
    const std::uint32_t count = 1 + next(30);
    for (std::uint32_t t = 0; t < count; ++t) {
      const QString from = t % 4 == 3 ? UpperOf(
                                            "sa\xdf"
                                            "e\xfcSsn\xdf\xdf")
                                      : whole;
      if (from.isEmpty()) continue;
      const qsizetype start = qsizetype(next(std::uint32_t(from.size())));
      const qsizetype size =
          1 + qsizetype(next(std::uint32_t(std::min<qsizetype>(from.size() - start, 12))));
      terms << from.mid(start, size);
    }
    if (terms.isEmpty()) continue;
    const CUpperTextSearch search(terms);
    const std::vector<bool> found = Found(search, bytes);
    for (qsizetype k = 0; k < terms.size(); ++k) {
      if (!search.Answers(k)) continue;
      EXPECT_EQ(found[size_t(k)], whole.contains(terms[k])) << terms[k].toStdString();
    }
  }
}

}  // namespace
