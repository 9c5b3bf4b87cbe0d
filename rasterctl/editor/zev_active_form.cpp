/*
 * Wraps the raster editor as an embeddable control with COM-style properties and methods. The
 * first show creates a blank raster and an editor on top of it; from then on a load builds a new
 * raster and hands it over through Attach, while the control stays its owner. Methods return an
 * HRESULT: Guarded turns exceptions into DISP_E_EXCEPTION and keeps their text in errorInfo_. Many
 * methods merely forward to the active editor through two macros and do nothing while there is
 * none. S_OK therefore does not mean success; the out value tells.
 */
#include "rasterctl/editor/zev_active_form.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>

#include "platform/com/access_string.h"
#include "rasterctl/core/engine_context.h"
#include "rasterctl/core/file_names.h"
#include "rasterctl/core/raster_messages.h"
#include "rasterctl/core/raster_types.h"
#include "rasterctl/editor/editor_window.h"
#include "rasterctl/editor/progress_callback.h"
#include "rasterctl/ops/raster_painting.h"
#include "rasterctl/raster/file_info.h"
#include "rasterctl/raster/in_memory_raster.h"

namespace {

// Raised in the constructor and lowered at the end of the destructor; LiveCount reports it.
int g_liveControls = 0;

// The interface speaks UTF-16, the engine and the editor take UTF-8 strings; this pair of helpers
// converts at the border.
std::string Utf8(const std::u16string& text) {
  return QString::fromStdU16String(text).toStdString();
}

std::u16string Wide(const std::string& text) {
  return QString::fromStdString(text).toStdU16String();
}

// VARIANT_TRUE is -1, not 1. For the same reason the setters test for != 0 and never compare with
// true.
VARIANT_BOOL Bool(bool value) {
  return value ? VARIANT_TRUE : VARIANT_FALSE;
}

// The whole string must match exactly. Callers treat a mismatch as a quiet refusal: S_OK, with the
// out value at its preset.
bool Granted(const std::u16string& mode) {
  return Utf8(mode) == kZevAccessStringView;
}

// The control is disabled while a raster is loaded into it, and enabled
// again on every way out.
class TDisabledScope {
 public:
  explicit TDisabledScope(QWidget& widget) : widget_(widget) { widget_.setEnabled(false); }
  ~TDisabledScope() { widget_.setEnabled(true); }
  // A copy would enable the widget as soon as it died, while the original scope is still loading.
  TDisabledScope(const TDisabledScope&) = delete;
  TDisabledScope& operator=(const TDisabledScope&) = delete;

 private:
  QWidget& widget_;
};

// Accepts 0 to last, both included. It reports by throwing, so it belongs inside a Guarded body;
// the setters call it before they assign, which keeps the old value when the new one is rejected.
template <class T>
void CheckEnum(T value, int last, const char* property) {
  if (value < 0 || value > last) {
    throw std::invalid_argument(std::to_string(static_cast<int>(value)) +
                                " ist kein gültiger Wert für " + property + ".");
  }
}

}  // namespace

// Creates neither raster nor editor; both wait for the first showEvent. Until then the forwarding
// methods depend on whether an active editor exists elsewhere.
TZevActiveFormX::TZevActiveFormX(QWidget* parent) : QWidget(parent) {
  ++g_liveControls;
  setObjectName(QStringLiteral("ZevActiveFormX"));
  setWindowTitle(QStringLiteral("ZevActiveFormX"));
  resize(457, 461);
  setFont(QFont(QStringLiteral("MS Sans Serif"), 8));
  setAutoFillBackground(true);
  setFocusPolicy(Qt::StrongFocus);
  // The OnCreate handler: no raster yet.
  raster_.reset();
}

TZevActiveFormX::~TZevActiveFormX() {
  // The container is told first, while the editor and the raster still exist.
  if (sink_) sink_->OnDestroy();
  // The editor goes first: it shows the control's raster until it is gone.
  delete editor_;
  editor_ = nullptr;
  raster_.reset();
  --g_liveControls;
}

int TZevActiveFormX::LiveCount() {
  return g_liveControls;
}

// The small blank raster stands for "nothing loaded": at first show, after CloseRaster and after a
// failed load. The editor thus has a raster to show at those times too.
std::unique_ptr<TCRaster> TZevActiveFormX::NewEmptyRaster() {
  return TCRaster::CreateBlank(RasterEngine(), 16, 16, 1, 400, 255);
}

// The editor is a child of the control, so its position is relative to the control and 0, 0 is the
// top left corner.
void TZevActiveFormX::FitEditorToClient() {
  if (TForm2* editor = GetActiveEditor()) editor->setGeometry(0, 0, width(), height());
}

