// The editor's "&Vektor" and "&Zeichnen" commands: vectorising the raster
// (whole, in the marking, in a region, a text again, the walls of the
// architecture mode), deleting and counting the vectors, the options and
// digitiser windows of recognition, the text mode and the freehand tools.
// The vectorisers are recognition's (recognition_services.h); the editor
// prepares the raster for them and restores it afterwards.
#include "rasterctl/editor/vector_commands.h"

#include "rasterctl/editor/raster_commands.h"

#include <QString>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>

#include "platform/ui/prompt.h"
#include "rasterctl/core/raster_messages.h"
#include "rasterctl/core/raster_status.h"
#include "rasterctl/editor/editor_dialog_face.h"
#include "rasterctl/editor/editor_window.h"
#include "rasterctl/editor/progress_callback.h"
#include "rasterctl/editor/text_entry.h"
#include "rasterctl/editor/tool_palette.h"
#include "rasterctl/raster/in_memory_raster.h"
#include "rasterctl/vector/vector_list.h"
#include "rasterctl/vector/vector_state.h"
#include "rasterctl/vector/vector_texts.h"
#include "rasterctl/vector_dialogs/measure_window.h"

namespace {

// Moves a list with its texts and its kept undo copy.
void MoveList(TVecList& list, double dx, double dy, bool with_undo) {
  // A list's texts are kept apart from its vectors and do not move with them, so both calls are
  // needed. Before a run on a cut-out the shift is minus the cut-out's origin, afterwards plus the
  // same origin.
  list.MoveAll(dx, dy);
  list.Texts.MoveAll(dx, dy);
  if (with_undo && list.UndoList) {
    list.UndoList->MoveAll(dx, dy);
    list.UndoList->Texts.MoveAll(dx, dy);
  }
}

// The rectangle's top-left, negatives as 0.
POINT AreaOrigin(const TRect& rect) {
  // Shifts there and back must both use this origin, or the vectors would end up displaced. A
  // rectangle starting at (-5, 20) gives (0, 20).
  return POINT{std::max<LONG>(0, rect.left), std::max<LONG>(0, rect.top)};
}

// The folder is joined to the name as it is, so it must end with a separator. With the error code
// overload a path that cannot be examined counts as absent instead of throwing.
bool RecognitionFontPresent(const TRasterEngine& engine) {
  std::error_code ec;
  return std::filesystem::exists(engine.LibraryFolder + "gs1.gcr", ec);
}

int Ask(QWidget* parent, const std::string& text, unsigned type) {
  return ui::MessageBox(QString::fromStdString(text), type, parent);
}

}  // namespace

// Only a black or white pen and the three eraser widths have a cursor of their own; the marker and
// a pen of another colour get 2.
int32_t GetToolCursor() {
  if (FreehandTool() == kToolPen) {
    if (PenColor() == 0) return 4;
    if (PenColor() == 0xFFFFFF) return 5;
    return 2;
  }
  if (FreehandTool() == kToolEraser) {
    switch (GetEraserWidth()) {
      case 8:
        return 6;
      case 16:
        return 7;
      case 32:
        return 8;
      default:
        return 2;
    }
  }
  return 2;
}

bool& ConstructionPoints() {
  static bool on = false;
  return on;
}

TH_TextMode& TextModeWindow() {
  // Kept for the life of the process: never destroyed after the application.
  static std::unique_ptr<TH_TextMode>& window = *new std::unique_ptr<TH_TextMode>;
  if (!window) window = std::make_unique<TH_TextMode>();
  return *window;
}

// Asking creates the window if it does not exist yet, so this too needs a running GUI application.
bool TextModeWindowShown() {
  return TextModeWindow().isVisible();
}

// No value means that there is no marking or no raster; callers take that as the whole raster. The
// limits are the last pixels, 199 and 99 for a raster of 200 x 100. The editor's own marking is
// not changed.
std::optional<TRect> CommandArea(const TForm2& editor) {
  if (!editor.HasMarking || !editor.Raster) return std::nullopt;
  TRect area = editor.Marking;
  NormalizeClampRect(area, 0, 0, editor.Raster->GetWidth() - 1, editor.Raster->GetHeight() - 1);
  return area;
}

