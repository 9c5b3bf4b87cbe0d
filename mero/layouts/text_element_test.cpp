/*
 * Checks CFormular_Text on its own and inside a layout. OneText registers the classes, appends one
 * element to a layout and draws the page on a recording canvas, so the tests compare the place,
 * font and filled text of the calls. The other tests use a lone element and cover access to fields
 * by name, the XML form and the stored record versions. Expected decimals depend on the decimal
 * separator option, which the tests set for their own scope.
 */
#include "mero/layouts/text_element.h"

#include "mero/layouts/form_layout.h"
#include "mero/layouts/layout_classes.h"
#include "mero/layouts/layout_test_support.h"

#include <gtest/gtest.h>

namespace text_element_test {

// A layout with one text element, drawn on a recording canvas.
struct OneText {
  OneText() {
    RegisterLayoutClasses();
    text = AppendLayoutChild<CFormular_Text>(layout, CFormularlayout::kBerichtelement);
  }
  // The resolution is set anew on each call, so a value put on the canvas by a test would be
  // overwritten; calls from earlier passes are dropped.
  QStringList Draw(int dpi = 600) {
    canvas.resolutionX = canvas.resolutionY = dpi;
    canvas.calls.clear();
    layout.DrawPage(&canvas, nullptr);
    return canvas.Lines();
  }
  CFormularlayout layout;
  CFormular_Text* text = nullptr;
  CRecordingCanvas canvas;
};

}  // namespace text_element_test

TEST(TextElement, DrawsItsFilledTextInItsFontAtItsPlace) {
  const CScopedDecimalSeparator comma(QStringLiteral(","));
  text_element_test::OneText t;
  t.layout.SetBezeichnung(QStringLiteral("Rechnung"));
  t.text->SetBezeichnung(QStringLiteral("Titel"));
  // The element's own "Titel" wins over the layout's "Rechnung". "Schriftgröße Tabelle" is no
  // field of the element and is answered further up with 12,00, and the unknown "[fehlt]" vanishes
  // with its brackets.
  t.text->SetText(QStringLiteral("[Bezeichnung] zu [Schriftgröße Tabelle] / [fehlt]!"));
  t.text->SetX(2.5);
  t.text->SetY(1.0);
  t.text->SetSchriftname(QStringLiteral("DejaVu Sans"));
  t.text->SetSchriftgroesse(10);
  t.text->SetFett(TRUE);
  t.canvas.printing = true;
  // 2.5 cm at 600 dots per inch is 590.6, rounded to 591, and 1 cm is 236. Ten points are 10 * 600
  // / 72 = 83.3 device units, passed as the negative height -83.
  EXPECT_EQ(t.Draw(),
            QStringList{QStringLiteral("Text (591,236) \"Titel zu 12,00 / !\" DejaVu Sans h-83 "
                                       "w700 i0 left")});
  t.text->SetFett(FALSE);
  t.text->SetKursiv(TRUE);
  const struct {
    // The values 3 and -1 lie outside the enum and must be drawn as left.
    int alignment;
    const char* name;
  } alignments[] = {{0, "left"}, {1, "right"}, {2, "center"}, {3, "left"}, {-1, "left"}};
  for (const auto& a : alignments) {
    t.text->SetAusrichtung(a.alignment);
    const QStringList lines = t.Draw();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral(" w400 i1 ") + QString::fromLatin1(a.name)))
        << lines[0].toStdString();
  }
  // A face name holds 31 characters; a canvas without attributes writes
  // in its current font.
  t.text->SetSchriftname(QString(40, QLatin1Char('A')));
  t.Draw();
  // Of the 40 characters set, the first 31 reach the canvas.
  EXPECT_EQ(t.canvas.calls[0].font.face, QString(31, QLatin1Char('A')));
  t.canvas.attributes = false;
  t.Draw();
  EXPECT_FALSE(t.canvas.calls[0].hasFont);
}

TEST(TextElement, AnElementWithoutANameAsksItsParents) {
  text_element_test::OneText t;
  t.layout.SetBezeichnung(QStringLiteral("Rechnung"));
  t.text->SetText(QStringLiteral("[Bezeichnung]"));
  EXPECT_EQ(t.text->GetExpandedText(), QStringLiteral("Rechnung"));
  t.text->SetBezeichnung(QStringLiteral("eigener Name"));
  // Nothing is remembered between calls: the same text now takes the element's own name, which is
  // asked before the layout's.
  EXPECT_EQ(t.text->GetExpandedText(), QStringLiteral("eigener Name"));
  // "leerwert" answers with an empty value.
  t.text->SetBezeichnung(QStringLiteral("leerwert"));
  // An empty answer is still an answer: the search ends at the element and does not go on to the
  // layout's "Rechnung".
  EXPECT_EQ(t.text->GetExpandedText(), QString());
  // A line break is no line break on the page.
  t.text->SetText(QStringLiteral("eins\r\nzwei"));
  t.Draw();
  // Both characters reach the canvas unchanged in a single call; the element does not split the
  // text.
  EXPECT_EQ(t.canvas.Texts(), QStringList{QStringLiteral("eins\r\nzwei")});
}

