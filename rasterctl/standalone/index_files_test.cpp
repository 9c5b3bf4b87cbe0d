// The index files of a run: the image list, the names that grow with the
// run, replacing and reading an image's line, the moving of the finished
// files, the parsing of an index file's name and its fit to a definition,
// and an index file that survives a kill during its rewrite.
#include "rasterctl/standalone/index_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <random>

#include "platform/win/other_user_test_support.h"
#include "rasterctl/core/corpus_test_support.h"
#include "rasterctl/core/temp_folder_test_support.h"
#include "rasterctl/standalone/index_definition.h"

extern "C" int index_files_fuzz_FuzzOne(const uint8_t* data, size_t size);

namespace index_files_test {

namespace fs = std::filesystem;

class IndexRunTest : public TTempFolderTest {
 protected:
  void SetUp() override {
    TTempFolderTest::SetUp();
    for (const char* name : {"a.tif", "b.tif", "c.pdf", "c.pdf.tif", "d.txt", "E.PNG"})
      Write(name, "x");
  }
  TIndexRun run;
};

TEST_F(IndexRunTest, TheListHoldsTheImagesWithoutPdfCompanions) {
  ASSERT_TRUE(run.ListFolder(Path("b.tif")));
  ASSERT_EQ(run.ImageList.size(), 3u);
  EXPECT_EQ(run.ImageList[0], Path("a.tif"));
  EXPECT_EQ(run.ImageList[1], Path("b.tif"));
  EXPECT_EQ(run.ImageList[2], Path("E.PNG"));
  EXPECT_EQ(run.ImageKeys[2], LowerText(Path("E.PNG")));
  EXPECT_EQ(run.FirstImage, 1);
  EXPECT_EQ(run.FirstPart, "b.tif-");
  EXPECT_FALSE(run.ListFolder(Path("c.pdf.tif")));
  EXPECT_FALSE(run.Running());
}

TEST_F(IndexRunTest, TheFileIsNamedAfterItsFirstAndLastImage) {
  ASSERT_TRUE(run.ListFolder(Path("b.tif")));
  ASSERT_TRUE(run.WriteNewIndexFile(dir, "b.tif\tErdgeschoss"));
  EXPECT_EQ(run.IndexFileName, Path("b.tif-b.tif.txt"));
  EXPECT_EQ(Read("b.tif-b.tif.txt"), "b.tif\tErdgeschoss\r\n");
  run.LastImage = run.CurrentImage = 2;
  ASSERT_TRUE(run.ExtendIndexFile(dir, "E.PNG\tKeller"));
  EXPECT_EQ(run.IndexFileName, Path("b.tif-e.png.txt"));
  EXPECT_FALSE(fs::exists(Path("b.tif-b.tif.txt")));
  EXPECT_EQ(Read("b.tif-e.png.txt"), "b.tif\tErdgeschoss\r\nE.PNG\tKeller\r\n");
}

TEST_F(IndexRunTest, AnotherFileUnderTheNewNameIsKeptWhenTheUserSaysSo) {
  ASSERT_TRUE(run.ListFolder(Path("a.tif")));
  Write("a.tif-b.tif.txt", "earlier run\r\n");
  std::vector<std::string> asked;
  run.ConfirmReplace = [&](const std::string& file) {
    asked.push_back(file);
    return false;
  };
  ASSERT_TRUE(run.WriteNewIndexFile(dir, "a.tif"));
  run.LastImage = run.CurrentImage = 1;
  ASSERT_TRUE(run.ExtendIndexFile(dir, "b.tif"));
  EXPECT_EQ(asked, std::vector<std::string>{Path("a.tif-b.tif.txt")});
  EXPECT_EQ(Read("a.tif-b.tif.txt"), "earlier run\r\n");
  EXPECT_EQ(Read("a.tif-a.tif.txt"), "a.tif\r\nb.tif\r\n");
  EXPECT_EQ(run.IndexFileName, Path("a.tif-a.tif.txt"));
}

TEST_F(IndexRunTest, SavingReplacesTheImagesLineAndLoadingReadsIt) {
  ASSERT_TRUE(run.ListFolder(Path("a.tif")));
  Write("a.tif-b.tif.txt", "A.TIF\told\r\nb.tif\tzwei\tmit\ttabs\r\n");
  run.IndexFileName = Path("a.tif-b.tif.txt");
  run.LastImage = 1;
  int learned = 0;
  EXPECT_EQ(run.SaveRecord("a.tif\tneu", [&] { ++learned; }), TIndexRun::kSaved);
  EXPECT_EQ(learned, 1);
  EXPECT_EQ(Read("a.tif-b.tif.txt"), "a.tif\tneu\r\nb.tif\tzwei\tmit\ttabs\r\n");
  run.CurrentImage = 1;
  std::vector<std::string> values;
  ASSERT_EQ(run.LoadRecord(3, values), TIndexRun::kLoaded);
  EXPECT_EQ(values, (std::vector<std::string>{"b.tif", "zwei", "mit\ttabs"}));
  // A name inside another name is no match.
  Write("a.tif-b.tif.txt", "xa.tif\tnein\r\n");
  run.CurrentImage = 0;
  EXPECT_EQ(run.LoadRecord(3, values), TIndexRun::kNotFound);
  EXPECT_EQ(run.SaveRecord("a.tif", {}), TIndexRun::kNoLine);
  EXPECT_EQ(Read("a.tif-b.tif.txt"), "xa.tif\tnein\r\n");
  run.IndexFileName = Path("gone.txt");
  EXPECT_EQ(run.LoadRecord(3, values), TIndexRun::kUnreadable);
}

TEST_F(IndexRunTest, AFailedSaveKeepsTheOldFile) {
  ASSERT_TRUE(run.ListFolder(Path("a.tif")));
  std::string text = "a.tif\talt\r\n";
  for (int i = 0; i < 100; ++i) text += "b.tif\tZeile\r\n";
  run.IndexFileName = Write("a.tif-b.tif.txt", text);
  run.LastImage = 1;
  TIndexRun::TSaveResult result;
  {
    // As on a full disk: the new file cannot be written.
    const test_support::TFileSizeLimit limit(64);
    ASSERT_TRUE(limit.IsSet());
    result = run.SaveRecord("a.tif\tneu", {});
  }
  EXPECT_EQ(result, TIndexRun::kFailed);
  EXPECT_EQ(Read("a.tif-b.tif.txt"), text);
}

TEST_F(IndexRunTest, AKillDuringASaveLeavesTheOldOrTheNewFile) {
  ASSERT_TRUE(run.ListFolder(Path("a.tif")));
  run.IndexFileName = Path("a.tif-b.tif.txt");
  run.LastImage = 1;
  // A large index file, so that the kill falls into its rewrite.
  std::string old_text, new_text;
  for (int i = 0; i < 20000; ++i) old_text += "b.tif\tZeile " + std::to_string(i) + "\r\n";
  new_text = "a.tif\tneu\r\n" + old_text;
  old_text = "a.tif\talt\r\n" + old_text;
  for (int round = 0; round < 6; ++round) {
    Write("a.tif-b.tif.txt", old_text);
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(ready[0]);
      const char c = 'x';
      if (write(ready[1], &c, 1) != 1) _exit(2);
      for (;;) run.SaveRecord("a.tif\tneu", {});
    }
    close(ready[1]);
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    close(ready[0]);
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    const std::string text = Read("a.tif-b.tif.txt");
    EXPECT_TRUE(text == old_text || text == new_text) << "round " << round << ": " << text.size();
  }
}

