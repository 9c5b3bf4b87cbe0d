/*
 * Checks delimited text reading and the import built on it, first alone and then together. The
 * first tests write bytes to a temporary file, drain a CDelimitedReader and compare rows,
 * encodings, block borders and error texts. The ImportRun tests place a definition in a test
 * document's folder, set its fields and rules, call RunImport and look at the documents, the
 * recorded questions and errors, and the file that stays or goes. Some let a small shell script on
 * PATH write the import file first, which changes the environment of the whole process while they
 * run. The last ones let Python and LibreOffice write files and take Python's own reading of them
 * as the expected result.
 */
#include "mero/import/import_run.h"

#include <gtest/gtest.h>

#include "mero/framework/framework_prompt_test_support.h"
#include "mero/framework/requests.h"
#include "mero/import/extra_column.h"
#include "mero/import/import_run_test_support.h"
#include "mero/import/number_range_rule.h"
#include "mero/import/sign_rule.h"
#include "mero/services/file_test_support.h"
#include "mero/services/process_utils.h"
#include "mero/services/text_encoders.h"
#include "platform/ui/application.h"
#include "platform/win/corpus_test_support.h"
#include "platform/win/tool_test_support.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <string>
#include <vector>

namespace {

using Rows = std::vector<QStringList>;

// Sends the bytes through a real file, because the reader opens a path, and collects rows until
// ReadRow gives false. The checks are EXPECT and not ASSERT, since gtest's ASSERT macros return
// without a value and so do not compile in a function that returns rows.
Rows ReadAll(const QByteArray& bytes, QChar separator) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("rows.txt"));
  WriteImportBytes(path, bytes);
  CDelimitedReader reader(separator);
  QString error;
  EXPECT_TRUE(reader.Open(path, &error)) << error.toStdString();
  Rows rows;
  QStringList row;
  while (reader.ReadRow(row)) rows.push_back(row);
  // ReadRow gives false at the end of the file and also on an error, so only the empty error text
  // shows that the rows are complete.
  EXPECT_EQ(reader.GetError(), QString());
  // To the end (of the bytes, or of their UTF-8 form for a UTF-16 file).
  EXPECT_EQ(reader.GetPosition(), reader.GetSize());
  return rows;
}

// Fields are decoded as UTF-8, so umlauts and typographic quotes can stand in the expected rows as
// they are.
QStringList L(std::initializer_list<const char*> fields) {
  QStringList list;
  for (const char* field : fields) list << QString::fromUtf8(field);
  return list;
}