// Expects LastStatus to be set by the command: zero or below is reported, and the view is brought
// up to date in either case.
void FinishEditorCommand(TForm2& editor, bool size_changed) {
  if (editor.LastStatus <= 0)
    ShowRasterError(editor.Engine(), editor.GetFileName(), editor.LastStatus);
  if (size_changed && editor.Raster)
    editor.AttachRaster(editor.Raster, std::string());
  else
    editor.RefreshView();
}

namespace {

// A full vectoriser run over the command's area: the raster shown without
// vectors meanwhile, text recognition when it is on and its font exists,
// the intensive flag of the options for this run, the raster restored
// afterwards in every case.
void RunVectoriser(TForm2& editor, const std::string& title,
                   const std::function<int32_t(bool texts)>& run) {
  TRasterEngine& engine = editor.Engine();
  editor.ShowVectors = false;
  editor.ShowRaster = true;
  editor.RedrawView();
  SetProgressTitle(title, true);
  EnableProgressPercent();
  const std::optional<TRect> area = CommandArea(editor);
  // Points into area, which therefore has to live until FinishVectorizeRaster has used it.
  const TRect* rect = area ? &*area : nullptr;
  const bool texts = engine.RasterSettings.OcrEnabled && RecognitionFontPresent(engine);
  engine.RasterSettings.Vectorize.Intensive = RecognitionServices(engine).IntensiveVectorizing();
  editor.LastStatus = editor.PrepareVectorizeRaster(rect);
  // LastVectoriseStatus changes only when the vectoriser really ran; a failed preparation shows in
  // LastStatus alone.
  if (editor.LastStatus > 0) {
    editor.LastStatus = run(texts);
    editor.LastVectoriseStatus = editor.LastStatus;
  }
  // Also called after a failed preparation. If the cut-out failed, WorkRaster is null and nothing
  // is shifted back, since nothing was shifted before.
  editor.FinishVectorizeRaster(rect, *editor.Vectors);
  engine.RasterSettings.Vectorize.Intensive = false;
  editor.ShowVectors = true;
  FinishEditorCommand(editor, false);
}

}  // namespace

// --- Preparing and finishing a vectoriser run -------------------------------

int32_t TForm2::PrepareVectorizeRaster(const TRect* rect) {
  if (!Raster) return kRasterInternalError;
  // Without a rectangle the vectoriser works on the editor's own raster. The undo state saved here
  // is what FinishVectorizeRaster uses to take its changes back.
  if (!rect) {
    WorkRaster = Raster;
    return Raster->SaveUndoRect(nullptr, std::string());
  }
  WorkRasterCopy = TCRaster::CreateFromRegion(*Raster, *rect, true);
  // The copy counts as good only with status 2. Otherwise it is dropped and WorkRaster stays null,
  // which tells FinishVectorizeRaster that there is nothing to shift.
  if (WorkRasterCopy->FStatus != 2) {
    const int32_t status = WorkRasterCopy->FStatus;
    WorkRasterCopy.reset();
    return status;
  }
  WorkRaster = WorkRasterCopy.get();
  // The run sees the cut-out's coordinates, so the digitiser's vectors must move there too: with
  // the origin (100, 50) a point at (120, 60) becomes (20, 10).
  const POINT o = AreaOrigin(*rect);
  MoveList(*DigiVectors, -o.x, -o.y, true);
  return 1;
}

// Counterpart of PrepareVectorizeRaster, to be called with the same rectangle. It restores or
// drops the work raster and moves the results in the list, and the digitiser's vectors, back to
// the coordinates of the full raster.
void TForm2::FinishVectorizeRaster(const TRect* rect, TVecList& list) {
  if (WorkRaster && WorkRaster == Raster) {
    Raster->Undo();
  } else {
    WorkRasterCopy.reset();
  }
  // After a run on a cut-out the copy is already gone here; WorkRaster only serves as the sign
  // that the preparation succeeded and must not be dereferenced.
  if (rect && WorkRaster) {
    const POINT o = AreaOrigin(*rect);
    MoveList(list, o.x, o.y, false);
    MoveList(*DigiVectors, o.x, o.y, true);
  }
  WorkRaster = nullptr;
}

