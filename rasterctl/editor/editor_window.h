// TForm2, the editor window of the raster and vector editor: one view of
// one raster (TCRaster) with its vector lists, calibration crosses,
// georeference and overlay marks, zoomed and scrolled through its
// T_Scroller. The same class is the stand-alone program's child window,
// the view embedded in the raster view control and the base of the
// overview window (overview_window.h). Also the current editor
// (GetActiveEditor), and the two seams through which the editor reaches the
// window that hosts it: IEditorFrame (status panels, zoom buttons, the X:Y
// factor) and the progress hook (SetEditorProgress).
//
// The window paints through the raster engine's paint cache only the
// client area at the current scale. Rubber bands, the marking while an
// edge is dragged, rubber lines and the crosshair are an overlay layer
// that every paint draws over the cached view, so that moving them costs
// a repaint of the overlay, never a rebuild of the raster picture.
//
// The mouse and keyboard handling is in editor_mouse.cpp, the view
// commands in view_commands.cpp, the operations behind the control's
// members in editor_operations.cpp, the painting in editor_painting.cpp.
#pragma once

#include <QAbstractScrollArea>
#include <QElapsedTimer>
#include <QTimer>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "rasterctl/core/geometry.h"
#include "rasterctl/core/raster_progress.h"
#include "rasterctl/core/raster_status.h"
#include "rasterctl/editor/zoom_history.h"
#include "rasterctl/ops/raster_painting.h"
#include "rasterctl/recognition/recognition_services.h"
#include "rasterctl/vector/draw_objects.h"

class QLabel;
class QProgressBar;
class IDialogEditor;
class TCRaster;
class TCrossList;
class TFuncList;
class TGeoRef;
class TRasterEngine;
class TVecList;
class TViewForm2;
struct TMonoCommand;  // raster_commands.h

// The three settings of an editor window.
enum class TEditorSetting {
  FrameChild,  // a child window of the stand-alone main frame
  Embedded,    // the one editor of the raster view control
  Overview,    // the overview and magnifier window
};

// Kinds of point marks of the overlay list.
enum : uint8_t { kMarkRect = 0, kMarkLine = 1, kMarkPoint = 2, kMarkCircle = 3 };

// Zoom modes (ZoomMode) and zoom window states (ZoomWindowState).
enum : uint8_t { kZoomNone = 0, kZoomPlus = 1, kZoomMinus = 2, kZoomXY = 3 };
enum : uint8_t { kZoomWindowOff = 0, kZoomWindowArmed = 1, kZoomWindowBand = 2 };

// The scale limits of every zoom.
constexpr double kMaxScale = 32.0;
constexpr double kMinScale = 1.0 / 256.0;

// The texts of the scale limits.
extern const char* const kCannotZoomIn;   // "Kann Bild nicht weiter vergrößern"
extern const char* const kCannotZoomOut;  // "Kann Bild nicht weiter verkleinern"

// What an editor asks of the window that hosts it (the stand-alone main
// frame). Without one the editor keeps the texts itself (StatusTexts).
class IEditorFrame {
 public:
  virtual ~IEditorFrame() = default;
  // The three right-hand status panels.
  virtual void SetStatusPanels(const std::string& resolution, const std::string& zoom,
                               const std::string& measure) = 0;
  // The coordinate readout of the left status panel.
  virtual void SetCursorText(const std::string& text) = 0;
  // The speed buttons "Zoom Plus", "Zoom Minus", "X:Y" and the zoom window.
  virtual void ShowZoomButtons(uint8_t zoom_mode, uint8_t zoom_window_state) = 0;
  // The X:Y factor of "Zoom X : Y" (also the magnifier's scale).
  virtual double ZoomXYFactor() const = 0;
  // The main frame's window (the overview window's placement), or null.
  virtual QWidget* FrameWindow() const = 0;
};
void SetEditorFrame(IEditorFrame* frame);
IEditorFrame* EditorFrame();

// The progress display of long operations (the main frame's progress
// callback): value, maximum, phase 0 start, 1 step, 2 end; true asks the
// operation to stop. Without a hook the operations run without display.
void SetEditorProgress(TRasterProgress progress);
const TRasterProgress& EditorProgress();

// Freehand tool of the main frame: 0 marker, 1 pen, 2 eraser
// (tool_palette.h keeps it).
uint8_t CurrentFreehandTool();