void TZevActiveFormX::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // A set raster_ marks the control as built, so later shows keep the editor and its picture.
  // Nothing else may therefore leave raster_ empty during the control's life, or the next show
  // would create a second editor.
  if (raster_) return;
  raster_ = NewEmptyRaster();
  editor_ = new TForm2(this, TEditorSetting::Embedded, std::string(), raster_.get());
  // raster_ stays the owner. If the editor owned the raster as well, it would be deleted twice.
  editor_->OwnsRaster = false;
  SetActiveEditor(editor_);
  // The editor can be destroyed before the control; clearing the pointer then makes the delete in
  // the destructor a harmless no-op.
  connect(editor_, &QObject::destroyed, this, [this] { editor_ = nullptr; });
  editor_->show();
  FitEditorToClient();
}

void TZevActiveFormX::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Before the first show there is no editor to fit; showEvent does it once the editor exists.
  if (raster_) FitEditorToClient();
}

void TZevActiveFormX::paintEvent(QPaintEvent* event) {
  QWidget::paintEvent(event);
  if (sink_) sink_->OnPaint();
}

void TZevActiveFormX::mousePressEvent(QMouseEvent* event) {
  QWidget::mousePressEvent(event);
  if (sink_) sink_->OnClick();
}

void TZevActiveFormX::mouseDoubleClickEvent(QMouseEvent* event) {
  QWidget::mouseDoubleClickEvent(event);
  if (sink_) sink_->OnDblClick();
}

void TZevActiveFormX::keyPressEvent(QKeyEvent* event) {
  // Keys without text, such as the arrows, are not reported to the sink.
  if (sink_ && !event->text().isEmpty()) {
    int16_t key = static_cast<int16_t>(event->text().at(0).unicode());
    // The sink gets the character by pointer and may replace it. If it turns 97 ('a') into 65
    // ('A'), the base class receives a new event with the text "A" but the original key code and
    // modifiers.
    sink_->OnKeyPress(&key);
    const QChar changed(static_cast<char16_t>(key & 0xFF));
    if (changed != event->text().at(0)) {
      QKeyEvent replaced(event->type(), event->key(), event->modifiers(), QString(changed));
      QWidget::keyPressEvent(&replaced);
      return;
    }
  }
  QWidget::keyPressEvent(event);
}

void TZevActiveFormX::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::ActivationChange && sink_) {
    // Qt sends the same event for gaining and losing activation, so the current state has to tell
    // which one it was.
    if (isActiveWindow()) {
      sink_->OnActivate();
    } else {
      sink_->OnDeactivate();
    }
  }
}

// Holds one sink at a time: a new one replaces the old, and null ends the notifications. The
// pointer is not owned and is used up to the destructor, so the sink must outlive the control or
// be withdrawn first.
HRESULT TZevActiveFormX::Advise(IZevActiveFormXEvents* sink) {
  sink_ = sink;
  return S_OK;
}

// Keeps exceptions from crossing the interface. The error text is cleared on entry, so errorInfo_
// describes the latest guarded call; methods that return before reaching the guard leave it as it
// was.
template <class F>
HRESULT TZevActiveFormX::Guarded(F&& body) {
  errorInfo_.clear();
  try {
    body();
    return S_OK;
  } catch (const std::exception& e) {
    errorInfo_ = Wide(e.what());
  } catch (...) {
    errorInfo_ = u"Unbekannter Fehler";
  }
  return DISP_E_EXCEPTION;
}

// Takes ownership of the raster. The editor is switched to the new raster before raster_ lets go
// of the old one; the other order would leave the editor pointing at freed memory for a moment.
// Without an editor the new raster is simply destroyed and the old one stays.
void TZevActiveFormX::Attach(std::unique_ptr<TCRaster> raster) {
  TForm2* editor = GetActiveEditor();
  if (!editor) return;
  editor->AttachRaster(raster.get(), std::string());
  raster_ = std::move(raster);  // the previous one goes after the attach
}

// --- Properties
// -------------------------------------------------------------------

#define ZEV_OUT(v) \
  if (!(v)) return E_POINTER

