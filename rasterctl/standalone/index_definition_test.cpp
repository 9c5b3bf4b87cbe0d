// The index definition: the keyword cells, the definition file in its two
// versions, the field count, the reference tables it declares (read, never
// written), and the text rules of the form (cut, count up, date).
#include "rasterctl/standalone/index_definition.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "rasterctl/core/corpus_test_support.h"
#include "rasterctl/core/temp_folder_test_support.h"
#include "rasterctl/standalone/reference_tables.h"
#include "rasterctl/vector/grid_text_table.h"

// Declared outside the namespace with C linkage, so the name must match the symbol of the linked
// entry exactly.
extern "C" int index_definition_fuzz_FuzzOne(const uint8_t* data, size_t size);

namespace index_definition_test {

// Calls Parse on a definition and two descriptors that live as long as one test, so the cells of a
// test build on each other like the columns of one file.
class IndexKeywordsTest : public TTempFolderTest {
 protected:
  // Returns a reference into def, not a copy: a later Parse of the same field, or an assignment to
  // def, changes what the caller sees through it.
  TIndexFieldDef& Parse(const std::string& cell, int32_t field = 1) {
    ParseFieldKeywords(def, refs, field, cell);
    return def.Slots[static_cast<size_t>(field)];
  }
  TIndexDefinition def;
  TIndexRef refs[2];
};

TEST_F(IndexKeywordsTest, CellsSetTheFieldSlot) {
  const TIndexFieldDef& a = Parse("L12 must Date");
  EXPECT_EQ(a.MaxLength, 12);
  EXPECT_TRUE(a.Must);
  EXPECT_EQ(a.FieldType, TIndexFieldDef::kDate);

  // A word that sets nothing must not stop the rest of its cell: Lx has no number behind the L and
  // is dropped, yet hide after it still counts. In ocrdilx the argument is no number, so the value
  // stays 0.
  const struct {
    // A std::string and not a pointer, because the last case builds its cell at run time: 256
    // letters and a keyword make 261 characters, so the whole cell is ignored.
    std::string cell;
    std::function<bool(const TIndexFieldDef&)> holds;
  } cases[] = {
      {"Integer", [](const TIndexFieldDef& s) { return s.FieldType == TIndexFieldDef::kInteger; }},
      {"scale", [](const TIndexFieldDef& s) { return s.FieldType == TIndexFieldDef::kScale; }},
      {"l0", [](const TIndexFieldDef& s) { return s.MaxLength == 0; }},
      {"Lx hide", [](const TIndexFieldDef& s) { return s.MaxLength == 0 && s.Hide; }},
      // A flag is the whole word: filenamepdf and filename are apart.
      {"filenamepdf", [](const TIndexFieldDef& s) { return s.FileNamePdf && !s.FileName; }},
      {"filename filenamepdf", [](const TIndexFieldDef& s) { return s.FileNamePdf && s.FileName; }},
      {"ocrminx12 ocrdilx",
       [](const TIndexFieldDef& s) { return s.OcrMinX == 12 && s.OcrDilation == 0; }},
      {"ocrletterABC", [](const TIndexFieldDef& s) { return s.OcrLetters == "ABC"; }},
      {"fromfile\"|NR|KD|\"",
       [](const TIndexFieldDef& s) { return s.FromFile && s.FromFileSpec == "\"|NR|KD|\""; }},
      {"fromfile", [](const TIndexFieldDef& s) { return !s.FromFile; }},
      // A bare combo1 does nothing; empty quotes give the default mark.
      {"combo1", [](const TIndexFieldDef& s) { return !s.Combo1; }},
      {"combo1\"\"",
       [](const TIndexFieldDef& s) { return s.Combo1 && s.CutOpen == '[' && s.CutClose == 0; }},
      {"combo1\"()\"",
       [](const TIndexFieldDef& s) { return s.CutOpen == '(' && s.CutClose == ')'; }},
      {"combo2\"; \"", [](const TIndexFieldDef& s) { return s.Combo2 && s.ListSeparator == "; "; }},
      {"combo2", [](const TIndexFieldDef& s) { return s.Combo2 && s.ListSeparator.empty(); }},
      {"privPLVDIN1",
       [](const TIndexFieldDef& s) { return s.RefReadOnly && s.PrivText == "PLVDIN1"; }},
      {"privPLVDIN2",
       [](const TIndexFieldDef& s) { return s.RefGroupList && s.ListSeparator == " ,"; }},
      // Umlauts end an unquoted word.
      {"mustä incr", [](const TIndexFieldDef& s) { return s.Must && s.Incr; }},
      {"state,pages;dpi size format fileext memo ocrpriv ocrrightbottom",
       [](const TIndexFieldDef& s) {
         // The cell parts its words with a comma, a semicolon and blanks; each character that is
         // neither a word character nor inside quotes ends a word.
         return s.State && s.Pages && s.Dpi && s.Size && s.Format && s.FileExt && s.Memo &&
                s.OcrPriv && s.OcrRightBottom;
       }},
      {std::string(256, 'x') + " must", [](const TIndexFieldDef& s) { return !s.Must; }},
  };
  for (const auto& c : cases) {
    // Slots are not cleared by parsing, so each case needs a new definition. The descriptors can
    // stay, as no cell here has a ref word.
    def = TIndexDefinition();
    EXPECT_TRUE(c.holds(Parse(c.cell))) << c.cell;
  }
}

TEST_F(IndexKeywordsTest, SelectionArguments) {
  // Has to come before the parsing, because paths are resolved while the cell is read.
  def.Folder = dir + "/";
  Parse("privPLV1\"~\"", 3);
  EXPECT_EQ(def.SelectField1, 3);
  EXPECT_EQ(def.SelectSeparator, '~');
  // A second PLV1 takes over the field number and also puts the separator back to its default
  // instead of keeping the ~ of field 3.
  Parse("privPLV1", 4);
  EXPECT_EQ(def.SelectField1, 4);
  EXPECT_EQ(def.SelectSeparator, '^');
  Parse("privPLV2\"antwort.txt\"", 5);
  Parse("privPLV3\"/usr/bin/auswahl\"", 6);
  EXPECT_EQ(def.SelectField2, 5);
  EXPECT_EQ(def.SelectResultFile, dir + "/antwort.txt");  // taken from the definition's folder
  EXPECT_EQ(def.SelectField3, 6);
  EXPECT_EQ(def.SelectProgram, "/usr/bin/auswahl");
}

TEST_F(IndexKeywordsTest, ReferenceWordsDeclareTheTables) {
  def.Folder = dir + "/";
  // The blank inside the quotes must not split the word. The digits 03 name the third column,
  // stored as 2.
  const TIndexFieldDef& s = Parse("ref203\"Kunden Liste.txt\" fillcombo");
  EXPECT_EQ(s.RefTable, '2');
  EXPECT_EQ(s.RefColumn, 2);
  EXPECT_EQ(refs[1].Id, '2');
  EXPECT_EQ(refs[1].FileName, dir + "/Kunden Liste.txt");
  EXPECT_TRUE(refs[1].FillCombo);
  EXPECT_EQ(refs[0].Id, 0);
  // Windows paths are mapped, a relative one taken from the folder.
  Parse("ref101\"..\\tab\\plan.txt\" privPLVDIN1", 2);
  // The stored ..\tab\plan.txt climbs out of the definition's folder, so the expected path starts
  // at its parent.
  EXPECT_EQ(refs[0].FileName, (std::filesystem::path(dir).parent_path() / "tab/plan.txt").string());
  EXPECT_TRUE(refs[0].ReadOnly && refs[0].ClearOnMiss);
}

TEST_F(IndexKeywordsTest, AFieldBeforeTheTablesFileChangesNoTable) {
  // The table is named only later: its flags stay off.
  const TIndexFieldDef& t = Parse("ref1xx fillcombo", 1);
  EXPECT_EQ(t.RefTable, '1');
  EXPECT_EQ(t.RefColumn, 0);
  EXPECT_FALSE(refs[0].FillCombo);
  // Declaring the table in field 2 does not go back to field 1, whose fillcombo was applied while
  // the descriptor had no Id yet.
  Parse("ref102\"t.txt\"", 2);
  EXPECT_EQ(refs[0].Id, '1');
  EXPECT_FALSE(refs[0].FillCombo);
}

// Some tests read several files into the same def, which also shows that a read leaves nothing of
// the one before.
class IndexDefinitionFileTest : public TTempFolderTest {
 protected:
  TIndexDefinition def;
  TIndexRef refs[2];
};

TEST_F(IndexDefinitionFileTest, VersionTwoReadsKeywordsAndValues) {
  const std::string file =
      Write("zevind_d.txt",
            "Zeichnungsnr\tTitel\tDatei\t\t\r\nL12 must Date\tcombo1\tfilename\t\t\r\n"
            "B\tZ\t\t\t\r\na\tz\t\t\t\r\n \tZ\t\t\t\r\n");
  ReadIndexDefinition(file, 2, def, refs);
  EXPECT_EQ(def.ColumnCount, 5);
  // The last two captions are empty: not counted.
  EXPECT_EQ(def.FieldCount, 3);
  EXPECT_EQ(def.Captions[1], "*Zeichnungsnr");
  EXPECT_EQ(def.Slots[1].MaxLength, 12);
  EXPECT_TRUE(def.Slots[3].FileName);
  // The values are B, a and a single blank. The blank is skipped, and sorting by lower case puts a
  // before B, where plain byte order would put B first.
  EXPECT_EQ(def.Items[1], (std::vector<std::string>{"a", "B"}));
  // Without regard to case, each once.
  EXPECT_EQ(def.Items[2], (std::vector<std::string>{"Z"}));
  // Column 3 has no values in its rows, which switches the history on; column 1 has two, so it
  // stays off.
  EXPECT_TRUE(def.Slots[3].KeepHistory);
  EXPECT_FALSE(def.Slots[1].KeepHistory);
}

TEST_F(IndexDefinitionFileTest, VersionOneTakesRowTwoAsValues) {
  const std::string file = Write("v1.txt", "A;B;C\r\nL12;must;x\r\n");
  ReadIndexDefinition(file, 1, def, refs);
  EXPECT_EQ(def.FieldCount, 3);
  EXPECT_EQ(def.Slots[1].MaxLength, 0);
  EXPECT_FALSE(def.Slots[2].Must);
  EXPECT_EQ(def.Captions[2], "B");
  // The same text would be a length keyword in version 2; here it is a plain drop-down value.
  EXPECT_EQ(def.Items[1], (std::vector<std::string>{"L12"}));
}

TEST_F(IndexDefinitionFileTest, FieldCountKeepsInnerEmptyCaptions) {
  // Five columns, of which only the last empty one is dropped; the empty third one stays because D
  // follows it.
  ReadIndexDefinition(Write("d.txt", "A\tB\t\tD\t\r\n"), 2, def, refs);
  EXPECT_EQ(def.FieldCount, 4);
  ReadIndexDefinition(Path("missing.txt"), 2, def, refs);
  EXPECT_EQ(def.FieldCount, 1);
  EXPECT_EQ(def.Captions[1], "");
  // No separator in the first line: not read.
  ReadIndexDefinition(Write("plain.txt", "Nur ein Feld\r\n"), 2, def, refs);
  EXPECT_EQ(def.Captions[1], "");
  // More than 34 columns: the first 34.
  std::string wide;
  for (int i = 1; i <= 40; ++i) wide += "F" + std::to_string(i) + "\t";
  ReadIndexDefinition(Write("wide.txt", wide + "\r\n"), 2, def, refs);
  EXPECT_EQ(def.FieldCount, kIndexFieldSlots);
  EXPECT_EQ(def.Captions[34], "F34");
}

TEST_F(IndexDefinitionFileTest, LoadingATableNeverWritesIt) {
  const std::string table = Write("kunden.txt", "1;Meier\r\n2;Müller\r\n");
  ReadIndexDefinition(Write("d.txt", "Nr\tName\r\nref101\"kunden.txt\"\tref102\r\n"), 2, def, refs);
  // An ASSERT, since the Load that follows would otherwise work on some other file.
  ASSERT_EQ(refs[0].FileName, table);
  refs[0].Load();
  EXPECT_EQ(refs[0].Separator, ';');
  EXPECT_EQ(refs[0].RowCount(), 2);
  EXPECT_EQ(Read("kunden.txt"), "1;Meier\r\n2;Müller\r\n");
  EXPECT_FALSE(std::filesystem::exists(Path("kunden.~tx")));
  // A missing table is an empty one: no file comes into being.
  refs[1].FileName = Path("neu.txt");
  refs[1].Load();
  // An empty table still reports one row, so a count of 1 does not prove that a file was there.
  EXPECT_EQ(refs[1].RowCount(), 1);
  EXPECT_FALSE(std::filesystem::exists(Path("neu.txt")));
}

TEST(IndexTextRules, CutText) {
  const struct {
    const char* text;
    char open, close;
    const char* result;
  } cases[] = {
      {"Meier [1234]", '[', 0, "Meier"},
      {"Meier [1234]", '[', ']', "1234"},
      {"[1234]", '[', 0, "[1234]"},
      {"Meier", '[', 0, "Meier"},
      {"Meier [1234", '[', ']', "1234"},
      {"Meier (12) x", '(', ')', "12"},
      {"]x", '[', ']', "]x"},
  };
  for (const auto& c : cases) EXPECT_EQ(CutText(c.text, c.open, c.close), c.result) << c.text;
}

TEST(IndexTextRules, CountingUpAndDates) {
  EXPECT_EQ(IncrementTrailingNumber("Nr 009"), "Nr 010");
  EXPECT_EQ(IncrementTrailingNumber("A0099"), "A0100");
  EXPECT_EQ(IncrementTrailingNumber("A99"), "A100");
  EXPECT_EQ(IncrementTrailingNumber("Plan"), "Plan");
  // Twenty nines are more than 64 bits can hold, so this passes only while the counting is done on
  // the digits themselves.
  EXPECT_EQ(IncrementTrailingNumber("99999999999999999999"), "100000000000000000000");
  EXPECT_EQ(CompleteDateText("010295"), "01.02.1995");
  // 05 and, in the next line, 06 lie on the two sides of the century limit.
  EXPECT_EQ(CompleteDateText("010205"), "01.02.2005");
  EXPECT_EQ(CompleteDateText("1.2.06"), "01.02.1906");
  EXPECT_EQ(CompleteDateText("31122024"), "31.12.2024");
  EXPECT_EQ(CompleteDateText("morgen"), "morgen");
  // Six digits are split as a date, but day 32 is out of range, so the typed text comes back
  // unchanged.
  EXPECT_EQ(CompleteDateText("321295"), "321295");
}

// The corpus of the fuzz entry (definitions as the table editor writes them,
// with every keyword) through the entry, which reads each in both versions.
TEST(IndexDefinitionCorpus, RunsThroughTheFuzzEntry) {
  // There is no EXPECT here: the conditions are the FuzzCheck calls that the entry makes on each
  // definition it reads.
  raster_test::RunCorpus(raster_test::CorpusFolder("index_definition", __FILE__),
                         index_definition_fuzz_FuzzOne);
}

}  // namespace index_definition_test
