// The batch runners of the stand-alone raster program: TBatchJobSpec, the
// job as the batch dialog defines it (folders, filter, output format,
// prefix and suffix, steps, the two file lists), with the properties
// derived from its steps (TBatchJobProperties) and the names of its
// outputs; TBatchRunner, which loads each source file into an editor
// window, runs the steps (the editor commands of the command table,
// BatchStepTable) and writes the per-file outputs, the multi-page TIFF and
// PDF files, DXF files and renamed files; and the indexing batch
// (RunIndexingBatch) with its text search (IndexValueFromText). Both log
// to "zevbatch.log" (batch_log.h).
//
// A run never replaces a source file or a file that existed before it
// unless the job allows it (OverwriteExisting, or the answer Yes to the
// warning about equal folders); a failed page leaves what was written
// before it.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QWidget;
class TForm2;
class TRasterEngine;

// The output formats of the batch dialog (index 0 to 8): "TIFF G4 (*.tif)",
// "TIFF Huffman (*.tif)", "TIFF PackBit (*.tif)", "TIFF LZW (*.tif)",
// "TIFF uncompr. (*.tif)", "BMP (*.bmp)", "PCX (*.pcx)", "JPEG (*.jpg)",
// "PDF (*.pdf)": the same order as the editor's save types.
constexpr int32_t kBatchFormatCount = 9;

struct TBatchJobSpec {
  std::string SourceFolder;  // "Quellordner:"
  std::string DestFolder;    // "Zielordner:"
  std::string Filter = "TIF";
  int32_t OutputFormat = 0;
  std::string Prefix, Suffix;
  std::vector<std::string> Steps;
  bool IncludeSubfolders = false;
  bool ShowParameters = false;  // "Parameter anzeigen"
  // Outputs that exist may be replaced (otherwise such a file is an error
  // and stays as it was).
  bool OverwriteExisting = false;
  // Full names of the source files and their destination names (folder,
  // prefix, name without extension, suffix); BuildBatchFileLists fills them.
  std::vector<std::string> SourceFiles, DestFiles;
  // The rename table of a rename-only job: file name (without folder) to
  // the new name with the file's extension.
  std::map<std::string, std::string> RenameTable;
  int32_t RenameCharacters = 0;  // the rename dialog's character total
  // The rows of the rename list the question names (-1: the table's size).
  int32_t RenameListRows = -1;
  // The batch dialog's preparations, run after the folder check: the
  // rename list of a rename-only job (false: cancelled), then the
  // parameter dialogs of the steps (1 go on, kRasterCancelled). A cancel
  // ends the run with "Prozeß durch Anwender abgebrochen".
  std::function<bool(TBatchJobSpec& Job)> PrepareRenames;
  std::function<int32_t()> PrepareParameters;
};

struct TBatchJobProperties {
  bool RenameOnly = false;
  bool PerFileOutput = false;
  bool TiffMultiPage = false;
  bool TiffSorting = false;
  bool PdfMultiPage = false;
  bool DxfOutput = false;
  bool XlsOutput = false;
  bool RoomPdfOutput = false;
};
TBatchJobProperties BatchJobProperties(const TBatchJobSpec& job);

// ".tif", ".bmp", ".pcx", ".jpg" or ".pdf" of an output format.
const char* BatchOutputExtension(int32_t format);
// The TIFF compression of the multi-page outputs: 4, 2, 5, 1, else 32773.
int32_t BatchTiffCompression(int32_t format);
// The filter as a lower-case extension with its dot (".*" for all).
std::string BatchFilterExtension(const std::string& filter);
// Whether the run would write over its sources: a per-file output without
// prefix and suffix whose extension is the filter's (or filter ".*"), or a
// rename-only job, with equal folders (ignoring case).
bool BatchOverwritesSources(const TBatchJobSpec& job);
// The source files of the folder (and its subfolders when included) whose
// extension is the filter's, sorted by name, and their destination names.
void BuildBatchFileLists(TBatchJobSpec& job);
// What the user is told of a batch without source files: the source folder
// is missing, or holds no file of the filter.
std::string BatchNothingToDoText(const std::string& source_folder, const std::string& filter);
// The multi-page TIFF name of a destination name for "Sortieren in TIFF
// Multi Page": cut at its last "_", with ".tif".
std::string SortedTiffName(const std::string& dest_name);
// The name of a combined output: the destination folder, prefix and suffix
// (or "Batch"), "0" appended until no file of that name with the extension
// exists, then the extension.
std::string BatchOutputName(const TBatchJobSpec& job, const std::string& extension);
// Whether the job only puts its files into the combined PDF (its one step
// is the combined PDF), so that a stored G4 page goes in without loading.
bool BatchPdfPagesOnly(const TBatchJobSpec& job, const TBatchJobProperties& props);
// The drawing imported with a floor-plan raster ("…_FM.tif": its name
// without "_FM.tif", with ".dxf"); empty for any other name.
std::string BatchCompanionDxf(const std::string& source);