// Two neighbouring rules are easy to mix up: an empty line gives no row at all, while a line
// holding only "" gives a row with one empty field. Likewise a quote opens a quoted field only at
// the field's start: ab"c" keeps its quotes, "a"b loses them and becomes ab.
TEST(DelimitedReader, RowsAndFieldsAsDelimitedFilesHaveThem) {
  const struct {
    const char* what;
    // The UTF-16 cases pass their length (14 and 10 bytes, mark included), since a QByteArray made
    // from a plain literal ends at the first zero byte. The mark is a literal of its own where a
    // hex digit follows, or the escape would swallow it.
    QByteArray bytes;
    // Zero means that there is no separator: "a;b" stays one field, though quotes around a whole
    // line are still taken off.
    char16_t separator;
    Rows rows;
  } cases[] = {
      {"CR LF", "a;b;c\r\nd;e;f\r\n", u';', {L({"a", "b", "c"}), L({"d", "e", "f"})}},
      {"quoted separator and doubled quotes",
       "\"x;y\";\"sagt \"\"ja\"\"\";z\n",
       u';',
       {L({"x;y", "sagt \"ja\"", "z"})}},
      {"line end inside quotes", "\"zwei\r\nZeilen\";2\r\n", u';', {L({"zwei\r\nZeilen", "2"})}},
      {"CR, LF, empty lines, no last line end",
       "a\rb\n\n\r\nc",
       u';',
       {L({"a"}), L({"b"}), L({"c"})}},
      {"empty fields", "a;;\n;\n", u';', {L({"a", "", ""}), L({"", ""})}},
      {"blanks kept", " a ; b \n", u';', {L({" a ", " b "})}},
      {"a quote inside a field is a character", "ab\"c\";d\n", u';', {L({"ab\"c\"", "d"})}},
      {"text after the closing quote", "\"a\"b;c\n", u';', {L({"ab", "c"})}},
      {"empty quoted field", "\"\"\n", u';', {L({""})}},
      {"Windows-1252", "\xE4\xF6\xFC\x80;\xDF\x84x\x93\n", u';', {L({"äöü€", "ß„x“"})}},
      {"UTF-8 after a byte order mark", "\xEF\xBB\xBF\xC3\xA4;b\n", u';', {L({"ä", "b"})}},
      {"UTF-8 without a byte order mark, as spreadsheets write it",
       "Datei;Titel\nscan1.tif;M\xC3\xBCller \xE2\x82\xAC \xE2\x80\x9E\n",
       u';',
       {L({"Datei", "Titel"}), L({"scan1.tif", "Müller € „"})}},
      {"UTF-16, little end first",
       QByteArray("\xFF\xFE"
                  "a\0;\0\xE4\0\r\0\n\0\xAC\x20",
                  14),
       u';',
       {L({"a", "ä"}), L({"€"})}},
      {"UTF-16, big end first",
       QByteArray("\xFE\xFF"
                  "\0a\0;\0\xE4\0\n",
                  10),
       u';',
       {L({"a", "ä"})}},
      {"Windows-1252 that is no UTF-8 after a UTF-8-like pair",
       "\xC3\xBC;\xFC\n",
       u';',
       {L({"Ã¼", "ü"})}},
      {"no separator: the line is one field", "a;b\n\"c;d\"\n", 0, {L({"a;b"}), L({"c;d"})}},
      {"tab", "a\tb;c\n", u'\t', {L({"a", "b;c"})}},
      {"empty file", "", u';', {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ReadAll(c.bytes, QChar(c.separator)), c.rows);
  }
}

// A reader that looks one byte ahead must fetch the next block to do so. Without that, the first
// quote of a doubled pair at a block's end would be taken for the closing one.
TEST(DelimitedReader, QuotesAndLineEndsAcrossReadBlocks) {
  // A doubled quote and a CR LF each split between two blocks of 1 MiB.
  constexpr int kBlock = 1 << 20;
  // One quote and kBlock - 2 times x fill kBlock - 1 bytes, so the first quote of the doubled pair
  // is the last byte of block one and the second is the first byte of block two.
  QByteArray bytes = "\"";
  bytes += QByteArray(kBlock - 2, 'x');
  bytes += "\"\"y\";z";
  // Before this line there are kBlock + 5 bytes. Adding kBlock - 5 - 1 + kBlock makes 3 * kBlock -
  // 1, so CR ends the third block and LF starts the fourth.
  bytes += QByteArray(kBlock - bytes.size() % kBlock - 1 + kBlock, 'w');
  bytes += "\r\nende\r\n";
  // Guards the arithmetic above: if the text is changed and the CR LF no longer straddles two
  // blocks, the test stops here and does not pass without testing the split.
  ASSERT_EQ(bytes.indexOf("\r\n") % kBlock, kBlock - 1);
  const Rows rows = ReadAll(bytes, QLatin1Char(';'));
  ASSERT_EQ(rows.size(), 2u);
  ASSERT_EQ(rows[0].size(), 2);
  EXPECT_EQ(rows[0][0], QString(kBlock - 2, QLatin1Char('x')) + QStringLiteral("\"y"));
  // The second field runs from the z to just before the CR, so its length is the distance between
  // the separator and the CR, less one for the separator itself.
  EXPECT_EQ(rows[0][1].size(), bytes.indexOf("\r\n") - bytes.indexOf(";z") - 1);
  EXPECT_EQ(rows[1], L({"ende"}));
}

// The encoding is told by the first block of 1 MiB that holds a byte beyond
// ASCII: rows of ASCII before it read the same either way.
TEST(DelimitedReader, TheEncodingIsToldWhereTheFirstByteBeyondAsciiStands) {
  constexpr int kBlock = 1 << 20;
  // The rows are 18 bytes of plain ASCII each. Passing kBlock by at least 10 bytes puts the first
  // byte beyond ASCII in the second block.
  QByteArray ascii;
  while (ascii.size() < kBlock + 10) ascii += "scan.tif;Rechnung\n";
  const struct {
    const char* what;
    // The "e" after \x9F and \xDF stands in a literal of its own, because e is a hex digit and
    // would become part of the escape.
    QByteArray bytes;
    QStringList last;
  } cases[] = {
      {"UTF-8 in the second block",
       ascii + "a;Gr\xC3\xBC\xC3\x9F"
               "e\n",
       L({"a", "Grüße"})},
      {"Windows-1252 in the second block",
       ascii + "a;Gr\xFC\xDF"
               "e\n",
       L({"a", "Grüße"})},
      // The first block ends inside the two bytes of "ü".
      {"a UTF-8 sequence cut by the end of the first block",
       QByteArray(kBlock - 1, 'x') + "\xC3\xBC;b\n",
       {QString(kBlock - 1, QLatin1Char('x')) + QStringLiteral("ü"), QStringLiteral("b")}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Rows rows = ReadAll(c.bytes, QLatin1Char(';'));
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.back(), c.last);
    // The cut sequence case has a single row, so its first row is also its last. The other cases
    // must still show the ASCII rows from before the encoding was known.
    EXPECT_EQ(rows.front(), rows.size() > 1 ? L({"scan.tif", "Rechnung"}) : c.last);
  }
}

TEST(DelimitedReader, AQuoteThatNeverClosesIsRefusedWithItsLine) {
  const struct {
    const char* what;
    QByteArray bytes;
    // Counted from 1 over the lines of the file, including empty ones and those inside quotes; 0
    // stands for no error.
    int line;
    // Complete rows before the open quote are still delivered, the unfinished one is not. A caller
    // therefore has to ask GetError after the loop before it relies on the rows.
    size_t rowsBefore;
  } cases[] = {
      {"at the end", "\"abc\nd", 1, 0},
      {"after rows with quoted line ends", "a;\"b\r\nc\"\r\n\r\nx;\"offen;y\nz\n", 4, 1},
      {"a closed quote at the very end is fine", "a;\"b\"", 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("rows.txt"));
    WriteImportBytes(path, c.bytes);
    CDelimitedReader reader(QLatin1Char(';'));
    QString error;
    ASSERT_TRUE(reader.Open(path, &error));
    QStringList row;
    size_t rows = 0;
    while (reader.ReadRow(row)) ++rows;
    EXPECT_EQ(rows, c.rowsBefore);
    if (c.line == 0)
      EXPECT_EQ(reader.GetError(), QString());
    else
      EXPECT_EQ(
          reader.GetError(),
          QStringLiteral("Das Anführungszeichen in Zeile %1 wird nicht geschlossen.").arg(c.line));
  }
}

// A file that cannot be opened is told by Open itself through its error text, before any row is
// asked for.
TEST(DelimitedReader, MissingFileIsReported) {
  CDelimitedReader reader(QLatin1Char(';'));
  QString error;
  EXPECT_FALSE(reader.Open(QStringLiteral("/nonexistent/liste.csv"), &error));
  EXPECT_FALSE(error.isEmpty());
}

// A folder with a definition over a file in a temporary folder.
struct Fixture {
  CImportRunTestDocument doc;
  // Points to the definition in the document's tree. LoadDefinitionFromFile exchanges the object,
  // so read this member again afterwards and do not use a pointer copied before.
  CImport_aus_Textdatei* definition = nullptr;
  QTemporaryDir dir;
  // Answers questions with the answer a test sets and keeps the texts asked and the errors. Both
  // lists grow over all runs of one test, so the counts expected later include the earlier ones.
  CFrameworkPromptRecorder prompt;

  // Only the name is set, the file is not made. A test writes it, lets a program write it, or
  // leaves it out to see the error.
  Fixture() {
    definition = doc.Root()->AddDefinition();
    definition->SetDateiname(Path());
  }
  QString Path() const { return dir.filePath(QStringLiteral("liste.csv")); }
  // The program before the import, and one import field of the first
  // column into the designation.
  void UseProgram(const char* command) {
    definition->SetProgrammStarten(TRUE);
    definition->SetProgramm(QString::fromUtf8(command));
    AddImportField(definition, QStringLiteral("Bezeichnung"), 1);
  }
  std::vector<CDokumentendatei*> Documents() { return doc.Root()->Documents(); }
  // The definition replaced by a copy read from its stored record, as a
  // project file gives it.
  void LoadDefinitionFromFile() {
    // The record is stored while the old definition still exists, and only then is that one
    // removed. The reload matters for the questions: a loaded definition must ask before it runs a
    // program or deletes a file, one made in the test need not.
    auto loaded = LoadRecord<CImport_aus_Textdatei>(StoreRecord(*definition));
    ASSERT_NE(loaded, nullptr);
    ASSERT_TRUE(definition->RemoveFromParent());
    definition = loaded.release();
    // After release() the unique_ptr no longer owns the object; from here on it hangs in the
    // root's list of imports.
    definition->AddChild(doc.Root()->ListRef(CTest_Importordner::kImporte), doc.Root(), FALSE);
  }
};

void WriteWithPython(const QString& path, const char* rowsAsJson) {
  QString error;
  ASSERT_TRUE(WriteCsvWithPython(path, rowsAsJson, &error)) << error.toStdString();
}

// One run over a header and three rows that mixes plain columns, an extra column and two kinds of
// rules. Rows are matched by file name here, so the second row changes the document that is
// already there and the other two make new ones.
TEST(ImportRun, PythonCsvFileFillsDocumentsFieldByField) {
  Fixture f;
  WriteWithPython(f.Path(), R"([
    ["Datei", "Titel", "Betrag", "Notiz", "Nummer"],
    ["scan1.tif", "Rechnung Müller; Köln", "-12,5", "sagt \"ja\"\nund geht", "Rechnung Nr. 4711/2"],
    ["scan2.tif", "Straße", "7", "", "ohne Nummer"],
    ["scan3.tif", "€ und „Anführung“", "x", "a,b", "Nr 12"]
  ])");
  // These two look at the raw bytes first: the file must really hold doubled quotes and a
  // Windows-1252 "ü" (0xFC), or the results below would not show that such input is read.
  ASSERT_TRUE(ReadImportBytes(f.Path()).contains("\"sagt \"\"ja\"\"\nund geht\""));
  ASSERT_TRUE(ReadImportBytes(f.Path()).contains("M\xFCller"));
  f.definition->SetKopfzeile(TRUE);
  AddImportField(f.definition, QStringLiteral("Dateiname"), 1);
  CImport_Feld* title = AddImportField(f.definition, QStringLiteral("Bezeichnung"), 2);
  // The extra column adds its prefix and text on a new line after the field's own column: "Straße"
  // and "7" become "Straße", CR LF, "Betrag: 7".
  auto* extra = new CZusatzspalte;
  extra->SetSpalte(3);
  extra->SetPrefix(QStringLiteral("Betrag: "));
  extra->AddChild(title->ListRef(CImport_Feld::kZusatzspalten), title, FALSE);
  // Column 0 means that the field takes no column itself and its value comes from the rule alone.
  CImport_Feld* number = AddImportField(f.definition, QStringLiteral("Keywort"), 0);
  // Takes the first number in the text that lies in the range: "Rechnung Nr. 4711/2" gives 4711
  // and "Nr 12" gives 12. "ohne Nummer" holds none, so the alternative text "keine" is used.
  auto* range = new CNummernkreis;
  range->SetSpalte(5);
  range->SetMinNummer(1);
  range->SetMaxNummer(99999);
  range->SetAlternativtext(QStringLiteral("keine"));
  range->AddChild(number->ListRef(CImport_Feld::kRegeln), number, FALSE);
  AddImportField(f.definition, QStringLiteral("Kommentar"), 4);
  CImport_Feld* area = AddImportField(f.definition, QStringLiteral("Fläche"), 0);
  // With both flags set, amounts below and above zero are accepted and the value comes without its
  // sign: "-12,5" gives 12.5 and "7" gives 7.
  auto* sign = new CVorzeichen;
  sign->SetSpalte(3);
  sign->SetBetragKleiner(TRUE);
  sign->SetBetragGroesser(TRUE);
  sign->AddChild(area->ListRef(CImport_Feld::kRegeln), area, FALSE);
  // No document field has this name. The run must go on with the other fields, succeed, and report
  // the name once, not once for each row.
  AddImportField(f.definition, QStringLiteral("Gibtsnicht"), 1);
  // A document of the folder with the second row's file (other case): updated.
  CDokumentendatei* existing =
      f.doc.Root()->AddDocument(QStringLiteral("SCAN2.TIF"), QStringLiteral("alt"));
  existing->SetKeywort(QStringLiteral("bleibt nicht"));

  ASSERT_TRUE(f.definition->RunImport());
  const std::vector<CDokumentendatei*> documents = f.Documents();
  ASSERT_EQ(documents.size(), 3u);
  // The updated document keeps its place at the front, and the new ones follow in file order. That
  // is why scan1.tif, the first row, is found at index 1.
  EXPECT_EQ(documents[0], existing);
  // Matching ignores case, but the document then takes the spelling of the row.
  EXPECT_EQ(existing->GetDateiname(), QStringLiteral("scan2.tif"));
  EXPECT_EQ(existing->GetBezeichnung(), QStringLiteral("Straße\r\nBetrag: 7"));
  EXPECT_EQ(existing->GetKeywort(), QStringLiteral("keine"));
  EXPECT_EQ(existing->GetKommentar(), QString());
  EXPECT_DOUBLE_EQ(existing->GetFlaeche(), 7.0);
  CDokumentendatei* first = documents[1];
  EXPECT_EQ(first->GetDateiname(), QStringLiteral("scan1.tif"));
  EXPECT_EQ(first->GetBezeichnung(), QStringLiteral("Rechnung Müller; Köln\r\nBetrag: -12,5"));
  EXPECT_EQ(first->GetKeywort(), QStringLiteral("4711"));
  EXPECT_EQ(first->GetKommentar(), QStringLiteral("sagt \"ja\"\nund geht"));
  EXPECT_DOUBLE_EQ(first->GetFlaeche(), 12.5);
  EXPECT_EQ(first->GetParent(), f.doc.Root());
  EXPECT_NE(first->GetDataNote(), nullptr);
  CDokumentendatei* third = documents[2];
  EXPECT_EQ(third->GetBezeichnung(), QStringLiteral("€ und „Anführung“\r\nBetrag: x"));
  EXPECT_EQ(third->GetKeywort(), QStringLiteral("12"));
  EXPECT_EQ(third->GetKommentar(), QStringLiteral("a,b"));
  EXPECT_DOUBLE_EQ(third->GetFlaeche(), 0.0) << "\"x\" is no number: the sign rule gives none";
  EXPECT_TRUE(f.doc.IsModified());
  ASSERT_EQ(f.prompt.errors.size(), 1);
  EXPECT_TRUE(f.prompt.errors[0].contains(QStringLiteral("Gibtsnicht")));
  EXPECT_TRUE(f.prompt.asked.isEmpty());
  EXPECT_TRUE(QFile::exists(f.Path()));

  // The same file again changes the same documents and makes no new ones.
  ASSERT_TRUE(f.definition->RunImport());
  EXPECT_EQ(f.Documents().size(), 3u);
}

