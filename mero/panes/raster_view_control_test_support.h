// A raster view control for the tests: a widget that records every member
// call as a line ("LoadRaster(a.tif, 2, <access>)") and answers S_OK with
// preset values, or the preset failure with its error text.
#pragma once

#include "platform/com/access_string.h"
#include "platform/com/zev_active_form_x.h"

#include <QString>
#include <QStringList>
#include <QWidget>

// Widget and interface are one object, so both end together, through the Qt parent or a delete by
// the test. Apart from Widget and ErrorInfo, every member ends in Log or Long; a call that is told
// to fail is therefore recorded as well.
class CRecordingControl : public QWidget, public IZevActiveFormX {
 public:
  explicit CRecordingControl(QWidget* parent = nullptr) : QWidget(parent) {}

  // Lines in the order of the calls. Nothing here empties the list; a test clears it between
  // steps.
  QStringList calls;
  // What the long members answer, and a failure every member gives instead.
  int32_t longResult = 1;
  // Stays in force for all later calls until a test sets it back to S_OK.
  HRESULT failure = S_OK;
  // Handed out by ErrorInfo whatever the failure is. Left empty, it plays a control that fails
  // without giving a text.
  std::u16string error;

  QWidget* Widget() override { return this; }
  // The event receiver is neither kept nor called, so this control never raises events.
  HRESULT Advise(IZevActiveFormXEvents*) override { return Log(QStringLiteral("Advise")); }
  std::u16string ErrorInfo() const override { return error; }

 private:
  // Shortens the access string to "<access>", so that expected lines need not contain it. Only a
  // text equal to the whole string is replaced; "x" stays "x".
  static QString Text(const std::u16string& text) {
    const QString narrow = QString::fromStdU16String(text);
    return narrow == QLatin1String(kZevAccessString) ? QStringLiteral("<access>") : narrow;
  }
  // The line is added before the answer is given, so the list also shows which call failed.
  HRESULT Log(const QString& call) {
    calls << call;
    return failure;
  }
  // The out value is written even when the call fails, so a caller must go by the result code and
  // not by the number. The pointer must not be null.
  HRESULT Long(const QString& call, int32_t* value) {
    *value = longResult;
    return Log(call);
  }

