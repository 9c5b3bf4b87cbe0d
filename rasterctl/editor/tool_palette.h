// The freehand tool state that the tool windows, the main frame and the
// editor share (the tool, the pen colour, the shape of the tool palette),
// the pen and eraser widths of the settings, and the zoom ratio of
// "Zoom X : Y" with its check; and the small tool windows: the zoom ratio
// dialog TDlg_Zoomx_y, the drawing tool palette TToolBox and the pen and
// eraser width dialog TDlg_Stiftbreite.
#pragma once

#include <QDialog>
#include <QWidget>
#include <array>
#include <cstdint>
#include <string>

#include "platform/win/win_types.h"

class QAbstractButton;
class QLineEdit;
class QRadioButton;
class QToolButton;

// Tools: 0 marker, 1 pen, 2 eraser.
enum : uint8_t { kToolMarker = 0, kToolPen = 1, kToolEraser = 2 };

// Shapes of the tool palette, 0 "Linie" .. 10 "Text".
enum : uint8_t {
  kShapeLine = 0,
  kShapeFreehand = 1,
  kShapeRect = 2,
  kShapeFilledRect = 3,
  kShapeCircle = 4,
  kShapeFilledCircle = 5,
  kShapeEllipse = 6,
  kShapeFilledEllipse = 7,
  kShapePolyline = 8,
  kShapeFilledPolyline = 9,
  kShapeText = 10,
};

uint8_t& FreehandTool();
COLORREF& PenColor();
uint8_t& ShapeType();

// What the tool windows ask of the main frame: its speed buttons.
class IToolButtons {
 public:
  virtual ~IToolButtons() = default;
  // "Markierer", "Stift" or "Radiergummi".
  virtual void PressToolButton(uint8_t tool) = 0;
  // The black (0) or white (0xFFFFFF) pen.
  virtual void PressPenColourButton(COLORREF colour) = 0;
  virtual void ShowEraserWidth(int32_t width) = 0;
};
void SetToolButtons(IToolButtons* buttons);

void SelectPenTool(uint8_t tool);
void SelectPenColour(COLORREF colour);
// 9..16 gives 16, 17..32 gives 32, anything else 8.
void SetEraserWidth(int32_t width);
int32_t GetEraserWidth();
int32_t GetPenWidth();
bool GetPenWidthAbsolute();

// The zoom ratio of the texts X and Y: both must be numbers of at least
// 0.00001; true and the ratio X / Y, or false and the check's message.
bool ZoomRatioOf(const std::string& x, const std::string& y, double& ratio, std::string& message);
// Stores the texts (cut to 16 characters) and the ratio in the settings
// when both pass the check; false (nothing stored) otherwise.
bool StoreZoomRatio(const std::string& x, const std::string& y, std::string& message);

// "Zoom X : Y": the two texts of the ratio; OK needs both to pass the
// check and stores them and the ratio.
class TDlg_Zoomx_y : public QDialog {
  Q_OBJECT

 public:
  explicit TDlg_Zoomx_y(QWidget* parent = nullptr);
  void done(int result) override;

  QLineEdit* Edit1 = nullptr;
  QLineEdit* Edit2 = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
};

// "Stift- und Radierbreite": pen width 1..99 (two characters), its mode
// and the eraser width.
class TDlg_Stiftbreite : public QDialog {
  Q_OBJECT

 public:
  explicit TDlg_Stiftbreite(QWidget* parent = nullptr);
  void done(int result) override;

  QLineEdit* Edit1 = nullptr;
  QRadioButton* Radio1 = nullptr;  // "absolut"
  QRadioButton* Radio2 = nullptr;  // "der Ansicht angepaßt"
  QRadioButton* RB_08 = nullptr;
  QRadioButton* RB_16 = nullptr;
  QRadioButton* RB_32 = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
};

// The drawing tool palette: eleven shape buttons ("Linie" .. "Text") and
// "Rückgängig".
class TToolBox : public QWidget {
  Q_OBJECT

 public:
  explicit TToolBox(QWidget* parent = nullptr);
  // A shape chosen: the pen is taken and the active editor leaves its zoom
  // modes.
  void ChooseShape(uint8_t shape);
  // "Rückgängig": the active editor's last undo step of a bilevel raster.
  void Undo();
  std::array<QToolButton*, 11> Shapes{};

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
};
