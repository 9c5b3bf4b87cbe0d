// Clipboard and drag formats as MIME types. A registered clipboard format
// name travels as "application/x-" plus the lower-cased name; a name that
// starts with the program's vendor prefix gets a hyphen after it
// ("VantoProjekt" with prefix "Vanto" is "application/x-vanto-projekt").
// "Rich Text Format" is "text/rtf" and the plain text formats ("Text",
// "CF_TEXT", "CF_UNICODETEXT") are "text/plain"; a name with a "/" is
// already a MIME type.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

class QMimeData;

namespace ui {

QString MimeTypeForFormat(QStringView formatName, QStringView vendorPrefix = {});

// A process-wide id for a format name (the same name, in any case, gives
// the same id; ids are shared with RegisterWindowMessage, as on the
// platform the program came from). 0 for an empty name.
unsigned RegisterClipboardFormat(QStringView formatName);
// The name of a registered format id; empty when unknown.
QString ClipboardFormatName(unsigned id);

// The data object's bytes of a format; empty when it does not offer it.
bool HasFormat(const QMimeData* data, QStringView formatName, QStringView vendorPrefix = {});
QByteArray GetFormatData(const QMimeData* data, QStringView formatName,
                         QStringView vendorPrefix = {});
void SetFormatData(QMimeData* data, QStringView formatName, const QByteArray& bytes,
                   QStringView vendorPrefix = {});

}  // namespace ui
