#include "mero/framework/entry_clipboard.h"
#include "mero/services/clipboard_text.h"

QByteArray CEntryMimeData::GetData(const QString& mimeType) const {
  auto it = m_formats.find(mimeType);
  return it == m_formats.end() ? QByteArray() : it->second;
}

QString MimeTypeOfFormat(const QString& formatName) {
  return ClipboardMimeTypeOfFormat(formatName);
}

IEntryClipboard::~IEntryClipboard() = default;

namespace {
IEntryClipboard* g_pClipboard = nullptr;
}

void SetEntryClipboard(IEntryClipboard* clipboard) {
  g_pClipboard = clipboard;
}

IEntryClipboard& GetEntryClipboard() {
  static CMemoryClipboard memory;
  return g_pClipboard ? *g_pClipboard : memory;
}
