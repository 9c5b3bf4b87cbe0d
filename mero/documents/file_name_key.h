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
  // Up to the first lower-case letter the key is the name.
  qsizetype first = 0;
  for (; first < size; ++first) {
    const char16_t c = text[first].unicode();
    if (c >= 0x80) return name.toUpper();
    if (c >= u'a' && c <= u'z') break;
  }
  if (first == size) return name;
  QString key(size, Qt::Uninitialized);
  QChar* out = key.data();
  for (qsizetype i = 0; i < first; ++i) out[i] = text[i];
  for (qsizetype i = first; i < size; ++i) {
    const char16_t c = text[i].unicode();
    if (c >= 0x80) return name.toUpper();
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
