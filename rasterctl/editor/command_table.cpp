/*
 * Binds the editor's menu items and batch steps to the operations they run on a TForm2. Small
 * factories and lambdas turn member functions, fixed numbers and short sequences into the uniform
 * TEditorRun callable, which gets its editor only at the call, so the table itself holds none. A
 * caller looks a row up by item or step name and runs it; RunEditorCommandAsStep does so for a
 * batch step and reads the result from the editor's LastStatus. A row with both names has a single
 * operation, so changing it changes menu and batch alike.
 */
#include "rasterctl/editor/command_table.h"

#include "rasterctl/editor/editor_window.h"
#include "rasterctl/editor/overview_window.h"
#include "rasterctl/editor/print_commands.h"
#include "rasterctl/editor/tool_palette.h"
#include "rasterctl/recognition/recognition_parameters.h"
#include "rasterctl/vector/vector_state.h"

namespace {

using F = TForm2;

// Fits handlers that take no argument and return nothing. A member pointer carries no default
// arguments, so a handler with a parameter, such as Export1Click(bool), needs a lambda in its row
// that passes the value.
TEditorRun H(void (TForm2::*handler)()) {
  return [handler](TForm2& editor) { (editor.*handler)(); };
}

// The filter parameter dialog on a page (1 erosion, 2 dilation, 3 contours,
// 4 spots).
TEditorRun FilterPage(int32_t page) {
  // The page is captured by value because the parameter is gone long before the row runs.
  // FilterPage(4) in the row "FleckenGroesse1" thus calls ShowFilterParameters(4) each time. The
  // rows built with it have no step name, so no batch step opens this dialog.
  return [page](TForm2& editor) { editor.ShowFilterParameters(page); };
}

// The part raster's display mode (0 transparent, 1 above, 2 below, 3 to 5
// the vertical, horizontal and slanted section).
TEditorRun PartRasterMode(uint8_t mode) {
  // The mode is passed on unchecked; the rows below use 0 to 5, one value per menu item.
  return [mode](TForm2& editor) { editor.SetPartRasterMode(mode); };
}

// "X : Y &setzen...": the zoom ratio dialog, modal; confirmed, it keeps
// the new ratio in the settings.
void ZoomRatioDialog(TForm2& editor) {
  // Cleared before exec, which returns only when the dialog has closed; done afterwards, the flag
  // would keep its old value for as long as the dialog is open.
  editor.PopupOpen = 0;
  TDlg_Zoomx_y dialog(&editor);
  // The result is dropped, so confirming and cancelling look the same from here, and LastStatus is
  // not touched by this function.
  dialog.exec();
}

// The room polygon outputs and the digitiser's vectorising put the
// digitiser into its mode "FM".
void FmMode(TForm2& editor) {
  // The mode belongs to the engine's vector state, not to this editor, and stays at 2 after the
  // row has run. The "Raumpolygone" steps do nothing but this, so their effect lies wholly in what
  // later reads the mode.
  VectorState(editor.Engine()).Digitizer.Mode = 2;
}

// The batch steps "Vektorisieren" (Fm false) and "FM-Vektorisierung": the
// vectorising mode switch (the digitiser's "Neu") chooses the digitiser's
// vectoriser, which the batch run uses without its window.
void BatchVectorise(TForm2& editor, bool Fm) {
  TRasterEngine& engine = editor.Engine();
  // Written on both paths, not only for FM: a plain "Vektorisieren" after an "FM-Vektorisierung"
  // puts the 1 back to 0 and does not inherit the other step's vectoriser.
  TopGlobals(engine).DigitizerOptions.NewRestVectors = Fm ? 1 : 0;
  // A reference, since the flag below has to reach the engine's own state; a copy would leave the
  // vectoriser unaware of the batch run.
  TDigitizerView& d = VectorState(engine).Digitizer;
  // Must be set before the call. The menu row "Vektorisieren1" runs the same method without it,
  // and this flag is what marks the call as a batch run.
  d.BatchVectorizing = true;
  editor.Vektorisieren1Click();
  // Taken back at once, or the next Vektorisieren1Click from the menu would count as a batch run
  // too.
  d.BatchVectorizing = false;
}

}  // namespace

