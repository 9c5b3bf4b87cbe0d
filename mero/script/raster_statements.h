// The raster statements of command scripts and the raster text functions of
// every text expression: the statements "RASTER.LOAD" (CRasterLoadStatement),
// "RASTER.SAVE" (CRasterSaveStatement) and the eighteen statements without
// arguments (CRasterMemberStatement, one class per member of the raster
// view control), the text functions "RASTER.FILENAME", "RASTER.FORMAT" and
// "RASTER.COMPRESSION" (CRasterFileNameOperand, CRasterFormatOperand,
// CRasterCompressionOperand), their parse functions and the installer that
// chains them into StatementHook and TextOperandHook.
//
//   statement := "RASTER" "." "LOAD" text ";"
//              | "RASTER" "." member ";"          (ZOOMTOTAL .. REDRAW)
//              | "RASTER" "." "SAVE" text "," text ";"
//   function  := "RASTER" "." ("FILENAME" | "FORMAT" | "COMPRESSION")
//
// They reach the control through the program's document-view pane. While
// there is no pane, or the pane has no raster view control (it could not
// be loaded), a statement calls nothing and a function gives the empty
// text; either writes one row into the messages pane (WriteScriptMessage,
// kind "RASTER") that says what was left out. The control's answers are not looked at; an error
// raised by the call itself (CDispatchException) reaches whoever steps the script.
#pragma once

#include "mero/script/command_script.h"
#include "mero/script/text_expression.h"

#include <QString>

#include <memory>

class CZevActiveFormX;

// --- Text functions ---------------------------------------------------------------

// The file that the document-view pane shows (its own record, empty before
// the first file; RASTER.LOAD does not change it).
class CRasterFileNameOperand : public CTextOperand {
 public:
  QString EvaluateText(CScriptScope& scope) const override;
};

// The control's RasterFormat.
class CRasterFormatOperand : public CTextOperand {
 public:
  QString EvaluateText(CScriptScope& scope) const override;
};

// The control's RasterCompression.
class CRasterCompressionOperand : public CTextOperand {
 public:
  QString EvaluateText(CScriptScope& scope) const override;
};

// --- Statements ---------------------------------------------------------------------

// Loads the file (image 0, with the access string) and queues the job that
// shows the pane's pending file.
class CRasterLoadStatement : public CCmdStatementForm {
 public:
  CRasterLoadStatement();
  ~CRasterLoadStatement() override;
  bool Step(CCommandScript& scope) override;
  std::unique_ptr<CTextExpression> m_pFileName;
};

// Stores the raster under the file name with the compression.
class CRasterSaveStatement : public CCmdStatementForm {
 public:
  CRasterSaveStatement();
  ~CRasterSaveStatement() override;
  bool Step(CCommandScript& scope) override;
  std::unique_ptr<CTextExpression> m_pFileName;
  std::unique_ptr<CTextExpression> m_pCompression;
};

// The members that a statement without arguments calls, in the order in
// which the statements are tried (LOAD before them, SAVE after them).
enum class RasterMember {
  ZoomTotal,
  ZoomWidth,
  ZoomHeight,
  ZoomPlus,
  ZoomMinus,
  ZoomWindow,
  ZoomCancel,
  ZoomBack,
  ZoomIndexing,
  ZoomPixel,
  Invert,
  FlipHorz,
  FlipVert,
  Rotate180,
  Rotate90Left,   // Rotate_90(-1): the control turns a quarter clockwise
  Rotate90Right,  // Rotate_90(1): a quarter counter-clockwise
  RotateAuto,
  Redraw,
};
inline constexpr int kRasterMemberCount = static_cast<int>(RasterMember::Redraw) + 1;

// The keyword after "RASTER." ("ZOOMTOTAL", ...).
QString RasterMemberKeyword(RasterMember member);
// Calls the member on the control.
void CallRasterMember(CZevActiveFormX& control, RasterMember member);

class CRasterStatement : public CCmdStatementForm {
 public:
  virtual RasterMember GetMember() const = 0;
  bool Step(CCommandScript& scope) override;
};

template <RasterMember kMember>
class CRasterMemberStatement final : public CRasterStatement {
 public:
  RasterMember GetMember() const override { return kMember; }
};

// --- Parse functions and hooks -----------------------------------------------------

// A text function, else what the text-operand hook held before the
// installation; null when nothing matches.
std::unique_ptr<CTextOperand> ParseRasterFunction(CParser& parser);
// A raster statement, else what the statement hook held before the
// installation; null when nothing matches.
std::unique_ptr<CCmdStatementForm> ParseRasterStatement(CParser& parser);

// Chains both parse functions into their hooks, keeping the values the
// hooks had. A second call while they are installed does nothing (chaining
// a function behind itself would recurse without end).
void InstallRasterScriptHooks();
