// The batch and indexing commands of the stand-alone main window and the
// hooks of the batch, rename and indexing forms.
#include "rasterctl/editor/batch_commands.h"

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <algorithm>
#include <filesystem>

#include "platform/win/file_lookup.h"
#include "rasterctl/core/engine_context.h"
#include "rasterctl/core/raster_messages.h"
#include "rasterctl/core/raster_status.h"
#include "rasterctl/editor/batch_runner.h"
#include "rasterctl/editor/editor_window.h"
#include "rasterctl/editor/filter_dialogs.h"
#include "rasterctl/editor/library_forms.h"
#include "rasterctl/editor/main_frame.h"
#include "rasterctl/editor/overview_window.h"
#include "rasterctl/editor/raster_dialogs.h"
#include "rasterctl/raster/file_info.h"
#include "rasterctl/raster/in_memory_raster.h"
#include "rasterctl/recognition/recognition_services.h"
#include "rasterctl/standalone/batch_dialog.h"
#include "rasterctl/standalone/batch_rename.h"
#include "rasterctl/standalone/defaults_dialogs.h"
#include "rasterctl/standalone/dialog_checks.h"
#include "rasterctl/standalone/indexing_form.h"
#include "rasterctl/standalone/indexing_options.h"
#include "rasterctl/standalone/large_preview.h"
#include "rasterctl/standalone/print_dialogs.h"
#include "rasterctl/standalone/table_editor.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kIndexingCancelled = "Prozeß durch Anwender abgebrochen";

// The menu owns the returned action. The caption is taken as UTF-8, the object name as Latin-1,
// and the help context is kept as a dynamic property.
QAction* BatchMenuItem(QMenu& menu, const char* name, const char* caption, int context) {
  QAction* action = menu.addAction(QString::fromUtf8(caption));
  action->setObjectName(QString::fromLatin1(name));
  action->setProperty("HelpContext", context);
  return action;
}

}  // namespace

// --- The hooks ---------------------------------------------------------------------

TBatchDialogHooks BatchDialogHooks(TForm1* frame) {
  // The hooks hold the engine by reference and the frame as a plain pointer, so both must outlive
  // them.
  TRasterEngine& engine = RasterEngine();
  // The hooks that take show return true without opening a dialog when show is false. With show
  // true they return whether the user confirmed, except that a form or vectoriser that does not
  // exist counts as a yes.
  TBatchDialogHooks hooks;
  hooks.ErosionDilation = [&engine, frame](bool show) {
    if (!show) return true;
    TDlg_EroDil dialog(engine, frame);
    dialog.ResetMode();
    return dialog.DoModal() == ui::IDOK;
  };
  hooks.ShrinkBorders = [&engine, frame](bool show) {
    if (!show) return true;
    // The batch cuts the raster: no marking.
    TDlg_ShrinkB dialog(engine, frame);
    dialog.LockToCrop();
    return dialog.DoModal() == ui::IDOK;
  };
  hooks.PaperFormats = [](bool show) {
    // The shared forms are looked up when a hook runs, not when the hooks are built, so a form
    // created or removed in between is handled.
    TDlg_DinA* dialog = LibraryForms().Dlg_DinA;
    if (!dialog) return true;
    // Comes before the test of show because the form is to be prepared even when it is not
    // displayed.
    dialog->PrepareForBatch();
    return !show || dialog->exec() == QDialog::Accepted;
  };
  hooks.Vectorize = [&engine](bool show) {
    if (!show) return true;
    IRecognitionServices& recognition = RecognitionServices(engine);
    const int32_t status = recognition.ShowOptionsPage(1);
    // Without the vectoriser its steps report themselves in the log.
    if (status == kRasterNotAvailable) return true;
    // The options are applied only after a positive status; 0 and the remaining negative codes
    // count as a refusal.
    return status > 0 && recognition.ApplyOptions();
  };
  hooks.Print = [](bool show) {
    TDlg_Print* dialog = LibraryForms().Dlg_Print;
    return !show || !dialog || dialog->DoModal() == ui::IDOK;
  };
  hooks.Scale = [](bool show) {
    TDlg_Scale* dialog = LibraryForms().Dlg_Scale;
    return !show || !dialog || dialog->exec() == QDialog::Accepted;
  };
  hooks.ShowDefaults = [] {
    if (TDlg_Vorgaben* dialog = LibraryForms().Dlg_Vorgaben) dialog->DoModal();
  };
  return hooks;
}

