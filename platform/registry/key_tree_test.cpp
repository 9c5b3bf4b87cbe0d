/*
 * Checks name folding and the editing operations of a key tree in memory, without any store on
 * disk. The tests fold each name themselves before passing it on, as the tree expects of its
 * callers, and then inspect the vectors directly.
 */
#include "platform/registry/key_tree.h"

#include <gtest/gtest.h>

namespace {

TEST(FoldNameTest, NamesThatDifferOnlyInCaseFoldAlike) {
  const struct {
    const char* a;
    const char* b;
    bool same;
  } cases[] = {
      {"Software", "SOFTWARE", true},
      {"Menüleiste", "MENÜLEISTE", true},
      {"Łódź", "ŁÓDŹ", true},
      {"ÿ", "Ÿ", true},
      {"Привет", "ПРИВЕТ", true},
      {"Größe", "GRÖSSE", false},     // ß has no single upper-case letter
      {"Σίσυφος", "ΣΊΣΥΦΟΣ", false},  // accented Greek letters are kept
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FoldName(c.a) == FoldName(c.b), c.same) << c.a << " / " << c.b;
  }
}

TEST(FoldNameTest, DistinctNamesStayDistinct) {
  EXPECT_NE(FoldName("a"), FoldName("b"));
  EXPECT_NE(FoldName("ä"), FoldName("a"));
  // Bytes that are not UTF-8 are kept as they are, each one distinct.
  EXPECT_NE(FoldName("\xE4"), FoldName("\xC4"));
  // 0xE4 would start a three-byte sequence, but y cannot continue it; the byte stays and its
  // neighbours still fold.
  EXPECT_EQ(FoldName("x\xE4y"), "X\xE4Y");
  EXPECT_EQ(FoldName("\xEF\xBF\xBD"), "\xEF\xBF\xBD");  // a real U+FFFD
}

TEST(RegKeyTest, SubKeysStaySortedAndKeepTheirFirstName) {
  RegKey root;
  bool created = false;
  root.AddSubKey("beta", FoldName("beta"), &created);
  EXPECT_TRUE(created);
  root.AddSubKey("Alpha", FoldName("Alpha"));
  root.AddSubKey("BETA", FoldName("BETA"), &created);
  EXPECT_FALSE(created);
  ASSERT_EQ(root.subkeys.size(), 2u);
  // ALPHA sorts before BETA, although beta was added first.
  EXPECT_EQ(root.subkeys[0].name, "Alpha");
  EXPECT_EQ(root.subkeys[1].name, "beta");
  EXPECT_TRUE(root.RemoveSubKey(FoldName("Beta")));
  EXPECT_FALSE(root.RemoveSubKey(FoldName("Beta")));
}

TEST(RegKeyTest, SetValueReportsWhetherAnythingChanged) {
  RegKey key;
  EXPECT_TRUE(key.SetValue("Port", FoldName("Port"), 4, std::string("\x37\0\0\0", 4)));
  // The four bytes are 55 in little-endian order. Same type and data under another case is no
  // change.
  EXPECT_FALSE(key.SetValue("PORT", FoldName("PORT"), 4, std::string("\x37\0\0\0", 4)));
  EXPECT_TRUE(key.SetValue("PORT", FoldName("PORT"), 1, "55"));
  ASSERT_EQ(key.values.size(), 1u);
  // Replacing keeps the first spelling.
  EXPECT_EQ(key.values[0].name, "Port");
  EXPECT_EQ(key.values[0].type, 1u);
}

}  // namespace
