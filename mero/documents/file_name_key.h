// The key by which the folders know the files of their documents: the file
// name upper-cased, as QString::toUpper makes it. Names of ASCII
// characters (nearly all) are upper-cased here directly; the general case
// conversion costs a thousand instructions a name, which a folder of
// thousands of documents pays on every expansion.
#pragma once

#include <QString>

#include <utility>

inline QString FileNameKey(const QString& name) {
  const qsizetype size = name.size();
  const QChar* text = name.constData();
  bool lower = false;
  for (qsizetype i = 0; i < size; ++i) {
    if (text[i].unicode() >= 0x80) return name.toUpper();
    if (text[i].unicode() >= u'a' && text[i].unicode() <= u'z') lower = true;
  }
  if (!lower) return name;
  QString key(size, Qt::Uninitialized);
  QChar* out = key.data();
  for (qsizetype i = 0; i < size; ++i) {
    const char16_t c = text[i].unicode();
    out[i] = QChar(c >= u'a' && c <= u'z' ? char16_t(c - u'a' + u'A') : c);
  }
  return key;
}

// The same for a text of its own, upper-cased in place.
inline QString FileNameKey(QString&& name) {
  const qsizetype size = name.size();
  const QChar* text = name.constData();
  for (qsizetype i = 0; i < size; ++i)
    if (text[i].unicode() >= 0x80) return name.toUpper();
  QChar* out = name.data();
  for (qsizetype i = 0; i < size; ++i) {
    const char16_t c = out[i].unicode();
    if (c >= u'a' && c <= u'z') out[i] = QChar(char16_t(c - u'a' + u'A'));
  }
  return std::move(name);
}
