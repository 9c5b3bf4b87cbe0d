// The step-list batch and the indexing batch of the stand-alone raster
// program, their job properties and output names, and the text search of
// the indexing batch.
#include "rasterctl/editor/batch_runner.h"

#include <QCoreApplication>
#include <QPointer>
#include <QString>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>

#include "platform/ui/prompt.h"
#include "platform/win/codepage.h"
#include "platform/win/file_copy.h"
#include "platform/win/file_move.h"
#include "rasterctl/core/engine_context.h"
#include "rasterctl/core/file_names.h"
#include "rasterctl/core/paper_formats.h"
#include "rasterctl/core/raster_messages.h"
#include "rasterctl/core/raster_status.h"
#include "rasterctl/core/raster_types.h"
#include "rasterctl/editor/batch_log.h"
#include "rasterctl/editor/command_table.h"
#include "rasterctl/editor/editor_pdf.h"
#include "rasterctl/editor/editor_window.h"
#include "rasterctl/editor/progress_callback.h"
#include "rasterctl/editor/raster_export.h"
#include "rasterctl/pdf/pdf_writer.h"
#include "rasterctl/raster/file_info.h"
#include "rasterctl/raster/in_memory_raster.h"
#include "rasterctl/recognition/digitiser_table.h"
#include "rasterctl/recognition/recognition_parameters.h"
#include "rasterctl/standalone/batch_dialog.h"
#include "rasterctl/vector/georeference.h"
#include "rasterctl/vector/vector_list.h"
#include "rasterctl/vector/vector_texts.h"
#include "rasterctl/writers/pdf_pages.h"
#include "rasterctl/writers/raster_saving.h"
#include "rasterctl/writers/tiff_saving.h"

namespace fs = std::filesystem;

namespace {

// The error_code overload does not throw: a name whose state cannot be read counts as not
// existing.
bool Exists(const std::string& name) {
  std::error_code ec;
  return fs::exists(name, ec);
}

// The name relative to the folder (the name itself when it lies outside).
std::string RelativeTo(const std::string& name, const std::string& folder) {
  std::error_code ec;
  const fs::path rel = fs::relative(name, folder, ec);
  // A result starting with ".." leads out of the folder. For the folder /a/b, the name
  // /a/b/s/x.tif gives s/x.tif, while /a/c/x.tif would give ../c/x.tif and is returned in full.
  if (ec || rel.empty() || rel.native().rfind("..", 0) == 0) return name;
  return rel.string();
}

// The comparison is exact, including case, so the step names in a job must match the German
// literals used here letter for letter.
bool HasStep(const TBatchJobSpec& job, const char* name) {
  return std::find(job.Steps.begin(), job.Steps.end(), name) != job.Steps.end();
}

constexpr const char* kAbortText = "Prozeß durch Anwender abgebrochen";

// The status goes into the editor as well as to the caller, so both report the same failure for a
// step that cannot run.
int32_t NotAvailable(TForm2& editor) {
  ShowRasterError(editor.Engine(), std::string(), kRasterNotAvailable);
  return editor.LastStatus = kRasterNotAvailable;
}

// The TIFF compression of a raster in a multi-page output: PackBits for
// more than 1 bit when the job asks for G4 or Huffman.
int32_t MultiPageCompression(const TCRaster& raster, int32_t format) {
  // With format 0 a 1-bit raster keeps G4 and a multi-bit raster gets PackBits. LZW and
  // uncompressed pass through for both.
  const int32_t c = BatchTiffCompression(format);
  return raster.IsMultiBit() && (c == kCompG4 || c == kCompHuffman) ? kCompPackBits : c;
}

}  // namespace

// The table is built once, on the first call. Its functions hold a reference to their command row,
// not a copy, so the rows of EditorCommands() must live as long as the program uses the table. If
// two rows name the same step, the later one wins.
const std::map<std::string, TBatchStep>& BatchStepTable() {
  static const std::map<std::string, TBatchStep> steps = [] {
    std::map<std::string, TBatchStep> table;
    for (const TEditorCommand& row : EditorCommands())
      if (row.Step)
        table[row.Step] = [&row](TForm2& editor) { return RunEditorCommandAsStep(row, editor); };
    return table;
  }();
  return steps;
}

TBatchJobProperties BatchJobProperties(const TBatchJobSpec& job) {
  TBatchJobProperties p;
  // Including subfolders or adding a second step makes the job an ordinary one, in which
  // "Umbenennen" is looked up in the step table like other steps.
  p.RenameOnly = !job.IncludeSubfolders && job.Steps.size() == 1 && job.Steps[0] == "Umbenennen";
  for (const std::string& step : job.Steps)
    if (!BatchFunctionWritesNoFile(step)) p.PerFileOutput = true;
  // Sorting is set first because it implies the multi-page TIFF: the next line reads it, and
  // WriteMultiPage takes its sorting path only when TiffMultiPage is also set.
  p.TiffSorting = HasStep(job, "Sortieren in TIFF Multi Page");
  p.TiffMultiPage = HasStep(job, "Konvertieren in TIFF Multi Page") || p.TiffSorting;
  p.PdfMultiPage = HasStep(job, "Konvertieren in PDF Multi Page");
  p.DxfOutput = HasStep(job, "Vektorisieren") || HasStep(job, "FM-Vektorisierung") ||
                HasStep(job, "Raumpolygone DXF");
  p.XlsOutput = HasStep(job, "Raumpolygone XLS");
  p.RoomPdfOutput = HasStep(job, "Raumpolygone PDF");
  return p;
}

