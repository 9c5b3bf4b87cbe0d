// The three dialogs around printing a raster of the editor, on the dialog
// layer: TDlg_Print ("Drucken", the print options: range, size or scale,
// frame, file name with its size and place, vector width), TDlg_PrintPrev
// ("Druckvorschau", the page as it will print, drawn by the editor's print
// routine onto the printable area) and TDlg_PrintAbort (the window that
// shows "Drucke " and the file name while a page goes to the printer and
// lets the user cancel before the job starts). The printer they share is
// TPrinterChoice; what they ask of the active editor is IPrintEditor.
#pragma once

#include <QDialog>
#include <QRect>
#include <QSize>
#include <QSizeF>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/ui/dialog_builder.h"

class QPainter;
class QPrinter;
class QToolButton;
class QPushButton;
class TRasterEngine;

// The options of the print dialog as the print routine reads them.
struct TPrintOptions {
  // "&Alles", "&Markierter Bereich", "&Fensterinhalt".
  enum TArea { kAll, kMarked, kWindow };
  TArea Area = kAll;
  bool Scaled = false;    // "&Skalierung:", else "&Größe angepaßt"
  bool Frame = false;     // "&Rahmen drucken"
  bool FileName = false;  // "Datei&name drucken"
  // "Position:": 0 "oben links", 1 "oben mitte", 2 "oben rechts",
  // 3 "unten links", 4 "unten mitte", 5 "unten rechts".
  int32_t Position = 4;
  int32_t FontSize = 12;                            // "Größe [pt]:", 4..128
  int32_t VectorWidth = 3;                          // "Vektorbreite [pixel]: ", 1..16
  std::string ScaleFirst = "1", ScaleSecond = "1";  // Edit1 : Edit2
};

// The printer of the program: the system's default printer, changed by the
// printer setup. A printer counts as installed when the system knows one,
// or when the setup chose to print into a file.
class TPrinterChoice {
 public:
  static TPrinterChoice& Instance();
  QPrinter& Printer();
  bool PrinterInstalled();
  // The printer setup dialog; true when it was confirmed. Tests replace it.
  bool Setup(QWidget* Parent);
  using TSetupDialog = std::function<bool(QPrinter&, QWidget*)>;
  void SetSetupDialog(TSetupDialog Dialog) { setup_ = std::move(Dialog); }
  // Whether the system knows a printer (tests replace it).
  void SetSystemPrinters(std::function<bool()> Known) { known_ = std::move(Known); }
  // A new printer for the default (drops the setup's choices).
  void Reset();
  // Without an installed printer: the printer writes a PDF file, by
  // default beside the user's documents under the raster's name (a file
  // already chosen stays).
  void OfferFileOutput(const std::string& RasterFile);

 private:
  std::unique_ptr<QPrinter> printer_;
  TSetupDialog setup_;
  std::function<bool()> known_;
};

// What the print dialogs ask of the active editor.
class IPrintEditor {
 public:
  virtual ~IPrintEditor() = default;
  virtual bool HasMarking() = 0;
  // The unit of the raster's georeference ("[pixel]", "[mm]", ...).
  virtual std::string UnitLabel() = 0;
  // The editor's units and resolution dialogs.
  virtual void ShowUnitsDialog() = 0;
  virtual void ShowDpiDialog() = 0;
  // Draws the page as printed with the options onto the painter, whose
  // device is the printable area of Page pixels at Dpi (the preview scales
  // it to its panel).
  virtual void DrawPage(QPainter& Painter, const QSize& Page, int32_t Dpi,
                        const TPrintOptions& Options) = 0;
};
using TPrintEditorLookup = std::function<IPrintEditor*()>;

class TDlg_PrintPrev;

