// The entry checks of the raster program's dialogs before they close with
// OK, the spin buttons of their number fields, and their folder picker.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace ui {
class CControlHost;
}
class QWidget;
class TRasterEngine;

// Runs the checks in order (each throws TEditConversionError with its
// message, edit_checks.h); the first failing one's message is shown in an
// error box in front of the dialog and false is answered. The box is shown
// also while the engine keeps its own messages quiet (control mode): the
// user who pressed OK in front of the dialog learns why it stays open. The
// message is kept as the engine's last message.
bool CheckDialogEntries(TRasterEngine& Engine, QWidget* Dialog,
                        const std::vector<std::function<void()>>& Checks);

// The field's arrow buttons step its value within the range; the field
// takes at most MaxLength characters.
void BindSpinButtons(ui::CControlHost& Host, int EditId, int SpinId, int MaxLength, int Minimum,
                     int Maximum);

// The label text of a control without the "&" of its shortcut.
std::string LabelText(const ui::CControlHost& Host, int LabelId);

// The folder the user picks (through the program's prompt), starting at
// the initial folder; empty when cancelled.
std::string PickFolder(QWidget* Parent, const std::string& Initial, const std::string& Title);
