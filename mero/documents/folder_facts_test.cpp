// The listing of a directory and the names it keeps: an unchanged
// directory is not read again, a changed one (an entry added, removed or
// renamed, a change time of the same second with other nanoseconds) is,
// and a directory changed at the moment of its read or with a change time
// in whole seconds of the last two seconds keeps nothing.
#include "mero/documents/folder_facts.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

class FolderListing : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_dir.isValid());
    CFolderListing::ForgetKeptNames();
    for (const char* name : {"a.tif", "b.tif", "c.pdf"}) ASSERT_TRUE(Make(name));
  }
  void TearDown() override { CFolderListing::ForgetKeptNames(); }

  QString Folder() const { return m_dir.path(); }
  std::string Native(const char* name) const {
    return QFile::encodeName(m_dir.path()).toStdString() + '/' + name;
  }
  bool Make(const char* name) const {
    const int fd = ::open(Native(name).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    return fd >= 0 && ::close(fd) == 0;
  }
  // Sets the directory's change time (its status change time becomes now).
  bool SetChangeTime(time_t seconds, long nanoseconds) const {
    const timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
    return ::utimensat(AT_FDCWD, QFile::encodeName(m_dir.path()).constData(), times, 0) == 0;
  }
  // An hour back, with nanoseconds.
  static time_t HourAgo() { return ::time(nullptr) - 3600; }

  static std::vector<std::string> Names(const CFolderListing& listing) {
    std::vector<std::string> names;
    for (size_t i = 0; i < listing.GetCount(); ++i) names.emplace_back(listing.NameAt(i));
    std::sort(names.begin(), names.end());
    return names;
  }

  QTemporaryDir m_dir;
};

TEST_F(FolderListing, AnUnchangedDirectoryGivesItsKeptNames) {
  ASSERT_TRUE(SetChangeTime(HourAgo(), 123456789));
  CFolderListing first;
  ASSERT_TRUE(first.Read(Folder()));
  EXPECT_FALSE(first.TookKeptNames());
  CFolderListing second;
  ASSERT_TRUE(second.Read(Folder()));
  EXPECT_TRUE(second.TookKeptNames());
  EXPECT_EQ(Names(second), Names(first));
  EXPECT_EQ(Names(second), (std::vector<std::string>{"a.tif", "b.tif", "c.pdf"}));
  // The kept names answer lookups, and the directory is open for the
  // lookups relative to it as after a read.
  EXPECT_NE(second.Find("b.tif"), CFolderListing::kNotListed);
  EXPECT_EQ(second.Find("d.tif"), CFolderListing::kNotListed);
  ASSERT_GE(second.GetDirFd(), 0);
  struct stat st {};
  EXPECT_EQ(::fstatat(second.GetDirFd(), "c.pdf", &st, 0), 0);
  // With or without its "/" at the end, the path names the same directory.
  CFolderListing slashed;
  ASSERT_TRUE(slashed.Read(Folder() + u'/'));
  EXPECT_TRUE(slashed.TookKeptNames());
  EXPECT_EQ(Names(slashed), Names(first));
  // Forgotten: read again.
  CFolderListing::ForgetKeptNames();
  CFolderListing third;
  ASSERT_TRUE(third.Read(Folder()));
  EXPECT_FALSE(third.TookKeptNames());
  EXPECT_EQ(Names(third), Names(first));
}

