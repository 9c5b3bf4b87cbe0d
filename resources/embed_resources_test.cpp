/*
 * Checks the embedded resource table through its lookup functions: one probe file with known
 * content, then lookups that must miss, then the order and completeness of the lists.
 */
#include "platform/ui/resource_data.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

// resources/test/embedded_probe.txt holds "Grüße\n" in UTF-8.
TEST(ResourceData, EmbedsFilesByKindAndName) {
  const resources::ResourceFile* probe = resources::FindResource("test", "embedded_probe.txt");
  ASSERT_NE(probe, nullptr);
  // The literal is split before the "e" because a hex escape takes in every hex digit that
  // follows, so "\x9fe" would be one escape.
  EXPECT_EQ(probe->Text(),
            "Gr\xc3\xbc\xc3\x9f"
            "e\n");
  EXPECT_EQ(probe->data[probe->size], 0) << "text files end with a 0 byte";
  EXPECT_EQ(resources::FindResource("test", "embedded_probe"), probe) << "the stem finds it too";
}

TEST(ResourceData, UnknownKindOrNameFindsNothing) {
  EXPECT_EQ(resources::FindResource("test", "missing.txt"), nullptr);
  // The probe exists, but under "test": a name must not match across kinds.
  EXPECT_EQ(resources::FindResource("dialogs", "embedded_probe.txt"), nullptr);
  EXPECT_EQ(resources::FindResource("", ""), nullptr);
}

TEST(ResourceData, ListsAreSortedAndComplete) {
  const auto all = resources::AllResources();
  ASSERT_FALSE(all.empty());
  for (std::size_t i = 1; i < all.size(); ++i) {
    const std::string previous = std::string(all[i - 1]->kind) + "/" + all[i - 1]->name;
    const std::string current = std::string(all[i]->kind) + "/" + all[i]->name;
    // Strictly less, so a kind and name listed twice fails as well as a wrong order.
    EXPECT_LT(previous, current);
  }
  // Each kind lists exactly the files of its folder, and every file is in
  // the list of its kind.
  std::set<std::string> kinds;
  for (const resources::ResourceFile* file : all) kinds.insert(file->kind);
  EXPECT_TRUE(kinds.count("dialogs") && kinds.count("menus") && kinds.count("strings") &&
              kinds.count("bitmaps") && kinds.count("test"));
  std::size_t perKind = 0;
  for (const std::string& kind : kinds) {
    const auto files = resources::ResourcesOfKind(kind);
    for (const resources::ResourceFile* file : files) EXPECT_EQ(file->kind, kind);
    perKind += files.size();
  }
  // The lists hold only their own kind, so an entry missing from one makes the sum too small.
  EXPECT_EQ(perKind, all.size());
  EXPECT_TRUE(resources::ResourcesOfKind("nirgends").empty());
  EXPECT_EQ(resources::ResourcesOfKind("test").front()->name, std::string("embedded_probe.txt"));
}
