// TDlg_Mass ("Maßeinheit"), the units dialog of the raster editor, with its
// four pages: the unit of measure, drawing scale, decimals of the status
// line and the reference grid ("Maßeinheit"); the origin and reference
// point ("Ursprung"); the raster's resolution ("DPI"); the georeference file
// ".grf" with the world file switches of the export ("GeoRef"). It works on
// the georeference of the current editor; changes made while the raster is
// not georeferenced also become the defaults of new georeferences.
//
// The editor's four commands use ShowUnitsDialog with the page to open.
#pragma once

#include <QString>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/dialog_builder.h"
#include "rasterctl/vector_dialogs/dialog_editor.h"

class TRasterEngine;

class TDlg_Mass : public ui::CDialog {
 public:
  enum {
    IDD = 28430,
    IDC_TAB = 400,
    IDC_TAKE = 401,
    IDC_UNIT = 411,
    IDC_M1 = 413,
    IDC_M2 = 415,
    IDC_D = 417,
    IDC_UPDOWN_D = 418,
    IDC_GRID = 421,
    IDC_GRID_CHECK = 422,
    IDC_U1 = 432,
    IDC_U2 = 434,
    IDC_KU1 = 437,
    IDC_KU2 = 439,
    IDC_R1 = 442,
    IDC_R2 = 444,
    IDC_KR1 = 447,
    IDC_KR2 = 449,
    IDC_CHECK_U = 450,
    IDC_CHECK_R = 451,
    IDC_BUTTON_U = 452,
    IDC_BUTTON_R = 453,
    IDC_PICTURE = 454,
    IDC_DPI = 461,
    IDC_GR1 = 471,
    IDC_GR2 = 472,
    IDC_GR3 = 473,
    IDC_GR4 = 474,
    IDC_AUTOSAVE = 475,
    IDC_WORLDFILE = 477,
    IDC_TAF = 478,
    IDC_TAF_LT = 479,
    IDC_GEOTIFF = 480,
  };
  TDlg_Mass(TRasterEngine& engine, TEditorLookup editor, QWidget* parent = nullptr);
  ~TDlg_Mass() override;

  // --- Operations on the current editor ---
  void ShowPage(int page);  // 1..4
  int ActivePage() const;   // 1..4
  void LoadFromGeoRef(TCRaster* raster, const TGeoRef& georef);
  void ApplyScale();
  void ApplyUnit();
  void ApplyDecimals();
  void ApplyUnitPage();
  void ApplyOrigin();
  void ApplyDpi();
  void ApplyExportOptions();
  // Checks the fields; the first failure is told and gives false.
  bool Validate();
  void UpdateControls();
  void UpdateCaption();
  // "Speichern unter...": 1 when a file was written, 0 when nothing was
  // done.
  int SaveGeoRefAs();
  // "Laden...", "Bearbeiten...", "Entfernen".
  void LoadGeoRef();
  void EditGeoRef();
  void RemoveGeoRef();
  // "O anklicken >>" (reference false) and "R anklicken >>".
  void PickPoint(bool reference);
  void Take();
  // The help context of the active page.
  int HelpContext() const { return m_nHelpContext; }

  void FormShow();
  bool OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;

  // The controls of a page (1..4).
  static const std::vector<int>& PageControls(int page);

 private:
  IDialogEditor* Editor() const;
  void FormClose(bool ok);
  void AfterGeoRefStep();
  void SetPagesEnabled(bool enabled);
  void Message(const QString& text);
  double NumberOf(int id) const;
  int32_t IntegerOf(int id) const;

  TRasterEngine& m_engine;
  TEditorLookup m_editor;
  ui::CTabControl* m_pTab = nullptr;
  bool m_bUpDownChanging = false;
  bool m_bPagesDisabled = false;
  int m_nHelpContext = 7010;
};

// Shows the one units dialog (made on first use) on the page (1..4) for
// the current editor, after the editor ended its other tool modes.
TDlg_Mass* ShowUnitsDialog(TRasterEngine& engine, TEditorLookup editor, int page,
                           QWidget* parent = nullptr);
// The dialog when it has been made; null otherwise.
TDlg_Mass* UnitsDialog();
void DestroyUnitsDialog();