// A link at the name the run's next index file gets (its names are easy to
// foresee) is never written through nor replaced, whatever the answer to
// the question, and a link is not even asked about; a plain file is
// replaced only when the user lets it go.
TEST_F(IndexRunTest, TheNextIndexFileIsNeverWrittenThroughALink) {
  const std::string victim = Write("privat.txt", "geheim\r\n");
  ASSERT_EQ(symlink(victim.c_str(), Path("a.tif-b.tif.txt").c_str()), 0);
  ASSERT_EQ(symlink(Path("neu.txt").c_str(), Path("b.tif-b.tif.txt").c_str()), 0);
  std::vector<std::string> asked;
  run.ConfirmReplace = [&](const std::string& file) {
    asked.push_back(file);
    return true;
  };
  // The first file of a run under a dangling link: not made.
  ASSERT_TRUE(run.ListFolder(Path("b.tif")));
  EXPECT_FALSE(run.WriteNewIndexFile(dir, "b.tif"));
  EXPECT_FALSE(fs::exists(Path("neu.txt")));
  // An extension onto a link: the record stays in the run's own file.
  ASSERT_TRUE(run.ListFolder(Path("a.tif")));
  ASSERT_TRUE(run.WriteNewIndexFile(dir, "a.tif"));
  run.LastImage = run.CurrentImage = 1;
  ASSERT_TRUE(run.ExtendIndexFile(dir, "b.tif"));
  EXPECT_EQ(Read("privat.txt"), "geheim\r\n");
  EXPECT_TRUE(fs::is_symlink(Path("a.tif-b.tif.txt")));
  EXPECT_EQ(run.IndexFileName, Path("a.tif-a.tif.txt"));
  EXPECT_EQ(Read("a.tif-a.tif.txt"), "a.tif\r\nb.tif\r\n");
  EXPECT_TRUE(asked.empty());
  // A plain file there is replaced once the user agrees.
  fs::remove(Path("a.tif-b.tif.txt"));
  Write("a.tif-b.tif.txt", "earlier run\r\n");
  ASSERT_TRUE(WriteIndexLines(run.IndexFileName, {"a.tif"}));
  ASSERT_TRUE(run.ExtendIndexFile(dir, "b.tif"));
  EXPECT_EQ(asked, std::vector<std::string>{Path("a.tif-b.tif.txt")});
  EXPECT_EQ(Read("a.tif-b.tif.txt"), "a.tif\r\nb.tif\r\n");
  EXPECT_FALSE(fs::exists(Path("a.tif-a.tif.txt")));
}

