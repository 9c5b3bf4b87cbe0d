// Small text helpers of the dialogs: UTF-8 strings as Qt's QString and back,
// and the text of an edit field.
#pragma once

#include <QLineEdit>
#include <QString>

#include <string>

inline QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

inline std::string S(const QString& text) {
  return text.toStdString();
}

// The field's text as UTF-8 (empty without a field).
inline std::string S(const QLineEdit* edit) {
  return edit ? edit->text().toStdString() : std::string();
}
