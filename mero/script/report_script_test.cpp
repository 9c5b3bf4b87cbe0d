/*
 * Checks the report script language from text to drawn page. The tests parse a script, let its
 * statements draw on a canvas that records the calls as lines of text, and compare those lines or
 * read the script's variables back after the run. A second fixture sends the same statements
 * through a real painter into an image and inspects its pixels. The closing tests feed a folder of
 * example scripts to the fuzz entry and to the parser. Expected coordinates follow from the scale
 * of about 23.67 device units per script unit, cut toward zero.
 */
#include "mero/script/report_script.h"

#include "mero/framework/recording_canvas_test_support.h"
#include "mero/script/raster_statements.h"
#include "mero/script/script_run_list.h"
#include "mero/script/script_test_support.h"
#include "platform/ui/application.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <memory>

namespace {

// Settings made on m_canvas, such as the resolution or printing, last from one Draw to the next
// within a test. GoogleTest builds a new fixture for the next test, so they do not reach further.
class ReportScriptTest : public script_test::ScriptTest {
 protected:
  // The script, or a failure naming where the parse stopped.
  std::unique_ptr<CReportScript> Parse(const QString& text) {
    // The parser lives only as long as this call. The source text is therefore handed to the
    // script separately, before a run can report a loop by its line.
    CScriptParser parser(text);
    auto script = ParseReportScript(parser);
    // A failed parse is recorded but does not end the test, and null is returned. Callers that use
    // the script directly stop with ASSERT_TRUE first.
    EXPECT_TRUE(script) << text.toStdString() << " failing at " << parser.GetErrorPosition();
    if (script) script->SetSourceText(text);
    return script;
  }
  // The drawing calls of the script's run on the recording canvas.
  QStringList Draw(const QString& body) {
    // Without this, a test that draws several times would compare against the calls of its earlier
    // scripts too.
    m_canvas.calls.clear();
    // The script is kept in the member after the run so that a test can read the variables as the
    // statements left them.
    m_pScript = Parse(QStringLiteral("SCRIPT() ") + body + QStringLiteral(" END"));
    if (m_pScript) m_pScript->Run(m_canvas);
    return m_canvas.Lines();
  }

