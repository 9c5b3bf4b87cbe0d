// TZevActiveFormX, the raster view control: the widget the control server
// hands its host, implementing IZevActiveFormX (platform/com). Its
// properties act on the control's own form; its methods forward to the
// current editor (GetActiveEditor), which the first show creates inside the
// control, except the members that load or draw a raster of their own and
// check the access string. The control owns the raster it shows last
// handed to the editor (LoadRaster, LoadHDIB, CloseRaster). Every member
// catches what is raised inside it and answers DISP_E_EXCEPTION with the
// message as ErrorInfo().
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <QFont>
#include <QWidget>

#include "platform/com/zev_active_form_x.h"

class TCRaster;
class TForm2;

class TZevActiveFormX : public QWidget, public IZevActiveFormX {
 public:
  explicit TZevActiveFormX(QWidget* Parent);
  ~TZevActiveFormX() override;

  // The number of controls alive (the server cannot unload while any is).
  static int LiveCount();

  // The empty raster: 16 x 16 pixels, 1 bit, 400 dpi, white.
  static std::unique_ptr<TCRaster> NewEmptyRaster();
  // Puts the current editor at (0, 0) with the control's client size.
  void FitEditorToClient();
  // The control's raster (null before the first show).
  TCRaster* ControlRaster() const { return raster_.get(); }
  // The editor the first show made (null before).
  TForm2* EmbeddedEditor() const { return editor_; }

  // --- IZevActiveFormX ---
  QWidget* Widget() override { return this; }
  HRESULT Advise(IZevActiveFormXEvents* Sink) override;
  std::u16string ErrorInfo() const override { return errorInfo_; }

  HRESULT get_Visible(VARIANT_BOOL* Value) override;
  HRESULT set_Visible(VARIANT_BOOL Value) override;
  HRESULT get_AutoScroll(VARIANT_BOOL* Value) override;
  HRESULT set_AutoScroll(VARIANT_BOOL Value) override;
  HRESULT get_AutoSize(VARIANT_BOOL* Value) override;
  HRESULT set_AutoSize(VARIANT_BOOL Value) override;
  HRESULT get_AxBorderStyle(TxActiveFormBorderStyle* Value) override;
  HRESULT set_AxBorderStyle(TxActiveFormBorderStyle Value) override;
  HRESULT get_Caption(std::u16string* Value) override;
  HRESULT set_Caption(const std::u16string& Value) override;
  HRESULT get_Color(COLORREF* Value) override;
  HRESULT set_Color(COLORREF Value) override;
  HRESULT get_Font(TZevFont* Value) override;
  HRESULT set_Font(const TZevFont& Value) override;
  HRESULT setref_Font(const TZevFont& Value) override;
  HRESULT get_KeyPreview(VARIANT_BOOL* Value) override;
  HRESULT set_KeyPreview(VARIANT_BOOL Value) override;
  HRESULT get_PixelsPerInch(int32_t* Value) override;
  HRESULT set_PixelsPerInch(int32_t Value) override;
  HRESULT get_PrintScale(TxPrintScale* Value) override;
  HRESULT set_PrintScale(TxPrintScale Value) override;
  HRESULT get_Scaled(VARIANT_BOOL* Value) override;
  HRESULT set_Scaled(VARIANT_BOOL Value) override;
  HRESULT get_Active(VARIANT_BOOL* Value) override;
  HRESULT get_DropTarget(VARIANT_BOOL* Value) override;
  HRESULT set_DropTarget(VARIANT_BOOL Value) override;
  HRESULT get_HelpFile(std::u16string* Value) override;
  HRESULT set_HelpFile(const std::u16string& Value) override;
  HRESULT get_DoubleBuffered(VARIANT_BOOL* Value) override;
  HRESULT set_DoubleBuffered(VARIANT_BOOL Value) override;
  HRESULT get_Enabled(VARIANT_BOOL* Value) override;
  HRESULT set_Enabled(VARIANT_BOOL Value) override;
  HRESULT get_BiDiMode(TxBiDiMode* Value) override;
  HRESULT set_BiDiMode(TxBiDiMode Value) override;
  HRESULT get_Cursor(int16_t* Value) override;
  HRESULT set_Cursor(int16_t Value) override;