// Each row lists Item, Step, Run and WaitsFor in that order. Names are matched byte for byte, so a
// step must be spelt exactly as in the batch dialog's list, umlauts included, and a name may
// appear only once per column because the lookups stop at the first match.
const std::vector<TEditorCommand>& EditorCommands() {
  // Built once, on the first call, and constant from then on, so row pointers handed out by the
  // lookups stay valid until the program ends.
  static const std::vector<TEditorCommand> rows = {
      // "&Datei"
      {"Export1", nullptr, [](F& e) { e.Export1Click(false); }, nullptr},
      {"Vektorenladen1", nullptr, [](F& e) { e.LoadVectorsDialog(*e.Vectors, false); }, nullptr},
      {"Vektorenspeichern1", nullptr, [](F& e) { e.SaveVectorsDialog(*e.Vectors, false); },
       nullptr},
      {"ExportDXF1", nullptr, H(&F::ExportDXF1Click), nullptr},
      {"Drucken1", nullptr, H(&F::Drucken1Click), nullptr},
      // "&Bearbeiten"
      {"Undo1", nullptr, H(&F::Undo1Click), nullptr},
      {"Wiederholen1", nullptr, H(&F::Wiederholen1Click), nullptr},
      {"Ausschneiden1", nullptr, H(&F::Ausschneiden1Click), nullptr},
      {"Kopieren1", nullptr, H(&F::Kopieren1Click), nullptr},
      {"EinfuegenTeilraster1", nullptr, H(&F::EinfuegenTeilraster1Click), nullptr},
      {"EinfuegenNeuesFenster1", nullptr, H(&F::EinfuegenNeuesFenster1Click), nullptr},
      {"Loeschen1", "Löschen", H(&F::Loeschen1Click), nullptr},
      {"KopierendiesesFenster1", nullptr, H(&F::KopierendiesesFenster1Click), nullptr},
      {"KopierenneuesFenster1", nullptr, H(&F::KopierenneuesFenster1Click), nullptr},
      {"Kopierennach1", nullptr, [](F& e) { e.Export1Click(true); }, nullptr},
      {"Einfuegenaus1", nullptr, [](F& e) { e.Einfuegenaus1Click(false); }, nullptr},
      {"Teilrastererzeugen1", nullptr, [](F& e) { e.Teilrastererzeugen1Click(false); }, nullptr},
      {"TeilrasterLoeschen1", nullptr, H(&F::TeilrasterLoeschen1Click), nullptr},
      {"TeilrasterUebernehmen1", nullptr, H(&F::TeilrasterUebernehmen1Click), nullptr},
      {"TeilrasterUeberEntfernen1", nullptr, H(&F::TeilrasterUeberEntfernen1Click), nullptr},
      {"Teilrasterentfernen1", nullptr, H(&F::Teilrasterentfernen1Click), nullptr},
      {"Allesmarkieren1", nullptr, H(&F::Allesmarkieren1Click), nullptr},
      {"LetzteMarkierung1", nullptr, H(&F::LetzteMarkierung1Click), nullptr},
      {"Markierungloeschen1", nullptr, H(&F::Markierungloeschen1Click), nullptr},
      {"ShrinkBorders1", "Shrink Borders", H(&F::ShrinkBorders1Click), nullptr},
      {"Standardformate1", "Standardformate", H(&F::Standardformate1Click), nullptr},
      {"MessenP1", nullptr, H(&F::MessenP1Click), nullptr},
      // "&Raster"
      {"Invertieren1", "Invertieren", H(&F::Invertieren1Click), nullptr},
      {"FaerbenSchwarz1", "Färben schwarz", H(&F::FaerbenSchwarz1Click), nullptr},
      {"FaerbenWeiss1", "Färben weiß", H(&F::FaerbenWeiss1Click), nullptr},
      {"HorizontaleAchse1", "Spiegeln Horizontale Achse", H(&F::HorizontaleAchse1Click), nullptr},
      {"VertikaleAchse1", "Spiegeln Vertikale Achse", H(&F::VertikaleAchse1Click), nullptr},
      {"N90Gradlinks1", "Drehen 90 Grad links", H(&F::N90Gradlinks1Click), nullptr},
      {"N90Gradrechts1", "Drehen 90 Grad rechts", H(&F::N90Gradrechts1Click), nullptr},
      {"N180Grad1", "Drehen 180 Grad", H(&F::N180Grad1Click), nullptr},
      {"beliebigerWinkel1", nullptr, H(&F::StartRotateByPoints), nullptr},
      {"Skalieren1", "Skalieren", H(&F::Skalieren1Click), nullptr},
      {"Ausrichten1", nullptr, H(&F::StartAlignByPoints), nullptr},
      {"AutoAusrichten1", "Automatisch ausrichten", H(&F::AutoAusrichten1Click), nullptr},
      {"Zusammenfuegen1", nullptr, H(&F::Zusammenfuegen1Click), nullptr},
      {"Filternfein1", "Filtern fein", H(&F::Filternfein1Click), nullptr},
      {"Filterngrob1", "Filtern grob", H(&F::Filterngrob1Click), nullptr},
      {"SchwarzeFleckenStart1", "Flecken entfernen: schwarz", H(&F::SchwarzeFleckenStart1Click),
       nullptr},
      {"WeisseFleckenStart1", "Flecken entfernen: weiß", H(&F::WeisseFleckenStart1Click), nullptr},
      {"FleckenGroesse1", nullptr, FilterPage(4), nullptr},
      {"Abschliessenfein1", "Abschließen fein", H(&F::Abschliessenfein1Click), nullptr},
      {"Abschliessengrob1", "Abschließen grob", H(&F::Abschliessengrob1Click), nullptr},
      {"ErosionStart1", "Erosion", H(&F::ErosionStart1Click), nullptr},
      {"ErosionSchritte1", nullptr, FilterPage(1), nullptr},
      {"DilatationStart1", "Dilatation", H(&F::DilatationStart1Click), nullptr},
      {"DilatationSchritte1", nullptr, FilterPage(2), nullptr},
      {"KonturenStart1", "Konturen bilden", H(&F::KonturenStart1Click), nullptr},
      {"KonturenSchritte1", nullptr, FilterPage(3), nullptr},
      {"Kalibrieren1", nullptr, H(&F::Kalibrieren1Click), nullptr},
      {"AutoKalibrieren1", "Auto-Kalibrieren", H(&F::AutoKalibrieren1Click), nullptr},
      {"Farbenreduzieren1", "Farben reduzieren", H(&F::Farbenreduzieren1Click), nullptr},
      {"Farben01", "Farbtiefe ändern: S/W", H(&F::Farben01Click), nullptr},
      {"Farben08", "Farbtiefe ändern: 256 Farben", H(&F::Farben08Click), nullptr},
      {"Farben24", "Farbtiefe ändern: 16 M Farben", H(&F::Farben24Click), nullptr},
      {"Graustufenbild1", "Graustufenbild", H(&F::Graustufenbild1Click), nullptr},
      {"Info1", nullptr, H(&F::Info1Click), nullptr},
      // "&Vektor"
      {"Vektorisieren1", nullptr, H(&F::Vektorisieren1Click), nullptr},
      {"OptionenVektorisierung1", nullptr, H(&F::OptionenVektorisierung1Click), nullptr},
      {"OptionenOCR1", nullptr, H(&F::OptionenOCR1Click), nullptr},
      {"AlleVektorenloeschen1", nullptr, H(&F::AlleVektorenloeschen1Click), nullptr},
      {"Vektorinfo1", nullptr, H(&F::Vektorinfo1Click), nullptr},
      {"Textmodus1", nullptr, H(&F::Textmodus1Click), nullptr},
      {"Digitalisieren1", nullptr, H(&F::Digitalisieren1Click), nullptr},
      // "&Ansicht"
      {"ZoomAbbrechen1", nullptr,
       [](F& e) {
         // H does not fit here, as the row takes three steps; the zoom window and the zoom mode
         // are each cancelled by a call of their own.
         e.PopupOpen = 0;
         e.CancelZoomWindow();
         e.CancelZoomMode();
       },
       nullptr},
      {"ZoomPlus1", nullptr, H(&F::ZoomPlus1Click), nullptr},
      {"ZoomMinus1", nullptr, H(&F::ZoomMinus1Click), nullptr},
      {"ZoomFenster1", nullptr, H(&F::ZoomFenster1Click), nullptr},
      {"XYZoomen1", nullptr, H(&F::XYZoomen1Click), nullptr},
      {"XYsetzen1", nullptr, ZoomRatioDialog, nullptr},
      {"ZoomGrenzenT_1", nullptr, H(&F::ZoomGrenzenT_1Click), nullptr},
      {"ZoomGrenzenB_1", nullptr, H(&F::ZoomGrenzenB_1Click), nullptr},
      {"ZoomGrenzenH_1", nullptr, H(&F::ZoomGrenzenH_1Click), nullptr},
      {"VorherigeAnsicht1", nullptr, H(&F::VorherigeAnsicht1Click), nullptr},
      {"Neuzeichnen1", nullptr, H(&F::Neuzeichnen1Click), nullptr},
      {"TeilrasterTransparent1", nullptr, PartRasterMode(0), nullptr},
      {"TeilrasterOben1", nullptr, PartRasterMode(1), nullptr},
      {"TeilrasterUnten1", nullptr, PartRasterMode(2), nullptr},
      {"Schnittvertikal1", nullptr, PartRasterMode(3), nullptr},
      {"Schnitthorizontal1", nullptr, PartRasterMode(4), nullptr},
      {"Schnittschraeg1", nullptr, PartRasterMode(5), nullptr},
      {"Rasteranzeigen1", nullptr, H(&F::Rasteranzeigen1Click), nullptr},
      {"Vektorenanzeigen1", nullptr, H(&F::Vektorenanzeigen1Click), nullptr},
      {"Punkteanzeigen1", nullptr, H(&F::Punkteanzeigen1Click), nullptr},
      {"Kleinetexte1", nullptr, H(&F::Kleinetexte1Click), nullptr},
      {"Werkzeugkasten1a", nullptr, H(&F::Werkzeugkasten1Click), nullptr},
      {"Uebersichtsfenster1", nullptr,
       [](F& e) {
         // The editor serves only for this flag: the toggle takes no editor, and choosing the item
         // a second time closes the window again.
         e.PopupOpen = 0;
         ToggleOverviewWindow();
       },
       nullptr},
      // "&Zeichnen"
      {"Werkzeugkasten1", nullptr, H(&F::Werkzeugkasten1Click), nullptr},
      {"Konstruktionspunkte1", nullptr, H(&F::Konstruktionspunkte1Click), nullptr},
      {"Markierer1", nullptr, H(&F::Markierer1Click), nullptr},
      {"Stift1", nullptr, H(&F::Stift1Click), nullptr},
      {"Radier1", nullptr, H(&F::Radier1Click), nullptr},
      {"Stiftbreite1", nullptr, H(&F::Stiftbreite1Click), nullptr},
      {"Stiftfarbe1", nullptr, H(&F::Stiftfarbe1Click), nullptr},
      // "&Optionen"
      {"Masseinheit1", nullptr, H(&F::Masseinheit1Click), nullptr},
      {"Ursprung1", nullptr, H(&F::Ursprung1Click), nullptr},
      {"DPI1", nullptr, H(&F::DPI1Click), nullptr},
      {"GeoRef1", nullptr, H(&F::GeoRef1Click), nullptr},
      // The steps of their own.
      {nullptr, "Vektorisieren", [](F& e) { BatchVectorise(e, false); }, nullptr},
      {nullptr, "FM-Vektorisierung",
       [](F& e) {
         // Comes first so that the vectorising already finds mode 2; in the other order it would
         // run with whatever mode was left from before.
         FmMode(e);
         BatchVectorise(e, true);
       },
       nullptr},
      {nullptr, "Raumpolygone XLS", FmMode, nullptr},
      {nullptr, "Raumpolygone PDF", FmMode, nullptr},
      {nullptr, "Raumpolygone DXF", FmMode, nullptr},
      {nullptr, "Drucken", [](F& e) { PrintToDefaultPrinter(e); }, nullptr},
      // Steps that only choose an output of the run.
      {nullptr, "Datei als PDF speichern", {}, nullptr},
      {nullptr, "Umbenennen", {}, nullptr},
      {nullptr, "Datei konvertieren", {}, nullptr},
      {nullptr, "Konvertieren in TIFF Multi Page", {}, nullptr},
      {nullptr, "Sortieren in TIFF Multi Page", {}, nullptr},
      {nullptr, "Konvertieren in PDF Multi Page", {}, nullptr},
  };
  return rows;
}

