// The batch and indexing commands of the stand-alone raster program, as the
// main window's "&Datei" and "&Bearbeiten" menus offer them: "B&atch..."
// (the batch dialog, then the batch runner or the indexing batch over the
// job it defines), "Indexing..." (the indexing options), "Ordner
// indizieren..." (the indexing form on the images of a folder chosen
// there) and "Tabelle..." (the table editor); and the hooks through which
// the forms of rasterctl/standalone reach the editor.
#pragma once

#include <cstdint>
#include <string>

class QMenu;
class TForm1;
struct TBatchDialogHooks;
struct TBatchJobSpec;
struct TIndexJob;
struct TIndexingHooks;
class TDlg_Batch;
class TDlg_ComboEdit;

// The items of the "&Datei" menu (batch, indexing options, indexing form)
// and of the "&Bearbeiten" menu (table editor), each with its help context.
void AddBatchFileCommands(TForm1& Frame, QMenu& FileMenu);
void AddTableCommand(TForm1& Frame, QMenu& EditMenu);

// "B&atch...": the dialog, then the run its result asks for: the step-list
// batch's result (1 when it ran, 0 when it did not start), or the indexing
// batch's error count (-1 when it did not run).
int32_t RunBatch(TForm1& Frame);
// The indexing batch over the dialog's source list (after the indexing
// options were confirmed): the number of errors, -1 when it did not run.
int32_t RunIndexingBatchOf(TForm1& Frame, TDlg_Batch& Dialog);
// The runner's job from the dialog's definition and lists.
TBatchJobSpec BatchJobOf(const TDlg_Batch& Dialog);
// The batch indexer's fields from the indexing form's definition (which
// marks the filled fields as having values of their own).
TIndexJob IndexJobOf(TDlg_ComboEdit& Form);
// "Ordner indizieren...": continues the run the form holds, or starts it
// on a folder chosen in the folder picker.
void IndexFolder1Click(TForm1& Frame);

// "&Import Raster..." of one ".txt" file: an index file of an earlier run
// goes on in the indexing form at its last image (the options are offered
// again while it does not fit the definition); any other text is shown in
// the document window.
void ImportIndexFile(TForm1& Frame, const std::string& File);

// The hooks of the forms.
TBatchDialogHooks BatchDialogHooks(TForm1* Frame);
TIndexingHooks IndexingHooks(TForm1* Frame);