// --- "&Vektorisieren" ---------------------------------------------------------

void TForm2::Vektorisieren1Click() {
  // Picks one route, and the order decides: text mode first, then the quick or digitiser run, then
  // walls, and the ordinary vectoriser last. An open options window must accept its entries before
  // any of them.
  PopupOpen = 0;
  if (!Raster) return;
  IRecognitionServices& recognition = RecognitionServices(engine_);
  if (recognition.OptionsWindowOpen() && !recognition.ApplyOptions()) return;
  if (Raster->GetBitCount() != 1) {
    MsgBoxInfo(engine_, kBilevelOnlyText);
    LastStatus = kRasterInternalError;
    return;
  }
  // While the text mode window is shown, the command only reads a deleted text's rectangle again;
  // without one it does nothing.
  if (TextModeWindowShown()) {
    if (TextDeleted()) VectorizeTextRect();
    return;
  }
  // The deleting command returns no result, so the flags are read again: if one is still set, the
  // user cancelled or the export did not clear it, and the vectors must be kept.
  if (Vectors->Modified || Vectors->Texts.Modified) {
    AlleVektorenloeschen1Click();
    if (Vectors->Modified || Vectors->Texts.Modified) return;
  }
  const bool quick = recognition.QuickVectorizing();
  // The digitiser's vectorising: with its window open, or in the batch run.
  const bool digitiser =
      recognition.DigitizerVisible() || VectorState(engine_).Digitizer.BatchVectorizing;
  if (quick || (digitiser && recognition.DigitizerNewVectorizing())) {
    // "FM-Vektorisierung": the raster's modified flag and the last
    // vectorising status stay as they were.
    const bool was_modified = Raster->FModified;
    SetProgressTitle("FM-Vektorisierung", true);
    EnableProgressPercent();
    const std::optional<TRect> area = CommandArea(*this);
    const TRect* rect = area ? &*area : nullptr;
    LastStatus = PrepareVectorizeRaster(rect);
    if (LastStatus > 0) {
      // Quick vectorising wins when both apply. It does not get the digitiser's vectors, the other
      // call does.
      LastStatus = quick ? recognition.QuickVectorize(*WorkRaster, *Vectors, EditorProgress())
                         : recognition.DigitizerVectorize(*WorkRaster, *Vectors, DigiVectors.get(),
                                                          EditorProgress());
    }
    FinishVectorizeRaster(rect, *Vectors);
    Raster->FModified = was_modified;
    ShowVectors = true;
    FinishEditorCommand(*this, false);
    return;
  }
  // This only starts the measuring; the walls are vectorised by a second call to VectorizeWalls
  // after the measuring window closes.
  if (engine_.RasterSettings.DetectWalls) {
    VectorizeWalls(true);
    return;
  }
  RunVectoriser(*this, "Vektorisieren", [&](bool texts) {
    return recognition.VectorizeRaster(*WorkRaster, *Vectors, DigiVectors.get(), EditorProgress(),
                                       texts, 1);
  });
}

// --- Walls ----------------------------------------------------------------------

void TForm2::DetectWalls(const TRect* rect, int32_t mode) {
  if (!Raster || Raster->GetBitCount() != 1) return;
  const std::optional<TRect> area = CommandArea(*this);
  // A rectangle passed in wins over the marking, and the marking over the whole raster.
  TRect r =
      rect ? *rect : area.value_or(TRect{0, 0, Raster->GetWidth() - 1, Raster->GetHeight() - 1});
  LastStatus = RecognitionServices(engine_).FindWalls(*Raster, *Vectors, r, mode, WallResult);
  FinishEditorCommand(*this, false);
  Markierungloeschen1Click();
}

