// The start-up of the control library: once per process, recognition (its
// component passes and option records), the raster configuration
// ("zev.cfg"), the progress state, control mode and the engine's host, then the library's forms,
// each made hidden: the main window TForm1 first (the progress display), then the dialogs. The
// forms need the host's application object, so they are made when the host asks for the class
// factory, not when the library is loaded.
#pragma once

#include <string>
#include <vector>

class TForm1;
class TDlg_NeuesRaster;
class TDlg_Scale;
class TDlg_RasterInfo;
class TDlg_DinA;
class TPrevForm;
class TI_Explorer;
class TDlg_Vorgaben;
class TDlg_Abort;
class TDlg_Info;
class TDlg_Print;
class TDlg_PrintAbort;
class TDlg_EroDil;
class TDlg_ShrinkB;
class TDlg_Color;
class TDlg_ExportOpt;
class TDlg_Dither;
class TDlg_Batch;
class TDlg_Rename;
class TDlg_ComboEdit;
class TDlg_IndexOpt;
class TDlg_Table;

struct TLibraryForms {
  TForm1* Form1 = nullptr;
  TDlg_Scale* Dlg_Scale = nullptr;
  TDlg_DinA* Dlg_DinA = nullptr;
  TDlg_NeuesRaster* Dlg_NeuesRaster = nullptr;
  TDlg_RasterInfo* Dlg_RasterInfo = nullptr;
  // The filter, "Shrink Borders", colour, export option and dither dialogs
  // of the editor's commands (filter_dialogs.h).
  TDlg_Color* Dlg_Color = nullptr;
  TDlg_Dither* Dlg_Dither = nullptr;
  TDlg_ExportOpt* Dlg_ExportOpt = nullptr;
  TDlg_EroDil* Dlg_EroDil = nullptr;
  TDlg_ShrinkB* Dlg_ShrinkB = nullptr;
  // The forms of the stand-alone raster program (rasterctl/standalone):
  // the document window, the file browser, the defaults, abort and
  // information dialogs, the print dialog and its progress window, the
  // batch and rename dialogs, the indexing form and its options, and the
  // table editor.
  TI_Explorer* I_Explorer = nullptr;
  TPrevForm* PrevForm = nullptr;
  TDlg_Vorgaben* Dlg_Vorgaben = nullptr;
  TDlg_Abort* Dlg_Abort = nullptr;
  TDlg_Info* Dlg_Info = nullptr;
  TDlg_Print* Dlg_Print = nullptr;
  TDlg_PrintAbort* Dlg_PrintAbort = nullptr;
  TDlg_Batch* Dlg_Batch = nullptr;
  TDlg_Rename* Dlg_Rename = nullptr;
  TDlg_ComboEdit* Dlg_ComboEdit = nullptr;
  TDlg_IndexOpt* Dlg_IndexOpt = nullptr;
  TDlg_Table* Dlg_Table = nullptr;
};

// The units' start-up (configuration, progress state, control mode), once.
void StartLibraryUnits();
// The stand-alone raster program: the units start in its behaviour
// instead of control mode (message boxes, busy cursor and message pumping,
// the memory settings as the settings file has them), the forms are made,
// and the main window is shown maximised with its start message posted
// for the command line's files. False without an application object or
// when the library was started as a control already.
bool StartRasterProgram(const std::vector<std::string>& Files);
// True once StartRasterProgram started the library.
bool IsRasterProgram();
// The units and then the forms, once; false without an application object
// to make them in (nothing is made then).
bool StartControlLibrary();
bool ControlLibraryStarted();
// The forms (null members before StartControlLibrary).
const TLibraryForms& LibraryForms();
// The stand-alone program's forms for the main window (made by
// StartControlLibrary; a test makes them for its own main window).
void MakeRasterProgramForms(TLibraryForms& Forms);
TLibraryForms& MutableLibraryForms();
