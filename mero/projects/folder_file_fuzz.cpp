// Fuzz entry of the folder-file reader: the input is read as an
// "Ordner.inf" (an archive with a file name, so every list is read). A
// record that reads must store again, and what it stores must read back to
// the same bytes; a record that does not read must fail with the archive's
// exception, never with a crash or an allocation beyond the data.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "mero/projects/entry_factory.h"
#include "mero/projects/ordner.h"
#include "platform/mfc/archive.h"

namespace {

const QString kFileName = QStringLiteral("/fuzz/Ordner.inf");

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = [] {
    RegisterProjectClasses();
    return true;
  }();
  (void)registered;
  COrdner folder;
  try {
    CArchive ar = CArchive::ForLoading(
        QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)), kFileName);
    folder.Serialize(ar);
  } catch (const CException&) {
    return 0;
  }
  const QByteArray stored = folder.StoredBytes(kFileName);
  COrdner again;
  CArchive reread = CArchive::ForLoading(stored, kFileName);
  again.Serialize(reread);
  Check(reread.GetBytesLeft() == 0);
  Check(again.StoredBytes(kFileName) == stored);
  return 0;
}
