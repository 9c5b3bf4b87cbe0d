/*
 * Parses the RASTER constructs of the scripts into nodes and runs them on the raster view control.
 * Each rule returns its finished node, or puts the parser back and returns null so that the next
 * rule starts at the same character. When a node runs, Step or EvaluateText looks up the pane and
 * its control afresh; the nodes keep no pointer to either. The parse rules and the calls share the
 * table kMembers, and InstallRasterScriptHooks connects the rules to the script parser.
 */
#include "mero/script/raster_statements.h"

#include "mero/framework/job.h"
#include "mero/panes/document_view_pane.h"
#include "mero/panes/raster_view_control.h"
#include "mero/script/script_parser.h"
#include "mero/script/script_run_list.h"

#include <array>
#include <utility>

namespace {

TextOperandParseFn g_previousTextOperandHook = nullptr;
StatementParseFn g_previousStatementHook = nullptr;

struct MemberEntry {
  const char16_t* keyword;
  void (*call)(CZevActiveFormX& control);
};

// A RasterMember is the index into this table, so the rows must keep the order of the enumerators:
// Rotate90Left has the value 14 and finds the fifteenth row. With a row too few the table would
// still compile and end in an entry of null pointers.
constexpr std::array<MemberEntry, kRasterMemberCount> kMembers = {{
    {u"ZOOMTOTAL", [](CZevActiveFormX& c) { c.ZoomTotal(); }},
    {u"ZOOMWIDTH", [](CZevActiveFormX& c) { c.ZoomWidth(); }},
    {u"ZOOMHEIGHT", [](CZevActiveFormX& c) { c.ZoomHeight(); }},
    {u"ZOOMPLUS", [](CZevActiveFormX& c) { c.ZoomPlus(); }},
    {u"ZOOMMINUS", [](CZevActiveFormX& c) { c.ZoomMinus(); }},
    {u"ZOOMWINDOW", [](CZevActiveFormX& c) { c.ZoomWindow(); }},
    {u"ZOOMCANCEL", [](CZevActiveFormX& c) { c.ZoomCancel(); }},
    {u"ZOOMBACK", [](CZevActiveFormX& c) { c.ZoomBack(); }},
    {u"ZOOMINDEXING", [](CZevActiveFormX& c) { c.ZoomIndexing(); }},
    {u"ZOOMPIXEL", [](CZevActiveFormX& c) { c.ZoomPixel(); }},
    {u"INVERT", [](CZevActiveFormX& c) { c.Invert(); }},
    {u"FLIPHORZ", [](CZevActiveFormX& c) { c.FlipHorz(); }},
    {u"FLIPVERT", [](CZevActiveFormX& c) { c.FlipVert(); }},
    {u"ROTATE180", [](CZevActiveFormX& c) { c.Rotate180(); }},
    {u"ROTATE90LEFT", [](CZevActiveFormX& c) { c.Rotate_90(-1); }},
    {u"ROTATE90RIGHT", [](CZevActiveFormX& c) { c.Rotate_90(1); }},
    {u"ROTATEAUTO", [](CZevActiveFormX& c) { c.RotateAuto(); }},
    {u"REDRAW", [](CZevActiveFormX& c) { c.Redraw(); }},
}};

void WriteMessage(const QString& text) {
  WriteScriptMessage(QStringLiteral("RASTER"), text);
}

// The pane, or null after the row that says why the construct does nothing.
CDokumentenansichtBar* PaneFor(const QString& construct) {
  CDokumentenansichtBar* pane = GetDocumentViewPane();
  if (!pane) {
    WriteMessage(QStringLiteral("Keine Dokumentenansicht vorhanden: %1 wurde nicht ausgeführt.")
                     .arg(construct));
  }
  return pane;
}

// The pane's control, or null after the row that says why the construct
// does nothing.
CZevActiveFormX* ControlFor(const QString& construct) {
  // PaneFor has already written its row when there is no pane, so a failed lookup leaves one row
  // and not two.
  CDokumentenansichtBar* pane = PaneFor(construct);
  if (!pane) return nullptr;
  CZevActiveFormX& control = pane->GetControl();
  if (!control.HasControl()) {
    WriteMessage(
        QStringLiteral("Keine Rasteransicht geladen: %1 wurde nicht ausgeführt.").arg(construct));
    return nullptr;
  }
  return &control;
}

QString Construct(QStringView keyword) {
  return QStringLiteral("RASTER.") + keyword.toString();
}

// "RASTER" "." keyword, blanks allowed before each part; false (with the
// failure recorded) when the text does not go on so.
bool MatchRasterHead(CParser& parser, QStringView keyword) {
  // Stops at the first part that fails and does not go back: when "RASTER.SAVE" is tried with
  // LOAD, the parser is left behind the dot. The caller must therefore return to its start with
  // FailRule.
  return parser.MatchKeyword(u"RASTER") && parser.MatchKeyword(u".") &&
         parser.MatchKeyword(keyword);
}

// The rule asks for no arguments and no closing ";", because a function stands inside a text
// expression that may go on after it.
template <class Operand>
std::unique_ptr<CTextOperand> ParseFunction(CParser& parser, QStringView keyword) {
  auto node = std::make_unique<Operand>();
  const int saved = BeginRule(parser, *node);
  if (!MatchRasterHead(parser, keyword)) return FailRule(parser, saved);
  return node;
}

std::unique_ptr<CCmdStatementForm> ParseLoad(CParser& parser) {
  auto node = std::make_unique<CRasterLoadStatement>();
  const int saved = BeginRule(parser, *node);
  if (!MatchRasterHead(parser, u"LOAD")) return FailRule(parser, saved);
  node->m_pFileName = ParseTextExpression(parser);
  // The ";" belongs to the statement: without it the file name already read is dropped with the
  // node, and the parser returns to the start.
  if (!parser.MatchKeyword(u";")) return FailRule(parser, saved);
  return node;
}

std::unique_ptr<CCmdStatementForm> ParseSave(CParser& parser) {
  auto node = std::make_unique<CRasterSaveStatement>();
  const int saved = BeginRule(parser, *node);
  if (!MatchRasterHead(parser, u"SAVE")) return FailRule(parser, saved);
  node->m_pFileName = ParseTextExpression(parser);
  if (!parser.MatchKeyword(u",")) return FailRule(parser, saved);
  node->m_pCompression = ParseTextExpression(parser);
  if (!parser.MatchKeyword(u";")) return FailRule(parser, saved);
  return node;
}

// One instance per enumerator; the same kMember selects the keyword here and, through GetMember,
// the call in Step.
template <RasterMember kMember>
std::unique_ptr<CCmdStatementForm> ParseMember(CParser& parser) {
  auto node = std::make_unique<CRasterMemberStatement<kMember>>();
  const int saved = BeginRule(parser, *node);
  if (!MatchRasterHead(parser, kMembers[static_cast<int>(kMember)].keyword)) {
    return FailRule(parser, saved);
  }
  if (!parser.MatchKeyword(u";")) return FailRule(parser, saved);
  return node;
}

using StatementRule = std::unique_ptr<CCmdStatementForm> (*)(CParser&);

// A template argument must be a constant, so the instances come from a pack: 0 to 17 unfold into
// ParseMember for ZoomTotal to Redraw. A member added before Redraw gets its rule through the
// count, but still needs its own row in kMembers.
template <std::size_t... I>
constexpr std::array<StatementRule, sizeof...(I)> MemberRules(std::index_sequence<I...>) {
  return {&ParseMember<static_cast<RasterMember>(I)>...};
}

constexpr auto kMemberRules = MemberRules(std::make_index_sequence<kRasterMemberCount>());

}  // namespace

