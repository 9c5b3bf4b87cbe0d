/*
 * Runs whole exports of a small document tree into temporary folders and checks the bytes written,
 * the questions and errors the user would see, and the programs started afterwards. A run test
 * builds a Fixture, changes its definition, calls RunExport and reads the file back, raw with
 * ReadBytes or field by field with ReadWithPython. The fixture's prompt recorder plays the user:
 * its answer is set before a run, and its asked and errors lists grow over the runs of one
 * fixture, so the counts checked are running totals. The popup factory and PATH lie outside the
 * fixture and must be put back by whoever changes them.
 */
#include "mero/export/export_definition.h"

#include "mero/export/export_requests.h"
#include "mero/export/export_test_support.h"
#include "mero/export/export_trust.h"
#include "mero/panes/messages_pane.h"
#include "mero/services/process_utils.h"
#include "platform/mfc/exception.h"
#include "platform/ui/application.h"
#include "platform/win/common_test_support.h"
#include "platform/win/tool_test_support.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdlib>

namespace {

QString SourceDir() {
  return QString::fromLocal8Bit(qgetenv("MERO_SOURCE_DIR"));
}

// The fixture: four documents with umlauts, separators, quotes and line
// breaks, and a definition with four columns (one not exported) whose
// condition leaves out the document "Zettel".
struct Fixture {
  CExportTestDocument doc;
  CExport* definition = nullptr;
  QTemporaryDir dir;
  CFrameworkPromptRecorder prompt;

  // The body runs after all members are built, so Path() can already use the temporary folder. No
  // separator is set here; the tests that leave it alone get a semicolon.
  Fixture() {
    doc.Root()->AddDocument(QStringLiteral("Rechnung Müller"), QStringLiteral("Größe; Maß"),
                            QStringLiteral("sagt \"ja\""));
    doc.Root()->AddDocument(QStringLiteral("Brief"), QStringLiteral("a,b"),
                            QStringLiteral("zwei\nZeilen\r\nhier"));
    doc.Root()->AddDocument(QStringLiteral("Angebot"), QString(), QStringLiteral("€ 100"));
    doc.Root()->AddDocument(QStringLiteral("Zettel"), QStringLiteral("x"), QString());
    definition = doc.Root()->AddExport();
    definition->SetDateiname(Path());
    definition->SetKopfzeileErstellen(TRUE);
    CExport_Feld* title =
        AddColumn(definition, QStringLiteral("Bezeichnung"), QStringLiteral("Titel"));
    // The condition rejects one of the four documents, so a run with the header on gives four
    // rows: the titles, "Rechnung Müller", "Brief" and "Angebot". Tests that count rows rely on
    // this.
    AddCondition(title, QStringLiteral("<>"), QStringLiteral("Zettel"));
    AddColumn(definition, QStringLiteral("Keywort"), QStringLiteral("Schlüssel;wort"));
    AddColumn(definition, QStringLiteral("Dateiname"))->SetExportieren(FALSE);
    AddColumn(definition, QStringLiteral("Kommentar"), QStringLiteral("Kommentar\nlang"));
  }
  QString Path() const { return dir.filePath(QStringLiteral("export.csv")); }
};

// The file read back with Python's csv module (RFC 4180, our separator).
QJsonArray ReadWithPython(const QString& path, const QString& separator) {
  // newline='' hands the line breaks to the csv module untouched, strict=True makes malformed
  // quoting an error, and the cp1252 codec refuses the bytes that the code page leaves undefined.
  // Each of these ends the script with a non-zero code. json.dumps writes plain ASCII escapes, so
  // the encoding of the output pipe does not matter.
  const QString script = QStringLiteral(
      "import csv, json, sys\n"
      "with open(sys.argv[1], newline='', encoding='cp1252') as f:\n"
      "    rows = list(csv.reader(f, delimiter=sys.argv[2], quotechar='\"', doublequote=True,"
      " strict=True))\n"
      "print(json.dumps(rows))\n");
  QProcess python;
  // With -c, sys.argv[0] is "-c" itself, so the path arrives as argument 1 and the separator as
  // argument 2.
  python.start(QStringLiteral("python3"), {QStringLiteral("-c"), script, path, separator});
  if (!python.waitForFinished(30000) || python.exitCode() != 0) {
    ADD_FAILURE() << python.readAllStandardError().toStdString();
    return {};
  }
  return QJsonDocument::fromJson(python.readAllStandardOutput()).array();
}

QJsonArray Rows(std::initializer_list<std::initializer_list<const char*>> rows) {
  QJsonArray out;
  for (const auto& row : rows) {
    QJsonArray fields;
    for (const char* field : row) fields.append(QString::fromUtf8(field));
    out.append(fields);
  }
  return out;
}

}  // namespace

