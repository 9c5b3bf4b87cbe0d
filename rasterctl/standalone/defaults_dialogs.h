// Three small windows of the stand-alone raster program, on the dialog
// layer (templates in resources/dialogs/raster_program_dialogs.rc):
// TDlg_Vorgaben ("Vorgaben", the general options of the engine and the
// exports), TDlg_Abort (the abort window whose flag long operations ask at
// every step) and TDlg_Info ("Info", the program's name and version and,
// with "Ordner...", the folders it uses).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/ui/dialog_builder.h"

class QSlider;
struct TRasterSettings;
class TRasterEngine;

// The installed physical memory in megabytes (0 when it cannot be read).
uint64_t PhysicalMemoryMB();
// The memory limit's maximum for that much memory: the megabytes, at least
// 64, raised by one when odd.
int32_t MemoryLimitMaximum(uint64_t PhysicalMB);
// The creation rule of the defaults dialog: a stored limit above the
// maximum is lowered to it and a negative one becomes half the maximum.
void ApplyMemoryLimit(TRasterSettings& Settings, int32_t Maximum);

// What the defaults dialog's two buttons open; each does nothing when not
// set.
struct TDefaultsDialogHooks {
  // The vectorising and recognition options on their vectorising page
  // (unless that window is already open).
  std::function<void()> ShowVectorizeOptions;
  // The erosion and dilation parameters in their general mode.
  std::function<void()> ShowFilterParameters;
};

class TDlg_Vorgaben : public ui::CDialog {
 public:
  enum {
    IDD = 28560,
    IDC_EXPORT_IS_IMPORT = 101,  // CheckBoxIE
    IDC_MEMORY_LABEL = 110,
    IDC_MEMORY = 111,  // EditColor
    IDC_MEMORY_SPIN = 112,
    IDC_PACKBITS = 114,  // CheckBoxPackBit
    IDC_LZW_LABEL = 120,
    IDC_LZW = 121,  // EditLZW
    IDC_LZW_SPIN = 122,
    IDC_JPEG = 131,        // TrackBarJPEG
    IDC_JPEG_VALUE = 135,  // the value label
    IDC_PDF_IMPORT = 141,  // CheckBoxPDF1
    IDC_PDF_JPEG = 143,    // CheckBoxPDF2
    IDC_DXF_LABEL = 150,
    IDC_DXF = 151,  // EditDXF1
    IDC_DXF_SPIN = 152,
    IDC_DXF_POLYLINES = 153,  // CheckBoxDXF1
    IDC_VECTORIZE = 160,      // "Vektorisierung..."
    IDC_FILTER = 161,         // "Filter-Parameter..."
  };
  // Made once at program start: the memory limit's maximum from the
  // installed memory (PhysicalMB, 0: read it), and the stored limit made
  // definite (ApplyMemoryLimit).
  TDlg_Vorgaben(TRasterEngine& Engine, TDefaultsDialogHooks Hooks, QWidget* Parent = nullptr,
                uint64_t PhysicalMB = 0);

  int32_t MemoryMaximum() const { return memory_max_; }
  QSlider* TrackBarJPEG() const { return track_; }

  // Every control from its option (FormShow).
  void FormShow();
  bool OnInitDialog() override;
  // Checks the three numbers (an error box and the dialog stays open on a
  // failure), then stores every option.
  void OnOK() override;

 protected:
  void showEvent(QShowEvent* Event) override;

 private:
  void TrackBarJPEGChange();
  TRasterEngine& engine_;
  TDefaultsDialogHooks hooks_;
  QSlider* track_ = nullptr;
  int32_t memory_max_ = 64;
};

class TDlg_Abort : public ui::CDialog {
 public:
  enum { IDD = 28561, IDC_NAME = 101, IDC_BAR = 102 };
  explicit TDlg_Abort(QWidget* Parent = nullptr);

  // Clears the abort flag (what showing the window does) and takes the
  // text of the operation.
  void Start(const std::string& Text);
  // The cancel button: sets the flag and closes the window; nothing while
  // the button is disabled.
  void CancelButtonClick();
  bool AbortRequested() const { return abort_; }
  // The editor disables the button while it writes a file.
  void SetCancelEnabled(bool Enabled);
  bool CancelEnabled() const;
  void SetText(const std::string& Text);
  QString Text() const;

  void OnCancel() override;

 protected:
  void showEvent(QShowEvent* Event) override;

 private:
  bool abort_ = false;
  bool cancel_enabled_ = true;
};

class TDlg_Info : public ui::CDialog {
 public:
  enum { IDD = 28562, IDC_ICON = 100, IDC_NAME = 101, IDC_VERSION = 102, IDC_DIR = 104 };
  // The folders "Ordner..." names: the program folder, the program's
  // folder below the application data and the temporary folder.
  TDlg_Info(TRasterEngine& Engine, QWidget* Parent = nullptr);
  // "Ordner...": the three folders in one information message.
  void B_DirClick();
  // The message's text.
  std::string FoldersText() const;

 private:
  TRasterEngine& engine_;
};

// The program's title (the main window's caption, the print progress
// window's caption and the information dialog's name line).
constexpr const char* kRasterProgramTitle = "QK Palmet";