class TForm2 : public QAbstractScrollArea, public IScrollerHost {
  Q_OBJECT

 public:
  // The raster may be null. In the embedded setting the raster stays the
  // control's; in the others the editor owns it from now on.
  TForm2(QWidget* parent, TEditorSetting setting, const std::string& georef_file, TCRaster* raster);
  ~TForm2() override;

  TEditorSetting Setting() const { return setting_; }
  TRasterEngine& Engine() const { return engine_; }

  // --- Raster ---
  // Shows the raster (not freed: the caller keeps the previous one when it
  // is not the editor's own). The georeference file may be empty.
  void AttachRaster(TCRaster* raster, const std::string& georef_file);
  // The view of the shown page (scale and scroll positions), and showing a
  // page at a view taken before (another page of the same file keeps the
  // view the user zoomed to; positions beyond the new page are cut).
  struct TPageView {
    double Scale = 1;
    int32_t HPosition = 0;
    int32_t VPosition = 0;
  };
  TPageView CurrentView() const;
  void ShowAtView(const TPageView& view);
  TCRaster* GetRaster() const { return Raster; }
  std::string GetFileName() const;
  // After the raster changed: caption, display data, redraw.
  void RasterChanged(bool refresh_display_data);
  // Whether the editor frees the raster (stand-alone settings).
  bool OwnsRaster = true;

  // --- Painting (editor_painting.cpp) ---
  void RedrawView() override;
  void RefreshOverviewFrame() override;
  int32_t ClientWidth() const override;
  int32_t ClientHeight() const override;
  // Paints the view at the scroll position (sx, sy) into the painter.
  virtual void DrawBitmap(QPainter& painter, int32_t sx, int32_t sy);
  virtual void SetCaption();
  virtual void SetPanelRight123(bool show);
  // The number of raster pictures built so far (whole views and the
  // strips a scroll uncovers).
  int32_t PaintBuildCount() const { return paint_cache_.BuildCount() + strip_cache_.BuildCount(); }
  // Forgets the picture of the view (the raster or its display changed).
  void ResetPicture();
  // The number of paint events handled.
  int64_t PaintCount() const { return paint_count_; }
  // The texts last shown in the status panels.
  const std::array<std::string, 3>& StatusTexts() const { return status_texts_; }
  const std::string& CursorText() const { return cursor_text_; }
  void ShowInfoPanel(const std::string& text);
  void HideInfoPanel();

  // --- Coordinates ---
  void ClientToRaster(int32_t x, int32_t y, int32_t& rx, int32_t& ry) const;
  void RasterToClient(int32_t x, int32_t y, int32_t& cx, int32_t& cy) const;
  TRect RasterRectToClient(const TRect& r) const;
  TRect ClientRectToRaster(const TRect& r) const;
  void ComputeViewBounds();
  void ResetViewOffset();

  // --- View commands (view_commands.cpp) ---
  void ZoomAt(int32_t x, int32_t y, double scale);
  void ZoomToRect(const TRect& rect, bool may_enlarge);
  void CancelZoomMode();
  void CancelZoomWindow();
  void ZoomAbbrechen1Click();     // "&Zoom abbrechen"
  void ZoomPlus1Click();          // "Zoom &Plus"
  void ZoomMinus1Click();         // "Zoom &Minus"
  void ZoomFenster1Click();       // "Zoom &Fenster"
  void XYZoomen1Click();          // "&Zoomen" of "Zoom &X : Y"
  void ZoomGrenzenT_1Click();     // "&Total"
  void ZoomGrenzenB_1Click();     // "&Breite"
  void ZoomGrenzenH_1Click();     // "&Höhe"
  void VorherigeAnsicht1Click();  // "Vor&herige Ansicht"
  void Neuzeichnen1Click();       // "&Neu zeichnen"
  void SetPartRasterMode(uint8_t mode);
  void Rasteranzeigen1Click();    // "&Raster anzeigen"
  void Vektorenanzeigen1Click();  // "&Vektoren anzeigen"
  void Punkteanzeigen1Click();    // "Pun&kte anzeigen"
  void Kleinetexte1Click();       // "Kleine Te&xte"
  // The "&Optionen" menu: the units dialog on its page "Maßeinheit",
  // "Ursprung", "DPI" or "GeoRef", after the other tool modes ended.
  void Masseinheit1Click();  // "&Maßeinheit..."
  void Ursprung1Click();     // "&Ursprung..."
  void DPI1Click();          // "&DPI..."
  void GeoRef1Click();       // "&GeoRef..."
  void ShowUnitsPage(int page);
  bool OverviewShowsEditor() const;
  bool MagnifierShowsEditor() const;
  void RefreshOverview();
  void RefreshMagnifier();
  void InvalidateOverview();
  // Scrolls so that the raster point lies at the client point.
  void ScrollToPoint(int32_t rx, int32_t ry, int32_t cx, int32_t cy);

