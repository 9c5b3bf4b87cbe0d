/*
 * Implements the property dialog of a digitised polygon and the scale dialog, plus the helpers
 * that read plan-head placeholders. A plan head is a table row whose name is a DXF file in the
 * library folder: its placeholders come from the block's texts, their values from the row's
 * remark, and OnOK writes the remark back in the same form. The property dialog fixes its row in
 * OnInitDialog, and loading from a file and OnOK both work on that row. The scale dialog sends
 * both of its closing buttons through Store, which keeps the engine settings and the georeference
 * in step.
 */
#include "rasterctl/recognition_dialogs/polygon_dialogs.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>

#include <algorithm>
#include <filesystem>

#include "platform/ui/prompt.h"
#include "platform/ui/qt_text.h"
#include "rasterctl/core/configuration.h"
#include "rasterctl/core/edit_checks.h"
#include "rasterctl/core/engine_context.h"
#include "rasterctl/core/raster_messages.h"
#include "rasterctl/recognition/digitiser_table.h"
#include "rasterctl/recognition_dialogs/dialog_fields.h"
#include "rasterctl/recognition_dialogs/digitiser_editor.h"
#include "rasterctl/recognition_dialogs/digitiser_window.h"
#include "rasterctl/vector/decimal_numbers.h"
#include "rasterctl/vector/dxf_reader.h"
#include "rasterctl/vector/georeference.h"
#include "rasterctl/vector/layers.h"
#include "rasterctl/vector/vector_element.h"
#include "rasterctl/vector/vector_list.h"
#include "rasterctl/vector/vector_state.h"

namespace {

// Goes through QString so that umlauts are lowered too, which a bytewise tolower would not do in
// UTF-8.
std::string LowerPlaceholderText(const std::string& text) {
  return QString::fromStdString(text).toLower().toStdString();
}

}  // namespace

// Imports into an engine and list of its own, so the block never enters the user's drawing. A text
// counts only if it is wholly enclosed in angle brackets with something between them; "<>" is too
// short. Repeats are dropped by exact comparison, so "<typ>" and "<Typ>" would both stay.
std::vector<std::string> BlockPlaceholders(const std::string& dxf_file) {
  std::vector<std::string> found;
  TRasterEngine engine;
  TVecList block(engine);
  ImportDxf(block, dxf_file);
  for (int32_t i = 0; i < block.Texts.Count() && found.size() < 12; ++i) {
    const std::string& t = block.Texts.GetText(i)->Text;
    if (t.size() < 3 || t.front() != '<' || t.back() != '>') continue;
    if (std::find(found.begin(), found.end(), t) == found.end()) found.push_back(t);
  }
  return found;
}

// Searches in a lowered copy but cuts the value from the remark itself, so the value keeps its
// case. In "<typ>Schnitt<geschoss>ERDGESCHOSS" the first placeholder is at 0, its value starts at
// 5 and the next "<" is at 12, giving "Schnitt"; after the second there is no further "<", so the
// rest of the remark is taken.
std::vector<std::string> PlaceholderValues(const std::string& remark,
                                           const std::vector<std::string>& placeholders) {
  std::vector<std::string> values;
  const std::string lower = LowerPlaceholderText(remark);
  for (const std::string& p : placeholders) {
    const size_t at = lower.find(LowerPlaceholderText(p));
    if (at == std::string::npos) {
      // An empty entry keeps the result parallel to the placeholders; callers pair the two by
      // index.
      values.emplace_back();
      continue;
    }
    const size_t from = at + p.size();
    const size_t to = remark.find('<', from);
    values.push_back(remark.substr(from, to == std::string::npos ? std::string::npos : to - from));
  }
  return values;
}

