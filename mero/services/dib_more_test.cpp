/*
 * Checks that CreateDDBCopy gives an image equal to that of CreateDDB in format, size and pixels
 * but held in memory of its own, and that an empty bitmap gives a null image.
 */
#include <gtest/gtest.h>

#include <QImage>

#include "mero/services/dib.h"

TEST(DibMoreTest, CreateDDBCopyHasOwnPixelsOfTheSameFormat) {
  CDib dib;
  ASSERT_TRUE(dib.Create(5, 4, 24));
  dib.Fill(RGB(10, 20, 30));
  dib.SetPixel24(4, 0, RGB(200, 100, 50));
  const QImage ddb = dib.CreateDDB(nullptr);
  QImage copy = dib.CreateDDBCopy(nullptr);
  ASSERT_FALSE(copy.isNull());
  EXPECT_EQ(copy.format(), ddb.format());
  EXPECT_EQ(copy.size(), ddb.size());
  EXPECT_EQ(copy, ddb);
  EXPECT_NE(copy.constBits(), ddb.constBits());
  copy.setPixel(0, 0, qRgb(1, 2, 3));
  EXPECT_EQ(dib.CreateDDB(nullptr).pixel(0, 0), ddb.pixel(0, 0));  // the bitmap is untouched
  EXPECT_TRUE(CDib().CreateDDBCopy(nullptr).isNull());
}
