#include "platform/ui/application.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>

TEST(EnsureGuiApplication, CreatesOneApplicationForWidgets) {
  QApplication* first = ui::EnsureGuiApplication();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(ui::EnsureGuiApplication(), first);
  QWidget widget;
  widget.resize(20, 10);
  EXPECT_EQ(widget.width(), 20);
}