TIndexingHooks IndexingHooks(TForm1* frame) {
  // The hooks ask for the active editor at the time of the call, since opening and closing images
  // changes it during an indexing run. Without an editor they do nothing or return false.
  TIndexingHooks hooks;
  hooks.EditorImage = [](TIndexingImage& image) {
    TForm2* editor = GetActiveEditor();
    const TCRaster* raster = editor ? editor->GetRaster() : nullptr;
    // The caller's image is left untouched when there is no raster to describe.
    if (!raster) return false;
    image.FileName = raster->GetFileName();
    image.Width = raster->GetWidth();
    image.Height = raster->GetHeight();
    image.Dpi = raster->GetDpi();
    image.Bilevel = raster->GetBitCount() == 1;
    std::error_code ec;
    // A raster with no regular file behind it counts as one image, and a count of 0 or below from
    // the file is raised to 1. The error code overload keeps a bad path from throwing.
    image.ImageCount = fs::is_regular_file(image.FileName, ec)
                           ? std::max(1, RasterFileImageCount(RasterEngine(), image.FileName))
                           : 1;
    return true;
  };
  hooks.SetIndexingMode = [](bool on) {
    if (TForm2* editor = GetActiveEditor()) {
      if (on) {
        editor->OCREnable();
      } else {
        editor->OCRDisable();
      }
    }
  };
  hooks.CloseEditor = [frame] {
    TForm2* editor = GetActiveEditor();
    if (!editor || !frame) return;
    for (QMdiSubWindow* window : frame->MdiArea()->subWindowList()) {
      // The editor is the inner widget of an MDI window. That outer window has to be closed, so it
      // is searched for by its content.
      if (window->widget() == editor) {
        window->close();
        break;
      }
    }
    // Cleared after the search, which still needs the pointer, and also when no window matched, so
    // that the other hooks find no editor from here on.
    SetActiveEditor(nullptr);
  };
  hooks.OpenImage = [frame](const std::string& file) {
    if (!frame) return 0;
    // The status goes back to the caller unchanged; the window is rearranged only after a positive
    // one.
    const int status = frame->OpenRasterFile(file, false);
    // The image beside the indexing form, which stands over the left edge
    // of the main window's client area.
    const TDlg_ComboEdit* form = LibraryForms().Dlg_ComboEdit;
    TForm2* editor = GetActiveEditor();
    if (status > 0 && form && editor) {
      // The cast gives null when the editor does not sit in an MDI window; it then keeps its
      // place.
      if (auto* window = qobject_cast<QMdiSubWindow*>(editor->parentWidget())) {
        const QRect area = frame->MdiArea()->viewport()->rect();
        // The image gets at least half of the area. In an area 1000 wide, a form of 400 puts the
        // image at 401 with a width of 599; a form of 700 would put it at 701, so the limit of 500
        // applies.
        const int left = std::min(form->width() + 1, area.width() / 2);
        window->setGeometry(left, 0, area.width() - left, area.height());
      }
    }
    return status;
  };
  hooks.IndexingCommand = [] {
    TForm2* editor = GetActiveEditor();
    TDlg_ComboEdit* form = LibraryForms().Dlg_ComboEdit;
    if (!editor || !editor->GetRaster()) return;
    // The form's flag chooses between the title block and the other zoom; without a form the other
    // zoom is used.
    if (form && form->ZoomTitleBlock) {
      editor->ZoomToTitleBlock();
      form->SetCaption();
    } else {
      editor->ZoomGrenzenT_1Click();
    }
  };
  hooks.OverviewText = [](const std::string& text) {
    // The text is dropped when no overview is open.
    if (TViewForm2* overview = CurrentViewForm()) overview->SetIndexText(text);
  };
  hooks.CloseDocumentWindow = [] {
    if (TI_Explorer* window = LibraryForms().I_Explorer; window && window->isVisible())
      window->close();
  };
  hooks.MainClientArea = [frame] {
    // Without a main window a fixed rectangle stands in, so the caller gets a usable area in any
    // case.
    if (!frame) return QRect(0, 0, 256, 600);
    const QRect client =
        frame->centralWidget() ? frame->centralWidget()->geometry() : frame->rect();
    // Both rectangles above are in the frame's coordinates. The corner alone is mapped to the
    // screen; the size stays as it is.
    const QPoint top_left = frame->mapToGlobal(client.topLeft());
    return QRect(top_left, client.size());
  };
  hooks.ShowOptions = [] {
    if (TDlg_IndexOpt* options = LibraryForms().Dlg_IndexOpt) options->DoModal();
  };
  return hooks;
}

