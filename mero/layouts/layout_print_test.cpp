/*
 * Checks drawn layouts by their results: a rendered picture against a stored one, a printed PDF
 * read back with the poppler tools, and the faults that a job reports. The tests share one sample
 * layout whose placeholders are answered partly by the layout and partly by an owner entry. That
 * owner has to be attached for the time of drawing, through a scope around the rendering or as an
 * argument of PrintPage. Helpers turn pictures into pixel counts and PDF words into places in
 * points, so that expectations can be written in centimetres.
 */
#include "mero/layouts/layout_print.h"

#include "mero/framework/framework_prompt_test_support.h"
#include "mero/framework/tree_document.h"
#include "mero/layouts/element_condition.h"
#include "mero/layouts/element_group.h"
#include "mero/layouts/form_layout.h"
#include "mero/layouts/layout_classes.h"
#include "mero/layouts/layout_test_support.h"
#include "mero/layouts/line_element.h"
#include "mero/layouts/picture_element.h"
#include "mero/layouts/text_element.h"
#include "platform/ui/application.h"
#include "platform/ui/ui_test_support.h"
#include "platform/win/common_test_support.h"
#include "platform/win/tool_test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace layout_print_test {

// The sample layout: texts with placeholders in three alignments, a rule,
// a frame, a picture and two groups, of which only one holds.
struct SampleLayout {
  // The application has to exist before fonts and pictures are used, so it is made sure of first.
  SampleLayout() {
    ui::EnsureGuiApplication();
    RegisterLayoutClasses();
    // The path puts the project into the temporary folder, and the picture element below names its
    // file without a folder, relative to the project.
    document.SetPathName(dir.filePath(QStringLiteral("projekt.qrf")));
    layout.AttachToDocument(&document);
    layout.SetBezeichnung(QStringLiteral("Rechnung"));
    // An assertion that returns cannot be used in a constructor, so this only records the failure
    // and goes on.
    EXPECT_TRUE(WriteTestBitmap(dir.filePath(QStringLiteral("logo.bmp")), 100, 50));
    // Bezeichnung is missing here on purpose of the lookup order: the layout answers it itself
    // with "Rechnung", and the owner is asked for the other fields.
    owner.fields = {{"Nummer", "4711"},
                    {"Kunde", QStringLiteral("Müller & Söhne")},
                    {"Datum", "16.12.2026"},
                    {"Art", "Rechnung"},
                    {"Seite", "1"}};
    // The order of these calls gives the elements their indices. The logo is the sixth child, and
    // a test fetches it with index 5.
    Frame(0.5, 0.2, 9.5, 5.8, 2, true);
    Text("[Bezeichnung] Nr. [Nummer]", 1.0, 0.5, 14, 0, true, false);
    Text("[Datum]", 9.0, 0.5, 10, CFormular_Text::kRechts, false, true);
    Text("Kunde: [Kunde]", 1.0, 1.5, 10, 0, false, false);
    Frame(1.0, 2.3, 9.0, 2.3, 4, false);
    auto* logo = AppendLayoutChild<CFormular_Bitmap>(layout, CFormularlayout::kBerichtelement);
    logo->SetDateiname(QStringLiteral("logo.bmp"));
    logo->SetX(6.0);
    logo->SetY(1.2);
    logo->SetHoehe(1.0);
    // The owner's Art is "Rechnung", so the first group's condition holds and its text is drawn.
    // The second compares with "Gutschrift" and stays hidden.
    Group("Rechnung", "nur bei Rechnungen", 3.0);
    Group("Gutschrift", "nie zu sehen", 3.8);
    Text("Seite [Seite]", 5.0, 5.0, 10, CFormular_Text::kZentriert, false, false);
  }
  CFormular_Text* Text(const char* text, double x, double y, int size, int align, bool bold,
                       bool italic, CPatternEntry* parent = nullptr,
                       int list = CFormularlayout::kBerichtelement) {
    // Without a parent the text goes into the layout itself. With one, the list has to be an index
    // of that parent's lists, as Group passes it.
    auto* element = AppendLayoutChild<CFormular_Text>(parent ? *parent : layout, list);
    element->SetText(QString::fromUtf8(text));
    element->SetX(x);
    element->SetY(y);
    element->SetSchriftname(QStringLiteral("DejaVu Sans"));
    element->SetSchriftgroesse(size);
    element->SetAusrichtung(align);
    element->SetFett(bold);
    element->SetKursiv(italic);
    return element;
  }
  void Frame(double x, double y, double x2, double y2, int width, bool rectangle) {
    auto* line = AppendLayoutChild<CFormular_Linie>(layout, CFormularlayout::kBerichtelement);
    line->SetX(x);
    line->SetY(y);
    line->SetX2(x2);
    line->SetY2(y2);
    line->SetStrichstaerke(width);
    line->SetRechteck(rectangle);
  }
  void Group(const char* art, const char* text, double y) {
    using G = CFormular_Zeichenelementgruppe;
    auto* group = AppendLayoutChild<G>(layout, CFormularlayout::kBerichtelement);
    // The relation is left as a new condition has it, which draws the group when both texts are
    // equal after the placeholders are filled in.
    auto* condition = AppendLayoutChild<CFormularbedingung>(*group, G::kBedingungen);
    condition->SetText1(QStringLiteral("[Art]"));
    condition->SetText2(QString::fromUtf8(art));
    Text(text, 1.0, y, 10, 0, false, false, group, G::kElemente);
  }

