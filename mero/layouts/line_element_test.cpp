/*
 * Checks the line element by the polylines that reach a recording canvas and by its XML, stored
 * bytes and text renderings. The drawing checks go through a whole layout page, so they cover the
 * way of the draw request to the element as well as the drawing itself. Both tests register the
 * layout classes before they create an entry.
 */
#include "mero/layouts/line_element.h"

#include "mero/layouts/form_layout.h"
#include "mero/layouts/layout_classes.h"
#include "mero/layouts/layout_test_support.h"

#include <gtest/gtest.h>

namespace line_element_test {

// Copies the line into the list of a fresh layout and returns what drawing its page recorded. A
// new field that changes the drawing has to be copied here too, or the tests would draw without
// it.
QStringList Drawn(CFormular_Linie& line, int dpi) {
  CFormularlayout layout;
  auto* copy = AppendLayoutChild<CFormular_Linie>(layout, CFormularlayout::kBerichtelement);
  copy->SetX(line.GetX());
  copy->SetY(line.GetY());
  copy->SetX2(line.GetX2());
  copy->SetY2(line.GetY2());
  copy->SetStrichstaerke(line.GetStrichstaerke());
  copy->SetRechteck(line.GetRechteck());
  CRecordingCanvas canvas;
  canvas.resolutionX = canvas.resolutionY = dpi;
  layout.DrawPage(&canvas, nullptr);
  return canvas.Lines();
}

}  // namespace line_element_test

TEST(LineElement, DrawsALineOrTheOutlineAlongTheFirstPointsRowFirst) {
  RegisterLayoutClasses();
  CFormular_Linie line;
  EXPECT_EQ(line_element_test::Drawn(line, 600),
            QStringList{QStringLiteral("Polyline (0,0) (0,0) w0")})
      << "a new line is a point at the origin in the thinnest pen";
  line.SetX(1.0);
  line.SetY(1.0);
  line.SetX2(3.0);
  line.SetY2(2.0);
  line.SetStrichstaerke(3);
  // One centimetre at 600 dpi is 600 / 2.54 = 236.2 dots, so 1, 2 and 3 cm are expected at 236,
  // 472 and 709, rounded to the nearest dot.
  EXPECT_EQ(line_element_test::Drawn(line, 600),
            QStringList{QStringLiteral("Polyline (236,236) (709,472) w3")});
  line.SetRechteck(TRUE);
  EXPECT_EQ(
      line_element_test::Drawn(line, 600),
      QStringList{QStringLiteral("Polyline (236,236) (709,236) (709,472) (236,472) (236,236) w3")});
  // Points in any order and negative widths are drawn as they are.
  line.SetX(3.0);
  line.SetX2(-1.0);
  line.SetStrichstaerke(-2);
  // At 96 dpi -1 cm is -37.8 dots and has to round to -38, not be cut to -37.
  EXPECT_EQ(
      line_element_test::Drawn(line, 96),
      QStringList{QStringLiteral("Polyline (113,38) (-38,38) (-38,76) (113,76) (113,38) w-2")});
}

TEST(LineElement, RecordsXmlAndFields) {
  RegisterLayoutClasses();
  CFormular_Linie line;
  EXPECT_EQ(XmlOf(line), QStringLiteral("<Berichtelement TypeOf=\"Formular_Linie\" />"));
  line.SetBezeichnung(QStringLiteral("Rahmen"));
  line.SetX2(17.5);
  line.SetStrichstaerke(2);
  line.SetRechteck(TRUE);
  // Fields at their defaults (x, y and y2) are left out; the width and the flag become attributes,
  // the text and the positions child elements.
  EXPECT_EQ(XmlOf(line),
            QStringLiteral("<Berichtelement TypeOf=\"Formular_Linie\" Strichstarke=\"2\" "
                           "Rechteck=\"Y\"><Bezeichnung>Rahmen</Bezeichnung><x2>17.50</x2>"
                           "</Berichtelement>"));
  for (int version = 1; version <= 2; ++version) {
    SCOPED_TRACE(version);
    // Writes the same line in the older record first, so reading both versions is covered.
    line.SetWriteVersion(version);
    const std::unique_ptr<CFormular_Linie> read =
        LoadLayoutEntry<CFormular_Linie>(StoreLayoutEntry(line));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->GetBezeichnung(), QStringLiteral("Rahmen"));
    EXPECT_EQ(read->GetX2(), 17.5);
    EXPECT_EQ(read->GetStrichstaerke(), 2);
    EXPECT_EQ(read->GetRechteck() != FALSE, version == 2) << "version 1 has no rectangle";
  }
  QByteArray bytes = StoreLayoutEntry(line);
  // The first byte is raised to 3, one above the newest version described, and loading must refuse
  // it; LoadLayoutEntry turns the exception into null.
  bytes[0] = 3;
  EXPECT_FALSE(LoadLayoutEntry<CFormular_Linie>(bytes));
  // The renderings write the positions with "," whatever the options say;
  // the width (an integer) is not in them.
  const CScopedDecimalSeparator point(QStringLiteral("."));
  EXPECT_EQ(line.GetPlainText(), QStringLiteral("Bezeichnung:\tRahmen\r\nx: 0,00\r\ny: 0,00\r\n"
                                                "x2: 17,50\r\ny2: 0,00\r\nRechteck: ja\r\n"));
  QString text = QStringLiteral("[Strichstärke] [Rechteck] [x2]");
  line.ExpandPlaceholders(text);
  // Placeholders do follow the options' separator, and they know the width; the flag's placeholder
  // stays in the text as it is.
  EXPECT_EQ(text, QStringLiteral("2 [Rechteck] 17.50"));
}