// Each change between two reads: the second read sees it.
TEST_F(FolderListing, AChangedDirectoryIsReadAgain) {
  struct Case {
    const char* what;
    std::function<bool()> change;
    std::vector<std::string> names;
  };
  const time_t back = HourAgo();
  const std::vector<Case> cases = {
      {"a file added", [&] { return Make("d.tif"); }, {"a.tif", "b.tif", "c.pdf", "d.tif"}},
      {"a file removed",
       [&] { return ::unlink(Native("b.tif").c_str()) == 0; },
       {"a.tif", "c.pdf"}},
      {"a file renamed",
       [&] { return ::rename(Native("a.tif").c_str(), Native("e.tif").c_str()) == 0; },
       {"b.tif", "c.pdf", "e.tif"}},
      // Touched within the same second: the nanoseconds tell.
      {"a file added, the change time set to the same second",
       [&] { return Make("f.tif") && SetChangeTime(back, 200); },
       {"a.tif", "b.tif", "c.pdf", "f.tif"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CFolderListing::ForgetKeptNames();
    for (const char* name : {"d.tif", "e.tif", "f.tif"}) ::unlink(Native(name).c_str());
    for (const char* name : {"a.tif", "b.tif", "c.pdf"}) ASSERT_TRUE(Make(name));
    ASSERT_TRUE(SetChangeTime(back, 100));
    CFolderListing before;
    ASSERT_TRUE(before.Read(Folder()));
    CFolderListing kept;
    ASSERT_TRUE(kept.Read(Folder()));
    ASSERT_TRUE(kept.TookKeptNames());
    ASSERT_TRUE(c.change());
    CFolderListing after;
    ASSERT_TRUE(after.Read(Folder()));
    EXPECT_FALSE(after.TookKeptNames());
    EXPECT_EQ(Names(after), c.names);
    EXPECT_NE(after.Find(c.names.back()), CFolderListing::kNotListed);
  }
}

// Names are kept only from a directory whose last change lies back far
// enough that a change after the read cannot leave the same time: not from
// one changed at the moment of the read (its time set ahead stands for
// that) or whose time in whole seconds is of the last two seconds; a time
// in whole seconds further back is kept.
TEST_F(FolderListing, NamesOfADirectoryChangedJustNowAreNotKept) {
  struct Case {
    const char* what;
    time_t seconds;  // from now
    long nanoseconds;
    bool kept;
  };
  const Case cases[] = {
      {"changed now", 3600, 500, false},
      {"whole seconds, one second back", -1, 0, false},
      {"whole seconds, a minute back", -60, 0, true},
      {"nanoseconds, a minute back", -60, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Taken again when the clock's second turned during the reads.
    for (int attempt = 0; attempt < 5; ++attempt) {
      CFolderListing::ForgetKeptNames();
      const time_t now = ::time(nullptr);
      ASSERT_TRUE(SetChangeTime(now + c.seconds, c.nanoseconds));
      CFolderListing first;
      ASSERT_TRUE(first.Read(Folder()));
      CFolderListing second;
      ASSERT_TRUE(second.Read(Folder()));
      if (::time(nullptr) != now) continue;
      EXPECT_EQ(second.TookKeptNames(), c.kept);
      EXPECT_EQ(Names(second), (std::vector<std::string>{"a.tif", "b.tif", "c.pdf"}));
      break;
    }
  }
}

// A directory that cannot be read lists nothing, and a directory put in
// the place of a kept one (another inode) is read.
TEST_F(FolderListing, AnotherDirectoryAtThePathIsReadAndAMissingOneListsNothing) {
  ASSERT_TRUE(SetChangeTime(HourAgo(), 42));
  CFolderListing first;
  ASSERT_TRUE(first.Read(Folder()));
  const std::string path = QFile::encodeName(Folder()).toStdString();
  ASSERT_EQ(::rename(path.c_str(), (path + ".alt").c_str()), 0);
  CFolderListing missing;
  EXPECT_FALSE(missing.Read(Folder()));
  EXPECT_EQ(missing.GetCount(), 0u);
  EXPECT_EQ(missing.GetDirFd(), -1);
  ASSERT_EQ(::mkdir(path.c_str(), 0755), 0);
  ASSERT_TRUE(Make("neu.tif"));
  ASSERT_TRUE(SetChangeTime(HourAgo(), 42));
  CFolderListing other;
  ASSERT_TRUE(other.Read(Folder()));
  EXPECT_FALSE(other.TookKeptNames());
  EXPECT_EQ(Names(other), std::vector<std::string>{"neu.tif"});
  // Cleared for the temporary folder's removal.
  ASSERT_EQ(::unlink((path + ".alt/a.tif").c_str()), 0);
  ASSERT_EQ(::unlink((path + ".alt/b.tif").c_str()), 0);
  ASSERT_EQ(::unlink((path + ".alt/c.pdf").c_str()), 0);
  ASSERT_EQ(::rmdir((path + ".alt").c_str()), 0);
}

}  // namespace

namespace {

// The facts of a scope's files, asked for in any order: each file's own,
// looked at once (the same facts again, where they were), and those
// asked for first still hold while more are asked for.
TEST_F(FolderListing, FactsAskedInAnyOrderAreEachFilesOwnAndStayPut) {
  for (const auto& [name, size] :
       std::vector<std::pair<const char*, int>>{{"a.tif", 3}, {"b.tif", 10}, {"c.pdf", 0}}) {
    const int fd = ::open(Native(name).c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    const std::string bytes(static_cast<size_t>(size), 'x');
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ASSERT_EQ(::close(fd), 0);
  }
  ASSERT_EQ(::symlink("nirgends", Native("d.lnk").c_str()), 0);
  const CFolderFactsScope scope(Folder());
  CFolderFacts* facts = CFolderFacts::ForFolder(Folder());
  ASSERT_NE(facts, nullptr);
  const CFolderListing& listing = facts->GetListing();
  ASSERT_EQ(listing.GetCount(), 4u);
  const auto expectedSize = [](std::string_view name) -> std::int64_t {
    return name == "a.tif" ? 3 : name == "b.tif" ? 10 : 0;
  };
  std::vector<const CFileFacts*> asked(listing.GetCount());
  for (size_t i = listing.GetCount(); i-- > 0;) {
    SCOPED_TRACE(listing.NameAt(i));
    asked[i] = &facts->FactsAt(i);
    const std::string_view name = listing.NameAt(i);
    EXPECT_EQ(asked[i]->exists, name != "d.lnk");
    EXPECT_EQ(asked[i]->size, expectedSize(name));
  }
  for (size_t i = 0; i < listing.GetCount(); ++i) {
    SCOPED_TRACE(listing.NameAt(i));
    EXPECT_EQ(&facts->FactsAt(i), asked[i]);
    EXPECT_EQ(asked[i]->size, expectedSize(listing.NameAt(i)));
  }
}

}  // namespace
