/*
 * Exercises the raster script statements and text functions against a document-view pane whose
 * control only records its calls. A test hands script text to Run, which parses it through the
 * installed hooks and steps each statement; the test then compares what reached the control, the
 * job queue and the message rows. Hooks, message sink, control factory, pane pointer, options and
 * job queue are global, so the fixture sets them before a test and puts them back or clears them
 * afterwards. The grammar and corpus tests at the end need no pane and call the parser or the fuzz
 * entry directly.
 */
#include "mero/script/raster_statements.h"
#include "mero/script/script_run_list.h"

#include "mero/framework/job.h"
#include "mero/panes/document_view_pane.h"
#include "mero/panes/raster_view_control_test_support.h"
#include "mero/panes/raster_view_host.h"
#include "mero/script/script_test_support.h"
#include "mero/services/options.h"
#include "platform/ui/application.h"
#include "platform/ui/prompt.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace {

using script_test::EvaluateText;

// The grammar hooks as the main window leaves them, restored afterwards.
class RasterHooks {
 public:
  // The member initialisers run before the body, so the old pointers are saved before the
  // installation replaces them.
  RasterHooks() : m_text(TextOperandHook), m_statement(StatementHook) {
    InstallRasterScriptHooks();
  }
  ~RasterHooks() {
    TextOperandHook = m_text;
    StatementHook = m_statement;
  }

 private:
  TextOperandParseFn m_text;
  StatementParseFn m_statement;
};

// A document-view pane whose raster view control records its calls, the
// rows written into the messages pane and the hooks installed.
class RasterStatementTest : public script_test::ScriptTest {
 protected:
  // The options are reset before the extension is set, or the reset would drop it. The factory
  // must be in place before Create, which uses it to fill m_pControl. Calls recorded during
  // creation are cleared, so a test sees only its own.
  void SetUp() override {
    ScriptTest::SetUp();
    ui::EnsureGuiApplication();
    g_Options.ResetDefaults();
    g_Options.SetErweiterungenSchnellansicht(QStringLiteral(".tif"));
    m_savedSink = SetScriptMessageSink(
        [this](const QString& kind, const QString& text) { m_messages << kind + u'|' + text; });
    SetRasterControlFactory([this](QWidget* parent) {
      m_pControl = new CRecordingControl(parent);
      return static_cast<IZevActiveFormX*>(m_pControl);
    });
    m_pPane = std::make_unique<CDokumentenansichtBar>();
    ASSERT_TRUE(m_pPane->Create(QString()));
    SetDocumentViewPane(m_pPane.get());
    m_pControl->calls.clear();
    CJobQueue::Instance().Clear();
  }
  // The pane is unregistered before it is destroyed, so the global pointer never refers to a dead
  // pane. The factory and sink lambdas hold the address of this fixture and must not outlive it.
  void TearDown() override {
    CJobQueue::Instance().Clear();
    SetDocumentViewPane(nullptr);
    m_pPane.reset();
    SetRasterControlFactory(nullptr);
    SetScriptMessageSink(m_savedSink);
    g_Options.ResetDefaults();
    ScriptTest::TearDown();
  }

  // Parses the script and steps each top-level statement once (each of
  // these finishes in one step).
  void Run(const QString& body) {
    // The body is wrapped into a whole script: RASTER.INVERT; is parsed as SCRIPT() RASTER.INVERT;
    // END. The tree stays in m_pScript until the next Run, so a test can step it again or evaluate
    // text in its scope.
    CScriptParser parser(QStringLiteral("SCRIPT() ") + body + QStringLiteral(" END"));
    m_pScript = ParseScript(parser);
    ASSERT_TRUE(m_pScript) << body.toStdString() << " at " << parser.GetErrorPosition();
    for (const auto& statement : m_pScript->m_statements) {
      EXPECT_TRUE(statement->m_pForm->Step(*m_pScript));
    }
  }

  // Declared first and therefore destroyed last: the hooks stay installed until the parsed script
  // and the pane are gone.
  RasterHooks m_hooks;
  ui::CScriptedPrompt m_prompt;  // the box of a control that cannot be loaded
  // Set by the factory while the pane is created; the fixture itself does not delete it.
  CRecordingControl* m_pControl = nullptr;
  std::unique_ptr<CDokumentenansichtBar> m_pPane;
  std::unique_ptr<CCommandScript> m_pScript;
  // One row per message in the form kind|text.
  QStringList m_messages;

 private:
  ScriptMessageSink m_savedSink;
};

