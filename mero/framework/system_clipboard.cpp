#include "mero/framework/system_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace {

QClipboard* DesktopClipboard() {
  return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr
             ? QGuiApplication::clipboard()
             : nullptr;
}

}  // namespace

CSystemEntryClipboard::CSystemEntryClipboard() = default;
CSystemEntryClipboard::~CSystemEntryClipboard() = default;

std::shared_ptr<const CEntryMimeData> CSystemEntryClipboard::GetData() const {
  QClipboard* clipboard = DesktopClipboard();
  const QMimeData* mime = clipboard ? clipboard->mimeData() : nullptr;
  if (!mime) return nullptr;
  auto data = std::make_shared<CEntryMimeData>();
  for (const QString& format : mime->formats()) {
    // Only MIME types: the platform's own names of the same data
    // ("UTF8_STRING", "TARGETS") say nothing new.
    if (!format.contains(u'/')) continue;
    data->SetData(format, mime->data(format));
  }
  if (data->IsEmpty()) return nullptr;
  return data;
}

void CSystemEntryClipboard::SetData(std::unique_ptr<CEntryMimeData> data) {
  QClipboard* clipboard = DesktopClipboard();
  if (!clipboard) return;
  if (!data) {
    clipboard->clear();
    return;
  }
  auto* mime = new QMimeData;
  for (const auto& [format, bytes] : data->GetFormats()) {
    if (format == kPlainTextMimeType) {
      // Programs that ask for text in any encoding find it.
      mime->setText(QString::fromUtf8(bytes));
      continue;
    }
    mime->setData(format, bytes);
  }
  // The clipboard owns the data object.
  clipboard->setMimeData(mime);
}