// An extension killed at any moment leaves one index file, under the old
// name with the lines before it or under the new one with the lines after
// it, as the index files are read; the temporary of a killed write goes
// with the next write in the folder.
TEST_F(IndexRunTest, AKilledExtensionLeavesOneIndexFile) {
  ASSERT_TRUE(run.ListFolder(Path("a.tif")));
  const std::string old_name = Path("a.tif-a.tif.txt");
  const std::string new_name = Path("a.tif-b.tif.txt");
  std::vector<std::string> lines;
  for (int i = 0; i < 5000; ++i) lines.push_back("a.tif\tZeile " + std::to_string(i));
  std::vector<std::string> new_lines = lines;
  new_lines.push_back("b.tif\tneu");
  std::string new_text;
  for (const std::string& line : new_lines) new_text += line + "\r\n";
  std::mt19937 random(86);
  for (int round = 0; round < 40; ++round) {
    fs::remove(new_name);
    ASSERT_TRUE(WriteIndexLines(old_name, lines));
    int steps[2];
    ASSERT_EQ(pipe(steps), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(steps[0]);
      // "e" after an extension, "r" once the test has put the old file
      // back (its own two steps, which show the new lines at the old name).
      for (;;) {
        run.IndexFileName = old_name;
        run.LastImage = run.CurrentImage = 1;
        if (!run.ExtendIndexFile(dir, "b.tif\tneu")) _exit(3);
        if (write(steps[1], "e", 1) != 1) _exit(2);
        if (std::rename(new_name.c_str(), old_name.c_str()) != 0) _exit(4);
        if (!WriteIndexLines(old_name, lines)) _exit(5);
        if (write(steps[1], "r", 1) != 1) _exit(2);
      }
    }
    close(steps[1]);
    // Killed after a whole step of the loop and a spread of work beyond,
    // wherever the next extension or reset stands then.
    char c = 0;
    const char wanted = round % 2 == 0 ? 'r' : 'e';
    do ASSERT_EQ(read(steps[0], &c, 1), 1);
    while (c != wanted);
    for (uint32_t spin = random() % 1000000; spin > 0; --spin) asm volatile("" ::: "memory");
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "round " << round << ": " << status;
    char last = wanted;
    while (read(steps[0], &c, 1) == 1) last = c;
    close(steps[0]);
    const bool at_old = fs::exists(old_name), at_new = fs::exists(new_name);
    ASSERT_NE(at_old, at_new) << "round " << round;
    std::vector<std::string> read_lines;
    ASSERT_TRUE(ReadIndexLines(at_old ? old_name : new_name, read_lines));
    if (at_new) {
      EXPECT_TRUE(read_lines == new_lines) << "round " << round << ": " << read_lines.size();
      // Read once, the file holds what was read.
      EXPECT_TRUE(Read("a.tif-b.tif.txt") == new_text) << "round " << round;
      ASSERT_EQ(std::rename(new_name.c_str(), old_name.c_str()), 0);
    } else if (last == 'e') {
      // Within the test's own reset.
      EXPECT_TRUE(read_lines == lines || read_lines == new_lines) << "round " << round;
    } else {
      EXPECT_TRUE(read_lines == lines) << "round " << round << ": " << read_lines.size();
    }
  }
  ASSERT_TRUE(WriteIndexLines(old_name, lines));
  // What killed writes left is old enough now to be taken for leftovers.
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.path().filename().string()[0] != '.') continue;
    const timespec times[2] = {{1, 0}, {1, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, entry.path().c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
  }
  run.IndexFileName = old_name;
  run.LastImage = run.CurrentImage = 1;
  ASSERT_TRUE(run.ExtendIndexFile(dir, "b.tif\tneu"));
  for (const auto& entry : fs::directory_iterator(dir))
    EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path();
  EXPECT_TRUE(Read("a.tif-b.tif.txt") == new_text);
}

