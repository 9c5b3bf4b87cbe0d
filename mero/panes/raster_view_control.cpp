/*
 * Forwards the calls of the program to a raster control and turns its result codes into
 * exceptions. A member fetches the control through GetControl, runs the call in LongCall, TextCall
 * or VoidCall, and hands the HRESULT to Check, which throws CDispatchException on failure. Without
 * a control the members do nothing and return 0 or an empty text. The command table at the end
 * ties menu ids and keywords to these members, so both ways of starting a command run the same
 * code.
 */
#include "mero/panes/raster_view_control.h"

#include "mero/panes/raster_view_host.h"
#include "resources/command_ids.h"

namespace {

// QString holds UTF-16 as well, so the text passes to the control and back without loss.
std::u16string Wide(const QString& text) {
  return text.toStdU16String();
}

QString Narrow(const std::u16string& text) {
  return QString::fromStdU16String(text);
}

}  // namespace

CDispatchException::CDispatchException(QString message, HRESULT result)
    : CException(std::move(message)), m_result(result) {}

CZevActiveFormX::~CZevActiveFormX() = default;

BOOL CZevActiveFormX::Create(QWidget* parent, int controlId) {
  // Without a control object the function stops before Attach, so whatever was attached before
  // stays as it was.
  IZevActiveFormX* control = CreateRasterViewControlObject(parent);
  if (!control) return FALSE;
  Attach(control);
  m_pWidget->setObjectName(QString::number(controlId));
  m_pWidget->show();
  return TRUE;
}

void CZevActiveFormX::Attach(IZevActiveFormX* control) {
  m_pControl = control;
  m_pWidget = control ? control->Widget() : nullptr;
  // A control without a widget counts as none, so both pointers are set or both are null after
  // this. Attach(nullptr) detaches in the same way.
  if (!m_pWidget) m_pControl = nullptr;
}

IZevActiveFormX* CZevActiveFormX::GetControl() const {
  // The control is its widget: once that is gone, so is the control.
  return m_pWidget ? m_pControl : nullptr;
}

QWidget* CZevActiveFormX::GetWidget() const {
  return m_pWidget;
}

void CZevActiveFormX::Check(HRESULT result) const {
  // Only negative codes are failures: S_FALSE (1) passes like S_OK.
  if (SUCCEEDED(result)) return;
  // The control is asked for its text only while its widget exists, as the failed call itself may
  // have ended it.
  QString message = m_pControl && m_pWidget ? Narrow(m_pControl->ErrorInfo()) : QString();
  // The cast makes the negative code unsigned, so E_FAIL gives "Fehler 0x80004005" and not a
  // number with a minus sign.
  if (message.isEmpty())
    message = QStringLiteral("Fehler 0x%1").arg(static_cast<uint32_t>(result), 8, 16, QChar('0'));
  throw CDispatchException(message, result);
}

// The member calls: each checks the control first, so that a pane without
// one stays usable, and passes the member's out value on.
template <class Call>
long CZevActiveFormX::LongCall(Call call) {
  IZevActiveFormX* c = GetControl();
  if (!c) return 0;
  // The control writes 32 bits while long may be wider, so the value is taken in an int32_t first.
  // A 0 returned here looks the same to the caller as the 0 for a missing control.
  int32_t value = 0;
  Check(call(c, &value));
  return value;
}

template <class Call>
QString CZevActiveFormX::TextCall(Call call) {
  IZevActiveFormX* c = GetControl();
  if (!c) return QString();
  std::u16string value;
  Check(call(c, &value));
  return Narrow(value);
}

template <class Call>
void CZevActiveFormX::VoidCall(Call call) {
  if (IZevActiveFormX* c = GetControl()) Check(call(c));
}

// Defines a member without arguments that calls the member of the same name on the control; the
// names in both classes must therefore agree.
#define MERO_CALL_VOID(member)                                \
  void CZevActiveFormX::member() {                            \
    VoidCall([](IZevActiveFormX* c) { return c->member(); }); \
  }