// The default covers the TIFF formats 0 to 4 and also a number outside the list.
const char* BatchOutputExtension(int32_t format) {
  switch (format) {
    case 5:
      return ".bmp";
    case 6:
      return ".pcx";
    case 7:
      return ".jpg";
    case 8:
      return ".pdf";
    default:
      return ".tif";
  }
}

// Format 2 and the non-TIFF formats 5 to 8 end in PackBits, so a job set to BMP can still carry a
// multi-page TIFF step.
int32_t BatchTiffCompression(int32_t format) {
  switch (format) {
    case 0:
      return kCompG4;
    case 1:
      return kCompHuffman;
    case 3:
      return kCompLzw;
    case 4:
      return kCompNone;
    default:
      return kCompPackBits;
  }
}

// "TIF" and ".tif" both become ".tif", and "*" becomes ".*", the value that BuildBatchFileLists
// and BatchOverwritesSources test for all files.
std::string BatchFilterExtension(const std::string& filter) {
  std::string f = LowerAscii(filter);
  if (f.empty() || f[0] != '.') f = "." + f;
  return f;
}

bool BatchOverwritesSources(const TBatchJobSpec& job) {
  const TBatchJobProperties p = BatchJobProperties(job);
  const std::string filter = BatchFilterExtension(job.Filter);
  // With filter "TIF", format 0 writes page.tif over page.tif, which is a risk; format 5 writes
  // page.bmp and is not. A prefix or suffix alone also removes the risk, because the names then
  // differ.
  const bool risk = p.PerFileOutput && job.Prefix.empty() && job.Suffix.empty() &&
                    (filter == ".*" || filter == BatchOutputExtension(job.OutputFormat));
  return (risk || p.RenameOnly) && SameFileName(job.SourceFolder, job.DestFolder);
}

// The two lists run in parallel: DestFiles[i] belongs to SourceFiles[i], and RunFile and
// RenameFile index both with the same number. Whoever changes one list must change the other.
void BuildBatchFileLists(TBatchJobSpec& job) {
  job.SourceFiles.clear();
  job.DestFiles.clear();
  const std::string filter = BatchFilterExtension(job.Filter);
  std::vector<std::string> files;
  std::error_code ec;
  auto take = [&](const fs::directory_entry& entry) {
    std::error_code e;
    // Folders, and entries whose type cannot be read, are left out without an error.
    if (!entry.is_regular_file(e)) return;
    if (filter == ".*" || LowerAscii(entry.path().extension().string()) == filter)
      files.push_back(entry.path().string());
  };
  // An error in either walk ends the loop without an exception, and the files found up to then
  // stay in the list. A missing source folder therefore gives empty lists, which the callers
  // report with BatchNothingToDoText.
  if (job.IncludeSubfolders) {
    for (fs::recursive_directory_iterator it(job.SourceFolder, ec), end; !ec && it != end;
         it.increment(ec))
      take(*it);
  } else {
    for (fs::directory_iterator it(job.SourceFolder, ec), end; !ec && it != end; it.increment(ec))
      take(*it);
  }
  // Directory iteration has no defined order. Sorting by full name fixes the page order of the
  // combined files and brings names of one group together for the sorted TIFF.
  std::sort(files.begin(), files.end());
  for (const std::string& file : files) {
    // The subfolder below the source is kept. With source folder /in, destination /out and prefix
    // "n_", /in/a/p.tif becomes /out/a/n_p. The extension is left off because one file can have
    // several outputs, each adding its own.
    const fs::path rel = fs::path(RelativeTo(file, job.SourceFolder));
    const fs::path folder = fs::path(job.DestFolder) / rel.parent_path();
    job.SourceFiles.push_back(file);
    job.DestFiles.push_back(
        (folder / (job.Prefix + fs::path(file).stem().string() + job.Suffix)).string());
  }
}

// The two texts separate a wrong folder from a folder that exists but has no matching file; an
// empty folder name counts as the first case.
std::string BatchNothingToDoText(const std::string& source_folder, const std::string& filter) {
  std::error_code ec;
  if (source_folder.empty() || !fs::is_directory(source_folder, ec))
    return "Der Quellordner \"" + source_folder +
           "\" ist kein Ordner: die Liste \"Quelldateien\" ist leer, der Batch hat nichts zu tun.";
  return "Im Quellordner \"" + source_folder + "\" liegt keine Datei zum Filter \"" + filter +
         "\": die Liste \"Quelldateien\" ist leer, der Batch hat nichts zu tun.";
}

std::string SortedTiffName(const std::string& dest_name) {
  return TrimFileNameTail(dest_name, '_', 0) + ".tif";
}

// If Batch.pdf and Batch0.pdf exist, the result is Batch00.pdf. The name is chosen but not
// reserved, so a second call before the file is created returns the same name; callers keep the
// result for the run.
std::string BatchOutputName(const TBatchJobSpec& job, const std::string& extension) {
  std::string base = job.Prefix + job.Suffix;
  if (base.empty()) base = "Batch";
  std::string name = (fs::path(job.DestFolder) / base).string();
  while (Exists(name + extension)) name += "0";
  return name + extension;
}

// --- The step-list batch ----------------------------------------------------

TBatchRunner::TBatchRunner(TRasterEngine& engine, QWidget* parent)
    : engine_(engine), parent_(parent) {}

// Defined here, where TForm2 is a complete type: the header only declares it, and the unique_ptr
// member needs the full class to delete the editor.
TBatchRunner::~TBatchRunner() = default;

