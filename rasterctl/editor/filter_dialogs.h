// The five small modal dialogs of the editor's filter and colour commands,
// on the dialog layer (templates in resources/dialogs/filter_dialogs.rc):
// TDlg_EroDil ("Filter-Parameter": the step counts and spot sizes of the
// five filters, with start buttons on a page above 0), TDlg_ShrinkB
// ("Shrink Borders"), TDlg_Color ("Farben reduzieren": the palette of the
// bound raster as 16 x 16 cells to choose the colours that stay),
// TDlg_ExportOpt ("Export Raster": main or part raster) and TDlg_Dither
// ("Farbtiefe ändern"). Each exists once, made at the library's start-up
// (or on first use) and kept for the life of the process; the values live
// in the settings record or in the dialog. The editor's commands reach them
// through IEditorCommandDialogs (raster_commands.h).
#pragma once

#include <QWidget>
#include <array>
#include <cstdint>
#include <string>

#include "platform/ui/dialog_builder.h"
#include "platform/win/win_types.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TCRaster;
class TRasterEngine;

class TDlg_EroDil : public ui::CDialog {
 public:
  enum {
    IDD = 28470,
    IDC_LABEL1 = 101,  // label of group n: 101, 103, 105, 107, 109
    IDC_EDIT1 = 111,   // Edit1 .. Edit5: 111 .. 115
    IDC_SPIN1 = 121,   // 121 .. 125
    IDC_START1 = 131,  // "Start ..." 131 .. 135
  };
  // The results of the start buttons: 101 erosion, 102 dilation, 103
  // contours, 104 black spots, 105 white spots.
  enum : int { kStartErosion = 101 };
  explicit TDlg_EroDil(TRasterEngine& engine, QWidget* parent = nullptr);
  // Page 0: no start buttons; 1 .. 5: the group whose field gets the focus.
  void SetPage(int32_t page) { Page = page; }
  void ResetMode() { Page = 0; }
  int32_t Page = 0;
  QLineEdit* Edit(int group) const;  // 1 .. 5
  QPushButton* StartButton(int group) const;

  bool OnInitDialog() override;
  void OnOK() override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  // Checks the five fields; true and the values stored, or false after the
  // message.
  bool StoreValues();
  TRasterEngine& engine_;
};

class TDlg_ShrinkB : public ui::CDialog {
 public:
  enum {
    IDD = 28471,
    IDC_SPECKLE = 111,
    IDC_SPIN_SPECKLE = 121,
    IDC_CHECK_SPECKLE = 112,
    IDC_OFFSET = 113,
    IDC_SPIN_OFFSET = 122,
    IDC_RADIO_RASTER = 114,
    IDC_RADIO_MARK = 115,
  };
  explicit TDlg_ShrinkB(TRasterEngine& engine, QWidget* parent = nullptr);
  // The batch cuts: "Raster zurechtschneiden" checked, "Markierung setzen"
  // disabled until the dialog closes.
  void LockToCrop();
  void UnlockMark();
  // "Markierung setzen" is chosen.
  bool SetsMarking() const;
  QLineEdit* EditSpeckle = nullptr;
  QLineEdit* EditOffset = nullptr;
  QCheckBox* CheckBoxSpeckle = nullptr;
  QRadioButton* RadioRaster = nullptr;
  QRadioButton* RadioMark = nullptr;

  bool OnInitDialog() override;
  void OnOK() override;
  void done(int result) override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  TRasterEngine& engine_;
};

// The palette cells of TDlg_Color: index i * 16 + j in row i, column j,
// its square at (16 + 18 j + 2, 16 + 18 i + 2) .. (16 + 18 j + 16,
// 16 + 18 i + 16), its selection frame (16 + 18 j, 16 + 18 i) ..
// (16 + 18 j + 17, 16 + 18 i + 17).
class TPaletteGrid : public QWidget {
  Q_OBJECT

 public:
  explicit TPaletteGrid(QWidget* parent = nullptr);
  // The cell under the point (-1 outside the 16 x 16 cells).
  static int CellAt(int x, int y);
  const RGBQUAD* Palette = nullptr;  // 256 entries, or none
  const std::array<bool, 256>* Selection = nullptr;

 signals:
  void cellClicked(int index, Qt::KeyboardModifiers modifiers);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
};

class TDlg_Color : public ui::CDialog {
 public:
  enum {
    IDD = 28472,
    IDC_PALETTE = 100,
    IDC_CHECK_SPOTS = 111,  // "Flecken entfernen"
    IDC_SPOTS = 112,        // "Fleckengröße:"
    IDC_BRIGHTNESS = 113,   // "Helligkeit [0 bis 255]:"
    IDC_SPIN_BRIGHTNESS = 114,
    IDC_CHECK_MONO = 115,  // "S/W-Bild erzeugen"
  };
  explicit TDlg_Color(TRasterEngine& engine, QWidget* parent = nullptr);
  // Binds the raster; a raster other than the bound one gets the
  // preselection by brightness.
  void SetRaster(TCRaster* raster);
  // Selects every index whose brightness (R * 77 + G * 151 + B * 28) div
  // 256 is at most the brightness field's value.
  void Preselect();
  // Every index of a colour that a selected index has becomes selected,
  // and the flags go to the bound raster's colour selection.
  void StoreSelection();
  bool HasSelection() const;
  // A click on a cell with the keys held (Shift: all, Ctrl: the row, Alt:
  // the column): the cells take the opposite of the clicked cell's state.
  void ClickCell(int index, Qt::KeyboardModifiers modifiers);
  bool RemoveSpots() const;
  int32_t SpotSize() const;
  bool MakeMono() const;
  std::array<bool, 256> Selection{};
  TPaletteGrid* Grid = nullptr;

  void OnOK() override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  TRasterEngine& engine_;
  TCRaster* raster_ = nullptr;
};

class TDlg_ExportOpt : public ui::CDialog {
 public:
  enum { IDD = 28473, IDC_GROUP = 100, IDC_RADIO_MAIN = 101, IDC_RADIO_PASTE = 102 };
  explicit TDlg_ExportOpt(QWidget* parent = nullptr);
  // "Teilraster" is chosen.
  bool PartRasterChosen() const;
  QRadioButton* RadioMain = nullptr;
  QRadioButton* RadioPaste = nullptr;
  bool OnInitDialog() override { return true; }

 protected:
  void showEvent(QShowEvent* event) override;
};

class TDlg_Dither : public ui::CDialog {
 public:
  enum { IDD = 28474, IDC_DITHER_PLUS = 101, IDC_DITHER_MINUS = 102 };
  explicit TDlg_Dither(QWidget* parent = nullptr);
  // "mit Dithering (Floyd-Steinberg)" is chosen.
  bool Dither() const;
  QRadioButton* RDitherPlus = nullptr;
  QRadioButton* RDitherMinus = nullptr;
  bool OnInitDialog() override { return true; }
};

// The dialogs, which the library's forms hold (made here when the start-up
// has not made them).
TDlg_EroDil& FilterParameterDialog();
TDlg_ShrinkB& ShrinkBordersDialog();
TDlg_Color& ColourDialog();
TDlg_ExportOpt& ExportOptionsDialog();
TDlg_Dither& DitherDialog();