// What an extension cut off between its two renames leaves, the file
// under its new name and its new lines beside it, is read as the new
// lines; lines beside it that are not the file's and one more are the
// leftover of an extension cut off earlier and go.
TEST_F(IndexRunTest, TheLinesOfAnExtensionCutOffAreReadAndPutInPlace) {
  struct TCase {
    const char* pending;
    std::vector<std::string> read;
    const char* file_after;
  };
  const TCase cases[] = {
      {"a.tif\r\nb.tif\r\n", {"a.tif", "b.tif"}, "a.tif\r\nb.tif\r\n"},
      {"a.tif\r\nb.tif\r\nc.tif\r\n", {"a.tif"}, "a.tif\r\n"},
      {"x.tif\r\nb.tif\r\n", {"a.tif"}, "a.tif\r\n"},
  };
  for (const TCase& c : cases) {
    Write("a.tif-b.tif.txt", "a.tif\r\n");
    Write(".a.tif-b.tif.txt.neu", c.pending);
    std::vector<std::string> lines;
    ASSERT_TRUE(ReadIndexLines(Path("a.tif-b.tif.txt"), lines));
    EXPECT_EQ(lines, c.read) << c.pending;
    EXPECT_EQ(Read("a.tif-b.tif.txt"), c.file_after) << c.pending;
    EXPECT_FALSE(fs::exists(Path(".a.tif-b.tif.txt.neu"))) << c.pending;
  }
  // Another user's file there is not taken, nor removed.
  if (!test_support::CanActAsOtherUser()) return;
  Write(".a.tif-b.tif.txt.neu", "a.tif\r\nfremd\r\n");
  ASSERT_EQ(lchown(Path(".a.tif-b.tif.txt.neu").c_str(), test_support::kOtherUser,
                   test_support::kOtherUser),
            0);
  std::vector<std::string> lines;
  ASSERT_TRUE(ReadIndexLines(Path("a.tif-b.tif.txt"), lines));
  EXPECT_EQ(lines, std::vector<std::string>{"a.tif"});
  EXPECT_TRUE(fs::exists(Path(".a.tif-b.tif.txt.neu")));
}