// Runs in two phases. With start set it opens the measuring window, asks and returns; the later
// call without start finds the walls, compares their type with the setting and only then
// vectorises.
void TForm2::VectorizeWalls(bool start, const TRect* measured) {
  if (!Raster) return;
  if (start) {
    // The measuring window measures the wall's thickness; its close runs
    // the wall vectorising (VectorizeWalls with the measured frame).
    TH_Messen* window = ShowMeasureWindow(DialogFaceOf(this), this);
    if (window) window->WallMode = true;
    const int answer = Ask(this,
                           "Wählen Sie 2 Punkte, um die Dicke der Mauer zu messen\nund "
                           "bestätigen Sie die Eingabe mit \"Schließen\".",
                           ui::MB_OKCANCEL | ui::MB_ICONINFORMATION);
    // WallMode must be cleared before the window closes, because closing in that mode would start
    // the vectorising that was just cancelled.
    if (answer == ui::IDCANCEL && window) {
      window->WallMode = false;
      window->close();
    }
    return;
  }
  if (!engine_.RasterSettings.DetectWalls) return;
  DetectWalls(measured, 0);
  if (LastStatus < 0) return;
  const int32_t expected = engine_.RasterSettings.WallType;
  const int32_t found = WallResult.WallType();
  // Types from 3 upwards count as one group: 4 expected and 3 found fits, while 2 expected and 3
  // found does not.
  const bool fits = expected >= 3 ? found >= 3 : found == expected;
  if (!fits) {
    LastCommandMessage =
        "Kann Mauer nicht identifizieren.\nBitte überprüfen Sie den eingestellten Mauertyp "
        "unter\n\"Vektor - Optionen Vektorisierung - \"Architektur\".";
    MsgBoxInfo(engine_, LastCommandMessage);
    return;
  }
  IRecognitionServices& recognition = RecognitionServices(engine_);
  // WallResult was filled by DetectWalls above and is handed on here, so the detection must come
  // first.
  RunVectoriser(*this, "Vektorisieren [Mauern]", [&](bool texts) {
    return recognition.VectorizeWallsRaster(*WorkRaster, *Vectors, EditorProgress(), texts,
                                            WallResult);
  });
}

// --- Region and text vectorising ------------------------------------------------

void TForm2::VectorizeRegion(TCRaster& raster, TRect rect, bool client_coordinates, int32_t kind) {
  // The old vectors and texts are freed before the region is cut out, so they are gone even when
  // the cut fails. The result stays in LastStatus; no error is shown from here.
  if (raster.GetBitCount() > 1) return;
  Vectors->FreeAll();
  Vectors->Texts.FreeAllTexts();
  if (client_coordinates) rect = ClientRectToRaster(rect);
  NormalizeRect(rect);
  WorkRasterCopy = TCRaster::CreateFromRegion(raster, rect, true);
  if (WorkRasterCopy->FStatus != 2) {
    LastStatus = WorkRasterCopy->FStatus;
    WorkRasterCopy.reset();
    return;
  }
  WorkRaster = WorkRasterCopy.get();
  LastStatus = 1;
  const POINT o = AreaOrigin(rect);
  // Done by hand because this path does not use PrepareVectorizeRaster; FinishVectorizeRaster at
  // the end reverses the shift.
  MoveList(*DigiVectors, -o.x, -o.y, true);

  TRasterSettings& s = engine_.RasterSettings;
  // The options below are changed for this one run only. They belong to the whole engine, so each
  // one altered must be saved here and put back after the call.
  const bool saved_ocr = s.OcrEnabled;
  const double saved_height = s.OcrMaxHeightMM;
  const std::array<bool, 4> saved_fonts = s.UseFonts;
  s.OcrEnabled = true;
  // Kind 12 turns off fonts 1 and 2, kind 9 only font 2; with other kinds the fonts stay as set.
  if (kind == 12) s.UseFonts[1] = s.UseFonts[2] = false;
  if (kind == 9) s.UseFonts[2] = false;
  if (rect.right > rect.left) {
    const int32_t dpi = raster.GetDpi() > 0 ? raster.GetDpi() : 400;
    // Lets a text as tall as the region be read. Both edge rows count, and 400 dpi is assumed when
    // the raster has none. At 300 dpi, 300 rows give 25.4 mm, while 60 rows give 5.08 mm and are
    // raised to 7.
    const double height_mm = (rect.bottom - rect.top + 1) * 25.4 / dpi;
    s.OcrMaxHeightMM = std::max(7.0, height_mm);
  }
  LastStatus = RecognitionServices(engine_).VectorizeRaster(*WorkRaster, *Vectors,
                                                            DigiVectors.get(), {}, true, 0);
  s.OcrEnabled = saved_ocr;
  s.OcrMaxHeightMM = saved_height;
  s.UseFonts = saved_fonts;
  FinishVectorizeRaster(&rect, *Vectors);
}

