/*
 * Checks the lexical rules on literal input: how single words are classified, how short names
 * expand, and which tokens a small content stream with an inline image produces.
 */
#include "rasterctl/pdf/pdf_lexer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rasterctl/core/engine_context.h"
#include "rasterctl/pdf/pdf_document.h"

namespace {

TEST(PdfTokens, ClassifyAndExpand) {
  struct Case {
    const char* word;
    uint8_t kind;
  } cases[] = {{"true", kPdfBool}, {"false", kPdfBool}, {"null", kPdfNull}, {"12", kPdfInt},
               {"-3", kPdfInt},    {"+.5", kPdfReal},   {"1.25", kPdfReal}, {"1.2.3", kPdfNone},
               {"-", kPdfNone},    {"obj", kPdfNone},   {"R", kPdfNone},    {".", kPdfNone}};
  for (const Case& c : cases) EXPECT_EQ(PdfClassifyToken(c.word), c.kind) << c.word;
  EXPECT_EQ(PdfExpandName("CCF"), "CCITTFaxDecode");
  EXPECT_EQ(PdfExpandName("G"), "DeviceGray");
  EXPECT_EQ(PdfExpandName("Other"), "Other");
  EXPECT_STREQ(PdfKindName(kPdfDic), "dic");
}

TEST(PdfTokens, ContentTokensAndDepth) {
  TRasterEngine engine;
  TPDFList list(engine, "");
  const std::string content =
      "q 1 0 0 1 0 0 cm /Im1 Do Q BI /W 2 /H 1 /BPC 8 /CS /G ID \x01\x02 EI";
  // The call returns -1 for content, so success shows only in the tokens appended to the list.
  EXPECT_EQ(PdfTokenize(list, reinterpret_cast<const uint8_t*>(content.data()),
                        static_cast<int64_t>(content.size()), false),
            -1);
  ASSERT_GT(list.Count(), 10);
  EXPECT_EQ(list.Tag(0).Text, "q");
  // "q" is token 0 and the six matrix numbers are 1 to 6, which puts "cm" at 7 and the name at 8.
  EXPECT_EQ(list.Tag(7).Text, "cm");
  EXPECT_EQ(list.Tag(8).Kind, kPdfName);
  EXPECT_EQ(list.Tag(8).Text, "Im1");
  bool found = false;
  for (int32_t i = 0; i < list.Count(); ++i)
    if (list.Tag(i).Kind == kPdfStream) {
      // The space before "EI" is a separator; were it kept, the text would end in "20".
      EXPECT_EQ(list.Tag(i).Text, "0102");
      found = true;
    }
  EXPECT_TRUE(found);
}

}  // namespace
