// The reference tables: folded keys, the lookup that gives the key its
// written form, the group lists, and learning, which appends one line in
// the file's own separator and adds nothing twice.
#include "rasterctl/standalone/reference_tables.h"

#include <gtest/gtest.h>

#include "platform/win/codepage.h"
#include "rasterctl/core/corpus_test_support.h"
#include "rasterctl/core/temp_folder_test_support.h"
#include "rasterctl/vector/grid_text_table.h"

extern "C" int reference_tables_fuzz_FuzzOne(const uint8_t* data, size_t size);

namespace reference_tables_test {

class ReferenceTableTest : public TTempFolderTest {
 protected:
  // A table file in Windows-1252.
  void Table(const std::string& name, const std::string& utf8) {
    ref.FileName = Write(name, Utf8ToCp1252(utf8));
    ref.Id = '1';
    ref.Load();
  }
  TIndexRef ref;
};

TEST(ReferenceFolding, AccentsFoldToTheirBaseLetters) {
  EXPECT_EQ(FoldKey("Müller"), "muller");
  EXPECT_EQ(FoldKey("ÇÉÎÔÙŸ"), "ceiouy");
  EXPECT_EQ(FoldKey("Straße Œuvre Æsop"), "strase ouvre asop");
  // Not in the table: they stay.
  EXPECT_EQ(FoldKey("Ångström Señor á"), "ångstrom señor á");
}

TEST_F(ReferenceTableTest, LookupFindsTheRowAndRewritesTheKey) {
  Table("kunden.txt", "Nr\tName\tOrt\r\n4711\tMüller\tKöln\r\n0815\tmuller\tBonn\r\n");
  std::string key = "MULLER";
  // The first row wins; the key becomes its spelling in the table.
  EXPECT_EQ(ref.Lookup(key, 2, 1), "Köln");
  EXPECT_EQ(key, "Müller");
  key = "mueller";
  EXPECT_EQ(ref.Lookup(key, 2, 1), "");
  EXPECT_EQ(key, "mueller");
  key = "4711";
  EXPECT_EQ(ref.Lookup(key, 3, 0), "");  // no column 3
  EXPECT_EQ(ref.Lookup(key, 1, -1), "");
}

// Keys folded from the file's bytes answer as folding the UTF-8 text does:
// every typed key finds the first row whose folded key cell equals its own.
TEST_F(ReferenceTableTest, EveryCodePageLetterFoldsAsItsText) {
  std::string table;
  std::vector<std::string> cells;
  for (int b = 0x20; b < 0x100; ++b) {
    if (b == ';') continue;
    const std::string cell = "k" + Cp1252ToUtf8(std::string(1, static_cast<char>(b)));
    cells.push_back(cell);
    table += cell + "\t" + std::to_string(b) + "\r\n";
  }
  Table("zeichen.txt", table);
  ASSERT_EQ(ref.RowCount(), static_cast<int32_t>(cells.size()));
  std::vector<std::string> keys = cells;
  for (const char* typed : {"KÄ", "kSS", "KŒ", "Kœ", "kŠ", "KŸ", "KÝ", "K€", "\u212A1", "kŁ", "k"})
    keys.push_back(typed);
  for (const std::string& typed : keys) {
    std::string expected_key, expected;
    for (size_t r = 0; r < cells.size() && expected.empty(); ++r) {
      if (FoldKey(cells[r]) != FoldKey(typed)) continue;
      expected_key = cells[r];
      expected = ref.Cell(1, static_cast<int32_t>(r));
    }
    std::string key = typed;
    EXPECT_EQ(ref.Lookup(key, 1, 0), expected) << typed;
    EXPECT_EQ(key, expected.empty() ? typed : expected_key) << typed;
    // The first lookup of a table just loaded (a pass over the rows)
    // answers the same.
    TIndexRef fresh;
    fresh.FileName = ref.FileName;
    fresh.Load();
    std::string first = typed;
    EXPECT_EQ(fresh.Lookup(first, 1, 0), expected) << typed;
    EXPECT_EQ(first, key) << typed;
  }
  std::string key = "KÖ";
  EXPECT_EQ(ref.Lookup(key, 1, 0), std::to_string('O'));  // before Œ Ò Ó Ô Ö o œ ò ó ô ö
  EXPECT_EQ(key, "kO");
}

// The first lookup of a loaded table and the lookups after it (through
// the key index) find the same row: the first whose key cell folds to the
// key, over lines that end in CR LF, LF or CR, lines without the key
// column (an empty cell) and empty lines.
TEST_F(ReferenceTableTest, TheFirstLookupFindsTheRowTheIndexFinds) {
  const std::string table =
      "Nr\tName\tOrt\r\n1\tMüller\tKöln\n2\tmuller\tBonn\r3\r\n\r\n4\tGroß\tEssen\n\r"
      "5\tgros\t\n6\t\tLeer\r\n7\tWeiß";
  const struct {
    const char* key;
    const char* place;  // column 2 of the row found
    const char* written;
  } cases[] = {
      {"MULLER", "Köln", "Müller"}, {"GROS", "Essen", "Groß"}, {"weis", "", "Weiß"}, {"", "", ""},
      {"NAME", "Ort", "Name"},      {"fehlt", "", "fehlt"},
  };
  for (const auto& c : cases) {
    Table("mix.txt", table);
    for (const char* when : {"first", "second", "indexed"}) {
      std::string key = c.key;
      EXPECT_EQ(ref.Lookup(key, 2, 1), c.place) << c.key << " " << when;
      EXPECT_EQ(key, c.written) << c.key << " " << when;
    }
  }
  EXPECT_EQ(ref.RowCount(), 10);
  EXPECT_EQ(ref.Cell(2, 3), "");
  EXPECT_EQ(ref.Cell(0, 9), "7");
}

TEST_F(ReferenceTableTest, LearntRowsKeepTheirTextAndAreFound) {
  Table("orte.txt", "1;Köln\r\n2;Straße\r\n");
  EXPECT_EQ(ref.Cell(1, 1), "Straße");
  EXPECT_EQ(ref.Cell(2, 1), "");
  std::string key = "STRASE";
  EXPECT_EQ(ref.Lookup(key, 0, 1), "2");
  EXPECT_EQ(key, "Straße");
  // A letter without a byte in the file stays in the loaded table.
  EXPECT_EQ(ref.LearnRow({"3", "Łódź"}), TIndexRef::kAdded);
  EXPECT_EQ(Read("orte.txt"),
            "1;K\xF6ln\r\n2;Stra\xDF"
            "e\r\n3;?\xF3"
            "d?\r\n");
  key = "łÓDŹ";
  EXPECT_EQ(ref.Lookup(key, 0, 1), "3");
  EXPECT_EQ(key, "Łódź");
  EXPECT_EQ(ref.LearnRow({"3", "łódź"}), TIndexRef::kNothingNew);
  // A key of the file keeps its first row.
  EXPECT_EQ(ref.LearnRow({"4", "KOLN"}), TIndexRef::kAdded);
  key = "koln";
  EXPECT_EQ(ref.Lookup(key, 0, 1), "1");
}

TEST_F(ReferenceTableTest, AnEmptyTableTakesItsFirstLearntRow) {
  Table("leer.txt", "");
  std::string key;
  EXPECT_EQ(ref.Lookup(key, 0, 0), "");
  EXPECT_EQ(ref.LearnRow({"Eins"}), TIndexRef::kAdded);
  EXPECT_EQ(ref.RowCount(), 1);
  key = "EINS";
  EXPECT_EQ(ref.Lookup(key, 0, 0), "Eins");
  key = "";
  EXPECT_EQ(ref.Lookup(key, 0, 0), "");
}

TEST_F(ReferenceTableTest, GroupListNamesTheOtherMembers) {
  Table("gruppen.txt", "Meier [12]\tG1\r\nAdam\tG1\r\nmeier [99]\tG1\r\nZoe\tG2\r\nbert\tG1\r\n");
  EXPECT_EQ(ref.GroupList("Meier [12]", ", "), "Adam, bert");
  // Only the entry spelt as the value is left out.
  EXPECT_EQ(ref.GroupList("zoe", ", "), "Zoe");
  EXPECT_EQ(ref.GroupList("", ", "), "");
}

TEST_F(ReferenceTableTest, LearningAddsANewRowOnceInTheFilesSeparator) {
  Table("plan.txt", "P1;Erdgeschoss\r\nP2;Keller\r\n");
  EXPECT_EQ(ref.LearnRow({"p1", "ERDGESCHOSS"}), TIndexRef::kNothingNew);
  EXPECT_EQ(ref.LearnRow({"", ""}), TIndexRef::kNothingNew);
  EXPECT_EQ(ref.LearnRow({"P3", "Dachgeschoß"}), TIndexRef::kAdded);
  EXPECT_EQ(ref.LearnRow({"p3", "DACHGESCHOSS"}), TIndexRef::kAdded);  // ß is not ss
  EXPECT_EQ(ref.LearnRow({"P3", "dachgeschoß"}), TIndexRef::kNothingNew);
  EXPECT_EQ(Read("plan.txt"),
            "P1;Erdgeschoss\r\nP2;Keller\r\nP3;Dachgescho\xDF\r\n"
            "p3;DACHGESCHOSS\r\n");
  EXPECT_FALSE(std::filesystem::exists(Path("plan.~tx")));
  // The new row is found at once.
  std::string key = "p3";
  EXPECT_EQ(ref.Lookup(key, 1, 0), "Dachgeschoß");
}

TEST_F(ReferenceTableTest, LearningEndsALastLineWithoutItsBreak) {
  Table("t.txt", "a\tb");
  EXPECT_EQ(ref.LearnRow({"c", "d"}), TIndexRef::kAdded);
  EXPECT_EQ(Read("t.txt"), "a\tb\r\nc\td\r\n");
}

TEST_F(ReferenceTableTest, AMissingTableIsMadeByItsFirstRow) {
  ref.FileName = Path("neu.txt");
  ref.Id = '2';
  ref.Load();
  EXPECT_EQ(ref.LearnRow({"X"}), TIndexRef::kAdded);
  EXPECT_EQ(Read("neu.txt"), "X\r\n");
  EXPECT_EQ(ref.RowCount(), 1);
  // A folder that cannot take the file: the row is not written.
  ref.FileName = Path("gibt/es/nicht.txt");
  EXPECT_EQ(ref.LearnRow({"Y"}), TIndexRef::kNotWritten);
}

// The corpus of the fuzz entry (tables as learning writes them, with either
// separator) through the entry, which looks up and learns in each.
TEST(ReferenceTablesCorpus, RunsThroughTheFuzzEntry) {
  raster_test::RunCorpus(raster_test::CorpusFolder("reference_tables", __FILE__),
                         reference_tables_fuzz_FuzzOne);
}

}  // namespace reference_tables_test