int32_t TBatchRunner::LoadFile(const std::string& file) {
  // Every file starts in an editor of its own: nothing of an earlier file
  // (its vectors and texts, marking, undo steps, georeference) reaches the
  // steps and outputs of this one, also when this file does not load.
  editor_.reset();
  // The raster belongs to this function until it is attached to the new editor, so the early
  // return on a failed load frees it.
  std::unique_ptr<TCRaster> raster = TCRaster::CreateFromFile(engine_, file);
  // A positive status means the file's description was read; the image data is decoded only after
  // that. Remembering this in described lets the error branch tell a damaged page from a file that
  // was not recognised at all.
  int32_t status = raster->FStatus;
  const bool described = status > 0;
  if (described) {
    SetProgressTitle("Import Raster: " + file, true);
    status = raster->ReadImage(EditorProgress());
  }
  if (status < 1) {
    // The file described itself well and its image data then failed to
    // decode: the page is damaged (cut short, flipped bytes), which the
    // log says rather than calling the format unusual.
    if (status == kRowDataError && described)
      MsgBoxError(engine_, kDamagedPageText);
    else
      ShowRasterError(engine_, file, status);
    // On this path editor_ stays null, so callers may use it only after a status of 1.
    return status;
  }
  editor_ = std::make_unique<TForm2>(parent_, TEditorSetting::FrameChild, std::string(), nullptr);
  editor_->resize(640, 480);
  const std::string grf = GrfFileName(file);
  // The georeference is that of the new file (its ".grf" when it has one).
  editor_->AttachRaster(raster.release(), Exists(grf) ? grf : std::string());
  // The status is given as exactly 1, whatever positive value the reading returned, because
  // RunFile compares with 1.
  return 1;
}

// Looks up the new name by the file name without its folder, brings the file into the destination
// folder if it is not there yet, and renames it there. The file is not loaded as a raster.
int32_t TBatchRunner::RenameFile(const TBatchJobSpec& job, size_t index, TBatchLog& log) {
  const std::string& source = job.SourceFiles[index];
  const std::string name = ExtractFileName(source);
  const auto found = job.RenameTable.find(name);
  // A file that is missing from the table, or has an empty new name, is logged and left alone.
  // That returns 1 and so does not count as a failure.
  const bool known = found != job.RenameTable.end() && !found->second.empty();
  log.Write(name + "*\tUmbenennen: " + (known ? found->second : "Nicht in der Quell-Liste") + "*");
  if (!known) return 1;
  const fs::path dest_folder = fs::path(job.DestFiles[index]).parent_path();
  std::string current = source;
  // With different folders the source stays where it is: a copy goes to the destination under the
  // old name, and that copy is renamed. With equal folders the source itself is renamed.
  if (!SameFileName(fs::path(source).parent_path().string(), dest_folder.string())) {
    current = (dest_folder / name).string();
    // A copy of that name already in the destination is renamed as it is.
    CFileCopyOptions once;
    once.replace = false;
    const int copied = CopyFileSafely(source, current, once);
    // EEXIST is accepted because the file already lying there takes the place of the copy; any
    // other error ends the rename before something is moved.
    if (copied != 0 && copied != EEXIST) {
      MsgBoxError(engine_, "Fehler beim Umbenennen");
      return kRasterRenameFailed;
    }
  }
  const std::string target = (dest_folder / found->second).string();
  // A rename never replaces another file unless the job says so.
  CFileMoveOptions options;
  // This reads the job's own flag. The answer given in ConfirmRun reaches run.Overwrite, not this
  // option.
  options.replace = job.OverwriteExisting;
  if (MoveFileSafely(current, target, options) != 0) {
    MsgBoxError(engine_, "Fehler beim Umbenennen");
    return kRasterRenameFailed;
  }
  return 1;
}

// Such a job leaves the page content unchanged, which is what allows AddStoredPdfPage to skip the
// editor. A second step could alter the raster, so it turns the shortcut off.
bool BatchPdfPagesOnly(const TBatchJobSpec& job, const TBatchJobProperties& props) {
  return props.PdfMultiPage && job.Steps.size() == 1 && !props.TiffMultiPage &&
         !props.PerFileOutput && !props.DxfOutput && !props.XlsOutput && !props.RoomPdfOutput;
}

std::string BatchCompanionDxf(const std::string& source) {
  // The 7 is the length of "_FM.tif": /in/EG_FM.tif gives /in/EG.dxf. The search is
  // case-sensitive, and a name made of nothing but "_FM.tif" has no drawing.
  const size_t fm = source.find("_FM.tif");
  if (fm == std::string::npos || source.size() <= 7) return std::string();
  return source.substr(0, source.size() - 7) + ".dxf";
}

// Job, properties and log are held by reference and belong to Run, so this state must not outlive
// that call. The methods that handle one file pass results on to the next file through it.
struct TBatchRunner::TRunState {
  TRunState(TBatchJobSpec& job, const TBatchJobProperties& props, bool overwrite, TBatchLog& log)
      : Job(job), Props(props), Overwrite(overwrite), Log(log) {}
  TBatchJobSpec& Job;
  const TBatchJobProperties& Props;
  // True when the job allows replacing files or the user agreed to it in ConfirmRun; fixed for the
  // whole run.
  const bool Overwrite;
  TBatchLog& Log;
  // The outputs of this run: names written (never replaced by a later file
  // of the run) and the open multi-page files.
  std::set<std::string> Written;
  // Both stay empty until the first page needs them. In a sorting job TiffName changes with each
  // new group, while PdfName is kept once the PDF is open.
  std::string TiffName, PdfName;
  // True from a successful PdfBegin on. Run relies on it to finish the combined PDF after the last
  // file or an early stop.
  bool PdfOpen = false;
  // The files of a job that only puts them into the combined PDF.
  bool PdfOnly = false;
};

