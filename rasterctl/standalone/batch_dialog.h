// TDlg_Batch ("Batch"), the batch job definition of the raster program: the
// ordered list of functions to apply to every file of a source folder, the
// file filter, the subfolders, the destination folder, the output format
// and a prefix and suffix for the output names. The dialog builds the job's
// source and destination lists, offers the parameter dialogs of the chosen
// functions, keeps the definition in the settings between runs and loads
// and saves the function list as a batch file (one function name per line,
// Windows-1252, CR LF). The raster program's batch runner runs the job the
// dialog defines (rasterctl/editor/batch_runner.h).
//
// With the filter "fmf" closing the dialog merges the digitiser tables of
// the source list into the Excel table "0.xls" of the source folder (BIFF2,
// asked before one is replaced).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/dialog_builder.h"

class QListWidget;
class QPlainTextEdit;
class TRasterEngine;
class TStringGrid;

// The parameter groups of the batch functions.
enum class TBatchGroup {
  None,
  ErosionDilation,
  ShrinkBorders,
  PaperFormats,
  Vectorize,
  Print,
  Scale
};

// The 40 function names in the order of the function table, and each one's
// parameter group.
const std::vector<std::string>& BatchFunctionNames();
TBatchGroup BatchFunctionGroup(const std::string& Name);
// The names sorted as the function choice lists them (without regard to
// case and accents); a stored slot is a 1-based position in this list.
const std::vector<std::string>& SortedBatchFunctions();
// Whether a function writes no file of its own for each source file (the
// multi-page outputs, the vectorisers, the room polygon outputs, printing
// and renaming).
bool BatchFunctionWritesNoFile(const std::string& Name);

// The output formats: text, extension and TIFF compression code.
struct TBatchFormat {
  const char* Text;
  const char* Extension;
  int32_t Compression;
};
constexpr int32_t kBatchFormats = 9;
const TBatchFormat& BatchFormat(int32_t Index);

// The lines of a batch file that name functions (exactly, with their
// case); a line is read as Windows-1252 or, when that names none, as UTF-8.
std::vector<std::string> ReadBatchFile(const std::string& FileName, bool* Readable = nullptr);
bool WriteBatchFile(const std::string& FileName, const std::vector<std::string>& Functions);

// The merged digitiser tables: every non-empty line of every file, split at
// tabs (cells as UTF-8). False when a file cannot be read (Unreadable names
// it), or when the merge would have more than kGridCellLimit cells
// (TooLarge; Unreadable names the file where it went over; Merged is left
// empty).
bool MergeDigitizerTables(const std::vector<std::string>& Files, TStringGrid& Merged,
                          std::string* Unreadable = nullptr, bool* TooLarge = nullptr);

// What the dialog needs of the editor's commands: each parameter group's
// dialog, loaded with the current settings and shown modally when Show is
// set; false when it was not confirmed.
struct TBatchDialogHooks {
  std::function<bool(bool Show)> ErosionDilation;
  std::function<bool(bool Show)> ShrinkBorders;
  std::function<bool(bool Show)> PaperFormats;
  std::function<bool(bool Show)> Vectorize;
  std::function<bool(bool Show)> Print;
  std::function<bool(bool Show)> Scale;
  // "Vorgaben...".
  std::function<void()> ShowDefaults;
};

class TDlg_Batch : public ui::CDialog {
 public:
  enum {
    IDD = 28565,
    IDC_LIST = 101,       // ListBoxBatch
    IDC_FUNCTIONS = 102,  // ComboFunc
    IDC_PLUS = 103,
    IDC_MINUS = 104,
    IDC_UP = 105,
    IDC_DOWN = 106,
    IDC_PARAMETERS = 107,  // CheckBoxPar
    IDC_SOURCE = 111,      // EditSource
    IDC_SOURCE_BROWSE = 112,
    IDC_SOURCE_NET = 113,
    IDC_FILTER = 115,  // EditFilter
    IDC_FILES = 117,   // MemoSource
    IDC_SUBDIRS = 118,
    IDC_DEST = 121,  // EditDest
    IDC_DEST_BROWSE = 122,
    IDC_DEST_NET = 123,
    IDC_FORMAT = 125,  // ComboFormat
    IDC_PREFIX = 127,
    IDC_SUFFIX = 129,
    IDC_LOAD = 131,
    IDC_SAVE = 132,
    IDC_DEFAULTS = 133,
    IDC_INDEXING = 134,  // ends with IDYES
    IDC_CLOSE = 135,     // "&Schließen": ends with IDNO
  };
  TDlg_Batch(TRasterEngine& Engine, TBatchDialogHooks Hooks, QWidget* Parent = nullptr);

  // The definition from the settings (the function slots, folders, filter,
  // format, prefix, suffix) and the source list refreshed.
  void FormShow();
  // The source files of the source folder (and its subfolders) by the
  // filter, as paths relative to it, into the file list (a key or mouse
  // press stops the collection).
  void RefreshSourceList();
  // The source and destination lists from the file list.
  void BuildFileLists();
  // The parameter dialogs of the chosen functions: 1, or -10 when one was
  // not confirmed.
  int32_t ShowParameterDialogs();

  // --- Queries of the runner ---
  std::vector<std::string> Functions() const;
  std::string SourceFolder() const;
  std::string DestFolder() const;
  std::string Prefix() const;
  std::string Suffix() const;
  std::string Filter() const;
  int32_t FormatIndex() const;
  bool ShowParameters() const;
  bool IncludeSubfolders() const { return subfolders_; }
  const std::vector<std::string>& SourceFiles() const { return source_files_; }
  const std::vector<std::string>& DestFiles() const { return dest_files_; }
  int32_t CompressionCode() const;
  std::string GetTargetExtension() const;
  std::string GetFilterExtension() const;
  bool IsRenameOnly() const;
  bool AnyPerFileFunction() const;
  bool AnyTiffMultiPage() const;
  bool AnyTiffSort() const;
  bool AnyPdfMultiPage() const;
  bool AnyVectorFunction() const;
  bool AnyRoomTableXls() const;
  bool AnyRoomDrawingPdf() const;

  // --- Editing the list ---
  // Adds the function behind the selected line (at the end without one).
  void AddFunction(const std::string& Name);
  void SpeedButtonMinusClick();
  void SpeedButtonUpClick();
  void SpeedButtonDownClick();
  void SetFunctions(const std::vector<std::string>& Names);
  QListWidget* FunctionList() const;

  // "Batch laden..." and "Batch speichern..." after their pickers.
  bool LoadBatch(const std::string& FileName);
  bool SaveBatch(const std::string& FileName);
  void ButtonLadenClick();
  void ButtonSpeichernClick();
  void ChooseFolder(bool Source, bool Network);

  // Storing when the dialog closes (not after Cancel): the fmf merge, the
  // first 32 functions as slots, the folders, filter, format, prefix and
  // suffix.
  void FormClose();
  // The merge of the digitiser tables into "0.xls" of the source folder:
  // 1, 0 when the user kept an existing file, or a raster status.
  int32_t MergeTables();
  void done(int Result) override;

 protected:
  void showEvent(QShowEvent* Event) override;

 private:
  bool HasFunction(const char* Name) const;
  TRasterEngine& engine_;
  TBatchDialogHooks hooks_;
  std::vector<std::string> source_files_;
  std::vector<std::string> dest_files_;
  bool subfolders_ = false;
};
