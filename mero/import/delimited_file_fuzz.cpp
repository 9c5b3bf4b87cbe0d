// Fuzz entry of the readers of delimited text files: the first byte of the
// input chooses the separator (semicolon, comma, tab, none, a bar or the
// Windows-1252 byte of "§"), the rest is the file. The file is read row by
// row to its end, as the import run reads it, and its header line is split
// into column names, as the form pages take them. Both end; every row holds
// at least one field and comes from bytes of the file, so there are no more
// rows than line ends and no more characters than bytes; the reader ends at
// the file's size unless it reports why it stopped; the column names are
// the first row the run reads. The corpus holds files written by Python's csv
// module (quotes, separators and line breaks inside fields, Windows-1252,
// UTF-8 with and without its byte order mark, UTF-16) and files cut inside
// a quote.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include <QChar>
#include <QString>
#include <QStringList>

#include "mero/import/import_run.h"
#include "mero/import/text_file_request.h"
#include "platform/win/common_test_support.h"
#include "platform/win/fuzz_test_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static test_support::CTempFolder folder("delimited-file-fuzz");
  if (!folder.IsValid() || size == 0) return 0;
  static const QChar kSeparators[] = {u';', u',', u'\t', QChar(0), u'|', QChar(0x00A7)};
  const QChar separator = kSeparators[data[0] % std::size(kSeparators)];
  const uint8_t* file = data + 1;
  const size_t length = size - 1;
  const std::string path = folder.File("daten.csv");
  if (!test_support::WriteBinaryFile(path, file, length)) return 0;
  const QString name = QString::fromStdString(path);

  const size_t line_ends = static_cast<size_t>(
      std::count_if(file, file + length, [](uint8_t b) { return b == '\r' || b == '\n'; }));
  CDelimitedReader reader(separator);
  QString error;
  test_support::FuzzCheck(reader.Open(name, &error));
  // A file in UTF-16 is read as its UTF-8 form: at most three bytes for
  // every two (and for a last odd one).
  const bool utf16 =
      length >= 2 && ((file[0] == 0xFF && file[1] == 0xFE) || (file[0] == 0xFE && file[1] == 0xFF));
  test_support::FuzzCheck(utf16 ? reader.GetSize() <= static_cast<qint64>(length / 2 * 3 + 3)
                                : reader.GetSize() == static_cast<qint64>(length));
  size_t rows = 0, characters = 0;
  QStringList fields;
  while (reader.ReadRow(fields)) {
    test_support::FuzzCheck(!fields.isEmpty());
    for (const QString& field : fields) characters += static_cast<size_t>(field.size());
    test_support::FuzzCheck(++rows <= line_ends + 1);
    test_support::FuzzCheck(reader.GetPosition() <= reader.GetSize());
  }
  test_support::FuzzCheck(characters <= length);
  test_support::FuzzCheck(!reader.GetError().isEmpty() || reader.GetPosition() == reader.GetSize());

  // The column names are the first row the run reads (the one it skips as
  // the header line), whatever the encoding and quoting.
  const QStringList names = ReadColumnNames(name, separator);
  CDelimitedReader first(separator);
  test_support::FuzzCheck(first.Open(name, &error));
  QStringList row;
  if (first.ReadRow(row))
    test_support::FuzzCheck(names == row);
  else
    test_support::FuzzCheck(names.isEmpty());
  return 0;
}