TEST(TextElement, ATextThatNamesItselfEndsAndTheNextElementsStillDraw) {
  text_element_test::OneText t;
  t.text->SetText(QStringLiteral("[Text]"));
  auto* second = AppendLayoutChild<CFormular_Text>(t.layout, CFormularlayout::kBerichtelement);
  second->SetText(QStringLiteral("danach"));
  t.Draw();
  // The element's own field answers "[Text]" with "[Text]", which is kept as written, and the
  // following element is drawn as usual.
  EXPECT_EQ(t.canvas.Texts(), (QStringList{QStringLiteral("[Text]"), QStringLiteral("danach")}));
  // Through a second field of its own: Text holds [Bezeichnung], whose
  // value holds [Text] again.
  t.text->SetText(QStringLiteral("<[Bezeichnung]>"));
  t.text->SetBezeichnung(QStringLiteral("B:[Text]"));
  t.Draw();
  // Filling "[Bezeichnung]" gives "B:[Text]". The value of Text leads back to Bezeichnung, so this
  // inner placeholder is kept and the text ends after one round.
  EXPECT_EQ(t.canvas.Texts(),
            (QStringList{QStringLiteral("<B:[Text]>"), QStringLiteral("danach")}));
}

TEST(TextElement, FieldsByNameAndPlaceholders) {
  const CScopedDecimalSeparator comma(QStringLiteral(","));
  CFormular_Text text;
  text.SetX(2.5);
  EXPECT_EQ(text.GetFieldValue(QStringLiteral("x")), QStringLiteral("2,50"));
  {
    // Holds for this block only; the comma is back for the lines after it. With ";" as the option,
    // the number is shown with a point.
    const CScopedDecimalSeparator other(QStringLiteral(";"));
    EXPECT_EQ(text.GetFieldValue(QStringLiteral("x")), QStringLiteral("2.50"));
  }
  EXPECT_TRUE(text.SetFieldValue(QStringLiteral("y"), QStringLiteral("1,25")));
  EXPECT_EQ(text.GetY(), 1.25);
  EXPECT_TRUE(text.SetFieldValue(QStringLiteral("fett"), QStringLiteral("ja")));
  EXPECT_TRUE(text.GetFett());
  // The call succeeds although "-1" does not count as yes: it switches the flag off, so the return
  // value says that the field was set, not what it became.
  EXPECT_TRUE(text.SetFieldValue(QStringLiteral("fett"), QStringLiteral("-1")));
  EXPECT_FALSE(text.GetFett());
  // The leading number is taken and the rest of the text ignored.
  EXPECT_TRUE(text.SetFieldValue(QStringLiteral("Schriftgröße"), QStringLiteral("12 pt")));
  EXPECT_EQ(text.GetSchriftgroesse(), 12);
  text.SetText(QStringLiteral("T"));
  EXPECT_EQ(text.GetFieldValue(QStringLiteral("Key Text")), QStringLiteral("T"));
  // "Key Text" and "DataNoteId" can be read by name but not set.
  EXPECT_FALSE(text.SetFieldValue(QStringLiteral("Key Text"), QStringLiteral("x")));
  EXPECT_EQ(text.GetFieldValue(QStringLiteral("DataNoteId")), QStringLiteral("-"));
  EXPECT_FALSE(text.SetFieldValue(QStringLiteral("DataNoteId"), QStringLiteral("7")));
  QString placeholders = QStringLiteral("[x]|[y]|[Schriftgröße]|[Ausrichtung]|[fett]|[Text]");
  text.ExpandPlaceholders(placeholders);
  // The string is changed in place. Numbers and texts are filled, the untouched alignment gives 0,
  // and the placeholder of the flag stays as written.
  EXPECT_EQ(placeholders, QStringLiteral("2,50|1,25|12|0|[fett]|T"));
}

