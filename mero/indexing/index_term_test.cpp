/*
 * Checks index terms first singly and then against a project. The single tests cover the stored
 * record, access to fields by name, and the RTF, plain text and XML forms. The IndexTermApply
 * tests share a fixture that writes files to a folder, adds a document for each page and one term
 * to a tree, and then apply the term and compare titles, flags, popups and error reports. The
 * popup factory and the error recorder are scoped objects that must exist before the term is
 * applied, because they record what happens during the run.
 */
#include "mero/indexing/index_term.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include "mero/documents/record_bytes_test_support.h"
#include "mero/framework/data_note.h"
#include "mero/indexing/indexing_classes.h"
#include "mero/indexing/indexing_test_support.h"

namespace {

constexpr double kTermStamp = 45301.5;

// Writes the record by hand in the order that Info() declares for version 1. The version is a
// parameter so that a test can also produce records that must be refused.
QByteArray TermRecord(int version, const char* name, const char* search, const char* replacement) {
  CRecordBytes b;
  b.Int(version).Note(7, kTermStamp, QStringLiteral("Indizierung - Begriff"));
  b.Text(QString::fromUtf8(name)).Text(QString::fromUtf8(search));
  b.Text(QString::fromUtf8(replacement));
  return b.Bytes();
}

TEST(IndexTerm, RecordOfVersionOneReadsAndWritesTheSameBytes) {
  RegisterIndexingClasses();
  const QByteArray bytes = TermRecord(1, "Rechnungen", "rechnung", "Rechnung");
  std::unique_ptr<CIndizierung___Begriff> term = LoadIndexingEntry<CIndizierung___Begriff>(bytes);
  ASSERT_NE(term, nullptr);
  EXPECT_EQ(term->GetBezeichnung(), QStringLiteral("Rechnungen"));
  EXPECT_EQ(term->GetSuchtext(), QStringLiteral("rechnung"));
  EXPECT_EQ(term->GetErsatztext(), QStringLiteral("Rechnung"));
  ASSERT_NE(term->GetDataNote(), nullptr);
  EXPECT_EQ(term->GetDataNote()->GetId(), 7);
  // Comparing all bytes also covers the parts of the note that are not checked above, such as its
  // stamp.
  EXPECT_EQ(StoreIndexingEntry(*term), bytes);
}

TEST(IndexTerm, UnknownRecordVersionsFailTheLoad) {
  // Info() declares version 1 alone, so both neighbours and a negative number must give a null
  // pointer.
  for (int version : {0, 2, -1}) {
    EXPECT_EQ(LoadIndexingEntry<CIndizierung___Begriff>(TermRecord(version, "a", "b", "c")),
              nullptr)
        << version;
  }
  // A record cut short is refused as well.
  QByteArray cut = TermRecord(1, "a", "b", "c");
  // The missing bytes are at the end of the record, where the replacement text is stored.
  cut.chop(2);
  EXPECT_EQ(LoadIndexingEntry<CIndizierung___Begriff>(cut), nullptr);
}

TEST(IndexTerm, FieldsByNamePlaceholdersAndTheReplacement) {
  CIndizierung___Begriff term;
  // A new term has no data note, and its id then reads as "-" and not as an empty text.
  EXPECT_EQ(term.GetFieldValue(QStringLiteral("DataNoteId")), QStringLiteral("-"));
  // Each value contains its field's name, as in "x Suchtext", so that two swapped fields would
  // show up in the checks below.
  for (const char* name : {"Bezeichnung", "Suchtext", "Ersatztext"})
    EXPECT_TRUE(term.SetFieldValue(QString::fromUtf8(name), QStringLiteral("x ") + name)) << name;
  // The "Key " form can be read but not set; the refused call leaves the value from the loop in
  // place, as the next reads show.
  EXPECT_FALSE(term.SetFieldValue(QStringLiteral("Key Suchtext"), QStringLiteral("y")));
  EXPECT_FALSE(term.SetFieldValue(QStringLiteral("Unbekannt"), QStringLiteral("y")));
  EXPECT_EQ(term.GetFieldValue(QStringLiteral("Key Suchtext")), QStringLiteral("x Suchtext"));
  EXPECT_EQ(term.GetFieldValue(QStringLiteral("Key Ersatztext")), QStringLiteral("x Ersatztext"));
  // Reading an unknown name gives an empty text, so only the setter tells that the field does not
  // exist.
  EXPECT_EQ(term.GetFieldValue(QStringLiteral("Unbekannt")), QString());
  EXPECT_EQ(term.GetDisplayName(), QStringLiteral("x Bezeichnung"));
  QString text = QStringLiteral("[Bezeichnung]|[Suchtext]|[Ersatztext]");
  term.ExpandPlaceholders(text);
  EXPECT_EQ(text, QStringLiteral("x Bezeichnung|x Suchtext|x Ersatztext"));

  // The search text is kept as typed; documents are searched for its
  // upper case and get the replacement, or the search text as typed.
  term.SetSuchtext(QStringLiteral("Müller"));
  // An empty replacement selects the other branch of GetReplacement, which answers the search text
  // as typed and not its upper-cased key.
  term.SetErsatztext(QString());
  EXPECT_EQ(term.GetSuchtext(), QStringLiteral("Müller"));
  EXPECT_EQ(term.GetSearchKey(), QStringLiteral("MÜLLER"));
  EXPECT_EQ(term.GetReplacement(), QStringLiteral("Müller"));
  term.SetErsatztext(QStringLiteral("Firma Müller"));
  EXPECT_EQ(term.GetReplacement(), QStringLiteral("Firma Müller"));
}

TEST(IndexTerm, RtfAndPlainText) {
  CIndizierung___Begriff term;
  term.SetBezeichnung(QStringLiteral("Rechnung"));
  term.SetSuchtext(QStringLiteral("rechnung"));
  term.SetErsatztext(QStringLiteral("Invoice"));
  // "Daten" opens before the search text, so the designation stays outside the indent. No list
  // title is passed here, and the closing codes therefore stand directly before the last "\par}".
  EXPECT_EQ(term.GetRtfText(),
            QStringLiteral("{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1031{\\fonttbl{\\f0\\fnil"
                           "\\fcharset0 Times New Roman;}}\\viewkind4\\uc1\\pard\\f0\\fs20\\tx3408"
                           "\\b\\f0\\fs28 Indizierung - Begriff\\b0\\fs20\\par "
                           "{\\b Bezeichnung}:\\tab Rechnung\\par "
                           "Daten\\par \\pard\\li568\\tx3408 "
                           "{\\b Suchtext}:\\tab rechnung\\par "
                           "{\\b Ersatztext}:\\tab Invoice\\par "
                           "\\pard\\li0 \\par}"));
  // The plain text has neither the class heading nor the "Daten" section, just one line for each
  // field.
  EXPECT_EQ(
      term.GetPlainText(),
      QStringLiteral("Bezeichnung:\tRechnung\r\nSuchtext:\trechnung\r\nErsatztext:\tInvoice\r\n"));
}

TEST(IndexTerm, XmlWritesTheFilledFieldsAndReadsThemBack) {
  RegisterIndexingClasses();
  CIndizierung___Begriff term;
  // The note's id 12 is expected as the iID attribute and again in the term that is read back.
  auto* note = new CDataNote;
  note->SetId(12);
  term.SetDataNote(note);
  term.SetBezeichnung(QStringLiteral("A & B"));
  // These texts hold characters that are markup in XML. They are compared through the element
  // tree, without writing it out as text in between.
  term.SetSuchtext(QStringLiteral("<Müller>"));
  TiXmlDocument xml;
  ASSERT_TRUE(term.WriteXml(&xml, QStringLiteral("Indizierung___Begriff")));
  const TiXmlElement* element = xml.FirstChildElement("Indizierung___Begriff");
  ASSERT_NE(element, nullptr);
  EXPECT_STREQ(element->Attribute("TypeOf"), "Indizierung___Begriff");
  EXPECT_STREQ(element->Attribute("iID"), "12");
  EXPECT_NE(element->FirstChildElement("Bezeichnung"), nullptr);
  EXPECT_NE(element->FirstChildElement("Suchtext"), nullptr);
  EXPECT_EQ(element->FirstChildElement("Ersatztext"), nullptr) << "empty fields are left out";

  CIndizierung___Begriff back;
  // Filled beforehand so that the check below proves that ReadXml empties a field whose element is
  // missing and does not just skip it.
  back.SetErsatztext(QStringLiteral("alt"));
  ASSERT_TRUE(back.ReadXml(element));
  EXPECT_EQ(back.GetBezeichnung(), QStringLiteral("A & B"));
  EXPECT_EQ(back.GetSuchtext(), QStringLiteral("<Müller>"));
  EXPECT_EQ(back.GetErsatztext(), QString()) << "a missing element is the empty text";
  ASSERT_NE(back.GetDataNote(), nullptr);
  EXPECT_EQ(back.GetDataNote()->GetId(), 12);
  EXPECT_FALSE(back.ReadXml(nullptr));
}

// The fixture project: page images with their recognised texts beside
// them in any case, a document kept out of the indexing, a PDF searched
// itself, a binary "text", and a folder whose name holds ".tif".
class IndexTermApply : public ::testing::Test {
 protected:
  // None of the titles "Scan 12" to "Scan 17" holds the search text, so with the fixture unchanged
  // a match can come only from a document's text.
  void SetUp() override {
    ASSERT_TRUE(disk.Write(QStringLiteral("A.tif"), "II*\0"));
    ASSERT_TRUE(disk.Write(QStringLiteral("A.TXT"), "RECHNUNG NR. 5"));
    ASSERT_TRUE(disk.Write(QStringLiteral("B.tif"), "II*\0"));
    ASSERT_TRUE(disk.Write(QStringLiteral("B.TXT"), "Rechnung"));
    ASSERT_TRUE(disk.Write(QStringLiteral("C.pdf"), "%PDF-1.4 Rechnung"));
    ASSERT_TRUE(disk.Write(QStringLiteral("D.tif"), "II*\0"));
    // The length is given because the second byte is zero and would end a plain literal. The 11
    // bytes are the two control bytes, the space and the eight letters.
    ASSERT_TRUE(disk.Write(QStringLiteral("D.txt"), QByteArray("\x01\x00 RECHNUNG", 11)));
    // With ".tif" in the folder name as well, the text is found only if the extension of the file
    // itself is exchanged, not the first ".tif" in the path.
    ASSERT_TRUE(disk.Write(QStringLiteral("Akten.tif/E.TIF"), "II*\0"));
    ASSERT_TRUE(disk.Write(QStringLiteral("Akten.tif/e.txt"), "eine rechnung"));
    ASSERT_TRUE(disk.Write(QStringLiteral("F.GIF"), "GIF89a"));
    ASSERT_TRUE(disk.Write(QStringLiteral("F.TXT"), "RECHNUNG"));
    // The documents carry names relative to this folder, so the path must be set before a term is
    // applied.
    tree.Root()->folderPath = disk.Q();
    a = tree.Root()->AddDocument(QStringLiteral("A.tif"), QStringLiteral("Scan 12"));
    b = tree.Root()->AddDocument(QStringLiteral("B.tif"), QStringLiteral("Scan 13"));
    b->SetNichtAutomatischIndizieren(TRUE);
    c = tree.Root()->AddDocument(QStringLiteral("C.pdf"), QStringLiteral("Scan 14"));
    d = tree.Root()->AddDocument(QStringLiteral("D.tif"), QStringLiteral("Scan 15"));
    e = tree.Root()->AddDocument(QStringLiteral("Akten.tif/E.TIF"), QStringLiteral("Scan 16"));
    f = tree.Root()->AddDocument(QStringLiteral("F.GIF"), QStringLiteral("Scan 17"));
    rule = tree.Root()->AddRule(QStringLiteral("Eingang"));
    // The replacement is left empty, so matching documents get the search text "Rechnung" itself
    // as their title.
    term = AddTerm(*rule, QStringLiteral("Rechnung"), QString());
  }