std::vector<std::string> PlaceholderChoices(const std::string& placeholder) {
  const std::string p = LowerPlaceholderText(placeholder);
  if (p == "<typ>") return {"Grundriss", "Ansicht", "Schnitt"};
  if (p == "<geschoss>")
    return {"3. UNTERGESCHOSS", "2. UNTERGESCHOSS", "1. UNTERGESCHOSS", "ERDGESCHOSS",
            "1. OBERGESCHOSS",  "2. OBERGESCHOSS",  "3. OBERGESCHOSS",  "4. OBERGESCHOSS",
            "5. OBERGESCHOSS",  "6. OBERGESCHOSS",  "7. OBERGESCHOSS"};
  return {};
}

// --- TDlg_HoughOpt ------------------------------------------------------------------

TDlg_HoughOpt::TDlg_HoughOpt(TRasterEngine& engine, TDlg_Hough& window, IDigitiserEditor& editor,
                             QWidget* parent)
    : ui::CDialog(IDD, parent), engine_(engine), window_(window), editor_(editor) {
  // Row 0 is the header, so positions run from 1 to RowCount - 1; the max keeps the range valid
  // for a table without polygons.
  BindSpinField(*this, IDC_POSITION, IDC_SPIN, 5, 1, std::max(1, window.Table.Grid.RowCount() - 1));
  MapCommand(IDC_LOAD, [this] {
    ui::FileDialogRequest request;
    request.filter = QStringLiteral("FMF|*.fmf");
    request.initialPath = Q(engine_.RasterSettings.VectorFolder);
    request.parent = this;
    if (const std::optional<QString> file = ui::GetOpenFileName(request))
      LoadFromFile(file->toStdString());
  });
}

// Takes the selected row once, fills the layer list and, for a plan head, adds one editable combo
// box per placeholder.
bool TDlg_HoughOpt::OnInitDialog() {
  const TDigitiserTable& table = window_.Table;
  row_ = window_.SelectedRow();
  if (auto* combo = GetDlgItemAs<QComboBox>(IDC_LAYER)) {
    // The index in the list is what OnOK passes on as the layer, so there must be one item per
    // layer in the order of Layers, even for a layer without a name, which shows its number.
    for (const TLayer& layer : VectorState(engine_).Layers) {
      std::string text = layer.Name;
      if (!layer.FmName.empty() && layer.FmName != layer.Name) text += " - " + layer.FmName;
      combo->addItem(Q(text.empty() ? std::to_string(layer.Number) : text));
    }
    combo->setCurrentIndex(std::clamp(editor_.Polygons().MarkedLayer(), 0, combo->count() - 1));
  }
  SetDlgItemText(IDC_POSITION, QString::number(std::max(1, row_)));
  SetDlgItemText(IDC_GROUP,
                 row_ > 0 ? Q(table.Grid.Cell(kAreaNumber, row_)) : QStringLiteral("Error"));
  const std::string name = row_ > 0 ? table.Grid.Cell(kAreaName, row_) : std::string();
  const std::string block = GetLibraryFolder(engine_) + name;
  std::error_code ec;
  // The name must contain ".dxf" in lower case, must have no ".." that could lead out of the
  // library folder, and must be an existing file. The error_code overload makes a failed lookup
  // count as no plan head instead of throwing.
  const bool plan_head = name.find(".dxf") != std::string::npos &&
                         name.find("..") == std::string::npos &&
                         std::filesystem::is_regular_file(block, ec);
  if (plan_head) {
    placeholders_ = BlockPlaceholders(block);
    const std::vector<std::string> values =
        PlaceholderValues(table.Grid.Cell(kAreaRemark, row_), placeholders_);
    ShowDlgItem(IDC_PLAN_HEAD, true);
    const QRect screen = QGuiApplication::primaryScreen()
                             ? QGuiApplication::primaryScreen()->availableGeometry()
                             : QRect(0, 0, 1024, 768);
    // Stretches the dialog to nearly the screen height, as up to 12 placeholders need 40 pixels
    // each.
    setGeometry(x(), screen.top() + 20, width(), screen.height() - 80);
    QWidget* group = GetDlgItem(IDC_PLAN_HEAD);
    const int top = group ? group->geometry().top() : 180;
    if (group)
      group->setGeometry(group->x(), top, group->width(), 40 * int(placeholders_.size()) + 40);
    for (size_t i = 0; i < placeholders_.size(); ++i) {
      auto* label = new QLabel(Q(placeholders_[i]), this);
      // Each placeholder takes a 40-pixel band: for i = 1 the label starts at top + 56 and its box
      // at top + 70, ending at top + 92, before the next label at top + 96.
      label->setGeometry(16, top + 40 * int(i) + 16, 281, 14);
      label->show();
      auto* choice = new QComboBox(this);
      choice->setEditable(true);
      for (const std::string& c : PlaceholderChoices(placeholders_[i])) choice->addItem(Q(c));
      choice->setCurrentText(Q(values[i]));
      choice->setGeometry(16, top + 40 * int(i) + 30, 281, 22);
      choice->show();
      // Kept in placeholder order, since LoadFromFile and OnOK match boxes and placeholders by
      // index. The dialog owns the boxes as their Qt parent.
      Choices.push_back(choice);
    }
    if (!Choices.empty()) Choices.front()->setFocus();
  } else if (auto* e = GetDlgItem(IDC_POSITION)) {
    e->setFocus();
  }
  window_.SelectRow(row_, true);
  return false;
}