HRESULT TZevActiveFormX::get_Visible(VARIANT_BOOL* v) {
  ZEV_OUT(v);
  *v = Bool(isVisible());
  return S_OK;
}
// Guarded because showing the control can run showEvent, which creates the raster and the editor.
HRESULT TZevActiveFormX::set_Visible(VARIANT_BOOL v) {
  return Guarded([&] { setVisible(v != 0); });
}
HRESULT TZevActiveFormX::get_AutoScroll(VARIANT_BOOL* v) {
  ZEV_OUT(v);
  *v = Bool(autoScroll_);
  return S_OK;
}
HRESULT TZevActiveFormX::set_AutoScroll(VARIANT_BOOL v) {
  autoScroll_ = v != 0;
  return S_OK;
}
HRESULT TZevActiveFormX::get_AutoSize(VARIANT_BOOL* v) {
  ZEV_OUT(v);
  *v = Bool(autoSize_);
  return S_OK;
}
HRESULT TZevActiveFormX::set_AutoSize(VARIANT_BOOL v) {
  autoSize_ = v != 0;
  return S_OK;
}
HRESULT TZevActiveFormX::get_AxBorderStyle(TxActiveFormBorderStyle* v) {
  ZEV_OUT(v);
  *v = borderStyle_;
  return S_OK;
}
HRESULT TZevActiveFormX::set_AxBorderStyle(TxActiveFormBorderStyle v) {
  return Guarded([&] {
    CheckEnum(v, afbRaised, "AxBorderStyle");
    borderStyle_ = v;
  });
}
HRESULT TZevActiveFormX::get_Caption(std::u16string* v) {
  ZEV_OUT(v);
  *v = windowTitle().toStdU16String();
  return S_OK;
}
HRESULT TZevActiveFormX::set_Caption(const std::u16string& v) {
  setWindowTitle(QString::fromStdU16String(v));
  return S_OK;
}
HRESULT TZevActiveFormX::get_Color(COLORREF* v) {
  ZEV_OUT(v);
  // The window colour of the palette is the background actually painted, since the constructor
  // turned on autoFillBackground. COLORREF keeps red in the lowest byte, so pure red is 0x0000FF.
  const QColor c = palette().color(QPalette::Window);
  *v = RGB(static_cast<BYTE>(c.red()), static_cast<BYTE>(c.green()), static_cast<BYTE>(c.blue()));
  return S_OK;
}
HRESULT TZevActiveFormX::set_Color(COLORREF v) {
  QPalette p = palette();
  p.setColor(QPalette::Window, QColor(GetRValue(v), GetGValue(v), GetBValue(v)));
  setPalette(p);
  return S_OK;
}
HRESULT TZevActiveFormX::get_Font(TZevFont* v) {
  ZEV_OUT(v);
  const QFont f = font();
  v->Name = f.family().toStdU16String();
  // Qt gives -1 here for a font whose size was set in pixels; set_Font would refuse that value.
  v->Size = f.pointSize();
  v->Bold = Bool(f.bold());
  v->Italic = Bool(f.italic());
  v->Underline = Bool(f.underline());
  v->Strikethrough = Bool(f.strikeOut());
  return S_OK;
}
HRESULT TZevActiveFormX::set_Font(const TZevFont& v) {
  return Guarded([&] {
    // Checked before the font is built, because Qt demands a positive point size; the current font
    // stays when the value is refused.
    if (v.Size <= 0) throw std::invalid_argument("Ungültige Schriftgröße.");
    QFont f(QString::fromStdU16String(v.Name), v.Size);
    f.setBold(v.Bold != 0);
    f.setItalic(v.Italic != 0);
    f.setUnderline(v.Underline != 0);
    f.setStrikeOut(v.Strikethrough != 0);
    setFont(f);
  });
}
HRESULT TZevActiveFormX::setref_Font(const TZevFont& v) {
  return set_Font(v);
}
HRESULT TZevActiveFormX::get_KeyPreview(VARIANT_BOOL* v) {
  ZEV_OUT(v);
  *v = Bool(keyPreview_);
  return S_OK;
}
HRESULT TZevActiveFormX::set_KeyPreview(VARIANT_BOOL v) {
  keyPreview_ = v != 0;
  return S_OK;
}
HRESULT TZevActiveFormX::get_PixelsPerInch(int32_t* v) {
  ZEV_OUT(v);
  *v = pixelsPerInch_;
  return S_OK;
}
HRESULT TZevActiveFormX::set_PixelsPerInch(int32_t v) {
  return Guarded([&] {
    // Zero and negative values are refused and the former value stays.
    if (v <= 0) throw std::invalid_argument("Ungültiger Wert für PixelsPerInch.");
    pixelsPerInch_ = v;
  });
}
HRESULT TZevActiveFormX::get_PrintScale(TxPrintScale* v) {
  ZEV_OUT(v);
  *v = printScale_;
  return S_OK;
}
HRESULT TZevActiveFormX::set_PrintScale(TxPrintScale v) {
  return Guarded([&] {
    CheckEnum(v, poPrintToFit, "PrintScale");
    printScale_ = v;
  });
}
HRESULT TZevActiveFormX::get_Scaled(VARIANT_BOOL* v) {
  ZEV_OUT(v);
  *v = Bool(scaled_);
  return S_OK;
}
HRESULT TZevActiveFormX::set_Scaled(VARIANT_BOOL v) {
  scaled_ = v != 0;
  return S_OK;
}
HRESULT TZevActiveFormX::get_Active(VARIANT_BOOL* v) {
  ZEV_OUT(v);
  *v = Bool(isActiveWindow());
  return S_OK;
}
HRESULT TZevActiveFormX::get_DropTarget(VARIANT_BOOL* v) {
  ZEV_OUT(v);
  *v = Bool(dropTarget_);
  return S_OK;
}
HRESULT TZevActiveFormX::set_DropTarget(VARIANT_BOOL v) {
  dropTarget_ = v != 0;
  return S_OK;
}
HRESULT TZevActiveFormX::get_HelpFile(std::u16string* v) {
  ZEV_OUT(v);
  *v = helpFile_;
  return S_OK;
}
HRESULT TZevActiveFormX::set_HelpFile(const std::u16string& v) {
  helpFile_ = v;
  return S_OK;
}
HRESULT TZevActiveFormX::get_DoubleBuffered(VARIANT_BOOL* v) {
  ZEV_OUT(v);
  *v = Bool(doubleBuffered_);
  return S_OK;
}
HRESULT TZevActiveFormX::set_DoubleBuffered(VARIANT_BOOL v) {
  doubleBuffered_ = v != 0;
  return S_OK;
}
HRESULT TZevActiveFormX::get_Enabled(VARIANT_BOOL* v) {
  ZEV_OUT(v);
  *v = Bool(isEnabled());
  return S_OK;
}
HRESULT TZevActiveFormX::set_Enabled(VARIANT_BOOL v) {
  setEnabled(v != 0);
  return S_OK;
}
HRESULT TZevActiveFormX::get_BiDiMode(TxBiDiMode* v) {
  ZEV_OUT(v);
  *v = biDiMode_;
  return S_OK;
}
HRESULT TZevActiveFormX::set_BiDiMode(TxBiDiMode v) {
  return Guarded([&] {
    CheckEnum(v, bdRightToLeftReadingOnly, "BiDiMode");
    biDiMode_ = v;
    // Four modes map to two directions: bdRightToLeftReadingOnly concerns the reading order and
    // leaves the layout left to right. The mode itself is stored beside it, since it could not be
    // recovered from the direction.
    setLayoutDirection(v == bdLeftToRight || v == bdRightToLeftReadingOnly ? Qt::LeftToRight
                                                                           : Qt::RightToLeft);
  });
}
HRESULT TZevActiveFormX::get_Cursor(int16_t* v) {
  ZEV_OUT(v);
  *v = cursor_;
  return S_OK;
}
HRESULT TZevActiveFormX::set_Cursor(int16_t v) {
  // The number is stored even when no case matches, so get_Cursor returns what was set: 5 shows
  // the arrow but still reads back as 5.
  cursor_ = v;
  // The screen cursors by their numbers (crDefault 0, crArrow -2, crCross
  // -3, crIBeam -4, crHourGlass -11, crHandPoint -21); others show the
  // arrow.
  switch (v) {
    case 0:
      // Unsetting lets the control take its parent's cursor again, which setting an arrow would
      // not do.
      unsetCursor();
      break;
    case -3:
      setCursor(Qt::CrossCursor);
      break;
    case -4:
      setCursor(Qt::IBeamCursor);
      break;
    case -11:
      setCursor(Qt::WaitCursor);
      break;
    case -21:
      setCursor(Qt::PointingHandCursor);
      break;
    default:
      setCursor(Qt::ArrowCursor);
      break;
  }
  return S_OK;
}

