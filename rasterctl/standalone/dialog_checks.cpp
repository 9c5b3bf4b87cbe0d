/*
 * Gives the program's dialogs four independent helpers: running entry checks until one throws,
 * stepping a number field from its arrow buttons, reading a label's plain text and asking for a
 * folder. They keep no state of their own; a failed check leaves its message in the engine that
 * was passed in.
 */
#include "rasterctl/standalone/dialog_checks.h"

#include <QLineEdit>
#include <algorithm>

#include "platform/ui/dialog_builder.h"
#include "platform/ui/prompt.h"
#include "rasterctl/core/edit_checks.h"
#include "rasterctl/core/engine_context.h"

bool CheckDialogEntries(TRasterEngine& engine, QWidget* dialog,
                        const std::vector<std::function<void()>>& checks) {
  try {
    for (const auto& check : checks) check();
  } catch (const TEditConversionError& e) {
    engine.LastMessageText = e.what();
    ui::MessageBox(QString::fromUtf8(e.what()), ui::MB_OK | ui::MB_ICONERROR, dialog);
    return false;
  }
  return true;
}

void BindSpinButtons(ui::CControlHost& host, int edit_id, int spin_id, int max_length, int minimum,
                     int maximum) {
  auto* edit = host.GetDlgItemAs<QLineEdit>(edit_id);
  if (!edit) return;
  edit->setMaxLength(max_length);
  if (auto* spin = host.GetDlgItemAs<ui::CSpinButtons>(spin_id)) {
    // The field is the connection's context object, so Qt drops the connection once the field is
    // destroyed. Text that is no number counts as the minimum: in a range of 1 to 10, "9" stepped
    // by 5 gives 10 and "abc" gives 1.
    QObject::connect(spin, &ui::CSpinButtons::stepped, edit, [edit, minimum, maximum](int delta) {
      bool ok = false;
      const int value = edit->text().trimmed().toInt(&ok);
      edit->setText(QString::number(std::clamp(ok ? value + delta : minimum, minimum, maximum)));
    });
  }
}

std::string LabelText(const ui::CControlHost& host, int label_id) {
  return host.GetDlgItemText(label_id).remove(QLatin1Char('&')).toStdString();
}

std::string PickFolder(QWidget* parent, const std::string& initial, const std::string& title) {
  const std::optional<QString> folder = ui::Prompt().BrowseForFolder(
      QString::fromStdString(title), QString::fromStdString(initial), parent);
  return folder ? folder->toStdString() : std::string();
}