// A date column in ISO form ("2024-03-05", as databases and Python write
// dates) gives that day; any other text goes through the user's date input
// rule, as typed dates do.
TEST(ImportRun, DatesInIsoFormAndAsTheUserTypesThem) {
  // The time after an ISO date is dropped, as the check for hour 0 shows, and blanks around the
  // text do no harm. "2023-02-29" is refused because 2023 is no leap year. "2024-3-5" lacks the
  // leading zeros of the ISO form and still gives the day through the user's rule.
  const struct {
    const char* text;
    int year, month, day;  // 0: an invalid date
  } cases[] = {
      {"2024-03-05", 2024, 3, 5},
      {"2024-12-31T23:59:59", 2024, 12, 31},
      {" 2000-02-29 08:15 ", 2000, 2, 29},
      {"5.3.2024", 2024, 3, 5},
      {"2023-02-29", 0, 0, 0},
      {"2024-3-5", 2024, 3, 5},
      {"2024-13-01", 0, 0, 0},
  };
  Fixture f;
  QByteArray bytes;
  // Only the date is imported, and it is no key, so each line makes a document of its own and
  // documents[i] belongs to cases[i].
  for (const auto& c : cases) bytes += QByteArray(c.text) + "\n";
  WriteImportBytes(f.Path(), bytes);
  AddImportField(f.definition, QStringLiteral("Datum"), 1);
  // "5.3.2024" is the 5th of March only where the day comes first, so the test needs the German
  // format to mean anything.
  ASSERT_TRUE(IsGermanDateFormat());
  ASSERT_TRUE(f.definition->RunImport());
  const std::vector<CDokumentendatei*> documents = f.Documents();
  ASSERT_EQ(documents.size(), std::size(cases));
  for (size_t i = 0; i < documents.size(); ++i) {
    SCOPED_TRACE(cases[i].text);
    const COleDateTime date = documents[i]->GetDatum();
    // A bad date does not drop its row: the document is made, but its date is not valid and has no
    // parts to compare.
    if (cases[i].year == 0) {
      EXPECT_NE(date.GetStatus(), COleDateTime::valid);
      continue;
    }
    ASSERT_EQ(date.GetStatus(), COleDateTime::valid);
    EXPECT_EQ(QList<int>({date.GetYear(), date.GetMonth(), date.GetDay(), date.GetHour()}),
              QList<int>({cases[i].year, cases[i].month, cases[i].day, 0}));
  }
}