TEST_F(RasterStatementTest, EveryStatementCallsItsMember) {
  struct Case {
    const char* statement;
    const char* call;
  } const kCases[] = {
      {"RASTER.LOAD \"a.tif\";", "LoadRaster(a.tif, 0, <access>)"},
      {"RASTER.ZOOMTOTAL;", "ZoomTotal"},
      {"RASTER.ZOOMWIDTH;", "ZoomWidth"},
      {"RASTER.ZOOMHEIGHT;", "ZoomHeight"},
      {"RASTER.ZOOMPLUS;", "ZoomPlus"},
      {"RASTER.ZOOMMINUS;", "ZoomMinus"},
      {"RASTER.ZOOMWINDOW;", "ZoomWindow"},
      {"RASTER.ZOOMCANCEL;", "ZoomCancel"},
      {"RASTER.ZOOMBACK;", "ZoomBack"},
      {"RASTER.ZOOMINDEXING;", "ZoomIndexing"},
      {"RASTER.ZOOMPIXEL;", "ZoomPixel"},
      {"RASTER.INVERT;", "Invert"},
      {"RASTER.FLIPHORZ;", "FlipHorz"},
      {"RASTER.FLIPVERT;", "FlipVert"},
      {"RASTER.ROTATE180;", "Rotate180"},
      // Left passes -1 (the control turns clockwise), right passes 1.
      {"RASTER.ROTATE90LEFT;", "Rotate_90(-1)"},
      {"RASTER.ROTATE90RIGHT;", "Rotate_90(1)"},
      {"RASTER.ROTATEAUTO;", "RotateAuto"},
      {"RASTER.REDRAW;", "Redraw"},
      {"RASTER.SAVE \"b.tif\" & \"\", \"g4\";", "StoreRaster(b.tif, g4)"},
      // Small letters and blanks around the "." form the same statement.
      {"raster . zoomplus ;", "ZoomPlus"},
      // Nothing between the keyword and ";" (or around ",") gives empty texts.
      {"RASTER.LOAD;", "LoadRaster(, 0, <access>)"},
      {"RASTER.SAVE ,;", "StoreRaster(, )"},
  };
  for (const Case& c : kCases) {
    // The whole list is compared below, so a call left over from the previous row would fail this
    // one, just as a second call would.
    m_pControl->calls.clear();
    Run(QString::fromUtf8(c.statement));
    EXPECT_EQ(m_pControl->calls, QStringList{QString::fromUtf8(c.call)}) << c.statement;
  }
  EXPECT_TRUE(m_messages.isEmpty()) << m_messages.join(u'\n').toStdString();
}

// Loading goes to the control, while RASTER.FILENAME comes from the pane: after loads of a.tif and
// b.tif it still gives the path of Plan.tif, which OpenFile had shown before.
TEST_F(RasterStatementTest, LoadQueuesTheShowJobOnceAndLeavesTheShownFileAlone) {
  QTemporaryDir dir;
  const QString shown = dir.filePath(QStringLiteral("Plan.tif"));
  QFile file(shown);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  EXPECT_EQ(EvaluateText(QStringLiteral("RASTER.FILENAME"), m_scope), QString());
  m_pPane->OpenFile(shown, 0);

  Run(QStringLiteral("RASTER.LOAD \"a.tif\"; RASTER.LOAD \"b.tif\";"));
  // The second load finds the job of the first still queued. The count also covers the OpenFile
  // call above, so this one job is the whole queue.
  EXPECT_EQ(CJobQueue::Instance().GetCount(), 1);
  EXPECT_NE(CJobQueue::Instance().FindJob(QStringLiteral("jbNeueZeichnungAnzeigen")), nullptr);
  EXPECT_EQ(EvaluateText(QStringLiteral("RASTER.FILENAME"), *m_pScript), shown);
}

TEST_F(RasterStatementTest, TheTextFunctionsAskThePaneAndTheControlEachTime) {
  EXPECT_EQ(EvaluateText(QStringLiteral("RASTER.FORMAT & \"/\" & raster.compression"), m_scope),
            QStringLiteral("TIFF/G4"));
  // The recorded order shows that the operands of & are evaluated from left to right, with one
  // call for each function.
  EXPECT_EQ(m_pControl->calls,
            (QStringList{QStringLiteral("RasterFormat"), QStringLiteral("RasterCompression")}));
  EXPECT_EQ(EvaluateText(QStringLiteral("\"[\" & RASTER.FILENAME & \"]\""), m_scope),
            QStringLiteral("[]"));
}

TEST_F(RasterStatementTest, WithoutAControlNothingIsCalledAndARowSaysSo) {
  // The pane could not load its control.
  SetRasterControlFactory([](QWidget*) { return static_cast<IZevActiveFormX*>(nullptr); });
  // The next assignment destroys the old pane, so it is unregistered first. The new pane is
  // registered although its Create failed, which gives a pane without a control.
  SetDocumentViewPane(nullptr);
  m_pPane = std::make_unique<CDokumentenansichtBar>();
  EXPECT_FALSE(m_pPane->Create(QString()));
  SetDocumentViewPane(m_pPane.get());

  Run(QStringLiteral("RASTER.ROTATE90LEFT; RASTER.LOAD \"a.tif\"; RASTER.SAVE \"a\", \"g4\";"));
  EXPECT_EQ(EvaluateText(QStringLiteral("RASTER.FORMAT"), m_scope), QString());
  // Three statements and one function write a row each, in the order they ran. The function still
  // returns, with an empty text.
  ASSERT_EQ(m_messages.size(), 4);
  EXPECT_EQ(m_messages[0], QStringLiteral("RASTER|Keine Rasteransicht geladen: "
                                          "RASTER.ROTATE90LEFT wurde nicht ausgeführt."));
  EXPECT_TRUE(m_messages[1].contains(QStringLiteral("RASTER.LOAD")));
  EXPECT_TRUE(m_messages[2].contains(QStringLiteral("RASTER.SAVE")));
  EXPECT_TRUE(m_messages[3].contains(QStringLiteral("RASTER.FORMAT")));
  EXPECT_TRUE(CJobQueue::Instance().IsEmpty());
}

