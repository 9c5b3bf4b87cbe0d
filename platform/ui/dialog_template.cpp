/*
 * Translates control kinds to and from their script keywords through one shared table, and answers
 * tab order and id questions about template data. Everything is a plain lookup that changes no
 * template.
 */
#include "platform/ui/dialog_template.h"

#include <array>
#include <utility>

namespace ui {

namespace {

// Both lookups scan this table. Each kind and each word occurs once, so translating there and back
// gives the same value.
constexpr std::array<std::pair<ControlKind, const char*>, 16> kKeywords = {{
    {ControlKind::Static, "LTEXT"},
    {ControlKind::Edit, "EDITTEXT"},
    {ControlKind::PushButton, "PUSHBUTTON"},
    {ControlKind::DefPushButton, "DEFPUSHBUTTON"},
    {ControlKind::CheckBox, "CHECKBOX"},
    {ControlKind::RadioButton, "RADIOBUTTON"},
    {ControlKind::GroupBox, "GROUPBOX"},
    {ControlKind::ComboBox, "COMBOBOX"},
    {ControlKind::ListBox, "LISTBOX"},
    {ControlKind::ListControl, "LISTCONTROL"},
    {ControlKind::TreeControl, "TREECONTROL"},
    {ControlKind::TabControl, "TABCONTROL"},
    {ControlKind::DatePicker, "DATEPICKER"},
    {ControlKind::Spin, "SPIN"},
    {ControlKind::Progress, "PROGRESS"},
    {ControlKind::Custom, "CUSTOM"},
}};

}  // namespace

QString ControlKindKeyword(ControlKind kind) {
  for (const auto& [k, word] : kKeywords)
    if (k == kind) return QString::fromLatin1(word);
  return {};
}

// The match is exact and case-sensitive: "edittext" is not found. On failure kind keeps its
// previous value.
bool ControlKindFromKeyword(QStringView keyword, ControlKind& kind) {
  for (const auto& [k, word] : kKeywords) {
    if (keyword == QLatin1String(word)) {
      kind = k;
      return true;
    }
  }
  return false;
}

bool ControlTemplate::IsTabStop() const {
  // NOTABSTOP is tested first, so it wins when both bits are set.
  if (Has(style::NOTABSTOP)) return false;
  if (Has(style::TABSTOP)) return true;
  switch (kind) {
    case ControlKind::Static:
    case ControlKind::GroupBox:
    case ControlKind::Progress:
    case ControlKind::Spin:
      return false;
    case ControlKind::RadioButton:
      // Only the first button of a group is a stop; arrows move inside it.
      return Has(style::GROUP);
    default:
      return true;
  }
}

// The pointer leads into the controls vector, so adding or removing controls can invalidate it.
const ControlTemplate* DialogTemplate::FindControl(int wanted) const {
  for (const ControlTemplate& control : controls)
    if (control.id == wanted) return &control;
  return nullptr;
}

}  // namespace ui