  // --- Marking ---
  void SetMarking(const TRect& rect);
  void Markierungloeschen1Click();  // "Markierung lös&chen"
  void LetzteMarkierung1Click();    // "Let&zte Markierung setzen"
  int32_t MarkingEdgeHit(int32_t x, int32_t y) const;

  // --- Section line ---
  void SetCutLine(const TRect& rect);
  void DefaultCutLine();
  int32_t CutLineHit(int32_t x, int32_t y) const;

  // --- Point input (editor_mouse.cpp) ---
  // Starts a point input of the kind for up to `limit` points.
  void StartPointInput(uint8_t kind, int32_t limit);
  void EndPointInput();
  // True when the point is taken as point `index` (1-based).
  virtual bool AddInputPoint(int32_t index, int32_t x, int32_t y);
  // The drawing point near CursorPos within 32 pixels: true and the point,
  // or false.
  bool SnapToDrawing(int32_t mode, TRect& out);
  // Snapping of entered points to the drawing (bilevel rasters only), and
  // its countdown: 0 snaps every point, 1 or 2 leave the next one or two
  // points where they were clicked.
  bool SnapPoints = false;
  int32_t SnapCountdown = 0;
  // A rubber line follows the mouse from the last entered point.
  bool RubberLine = false;
  void ShowCursorCoordinates(int32_t x, int32_t y);
  void DrawCrosshair(int32_t x, int32_t y);
  // Starts the continuous zoom at client (x, y) with the factor per step;
  // it runs while the left button stays down.
  void RunContinuousZoom(int32_t x, int32_t y, double factor);
  // The continuous zoom's timers: the delay of half a second before it
  // starts and its steps (what waits for the zoom waits for them).
  QTimer& ContinuousZoomDelay() { return zoom_delay_; }
  QTimer& ContinuousZoomSteps() { return zoom_step_; }

  // --- Operations behind the control's members (editor_operations.cpp) ---
  int32_t StoreRaster(const std::string& file_name, const std::string& compression);
  int32_t StoreJPGGray(const std::string& source, const std::string& dest, int32_t new_width);
  void Drucken1Click();  // "&Drucken..." (nothing without a printer)
  void RefreshView();
  int32_t RasterWidth() const;
  int32_t RasterHeight() const;
  int32_t RasterDPI() const;
  int32_t RasterBitCount() const;
  std::string RasterFormat() const;
  std::string RasterCompressionText() const;
  double RasterSizeQM(bool min_a4, int32_t default_dpi) const;
  void SetMeasure(double value);
  void SetUnit(int32_t unit);
  std::string ReadCodeField(TCRaster& raster);
  int32_t ContentValue(TCRaster& raster);
  int32_t RasterFileToOCRFile(const std::string& source, const std::string& dest, double mm_min,
                              double mm_max);
  void ZoomIndexing();
  void ZoomToTitleBlock();
  int32_t ZoomStatus() const;
  int32_t SelectionGetLeft() const;
  int32_t SelectionGetTop() const;
  int32_t SelectionGetRight() const;
  int32_t SelectionGetBottom() const;
  int32_t Invert();
  int32_t FlipHorz();
  int32_t FlipVert();
  int32_t Rotate180();
  int32_t Rotate_90(int32_t orientation);
  int32_t RotateAuto();
  void ClearTitleBlockCandidates();
  void VectorClear();
  void VectorLine(double ax, double ay, double bx, double by, int32_t layer, int32_t color,
                  int32_t data, const std::string& text);
  void VectorRect(double ax, double ay, double bx, double by, int32_t layer, int32_t color,
                  int32_t data, const std::string& text);
  int32_t GetSelectedData() const { return SelectedData; }
  void SetSelectedData(int32_t data) { SelectedData = data; }
  int32_t DoubleClick() const { return LastClickDouble ? 1 : 0; }
  void OCREnable();
  void OCRDisable();
  int32_t OCRStatus() const;
  void Digitize();
  int32_t DigiCount() const;
  void DigiGetPoint(int32_t index, double& x, double& y) const;
  void DigiClear();
  void EndModes();