  // Declared before the tree, so the folder still exists while the tree is destroyed.
  CIndexingFixtureFolder disk;
  CIndexingTestDocument tree;
  // These pointers are for looking at the documents only; the fixture never deletes them.
  CDokumentendatei *a, *b, *c, *d, *e, *f;
  CAutomatische_Indizierung* rule;
  CIndizierung___Begriff* term;
};

TEST_F(IndexTermApply, TitlesAndFlagsTheDocumentsWhoseTextHoldsTheSearchText) {
  CScopedPopupFactory popups;
  // Six documents less the excluded b give 5. The document d counts as examined although its text
  // does not match.
  EXPECT_EQ(term->Apply(), 5) << "the excluded document is not examined";
  const struct {
    CDokumentendatei* document;
    const char* title;
    bool flagged;
  } expected[] = {
      {a, "Rechnung", true},  // its ".TXT" beside the page
      {b, "Scan 13", false},  // "nicht automatisch indizieren"
      {c, "Rechnung", true},  // a PDF is searched itself
      {d, "Scan 15", false},  // a binary text holds nothing
      {e, "Rechnung", true},  // ".txt" in small letters, in a folder named "Akten.tif"
      {f, "Rechnung", true},  // a GIF page has its text beside it too
  };
  for (const auto& x : expected) {
    SCOPED_TRACE(x.document->GetDateiname().toStdString());
    EXPECT_EQ(x.document->GetBezeichnung(), QString::fromUtf8(x.title));
    EXPECT_EQ(x.document->GetIstAutomatischIndiziert() != FALSE, x.flagged);
  }
  ASSERT_EQ(popups.titles, QStringList{QStringLiteral("Erstelle automatische Indizierung")});
  EXPECT_EQ(popups.popups[0]->GetUpper(), 6) << "every document is counted";
  // The popup moves once for each examined document, so it ends at 5 of 6.
  EXPECT_EQ(popups.popups[0]->moves, 5);
  EXPECT_TRUE(tree.IsModified());
}

TEST_F(IndexTermApply, TitleMatchesWithoutTheTextAndRunningTwiceChangesNothingMore) {
  // Only the title can match now: upper-cased it is "ALTE RECHNUNG", which holds the key
  // "RECHNUNG", while the text beside the page no longer does.
  a->SetBezeichnung(QStringLiteral("alte rechnung"));
  ASSERT_TRUE(disk.Write(QStringLiteral("A.TXT"), "nichts"));
  term->SetErsatztext(QStringLiteral("Invoice"));
  CScopedPopupFactory popups;
  term->Apply();
  EXPECT_EQ(a->GetBezeichnung(), QStringLiteral("Invoice"));
  const QStringList first = {a->GetBezeichnung(), c->GetBezeichnung(), e->GetBezeichnung()};
  // In this run a matches neither by title nor by text and keeps "Invoice". The texts of c and e
  // still match, but they get the title they already have.
  term->Apply();
  EXPECT_EQ(QStringList({a->GetBezeichnung(), c->GetBezeichnung(), e->GetBezeichnung()}), first);
}

TEST_F(IndexTermApply, CancellingAfterOneDocumentLeavesTheRestUntouched) {
  // With the argument 1 the popup cancels after its first move, so a is the last document to be
  // changed.
  CScopedPopupFactory popups(1);
  term->Apply();
  EXPECT_EQ(a->GetBezeichnung(), QStringLiteral("Rechnung"));
  EXPECT_TRUE(a->GetIstAutomatischIndiziert());
  // The documents b and d are left out because they would keep their titles even in a full run and
  // so prove nothing about cancelling.
  for (CDokumentendatei* later : {c, e, f}) {
    EXPECT_TRUE(later->GetBezeichnung().startsWith(QStringLiteral("Scan ")))
        << later->GetDateiname().toStdString();
    EXPECT_FALSE(later->GetIstAutomatischIndiziert());
  }
  EXPECT_EQ(popups.popups[0]->moves, 1);
}

TEST_F(IndexTermApply, AnEmptySearchTextIsRefusedWithAMessage) {
  CScopedErrorReports reports;
  CScopedPopupFactory popups;
  term->SetSuchtext(QString());
  // With a replacement set, a run that was not refused would have something to write into the
  // titles.
  term->SetErsatztext(QStringLiteral("Alles"));
  term->SetBezeichnung(QStringLiteral("leer"));
  EXPECT_EQ(term->Apply(), -1);
  ASSERT_EQ(reports.messages.size(), 1);
  EXPECT_TRUE(reports.messages[0].contains(QStringLiteral("\u201Eleer\u201C")))
      << reports.messages[0].toStdString();
  // An empty list shows that the refusal happens before ApplyIndexTerms creates its popup.
  EXPECT_TRUE(popups.titles.isEmpty());
  for (CDokumentendatei* document : {a, c, d, e, f})
    EXPECT_FALSE(document->GetIstAutomatischIndiziert());
}

TEST_F(IndexTermApply, AFailedWalkIsReported) {
  CScopedErrorReports reports;
  CScopedPopupFactory popups;
  // Makes the root folder fail during the walk. The exception must not reach the test;
  // ApplyIndexTerms turns it into one message and the answer -1.
  tree.Root()->failIndexing = true;
  EXPECT_EQ(term->Apply(), -1);
  ASSERT_EQ(reports.messages.size(), 1);
  EXPECT_TRUE(reports.messages[0].startsWith(
      QStringLiteral("Die automatische Indizierung wurde abgebrochen: ")));
}

TEST_F(IndexTermApply, TheApplyCommandAndATermWithoutDocument) {
  CScopedPopupFactory popups;
  // The tree is passed as the command's document, and the term is attached to it before it is
  // applied.
  EXPECT_TRUE(term->OnCommand(CIndizierung___Begriff::kCmdApply, 0, &tree));
  EXPECT_EQ(a->GetBezeichnung(), QStringLiteral("Rechnung"));
  // Not in a document: nothing is sent, the popup still comes and goes.
  CIndizierung___Begriff alone;
  alone.SetSuchtext(QStringLiteral("x"));
  // Having no document is not a failure: the number examined stays 0, and -1 is kept for a refused
  // term or a failed walk.
  EXPECT_EQ(alone.Apply(), 0);
  // One popup comes from the command and one from the term without a document.
  EXPECT_EQ(popups.titles.size(), 2);
}

}  // namespace
