// The add-ons of the add-on folder: one inert object per "*.rll" file.
#include "mero/shell/reader_addon.h"

#include "mero/shell/shell_test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// Read and Execute get strings that already hold text, so a failing call that cleared or overwrote
// its output would be noticed. The path names no existing file, which Load accepts all the same.
TEST(ReaderAddOnTest, AnUnboundAddOnAnswersWithItsDefaults) {
  CReaderAddOn addOn;
  EXPECT_TRUE(addOn.Load(QStringLiteral("/nirgends/ocr.rll")));
  EXPECT_EQ(addOn.GetFile(), QStringLiteral("/nirgends/ocr.rll"));
  EXPECT_FALSE(addOn.IsBound());
  EXPECT_EQ(addOn.GetModule(), nullptr);
  EXPECT_TRUE(addOn.GetExtension().isEmpty());
  QString text = QStringLiteral("unverändert");
  EXPECT_FALSE(addOn.Read(QStringLiteral("/tmp/seite.tif"), 255, text));
  EXPECT_EQ(text, QStringLiteral("unverändert"));
  QString second = QStringLiteral("auch");
  EXPECT_FALSE(addOn.Execute(QStringLiteral("/tmp/seite.tif"), second));
  EXPECT_EQ(second, QStringLiteral("auch"));
}

// zeta.rll is written before Alpha.RLL, so a list in order of creation would fail the test. The
// upper-case suffix checks that the pattern ignores case, and alt.rll.bak checks that ".rll" must
// stand at the end of the name.
TEST(ReaderAddOnTest, OneAddOnPerRllFileInNameOrderAndNothingLoaded) {
  QTemporaryDir home(QDir::tempPath() + QStringLiteral("/mero-addon-XXXXXX"));
  ASSERT_TRUE(home.isValid());
  const QString folder = home.path() + QStringLiteral("/AddOn");
  ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/ordner.rll")));  // a folder: no add-on
  // Not libraries at all: the files are taken without being opened.
  WriteFile(folder + QStringLiteral("/zeta.rll"), "kein ELF");
  WriteFile(folder + QStringLiteral("/Alpha.RLL"), QByteArray());
  WriteFile(folder + QStringLiteral("/liesmich.txt"), "text");
  WriteFile(folder + QStringLiteral("/alt.rll.bak"), "alt");

  const CReaderAddOnList addOns = LoadReaderAddOns(folder);
  // ASSERT rather than EXPECT: with fewer than two objects the indexing below would run past the
  // end of the list.
  ASSERT_EQ(addOns.size(), 2u);
  EXPECT_EQ(addOns[0]->GetFile(), folder + QStringLiteral("/Alpha.RLL"));
  EXPECT_EQ(addOns[1]->GetFile(), folder + QStringLiteral("/zeta.rll"));
  for (const auto& addOn : addOns) {
    EXPECT_EQ(addOn->GetModule(), nullptr);
    EXPECT_TRUE(addOn->GetExtension().isEmpty());
  }
}

TEST(ReaderAddOnTest, MissingOrEmptyFolderGivesNoAddOns) {
  QTemporaryDir home(QDir::tempPath() + QStringLiteral("/mero-addon-XXXXXX"));
  ASSERT_TRUE(home.isValid());
  // In order: an empty folder name, a folder that does not exist, and one that exists but holds no
  // files.
  for (const QString& folder : {QString(), home.path() + QStringLiteral("/fehlt"), home.path()}) {
    EXPECT_TRUE(LoadReaderAddOns(folder).empty()) << folder.toStdString();
  }
}

}  // namespace