  // --- File commands: raster and DXF export (raster_export.cpp), printing
  // (print_commands.cpp), PDF rendering, vector files and DXF import
  // (editor_pdf.cpp) ---
  // Writes the raster (or the inclusive rectangle of it) as the save type
  // (raster_export.h) for the purpose (kExportRaster, kExportCopyTo,
  // kExportPartRaster). The status, also kept in LastStatus.
  int32_t SaveRaster(TCRaster& raster, const TRect* rect, int32_t type,
                     const std::string& file_name, int32_t purpose);
  // "&Export Raster..." (copy_to: "Kopieren &nach..."): with a part raster
  // the export options choose the main or the part raster first.
  void Export1Click(bool copy_to);
  // The export to a chosen name and type, without the dialog: the status.
  int32_t ExportRasterTo(const std::string& file_name, int32_t type, int32_t purpose);
  int32_t ExportDXFTo(const std::string& file_name);
  void ExportDXF1Click();  // "Export D&XF..."
  int32_t SaveAsPDF(const std::string& file_name);
  void LoadVectorsDialog(TVecList& list, bool companion);
  void SaveVectorsDialog(TVecList& list, bool companion);
  int32_t ImportDXF(const std::string& file_name);
  // Where the drawing of an imported DXF file started in world units.
  double DxfOriginX = 0, DxfOriginY = 0;
  // --- Edit commands "&Bearbeiten" (edit_commands.cpp) ---
  void Undo1Click();                   // "&Rückgängig"
  void Wiederholen1Click();            // "&Wiederholen"
  void Ausschneiden1Click();           // "&Ausschneiden"
  void Kopieren1Click();               // "&Kopieren"
  void EinfuegenTeilraster1Click();    // "als &Teilraster"
  void EinfuegenNeuesFenster1Click();  // "in &neues Fenster"
  void Loeschen1Click();               // "&Löschen"
  void KopierendiesesFenster1Click();  // "Kopieren in &dieses Fenster"
  void KopierenneuesFenster1Click();   // "Kopieren in &neues Fenster"
  // "Einfügen a&us..."; for_merge: run by "Zusammenf&ügen...".
  void Einfuegenaus1Click(bool for_merge = false);
  // "&Teilraster erzeugen"; from_delete: run by "Teilraster erzeugen +
  // L&öschen", which ends the point input itself.
  void Teilrastererzeugen1Click(bool from_delete = false);
  void TeilrasterLoeschen1Click();        // "Teilraster erzeugen + L&öschen"
  void TeilrasterUebernehmen1Click();     // "Teilraster &übernehmen"
  void TeilrasterUeberEntfernen1Click();  // "Teilraster ü&bernehmen + entfernen"
  void Teilrasterentfernen1Click();       // "Teilraster ent&fernen"
  void Allesmarkieren1Click();            // "Alle&s markieren"
  void ShrinkBorders1Click();             // "&Shrink Borders..."
  void Standardformate1Click();           // "S&tandardformate..."
  // "&Messen/Polylinie": the measuring window bound to this editor.
  void MessenP1Click();
  void ShrinkBorders();
  void FitStandardFormat();
  // Cuts or extends the raster to the rectangle (undo "Rastergröße ändern").
  void ResizeRasterToRect(const TRect& rect);
  bool IsRepeatable(const std::string& caption) const;
  // The closed polyline of the measuring input on a bilevel raster.
  bool HasPolygonMarking() const;
  void BuildPolygonMarking();
  // The area of the next operation (null: the whole raster), kept in
  // OperationArea; with polygon_allowed the polygon's bounds when present.
  const TRect* SetOperationArea(bool polygon_allowed);
  // The area of the copy commands.
  TRect CopyArea() const;
  // Ends a raster command: reports LastStatus when it failed, removes a
  // part raster of another depth, re-attaches the raster when its size
  // changed or refreshes the display.
  void FinishRasterCommand(bool size_changed);
  // "Die Funktion kann nur auf das gesamte Bild angewendet werden"
  // confirmed (always in silent operation).
  bool ConfirmWholeImage();
  TRectList RegionRects, RegionRects2;
  TRect OperationArea{0, 0, 1, 1};
  bool HasOperationArea = false;
  // SavedPartRasterRect, PasteFromFileDone and MergeRect (the rectangle of
  // the last part-raster merge, left below 0: it did not extend the raster)
  // stand with the merge commands below.