#define MERO_CALL_LONG(member)                                                    \
  long CZevActiveFormX::member() {                                                \
    return LongCall([](IZevActiveFormX* c, int32_t* v) { return c->member(v); }); \
  }

MERO_CALL_VOID(CloseRaster)
MERO_CALL_VOID(Print)
MERO_CALL_VOID(Redraw)
MERO_CALL_VOID(ZoomTotal)
MERO_CALL_VOID(ZoomWidth)
MERO_CALL_VOID(ZoomHeight)
MERO_CALL_VOID(ZoomPlus)
MERO_CALL_VOID(ZoomMinus)
MERO_CALL_VOID(ZoomWindow)
MERO_CALL_VOID(ZoomPixel)
MERO_CALL_VOID(ZoomBack)
MERO_CALL_VOID(ZoomCancel)
MERO_CALL_VOID(ZoomIndexing)
MERO_CALL_LONG(Invert)
MERO_CALL_LONG(FlipHorz)
MERO_CALL_LONG(FlipVert)
MERO_CALL_LONG(Rotate180)
MERO_CALL_LONG(RotateAuto)
MERO_CALL_LONG(RasterWidth)
MERO_CALL_LONG(RasterHeight)
MERO_CALL_LONG(RasterDPI)
MERO_CALL_LONG(RasterBitCount)

#undef MERO_CALL_VOID
#undef MERO_CALL_LONG

long CZevActiveFormX::LoadRaster(const QString& fileName, long imageIndex, const QString& mode) {
  // The lambda runs before LongCall returns, so capturing the arguments by reference is sound, and
  // the converted strings live until the control's call is done.
  return LongCall([&](IZevActiveFormX* c, int32_t* v) {
    return c->LoadRaster(Wide(fileName), static_cast<int32_t>(imageIndex), Wide(mode), v);
  });
}

long CZevActiveFormX::LoadHDIB(HGLOBAL image, const QString& mode) {
  return LongCall(
      [&](IZevActiveFormX* c, int32_t* v) { return c->LoadHDIB(image, Wide(mode), v); });
}

long CZevActiveFormX::StoreRaster(const QString& destination, const QString& compression) {
  return LongCall([&](IZevActiveFormX* c, int32_t* v) {
    return c->StoreRaster(Wide(destination), Wide(compression), v);
  });
}

long CZevActiveFormX::StoreJPGGray(const QString& source, const QString& destination,
                                   long newWidth) {
  return LongCall([&](IZevActiveFormX* c, int32_t* v) {
    return c->StoreJPGGray(Wide(source), Wide(destination), static_cast<int32_t>(newWidth), v);
  });
}

long CZevActiveFormX::Rotate_90(long orientation) {
  // The view commands pass 1 for a turn to the left and -1 for one to the right.
  return LongCall([&](IZevActiveFormX* c, int32_t* v) {
    return c->Rotate_90(static_cast<int32_t>(orientation), v);
  });
}

long CZevActiveFormX::RasterImageCount(const QString& fileName) {
  return LongCall(
      [&](IZevActiveFormX* c, int32_t* v) { return c->RasterImageCount(Wide(fileName), v); });
}

long CZevActiveFormX::SemantischerWert(const QString& fileName) {
  return LongCall(
      [&](IZevActiveFormX* c, int32_t* v) { return c->SemantischerWert(Wide(fileName), v); });
}

QString CZevActiveFormX::RasterFormat() {
  return TextCall([](IZevActiveFormX* c, std::u16string* v) { return c->RasterFormat(v); });
}

QString CZevActiveFormX::RasterCompression() {
  return TextCall([](IZevActiveFormX* c, std::u16string* v) { return c->RasterCompression(v); });
}

QString CZevActiveFormX::GetHDIBString(HGLOBAL image, const QString& mode) {
  return TextCall([&](IZevActiveFormX* c, std::u16string* v) {
    return c->GetHDIBString(image, Wide(mode), v);
  });
}

// --- The view commands ---------------------------------------------------------

