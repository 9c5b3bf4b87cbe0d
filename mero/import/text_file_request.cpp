#include "mero/import/text_file_request.h"

#include <QComboBox>

#include "mero/framework/tree_entry.h"
#include "mero/import/import_run.h"

IMPLEMENT_TREE_REQUEST(CTextFileRequest)

namespace {

// A row longer than this is not a header line (a binary file, say).
constexpr qint64 kLongestHeader = 16 * 1024 * 1024;

}  // namespace

QStringList ReadColumnNames(const QString& fileName, QChar separator) {
  if (fileName.isEmpty()) return {};
  // The import run's reader: the same encoding (UTF-8 after a byte order
  // mark, else Windows-1252), quoting and line ends, and the row it skips
  // as the header is the row whose fields are the names.
  CDelimitedReader reader(separator);
  reader.SetLongestRow(kLongestHeader);
  if (!reader.Open(fileName, nullptr)) return {};
  QStringList names;
  if (!reader.ReadRow(names)) return {};
  return names;
}

void FillColumnNames(CTreeEntry* entry, QComboBox* combo) {
  if (!entry || !combo) return;
  CTextFileRequest request;
  entry->HandleRequestUp(&request);
  for (const QString& name : ReadColumnNames(request.GetFileName(), request.GetSeparator()))
    combo->addItem(name);
}
