// Fuzz entry of the project file's loading side: the input is read as a
// project file (an archive with a file name, as opening a project reads
// it). A project that reads must store again, and what it stores must read
// back whole and store to the same bytes; one that does not read must fail
// with the archive's exception, never with a crash or an allocation beyond
// the data.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <QByteArray>
#include <QString>

#include "mero/projects/entry_factory.h"
#include "mero/projects/mero_dokument.h"
#include "platform/mfc/archive.h"
#include "platform/mfc/exception.h"
#include "platform/win/fuzz_test_support.h"

namespace {

const QString kFileName = QStringLiteral("/fuzz/projekt.qrf");

QByteArray Stored(CMero_Dokument& document) {
  CArchive ar = CArchive::ForStoring(kFileName);
  document.Serialize(ar);
  ar.Close();
  return ar.TakeData();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  [[maybe_unused]] static const bool registered = (RegisterProjectClasses(), true);
  CMero_Dokument document;
  try {
    CArchive ar = CArchive::ForLoading(
        QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)), kFileName);
    document.Serialize(ar);
  } catch (const CException&) {
    return 0;
  }
  const QByteArray stored = Stored(document);
  CMero_Dokument again;
  CArchive reread = CArchive::ForLoading(stored, kFileName);
  again.Serialize(reread);
  test_support::FuzzCheck(reread.GetBytesLeft() == 0);
  test_support::FuzzCheck(Stored(again) == stored);
  return 0;
}
