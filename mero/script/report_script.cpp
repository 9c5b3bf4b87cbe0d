/*
 * Parses page-frame scripts into a tree of statements and runs that tree to draw on a layout
 * canvas. ParseReportScript collects statements through ParseReportStatement, which tries one form
 * after another and is called again for the bodies of blocks, loops and branches. Run executes the
 * tree in order, with the script object serving as variable scope, scale, base folder and loop
 * counter. Callers add input variables and the source text before Run and read results back by
 * name afterwards. A failing canvas call in a line, bar or text ends just that statement, while
 * too many loop passes end the run.
 */
#include "mero/script/report_script.h"

#include "mero/framework/layout_canvas.h"
#include "mero/script/condition.h"
#include "mero/script/numeric_expression.h"
#include "mero/script/script_parser.h"
#include "mero/script/text_expression.h"
#include "mero/services/path_utils.h"

#include <QRect>

#include <algorithm>
#include <climits>
#include <cmath>

// Asked only after the built-in forms have failed, so it can add statements but cannot replace a
// built-in one that matches. Null means that there are no further forms.
ReportStatementParseFn ReportStatementHook = nullptr;

namespace {

// Device coordinates beyond this lie far outside any page; keeping them
// here keeps every sum of them inside an int.
constexpr int kMaxDeviceUnits = 1 << 24;

// The value cut toward zero; not-a-number is 0, and beyond the range of an
// int the value stays at the nearest end.
int WholeNumber(double value) {
  // 2.9 gives 2 and -2.9 gives -2.
  const double whole = std::trunc(value);
  if (std::isnan(whole)) return 0;
  // Casting a double that does not fit into an int is undefined in C++, so both ends, infinities
  // included, are caught before the cast.
  if (whole >= static_cast<double>(INT_MAX)) return INT_MAX;
  if (whole <= static_cast<double>(INT_MIN)) return INT_MIN;
  return static_cast<int>(whole);
}

// The low eight bits of the whole number: 256 gives 0, -1 gives 255.
int ColourComponent(double value) {
  const double whole = std::trunc(value);
  if (!std::isfinite(whole)) return 0;
  // The remainder is taken on the double, so values beyond the range of an int work too: 300.7 is
  // cut to 300 and gives 44. fmod keeps the sign of its first operand, hence the step that lifts
  // -1 to 255.
  double low = std::fmod(whole, 256.0);
  if (low < 0) low += 256.0;
  return static_cast<int>(low);
}

COLORREF Colour(int red, int green, int blue) {
  return RGB(static_cast<BYTE>(red), static_cast<BYTE>(green), static_cast<BYTE>(blue));
}

// The keyword, recording the failure where it does not stand.
bool Expect(CParser& parser, QStringView keyword) {
  // The position is not restored here. A caller stops at the first false, and its rule then gives
  // back everything it had read.
  if (parser.MatchKeyword(keyword)) return true;
  RecordFailure(parser);
  return false;
}

// The target is overwritten even on failure and is then null; the callers drop the whole node in
// that case.
bool ParseNumberInto(CParser& parser, std::unique_ptr<CExpression>& target) {
  target = ParseExpression(parser);
  return target != nullptr;
}

// "(" a "," b ")"
bool ParsePair(CParser& parser, std::unique_ptr<CExpression>& first,
               std::unique_ptr<CExpression>& second) {
  // The && chain fixes the reading order and stops at the first part that does not match.
  return Expect(parser, u"(") && ParseNumberInto(parser, first) && Expect(parser, u",") &&
         ParseNumberInto(parser, second) && Expect(parser, u")");
}

// "(" x1 "," y1 ")" "-" "(" x2 "," y2 ")"
template <class Node>
bool ParseCorners(CParser& parser, Node& node) {
  // A template, so that the line and bar nodes can share it through the equal names of their
  // corner fields.
  return ParsePair(parser, node.m_pX1, node.m_pY1) && Expect(parser, u"-") &&
         ParsePair(parser, node.m_pX2, node.m_pY2);
}

// "RGB" "(" r "," g "," b ")" ";"
bool ParseColourEnd(CParser& parser, CReportColoured& node) {
  // The closing ";" is part of this rule, so a form that ends with a colour must not expect
  // another one.
  return Expect(parser, u"RGB") && Expect(parser, u"(") && ParseNumberInto(parser, node.m_pRed) &&
         Expect(parser, u",") && ParseNumberInto(parser, node.m_pGreen) && Expect(parser, u",") &&
         ParseNumberInto(parser, node.m_pBlue) && Expect(parser, u")") && Expect(parser, u";");
}

// Common frame of the statement forms. It creates the node, remembers where the rule began and
// lets the body fill the node. If the body returns false, the parser goes back to the start and
// the half-filled node is freed with its children, so the next form can try the same text. The
// body gets a reference that is valid during the call only.
template <class Node, class Body>
std::unique_ptr<CReportStatementNode> ParseRule(CParser& parser, Body body) {
  auto node = std::make_unique<Node>();
  const int saved = BeginRule(parser, *node);
  if (!body(*node)) return GiveBackRule(parser, saved);
  return node;
}

std::unique_ptr<CReportStatementNode> ParseLine(CParser& parser) {
  return ParseRule<CReportLine>(parser, [&](CReportLine& node) {
    return Expect(parser, u"LINE") && ParseNumberInto(parser, node.m_pWidth) &&
           ParseCorners(parser, node) && ParseColourEnd(parser, node);
  });
}

std::unique_ptr<CReportStatementNode> ParseBar(CParser& parser) {
  return ParseRule<CReportBar>(parser, [&](CReportBar& node) {
    return Expect(parser, u"BAR") && ParseCorners(parser, node) && ParseColourEnd(parser, node);
  });
}

std::unique_ptr<CReportStatementNode> ParseBitmap(CParser& parser) {
  return ParseRule<CReportBitmap>(parser, [&](CReportBitmap& node) {
    if (!Expect(parser, u"BITMAP")) return false;
    // Not tested for null: ParseTextExpression returns an expression even where no text stands,
    // and that one evaluates to an empty text.
    node.m_pFile = ParseTextExpression(parser);
    // The second pair is a width and a height, not an opposite corner as in LINE and BAR, although
    // the "-" looks the same.
    return ParsePair(parser, node.m_pX, node.m_pY) && Expect(parser, u"-") &&
           ParsePair(parser, node.m_pWidth, node.m_pHeight) && Expect(parser, u";");
  });
}

// Serves both text statements, which differ only in keyword and node type. Example: TEXT 12
// (10,20) "abc" RGB(0,0,0); gives size, position, text and colour.
template <class Node>
std::unique_ptr<CReportStatementNode> ParseText(CParser& parser, QStringView keyword) {
  return ParseRule<Node>(parser, [&](Node& node) {
    if (!Expect(parser, keyword) || !ParseNumberInto(parser, node.m_pSize) ||
        !ParsePair(parser, node.m_pX, node.m_pY)) {
      return false;
    }
    node.m_pText = ParseTextExpression(parser);
    return ParseColourEnd(parser, node);
  });
}

std::unique_ptr<CReportStatementNode> ParseReportBlock(CParser& parser) {
  return ParseRule<CReportBlock>(parser, [&](CReportBlock& node) {
    if (!Expect(parser, u"{")) return false;
    // A statement that cannot be parsed ends the repetition, and the rule then fails because "}"
    // does not follow.
    ParseRepetition(parser, node.m_statements, ParseReportStatement);
    return Expect(parser, u"}");
  });
}

std::unique_ptr<CReportStatementNode> ParseReportRepeat(CParser& parser) {
  return ParseRule<CReportRepeat>(parser, [&](CReportRepeat& node) {
    if (!Expect(parser, u"REPEAT") || !ParseNumberInto(parser, node.m_pCount) ||
        !Expect(parser, u"TIMES")) {
      return false;
    }
    // The body is exactly one statement; several need a block in braces.
    node.m_pBody = ParseReportStatement(parser);
    return node.m_pBody != nullptr;
  });
}

std::unique_ptr<CReportStatementNode> ParseReportWhile(CParser& parser) {
  return ParseRule<CReportWhile>(parser, [&](CReportWhile& node) {
    if (!Expect(parser, u"WHILE")) return false;
    node.m_pCondition = ParseCondition(parser);
    if (!node.m_pCondition || !Expect(parser, u"DO")) return false;
    node.m_pBody = ParseReportStatement(parser);
    return node.m_pBody != nullptr;
  });
}

// Written out without ParseRule, because CReportElse is returned under its own type and not as a
// statement node.
std::unique_ptr<CReportElse> ParseReportElse(CParser& parser) {
  auto node = std::make_unique<CReportElse>();
  const int saved = BeginRule(parser, *node);
  if (!Expect(parser, u"ELSE")) return GiveBackRule(parser, saved);
  node->m_pStatement = ParseReportStatement(parser);
  if (!node->m_pStatement) return GiveBackRule(parser, saved);
  return node;
}

std::unique_ptr<CReportStatementNode> ParseReportIf(CParser& parser) {
  return ParseRule<CReportIf>(parser, [&](CReportIf& node) {
    if (!Expect(parser, u"IF")) return false;
    node.m_pCondition = ParseCondition(parser);
    if (!node.m_pCondition || !Expect(parser, u"THEN")) return false;
    node.m_pThen = ParseReportStatement(parser);
    if (!node.m_pThen) return false;
    // The branch is optional, and m_pElse stays null without it. An inner IF looks for ELSE before
    // the outer one does, so in IF a THEN IF b THEN x ELSE y the ELSE belongs to b.
    node.m_pElse = ParseReportElse(parser);
    return true;
  });
}

std::unique_ptr<CReportDecimals> ParseDecimals(CParser& parser) {
  auto node = std::make_unique<CReportDecimals>();
  const int saved = BeginRule(parser, *node);
  if (!Expect(parser, u":")) return GiveBackRule(parser, saved);
  // A plain integer, not an expression: the number of decimals is fixed when the script is parsed.
  node->m_pNumber = ParseInteger(parser);
  if (!node->m_pNumber) return GiveBackRule(parser, saved);
  return node;
}

std::unique_ptr<CReportStatementNode> ParseNumberDecl(CParser& parser) {
  return ParseRule<CReportNumberDecl>(parser, [&](CReportNumberDecl& node) {
    if (!Expect(parser, u"NUMBER")) return false;
    node.m_pName = ParseIdentifier(parser);
    if (!node.m_pName) return false;
    // May be null, as in NUMBER a; where the declaration falls back to kDefaultDecimals when it
    // runs.
    node.m_pDecimals = ParseDecimals(parser);
    return Expect(parser, u";");
  });
}

std::unique_ptr<CReportStatementNode> ParseStringDecl(CParser& parser) {
  return ParseRule<CReportStringDecl>(parser, [&](CReportStringDecl& node) {
    if (!Expect(parser, u"STRING")) return false;
    node.m_pName = ParseIdentifier(parser);
    return node.m_pName && Expect(parser, u";");
  });
}

std::unique_ptr<CReportStatementNode> ParseTextAssign(CParser& parser) {
  return ParseRule<CReportTextAssign>(parser, [&](CReportTextAssign& node) {
    node.m_pName = ParseIdentifier(parser);
    // The operator decides the kind of assignment. For a = 3; this rule reads the name, misses
    // "$=" and gives the name back, after which ParseNumberAssign reads it again.
    if (!node.m_pName || !Expect(parser, u"$=")) return false;
    node.m_pValue = ParseTextExpression(parser);
    return Expect(parser, u";");
  });
}

std::unique_ptr<CReportStatementNode> ParseNumberAssign(CParser& parser) {
  return ParseRule<CReportNumberAssign>(parser, [&](CReportNumberAssign& node) {
    node.m_pName = ParseIdentifier(parser);
    return node.m_pName && Expect(parser, u"=") && ParseNumberInto(parser, node.m_pValue) &&
           Expect(parser, u";");
  });
}

std::unique_ptr<CReportStatementNode> ParseStatementNode(CParser& parser) {
  using Rule = std::unique_ptr<CReportStatementNode> (*)(CParser&);
  // The forms are tried in this order and the first match wins. Forms led by a keyword come before
  // the two assignments, which begin with a name. A form that fails must leave the parser where it
  // was, or the next would start in the middle of the statement.
  static constexpr Rule kForms[] = {
      ParseLine,
      ParseBar,
      ParseBitmap,
      [](CParser& p) { return ParseText<CReportRightText>(p, u"LTEXT"); },
      [](CParser& p) { return ParseText<CReportText>(p, u"TEXT"); },
      ParseReportBlock,
      ParseReportRepeat,
      ParseReportWhile,
      ParseReportIf,
      ParseNumberDecl,
      ParseStringDecl,
      ParseTextAssign,
      ParseNumberAssign,
  };
  for (const Rule form : kForms) {
    if (auto node = form(parser)) return node;
  }
  if (ReportStatementHook) return ReportStatementHook(parser);
  return nullptr;
}

// Element 0 of the variable, whichever kind it is.
QString TextOf(const CScriptVariable& variable) {
  // The declarations and the Add functions create array variables, whose single value stands in
  // element 0; other variables are read directly.
  const auto* array = dynamic_cast<const CArrayVariable*>(&variable);
  return array ? array->GetTextAt(0) : variable.GetText();
}

double NumberOf(const CScriptVariable& variable) {
  const auto* array = dynamic_cast<const CArrayVariable*>(&variable);
  return array ? array->GetNumberAt(0) : variable.GetNumber();
}

void SetTextOf(CScriptVariable& variable, const QString& text) {
  // Writes to the same place that TextOf reads, so an assigned text is found again under the name.
  if (auto* array = dynamic_cast<CArrayVariable*>(&variable)) {
    array->SetTextAt(0, text);
  } else {
    variable.SetText(text);
  }
}

void SetNumberOf(CScriptVariable& variable, double value) {
  if (auto* array = dynamic_cast<CArrayVariable*>(&variable)) {
    array->SetNumberAt(0, value);
  } else {
    variable.SetNumber(value);
  }
}

}  // namespace