// An area with points between its groups of thousands and a decimal
// comma, as German spreadsheets show numbers, keeps its thousands; other
// texts go through the number rule.
TEST(ImportRun, AreasWithPointsBetweenTheirThousands) {
  // Points count as thousands marks only if a comma follows and each group after the first has
  // three digits. "1.234" has no comma and stays 1.234. "1.2345,6" and "1.234.5,0" have wrong
  // groups, so the number rule takes the first point as the decimal sign and stops at the next
  // mark: 1.2345 and 1.234.
  const struct {
    const char* text;
    double area;
  } cases[] = {
      {"1.234,50", 1234.5}, {"-12.345.678,", -12345678}, {"12,5", 12.5},       {"12.5", 12.5},
      {"1.234", 1.234},     {"1.2345,6", 1.2345},        {"1.234.5,0", 1.234}, {"", 0},
  };
  Fixture f;
  QByteArray bytes;
  // The quotes are needed for the last case: a bare empty line would give no row, the document
  // would be missing and the counts would differ.
  for (const auto& c : cases) bytes += QByteArray("\"") + c.text + "\"\n";
  WriteImportBytes(f.Path(), bytes);
  AddImportField(f.definition, QStringLiteral("Fläche"), 1);
  ASSERT_TRUE(f.definition->RunImport());
  const std::vector<CDokumentendatei*> documents = f.Documents();
  ASSERT_EQ(documents.size(), std::size(cases));
  for (size_t i = 0; i < documents.size(); ++i)
    EXPECT_DOUBLE_EQ(documents[i]->GetFlaeche(), cases[i].area) << cases[i].text;
}