TEST(TextElement, XmlFormHoldsOnlyWhatDiffersFromTheDefaults) {
  RegisterLayoutClasses();
  CFormular_Text text;
  EXPECT_EQ(XmlOf(text), QStringLiteral("<Berichtelement TypeOf=\"Formular_Text\" />"));
  // Decimals are written with "." whatever the options say, so that they
  // read back; "," is read as well.
  const CScopedDecimalSeparator semicolon(QStringLiteral(";"));
  text.SetBezeichnung(QStringLiteral("Kopf"));
  text.SetText(QStringLiteral("[Kunde]"));
  text.SetX(1.5);
  text.SetSchriftname(QStringLiteral("Arial"));
  text.SetSchriftgroesse(12);
  text.SetAusrichtung(2);
  text.SetKursiv(TRUE);
  const QString xml = XmlOf(text);
  // Whole numbers and flags become attributes, texts and decimals child elements, and
  // "Schriftgröße" is written as "Schriftgrose". Fields still at their default, such as y and
  // fett, are left out.
  EXPECT_EQ(xml, QStringLiteral("<Berichtelement TypeOf=\"Formular_Text\" Schriftgrose=\"12\" "
                                "Ausrichtung=\"2\" kursiv=\"Y\"><Bezeichnung>Kopf</Bezeichnung>"
                                "<Text>[Kunde]</Text><x>1.50</x><Schriftname>Arial</Schriftname>"
                                "</Berichtelement>"))
      << xml.toStdString();
  std::unique_ptr<CFormular_Text> read = FromXml<CFormular_Text>(xml);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->GetX(), 1.5);
  EXPECT_EQ(read->GetBezeichnung(), QStringLiteral("Kopf"));
  EXPECT_EQ(read->GetSchriftgroesse(), 12);
  EXPECT_EQ(read->GetAusrichtung(), 2);
  EXPECT_TRUE(read->GetKursiv());
  EXPECT_FALSE(read->GetFett());
  read = FromXml<CFormular_Text>(QStringLiteral(
      "<Berichtelement TypeOf=\"Formular_Text\" fett=\"y\"><y>1,50</y></Berichtelement>"));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->GetY(), 1.5);
  // A field that the XML does not mention keeps its default.
  EXPECT_EQ(read->GetX(), 0.0);
  EXPECT_FALSE(read->GetFett()) << "only \"Y\" sets a flag";
}

TEST(TextElement, StoredRecordsOfEveryVersion) {
  RegisterLayoutClasses();
  for (int version = 1; version <= 2; ++version) {
    SCOPED_TRACE(version);
    CFormular_Text text;
    text.SetBezeichnung(QStringLiteral("Kopf"));
    text.SetText(QStringLiteral("Seite [Seite]"));
    text.SetX(2.5);
    text.SetY(-1.0);
    text.SetSchriftname(QStringLiteral("Arial"));
    text.SetSchriftgroesse(14);
    text.SetAusrichtung(1);
    text.SetFett(TRUE);
    text.SetKursiv(TRUE);
    text.SetWriteVersion(version);
    const QByteArray bytes = StoreLayoutEntry(text);
    // The record begins with its version, whose low byte comes first; the last step of this test
    // relies on the same position.
    EXPECT_EQ(bytes[0], char(version));
    std::unique_ptr<CFormular_Text> read = LoadLayoutEntry<CFormular_Text>(bytes);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->GetText(), QStringLiteral("Seite [Seite]"));
    EXPECT_EQ(read->GetX(), 2.5);
    EXPECT_EQ(read->GetY(), -1.0);
    EXPECT_EQ(read->GetSchriftgroesse(), 14);
    EXPECT_EQ(read->GetAusrichtung(), version == 2 ? 1 : 0) << "version 1 has no alignment";
    EXPECT_TRUE(read->GetFett());
    EXPECT_TRUE(read->GetKursiv());
    // Without NOUPDATE even a version 1 record moves to version 2 on reading, so storing it again
    // would add the alignment.
    EXPECT_EQ(read->GetWriteVersion(), 2) << "written in the newest version";
    if (version == 1) {
      const CScopedNoUpdate keep;
      std::unique_ptr<CFormular_Text> kept = LoadLayoutEntry<CFormular_Text>(bytes);
      ASSERT_TRUE(kept);
      EXPECT_EQ(kept->GetWriteVersion(), 1) << "NOUPDATE keeps the version read";
      // The alignment is missing from the item list of version 1, so it would be lost on storing,
      // while bold is in both versions.
      EXPECT_FALSE(kept->CanStoreField(CFormular_Text::kAusrichtung));
      EXPECT_TRUE(kept->CanStoreField(CFormular_Text::kFett));
    }
  }
  CFormular_Text text;
  QByteArray bytes = StoreLayoutEntry(text);
  // Only versions 1 and 2 are described for this class, so 3 has no item list to read by.
  bytes[0] = 3;
  EXPECT_FALSE(LoadLayoutEntry<CFormular_Text>(bytes)) << "an unknown version is refused";
}