  // Members are destroyed in reverse order, so the layout goes before the owner and the document
  // it is attached to, and the folder goes last.
  QTemporaryDir dir;
  CTreeDocument document;
  CFieldOwnerEntry owner;
  CFormularlayout layout;
};

// Runs a public tool; a missing tool fails the test with its name.
bool RunPeer(const char* tool, const char* package, const QStringList& arguments,
             const QString& output) {
  std::vector<std::string> argv;
  for (const QString& argument : arguments) argv.push_back(argument.toStdString());
  // Only exit code 0 counts as success. What the tool writes goes to the output file.
  return test_support::RunPeerTool(tool, package, argv, output.toStdString()) == 0;
}

QString ReadAll(const QString& path) {
  QFile file(path);
  // A file that cannot be opened reads as empty, so the check on its content fails in the caller.
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The words of the PDF's first page with their top left corners (points).
QMap<QString, QPointF> WordPlaces(const QString& pdf, const QString& scratch) {
  // Stays empty when the tool fails, and the callers' checks for a word then fail. The tool writes
  // its result to scratch and its messages to a log beside it.
  QMap<QString, QPointF> places;
  if (!RunPeer("pdftotext", "poppler-utils",
               {QStringLiteral("-bbox"), QStringLiteral("-f"), QStringLiteral("1"),
                QStringLiteral("-l"), QStringLiteral("1"), pdf, scratch},
               scratch + QStringLiteral(".log")))
    return places;
  // Captures 1 and 2 are the left and top edge, which become the place; capture 5 is the word. The
  // right and bottom edge are matched but not used.
  static const QRegularExpression word(QStringLiteral(
      "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)"
      "</word>"));
  auto it = word.globalMatch(ReadAll(scratch));
  while (it.hasNext()) {
    const QRegularExpressionMatch m = it.next();
    // The output is markup, so the ampersand of "Müller & Söhne" arrives escaped.
    const QString text = m.captured(5).replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    // For a word that occurs more than once the first place is kept.
    if (!places.contains(text))
      places.insert(text, QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()));
  }
  return places;
}

double CmToPoints(double cm) {
  // An inch is 2.54 cm or 72 points, so 1 cm is about 28.3 points.
  return cm / 2.54 * 72.0;
}

// How many pixels of the picture are darker than white by more than a
// quarter of the grey range: what an element draws.
qint64 InkedPixels(const QImage& image) {
  const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
  qint64 inked = 0;
  for (int y = 0; y < grey.height(); ++y) {
    // Rows are fetched one by one because the lines of an image may be padded at their ends.
    const uchar* row = grey.constScanLine(y);
    for (int x = 0; x < grey.width(); ++x)
      if (row[x] < 255 - 64) ++inked;
  }
  return inked;
}

// How many pixels differ by more than a quarter of the grey range.
qint64 DifferingPixels(const QImage& a, const QImage& b) {
  // Pictures of different sizes cannot be compared point by point. Counting every pixel as
  // different makes the comparison fail.
  if (a.size() != b.size()) return a.width() * qint64(a.height());
  const QImage ga = a.convertToFormat(QImage::Format_Grayscale8);
  const QImage gb = b.convertToFormat(QImage::Format_Grayscale8);
  qint64 differing = 0;
  for (int y = 0; y < ga.height(); ++y) {
    const uchar* ra = ga.constScanLine(y);
    const uchar* rb = gb.constScanLine(y);
    for (int x = 0; x < ga.width(); ++x)
      if (std::abs(int(ra[x]) - int(rb[x])) > 64) ++differing;
  }
  return differing;
}

}  // namespace layout_print_test

