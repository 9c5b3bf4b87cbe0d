#include "mero/documents/recognised_text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/win/common_test_support.h"

namespace {

class RecognisedText : public ::testing::Test {
 protected:
  QString Make(const std::string& name) {
    const std::filesystem::path path(folder_.File(name));
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << "text";
    return Q(name);
  }
  QString Q(const std::string& name) const { return QString::fromStdString(folder_.File(name)); }

  test_support::CTempFolder folder_{"mero-documents"};
};

// Which text file each image finds beside it: only the final extension is
// replaced, the folder keeps its case, and the text is found whatever the
// case of its name.
TEST_F(RecognisedText, FindsTheSiblingWhateverItsCase) {
  struct Case {
    const char* image;
    const char* text;  // the file on disk
  };
  const Case cases[] = {
      {"a/Bild0001.tif", "a/Bild0001.TXT"},
      {"b/Bild0001.TIF", "b/Bild0001.txt"},
      {"c/Bild0001.tif", "c/BILD0001.TXT"},
      {"d/scan.Jpg", "d/scan.Txt"},
      {"Archiv.TIF/e/Seite.gif", "Archiv.TIF/e/Seite.txt"},
      {"f/alt.tif.jpg", "f/alt.tif.txt"},
      {"g/ohne", "g/ohne.txt"},
  };
  for (const Case& c : cases) {
    const QString text = Make(c.text);
    EXPECT_EQ(RecognisedTextFile(Q(c.image)), text) << c.image;
  }
}

TEST_F(RecognisedText, EmptyWhenThereIsNone) {
  Make("a/Bild0001.tif");
  Make("a/Bild0002.TXT");
  // A folder of the text's name is no text file.
  std::filesystem::create_directories(folder_.File("a/Bild0003.txt"));
  EXPECT_TRUE(RecognisedTextFile(Q("a/Bild0001.tif")).isEmpty());
  EXPECT_TRUE(RecognisedTextFile(Q("a/Bild0003.tif")).isEmpty());
  EXPECT_TRUE(RecognisedTextFile(Q("missing/Bild0001.tif")).isEmpty());
  EXPECT_TRUE(RecognisedTextFile(QString()).isEmpty());
}

TEST(RecognisedTextTarget, FollowsTheCaseOfTheImageExtension) {
  EXPECT_EQ(RecognisedTextTarget(QStringLiteral("/d/Ab.TIF/x.TIF")),
            QStringLiteral("/d/Ab.TIF/x.TXT"));
  EXPECT_EQ(RecognisedTextTarget(QStringLiteral("/d/x.tif")), QStringLiteral("/d/x.txt"));
  EXPECT_EQ(RecognisedTextTarget(QStringLiteral("/d/x.Tif")), QStringLiteral("/d/x.txt"));
  EXPECT_EQ(RecognisedTextTarget(QStringLiteral("/d/x")), QStringLiteral("/d/x.txt"));
  EXPECT_TRUE(RecognisedTextTarget(QString()).isEmpty());
}

}  // namespace

namespace {

// The search in a text file gives what upper-casing the whole text would:
// Windows-1252 letters of either case, "ß" against "SS", line breaks.
TEST_F(RecognisedText, TextFileContainsIgnoresCase) {
  const QString path = Make("t/Seite.txt");
  std::ofstream(folder_.File("t/Seite.txt"), std::ios::binary)
      << "Rechnung an M\xfcller\r\nStra\xdf"
         "e 5, \x9a"
         "koda";
  struct Case {
    const char* text;  // upper-cased as the senders do
    bool found;
  };
  const Case cases[] = {
      {"RECHNUNG", true},     {"MÜLLER", true},  {"STRASSE 5", true},
      {"ŠKODA", true},        {"MULLER", false}, {"RECHNUNG AN M", true},
      {"MÜLLER\nSTRA", true}, {"", true},        {"FEHLT", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TextFileContains(path, QString::fromUtf8(c.text)), c.found) << c.text;
  // Without "ß" in the text the bytes are compared directly.
  std::ofstream(folder_.File("t/Seite.txt"), std::ios::binary) << "gr\xfc\xdf"
                                                                  "e";
  EXPECT_TRUE(TextFileContains(path, QStringLiteral("GRÜSSE")));
  std::ofstream(folder_.File("t/Seite.txt"), std::ios::binary) << "gr\xfc\xe9";
  EXPECT_TRUE(TextFileContains(path, QStringLiteral("GRÜÉ")));
  // "µ" has a capital outside the code page.
  std::ofstream(folder_.File("t/Seite.txt"), std::ios::binary) << "5 \xb5m";
  EXPECT_TRUE(TextFileContains(path, QStringLiteral("5 µM").toUpper()));
  EXPECT_FALSE(TextFileContains(path, QStringLiteral("5 M")));
  EXPECT_FALSE(TextFileContains(Q("t/fehlt.txt"), QString()));
  EXPECT_FALSE(TextFileContains(QString(), QStringLiteral("A")));
}

}  // namespace
