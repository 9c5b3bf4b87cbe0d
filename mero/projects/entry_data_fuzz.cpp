// Fuzz entry of the clipboard and drag data of entries: the input is a type
// word, a zero byte and the data of that class's clipboard format, read as
// a paste or a drop reads it. An entry that reads must store again, and
// what it stores must read back whole and store to the same bytes; data
// that does not read gives no entry.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <QByteArray>
#include <QString>

#include "mero/framework/entry_class.h"
#include "mero/framework/entry_clipboard.h"
#include "mero/projects/entry_factory.h"
#include "platform/mfc/archive.h"
#include "platform/win/fuzz_test_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  [[maybe_unused]] static const bool registered = (RegisterProjectClasses(), true);
  const auto* end = static_cast<const uint8_t*>(std::memchr(data, 0, size));
  if (!end) return 0;
  const QString word =
      QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(end - data));
  const CEntryClassInfo* info = FindEntryClass(word);
  if (!info) return 0;
  const size_t skip = static_cast<size_t>(end - data) + 1;
  CEntryMimeData mime;
  mime.SetData(info->GetMimeType(), QByteArray(reinterpret_cast<const char*>(data + skip),
                                               static_cast<qsizetype>(size - skip)));
  std::unique_ptr<CTreeEntry> entry{CPatternEntry::FromDataObject(mime, word)};
  if (!entry) return 0;
  const QByteArray stored = entry->StoredBytes(QString());
  std::unique_ptr<CTreeEntry> again{CreateEntryByType(word)};
  test_support::FuzzCheck(again != nullptr);
  CArchive reread = CArchive::ForLoading(stored);
  again->Serialize(reread);
  test_support::FuzzCheck(reread.GetBytesLeft() == 0);
  test_support::FuzzCheck(again->StoredBytes(QString()) == stored);
  return 0;
}