// --- Methods of their own
// ----------------------------------------------------------

HRESULT TZevActiveFormX::LoadRaster(const std::u16string& fileName, int32_t imageIndex,
                                    const std::u16string& mode, int32_t* value) {
  // The value is -1 from here on, so a load that was not attempted (access refused, no editor, no
  // such file) returns S_OK with -1.
  ZEV_OUT(value);
  *value = -1;
  const std::string name = Utf8(fileName);
  if (!Granted(mode) || !GetActiveEditor() || !FileExists(name)) return S_OK;
  return Guarded([&] {
    TRasterEngine& engine = RasterEngine();
    const TDisabledScope disabled(*this);
    // A negative image index means the first image. The constructor call reads no pixels yet;
    // FStatus tells whether the file could be opened.
    std::unique_ptr<TCRaster> raster =
        TCRaster::CreateFromFile(engine, name, false, false, 24, std::max(0, imageIndex));
    *value = raster->FStatus;
    SetProgressTitle(std::string(), false);
    if (*value > 0) {
      // The guard spans just the reading, so progress ends before an error box or the attach.
      // Small files are read without a progress routine.
      TProgressGuard progress;
      *value = raster->IsSmallFile() ? raster->ReadImage() : raster->ReadImage(progress.Routine());
    }
    // Zero and negative codes are failures. The error is shown and a blank raster replaces the
    // failed one, so the former page disappears, while value keeps the code for the caller.
    if (*value < 1) {
      ShowRasterError(engine, name, *value);
      raster = NewEmptyRaster();
    }
    // Another page of the file shown keeps the view the user zoomed to.
    TForm2* editor = GetActiveEditor();
    // Must be decided before Attach, which destroys the raster being compared. It asks for a
    // successful load, an editor that really shows this control's raster, and equal file names; a
    // failed load therefore never keeps the view.
    const bool pageTurn = *value > 0 && raster_ && editor->Raster == raster_.get() &&
                          raster_->GetFileName() == raster->GetFileName();
    // Saved before Attach puts another raster into the editor.
    const TForm2::TPageView view = editor->CurrentView();
    Attach(std::move(raster));
    if (pageTurn) editor->ShowAtView(view);
  });
}