// --- The batch --------------------------------------------------------------------

TBatchJobSpec BatchJobOf(const TDlg_Batch& dialog) {
  // Takes over the state of the dialog at this moment. BuildFileLists must have run before, as
  // both callers here see to, or the file lists do not match the fields. The two Prepare callbacks
  // are left for the caller to set.
  TBatchJobSpec job;
  job.SourceFolder = dialog.SourceFolder();
  job.DestFolder = dialog.DestFolder();
  job.Filter = dialog.Filter();
  job.OutputFormat = dialog.FormatIndex();
  job.Prefix = dialog.Prefix();
  job.Suffix = dialog.Suffix();
  job.Steps = dialog.Functions();
  job.IncludeSubfolders = dialog.IncludeSubfolders();
  job.ShowParameters = dialog.ShowParameters();
  job.SourceFiles = dialog.SourceFiles();
  job.DestFiles = dialog.DestFiles();
  return job;
}

// Shows the batch dialog and runs what the user chose. Returns 0 when there is no dialog, it is
// cancelled or no file is found; otherwise the result of the runner or of the indexing batch.
int32_t RunBatch(TForm1& frame) {
  TLibraryForms& forms = MutableLibraryForms();
  TDlg_Batch* dialog = forms.Dlg_Batch;
  if (!dialog) return 0;
  TRasterEngine& engine = RasterEngine();
  IRecognitionServices& recognition = RecognitionServices(engine);
  if (recognition.OptionsWindowOpen()) recognition.CloseOptionsWindow();
  const int answer = dialog->DoModal();
  // Yes is the dialog's answer for an indexing run, which builds its own file lists; OK starts the
  // ordinary batch.
  if (answer == ui::IDYES) return RunIndexingBatchOf(frame, *dialog);
  if (answer != ui::IDOK) return 0;
  dialog->BuildFileLists();
  // A folder typed into "Quellordner" (not chosen with "Durchsuchen...")
  // has not filled the list, which is empty or names files of the folder
  // before: the typed folder's files are the job's.
  const std::vector<std::string>& listed = dialog->SourceFiles();
  // none_of is also true for an empty list, so one test covers both the empty and the outdated
  // list. A single file that still exists is enough to keep the list as it is.
  if (std::none_of(listed.begin(), listed.end(), [](const std::string& file) {
        std::error_code ec;
        return fs::is_regular_file(file, ec);
      })) {
    dialog->RefreshSourceList();
    // The refresh changed the source list, so the lists built from the dialog before it are out of
    // date.
    dialog->BuildFileLists();
  }
  // An empty list is no job, and the user is told so.
  if (dialog->SourceFiles().empty()) {
    MsgBoxInfo(engine, BatchNothingToDoText(dialog->SourceFolder(), dialog->Filter()));
    return 0;
  }
  // Built after the possible refresh so that the job gets the final file lists.
  TBatchJobSpec job = BatchJobOf(*dialog);
  job.PrepareRenames = [&forms](TBatchJobSpec& j) {
    TDlg_Rename* rename = forms.Dlg_Rename;
    if (!rename || rename->DoModal() != ui::IDOK) return false;
    // Reached only when the rename form was confirmed; a cancelled form returns false and leaves
    // the table as it was.
    j.RenameTable.clear();
    for (const std::string& source : j.SourceFiles) {
      // The table is keyed by the bare file name, so "a/x.tif" and "b/x.tif" share one entry.
      // Names for which the form has no new name get no entry.
      const std::string name = fs::path(source).filename().string();
      const std::string renamed = rename->LookupNewName(name);
      if (!renamed.empty()) j.RenameTable[name] = renamed;
    }
    j.RenameListRows = rename->RowCount();
    j.RenameCharacters = rename->Characters();
    return true;
  };
  job.PrepareParameters = [dialog] { return dialog->ShowParameterDialogs(); };
  // The runner lives only in this call, and the forms and the dialog that the callbacks refer to
  // are not owned by it.
  TBatchRunner runner(engine, &frame);
  return runner.Run(job);
}