const std::vector<RasterViewCommand>& RasterViewCommands() {
  // Built once, on the first call. The entries drop the numbers that members such as Invert and
  // Rotate_90 return; a failure still reaches the caller as an exception from Check.
  static const std::vector<RasterViewCommand> commands = {
      {ID_DOKUMENTENANSICHT_GESAMTANSICHT, "ZOOMTOTAL", [](CZevActiveFormX& c) { c.ZoomTotal(); }},
      {ID_DOKUMENTENANSICHT_GESAMTBREITE, "ZOOMWIDTH", [](CZevActiveFormX& c) { c.ZoomWidth(); }},
      {ID_DOKUMENTENANSICHT_GESAMTHOEHE, "ZOOMHEIGHT", [](CZevActiveFormX& c) { c.ZoomHeight(); }},
      {ID_DOKUMENTENANSICHT_ZOOM_PLUS, "ZOOMPLUS", [](CZevActiveFormX& c) { c.ZoomPlus(); }},
      {ID_DOKUMENTENANSICHT_ZOOM_MINUS, "ZOOMMINUS", [](CZevActiveFormX& c) { c.ZoomMinus(); }},
      {ID_DOKUMENTENANSICHT_ZOOM_RECHTECK, "ZOOMWINDOW",
       [](CZevActiveFormX& c) { c.ZoomWindow(); }},
      {ID_DOKUMENTENANSICHT_PIXEL, "ZOOMPIXEL", [](CZevActiveFormX& c) { c.ZoomPixel(); }},
      {ID_DOKUMENTENANSICHT_ZEICHENKOPF, "ZOOMINDEXING",
       [](CZevActiveFormX& c) { c.ZoomIndexing(); }},
      {ID_DOKUMENTENANSICHT_ABBRECHEN, "ZOOMCANCEL", [](CZevActiveFormX& c) { c.ZoomCancel(); }},
      {ID_DOKUMENTENANSICHT_VORHERIGE, "ZOOMBACK", [](CZevActiveFormX& c) { c.ZoomBack(); }},
      {ID_DOKUMENTENANSICHT_INVERTIEREN, "INVERT", [](CZevActiveFormX& c) { c.Invert(); }},
      {ID_DOKUMENTENANSICHT_SPIEGELN_HORZ, "FLIPHORZ", [](CZevActiveFormX& c) { c.FlipHorz(); }},
      {ID_DOKUMENTENANSICHT_SPIEGELN_VERT, "FLIPVERT", [](CZevActiveFormX& c) { c.FlipVert(); }},
      {ID_DOKUMENTENANSICHT_DREHUNG_90_LINKS, "ROTATE90LEFT",
       [](CZevActiveFormX& c) { c.Rotate_90(1); }},
      {ID_DOKUMENTENANSICHT_DREHUNG_90_RECHTS, "ROTATE90RIGHT",
       [](CZevActiveFormX& c) { c.Rotate_90(-1); }},
      {ID_DOKUMENTENANSICHT_DREHUNG_180, "ROTATE180", [](CZevActiveFormX& c) { c.Rotate180(); }},
      {ID_DOKUMENTENANSICHT_AUSRICHTEN, "ROTATEAUTO", [](CZevActiveFormX& c) { c.RotateAuto(); }},
  };
  return commands;
}

// True means that the command is in the table, not that the view changed: without a control the
// entry's call does nothing and the result is still true.
bool RunRasterViewCommand(CZevActiveFormX& control, unsigned command) {
  for (const RasterViewCommand& entry : RasterViewCommands()) {
    if (entry.command != command) continue;
    entry.call(control);
    return true;
  }
  return false;
}

bool RunRasterViewKeyword(CZevActiveFormX& control, const QString& keyword) {
  for (const RasterViewCommand& entry : RasterViewCommands()) {
    // The comparison is exact and case-sensitive: "ZOOMPLUS" runs, "ZoomPlus" gives false.
    if (keyword != QLatin1String(entry.keyword)) continue;
    entry.call(control);
    return true;
  }
  return false;
}
