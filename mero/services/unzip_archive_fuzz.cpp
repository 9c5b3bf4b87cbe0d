// Fuzz entry of the zip extraction: the input is taken as an archive, which
// is opened and extracted whole into a fresh target folder. Whatever the
// archive holds, nothing is written outside the target folder, no symbolic
// link is made, and every listed name that is extracted maps to a relative
// path without "..".
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include <QString>

#include "mero/services/unzip_archive.h"
#include "platform/win/common_test_support.h"
#include "platform/win/fuzz_test_support.h"

namespace {

namespace fs = std::filesystem;

// Nothing in the box but the archive and what lies in the target folder,
// and no link anywhere.
void CheckBox(const fs::path& box, const fs::path& archive, const fs::path& target) {
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(box, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    const fs::path& p = it->path();
    test_support::FuzzCheck(!fs::is_symlink(fs::symlink_status(p)));
    if (p == archive || p == target) continue;
    const fs::path rel = p.lexically_relative(target);
    test_support::FuzzCheck(!rel.empty() && *rel.begin() != "..");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static test_support::CTempFolder box("unzip-fuzz");
  if (!box.IsValid()) return 0;
  const fs::path archive = box.File("eingang.zip");
  const fs::path target = box.File("ziel");
  std::error_code ec;
  fs::remove_all(target, ec);
  fs::create_directory(target, ec);
  if (!test_support::WriteBinaryFile(archive, data, size)) return 0;
  {
    UnzipArchive zip;
    if (zip.Open(QString::fromStdString(archive.string()),
                 QString::fromStdString(target.string()))) {
      for (const QString& name : zip.GetNames()) {
        const QString rel = UnzipArchive::SafeRelativePath(name);
        test_support::FuzzCheck(!rel.startsWith(QLatin1Char('/')) &&
                                !rel.split(QLatin1Char('/')).contains(".."));
      }
      zip.ExtractAll();
      zip.Close();
    }
  }
  CheckBox(box.Path(), archive, target);
  fs::remove_all(target, ec);
  return 0;
}
