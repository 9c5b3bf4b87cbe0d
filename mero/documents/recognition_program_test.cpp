#include "mero/documents/recognition_program.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "mero/documents/document_passes.h"
#include "mero/documents/document_test_support.h"
#include "mero/documents/dokumentendatei.h"
#include "mero/documents/recognition_program_test_support.h"
#include "mero/framework/progress.h"
#include "mero/framework/requests.h"
#include "mero/services/options.h"
#include "mero/services/path_utils.h"
#include "platform/ui/prompt.h"
#include "platform/win/other_user_test_support.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class RecognitionProgramTest : public DocumentTreeTest {
 protected:
  void SetUp() override {
    DocumentTreeTest::SetUp();
    SetRecognitionProgramFile(qEnvironmentVariable("MERO_TEXTERKENNUNG"));
    ASSERT_FALSE(RecognitionProgramFile().isEmpty()) << "MERO_TEXTERKENNUNG is not set";
    // A fresh install: the hand-over folder is not there yet.
    g_Options.SetTexterkennungsVerzeichnis(disk.Q(QStringLiteral("daten/texterkennung/")));
    ui::SetPrompt(&prompt);
  }
  void TearDown() override {
    ui::SetPrompt(nullptr);
    SetRecognitionProgramFile(QString());
    DocumentTreeTest::TearDown();
  }
  // The documents whose search finds the text (full-text search).
  std::vector<CTreeEntry*> Found(const QString& upperText) {
    CSearchRequest search;
    search.SetSearchKind(1);
    search.SetSearchText(upperText);
    search.SetPopup(&popup);
    search.SetResults(&services);
    services.results.clear();
    RunDocumentPass(*tree.Root(), search, popup);
    std::vector<CTreeEntry*> entries;
    for (const auto& result : services.results) entries.push_back(result.entry);
    return entries;
  }
  QStringList HandOverFiles() const {
    return QDir(disk.Q(QStringLiteral("daten/texterkennung")))
        .entryList(QDir::Files | QDir::Hidden, QDir::Name);
  }

  ui::CScriptedPrompt prompt;
  CSilentProgressPopup popup;
};

