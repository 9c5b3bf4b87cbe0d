// A raster view control that only records the names of the members called
// (each answers S_OK), for the tests of the commands that drive the control.
#pragma once

#include "platform/com/zev_active_form_x.h"

#include <string>
#include <vector>

// Each member that returns an HRESULT ends in Called, which appends the member's name to the one
// shared list and reports success. No member writes through its output pointers or keeps a
// property, so a getter leaves the caller's variable as it was, even straight after the matching
// setter. Apart from the names, only the argument of Rotate_90 is kept. Widget and ErrorInfo leave
// no trace in the list. A test hands the object to the code that drives the control and afterwards
// compares the list with the calls it expects.
class CRecordingViewerControl : public IZevActiveFormX {
 public:
  // Names in call order, repeats included: ZoomPlus, ZoomPlus, Print gives three entries. The
  // class doesn't empty the list, so a test that checks a second command with the same object
  // clears it first or counts on from the old size.
  std::vector<std::string> calls;
  // The orientation the last Rotate_90 was given.
  int32_t lastOrientation = 0;

  // Null and not recorded, so code under test that wants to place, show or focus the control's
  // widget has to cope with having none.
  QWidget* Widget() override { return nullptr; }
  // The sink is dropped although the answer is S_OK, so no event comes back from this control; a
  // test that needs one calls the sink itself.
  HRESULT Advise(IZevActiveFormXEvents* /*Sink*/) override { return Called("Advise"); }
  // Const, so it can't append to the list; the text is empty, which fits a control whose calls
  // don't fail.
  std::u16string ErrorInfo() const override { return {}; }
  // The value stays whatever the caller put there: a variable set to 0 before the call reads 0
  // afterwards, and an uninitialised one stays uninitialised. The same holds for the getters
  // below.
  HRESULT get_Visible(VARIANT_BOOL* /*Value*/) override { return Called("get_Visible"); }
  HRESULT set_Visible(VARIANT_BOOL /*Value*/) override { return Called("set_Visible"); }
  HRESULT get_AutoScroll(VARIANT_BOOL* /*Value*/) override { return Called("get_AutoScroll"); }
  HRESULT set_AutoScroll(VARIANT_BOOL /*Value*/) override { return Called("set_AutoScroll"); }
  HRESULT get_AutoSize(VARIANT_BOOL* /*Value*/) override { return Called("get_AutoSize"); }
  HRESULT set_AutoSize(VARIANT_BOOL /*Value*/) override { return Called("set_AutoSize"); }
  HRESULT get_AxBorderStyle(TxActiveFormBorderStyle* /*Value*/) override {
    return Called("get_AxBorderStyle");
  }
  HRESULT set_AxBorderStyle(TxActiveFormBorderStyle /*Value*/) override {
    return Called("set_AxBorderStyle");
  }
  HRESULT get_Caption(std::u16string* /*Value*/) override { return Called("get_Caption"); }
  HRESULT set_Caption(const std::u16string& /*Value*/) override { return Called("set_Caption"); }
  HRESULT get_Color(COLORREF* /*Value*/) override { return Called("get_Color"); }
  HRESULT set_Color(COLORREF /*Value*/) override { return Called("set_Color"); }
  HRESULT get_Font(TZevFont* /*Value*/) override { return Called("get_Font"); }
  HRESULT set_Font(const TZevFont& /*Value*/) override { return Called("set_Font"); }
  // Recorded under a name of its own, so a test can tell assignment by reference from set_Font.
  HRESULT setref_Font(const TZevFont& /*Value*/) override { return Called("setref_Font"); }
  HRESULT get_KeyPreview(VARIANT_BOOL* /*Value*/) override { return Called("get_KeyPreview"); }
  HRESULT set_KeyPreview(VARIANT_BOOL /*Value*/) override { return Called("set_KeyPreview"); }
  HRESULT get_PixelsPerInch(int32_t* /*Value*/) override { return Called("get_PixelsPerInch"); }
  HRESULT set_PixelsPerInch(int32_t /*Value*/) override { return Called("set_PixelsPerInch"); }
  HRESULT get_PrintScale(TxPrintScale* /*Value*/) override { return Called("get_PrintScale"); }
  HRESULT set_PrintScale(TxPrintScale /*Value*/) override { return Called("set_PrintScale"); }
  HRESULT get_Scaled(VARIANT_BOOL* /*Value*/) override { return Called("get_Scaled"); }
  HRESULT set_Scaled(VARIANT_BOOL /*Value*/) override { return Called("set_Scaled"); }
  HRESULT get_Active(VARIANT_BOOL* /*Value*/) override { return Called("get_Active"); }
  HRESULT get_DropTarget(VARIANT_BOOL* /*Value*/) override { return Called("get_DropTarget"); }
  HRESULT set_DropTarget(VARIANT_BOOL /*Value*/) override { return Called("set_DropTarget"); }
  HRESULT get_HelpFile(std::u16string* /*Value*/) override { return Called("get_HelpFile"); }
  HRESULT set_HelpFile(const std::u16string& /*Value*/) override { return Called("set_HelpFile"); }
  HRESULT get_DoubleBuffered(VARIANT_BOOL* /*Value*/) override {
    return Called("get_DoubleBuffered");
  }
  HRESULT set_DoubleBuffered(VARIANT_BOOL /*Value*/) override {
    return Called("set_DoubleBuffered");
  }
  HRESULT get_Enabled(VARIANT_BOOL* /*Value*/) override { return Called("get_Enabled"); }
  HRESULT set_Enabled(VARIANT_BOOL /*Value*/) override { return Called("set_Enabled"); }
  HRESULT get_BiDiMode(TxBiDiMode* /*Value*/) override { return Called("get_BiDiMode"); }
  HRESULT set_BiDiMode(TxBiDiMode /*Value*/) override { return Called("set_BiDiMode"); }
  HRESULT get_Cursor(int16_t* /*Value*/) override { return Called("get_Cursor"); }
  HRESULT set_Cursor(int16_t /*Value*/) override { return Called("set_Cursor"); }
  // The file isn't opened, so a path that doesn't exist succeeds too. Value isn't set: a caller
  // that judges the load by it, and not by the HRESULT, sees its own starting value.
  HRESULT LoadRaster(const std::u16string& /*FileName*/, int32_t /*ImageIndex*/,
                     const std::u16string& /*Mode*/, int32_t* /*Value*/) override {
    return Called("LoadRaster");
  }
  HRESULT ZoomTotal() override { return Called("ZoomTotal"); }
  HRESULT ZoomWidth() override { return Called("ZoomWidth"); }
  HRESULT ZoomHeight() override { return Called("ZoomHeight"); }
  HRESULT ZoomPlus() override { return Called("ZoomPlus"); }
  HRESULT ZoomMinus() override { return Called("ZoomMinus"); }
  HRESULT ZoomWindow() override { return Called("ZoomWindow"); }
  HRESULT ZoomPixel() override { return Called("ZoomPixel"); }
  HRESULT ZoomBack() override { return Called("ZoomBack"); }
  HRESULT ZoomCancel() override { return Called("ZoomCancel"); }
  // Only the name is kept; a test that must check the rectangle has to add a field for it, as
  // Rotate_90 has one.
  HRESULT ZoomRect(int32_t /*Left*/, int32_t /*Top*/, int32_t /*Right*/,
                   int32_t /*Bottom*/) override {
    return Called("ZoomRect");
  }
  // Doesn't give back what SelectionSet was given; the four edges stay at the caller's starting
  // values.
  HRESULT SelectionGetLeft(int32_t* /*Value*/) override { return Called("SelectionGetLeft"); }
  HRESULT SelectionGetTop(int32_t* /*Value*/) override { return Called("SelectionGetTop"); }
  HRESULT SelectionGetRight(int32_t* /*Value*/) override { return Called("SelectionGetRight"); }
  HRESULT SelectionGetBottom(int32_t* /*Value*/) override { return Called("SelectionGetBottom"); }
  HRESULT SelectionSet(int32_t /*Left*/, int32_t /*Top*/, int32_t /*Right*/,
                       int32_t /*Bottom*/) override {
    return Called("SelectionSet");
  }
  HRESULT SelectionBack() override { return Called("SelectionBack"); }
  HRESULT SelectionCancel() override { return Called("SelectionCancel"); }
  HRESULT Invert(int32_t* /*Value*/) override { return Called("Invert"); }
  HRESULT FlipHorz(int32_t* /*Value*/) override { return Called("FlipHorz"); }
  HRESULT FlipVert(int32_t* /*Value*/) override { return Called("FlipVert"); }
  HRESULT Rotate180(int32_t* /*Value*/) override { return Called("Rotate180"); }
  // The argument is stored unchanged and overwritten by the next call: after Orient 1 and then 2
  // the field holds 2, while the list has the name twice. As the field starts at 0, a 0 alone
  // doesn't prove a call; check the list as well.
  HRESULT Rotate_90(int32_t Orient, int32_t* /*Value*/) override {
    lastOrientation = Orient;
    return Called("Rotate_90");
  }
  HRESULT Print() override { return Called("Print"); }
  // Differs from the registered control, which reports -1 before its first show: here a width that
  // the caller set to 0 stays 0. Code that branches on the size takes the path of its own starting
  // value.
  HRESULT RasterWidth(int32_t* /*Value*/) override { return Called("RasterWidth"); }
  HRESULT RasterHeight(int32_t* /*Value*/) override { return Called("RasterHeight"); }
  HRESULT RasterDPI(int32_t* /*Value*/) override { return Called("RasterDPI"); }
  HRESULT RasterBitCount(int32_t* /*Value*/) override { return Called("RasterBitCount"); }
  HRESULT RasterFormat(std::u16string* /*Value*/) override { return Called("RasterFormat"); }
  HRESULT RasterCompression(std::u16string* /*Value*/) override {
    return Called("RasterCompression");
  }
  HRESULT CloseRaster() override { return Called("CloseRaster"); }
  HRESULT ZoomIndexing() override { return Called("ZoomIndexing"); }
  HRESULT RotateAuto(int32_t* /*Value*/) override { return Called("RotateAuto"); }
  HRESULT OCREnable() override { return Called("OCREnable"); }
  HRESULT OCRDisable() override { return Called("OCRDisable"); }
  // Not tied to OCREnable and OCRDisable; a caller that toggles by the status takes the same
  // branch each time if it starts from the same value.
  HRESULT OCRStatus(int32_t* /*Value*/) override { return Called("OCRStatus"); }
  HRESULT RasterSupported(const std::u16string& /*Ext*/, int32_t* /*Value*/) override {
    return Called("RasterSupported");
  }
  HRESULT ZoomStatus(int32_t* /*Value*/) override { return Called("ZoomStatus"); }
  // No count is delivered, so a page loop bounded by it runs as often as the caller's starting
  // value says.
  HRESULT RasterImageCount(const std::u16string& /*FileName*/, int32_t* /*Value*/) override {
    return Called("RasterImageCount");
  }
  HRESULT VectorClear() override { return Called("VectorClear"); }
  // Coordinates, layer, colour and text are dropped; two different lines leave two equal entries.
  HRESULT VectorLine(double /*Ax*/, double /*Ay*/, double /*Bx*/, double /*By*/, int32_t /*Layer*/,
                     int32_t /*Color*/, int32_t /*PenWidth*/, int32_t /*Data*/,
                     const std::u16string& /*Text*/) override {
    return Called("VectorLine");
  }
  HRESULT VectorRect(double /*Ax*/, double /*Ay*/, double /*Bx*/, double /*By*/, int32_t /*Layer*/,
                     int32_t /*Color*/, int32_t /*PenWidth*/, int32_t /*Data*/,
                     const std::u16string& /*Text*/) override {
    return Called("VectorRect");
  }
  HRESULT Redraw() override { return Called("Redraw"); }
  HRESULT GetSelectedData(int32_t* /*Value*/) override { return Called("GetSelectedData"); }
  HRESULT DoubleClick(int32_t* /*Value*/) override { return Called("DoubleClick"); }
  HRESULT Digitize() override { return Called("Digitize"); }
  HRESULT SetSelectedData(int32_t /*Data*/) override { return Called("SetSelectedData"); }
  HRESULT RasterSetMeasure(double /*Value*/) override { return Called("RasterSetMeasure"); }
  HRESULT RasterSetUnit(int32_t /*aUnit*/) override { return Called("RasterSetUnit"); }
  // With a count that the caller set to 0, a loop over the points ends at once and DigiGetPoint
  // doesn't appear in the list.
  HRESULT DigiCount(int32_t* /*Value*/) override { return Called("DigiCount"); }
  HRESULT DigiGetPoint(int32_t /*Index*/, double* /*x*/, double* /*y*/) override {
    return Called("DigiGetPoint");
  }
  HRESULT DigiClear() override { return Called("DigiClear"); }
  // Reports success without creating DestFile, so a command that goes on to open or move the
  // result finds no file unless the test puts one there.
  HRESULT StoreJPGGray(const std::u16string& /*SourceFile*/, const std::u16string& /*DestFile*/,
                       int32_t /*NewWidth*/, int32_t* /*Value*/) override {
    return Called("StoreJPGGray");
  }
  // Nothing is drawn and the DC isn't touched, so any number may be passed for it.
  HRESULT StretchRasterToDC(const std::u16string& /*FileName*/, int32_t /*ImageIndex*/,
                            const std::u16string& /*Mode*/, uintptr_t /*DC*/, int32_t /*SrcLeft*/,
                            int32_t /*SrcTop*/, int32_t /*SrcRight*/, int32_t /*SrcBottom*/,
                            int32_t /*DstLeft*/, int32_t /*DstTop*/, int32_t /*DstRight*/,
                            int32_t /*DstBottom*/) override {
    return Called("StretchRasterToDC");
  }
  HRESULT RasterSizeQM(VARIANT_BOOL /*MinA4*/, int32_t /*DPIDefault*/, double* /*Value*/) override {
    return Called("RasterSizeQM");
  }
  // The handle is neither read nor freed; a test that passes a real one frees it itself.
  HRESULT LoadHDIB(HGLOBAL /*HDIB*/, const std::u16string& /*Mode*/, int32_t* /*Value*/) override {
    return Called("LoadHDIB");
  }
  HRESULT GetHDIBString(HGLOBAL /*HDIB*/, const std::u16string& /*Mode*/,
                        std::u16string* /*Value*/) override {
    return Called("GetHDIBString");
  }
  // Sets no score: a caller that starts from -1 goes on with -1 in spite of the S_OK.
  HRESULT SemantischerWert(const std::u16string& /*FileName*/, int32_t* /*Value*/) override {
    return Called("SemantischerWert");
  }
  HRESULT StoreRaster(const std::u16string& /*DestFile*/, const std::u16string& /*Compression*/,
                      int32_t* /*Value*/) override {
    return Called("StoreRaster");
  }
  HRESULT RasterFileToOCRFile(const std::u16string& /*SourceFile*/,
                              const std::u16string& /*DestFile*/, double /*mmMin*/,
                              double /*mmMax*/, int32_t* /*Value*/) override {
    return Called("RasterFileToOCRFile");
  }

 private:
  // The one place where a call is recorded. The name is copied into a std::string, so the pointer
  // need only be valid during the call, but it must not be null. An override added later has to
  // return through here with its own name, or its calls stay invisible to the tests. As the answer
  // is fixed, the error branches of a command can't be reached with this class.
  HRESULT Called(const char* name) {
    calls.emplace_back(name);
    return S_OK;
  }
};
