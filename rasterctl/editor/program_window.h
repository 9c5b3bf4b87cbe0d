// The main window of the stand-alone raster program as the editor's file
// commands and window placement reach it (the main window TForm1 of
// main_frame.h is the one that implements it).
#pragma once

class IProgramWindow {
 public:
  virtual ~IProgramWindow() = default;
  // The "&Datei" menu's recent files, after a file was opened or saved.
  virtual void UpdateRecentFiles() = 0;
  // How far the next editor window lies from the window area's corner.
  virtual int EditorWindowOffset() const = 0;
};