HRESULT TZevActiveFormX::LoadHDIB(HGLOBAL hdib, const std::u16string& mode, int32_t* value) {
  ZEV_OUT(value);
  *value = -1;
  // As in LoadRaster, a refused call, a missing editor or a null handle ends with S_OK and -1.
  if (!Granted(mode) || !GetActiveEditor() || !hdib) return S_OK;
  return Guarded([&] {
    TRasterEngine& engine = RasterEngine();
    const TDisabledScope disabled(*this);
    // The bitmap in memory needs no separate reading step, so FStatus alone decides between the
    // new raster and a blank one.
    std::unique_ptr<TCRaster> raster = TCRaster::CreateFromDib(engine, hdib);
    *value = raster->FStatus;
    if (*value < 1) {
      ShowRasterError(engine, "HDIB", *value);
      raster = NewEmptyRaster();
    }
    Attach(std::move(raster));
  });
}

HRESULT TZevActiveFormX::CloseRaster() {
  if (!GetActiveEditor()) return S_OK;
  // Attaches a blank raster and not null, because showEvent and resizeEvent take a set raster_ as
  // the sign that the editor exists.
  return Guarded([&] { Attach(NewEmptyRaster()); });
}

// Draws a file's image through a painter without touching the control's raster or editor. The four
// unnamed parameters are ignored: the source is always the whole image. There is no out value, so
// a file that cannot be read draws nothing and still returns S_OK.
HRESULT TZevActiveFormX::StretchRasterToDC(const std::u16string& fileName, int32_t imageIndex,
                                           const std::u16string& mode, uintptr_t dc, int32_t,
                                           int32_t, int32_t, int32_t, int32_t dstLeft,
                                           int32_t dstTop, int32_t dstRight, int32_t dstBottom) {
  const std::string name = Utf8(fileName);
  if (!Granted(mode) || !FileExists(name)) return S_OK;
  return Guarded([&] {
    // The handle carries the address of a QPainter, which the caller must keep active during the
    // call; zero draws nothing.
    auto* painter = reinterpret_cast<QPainter*>(dc);
    std::unique_ptr<TCRaster> raster =
        TCRaster::CreateFromFile(RasterEngine(), name, false, false, 24, std::max(0, imageIndex));
    if (raster->FStatus > 0 && raster->ReadImage() > 0 && painter) {
      TRasterPainter stretch;
      // Source corners are inclusive: an image 1000 pixels wide runs from 0 to 999.
      stretch.StretchToDC(*painter, *raster, 0, 0, raster->GetWidth() - 1, raster->GetHeight() - 1,
                          dstLeft, dstTop, dstRight, dstBottom, true);
    }
  });
}

HRESULT TZevActiveFormX::GetHDIBString(HGLOBAL hdib, const std::u16string& mode,
                                       std::u16string* value) {
  ZEV_OUT(value);
  value->clear();
  if (!Granted(mode) || !hdib) return S_OK;
  return Guarded([&] {
    TRasterEngine& engine = RasterEngine();
    std::unique_ptr<TCRaster> raster = TCRaster::CreateFromDib(engine, hdib);
    if (raster->FStatus > 0) {
      // The editor only lends its reader here; the raster passed in is a temporary and the one on
      // display stays. Without an editor the text remains empty.
      if (TForm2* editor = GetActiveEditor()) *value = Wide(editor->ReadCodeField(*raster));
    } else {
      ShowRasterError(engine, "HDIB", raster->FStatus);
    }
  });
}

