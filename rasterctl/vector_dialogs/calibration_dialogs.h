// The calibration windows of the raster editor: TDlg_Kali ("Kalibrieren"),
// the tool window that lists the calibration crosses of the current editor
// with their deviations and residuals, edits the current cross, fits the
// chosen model, starts the resampling and takes the result over with a
// protocol; TDlg_KaliOpt ("Optionen Kalibrierung"), the protocol's header
// data, folder and separator; TDlg_AutoKali ("Auto-Kalibrieren"), the model
// of the automatic calibration.
//
// The editor's commands use the plain entries at the end: ShowCalibration
// and EndCalibration for "Kalibrieren...", RunAutoCalibrationDialog for
// "Auto-Kalibrieren...".
#pragma once

#include <QString>

#include <cstdint>
#include <memory>
#include <string>

#include "platform/ui/dialog_builder.h"
#include "rasterctl/vector_dialogs/calibration_protocol.h"
#include "rasterctl/vector_dialogs/dialog_editor.h"

class QEvent;
class QLineEdit;
class QObject;
class QTreeWidget;
class TRasterEngine;

class TDlg_KaliOpt : public ui::CDialog {
 public:
  enum {
    IDD = 28421,
    IDC_PLANID = 200,
    IDC_NIEDERLASSUNG,
    IDC_GEMEINDE,
    IDC_PLANNUMMER,
    IDC_PLANTRAEGER,
    IDC_PLANART,
    IDC_BEARBEITER,
    IDC_TRAFOMETHODE,
    IDC_SOLLWERT_A,
    IDC_SOLLWERT_M,
    IDC_BEMERKUNGEN,
    IDC_MAENGELKATEGORIE,
    IDC_VORSCHLAG,
    IDC_PFAD,
    IDC_DURCHSUCHEN,
    IDC_TRENNZEICHEN,
    IDC_KOORD,
  };
  // The settings-backed fields come from the engine's settings record at
  // once, so that a protocol written before the dialog was ever shown has
  // the user's values.
  explicit TDlg_KaliOpt(TRasterEngine& engine, QWidget* parent = nullptr);
  ~TDlg_KaliOpt() override;

  // Shows the dialog for the raster (its file name fills "PlanID" when it
  // is another raster than last time); OK stores the fields.
  int ShowFor(const std::string& raster_file);
  const TProtocolOptions& Options() const { return m_options; }
  TProtocolOptions& Options() { return m_options; }

  bool OnInitDialog() override;
  void OnOK() override;

 private:
  void ToControls();
  void FromControls();
  void OnBrowse();

  TRasterEngine& m_engine;
  TProtocolOptions m_options;
};

class TDlg_AutoKali : public ui::CDialog {
 public:
  enum { IDD = 28422, IDC_MODELL = 300 };
  explicit TDlg_AutoKali(QWidget* parent = nullptr);
  // The chosen model's number of terms (2, 3, 4, 9 or 16).
  int32_t ChosenTerms() const;
  int32_t ChosenIndex() const;
  void SetChosenIndex(int32_t index);
};

class TDlg_Kali : public ui::CDialog {
 public:
  enum {
    IDD = 28420,
    IDC_LABEL_NR = 101,
    IDC_IST1 = 102,
    IDC_IST2 = 103,
    IDC_SOLL1 = 105,
    IDC_SOLL2 = 106,
    IDC_TRAFO1 = 108,
    IDC_TRAFO2 = 109,
    IDC_LIST = 110,
    IDC_ALL = 111,
    IDC_NOTHING = 112,
    IDC_LOAD = 113,
    IDC_STORE = 114,
    IDC_UP = 115,
    IDC_DOWN = 116,
    IDC_DELETE = 117,
    IDC_AUTO = 118,
    IDC_MODELL = 121,
    IDC_RASTERFANG = 123,
    IDC_FADENKREUZ = 124,
    IDC_ANZAHL = 132,
    IDC_LAENGE = 134,
    IDC_FEHLER = 136,
    IDC_MAXF = 138,
    IDC_OPTIONEN = 140,
    IDC_START = 141,
    IDC_UEBERN = 142,
  };
  TDlg_Kali(TRasterEngine& engine, TEditorLookup editor, QWidget* parent = nullptr);
  ~TDlg_Kali() override;

  // --- Refresh steps ---
  void ApplyChecks();
  void Fit();
  void ShowCurrent();
  void ShowStatistics();
  void ShowInEditor();
  void Refresh();
  void RefreshAfterSnap();
  void RefreshCrossList();

  // --- Handlers ---
  void FormShow();
  void FormClose();
  void ListView1Change();
  void CheckAll(bool checked);
  void DeleteCross();
  void MoveCross(int32_t step);
  void ButtonStartClick();
  void ButtonAutoClick();
  void ButtonUebernClick();
  void ButtonOptClick();
  void LoadCrosses();
  void StoreCrosses();
  // One of the four coordinate fields: Enter (also leaving the field) and
  // Alt+Backspace.
  void AcceptCoordinate(int id);
  void UndoCoordinate(int id);

  // Writes the protocol; false when it cannot be written.
  bool WriteProtocolFile();
  // The protocol's file for the editor's raster (the part raster in part
  // mode); empty without one.
  std::string ProtocolFile();

  // The current cross's index; outside the list: none.
  int32_t CurrentCross() const;
  bool FitOk() const { return m_bFitOk; }
  bool PartMode() const { return m_bPartMode; }
  int32_t ModelIndex() const;
  TDlg_KaliOpt& OptionsDialog() { return *m_pOptions; }

  bool OnInitDialog() override;
  void OnCancel() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  IDialogEditor* Editor() const;
  TCrossList* Crosses() const;
  double* Coordinate(int id, TCross& cross) const;
  double& UndoValue(int id);
  void AfterCoordinate(int id, TCross& cross);
  void Message(const QString& text);
  int32_t SelectedRow() const;
  void SelectRow(int32_t row);

  TRasterEngine& m_engine;
  TEditorLookup m_editor;
  std::unique_ptr<TDlg_KaliOpt> m_pOptions;
  QTreeWidget* m_pList = nullptr;
  bool m_bListReady = false;
  bool m_bFilling = false;
  bool m_bInEntry = false;
  int32_t m_nCurrentIndex = 0;
  double m_undoIstX = 0, m_undoIstY = 0, m_undoSollX = 0, m_undoSollY = 0;
  bool m_bFitOk = false;
  bool m_bPartMode = false;
  int32_t m_savedOX = 0, m_savedOY = 0, m_savedRX = 0, m_savedRY = 0;
  QString m_captionText;
  QString m_startFolder;
};

// "Kalibrieren...": shows the window (made on first use, one per engine)
// and starts calibration mode, or ends the mode and closes the window when
// it is shown. Answers the window.
TDlg_Kali* ToggleCalibration(TRasterEngine& engine, TEditorLookup editor,
                             QWidget* parent = nullptr);
// The window when it has been made; null otherwise. The editor control
// destroys it before the application object goes.
TDlg_Kali* CalibrationWindow();
void DestroyCalibrationWindow();
// "Auto-Kalibrieren...": the chosen model's terms, 0 when cancelled.
int32_t RunAutoCalibrationDialog(QWidget* parent = nullptr);