// --- Statements -------------------------------------------------------------------

void CReportStatementNode::Execute(ILayoutCanvas& /*canvas*/, CReportScript& /*script*/) {}

CReportStatement::CReportStatement() = default;
CReportStatement::~CReportStatement() = default;

void CReportStatement::Execute(ILayoutCanvas& canvas, CReportScript& script) {
  // ParseReportStatement returns no statement without a node, so m_pNode is set in a parsed tree.
  m_pNode->Execute(canvas, script);
}

CReportColoured::CReportColoured() = default;
CReportColoured::~CReportColoured() = default;
CReportLine::CReportLine() = default;
CReportLine::~CReportLine() = default;

void CReportLine::Execute(ILayoutCanvas& canvas, CReportScript& script) {
  // Each value is evaluated in a statement of its own, which fixes the order; as arguments of one
  // call their order would be unspecified. The evaluation stands outside the try block, so an
  // exception from an expression leaves Execute and ends the run.
  const int blue = ColourComponent(m_pBlue->Evaluate(script));
  const int green = ColourComponent(m_pGreen->Evaluate(script));
  const int red = ColourComponent(m_pRed->Evaluate(script));
  // The width is not scaled like the coordinates; it counts in units of the device.
  const int width = WholeNumber(m_pWidth->Evaluate(script));
  const int y1 = script.ToDevice(m_pY1->Evaluate(script));
  const int x1 = script.ToDevice(m_pX1->Evaluate(script));
  const int y2 = script.ToDevice(m_pY2->Evaluate(script));
  const int x2 = script.ToDevice(m_pX2->Evaluate(script));
  try {
    // A solid pen of the width; 0 and 1 are both the thinnest line.
    CLayoutPen pen;
    pen.colour = Colour(red, green, blue);
    pen.width = width > 1 ? width : 0;
    const QPoint points[2] = {QPoint(x1, y1), QPoint(x2, y2)};
    canvas.DrawLines(points, 2, pen);
  } catch (const CException&) {
    // The statement ends; the run goes on with the next one.
  }
}