// Packs two figures into one number: a content value of up to 100 in the low part and the
// percentage of black times 65536 above it. Content 37 with 5 percent black gives 5 * 65536 + 37 =
// 327717. -1 means that the file was not found or nothing could be determined.
HRESULT TZevActiveFormX::SemantischerWert(const std::u16string& fileName, int32_t* value) {
  ZEV_OUT(value);
  *value = -1;
  const std::string name = Utf8(fileName);
  if (!FileExists(name)) return S_OK;
  return Guarded([&] {
    TRasterEngine& engine = RasterEngine();
    {
      // The inner block destroys the file info before the same file is opened again as a raster.
      // The size limit is 81920 = 80 * 1024, and a file of exactly that size is still analysed.
      const std::unique_ptr<TFileInfo> info =
          TFileInfo::CreateFromFile(engine, name, false, nullptr, 0);
      // A large G4 page holds something; it is not analysed.
      if (info->FCompressionCode == kCompG4 && info->FSize > 81920) *value = 100;
    }
    std::unique_ptr<TCRaster> raster = TCRaster::CreateFromFile(engine, name);
    // If the reading fails, value stays at its former state: -1, or 100 for a large G4 page, in
    // both cases without a share of black.
    if (raster->FStatus > 0 && raster->ReadImage() > 0) {
      if (TForm2* editor = GetActiveEditor()) {
        // A page already rated 100 skips the analysis but still gets its share of black added
        // below.
        if (*value < 100) *value = std::min(100, editor->ContentValue(*raster));
        *value += 65536 * raster->BlackPercent();
      }
    }
  });
}

// --- Methods on the editor
// ---------------------------------------------------------

// The pattern of the members that forward: Value at its preset, nothing
// without an editor, else the editor's operation inside the guard.
#define ZEV_EDITOR(body)              \
  TForm2* editor = GetActiveEditor(); \
  if (!editor) return S_OK;           \
  return Guarded([&] { body; })

// The preset is written outside the guard, so it also survives an exception thrown before the body
// assigns. The out parameter must be called Value. The body is a single macro argument: semicolons
// may separate statements, but a comma has to stand inside parentheses, as those in the calls
// below do.
#define ZEV_EDITOR_VALUE(preset, body) \
  ZEV_OUT(Value);                      \
  *Value = preset;                     \
  ZEV_EDITOR(body)

