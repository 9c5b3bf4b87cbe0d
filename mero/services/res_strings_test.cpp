#include "mero/services/res_strings.h"

#include <gtest/gtest.h>

#include "platform/ui/resource_script.h"

namespace {

// The entered texts and the added scripts are process-wide: each test
// leaves both as it found them (empty).
class ResStringsTest : public ::testing::Test {
 protected:
  void TearDown() override {
    SetResStringTable({});
    ui::ClearAddedResourceScripts();
  }
};

// One lookup finds a text in whichever table holds it.
TEST_F(ResStringsTest, FindsTextsOfEveryTable) {
  const struct {
    unsigned id;
    const char16_t* text;
  } cases[] = {
      {10137, u"Ja"},         // built in
      {1105, u"Mero"},        // embedded string table of the main window
      {739, u"Suchfenster"},  // the same, a pane's title
      {0xFFFFFFF0u, u""},     // beyond every table
      {4000000000u, u""},
  };
  for (const auto& c : cases) EXPECT_EQ(LoadResString(c.id), QString::fromUtf16(c.text)) << c.id;
  // The same text as the resource scripts give.
  EXPECT_EQ(LoadResString(1105), ui::FindResourceString(1105).value_or(QStringLiteral("?")));
}

TEST_F(ResStringsTest, EnteredTextsComeFirstThenTheAddedScripts) {
  ASSERT_TRUE(ui::AddResourceScript(QStringLiteral("STRINGTABLE\nBEGIN\n"
                                                   "  64001, \"Nur im Skript\"\n"
                                                   "  1105, \"Anderer Name\"\n"
                                                   "END\n"),
                                    QStringLiteral("test.rc")));
  EXPECT_EQ(LoadResString(64001), QStringLiteral("Nur im Skript"));
  EXPECT_EQ(LoadResString(1105), QStringLiteral("Anderer Name"));  // added before embedded
  SetResString(1105, QStringLiteral("Eingetragen"));
  SetResString(10137, QStringLiteral("Yes"));
  EXPECT_EQ(LoadResString(1105), QStringLiteral("Eingetragen"));
  EXPECT_EQ(LoadResString(10137), QStringLiteral("Yes"));
  // An empty language module gives the other tables back.
  SetResStringTable({});
  EXPECT_EQ(LoadResString(10137), QStringLiteral("Ja"));
  ui::ClearAddedResourceScripts();
  EXPECT_EQ(LoadResString(1105), QStringLiteral("Mero"));
  EXPECT_EQ(LoadResString(64001), QString());
}

}  // namespace
