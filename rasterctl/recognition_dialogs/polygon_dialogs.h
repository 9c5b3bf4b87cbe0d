// The two modal dialogs of the digitiser window: TDlg_HoughOpt
// ("Eigenschaften", opened by a right click in the table: the selected
// polygon's layer and table position and, for a plan-head row, the values
// of its block's placeholders) and TDlg_HoughScale ("Massstab +
// Skalierung": unit and scale of the editor's georeference, and the
// rescaling of the drawing through "Skalieren...").
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/dialog_builder.h"

class QComboBox;
class QLabel;
class TDlg_Hough;
class TRasterEngine;
class IDigitiserEditor;

// The placeholders ("<typ>", ...) of a plan head's block, at most 12, in
// the order of the block's texts.
std::vector<std::string> BlockPlaceholders(const std::string& dxf_file);
// The value of each placeholder in a remark made of placeholders each
// followed by its value (the text after it up to the next "<"); empty when
// it is not there.
std::vector<std::string> PlaceholderValues(const std::string& remark,
                                           const std::vector<std::string>& placeholders);
// The fixed choices of a placeholder (compared without case); none for a
// free text.
std::vector<std::string> PlaceholderChoices(const std::string& placeholder);

class TDlg_HoughOpt : public ui::CDialog {
 public:
  enum {
    IDD = 28642,
    IDC_GROUP = 100,
    IDC_LAYER = 102,
    IDC_POSITION = 104,
    IDC_SPIN = 105,
    IDC_LOAD = 106,
    IDC_PLAN_HEAD = 107,
  };
  TDlg_HoughOpt(TRasterEngine& engine, TDlg_Hough& window, IDigitiserEditor& editor,
                QWidget* parent = nullptr);

  bool OnInitDialog() override;
  void OnOK() override;
  // "Aus Datei laden...": the values of the row of the same name in a
  // table file, and the block moved by the difference of the positions.
  void LoadFromFile(const std::string& table_file);
  int32_t Row() const { return row_; }
  const std::vector<std::string>& Placeholders() const { return placeholders_; }
  std::vector<QComboBox*> Choices;

 private:
  TRasterEngine& engine_;
  TDlg_Hough& window_;
  IDigitiserEditor& editor_;
  int32_t row_ = -1;
  std::vector<std::string> placeholders_;
};

class TDlg_HoughScale : public ui::CDialog {
 public:
  enum {
    IDD = 28643,
    IDC_UNIT = 101,
    IDC_M1 = 103,
    IDC_M2 = 105,
    IDC_SCALE = 106,
  };
  // The modal result of "Skalieren...".
  static constexpr int kScaleResult = 101;
  TDlg_HoughScale(TRasterEngine& engine, IDigitiserEditor& editor, QWidget* parent = nullptr);

  bool OnInitDialog() override;
  void OnOK() override;
  // Stores unit and scale (settings and georeference); false when a
  // number does not convert (nothing stored then).
  bool Store();

 private:
  TRasterEngine& engine_;
  IDigitiserEditor& editor_;
};
