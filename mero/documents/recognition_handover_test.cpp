#include "mero/documents/recognition_handover.h"

#include <gtest/gtest.h>

#include <QDir>

#include "mero/documents/document_passes.h"
#include "mero/documents/document_test_support.h"
#include "mero/documents/dokumentendatei.h"
#include "mero/documents/recognition_program_test_support.h"
#include "mero/framework/progress.h"
#include "mero/framework/requests.h"
#include "mero/services/options.h"
#include "mero/services/path_utils.h"
#include "platform/mfc/qstring_test_support.h"

namespace {

class RecognitionHandOver : public DocumentTreeTest {
 protected:
  void SetUp() override {
    DocumentTreeTest::SetUp();
    ASSERT_TRUE(QDir().mkpath(disk.Q(QStringLiteral("ocr"))));
    g_Options.SetTexterkennungsVerzeichnis(disk.Q(QStringLiteral("ocr")));
  }

  struct Counts {
    int number;
    int handedOver;
    int fetched;
    CDocumentReasons leftOut;
    int GetHandOverNumber() const { return number; }
    int GetHandedOver() const { return handedOver; }
    int GetCopiedBack() const { return fetched; }
  };
  // One run of "&Texterkennung vorbereiten" over the tree.
  Counts Run(const QString& prefix) {
    CDocumentBatchRequest request;
    request.SetRunPrefix(prefix);
    request.SetPopup(&popup);
    RunDocumentPass(*tree.Root(), request, popup);
    return {request.GetHandOverNumber(), request.GetHandedOver(), request.GetCopiedBack(),
            request.GetLeftOut()};
  }
  QStringList HandOverFiles() const {
    return QDir(disk.Q(QStringLiteral("ocr"))).entryList(QDir::Files, QDir::Name);
  }