CReportBar::CReportBar() = default;
CReportBar::~CReportBar() = default;

void CReportBar::Execute(ILayoutCanvas& canvas, CReportScript& script) {
  // The colour is evaluated twice, once for the outline and once for the filling. An expression
  // that gives another value the second time yields an outline of a different colour.
  const int penBlue = ColourComponent(m_pBlue->Evaluate(script));
  const int penGreen = ColourComponent(m_pGreen->Evaluate(script));
  const int penRed = ColourComponent(m_pRed->Evaluate(script));
  const int red = ColourComponent(m_pRed->Evaluate(script));
  const int green = ColourComponent(m_pGreen->Evaluate(script));
  const int blue = ColourComponent(m_pBlue->Evaluate(script));
  const int y2 = script.ToDevice(m_pY2->Evaluate(script));
  const int x2 = script.ToDevice(m_pX2->Evaluate(script));
  const int y1 = script.ToDevice(m_pY1->Evaluate(script));
  const int x1 = script.ToDevice(m_pX1->Evaluate(script));
  // The rectangle between the corners, whatever their order, with its
  // right and bottom edges outside: filled, and outlined one unit wide
  // where the pen's colour is another.
  const int left = std::min(x1, x2);
  const int right = std::max(x1, x2);
  const int top = std::min(y1, y2);
  const int bottom = std::max(y1, y2);
  // Corners on one vertical or horizontal line enclose nothing, so neither filling nor outline is
  // drawn.
  if (left == right || top == bottom) return;
  const COLORREF outline = Colour(penRed, penGreen, penBlue);
  const COLORREF fill = Colour(red, green, blue);
  try {
    // A QRect built from two points includes both, hence the -1: corners at 10 and 20 fill the
    // units 10 to 19.
    canvas.FillRectangle(QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)), fill);
    if (outline == fill) return;
    const QPoint box[4] = {QPoint(left, top), QPoint(right - 1, top), QPoint(right - 1, bottom - 1),
                           QPoint(left, bottom - 1)};
    CLayoutPen pen;
    pen.colour = outline;
    canvas.DrawShape(box, 4, pen, nullptr);
  } catch (const CException&) {
    // The statement ends; the run goes on with the next one.
  }
}

