/*
 * Checks how a document's picture, label, tree rows and scan date come about, first on facts given
 * by hand and then on real files in a temporary folder. The rule tests call ChooseDocumentIcon
 * with callbacks for page count and area, so they can tell both the choice and what it had to ask.
 * The fixture tests put documents into a test folder entry and look at them through GetImageIndex
 * or InsertIntoTree, with a counting page source or the real conversion library behind them. The
 * last tests open folder listing scopes, whose lifetime decides which listing answers for a path.
 */
#include "mero/documents/document_icon.h"

#include "mero/documents/document_tree_test_support.h"
#include "mero/documents/dokumentendatei.h"
#include "mero/documents/folder_facts.h"
#include "mero/framework/tree_document.h"
#include "mero/services/date_utils.h"
#include "mero/services/image_library_loader.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <tiffio.h>

#include <unistd.h>
#include <utime.h>

#include <memory>
#include <vector>

namespace {

// A bilevel TIFF of the given pages (width x height pixels at dpi), written
// with libtiff.
bool WriteTiff(const QString& path, int width, int height, float dpi, int pages = 1) {
  TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "w");
  if (!tif) return false;
  // One zeroed row serves for every line, and zero is white under MINISWHITE, so the pages are
  // blank. The width is rounded up to whole bytes: 1654 pixels need 207 bytes, not 206.
  const std::vector<unsigned char> row(size_t((width + 7) / 8), 0);
  for (int page = 0; page < pages; ++page) {
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    // Fax group 4 is defined for bilevel data only, hence the single bit and single sample per
    // pixel set above.
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    // The whole page goes into one strip.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, height);
    // A dpi of 0 leaves the three resolution tags out, which makes a file that does not tell its
    // scale.
    if (dpi > 0) {
      TIFFSetField(tif, TIFFTAG_XRESOLUTION, dpi);
      TIFFSetField(tif, TIFFTAG_YRESOLUTION, dpi);
      TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    }
    // The page tags are written for multi-page files only; a single page stays a plain TIFF.
    if (pages > 1) {
      TIFFSetField(tif, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
      TIFFSetField(tif, TIFFTAG_PAGENUMBER, page, pages);
    }
    for (int y = 0; y < height; ++y)
      if (TIFFWriteScanline(tif, const_cast<unsigned char*>(row.data()), uint32_t(y), 0) < 0) {
        TIFFClose(tif);
        return false;
      }
    // Closes the current page's directory; the fields set in the next round belong to a new one,
    // so every tag has to be set again for each page.
    if (!TIFFWriteDirectory(tif)) {
      TIFFClose(tif);
      return false;
    }
  }
  TIFFClose(tif);
  return true;
}

// The rules alone, on facts given by hand.
struct RuleCase {
  // Printed when the case fails, since the loop reports the same source line for all of them.
  const char* what;
  CDocumentIconFacts facts;
  // What the page count callback answers; it has no effect on cases decided by an earlier rule.
  int pages;
  // What the area callback answers, in square metres. It differs from the area in the facts where
  // a case must show which of the two was used.
  double measured;
  DocumentIcon icon;
};

// An existing file with no marks set. An area of 0 stands for one not known yet, which is what
// makes a JPEG be measured.
CDocumentIconFacts Facts(const char* name, double area = 0.0) {
  CDocumentIconFacts f;
  f.fileExists = true;
  f.dateiname = QString::fromUtf8(name);
  f.flaeche = area;
  return f;
}

// Each of the first cases sets a flag together with one of lower rank, or gives a file that would
// otherwise get the plain picture, so a changed order of the rules shows up here.
TEST(DocumentIconRules, TheFirstRuleThatHoldsChoosesThePicture) {
  // Works on a copy of the facts, so a case can change a few fields inside the initializer of the
  // table.
  auto with = [](CDocumentIconFacts f, auto change) {
    change(f);
    return f;
  };
  // The size limits are both inclusive for the standard picture: 0.06 and 0.075 are still
  // standard, 0.0599 is small and 0.0751 is large. An A4 page is 0.21 x 0.297 = 0.0624 and lies
  // between them.
  const RuleCase cases[] = {
      {"deletion wins over the mark",
       with(Facts("a.tif"), [](auto& f) { f.loeschen = f.markiert = f.nochMalPruefen = true; }), 1,
       0.0624, DocumentIcon::kLoeschen},
      {"check again", with(Facts("a.tif"), [](auto& f) { f.nochMalPruefen = f.markiert = true; }),
       1, 0.0624, DocumentIcon::kPruefen},
      {"marked", with(Facts("a.tif"), [](auto& f) { f.markiert = true; }), 1, 0.0624,
       DocumentIcon::kMarkiert},
      {"missing before sequel pages",
       with(Facts("a.tif"), [](auto& f) { f.fileExists = false, f.hasSequelPages = true; }), 1,
       0.0624, DocumentIcon::kFehlt},
      {"sequel pages", with(Facts("a.tif"), [](auto& f) { f.hasSequelPages = true; }), 3, 0.0624,
       DocumentIcon::kFolgeseiten},
      {"word processor", Facts("Brief.doc"), 1, 0.0, DocumentIcon::kDoc},
      {"word processor, newer", Facts("Brief.DOCX"), 1, 0.0, DocumentIcon::kDoc},
      {"PDF", Facts("Plan.Pdf"), 1, 0.0, DocumentIcon::kPdf},
      {"spreadsheet", Facts("Liste.xls"), 1, 0.0, DocumentIcon::kXls},
      {"web page", Facts("Seite.html"), 1, 0.0, DocumentIcon::kHtml},
      {"several images", Facts("Akte.tif"), 2, 0.0624, DocumentIcon::kMehrereBilder},
      {"one TIFF page of A4", Facts("Akte.TIF"), 1, 0.0624, DocumentIcon::kStandard},
      {"exactly 0.075", Facts("Akte.tif"), 1, 0.075, DocumentIcon::kStandard},
      {"0.0751", Facts("Akte.tif"), 1, 0.0751, DocumentIcon::kGross},
      {"0.0599", Facts("Akte.tif"), 1, 0.0599, DocumentIcon::kKlein},
      {"exactly 0.06", Facts("Akte.tif"), 1, 0.06, DocumentIcon::kStandard},
      {"a TIFF is measured whatever its area", Facts("Akte.tif", 0.5), 1, 0.03,
       DocumentIcon::kKlein},
      {"a JPEG without area is measured", Facts("Foto.jpg"), 1, 0.5, DocumentIcon::kGross},
      {"a JPEG with an area keeps it", Facts("Foto.JPG", 0.0624), 1, 0.5, DocumentIcon::kStandard},
      {"other files keep their area", Facts("Notiz.txt", 0.1), 1, 0.01, DocumentIcon::kGross},
      {"\".DOC\" at the first position is no extension", Facts(".doc"), 1, 0.0,
       DocumentIcon::kKlein},
      {"\".TIF\" at the first position is not measured", Facts(".tif", 0.07), 5, 0.0,
       DocumentIcon::kStandard},
  };
  for (const RuleCase& c : cases) {
    // A copy, because the choice writes a measured area back into the facts and the table is
    // const.
    CDocumentIconFacts facts = c.facts;
    EXPECT_EQ(ChooseDocumentIcon(
                  facts, [&] { return c.pages; }, [&] { return c.measured; }),
              c.icon)
        << c.what;
  }
}

TEST(DocumentIconRules, ThePageCountIsAskedOnlyForATiffAndTheAreaOnlyWhenARuleNeedsIt) {
  int counts = 0, areas = 0;
  // The comma expression counts the call and then answers 1; the area callback below works the
  // same way.
  auto count = [&] { return ++counts, 1; };
  auto area = [&] { return ++areas, 0.0624; };
  CDocumentIconFacts pdf = Facts("Plan.pdf");
  ChooseDocumentIcon(pdf, count, area);
  CDocumentIconFacts marked = Facts("Akte.tif");
  marked.markiert = true;
  ChooseDocumentIcon(marked, count, area);
  // Neither the PDF, chosen by its extension, nor the marked TIFF, chosen by its flag, may cost a
  // look into a file. Both counters only grow, so a sum of 0 proves each is 0.
  EXPECT_EQ(counts + areas, 0);
  CDocumentIconFacts tif = Facts("Akte.tif");
  ChooseDocumentIcon(tif, count, area);
  EXPECT_EQ(counts, 1);
  EXPECT_EQ(areas, 1);
  // The measured area is left in the caller's facts, from where it can be kept for later looks.
  EXPECT_DOUBLE_EQ(tif.flaeche, 0.0624);
}

// --- Documents in a folder on disk ---------------------------------------

class DocumentIcons : public ::testing::Test {
 protected:
  // The image numbers are all different, so a mixed-up picture cannot pass by chance. The folder
  // path gets a trailing slash, which QTemporaryDir does not supply.
  void SetUp() override {
    ASSERT_TRUE(m_dir.isValid());
    folder.folderPath = m_dir.path() + QLatin1Char('/');
    SetDocumentIconImages({101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 113});
  }
  QString Path(const QString& name) const { return m_dir.path() + QLatin1Char('/') + name; }
  // Gives the document its name before it joins the folder. No file is made: a test that wants one
  // on disk writes it itself, and leaving that out gives a missing file.
  CDokumentendatei* Add(const QString& name) {
    auto* doc = new CDokumentendatei;
    doc->SetDateiname(name);
    return folder.Add(doc);
  }
  static int Image(DocumentIcon icon) { return DocumentIconImage(icon, -1); }