  CSilentProgressPopup popup;
};

TEST_F(RecognitionHandOver, FirstRunCopiesPagesWithoutText) {
  const Counts run = Run(QStringLiteral("15_12_2026_22_40_"));
  // Pages with their text beside them are done at once and not copied.
  for (CDokumentendatei* d : {rechnung, lieferschein}) {
    EXPECT_TRUE(d->GetTexterkennungBearbeitet());
    EXPECT_TRUE(d->GetTexterkennungsdatei().isEmpty());
  }
  // The page without text goes over under the prefix and number 1.
  EXPECT_TRUE(leer->GetTexterkennungBearbeitet());
  EXPECT_EQ(leer->GetTexterkennungsdatei(),
            disk.Q(QStringLiteral("ocr/15_12_2026_22_40_00000001")));
  EXPECT_EQ(disk.Read(QStringLiteral("ocr/15_12_2026_22_40_00000001.tif")),
            disk.Read(QStringLiteral("eingang/Bild0003.tif")));
  // A JPEG page goes as well, under its own extension; the missing file
  // takes no number and is left out with its reason.
  EXPECT_EQ(brief->GetTexterkennungsdatei(),
            disk.Q(QStringLiteral("ocr/15_12_2026_22_40_00000002")));
  EXPECT_FALSE(fehlt->GetTexterkennungBearbeitet());
  EXPECT_TRUE(fehlt->GetTexterkennungsdatei().isEmpty());
  EXPECT_EQ(run.GetHandOverNumber(), 2);
  EXPECT_EQ(HandOverFiles(),
            (QStringList{"15_12_2026_22_40_00000001.tif", "15_12_2026_22_40_00000002.jpg"}));
  EXPECT_EQ(run.GetHandedOver(), 2);
  EXPECT_EQ(run.leftOut,
            (CDocumentReasons{{disk.Q(QStringLiteral("eingang/Fehlt.tif")), "die Datei fehlt"}}));
  EXPECT_EQ(popup.GetText(), QStringLiteral("5 untersuchte Dokumente\n 2 Bilddateien für "
                                            "Texterkennung kopiert\n0 erkannte Texte kopiert"));
  EXPECT_EQ(popup.GetPos(), 5);
}

// Every kind of page the recognition reads goes over; a PDF scan, a page
// marked for deletion and a page whose hand-over name is taken are named
// with their reasons; a text document is no page and is not named.
TEST_F(RecognitionHandOver, EveryReadablePageGoesAndTheOthersAreNamed) {
  const char* pages[] = {"Grau.JPG", "Farbe.jpeg", "Bild.png", "Alt.TIFF", "Scan.gif"};
  std::vector<CDokumentendatei*> readable;
  for (const char* name : pages) {
    ASSERT_TRUE(disk.Write(QStringLiteral("eingang/") + QLatin1String(name), "Bild"));
    readable.push_back(tree.AddDocument(eingang, QLatin1String(name)));
  }
  ASSERT_TRUE(disk.Write(QStringLiteral("eingang/Scan.pdf"), "%PDF-1.4"));
  tree.AddDocument(eingang, QStringLiteral("Scan.pdf"));
  ASSERT_TRUE(disk.Write(QStringLiteral("eingang/notiz.txt"), "Text"));
  tree.AddDocument(eingang, QStringLiteral("notiz.txt"));
  ASSERT_TRUE(disk.Write(QStringLiteral("eingang/Weg.tif"), "Bild"));
  tree.AddDocument(eingang, QStringLiteral("Weg.tif"))->SetLoeschen(TRUE);
  const Counts run = Run(QStringLiteral("A_"));
  for (CDokumentendatei* d : readable) {
    const QString base = d->GetTexterkennungsdatei();
    ASSERT_FALSE(base.isEmpty()) << d->GetDateiname().toStdString();
    EXPECT_TRUE(disk.Exists(QStringLiteral("ocr/") + GetFileNamePart(base) +
                            GetExtension(d->GetDateiname())))
        << base.toStdString();
  }
  // Bild0003, Brief.jpg and the five pages.
  EXPECT_EQ(run.GetHandedOver(), 7);
  QStringList named;
  for (const auto& [document, reason] : run.leftOut)
    named << GetFileNamePart(document) + QStringLiteral(": ") + reason;
  EXPECT_EQ(named,
            (QStringList{QStringLiteral("Fehlt.tif: die Datei fehlt"),
                         QStringLiteral("Scan.pdf: PDF-Dateien liest die Texterkennung nicht"),
                         QStringLiteral("Weg.tif: zum Löschen markiert")}));
}

TEST_F(RecognitionHandOver, ResultsComeBackOnTheNextRun) {
  Run(QStringLiteral("A_"));
  ASSERT_TRUE(disk.Write(QStringLiteral("ocr/A_00000001.TXT"), "erkannter Text"));
  ASSERT_TRUE(disk.Write(QStringLiteral("ocr/A_00000001.doc"), "Dokumentfassung"));
  const Counts run = Run(QStringLiteral("B_"));
  EXPECT_EQ(run.GetCopiedBack(), 1);
  EXPECT_EQ(disk.Read(QStringLiteral("eingang/Bild0003.txt")), "erkannter Text");
  EXPECT_EQ(disk.Read(QStringLiteral("eingang/Bild0003.doc")), "Dokumentfassung");
  EXPECT_TRUE(leer->GetTexterkennungBearbeitet());
  EXPECT_TRUE(leer->GetTexterkennungsdatei().isEmpty());
  // Nothing of that hand-over is left (the JPEG page still waits for its
  // text); the search now finds its text.
  EXPECT_EQ(HandOverFiles(), QStringList{"A_00000002.jpg"});
  EXPECT_EQ(leer->GetRecognisedTextFile(), disk.Q(QStringLiteral("eingang/Bild0003.txt")));
  EXPECT_EQ(popup.GetText(), QStringLiteral("5 untersuchte Dokumente\n 0 Bilddateien für "
                                            "Texterkennung kopiert\n1 erkannte Texte kopiert"));
}

TEST_F(RecognitionHandOver, HandOverStaysOpenUntilItsResultArrives) {
  Run(QStringLiteral("A_"));
  Run(QStringLiteral("B_"));
  EXPECT_EQ(leer->GetTexterkennungsdatei(), disk.Q(QStringLiteral("ocr/A_00000001")));
  // The result arrives after the second run: the third fetches it.
  ASSERT_TRUE(disk.Write(QStringLiteral("ocr/A_00000001.TXT"), "spät"));
  EXPECT_EQ(Run(QStringLiteral("C_")).GetCopiedBack(), 1);
  EXPECT_EQ(disk.Read(QStringLiteral("eingang/Bild0003.txt")), "spät");
  EXPECT_TRUE(leer->GetTexterkennungsdatei().isEmpty());
}

TEST_F(RecognitionHandOver, MissingHandOverFolderRecordsNothing) {
  g_Options.SetTexterkennungsVerzeichnis(disk.Q(QStringLiteral("gibt_es_nicht")));
  const Counts run = Run(QStringLiteral("A_"));
  EXPECT_EQ(run.GetHandedOver(), 0);
  EXPECT_FALSE(leer->GetTexterkennungBearbeitet());
  EXPECT_TRUE(leer->GetTexterkennungsdatei().isEmpty());
  EXPECT_FALSE(disk.Exists(QStringLiteral("gibt_es_nicht")));
}

TEST_F(RecognitionHandOver, TakenNameWaitsForTheNextRun) {
  Run(QStringLiteral("A_"));
  // A new page in the same minute meets the unfetched image of number 1.
  ASSERT_TRUE(disk.WriteTiff(QStringLiteral("eingang/Bild0004.tif")));
  CDokumentendatei* neu = tree.AddDocument(eingang, QStringLiteral("Bild0004.tif"));
  fehlt->SetDateiname(QStringLiteral("Fehlt.pdf"));  // out of the way of the numbers
  const Counts run = Run(QStringLiteral("A_"));
  EXPECT_FALSE(neu->GetTexterkennungBearbeitet());
  EXPECT_EQ(run.GetHandedOver(), 0);
  EXPECT_EQ(disk.Read(QStringLiteral("ocr/A_00000001.tif")),
            disk.Read(QStringLiteral("eingang/Bild0003.tif")));
  // The next minute it goes.
  Run(QStringLiteral("B_"));
  EXPECT_EQ(neu->GetTexterkennungsdatei(), disk.Q(QStringLiteral("ocr/B_00000001")));
}

TEST_F(RecognitionHandOver, RequeueHandsAPageOverAnew) {
  Run(QStringLiteral("A_"));
  CRequeueOcrRequest requeue;
  tree.Root()->HandleRequest(&requeue);
  // Pages with their text stay done.
  EXPECT_TRUE(rechnung->GetTexterkennungBearbeitet());
  EXPECT_FALSE(leer->GetTexterkennungBearbeitet());
  EXPECT_TRUE(leer->GetTexterkennungsdatei().isEmpty());
  EXPECT_FALSE(brief->GetTexterkennungBearbeitet());
  QFile::remove(disk.Q(QStringLiteral("ocr/A_00000001.tif")));
  QFile::remove(disk.Q(QStringLiteral("ocr/A_00000002.jpg")));
  Run(QStringLiteral("B_"));
  EXPECT_EQ(leer->GetTexterkennungsdatei(), disk.Q(QStringLiteral("ocr/B_00000001")));
  EXPECT_EQ(HandOverFiles(), (QStringList{"B_00000001.tif", "B_00000002.jpg"}));
}

TEST_F(RecognitionHandOver, CancelledRunLeavesTheRest) {
  CCancellingPopup cancelling(1);
  CDocumentBatchRequest request;
  request.SetRunPrefix(QStringLiteral("A_"));
  request.SetPopup(&cancelling);
  RunDocumentPass(*tree.Root(), request, cancelling);
  EXPECT_EQ(request.GetExamined(), 1);
  EXPECT_TRUE(rechnung->GetTexterkennungBearbeitet());
  EXPECT_FALSE(leer->GetTexterkennungBearbeitet());
  EXPECT_EQ(HandOverFiles(), QStringList());
}

// A scanned page reaches the search through the hand-over: the
// recognition program reads the handed-over image with the raster view
// control's recognition, the next run fetches its text, and the full-text
// search finds a word of it.
TEST_F(RecognitionHandOver, ScannedPageIsReadAndFound) {
  ASSERT_TRUE(WriteScannedPage(disk.Q(QStringLiteral("eingang/Scan0001.tif")),
                               {QStringLiteral("Rechnung Nr. 4711 der Firma Schäfer"),
                                QStringLiteral("Zahlbar bis 30. Juni 2024")}));
  CDokumentendatei* scan = tree.AddDocument(eingang, QStringLiteral("Scan0001.tif"));
  Run(QStringLiteral("A_"));
  const QString base = scan->GetTexterkennungsdatei();
  ASSERT_FALSE(base.isEmpty());
  ASSERT_TRUE(RunRecognitionProgram(base + QStringLiteral(".tif"), base + QStringLiteral(".TXT")));
  EXPECT_EQ(Run(QStringLiteral("B_")).GetCopiedBack(), 1);
  // The text beside the page, in Windows-1252 as the program writes it.
  EXPECT_EQ(disk.Read(QStringLiteral("eingang/Scan0001.txt")),
            QByteArray("Rechnung Nr. 4711 der Firma Sch\xe4"
                       "fer\r\nZahlbar bis 30. Juni 2024\r\n"));
  // The full-text search finds the page by a word of its text.
  CSearchRequest search;
  search.SetSearchKind(1);
  search.SetSearchText(QStringLiteral("SCHÄFER"));
  search.SetPopup(&popup);
  search.SetResults(&services);
  services.results.clear();
  RunDocumentPass(*tree.Root(), search, popup);
  ASSERT_EQ(services.results.size(), 1u);
  EXPECT_EQ(services.results[0].fileName, QStringLiteral("Scan0001.tif"));
  EXPECT_EQ(services.results[0].entry, scan);
}

}  // namespace