// Joins the texts with single spaces, or stops after the leftmost one when First is set. Texts "F
// B" at 40 and "1" at 5 give "1 F B", or just "1". The list itself is left sorted; an empty list
// gives an empty string.
std::string TForm2::VectorTextsInXOrder(bool First) {
  SortByRealX(Vectors->Texts);
  std::string text;
  for (int32_t i = 0; i < Vectors->Texts.Count(); ++i) {
    if (i > 0) {
      if (First) break;
      text += ' ';
    }
    text += Vectors->Texts.GetText(i)->Text;
  }
  return text;
}

// Reads the rectangle of a deleted text again as vectors and adds them to the existing ones. It
// works on its own copy and does not use WorkRaster.
void TForm2::VectorizeTextRect() {
  if (!Raster) return;
  TRect rect = DeletedTextRect();
  NormalizeRect(rect);
  std::unique_ptr<TCRaster> copy = TCRaster::CreateFromRegion(*Raster, rect, true);
  if (copy->FStatus != 2) {
    LastStatus = copy->FStatus;
    FinishEditorCommand(*this, false);
    return;
  }
  IRecognitionServices& recognition = RecognitionServices(engine_);
  const POINT o = AreaOrigin(rect);
  // The elements over the rectangle are blanked in the copy, so that the
  // new run sees only what they did not cover.
  TVecList covered(engine_);
  // The list only refers to elements that still belong to Vectors, so they must be released, not
  // freed, before it goes out of scope.
  covered.Borrowing = true;
  for (int32_t i = 0; i < Vectors->Count(); ++i) {
    TVec* v = Vectors->GetVec(i);
    // The bounds are brought up to date first, as the overlap test relies on them. Touching
    // counts: with a right edge of 200, an element starting at 200 is taken and one starting at
    // 201 is not.
    v->UpdateBounds();
    if (v->XMax >= rect.left && v->XMin <= rect.right && v->YMax >= rect.top &&
        v->YMin <= rect.bottom)
      covered.BorrowVec(v);
  }
  // This moves the editor's own elements, not copies. The opposite move after painting is
  // essential, or they would stay displaced in the drawing.
  covered.MoveAll(-o.x, -o.y);
  recognition.PaintVectorsIntoRaster(*copy, 255, covered);
  covered.MoveAll(o.x, o.y);
  covered.ReleaseAll();

  TVecList found(engine_);
  MoveList(*DigiVectors, -o.x, -o.y, true);
  // Text recognition is off here, so the characters come back as plain vectors.
  LastStatus = recognition.VectorizeRaster(*copy, found, DigiVectors.get(), {}, false, 1);
  MoveList(*DigiVectors, o.x, o.y, true);
  // The new elements are still in the copy's coordinates and must be shifted before they join the
  // editor's list, where they could no longer be told apart.
  MoveList(found, o.x, o.y, false);
  Vectors->MoveAllFrom(found, false);
  Vectors->Texts.TakeAll(found.Texts);
  copy.reset();
  RedrawView();
  TextModeWindow().setWindowTitle(QString());
}

// --- Deleting and counting ------------------------------------------------------

void TForm2::AlleVektorenloeschen1Click() {
  PopupOpen = 0;
  // Asks only about unsaved changes. Cancel leaves everything as it is, No goes straight on to
  // deleting.
  if (Vectors->Modified || Vectors->Texts.Modified) {
    const int answer =
        Ask(this, "Vektoren als DXF-Datei speichern?", ui::MB_YESNOCANCEL | ui::MB_ICONQUESTION);
    if (answer == ui::IDCANCEL) return;
    if (answer == ui::IDYES) {
      ExportDXF1Click();
      // A flag still set after the export means the vectors were not saved, so they are not
      // deleted.
      if (Vectors->Modified || Vectors->Texts.Modified) return;
    }
  }
  Vectors->FreeAll();
  Vectors->Texts.FreeAllTexts();
  Vectors->Texts.Modified = 0;
  if (!ShowVectors) Vektorenanzeigen1Click();
  if (ShowRaster)
    RedrawView();
  else
    Rasteranzeigen1Click();
}