// Translates the form's field definition and the engine's settings into an index job. The form is
// not const because its definition is changed on the way.
TIndexJob IndexJobOf(TDlg_ComboEdit& form) {
  const TRasterSettings& s = RasterEngine().RasterSettings;
  TIndexJob index;
  // Settings of 0 or below become 1, so that neither the group size nor the resolution can be
  // zero.
  index.GroupSize = std::max(1, s.IndexBatchSize);
  index.DefaultDpi = std::max(1, s.IndexDpi);
  index.Version = s.IndexVersion;
  TIndexDefinition& def = form.Definition();
  // Slots count from 1 and slot 0 is passed over, while the job's fields count from 0: slot 1
  // becomes Fields[0]. Slots must therefore hold at least FieldCount + 1 entries.
  for (int32_t n = 1; n <= def.FieldCount; ++n) {
    TIndexFieldDef& slot = def.Slots[static_cast<size_t>(n)];
    TIndexField field;
    const struct {
      bool set;
      TIndexSource source;
    } sources[] = {
        {slot.FileName, TIndexSource::FileName},  {slot.FileNamePdf, TIndexSource::PdfName},
        {slot.FileExt, TIndexSource::Extension},  {slot.Size, TIndexSource::SizeCm},
        {slot.Format, TIndexSource::PaperFormat}, {slot.Dpi, TIndexSource::Dpi},
        {slot.Pages, TIndexSource::Pages},        {slot.State, TIndexSource::One},
        {slot.FromFile, TIndexSource::TextSearch}};
    // A field can have several sources, in the order of the table: a slot with Pages and FileName
    // set gets FileName first, then Pages.
    for (const auto& s2 : sources)
      if (s2.set) field.Sources.push_back(s2.source);
    // "fromfile" names its words in double quotes.
    field.SearchText = slot.FromFileSpec;
    // A field filled from a source keeps no history of entries. The slot is a reference, so this
    // change stays in the form's definition after the call.
    if (!field.Sources.empty()) slot.KeepHistory = false;
    // Fields without a source are added too; leaving them out would shift the later fields against
    // their slots.
    index.Fields.push_back(std::move(field));
  }
  return index;
}

// Runs the indexing batch with the folders of the batch dialog. Returns -1 when there are no
// files, a needed form does not exist or the options are cancelled.
int32_t RunIndexingBatchOf(TForm1& frame, TDlg_Batch& dialog) {
  TLibraryForms& forms = MutableLibraryForms();
  TRasterEngine& engine = RasterEngine();
  dialog.BuildFileLists();
  if (dialog.SourceFiles().empty()) return -1;
  std::string target = dialog.DestFolder();
  // An empty folder stays empty; adding the slash there would turn it into the root folder.
  if (!target.empty() && target.back() != '/') target += '/';
  engine.RasterSettings.IndexTargetFolder = target.substr(0, 255);
  // A missing options form is treated like a cancelled one, message included.
  if (!forms.Dlg_IndexOpt || forms.Dlg_IndexOpt->DoModal() != ui::IDOK) {
    MsgBoxInfo(engine, kIndexingCancelled);
    return -1;
  }
  if (!forms.Dlg_ComboEdit) return -1;
  // Read after the options dialog because IndexJobOf takes its values from the engine's settings
  // and the form, and changes made there are to count.
  const TIndexJob index = IndexJobOf(*forms.Dlg_ComboEdit);
  return RunIndexingBatch(engine, BatchJobOf(dialog), index, true, &frame);
}

// --- The indexing form --------------------------------------------------------------