// The order matters: the overwrite question comes before any work, the file lists before the
// rename preparation that receives the job, and that preparation before the question that shows
// its counts. False at any point means that no log is created and no file is touched.
bool TBatchRunner::ConfirmRun(TBatchJobSpec& job, const TBatchJobProperties& props,
                              bool& overwrite) {
  if (BatchOverwritesSources(job)) {
    const int answer = ui::Prompt().MessageBox(
        QString::fromUtf8("Quell- und Zielordner stimmen überein! Die Quelldateien\r\nwerden bei "
                          "der Ausführung der Batch-Funktion überschrieben.\r\nWollen Sie "
                          "wirklich fortsetzen?"),
        QStringLiteral("Batch"), ui::MB_YESNO | ui::MB_ICONWARNING, parent_);
    if (answer != ui::IDYES) return false;
    // Agreement is carried in the caller's variable and not in the job, whose OverwriteExisting
    // keeps its value.
    overwrite = true;
  }
  // Lists supplied by the caller are used as they are. The second test catches a folder without
  // matching files.
  if (job.SourceFiles.empty()) BuildBatchFileLists(job);
  if (job.SourceFiles.empty()) {
    MsgBoxInfo(engine_, BatchNothingToDoText(job.SourceFolder, job.Filter));
    return false;
  }
  // Drawings for DXF files are vectorised without wall detection.
  if (props.DxfOutput) engine_.RasterSettings.DetectWalls = false;
  // An unset callback is skipped. One that is set gets the job by reference, so the rename table
  // it fills is the one counted below and used by RenameFile.
  if (props.RenameOnly && job.PrepareRenames && !job.PrepareRenames(job)) {
    MsgBoxInfo(engine_, kAbortText);
    return false;
  }
  if (props.RenameOnly) {
    // The table is keyed by file name, so rows with the same name collapse into one entry. A
    // dialog that wants its true row count shown sets RenameListRows; a negative value falls back
    // to the table size.
    const int rows =
        job.RenameListRows >= 0 ? job.RenameListRows : static_cast<int>(job.RenameTable.size());
    const QString text =
        QString::asprintf("%d %s\r\n%d %s\r\n%d %s\r\n\r\n%s ?", rows, "Dateien in der Quell-Liste",
                          static_cast<int>(job.SourceFiles.size()), "Dateien im Ordner",
                          job.RenameCharacters, "Zeichen in der Quell-Liste", "Umbenennen");
    if (ui::Prompt().MessageBox(text, QStringLiteral("Umbenennen"),
                                ui::MB_OKCANCEL | ui::MB_ICONQUESTION, parent_) != ui::IDOK)
      return false;
  }
  // Anything but 1 counts as cancelled. This runs last, so the parameter dialogs appear only once
  // the other questions are settled.
  if (job.PrepareParameters && job.PrepareParameters() != 1) {
    MsgBoxInfo(engine_, kAbortText);
    return false;
  }
  return true;
}

bool TBatchRunner::MayWrite(TRunState& run, const std::string& name) {
  // The subfolders of the destination mirror those of the sources.
  std::error_code ec;
  // The error code is not looked at here: if the folder cannot be made, the write that follows has
  // nowhere to go and reports the failure itself.
  fs::create_directories(fs::path(name).parent_path(), ec);
  if (run.Overwrite || run.Written.count(LowerAscii(name)) || !Exists(name)) return true;
  MsgBoxError(engine_, "Die Datei " + name + " existiert bereits.");
  return false;
}

TBatchRunner::TNext TBatchRunner::AddStoredPdfPage(TRunState& run, const std::string& source) {
  // A page stored as one clean G4 strip goes into the PDF as it is, without
  // being loaded, as the conversion library adds it; the log reads as for a
  // page that was loaded.
  TBatchLog& log = run.Log;
  // The combined PDF is begun with the first page, so a run that reaches no page leaves no PDF
  // behind. If it cannot be opened, stored stays 0 and the page takes the normal way, where
  // WriteMultiPage tries to open it again.
  if (!run.PdfOpen) {
    run.PdfName = BatchOutputName(run.Job, ".pdf");
    run.PdfOpen = PdfBegin(engine_, run.PdfName) == 1;
  }
  const int32_t stored = run.PdfOpen ? PdfAddStoredG4Page(engine_, source) : 0;
  // Nothing has been logged up to here, so RunFile can load the page and log it from the start
  // without a double entry. The PDF stays open, and the loaded page joins it in the same order.
  if (stored == 0) return TNext::Go;
  log.Item(RelativeTo(source, run.Job.SourceFolder));
  log.Result(1);
  log.Write("\t");
  // Steps[0] exists because PdfOnly is set only for a job with exactly one step.
  log.Item(run.Job.Steps[0]);
  log.Result(1);
  SetProgressTitle("Export Raster", false);
  log.Write("\tSpeichern ");
  log.Item(ExtractFileName(run.PdfName));
  if (stored != 1) ShowRasterError(engine_, run.PdfName, stored);
  log.Result(stored);
  // A page that fails to go in ends the whole run, as a failed WriteMultiPage does, so the
  // combined file does not continue past a gap.
  return stored != 1 || log.Aborted() ? TNext::Stop : TNext::NextFile;
}