// Inserting at the top must not turn the order round, as putting each new document at the very
// front would: the result is Erster, Zweiter, Alt and not Zweiter, Erster, Alt.
TEST(ImportRun, NewDocumentsAtTheTopOrAtTheEndInFileOrder) {
  for (const bool top : {true, false}) {
    SCOPED_TRACE(top);
    Fixture f;
    WriteImportBytes(f.Path(), "a;Erster\nb;Zweiter\n");
    f.doc.Root()->AddDocument(QStringLiteral("alt.tif"), QStringLiteral("Alt"));
    f.definition->SetObenEinfuegen(top ? TRUE : FALSE);
    AddImportField(f.definition, QStringLiteral("Bezeichnung"), 2);
    ASSERT_TRUE(f.definition->RunImport());
    QStringList titles;
    for (CDokumentendatei* document : f.Documents()) titles << document->GetBezeichnung();
    EXPECT_EQ(titles, top ? L({"Erster", "Zweiter", "Alt"}) : L({"Alt", "Erster", "Zweiter"}));
  }
}

// The keyword does not identify a document, so even equal rows within one run are kept apart: two
// rows in two runs make four documents.
TEST(ImportRun, RowsWithoutAKeyFieldAlwaysMakeNewDocuments) {
  Fixture f;
  WriteImportBytes(f.Path(), "x\nx\n");
  AddImportField(f.definition, QStringLiteral("Keywort"), 1);
  ASSERT_TRUE(f.definition->RunImport());
  ASSERT_TRUE(f.definition->RunImport());
  EXPECT_EQ(f.Documents().size(), 4u);
}

TEST(ImportRun, CancelLeavesTheFolderAndTheFileAsTheyWere) {
  Fixture f;
  QByteArray bytes;
  // The number makes each designation unique. Designations serve as the key here, so equal ones
  // would update one document and the count of 10000 below would fail.
  for (int i = 0; i < 10000; ++i) bytes += "Zeile " + QByteArray::number(i) + "\n";
  WriteImportBytes(f.Path(), bytes);
  f.definition->SetDateiLoeschen(TRUE);
  AddImportField(f.definition, QStringLiteral("Bezeichnung"), 1);
  // The factory stays set until it is replaced. It has to be reset before the second run, which
  // would otherwise be cancelled too; the EXPECT between them does not leave the test, so the
  // reset is reached even if that check fails.
  SetProgressPopupFactory([](const QString&) { return std::make_unique<CImportCancelPopup>(1); });
  EXPECT_FALSE(f.definition->RunImport());
  SetProgressPopupFactory(nullptr);
  EXPECT_TRUE(f.Documents().empty());
  EXPECT_TRUE(QFile::exists(f.Path()));
  EXPECT_TRUE(f.prompt.errors.isEmpty()) << "a cancel is no failure";
  EXPECT_FALSE(f.doc.IsModified());
  // Uncancelled, the file goes after the run (a definition made here asks
  // nothing).
  ASSERT_TRUE(f.definition->RunImport());
  EXPECT_EQ(f.Documents().size(), 10000u);
  EXPECT_FALSE(QFile::exists(f.Path()));
  EXPECT_TRUE(f.prompt.asked.isEmpty());
}

// Three causes in turn, each adding one message: the file was never written, the name is empty,
// and the definition stands in no folder.
TEST(ImportRun, MissingFileNameFileAndFolderAreReported) {
  Fixture f;
  AddImportField(f.definition, QStringLiteral("Bezeichnung"), 1);
  EXPECT_FALSE(f.definition->RunImport());
  ASSERT_EQ(f.prompt.errors.size(), 1);
  EXPECT_TRUE(f.prompt.errors[0].contains(f.Path()));
  f.definition->SetDateiname(QString());
  EXPECT_FALSE(f.definition->RunImport());
  EXPECT_EQ(f.prompt.errors.size(), 2);
  CImport_aus_Textdatei alone;
  alone.SetDateiname(f.Path());
  // The file is written now so that the missing folder is the only thing left to report.
  WriteImportBytes(f.Path(), "a\n");
  EXPECT_FALSE(alone.RunImport());
  ASSERT_EQ(f.prompt.errors.size(), 3);
  EXPECT_TRUE(f.prompt.errors[2].contains(QStringLiteral("kein Ordner")));
}

// The two complete rows before the open quote must not leave documents behind: the import takes
// the whole file or nothing, and the document stays unmodified.
TEST(ImportRun, AnUnclosedQuoteImportsNothingAndSaysWhere) {
  Fixture f;
  WriteImportBytes(f.Path(), "eins\nzwei\n\"drei\nvier\n");
  AddImportField(f.definition, QStringLiteral("Bezeichnung"), 1);
  EXPECT_FALSE(f.definition->RunImport());
  EXPECT_TRUE(f.Documents().empty());
  ASSERT_EQ(f.prompt.errors.size(), 1);
  EXPECT_TRUE(f.prompt.errors[0].contains(QStringLiteral("Zeile 3")))
      << f.prompt.errors[0].toStdString();
  EXPECT_FALSE(f.doc.IsModified());
}