  // Declared before the folder entry, so the directory on disk outlives it when the fixture is
  // destroyed.
  QTemporaryDir m_dir;
  CTestFolderEntry folder;
};

TEST_F(DocumentIcons, TheSecondLookReadsNoFileAndAChangedFileIsAskedAgain) {
  CCountingPageSource source;
  CScopedPageSource scope(&source);
  ASSERT_TRUE(WriteFile(Path("a.tif")));
  ASSERT_TRUE(WriteFile(Path("b.tif")));
  source.areas[Path("a.tif")] = 0.0624;
  source.areas[Path("b.tif")] = 0.25;
  CDokumentendatei* a = Add(QStringLiteral("a.tif"));
  CDokumentendatei* b = Add(QStringLiteral("b.tif"));
  EXPECT_EQ(a->GetImageIndex(), Image(DocumentIcon::kStandard));
  EXPECT_EQ(b->GetImageIndex(), Image(DocumentIcon::kGross));
  EXPECT_DOUBLE_EQ(a->GetFlaeche(), 0.0624);
  // One count and one area for each of the two files; no entry in the source's counts is needed
  // for a single page.
  EXPECT_EQ(source.countCalls, 2);
  EXPECT_EQ(source.areaCalls, 2);
  // Stands for repeated painting of the tree: the pictures must stay the same while the counters
  // below do not move.
  for (int repaint = 0; repaint < 3; ++repaint) {
    EXPECT_EQ(a->GetImageIndex(), Image(DocumentIcon::kStandard));
    EXPECT_EQ(b->GetImageIndex(), Image(DocumentIcon::kGross));
  }
  EXPECT_EQ(source.countCalls, 2);
  EXPECT_EQ(source.areaCalls, 2);

  // The file is written again (another size, and a modification time in
  // the past): its page count and area are asked once more.
  source.counts[Path("a.tif")] = 4;
  ASSERT_TRUE(WriteFile(Path("a.tif"), "longer"));
  // A fixed time differs from the first one even if both writes fall within the same clock tick.
  struct utimbuf old = {1000000000, 1000000000};
  ASSERT_EQ(utime(QFile::encodeName(Path("a.tif")).constData(), &old), 0);
  EXPECT_EQ(a->GetImageIndex(), Image(DocumentIcon::kMehrereBilder));
  // Only the changed file was asked again, so the count goes from 2 to 3, and the look at the
  // other file below leaves it there.
  EXPECT_EQ(source.countCalls, 3);
  EXPECT_EQ(b->GetImageIndex(), Image(DocumentIcon::kGross));
  EXPECT_EQ(source.countCalls, 3);
}

TEST_F(DocumentIcons, AMissingFileIsNotAskedAndShowsTheExclamationMark) {
  CCountingPageSource source;
  CScopedPageSource scope(&source);
  CDokumentendatei* doc = Add(QStringLiteral("fehlt.tif"));
  EXPECT_EQ(doc->GetImageIndex(), Image(DocumentIcon::kFehlt));
  EXPECT_EQ(source.countCalls + source.areaCalls, 0);
  // The sequel page needs no name, as its mere presence is what the rule looks at. The missing
  // file still wins over it.
  auto* page = new CDokumentendatei;
  page->AddChild(doc->ListRef(CDokumentendatei::kFolgeseiten), doc, FALSE);
  EXPECT_EQ(doc->GetImageIndex(), Image(DocumentIcon::kFehlt));
  ASSERT_TRUE(WriteFile(Path("fehlt.tif")));
  // That the file was missing is not remembered: once it is there, the next look falls through to
  // the sequel page rule.
  EXPECT_EQ(doc->GetImageIndex(), Image(DocumentIcon::kFolgeseiten));
}

// Real pages through the conversion library: the built library is loaded
// as the program loads it.
TEST_F(DocumentIcons, TiffPagesWrittenByLibtiffThroughTheConversionLibrary) {
  const QString built = qEnvironmentVariable("MERO_ZEVV_LIBRARY");
  // The variable must name the built library; without it the test fails instead of being skipped.
  ASSERT_FALSE(built.isEmpty());
  QTemporaryDir program;
  // The loader is given a folder, not a file, so the library is linked into a folder of its own
  // under the name libzevv.so.
  ASSERT_TRUE(QFile::link(built, program.path() + QStringLiteral("/libzevv.so")));
  ImageLibraryLoader loader(program.path() + QLatin1Char('/'));
  SetDocumentImageLibrary(&loader);
  // A4 at 200 dpi: 0.21 m x 0.297 m.
  ASSERT_TRUE(WriteTiff(Path("a4.tif"), 1654, 2339, 200));
  // The upper-case extension runs the real library on a name that is not spelled like the others.
  // The size is 0.297 m x 0.42 m, about 0.1248.
  ASSERT_TRUE(WriteTiff(Path("a3.TIF"), 2339, 3308, 200));
  ASSERT_TRUE(WriteTiff(Path("a5.tif"), 1169, 1654, 200));
  ASSERT_TRUE(WriteTiff(Path("drei.tif"), 1654, 2339, 200, 3));
  // Without a resolution the library takes 200 dpi.
  ASSERT_TRUE(WriteTiff(Path("ohne.tif"), 1654, 2339, 0));
  ASSERT_TRUE(WriteFile(Path("brief.doc")));
  const struct {
    const char* name;
    DocumentIcon icon;
    double area;  // 0: not checked
  } cases[] = {
      {"a4.tif", DocumentIcon::kStandard, 0.0624},   {"a3.TIF", DocumentIcon::kGross, 0.1248},
      {"a5.tif", DocumentIcon::kKlein, 0.0312},      {"drei.tif", DocumentIcon::kMehrereBilder, 0},
      {"ohne.tif", DocumentIcon::kStandard, 0.0624}, {"brief.doc", DocumentIcon::kDoc, 0},
  };
  for (const auto& c : cases) {
    CDokumentendatei* doc = Add(QString::fromUtf8(c.name));
    EXPECT_EQ(doc->GetImageIndex(), Image(c.icon)) << c.name;
    // The area is compared only where the size rules chose the picture; several pages or a word
    // processor file are decided before any area is needed.
    if (c.area > 0) {
      EXPECT_NEAR(doc->GetFlaeche(), c.area, 0.0005) << c.name;
    }
  }
  // The loader is a local of this test, so the registration is taken back before it goes out of
  // scope.
  SetDocumentImageLibrary(nullptr);
}

TEST_F(DocumentIcons, WithoutTheLibraryAPageCountsOneAndHasNoArea) {
  // Set here as well, so the result does not depend on which test ran before.
  SetDocumentImageLibrary(nullptr);
  ASSERT_TRUE(WriteTiff(Path("drei.tif"), 100, 100, 200, 3));
  CDokumentendatei* doc = Add(QStringLiteral("drei.tif"));
  // If the three pages were counted, this would be the picture for several images; the small one
  // shows the count was taken as 1.
  EXPECT_EQ(doc->GetImageIndex(), Image(DocumentIcon::kKlein));
}

// --- Label and tree item ---------------------------------------------------

class CountingTree : public IEntryTree {
 public:
  // Records each row in the order of insertion and hands back a handle that is never null: the
  // entry itself, or for a row without an entry the next number, 1, 2 and so on.
  Item InsertItem(const QString& text, int image, int, Item parent, CTreeEntry* entry) override {
    rows.push_back({text, image, parent, entry});
    return entry ? static_cast<Item>(entry) : reinterpret_cast<Item>(++dummies);
  }
  struct Row {
    QString text;
    int image;
    Item parent;
    CTreeEntry* entry;
  };
  std::vector<Row> rows;
  intptr_t dummies = 0;
};

TEST_F(DocumentIcons, TheLabelCountsThePagesAndShowsTheDate) {
  CDokumentendatei* doc = Add(QStringLiteral("a.tif"));
  // Without a designation the label is empty; the file name does not step in for it.
  EXPECT_EQ(doc->GetDisplayName(), QString());
  doc->SetBezeichnung(QStringLiteral("Rechnung"));
  EXPECT_EQ(doc->GetDisplayName(), QStringLiteral("Rechnung"));
  for (int i = 0; i < 2; ++i)
    (new CDokumentendatei)->AddChild(doc->ListRef(CDokumentendatei::kFolgeseiten), doc, FALSE);
  // The document counts as the first page, so two sequel pages make 3. The space after the bracket
  // belongs to the label.
  EXPECT_EQ(doc->GetDisplayName(), QStringLiteral("Rechnung (3) "));
  doc->SetDatumsangabe(TRUE);
  doc->SetDatum(COleDateTime(2025, 3, 7, 9, 30, 0));
  // The two spaces are the one after the count and the one before the date. The time of day, 9:30,
  // is not shown.
  EXPECT_EQ(doc->GetDisplayName(), QStringLiteral("Rechnung (3)  07.03.2025"));
}

TEST_F(DocumentIcons, TheTreeItemHasAPlaceholderUntilItIsExpanded) {
  CCountingPageSource source;
  CScopedPageSource scope(&source);
  CDokumentendatei* doc = Add(QStringLiteral("a.pdf"));
  ASSERT_TRUE(WriteFile(Path("a.pdf")));
  doc->SetBezeichnung(QStringLiteral("Plan"));
  auto* page = new CDokumentendatei;
  page->SetBezeichnung(QStringLiteral("Seite 2"));
  page->SetDateiname(QStringLiteral("a_2.tif"));
  page->AddChild(doc->ListRef(CDokumentendatei::kFolgeseiten), doc, FALSE);
  CountingTree tree;
  // Not expanded: the tree gets the document's row and one row without an entry, and the sequel
  // page itself stays out.
  doc->InsertIntoTree(&tree, nullptr, FALSE);
  ASSERT_EQ(tree.rows.size(), 2u);
  EXPECT_EQ(tree.rows[0].text, QStringLiteral("Plan (2) "));
  // The PDF exists and has a sequel page, and that rule comes before the one for the extension.
  EXPECT_EQ(tree.rows[0].image, Image(DocumentIcon::kFolgeseiten));
  EXPECT_EQ(tree.rows[1].entry, nullptr);  // the expand button's placeholder
  // Rows from the first insertion would shift the indices checked below.
  tree.rows.clear();
  doc->InsertIntoTree(&tree, nullptr, TRUE);
  ASSERT_EQ(tree.rows.size(), 2u);
  EXPECT_EQ(tree.rows[1].text, QStringLiteral("Seite 2"));
  EXPECT_EQ(tree.rows[1].entry, page);
  EXPECT_EQ(tree.rows[1].image, Image(DocumentIcon::kFehlt));  // its own file is missing
  // The first child has nothing before it, while an entry that is not in the list gets the last
  // child, here the same page.
  EXPECT_EQ(doc->GetPrecedingVisibleChild(page), nullptr);
  CDokumentendatei stranger;
  EXPECT_EQ(doc->GetPrecedingVisibleChild(&stranger), page);
}

}  // namespace

