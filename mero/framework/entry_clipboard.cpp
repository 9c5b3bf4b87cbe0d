/*
 * Reads formats and local file names out of entry clipboard data, and keeps the process-wide
 * clipboard that entries use.
 */
#include "mero/framework/entry_clipboard.h"
#include "mero/services/clipboard_text.h"

#include <QUrl>

QByteArray CEntryMimeData::GetData(const QString& mimeType) const {
  auto it = m_formats.find(mimeType);
  return it == m_formats.end() ? QByteArray() : it->second;
}

QString MimeTypeOfFormat(const QString& formatName) {
  return ClipboardMimeTypeOfFormat(formatName);
}

QStringList LocalFilesOfData(const CEntryMimeData& data) {
  QStringList files;
  const QList<QByteArray> lines = data.GetData(kUriListMimeType).split('\n');
  for (QByteArray line : lines) {
    // Trimming also drops the carriage return that splitting at the newline leaves behind.
    line = line.trimmed();
    if (line.isEmpty() || line.startsWith('#')) continue;
    const QUrl url = QUrl::fromEncoded(line, QUrl::StrictMode);
    if (url.isValid() && url.isLocalFile()) files << url.toLocalFile();
  }
  return files;
}

IEntryClipboard::~IEntryClipboard() = default;

namespace {
IEntryClipboard* g_pClipboard = nullptr;
}

// The pointer is not owned; the caller resets it with null before its clipboard goes away, and the
// static one below takes over.
void SetEntryClipboard(IEntryClipboard* clipboard) {
  g_pClipboard = clipboard;
}

IEntryClipboard& GetEntryClipboard() {
  static CMemoryClipboard memory;
  return g_pClipboard ? *g_pClipboard : memory;
}
