// The start-up of the control library: once per process, recognition (its
// component passes and option records), the raster configuration
// ("zev.cfg"), the progress state, control mode and the engine's host, then the library's forms,
// each made hidden: the main window TForm1 first (the progress display), then the dialogs. The
// forms need the host's application object, so they are made when the host asks for the class
// factory, not when the library is loaded.
#pragma once

#include <string>
#include <vector>

#include "rasterctl/editor/library_forms.h"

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
// Installs recognition's windows, the automatic calibration and the
// recognition's snapping for the library's editors.
void InstallRecognitionForEditors();
// The stand-alone program's forms for the main window (made by
// StartControlLibrary; a test makes them for its own main window).
void MakeRasterProgramForms(TLibraryForms& Forms);
