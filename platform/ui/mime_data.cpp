/*
 * Translates clipboard format names into MIME types and reads or writes a QMimeData under them.
 * The access functions share MimeTypeForFormat, so writer and reader must pass the same vendor
 * prefix to meet at the same type. Plain text goes through Qt's text methods, with UTF-8 on the
 * byte side.
 */
#include "platform/ui/mime_data.h"

#include <QMimeData>

#include "platform/ui/commands.h"

namespace ui {

// The checks run from special to general, and their comparisons are case-sensitive: "text" misses
// the plain text names and becomes "application/x-text".
QString MimeTypeForFormat(QStringView formatName, QStringView vendorPrefix) {
  if (formatName.contains(u'/')) return formatName.toString();
  if (formatName == u"Rich Text Format") return QStringLiteral("text/rtf");
  if (formatName == u"Text" || formatName == u"CF_TEXT" || formatName == u"CF_UNICODETEXT" ||
      formatName == u"CF_OEMTEXT")
    return QStringLiteral("text/plain");
  // A name equal to the prefix fails the size test, so no type ends in a bare hyphen.
  if (!vendorPrefix.isEmpty() && formatName.size() > vendorPrefix.size() &&
      formatName.startsWith(vendorPrefix)) {
    return QStringLiteral("application/x-") + vendorPrefix.toString().toLower() + u'-' +
           formatName.mid(vendorPrefix.size()).toString().toLower();
  }
  return QStringLiteral("application/x-") + formatName.toString().toLower();
}

unsigned RegisterClipboardFormat(QStringView formatName) {
  // One table for both, as the platform keeps format and message names.
  return RegisterWindowMessage(formatName);
}

QString ClipboardFormatName(unsigned id) {
  return RegisteredMessageName(id);
}

bool HasFormat(const QMimeData* data, QStringView formatName, QStringView vendorPrefix) {
  if (data == nullptr || formatName.isEmpty()) return false;
  const QString mime = MimeTypeForFormat(formatName, vendorPrefix);
  if (mime == u"text/plain") return data->hasText();
  return data->hasFormat(mime);
}

QByteArray GetFormatData(const QMimeData* data, QStringView formatName, QStringView vendorPrefix) {
  if (data == nullptr || formatName.isEmpty()) return {};
  const QString mime = MimeTypeForFormat(formatName, vendorPrefix);
  if (mime == u"text/plain") return data->text().toUtf8();
  // QMimeData returns an empty array for a type it lacks; HasFormat tells that apart from empty
  // content.
  return data->data(mime);
}

void SetFormatData(QMimeData* data, QStringView formatName, const QByteArray& bytes,
                   QStringView vendorPrefix) {
  if (data == nullptr || formatName.isEmpty()) return;
  const QString mime = MimeTypeForFormat(formatName, vendorPrefix);
  if (mime == u"text/plain")
    data->setText(QString::fromUtf8(bytes));
  else
    data->setData(mime, bytes);
}

}  // namespace ui
