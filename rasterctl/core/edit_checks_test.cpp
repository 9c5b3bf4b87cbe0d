/*
 * Runs the edit field checks on good and bad texts and compares the German messages word for word.
 * Failure turns a thrown message into a string, so one comparison covers both outcomes. The close
 * query is tested with a host that records messages instead of showing them.
 */
#include "rasterctl/core/edit_checks.h"

#include <gtest/gtest.h>

#include "rasterctl/core/engine_context.h"

namespace {

// An empty result means the check passed; exceptions of other types are not caught and fail the
// test.
std::string Failure(const std::function<void()>& check) {
  try {
    check();
  } catch (const TEditConversionError& e) {
    return e.what();
  }
  return {};
}

TEST(EditFieldChecks, MessagesNameTheFieldAndTheBounds) {
  const std::string label = "Zeilen pro Streifen bei LZW-Komprimierung:";
  EXPECT_EQ(Failure([&] { CheckEditIntRange("0", 1, 32, label); }),
            "\"" + label + "\" muss eine Integer zwischen 1 und 32 sein.");
  EXPECT_EQ(Failure([&] { CheckEditIntRange("32", 1, 32, label); }), "");
  EXPECT_EQ(Failure([] { CheckEditIntNotNegative("-3", ""); }),
            "\"-3\" muss eine Integer >= 0 sein.");
  EXPECT_EQ(Failure([] { CheckEditIntPositive("0", "Breite"); }),
            "\"Breite\" muss ein positiver Integer sein.");
  EXPECT_EQ(Failure([] { CheckEditFloatMin("0", "Maßstab", 0); }), "");
  EXPECT_EQ(Failure([] { CheckEditFloatMin("-0.5", "Maßstab", 0); }),
            "\"Maßstab\" muss ein positiver Gleitkommawert sein.");
}

TEST(EditFieldChecks, TextsThatAreNoNumbers) {
  struct Case {
    const char* text;
    bool real;
  };
  // "1,5" stops at the comma, "99999999999" does not fit 32 bits and "1e999" is beyond the range
  // of a double.
  const Case cases[] = {{"1,5", true},          {"abc", false},  {"", false}, {"12x", false},
                        {"99999999999", false}, {"1e999", true}, {"", true}};
  for (const auto& c : cases) {
    std::string msg =
        c.real ? Failure([&] { ParseEditFloat(c.text); }) : Failure([&] { ParseEditInt(c.text); });
    EXPECT_EQ(msg, std::string("'") + c.text + "' ist kein gültiger " +
                       (c.real ? "Gleitkommawert" : "Integerwert"))
        << c.text;
  }
  EXPECT_EQ(ParseEditInt(" +17 "), 17);
  EXPECT_EQ(ParseEditFloat("1.5"), 1.5);
}

TEST(EditFieldChecks, CloseQueryStopsAtTheFirstFailure) {
  struct Host : IRasterHost {
    void ShowMessage(TMessageKind, const std::string& text) override { shown.push_back(text); }
    std::vector<std::string> shown;
  } host;
  TRasterEngine engine;
  // The engine keeps just the pointer, so host is declared before it and outlives it.
  engine.SetHost(&host);
  int ran = 0;
  std::vector<std::function<void()>> checks = {
      [&] {
        ++ran;
        CheckEditIntPositive("5", "a");
      },
      [&] {
        ++ran;
        CheckEditIntPositive("x", "b");
      },
      [&] {
        ++ran;
        CheckEditIntPositive("0", "c");
      },
  };
  EXPECT_TRUE(CanCloseDialog(engine, true, checks));
  EXPECT_EQ(ran, 0);
  EXPECT_FALSE(CanCloseDialog(engine, false, checks));
  // The cancelled query ran nothing; this one passes "5", fails on "x" and never reaches the third
  // check, hence 2.
  EXPECT_EQ(ran, 2);
  ASSERT_EQ(host.shown.size(), 1u);
  EXPECT_EQ(host.shown[0], "'x' ist kein gültiger Integerwert");
}

}  // namespace