TEST_F(IndexRunTest, MovingTakesTheImagesAndTheFileAndMarksTheState) {
  ASSERT_TRUE(run.ListFolder(Path("a.tif")));
  Write("a.pdf", "pdf");
  run.LastImage = 1;
  run.IndexFileName = Write("a.tif-b.tif.txt", "a.tif\t\t1\r\nb.tif\tx\t\r\n");
  const std::string target = Path("fertig");
  fs::create_directories(target);
  EXPECT_EQ(run.MoveFiles(target, 2), 0);
  for (const char* name : {"a.tif", "a.pdf", "b.tif", "a.tif-b.tif.txt"}) {
    EXPECT_TRUE(fs::exists(target + "/" + name)) << name;
    EXPECT_FALSE(fs::exists(Path(name))) << name;
  }
  EXPECT_EQ(run.IndexFileName, target + "/a.tif-b.tif.txt");
  EXPECT_EQ(test_support::ReadText(run.IndexFileName), "a.tif\t\t2\r\nb.tif\tx\t2\r\n");
  EXPECT_EQ(test_support::ReadText(target + "/a.tif-b.tif.~tx"), "a.tif\t\t1\r\nb.tif\tx\t\r\n");
}

TEST_F(IndexRunTest, MovingNeverReplacesAndCountsTheErrors) {
  ASSERT_TRUE(run.ListFolder(Path("a.tif")));
  run.LastImage = 1;
  run.IndexFileName = Write("a.tif-b.tif.txt", "a.tif\r\n");
  const std::string target = Path("fertig");
  fs::create_directories(target);
  test_support::WriteBinaryFile(target + "/b.tif", "da", 2);
  EXPECT_EQ(run.MoveFiles(target, -1), 1);
  EXPECT_EQ(test_support::ReadText(target + "/b.tif"), "da");
  EXPECT_TRUE(fs::exists(Path("b.tif")));
  EXPECT_TRUE(fs::exists(target + "/a.tif"));
  // A folder that does not exist: every file fails and stays.
  TIndexRun other;
  ASSERT_TRUE(other.ListFolder(Path("b.tif")));
  other.IndexFileName = Write("b.tif-b.tif.txt", "b.tif\r\n");
  EXPECT_EQ(other.MoveFiles(Path("nirgends"), -1), 2);
  EXPECT_TRUE(fs::exists(Path("b.tif")));
}

TEST_F(IndexRunTest, IndexFileNamesAreParsedAtEveryDash) {
  Write("plan-1.tif", "x");
  Write("plan-3.tif", "x");
  std::string first, last;
  ASSERT_TRUE(ParseIndexFileName(Path("plan-1.tif-plan-3.tif.txt"), first, last));
  EXPECT_EQ(first, Path("plan-1.tif"));
  EXPECT_EQ(last, Path("plan-3.tif"));
  EXPECT_TRUE(ParseIndexFileName(Path("a.tif-b.tif.txt"), first, last));
  EXPECT_FALSE(ParseIndexFileName(Path("a.tif-x.tif.txt"), first, last));
  EXPECT_FALSE(ParseIndexFileName(Path("a.tif-.txt"), first, last));
}

TEST_F(IndexRunTest, AnIndexFileFitsWhenItsFileNameFieldsNameFiles) {
  TIndexDefinition def;
  def.FieldCount = 2;
  def.Slots[2].FileName = true;
  const std::string fits = Write("i1.txt", "Titel\tA.TIF\r\n");
  const std::string wrong_column = Write("i2.txt", "a.tif\tTitel\r\n");
  const std::string nothing = Write("i3.txt", "Titel\tPlan\r\n");
  EXPECT_TRUE(IndexFileFitsDefinition(fits, def));
  EXPECT_FALSE(IndexFileFitsDefinition(wrong_column, def));
  EXPECT_FALSE(IndexFileFitsDefinition(nothing, def));
  def.Slots[2].FileName = false;
  EXPECT_TRUE(IndexFileFitsDefinition(wrong_column, def));
}

// The corpus of the fuzz entry (index files as a run writes them) through
// the entry, which loads, replaces and merges their records.
TEST(IndexFilesCorpus, RunsThroughTheFuzzEntry) {
  raster_test::RunCorpus(raster_test::CorpusFolder("index_files", __FILE__),
                         index_files_fuzz_FuzzOne);
}

}  // namespace index_files_test