TEST(ExportRun, FixtureGivesTheGoldenFileThatPythonReadsBack) {
  for (const char* trennzeichen : {"Semikolon", "Komma", "|"}) {
    SCOPED_TRACE(trennzeichen);
    for (BOOL quoted : {FALSE, TRUE}) {
      // A new fixture for each of the six combinations brings a new folder, so no run meets the
      // file of the one before.
      Fixture f;
      f.definition->SetTrennzeichen(QString::fromUtf8(trennzeichen));
      f.definition->SetMitAnfuehrungsstrichen(quoted);
      ASSERT_TRUE(f.definition->RunExport());
      EXPECT_TRUE(f.prompt.errors.isEmpty())
          << f.prompt.errors.join(QLatin1Char('\n')).toStdString();
      const QString separator(ExportSeparatorName(trennzeichen));
      // One expectation serves both quoting modes, since the reader takes the quotes away again. A
      // line break in a value, "\n" or "\r\n" alike, comes out as a backslash, an "n" and a space,
      // while the one in the column title stays a real line break. The column "Dateiname" is
      // missing because it is not exported.
      const QJsonArray expected = Rows({
          {"Titel", "Schlüssel;wort", "Kommentar\nlang"},
          {"Rechnung Müller", "Größe; Maß", "sagt \"ja\""},
          {"Brief", "a,b", "zwei\\n Zeilen\\n hier"},
          {"Angebot", "", "€ 100"},
      });
      EXPECT_EQ(ReadWithPython(f.Path(), separator), expected) << ReadBytes(f.Path()).toStdString();
      // Python's view hides which fields were quoted and how lines end, so the exact bytes are
      // compared as well, for the one separator the golden files use. As spaced hex, a difference
      // in an invisible byte shows up in the failure message.
      if (QByteArray(trennzeichen) == "Semikolon") {
        const QString golden =
            SourceDir() + (quoted ? QStringLiteral("/mero/export/golden/quoted.csv")
                                  : QStringLiteral("/mero/export/golden/plain.csv"));
        EXPECT_EQ(ReadBytes(f.Path()).toHex(' '), ReadBytes(golden).toHex(' '))
            << golden.toStdString();
      }
    }
  }
}

// Characters Windows-1252 has no byte for, and the C1 controls of the
// five bytes it leaves undefined, are written as "?", which Python's strict
// code page reads; with "?" as the separator such a field is quoted.
TEST(ExportRun, CharactersWithoutAByteBecomeQuestionMarks) {
  for (const char* trennzeichen : {"Semikolon", "?"}) {
    SCOPED_TRACE(trennzeichen);
    Fixture f;
    f.doc.Root()->AddDocument(QStringLiteral("Steuer \u0081\u008D\u008F\u0090\u009D"),
                              QStringLiteral("λ-Wert"), QStringLiteral("Łódź"));
    f.definition->SetTrennzeichen(QString::fromUtf8(trennzeichen));
    ASSERT_TRUE(f.definition->RunExport());
    const QByteArray bytes = ReadBytes(f.Path());
    for (const char undefined : {'\x81', '\x8D', '\x8F', '\x90', '\x9D'})
      EXPECT_FALSE(bytes.contains(undefined));
    const QJsonArray rows = ReadWithPython(f.Path(), ExportSeparatorName(trennzeichen));
    // The header, the three documents that pass the condition and the new one make five rows. The
    // check is fatal because last() on an empty array is not allowed.
    ASSERT_EQ(rows.size(), 5);
    // Five control characters give five question marks, one for each. In "Łódź" only the first and
    // last letters are replaced, since Windows-1252 has a byte for "ó".
    EXPECT_EQ(rows.last().toArray(), Rows({{"Steuer ?????", "?-Wert", "?ód?"}})[0].toArray());
  }
}

