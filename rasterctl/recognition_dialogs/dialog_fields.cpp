/*
 * Moves text between dialog fields and the engine's strings, and ties a pair of arrow buttons to a
 * whole-number edit.
 */
#include "rasterctl/recognition_dialogs/dialog_fields.h"

#include <QLineEdit>

#include <algorithm>

#include "rasterctl/vector/decimal_numbers.h"

std::string FieldText(const ui::CControlHost& host, int id) {
  return host.GetDlgItemText(id).trimmed().toStdString();
}

std::string Caption(const ui::CControlHost& host, int id) {
  return host.GetDlgItemText(id).remove(QLatin1Char('&')).toStdString();
}

QString FieldNumber(double value) {
  return QString::fromStdString(FormatGeneral(value, '.'));
}

void BindSpinField(ui::CControlHost& host, int edit_id, int spin_id, int max_length, int minimum,
                   int maximum) {
  auto* edit = host.GetDlgItemAs<QLineEdit>(edit_id);
  if (!edit) return;
  edit->setMaxLength(max_length);
  auto* spin = host.GetDlgItemAs<ui::CSpinButtons>(spin_id);
  if (!spin) return;
  QObject::connect(spin, &ui::CSpinButtons::stepped, edit, [edit, minimum, maximum](int delta) {
    bool ok = false;
    const int value = edit->text().trimmed().toInt(&ok);
    // Text that is no whole number starts again at the minimum. With a range of 1 to 32, "31" and
    // a step of 2 give 32, and an empty field gives 1 whatever the step.
    edit->setText(QString::number(std::clamp(ok ? value + delta : minimum, minimum, maximum)));
  });
}