HRESULT TZevActiveFormX::ZoomTotal() {
  ZEV_EDITOR(editor->ZoomGrenzenT_1Click());
}
HRESULT TZevActiveFormX::ZoomWidth() {
  ZEV_EDITOR(editor->ZoomGrenzenB_1Click());
}
HRESULT TZevActiveFormX::ZoomHeight() {
  ZEV_EDITOR(editor->ZoomGrenzenH_1Click());
}
// Returns at once: the editor enters a mode that waits for a click, which ZoomCancel can end and
// ZoomStatus can query.
HRESULT TZevActiveFormX::ZoomPlus() {
  ZEV_EDITOR(editor->ZoomPlus1Click());
}
HRESULT TZevActiveFormX::ZoomMinus() {
  ZEV_EDITOR(editor->ZoomMinus1Click());
}
HRESULT TZevActiveFormX::ZoomWindow() {
  ZEV_EDITOR(editor->ZoomFenster1Click());
}
HRESULT TZevActiveFormX::ZoomPixel() {
  ZEV_EDITOR(editor->XYZoomen1Click());
}
// Without an earlier view the editor shows a message, and the call still returns S_OK.
HRESULT TZevActiveFormX::ZoomBack() {
  ZEV_EDITOR(editor->VorherigeAnsicht1Click());
}
HRESULT TZevActiveFormX::ZoomCancel() {
  ZEV_EDITOR(editor->ZoomAbbrechen1Click());
}
HRESULT TZevActiveFormX::ZoomRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  // The rectangle is in raster pixels; true allows a scale above 1, so a small rectangle is
  // enlarged to fill the view.
  ZEV_EDITOR(editor->ZoomToRect(TRect{left, top, right, bottom}, true));
}
HRESULT TZevActiveFormX::SelectionGetLeft(int32_t* Value) {
  ZEV_EDITOR_VALUE(-1, *Value = editor->SelectionGetLeft());
}
HRESULT TZevActiveFormX::SelectionGetTop(int32_t* Value) {
  ZEV_EDITOR_VALUE(-1, *Value = editor->SelectionGetTop());
}
// -1 comes from the missing editor, while an editor whose marking was deleted answers 0. The edge
// is inclusive: 999 for a marking across a page 1000 pixels wide.
HRESULT TZevActiveFormX::SelectionGetRight(int32_t* Value) {
  ZEV_EDITOR_VALUE(-1, *Value = editor->SelectionGetRight());
}
HRESULT TZevActiveFormX::SelectionGetBottom(int32_t* Value) {
  ZEV_EDITOR_VALUE(-1, *Value = editor->SelectionGetBottom());
}
HRESULT TZevActiveFormX::SelectionSet(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  ZEV_EDITOR(editor->SetMarking(TRect{left, top, right, bottom}));
}
// Brings back a marking that SelectionCancel removed.
HRESULT TZevActiveFormX::SelectionBack() {
  ZEV_EDITOR(editor->LetzteMarkierung1Click());
}
HRESULT TZevActiveFormX::SelectionCancel() {
  ZEV_EDITOR(editor->Markierungloeschen1Click());
}
HRESULT TZevActiveFormX::Invert(int32_t* Value) {
  ZEV_EDITOR_VALUE(-1, *Value = editor->Invert());
}
HRESULT TZevActiveFormX::FlipHorz(int32_t* Value) {
  ZEV_EDITOR_VALUE(-1, *Value = editor->FlipHorz());
}
HRESULT TZevActiveFormX::FlipVert(int32_t* Value) {
  ZEV_EDITOR_VALUE(-1, *Value = editor->FlipVert());
}
HRESULT TZevActiveFormX::Rotate180(int32_t* Value) {
  ZEV_EDITOR_VALUE(-1, *Value = editor->Rotate180());
}
// The value of orient goes to the editor unchecked by the control.
HRESULT TZevActiveFormX::Rotate_90(int32_t orient, int32_t* Value) {
  ZEV_EDITOR_VALUE(-1, *Value = editor->Rotate_90(orient));
}
HRESULT TZevActiveFormX::Print() {
  ZEV_EDITOR(editor->Drucken1Click());
}
HRESULT TZevActiveFormX::RasterWidth(int32_t* Value) {
  ZEV_EDITOR_VALUE(-1, *Value = editor->RasterWidth());
}
HRESULT TZevActiveFormX::RasterHeight(int32_t* Value) {
  ZEV_EDITOR_VALUE(-1, *Value = editor->RasterHeight());
}
HRESULT TZevActiveFormX::RasterDPI(int32_t* Value) {
  ZEV_EDITOR_VALUE(-1, *Value = editor->RasterDPI());
}
HRESULT TZevActiveFormX::RasterBitCount(int32_t* Value) {
  ZEV_EDITOR_VALUE(-1, *Value = editor->RasterBitCount());
}
// For the text results an empty string takes the part that -1 has for the numbers.
HRESULT TZevActiveFormX::RasterFormat(std::u16string* Value) {
  ZEV_EDITOR_VALUE(u"", *Value = Wide(editor->RasterFormat()));
}
HRESULT TZevActiveFormX::RasterCompression(std::u16string* Value) {
  ZEV_EDITOR_VALUE(u"", *Value = Wide(editor->RasterCompressionText()));
}
HRESULT TZevActiveFormX::ZoomIndexing() {
  ZEV_EDITOR(editor->ZoomIndexing());
}
HRESULT TZevActiveFormX::RotateAuto(int32_t* Value) {
  // The editor's result is not used: 1 says that the call ran through, and -1 remains if it threw
  // or there was no editor.
  ZEV_EDITOR_VALUE(-1, editor->RotateAuto(); *Value = 1);
}
HRESULT TZevActiveFormX::OCREnable() {
  ZEV_EDITOR(editor->OCREnable());
}
HRESULT TZevActiveFormX::OCRDisable() {
  ZEV_EDITOR(editor->OCRDisable());
}
HRESULT TZevActiveFormX::OCRStatus(int32_t* Value) {
  ZEV_EDITOR_VALUE(-1, *Value = editor->OCRStatus());
}
HRESULT TZevActiveFormX::RasterSupported(const std::u16string& ext, int32_t* Value) {
  // The answer depends on the extension alone, but the macro still demands an editor, so without
  // one it is 0. The cast to void keeps the unused variable from causing a warning.
  ZEV_EDITOR_VALUE(0, (void)editor; *Value = IsRasterExtension(Utf8(ext)) ? 1 : 0);
}
HRESULT TZevActiveFormX::ZoomStatus(int32_t* Value) {
  ZEV_EDITOR_VALUE(-1, *Value = editor->ZoomStatus());
}
HRESULT TZevActiveFormX::RasterImageCount(const std::u16string& fileName, int32_t* Value) {
  // Reads the file named by the caller, not the raster on display; like RasterSupported it needs
  // an editor merely through the macro.
  ZEV_EDITOR_VALUE(0, (void)editor; *Value = RasterFileImageCount(RasterEngine(), Utf8(fileName)));
}
HRESULT TZevActiveFormX::VectorClear() {
  ZEV_EDITOR(editor->VectorClear());
}
// The unnamed parameter between color and data is accepted for the signature and ignored, as in
// VectorRect.
HRESULT TZevActiveFormX::VectorLine(double ax, double ay, double bx, double by, int32_t layer,
                                    int32_t color, int32_t, int32_t data,
                                    const std::u16string& text) {
  ZEV_EDITOR(editor->VectorLine(ax, ay, bx, by, layer, color, data, Utf8(text)));
}
HRESULT TZevActiveFormX::VectorRect(double ax, double ay, double bx, double by, int32_t layer,
                                    int32_t color, int32_t, int32_t data,
                                    const std::u16string& text) {
  ZEV_EDITOR(editor->VectorRect(ax, ay, bx, by, layer, color, data, Utf8(text)));
}
HRESULT TZevActiveFormX::Redraw() {
  ZEV_EDITOR(editor->RefreshView());
}
HRESULT TZevActiveFormX::GetSelectedData(int32_t* Value) {
  ZEV_EDITOR_VALUE(-1, *Value = editor->GetSelectedData());
}
HRESULT TZevActiveFormX::DoubleClick(int32_t* Value) {
  ZEV_EDITOR_VALUE(0, *Value = editor->DoubleClick());
}
HRESULT TZevActiveFormX::Digitize() {
  ZEV_EDITOR(editor->Digitize());
}
HRESULT TZevActiveFormX::SetSelectedData(int32_t data) {
  ZEV_EDITOR(editor->SetSelectedData(data));
}
HRESULT TZevActiveFormX::RasterSetMeasure(double value) {
  // The sign is dropped, so -2.5 sets the same measure as 2.5.
  ZEV_EDITOR(editor->SetMeasure(std::fabs(value)));
}
HRESULT TZevActiveFormX::RasterSetUnit(int32_t unit) {
  ZEV_EDITOR(editor->SetUnit(unit));
}
HRESULT TZevActiveFormX::DigiCount(int32_t* Value) {
  ZEV_OUT(Value);
  ZEV_EDITOR(*Value = editor->DigiCount());
}
HRESULT TZevActiveFormX::DigiGetPoint(int32_t index, double* x, double* y) {
  // Both pointers are checked before either is written, so a failed call leaves no half result.
  if (!x || !y) return E_POINTER;
  // The zeros go in first, so the point is defined even if the editor writes nothing for this
  // index.
  ZEV_EDITOR(*x = 0; *y = 0; editor->DigiGetPoint(index, *x, *y));
}
HRESULT TZevActiveFormX::DigiClear() {
  ZEV_EDITOR(editor->DigiClear());
}
HRESULT TZevActiveFormX::StoreJPGGray(const std::u16string& source, const std::u16string& dest,
                                      int32_t newWidth, int32_t* Value) {
  ZEV_OUT(Value);
  // Works from the source path to the destination path given; the raster on display is not passed
  // in.
  ZEV_EDITOR(*Value = editor->StoreJPGGray(Utf8(source), Utf8(dest), newWidth));
}
HRESULT TZevActiveFormX::RasterSizeQM(VARIANT_BOOL minA4, int32_t dpiDefault, double* Value) {
  // Any nonzero minA4 counts as true, so both 1 and VARIANT_TRUE work.
  ZEV_EDITOR_VALUE(0.0, *Value = editor->RasterSizeQM(minA4 != 0, dpiDefault));
}
HRESULT TZevActiveFormX::StoreRaster(const std::u16string& dest, const std::u16string& compression,
                                     int32_t* Value) {
  ZEV_EDITOR_VALUE(-1, *Value = editor->StoreRaster(Utf8(dest), Utf8(compression)));
}
HRESULT TZevActiveFormX::RasterFileToOCRFile(const std::u16string& source,
                                             const std::u16string& dest, double mmMin, double mmMax,
                                             int32_t* Value) {
  ZEV_OUT(Value);
  ZEV_EDITOR(*Value = editor->RasterFileToOCRFile(Utf8(source), Utf8(dest), mmMin, mmMax));
}