// A program on PATH that writes the import file from its arguments (one
// row each) and ends with the exit code given.
struct FileMaker {
  QTemporaryDir bin;
  // Member initialisers run before the constructor's body, so this holds the PATH from before the
  // script's folder is put in front.
  QByteArray oldPath = qgetenv("PATH");
  FileMaker(const QString& target, int exitCode) {
    const QString script = bin.filePath(QStringLiteral("meroholen"));
    // The file is written whatever the exit code is, so a test with a failing program still has a
    // readable file and shows that the code alone stops the import. The pause of 0.2 s keeps the
    // program running long enough for a timer to act meanwhile.
    WriteImportBytes(script,
                     QStringLiteral("#!/bin/sh\nsleep 0.2\nfor a in \"$@\"; do printf '%s\\n' "
                                    "\"$a\"; done > \"%1\"\nexit %2\n")
                         .arg(target)
                         .arg(exitCode)
                         .toUtf8());
    // A freshly written file is not executable, and the program could not be started by its name
    // without this.
    QFile::setPermissions(script,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // The old PATH stays behind the new folder because the script itself needs it to find sleep.
    qputenv("PATH", bin.path().toUtf8() + ":" + oldPath);
  }
  ~FileMaker() { qputenv("PATH", oldPath); }
};

TEST(ImportRun, ProgramAndDeletionOfALoadedDefinitionAreConfirmedFirst) {
  Fixture f;
  FileMaker maker(f.Path(), 0);
  f.definition->SetProgrammStarten(TRUE);
  // Two quoted arguments make two rows. The second holds a variable and a command in backquotes,
  // which a shell would replace inside double quotes; it must arrive unchanged.
  f.definition->SetProgramm(QStringLiteral("meroholen \"erste Zeile\" \"$HOME `id`\""));
  f.definition->SetDateiLoeschen(TRUE);
  AddImportField(f.definition, QStringLiteral("Bezeichnung"), 1);
  f.LoadDefinitionFromFile();

  // Refused: the one question names both the command and the file to be deleted, and nothing has
  // run when RunImport returns false.
  f.prompt.answer = PromptAnswer::No;
  EXPECT_FALSE(f.definition->RunImport());
  ASSERT_EQ(f.prompt.asked.size(), 1);
  EXPECT_TRUE(
      f.prompt.asked[0].contains(QStringLiteral("meroholen \"erste Zeile\" \"$HOME `id`\"")))
      << f.prompt.asked[0].toStdString();
  EXPECT_TRUE(f.prompt.asked[0].contains(f.Path()));
  EXPECT_FALSE(QFile::exists(f.Path())) << "the program did not run";
  EXPECT_TRUE(f.Documents().empty());

  f.prompt.answer = PromptAnswer::Yes;
  ASSERT_TRUE(f.definition->RunImport());
  ASSERT_EQ(f.Documents().size(), 2u);
  EXPECT_EQ(f.Documents()[0]->GetBezeichnung(), QStringLiteral("erste Zeile"));
  EXPECT_EQ(f.Documents()[1]->GetBezeichnung(), QStringLiteral("$HOME `id`")) << "no shell";
  EXPECT_FALSE(QFile::exists(f.Path())) << "deleted after the import";

  // Confirmed: the same command runs without a question; a changed one is
  // asked for again.
  ASSERT_TRUE(f.definition->RunImport());
  // Still two questions, the refused one and the confirmed one. The file was deleted after the
  // previous run, so this run could succeed only because the program wrote it again.
  EXPECT_EQ(f.prompt.asked.size(), 2);
  f.definition->SetProgramm(QStringLiteral("meroholen andere"));
  f.prompt.answer = PromptAnswer::No;
  EXPECT_FALSE(f.definition->RunImport());
  EXPECT_EQ(f.prompt.asked.size(), 3);
  EXPECT_EQ(f.Documents().size(), 2u) << "the designations are the key: updated";
  EXPECT_TRUE(f.prompt.errors.isEmpty());
}

TEST(ImportRun, ADefinitionMadeHereRunsItsProgramWithoutAQuestion) {
  Fixture f;
  FileMaker maker(f.Path(), 0);
  f.UseProgram("meroholen eins");
  ASSERT_TRUE(f.definition->RunImport());
  EXPECT_TRUE(f.prompt.asked.isEmpty());
  EXPECT_EQ(f.Documents().size(), 1u);
}

// The request that starts an import on opening is bound to the same confirmation as a direct
// RunImport. A refusal is not remembered: the third request asks again and then imports.
TEST(ImportRun, ImportOnOpenAsksForALoadedDefinitionsProgram) {
  Fixture f;
  FileMaker maker(f.Path(), 0);
  f.UseProgram("meroholen eins");
  f.LoadDefinitionFromFile();
  CImportCheckRequest check;
  f.doc.SendToRoot(&check);
  EXPECT_TRUE(f.prompt.asked.isEmpty()) << "without the flag the request does nothing";
  f.definition->SetBeimOeffnenImportieren(TRUE);
  f.prompt.answer = PromptAnswer::No;
  f.doc.SendToRoot(&check);
  EXPECT_EQ(f.prompt.asked.size(), 1);
  EXPECT_FALSE(QFile::exists(f.Path()));
  f.prompt.answer = PromptAnswer::Yes;
  f.doc.SendToRoot(&check);
  EXPECT_EQ(f.Documents().size(), 1u);
}

// Two failures with their own messages: a program that ran and ended with code 3, though it wrote
// its file, and one that could not be started at all.
TEST(ImportRun, AFailingProgramStopsTheImport) {
  Fixture f;
  FileMaker maker(f.Path(), 3);
  f.UseProgram("meroholen eins");
  EXPECT_FALSE(f.definition->RunImport());
  ASSERT_EQ(f.prompt.errors.size(), 1);
  EXPECT_TRUE(f.prompt.errors[0].contains(QStringLiteral("Fehlercode 3")));
  EXPECT_TRUE(f.Documents().empty());
  f.definition->SetProgramm(QStringLiteral("merogibtesnicht"));
  EXPECT_FALSE(f.definition->RunImport());
  ASSERT_EQ(f.prompt.errors.size(), 2);
  EXPECT_TRUE(f.prompt.errors[1].contains(QStringLiteral("konnte nicht gestartet werden")));
}

TEST(ImportRun, ADefinitionDeletedWhileItsProgramRunsImportsNothing) {
  // The timer below needs an application object and a thread whose events are handled while
  // RunImport waits for the program.
  ui::EnsureGuiApplication();
  SetMessagePumpThread();
  Fixture f;
  FileMaker maker(f.Path(), 0);
  f.UseProgram("meroholen eins");
  CImport_aus_Textdatei* definition = f.definition;
  // Fires after 50 ms, well within the script's pause of 0.2 s, so the definition leaves its
  // folder during the wait. RunImport has to notice that when the program ends and give up without
  // a message; the test does not use the pointer after the call.
  QTimer::singleShot(50, [definition] { definition->RemoveFromParent(); });
  EXPECT_FALSE(definition->RunImport());
  EXPECT_TRUE(f.Documents().empty());
  EXPECT_TRUE(f.prompt.errors.isEmpty());
}

// --- Files other programs write, read as their own readers read them ------

// The rows as JSON (an array of arrays of texts, or an object of such
// arrays by file name).
QJsonValue ParseJson(const std::string& json) {
  const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(json));
  // A failure shows at most 2000 characters of the text, as the tables passed here can be very
  // long.
  EXPECT_FALSE(document.isNull()) << json.substr(0, 2000);
  return document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
}

