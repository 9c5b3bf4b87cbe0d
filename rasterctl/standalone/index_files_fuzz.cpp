// Fuzz entry of the index files of an indexing run and of their merge into
// a catalogue: the input is the run's index file "a.tif-c.tif.txt" beside
// its images. Its lines are read, split and joined again; the current
// image's record is loaded and replaced; the file's name and the names of
// its first line are checked against the folder and a definition; and the
// folder's index files are merged, which keeps every line that is not
// empty, byte for byte.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/win/common_test_support.h"
#include "platform/win/fuzz_test_support.h"
#include "platform/win/safe_file.h"
#include "rasterctl/core/raster_status.h"
#include "rasterctl/standalone/index_definition.h"
#include "rasterctl/standalone/index_files.h"
#include "rasterctl/standalone/indexing_options.h"

namespace {

namespace fs = std::filesystem;

// The lines the merge keeps: those that are not empty, each ended by CR LF.
std::string KeptLines(const std::string& bytes) {
  std::string out;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find_first_of("\r\n", start);
    if (end == std::string::npos) end = bytes.size();
    if (end > start) out.append(bytes, start, end - start).append("\r\n");
    start = end + 1;
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using test_support::FuzzCheck;
  static test_support::CTempFolder folder("index-files-fuzz");
  if (!folder.IsValid()) return 0;
  for (const char* image : {"a.tif", "b.tif", "c.tif"})
    if (!test_support::WriteBinaryFile(folder.File(image), "", 0)) return 0;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::string file = folder.File("a.tif-c.tif.txt");
  const std::string second = folder.File("z.txt");
  if (!test_support::WriteBinaryFile(file, data, size) ||
      !test_support::WriteBinaryFile(second, data + size / 2, size - size / 2))
    return 0;

  std::vector<std::string> lines;
  FuzzCheck(ReadIndexLines(file, lines));
  for (size_t i = 0; i < lines.size() && i < 64; ++i) {
    const std::string& line = lines[i];
    FuzzCheck(line.find_first_of("\r\n") == std::string::npos);
    FuzzCheck(IndexRecordLine(SplitIndexLine(line, 0x7FFFFFFF)) == line);
    for (int32_t count = 1; count <= 4; ++count)
      FuzzCheck(static_cast<int32_t>(SplitIndexLine(line, count).size()) <= count);
  }

  // The run of the first image, whose record the file holds or not.
  TIndexRun run;
  FuzzCheck(run.ListFolder(folder.File("a.tif")));
  run.IndexFileName = file;
  std::vector<std::string> values;
  const TIndexRun::TLoadResult loaded = run.LoadRecord(1 + static_cast<int32_t>(size % 5), values);
  bool matches = false;
  for (const std::string& line : lines) matches = matches || run.LineMatches(line);
  FuzzCheck(loaded == (matches ? TIndexRun::kLoaded : TIndexRun::kNotFound));
  const TIndexRun::TSaveResult saved = run.SaveRecord("a.tif\tneu", nullptr);
  FuzzCheck(saved == (matches ? TIndexRun::kSaved : TIndexRun::kNoLine));
  if (saved == TIndexRun::kSaved) {
    std::vector<std::string> after;
    FuzzCheck(ReadIndexLines(file, after) && after.size() == lines.size());
    FuzzCheck(run.LoadRecord(2, values) == TIndexRun::kLoaded);
    FuzzCheck(values.size() == 2 && values[0] == "a.tif" && values[1] == "neu");
    // The merge below takes the file as it was given.
    if (!test_support::WriteBinaryFile(file, data, size)) return 0;
  }

  // The first line's cells as names of the folder, and the file's own name.
  std::string first, last;
  FuzzCheck(ParseIndexFileName(file, first, last));
  FuzzCheck(fs::exists(first) && fs::exists(last));
  TIndexDefinition def;
  def.FieldCount = 1 + static_cast<int32_t>(size % 3);
  def.Slots[static_cast<size_t>(def.FieldCount)].FileName = true;
  if (IndexFileFitsDefinition(file, def)) {
    FuzzCheck(!lines.empty());
    const std::vector<std::string> cells = SplitIndexLine(lines[0], 0x7FFFFFFF);
    FuzzCheck(static_cast<int32_t>(cells.size()) >= def.FieldCount);
  }
  if (!lines.empty()) {
    std::string name = lines[0].substr(0, 200);
    for (char& c : name)
      if (c == '/' || c == '\0') c = '_';
    if (ParseIndexFileName(folder.File(name), first, last))
      FuzzCheck(fs::exists(first) && fs::exists(last));
  }

  // The catalogue of the folder's text files, the catalogue itself left out.
  const std::string catalogue = folder.File("Index_fuzz.txt");
  FuzzCheck(MergeIndexFiles(folder.Path(), ".TXT", catalogue) == 1);
  std::string merged;
  FuzzCheck(ReadWholeFile(catalogue, merged));
  FuzzCheck(merged == KeptLines(bytes) + KeptLines(bytes.substr(size / 2)));
  FuzzCheck(MergeIndexFiles(folder.Path(), ".txt", catalogue) == 1);
  FuzzCheck(ReadWholeFile(catalogue, merged));
  FuzzCheck(merged == KeptLines(bytes) + KeptLines(bytes.substr(size / 2)));
  return 0;
}
