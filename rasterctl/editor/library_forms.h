// The forms of the control library, made once by its start-up
// (library_startup.h) and kept for the life of the process: the main
// window TForm1, the dialogs of the editor's commands and the forms of the
// stand-alone raster program. The commands reach them here without the
// start-up that makes them.
#pragma once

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

// The forms (null members before StartControlLibrary).
const TLibraryForms& LibraryForms();
TLibraryForms& MutableLibraryForms();
// True once the forms were made.
bool ControlLibraryStarted();
