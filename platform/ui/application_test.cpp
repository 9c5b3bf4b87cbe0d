#include "platform/ui/application.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QTest>

// One application for the whole process, named after the program, on which
// a widget can be shown and painted.
TEST(EnsureGuiApplication, CreatesOneApplicationThatShowsWidgets) {
  QApplication* first = ui::EnsureGuiApplication();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(ui::EnsureGuiApplication(), first);
  EXPECT_EQ(QCoreApplication::instance(), first);
  EXPECT_EQ(QCoreApplication::applicationName(), QStringLiteral("mero"));
  QLabel label(QStringLiteral("sichtbar"));
  label.show();
  EXPECT_TRUE(QTest::qWaitForWindowExposed(&label));
  EXPECT_FALSE(label.grab().toImage().isNull());
}