// Linear search by menu object name. "Vektorisieren1" finds its row, while "Vektorisieren" gives
// null, since that is a step name. The null test has to precede the comparison: step-only rows
// have no Item, and building a string_view from a null pointer is undefined.
const TEditorCommand* EditorCommandOfItem(std::string_view item) {
  for (const TEditorCommand& row : EditorCommands())
    if (row.Item && item == row.Item) return &row;
  return nullptr;
}

// The same search over the step names. "Vektorisieren" leads to the row that goes through
// BatchVectorise, not to the menu row "Vektorisieren1", whose Step is null for that reason. An
// unknown name gives null, which the caller has to test before using the row.
const TEditorCommand* EditorCommandOfStep(std::string_view step) {
  for (const TEditorCommand& row : EditorCommands())
    if (row.Step && step == row.Step) return &row;
  return nullptr;
}

int32_t RunEditorCommandAsStep(const TEditorCommand& command, TForm2& editor) {
  // Preset to success, because not every operation writes a status: "Raumpolygone XLS" only sets
  // the digitiser's mode and so answers 1. Without this line such a step would report the status
  // of the command before it.
  editor.LastStatus = 1;
  // Steps such as "Umbenennen" have an empty Run, and calling an empty std::function throws; they
  // skip the call and answer the preset 1.
  if (command.Run) command.Run(editor);
  // Read only after the operation, so when a row performs several actions the last status written
  // is the one reported.
  return editor.LastStatus;
}