// A scanned letter goes over, the program reads it, its text comes back
// beside the page and the full-text search finds it by each of its words;
// a damaged page is named, a page marked for deletion stays where it is.
TEST_F(RecognitionProgramTest, AScannedLetterBecomesSearchable) {
  ASSERT_TRUE(WriteScannedPage(
      disk.Q(QStringLiteral("eingang/Scan0001.tif")),
      {QStringLiteral("Sehr geehrter Herr Brückner,"),
       QStringLiteral("Ihre Zahlung über 1.234,56 € ist am"), QStringLiteral("17.12.2026 fällig."),
       QStringLiteral("Mit freundlichen Grüßen, Anna Schäfer")}));
  CDokumentendatei* scan = tree.AddDocument(eingang, QStringLiteral("Scan0001.tif"));
  ASSERT_TRUE(disk.Write(QStringLiteral("eingang/Kaputt.tif"),
                         QByteArray("II*\0\x10\0\0\0", 8) + QByteArray(12, '\xFF')));
  CDokumentendatei* kaputt = tree.AddDocument(eingang, QStringLiteral("Kaputt.tif"));
  ASSERT_TRUE(WriteScannedPage(disk.Q(QStringLiteral("eingang/Weg0001.tif")),
                               {QStringLiteral("Entwurf zum Wegwerfen")}));
  CDokumentendatei* weg = tree.AddDocument(eingang, QStringLiteral("Weg0001.tif"));
  weg->SetLoeschen(TRUE);

  const TRecognitionRunResult run = RunTextRecognition(*tree.Root(), QStringLiteral("A_"));
  EXPECT_TRUE(prompt.MessageTexts().isEmpty()) << prompt.MessageTexts().join(u'\n').toStdString();
  // Bild0003 (an empty page), the JPEG file that is none, the letter and
  // the damaged page went over; the missing file and the page to be
  // deleted are named as left out.
  EXPECT_EQ(run.handedOver, 4);
  EXPECT_EQ(run.awaited, 4);
  EXPECT_EQ(run.read, 2);
  EXPECT_EQ(run.copiedBack, 2);
  EXPECT_FALSE(run.cancelled);
  ASSERT_EQ(run.messages.size(), 5) << run.messages.join(u'\n').toStdString();
  EXPECT_EQ(run.messages[0], QStringLiteral("Texterkennung: 2 von 4 Seiten gelesen"));
  const QString notRead = QStringLiteral("Seite nicht gelesen: ");
  EXPECT_EQ(run.messages[1], notRead + disk.Q(QStringLiteral("eingang/Brief.jpg")) +
                                 QStringLiteral(" (kein Bild, das gelesen werden kann)"));
  EXPECT_EQ(run.messages[2], notRead + disk.Q(QStringLiteral("eingang/Kaputt.tif")) +
                                 QStringLiteral(" (das Bild ist beschädigt oder unvollständig)"));
  const QString leftOut = QStringLiteral("Seite nicht zur Texterkennung übergeben: ");
  EXPECT_EQ(run.messages[3], leftOut + disk.Q(QStringLiteral("eingang/Fehlt.tif")) +
                                 QStringLiteral(" (die Datei fehlt)"));
  EXPECT_EQ(run.messages[4], leftOut + disk.Q(QStringLiteral("eingang/Weg0001.tif")) +
                                 QStringLiteral(" (zum Löschen markiert)"));

  EXPECT_TRUE(scan->GetTexterkennungBearbeitet());
  EXPECT_TRUE(scan->GetTexterkennungsdatei().isEmpty());
  EXPECT_TRUE(disk.Exists(QStringLiteral("eingang/Scan0001.txt")));
  for (const char* word :
       {"BRÜCKNER", "ZAHLUNG", "1.234,56", "€", "17.12.2026", "FÄLLIG", "GRÜSSEN", "SCHÄFER"}) {
    const std::vector<CTreeEntry*> found = Found(QString::fromUtf8(word));
    EXPECT_EQ(found, std::vector<CTreeEntry*>{scan}) << word;
  }
  // The damaged page has no text and waits in the hand-over folder; the
  // page to be deleted was never handed over.
  EXPECT_FALSE(disk.Exists(QStringLiteral("eingang/Kaputt.txt")));
  EXPECT_FALSE(kaputt->GetTexterkennungsdatei().isEmpty());
  EXPECT_FALSE(weg->GetTexterkennungBearbeitet());
  EXPECT_EQ(HandOverFiles(), (QStringList{"A_00000002.jpg", "A_00000004.tif",
                                          QStringLiteral("mero-texterkennung.log")}));
}

// The folder is made when missing; one that cannot be made, or an option
// without a folder, is told with the folder's name and nothing goes over.
TEST_F(RecognitionProgramTest, HandOverFolderMadeWhenNeededOrNamed) {
  QString message;
  EXPECT_TRUE(PrepareHandOverFolder(disk.Q(QStringLiteral("neu/tief/ocr/")), &message));
  EXPECT_TRUE(QFileInfo(disk.Q(QStringLiteral("neu/tief/ocr"))).isDir());
  EXPECT_TRUE(
      QDir(disk.Q(QStringLiteral("neu/tief/ocr"))).entryList(QDir::Files | QDir::Hidden).isEmpty());

  ASSERT_TRUE(disk.Write(QStringLiteral("datei"), "x"));
  const struct {
    QString folder;
    QString expected;
  } cases[] = {
      {disk.Q(QStringLiteral("datei")), disk.Q(QStringLiteral("datei"))},
      {disk.Q(QStringLiteral("datei/unter")), disk.Q(QStringLiteral("datei/unter"))},
      {QString(), QStringLiteral("kein Texterkennungs-Verzeichnis")},
  };
  for (const auto& c : cases) {
    message.clear();
    EXPECT_FALSE(PrepareHandOverFolder(c.folder, &message)) << c.folder.toStdString();
    EXPECT_TRUE(message.contains(c.expected)) << message.toStdString();
  }

  g_Options.SetTexterkennungsVerzeichnis(disk.Q(QStringLiteral("datei/unter")));
  prompt.AnswerMessage(ui::IDOK);
  const TRecognitionRunResult run = RunTextRecognition(*tree.Root(), QStringLiteral("A_"));
  ASSERT_EQ(prompt.MessageTexts().size(), 1);
  EXPECT_TRUE(prompt.MessageTexts()[0].contains(disk.Q(QStringLiteral("datei/unter"))));
  EXPECT_EQ(run.messages, prompt.MessageTexts());
  EXPECT_EQ(run.handedOver, 0);
  EXPECT_FALSE(leer->GetTexterkennungBearbeitet());
}