namespace {

TEST_F(DocumentIcons, ADocumentWithoutScanDateTakesItsFilesDayWhenItIsShown) {
  CDokumentendatei* doc = Add(QStringLiteral("a.pdf"));
  ASSERT_TRUE(WriteFile(Path("a.pdf")));
  struct utimbuf when = {1700000000, 1700000000};  // 14 November 2023
  ASSERT_EQ(utime(QFile::encodeName(Path("a.pdf")).constData(), &when), 0);
  CountingTree tree;
  doc->InsertIntoTree(&tree, nullptr, FALSE);
  // Only the presence of a date is checked, not the day: the creation time is preferred where the
  // file system keeps one, and utime does not change that.
  EXPECT_NE(doc->GetScandatum(), CDokumentendatei::NoScanDate());
  // A document that has one keeps it.
  doc->SetScandatum(COleDateTime(2020, 1, 2, 0, 0, 0));
  doc->InsertIntoTree(&tree, nullptr, FALSE);
  EXPECT_EQ(doc->GetScandatum(), COleDateTime(2020, 1, 2, 0, 0, 0));
}

// While the tree shows a folder, its one listing answers for the files:
// the paths, pictures and scan dates are the same as each document finds
// on its own, for a name as stored, one differing in the case of its
// extension or of more, a missing file and a dangling link; and so they
// are when the folder hands its documents its path.
TEST_F(DocumentIcons, TheFolderListingAnswersAsTheDiskDoes) {
  // The same names are looked at three times: without a listing, under a listing found by path,
  // and under one tied to the folder entry. The three results must agree item by item.
  CCountingPageSource source;
  CScopedPageSource pages(&source);
  ASSERT_TRUE(WriteFile(Path("plain.pdf")));
  ASSERT_TRUE(WriteFile(Path("scan.tif")));
  ASSERT_TRUE(WriteFile(Path("Brief.Pdf")));
  // Two files that both match a stored name without regard to case: the
  // first in byte order is taken, by the listing as by the disk.
  ASSERT_TRUE(WriteFile(Path("Akte.TIF")));
  ASSERT_TRUE(WriteFile(Path("AKTE.tif")));
  ASSERT_EQ(::symlink(QFile::encodeName(Path("nirgends.pdf")).constData(),
                      QFile::encodeName(Path("link.pdf")).constData()),
            0);
  // Keyed by the name on disk, while the document stores SCAN.TIF, so the area is found only if
  // the path was matched to the real file first.
  source.areas[Path("scan.tif")] = 0.25;
  const QStringList names = {QStringLiteral("plain.pdf"), QStringLiteral("SCAN.TIF"),
                             QStringLiteral("brief.pdf"), QStringLiteral("fehlt.tif"),
                             QStringLiteral("link.pdf"),  QStringLiteral("akte.TIF")};
  struct Seen {
    QString path;
    int image = 0;
    COleDateTime scanDate;
  };
  // Adds new documents on each call, so no pass can profit from what an earlier one has
  // remembered.
  const auto look = [&] {
    std::vector<Seen> seen;
    for (const QString& name : names) {
      CDokumentendatei* doc = Add(name);
      CountingTree tree;
      doc->InsertIntoTree(&tree, nullptr, FALSE);
      seen.push_back({doc->GetFullPath(), doc->GetImageIndex(), doc->GetScandatum()});
    }
    return seen;
  };
  // Has to run before any scope is opened, as this pass is the yardstick for the other two.
  const std::vector<Seen> alone = look();
  std::vector<Seen> listed;
  {
    CFolderFactsScope facts(m_dir.path());
    // There is no file x; a path is covered because of its folder, whether or not the file exists.
    ASSERT_NE(CFolderFacts::For(Path("x")), nullptr);
    listed = look();
  }
  EXPECT_EQ(CFolderFacts::For(Path("x")), nullptr);
  std::vector<Seen> handed;
  {
    // Naming the folder entry lets its children ask for the facts through their parent, without
    // first asking up the tree for the path. A document without a parent gets none.
    CFolderFactsScope facts(folder.folderPath, &folder);
    ASSERT_NE(CFolderFacts::ForChildrenOf(&folder), nullptr);
    EXPECT_EQ(CFolderFacts::ForChildrenOf(nullptr), nullptr);
    handed = look();
  }
  EXPECT_EQ(CFolderFacts::ForChildrenOf(&folder), nullptr);
  // The loop indexes all three lists with one counter, so equal sizes are a condition for it.
  ASSERT_EQ(alone.size(), listed.size());
  ASSERT_EQ(alone.size(), handed.size());
  for (size_t i = 0; i < alone.size(); ++i) {
    EXPECT_EQ(listed[i].path, alone[i].path) << names[qsizetype(i)].toStdString();
    EXPECT_EQ(listed[i].image, alone[i].image) << names[qsizetype(i)].toStdString();
    EXPECT_EQ(listed[i].scanDate, alone[i].scanDate) << names[qsizetype(i)].toStdString();
    EXPECT_EQ(handed[i].path, alone[i].path) << names[qsizetype(i)].toStdString();
    EXPECT_EQ(handed[i].image, alone[i].image) << names[qsizetype(i)].toStdString();
    EXPECT_EQ(handed[i].scanDate, alone[i].scanDate) << names[qsizetype(i)].toStdString();
  }
  // Agreement alone would also hold if all three passes were wrong in the same way, so some
  // answers are checked against fixed values.
  EXPECT_EQ(alone[1].path, Path("scan.tif"));
  EXPECT_EQ(alone[1].image, Image(DocumentIcon::kGross));
  EXPECT_NE(alone[1].scanDate, CDokumentendatei::NoScanDate());
  EXPECT_EQ(alone[2].path, Path("Brief.Pdf"));
  EXPECT_EQ(alone[3].image, Image(DocumentIcon::kFehlt));
  // The link itself is there but its target is not, and that counts as missing.
  EXPECT_EQ(alone[4].image, Image(DocumentIcon::kFehlt));
  // Neither akte.TIF nor akte.tif exists, so case is ignored; of the two candidates AKTE.tif comes
  // first, because K sorts before k in byte order.
  EXPECT_EQ(alone[5].path, Path("AKTE.tif"));
}

// The facts cover the folder's own files only, and an inner folder's
// scope gives way to the outer one when it ends.
TEST_F(DocumentIcons, FolderFactsCoverTheirOwnFolderAndNest) {
  ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("innen")));
  ASSERT_TRUE(WriteFile(Path("innen/a.tif"), "abc"));
  {
    CFolderFactsScope outer(m_dir.path() + QLatin1Char('/'));
    CFolderFacts* facts = CFolderFacts::For(Path("a.tif"));
    ASSERT_NE(facts, nullptr);
    // The listing holds subfolders as well as files.
    EXPECT_TRUE(facts->HasName(QStringLiteral("innen")));
    EXPECT_EQ(facts->ListedNameNoCase(QStringLiteral("INNEN")), QStringLiteral("innen"));
    EXPECT_TRUE(facts->ListedNameNoCase(QStringLiteral("aussen")).isNull());
    // The only a.tif lies in the inner folder, which the outer listing does not look into.
    EXPECT_FALSE(facts->FactsOf(QStringLiteral("a.tif")).exists);
    EXPECT_EQ(CFolderFacts::For(Path("innen/a.tif")), nullptr);
    // A neighbouring folder whose name merely starts with the same text; comparing bare prefixes
    // would wrongly take it in.
    EXPECT_EQ(CFolderFacts::For(m_dir.path() + QStringLiteral("x/a.tif")), nullptr);
    // The folder itself, with or without its "/", is covered, no other.
    EXPECT_EQ(CFolderFacts::ForFolder(m_dir.path()), facts);
    EXPECT_EQ(CFolderFacts::ForFolder(m_dir.path() + QLatin1Char('/')), facts);
    EXPECT_EQ(CFolderFacts::ForFolder(Path("innen")), nullptr);
    EXPECT_EQ(CFolderFacts::ForFolder(m_dir.path() + QStringLiteral("x")), nullptr);
    {
      CFolderFactsScope inner(Path("innen"));
      CFolderFacts* own = CFolderFacts::For(Path("innen/a.tif"));
      ASSERT_NE(own, nullptr);
      EXPECT_TRUE(own->FactsOf(QStringLiteral("a.tif")).exists);
      EXPECT_EQ(own->FactsOf(QStringLiteral("a.tif")).size, 3);
      // While the inner scope lives it alone answers, even for paths of the outer folder.
      EXPECT_EQ(CFolderFacts::For(Path("a.tif")), nullptr);
    }
    // The very same facts object is back, not a new reading of the folder.
    EXPECT_EQ(CFolderFacts::For(Path("a.tif")), facts);
    // A folder that cannot be read makes no facts.
    CFolderFactsScope missing(Path("gibt-es-nicht"));
    EXPECT_EQ(CFolderFacts::For(Path("gibt-es-nicht/a.tif")), nullptr);
    // The scope that found no folder does not push the outer one aside.
    EXPECT_EQ(CFolderFacts::For(Path("a.tif")), facts);
  }
  EXPECT_EQ(CFolderFacts::For(Path("a.tif")), nullptr);
  // An outer scope that ends first (kept to the end of a tree's
  // expansion) leaves the inner one answering, and nothing after both.
  auto outer = std::make_unique<CFolderFactsScope>(m_dir.path());
  auto inner = std::make_unique<CFolderFactsScope>(Path("innen"));
  outer.reset();
  EXPECT_NE(CFolderFacts::For(Path("innen/a.tif")), nullptr);
  EXPECT_EQ(CFolderFacts::For(Path("a.tif")), nullptr);
  inner.reset();
  // The end of the inner scope must not bring back the outer one, which is already gone.
  EXPECT_EQ(CFolderFacts::For(Path("innen/a.tif")), nullptr);
}

}  // namespace