int32_t TBatchRunner::RunSteps(TRunState& run) {
  int32_t status = 1;
  for (const std::string& step : run.Job.Steps) {
    run.Log.Write("\t");
    run.Log.Item(step);
    const auto found = BatchStepTable().find(step);
    // Cleared before each step, so a text found there afterwards comes from this step and not from
    // an earlier one.
    engine_.LastMessageText.clear();
    // A step name without a row in the table is handled like a failing step: it is logged with
    // kRasterNotAvailable and ends this file.
    status = found != BatchStepTable().end() ? found->second(*editor_) : NotAvailable(*editor_);
    run.Log.Result(status);
    // A step the log records as failed ends the file: its later steps and
    // its outputs would work on a page the job did not ask for.
    if (status != 1) break;
  }
  return status;
}

// Adds the loaded page to the combined TIFF, then to the combined PDF if the job has both. The
// first failure is returned, and RunFile stops the run on it.
int32_t TBatchRunner::WriteMultiPage(TRunState& run, const std::string& dest) {
  const TBatchJobProperties& props = run.Props;
  TBatchLog& log = run.Log;
  TCRaster& raster = *editor_->GetRaster();
  int32_t status = 1;
  const int32_t compression = MultiPageCompression(raster, run.Job.OutputFormat);
  const std::string sorted = props.TiffSorting ? SortedTiffName(dest) : std::string();
  // Without sorting, the TIFF name is chosen for the first page and kept. With sorting, a new file
  // begins when the name derived from the destination differs from the current one, so pages of
  // one group follow each other into the same TIFF.
  const bool new_tiff =
      props.TiffMultiPage &&
      (run.TiffName.empty() || (props.TiffSorting && !SameFileName(sorted, run.TiffName)));
  if (new_tiff) run.TiffName = props.TiffSorting ? sorted : BatchOutputName(run.Job, ".tif");
  if (props.PdfMultiPage && !run.PdfOpen) run.PdfName = BatchOutputName(run.Job, ".pdf");
  SetProgressTitle("Export Raster", false);
  if (props.TiffMultiPage) {
    const std::string& tiff_name = run.TiffName;
    log.Write("\tSpeichern ");
    log.Item(ExtractFileName(tiff_name));
    TTiffSaveState& tiff = TiffSaveState(engine_);
    // Written decides between appending and beginning a file. It is asked first because a file
    // this run has begun must grow by a page, not be started again.
    if (run.Written.count(LowerAscii(tiff_name))) {
      // A page of a file this run has begun: appended.
      status = AppendTiffPage(raster, tiff_name, compression, editor_->GeoRef.get(), true,
                              EditorProgress());
    } else if (MayWrite(run, tiff_name)) {
      // The target page is part of the engine's state and not an argument of WriteTiff, so it must
      // be set before the call.
      tiff.TiffTargetPage = kTiffNewFile;
      status = WriteTiff(raster, tiff_name, compression, editor_->GeoRef.get(), EditorProgress());
      // Recorded after success only, so that a page is not appended to a file whose beginning
      // failed.
      if (status == 1) run.Written.insert(LowerAscii(tiff_name));
    } else {
      status = kRasterSaveFailed;
    }
    // kRasterSaveFailed is left out because MayWrite has already shown its message when it refuses
    // a name.
    if (status != 1 && status != kRasterSaveFailed) ShowRasterError(engine_, tiff_name, status);
    log.Result(status);
  }
  // A page that did not get into the TIFF is not put into the PDF either.
  if (props.PdfMultiPage && status == 1) {
    log.Write("\tSpeichern ");
    log.Item(ExtractFileName(run.PdfName));
    if (!run.PdfOpen) {
      status = PdfBegin(engine_, run.PdfName);
      run.PdfOpen = status == 1;
    }
    if (status == 1)
      status = PdfAddPage(raster, engine_.RasterSettings.PdfJpegColor, EditorProgress());
    if (status != 1) ShowRasterError(engine_, run.PdfName, status);
    log.Result(status);
  }
  return status;
}

// Writes the outputs that belong to this one file. A failure is logged and the next output is
// still tried; nothing is returned, so RunFile goes on unless the log says the run was aborted.
void TBatchRunner::WriteFileOutputs(TRunState& run, const std::string& dest) {
  const TBatchJobProperties& props = run.Props;
  const TBatchJobSpec& job = run.Job;
  TBatchLog& log = run.Log;
  TCRaster& raster = *editor_->GetRaster();
  // A multi-page job puts its raster into the combined files, so no single raster file is written
  // beside them even when a step asks for one.
  if (!props.TiffMultiPage && !props.PdfMultiPage && props.PerFileOutput) {
    const std::string name = dest + BatchOutputExtension(job.OutputFormat);
    log.Write("\tSpeichern ");
    log.Item(RelativeTo(name, job.DestFolder));
    int32_t type = job.OutputFormat;
    // G4 and Huffman are 1-bit codings; the same replacement is made for combined TIFFs in
    // MultiPageCompression.
    if (raster.IsMultiBit() && (type == kSaveTiffG4 || type == kSaveTiffHuffman))
      type = kSaveTiffPackBits;
    const int32_t status = MayWrite(run, name)
                               ? editor_->SaveRaster(raster, nullptr, type, name, kExportRaster)
                               : kRasterSaveFailed;
    if (status == 1) run.Written.insert(LowerAscii(name));
    log.Result(status);
  }
  // The shared frame of the outputs below: build the name, log it, ask MayWrite, write, and record
  // the result. The write function runs only when the name is permitted and gets the full name.
  auto output = [&](const char* extension,
                    const std::function<int32_t(const std::string&)>& write) {
    const std::string name = dest + extension;
    log.Write("\tSpeichern ");
    log.Item(RelativeTo(name, job.DestFolder));
    const int32_t s = MayWrite(run, name) ? write(name) : kRasterSaveFailed;
    if (s == 1) run.Written.insert(LowerAscii(name));
    log.Result(s);
  };
  // The room table comes with the digitiser of recognition.
  if (props.XlsOutput)
    output(".xls", [&](const std::string& name) {
      return ExportProjectXls(engine_, editor_->DigiVectors.get(), *editor_->GeoRef,
                              raster.GetFileName(), name);
    });
  if (props.RoomPdfOutput)
    output(".pdf", [&](const std::string& name) { return editor_->SaveAsPDF(name); });
  if (props.DxfOutput)
    output(".dxf", [&](const std::string& name) { return editor_->ExportDXFTo(name); });
  if (HasStep(job, "Datei als PDF speichern"))
    output(".pdf", [&](const std::string& name) {
      // Unlike the combined PDF, this one is begun and ended within the same file. PdfEnd is
      // reached only when the page went in; an earlier failure, including that of PdfBegin, goes
      // to PdfAbort.
      int32_t s = PdfBegin(engine_, name);
      if (s == 1) s = PdfAddPage(raster, engine_.RasterSettings.PdfJpegColor);
      if (s == 1) {
        s = PdfEnd(engine_);
      } else {
        PdfAbort(engine_);
      }
      if (s != 1) ShowRasterError(engine_, name, s);
      return s;
    });
}

