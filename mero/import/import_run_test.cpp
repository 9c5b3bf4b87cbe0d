#include "mero/import/import_run.h"

#include <gtest/gtest.h>

#include "mero/framework/framework_prompt_test_support.h"
#include "mero/framework/requests.h"
#include "mero/import/extra_column.h"
#include "mero/import/import_run_test_support.h"
#include "mero/import/number_range_rule.h"
#include "mero/import/sign_rule.h"
#include "mero/services/process_utils.h"
#include "platform/ui/application.h"
#include "platform/win/corpus_test_support.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <string>
#include <vector>

namespace {

using Rows = std::vector<QStringList>;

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
  EXPECT_EQ(reader.GetError(), QString());
  EXPECT_EQ(reader.GetPosition(), static_cast<qint64>(bytes.size()));
  return rows;
}

QStringList L(std::initializer_list<const char*> fields) {
  QStringList list;
  for (const char* field : fields) list << QString::fromUtf8(field);
  return list;
}

TEST(DelimitedReader, RowsAndFieldsAsDelimitedFilesHaveThem) {
  const struct {
    const char* what;
    QByteArray bytes;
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
      {"no separator: the line is one field", "a;b\n\"c;d\"\n", 0, {L({"a;b"}), L({"c;d"})}},
      {"tab", "a\tb;c\n", u'\t', {L({"a", "b;c"})}},
      {"empty file", "", u';', {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ReadAll(c.bytes, QChar(c.separator)), c.rows);
  }
}

TEST(DelimitedReader, QuotesAndLineEndsAcrossReadBlocks) {
  // A doubled quote and a CR LF each split between two blocks of 1 MiB.
  constexpr int kBlock = 1 << 20;
  QByteArray bytes = "\"";
  bytes += QByteArray(kBlock - 2, 'x');
  bytes += "\"\"y\";z";
  bytes += QByteArray(kBlock - bytes.size() % kBlock - 1 + kBlock, 'w');
  bytes += "\r\nende\r\n";
  ASSERT_EQ(bytes.indexOf("\r\n") % kBlock, kBlock - 1);
  const Rows rows = ReadAll(bytes, QLatin1Char(';'));
  ASSERT_EQ(rows.size(), 2u);
  ASSERT_EQ(rows[0].size(), 2);
  EXPECT_EQ(rows[0][0], QString(kBlock - 2, QLatin1Char('x')) + QStringLiteral("\"y"));
  EXPECT_EQ(rows[0][1].size(), bytes.indexOf("\r\n") - bytes.indexOf(";z") - 1);
  EXPECT_EQ(rows[1], L({"ende"}));
}

TEST(DelimitedReader, AQuoteThatNeverClosesIsRefusedWithItsLine) {
  const struct {
    const char* what;
    QByteArray bytes;
    int line;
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

TEST(DelimitedReader, MissingFileIsReported) {
  CDelimitedReader reader(QLatin1Char(';'));
  QString error;
  EXPECT_FALSE(reader.Open(QStringLiteral("/nonexistent/liste.csv"), &error));
  EXPECT_FALSE(error.isEmpty());
}

// A folder with a definition over a file in a temporary folder.
struct Fixture {
  CImportRunTestDocument doc;
  CImport_aus_Textdatei* definition = nullptr;
  QTemporaryDir dir;
  CFrameworkPromptRecorder prompt;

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
    auto loaded = LoadRecord<CImport_aus_Textdatei>(StoreRecord(*definition));
    ASSERT_NE(loaded, nullptr);
    ASSERT_TRUE(definition->RemoveFromParent());
    definition = loaded.release();
    definition->AddChild(doc.Root()->ListRef(CTest_Importordner::kImporte), doc.Root(), FALSE);
  }
};

void WriteWithPython(const QString& path, const char* rowsAsJson) {
  QString error;
  ASSERT_TRUE(WriteCsvWithPython(path, rowsAsJson, &error)) << error.toStdString();
}

TEST(ImportRun, PythonCsvFileFillsDocumentsFieldByField) {
  Fixture f;
  WriteWithPython(f.Path(), R"([
    ["Datei", "Titel", "Betrag", "Notiz", "Nummer"],
    ["scan1.tif", "Rechnung Müller; Köln", "-12,5", "sagt \"ja\"\nund geht", "Rechnung Nr. 4711/2"],
    ["scan2.tif", "Straße", "7", "", "ohne Nummer"],
    ["scan3.tif", "€ und „Anführung“", "x", "a,b", "Nr 12"]
  ])");
  ASSERT_TRUE(ReadImportBytes(f.Path()).contains("\"sagt \"\"ja\"\"\nund geht\""));
  ASSERT_TRUE(ReadImportBytes(f.Path()).contains("M\xFCller"));
  f.definition->SetKopfzeile(TRUE);
  AddImportField(f.definition, QStringLiteral("Dateiname"), 1);
  CImport_Feld* title = AddImportField(f.definition, QStringLiteral("Bezeichnung"), 2);
  auto* extra = new CZusatzspalte;
  extra->SetSpalte(3);
  extra->SetPrefix(QStringLiteral("Betrag: "));
  extra->AddChild(title->ListRef(CImport_Feld::kZusatzspalten), title, FALSE);
  CImport_Feld* number = AddImportField(f.definition, QStringLiteral("Keywort"), 0);
  auto* range = new CNummernkreis;
  range->SetSpalte(5);
  range->SetMinNummer(1);
  range->SetMaxNummer(99999);
  range->SetAlternativtext(QStringLiteral("keine"));
  range->AddChild(number->ListRef(CImport_Feld::kRegeln), number, FALSE);
  AddImportField(f.definition, QStringLiteral("Kommentar"), 4);
  CImport_Feld* area = AddImportField(f.definition, QStringLiteral("Fläche"), 0);
  auto* sign = new CVorzeichen;
  sign->SetSpalte(3);
  sign->SetBetragKleiner(TRUE);
  sign->SetBetragGroesser(TRUE);
  sign->AddChild(area->ListRef(CImport_Feld::kRegeln), area, FALSE);
  AddImportField(f.definition, QStringLiteral("Gibtsnicht"), 1);
  // A document of the folder with the second row's file (other case): updated.
  CDokumentendatei* existing =
      f.doc.Root()->AddDocument(QStringLiteral("SCAN2.TIF"), QStringLiteral("alt"));
  existing->SetKeywort(QStringLiteral("bleibt nicht"));

  ASSERT_TRUE(f.definition->RunImport());
  const std::vector<CDokumentendatei*> documents = f.Documents();
  ASSERT_EQ(documents.size(), 3u);
  EXPECT_EQ(documents[0], existing);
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
  for (int i = 0; i < 10000; ++i) bytes += "Zeile " + QByteArray::number(i) + "\n";
  WriteImportBytes(f.Path(), bytes);
  f.definition->SetDateiLoeschen(TRUE);
  AddImportField(f.definition, QStringLiteral("Bezeichnung"), 1);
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
  WriteImportBytes(f.Path(), "a\n");
  EXPECT_FALSE(alone.RunImport());
  ASSERT_EQ(f.prompt.errors.size(), 3);
  EXPECT_TRUE(f.prompt.errors[2].contains(QStringLiteral("kein Ordner")));
}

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
  QByteArray oldPath = qgetenv("PATH");
  FileMaker(const QString& target, int exitCode) {
    const QString script = bin.filePath(QStringLiteral("meroholen"));
    WriteImportBytes(script,
                     QStringLiteral("#!/bin/sh\nsleep 0.2\nfor a in \"$@\"; do printf '%s\\n' "
                                    "\"$a\"; done > \"%1\"\nexit %2\n")
                         .arg(target)
                         .arg(exitCode)
                         .toUtf8());
    QFile::setPermissions(script,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("PATH", bin.path().toUtf8() + ":" + oldPath);
  }
  ~FileMaker() { qputenv("PATH", oldPath); }
};

TEST(ImportRun, ProgramAndDeletionOfALoadedDefinitionAreConfirmedFirst) {
  Fixture f;
  FileMaker maker(f.Path(), 0);
  f.definition->SetProgrammStarten(TRUE);
  f.definition->SetProgramm(QStringLiteral("meroholen \"erste Zeile\" \"$HOME `id`\""));
  f.definition->SetDateiLoeschen(TRUE);
  AddImportField(f.definition, QStringLiteral("Bezeichnung"), 1);
  f.LoadDefinitionFromFile();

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
  ui::EnsureGuiApplication();
  SetMessagePumpThread();
  Fixture f;
  FileMaker maker(f.Path(), 0);
  f.UseProgram("meroholen eins");
  CImport_aus_Textdatei* definition = f.definition;
  QTimer::singleShot(50, [definition] { definition->RemoveFromParent(); });
  EXPECT_FALSE(definition->RunImport());
  EXPECT_TRUE(f.Documents().empty());
  EXPECT_TRUE(f.prompt.errors.isEmpty());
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