  HRESULT LoadRaster(const std::u16string& FileName, int32_t ImageIndex, const std::u16string& Mode,
                     int32_t* Value) override;
  HRESULT ZoomTotal() override;
  HRESULT ZoomWidth() override;
  HRESULT ZoomHeight() override;
  HRESULT ZoomPlus() override;
  HRESULT ZoomMinus() override;
  HRESULT ZoomWindow() override;
  HRESULT ZoomPixel() override;
  HRESULT ZoomBack() override;
  HRESULT ZoomCancel() override;
  HRESULT ZoomRect(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom) override;
  HRESULT SelectionGetLeft(int32_t* Value) override;
  HRESULT SelectionGetTop(int32_t* Value) override;
  HRESULT SelectionGetRight(int32_t* Value) override;
  HRESULT SelectionGetBottom(int32_t* Value) override;
  HRESULT SelectionSet(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom) override;
  HRESULT SelectionBack() override;
  HRESULT SelectionCancel() override;
  HRESULT Invert(int32_t* Value) override;
  HRESULT FlipHorz(int32_t* Value) override;
  HRESULT FlipVert(int32_t* Value) override;
  HRESULT Rotate180(int32_t* Value) override;
  HRESULT Rotate_90(int32_t Orient, int32_t* Value) override;
  HRESULT Print() override;
  HRESULT RasterWidth(int32_t* Value) override;
  HRESULT RasterHeight(int32_t* Value) override;
  HRESULT RasterDPI(int32_t* Value) override;
  HRESULT RasterBitCount(int32_t* Value) override;
  HRESULT RasterFormat(std::u16string* Value) override;
  HRESULT RasterCompression(std::u16string* Value) override;
  HRESULT CloseRaster() override;
  HRESULT ZoomIndexing() override;
  HRESULT RotateAuto(int32_t* Value) override;
  HRESULT OCREnable() override;
  HRESULT OCRDisable() override;
  HRESULT OCRStatus(int32_t* Value) override;
  HRESULT RasterSupported(const std::u16string& Ext, int32_t* Value) override;
  HRESULT ZoomStatus(int32_t* Value) override;
  HRESULT RasterImageCount(const std::u16string& FileName, int32_t* Value) override;
  HRESULT VectorClear() override;
  HRESULT VectorLine(double Ax, double Ay, double Bx, double By, int32_t Layer, int32_t Color,
                     int32_t PenWidth, int32_t Data, const std::u16string& Text) override;
  HRESULT VectorRect(double Ax, double Ay, double Bx, double By, int32_t Layer, int32_t Color,
                     int32_t PenWidth, int32_t Data, const std::u16string& Text) override;
  HRESULT Redraw() override;
  HRESULT GetSelectedData(int32_t* Value) override;
  HRESULT DoubleClick(int32_t* Value) override;
  HRESULT Digitize() override;
  HRESULT SetSelectedData(int32_t Data) override;
  HRESULT RasterSetMeasure(double Value) override;
  HRESULT RasterSetUnit(int32_t aUnit) override;
  HRESULT DigiCount(int32_t* Value) override;
  HRESULT DigiGetPoint(int32_t Index, double* x, double* y) override;
  HRESULT DigiClear() override;
  HRESULT StoreJPGGray(const std::u16string& SourceFile, const std::u16string& DestFile,
                       int32_t NewWidth, int32_t* Value) override;
  HRESULT StretchRasterToDC(const std::u16string& FileName, int32_t ImageIndex,
                            const std::u16string& Mode, uintptr_t DC, int32_t SrcLeft,
                            int32_t SrcTop, int32_t SrcRight, int32_t SrcBottom, int32_t DstLeft,
                            int32_t DstTop, int32_t DstRight, int32_t DstBottom) override;
  HRESULT RasterSizeQM(VARIANT_BOOL MinA4, int32_t DPIDefault, double* Value) override;
  HRESULT LoadHDIB(HGLOBAL HDIB, const std::u16string& Mode, int32_t* Value) override;
  HRESULT GetHDIBString(HGLOBAL HDIB, const std::u16string& Mode, std::u16string* Value) override;
  HRESULT SemantischerWert(const std::u16string& FileName, int32_t* Value) override;
  HRESULT StoreRaster(const std::u16string& DestFile, const std::u16string& Compression,
                      int32_t* Value) override;
  HRESULT RasterFileToOCRFile(const std::u16string& SourceFile, const std::u16string& DestFile,
                              double mmMin, double mmMax, int32_t* Value) override;

 protected:
  void showEvent(QShowEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;
  void paintEvent(QPaintEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseDoubleClickEvent(QMouseEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;
  void changeEvent(QEvent* Event) override;

 private:
  // Runs a member inside the boundary's exception guard.
  template <class F>
  HRESULT Guarded(F&& Body);
  // Hands the editor a new raster and frees the previous one after that.
  void Attach(std::unique_ptr<TCRaster> Raster);

  IZevActiveFormXEvents* sink_ = nullptr;
  std::u16string errorInfo_;
  std::unique_ptr<TCRaster> raster_;
  TForm2* editor_ = nullptr;
  // The form properties that are only stored.
  bool autoScroll_ = true;
  bool autoSize_ = false;
  bool keyPreview_ = false;
  bool scaled_ = true;
  bool dropTarget_ = false;
  bool doubleBuffered_ = false;
  int32_t pixelsPerInch_ = 96;
  TxActiveFormBorderStyle borderStyle_ = afbNone;
  TxPrintScale printScale_ = poProportional;
  TxBiDiMode biDiMode_ = bdLeftToRight;
  int16_t cursor_ = 0;
  std::u16string helpFile_;
};