  // --- Raster commands "&Raster" (raster_commands.cpp) ---
  void Invertieren1Click();       // "&Invertieren"
  void FaerbenWeiss1Click();      // "&weiß"
  void FaerbenSchwarz1Click();    // "&schwarz"
  void HorizontaleAchse1Click();  // "&Horizontale Achse"
  void VertikaleAchse1Click();    // "&Vertikale Achse"
  void N180Grad1Click();          // "&180 Grad"
  void N90Gradlinks1Click();      // "90 Grad &links"
  void N90Gradrechts1Click();     // "90 Grad &rechts"
  void Skalieren1Click();         // "Skalie&ren..."
  // The scaling dialog and the scaling it chose: false when cancelled or
  // nothing changed, else the factors.
  bool ScaleByDialog(double& fx, double& fy);
  void AutoAusrichten1Click();  // "Auto-Ausrichten"
  void Filternfein1Click();     // "&fein" of "&Filtern"
  void Filterngrob1Click();     // "&grob" of "&Filtern"
  void SchwarzeFleckenStart1Click();
  void WeisseFleckenStart1Click();
  void Abschliessenfein1Click();  // "&fein" of "&Abschließen"
  void Abschliessengrob1Click();  // "&grob" of "&Abschließen"
  void ErosionStart1Click();
  void DilatationStart1Click();
  void KonturenStart1Click();
  void Kalibrieren1Click();       // "Kalibrieren..."
  void AutoKalibrieren1Click();   // "Auto-Kalibrieren..."
  void Farbenreduzieren1Click();  // "Far&ben reduzieren..."
  void Farben01Click();           // "&Schwarz/Weiß"
  void Farben08Click();           // "&256 Farben"
  void Farben24Click();           // "&16 M Farben"
  void Graustufenbild1Click();    // "&Graustufenbild"
  void Info1Click();              // "Rasterinf&o..."
  void RotateQuarterMono(int32_t direction);
  void RotateQuarterColor(int32_t direction);
  void AutoAlign(const TRect& rect, const TRasterProgress& progress, double limit);
  void ChangeColorDepth(int32_t bits);
  void ShowFilterParameters(int32_t page);
  // Runs the command on the operation area; false when it was refused
  // (a bilevel-only command on a colour raster).
  bool RunMonoCommand(const TMonoCommand& command);
  // The skew angle of the last automatic alignment (degrees) goes to
  // PointValue (with the point input below).

  // --- Editor state ---
  bool PanDrag = false;
  bool ZoomBandDrag = false;
  bool MarkingEdgeDrag = false;
  uint8_t PopupOpen = 0;
  bool ShowPoints = false;
  bool AnchorPickPending = false;
  POINT CursorPos{0, 0};
  POINT AnchorPos{-1, -1};
  POINT DownPos{0, 0};
  POINT MovePos{0, 0};
  TRect SavedMarking{0, 0, 1, 1};
  TRect RubberBand{0, 0, 1, 1};
  POINT BandScroll{0, 0};
  uint8_t PartRasterMode = 0;
  TRect CutLine{0, 0, 0, 0};
  double CutNormal[3] = {0, 1, 0};
  int32_t CutHandle = -1;
  int32_t GridHit = -1;
  int32_t CrossIndex = -1;
  TDrawList DrawList;
  std::unique_ptr<TCrossList> Crosses;
  std::unique_ptr<T_Scroller> Scroller;
  std::unique_ptr<TFuncList> UndoList;
  std::unique_ptr<TVecList> Vectors;
  std::unique_ptr<TVecList> DigiVectors;
  std::unique_ptr<TVecList> AuxVectors;
  std::unique_ptr<TVecList> ChainVectors;
  int32_t ChainIndex = -1;
  uint32_t ZoomIndexTick = 0;
  std::unique_ptr<TVecList> OverlayVectors;
  std::unique_ptr<TVecList> LayerVectors;
  std::unique_ptr<TVecList> DigiAuxVectors;
  TCRaster* Raster = nullptr;
  POINT ViewOrigin{-10, -10};
  POINT ViewExtent{21, 21};
  POINT ViewOffset{0, 0};
  bool ButtonHeld = false;
  bool ContinuousZoom = false;
  bool JustResized = false;
  POINT ZoomAnchorRaster{0, 0};
  POINT ZoomAnchorClient{0, 0};
  int32_t SelectedData = -1;
  bool LastClickDouble = false;
  std::unique_ptr<TGeoRef> GeoRef;
  int32_t LastStatus = 1;
  uint8_t ZoomMode = kZoomNone;
  uint8_t ZoomWindowState = kZoomWindowOff;
  bool CalibrationMode = false;
  bool MeasureMode = false;
  bool HasMarking = false;
  bool ShowRaster = true;
  bool ShowVectors = true;
  bool ShowLayerVectors = true;
  bool ShowDigiAux = true;
  bool OcrEnabled = false;
  bool OcrBand = false;
  TRect Marking{0, 0, 1, 1};
  int32_t PointIndex = -1;
  int32_t PointIndexPrev = -1;
  int32_t PointLimit = 0;
  struct TInputPoint {
    int32_t X = 0, Y = 0, Kind = 0;
  };
  std::vector<TInputPoint> Points;  // 1025 entries, from index 1
  uint8_t PointInputKind = 1;
  int32_t LastVectoriseStatus = kRasterInternalError;
  std::string DxfExportTarget;
  // The digitiser's angle (radians) that turns the crosshair.
  double DigitizerAngle = 0;
  // A marker cross of the text mode at a raster point (x < -1000000: none),
  // drawn over the view in its colour.
  POINT TextMarker{-2000000, 0};
  COLORREF TextMarkerColor = 0x0000FF;
  // The text the text pick read, drawn at its client point in red until
  // the view is drawn anew; the text pick's result.
  std::string PickText;
  POINT PickTextAt{0, 0};
  std::string PickResult;

