/*
 * Files documents into a folder nested below another and checks their order, title, parent and
 * date mark. The upper folder's capture options and the program options are set to disagree, so
 * each result shows which of them was followed. A table covers the places that insert at once. A
 * second test covers the two ways that leave the folder's own list unchanged: a sequel page, and a
 * document waiting for its pass.
 */
#include "mero/projects/document_filing.h"

#include "mero/projects/disk_mirror.h"
#include "mero/projects/folder_test_support.h"

#include <gtest/gtest.h>

namespace {

// A sub-folder "Akten/Unter" holding "alt.tif", below a folder whose
// capture options put new documents on top and take the scan date; the
// program options say neither.
struct FilingFixture : CFolderFixture {
  FilingFixture() {
    // With both program options off, a new document on top or with a date under kByCaptureOptions
    // can only come from the folder above.
    g_Options.SetNeueDokumenteVorneEinfugen(0);
    g_Options.SetBeimErfassenDatumSetzen(0);
    MakeDir(QStringLiteral("Akten/Unter"));
    above = AddFolder(QStringLiteral("Akten"));
    above->SetErfassenMit(TRUE);
    above->SetObenEinfuegen(TRUE);
    above->SetScanDatumUebernehmen(TRUE);
    folder = AppendFolderForDirectory(above, above->ListRef(COrdner::kOrdner),
                                      QStringLiteral("Unter"), true);
    CDocumentFiling old;
    old.fileName = u"alt.tif";
    old.title = u"alt";
    // This place doesn't ask the folders, so the capture options just set have no say in filing
    // the older document.
    old.place = CDocumentFiling::Place::kByProgramOption;
    FileNewDocument(*folder, folder->ListRef(COrdner::kDokumentendatei), old);
  }
  COrdner* above = nullptr;
  COrdner* folder = nullptr;
};

// Each way of filing puts the document where its rule says and gives it
// the scan date only where asked.
TEST(DocumentFiling, EachPlaceFollowsItsRule) {
  using Place = CDocumentFiling::Place;
  struct Case {
    const char* what;
    Place place;
    bool scanDate;
    bool programOptionOnTop;
    // Whether the folder above has its capture options switched on; without them nobody answers
    // the request.
    bool captureOptions;
    QStringList names;
    bool dated;
  };
  // In the first row the program options say 0, but the folder above answers, so "neu.tif" stands
  // before "alt.tif" and is dated. In the third nobody answers, so it is appended undated. The
  // fourth asks for a date with the capture options on, yet gets none, because kByProgramOption
  // looks only at the program option.
  const Case cases[] = {
      {"capture options",
       Place::kByCaptureOptions,
       true,
       false,
       true,
       {"neu.tif", "alt.tif"},
       true},
      {"capture options, no date asked",
       Place::kByCaptureOptions,
       false,
       false,
       true,
       {"neu.tif", "alt.tif"},
       false},
      {"no folder answers",
       Place::kByCaptureOptions,
       true,
       false,
       false,
       {"alt.tif", "neu.tif"},
       false},
      {"program option", Place::kByProgramOption, true, false, true, {"alt.tif", "neu.tif"}, false},
      {"program option on top",
       Place::kByProgramOption,
       false,
       true,
       true,
       {"neu.tif", "alt.tif"},
       false},
      {"first", Place::kFirst, false, false, false, {"neu.tif", "alt.tif"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FilingFixture f;
    // Must follow the fixture, whose constructor sets this option back to 0.
    g_Options.SetNeueDokumenteVorneEinfugen(c.programOptionOnTop ? 1 : 0);
    f.above->SetErfassenMit(c.captureOptions);
    CDocumentFiling filing;
    filing.fileName = u"neu.tif";
    filing.title = u"Neu";
    filing.place = c.place;
    filing.scanDate = c.scanDate;
    CDokumentendatei* document =
        FileNewDocument(*f.folder, f.folder->ListRef(COrdner::kDokumentendatei), filing);
    EXPECT_EQ(FileNames(f.folder->GetDokumentendatei()), c.names);
    EXPECT_EQ(document->GetBezeichnung(), QStringLiteral("Neu"));
    EXPECT_EQ(document->GetParent(), f.folder);
    EXPECT_EQ(bool(document->GetDatumsangabe()), c.dated);
    // Only the request travels up: the folder above answers it but gets no document, so its list
    // is never created.
    EXPECT_EQ(f.above->GetDokumentendatei(), nullptr);
  }
}

// A page of a multi-page scan becomes a sub-document; a document found in
// a pass on disk waits for its pass's insertion.
TEST(DocumentFiling, SequelPagesAndFoundDocuments) {
  FilingFixture f;
  auto* first = static_cast<CDokumentendatei*>(f.folder->GetDokumentendatei()->GetAt(0));
  CDocumentFiling page;
  page.fileName = u"seite2.tif";
  page.title = u"2";
  // The place stays at its default, for which the folder above says on top; pageOf outranks it,
  // and "alt.tif" remains alone in the folder's list.
  page.pageOf = first;
  FileNewDocument(*f.folder, f.folder->ListRef(COrdner::kDokumentendatei), page);
  EXPECT_EQ(FileNames(first->GetFolgeseiten()), QStringList{QStringLiteral("seite2.tif")});
  EXPECT_EQ(FileNames(f.folder->GetDokumentendatei()), QStringList{QStringLiteral("alt.tif")});

  CDocumentFiling found;
  found.fileName = u"gefunden.tif";
  found.title = u"gefunden";
  found.place = CDocumentFiling::Place::kWithItsPass;
  // A reference to the folder's own pointer, as both calls below may create the list through it.
  CObArray*& list = f.folder->ListRef(COrdner::kDokumentendatei);
  CDokumentendatei* document = FileNewDocument(*f.folder, list, found);
  EXPECT_EQ(FileNames(list), QStringList{QStringLiteral("alt.tif")});
  EXPECT_EQ(document->GetParent(), f.folder);
  // With atFront false the found document goes behind "alt.tif".
  InsertFoundDocuments(list, {document}, false);
  EXPECT_EQ(FileNames(list),
            QStringList({QStringLiteral("alt.tif"), QStringLiteral("gefunden.tif")}));
}

}  // namespace