 public:
// The macros build the member name with ## and the recorded text with #: Visible becomes
// get_Visible, recorded as "get_Visible". A set value is only recorded, not stored, so the getter
// answers VARIANT_FALSE whatever was set before.
#define MERO_FAKE_BOOL_PROPERTY(name)                       \
  HRESULT get_##name(VARIANT_BOOL* v) override {            \
    *v = VARIANT_FALSE;                                     \
    return Log(QStringLiteral("get_" #name));               \
  }                                                         \
  HRESULT set_##name(VARIANT_BOOL v) override {             \
    return Log(QStringLiteral("set_" #name "(%1)").arg(v)); \
  }
// For numbers and enumerations. The getter gives the type's zero value; the setter casts to long
// long so that one form of arg serves all these types, as in "set_PixelsPerInch(96)".
#define MERO_FAKE_PROPERTY(name, type)                                              \
  HRESULT get_##name(type* v) override {                                            \
    *v = type{};                                                                    \
    return Log(QStringLiteral("get_" #name));                                       \
  }                                                                                 \
  HRESULT set_##name(type v) override {                                             \
    return Log(QStringLiteral("set_" #name "(%1)").arg(static_cast<long long>(v))); \
  }
// The setter's text passes through Text, so an access string is shortened here too. The getter
// empties the caller's string.
#define MERO_FAKE_TEXT_PROPERTY(name)                             \
  HRESULT get_##name(std::u16string* v) override {                \
    v->clear();                                                   \
    return Log(QStringLiteral("get_" #name));                     \
  }                                                               \
  HRESULT set_##name(const std::u16string& v) override {          \
    return Log(QStringLiteral("set_" #name "(%1)").arg(Text(v))); \
  }
// For members without arguments or an out value; the line is the bare name, such as "Redraw".
#define MERO_FAKE_VOID(name)           \
  HRESULT name() override {            \
    return Log(QStringLiteral(#name)); \
  }
// Like the macro above, but the caller gets longResult as well.
#define MERO_FAKE_LONG(name)               \
  HRESULT name(int32_t* v) override {      \
    return Long(QStringLiteral(#name), v); \
  }

  // Each macro marks its members override, so a name or type that does not match the interface
  // stops the compilation instead of adding an unrelated method.
  MERO_FAKE_BOOL_PROPERTY(Visible)
  MERO_FAKE_BOOL_PROPERTY(AutoScroll)
  MERO_FAKE_BOOL_PROPERTY(AutoSize)
  MERO_FAKE_PROPERTY(AxBorderStyle, TxActiveFormBorderStyle)
  MERO_FAKE_TEXT_PROPERTY(Caption)
  MERO_FAKE_PROPERTY(Color, COLORREF)
  HRESULT get_Font(TZevFont* v) override {
    *v = TZevFont{};
    // A font is a structure and cannot be cast to a number as the property macro does, so its
    // members are written out and record no value.
    return Log(QStringLiteral("get_Font"));
  }
  HRESULT set_Font(const TZevFont&) override {
    return Log(QStringLiteral("set_Font"));
  }
  // Recorded under its own name, so a test can tell it from set_Font.
  HRESULT setref_Font(const TZevFont&) override {
    return Log(QStringLiteral("setref_Font"));
  }
  MERO_FAKE_BOOL_PROPERTY(KeyPreview)
  MERO_FAKE_PROPERTY(PixelsPerInch, int32_t)
  MERO_FAKE_PROPERTY(PrintScale, TxPrintScale)
  MERO_FAKE_BOOL_PROPERTY(Scaled)
  HRESULT get_Active(VARIANT_BOOL* v) override {
    *v = VARIANT_FALSE;
    // Active has a getter only, so the macros that make pairs do not fit.
    return Log(QStringLiteral("get_Active"));
  }
  MERO_FAKE_BOOL_PROPERTY(DropTarget)
  MERO_FAKE_TEXT_PROPERTY(HelpFile)
  MERO_FAKE_BOOL_PROPERTY(DoubleBuffered)
  MERO_FAKE_BOOL_PROPERTY(Enabled)
  MERO_FAKE_PROPERTY(BiDiMode, TxBiDiMode)
  MERO_FAKE_PROPERTY(Cursor, int16_t)

  HRESULT LoadRaster(const std::u16string& file, int32_t index, const std::u16string& mode,
                     int32_t* v) override {
    // The mode goes through Text, which makes the default mode visible as "<access>" and leaves
    // any other as it was passed.
    return Long(QStringLiteral("LoadRaster(%1, %2, %3)").arg(Text(file)).arg(index).arg(Text(mode)),
                v);
  }
  MERO_FAKE_VOID(ZoomTotal)
  MERO_FAKE_VOID(ZoomWidth)
  MERO_FAKE_VOID(ZoomHeight)
  MERO_FAKE_VOID(ZoomPlus)
  MERO_FAKE_VOID(ZoomMinus)
  MERO_FAKE_VOID(ZoomWindow)
  MERO_FAKE_VOID(ZoomPixel)
  MERO_FAKE_VOID(ZoomBack)
  MERO_FAKE_VOID(ZoomCancel)
  HRESULT ZoomRect(int32_t l, int32_t t, int32_t r, int32_t b) override {
    return Log(QStringLiteral("ZoomRect(%1, %2, %3, %4)").arg(l).arg(t).arg(r).arg(b));
  }
  // All four edges answer the same longResult, 1 by default, whatever SelectionSet was given.
  MERO_FAKE_LONG(SelectionGetLeft)
  MERO_FAKE_LONG(SelectionGetTop)
  MERO_FAKE_LONG(SelectionGetRight)
  MERO_FAKE_LONG(SelectionGetBottom)
  HRESULT SelectionSet(int32_t l, int32_t t, int32_t r, int32_t b) override {
    return Log(QStringLiteral("SelectionSet(%1, %2, %3, %4)").arg(l).arg(t).arg(r).arg(b));
  }
  MERO_FAKE_VOID(SelectionBack)
  MERO_FAKE_VOID(SelectionCancel)
  MERO_FAKE_LONG(Invert)
  MERO_FAKE_LONG(FlipHorz)
  MERO_FAKE_LONG(FlipVert)
  MERO_FAKE_LONG(Rotate180)
  HRESULT Rotate_90(int32_t orient, int32_t* v) override {
    // The orientation is part of the line because both quarter turns use this member:
    // "Rotate_90(1)" and "Rotate_90(-1)".
    return Long(QStringLiteral("Rotate_90(%1)").arg(orient), v);
  }
  MERO_FAKE_VOID(Print)
  MERO_FAKE_LONG(RasterWidth)
  MERO_FAKE_LONG(RasterHeight)
  MERO_FAKE_LONG(RasterDPI)
  MERO_FAKE_LONG(RasterBitCount)
  HRESULT RasterFormat(std::u16string* v) override {
    *v = u"TIFF";
    // The format and the compression answer different fixed texts, so a wrapper that mixed up the
    // two would be noticed.
    return Log(QStringLiteral("RasterFormat"));
  }
  HRESULT RasterCompression(std::u16string* v) override {
    *v = u"G4";
    return Log(QStringLiteral("RasterCompression"));
  }
  MERO_FAKE_VOID(CloseRaster)
  MERO_FAKE_VOID(ZoomIndexing)
  MERO_FAKE_LONG(RotateAuto)
  MERO_FAKE_VOID(OCREnable)
  MERO_FAKE_VOID(OCRDisable)
  MERO_FAKE_LONG(OCRStatus)
  HRESULT RasterSupported(const std::u16string& ext, int32_t* v) override {
    return Long(QStringLiteral("RasterSupported(%1)").arg(Text(ext)), v);
  }
  MERO_FAKE_LONG(ZoomStatus)
  HRESULT RasterImageCount(const std::u16string& file, int32_t* v) override {
    return Long(QStringLiteral("RasterImageCount(%1)").arg(Text(file)), v);
  }
  MERO_FAKE_VOID(VectorClear)
  HRESULT VectorLine(double, double, double, double, int32_t, int32_t, int32_t, int32_t,
                     const std::u16string&) override {
    // Only the name is recorded. A test can count the lines drawn but cannot check their
    // coordinates, and the same holds for VectorRect.
    return Log(QStringLiteral("VectorLine"));
  }
  HRESULT VectorRect(double, double, double, double, int32_t, int32_t, int32_t, int32_t,
                     const std::u16string&) override {
    return Log(QStringLiteral("VectorRect"));
  }
  MERO_FAKE_VOID(Redraw)
  MERO_FAKE_LONG(GetSelectedData)
  MERO_FAKE_LONG(DoubleClick)
  MERO_FAKE_VOID(Digitize)
  HRESULT SetSelectedData(int32_t d) override {
    return Log(QStringLiteral("SetSelectedData(%1)").arg(d));
  }
  HRESULT RasterSetMeasure(double m) override {
    return Log(QStringLiteral("RasterSetMeasure(%1)").arg(m));
  }
  HRESULT RasterSetUnit(int32_t u) override {
    return Log(QStringLiteral("RasterSetUnit(%1)").arg(u));
  }
  MERO_FAKE_LONG(DigiCount)
  HRESULT DigiGetPoint(int32_t i, double* x, double* y) override {
    *x = *y = 0;
    // Every index answers the point 0, 0; the index shows up only in the recorded line.
    return Log(QStringLiteral("DigiGetPoint(%1)").arg(i));
  }
  MERO_FAKE_VOID(DigiClear)
  HRESULT StoreJPGGray(const std::u16string& s, const std::u16string& d, int32_t w,
                       int32_t* v) override {
    // The new width comes last in the line: "StoreJPGGray(/a, /b, 200)".
    return Long(QStringLiteral("StoreJPGGray(%1, %2, %3)").arg(Text(s), Text(d)).arg(w), v);
  }
  HRESULT StretchRasterToDC(const std::u16string& file, int32_t, const std::u16string&, uintptr_t,
                            int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                            int32_t) override {
    // Nothing is drawn and only the file name is recorded; the other arguments are dropped.
    return Log(QStringLiteral("StretchRasterToDC(%1)").arg(Text(file)));
  }
  HRESULT RasterSizeQM(VARIANT_BOOL, int32_t, double* v) override {
    *v = 0;
    return Log(QStringLiteral("RasterSizeQM"));
  }
  HRESULT LoadHDIB(HGLOBAL h, const std::u16string& mode, int32_t* v) override {
    // The handle is only printed, never opened, so a test may pass any made-up number. The cast to
    // an unsigned type keeps high handles positive: 0x80000010 gives 2147483664.
    return Long(QStringLiteral("LoadHDIB(%1, %2)")
                    .arg(static_cast<qulonglong>(reinterpret_cast<uintptr_t>(h)))
                    .arg(Text(mode)),
                v);
  }
  HRESULT GetHDIBString(HGLOBAL h, const std::u16string& mode, std::u16string* v) override {
    *v = u"Code";
    // Answers the fixed text "Code" for every handle, printed in the same way as in LoadHDIB.
    return Log(QStringLiteral("GetHDIBString(%1, %2)")
                   .arg(static_cast<qulonglong>(reinterpret_cast<uintptr_t>(h)))
                   .arg(Text(mode)));
  }
  HRESULT SemantischerWert(const std::u16string& file, int32_t* v) override {
    return Long(QStringLiteral("SemantischerWert(%1)").arg(Text(file)), v);
  }
  HRESULT StoreRaster(const std::u16string& d, const std::u16string& c, int32_t* v) override {
    return Long(QStringLiteral("StoreRaster(%1, %2)").arg(Text(d), Text(c)), v);
  }
  HRESULT RasterFileToOCRFile(const std::u16string& s, const std::u16string& d, double, double,
                              int32_t* v) override {
    // The two numbers between the destination and the out value are not recorded.
    return Long(QStringLiteral("RasterFileToOCRFile(%1, %2)").arg(Text(s), Text(d)), v);
  }

#undef MERO_FAKE_BOOL_PROPERTY
#undef MERO_FAKE_PROPERTY
#undef MERO_FAKE_TEXT_PROPERTY
#undef MERO_FAKE_VOID
#undef MERO_FAKE_LONG
};
