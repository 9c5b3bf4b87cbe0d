// The binary interface of the raster view control: IZevActiveFormX (the
// control's dispatch interface as an abstract C++ class, one virtual per
// member, the dispatch ids as the enum TZevDispId), IZevActiveFormXEvents
// (the events the control fires on the host's sink), the class factory
// IZevClassFactory, the enumerations of the type library, and the fixed
// identifiers of the library, interfaces and class. The host (Mero) and the
// control server (ZevActiveFormProj1.so) both compile this header; nothing
// else of either side crosses the library boundary.
//
// Calling convention: every member returns an HRESULT; Value is the
// [out, retval] parameter. A failure inside a member comes back as
// DISP_E_EXCEPTION with the message in ErrorInfo(), every out value keeping
// what the member stored before the failure. Strings are wide automation
// strings (UTF-16).
#pragma once

#include <cstdint>
#include <string>

#include "platform/com/com_types.h"

class QWidget;

// Identifiers of the type library "ZevActiveFormProj1" (version 1.0).
inline constexpr GUID kLIBID_ZevActiveFormProj1 = {
    0x5E2A7C10, 0x3B1D, 0x4F6A, {0x9C, 0x21, 0x7D, 0x40, 0x1A, 0x6B, 0x11, 0x01}};
inline constexpr GUID kIID_IZevActiveFormX = {
    0x5E2A7C10, 0x3B1D, 0x4F6A, {0x9C, 0x21, 0x7D, 0x40, 0x1A, 0x6B, 0x11, 0x02}};
inline constexpr GUID kDIID_IZevActiveFormXEvents = {
    0x5E2A7C10, 0x3B1D, 0x4F6A, {0x9C, 0x21, 0x7D, 0x40, 0x1A, 0x6B, 0x11, 0x03}};
inline constexpr GUID kCLSID_ZevActiveFormX = {
    0x5E2A7C10, 0x3B1D, 0x4F6A, {0x9C, 0x21, 0x7D, 0x40, 0x1A, 0x6B, 0x11, 0x04}};