TEST_F(RasterStatementTest, WithoutAPaneNothingIsCalledAndARowSaysSo) {
  // Only the registration is removed. The pane object lives on in m_pPane, so the control can
  // still be asked for its calls.
  SetDocumentViewPane(nullptr);
  Run(QStringLiteral("RASTER.ZOOMTOTAL; RASTER.LOAD \"a.tif\";"));
  EXPECT_EQ(EvaluateText(QStringLiteral("RASTER.FILENAME & RASTER.COMPRESSION"), m_scope),
            QString());
  EXPECT_TRUE(m_pControl->calls.isEmpty());
  EXPECT_TRUE(CJobQueue::Instance().IsEmpty());
  // Two statements and two functions make four rows; RASTER.COMPRESSION, the right operand of &,
  // comes last.
  ASSERT_EQ(m_messages.size(), 4);
  EXPECT_EQ(m_messages[0], QStringLiteral("RASTER|Keine Dokumentenansicht vorhanden: "
                                          "RASTER.ZOOMTOTAL wurde nicht ausgeführt."));
  EXPECT_TRUE(m_messages[3].contains(QStringLiteral("RASTER.COMPRESSION")));
}

TEST_F(RasterStatementTest, AFailingCallReachesWhoeverStepsTheScript) {
  Run(QStringLiteral("RASTER.INVERT;"));
  // The step inside Run has succeeded by now. The failure is set afterwards and the same parsed
  // statement is stepped again, so the exception can only come from the call.
  m_pControl->failure = E_FAIL;
  m_pControl->error = u"kaputt";
  EXPECT_THROW(m_pScript->m_statements[0]->m_pForm->Step(*m_pScript), CDispatchException);
}

TEST(RasterGrammarTest, FormsThatDoNotMatchLeaveThePositionAndTheHookChain) {
  const TextOperandParseFn savedText = TextOperandHook;
  const StatementParseFn savedStatement = StatementHook;
  InstallRasterScriptHooks();
  InstallRasterScriptHooks();  // a second installation must not chain to itself
  EXPECT_EQ(TextOperandHook, &ParseRasterFunction);

  // Positions count from 0. In RASTER.SAVE "a"; the keyword ends at 11, then come a blank and
  // three characters, so the missing comma is reported at 15, where the ; stands. In RASTER
  // ZOOMPLUS; the blank is passed over first, which gives 7 and not 6.
  struct Case {
    const char* text;
    int errorPosition;  // where the furthest failure stands
  } const kCases[] = {
      {"RASTER.ZOOMPLUS", 15},     // no ";"
      {"RASTER.TURN;", 7},         // no such statement
      {"RASTER.SAVE \"a\";", 15},  // no ","
      {"RASTER ZOOMPLUS;", 7},     // no "."
  };
  for (const Case& c : kCases) {
    CScriptParser parser(QString::fromUtf8(c.text));
    EXPECT_EQ(ParseRasterStatement(parser), nullptr) << c.text;
    EXPECT_EQ(parser.GetPosition(), 0) << c.text;
    EXPECT_EQ(parser.GetErrorPosition(), c.errorPosition) << c.text;
    EXPECT_EQ(parser.GetErrorCode(), CParser::kSyntaxError) << c.text;
  }
  // A statement is no text function and the other way round.
  CScriptParser function(QStringLiteral("RASTER.FORMAT;"));
  EXPECT_EQ(ParseRasterStatement(function), nullptr);
  CScriptParser statement(QStringLiteral("RASTER.REDRAW"));
  EXPECT_EQ(ParseRasterFunction(statement), nullptr);

  // Without the fixture the hooks are put back by hand; a failed EXPECT does not leave the test,
  // so these lines are still reached.
  TextOperandHook = savedText;
  StatementHook = savedStatement;
}

}  // namespace

// The corpus of the fuzz entry: the raster statements and functions and the
// errors they must reject. Beside running through the entry, the scripts
// named script_* must parse (with the hooks installed) and those named
// error_* must not.
extern "C" int raster_statements_fuzz_FuzzOne(const uint8_t* data, size_t size);

TEST(RasterStatementCorpusTest, CorpusRunsThroughTheFuzzEntry) {
  test_support::RunFuzzCorpus(test_support::FolderCorpus("raster_statements"),
                              raster_statements_fuzz_FuzzOne);
}

TEST(RasterStatementCorpusTest, TheExampleScriptsParseAndTheErrorsDoNot) {
  // Needed because ParseScript is called directly here; the fuzz entry used by the test above
  // installs and restores the hooks itself.
  const RasterHooks hooks;
  script_test::ExpectExamplesParseAndErrorsDoNot(
      "raster_statements", [](CScriptParser& parser) { return ParseScript(parser) != nullptr; });
}
