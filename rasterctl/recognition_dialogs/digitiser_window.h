// TDlg_Hough, the digitiser window of the raster editor: a tool window
// beside the editor in which the user draws and edits the room polygons
// over a scanned plan (the chains of the editor's digitised list), with the
// area table that lists one row per polygon (name, area, usage code,
// object number, remarks). Pages: "Digit" (capture, table and polygon
// commands, exports), "Arch" (dimension lines and wall outlines),
// "Ansicht" (colouring, legend, room stamps), "Optionen", "DXF/ XLS/PDF"
// and the hidden "Hough" (line-search parameters). The project is saved as
// ".kmd" + ".fmf" beside the raster; the exports write ".xls", ".dxf" and
// ".pdf". Every save or export failure shows "Fehler beim Speichern".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/dialog_builder.h"
#include "rasterctl/recognition/digitiser_table.h"
#include "rasterctl/recognition_dialogs/digitiser_editor.h"

class QTableWidget;
class TRasterEngine;
class TVec;

class TDlg_Hough : public ui::CDialog {
 public:
  enum {
    IDD = 28641,
    IDC_TAB = 100,
    IDC_EDIT_MODE = 110,
    IDC_DIGIT_MODE = 111,
    IDC_SKIP1 = 112,
    IDC_SKIP2 = 113,
    IDC_NEW_POLYGON = 114,
    IDC_ARC = 142,
    IDC_POINT_BACK = 115,
    IDC_UNDO = 116,
    IDC_REFRESH = 117,
    IDC_SAVE = 118,
    IDC_ROW_UP = 119,
    IDC_ROW_DOWN = 120,
    IDC_DELETE = 121,
    IDC_SCALE = 122,
    IDC_FM = 123,
    IDC_ARCH = 124,
    IDC_MOVE_LINE = 125,
    IDC_CHANGE_LINE = 126,
    IDC_JOIN = 127,
    IDC_XLS = 128,
    IDC_DXF = 129,
    IDC_PDF = 130,
    IDC_ON_RASTER = 131,
    IDC_CONTOUR = 132,
    IDC_ORTHO = 133,
    IDC_ONLY_0_90 = 134,
    IDC_ORTHO_FREE = 135,
    IDC_SHOW_RASTER = 136,
    IDC_SHOW_TEXTS = 137,
    IDC_ANGLE = 139,
    IDC_OFFSET = 141,
    IDC_ASSIGN = 150,
    IDC_GENERATE = 151,
    IDC_DIMENSION_TOL = 153,
    IDC_WALL_TOL = 155,
    IDC_COLOURING = 160,
    IDC_COLOUR_COLUMN = 161,
    IDC_LEGEND = 162,
    IDC_AREA_SUM = 163,
    IDC_STAMP_NUMBER = 165,
    IDC_STAMP_NAME = 166,
    IDC_STAMP_AREA = 167,
    IDC_STAMP_CODE = 168,
    IDC_STAMP_OBJECT = 169,
    IDC_STOREY = 170,
    IDC_BLACK_TEXT = 171,
    IDC_HEIGHT_RULE = 173,
    IDC_H1 = 175,
    IDC_H2 = 177,
    IDC_SHOW_FROM = 179,
    IDC_ALL_ORTHO = 190,
    IDC_DELETE_ALL = 191,
    IDC_LOAD_VECTORS = 192,
    IDC_SAVE_VECTORS = 193,
    IDC_POPUP_DELAY = 195,
    IDC_PREVIEW = 196,
    IDC_POPUP_MENU = 197,
    IDC_CROSSHAIR = 198,
    IDC_AUX_LINE = 199,
    IDC_DXF_POLYLINES = 201,
    IDC_DXF_HATCH = 202,
    IDC_DXF_IMPORTED = 203,
    IDC_DXF_HIDE2 = 204,
    IDC_FM_NEW = 205,
    IDC_XLS_SORT = 207,
    IDC_XLS_SPLIT = 208,
    IDC_PDF_DPI = 211,
    IDC_PDF_PEN = 213,
    IDC_P_TOTAL = 221,
    IDC_P_MAXMIN = 223,
    IDC_FAK = 225,
    IDC_MIN_ST = 227,
    IDC_HOUGH_ASSIGN = 228,
    IDC_LAYER = 240,
    IDC_TAKE = 241,
    IDC_TABLE = 250,
  };
  TDlg_Hough(TRasterEngine& engine, TDigitiserEditorLookup editor);
  ~TDlg_Hough() override;

  TDigitiserTable Table;
  // 1 Edit, 2 Digit.
  int32_t Mode = 1;

  // --- What the editor asks ---
  // 1 nothing, 2 the digitiser menu (Digit mode).
  int32_t RightButtonMode() const { return Mode == 2 ? 2 : 1; }
  bool NewVectorizing() const;
  bool Crosshair() const;
  bool AuxLine() const;
  // "Bogen / Kreis" is down: the next points are arc points.
  bool ArcPoints() const;
  // The table rebuilt from the polygons (with the usage codes read again
  // when asked), the labels, legend and plan heads placed, the remembered
  // row selected; with zoom the editor shows its polygon.
  void RefreshTable(bool keep_selection, bool load_codes, bool zoom = false);
  // Selects the row of the chain that holds the element.
  void SelectChainOfVector(const TVec* element);
  // The digitiser angle in the angle field (90 minus the angle in degrees,
  // "90.0000" shown as "0.0000").
  void ShowAngle();
  // "Änderungen in ... speichern?" when the table changed and the window is
  // visible: the answer (IDCANCEL, IDYES, IDNO); IDNO without changes.
  int AskSaveChanges();
  int32_t SaveProject();
  int32_t ExportXls(const std::string& file_name);
  int32_t ExportDxf();
  int32_t ExportPdf();
  // The polygon of the row moves to the position (1-based table row).
  void MoveRow(int32_t from, int32_t to);
  int32_t SelectedRow() const;
  void SelectRow(int32_t row, bool zoom);

  // --- The commands of the pages ---
  void SetMode(int32_t mode);
  void SkipSnap(int32_t count);
  void RowUpClick();
  void RowDownClick();
  void DeleteClick();
  void ScaleClick();
  void FmModeClick();
  void ArchModeClick();
  void MoveLineClick();
  void ChangeLineClick();
  void JoinClick();
  void UndoClick();
  void PointBackClick();
  void AssignClick();
  void GenerateClick();
  void AllOrthoClick();
  void DeleteAllClick();
  void HoughAssignClick();
  // "Übernehmen": the controls into the settings, the selected cell's text
  // into the marked rows.
  void TakeClick();
  void StoreControls();
  void LoadControls();

  bool OnInitDialog() override;
  void OnCancel() override;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  IDigitiserEditor* Editor() const { return editor_ ? editor_() : nullptr; }
  void FillGrid();
  void CellEdited(int row, int column);
  void ApplyToMarked(int column, const std::string& text);
  void ShowPageControls(int32_t page);
  void SyncOptions();
  void ApplyLabels();
  void Changed();
  std::vector<int32_t> MarkedRows() const;
  TRasterEngine& engine_;
  TDigitiserEditorLookup editor_;
  QTableWidget* grid_ = nullptr;
  bool filling_ = false;
  bool no_zoom_ = false;
  int32_t page_ = 1;
};