TEST(ExportRun, HeaderOnlyAndEmptyFiles) {
  Fixture f;
  // The condition belongs to the title column and goes with it, so "Zettel" is no longer left out:
  // one header line and four documents make the five line ends expected below.
  f.definition->GetColumnList()->DeleteAll();
  ASSERT_TRUE(f.definition->RunExport());
  EXPECT_EQ(ReadBytes(f.Path()), QByteArray("\r\n\r\n\r\n\r\n\r\n"))
      << "a header of no titles and one empty row per document";
  Fixture g;
  g.definition->SetKopfzeileErstellen(FALSE);
  // An unknown field name yields an empty value and no error. The condition then compares "" with
  // "Zettel", which differ, so all four documents are written; three exported columns give two
  // separators in each line.
  for (CObject* c : *g.definition->GetColumnList())
    static_cast<CExport_Feld*>(c)->SetFeldname(QStringLiteral("gibt es nicht"));
  ASSERT_TRUE(g.definition->RunExport());
  EXPECT_EQ(ReadBytes(g.Path()), QByteArray(";;\r\n;;\r\n;;\r\n;;\r\n"));
}

TEST(ExportRun, ConditionsChooseTheRows) {
  Fixture f;
  auto* keywort = static_cast<CExport_Feld*>(f.definition->GetColumnList()->GetAt(1));
  // Conditions on different columns must all hold. The keyword "x" of "Zettel" passes this one,
  // but the title condition still rejects that document, which leaves "Brief" with "a,b".
  AddCondition(keywort, QStringLiteral(">="), QStringLiteral("a"));
  f.definition->SetKopfzeileErstellen(FALSE);
  ASSERT_TRUE(f.definition->RunExport());
  // "Größe" sorts before "a" (upper case first), "" before everything.
  EXPECT_EQ(ReadWithPython(f.Path(), QStringLiteral(";")),
            Rows({{"Brief", "a,b", "zwei\\n Zeilen\\n hier"}}));
}

// The end of a run is told in the messages pane with the rows written.
TEST(ExportRun, TheEndIsToldInTheMessagesPane) {
  ASSERT_NE(ui::EnsureGuiApplication(), nullptr);
  // The pane is never handed to the definition; it only has to exist before the run for the
  // message to land in it.
  CMeldungenBar messages;
  ASSERT_TRUE(messages.Create());
  Fixture f;
  auto* keywort = static_cast<CExport_Feld*>(f.definition->GetColumnList()->GetAt(1));
  AddCondition(keywort, QStringLiteral(">="), QStringLiteral("a"));
  ASSERT_TRUE(f.definition->RunExport());
  ASSERT_GE(messages.GetList()->GetItemCount(), 1);
  // The first column names the source and the second holds the text. The header is on in this run,
  // yet the message speaks of one document, so the title line is not counted.
  EXPECT_EQ(messages.GetList()->GetItemText(0, 0), QStringLiteral("Export"));
  EXPECT_EQ(messages.GetList()->GetItemText(0, 1),
            QStringLiteral("Ein Dokument nach %1 exportiert.").arg(f.Path()));
}

TEST(ExportRun, RunUsesItsOwnFileNameNotAnAncestorsAnswer) {
  Fixture f;
  CTextFileRequest request;
  // The request starts at the definition itself and climbs from there, so this shows that the
  // definition answers with its own name and separator before anything above it is asked.
  f.definition->HandleRequestUp(&request);
  EXPECT_EQ(request.GetFileName(), f.Path());
  EXPECT_EQ(request.GetSeparator(), QLatin1Char(';'));
}

TEST(ExportRun, CancelHalfWayLeavesTheOldFile) {
  Fixture f;
  for (int i = 0; i < 300; ++i)
    f.doc.Root()->AddDocument(QStringLiteral("Dokument %1").arg(i), QString(), QString());
  WriteBytes(f.Path(), QByteArray("alter Export\r\n"));
  // Without this record the old file would count as foreign and the run would ask about
  // overwriting it before any progress was made.
  RecordExportWrittenForTest(f.Path());
  // The 300 extra documents make the run long enough to reach position 150, where the popup
  // cancels. The factory is not part of the fixture: left in place, it would cancel later tests
  // too, so it is reset right after the run.
  SetProgressPopupFactory([](const QString&) { return std::make_unique<CCancelAtPopup>(150); });
  EXPECT_FALSE(f.definition->RunExport());
  SetProgressPopupFactory(nullptr);
  EXPECT_EQ(ReadBytes(f.Path()), QByteArray("alter Export\r\n"));
  EXPECT_EQ(QDir(f.dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("export.csv")})
      << "no temporary file is left";
  EXPECT_TRUE(f.prompt.errors.isEmpty()) << "a cancel is the user's own choice";
}

