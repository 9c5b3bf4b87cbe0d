/*
 * Checks ExpandFieldPlaceholders against a map of field values instead of a tree of entries.
 * Fields answers the lookups from its map and notes the names asked, so a test can compare both
 * the expanded text and the number of lookups. The first two tests cover plain scanning, the
 * others the bounds that make the expansion end: cycles, deep chains and texts that keep growing.
 */
#include "mero/layouts/placeholder_text.h"

#include <gtest/gtest.h>

#include <QMap>
#include <QStringList>

namespace placeholder_text_test {

// A name missing from the map yields an empty QString, which is how an unanswered field looks to
// the expansion. The list of asked names is not cleared between calls, so a test that counts
// lookups uses a fresh object.
struct Fields {
  QMap<QString, QString> values;
  QStringList asked;
  QString Expand(const QString& text) {
    return ExpandFieldPlaceholders(text, [this](const QString& name) {
      asked << name;
      return values.value(name);
    });
  }
};

}  // namespace placeholder_text_test

// Two cases are worth tracing. In "[x[Kunde]]" the name runs to the first "]" and is "x[Kunde",
// which nobody answers, so one "]" remains. In "[Klammer]Kunde]" the value "[" joins the text
// after it to form "[Kunde]", which the scan, still at the same place, fills with "Müller".
TEST(PlaceholderText, TextsWithoutCyclesExpandAsTheScanSays) {
  struct Case {
    const char* text;
    const char* expanded;
  } cases[] = {
      {"ohne Klammern", "ohne Klammern"},
      {"[Kunde] zahlt", "Müller zahlt"},
      {"[Kunde]/[Kunde]", "Müller/Müller"},
      {"Seite [Seite] von [Seiten]", "Seite 2 von 7"},
      {"[unbekannt]x", "x"},
      {"[]", ""},
      {"a[b", "a[b"},
      {"a]b[", "a]b["},
      {"[Kunde] [offen", "Müller [offen"},
      {"[x[Kunde]]", "]"},
      // A value that holds a placeholder is filled in turn.
      {"[Anschrift]", "Müller, Bonn"},
      {"[Leer]|", "|"},
      {"[Klammer]Kunde]", "Müller"},
  };
  for (const Case& c : cases) {
    placeholder_text_test::Fields fields;
    fields.values = {{"Kunde", QStringLiteral("Müller")}, {"Seite", "2"},  {"Seiten", "7"},
                     {"Anschrift", "[Kunde], [Ort]"},     {"Ort", "Bonn"}, {"Klammer", "["}};
    EXPECT_EQ(fields.Expand(QString::fromUtf8(c.text)), QString::fromUtf8(c.expanded)) << c.text;
  }
}

TEST(PlaceholderText, EachNameIsLookedUpOnce) {
  placeholder_text_test::Fields fields;
  fields.values = {{"x", "2,50"}};
  EXPECT_EQ(fields.Expand(QStringLiteral("[x] und [x] und [x]")),
            QStringLiteral("2,50 und 2,50 und 2,50"));
  // The first step replaces all three occurrences at once, so the scan finds no further "[x]" to
  // ask about.
  EXPECT_EQ(fields.asked, QStringList{QStringLiteral("x")});
}

// For the cycle further down, "[A]" first becomes "[B]", because B and C only lead to each other
// and not back to A. B's value "x[C]" then leads through C back to B, so "[C]" is kept and the
// result is "x[C]".
TEST(PlaceholderText, CyclesEndWithTheLoopingPlaceholderKept) {
  struct Case {
    const char* what;
    QMap<QString, QString> values;
    const char* text;
    const char* expanded;
  } cases[] = {
      {"a value that is its own placeholder", {{"Text", "[Text]"}}, "[Text]", "[Text]"},
      {"a value that holds its own placeholder",
       {{"Text", "Rechnung [Text]"}},
       "<[Text]>",
       "<Rechnung [Text]>"},
      {"two values that name each other", {{"A", "a[B]"}, {"B", "b[A]"}}, "[A]!", "a[B]!"},
      {"a cycle further down", {{"A", "[B]"}, {"B", "x[C]"}, {"C", "[B]"}}, "[A]", "x[C]"},
      {"the text around a cycle is filled",
       {{"Text", "[Text]"}, {"Kunde", "Müller"}},
       "[Kunde]: [Text] [Kunde]",
       "Müller: [Text] Müller"},
  };
  for (const Case& c : cases) {
    placeholder_text_test::Fields fields;
    fields.values = c.values;
    EXPECT_EQ(fields.Expand(QString::fromUtf8(c.text)), QString::fromUtf8(c.expanded)) << c.what;
  }
}

TEST(PlaceholderText, ChainsDeeperThanTheBoundAreCut) {
  placeholder_text_test::Fields fields;
  // K0 -> [K1] -> ... -> [K99] -> "Ende": too deep to follow to its end.
  for (int i = 0; i < 100; ++i)
    fields.values.insert(QStringLiteral("K%1").arg(i), QStringLiteral("[K%1]").arg(i + 1));
  fields.values.insert(QStringLiteral("K100"), QStringLiteral("Ende"));
  const QString expanded = fields.Expand(QStringLiteral("[K0]"));
  // The depth check already runs on K0's value: following K1, K2 and so on passes the bound at
  // K33, so "[K1]" is kept and the result is "[K1]", not a name from further down the chain.
  EXPECT_TRUE(expanded.startsWith(QLatin1Char('['))) << expanded.toStdString();
  // K0 to K32 are looked up, 33 names, which is within the 34 allowed; K33 is cut before its value
  // is asked.
  EXPECT_LE(fields.asked.size(), kMaxPlaceholderDepth + 2);
  // A chain within the bound is followed to its end.
  placeholder_text_test::Fields shallow;
  for (int i = 0; i < 10; ++i)
    shallow.values.insert(QStringLiteral("K%1").arg(i), QStringLiteral("[K%1]").arg(i + 1));
  shallow.values.insert(QStringLiteral("K10"), QStringLiteral("Ende"));
  EXPECT_EQ(shallow.Expand(QStringLiteral("[K0]")), QStringLiteral("Ende"));
}

TEST(PlaceholderText, GrowingValuesStopAtTheLengthBound) {
  placeholder_text_test::Fields fields;
  // Each name's value holds the next name twice: the text doubles with
  // every step but never holds a cycle.
  for (int i = 0; i < 30; ++i)
    fields.values.insert(QStringLiteral("D%1").arg(i), QStringLiteral("[D%1][D%1]").arg(i + 1));
  const QString expanded = fields.Expand(QStringLiteral("[D0]"));
  // The length is tested before a replacement, so the last one may overshoot. After 13 steps there
  // are 8192 copies of "[D13]", 40960 characters; step 14 doubles them to 81920, and the next step
  // is refused.
  EXPECT_LE(expanded.size(), 2 * kMaxPlaceholderLength);
}
