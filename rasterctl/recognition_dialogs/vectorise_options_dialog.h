// TDlg_VecOCR ("Optionen"), the tool window of the vectorising, text
// recognition and wall options of the settings record: page 1
// "Vektorisierung" (the parameters, what is recognised and the mode "nur
// Schraffur", "normal" or "intensiv", which the vectorise command reads
// directly), page 2 "OCR", page 3 "Architektur". The values reach the
// settings only through "Übernehmen" (the page shown), a change of page
// (the page left) and OK (all pages), each after the entries were checked;
// the first invalid entry is named in an error box and nothing is stored.
#pragma once

#include <cstdint>

#include "platform/ui/dialog_builder.h"

class QWidget;
class TRasterEngine;

class TDlg_VecOCR : public ui::CDialog {
 public:
  enum {
    IDD = 28640,
    IDC_TAB = 100,
    IDC_LIMIT_ANGLE = 110,
    IDC_EDIT_ANGLE = 111,
    IDC_SPLIT_WIDTHS = 113,
    IDC_EDIT_WIDTHS = 114,
    IDC_GAPS = 116,
    IDC_EDIT_GAPS = 117,
    IDC_FREE_FORM = 119,
    IDC_LABEL_FILTER = 120,
    IDC_EDIT_FILTER = 121,
    IDC_LABEL_TOLERANCE = 123,
    IDC_EDIT_TOLERANCE = 124,
    IDC_DASHED = 130,
    IDC_POLYLINES = 131,
    IDC_ARCS = 132,
    IDC_EDIT_ARCS = 133,
    IDC_RADIO_QUICK = 140,
    IDC_RADIO_NORMAL = 141,
    IDC_RADIO_INTENSIVE = 142,
    IDC_OCR = 150,
    IDC_REMOVE_LINES = 151,
    IDC_EDIT_MIN = 152,
    IDC_EDIT_MAX = 153,
    IDC_HATCHED = 154,
    IDC_EDIT_DENSITY = 155,
    IDC_OUTSIDE_ENGINE = 157,
    IDC_MAIN_0 = 160,
    IDC_ANGLE_0 = 164,
    IDC_ANY_ANGLE = 168,
    IDC_NO_ORIENTATION = 169,
    IDC_WALLS = 170,
    IDC_WALL_CLOSED = 172,
    IDC_WALL_OPEN = 173,
    IDC_WALL_HATCHED = 174,
    IDC_TAKE = 180,
  };
  TDlg_VecOCR(TRasterEngine& engine, QWidget* main_window = nullptr);

  void LoadControls();
  // The edits of a checked check box only.
  void EnableEdits();
  bool Validate();
  void StoreVectorize();
  void StoreOcr();
  void StoreWalls();
  // 1 vectorise, 2 OCR, 3 architecture.
  int32_t CurrentPage() const;
  // Activates page 1, 2 or 3 (without storing); other values do nothing.
  void ShowPage(int32_t page);
  // Validate, then all three pages stored.
  bool Apply();
  // The batch job's use: page 1, "Mauern erkennen" off and disabled until
  // the window closes.
  void PrepareBatch();
  // "Übernehmen": the current page stored when valid.
  void TakeClick();
  bool QuickVectorizing() const;
  bool IntensiveVectorizing() const;

  bool OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void PageChanged(int index);
  void ShowPageControls(int32_t page);
  TRasterEngine& engine_;
  QWidget* main_window_;
  int32_t page_ = 1;
};
