/*
 * Checks the report table from filling to rendering, through its public methods only. Cells go in
 * by column and row, by current row or by column key, and come back as raw text, parsed markup or
 * plain text. The sort tests number their rows in a second column, which shows where rows with
 * equal keys end up. Tests that need report settings or whole outputs put the table into a
 * CBericht first, while the others use a table on its own.
 */
#include "mero/reports/report_table.h"

#include "mero/layouts/layout_test_support.h"
#include "mero/reports/report_document.h"
#include "mero/reports/text_entries.h"

#include <gtest/gtest.h>

namespace {

// Reads a column from top to bottom as raw cells, so the title row and markup such as "{\b}" are
// part of the result.
QStringList Column(const CBericht_Tabelle& table, int column) {
  QStringList cells;
  for (int r = 0; r < table.GetRowCount(); ++r) cells << table.GetCell(column, r);
  return cells;
}

TEST(ReportTableTest, RowsOfTheCells) {
  CBericht_Tabelle table(3);
  EXPECT_EQ(table.GetRowCount(), 0);
  // i % 3 is the column and i / 3 the row, so i = 5 lands in column 2 of row 1 and six cells fill
  // two rows. One cell in row 2 is then enough for a third row.
  for (int i = 0; i < 6; ++i) table.SetCell(i % 3, i / 3, QStringLiteral("x"));
  EXPECT_EQ(table.GetRowCount(), 2);
  table.SetCell(0, 2, QStringLiteral("y"));
  EXPECT_EQ(table.GetRowCount(), 3);
  table.SetCell(3, 0, QStringLiteral("ignored"));
  table.SetCell(-1, 0, QStringLiteral("ignored"));
  EXPECT_EQ(table.GetCell(3, 0), QString());
  EXPECT_EQ(table.GetCell(0, 99), QString());
}

TEST(ReportTableTest, MarkupAndPlainText) {
  CBericht report;
  auto* table = new CBericht_Tabelle(2);
  report.AddEntry(table);
  // Groups add up: the first sets the size, the second the weight, and only the text after both
  // remains.
  table->SetCell(0, 0, QStringLiteral("{\\fs14}{\\b}Fett"));
  table->SetCell(1, 0, QStringLiteral("{\\b\\i}ab"));
  const CBericht_Tabelle::Markup m = table->ParseMarkup(table->GetCell(0, 0));
  EXPECT_TRUE(m.bold);
  EXPECT_FALSE(m.italic);
  EXPECT_EQ(m.size, 14);
  EXPECT_EQ(m.text, QStringLiteral("Fett"));
  EXPECT_EQ(table->GetCellPlainText(0, 0), QStringLiteral("Fett"));
  // A cell of at most three characters is never markup.
  EXPECT_EQ(table->ParseMarkup(QStringLiteral("{\\b")).text, QStringLiteral("{\\b"));
  // The marks come from the report, so the table has to be an entry of it. They go around the
  // plain text of the emphasised cell, and the markup itself is dropped.
  report.SetEmphasisPrefix(QStringLiteral("*"));
  report.SetEmphasisSuffix(QStringLiteral("*"));
  EXPECT_EQ(table->GetCellPlainText(1, 0), QStringLiteral("*ab*"));
}

TEST(ReportTableTest, AlignmentByColumnLists) {
  CBericht_Tabelle table(2);
  table.SetLeftColumns(QStringLiteral("[0]"));
  table.SetRightColumns(QStringLiteral("[1]"));
  // The lists outrank the content: "12" stays left in column 0 and "Text" goes right in column 1.
  // Without lists the text decides, and "1.234,5" counts as a number with its point and comma.
  EXPECT_FALSE(table.IsRightAligned(0, QStringLiteral("12")));
  EXPECT_TRUE(table.IsRightAligned(1, QStringLiteral("Text")));
  CBericht_Tabelle plain(1);
  EXPECT_TRUE(plain.IsRightAligned(0, QStringLiteral("1.234,5")));
  EXPECT_FALSE(plain.IsRightAligned(0, QStringLiteral("ab")));
}

// The sort keeps the title row, is stable for equal keys in both
// directions, and puts unreadable dates last either way.
TEST(ReportTableTest, StableSortOfTheFourKinds) {
  // In the text case "A" comes out before "a" although it went in later, so the two are not equal
  // keys. In the first number case "x" counts as 0 and lands between -1 and 9,5.
  struct Case {
    int kind;
    bool ascending;
    QStringList in;
    QStringList out;
  } cases[] = {
      {CBericht_Tabelle::kSortText, true, {"b", "a", "b", "A"}, {"A", "a", "b", "b"}},
      {CBericht_Tabelle::kSortNumber, true, {"10", "9,5", "x", "-1"}, {"-1", "x", "9,5", "10"}},
      {CBericht_Tabelle::kSortNumber, false, {"2", "1", "2", "3"}, {"3", "2", "2", "1"}},
      {CBericht_Tabelle::kSortDate,
       true,
       {"03.01.2024", "kein", "01.01.2024", "02.01.2024"},
       {"01.01.2024", "02.01.2024", "03.01.2024", "kein"}},
      {CBericht_Tabelle::kSortDate,
       false,
       {"03.01.2024", "kein", "01.01.2024", "nie"},
       {"03.01.2024", "01.01.2024", "kein", "nie"}},
  };
  for (const Case& c : cases) {
    CBericht_Tabelle table(2);
    // The title takes row 0 and is stored with bold markup, which is why the expected column
    // starts with "{\b}Titel". NextRow comes before the cells of each row, because
    // SetCellInCurrentRow has no row argument.
    table.DefineColumn(0, QStringLiteral("k"), QStringLiteral("Titel"));
    for (int i = 0; i < c.in.size(); ++i) {
      table.NextRow();
      table.SetCellInCurrentRow(0, c.in[i]);
      table.SetCellInCurrentRow(1, QString::number(i));
    }
    table.Sort(0, c.kind, c.ascending);
    QStringList expected{QStringLiteral("{\\b}Titel")};
    expected += c.out;
    EXPECT_EQ(Column(table, 0), expected) << c.kind << c.ascending;
  }
  // Equal keys keep their order: the second column tells the rows apart.
  CBericht_Tabelle table(2);
  // No column is defined here, so there is no title and row 0 is sorted with the others.
  for (int i = 0; i < 4; ++i) {
    table.SetCell(0, i, i % 2 ? QStringLiteral("b") : QStringLiteral("a"));
    table.SetCell(1, i, QString::number(i));
  }
  table.Sort(0, CBericht_Tabelle::kSortText, FALSE);
  // The rows hold a, b, a, b. Descending puts rows 1 and 3 first, then 0 and 2; merely reversing
  // the ascending order would give 3, 1, 2, 0 and fail.
  EXPECT_EQ(Column(table, 1), (QStringList{"1", "3", "0", "2"}));
}

// Dates written in full and in the short forms sort by the day they name;
// a day that does not exist is unreadable, and equal days keep their order.
TEST(ReportTableTest, DateSortOfFullAndShortForms) {
  const QStringList in = {"5.3.2024", "1.2.24",     "31.02.2024", "04.03.2024",
                          "1.1.1899", "05.03.2024", "29.02.2024"};
  CBericht_Tabelle table(2);
  for (int i = 0; i < in.size(); ++i) {
    table.SetCell(0, i, in[i]);
    table.SetCell(1, i, QString::number(i));
  }
  table.Sort(0, CBericht_Tabelle::kSortDate, TRUE);
  EXPECT_EQ(Column(table, 0), (QStringList{"1.1.1899", "1.2.24", "29.02.2024", "04.03.2024",
                                           "5.3.2024", "05.03.2024", "31.02.2024"}));
  // This sorts the result of the first sort, not the input order. Rows 0 and 5 name the same day
  // and stay in that order, and row 2 with 31.02. stays last.
  table.Sort(0, CBericht_Tabelle::kSortDate, FALSE);
  EXPECT_EQ(Column(table, 1), (QStringList{"0", "5", "3", "6", "1", "4", "2"}));
}

TEST(ReportTableTest, DateAndTimeSort) {
  CBericht_Tabelle table(2);
  table.SetCell(0, 0, QStringLiteral("01.01.2024"));
  table.SetCell(1, 0, QStringLiteral("12:00"));
  table.SetCell(0, 1, QStringLiteral("01.01.2024"));
  table.SetCell(1, 1, QString());
  table.SetCell(0, 2, QStringLiteral("31.12.2023"));
  table.SetCell(1, 2, QStringLiteral("23:59"));
  // The sort is asked for column 0, yet the times in column 1 decide between equal dates. The day
  // counts first, so 23:59 of the day before leads, and a row without a time precedes 12:00.
  table.Sort(0, CBericht_Tabelle::kSortDateTime, TRUE);
  EXPECT_EQ(Column(table, 1), (QStringList{"23:59", "", "12:00"}));
}

TEST(ReportTableTest, TextLinesRtfAndHtml) {
  CBericht report;
  auto* table = new CBericht_Tabelle(2);
  table->DefineColumn(0, QStringLiteral("n"), QStringLiteral("Name"));
  table->DefineColumn(1, QStringLiteral("b"), QStringLiteral("Betrag"));
  table->NextRow();
  table->SetCellByKey(QStringLiteral("n"), QStringLiteral("A & <B>"));
  table->SetCellByKey(QStringLiteral("b"), QStringLiteral("12"));
  // The table is filled before it is added, since AddTable puts a text in place of a table without
  // data rows.
  report.AddTable(table, TRUE, QString(), QString());
  CStringArray lines;
  report.GetTextLines(lines, 0);
  ASSERT_EQ(lines.GetSize(), 3);
  // Each column is as wide as its longest text plus one space: 7 + 1 for "A & <B>" and 6 + 1 for
  // "Betrag". The number is padded on the left to 6, and an empty line follows the header.
  EXPECT_EQ(lines[0], QStringLiteral("Name    Betrag "));
  EXPECT_EQ(lines[1], QString());
  EXPECT_EQ(lines[2], QStringLiteral("A & <B>     12 "));
  QString html;
  report.GetHtml(html);
  EXPECT_EQ(html, QStringLiteral("<table><tr><th>Name</th><th>Betrag</th></tr><tr><td>A &amp; "
                                 "&lt;B&gt;</td><td><div align=\"right\">12</div></td></tr>"
                                 "</table>\n"));
  QString rtf;
  report.GetRtf(rtf);
  // In RTF each cell ends with a tab, and the second \par after the header matches the empty text
  // line.
  EXPECT_TRUE(rtf.contains(QStringLiteral("Name\\tab Betrag\\tab \\par \\par A & <B>\\tab 12")));
}

TEST(ReportTableTest, EmptyTableGivesTheEmptyText) {
  CBericht report;
  auto* table = new CBericht_Tabelle(2);
  table->DefineColumn(0, QStringLiteral("n"), QStringLiteral("Name"));
  report.AddTable(table, TRUE, QStringLiteral("Titel"), QStringLiteral("Keine Einträge"));
  // With only a title row, one entry is left: the replacement text. Neither the table nor the
  // heading "Titel" is added.
  ASSERT_EQ(report.GetEntryCount(), 1);
  auto* text = dynamic_cast<CBericht_Text*>(report.GetEntry(0));
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->GetText(), QStringLiteral("Keine Einträge"));
  EXPECT_EQ(text->GetIndent(), 20);
}

}  // namespace