TEST(LayoutPrint, TheSampleAt600DpiLooksAsStored) {
  layout_print_test::SampleLayout t;
  // Has to live until the picture is rendered. Without it the owner's fields would not be found.
  const CLayoutDataSourceScope drawing(t.layout, &t.owner);
  // 10 x 6 cm at 600 dpi.
  const QImage image = RenderLayoutImage(t.layout, 600, QSize(2362, 1417));
  ASSERT_FALSE(image.isNull());
  // The picture is saved before any comparison, so it is there to look at when the test fails.
  const QString shown = QDir(ui::test::OutputDir()).filePath(QStringLiteral("sample_layout.png"));
  image.convertToFormat(QImage::Format_Grayscale8).save(shown);
  std::printf("sample layout: %s\n", shown.toLocal8Bit().constData());
  const QString golden = qEnvironmentVariable("MERO_SOURCE_DIR") +
                         QStringLiteral("/mero/layouts/golden/sample_layout_600dpi.png");
  // With this variable set, the stored picture is written anew, and the comparison below then runs
  // against the picture just made.
  if (qEnvironmentVariableIsSet("MERO_WRITE_GOLDEN")) {
    ASSERT_TRUE(image.convertToFormat(QImage::Format_Grayscale8).save(golden));
  }
  const QImage stored(golden);
  ASSERT_FALSE(stored.isNull()) << golden.toStdString();
  // Fonts are those of fonts-dejavu-core; small differences of the
  // rasteriser are tolerated, a moved or missing element is not: the
  // tolerance is a quarter of what the smallest element that the picture
  // shows draws alone (each element drawn on a page of its own).
  const int elements = static_cast<int>(t.layout.GetElementList()->GetSize());
  ASSERT_GT(elements, 0);
  qint64 smallest = -1;
  for (int shown = 0; shown < elements; ++shown) {
    layout_print_test::SampleLayout alone;
    // Runs from the end, so that removing an element does not move the ones still to be visited.
    for (int i = elements - 1; i >= 0; --i) {
      if (i == shown) continue;
      auto* element = dynamic_cast<CPatternEntry*>(alone.layout.GetElementList()->GetAt(i));
      ASSERT_NE(element, nullptr) << i;
      ASSERT_TRUE(element->RemoveFromParent()) << i;
    }
    ASSERT_EQ(alone.layout.GetElementList()->GetSize(), 1);
    // The fresh sample has an owner of its own. The scope above serves the other layout only.
    const CLayoutDataSourceScope drawingAlone(alone.layout, &alone.owner);
    const qint64 ink =
        layout_print_test::InkedPixels(RenderLayoutImage(alone.layout, 600, image.size()));
    std::printf("element %d draws %lld pixels\n", shown, static_cast<long long>(ink));
    // An element that draws nothing, such as the group whose condition fails, is passed over.
    // Counted, it would bring the tolerance down to zero.
    if (ink > 0 && (smallest < 0 || ink < smallest)) smallest = ink;
  }
  ASSERT_GT(smallest, 0);
  const qint64 differing = layout_print_test::DifferingPixels(image, stored);
  std::printf("%lld pixels differ from the stored picture (fewer than %lld may)\n",
              static_cast<long long>(differing), static_cast<long long>(smallest / 4));
  // If the smallest element drew 4000 pixels, fewer than 1000 might differ, while its loss would
  // change all 4000.
  EXPECT_LT(differing, smallest / 4) << differing << " pixels differ";
}

