// The list of recently used project files: order, the stored values and
// the menu texts.
#include "mero/shell/recent_files.h"

#include "mero/shell/shell_test_support.h"
#include "platform/registry/profile.h"

namespace {

// Gives each test a registry key and an application name for its profile calls, and resets both
// before the base class tears down, in the reverse order of the set-up.
class RecentFileListTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    SetRegistryKey("Mero 1.9");
    SetProfileApplication("Mero");
  }
  void TearDown() override {
    SetRegistryKey(nullptr);
    SetProfileApplication(nullptr);
    ShellTest::TearDown();
  }
  // The default "<fehlt>" tells a deleted entry from one that is stored but empty.
  static std::string Stored(const char* entry) {
    return GetProfileString(CRecentFileList::kSection, entry, "<fehlt>");
  }
};

// The four paths are added oldest first, so the list reads in reverse. Adding b again takes it
// from third place to the front and keeps the count at four; only the new path e pushes out a, by
// then the last.
TEST_F(RecentFileListTest, NewestComesFirstWithoutDoublesAndTheOldestDropsOut) {
  CRecentFileList list;
  for (const char* path : {"/p/a.qrf", "/p/b.qrf", "/p/c.qrf", "/p/d.qrf"}) {
    list.Add(QString::fromLatin1(path));
  }
  EXPECT_EQ(list.Files(), (QStringList{"/p/d.qrf", "/p/c.qrf", "/p/b.qrf", "/p/a.qrf"}));
  list.Add(QStringLiteral("/p/b.qrf"));  // moves up, is not doubled
  EXPECT_EQ(list.Files(), (QStringList{"/p/b.qrf", "/p/d.qrf", "/p/c.qrf", "/p/a.qrf"}));
  list.Add(QStringLiteral("/p/e.qrf"));  // a fifth: the oldest goes
  EXPECT_EQ(list.Files(), (QStringList{"/p/e.qrf", "/p/b.qrf", "/p/d.qrf", "/p/c.qrf"}));

  EXPECT_TRUE(list.Remove(QStringLiteral("/p/d.qrf")));
  EXPECT_FALSE(list.Remove(QStringLiteral("/p/d.qrf")));
  list.Remove(0);
  list.Remove(7);  // beyond the end: nothing
  EXPECT_EQ(list.Files(), (QStringList{"/p/b.qrf", "/p/c.qrf"}));

  list.Add(QString());
  EXPECT_EQ(list.GetCount(), 2);
}

TEST_F(RecentFileListTest, RelativePathsAreKeptAbsolute) {
  CRecentFileList list;
  list.Add(QStringLiteral("projekt.qrf"));
  EXPECT_EQ(list.GetAt(0), QDir::current().absoluteFilePath(QStringLiteral("projekt.qrf")));
}

// The path with an umlaut and an ampersand must come back unchanged: it is stored as UTF-8, and
// the doubling of "&" belongs to the menu text alone.
TEST_F(RecentFileListTest, ListIsStoredAsFile1ToFile4AndReadBack) {
  CRecentFileList list;
  list.Add(QStringLiteral("/daten/alt.qrf"));
  list.Add(QStringLiteral("/daten/Müller & Söhne.qrf"));
  list.Add(QStringLiteral("/daten/neu.qrf"));
  list.WriteList();
  EXPECT_EQ(Stored("File1"), "/daten/neu.qrf");
  EXPECT_EQ(Stored("File2"), "/daten/Müller & Söhne.qrf");
  EXPECT_EQ(Stored("File3"), "/daten/alt.qrf");
  EXPECT_EQ(Stored("File4"), "<fehlt>");

  CRecentFileList again;
  again.ReadList();
  EXPECT_EQ(again.Files(), list.Files());

  // A shorter list takes the entries beyond its end away.
  again.Remove(0);
  again.Remove(0);
  // One path is left, so WriteList stores File1 and must delete File2 and File3, which the first
  // list had written.
  again.WriteList();
  EXPECT_EQ(Stored("File1"), "/daten/alt.qrf");
  EXPECT_EQ(Stored("File2"), "<fehlt>");
  EXPECT_EQ(Stored("File3"), "<fehlt>");
}

// The default size of four reads File1 to File4. One of them is empty and one is a repeat, which
// leaves two paths; File5 does not fill the free places.
TEST_F(RecentFileListTest, ReadingSkipsEmptyAndRepeatedEntries) {
  WriteProfileString(CRecentFileList::kSection, "File1", "");
  WriteProfileString(CRecentFileList::kSection, "File2", "/x/eins.qrf");
  WriteProfileString(CRecentFileList::kSection, "File3", "/x/eins.qrf");
  WriteProfileString(CRecentFileList::kSection, "File4", "/x/zwei.qrf");
  WriteProfileString(CRecentFileList::kSection, "File5", "/x/drei.qrf");  // beyond the size
  CRecentFileList list;
  list.ReadList();
  EXPECT_EQ(list.Files(), (QStringList{"/x/eins.qrf", "/x/zwei.qrf"}));

  // Paths in Windows form are mapped once, when read.
  WriteProfileString(CRecentFileList::kSection, "File1", "C:\\Daten\\alt.qrf");
  // The same object reads again: the list is emptied first, so the earlier paths are not doubled,
  // and the new File1 comes to the front.
  list.ReadList();
  EXPECT_EQ(list.Files(), (QStringList{"/Daten/alt.qrf", "/x/eins.qrf", "/x/zwei.qrf"}));
}

// In the second case the limit is 40: "/home/.../" takes 10 characters and
// "2024/Kunden/Nord/archiv.qrf" 27, together 37. Adding "Projekte/" would make 46, so that folder
// gives way.
TEST_F(RecentFileListTest, MenuTextsNumberTheEntriesAndShortenLongPaths) {
  struct Case {
    const char* path;
    int maxLength;
    const char* shown;
  };
  const Case cases[] = {
      {"/home/anna/archiv.qrf", 40, "/home/anna/archiv.qrf"},
      {"/home/anna/Projekte/2024/Kunden/Nord/archiv.qrf", 40,
       "/home/.../2024/Kunden/Nord/archiv.qrf"},
      {"/home/anna/Projekte/2024/Kunden/Nord/archiv.qrf", 24, "/home/.../archiv.qrf"},
      {"/home/anna/Projekte/ein_sehr_langer_projektname.qrf", 30,
       "ein_sehr_langer_projektname.qrf"},
      {"/sehr_lange_wurzel/archiv_mit_langem_namen.qrf", 30, "archiv_mit_langem_namen.qrf"},
  };
  for (const Case& c : cases) {
    const QString shown = CRecentFileList::AbbreviatePath(QString::fromUtf8(c.path), c.maxLength);
    EXPECT_EQ(shown, QString::fromUtf8(c.shown)) << c.path << " / " << c.maxLength;
    // The limit is checked only for shortened texts that still hold a folder. A bare file name may
    // be longer, as the 31 characters shown for a limit of 30.
    if (shown.size() < QString::fromUtf8(c.path).size() && shown.contains(u'/')) {
      EXPECT_LE(shown.size(), c.maxLength) << c.path;
    }
  }

  CRecentFileList list;
  list.Add(QStringLiteral("/daten/B&W.qrf"));
  list.Add(QStringLiteral("/daten/neu.qrf"));
  EXPECT_EQ(list.GetMenuText(0), QStringLiteral("&1 /daten/neu.qrf"));
  EXPECT_EQ(list.GetMenuText(1), QStringLiteral("&2 /daten/B&&W.qrf"));
  EXPECT_TRUE(list.GetMenuText(2).isEmpty());
}

}  // namespace