void TForm2::Vektorinfo1Click() {
  PopupOpen = 0;
  MsgBoxInfo(engine_, "Anzahl der Vektoren: " + std::to_string(Vectors->Count()) +
                          "\r\nAnzahl der Texte: " + std::to_string(Vectors->Texts.Count()));
}

// --- Windows of recognition and the text mode -----------------------------------

void TForm2::OptionenVektorisierung1Click() {
  PopupOpen = 0;
  EndModes();
  LastStatus = RecognitionServices(engine_).ShowOptionsPage(1);
  if (LastStatus <= 0) FinishEditorCommand(*this, false);
}

void TForm2::OptionenOCR1Click() {
  PopupOpen = 0;
  EndModes();
  LastStatus = RecognitionServices(engine_).ShowOptionsPage(2);
  if (LastStatus <= 0) FinishEditorCommand(*this, false);
}

// Unlike the options commands, this one returns at once when its window is already visible,
// leaving LastStatus alone.
void TForm2::Digitalisieren1Click() {
  IRecognitionServices& recognition = RecognitionServices(engine_);
  if (recognition.DigitizerVisible()) return;
  LastStatus = recognition.OpenDigitizer();
  if (LastStatus <= 0) FinishEditorCommand(*this, false);
}

// There is one text mode window for all editors, so it is bound to this editor each time before it
// is shown.
void TForm2::Textmodus1Click() {
  PopupOpen = 0;
  EndModes();
  TH_TextMode& window = TextModeWindow();
  window.BindEditor(this);
  window.show();
  // Marks existing texts as changed, so a later delete command asks about saving them.
  if (Vectors->Texts.Count() > 0) Vectors->Texts.Modified = 1;
}

// --- Freehand tools -------------------------------------------------------------

TToolBox& ToolBoxWindow() {
  // Kept for the life of the process: never destroyed after the application.
  static std::unique_ptr<TToolBox>& window = *new std::unique_ptr<TToolBox>;
  if (!window) window = std::make_unique<TToolBox>();
  return *window;
}

// The setting is read back from the window after the switch, so it records what is really shown.
void TForm2::Werkzeugkasten1Click() {
  PopupOpen = 0;
  TToolBox& box = ToolBoxWindow();
  box.setVisible(!box.isVisible());
  engine_.RasterSettings.ToolBoxVisible = box.isVisible();
}

// The flag is shared by all editors, but only this one is redrawn here.
void TForm2::Konstruktionspunkte1Click() {
  PopupOpen = 0;
  ConstructionPoints() = !ConstructionPoints();
  RedrawView();
}

// Like the pen and eraser commands below, leaves zooming and drops the marking before the tool
// changes. SelectPenTool also presses the main frame's button.
void TForm2::Markierer1Click() {
  PopupOpen = 0;
  ZoomAbbrechen1Click();
  Markierungloeschen1Click();
  SelectPenTool(kToolMarker);
}

void TForm2::Stift1Click() {
  PopupOpen = 0;
  ZoomAbbrechen1Click();
  Markierungloeschen1Click();
  SelectPenTool(kToolPen);
}

void TForm2::Radier1Click() {
  PopupOpen = 0;
  ZoomAbbrechen1Click();
  Markierungloeschen1Click();
  SelectPenTool(kToolEraser);
}

void TForm2::Stiftbreite1Click() {
  PopupOpen = 0;
  TDlg_Stiftbreite dialog(this);
  // The dialog has already stored the width when it returns; this call keeps the value and
  // notifies the main frame once more.
  if (dialog.exec() == QDialog::Accepted) SetEraserWidth(GetEraserWidth());
}

// Switches between black and white; a pen of any other colour becomes black first.
void TForm2::Stiftfarbe1Click() {
  PopupOpen = 0;
  SelectPenColour(PenColor() == 0 ? 0xFFFFFF : 0);
}