CReportBitmap::CReportBitmap() = default;
CReportBitmap::~CReportBitmap() = default;

QString CReportBitmap::ResolvePictureFile(const QString& baseFolder, const QString& name) {
  // An empty result means that there is no picture to draw. Names without a colon go to
  // ResolvePath. With a colon, a name counts as a file only if a slash comes first: in
  // bilder/a:1.png the slash is at 6 and the colon at 8, so the name is joined to the base folder.
  if (name.isEmpty()) return QString();
  const qsizetype colon = name.indexOf(u':');
  if (colon < 0) return ResolvePath(baseFolder, name);
  const qsizetype slash = name.indexOf(u'/');
  if (slash < 0 || colon < slash) return QString();  // an address, not a file
  if (name.startsWith(u'/') || baseFolder.isEmpty()) return name;
  return JoinPath(baseFolder, name);
}

void CReportBitmap::Execute(ILayoutCanvas& canvas, CReportScript& script) {
  const int x = script.ToDevice(m_pX->Evaluate(script));
  const int y = script.ToDevice(m_pY->Evaluate(script));
  // Held in 64 bits, since the sizes are multiplied with each other further down.
  qint64 width = script.ToDevice(m_pWidth->Evaluate(script));
  qint64 height = script.ToDevice(m_pHeight->Evaluate(script));
  const QString path = ResolvePictureFile(script.m_strBaseFolder, m_pFile->EvaluateText(script));
  if (path.isEmpty()) return;
  const QImage picture = canvas.LoadPicture(path, PictureFormat::Any);
  if (picture.isNull()) return;

  // The picture's size as the loader measures it (at 96 pixels per inch,
  // in hundredths of a millimetre), then in pixels of the target.
  const qint64 himetricWidth = (qint64(picture.width()) * 2540 + 48) / 96;
  const qint64 himetricHeight = (qint64(picture.height()) * 2540 + 48) / 96;
  const qint64 pixelWidth = (canvas.GetResolutionX() * himetricWidth + 1270) / 2540;
  const qint64 pixelHeight = (canvas.GetResolutionY() * himetricHeight + 1270) / 2540;
  // Both are divisors below. A very small picture on a coarse target can round to 0.
  if (pixelWidth <= 0 || pixelHeight <= 0) return;
  // A side given as 0 follows from the other in the picture's proportions: 200 by 100 pixels with
  // width 0 and height 50 gives 200 * 50 / 100 = 100. If both are 0, both stay 0 and nothing is
  // drawn.
  if (width == 0) width = pixelWidth * height / pixelHeight;
  if (height == 0) height = pixelHeight * width / pixelWidth;
  // ToDevice has limited the given sides, but a derived one can still be larger. The limit also
  // makes the casts to int below lossless.
  width = std::clamp<qint64>(width, -kMaxDeviceUnits, kMaxDeviceUnits);
  height = std::clamp<qint64>(height, -kMaxDeviceUnits, kMaxDeviceUnits);
  if (width == 0 || height == 0) return;
  // Over the window colour where the picture is transparent.
  const QRect target(x, y, static_cast<int>(width), static_cast<int>(height));
  // Width and height may be negative. The filling takes the normalised rectangle, while
  // DrawPicture receives the target with its signs.
  canvas.FillRectangle(target.normalized(), RGB(255, 255, 255));
  canvas.DrawPicture(picture, target);
}