inline constexpr GUID kIID_IClassFactory = {
    0x00000001, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr char kZevActiveFormXProgId[] = "ZevActiveFormProj1.ZevActiveFormX";
inline constexpr char kZevActiveFormXName[] = "ZevActiveFormX Element";

// Enumerations of the type library.
enum TxActiveFormBorderStyle : int32_t { afbNone = 0, afbSingle = 1, afbSunken = 2, afbRaised = 3 };
enum TxPrintScale : int32_t { poNone = 0, poProportional = 1, poPrintToFit = 2 };
enum TxMouseButton : int32_t { mbLeft = 0, mbRight = 1, mbMiddle = 2 };
enum TxBiDiMode : int32_t {
  bdLeftToRight = 0,
  bdRightToLeft = 1,
  bdRightToLeftNoAlign = 2,
  bdRightToLeftReadingOnly = 3
};

// Dispatch ids of IZevActiveFormX.
enum class TZevDispId : int32_t {
  Visible = 1,
  AutoScroll = 2,
  AutoSize = 3,
  AxBorderStyle = 4,
  Caption = -518,
  Color = -501,
  Font = -512,
  KeyPreview = 5,
  PixelsPerInch = 6,
  PrintScale = 7,
  Scaled = 8,
  Active = 9,
  DropTarget = 10,
  HelpFile = 11,
  DoubleBuffered = 12,
  Enabled = -514,
  BiDiMode = 13,
  Cursor = 14,
  LoadRaster = 101,
  CloseRaster = 102,
  Print = 103,
  LoadHDIB = 104,
  StoreRaster = 105,
  StretchRasterToDC = 108,
  StoreJPGGray = 109,
  Redraw = 110,
  ZoomTotal = 111,
  ZoomWidth = 112,
  ZoomHeight = 113,
  ZoomPlus = 114,
  ZoomMinus = 115,
  ZoomWindow = 116,
  ZoomPixel = 117,
  ZoomBack = 118,
  ZoomCancel = 119,
  ZoomRect = 120,
  ZoomIndexing = 121,
  ZoomStatus = 122,
  SelectionGetLeft = 131,
  SelectionGetTop = 132,
  SelectionGetRight = 133,
  SelectionGetBottom = 134,
  SelectionSet = 135,
  SelectionBack = 136,
  SelectionCancel = 137,
  Invert = 141,
  FlipHorz = 142,
  FlipVert = 143,
  Rotate180 = 144,
  Rotate_90 = 145,
  RotateAuto = 146,
  RasterWidth = 151,
  RasterHeight = 152,
  RasterDPI = 153,
  RasterBitCount = 154,
  RasterFormat = 155,
  RasterCompression = 156,
  RasterSupported = 157,
  RasterImageCount = 158,
  RasterSetMeasure = 159,
  RasterSetUnit = 160,
  OCREnable = 161,
  OCRDisable = 162,
  OCRStatus = 163,
  RasterSizeQM = 164,
  VectorClear = 171,
  VectorLine = 172,
  VectorRect = 173,
  GetSelectedData = 201,
  DoubleClick = 202,
  SetSelectedData = 203,
  Digitize = 211,
  DigiCount = 212,
  DigiGetPoint = 213,
  DigiClear = 214,
  GetHDIBString = 221,
  SemantischerWert = 222,
  RasterFileToOCRFile = 223,
};

// Dispatch ids of IZevActiveFormXEvents.
enum class TZevEventId : int32_t {
  OnActivate = 1,
  OnClick = 2,
  OnCreate = 3,
  OnDblClick = 4,
  OnDestroy = 5,
  OnDeactivate = 6,
  OnKeyPress = 10,
  OnPaint = 15,
};

// The form's font as the Font property carries it (the OLE font object's
// face, size in points and styles).
struct TZevFont {
  std::u16string Name;
  int32_t Size = 8;
  VARIANT_BOOL Bold = VARIANT_FALSE;
  VARIANT_BOOL Italic = VARIANT_FALSE;
  VARIANT_BOOL Underline = VARIANT_FALSE;
  VARIANT_BOOL Strikethrough = VARIANT_FALSE;
};

// The host's event sink. Every event runs on the host's user-interface
// thread while the control is inside one of its own handlers.
class IZevActiveFormXEvents {
 public:
  virtual void OnActivate() {}
  virtual void OnClick() {}
  virtual void OnCreate() {}
  virtual void OnDblClick() {}
  virtual void OnDestroy() {}
  virtual void OnDeactivate() {}
  // The sink may change the key; its low byte goes back to the form as the
  // pressed character.
  virtual void OnKeyPress(int16_t* /*Key*/) {}
  virtual void OnPaint() {}

 protected:
  ~IZevActiveFormXEvents() = default;
};

// The raster view control. The object is the control's widget: it lives as
// a child of the widget the factory was given and goes with it (or when
// the host deletes Widget()).
class IZevActiveFormX {
 public:
  // --- The object and its connection point ---
  virtual QWidget* Widget() = 0;
  // Connects the host's sink (null disconnects); the sink is not owned and
  // must outlive the connection.
  virtual HRESULT Advise(IZevActiveFormXEvents* Sink) = 0;
  // The message of the last member that failed (empty after a success).
  virtual std::u16string ErrorInfo() const = 0;

  // --- Properties (in the order of the interface's slots) ---
  virtual HRESULT get_Visible(VARIANT_BOOL* Value) = 0;
  virtual HRESULT set_Visible(VARIANT_BOOL Value) = 0;
  virtual HRESULT get_AutoScroll(VARIANT_BOOL* Value) = 0;
  virtual HRESULT set_AutoScroll(VARIANT_BOOL Value) = 0;
  virtual HRESULT get_AutoSize(VARIANT_BOOL* Value) = 0;
  virtual HRESULT set_AutoSize(VARIANT_BOOL Value) = 0;
  virtual HRESULT get_AxBorderStyle(TxActiveFormBorderStyle* Value) = 0;
  virtual HRESULT set_AxBorderStyle(TxActiveFormBorderStyle Value) = 0;
  virtual HRESULT get_Caption(std::u16string* Value) = 0;
  virtual HRESULT set_Caption(const std::u16string& Value) = 0;
  virtual HRESULT get_Color(COLORREF* Value) = 0;
  virtual HRESULT set_Color(COLORREF Value) = 0;
  virtual HRESULT get_Font(TZevFont* Value) = 0;
  virtual HRESULT set_Font(const TZevFont& Value) = 0;
  virtual HRESULT setref_Font(const TZevFont& Value) = 0;
  virtual HRESULT get_KeyPreview(VARIANT_BOOL* Value) = 0;
  virtual HRESULT set_KeyPreview(VARIANT_BOOL Value) = 0;
  virtual HRESULT get_PixelsPerInch(int32_t* Value) = 0;
  virtual HRESULT set_PixelsPerInch(int32_t Value) = 0;
  virtual HRESULT get_PrintScale(TxPrintScale* Value) = 0;
  virtual HRESULT set_PrintScale(TxPrintScale Value) = 0;
  virtual HRESULT get_Scaled(VARIANT_BOOL* Value) = 0;
  virtual HRESULT set_Scaled(VARIANT_BOOL Value) = 0;
  virtual HRESULT get_Active(VARIANT_BOOL* Value) = 0;
  virtual HRESULT get_DropTarget(VARIANT_BOOL* Value) = 0;
  virtual HRESULT set_DropTarget(VARIANT_BOOL Value) = 0;
  virtual HRESULT get_HelpFile(std::u16string* Value) = 0;
  virtual HRESULT set_HelpFile(const std::u16string& Value) = 0;
  virtual HRESULT get_DoubleBuffered(VARIANT_BOOL* Value) = 0;
  virtual HRESULT set_DoubleBuffered(VARIANT_BOOL Value) = 0;
  virtual HRESULT get_Enabled(VARIANT_BOOL* Value) = 0;
  virtual HRESULT set_Enabled(VARIANT_BOOL Value) = 0;
  virtual HRESULT get_BiDiMode(TxBiDiMode* Value) = 0;
  virtual HRESULT set_BiDiMode(TxBiDiMode Value) = 0;
  virtual HRESULT get_Cursor(int16_t* Value) = 0;
  virtual HRESULT set_Cursor(int16_t Value) = 0;

  // --- Methods ---
  virtual HRESULT LoadRaster(const std::u16string& FileName, int32_t ImageIndex,
                             const std::u16string& Mode, int32_t* Value) = 0;
  virtual HRESULT ZoomTotal() = 0;
  virtual HRESULT ZoomWidth() = 0;
  virtual HRESULT ZoomHeight() = 0;
  virtual HRESULT ZoomPlus() = 0;
  virtual HRESULT ZoomMinus() = 0;
  virtual HRESULT ZoomWindow() = 0;
  virtual HRESULT ZoomPixel() = 0;
  virtual HRESULT ZoomBack() = 0;
  virtual HRESULT ZoomCancel() = 0;
  virtual HRESULT ZoomRect(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom) = 0;
  virtual HRESULT SelectionGetLeft(int32_t* Value) = 0;
  virtual HRESULT SelectionGetTop(int32_t* Value) = 0;
  virtual HRESULT SelectionGetRight(int32_t* Value) = 0;
  virtual HRESULT SelectionGetBottom(int32_t* Value) = 0;
  virtual HRESULT SelectionSet(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom) = 0;
  virtual HRESULT SelectionBack() = 0;
  virtual HRESULT SelectionCancel() = 0;
  virtual HRESULT Invert(int32_t* Value) = 0;
  virtual HRESULT FlipHorz(int32_t* Value) = 0;
  virtual HRESULT FlipVert(int32_t* Value) = 0;
  virtual HRESULT Rotate180(int32_t* Value) = 0;
  virtual HRESULT Rotate_90(int32_t Orient, int32_t* Value) = 0;
  virtual HRESULT Print() = 0;
  virtual HRESULT RasterWidth(int32_t* Value) = 0;
  virtual HRESULT RasterHeight(int32_t* Value) = 0;
  virtual HRESULT RasterDPI(int32_t* Value) = 0;
  virtual HRESULT RasterBitCount(int32_t* Value) = 0;
  virtual HRESULT RasterFormat(std::u16string* Value) = 0;
  virtual HRESULT RasterCompression(std::u16string* Value) = 0;
  virtual HRESULT CloseRaster() = 0;
  virtual HRESULT ZoomIndexing() = 0;
  virtual HRESULT RotateAuto(int32_t* Value) = 0;
  virtual HRESULT OCREnable() = 0;
  virtual HRESULT OCRDisable() = 0;
  virtual HRESULT OCRStatus(int32_t* Value) = 0;
  virtual HRESULT RasterSupported(const std::u16string& Ext, int32_t* Value) = 0;
  virtual HRESULT ZoomStatus(int32_t* Value) = 0;
  virtual HRESULT RasterImageCount(const std::u16string& FileName, int32_t* Value) = 0;
  virtual HRESULT VectorClear() = 0;
  virtual HRESULT VectorLine(double Ax, double Ay, double Bx, double By, int32_t Layer,
                             int32_t Color, int32_t PenWidth, int32_t Data,
                             const std::u16string& Text) = 0;
  virtual HRESULT VectorRect(double Ax, double Ay, double Bx, double By, int32_t Layer,
                             int32_t Color, int32_t PenWidth, int32_t Data,
                             const std::u16string& Text) = 0;
  virtual HRESULT Redraw() = 0;
  virtual HRESULT GetSelectedData(int32_t* Value) = 0;
  virtual HRESULT DoubleClick(int32_t* Value) = 0;
  virtual HRESULT Digitize() = 0;
  virtual HRESULT SetSelectedData(int32_t Data) = 0;
  virtual HRESULT RasterSetMeasure(double Value) = 0;
  virtual HRESULT RasterSetUnit(int32_t aUnit) = 0;
  virtual HRESULT DigiCount(int32_t* Value) = 0;
  virtual HRESULT DigiGetPoint(int32_t Index, double* x, double* y) = 0;
  virtual HRESULT DigiClear() = 0;
  virtual HRESULT StoreJPGGray(const std::u16string& SourceFile, const std::u16string& DestFile,
                               int32_t NewWidth, int32_t* Value) = 0;
  // DC: the address of the QPainter to draw with.
  virtual HRESULT StretchRasterToDC(const std::u16string& FileName, int32_t ImageIndex,
                                    const std::u16string& Mode, uintptr_t DC, int32_t SrcLeft,
                                    int32_t SrcTop, int32_t SrcRight, int32_t SrcBottom,
                                    int32_t DstLeft, int32_t DstTop, int32_t DstRight,
                                    int32_t DstBottom) = 0;
  virtual HRESULT RasterSizeQM(VARIANT_BOOL MinA4, int32_t DPIDefault, double* Value) = 0;
  virtual HRESULT LoadHDIB(HGLOBAL HDIB, const std::u16string& Mode, int32_t* Value) = 0;
  virtual HRESULT GetHDIBString(HGLOBAL HDIB, const std::u16string& Mode,
                                std::u16string* Value) = 0;
  virtual HRESULT SemantischerWert(const std::u16string& FileName, int32_t* Value) = 0;
  virtual HRESULT StoreRaster(const std::u16string& DestFile, const std::u16string& Compression,
                              int32_t* Value) = 0;
  virtual HRESULT RasterFileToOCRFile(const std::u16string& SourceFile,
                                      const std::u16string& DestFile, double mmMin, double mmMax,
                                      int32_t* Value) = 0;

 protected:
  ~IZevActiveFormX() = default;
};

// The class factory DllGetClassObject hands out (one per server, never
// freed).
class IZevClassFactory {
 public:
  // Creates the control as a child of Parent (which must not be null);
  // CLASS_E_CLASSNOTAVAILABLE without an application object to show it in.
  virtual HRESULT CreateInstance(QWidget* Parent, const IID& Iid, IZevActiveFormX** Object) = 0;
  // Keeps the server loaded (TRUE) or lets it go again (FALSE).
  virtual HRESULT LockServer(BOOL Lock) = 0;

 protected:
  ~IZevClassFactory() = default;
};

// The four exports of an in-process server, by name.
using DllRegisterServerFn = HRESULT (*)();
using DllUnregisterServerFn = HRESULT (*)();
using DllGetClassObjectFn = HRESULT (*)(const CLSID* Clsid, const IID* Iid, void** Object);
using DllCanUnloadNowFn = HRESULT (*)();
