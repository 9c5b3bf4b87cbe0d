// Small helpers of the recognition windows' fields: the text of a field as
// the engine's UTF-8, the caption of a check box or label without its "&",
// a real written with "." as the edit checks read it, and the arrows of a
// whole-number field stepping it within its range.
#pragma once

#include <QString>

#include <string>

#include "platform/ui/dialog_builder.h"

std::string FieldText(const ui::CControlHost& host, int id);
std::string Caption(const ui::CControlHost& host, int id);
QString FieldNumber(double value);
void BindSpinField(ui::CControlHost& host, int edit_id, int spin_id, int max_length, int minimum,
                   int maximum);