  CRecordingCanvas m_canvas;
  std::unique_ptr<CReportScript> m_pScript;
};

// --- Grammar -----------------------------------------------------------------

TEST_F(ReportScriptTest, WhatIsAScriptAndWhatIsNot) {
  // Positions count characters from 0. In the LINE without END, the failure stands at 39, the
  // length of the text. In RGB(0,0) it stands at 35, on the bracket where a comma is due.
  // RASTER.REDRAW fails at 15, on the point: the word before it reads as a name, but no assignment
  // sign follows.
  struct Case {
    const char* text;
    bool parses;
    int errorPosition;  // where the furthest failure stands (-1: not checked)
  } const kCases[] = {
      {"SCRIPT ( ) END", true, -1},
      {"SCRIPT(\"Rahmen\") line 2 (0,0)-(1,1) rgb(0,0,0); Bar (0,0)-(1,1) RGB(0,0,0); END", true,
       -1},
      {"SCRIPT() NUMBER a; a = 1; IF 1 = 1 THEN { } ELSE a = 2; END", true, -1},
      {"SCRIPT() STRING s; s $= ; END", true, -1},
      {"SCRIPT() BITMAP \"a.png\" (1,1)-(2,0); LTEXT 10 (1,1) \"x\" RGB(0,0,0); END", true, -1},
      {"SCRIPT() REPEAT 2 TIMES WHILE 1 = 2 DO TEXT 1 (1,1) RGB(0,0,0); END", true, -1},
      // Statements not followed by END.
      {"SCRIPT() LINE 2 (0,0)-(1,1) RGB(0,0,0);", false, 39},
      // The text expression stops before a bare number, and ";" is missing there.
      {"SCRIPT() STRING s; s $= 5; END", false, 24},
      {"SCRIPT() LINE 2 (0,0)-(1,1) RGB(0,0); END", false, 35},
      // A raster statement belongs to command scripts only.
      {"SCRIPT() RASTER.REDRAW; END", false, 15},
      {"SCRIPT(", false, 7},
  };
  for (const Case& c : kCases) {
    CScriptParser parser(QString::fromUtf8(c.text));
    const auto script = ParseReportScript(parser);
    EXPECT_EQ(script != nullptr, c.parses) << c.text;
    if (c.parses) continue;
    // The parser goes back to the start on failure, while the error position keeps the furthest
    // point reached. The two must not be confused.
    EXPECT_EQ(parser.GetPosition(), 0) << c.text;
    EXPECT_EQ(parser.GetErrorText(), QStringLiteral("Syntaxerror"));
    if (c.errorPosition >= 0) {
      EXPECT_EQ(parser.GetErrorPosition(), c.errorPosition) << c.text;
    }
  }
}

TEST_F(ReportScriptTest, TheParserStopsRightBehindEnd) {
  CScriptParser parser(QStringLiteral("SCRIPT() END whatever follows"));
  ASSERT_TRUE(ParseReportScript(parser));
  // "SCRIPT() END" has 12 characters, so the blank after END is not consumed either. Text behind
  // the script is no error for the parse function; a caller that objects to it has to look for
  // itself.
  EXPECT_EQ(parser.GetPosition(), 12);
}

TEST_F(ReportScriptTest, TheRasterTextFunctionsStandInTexts) {
  // The hooks and the message sink are global, so they are put back at the end for the tests that
  // follow. The checks in between are EXPECTs, because a failing ASSERT would leave the test
  // before the restoring lines.
  const TextOperandParseFn savedText = TextOperandHook;
  const StatementParseFn savedStatement = StatementHook;
  InstallRasterScriptHooks();
  const ScriptMessageSink savedSink = SetScriptMessageSink([](const QString&, const QString&) {});
  EXPECT_EQ(Draw(QStringLiteral("TEXT 10 (0,0) \"<\" & RASTER.FORMAT & \">\" RGB(0,0,0);")),
            QStringList{QStringLiteral("Text (0,0) \"<>\" Helvetica h-13 w400 i0 left #000000")});
  // Even with the raster hooks installed the statement is refused: report scripts share the text
  // operands with command scripts but have a statement hook of their own. RASTER.FORMAT, by
  // contrast, was accepted above and gave an empty text.
  CScriptParser parser(QStringLiteral("SCRIPT() RASTER.REDRAW; END"));
  EXPECT_FALSE(ParseReportScript(parser));
  SetScriptMessageSink(savedSink);
  TextOperandHook = savedText;
  StatementHook = savedStatement;
}

// --- Drawing -----------------------------------------------------------------

TEST_F(ReportScriptTest, CoordinatesAreScaledAndColoursKeepTheirLowBits) {
  // Ends are cut toward zero, not down: -1 becomes -23 and 0.5 (11.83) becomes 11. The pen width
  // is cut without scaling, so 0.9 gives 0. Of the colour 256, -1, 257 the low eight bits are 0,
  // 255 and 1. The bar's corners are given in reverse and still yield a rectangle from (0,0).
  EXPECT_EQ(Draw(QStringLiteral("LINE 2 (0,0)-(10,10) RGB(255,0,0);"
                                "LINE 0.9 (-1,0.5)-(1,2) RGB(256,-1,257);"
                                "BAR (1,1)-(0,0) RGB(0,0,255);")),
            (QStringList{QStringLiteral("Lines (0,0) (236,236) w2 #ff0000"),
                         QStringLiteral("Lines (-23,11) (23,47) w0 #00ff01"),
                         QStringLiteral("Fill (0,0) 23x23 #0000ff")}));
}

TEST_F(ReportScriptTest, ABarIsOutlinedWhereItsPenTakesAnotherColour) {
  // The pen's red is drawn first, the brush's second.
  m_randomValues = {0, kScriptRandomMax};
  // RND(200) stands once in the text but is evaluated twice, giving 1 for the pen and 201 (hex c9)
  // for the brush. As the two colours differ, the outline becomes visible as a call of its own.
  // Its far corner is 22, the last pixel of a fill 23 wide.
  EXPECT_EQ(Draw(QStringLiteral("BAR (0,0)-(1,1) RGB(RND(200),0,0); BAR (1,1)-(1,2) RGB(0,0,0);")),
            (QStringList{QStringLiteral("Fill (0,0) 23x23 #c90000"),
                         QStringLiteral("Shape (0,0) (22,0) (22,22) (0,22) w0 #010000")}))
      << "a bar without width draws nothing";
}

TEST_F(ReportScriptTest, TheFontHeightFollowsTheKindOfTarget) {
  // The anisotropic case reckons with 96 although the resolution is 600; the plain printer case
  // uses the 600. Screen heights are rounded while both printing cases are cut, so 14.67 gives 15
  // in the first row and 14 in the second.
  struct Case {
    bool printing;
    bool anisotropic;
    int resolution;
    const char* text;
  } const kCases[] = {
      // 11 * 96 / 72 = 14.67, to the nearest
      {false, false, 96, "Text (0,0) \"t\" Helvetica h-15 w400 i0 left #000000"},
      // 11 * 96 / 72, cut
      {true, true, 600, "Text (0,0) \"t\" Helvetica h-14 w400 i0 left #000000"},
      // 600 * 11 / 72, cut
      {true, false, 600, "Text (0,0) \"t\" Helvetica h-91 w400 i0 left #000000"},
  };
  for (const Case& c : kCases) {
    m_canvas.printing = c.printing;
    m_canvas.anisotropic = c.anisotropic;
    m_canvas.SetResolution(c.resolution);
    EXPECT_EQ(Draw(QStringLiteral("TEXT 11 (0,0) \"t\" RGB(0,0,0);")),
              QStringList{QString::fromUtf8(c.text)})
        << c.resolution;
  }
  // The canvas still has the printer settings of the last case. With attributes off, the recorded
  // line names no font at all, but the position, alignment and colour remain.
  m_canvas.attributes = false;  // the current font is used
  EXPECT_EQ(Draw(QStringLiteral("LTEXT 11 (1,0) \"r\" RGB(1,2,3);")),
            QStringList{QStringLiteral("Text (23,0) \"r\" right #010203")});
}

TEST_F(ReportScriptTest, RepeatCutsItsCountAndIfTakesOneBranch) {
  // A count of 2.9 makes two passes and -1 makes none. A pen width of 1 is recorded as 0, whereas
  // a width of 2 stays 2.
  EXPECT_EQ(Draw(QStringLiteral("REPEAT 2.9 TIMES LINE 1 (0,0)-(0,0) RGB(0,0,0);"
                                "REPEAT -1 TIMES BAR (0,0)-(1,1) RGB(0,0,0);"
                                "IF 1 = 2 THEN TEXT 1 (0,0) \"a\" RGB(0,0,0);"
                                "ELSE TEXT 1 (0,0) \"b\" RGB(0,0,0);"))
                .join(u'|'),
            QStringLiteral("Lines (0,0) (0,0) w0 #000000|Lines (0,0) (0,0) w0 #000000|"
                           "Text (0,0) \"b\" Helvetica h-1 w400 i0 left #000000"));
}

TEST_F(ReportScriptTest, ALoopWithoutEndStopsWithAMessage) {
  // The line breaks matter here: the WHILE stands on the third line, which the message must name.
  auto script = Parse(QStringLiteral("SCRIPT()\r\nNUMBER a;\r\nWHILE 1 = 1 DO a = 1;\r\nEND"));
  ASSERT_TRUE(script);
  try {
    script->Run(m_canvas);
    FAIL() << "the loop did not stop";
  } catch (const CReportLoopException& e) {
    EXPECT_EQ(e.GetErrorMessage(),
              QStringLiteral("Die Schleife in Zeile 3 des Seitenrahmen-Skripts lief mehr als "
                             "1000000 Mal durch; das Skript wurde abgebrochen."));
  }
  // The bound holds for all loops of a run together, nested REPEATs too,
  // and a new run starts counting again.
  auto nested = Parse(QStringLiteral("SCRIPT() REPEAT 1000 TIMES REPEAT 1001 TIMES { } END"));
  ASSERT_TRUE(nested);
  EXPECT_THROW(nested->Run(m_canvas), CReportLoopException);
  // This comes to 1000 + 1000 * 999 = 1000000 passes, exactly the bound, which is still allowed.
  // The second run of the same script would fail at once if the count were carried over.
  auto bounded = Parse(QStringLiteral("SCRIPT() REPEAT 1000 TIMES REPEAT 999 TIMES { } END"));
  ASSERT_TRUE(bounded);
  EXPECT_NO_THROW(bounded->Run(m_canvas));
  EXPECT_NO_THROW(bounded->Run(m_canvas));
}

TEST_F(ReportScriptTest, ADrawingErrorEndsOnlyItsStatement) {
  // Both drawing statements throw inside the canvas. The assignment behind them shows that the run
  // went on, so the recorded calls are of no interest here.
  m_canvas.throwing = true;
  Draw(
      QStringLiteral("NUMBER a; LINE 1 (0,0)-(1,1) RGB(0,0,0); TEXT 1 (0,0) \"x\" RGB(0,0,0);"
                     "a = 5;"));
  double value = 0;
  m_pScript->GetNumberVariable(QStringLiteral("a"), value);
  EXPECT_EQ(value, 5.0);
}

// --- Pictures ----------------------------------------------------------------

TEST_F(ReportScriptTest, APictureKeepsItsProportionsWhenOneExtentIsZero) {
  const QString path = QStringLiteral("/bilder/logo.png");
  QImage logo(20, 10, QImage::Format_RGB32);
  logo.fill(Qt::red);
  m_canvas.pictures.insert(path, logo);
  // A width of 5 units is 118 pixels, and half of that is the height of 59. In the second picture
  // the width comes from the height already cut to 23, giving 46; the uncut 23.67 would give 47.
  // With both extents 0 nothing is drawn. A white fill precedes each drawn picture.
  EXPECT_EQ(Draw(QStringLiteral("BITMAP \"/bilder/logo.png\" (1,1)-(5,0);"
                                "BITMAP \"/bilder/logo.png\" (0,0)-(0,1);"
                                "BITMAP \"/bilder/logo.png\" (0,0)-(0,0);")),
            (QStringList{QStringLiteral("Fill (23,23) 118x59 #ffffff"),
                         QStringLiteral("Picture 20x10 (23,23) 118x59"),
                         QStringLiteral("Fill (0,0) 46x23 #ffffff"),
                         QStringLiteral("Picture 20x10 (0,0) 46x23")}));
  // At 600 pixels per inch the picture measures 125 by 63 pixels.
  m_canvas.SetResolution(600);
  // The rounded size does not change the result: 118 * 63 / 125 is 59.47 and is cut to 59, the
  // same height as before.
  EXPECT_EQ(Draw(QStringLiteral("BITMAP \"/bilder/logo.png\" (0,0)-(5,0);")),
            (QStringList{QStringLiteral("Fill (0,0) 118x59 #ffffff"),
                         QStringLiteral("Picture 20x10 (0,0) 118x59")}));
}

TEST_F(ReportScriptTest, OnlyLocalPictureFilesAreLoaded) {
  // What counts is a colon before the first slash. "sub/zeit:12.png" has its colon later and is a
  // file name, while ":/resource.png" and the drive path are refused.
  struct Case {
    const char* name;
    const char* loaded;  // the path asked for; empty: none
  } const kCases[] = {
      {"logo.png", "/rahmen/logo.png"},    {"sub//logo.png", "/rahmen/sub/logo.png"},
      {"/abs/logo.png", "/abs/logo.png"},  {"sub/zeit:12.png", "/rahmen/sub/zeit:12.png"},
      {"http://example.org/logo.png", ""}, {"file:logo.png", ""},
      {"file:///etc/logo.png", ""},        {":/resource.png", ""},
      {"C:\\bilder\\logo.png", ""},        {"", ""},
  };
  for (const Case& c : kCases) {
    m_canvas.loads.clear();
    CReportScript script;
    script.m_strBaseFolder = QStringLiteral("/rahmen");
    // A single statement is parsed here without the SCRIPT frame. The name stands in single
    // quotes, which delimit a text just as double quotes do.
    CScriptParser parser(QStringLiteral("BITMAP '%1' (0,0)-(1,1);").arg(QString::fromUtf8(c.name)));
    auto statement = ParseReportStatement(parser);
    ASSERT_TRUE(statement) << c.name;
    statement->Execute(m_canvas, script);
    const QStringList expected =
        *c.loaded ? QStringList{QString::fromUtf8(c.loaded)} : QStringList();
    EXPECT_EQ(m_canvas.loads, expected) << c.name;
  }
  // Any picture file, told by its content.
  for (const PictureFormat format : m_canvas.loadFormats) EXPECT_EQ(format, PictureFormat::Any);
}

// --- Variables -------------------------------------------------------------------

TEST_F(ReportScriptTest, PageValuesGoInAndComeBack) {
  auto script = Parse(
      QStringLiteral("SCRIPT() BorderLeft = 20; FooterLeft $= \"Seite \" & '1'; FooterRight $= ;"
                     " FontSize = 2.5; FontSizeHeaderFooter = 9.9; Unbekannt = RND(6); END"));
  ASSERT_TRUE(script);
  // The variables are added after the parse and before the run. That works because a name in an
  // assignment is looked up when the statement executes, not when it is read.
  script->AddScaledNumberVariable(QStringLiteral("BorderLeft"), 100);
  script->AddScaledNumberVariable(QStringLiteral("BorderTop"), 29);
  script->AddScaledNumberVariable(QStringLiteral("BorderRight"), 28);
  script->AddTextVariable(QStringLiteral("FooterLeft"), QStringLiteral("links"));
  script->AddTextVariable(QStringLiteral("FooterRight"), QStringLiteral("rechts"));
  script->AddNumberVariable(QStringLiteral("FontSize"), 10);
  script->AddNumberVariable(QStringLiteral("FontSizeHeaderFooter"), 8);
  script->Run(m_canvas);
  EXPECT_EQ(m_draws, 0);  // the value for a name no variable has is not evaluated

  int left = 0, top = 0, right = 0, footerSize = 0;
  script->GetScaledIntVariable(QStringLiteral("BorderLeft"), left);
  script->GetScaledIntVariable(QStringLiteral("BorderTop"), top);
  script->GetScaledIntVariable(QStringLiteral("BorderRight"), right);
  script->GetIntVariable(QStringLiteral("FontSizeHeaderFooter"), footerSize);
  EXPECT_EQ(left, 473);
  // 29 device units are divided by the scale on the way in and multiplied on the way out. The
  // result is cut, so a product below 29 gives 28.
  EXPECT_EQ(top, 28);  // what the script left alone need not come back as it went in
  EXPECT_EQ(right, 28);
  EXPECT_EQ(footerSize, 9);
  // The second text starts as "x" so that the empty assignment can be told from a value never
  // written.
  QString footerLeft, footerRight = QStringLiteral("x");
  double fontSize = 0;
  script->GetTextVariable(QStringLiteral("FooterLeft"), footerLeft);
  script->GetTextVariable(QStringLiteral("FooterRight"), footerRight);
  script->GetNumberVariable(QStringLiteral("FontSize"), fontSize);
  EXPECT_EQ(footerLeft, QStringLiteral("Seite 1"));
  EXPECT_EQ(footerRight, QString());
  EXPECT_EQ(fontSize, 2.5);

  // A name that no variable has leaves the out values alone; names match
  // with their case.
  int untouched = 7;
  QString text = QStringLiteral("bleibt");
  script->GetScaledIntVariable(QStringLiteral("borderleft"), untouched);
  script->GetTextVariable(QStringLiteral("Unbekannt"), text);
  EXPECT_EQ(untouched, 7);
  EXPECT_EQ(text, QStringLiteral("bleibt"));
}

TEST_F(ReportScriptTest, TheNewestDeclarationTakesTheAssignment) {
  // A repeated declaration adds a second variable and leaves the first in the list with its 0. The
  // plain NUMBER takes the default of two decimals.
  Draw(QStringLiteral("NUMBER n; NUMBER n:3; n = 4.5; STRING s; s = 7;"));
  const auto& variables = m_pScript->GetVariables();
  ASSERT_EQ(variables.size(), 3u);
  const auto& first = dynamic_cast<const CNumberArrayVariable&>(*variables[0]);
  const auto& second = dynamic_cast<const CNumberArrayVariable&>(*variables[1]);
  EXPECT_EQ(first.GetDecimals(), 2);
  EXPECT_EQ(first.GetNumberAt(0), 0.0);
  EXPECT_EQ(second.GetDecimals(), 3);
  EXPECT_EQ(second.GetNumberAt(0), 4.5);
  // A number assignment reaches a text variable, which converts it.
  EXPECT_FALSE(dynamic_cast<const CStringArrayVariable&>(*variables[2]).GetTextAt(0).isEmpty());
}

// --- On a real page ----------------------------------------------------------------

class PainterCanvasTest : public ReportScriptTest {
 protected:
  void SetUp() override {
    // The base fixture is set up first, and the application object must exist before text is
    // painted, since Qt's fonts depend on it.
    ReportScriptTest::SetUp();
    ui::EnsureGuiApplication();
    m_page = QImage(300, 300, QImage::Format_RGB32);
    m_page.fill(Qt::white);
  }
  // Runs the script's statements on the page and keeps the picture for
  // looking at.
  void Paint(const QString& body, const char* pngName) {
    // ASSERT_TRUE leaves only this helper, not the test that called it. The page then keeps what
    // it had.
    auto script = Parse(QStringLiteral("SCRIPT() ") + body + QStringLiteral(" END"));
    ASSERT_TRUE(script);
    // Relative picture names resolve against the temporary folder, where a test can put its files.
    script->m_strBaseFolder = m_dir.path();
    {
      // The inner block ends the painting before the image is saved or its pixels are read. The
      // canvas is declared after the painter it refers to and so is destroyed before it.
      QPainter painter(&m_page);
      CPainterLayoutCanvas canvas(painter);
      script->Run(canvas);
    }
    const QString folder = QDir(QString::fromLocal8Bit(qgetenv("HOME"))).filePath("pictures");
    QDir().mkpath(folder);
    m_page.save(QDir(folder).filePath(QString::fromLatin1(pngName)));
  }
  // The mask drops the alpha byte, so that colours compare as plain red, green and blue.
  QRgb At(int x, int y) const { return m_page.pixel(x, y) & 0xffffff; }
  // The bounds of the pixels that are not white.
  QRect Inked() const {
    // Uniting a null rectangle with another gives the other, so the first pixel found sets the
    // bounds. A white page returns a null rectangle.
    QRect bounds;
    for (int y = 0; y < m_page.height(); ++y) {
      for (int x = 0; x < m_page.width(); ++x) {
        if (At(x, y) != 0xffffff) bounds |= QRect(x, y, 1, 1);
      }
    }
    return bounds;
  }

