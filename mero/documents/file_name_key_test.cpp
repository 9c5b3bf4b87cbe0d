#include "mero/documents/file_name_key.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

// The key is what QString::toUpper makes of the name, ASCII or not, for a
// text shared with others and for one of its own alike.
TEST(FileNameKey, IsTheNameUpperCased) {
  const QStringList names = {
      QString(),
      QStringLiteral(""),
      QStringLiteral("Bild00001.tif"),
      QStringLiteral("BILD.TIF"),
      QStringLiteral("a_b-c d~1.Jpg"),
      QStringLiteral("@[`{"),  // the neighbours of the letters stay
      QStringLiteral("Übersicht.pdf"),
      QStringLiteral("straße.tif"),  // one letter becomes two
      QStringLiteral("ǆ.doc"),
      QStringLiteral("PLAN.tif"),    // capitals before the first small letter
      QStringLiteral("BILDé.tif"),   // another character among capitals
      QStringLiteral("Plan_ä.tif"),  // another character after small letters
  };
  for (const QString& name : names) {
    EXPECT_EQ(FileNameKey(name), name.toUpper()) << name.toStdString();
    QString own = name;
    own.detach();
    EXPECT_EQ(FileNameKey(std::move(own)), name.toUpper()) << name.toStdString();
  }
  const QString shared = QStringLiteral("plan.tif");
  const QString copy = shared;
  EXPECT_EQ(FileNameKey(QString(copy)), QStringLiteral("PLAN.TIF"));
  EXPECT_EQ(shared, QStringLiteral("plan.tif"));  // a shared text is left as it is
}

}  // namespace