// Takes texts only: toString() gives an empty string for a number or null, which would look like
// an empty cell.
Rows RowsOf(const QJsonValue& json) {
  Rows rows;
  for (const QJsonValue& row : json.toArray()) {
    QStringList fields;
    for (const QJsonValue& field : row.toArray()) fields << field.toString();
    rows.push_back(fields);
  }
  return rows;
}

// Python's csv module writes a table in its dialects (each separator the
// import knows, CR LF and LF, every quoting rule, Windows-1252, UTF-8 with
// and without a byte order mark, UTF-16 as "Unicode text", the last line
// with and without its end), and reads each file back; we read the same
// rows.
TEST(DelimitedReader, FilesOfPythonsCsvWriterReadAsPythonReadsThem) {
  QTemporaryDir dir;
  // The text "200000 times x and ä" only holds a place; the script puts the real cell there. Every
  // character used must exist in Windows-1252, or Python could not write the cp1252 files.
  const char* rows = R"([
    ["Datei", "Titel", "Notiz"],
    ["a.tif", "Müller; Köln, mit\tTab", "sagt \"ja\"\r\nund\ngeht\rhier"],
    ["", "", ""],
    ["lang", "200000 times x and ä", "€ „Anführung“ ß"],
    [" Blanks ", "\"", "\"\""],
    ["letzte", "Zeile", "ohne Ende?"]
  ])";
  // File name, encoding, separator, line end, quoting rule, and whether the last line end is cut
  // off. The separator is later found again from the file name, so a new entry needs "semikolon"
  // or "tab" in its name, or it is read with a comma.
  const char* dialects = R"([
    ["cp1252_semikolon.csv", "cp1252", ";", "\r\n", "QUOTE_MINIMAL", false],
    ["utf8_komma.csv", "utf-8", ",", "\n", "QUOTE_ALL", true],
    ["bom_tab.csv", "utf-8-sig", "\t", "\r\n", "QUOTE_NONNUMERIC", false],
    ["cp1252_komma.csv", "cp1252", ",", "\n", "QUOTE_MINIMAL", true],
    ["utf16_tab.txt", "utf-16", "\t", "\r\n", "QUOTE_MINIMAL", false]
  ])";
  // newline='' stops Python from changing line ends inside cells, and the field limit is raised
  // because the default of 131072 is below the long cell. Cutting removes as many bytes as the
  // line end has characters, which is right for cp1252 and UTF-8 but would be too few for UTF-16.
  // Empty rows are dropped, as our reader gives none.
  const std::string script =
      "import csv, json, os, sys\n"
      "csv.field_size_limit(1 << 30)\n"
      "rows = json.loads(sys.argv[2])\n"
      "rows[3][1] = 'x' * 200000 + '\\u00e4'\n"
      "out = {}\n"
      "for name, enc, sep, end, quoting, cut in json.loads(sys.argv[3]):\n"
      "  path = os.path.join(sys.argv[1], name)\n"
      "  with open(path, 'w', newline='', encoding=enc) as f:\n"
      "    csv.writer(f, delimiter=sep, lineterminator=end,"
      " quoting=getattr(csv, quoting)).writerows(rows)\n"
      "  if cut:\n"
      "    data = open(path, 'rb').read()\n"
      "    open(path, 'wb').write(data[:-len(end)])\n"
      "  read = 'utf-8-sig' if enc.startswith('utf-8') else enc\n"
      "  with open(path, newline='', encoding=read) as f:\n"
      "    out[name] = [r for r in csv.reader(f, delimiter=sep, strict=True) if r]\n"
      "print(json.dumps(out))\n";
  int status = 0;
  const std::string json = RunTool(
      {"/usr/bin/python3", "-c", script, dir.path().toStdString(), rows, dialects}, &status);
  ASSERT_EQ(status, 0) << json;
  const QJsonObject files = ParseJson(json).toObject();
  ASSERT_EQ(files.size(), 5);
  for (auto it = files.begin(); it != files.end(); ++it) {
    SCOPED_TRACE(it.key().toStdString());
    const QChar separator = it.key().contains(QLatin1String("semikolon")) ? QLatin1Char(';')
                            : it.key().contains(QLatin1String("tab"))     ? QLatin1Char('\t')
                                                                          : QLatin1Char(',');
    const Rows python = RowsOf(it.value());
    ASSERT_EQ(python.size(), 6u);
    // This and the next check make sure that Python's side really holds the hard cells, so the
    // comparison cannot succeed on a table that lost them: 200000 times x and one ä make 200001.
    EXPECT_EQ(python[1][2], QStringLiteral("sagt \"ja\"\r\nund\ngeht\rhier"));
    EXPECT_EQ(python[3][1].size(), 200001);
    EXPECT_EQ(ReadAll(ReadImportBytes(dir.filePath(it.key())), separator), python);
  }
}