// Each text is copied back as soon as the program has written it, and
// cancelling ends the program: a stand-in that writes the first page's
// text and then keeps working on the second.
TEST_F(RecognitionProgramTest, TextsComeBackAtOnceAndCancelEndsTheProgram) {
  const QString script = disk.Q(QStringLiteral("langsam.sh"));
  ASSERT_TRUE(disk.Write(QStringLiteral("langsam.sh"),
                         "#!/bin/sh\n"
                         "# $1 is \"--\", $2 the first image\n"
                         "printf 'erste Seite\\r\\n' > \"${2%.*}.TXT\"\n"
                         "exec tail -f /dev/null\n"));
  ASSERT_TRUE(
      QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
  SetRecognitionProgramFile(script);
  ASSERT_TRUE(disk.WriteTiff(QStringLiteral("eingang/Bild0004.tif")));
  CDokumentendatei* zweite = tree.AddDocument(eingang, QStringLiteral("Bild0004.tif"));

  ASSERT_TRUE(PrepareHandOverFolder(g_Options.GetTexterkennungsVerzeichnis(), nullptr));
  // The pass hands over the three pages; the popup's first move after that
  // (the first text) cancels.
  CDocumentBatchRequest batch;
  batch.SetRunPrefix(QStringLiteral("A_"));
  batch.SetPopup(&popup);
  RunDocumentPass(*tree.Root(), batch, popup);
  ASSERT_EQ(batch.GetAwaitedImages().size(), 3);
  CCancellingPopup cancelling(2);
  int fetched = 0;
  const TProgramRun run = RunTextRecognitionProgram(
      batch.GetAwaitedImages(), g_Options.GetTexterkennungsVerzeichnis(), cancelling, [&] {
        CSilentProgressPopup quiet;
        CDocumentBatchRequest back;
        back.SetFetchOnly(1);
        back.SetPopup(&quiet);
        tree.Root()->HandleRequest(&back);
        fetched += back.GetCopiedBack();
      });
  EXPECT_TRUE(run.started);
  EXPECT_TRUE(run.cancelled);
  EXPECT_EQ(run.read, QStringList{batch.GetAwaitedImages()[0]});
  EXPECT_EQ(fetched, 1);
  EXPECT_EQ(disk.Read(QStringLiteral("eingang/Bild0003.txt")), "erste Seite\r\n");
  EXPECT_TRUE(leer->GetTexterkennungsdatei().isEmpty());
  EXPECT_FALSE(zweite->GetTexterkennungsdatei().isEmpty());
  EXPECT_EQ(cancelling.GetText(), QStringLiteral("Texterkennung: 1 von 3 Seiten gelesen"));

  // A program that is not there is named.
  SetRecognitionProgramFile(disk.Q(QStringLiteral("fehlt/mero-texterkennung")));
  prompt.AnswerMessage(ui::IDOK);
  const TRecognitionRunResult missing = RunTextRecognition(*tree.Root(), QStringLiteral("B_"));
  ASSERT_EQ(prompt.MessageTexts().size(), 1);
  EXPECT_TRUE(prompt.MessageTexts()[0].contains(QStringLiteral("fehlt/mero-texterkennung")))
      << prompt.MessageTexts()[0].toStdString();
}

// In a hand-over folder others may write to, another user's file at a
// page's text name is no text of the page, and another user's log names
// no page: a stand-in program that reads nothing leaves both pages
// unread and without a reason from that log.
TEST_F(RecognitionProgramTest, AnotherUsersTextOrLogCountsForNothing) {
  if (!test_support::CanActAsOtherUser()) GTEST_SKIP() << "needs root to act as a second user";
  const std::string shared =
      test_support::MakeSharedFolder(disk.Q().toStdString(), "gemeinsam", 01777);
  ASSERT_FALSE(shared.empty());
  g_Options.SetTexterkennungsVerzeichnis(QString::fromStdString(shared));
  const QString script = disk.Q(QStringLiteral("nichts.sh"));
  ASSERT_TRUE(disk.Write(QStringLiteral("nichts.sh"), "#!/bin/sh\nexit 1\n"));
  ASSERT_TRUE(
      QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
  SetRecognitionProgramFile(script);
  CDocumentBatchRequest batch;
  batch.SetRunPrefix(QStringLiteral("A_"));
  batch.SetPopup(&popup);
  RunDocumentPass(*tree.Root(), batch, popup);
  const QStringList images = batch.GetAwaitedImages();
  ASSERT_EQ(images.size(), 2);
  const std::string text = ReplaceExtension(images[0], QStringLiteral("TXT")).toStdString();
  const std::string linked = ReplaceExtension(images[1], QStringLiteral("TXT")).toStdString();
  const std::string log = shared + "/mero-texterkennung.log";
  const std::string line =
      "2026-12-18 00:00:00\t" + GetFileNamePart(images[0]).toStdString() + "\tgefälscht\n";
  ASSERT_TRUE(test_support::RunAsOtherUser([&] {
    const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
    const int planted = ::open(text.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    const bool ok = fd >= 0 && planted >= 0 && ::fchmod(fd, 0666) == 0 &&
                    ::write(fd, line.data(), line.size()) == ssize_t(line.size()) &&
                    ::write(planted, "fremd", 5) == 5 &&
                    ::symlink("/etc/hostname", linked.c_str()) == 0;
    ::close(fd);
    ::close(planted);
    return ok;
  }));
  const TProgramRun run =
      RunTextRecognitionProgram(images, QString::fromStdString(shared), popup, {});
  EXPECT_TRUE(run.started);
  EXPECT_TRUE(run.read.isEmpty()) << run.read.join(u' ').toStdString();
  EXPECT_TRUE(run.failed.isEmpty());
}

// A long list of pages left out names the first twenty and counts the
// rest.
TEST_F(RecognitionProgramTest, ManyPagesLeftOutEndWithTheirCount) {
  const QString script = disk.Q(QStringLiteral("nichts.sh"));
  ASSERT_TRUE(disk.Write(QStringLiteral("nichts.sh"), "#!/bin/sh\nexit 0\n"));
  ASSERT_TRUE(
      QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
  SetRecognitionProgramFile(script);
  for (int i = 0; i < 22; ++i) {
    const QString name = QStringLiteral("Scan%1.pdf").arg(i, 2, 10, QLatin1Char('0'));
    ASSERT_TRUE(disk.Write(QStringLiteral("eingang/") + name, "%PDF-1.4"));
    tree.AddDocument(eingang, name);
  }
  const TRecognitionRunResult run = RunTextRecognition(*tree.Root(), QStringLiteral("A_"));
  const QString leftOut = QStringLiteral("Seite nicht zur Texterkennung übergeben: ");
  EXPECT_EQ(run.messages.filter(leftOut).size(), 20) << run.messages.join(u'\n').toStdString();
  EXPECT_TRUE(
      run.messages.contains(leftOut + disk.Q(QStringLiteral("eingang/Scan00.pdf")) +
                            QStringLiteral(" (PDF-Dateien liest die Texterkennung nicht)")));
  EXPECT_EQ(run.messages.last(),
            QStringLiteral("... und 3 weitere Seiten nicht zur Texterkennung übergeben"));
}

}  // namespace