CReportText::CReportText() = default;
CReportText::~CReportText() = default;

void CReportText::Execute(ILayoutCanvas& canvas, CReportScript& script) {
  const int size = WholeNumber(m_pSize->Evaluate(script));
  // Without an attribute context the text keeps the current font.
  CLayoutFont font;
  font.face = QStringLiteral("Helvetica");
  font.height = FontHeightOfPoints(canvas, size);
  // Points to the local font, so it is valid only until Execute returns.
  const CLayoutFont* used = canvas.HasAttributeContext() ? &font : nullptr;
  const int red = ColourComponent(m_pRed->Evaluate(script));
  const int green = ColourComponent(m_pGreen->Evaluate(script));
  const int blue = ColourComponent(m_pBlue->Evaluate(script));
  const QString text = m_pText->EvaluateText(script);
  const int y = script.ToDevice(m_pY->Evaluate(script));
  const int x = script.ToDevice(m_pX->Evaluate(script));
  try {
    // One Execute serves TEXT and LTEXT; the node type decides the side through IsAlignedRight.
    canvas.DrawTextInColour(QPoint(x, y), text, used,
                            IsAlignedRight() ? LayoutTextAlign::Right : LayoutTextAlign::Left,
                            Colour(red, green, blue));
  } catch (const CException&) {
    // The statement ends; the run goes on with the next one.
  }
}

