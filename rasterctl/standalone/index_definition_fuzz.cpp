// Fuzz entry of the index definition ("zevind_d.txt", written by hand or
// by the table editor): the input is the definition file, read in both
// index versions (the second reads its keyword cells), and each of its
// first lines is parsed as one keyword cell as well. Whatever the file
// says, the fields stay within the form's 34 slots, the drop-down values
// are sorted and each there once, and the only reference tables named are
// the form's two.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/win/common_test_support.h"
#include "platform/win/fuzz_test_support.h"
#include "rasterctl/standalone/index_definition.h"
#include "rasterctl/standalone/reference_tables.h"

namespace {

void CheckDefinition(const TIndexDefinition& def, const TIndexRef* refs) {
  using test_support::FuzzCheck;
  FuzzCheck(def.ColumnCount >= 1 && def.ColumnCount <= kIndexFieldSlots);
  FuzzCheck(def.FieldCount >= 1 && def.FieldCount <= def.ColumnCount);
  for (int32_t n = 1; n <= kIndexFieldSlots; ++n) {
    const TIndexFieldDef& slot = def.Slots[static_cast<size_t>(n)];
    FuzzCheck(slot.MaxLength >= 0);
    FuzzCheck(slot.RefColumn >= 0);
    FuzzCheck(slot.FieldType <= TIndexFieldDef::kScale);
    const std::vector<std::string>& items = def.Items[static_cast<size_t>(n)];
    for (size_t i = 1; i < items.size(); ++i)
      FuzzCheck(LowerText(items[i - 1]) < LowerText(items[i]));
  }
  for (int t = 0; t < 2; ++t) FuzzCheck(refs[t].Id == 0 || refs[t].Id == '1' || refs[t].Id == '2');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static test_support::CTempFolder folder("index-definition-fuzz");
  if (!folder.IsValid()) return 0;
  const std::string file = folder.File("zevind_d.txt");
  if (!test_support::WriteBinaryFile(file, data, size)) return 0;
  for (int32_t version = 1; version <= 2; ++version) {
    TIndexDefinition def;
    TIndexRef refs[2];
    ReadIndexDefinition(file, version, def, refs);
    CheckDefinition(def, refs);
  }
  // The lines one by one as keyword cells of the first field.
  TIndexDefinition def;
  TIndexRef refs[2];
  const std::string text(reinterpret_cast<const char*>(data), size);
  size_t start = 0;
  for (int line = 0; line < 16 && start < text.size(); ++line) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    ParseFieldKeywords(def, refs, 1 + line % kIndexFieldSlots, text.substr(start, end - start));
    start = end + 1;
  }
  CheckDefinition(def, refs);
  return 0;
}