// Takes one file from check to outputs. A failure of the file itself (missing, unreadable, failed
// step) moves on to the next file, while a failure in a combined output stops the run. An abort
// reported by the log stops it in either case.
TBatchRunner::TNext TBatchRunner::RunFile(TRunState& run, size_t i) {
  const TBatchJobSpec& job = run.Job;
  TBatchLog& log = run.Log;
  const std::string& source = job.SourceFiles[i];
  const std::string& dest = job.DestFiles[i];
  int32_t status = 1;
  // RenameFile writes its own log text, so only the result is added here.
  if (run.Props.RenameOnly) {
    status = RenameFile(job, i, log);
    // The title changes at files 0, 16, 32 and so on; renaming is quick, and updating the window
    // for each file would cost more than it tells.
    if ((i & 15) == 0) SetProgressTitle("Umbenennen: " + ExtractFileName(source), false);
    log.Result(status);
    return log.Aborted() ? TNext::Stop : TNext::NextFile;
  }
  // The list may be older than the folder, since it was built before the questions or came from
  // the caller.
  if (!Exists(source)) {
    log.Item(RelativeTo(source, job.SourceFolder));
    ShowRasterError(engine_, source, kRasterFileNotFound);
    log.Result(kRasterFileNotFound);
    return log.Aborted() ? TNext::Stop : TNext::NextFile;
  }
  if (run.PdfOnly) {
    const TNext next = AddStoredPdfPage(run, source);
    if (next != TNext::Go) return next;
  }
  status = LoadFile(source);
  if (status == 1) {
    // The editor is new (LoadFile): its lists start empty.
    const std::string dxf = BatchCompanionDxf(source);
    if (!dxf.empty() && Exists(dxf)) {
      // The resolution is set before the import, and only for a page that has such a drawing
      // beside it.
      editor_->GetRaster()->SetDpi(200);
      editor_->ImportDXF(dxf);
    }
  }
  log.Item(RelativeTo(source, job.SourceFolder));
  log.Result(status);
  if (status == 1) {
    status = RunSteps(run);
    if (status != 1) return log.Aborted() ? TNext::Stop : TNext::NextFile;
    if (run.Props.TiffMultiPage || run.Props.PdfMultiPage) {
      status = WriteMultiPage(run, dest);
      if (status != 1) return TNext::Stop;
    }
    WriteFileOutputs(run, dest);
  }
  return log.Aborted() ? TNext::Stop : TNext::NextFile;
}

// The job is taken by value, so the lists and rename table filled during the preparations do not
// change the caller's job.
int32_t TBatchRunner::Run(TBatchJobSpec job) {
  errors_ = 0;
  aborted_ = false;
  // Derived before the preparations run and not again afterwards, so a callback that changed the
  // steps would leave these properties behind.
  const TBatchJobProperties props = BatchJobProperties(job);
  bool overwrite = job.OverwriteExisting;
  if (!ConfirmRun(job, props, overwrite)) return 0;
  TBatchLog log(engine_);
  if (!log.Create(job.DestFolder, job.SourceFolder)) {
    MsgBoxError(engine_, job.DestFolder + "\n" + "Fehler beim Speichern");
    return 0;
  }
  log_path_ = log.Path();
  editor_.reset();
  // Each file's editor is the current one while its steps run; the user's
  // editor is current again afterwards, so that the menus and buttons
  // reach it (the window itself stays active and says nothing of it).
  const QPointer<TForm2> users_editor = GetActiveEditor();
  QCoreApplication::processEvents();
  {
    // The block ends the silence before ReportBatchEnd, which may have to ask the user something.
    const TSilentMessages silent(engine_);
    TRunState run(job, props, overwrite, log);
    run.PdfOnly = BatchPdfPagesOnly(job, props);
    for (size_t i = 0; i < job.SourceFiles.size(); ++i)
      if (RunFile(run, i) == TNext::Stop) break;
    // Reached after the last file and also after an early stop, because both leave the loop in the
    // same way.
    if (run.PdfOpen) {
      // The pages written so far make the combined file, also after a
      // failed page.
      const int32_t status = PdfEnd(engine_);
      if (status != 1) {
        ShowRasterError(engine_, run.PdfName, status);
        // Counted by hand, since no log entry with a result belongs to closing the file.
        log.CountError();
      }
    }
    SetProgressTitle(std::string(), false);
    // The last file's editor goes first; only then does the test below show whether another editor
    // is current.
    editor_.reset();
    if (!GetActiveEditor()) SetActiveEditor(users_editor);
    log.Finish();
  }
  errors_ = log.ErrorCount();
  aborted_ = log.Aborted();
  if (AskToOpenLog) ReportBatchEnd(engine_, log, parent_);
  // 1 means the run took place, even if files failed; the failures are in ErrorCount() and
  // Aborted().
  return 1;
}