namespace {
// The popup goes right after the file was replaced: a run killed there
// never wrote its record of the file afterwards.
class CKilledAfterTheFilePopup : public CSilentProgressPopup {
 public:
  // SIGKILL cannot be caught, so nothing after this point runs, neither handlers nor other
  // destructors. What the profile holds at this moment is all that the next run can go by.
  ~CKilledAfterTheFilePopup() override { raise(SIGKILL); }
};
}  // namespace

TEST(ExportRun, AnExportKilledAfterItsFileStillKnowsTheFileAsItsOwn) {
  Fixture f;
  // This first run makes the file the export's own. Only then may the pending record written by
  // the child keep the old state beside the new one.
  ASSERT_TRUE(f.definition->RunExport());
  f.doc.Root()->AddDocument(QStringLiteral("Neu"), QString(), QString());
  // The child gets a copy of the fixture and the document "Neu", but its memory is lost to the
  // parent. The parent can learn of the pending replacement only through the stored profile.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    SetProgressPopupFactory(
        [](const QString&) { return std::make_unique<CKilledAfterTheFilePopup>(); });
    f.definition->RunExport();
    // Reached only if the popup did not kill the run. _exit skips the destructors, so the child
    // does not delete the temporary folder the parent still uses, and the normal exit makes the
    // WIFSIGNALED check below fail.
    _exit(3);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  ASSERT_TRUE(ReadBytes(f.Path()).contains("Neu")) << "the new file is in place";
  // The next run, with nobody to answer a question, writes without one.
  f.doc.Root()->AddDocument(QStringLiteral("Danach"), QString(), QString());
  EXPECT_TRUE(f.definition->RunExport());
  EXPECT_TRUE(f.prompt.asked.isEmpty()) << f.prompt.asked.join(QLatin1Char('\n')).toStdString();
  EXPECT_TRUE(ReadBytes(f.Path()).contains("Danach"));
}

TEST(ExportTrust, AFileIsTheExportsOwnBeforeAndAfterThePendingReplacement) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("liste.csv"));
  WriteBytes(path, QByteArray("alt\r\n"));
  RecordExportWrittenForTest(path);
  ASSERT_TRUE(WasWrittenByExport(path));
  // The size 99 and time 12345 do not fit the five-byte file on disk. The answer below can
  // therefore only come from the second state, that of the old file, which the pending record
  // keeps beside the new one.
  RecordExportPending(path, 99, 12345);
  EXPECT_TRUE(WasWrittenByExport(path)) << "killed before the rename: the old file";
  // A file the export did not write is not made its own by a pending run.
  WriteBytes(path, QByteArray("fremd\r\n\r\n"));
  // The file now has nine bytes, which matches neither 99 nor the recorded five, so the call
  // stores only the pending state and drops the old one. The differing size settles this even if
  // both writes fall within one tick of the file clock.
  RecordExportPending(path, 99, 12345);
  EXPECT_FALSE(WasWrittenByExport(path));
}

TEST(ExportRun, FailedWriteKeepsThePreviousExportByteForByte) {
  Fixture f;
  ASSERT_TRUE(f.definition->RunExport());
  const QByteArray previous = ReadBytes(f.Path());
  // Two thousand keywords of 100 characters need over 200,000 bytes, far beyond the limit of 4096,
  // so the write is bound to fail part way.
  for (int i = 0; i < 2000; ++i)
    f.doc.Root()->AddDocument(QStringLiteral("Dokument %1").arg(i), QString(100, QLatin1Char('x')),
                              QString());
  {
    // The limit lives in a block of its own so that it covers the run and nothing after it.
    test_support::TFileSizeLimit limit(4096);
    ASSERT_TRUE(limit.IsSet());
    EXPECT_FALSE(f.definition->RunExport());
  }
  EXPECT_EQ(ReadBytes(f.Path()), previous);
  ASSERT_EQ(f.prompt.errors.size(), 1);
  EXPECT_TRUE(f.prompt.errors[0].contains(f.Path())) << f.prompt.errors[0].toStdString();
}