CReportBlock::CReportBlock() = default;
CReportBlock::~CReportBlock() = default;

void CReportBlock::Execute(ILayoutCanvas& canvas, CReportScript& script) {
  // A block opens no scope of its own. Variables declared inside it go into the script and remain
  // after the closing brace.
  for (const auto& statement : m_statements) statement->Execute(canvas, script);
}

CReportRepeat::CReportRepeat() = default;
CReportRepeat::~CReportRepeat() = default;

void CReportRepeat::Execute(ILayoutCanvas& canvas, CReportScript& script) {
  // Evaluated once before the first pass, so the body cannot change the number of passes. 2.9
  // gives two passes, 0 or a negative value none.
  const int count = WholeNumber(m_pCount->Evaluate(script));
  for (int pass = 0; pass < count; ++pass) {
    script.CountLoopPass(GetSourcePosition());
    m_pBody->Execute(canvas, script);
  }
}

CReportWhile::CReportWhile() = default;
CReportWhile::~CReportWhile() = default;

void CReportWhile::Execute(ILayoutCanvas& canvas, CReportScript& script) {
  while (m_pCondition->Test(script) != 0) {
    // Counted before the body runs, so a condition that never becomes 0 is stopped even if the
    // body is an empty block.
    script.CountLoopPass(GetSourcePosition());
    m_pBody->Execute(canvas, script);
  }
}

