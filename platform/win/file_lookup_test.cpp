#include "platform/win/file_lookup.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/win/common_test_support.h"
#include "platform/win/safe_file.h"

namespace fs = std::filesystem;

TEST(CaseFold, LettersOfTheCodePageAndBeyond) {
  struct Case {
    char32_t upper;
    char32_t lower;
  };
  const Case cases[] = {
      {U'A', U'a'}, {U'Z', U'z'}, {U'Ä', U'ä'}, {U'Ö', U'ö'}, {U'Ü', U'ü'}, {U'À', U'à'},
      {U'Þ', U'þ'}, {U'Š', U'š'}, {U'Œ', U'œ'}, {U'Ž', U'ž'}, {U'Ÿ', U'ÿ'}, {U'Ł', U'ł'},
      {U'Ĺ', U'ĺ'}, {U'ẞ', U'ß'}, {U'µ', U'μ'}, {U'Ω', U'ω'}, {U'Ά', U'ά'}, {U'ς', U'σ'},
      {U'Ж', U'ж'}, {U'Ё', U'ё'}, {U'ſ', U's'},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SimpleCaseFold(c.upper), SimpleCaseFold(c.lower)) << static_cast<uint32_t>(c.upper);
    EXPECT_EQ(SimpleCaseFold(c.lower), c.lower == U'ς' ? U'σ' : c.lower);
  }
  // Characters that fold to nothing else, or only to several characters.
  for (const char32_t same : {U'×', U'÷', U'ß', U'İ', U'ı', U'1', U'_', U'€'})
    EXPECT_EQ(SimpleCaseFold(same), same) << static_cast<uint32_t>(same);
}

TEST(CaseFold, EqualNoCaseOnUtf8Names) {
  struct Case {
    const char* a;
    const char* b;
    bool equal;
  };
  const Case cases[] = {
      {"Bild.TIF", "bild.tif", true},
      {"MÜLLER.TXT", "müller.txt", true},
      {"STRASSE", "straße", false},  // simple folding keeps ß apart from SS
      {"Straẞe", "straße", true},
      {"a.tif", "a.tiff", false},
      {"", "", true},
      {"\xFF.tif", "\xFE.tif", false},  // broken bytes only equal themselves
      {"\xFF.TIF", "\xFF.tif", true},
      {"\xEF\xBF\xBD", "\xFF", false},  // a real U+FFFD is not a broken byte
  };
  for (const Case& c : cases) EXPECT_EQ(EqualNoCase(c.a, c.b), c.equal) << c.a << " / " << c.b;
}

namespace {

class FileLookupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp_.IsValid());
    dir_ = tmp_.Path();
  }

  void Touch(const std::string& relative) {
    const fs::path path = fs::path(dir_) / relative;
    fs::create_directories(path.parent_path());
    ASSERT_TRUE(WriteFileAtomically(path, "x"));
  }

  test_support::CTempFolder tmp_{"file_lookup_test"};
  std::string dir_;
};

}  // namespace

TEST_F(FileLookupTest, FindsANameWhateverItsCase) {
  Touch("Scan0001.TIF");
  Touch("Müller Brief.doc");
  struct Case {
    const char* asked;
    const char* found;
  };
  const Case cases[] = {
      {"Scan0001.TIF", "Scan0001.TIF"},
      {"scan0001.tif", "Scan0001.TIF"},
      {"SCAN0001.TIF", "Scan0001.TIF"},
      {"MÜLLER BRIEF.DOC", "Müller Brief.doc"},
      {"scan0002.tif", ""},
      {"", ""},
      {"a/b", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(FindFileNoCase(dir_, c.asked), c.found) << c.asked;
  EXPECT_EQ(FindFileNoCase(dir_ + "/fehlt", "x"), "") << "a missing folder finds nothing";
}

// Two names that differ only in case: the exact one first, else the first
// in byte order, every time.
TEST_F(FileLookupTest, ChoosesDeterministicallyAmongNamesDifferingInCase) {
  Touch("readme.txt");
  Touch("README.TXT");
  Touch("ReadMe.txt");
  EXPECT_EQ(FindFileNoCase(dir_, "readme.txt"), "readme.txt");
  EXPECT_EQ(FindFileNoCase(dir_, "ReadMe.txt"), "ReadMe.txt");
  EXPECT_EQ(FindFileNoCase(dir_, "README.txt"), "README.TXT") << "'R' < 'r', and 'E' < 'e'";
}

TEST_F(FileLookupTest, ResolvesEachPartOfAPath) {
  Touch("Projekte/Ordner A/Bild.tif");
  bool found = false;
  EXPECT_EQ(ResolvePathNoCase(dir_ + "/PROJEKTE/ordner a/BILD.TIF", &found),
            dir_ + "/Projekte/Ordner A/Bild.tif");
  EXPECT_TRUE(found);

  // A missing part: the rest stays as given, for a file about to be made.
  EXPECT_EQ(ResolvePathNoCase(dir_ + "/projekte/ORDNER A/Neu/a.txt", &found),
            dir_ + "/Projekte/Ordner A/Neu/a.txt");
  EXPECT_FALSE(found);

  // Repeated and trailing slashes and "." / ".." are kept.
  EXPECT_EQ(ResolvePathNoCase(dir_ + "//projekte/./ORDNER A/../ordner a/", &found),
            dir_ + "//Projekte/./Ordner A/../Ordner A/");
  EXPECT_TRUE(found);

  // Relative paths resolve from the current folder.
  const fs::path cwd = fs::current_path();
  fs::current_path(dir_);
  EXPECT_EQ(ResolvePathNoCase("projekte/ordner a/bild.TIF", &found), "Projekte/Ordner A/Bild.tif");
  EXPECT_TRUE(found);
  fs::current_path(cwd);

  EXPECT_EQ(ResolvePathNoCase("", &found), "");
  EXPECT_FALSE(found);
}
