// Mero's wrapper of the raster view control: CZevActiveFormX holds the
// control's interface (IZevActiveFormX) and offers one call per member that
// Mero uses, with narrow texts in and out and the control's out value as
// the result; CPixmiractrl is the one instance, a member of the
// document-view pane. CDispatchException is what a failing call raises.
// The table of the view commands and raster statements that map one to one
// onto members (RasterViewCommands) lives here too.
//
// Every call first checks that there is a control: without one (before it
// was created, after its window went, or when it could not be loaded) a
// call does nothing and answers 0, 0.0 or an empty text. A member whose
// call fails raises CDispatchException with the control's error text; an
// error status of a member (0 or below) is returned as it comes.
#pragma once

#include "platform/com/access_string.h"
#include "platform/com/zev_active_form_x.h"
#include "platform/mfc/exception.h"
#include "platform/win/win_types.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

// A failed call of a control member; the message is the control's error
// text (or the call's result code when the control gave none).
class CDispatchException : public CException {
 public:
  CDispatchException(QString message, HRESULT result);
  HRESULT GetResult() const { return m_result; }

 private:
  HRESULT m_result;
};

class CZevActiveFormX {
 public:
  CZevActiveFormX() = default;
  virtual ~CZevActiveFormX();
  CZevActiveFormX(const CZevActiveFormX&) = delete;
  CZevActiveFormX& operator=(const CZevActiveFormX&) = delete;

  // Creates the control of the registered class (see
  // CreateRasterViewControlObject) as a visible child of parent, with the
  // control id as its object name. FALSE when the class is not registered
  // or its server does not load.
  BOOL Create(QWidget* parent, int controlId);
  // Takes a control made elsewhere (null lets go of it).
  void Attach(IZevActiveFormX* control);
  // The control while its widget lives, else null.
  IZevActiveFormX* GetControl() const;
  QWidget* GetWidget() const;
  bool HasControl() const { return GetControl() != nullptr; }

  // --- Members (names as the control's) -------------------------------------
  // Mode: the access string (the control refuses any other with -1).
  long LoadRaster(const QString& fileName, long imageIndex,
                  const QString& mode = QString::fromLatin1(kZevAccessString));
  void CloseRaster();
  void Print();
  long LoadHDIB(HGLOBAL image, const QString& mode = QString::fromLatin1(kZevAccessString));
  long StoreRaster(const QString& destination, const QString& compression);
  long StoreJPGGray(const QString& source, const QString& destination, long newWidth);
  void Redraw();
  void ZoomTotal();
  void ZoomWidth();
  void ZoomHeight();
  void ZoomPlus();
  void ZoomMinus();
  void ZoomWindow();
  void ZoomPixel();
  void ZoomBack();
  void ZoomCancel();
  void ZoomIndexing();
  long Invert();
  long FlipHorz();
  long FlipVert();
  long Rotate180();
  // Orientation 1 turns a quarter to the left, -1 a quarter to the right.
  long Rotate_90(long orientation);
  long RotateAuto();
  long RasterWidth();
  long RasterHeight();
  long RasterDPI();
  long RasterBitCount();
  long RasterImageCount(const QString& fileName);
  QString RasterFormat();
  QString RasterCompression();
  QString GetHDIBString(HGLOBAL image, const QString& mode = QString::fromLatin1(kZevAccessString));
  // The content measure of a page file (low 16 bits: the score).
  long SemantischerWert(const QString& fileName);

 private:
  // Raises CDispatchException for a failed call.
  void Check(HRESULT result) const;
  // A member call with a long, text or no out value.
  template <class Call>
  long LongCall(Call call);
  template <class Call>
  QString TextCall(Call call);
  template <class Call>
  void VoidCall(Call call);

  IZevActiveFormX* m_pControl = nullptr;
  QPointer<QWidget> m_pWidget;
};

// The control of the document-view pane; the object stays with the pane
// when its window goes.
class CPixmiractrl : public CZevActiveFormX {};

// --- The view commands and raster statements -------------------------------------

// A command of the "&Dokumentenansicht" menu, the keyword of its raster
// statement ("RASTER.<keyword>;") and the member it calls.
struct RasterViewCommand {
  unsigned command;
  const char* keyword;
  void (*call)(CZevActiveFormX& control);
};
// The seventeen commands, in menu order.
const std::vector<RasterViewCommand>& RasterViewCommands();
// Runs the member of the command id or the keyword (exact, upper case);
// false when neither names one.
bool RunRasterViewCommand(CZevActiveFormX& control, unsigned command);
bool RunRasterViewKeyword(CZevActiveFormX& control, const QString& keyword);