// --- Text functions ---------------------------------------------------------------

QString CRasterFileNameOperand::EvaluateText(CScriptScope& /*scope*/) const {
  // Asks for the pane only, so the name is available even when the raster view control could not
  // be loaded.
  CDokumentenansichtBar* pane = PaneFor(QStringLiteral("RASTER.FILENAME"));
  return pane ? pane->GetShownFile() : QString();
}

QString CRasterFormatOperand::EvaluateText(CScriptScope& /*scope*/) const {
  CZevActiveFormX* control = ControlFor(QStringLiteral("RASTER.FORMAT"));
  return control ? control->RasterFormat() : QString();
}

QString CRasterCompressionOperand::EvaluateText(CScriptScope& /*scope*/) const {
  CZevActiveFormX* control = ControlFor(QStringLiteral("RASTER.COMPRESSION"));
  return control ? control->RasterCompression() : QString();
}

// --- Statements ---------------------------------------------------------------------

CRasterLoadStatement::CRasterLoadStatement() = default;
CRasterLoadStatement::~CRasterLoadStatement() = default;

bool CRasterLoadStatement::Step(CCommandScript& scope) {
  // Evaluated before the control is looked up, so the text's own effects come first: with no pane,
  // "RASTER.LOAD RASTER.FILENAME;" writes the row for FILENAME and then the one for LOAD.
  const QString file = m_pFileName->EvaluateText(scope);
  CZevActiveFormX* control = ControlFor(QStringLiteral("RASTER.LOAD"));
  if (!control) return true;
  control->LoadRaster(file, 0);
  // Queued after the load, so an exception from LoadRaster leaves no job behind. The queue takes
  // the bare pointer; nothing here deletes the job.
  CJobQueue::Instance().AddJob(new jbNeueZeichnungAnzeigen(GetDocumentViewPane()));
  return true;
}