CReportElse::CReportElse() = default;
CReportElse::~CReportElse() = default;
CReportIf::CReportIf() = default;
CReportIf::~CReportIf() = default;

void CReportIf::Execute(ILayoutCanvas& canvas, CReportScript& script) {
  if (m_pCondition->Test(script) != 0) {
    m_pThen->Execute(canvas, script);
  } else if (m_pElse) {
    // Without an ELSE branch a condition of 0 does nothing.
    m_pElse->m_pStatement->Execute(canvas, script);
  }
}

CReportDecimals::CReportDecimals() = default;
CReportDecimals::~CReportDecimals() = default;
CReportNumberDecl::CReportNumberDecl() = default;
CReportNumberDecl::~CReportNumberDecl() = default;

void CReportNumberDecl::Execute(ILayoutCanvas& /*canvas*/, CReportScript& script) {
  auto variable = std::make_unique<CNumberArrayVariable>(m_pName->m_strName);
  variable->SetDecimals(m_pDecimals ? m_pDecimals->m_pNumber->m_nValue : kDefaultDecimals);
  script.AddVariable(std::move(variable));
}

CReportStringDecl::CReportStringDecl() = default;
CReportStringDecl::~CReportStringDecl() = default;

void CReportStringDecl::Execute(ILayoutCanvas& /*canvas*/, CReportScript& script) {
  script.AddVariable(std::make_unique<CStringArrayVariable>(m_pName->m_strName));
}

CReportTextAssign::CReportTextAssign() = default;
CReportTextAssign::~CReportTextAssign() = default;

void CReportTextAssign::Execute(ILayoutCanvas& /*canvas*/, CReportScript& script) {
  // An assignment does not declare. For an unknown name nothing happens, and the value is not even
  // evaluated.
  if (CScriptVariable* variable = script.FindVariable(m_pName->m_strName)) {
    SetTextOf(*variable, m_pValue->EvaluateText(script));
  }
}

CReportNumberAssign::CReportNumberAssign() = default;
CReportNumberAssign::~CReportNumberAssign() = default;

void CReportNumberAssign::Execute(ILayoutCanvas& /*canvas*/, CReportScript& script) {
  // As with texts, an unknown name is passed over without evaluating the value.
  if (CScriptVariable* variable = script.FindVariable(m_pName->m_strName)) {
    SetNumberOf(*variable, m_pValue->Evaluate(script));
  }
}

// --- The script -------------------------------------------------------------------

CReportScript::CReportScript() = default;
CReportScript::~CReportScript() = default;

// The counter starts at 0 for each run, so the limit covers one run. The variables are not
// cleared: those added beforehand are visible to the script, and those it leaves can be read
// afterwards.
void CReportScript::Run(ILayoutCanvas& canvas) {
  m_nLoopPasses = 0;
  for (const auto& statement : m_statements) statement->Execute(canvas, *this);
}

// Needed only to name the line in the loop message. It must be the very text that was parsed,
// because the positions of the nodes count in it.
void CReportScript::SetSourceText(const QString& text) {
  m_strSourceText = text;
}

void CReportScript::AddTextVariable(const QString& name, const QString& text) {
  auto variable = std::make_unique<CStringArrayVariable>(name);
  variable->SetTextAt(0, text);
  AddVariable(std::move(variable));
}

void CReportScript::AddNumberVariable(const QString& name, double value) {
  auto variable = std::make_unique<CNumberArrayVariable>(name);
  variable->SetNumberAt(0, value);
  AddVariable(std::move(variable));
}