  // The tooltip of overlay vectors: shown 300 ms after the mouse stopped
  // over a chain of OverlayVectors with a text.
  bool TooltipPending = false;
  QLabel* LabelX = nullptr;
  QTimer TimerX;

  // The message last shown as information (also in silent operation).
  std::string LastInfoMessage;

  // The editor as the calibration, units and measuring windows see it
  // (editor_dialog_face.h; made on first use).
  std::unique_ptr<IDialogEditor> DialogFace;

  // --- Vector, recognition and drawing commands (vector_commands.cpp) ---
  void Vektorisieren1Click();           // "&Vektorisieren"
  void OptionenVektorisierung1Click();  // "Optio&nen Vektorisierung..."
  void OptionenOCR1Click();             // "Optionen O&CR..."
  void AlleVektorenloeschen1Click();    // "&Alle Vektoren löschen"
  void Vektorinfo1Click();              // "Vektorinf&o..."
  void Textmodus1Click();               // "&Textmodus"
  void Digitalisieren1Click();          // "&Digitalisieren..."
  void Werkzeugkasten1Click();          // "&Werkzeugkasten"
  void Konstruktionspunkte1Click();     // "&Konstruktionspunkte"
  void Markierer1Click();               // "&Markierer"
  void Stift1Click();                   // "&Stift"
  void Radier1Click();                  // "&Radiergummi"
  void Stiftbreite1Click();             // "Stift- und Radier&breite..."
  void Stiftfarbe1Click();              // "Stift&farbe"
  // The raster the vectorisers work on: the raster itself (null rectangle,
  // one step of its own undo list) or a copy of the rectangle. 1 or the
  // status of the copy or the undo step.
  int32_t PrepareVectorizeRaster(const TRect* rect);
  // Undoes PrepareVectorizeRaster and moves the list's results to the
  // rectangle's place.
  void FinishVectorizeRaster(const TRect* rect, TVecList& list);
  // Vectorises a rectangle of a raster into Vectors with text recognition
  // and without progress (kind 12: fonts 2 and 3 off, kind 9: font 3 off).
  void VectorizeRegion(TCRaster& raster, TRect rect, bool client_coordinates, int32_t kind);
  // The texts of Vectors sorted by x, joined with blanks (only the first
  // with First); "" when there is none.
  std::string VectorTextsInXOrder(bool First);
  void DetectWalls(const TRect* rect, int32_t mode);
  // Start flag set: the wall measuring begins; otherwise the walls found in
  // the measured rectangle are vectorised.
  void VectorizeWalls(bool start, const TRect* measured = nullptr);
  void VectorizeTextRect();
  TCRaster* WorkRaster = nullptr;
  std::unique_ptr<TCRaster> WorkRasterCopy;
  TWallResult WallResult;
  // The message last shown as a question or error by these commands.
  std::string LastCommandMessage;

