/*
 * Builds a small definition list, compares the HTML with the exact expected text and then writes
 * it through a template in a temporary folder.
 */
#include "mero/services/html_builder.h"

#include <gtest/gtest.h>

#include "mero/services/file_test_support.h"

namespace {

TEST(HtmlBuilderTest, BuildsDefinitionListsIntoATemplate) {
  CHtmlBuilder html;
  html.OpenTag("dl");
  html.AddDefinition("Name", "Müller");
  html.AddDefinitionInt("Seiten", 3);
  html.AddDefinitionFlag("Erledigt", false);
  // The explicit separator keeps the result independent of the options.
  html.AddDefinitionNumber("Betrag", 1.5, 2, ".");
  html.CloseTag("dl");
  html.AddElement("p", "Ende");
  EXPECT_EQ(
      html.GetText(),
      QString::fromUtf16(
          u"<dl><dt>Name</dt><dd>Müller</dd>\n<dt>Seiten</dt><dd>3</dd>\n"
          u"<dt>Erledigt</dt><dd>Nein</dd>\n<dt>Betrag</dt><dd>1.50</dd>\n</dl>\n<p>Ende</p>\n"));
  TestFolder dir;
  WriteBytes(dir / "t.htm", "<body>\r\n#content#</body>");
  ASSERT_TRUE(html.WriteIntoTemplate(dir.Q("t.htm"), dir.Q("o.htm")));
  const std::string out = ReadBytes(dir / "o.htm");
  // The written page has one byte for the umlaut and CRLF where the builder has a bare line feed.
  // A result of 0 from rfind means that the page starts with this text.
  EXPECT_EQ(out.rfind("<body>\r\n<dl><dt>Name</dt><dd>M\xFCller</dd>\r\n", 0), 0u);
  EXPECT_FALSE(html.WriteIntoTemplate(dir.Q("none.htm"), dir.Q("o2.htm")));
}

}  // namespace