// Turns device units into script units, the reverse of GetScaledIntVariable: at a scale of 4, 100
// becomes 25 and is read back as 100. The scale must be set before and must not be 0.
void CReportScript::AddScaledNumberVariable(const QString& name, int value) {
  AddNumberVariable(name, static_cast<double>(value) / m_dScale);
}

// For an unknown name the caller's value stays untouched, so a default can be put there first. The
// other Get functions keep to this as well.
void CReportScript::GetTextVariable(const QString& name, QString& text) const {
  if (const CScriptVariable* variable = FindVariable(name)) text = TextOf(*variable);
}

void CReportScript::GetNumberVariable(const QString& name, double& value) const {
  if (const CScriptVariable* variable = FindVariable(name)) value = NumberOf(*variable);
}

void CReportScript::GetIntVariable(const QString& name, int& value) const {
  if (const CScriptVariable* variable = FindVariable(name))
    value = WholeNumber(NumberOf(*variable));
}

void CReportScript::GetScaledIntVariable(const QString& name, int& value) const {
  if (const CScriptVariable* variable = FindVariable(name)) {
    // Scaled first and cut afterwards: 2.5 at a scale of 4 gives 10, where cutting first would
    // give 8.
    value = WholeNumber(NumberOf(*variable) * m_dScale);
  }
}

int CReportScript::ToDevice(double value) const {
  // Cut toward zero, then limited: 2.6 at a scale of 4 is 10.4 and gives 10.
  return std::clamp(WholeNumber(value * m_dScale), -kMaxDeviceUnits, kMaxDeviceUnits);
}

void CReportScript::CountLoopPass(int position) {
  // The loops of a run share one counter. REPEAT 100 TIMES around another REPEAT 100 TIMES counts
  // 100 outer and 10000 inner passes, 10100 together. Pass number kMaxLoopPasses is still allowed,
  // and the next one throws.
  if (++m_nLoopPasses <= kMaxLoopPasses) return;
  QString where = QStringLiteral("Eine Schleife");
  if (!m_strSourceText.isEmpty()) {
    const int line = 1 + static_cast<int>(m_strSourceText.left(position).count(u'\n'));
    where = QStringLiteral("Die Schleife in Zeile %1").arg(line);
  }
  // Not swallowed on its way out, since the try blocks of the drawing statements enclose canvas
  // calls only.
  throw CReportLoopException(
      QStringLiteral("%1 des Seitenrahmen-Skripts lief mehr als %2 Mal durch; das Skript wurde "
                     "abgebrochen.")
          .arg(where)
          .arg(kMaxLoopPasses));
}

// --- Parse functions ----------------------------------------------------------------

std::unique_ptr<CReportStatement> ParseReportStatement(CParser& parser) {
  // Counts one level for as long as this call lasts. Nested bodies come back through this
  // function, so the count bounds the depth of the recursion; it must stand before the first
  // return and live to the end.
  const CScriptNesting level;
  auto node = std::make_unique<CReportStatement>();
  const int saved = BeginRule(parser, *node);
  if (!level.Allowed()) return FailRule(parser, saved);
  node->m_pNode = ParseStatementNode(parser);
  if (!node->m_pNode) return GiveBackRule(parser, saved);
  return node;
}

// Reads SCRIPT(title) statements END. What follows END is not looked at, so a caller who wants
// nothing there has to check the position.
std::unique_ptr<CReportScript> ParseReportScript(CParser& parser) {
  auto node = std::make_unique<CReportScript>();
  const int saved = BeginRule(parser, *node);
  if (!Expect(parser, u"SCRIPT") || !Expect(parser, u"(")) return GiveBackRule(parser, saved);
  node->m_pTitle = ParseScriptTitle(parser);
  if (!Expect(parser, u")")) return GiveBackRule(parser, saved);
  // Stops at the first text that is no statement. If that is not END, the whole script is given
  // back and null returned, not a partial tree.
  ParseRepetition(parser, node->m_statements, ParseReportStatement);
  if (!Expect(parser, u"END")) return GiveBackRule(parser, saved);
  return node;
}
