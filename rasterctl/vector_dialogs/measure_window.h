// TH_Messen ("Messen/Polylinie"), the measuring window of the raster
// editor: while it is bound to an editor, the editor's clicks collect the
// points of a polyline, and the window shows its length, the direction of
// its last segment or its perimeter, and the enclosed area with a decimal
// comma; the result goes to the clipboard. A two-point mode measures wall
// thicknesses for the editor's wall recognition.
//
// The editor's "&Messen/Polylinie" command uses ShowMeasureWindow; the
// editor calls UpdateResults after every point it takes.
#pragma once

#include <cstdint>

#include "platform/ui/dialog_builder.h"
#include "rasterctl/vector_dialogs/dialog_editor.h"

class TH_Messen : public ui::CDialog {
 public:
  enum {
    IDD = 28431,
    IDC_HILFE = 500,
    IDC_LABEL_L = 501,
    IDC_LABEL_W = 502,
    IDC_LABEL_F = 503,
    IDC_E_L0 = 504,
    IDC_E_W0 = 505,
    IDC_E_F0 = 506,
    IDC_DECIMALS = 508,
    IDC_UPDOWN = 509,
    IDC_RASTERFANG = 510,
    IDC_BACK = 511,
    IDC_NEU = 512,
    IDC_TABLE = 513,
  };
  explicit TH_Messen(QWidget* parent = nullptr);
  ~TH_Messen() override;

  // Ends the point input of the editor bound before, binds this one and
  // starts its measuring input.
  void Bind(IDialogEditor* editor);
  IDialogEditor* Editor() const { return m_pEditor; }
  void UpdateResults();
  void ButtonBackClick();
  void ButtonNeuClick();
  void FormShow();
  void FormClose();
  // The decimals of the values (0..8).
  int32_t Decimals() const;
  void SetDecimals(int32_t decimals);
  // "Rasterfang", read by the editor when it takes a point.
  bool SnapToRaster() const;

  bool WallMode = false;
  TRect ZoomFrame{0, 0, 1, 1};

  bool OnInitDialog() override;
  void OnCancel() override;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  IDialogEditor* m_pEditor = nullptr;
};

// The one measuring window (made on first use), bound to the editor and
// shown; the focus goes back to the editor's main window.
TH_Messen* ShowMeasureWindow(IDialogEditor* editor, QWidget* parent = nullptr);
// The window when it has been made; null otherwise.
TH_Messen* MeasureWindow();
void DestroyMeasureWindow();
