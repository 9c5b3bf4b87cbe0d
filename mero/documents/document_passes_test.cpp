/*
 * Checks the passes on a small tree whose five documents count as rechnung, lieferschein, leer,
 * brief and fehlt, in that order. A test marks documents or sets options, then sends a request
 * through RunDocumentPass, where the popup's range matters, or straight into an entry with
 * HandleRequest. The outcome is read back from the documents' fields, from the counters of the
 * request, from the popup's last text and position, and from what the services object recorded.
 * Options lie in the global g_Options, so a test that depends on one sets it before it sends its
 * request.
 */
#include "mero/documents/document_passes.h"

#include <gtest/gtest.h>

#include <QFileInfo>

#include "mero/documents/document_test_support.h"
#include "mero/documents/dokumentendatei.h"
#include "mero/framework/progress.h"
#include "mero/framework/requests.h"
#include "mero/services/options.h"
#include "platform/mfc/qstring_test_support.h"

namespace {

using DocumentPasses = DocumentTreeTest;

TEST_F(DocumentPasses, FullPathAndTextFileGoThroughTheFolders) {
  EXPECT_EQ(rechnung->GetFullPath(), disk.Q(QStringLiteral("eingang/Bild0001.tif")));
  EXPECT_EQ(lieferschein->GetRecognisedTextFile(), disk.Q(QStringLiteral("eingang/bild0002.txt")));
  // A document without a text beside it answers an empty string, not the path where the text would
  // lie.
  EXPECT_TRUE(leer->GetRecognisedTextFile().isEmpty());
  // Names stored as on Windows, in another case (the disk mirror stores
  // the extension in capitals), are matched on disk.
  rechnung->SetDateiname(QStringLiteral("Bild0001.TIF"));
  // The stored extension is in capitals now, but the path comes back in the spelling found on
  // disk.
  EXPECT_EQ(rechnung->GetFullPath(), disk.Q(QStringLiteral("eingang/Bild0001.tif")));
  EXPECT_EQ(rechnung->GetRecognisedTextFile(), disk.Q(QStringLiteral("eingang/Bild0001.TXT")));
  brief->SetDateiname(QStringLiteral("BRIEF.JPG"));
  EXPECT_EQ(brief->GetFullPath(), disk.Q(QStringLiteral("eingang/Brief.jpg")));
  // This file does not exist, so there is no spelling on disk to adopt: the path is still composed
  // from the folder and the stored name.
  EXPECT_EQ(fehlt->GetFullPath(), disk.Q(QStringLiteral("eingang/Fehlt.tif")));
}

TEST_F(DocumentPasses, RunCountsFirstAndSetsTheRange) {
  CSilentProgressPopup popup;
  CUnmarkAllRequest unmark;
  // The request itself is given no popup here, so the range checked below can only come from
  // RunDocumentPass, which answers the same 5 it sets as the upper end.
  EXPECT_EQ(RunDocumentPass(*tree.Root(), unmark, popup), 5);
  EXPECT_EQ(popup.GetLower(), 0);
  EXPECT_EQ(popup.GetUpper(), 5);
}

// The documents' file names entered without a request are those the
// request makes them enter: every document and sequel page, upper-cased,
// the first of a name keeping it.
TEST(DocumentFileNames, AreThoseTheRequestEnters) {
  // No file is written for this tree: entering the names works on the stored names alone.
  CDocumentsTestDocument tree{QStringLiteral("/nirgends")};
  CTestOrdner* folder = tree.Root();
  CDokumentendatei* a = tree.AddDocument(folder, QStringLiteral("Bild0001.tif"));
  tree.AddDocument(a, QStringLiteral("Bild0001_2.TIF"));
  CDokumentendatei* page = tree.AddDocument(a, QStringLiteral("Seite.pdf"));
  // A page below a page, three levels deep: a walk that looked only at the direct sequel pages
  // would miss it.
  tree.AddDocument(page, QStringLiteral("Tief.jpg"));
  tree.AddDocument(folder, QStringLiteral("BILD0001.TIF"));  // the same name again
  tree.AddDocument(folder, QStringLiteral("Übersicht.doc"));
  // Upper-casing turns the ß into SS, so the key is one character longer than the name. Both ways
  // of entering must upper-case alike or the maps differ.
  tree.AddDocument(folder, QStringLiteral("straße.tif"));
  CObArray* documents = folder->GetList(CTestOrdner::kDokumente);
  CFileNameMap byRequest;
  CFolderFileRequest request;
  request.SetFileNameMap(&byRequest);
  // The request goes to each entry of the list rather than to the folder, because that is the
  // behaviour EnterDocumentFileNames has to reproduce.
  for (CObject* object : *documents) static_cast<CTreeEntry*>(object)->HandleRequest(&request);
  CFileNameMap entered;
  EnterDocumentFileNames(documents, entered);
  EXPECT_EQ(entered, byRequest);
  // Seven documents were added, and the second BILD0001.TIF falls on the key of the first, which
  // leaves six.
  EXPECT_EQ(entered.size(), 6);
  EXPECT_EQ(entered.value(QStringLiteral("BILD0001.TIF")), a);
  EXPECT_TRUE(entered.contains(QStringLiteral("TIEF.JPG")));
  EXPECT_TRUE(entered.contains(QStringLiteral("STRASSE.TIF")));
  // A null list is allowed and leaves the map as it was, so a folder without documents needs no
  // check by the caller.
  EnterDocumentFileNames(nullptr, entered);
  EXPECT_EQ(entered.size(), 6);
}

TEST(KeywordIndex, TokensOfTheKeywords) {
  struct Case {
    const char* keywords;
    std::vector<QString> terms;  // in the map's order, each once per filing
  };
  // A semicolon separates terms and is not filed itself, but one at the end leaves an empty last
  // term. A space or a full stop is filed as a term of its own. Umlauts, digits and the underscore
  // belong to the word, and empty keywords file nothing.
  const Case cases[] = {
      {"Steuer;Bank;", {"", "Bank", "Steuer"}},    {"Steuer;Bank", {"Bank", "Steuer"}},
      {"Steuer Bank", {" ", "Bank", "Steuer"}},    {"Akte.2024", {".", "2024", "Akte"}},
      {"Äpfel_1;Äpfel_1", {"Äpfel_1", "Äpfel_1"}}, {"", {}},
  };
  for (const Case& c : cases) {
    CDocumentsTestDocument tree{QStringLiteral("/nirgends")};
    CDokumentendatei* document = tree.AddDocument(tree.Root(), QStringLiteral("a.tif"));
    document->SetKeywort(QString::fromUtf8(c.keywords));
    CIndexTermMap terms;
    CIndexRequest request;
    request.SetTerms(&terms);
    tree.Root()->HandleRequest(&request);
    std::vector<QString> filed;
    // Flattens the map to one key per filed entry. A keyword given twice therefore shows up twice,
    // as in the Äpfel_1 case, because the entries of a term are not made unique.
    for (auto it = terms.cbegin(); it != terms.cend(); ++it)
      for (CTreeEntry* entry : it->entries) {
        EXPECT_EQ(entry, document);
        filed.push_back(it.key());
      }
    EXPECT_EQ(filed, c.terms) << c.keywords;
  }
}

TEST_F(DocumentPasses, BlankPagesBelowTenAreMarked) {
  // The scores lie around the limit: 10 is just not blank, 9 just is. In the third the low 16 bits
  // are 0 and only the upper half is set, so the result holds only if the upper half is left out
  // of the comparison.
  services.scores = {{"Bild0001.tif", 10}, {"Bild0002.TIF", 9}, {"Bild0003.tif", 0x00050000}};
  CSilentProgressPopup popup;
  CFindBlankPagesRequest request;
  request.SetPopup(&popup);
  RunDocumentPass(*eingang, request, popup);
  // 10 stays, 9 and a score of 0 with a second measure above are blank,
  // -1 (the JPG and the missing file) is not.
  EXPECT_FALSE(rechnung->GetLoeschen());
  EXPECT_TRUE(lieferschein->GetLoeschen());
  EXPECT_TRUE(leer->GetLoeschen());
  EXPECT_FALSE(brief->GetLoeschen());
  EXPECT_FALSE(fehlt->GetLoeschen());
  EXPECT_EQ(request.GetExamined(), 5);
  EXPECT_EQ(request.GetBlankPages(), 2);
  // The text of the last document counts it, the blank count before it.
  EXPECT_EQ(popup.GetText(),
            QStringLiteral("5 untersuchte Dokumente, 2 leere Seiten identifiziert."));
  // The position is the number of documents done before the last one, so after five documents it
  // stands at 4 in a range of 0 to 5. The search differs: it moves the position after counting the
  // document.
  EXPECT_EQ(popup.GetPos(), 4);
  EXPECT_TRUE(tree.IsModified());
}

TEST_F(DocumentPasses, CancelledHalfWayLeavesTheRestUntouched) {
  for (CDokumentendatei* d : All()) services.scores.push_back({d->GetDateiname(), 0});
  // With a score of 0 each document would be marked as blank, so one that stays unmarked was not
  // examined.
  CCancellingPopup popup(2);  // cancelled while the second document is examined
  CFindBlankPagesRequest request;
  request.SetPopup(&popup);
  RunDocumentPass(*eingang, request, popup);
  EXPECT_TRUE(rechnung->GetLoeschen());
  EXPECT_TRUE(lieferschein->GetLoeschen());
  for (CDokumentendatei* d : {leer, brief, fehlt})
    EXPECT_FALSE(d->GetLoeschen()) << d->GetDateiname().toStdString();
  EXPECT_EQ(request.GetExamined(), 2);
  // Two pages are marked by now, yet the text names one: it was written while the second document
  // was being examined, before that page was added to the blank count.
  EXPECT_EQ(popup.GetText(),
            QStringLiteral("2 untersuchte Dokumente, 1 leere Seiten identifiziert."));
}

TEST_F(DocumentPasses, VerifiedAndNotVerified) {
  g_Options.SetBearbeiter(QStringLiteral("Schmidt"));
  // Set beforehand so that the test sees the verification take the recheck mark away again.
  lieferschein->SetNochMalUeberpruefen(TRUE);
  CDocumentOkRequest ok;
  lieferschein->HandleRequest(&ok);  // the selected document only
  EXPECT_TRUE(lieferschein->GetUeberprueft());
  EXPECT_EQ(lieferschein->GetUeberprueftVon(), QStringLiteral("Schmidt"));
  EXPECT_FALSE(lieferschein->GetNochMalUeberpruefen());
  EXPECT_FALSE(rechnung->GetUeberprueft());

  CDocumentNotOkRequest notOk;
  // Sent to the folder, the request reaches all five documents. It undoes the whole verification,
  // including the name of the verifier on lieferschein, and asks for a recheck even where nothing
  // had been verified.
  eingang->HandleRequest(&notOk);
  for (CDokumentendatei* d : All()) {
    EXPECT_FALSE(d->GetUeberprueft());
    EXPECT_TRUE(d->GetUeberprueftVon().isEmpty());
    EXPECT_TRUE(d->GetNochMalUeberpruefen());
  }
}

TEST_F(DocumentPasses, PurgeCollectsTheDocumentsToDelete) {
  leer->SetLoeschen(TRUE);
  fehlt->SetLoeschen(TRUE);
  CPurgeDocumentsRequest request;
  tree.Root()->HandleRequest(&request);
  ASSERT_EQ(request.GetCollected().GetSize(), 2);
  // The documents are collected in tree order, and the array holds the tree's own entries, not
  // copies.
  EXPECT_EQ(request.GetCollected().GetAt(0), leer);
  EXPECT_EQ(request.GetCollected().GetAt(1), fehlt);
}

TEST_F(DocumentPasses, IndexingRuleReadsTheRecognisedText) {
  brief->SetNichtAutomatischIndizieren(TRUE);
  // The designation contains the search term, so only the flag set above keeps this document from
  // being renamed.
  brief->SetBezeichnung(QStringLiteral("Brief an Müller"));
  CSilentProgressPopup popup;
  CAutoIndexRequest request;
  request.SetPopup(&popup);
  // The term is handed over in capitals, while the texts it is found in may be in any case.
  request.SetSearchTerm(QStringLiteral("MÜLLER"));
  request.SetNewDesignation(QStringLiteral("Firma Müller"));
  RunDocumentPass(*tree.Root(), request, popup);
  // Only in the text beside the TIF page: renamed.
  EXPECT_EQ(rechnung->GetBezeichnung(), QStringLiteral("Firma Müller"));
  EXPECT_TRUE(rechnung->GetIstAutomatischIndiziert());
  // Not to be indexed automatically: kept, and not counted.
  EXPECT_EQ(brief->GetBezeichnung(), QStringLiteral("Brief an Müller"));
  EXPECT_EQ(lieferschein->GetBezeichnung(), QStringLiteral("Lieferschein"));
  // A document without a hit keeps its designation and must not be flagged as indexed either.
  EXPECT_FALSE(lieferschein->GetIstAutomatischIndiziert());
  // Four of the five documents: brief is left out before the counting.
  EXPECT_EQ(request.GetExamined(), 4);
}

TEST_F(DocumentPasses, UnmarkAndBundle) {
  rechnung->SetMarkiert(TRUE);
  leer->SetMarkiert(TRUE);
  CTestOrdner* mappe =
      tree.AddFolder(tree.Root(), QStringLiteral("mappe"), QStringLiteral("Mappe"));
  // ListRef gives the folder's own list pointer by reference, so the assignment below makes the
  // new array the folder's list. The request then fills that same array.
  CObArray*& entries = mappe->ListRef(CTestOrdner::kMappeneintraege);
  entries = new CObArray;
  CBundleDocumentsRequest bundle;
  bundle.SetBundleEntries(entries);
  bundle.SetBundle(mappe);
  tree.Root()->HandleRequest(&bundle);
  ASSERT_EQ(entries->GetSize(), 2);
  auto* first = static_cast<CTreeEntry*>(entries->GetAt(0));
  EXPECT_EQ(first->GetFieldValue(QStringLiteral("Bezeichnung")), QStringLiteral("Rechnung"));
  // The bundle entry stores the full path, where the document itself stores only the file name.
  EXPECT_EQ(first->GetFieldValue(QStringLiteral("Dateiname")),
            disk.Q(QStringLiteral("eingang/Bild0001.tif")));
  EXPECT_EQ(first->GetParent(), mappe);
  EXPECT_EQ(first->GetFlags() & CTreeEntry::kFlagChanged, CTreeEntry::kFlagChanged);
  // Bundling takes the marks away, so a second run would not enter the same documents again.
  EXPECT_FALSE(rechnung->GetMarkiert());
  EXPECT_FALSE(leer->GetMarkiert());

  brief->SetMarkiert(TRUE);
  CUnmarkAllRequest unmark;
  tree.Root()->HandleRequest(&unmark);
  EXPECT_FALSE(brief->GetMarkiert());
  // Unmarking only clears the mark: brief was marked after the bundling and must not have come
  // into the bundle.
  EXPECT_EQ(entries->GetSize(), 2);
}

TEST_F(DocumentPasses, CalendarRowsOfDateAndScanDate) {
  g_Options.SetScandatumImKalenderAnzeigen(1);
  // Bild0001: no scan date yet, takes the file's day; "Datum" that day at
  // midnight: one row.
  const QDate fileDay =
      QFileInfo(disk.Q(QStringLiteral("eingang/Bild0001.tif"))).birthTime().isValid()
          ? QFileInfo(disk.Q(QStringLiteral("eingang/Bild0001.tif"))).birthTime().date()
          : QFileInfo(disk.Q(QStringLiteral("eingang/Bild0001.tif"))).lastModified().date();
  // A scan date taken from the file is its day at midnight. The day is that of the file's creation
  // where the file system records it, otherwise that of the last change.
  const COleDateTime midnight(fileDay.year(), fileDay.month(), fileDay.day(), 0, 0, 0);
  rechnung->SetScandatum(CDokumentendatei::NoScanDate());
  rechnung->SetDatumsangabe(TRUE);
  rechnung->SetDatum(midnight);
  rechnung->SetZeit(QStringLiteral("00:00"));
  // Bild0002: the same day at another time: two rows.
  lieferschein->SetScandatum(midnight);
  lieferschein->SetDatumsangabe(TRUE);
  // Half past nine differs from the scan date at midnight although the day is the same, so the two
  // are not merged into one row.
  lieferschein->SetDatum(COleDateTime(fileDay.year(), fileDay.month(), fileDay.day(), 9, 30, 0));
  lieferschein->SetZeit(QStringLiteral("09:30"));
  for (CDokumentendatei* d : {leer, brief, fehlt})
    d->SetScandatum(COleDateTime(2024, 3, 1, 0, 0, 0));

  CKalenderRequest request;
  eingang->HandleRequest(&request);
  // The calendar request also writes: the missing scan date has been stored in the document.
  EXPECT_EQ(rechnung->GetScandatum(), midnight);
  std::vector<std::pair<CTreeEntry*, QString>> rows;
  for (const auto& row : services.calendar) {
    EXPECT_EQ(row.type, QStringLiteral("Dokument"));
    EXPECT_EQ(row.kind, 1);
    rows.push_back({row.entry, row.time});
  }
  // One row for rechnung, two for lieferschein and one for each of the other three make six. A row
  // for the scan date has an empty time, and the row of the document's own date comes before it.
  const std::vector<std::pair<CTreeEntry*, QString>> expected = {
      {rechnung, "00:00"}, {lieferschein, "09:30"}, {lieferschein, ""}, {leer, ""}, {brief, ""},
      {fehlt, ""}};
  EXPECT_EQ(rows, expected);

  // Without the option only the dated documents show.
  g_Options.SetScandatumImKalenderAnzeigen(0);
  // The service only appends rows, so those of the first run must go before counting again.
  services.calendar.clear();
  eingang->HandleRequest(&request);
  EXPECT_EQ(services.calendar.size(), 2u);
}

// A lookup that notes the documents it was offered to.
class CRecordingLookup : public CDocumentLookupRequest {
 public:
  // Answers TRUE for folders too, so that the request gets down to the documents. Only documents
  // are noted, in the order in which they are asked.
  BOOL AppliesTo(CTreeEntry* entry) override {
    if (auto* document = dynamic_cast<CDokumentendatei*>(entry)) asked.push_back(document);
    return TRUE;
  }
  std::vector<CDokumentendatei*> asked;
};

TEST_F(DocumentPasses, LookupIgnoresCaseAndEndsAtTheHit) {
  // Placed below the very document that will be hit, to show whether the hit stops the way down.
  CDokumentendatei* sequel = tree.AddDocument(lieferschein, QStringLiteral("Bild0002a.tif"));
  CRecordingLookup lookup;
  lookup.SetFileName(QStringLiteral("BILD0002.TIF"));
  eingang->HandleRequest(&lookup);
  EXPECT_EQ(lookup.GetFound(), 1);
  // The hit ends the request in the document: its sequel page is not
  // asked (the folder still offers it to the other documents).
  const std::vector<CDokumentendatei*> asked = {rechnung, lieferschein, leer, brief, fehlt};
  EXPECT_EQ(lookup.asked, asked);

  CRecordingLookup none;
  none.SetFileName(QStringLiteral("Bild0009.tif"));
  eingang->HandleRequest(&none);
  EXPECT_EQ(none.GetFound(), 0);
  const std::vector<CDokumentendatei*> all = {rechnung, lieferschein, sequel, leer, brief, fehlt};
  // Without a hit the sequel page is asked directly after its document and before the next one in
  // the folder.
  EXPECT_EQ(none.asked, all);
}

TEST_F(DocumentPasses, AreaOfTheExistingFiles) {
  // The area in the popup's text is written with this separator, hence the 1,0 expected below.
  g_Options.SetDezimaltrennzeichen(QStringLiteral(","));
  CSilentProgressPopup popup;
  CTotalAreaRequest request;
  request.SetPopup(&popup);
  RunDocumentPass(*tree.Root(), request, popup);
  // Four files exist; the missing one adds nothing and is not counted.
  EXPECT_EQ(request.GetCounted(), 4);
  EXPECT_DOUBLE_EQ(request.GetArea(), 1.0);
  // The missing file is not even handed to the measuring service.
  EXPECT_EQ(services.measured.size(), 4u);
  // The range was set from all five documents but only counted ones move the position, so this
  // pass ends at 4 of 5.
  EXPECT_EQ(popup.GetPos(), 4);
  EXPECT_EQ(popup.GetText(), QStringLiteral("4 untersuchte Dokumente, 1,0 qm Gesamtfläche."));
}

TEST_F(DocumentPasses, FolderFileMapKeepsTheFirstEntry) {
  // Differs from rechnung's name only in case and comes last in the folder: six documents, five
  // keys.
  CDokumentendatei* twin = tree.AddDocument(eingang, QStringLiteral("bild0001.TIF"));
  CFileNameMap names;
  CFolderFileRequest request;
  request.SetFileNameMap(&names);
  eingang->HandleRequest(&request);
  EXPECT_EQ(names.size(), 5);
  EXPECT_EQ(names.value(QStringLiteral("BILD0001.TIF")), rechnung);
  EXPECT_NE(names.value(QStringLiteral("BILD0001.TIF")), twin);
}

TEST_F(DocumentPasses, SequelPagesMoveAlongWithTheirCompanions) {
  ASSERT_TRUE(disk.WriteTiff(QStringLiteral("eingang/Plan.tiff")));
  ASSERT_TRUE(disk.Write(QStringLiteral("eingang/Plan.TXT"), "Plan"));
  ASSERT_TRUE(disk.Write(QStringLiteral("eingang/Plan.doc"), "Version"));
  CDokumentendatei* sequel = tree.AddDocument(rechnung, QStringLiteral("Plan.tiff"));
  CTestOrdner* ziel = tree.AddFolder(tree.Root(), QStringLiteral("ziel"), QStringLiteral("Ziel"));
  ziel->SetFieldValue(QStringLiteral("Dateibezeichnung"), QStringLiteral("Scan"));
  // The field holds the last number given, so the search for a free one starts at 7. With 7 and 8
  // taken the page becomes Scan0009, and 9 is written back to the field.
  ziel->SetFieldValue(QStringLiteral("nächste ID"), QStringLiteral("6"));
  // 7 is taken with the extra "a", 8 plainly.
  ASSERT_TRUE(disk.Write(QStringLiteral("ziel/Scan0007a.tiff"), "x"));
  ASSERT_TRUE(disk.Write(QStringLiteral("ziel/Scan0008.tiff"), "x"));

  CMoveDocumentFilesRequest request;
  request.SetTargetFolder(ziel);
  sequel->HandleRequest(&request);
  EXPECT_EQ(sequel->GetDateiname(), QStringLiteral("Scan0009.tiff"));
  EXPECT_EQ(ziel->GetFieldValue(QStringLiteral("nächste ID")), QStringLiteral("9"));
  EXPECT_TRUE(disk.Exists(QStringLiteral("ziel/Scan0009.tiff")));
  // The recognised text and the other version take over the new base name, so they still lie
  // beside the page.
  EXPECT_EQ(disk.Read(QStringLiteral("ziel/Scan0009.txt")), "Plan");
  EXPECT_EQ(disk.Read(QStringLiteral("ziel/Scan0009.doc")), "Version");
  // The files are moved and not copied: none of the three may stay behind.
  for (const char* gone : {"eingang/Plan.tiff", "eingang/Plan.TXT", "eingang/Plan.doc"})
    EXPECT_FALSE(disk.Exists(QString::fromUtf8(gone))) << gone;
}

}  // namespace
