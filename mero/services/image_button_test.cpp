#include "mero/services/image_button.h"

#include "mero/services/widget_test_support.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

class ImageButtonTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(ui::EnsureGuiApplication(), nullptr); }
};

TEST_F(ImageButtonTest, ImagesOfTheDialogsAreResources) {
  CImageButton button;
  EXPECT_FALSE(button.HasImage());
  EXPECT_FALSE(button.SetImages(999999, 20, 20, RGB(255, 255, 255)));
  EXPECT_FALSE(button.HasImage()) << "a missing resource leaves frame and caption only";
  for (UINT id : {565u, 566u, 570u}) {
    EXPECT_TRUE(button.SetImages(id, 20, 20, RGB(255, 255, 255))) << id;
  }
  EXPECT_EQ(button.ImageSize(), QSize(20, 20));
}

TEST_F(ImageButtonTest, AutomaticLayout) {
  CImageButton button;
  ASSERT_TRUE(button.SetImages(565, 20, 20, RGB(255, 255, 255)));
  const QSize client(100, 30);
  struct Case {
    QSize text;
    bool pushed;
    QPoint image, caption;
  } cases[] = {
      // No caption: the image centred both ways.
      {QSize(0, 0), false, QPoint(40, 5), QPoint(50, 14)},
      // With a caption: image 4 from the left; the caption centred in the
      // space right of margin, image and gap: 4 + 20 + 8 + (100 - 32 - 30) / 2.
      {QSize(30, 12), false, QPoint(4, 5), QPoint(51, 8)},
      // A caption wider than the space starts right after the gap.
      {QSize(90, 12), false, QPoint(4, 5), QPoint(32, 8)},
      // Pressed: one pixel right and down.
      {QSize(30, 12), true, QPoint(5, 6), QPoint(52, 9)},
  };
  for (const Case& c : cases) {
    const CImageButton::Layout layout = button.ComputeLayout(client, c.text, c.pushed);
    EXPECT_EQ(layout.image, c.image) << c.text.width() << (c.pushed ? " pushed" : "");
    if (c.text.width() > 0) {
      EXPECT_EQ(layout.text, c.caption) << c.text.width();
    }
  }
  // Fixed positions; -1 centres that coordinate.
  button.SetImagePos(2, -1);
  button.SetTextPos(-1, 3);
  const CImageButton::Layout fixed = button.ComputeLayout(client, QSize(30, 12), false);
  EXPECT_EQ(fixed.image, QPoint(2, 5));
  EXPECT_EQ(fixed.text, QPoint(35, 3));
  // Setting the margin switches back to the automatic layout.
  button.SetImageMargin(6);
  EXPECT_EQ(button.ComputeLayout(client, QSize(30, 12), false).image, QPoint(6, 5));
}

TEST_F(ImageButtonTest, TransparentColourBecomesTheButtonFace) {
  CImageButton button;
  button.setText("Ok");
  button.resize(90, 28);
  ASSERT_TRUE(button.SetImages(565, 20, 20, RGB(255, 255, 255)));
  const QImage image = button.grab().toImage();
  // The corner of the image area is the button face, not white.
  EXPECT_NE(image.pixelColor(5, 6), QColor(Qt::white));
  // The tick is green somewhere in the image area.
  bool green = false;
  for (int y = 4; y < 26 && !green; ++y)
    for (int x = 4; x < 26 && !green; ++x) {
      const QColor c = image.pixelColor(x, y);
      green = c.green() > 90 && c.red() < 60 && c.blue() < 60;
    }
  EXPECT_TRUE(green);
  image.save(widget_test::OutputFile("image_button_ok.png"));
}

}  // namespace
