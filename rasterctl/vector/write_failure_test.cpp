// A save that fails says why: a pipe or another user's file under the
// name, a full disk, a folder that may not be written into; the vector
// file and the delimited table both.
#include "rasterctl/vector/write_failure.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>

#include "platform/win/file_modes_test_support.h"
#include "platform/win/other_user_test_support.h"
#include "rasterctl/vector/grid_text_table.h"
#include "rasterctl/vector/vector_element.h"
#include "rasterctl/vector/vector_list.h"
#include "rasterctl/vector/vector_test_support.h"

namespace {

using vector_test::VectorTest;

class WriteFailureTest : public VectorTest {};

// Runs each planted obstacle against both savers and looks for the telling part of the message
// only, as the full text contains a changing path.
TEST_F(WriteFailureTest, EachSaveNamesTheCause) {
  // In a folder with the sticky bit each user may create files, but an ordinary user cannot
  // replace those of another, which is the situation the "file" case needs.
  const std::string shared = test_support::MakeSharedFolder(temp.Path(), "geteilt", 01777);
  ASSERT_FALSE(shared.empty());
  TVecList list(engine);
  // Forty elements here and forty rows below make both outputs larger than the limit of the
  // full-disk case; the table's text alone has over 300 characters.
  for (int i = 0; i < 40; ++i) list.AddVec(TVec::CreateLine(1, i, 0, i + 5, 1, 1));
  TStringGrid grid(1, 40);
  for (int32_t r = 0; r < 40; ++r) grid.SetCell(0, r, "Zeile " + std::to_string(r));
  // The two savers, each answering the text the user is shown.
  const std::function<std::string(const std::string&)> savers[] = {
      [&](const std::string& file) {
        std::string error;
        EXPECT_FALSE(list.SaveVectorFile(file, &error)) << file;
        return error;
      },
      [&](const std::string& file) {
        engine.LastMessageText.clear();
        EXPECT_EQ(SaveGridToText(engine, file, grid, ".~fm", '\t', 0), kRasterSaveFailed) << file;
        return engine.LastMessageText;
      },
  };
  struct TCase {
    const char* what;
    bool by_other_user;
    std::function<bool(const std::string& file)> plant;  // run as the other user when asked
    bool full_disk;
    const char* says;
  };
  const TCase cases[] = {
      {"fifo", true, [](const std::string& file) { return mkfifo(file.c_str(), 0666) == 0; }, false,
       "steht eine benannte Pipe (FIFO) eines anderen Benutzers, keine Datei."},
      {"file", true, [](const std::string& file) { return std::ofstream(file) << "fremd", true; },
       false, "gehört einem anderen Benutzer und kann nicht ersetzt werden."},
      {"folder", false, [](const std::string& file) { return mkdir(file.c_str(), 0755) == 0; },
       false, "steht ein Ordner, keine Datei."},
      {"full", false, [](const std::string&) { return true; }, true,
       "Zu wenig Speicherplatz auf Datenträger"},
      {"readonly", false,
       [](const std::string& file) {
         // The plant function receives the file's path, so the last part is cut off to reach the
         // folder whose write permission is taken away.
         return chmod(file.substr(0, file.rfind('/')).c_str(), 0555) == 0;
       },
       false, "\" darf nicht geschrieben werden."},
  };
  int n = 0;
  for (const TCase& c : cases) {
    // Without the means to act as a second user these cases are skipped, not failed.
    if (c.by_other_user && !test_support::CanActAsOtherUser()) continue;
    for (const auto& save : savers) {
      // Cases of the own user get a new folder for each saver, since the "readonly" case changes
      // the folder's mode. The shared folder is reused, and the counter keeps the file names
      // apart.
      const std::string folder = c.by_other_user ? shared : File("f" + std::to_string(n));
      if (!c.by_other_user) {
        ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
      }
      const std::string file = folder + "/plan" + std::to_string(n++) + ".kmd";
      const bool planted = c.by_other_user
                               ? test_support::RunAsOtherUser([&] { return c.plant(file); })
                               : c.plant(file);
      ASSERT_TRUE(planted) << c.what;
      std::string said;
      {
        // Root obeys the modes of the folders as a user does.
        const test_support::TFileModesBind as_a_user;
        // The limit lives only as long as the save, so planting and later cases can write
        // normally.
        if (c.full_disk) {
          const vector_test::TFileSizeLimit limit(100);
          said = save(file);
        } else {
          said = save(file);
        }
      }
      EXPECT_NE(said.find(c.says), std::string::npos) << c.what << ": " << said;
      // Write permission is given back so that the temporary folder's contents can be removed
      // afterwards.
      if (!c.by_other_user) chmod(folder.c_str(), 0755);
    }
  }
}

}  // namespace
