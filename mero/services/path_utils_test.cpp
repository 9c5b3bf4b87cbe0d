/*
 * Checks path, folder and text file functions with fixed inputs and with real files. The purely
 * textual functions are compared with literal results. The tests that touch the disk each make
 * their own TestFolder, so none needs files left by another. In them dir.Q(...) names an entry for
 * the function under test, and dir / ... names it for the helpers that prepare or inspect files,
 * so the outcome on disk is checked as well as the returned value.
 */
#include "mero/services/path_utils.h"

#include <gtest/gtest.h>

#include <fcntl.h>

#include <QRegularExpression>

#include "mero/services/file_test_support.h"
#include "platform/mfc/exception.h"

namespace {

// The last row shows that the base is cleaned too: "/a//b" and "c" join to "/a//b/c", and reducing
// the run of "/" gives "/a/b/c".
TEST(ResolvePathTest, JoinsRelativePathsAndKeepsOthers) {
  struct Case {
    const char* base;
    const char* path;
    const char* expected;
  } cases[] = {
      {"/daten", "Bild/a.tif", "/daten/Bild/a.tif"},
      {"/daten/", "Bild/a.tif", "/daten/Bild/a.tif"},
      {"/daten", "/x.tif", "/x.tif"},                    // absolute
      {"/daten", "http://server/x", "http://server/x"},  // an address
      {"/daten", "a#b:c", "/daten/a#b:c"},               // "#" before ":" is no address
      {"", "a.tif", "a.tif"},
      {"/a//b", "c", "/a/b/c"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ResolvePath(QString::fromUtf8(c.base), QString::fromUtf8(c.path)),
              QString::fromUtf8(c.expected))
        << c.base << " + " << c.path;
  }
}

TEST(PathPartsTest, SplitsFolderNameAndExtension) {
  // drive starts as "x" so that the check below proves SplitPath empties it and does not merely
  // leave it alone.
  QString drive = "x", folder, name, ext;
  // Only the last dot of the last part separates the extension: "Bild.0012.TIF" gives "Bild.0012"
  // and ".TIF", and the dot in the folder "b.c" plays no part.
  SplitPath("/a/b.c/Bild.0012.TIF", &drive, &folder, &name, &ext);
  EXPECT_EQ(drive, "");
  EXPECT_EQ(folder, "/a/b.c/");
  EXPECT_EQ(name, "Bild.0012");
  EXPECT_EQ(ext, ".TIF");
  EXPECT_EQ(GetExtension("/a/.profile"), "");
  EXPECT_EQ(GetExtensionUpper("a.tif"), ".TIF");
  // The dots are removed from ".t.xt" first, which leaves "txt"; then one dot is put in front.
  EXPECT_EQ(ReplaceExtension("/a/x.tif", ".t.xt"), "/a/x.txt");
  EXPECT_EQ(ChangeExtension("x", "pdf"), "x.pdf");
  EXPECT_TRUE(HasExtension("/a/x.TIF", ".tif"));
  EXPECT_EQ(GetFileNamePart("/a/b/x.tif"), "x.tif");
  EXPECT_EQ(GetFileTitlePart("/a/b/x.tif"), "x");
  // The path is first reduced to "/Alt/Daten/x.tif"; the old base with its "/" then matches in
  // spite of its case, and the remaining "x.tif" goes behind "/neu/".
  EXPECT_EQ(RebasePath("/Alt//Daten/x.tif", "/alt/daten", "/neu"), "/neu/x.tif");
  EXPECT_EQ(RebasePath("/anders/x.tif", "/alt", "/neu"), "/anders/x.tif");
  EXPECT_EQ(MakeRelativePath("/Basis/a/b", "/basis"), "a/b");
  EXPECT_TRUE(GetProgramFolderPath().endsWith('/'));
}

TEST(CreateDirectoryPathTest, DotInLastPartMeansFile) {
  TestFolder dir;
  ASSERT_FALSE(dir.Path().empty());
  // The last part "d" holds no dot, but the one in "b.c" is enough for the path not to count as a
  // folder: "a/b.c" is created and "d" is not.
  CreateDirectoryPath(dir.Q("a/b.c/d"), false);
  EXPECT_TRUE(FolderExists(dir.Q("a/b.c")));
  EXPECT_FALSE(Exists(dir / "a/b.c/d"));
  CreateDirectoryPath(dir.Q("a/b.c/d"), true);
  EXPECT_TRUE(FolderExists(dir.Q("a/b.c/d/")));
  // The temporary folder's own name may hold a dot: the flag is what counts.
  EXPECT_TRUE(CreateDirectoryPath(dir.Q("x/y/z/"), false));
  EXPECT_TRUE(FolderExists(dir.Q("x/y/z")));
}

TEST(FileExistsTest, WildcardsAndFolders) {
  TestFolder dir;
  WriteBytes(dir / "scan0001.tif", "x");
  EXPECT_TRUE(FileExists(dir.Q("scan0001.tif")));
  EXPECT_TRUE(FileExists(dir.Q("scan*.tif")));
  EXPECT_TRUE(FileExists(dir.Q("scan000?.tif")));
  EXPECT_FALSE(FileExists(dir.Q("*.pdf")));
  EXPECT_TRUE(FileExists(dir.Q()));  // a folder is found as well
  EXPECT_TRUE(FolderExists(dir.Q() + "/"));
  EXPECT_FALSE(FolderExists(dir.Q("scan0001.tif")));
  // The parent folder exists, yet the answer is false because a last part of ".." is refused.
  EXPECT_FALSE(FolderExists(dir.Q("..")));
}

// In the first row the outer blanks are trimmed before the replacement, so they leave no "_". The
// colon and the blank after it are replaced one by one, hence the double "__" before "Müller".
TEST(MakeValidFileNameTest, ReplacesTheFixedSet) {
  struct Case {
    const char16_t* text;
    const char16_t* expected;
  } cases[] = {
      {u" Rechnung 3/2024: Müller ", u"Rechnung_3_2024__Müller"},
      {u"^x", u"_x"},
      {u"   ", u""},
      {u"a°b²c³d§e\\f@g", u"a_b_c_d_e_f_g"},
      {u"keep-<>|_", u"keep-<>|_"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MakeValidFileName(QString::fromUtf16(c.text)), QString::fromUtf16(c.expected));
  }
  // A null text takes the branch for the empty text. The result depends on the clock, so only its
  // pattern can be compared.
  EXPECT_TRUE(QRegularExpression("^\\d\\d_\\d\\d_\\d{4}__\\d\\d_\\d\\d_\\d\\d$")
                  .match(MakeValidFileName(QString()))
                  .hasMatch());
}

TEST(TextFileTest, ReadUnifiesLineEndsAndDecodesWindows1252) {
  TestFolder dir;
  // Holds each kind of break once: CR LF after "a", LF CR after "b", a lone CR after "c" and a
  // lone LF after "d". A pair must give one line feed, not two. The byte FC is "ü" in Windows-1252
  // and would not be valid UTF-8.
  WriteBytes(dir / "t.txt", std::string("a\r\nb\n\rc\rd\ne\xFC", 12));
  QString text;
  ASSERT_TRUE(ReadTextFile(dir.Q("t.txt"), text));
  EXPECT_EQ(text, QString::fromUtf16(u"a\nb\nc\nd\ne\u00FC"));
  EXPECT_FALSE(ReadTextFile(dir.Q("missing.txt"), text));
}

// A missing file gives false, but one that exists and cannot be read throws; callers have to
// handle both outcomes.
TEST(TextFileTest, ReadOfSomethingUnreadableThrows) {
  TestFolder dir;
  QString text;
  try {
    ReadTextFile(dir.Q(), text);  // a folder exists but is no file
    FAIL() << "no exception";
  } catch (const CException& e) {
    EXPECT_TRUE(e.GetErrorMessage().startsWith("File error: Can not open file "));
  }
}

TEST(TextFileTest, WriteUsesCrLfAndWindows1252) {
  TestFolder dir;
  // Starts as false so that the check after the first write proves the function sets it to true.
  bool lossless = false;
  // The input mixes CR LF and a lone LF. Since every CR is dropped before LF becomes CR LF, the
  // first break does not end up with two CRs.
  ASSERT_TRUE(WriteTextFile(dir.Q("w.txt"), QString::fromUtf16(u"ä\r\nb\nc"), &lossless));
  EXPECT_TRUE(lossless);
  EXPECT_EQ(ReadBytes(dir / "w.txt"), "\xE4\r\nb\r\nc");
  // U+4E2D has no Windows-1252 byte. The write still succeeds, so lossless is the caller's one
  // sign that the text was changed.
  ASSERT_TRUE(WriteTextFile(dir.Q("w.txt"), QString::fromUtf16(u"\u4E2D"), &lossless));
  EXPECT_FALSE(lossless);
  EXPECT_FALSE(WriteTextFile(dir.Q("no/such/folder/w.txt"), "x"));
  ASSERT_TRUE(WriteLines(dir.Q("l.txt"), {"a", "b"}));
  EXPECT_EQ(ReadBytes(dir / "l.txt"), "a\r\nb\r\n");
}

TEST(CopyIfNewerTest, CopiesOverTheTarget) {
  TestFolder dir;
  WriteBytes(dir / "t", "old");
  WriteBytes(dir / "s", "new");
  // Dates the target to 1000 seconds after the epoch. Both files were written moments apart and
  // could carry the same time, in which case CopyIfNewer would answer true without copying.
  const timespec old_time[2] = {{1000, 0}, {1000, 0}};
  ::utimensat(AT_FDCWD, (dir / "t").c_str(), old_time, 0);
  EXPECT_TRUE(CopyIfNewer(dir.Q("s"), dir.Q("t")));
  EXPECT_EQ(ReadBytes(dir / "t"), "new");
  EXPECT_FALSE(Exists(dir / "Copy of t"));
  EXPECT_TRUE(CopyIfNewer(dir.Q("s"), dir.Q("s")));
}

TEST(MovePathTest, MovesAndNeverReplaces) {
  TestFolder dir;
  WriteBytes(dir / "a.txt", "A");
  WriteBytes(dir / "b.txt", "B");
  EXPECT_FALSE(MovePath(dir.Q("missing"), dir.Q("x")));
  ASSERT_TRUE(MovePath(dir.Q("a.txt"), dir.Q("c.txt")));
  EXPECT_FALSE(Exists(dir / "a.txt"));
  EXPECT_EQ(ReadBytes(dir / "c.txt"), "A");
  // An existing target is never replaced: the file arrives as a copy beside it.
  ASSERT_TRUE(MovePath(dir.Q("c.txt"), dir.Q("b.txt")));
  EXPECT_EQ(ReadBytes(dir / "b.txt"), "B");
  EXPECT_EQ(ReadBytes(dir / "Copy of b.txt"), "A");
  EXPECT_FALSE(Exists(dir / "c.txt"));
}

TEST(ReadTextLinesTest, KeepsQuotedLineFeeds) {
  TestFolder folder;
  // Of the three line feeds the second lies inside quotes, so three lines result and not four.
  WriteBytes(folder / "lines.txt", "eins\n\"zwei\nhalb\"\ndrei");
  CStringArray lines;
  ASSERT_TRUE(ReadTextLines(folder.Q("lines.txt"), lines));
  ASSERT_EQ(lines.GetSize(), 3);
  EXPECT_EQ(lines[0], QStringLiteral("eins"));
  EXPECT_EQ(lines[1], QStringLiteral("zwei\nhalb"));  // the quotes go
  EXPECT_EQ(lines[2], QStringLiteral("drei"));
  EXPECT_FALSE(ReadTextLines(folder.Q("missing.txt"), lines));
  // The three lines from the first read are still in the array before the failing call, so a size
  // of 0 shows that it was emptied.
  EXPECT_EQ(lines.GetSize(), 0);
}

}  // namespace