// A table of LibreOffice Calc (umlauts, typographic quotes, separators,
// quotes and a line break inside cells, blanks around a text, a text of
// 4,199 characters, numbers and ISO dates) exported by Calc itself as CSV
// in Windows-1252 with ";" and in UTF-8 (no byte order mark) with ",":
// the documents get the cells as Python's csv module reads the same file.
TEST(ImportRun, CsvExportsOfLibreOfficeCalcFillTheDocumentsAsPythonReadsThem) {
  QTemporaryDir work;
  // The sheet is found through the environment variable, which must name the source folder when
  // the test runs.
  const std::string sheet =
      qEnvironmentVariable("MERO_SOURCE_DIR").toStdString() + "/mero/import/golden/calc_sheet.fods";
  const std::string profile = work.filePath(QStringLiteral("office")).toStdString();
  const struct {
    const char* folder;
    // 59 and 44 are the character codes of ";" and ",", and 34 is that of the quote. The filter
    // has to agree with the encoding and the separator name in the same entry, as Python and the
    // import are told those.
    const char* filter;
    const char* encoding;
    const char* trennzeichen;
  } exports[] = {
      {"cp1252", "csv:Text - txt - csv (StarCalc):59,34,1", "cp1252", "Semikolon"},
      {"utf8", "csv:Text - txt - csv (StarCalc):44,34,76", "utf-8", "Komma"},
  };
  for (const auto& e : exports) {
    SCOPED_TRACE(e.folder);
    // A folder for each export keeps the second file from replacing the first, since both come
    // from the same sheet.
    ASSERT_TRUE(QDir(work.path()).mkpath(QString::fromLatin1(e.folder)));
    const std::string csv = test_support::ConvertWithLibreOffice(
        sheet, e.filter, work.filePath(QString::fromLatin1(e.folder)).toStdString(), profile,
        "libreoffice-calc-nogui");
    ASSERT_FALSE(csv.empty());
    // Python's rows: the texts, the area as a number, the date as
    // [year, month, day].
    const std::string script =
        "import csv, datetime, json, sys\n"
        "with open(sys.argv[1], newline='', encoding=sys.argv[2]) as f:\n"
        "  rows = [r for r in csv.reader(f, delimiter=sys.argv[3], strict=True) if r]\n"
        "def area(t):\n"
        "  return float(t.replace(',', '.')) if t else 0.0\n"
        "def day(t):\n"
        "  if not t: return None\n"
        "  d = datetime.date.fromisoformat(t)\n"
        "  return [d.year, d.month, d.day]\n"
        "print(json.dumps([r[:3] + [area(r[3]), day(r[4])] for r in rows[1:]]))\n";
    const bool semicolon = QByteArray(e.trennzeichen) == "Semikolon";
    int status = 0;
    const std::string json = RunTool(
        {"/usr/bin/python3", "-c", script, csv, e.encoding, semicolon ? ";" : ","}, &status);
    ASSERT_EQ(status, 0) << json;
    const QJsonArray python = ParseJson(json).toArray();
    ASSERT_EQ(python.size(), 4);
    EXPECT_EQ(python[0].toArray()[1].toString(), QStringLiteral("Müller; Köln, „Zitat“ €"));
    EXPECT_EQ(python[0].toArray()[2].toString(), QStringLiteral("sagt \"ja\"\nund geht"));

    // A new fixture for each export: the folder starts empty, so documents[i] can be compared with
    // row i and nothing from the first export is updated by the second.
    Fixture f;
    f.definition->SetDateiname(QString::fromStdString(csv));
    f.definition->SetTrennzeichen(QString::fromLatin1(e.trennzeichen));
    f.definition->SetKopfzeile(TRUE);
    const char* names[] = {"Dateiname", "Bezeichnung", "Kommentar", "Fläche", "Datum"};
    // Import columns count from 1, the array of names from 0.
    for (int column = 1; column <= 5; ++column)
      AddImportField(f.definition, QString::fromUtf8(names[column - 1]), column);
    ASSERT_TRUE(f.definition->RunImport()) << f.prompt.errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(f.prompt.errors.isEmpty()) << f.prompt.errors.join(QLatin1Char('\n')).toStdString();
    const std::vector<CDokumentendatei*> documents = f.Documents();
    ASSERT_EQ(documents.size(), 4u);
    for (size_t i = 0; i < documents.size(); ++i) {
      SCOPED_TRACE(i);
      const QJsonArray row = python[qsizetype(i)].toArray();
      EXPECT_EQ(documents[i]->GetDateiname(), row[0].toString());
      EXPECT_EQ(documents[i]->GetBezeichnung(), row[1].toString());
      EXPECT_EQ(documents[i]->GetKommentar(), row[2].toString());
      EXPECT_DOUBLE_EQ(documents[i]->GetFlaeche(), row[3].toDouble());
      // Rows without a date have null here, and nothing is asserted about the date of their
      // documents.
      if (row[4].isArray()) {
        const COleDateTime date = documents[i]->GetDatum();
        EXPECT_EQ(QList<int>({date.GetYear(), date.GetMonth(), date.GetDay()}),
                  QList<int>({row[4][0].toInt(), row[4][1].toInt(), row[4][2].toInt()}));
      }
    }
    // The long cell must arrive whole; the exact length shows it independently of what Python
    // read.
    EXPECT_EQ(documents[2]->GetKommentar().size(), 4199);
  }
}

// The corpus of the delimited-file readers' fuzz entry (files written by
// Python's csv module with every separator, and files cut inside a quote),
// run through the entry.
extern "C" int delimited_file_fuzz_FuzzOne(const uint8_t* data, size_t size);

TEST(DelimitedFileCorpus, CorpusRunsThroughTheFuzzEntry) {
  test_support::RunFuzzCorpus(test_support::FolderCorpus("delimited_file"),
                              delimited_file_fuzz_FuzzOne);
}

}  // namespace
