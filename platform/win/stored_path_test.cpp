/*
 * Checks the path mapping form by form, then the setters and the test for Windows forms. The
 * fixture undoes changes to the shared tables after each test, so the order of the tests does not
 * matter. Expected paths rest on drive C being at "/" unless a test moves it.
 */
#include "platform/win/stored_path.h"

#include <gtest/gtest.h>

namespace {

// The tables are process-wide; each test starts from the defaults.
class StoredPathTest : public ::testing::Test {
 protected:
  void TearDown() override {
    for (char d = 'A'; d <= 'Z'; ++d) SetDriveRoot(d, "");
    SetNetworkRoot("");
    // Removes the one share that the tests map. Another share would need its own line here, since
    // there is no call that clears them all.
    SetShareRoot("server", "daten", "");
  }
};

}  // namespace

TEST_F(StoredPathTest, MapsEveryForm) {
  // The folder is given with a trailing slash and the share in mixed case, so the cases below also
  // show that both are normalised when stored.
  ASSERT_TRUE(SetDriveRoot('D', "/mnt/laufwerk-d/"));
  ASSERT_TRUE(SetShareRoot("SERVER", "Daten", "/srv/daten"));
  struct Case {
    const char* stored;
    const char* native;
  };
  const Case cases[] = {
      // drive letters; C keeps the default "/"
      {"C:\\Daten\\Bild\\a.tif", "/Daten/Bild/a.tif"},
      {"c:\\Daten\\a.tif", "/Daten/a.tif"},
      {"C:/Daten/a.tif", "/Daten/a.tif"},
      {"C:\\", "/"},
      {"C:", "/"},
      {"C:Daten\\a.tif", "/Daten/a.tif"},
      {"C:\\a\\\\b\\c", "/a/b/c"},
      {"C:\\Daten\\", "/Daten/"},
      {"D:\\x.tif", "/mnt/laufwerk-d/x.tif"},
      {"d:\\Ordner\\", "/mnt/laufwerk-d/Ordner/"},
      {"D:", "/mnt/laufwerk-d"},
      // root of the current drive
      {"\\Daten\\a.tif", "/Daten/a.tif"},
      // shares: a mapped one, and the rest below the network root
      {"\\\\server\\daten\\Akte\\1.tif", "/srv/daten/Akte/1.tif"},
      {"\\\\Server\\DATEN", "/srv/daten"},
      {"\\\\nas\\scans\\b.tif", "/net/nas/scans/b.tif"},
      {"\\\\nas", "/net/nas"},
      // long-path prefixes
      {"\\\\?\\C:\\Daten\\a.tif", "/Daten/a.tif"},
      {"\\\\?\\UNC\\nas\\scans\\b.tif", "/net/nas/scans/b.tif"},
      {"\\\\.\\D:\\x", "/mnt/laufwerk-d/x"},
      // native paths stay exactly as they are, backslashes included
      {"/home/anna/a.tif", "/home/anna/a.tif"},
      {"/home/anna/a\\b.tif", "/home/anna/a\\b.tif"},
      {"/", "/"},
      // relative paths stay relative
      {"Bild\\a.tif", "Bild/a.tif"},
      {"Bild\\\\a.tif", "Bild/a.tif"},
      {"a.tif", "a.tif"},
      {"..\\a.tif", "../a.tif"},
      {"Ordner\\", "Ordner/"},
      {"", ""},
  };
  // Prints the stored form on a mismatch, which tells the failing row of the table.
  for (const Case& c : cases) EXPECT_EQ(MapStoredPath(c.stored), c.native) << c.stored;
}

TEST_F(StoredPathTest, DriveAndNetworkRoots) {
  EXPECT_EQ(GetDriveRoot('C'), "/");
  // Set with a small letter and read with a capital one: both must reach the same entry.
  EXPECT_TRUE(SetDriveRoot('c', "/home/anna/laufwerk-c"));
  EXPECT_EQ(GetDriveRoot('C'), "/home/anna/laufwerk-c");
  EXPECT_EQ(MapStoredPath("C:\\Daten"), "/home/anna/laufwerk-c/Daten");
  // A single leading "\" has no drive letter and must follow drive C when that is moved.
  EXPECT_EQ(MapStoredPath("\\Daten"), "/home/anna/laufwerk-c/Daten");
  EXPECT_TRUE(SetDriveRoot('C', ""));
  EXPECT_EQ(MapStoredPath("C:\\Daten"), "/Daten");

  EXPECT_FALSE(SetDriveRoot('1', "/x"));
  EXPECT_FALSE(SetDriveRoot('E', "relativ"));
  // The refused call above must leave the drive at its default.
  EXPECT_EQ(GetDriveRoot('E'), "/");
  EXPECT_FALSE(SetShareRoot("server", "", "/x"));
  EXPECT_FALSE(SetNetworkRoot("relativ"));

  EXPECT_TRUE(SetNetworkRoot("/media/netz"));
  // The new root replaces "/net", while server and share are still added below it.
  EXPECT_EQ(MapStoredPath("\\\\nas\\scans\\b.tif"), "/media/netz/nas/scans/b.tif");
}

TEST_F(StoredPathTest, RecognisesWindowsForms) {
  for (const char* p : {"C:\\a", "c:", "\\\\server\\share", "\\a"})
    EXPECT_TRUE(IsWindowsFormPath(p)) << p;
  // "a\b" is relative and needs just its separators turned, so it does not count as a Windows
  // form; "1:" has no drive letter.
  for (const char* p : {"/a", "a\\b", "a", "", "1:\\x"}) EXPECT_FALSE(IsWindowsFormPath(p)) << p;
}