void IndexFolder1Click(TForm1& frame) {
  TDlg_ComboEdit* form = LibraryForms().Dlg_ComboEdit;
  if (!form) return;
  // A run that closed its form to move on goes on with the image shown.
  if (!form->isVisible() && form->Run.Running() && GetActiveEditor()) {
    form->show();
    return;
  }
  TRasterEngine& engine = RasterEngine();
  std::string start = engine.RasterSettings.ImportFolder;
  // The folder of the image in the active editor goes before the import folder as the starting
  // point of the picker.
  if (const TForm2* editor = GetActiveEditor(); editor && editor->GetRaster())
    start = fs::path(editor->GetRaster()->GetFileName()).parent_path().string();
  const std::string folder = PickFolder(&frame, start, "Indexing");
  if (folder.empty()) return;
  // Happens after the folder is chosen, so cancelling the picker leaves the open images alone.
  frame.MdiArea()->closeAllSubWindows();
  form->StartOnFolder(folder);
}

// Opens a file as an index file and shows its raster beside the indexing form. A file that is no
// index goes to the documents window instead. The open images are closed first, even when there is
// no indexing form.
void ImportIndexFile(TForm1& frame, const std::string& file) {
  TLibraryForms& forms = MutableLibraryForms();
  TDlg_ComboEdit* form = forms.Dlg_ComboEdit;
  TRasterEngine& engine = RasterEngine();
  frame.MdiArea()->closeAllSubWindows();
  if (!form) return;
  form->CloseForm();
  // Repeats only for an index file that does not fit the current template: the user may change the
  // options and the same file is loaded again. Cancelling the options ends the loop.
  for (;;) {
    std::string raster;
    bool is_index = false;
    if (form->LoadIndexFile(file, raster, is_index)) {
      // The form appears only when the raster really opened and has an editor; otherwise the
      // command ends without it.
      if (frame.OpenRasterFile(raster, true) > 0 && GetActiveEditor()) {
        GetActiveEditor()->ZoomToTitleBlock();
        form->show();
      }
      return;
    }
    // After a failed load this flag separates a file of another kind from an index file with the
    // wrong template.
    if (!is_index) {
      if (TI_Explorer* documents = forms.I_Explorer) {
        documents->show();
        documents->ShowFile(file);
      }
      return;
    }
    engine.LastMessageText = "Indexdatei passt nicht zur Formatvorlage";
    MsgBoxError(engine, engine.LastMessageText);
    if (!forms.Dlg_IndexOpt || forms.Dlg_IndexOpt->DoModal() != ui::IDOK) return;
  }
}

// --- The menus ---------------------------------------------------------------------

void AddBatchFileCommands(TForm1& frame, QMenu& menu) {
  QAction* batch = BatchMenuItem(menu, "Batch1", "B&atch...", 1065);
  // The frame is the context of the connection: Qt drops it when the frame is destroyed, so the
  // captured reference is not used after that.
  QObject::connect(batch, &QAction::triggered, &frame, [&frame] { RunBatch(frame); });
  QAction* options = BatchMenuItem(menu, "Indexing1", "Indexing...", 1068);
  options->setShortcut(QKeySequence(Qt::Key_F11));
  QObject::connect(options, &QAction::triggered, &frame, [] {
    // Looked up when the command is triggered, so the menu can be built before the form exists;
    // without a form nothing happens.
    if (TDlg_IndexOpt* dialog = LibraryForms().Dlg_IndexOpt) dialog->DoModal();
  });
  QAction* form = BatchMenuItem(menu, "IndexingForm1", "Ordner indizieren...", 1068);
  QObject::connect(form, &QAction::triggered, &frame, [&frame] { IndexFolder1Click(frame); });
}

void AddTableCommand(TForm1& frame, QMenu& menu) {
  QAction* table = BatchMenuItem(menu, "Tabelle1", "Tabelle...", 2170);
  table->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Y));
  QObject::connect(table, &QAction::triggered, &frame, [] {
    if (TDlg_Table* window = LibraryForms().Dlg_Table) {
      // The table is not modal and may already be open behind other windows; raising and
      // activating it brings it to the front then.
      window->show();
      window->raise();
      window->activateWindow();
    }
  });
}
