#include "platform/ui/desktop_entry.h"

#include "platform/mfc/qstring_test_support.h"

#include <gtest/gtest.h>

namespace {

TEST(DesktopEntry, ExecArgumentsAreQuotedWhereTheyMustBe) {
  struct Case {
    const char* argument;
    const char* quoted;
  };
  const Case cases[] = {
      {"/opt/mero/bin/mero", "/opt/mero/bin/mero"},
      {"/opt/Mero Programme/mero", "\"/opt/Mero Programme/mero\""},
      {"", "\"\""},
      // Inside the quotes '"', '`', '$' and '\' are escaped; '%' is doubled
      // (with or without quotes) so that it is no field code.
      {"a\"b\\c$d`e", "\"a\\\"b\\\\c\\$d\\`e\""},
      {"100%", "100%%"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DesktopExecArgument(QString::fromUtf8(c.argument)), QString::fromUtf8(c.quoted))
        << c.argument;
}

TEST(DesktopEntry, ValuesEscapeBackslashesAndLineBreaks) {
  EXPECT_EQ(DesktopEntryValue(QStringLiteral("a\\b\nc\td\re")),
            QStringLiteral("a\\\\b\\nc\\td\\re"));
  EXPECT_EQ(DesktopEntryValue(QStringLiteral("Mero-Dokumentenmanagement")),
            QStringLiteral("Mero-Dokumentenmanagement"));
}

}  // namespace
