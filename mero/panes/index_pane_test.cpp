/*
 * Builds a small project tree with keywords, rebuilds the index from different entries and
 * compares the rows and the term map.
 */
#include "mero/panes/index_pane.h"

#include "mero/panes/list_pane_test_support.h"
#include "platform/ui/application.h"

#include <gtest/gtest.h>

using namespace pane_test;

namespace {

QStringList Rows(const CPaneListctrl& list, int column) {
  QStringList rows;
  for (int r = 0; r < list.GetItemCount(); ++r) rows << list.GetItemText(r, column);
  return rows;
}

TEST(IndexPaneTest, OneRowPerKeywordInOrderWithoutCase) {
  ASSERT_NE(ui::EnsureGuiApplication(), nullptr);
  CIndexBar pane;
  ASSERT_TRUE(pane.Create());
  // Four documents sit in one folder and a fifth beside it, so the starting entry decides whether
  // "Zeugnis" is found.
  Project project;
  Entry* folder = project.Add(QStringLiteral("Ordner"));
  for (const char* name : {"D1", "D2", "D3"}) {
    Entry* document = folder->Add(QString::fromUtf8(name));
    document->keywords = {QStringLiteral("Rechnung")};
  }
  Entry* last = folder->Add(QStringLiteral("D4"));
  last->keywords = {QStringLiteral("brief"), QStringLiteral("Brief"), QStringLiteral("Akte")};
  Entry* outside = project.Add(QStringLiteral("D5"));
  outside->keywords = {QStringLiteral("Zeugnis")};

  pane.RebuildIndex(project.root.get());
  // Three documents give one row, counted "1"; case makes two terms.
  EXPECT_EQ(Rows(*pane.GetList(), 0),
            (QStringList{"Akte", "Brief", "brief", "Rechnung", "Zeugnis"}));
  // The count column holds the fixed text "1" even for "Rechnung", which three documents share;
  // their number is found in the term map.
  EXPECT_EQ(Rows(*pane.GetList(), 1), QStringList(5, QStringLiteral("1")));
  EXPECT_EQ(pane.GetTerms().value(QStringLiteral("Rechnung")).entries.size(), 3);
  // Index rows carry no tree entry, because AddIndexRow sets texts alone.
  EXPECT_EQ(pane.GetList()->GetItemEntry(0), nullptr);

  // Again, from the folder: the same terms without the document outside it.
  pane.RebuildIndex(project.root.get());
  // A second rebuild replaces the first: still 5 rows and 3 entries, not 10 and 6.
  EXPECT_EQ(pane.GetList()->GetItemCount(), 5);
  EXPECT_EQ(pane.GetTerms().value(QStringLiteral("Rechnung")).entries.size(), 3);
  pane.RebuildIndex(folder);
  EXPECT_EQ(Rows(*pane.GetList(), 0), (QStringList{"Akte", "Brief", "brief", "Rechnung"}));
  // The term map has to shrink with the rows when the start moves down to the folder.
  EXPECT_FALSE(pane.GetTerms().contains(QStringLiteral("Zeugnis")));

  pane.ClearIndex();
  EXPECT_EQ(pane.GetList()->GetItemCount(), 0);
}

}  // namespace