namespace {
// A column whose title cannot be written.
class CFailingColumn : public CExport_Feld {
 protected:
  // Only the request for the title throws; others go on to the base class, so the column behaves
  // normally until the header is written. The exception must not leave RunExport, which turns it
  // into FALSE and one reported error.
  BOOL AnswerClassRequest(CTreeRequest* request, BOOL& bContinue) override {
    if (RequestAs<CExportHeaderRequest>(request))
      throw CFileException(CFileException::hardIO, QStringLiteral("Titel"));
    return CExport_Feld::AnswerClassRequest(request, bContinue);
  }
};
}  // namespace

TEST(ExportRun, FailingTitleAbortsAndKeepsTheOldFile) {
  Fixture f;
  ASSERT_TRUE(f.definition->RunExport());
  const QByteArray previous = ReadBytes(f.Path());
  auto* failing = new CFailingColumn;
  failing->AddChild(f.definition->ListRef(CExport::kExportFeld), f.definition, FALSE);
  EXPECT_FALSE(f.definition->RunExport());
  EXPECT_EQ(ReadBytes(f.Path()), previous);
  EXPECT_EQ(f.prompt.errors.size(), 1);
}

TEST(ExportRun, MissingFileNameAndMissingFolderAreReported) {
  Fixture f;
  f.definition->SetDateiname(QString());
  EXPECT_FALSE(f.definition->RunExport());
  f.definition->SetDateiname(f.dir.filePath(QStringLiteral("fehlt/export.csv")));
  EXPECT_FALSE(f.definition->RunExport());
  // One error for each of the two runs. The missing folder "fehlt" is reported, not created.
  EXPECT_EQ(f.prompt.errors.size(), 2);
}

TEST(ExportRun, ForeignFileIsReplacedOnlyWhenTheUserAgrees) {
  Fixture f;
  WriteBytes(f.Path(), QByteArray("fremde Daten"));
  f.prompt.answer = PromptAnswer::No;
  EXPECT_FALSE(f.definition->RunExport());
  EXPECT_EQ(ReadBytes(f.Path()), QByteArray("fremde Daten"));
  ASSERT_EQ(f.prompt.asked.size(), 1);
  EXPECT_TRUE(f.prompt.asked[0].contains(f.Path()));
  f.prompt.answer = PromptAnswer::Yes;
  EXPECT_TRUE(f.definition->RunExport());
  EXPECT_NE(ReadBytes(f.Path()), QByteArray("fremde Daten"));
  // The file the export wrote is replaced without a question.
  EXPECT_TRUE(f.definition->RunExport());
  // The refused run and the agreed run asked once each; the third found the file in the state
  // recorded by the second and added no question.
  EXPECT_EQ(f.prompt.asked.size(), 2);
}

namespace {

// A program on PATH that records its arguments (one a line) and ends with
// the exit code given.
struct FakeProgram {
  QTemporaryDir bin;
  QByteArray oldPath = qgetenv("PATH");
  explicit FakeProgram(int exitCode) {
    const QString script = bin.filePath(QStringLiteral("merofake"));
    // The script opens its record with ">", so each start replaces the arguments of the one
    // before. A missing record means that the program was not started.
    WriteBytes(script,
               QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > "
                              "\"%1\"\nexit %2\n")
                   .arg(Recorded())
                   .arg(exitCode)
                   .toUtf8());
    QFile::setPermissions(script,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("PATH", bin.path().toUtf8() + ":" + oldPath);
  }
  ~FakeProgram() { qputenv("PATH", oldPath); }
  QString Recorded() const { return bin.filePath(QStringLiteral("argv.txt")); }
};

}  // namespace