// Uses the first row in the file whose name equals this row's name, ignoring case; without a match
// nothing changes. The values only fill the combo boxes and reach the remark in OnOK, while the
// block is moved at once.
void TDlg_HoughOpt::LoadFromFile(const std::string& table_file) {
  TDigitiserTable& table = window_.Table;
  if (row_ <= 0) return;
  // A separate grid receives the file, so the window's own table is not replaced.
  TStringGrid other(kAreaColumns, 1);
  if (!LoadGridFromText(table_file, other, 0)) {
    ReportGridTooLarge(engine_, table_file);
    return;
  }
  const std::string name = LowerPlaceholderText(table.Grid.Cell(kAreaName, row_));
  for (int32_t r = 1; r < other.RowCount(); ++r) {
    if (LowerPlaceholderText(other.Cell(kAreaName, r)) != name) continue;
    const std::vector<std::string> values =
        PlaceholderValues(other.Cell(kAreaRemark, r), placeholders_);
    for (size_t i = 0; i < Choices.size() && i < values.size(); ++i)
      Choices[i]->setCurrentText(Q(values[i]));
    int32_t ox = 0, oy = 0;
    // Both coordinates must parse, otherwise the block stays where it is and only the values are
    // taken over.
    if (ParseInt32(other.Cell(kAreaX, r), ox) && ParseInt32(other.Cell(kAreaY, r), oy)) {
      const int32_t x = table.RowX(row_), y = table.RowY(row_);
      TRect box{};
      // The chain must be selected first, because MoveMarked shifts whatever is marked. With the
      // row at (20, 0) and the file at (50, 10), the shift is (30, 10).
      editor_.Polygons().SelectChain(x, y, box);
      editor_.Polygons().MoveMarked(false, ox - x, oy - y);
      // The row goes with its block: the table keeps a row's own columns
      // with the polygon that starts where the row says.
      table.Grid.SetCell(kAreaX, row_, other.Cell(kAreaX, r));
      table.Grid.SetCell(kAreaY, row_, other.Cell(kAreaY, r));
    }
    return;
  }
}

