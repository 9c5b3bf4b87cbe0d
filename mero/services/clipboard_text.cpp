#include "mero/services/clipboard_text.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/ui/mime_data.h"
#include "platform/win/codepage.h"

namespace {

QClipboard* Clipboard() {
  return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr
             ? QGuiApplication::clipboard()
             : nullptr;
}

// The clipboard's text as Windows-1252 bytes; false when it holds none.
// Characters that Windows-1252 lacks become "?", as the system's own
// conversion to the single-byte text form does.
bool ClipboardBytes(std::string& bytes) {
  QClipboard* clipboard = Clipboard();
  if (clipboard == nullptr) return false;
  const QMimeData* data = clipboard->mimeData();
  if (data == nullptr || !data->hasText()) return false;
  bytes = Utf8ToCp1252(data->text().toStdString());
  return true;
}

}  // namespace

QString ClipboardMimeTypeOfFormat(const QString& formatName) {
  // The program's own formats are named "Vanto" plus a class word.
  return ui::MimeTypeForFormat(formatName, u"Vanto");
}

bool HasClipboardFormat(const QMimeData* data, const QString& formatName) {
  if (data == nullptr || formatName.isEmpty()) return false;
  return data->hasFormat(ClipboardMimeTypeOfFormat(formatName));
}

BOOL GetClipboardText(char* buffer, int length, HWND /*window*/) {
  if (buffer == nullptr || length <= 0) return FALSE;
  std::string bytes;
  if (!ClipboardBytes(bytes)) return FALSE;
  const size_t n = std::min(bytes.size(), static_cast<size_t>(length - 1));
  std::memcpy(buffer, bytes.data(), n);
  buffer[n] = '\0';
  return TRUE;
}

BOOL GetClipboardTextSize(DWORD& size, HWND /*window*/) {
  std::string bytes;
  if (!ClipboardBytes(bytes)) return FALSE;
  size = static_cast<DWORD>(std::min<size_t>(bytes.size() + 1, 0xFFFFFFFFu));
  return TRUE;
}

BOOL SetClipboardText(const char* text, HWND /*window*/) {
  if (text == nullptr) return FALSE;
  return SetClipboardText(QString::fromStdString(Cp1252ToUtf8(text)));
}

BOOL SetClipboardText(const QString& text) {
  QClipboard* clipboard = Clipboard();
  if (clipboard == nullptr) return FALSE;
  clipboard->setText(text);
  return TRUE;
}
