// The copy-back of recognised texts from a hand-over folder that other
// users may write to: only a regular file is taken as a page's text, never
// a fifo (which would hold up the run) nor another user's link (which
// would make a private file of this user the text of a document).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>

#include "mero/documents/document_passes.h"
#include "mero/documents/document_test_support.h"
#include "mero/documents/dokumentendatei.h"
#include "mero/documents/recognition_handover.h"
#include "mero/framework/progress.h"
#include "mero/framework/requests.h"
#include "mero/services/options.h"
#include "platform/win/other_user_test_support.h"

namespace {

class RecognitionCopyBack : public DocumentTreeTest {
 protected:
  // A hand-over folder of the given mode and the first run's hand-over of
  // the page without text (A_00000001).
  QString HandOverOf(const std::string& name, mode_t mode) {
    const std::string shared = test_support::MakeSharedFolder(disk.Q().toStdString(), name, mode);
    if (shared.empty()) return {};
    g_Options.SetTexterkennungsVerzeichnis(QString::fromStdString(shared));
    Run(QStringLiteral("A_"));
    return QString::fromStdString(shared);
  }
  int Run(const QString& prefix) {
    CDocumentBatchRequest request;
    request.SetRunPrefix(prefix);
    request.SetPopup(&popup);
    RunDocumentPass(*tree.Root(), request, popup);
    refused = request.GetRefusedTexts();
    return request.GetCopiedBack();
  }

  CSilentProgressPopup popup;
  CDocumentReasons refused;  // of the last run
};

// What another user planted at the text's name is not taken, in a sticky
// and in an open folder; the hand-over stays open, and a real text that
// arrives later is fetched.
TEST_F(RecognitionCopyBack, OnlyARegularFileIsTakenAsTheText) {
  if (!test_support::CanActAsOtherUser()) GTEST_SKIP() << "needs root to act as another user";
  const std::string victim = disk.Q(QStringLiteral("wichtig.txt")).toStdString();
  ASSERT_TRUE(disk.Write(QStringLiteral("wichtig.txt"), "geheim"));
  ASSERT_EQ(chmod(victim.c_str(), 0600), 0);
  struct Case {
    const char* what;
    mode_t mode;
    bool fifo;
  };
  const Case cases[] = {{"link, sticky", 01777, false},
                        {"link, open", 0777, false},
                        {"fifo, sticky", 01777, true},
                        {"fifo, open", 0777, true}};
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = "ocr" + std::to_string(++round);
    QFile::remove(disk.Q(QStringLiteral("eingang/Bild0003.txt")));
    leer->SetTexterkennungBearbeitet(FALSE);
    leer->SetTexterkennungsdatei(QString());
    const QString folder = HandOverOf(name, c.mode);
    ASSERT_FALSE(folder.isEmpty());
    ASSERT_EQ(leer->GetTexterkennungsdatei(), folder + QStringLiteral("/A_00000001"));
    const std::string text = (folder + QStringLiteral("/A_00000001.TXT")).toStdString();
    ASSERT_TRUE(test_support::RunAsOtherUser([&] {
      return c.fifo ? mkfifo(text.c_str(), 0666) == 0 : symlink(victim.c_str(), text.c_str()) == 0;
    }));
    EXPECT_EQ(Run(QStringLiteral("B_")), 0);
    // The refusal is told with the document and what stands there.
    ASSERT_EQ(refused.size(), 1);
    EXPECT_EQ(refused[0].first, leer->GetFullPath());
    EXPECT_FALSE(refused[0].second.isEmpty());
    if (c.fifo) {
      EXPECT_TRUE(refused[0].second.contains(QStringLiteral("FIFO")))
          << refused[0].second.toStdString();
    }
    EXPECT_FALSE(disk.Exists(QStringLiteral("eingang/Bild0003.txt")));
    EXPECT_EQ(leer->GetTexterkennungsdatei(), folder + QStringLiteral("/A_00000001"));
    EXPECT_TRUE(leer->GetRecognisedTextFile().isEmpty());
    // The recognition's own text, once it stands there, comes back.
    ASSERT_EQ(unlink(text.c_str()), 0);
    ASSERT_TRUE(disk.Write(QString::fromStdString(name) + QStringLiteral("/A_00000001.TXT"),
                           "erkannter Text"));
    EXPECT_EQ(Run(QStringLiteral("C_")), 1);
    EXPECT_TRUE(refused.isEmpty());
    EXPECT_EQ(disk.Read(QStringLiteral("eingang/Bild0003.txt")), "erkannter Text");
  }
}

}  // namespace