TEST(LayoutPrint, PrintsToPdfWithTheTextsAtTheirPlacesOnA4) {
  layout_print_test::SampleLayout t;
  CFrameworkPromptRecorder prompt;
  const QString pdf = t.dir.filePath(QStringLiteral("layout.pdf"));
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(pdf);
  printer.setPageSize(QPageSize(QPageSize::A4));
  printer.setResolution(600);
  // Takes the margins away, so that the layout's centimetres count from the corner of the sheet.
  // The places checked below depend on it.
  PrepareLayoutPrinter(printer);
  CLayoutPrintJob job(printer);
  ASSERT_TRUE(job.Begin());
  for (int page = 0; page < 3; ++page) {
    // The owner is asked again on each page, so the page number can change between two pages of
    // the same job.
    t.owner.fields[QStringLiteral("Seite")] = QString::number(page + 1);
    job.PrintPage(t.layout, &t.owner);
    EXPECT_EQ(t.layout.GetParentBericht(), nullptr) << "the owner is put back after each page";
  }
  ASSERT_TRUE(job.End());
  EXPECT_TRUE(prompt.errors.isEmpty()) << prompt.errors.join(QLatin1Char('|')).toStdString();
  // The three pages share the job's session. With a session for each page the count would not stay
  // at 1 for the job.
  EXPECT_EQ(job.GetSession().GetDecodeCount(), 1) << "the logo is decoded once per job";

  QString info;
  ASSERT_TRUE(layout_print_test::RunPeer("pdfinfo", "poppler-utils", {pdf},
                                         t.dir.filePath(QStringLiteral("info.txt"))));
  info = layout_print_test::ReadAll(t.dir.filePath(QStringLiteral("info.txt")));
  EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+3\\n"))))
      << info.toStdString();
  // A4 is 210 by 297 mm, which is 595.3 by 841.9 points. The height may therefore be written as
  // 841 or 842.
  EXPECT_TRUE(info.contains(QRegularExpression(
      QStringLiteral("Page size:\\s+595(\\.\\d+)? x 84[12](\\.\\d+)? pts \\(A4\\)"))))
      << info.toStdString();

  // The fonts go with the file, with their map to Unicode.
  std::string unfit;
  EXPECT_GT(
      test_support::PdfFontCount(pdf.toStdString(),
                                 t.dir.filePath(QStringLiteral("fonts.txt")).toStdString(), &unfit),
      0);
  EXPECT_EQ(unfit, "");

  const QMap<QString, QPointF> words =
      layout_print_test::WordPlaces(pdf, t.dir.filePath(QStringLiteral("words.html")));
  using layout_print_test::CmToPoints;
  // These words begin left-aligned texts, so their left edge is the element's X. "Rechnung" is the
  // filled placeholder that opens the title.
  const struct {
    const char* word;
    double x, y;  // centimetres of the word's left edge and top
  } expected[] = {
      {"Rechnung", 1.0, 0.5},
      {"Kunde:", 1.0, 1.5},
      {"nur", 1.0, 3.0},
  };
  for (const auto& e : expected) {
    ASSERT_TRUE(words.contains(QString::fromUtf8(e.word))) << e.word;
    const QPointF at = words.value(QString::fromUtf8(e.word));
    // The tolerances are in points: 1.5 are about half a millimetre. The top gets more, since the
    // word's box depends on the font's height too.
    EXPECT_NEAR(at.x(), CmToPoints(e.x), 1.5) << e.word;
    EXPECT_NEAR(at.y(), CmToPoints(e.y), 2.5) << e.word;
  }
  EXPECT_TRUE(words.contains(QStringLiteral("4711")));
  EXPECT_TRUE(words.contains(QStringLiteral("Müller")));
  EXPECT_FALSE(words.contains(QStringLiteral("nie"))) << "the failing group prints nothing";
  // The date ends at 9 cm, the page number is centred on 5 cm.
  ASSERT_TRUE(words.contains(QStringLiteral("16.12.2026")));
  // The date is right-aligned, so its left edge lies before 9 cm, which is 255 points. The lower
  // bound of 6.5 cm keeps it from passing when it stands far too much to the left.
  EXPECT_LT(words.value(QStringLiteral("16.12.2026")).x(), CmToPoints(9.0));
  EXPECT_GT(words.value(QStringLiteral("16.12.2026")).x(), CmToPoints(6.5));
  ASSERT_TRUE(words.contains(QStringLiteral("Seite")));
  // A centred text begins before its X. "Seite" is its first word and has to start between 3.5 and
  // 5 cm.
  EXPECT_LT(words.value(QStringLiteral("Seite")).x(), CmToPoints(5.0));
  EXPECT_GT(words.value(QStringLiteral("Seite")).x(), CmToPoints(3.5));
}

TEST(LayoutPrint, WhatGoesWrongOnThePagesIsReportedOncePerJob) {
  layout_print_test::SampleLayout t;
  CFrameworkPromptRecorder prompt;
  // The sixth element of the sample is its logo. Its new file name points to a file that the
  // sample never writes.
  auto* picture = static_cast<CFormular_Bitmap*>(t.layout.GetElementList()->GetAt(5));
  picture->SetDateiname(QStringLiteral("fehlt.bmp"));
  auto* failing = new CFailingElement;
  // The element is handed to the layout's list, and the test does not delete it.
  failing->AddChild(t.layout.ListRef(CFormularlayout::kBerichtelement), &t.layout, FALSE);
  const QString pdf = t.dir.filePath(QStringLiteral("unvollständig.pdf"));
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(pdf);
  printer.setResolution(300);
  // Faults on the pages do not make the print fail: the result is true as long as the printer
  // finishes and at least one page was printed.
  EXPECT_TRUE(PrintLayout(t.layout, printer, 4));
  ASSERT_EQ(prompt.errors.size(), 1) << "one report for the four pages";
  EXPECT_EQ(prompt.errors[0],
            QStringLiteral("Das Formularlayout wurde nicht vollständig gedruckt"));
  EXPECT_TRUE(QFileInfo(pdf).size() > 0) << "what could be drawn is printed";
  // The screen preview reports nothing: it shows what it can.
  prompt.errors.clear();
  CLayoutDrawSession session;
  RenderLayoutImage(t.layout, 96, A4Pixels(96), &session);
  // One fault is the missing picture and the other the failing element. They stay in the session
  // that was passed in, and nothing is reported unless the caller asks for it.
  EXPECT_EQ(session.GetFaults().size(), 2);
  EXPECT_TRUE(prompt.errors.isEmpty());
}