// --- The indexing batch -----------------------------------------------------

std::string IndexValueFromLines(const std::vector<std::string>& lines,
                                const std::string& search_text) {
  // An empty text would make the substr below throw, and a single character has nothing between
  // its ends.
  if (search_text.size() <= 1) return {};
  std::vector<std::string> keywords;
  // The first and last characters are dropped whatever they are: "|NR|RECHNUNG|" leaves
  // "NR|RECHNUNG" and so two keywords.
  const std::string inner = search_text.substr(1, search_text.size() - 2);
  for (size_t start = 0;;) {
    const size_t bar = inner.find('|', start);
    const std::string word = inner.substr(start, bar == std::string::npos ? bar : bar - start);
    // Doubled bars give empty words. One kept as a keyword would match at the start of every line
    // and break the call of back() further down.
    if (!word.empty()) keywords.push_back(word);
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  auto separator = [](char c) { return c == '\t' || c == ' ' || c == ',' || c == '.' || c == ';'; };
  // The earliest line with a match wins over the order of the keywords; that order decides only
  // within one line.
  for (const std::string& line : lines) {
    for (const std::string& keyword : keywords) {
      const size_t at = line.find(keyword);
      if (at == std::string::npos) continue;
      // The keyword must start a word and end one: a match that runs on
      // into further letters is another word.
      if (at > 0 && !separator(line[at - 1])) continue;
      const size_t after = at + keyword.size();
      // "NR" is rejected in "NRW" but accepted in "NR123", because a digit after the keyword does
      // not continue the word.
      if (after < line.size() && std::isalpha(static_cast<unsigned char>(line[after])) &&
          std::isalpha(static_cast<unsigned char>(keyword.back())))
        continue;
      std::string value;
      int blanks = 0;
      // The keyword itself is part of the value. "RECHNUNG Nr. 4711 vom" gives "RECHNUNGNr4711":
      // separators are dropped, and the third blank ends it because more than 7 characters are
      // collected. "NR 12 3 4 5" stays at 7 characters, so its blanks do not end it and the result
      // is "NR12345".
      for (size_t i = at; i < line.size(); ++i) {
        const char c = line[i];
        if (c == ' ') ++blanks;
        if (!separator(c)) value += c;
        if (value.size() > 7 && (blanks >= 3 || c == '\t')) break;
        // The length is counted in bytes, and in UTF-8 an umlaut takes two of them.
        if (value.size() >= 20) break;
      }
      return value;
    }
  }
  return {};
}

std::string IndexValueFromText(const std::string& raster_file, const std::string& search_text) {
  const std::string text_file = ChangeFileExtension(raster_file, ".txt");
  // Without a text file beside the raster the value is empty, which is not treated as an error.
  std::ifstream in(text_file, std::ios::binary);
  if (!in) return {};
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    // Binary mode keeps the carriage return of Windows line ends, which would otherwise become
    // part of a value.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(Cp1252ToUtf8(line));
  }
  return IndexValueFromLines(lines, search_text);
}

std::vector<std::string> IndexTableNames(const std::vector<std::string>& file_names,
                                         int32_t group_size) {
  std::vector<std::string> names;
  // At least 1, because a step of 0 would keep the loop below from ending.
  const size_t group = static_cast<size_t>(std::max(1, group_size));
  for (size_t first = 0; first < file_names.size(); first += group) {
    // Five names in groups of 2 give a-b, c-d and e-e: the last group may be short, and a single
    // file stands at both ends.
    const size_t last = std::min(first + group, file_names.size()) - 1;
    names.push_back(file_names[first] + "-" + file_names[last] + ".txt");
  }
  return names;
}

namespace {

// The value of one source for a described file.
std::string IndexSourceValue(TIndexSource source, const std::string& file,
                             const std::string& described, const TFileInfo& info,
                             const TIndexField& field, const TIndexJob& job,
                             const std::string& previous) {
  // A file without a resolution gets the job's default. The lower bound of 1 keeps the divisions
  // below from dividing by zero.
  const int32_t dpi = info.FDpi > 0 ? info.FDpi : std::max(1, job.DefaultDpi);
  switch (source) {
    case TIndexSource::FileName:
      return ExtractFileName(file);
    case TIndexSource::PdfName: {
      const std::string pdf = ChangeFileExtension(described, ".pdf");
      return Exists(pdf) ? ExtractFileName(pdf) : std::string();
    }
    case TIndexSource::Extension: {
      const std::string ext = fs::path(file).extension().string();
      return ext.empty() ? ext : ext.substr(1);
    }
    case TIndexSource::SizeCm: {
      // Whole centimetres: 2480 x 3508 pixels at 300 dpi are 20.997 x 29.70 cm and give "21x30".
      const long w = std::lround(info.FWidth * 2.54 / dpi);
      const long h = std::lround(info.FHeight * 2.54 / dpi);
      return std::to_string(w) + "x" + std::to_string(h);
    }
    case TIndexSource::PaperFormat: {
      const std::string din =
          DetectDinFormat(info.FWidth * 25.4 / dpi, info.FHeight * 25.4 / dpi, 5);
      return din.empty() ? "kein DIN" : din;
    }
    case TIndexSource::Dpi:
      return std::to_string(dpi);
    case TIndexSource::Pages:
      // A single page gives an empty value, three pages give "1-3".
      return info.FImageCount >= 2 ? "1-" + std::to_string(info.FImageCount) : std::string();
    case TIndexSource::One:
      return "1";
    case TIndexSource::TextSearch:
      return IndexValueFromText(described, field.SearchText);
  }
  // Reached only for a value outside the enumeration; the field then keeps what it had.
  return previous;
}

bool MoveFile(const std::string& from, const std::string& to_folder) {
  const std::string target = (fs::path(to_folder) / fs::path(from).filename()).string();
  // A move never replaces a file of the destination; across file systems
  // the copy is complete and synced before the source goes.
  return MoveFileSafely(from, target) == 0;
}

}  // namespace

