/*
 * Tests the preview entry and its page: refilling and showing the lines, the clipboard formats,
 * framing by a layout, the way to a printer, and loading stored versions. The fixture relies on a
 * project with one preview entry and replaces process-wide hooks, so that no printer or progress
 * window is needed; TearDown has to take them out again. The last two tests use entries without a
 * project. The layout test needs pdftotext to read the printed PDF.
 */
#include "mero/reports/report_preview.h"

#include "mero/framework/data_note.h"
#include "mero/framework/progress.h"
#include "mero/layouts/form_layout.h"
#include "mero/layouts/layout_print.h"
#include "mero/layouts/page_settings.h"
#include "mero/layouts/text_element.h"
#include "mero/projects/form_pages_test_support.h"
#include "mero/reports/layout_report.h"
#include "mero/reports/report_classes.h"
#include "mero/reports/report_document.h"
#include "mero/reports/report_print.h"
#include "mero/reports/report_test_support.h"
#include "mero/services/edit_fields.h"
#include "platform/mfc/archive.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QPrinter>
#include <QTemporaryDir>

#include <tinyxml.h>

namespace {

using report_test::RunPeer;

class ReportPreviewTest : public FormPagesTest {
 protected:
  // The classes and hooks are in place before the base set-up runs, which may already use them. A
  // failed ASSERT here makes gtest skip the test body, so no test runs with a null preview.
  void SetUp() override {
    RegisterReportClasses();
    SetProgressPopupFactory(
        [](const QString&) { return std::make_unique<CSilentProgressPopup>(); });
    // No printer: a report printed at once goes into a PDF file.
    SetDefaultPrinterLookup([] { return QString(); });
    FormPagesTest::SetUp();
    Pump();
    ASSERT_NE(project->GetBerichtVorschau(), nullptr);
    ASSERT_EQ(project->GetBerichtVorschau()->GetSize(), 1);
    preview = static_cast<CBericht_Vorschau*>(project->GetBerichtVorschau()->GetAt(0));
  }
  // The hooks are global and the tests' chooser lambdas capture locals by reference, so they are
  // removed before the base is torn down and before a later test can call them.
  void TearDown() override {
    SetDefaultPrinterLookup(nullptr);
    SetLayoutPrinterChooser(nullptr);
    SetProgressPopupFactory(nullptr);
    FormPagesTest::TearDown();
  }
  CBericht_Vorschau_Dialog* PreviewPage() const {
    return dynamic_cast<CBericht_Vorschau_Dialog*>(Page());
  }
  CBericht_Vorschau* preview = nullptr;
};

TEST_F(ReportPreviewTest, ShownItRefillsWithTheStatistics) {
  EXPECT_FALSE(doc->IsModified());
  Select(preview);
  CBericht_Vorschau_Dialog* page = PreviewPage();
  ASSERT_NE(page, nullptr);
  auto* box = page->GetDlgItemAs<CMemoEdit>(CBericht_Vorschau_Dialog::kIdPreview);
  ASSERT_NE(box, nullptr);
  const QString shown = box->toPlainText();
  EXPECT_TRUE(shown.contains(QStringLiteral("Übersicht"))) << shown.toStdString();
  EXPECT_TRUE(shown.contains(QStringLiteral("0 Dokumente mit einer Gesamtfläche von 0,00 qm")));
  EXPECT_EQ(preview->GetLines()->GetSize(), 2);
  // Shown again: the same two lines, not four.
  Select(project);
  Select(preview);
  // The count stays 2 because Refresh empties the report and the lines before filling them again.
  EXPECT_EQ(preview->GetLines()->GetSize(), 2);
  EXPECT_EQ(PreviewPage()
                ->GetDlgItemAs<CMemoEdit>(CBericht_Vorschau_Dialog::kIdPreview)
                ->toPlainText()
                .count(QStringLiteral("Übersicht")),
            1);
  Grab(QStringLiteral("report_preview_page"));
}

TEST_F(ReportPreviewTest, BoxThatShowsTextTakesTheFreshLines) {
  Select(preview);
  CBericht_Vorschau_Dialog* page = PreviewPage();
  ASSERT_NE(page, nullptr);
  // The line is planted in the entry, and RefreshControls does not refill the report, so the box
  // must show just this line. The line end after "neu" comes from SetLines.
  preview->GetLines()->RemoveAll();
  preview->GetLines()->Add(QStringLiteral("neu"));
  page->RefreshControls();
  EXPECT_EQ(page->GetDlgItemAs<CMemoEdit>(CBericht_Vorschau_Dialog::kIdPreview)->toPlainText(),
            QStringLiteral("neu\n"));
}

TEST_F(ReportPreviewTest, ClipboardOffersThreeFormats) {
  std::unique_ptr<CEntryMimeData> data = preview->CreateDataSource();
  ASSERT_TRUE(data);
  EXPECT_TRUE(data->HasFormat(CBericht_Vorschau::Info().GetMimeType()));
  EXPECT_TRUE(data->HasFormat(QStringLiteral("text/rtf")));
  EXPECT_TRUE(data->HasFormat(QStringLiteral("text/plain")));
  EXPECT_TRUE(data->GetData(QStringLiteral("text/plain")).contains("Bericht Vorschau"));
}

TEST_F(ReportPreviewTest, LayoutChosenOnThePageFramesThePrintedPages) {
  ASSERT_TRUE(project->OnCommand(CProjekt::kCmdNewFormularlayout, 0, doc.get()));
  auto* layout = static_cast<CFormularlayout*>(project->GetFormularlayout()->GetAt(0));
  ASSERT_TRUE(layout->OnCommand(ID_ENTRY_NEW_CHILD + CFormularlayout::kChildLayouteinstellungen, 0,
                                doc.get()));
  ASSERT_TRUE(layout->OnCommand(ID_ENTRY_NEW_CHILD + CFormularlayout::kChildText, 0, doc.get()));
  // The list is not in the order of creation: the settings were added first, yet the text stands
  // at 0 and the settings at 1. The static casts rely on these places.
  auto* text = static_cast<CFormular_Text*>(layout->GetElementList()->GetAt(0));
  auto* settings = static_cast<CLayouteinstellungen*>(layout->GetElementList()->GetAt(1));
  // The fields are filled while another entry's page is shown (a page that
  // is left is saved into its entry).
  Pump();
  Select(project);
  layout->SetBezeichnung(QStringLiteral("Briefbogen"));
  layout->SetSchriftgroesse(11.0);
  text->SetText(QStringLiteral("Briefkopf Seite [Seite] von [Seiten]"));
  text->SetX(2.0);
  text->SetY(1.0);
  settings->SetStartY(8.0);
  settings->SetAbstandLinks(4.0);
  Pump();
  Select(preview);
  CBericht_Vorschau_Dialog* page = PreviewPage();
  ASSERT_NE(page, nullptr);
  auto* combo = page->GetDlgItemAs<QComboBox>(CBericht_Vorschau_Dialog::kIdLayout);
  ASSERT_NE(combo, nullptr);
  ASSERT_EQ(combo->count(), 2);
  EXPECT_EQ(combo->itemText(1), QStringLiteral("Briefbogen"));
  // Cleared here so that the check further down sees just the effect of choosing a layout.
  doc->SetModifiedFlag(FALSE);
  // setCurrentIndex does not emit activated, the signal the page listens to, so the handler is
  // called by hand.
  combo->setCurrentIndex(1);
  page->OnComboChosen(CBericht_Vorschau_Dialog::kIdLayout);
  auto* framed = dynamic_cast<CBericht_Layout*>(preview->GetReport());
  ASSERT_NE(framed, nullptr);
  EXPECT_EQ(framed->GetLayout(), layout);
  EXPECT_EQ(framed->GetOwner(), preview);
  EXPECT_FALSE(doc->IsModified());

  QTemporaryDir dir;
  const QString pdf = dir.filePath(QStringLiteral("bericht.pdf"));
  // With no default printer the print turns to this chooser, which sends the pages to the PDF
  // file. Returning true lets the printing go on.
  SetLayoutPrinterChooser([&](QPrinter& printer, QWidget*) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    return true;
  });
  page->OnFilePrint();
  ASSERT_FALSE(report_test::ReadFileBytes(pdf).isEmpty());
  // With -bbox pdftotext lists each word in an element of its own with its place in points, so the
  // words are searched one by one with their brackets.
  const QByteArray words =
      RunPeer("pdftotext", "poppler-utils", {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
  EXPECT_TRUE(words.contains(">Briefkopf<")) << words.constData();
  EXPECT_TRUE(words.contains(">1<"));
  // The report's own text starts at the layout's left margin (4 cm).
  const int at = words.indexOf(">Übersicht<");
  ASSERT_GE(at, 0);
  // Searches backwards from the word to the xMin of its own element.
  const int xMin = words.lastIndexOf("xMin=\"", at);
  const double x = words.mid(xMin + 6, 10).split('"').first().toDouble();
  // 4 cm are 4 / 2.54 * 72, about 113.4 points; the added term is 1.2, so the word has to begin
  // between about 112.6 and 116.6 points.
  const double margin = 4.0 / 2.54 * 72.0;
  EXPECT_NEAR(x, margin + 20.0 * 72.0 / 1200.0, 2.0);
  // After each frame the layout has its own data source again.
  EXPECT_EQ(layout->GetParentBericht(), nullptr);
}

// "&Drucken" prints at once on the default printer: no dialog and no
// choice is asked; only where no printer is installed is the PDF file's
// name asked for.
TEST_F(ReportPreviewTest, PrintingGoesToTheDefaultPrinterWithoutADialog) {
  QStringList chosen;
  // This chooser declines each time, so a true result from UseDefaultReportPrinter shows that it
  // was not asked.
  SetLayoutPrinterChooser([&](QPrinter& printer, QWidget*) {
    chosen << printer.docName();
    return false;
  });
  SetDefaultPrinterLookup([] { return QStringLiteral("Büro"); });
  QPrinter printer(QPrinter::HighResolution);
  // (Qt keeps the name only of a printer the system has.)
  ASSERT_TRUE(UseDefaultReportPrinter(printer, nullptr));
  EXPECT_TRUE(chosen.isEmpty());

  SetDefaultPrinterLookup([] { return QString(); });
  // The name set here comes back in chosen, which shows that the chooser gets a printer already
  // carrying the document name.
  printer.setDocName(QStringLiteral("Bericht"));
  EXPECT_FALSE(UseDefaultReportPrinter(printer, nullptr));
  EXPECT_EQ(chosen, QStringList{QStringLiteral("Bericht")});
  // The entry's "&Drucken" from the context menu asks the same.
  chosen.clear();
  // The chooser declines, so nothing is printed, yet OnCommand still reports the command as
  // handled.
  ASSERT_TRUE(preview->OnCommand(CBericht_Vorschau::kCmdPrint, 0, doc.get()));
  EXPECT_EQ(chosen.size(), 1);
  EXPECT_TRUE(prompt->Questions().empty());
}

// Writes an entry in each version and loads it again. The title set here does not come back:
// versions 1 and 4 do not store it, and 2 and 3 have it read and dropped. The note's id 42 returns
// from version 2 on, while version 1 has no note and gives "-".
TEST(ReportPreviewEntryTest, StoredVersionsLoad) {
  RegisterReportClasses();
  for (int version : {1, 2, 3, 4}) {
    SCOPED_TRACE(version);
    CBericht_Vorschau stored;
    stored.SetTitel(QStringLiteral("Anderer Titel"));
    stored.SetDataNote(new CDataNote);
    stored.GetDataNote()->SetId(42);
    stored.SetWriteVersion(version);
    const QByteArray bytes = stored.StoredBytes(QStringLiteral("bericht.qrf"));
    CArchive ar = CArchive::ForLoading(bytes, QStringLiteral("bericht.qrf"));
    CBericht_Vorschau loaded;
    loaded.Serialize(ar);
    EXPECT_EQ(loaded.GetTitel(), QStringLiteral("Bericht Vorschau"));
    EXPECT_EQ(loaded.GetFieldValue(QStringLiteral("DataNoteId")),
              version == 1 ? QStringLiteral("-") : QStringLiteral("42"));
  }
}

// The entry has no parent and so a plain, empty report, whose counters give 0 and 1.
TEST(ReportPreviewEntryTest, FieldsOfANewEntry) {
  RegisterReportClasses();
  CBericht_Vorschau entry;
  EXPECT_EQ(entry.GetFieldValue(QStringLiteral("DataNoteId")), QStringLiteral("-"));
  EXPECT_EQ(entry.GetFieldValue(QStringLiteral("Seite")), QStringLiteral("0"));
  EXPECT_EQ(entry.GetFieldValue(QStringLiteral("Seiten")), QStringLiteral("1"));
  EXPECT_EQ(entry.GetFieldValue(QStringLiteral("Key Titel")), QStringLiteral("Bericht Vorschau"));
  // Empty because the layout name cannot be read by name, not because no layout is chosen.
  EXPECT_EQ(entry.GetFieldValue(QStringLiteral("Formularlayout")), QString());
  EXPECT_FALSE(entry.SetFieldValue(QStringLiteral("Seite"), QStringLiteral("3")));
  EXPECT_TRUE(entry.SetFieldValue(QStringLiteral("Preview"), QStringLiteral("p")));
  QString text = QStringLiteral("[Titel]/[Preview] [Seite]/[Seiten]");
  entry.ExpandPlaceholders(text);
  EXPECT_EQ(text, QStringLiteral("Bericht Vorschau/p 0/1"));
  TiXmlDocument xml;
  ASSERT_TRUE(entry.WriteXml(&xml, QStringLiteral("Eintrag")));
  const TiXmlElement* element = xml.FirstChildElement();
  ASSERT_NE(element, nullptr);
  EXPECT_STREQ(element->Attribute("TypeOf"), "Bericht_Vorschau");
  EXPECT_EQ(element->Attribute("iID"), nullptr);
  // Preview holds "p" by now, yet the element stays without children.
  EXPECT_EQ(element->FirstChild(), nullptr);
}

}  // namespace