TEST(ExportRun, ProgramGetsAnArgumentVectorAfterTheUserAgreed) {
  Fixture f;
  FakeProgram program(0);
  f.definition->SetProgrammStarten(TRUE);
  // Double quotes group words and are removed. Single quotes, $HOME and backticks reach the
  // program as typed, which shows that no shell reads the command line.
  f.definition->SetProgramm(QStringLiteral("merofake \"erstes Argument\" 'a;b' $HOME `id` ") +
                            f.Path());
  f.prompt.answer = PromptAnswer::No;
  // Refusing the program does not fail the export: the file is written and the run still returns
  // TRUE. The single question is about the program, as a new file needs none.
  EXPECT_TRUE(f.definition->RunExport());
  EXPECT_FALSE(QFile::exists(program.Recorded())) << "refused: not started";
  ASSERT_EQ(f.prompt.asked.size(), 1);
  EXPECT_TRUE(f.prompt.asked[0].contains(QStringLiteral("merofake \"erstes Argument\" 'a;b'")));
  f.prompt.answer = PromptAnswer::Yes;
  EXPECT_TRUE(f.definition->RunExport());
  EXPECT_EQ(ReadBytes(program.Recorded()),
            (QStringLiteral("erstes Argument\n'a;b'\n$HOME\n`id`\n") + f.Path() + "\n").toUtf8());
  // Confirmed once: the same command runs without a question; a changed
  // one is asked for again.
  QFile::remove(program.Recorded());
  EXPECT_TRUE(f.definition->RunExport());
  EXPECT_TRUE(QFile::exists(program.Recorded()));
  EXPECT_EQ(f.prompt.asked.size(), 2);
  f.definition->SetProgramm(QStringLiteral("merofake anders"));
  f.prompt.answer = PromptAnswer::No;
  EXPECT_TRUE(f.definition->RunExport());
  EXPECT_EQ(f.prompt.asked.size(), 3);
  EXPECT_TRUE(f.prompt.errors.isEmpty());
}

TEST(ExportRun, FailedStartAndNonZeroExitAreReported) {
  Fixture f;
  FakeProgram program(3);
  f.prompt.answer = PromptAnswer::Yes;
  f.definition->SetProgrammStarten(TRUE);
  f.definition->SetProgramm(QStringLiteral("merofake x"));
  EXPECT_TRUE(f.definition->RunExport());
  ASSERT_EQ(f.prompt.errors.size(), 1);
  // A run waits for the program unless told otherwise, so it sees the exit code 3 and reports it,
  // although the export itself succeeded.
  EXPECT_TRUE(f.prompt.errors[0].contains(QStringLiteral("Fehlercode 3")))
      << f.prompt.errors[0].toStdString();
  f.definition->SetProgramm(QStringLiteral("merofake_gibt_es_nicht"));
  EXPECT_TRUE(f.definition->RunExport()) << "the file is written all the same";
  ASSERT_EQ(f.prompt.errors.size(), 2);
  EXPECT_TRUE(f.prompt.errors[1].contains(QStringLiteral("konnte nicht gestartet werden")));
  // Without waiting the run does not learn the exit code.
  f.definition->SetProgramm(QStringLiteral("merofake y"));
  f.definition->SetWarten(FALSE);
  EXPECT_TRUE(f.definition->RunExport());
  EXPECT_EQ(f.prompt.errors.size(), 2);
}

