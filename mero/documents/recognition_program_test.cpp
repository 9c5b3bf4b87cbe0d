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
#include "platform/ui/prompt.h"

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
  // Bild0003 (an empty page), the letter and the damaged page went over.
  EXPECT_EQ(run.handedOver, 3);
  EXPECT_EQ(run.awaited, 3);
  EXPECT_EQ(run.read, 2);
  EXPECT_EQ(run.copiedBack, 2);
  EXPECT_FALSE(run.cancelled);
  ASSERT_EQ(run.messages.size(), 2) << run.messages.join(u'\n').toStdString();
  EXPECT_EQ(run.messages[0], QStringLiteral("Texterkennung: 2 von 3 Seiten gelesen"));
  EXPECT_TRUE(run.messages[1].startsWith(QStringLiteral("Seite nicht gelesen: ") +
                                         disk.Q(QStringLiteral("eingang/Kaputt.tif")) +
                                         QStringLiteral(" (")))
      << run.messages[1].toStdString();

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
  EXPECT_EQ(HandOverFiles(),
            (QStringList{"A_00000004.tif", QStringLiteral("mero-texterkennung.log")}));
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
  // The pass hands over the two pages; the popup's first move after that
  // (the first text) cancels.
  CDocumentBatchRequest batch;
  batch.SetRunPrefix(QStringLiteral("A_"));
  batch.SetPopup(&popup);
  RunDocumentPass(*tree.Root(), batch, popup);
  ASSERT_EQ(batch.GetAwaitedImages().size(), 2);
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
  EXPECT_EQ(cancelling.GetText(), QStringLiteral("Texterkennung: 1 von 2 Seiten gelesen"));

  // A program that is not there is named.
  SetRecognitionProgramFile(disk.Q(QStringLiteral("fehlt/mero-texterkennung")));
  prompt.AnswerMessage(ui::IDOK);
  const TRecognitionRunResult missing = RunTextRecognition(*tree.Root(), QStringLiteral("B_"));
  ASSERT_EQ(prompt.MessageTexts().size(), 1);
  EXPECT_TRUE(prompt.MessageTexts()[0].contains(QStringLiteral("fehlt/mero-texterkennung")))
      << prompt.MessageTexts()[0].toStdString();
}

}  // namespace