  // --- Merging rasters and point input (merge_commands.cpp) ---
  void Zusammenfuegen1Click();  // "&Zusammenfügen..."
  void PlacePartRasterBeside(bool reposition);
  // "Teilraster &übernehmen"; from_merge_window: the merge tool window's
  // OK (extends without asking). The status.
  int32_t AcceptPartRaster(bool from_merge_window, uint8_t mode, bool allow_extension);
  void AutoMergePosition();
  void StartAffineMerge();
  void AffineMerge();
  void MergeByGeoRef();
  int32_t MergeGeoReferencedFile(const std::string& file_name);
  void StartRotateByPoints();
  void StartAlignByPoints();
  void RotateByAngle();
  void AlignByPoints();
  void UpdatePointInputPanel();
  void ResetPointInput();
  // Moves the part raster's top-left to (x, y) in 16 steps.
  void GlidePartRaster(int32_t x, int32_t y);
  // The calibration through the part raster: the raster resampled into a
  // new part raster, the part raster resampled in place, and the part
  // raster taken over as one undo step "Kalibrieren". 1 or a status.
  int32_t CalibrateIntoPartRaster();
  int32_t CalibratePartRaster();
  int32_t ApplyCalibration();
  // The sides of "Zusammenfügen": 0 "Links", 1 "Rechts", 2 "Oben", 3 "Unten".
  uint8_t MergeSide = 1;
  TRect MergeRect{-1, 0, 0, 0};
  TRect SavedPartRasterRect{0, 0, 0, 0};
  bool PasteFromFileDone = false;
  std::vector<std::string> PointTexts;
  double PointValue = 0;
  // The angle field of the affine tool window and its "auf y-Achse".
  std::string AngleText = "0";
  bool AngleToYAxis = false;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;

  // The overlay layer drawn over the cached raster picture.
  void PaintOverlayLayer(QPainter& painter);
  // Builds the overlay list of one paint.
  void FillDrawList();
  void ButtonPress(QMouseEvent* event, bool double_click);
  void LeftPress(int32_t x, int32_t y, Qt::KeyboardModifiers modifiers, bool double_click);
  void RightPress();
  void ShowInformation(const std::string& text);
  void OnScrollBar(int action);
  void ContinuousZoomStep();
  void ContinuousZoomStart();

  TRasterEngine& engine_;
  TEditorSetting setting_;
  TRasterPainter paint_cache_;
  // The raster picture of the view last painted (engine display
  // coordinates of its top-left and its zoom): a scroll keeps what stays
  // in view and has the engine build only the uncovered strips.
  const QImage& RasterPicture(double zoom, int32_t x0, int32_t y0, int32_t width, int32_t height);
  TRasterPainter strip_cache_;
  QImage picture_;
  bool picture_valid_ = false;
  double picture_zoom_ = 0;
  int32_t picture_x0_ = 0, picture_y0_ = 0;
  const TCRaster* picture_raster_ = nullptr;
  QLabel* info_panel_ = nullptr;
  QProgressBar* progress_bar_ = nullptr;
  std::array<std::string, 3> status_texts_;
  std::string cursor_text_;
  int64_t paint_count_ = 0;
  bool in_paint_ = false;
  bool thumb_drag_ = false;
  // Overlay layer: the rubber band (kind: 0 none, 1 zoom band, 2 text pick
  // band), the rubber line of the digitiser, the marking during an edge
  // drag, the crosshair.
  int32_t band_kind_ = 0;
  bool rubber_line_ = false;
  POINT rubber_from_{0, 0}, rubber_to_{0, 0};
  bool drag_marking_ = false;
  POINT crosshair_{-1, -1};
  bool snap_crosshair_ = false;
  // Continuous zoom: the delay before it and the steps.
  QTimer zoom_delay_;
  QTimer zoom_step_;
  double zoom_factor_ = 1.2;
  int32_t edge_at_press_ = -1;
};

// The current editor: the one created last, none once it is destroyed.
TForm2* GetActiveEditor();
void SetActiveEditor(TForm2* editor);
bool HasActiveRaster();
// The overview window, or none.
TViewForm2* CurrentViewForm();
void SetCurrentViewForm(TViewForm2* form);
// "Kleine Te&xte".
bool& SmallTexts();