TEST(ExportRun, WaitingKeepsTheWindowsAlive) {
  ui::EnsureGuiApplication();
  // The thread of the windows, as the main frame records it.
  SetMessagePumpThread();
  Fixture f;
  // Only the folder and the PATH entry are used here; the test puts a second, slower script beside
  // the first.
  FakeProgram program(0);
  // A program that ends only after the windows have handled five timer
  // events (the fifth leaves a file for it), and then says so: a run that
  // stopped the windows while it waited would never see it end (the
  // program gives up after half a minute and says nothing).
  const QString ticked = program.bin.filePath(QStringLiteral("ticked"));
  const QString ended = program.bin.filePath(QStringLiteral("ended"));
  const QString slow = program.bin.filePath(QStringLiteral("merolangsam"));
  // The loop makes at most 600 turns of 0.05 seconds, that is 30 seconds. If it gives up, its last
  // test fails and the script ends with a non-zero code, so the run would report an error as well
  // as leave no "ended" file.
  WriteBytes(slow,
             QStringLiteral("#!/bin/sh\ni=0\nwhile [ ! -e '%1' ] && [ $i -lt 600 ]; do "
                            "sleep 0.05; i=$((i+1)); done\n[ -e '%1' ] && echo fertig > '%2'\n")
                 .arg(ticked, ended)
                 .toUtf8());
  QFile::setPermissions(slow, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
  f.prompt.answer = PromptAnswer::Yes;
  f.definition->SetProgrammStarten(TRUE);
  f.definition->SetProgramm(QStringLiteral("merolangsam"));
  int ticks = 0;
  QTimer timer;
  // The lambda holds references, so ticks and ticked are declared before the timer and outlive it.
  // At 20 milliseconds a tick, the file appears after about a tenth of a second, and only while
  // the run lets timer events through.
  QObject::connect(&timer, &QTimer::timeout, [&ticks, &ticked] {
    if (++ticks == 5) WriteBytes(ticked, QByteArray("5"));
  });
  timer.start(20);
  EXPECT_TRUE(f.definition->RunExport());
  EXPECT_GE(ticks, 5) << "the windows go on handling their events while the run waits";
  EXPECT_TRUE(QFileInfo::exists(ended)) << "the run waits for the program's end";
  EXPECT_TRUE(f.prompt.errors.isEmpty());
}

TEST(ExportRun, EmptyProgramStartsNothing) {
  Fixture f;
  f.definition->SetProgrammStarten(TRUE);
  EXPECT_TRUE(f.definition->RunExport());
  EXPECT_TRUE(f.prompt.asked.isEmpty());
  EXPECT_TRUE(f.prompt.errors.isEmpty());
}

// LibreOffice Calc opens the export file (its CSV filter set to the file's
// separator, quote and Windows-1252, every column as text) and saves it as
// an Excel workbook: the workbook's cells, read with Python's zipfile, are
// the fields Python's csv module reads, umlauts, quotes, separators and the
// values' line breaks included, and the dates and areas as the documents
// give them.
TEST(ExportRun, LibreOfficeCalcReadsTheCellsThatPythonReads) {
  Fixture f;
  // With "Dateiname" not exported, the two new columns come fourth and fifth in a row, which are
  // the indexes 3 and 4 read below.
  AddColumn(f.definition, QStringLiteral("Datum"), QStringLiteral("Datum"));
  AddColumn(f.definition, QStringLiteral("Fläche"), QStringLiteral("Fläche"));
  const CObArray* documents = f.doc.Root()->GetList(CTest_Ablage::kDokumente);
  ASSERT_NE(documents, nullptr);
  auto* first = static_cast<CDokumentendatei*>(documents->GetAt(0));
  first->SetDatum(COleDateTime(2024, 3, 5, 0, 0, 0));
  first->SetFlaeche(12.5);
  ASSERT_TRUE(f.definition->RunExport());
  const QJsonArray python = ReadWithPython(f.Path(), QStringLiteral(";"));
  ASSERT_EQ(python.size(), 4);
  EXPECT_EQ(python[1].toArray()[3].toString(), first->GetFieldValue(QStringLiteral("Datum")));
  EXPECT_EQ(python[1].toArray()[4].toString(), first->GetFieldValue(QStringLiteral("Fläche")));

  // The slash-separated pairs at the end give column and format, with 2 for text, for the columns
  // 1 to 5. Another exported column needs another pair, or Calc may turn its dates and numbers
  // into values of its own.
  const std::string xlsx = test_support::ConvertWithLibreOffice(
      f.Path().toStdString(), "xlsx", f.dir.path().toStdString(),
      f.dir.filePath(QStringLiteral("office")).toStdString(), "libreoffice-calc-nogui",
      "Text - txt - csv (StarCalc):59,34,1,1,1/2/2/2/3/2/4/2/5/2");
  ASSERT_FALSE(xlsx.empty());
  const std::string json = test_support::XlsxCellsAsJson(
      xlsx, false, f.dir.filePath(QStringLiteral("cells.json")).toStdString());
  const QJsonArray cells = QJsonDocument::fromJson(QByteArray::fromStdString(json)).array();
  // A row's empty cells at its end are no cells of the workbook.
  QJsonArray expected;
  for (const QJsonValue& row : python) {
    // Only empty fields at the end are dropped. The empty keyword of "Angebot" stays, because "€
    // 100" follows it.
    QJsonArray fields = row.toArray();
    while (!fields.isEmpty() && fields.last().toString().isEmpty()) fields.removeLast();
    expected.append(fields);
  }
  EXPECT_EQ(cells, expected) << QJsonDocument(cells).toJson().toStdString();
  // Fixed texts are checked too, so that two readers agreeing on the same wrong content would not
  // pass.
  EXPECT_EQ(cells[1].toArray()[0].toString(), QStringLiteral("Rechnung Müller"));
  EXPECT_EQ(cells[2].toArray()[2].toString(), QStringLiteral("zwei\\n Zeilen\\n hier"));
}