// A step of the batch: what it does to the editor's raster; the status.
using TBatchStep = std::function<int32_t(TForm2& editor)>;
// The steps by their names in the batch dialog's function list: the rows
// of the editor's command table that name a step (command_table.h). A
// step whose operation waits for a later part of the system answers
// kRasterNotAvailable, as a name that is no step does.
const std::map<std::string, TBatchStep>& BatchStepTable();

class TBatchRunner {
 public:
  explicit TBatchRunner(TRasterEngine& engine, QWidget* parent = nullptr);
  ~TBatchRunner();
  TBatchRunner(const TBatchRunner&) = delete;
  TBatchRunner& operator=(const TBatchRunner&) = delete;

  // Runs the step-list batch over the job's lists (built when empty):
  // 1 when the run went through, 0 when it was not started (a question
  // answered No, the log not writable).
  int32_t Run(TBatchJobSpec job);
  int32_t ErrorCount() const { return errors_; }
  bool Aborted() const { return aborted_; }
  // The log of the last run.
  const std::string& LogPath() const { return log_path_; }
  // Ask to open the log at the end (off for the tests' silent runs).
  bool AskToOpenLog = true;

 private:
  // The state of one run: its job, log and the outputs written so far.
  struct TRunState;
  enum class TNext { Go, NextFile, Stop };

  int32_t RenameFile(const TBatchJobSpec& job, size_t index, class TBatchLog& log);
  int32_t LoadFile(const std::string& file);
  // The questions and preparations before a run; false when it is not to
  // start. overwrite becomes true when the user agrees to overwrite the
  // sources.
  bool ConfirmRun(TBatchJobSpec& job, const TBatchJobProperties& props, bool& overwrite);
  // One source file through its steps and outputs.
  TNext RunFile(TRunState& run, size_t index);
  // A stored G4 page put into the combined PDF as it is; Go when the page
  // is to be loaded.
  TNext AddStoredPdfPage(TRunState& run, const std::string& source);
  // The job's steps on the loaded file, each logged; the first failure ends
  // them.
  int32_t RunSteps(TRunState& run);
  int32_t WriteMultiPage(TRunState& run, const std::string& dest);
  // The outputs written for each file beside the combined ones.
  void WriteFileOutputs(TRunState& run, const std::string& dest);
  // Whether an output of the run may be written under the name (its folder
  // made): not when another file has it and the run may not overwrite.
  bool MayWrite(TRunState& run, const std::string& name);

  TRasterEngine& engine_;
  QWidget* parent_;
  std::unique_ptr<TForm2> editor_;
  int32_t errors_ = 0;
  bool aborted_ = false;
  std::string log_path_;
};

// --- The indexing batch ---

// The value sources of an index field, in the order they are applied.
enum class TIndexSource {
  FileName,
  PdfName,
  Extension,
  SizeCm,
  PaperFormat,
  Dpi,
  Pages,
  One,
  TextSearch,
};
struct TIndexField {
  std::vector<TIndexSource> Sources;
  std::string SearchText;  // "|NR|RECHNUNG|" : keywords between the outer characters
};
struct TIndexJob {
  std::vector<TIndexField> Fields;  // at most 34
  int32_t GroupSize = 40;           // "Losgrösse:"
  int32_t DefaultDpi = 300;         // "DPI:"
  int32_t Version = 2;              // "Version:"
};

// The value of an index field from the raster file's text file (its name
// with ".txt"): the first line where a keyword starts a word; from the
// keyword on, its characters without tabs, blanks, ",", "." and ";", up to
// 20, ending after the third blank or at a tab once longer than 7.
std::string IndexValueFromText(const std::string& raster_file, const std::string& search_text);
// The reading of IndexValueFromText from the text's lines.
std::string IndexValueFromLines(const std::vector<std::string>& lines,
                                const std::string& search_text);
// The names of the index tables of the files (names without folder) in
// groups: "<first>-<last>.txt".
std::vector<std::string> IndexTableNames(const std::vector<std::string>& file_names,
                                         int32_t group_size);
// Runs the indexing batch over the job's lists: each file's row in the
// current table of the destination folder, the files moved there when the
// folders differ. The number of errors, or -1 when the run did not start.
int32_t RunIndexingBatch(TRasterEngine& engine, TBatchJobSpec job, const TIndexJob& index,
                         bool ask_to_open_log, QWidget* parent = nullptr);