// Applies layer, then remark, then position. The remark has to be in the table before the row is
// moved or the table refreshed, so that both work with the new text. Without a selected row the
// dialog just closes.
void TDlg_HoughOpt::OnOK() {
  TDigitiserTable& table = window_.Table;
  if (row_ > 0) {
    bool ok = false;
    const int position = GetDlgItemText(IDC_POSITION).trimmed().toInt(&ok);
    if (auto* combo = GetDlgItemAs<QComboBox>(IDC_LAYER))
      editor_.Polygons().SetLayerOfMarked(std::max(0, combo->currentIndex()));
    if (!placeholders_.empty()) {
      // Builds the whole remark anew in the form PlaceholderValues reads. An empty value leaves
      // its placeholder in place, as in "<typ>Ansicht<geschoss>".
      std::string remark;
      for (size_t i = 0; i < placeholders_.size() && i < Choices.size(); ++i)
        remark += placeholders_[i] + Choices[i]->currentText().toStdString();
      table.Grid.SetCell(kAreaRemark, row_, remark);
      table.Changed = true;
    }
    // A position beyond the table is clamped: with three polygons, 9 becomes 3. If the text is not
    // a number or the position is unchanged, the table is only refreshed, with zoom for a plan
    // head.
    if (ok && position != row_)
      window_.MoveRow(row_, std::clamp(position, 1, table.Grid.RowCount() - 1));
    else
      window_.RefreshTable(true, false, !placeholders_.empty());
  }
  EndDialog(ui::IDOK);
}

// --- TDlg_HoughScale ----------------------------------------------------------------

TDlg_HoughScale::TDlg_HoughScale(TRasterEngine& engine, IDigitiserEditor& editor, QWidget* parent)
    : ui::CDialog(IDD, parent), engine_(engine), editor_(editor) {
  // The order is fixed: the index of an item is the unit number that Store writes and OnInitDialog
  // selects.
  if (auto* combo = GetDlgItemAs<QComboBox>(IDC_UNIT))
    for (const char* unit :
         {"[mm]", "[cm]", "[m]eter", "[km]", "[in]ch", "[ft] foot", "[mi]le", "[pixel]"})
      combo->addItem(QString::fromUtf8(unit));
  MapCommand(IDC_SCALE, [this] {
    // The distinct result tells the caller to go on with rescaling; if Store fails, the dialog
    // stays open.
    if (Store()) EndDialog(kScaleResult);
  });
}

bool TDlg_HoughScale::OnInitDialog() {
  // The fields start from the georeference, not from the engine settings, which may hold another
  // scale.
  const TGeoRef& g = editor_.GeoRef();
  if (auto* combo = GetDlgItemAs<QComboBox>(IDC_UNIT))
    combo->setCurrentIndex(std::clamp(static_cast<int>(g.Unit), 0, combo->count() - 1));
  SetDlgItemText(IDC_M1, FieldNumber(g.ScaleX));
  SetDlgItemText(IDC_M2, FieldNumber(g.ScaleY));
  return true;
}

// Converts both numbers before writing anything, so an error in the second leaves the first
// unstored as well.
bool TDlg_HoughScale::Store() {
  double m1 = 0, m2 = 0;
  try {
    m1 = ParseEditFloat(FieldText(*this, IDC_M1));
    m2 = ParseEditFloat(FieldText(*this, IDC_M2));
  } catch (const TEditConversionError& e) {
    MsgBoxError(engine_, e.what());
    return false;
  }
  const auto* combo = GetDlgItemAs<QComboBox>(IDC_UNIT);
  // Without a combo box the unit falls back to 7, the "[pixel]" entry; a box with no selection
  // (-1) gives 0, "[mm]".
  const int unit = combo ? std::max(0, combo->currentIndex()) : 7;
  TRasterSettings& s = engine_.RasterSettings;
  s.MeasureUnit = unit;
  s.ScaleNumerator = m1;
  s.ScaleDenominator = m2;
  TGeoRef& g = editor_.GeoRef();
  g.SetUnit(static_cast<uint32_t>(unit));
  g.SetScale(m1, m2);
  // Comes after the setters so that the georeference ends up unmodified whatever they did to the
  // flag.
  g.ClearModified();
  editor_.UpdateStatusPanels();
  return true;
}

void TDlg_HoughScale::OnOK() {
  // After a conversion error the dialog stays open with the typed text.
  if (Store()) EndDialog(ui::IDOK);
}