class TDlg_Print : public ui::CDialog {
 public:
  enum {
    IDD = 28563,
    IDC_ALL = 101,
    IDC_MARK = 102,
    IDC_WIND = 103,
    IDC_ANG = 111,
    IDC_SKAL = 112,
    IDC_EDIT1 = 113,
    IDC_EDIT2 = 115,
    IDC_LABEL_MASS = 116,
    IDC_FRAME = 121,
    IDC_FILENAME = 122,
    IDC_FONT_LABEL = 123,
    IDC_FONT = 124,
    IDC_FONT_SPIN = 125,
    IDC_POSITION = 127,
    IDC_WIDTH_LABEL = 128,
    IDC_WIDTH = 129,
    IDC_WIDTH_SPIN = 130,
    IDC_PREVIEW = 141,  // "&Vorschau..."
    IDC_SETUP = 142,    // "&Einrichten..."
    IDC_UNITS = 143,    // "Maßein&heit..."
    IDC_DPI = 144,      // "&DPI setzen..."
  };
  TDlg_Print(TRasterEngine& Engine, TPrintEditorLookup Editor, QWidget* Parent = nullptr);

  // The scale edits only with "Skalierung"; the unit of the active
  // editor's georeference (nothing without one).
  void UpdateControls();
  // "Alles" checked; the marked area, the window's content, the preview,
  // the units and the resolution are disabled until the dialog closes.
  void RestrictToWholeRaster();
  // The options the controls hold now.
  TPrintOptions Options() const;
  // The checks of OK: false after the error box.
  bool CheckEntries();
  // The preview of the dialog (made on first use).
  TDlg_PrintPrev& Preview();

  void FormShow();
  void OnOK() override;
  void OnCancel() override;
  // "Vorschau...".
  void ButtonPreviewClick();

 protected:
  void showEvent(QShowEvent* Event) override;

 private:
  // After closing: the restricted buttons back; with OK the scale texts
  // and factor stored.
  void FormClose(bool ok);
  TRasterEngine& engine_;
  TPrintEditorLookup editor_;
  std::unique_ptr<TDlg_PrintPrev> preview_;
};

// Where the preview lays the paper and the printable area out: screen
// pixels of its client area.
struct TPreviewLayout {
  QRect Paper;
  QRect Printable;
};
// The layout for a paper of the size (millimetres) with its printable area
// (millimetres from the paper's top-left) in a client area of the size.
TPreviewLayout LayoutPreviewPage(const QSize& Client, const QSizeF& PaperMM,
                                 const QRectF& PrintableMM);

class TDlg_PrintPrev : public QDialog {
 public:
  TDlg_PrintPrev(TPrintEditorLookup Editor, std::function<TPrintOptions()> Options,
                 QWidget* Parent = nullptr);

  // Lays out paper and printable area for the printer (only when one is
  // installed).
  void LayoutPage();
  // The printable area's width in screen pixels.
  int32_t PrintableWidth() const;
  const TPreviewLayout& Layout() const { return layout_; }
  QWidget* Panelx() const { return panel_; }
  // "Drucken" closes with OK, "Druckereinrichtung" sets the printer up and
  // lays out again, "Schließen" closes.
  void SpeedButton1Click();
  void SpeedButton2Click();
  void Button1Click();
  // The page as the editor's print routine draws it (the printable area's
  // picture; for the tests).
  QImage PageImage();

 protected:
  void showEvent(QShowEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;

 private:
  friend class TPreviewPanel;
  void DrawPage(QPainter& Painter);
  TPrintEditorLookup editor_;
  std::function<TPrintOptions()> options_;
  QWidget* bar_ = nullptr;
  QWidget* shape_ = nullptr;
  QWidget* panel_ = nullptr;
  TPreviewLayout layout_;
  QSize last_size_;
};

class TDlg_PrintAbort : public ui::CDialog {
 public:
  enum { IDD = 28564, IDC_PANEL = 101 };
  explicit TDlg_PrintAbort(QWidget* Parent = nullptr);
  bool Abort = false;
  void SetText(const QString& Text);
  QString Text() const;
  // "Abbrechen": the flag set and the window closed.
  void BitBtn1Click();
  void OnCancel() override;
  void OnOK() override;

 protected:
  void showEvent(QShowEvent* Event) override;
};