// For each file one table row is built first, then the file is moved. Rows collect in memory and
// are written whenever a group is complete, so each table file is written once and whole.
int32_t RunIndexingBatch(TRasterEngine& engine, TBatchJobSpec job, const TIndexJob& index,
                         bool ask_to_open_log, QWidget* parent) {
  if (job.SourceFiles.empty()) BuildBatchFileLists(job);
  if (job.SourceFiles.empty()) {
    MsgBoxInfo(engine, BatchNothingToDoText(job.SourceFolder, job.Filter));
    return -1;
  }
  TBatchLog log(engine);
  if (!log.Create(job.DestFolder, job.SourceFolder)) {
    MsgBoxError(engine, job.DestFolder + "\n" + "Fehler beim Speichern");
    return -1;
  }
  std::vector<std::string> names;
  for (const std::string& file : job.SourceFiles) names.push_back(ExtractFileName(file));
  const std::vector<std::string> tables = IndexTableNames(names, index.GroupSize);
  // The same lower bound as in IndexTableNames; both must agree, or i / group would point past the
  // end of tables.
  const size_t group = static_cast<size_t>(std::max(1, index.GroupSize));
  // With equal folders the files stay in place and only the tables and the log are written.
  const bool move = !SameFileName(job.SourceFolder, job.DestFolder);
  {
    const TSilentMessages silent(engine);
    std::string table_text;
    auto flush_table = [&](size_t table) {
      const std::string path = (fs::path(job.DestFolder) / tables[table]).string();
      // The texts are UTF-8 in memory and code page 1252 in the table. A failed table counts as
      // one error, and its rows are dropped so that they do not run into the next table.
      if (!WriteFileAtomically(path, Utf8ToCp1252(table_text))) log.CountError();
      table_text.clear();
    };
    for (size_t i = 0; i < job.SourceFiles.size(); ++i) {
      if (i % group == 0) log.Line(tables[i / group]);
      const std::string& file = job.SourceFiles[i];
      const std::string companion = file + ".tif";
      // For a PDF with a companion TIFF, as plan.pdf with plan.pdf.tif, the picture data is read
      // from the TIFF, while the file name and extension in the row stay those of the PDF.
      const bool pdf_companion =
          LowerAscii(fs::path(file).extension().string()) == ".pdf" && PdfCompanionTifExists(file);
      const std::string described = pdf_companion ? companion : file;
      std::unique_ptr<TFileInfo> info =
          TFileInfo::CreateFromFile(engine, described, false, nullptr, 0);
      SetProgressTitle("Indexing: " + std::to_string(i + 1) + " [" +
                           std::to_string(job.SourceFiles.size()) + "] - " + ExtractFileName(file),
                       false);
      std::vector<std::string> values(index.Fields.size());
      // With another version the values stay empty, and the row consists of the tabs between them.
      if (index.Version == 2) {
        // Each source's answer replaces the one before it, also when it is empty, so the last
        // source of a field determines its value.
        for (size_t f = 0; f < index.Fields.size(); ++f)
          for (TIndexSource source : index.Fields[f].Sources)
            values[f] =
                IndexSourceValue(source, file, described, *info, index.Fields[f], index, values[f]);
      }
      for (size_t f = 0; f < values.size(); ++f) table_text += (f ? "\t" : "") + values[f];
      table_text += "\r\n";
      bool moved = true;
      if (move) {
        const std::string pdf = ChangeFileExtension(file, ".pdf");
        // scan.tif takes a scan.pdf beside it along. This is found out before the move, and a
        // source that is itself that PDF is excluded so that it is not moved twice.
        const bool own_pdf = !SameFileName(pdf, file) && Exists(pdf);
        moved = MoveFile(file, job.DestFolder);
        // The chain ends at the first failure: a companion or PDF stays behind when the file
        // before it could not be moved, and the file counts as one error.
        if (moved && pdf_companion) moved = MoveFile(companion, job.DestFolder);
        if (moved && own_pdf) moved = MoveFile(pdf, job.DestFolder);
      }
      if (!moved) log.CountError();
      log.Line("\t" + ExtractFileName(file) + (moved ? "*OK" : "*Move Error"));
      // With 5 files in groups of 2, tables 0, 1 and 2 are written after files 1, 3 and 4, counted
      // from 0. The second test is what writes the short last group.
      if ((i + 1) % group == 0 || i + 1 == job.SourceFiles.size()) flush_table(i / group);
    }
    SetProgressTitle(std::string(), false);
    log.Finish();
  }
  if (ask_to_open_log) ReportBatchEnd(engine, log, parent);
  return log.ErrorCount();
}
