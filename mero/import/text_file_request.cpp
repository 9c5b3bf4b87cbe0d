#include "mero/import/text_file_request.h"

#include <QComboBox>
#include <QFile>

#include <string>
#include <string_view>

#include "mero/framework/tree_entry.h"
#include "mero/services/text_utils.h"
#include "platform/win/codepage.h"

IMPLEMENT_TREE_REQUEST(CTextFileRequest)

namespace {

// Fields longer than this break at their next blank.
constexpr int kColumnNameLimit = 32000;
// The header line is read in blocks of this size until its end.
constexpr qint64 kReadBlock = 4096;
// A line longer than this is not a header line (a binary file, say).
constexpr qint64 kLongestHeader = 16 * 1024 * 1024;

}  // namespace

QStringList ReadColumnNames(const QString& fileName, QChar separator) {
  if (fileName.isEmpty()) return {};
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly)) return {};
  std::string line;
  bool read = false;
  for (;;) {
    const QByteArray block = file.read(kReadBlock);
    if (block.isEmpty()) break;
    read = true;
    const std::string_view bytes(block.constData(), static_cast<size_t>(block.size()));
    const size_t end = bytes.find_first_of("\r\n");
    line.append(bytes.substr(0, end));
    if (end != std::string_view::npos) break;
    if (static_cast<qint64>(line.size()) > kLongestHeader) return {};
  }
  if (!read) return {};
  return SplitQuotedFields(QString::fromStdString(Cp1252ToUtf8(line)), separator, kColumnNameLimit);
}

void FillColumnNames(CTreeEntry* entry, QComboBox* combo) {
  if (!entry || !combo) return;
  CTextFileRequest request;
  entry->HandleRequestUp(&request);
  for (const QString& name : ReadColumnNames(request.GetFileName(), request.GetSeparator()))
    combo->addItem(name);
}
