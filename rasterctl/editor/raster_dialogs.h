// The four small modal dialogs of the raster program: the size and colour
// type of a new raster (TDlg_NeuesRaster), the factors of the scale command
// (TDlg_Scale), the description of a raster's file (TDlg_RasterInfo) and
// the paper format of the "Standardformate" command (TDlg_DinA). Each keeps
// its values in the settings record or in its own fields; the numeric
// fields are checked when the dialog is closed with OK, and a failed check
// shows its message and keeps the dialog open. The controls carry the
// names the commands and tests find them by (Edit1, RadioGr, ...).
#pragma once

#include <optional>
#include <string>

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TFileInfo;
class TRasterEngine;

class TDlg_NeuesRaster : public QDialog {
 public:
  explicit TDlg_NeuesRaster(TRasterEngine& Engine, QWidget* Parent = nullptr);
  // The fields as the main window's command reads them after OK.
  int Width() const;
  int Height() const;
  int Dpi() const;
  // 1 "Schwarz/Weiß", 2 "Graustufen", 3 "256 Farben", 4 "16 M Farben".
  int ColourType() const;
  void done(int Result) override;

 protected:
  void showEvent(QShowEvent* Event) override;

 private:
  TRasterEngine& engine_;
  QLineEdit* Edit1;
  QLineEdit* Edit2;
  QLineEdit* Edit3;
  QRadioButton* Radio01;
  QRadioButton* RadioGr;
  QRadioButton* Radio08;
  QRadioButton* Radio24;
};

class TDlg_Scale : public QDialog {
 public:
  explicit TDlg_Scale(TRasterEngine& Engine, QWidget* Parent = nullptr);
  // Set when the dialog closes with OK (1.0 before).
  double FactorX = 1.0;
  double FactorY = 1.0;
  bool AdjustDpi() const;
  void done(int Result) override;

 protected:
  void showEvent(QShowEvent* Event) override;

 private:
  void ApplyLinkState();
  bool Linked() const;

  TRasterEngine& engine_;
  QLineEdit* Edit1;
  QLineEdit* Edit2;
  QLineEdit* Edit3;
  QLineEdit* Edit4;
  QCheckBox* CheckBoxFak;
  QCheckBox* CheckBoxDPI;
};

class TDlg_RasterInfo : public QDialog {
 public:
  explicit TDlg_RasterInfo(QWidget* Parent = nullptr);
  // Fills the labels from the description of a file's image.
  void ShowFileInfo(const TFileInfo& Info);
  // The "GeoRef:" line: shown with the georeference file's name, hidden
  // for a raster that is not georeferenced; nullopt (no current editor)
  // keeps its last state.
  void SetGeoRefLine(const std::optional<std::string>& GeoRefFile);
  // The value shown beside a label ("Dateiname:", ...), for the tests.
  QString ValueOf(const QString& Label) const;

 private:
  QLabel* Value(const char* Label) const;
  QLabel* geoRefLabel_;
  QLabel* geoRefValue_;
};

class TDlg_DinA : public QDialog {
 public:
  explicit TDlg_DinA(TRasterEngine& Engine, QWidget* Parent = nullptr);
  // The batch cuts the raster: "Raster zurechtschneiden" is selected and
  // "Markierung setzen" disabled until the dialog closes.
  void PrepareForBatch();
  // What the command does with the format rectangle (not kept in the
  // settings): true for "Markierung setzen".
  bool SetsMarking() const;
  void done(int Result) override;

 protected:
  void showEvent(QShowEvent* Event) override;

 private:
  TRasterEngine& engine_;
  QComboBox* ComboDinA;
  QRadioButton* RadioOpt;
  QRadioButton* RadioHoch;
  QRadioButton* RadioQuer;
  QCheckBox* CheckBoxZentr;
  QLineEdit* EditOffset;
  QLineEdit* EditX;
  QLineEdit* EditY;
  QRadioButton* RadioNoFit;
  QRadioButton* RadioFit;
  QRadioButton* RadioRaster;
  QRadioButton* RadioMark;
};
