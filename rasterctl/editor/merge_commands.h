// The windows of merging rasters and of the point input (the bodies of the
// commands are TForm2's members in merge_commands.cpp): the merge dialog
// TDlg_Merge ("Zusammenfügen", the side of the second raster), the merge
// tool window TH_Merge (display of the part raster, automatic and affine
// placement, OK merges), the affine tool window TH_Affin (the instructions
// of a point input, the angle field) and the save dialog TDlg_MergeSave
// ("Zusammengefügtes Bild speichern unter"); each exists once for all
// editors. Also the point rotation and the target name rule of the save
// dialog.
#pragma once

#include <QDialog>
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <string>

#include "platform/win/win_types.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QToolButton;
class TForm2;

// The point rotated about the centre by the angle (radians), rounded:
// x' = cx + cos a (x - cx) - sin a (y - cy), y' = cy + sin a (x - cx) +
// cos a (y - cy).
POINT RotatePointAbout(POINT point, POINT centre, double angle);

// The name proposed for a merged raster from a source name without folder:
// with a separator (1 "_", 2 "-", 3 "#", 4 " ") the name is cut before the
// separator's last occurrence (not at the first character) and the
// extension is kept; with none (0) and a count above 0 that many characters
// before the extension go, at least one staying.
std::string MergeTargetName(const std::string& name, int32_t separator, int32_t count);

// "Zusammenfügen": the side of the second raster and the source.
class TDlg_Merge : public QDialog {
  Q_OBJECT

 public:
  // The results of its buttons besides Cancel.
  enum : int { kFromFile = 1, kFromScan = 6, kByGeoRef = 7 };
  explicit TDlg_Merge(QWidget* parent = nullptr);
  // Only the label of the pressed side is shown.
  void UpdateSideLabels();
  // 0 "Links", 1 "Rechts", 2 "Oben", 3 "Unten".
  uint8_t Side() const;
  void SetSide(uint8_t side);
  QToolButton* Sides[4] = {};
  QLabel* SideLabels[4] = {};
  QPushButton* GeoRefButton = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
};

// The merge tool window.
class TH_Merge : public QWidget {
  Q_OBJECT

 public:
  explicit TH_Merge(QWidget* parent = nullptr);
  void BindEditor(TForm2* editor);
  TForm2* Editor() const;
  // The list shows the editor's display mode of the part raster.
  void ShowPartRasterMode();
  // The buttons.
  void ZoomOneToOne();
  void Auto();
  void Affine();
  void Ok();
  QComboBox* ModeList = nullptr;
  QCheckBox* CheckExtended = nullptr;  // "Erweitert"

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QPointer<TForm2> editor_;
};

// The affine tool window of the point inputs ("Ausrichten", "Drehen",
// "Zusammenfügen - Affin").
class TH_Affin : public QWidget {
  Q_OBJECT

 public:
  explicit TH_Affin(QWidget* parent = nullptr);
  // Ends the point input of the editor bound before (when it still
  // exists) and binds the new one.
  void BindEditor(TForm2* editor);
  TForm2* Editor() const;
  // Shows the window for the input named by the caption.
  void ShowFor(const QString& caption);
  // The buttons.
  void Ok();
  void Back();  // "<< Zurück"
  void Cancel();
  QLabel* Panel = nullptr;
  QPushButton* OkButton = nullptr;
  QLineEdit* EditW = nullptr;
  QCheckBox* CheckYAxis = nullptr;  // "auf y-Achse"
  QWidget* AngleGroup = nullptr;    // "Drehwinkel"

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QPointer<TForm2> editor_;
  bool ok_closing_ = false;
};

// "Zusammengefügtes Bild speichern unter".
class TDlg_MergeSave : public QDialog {
  Q_OBJECT

 public:
  explicit TDlg_MergeSave(QWidget* parent = nullptr);
  // EditName from the current editor's raster name by the separator and
  // the count.
  void UpdateTargetName();
  // The folder and name of the target (".tif").
  std::string TargetFile() const;
  bool DeleteSources() const;
  QLineEdit* EditDest = nullptr;
  QLineEdit* EditName = nullptr;
  QComboBox* Separator = nullptr;  // "Trennzeichen:"
  QSpinBox* Count = nullptr;       // "Quelldateinamen verkürzen um"
  QCheckBox* CheckDelete = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
};

// The windows (made on first use).
TDlg_Merge& MergeDialog();
TH_Merge& MergeToolWindow();
TH_Affin& AffineToolWindow();
TDlg_MergeSave& MergeSaveDialog();