CRasterSaveStatement::CRasterSaveStatement() = default;
CRasterSaveStatement::~CRasterSaveStatement() = default;

bool CRasterSaveStatement::Step(CCommandScript& scope) {
  const QString file = m_pFileName->EvaluateText(scope);
  const QString compression = m_pCompression->EvaluateText(scope);
  CZevActiveFormX* control = ControlFor(QStringLiteral("RASTER.SAVE"));
  if (control) control->StoreRaster(file, compression);
  return true;
}

QString RasterMemberKeyword(RasterMember member) {
  return QString::fromUtf16(kMembers[static_cast<int>(member)].keyword);
}

void CallRasterMember(CZevActiveFormX& control, RasterMember member) {
  // There is no range check: member must be one of the enumerators, since its value is used as the
  // index.
  kMembers[static_cast<int>(member)].call(control);
}

bool CRasterStatement::Step(CCommandScript& /*scope*/) {
  const RasterMember member = GetMember();
  if (CZevActiveFormX* control =
          ControlFor(Construct(kMembers[static_cast<int>(member)].keyword))) {
    CallRasterMember(*control, member);
  }
  return true;
}

// --- Parse functions and hooks -----------------------------------------------------

std::unique_ptr<CTextOperand> ParseRasterFunction(CParser& parser) {
  if (auto node = ParseFunction<CRasterFileNameOperand>(parser, u"FILENAME")) return node;
  if (auto node = ParseFunction<CRasterFormatOperand>(parser, u"FORMAT")) return node;
  if (auto node = ParseFunction<CRasterCompressionOperand>(parser, u"COMPRESSION")) return node;
  // The rules above have put the parser back, so the earlier function sees the text from the same
  // start.
  if (g_previousTextOperandHook) return g_previousTextOperandHook(parser);
  return nullptr;
}

std::unique_ptr<CCmdStatementForm> ParseRasterStatement(CParser& parser) {
  if (auto node = ParseLoad(parser)) return node;
  for (const StatementRule rule : kMemberRules) {
    if (auto node = rule(parser)) return node;
  }
  if (auto node = ParseSave(parser)) return node;
  if (g_previousStatementHook) return g_previousStatementHook(parser);
  return nullptr;
}

void InstallRasterScriptHooks() {
  if (TextOperandHook != ParseRasterFunction) {
    // The old value is saved before the hook is overwritten, otherwise the functions installed
    // earlier would be lost. The two hooks are tested separately, so one can be chained while the
    // other is left as it is.
    g_previousTextOperandHook = TextOperandHook;
    TextOperandHook = ParseRasterFunction;
  }
  if (StatementHook != ParseRasterStatement) {
    g_previousStatementHook = StatementHook;
    StatementHook = ParseRasterStatement;
  }
}