  // Whether a pixel of the colour lies in the area.
  bool HasInk(const QRect& area, QRgb colour) const {
    for (int y = area.top(); y <= area.bottom(); ++y) {
      for (int x = area.left(); x <= area.right(); ++x) {
        if (At(x, y) == colour) return true;
      }
    }
    return false;
  }

  QImage m_page;
  QTemporaryDir m_dir;
};

TEST_F(PainterCanvasTest, ARedLineTwoUnitsWideReachesItsEnd) {
  Paint(QStringLiteral("LINE 2 (0,0)-(10,10) RGB(255,0,0);"), "report_line.png");
  for (const int d : {0, 1, 118, 235}) EXPECT_EQ(At(d, d), 0xff0000u) << d;
  EXPECT_EQ(At(101, 100), 0xff0000u);  // 0.7 units off the middle: inside the width
  EXPECT_EQ(At(102, 100), 0xffffffu);  // 1.4 units off: outside
  const QRect inked = Inked();
  // The line ends at 236 on both axes; one pixel either way is left to how the painter shapes the
  // end.
  EXPECT_GE(inked.right(), 235);
  EXPECT_LE(inked.right(), 237);
  EXPECT_GE(inked.bottom(), 235);
  EXPECT_LE(inked.bottom(), 237);
}

TEST_F(PainterCanvasTest, ABarFillsUpToItsFarEdge) {
  Paint(QStringLiteral("BAR (1,1)-(2,3) RGB(256,-1,0);"), "report_bar.png");
  // The corners scale to (23,23) and (47,71). The far edge is exclusive, so the last painted pixel
  // is (46,70), given here as an inclusive corner.
  EXPECT_EQ(Inked(), QRect(QPoint(23, 23), QPoint(46, 70)));
  EXPECT_EQ(At(23, 23), 0x00ff00u);
  EXPECT_EQ(At(46, 70), 0x00ff00u);
}

TEST_F(PainterCanvasTest, TextStartsAtXAndLTextEndsThere) {
  Paint(QStringLiteral("TEXT 20 (5,1) \"Mero\" RGB(0,0,255);"), "report_text.png");
  const QRect text = Inked();
  ASSERT_FALSE(text.isNull());
  // Five units are 118 pixels. The few pixels of room are for the blank margin a letter may have
  // beside its anchor point.
  EXPECT_GE(text.left(), 118);
  EXPECT_LE(text.left(), 122);
  EXPECT_GE(text.top(), 23);
  EXPECT_LE(text.bottom(), 23 + 40);
  EXPECT_TRUE(HasInk(text, 0x0000ff));

  // The page keeps its content between Paint calls, so without this the first text would count in
  // the bounds of the second.
  m_page.fill(Qt::white);
  Paint(QStringLiteral("LTEXT 20 (5,1) \"Mero\" RGB(0,0,255);"), "report_ltext.png");
  const QRect right = Inked();
  EXPECT_LE(right.right(), 118);
  EXPECT_GE(right.right(), 112);
  // Equal widths show that the text was moved as a whole, not clipped or set in another size.
  EXPECT_EQ(right.width(), text.width());
}

TEST_F(PainterCanvasTest, APictureFileIsDrawnInItsPlace) {
  QImage logo(20, 10, QImage::Format_RGB32);
  logo.fill(Qt::blue);
  ASSERT_TRUE(logo.save(m_dir.filePath(QStringLiteral("logo.png"))));
  Paint(QStringLiteral("BITMAP \"logo.png\" (1,1)-(5,0); BITMAP \"missing.png\" (0,0)-(1,1);"),
        "report_bitmap.png");
  // The rectangle begins at (23,23), so the name without a file left no ink in the corner before
  // it. The pixel (140,81) below is the last one of the 118 by 59 picture.
  EXPECT_EQ(Inked(), QRect(23, 23, 118, 59));
  EXPECT_EQ(At(140, 81), 0x0000ffu);
}

}  // namespace

// The corpus of the fuzz entry: the examples of the language and the
// errors it must reject. Beside running through the entry, the scripts
// named script_* must parse and those named error_* must not.
extern "C" int report_script_fuzz_FuzzOne(const uint8_t* data, size_t size);

TEST(ReportScriptCorpusTest, CorpusRunsThroughTheFuzzEntry) {
  // The entry accepts a failed parse as long as the parser's state is right. Whether an example
  // was meant to parse is settled by the next test.
  test_support::RunFuzzCorpus(test_support::FolderCorpus("report_script"),
                              report_script_fuzz_FuzzOne);
}

TEST(ReportScriptCorpusTest, TheExampleScriptsParseAndTheErrorsDoNot) {
  // The lambda reports only whether a script came back; nothing is executed here.
  script_test::ExpectExamplesParseAndErrorsDoNot(
      "report_script", [](CScriptParser& parser) { return ParseReportScript(parser) != nullptr; });
}
