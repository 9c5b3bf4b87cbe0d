/*
 * Implements the painting of CadvWnd around one flag, m_bDirty. Both paint paths end in DrawInto,
 * which erases and then calls the subclass's DrawContent, always for the whole client area.
 * Whatever makes the bitmap stale here, a new size, palette, style or font, goes through
 * RebuildBitmap, which replaces it and sets the flag; the next paint draws it once and clears the
 * flag. Create and CreateFromItem store the id before they call OnAttached, so an override can
 * already read it.
 */
#include "mero/reports/advanced_window.h"

#include "mero/framework/layout_canvas.h"
#include "platform/ui/dialog_builder.h"
#include "platform/ui/dialog_template.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>

#include <atomic>

IMPLEMENT_DYNCREATE(CadvWnd, CObject)

namespace {

std::atomic<bool> g_windowClassRegistered{false};

COLORREF ColourRefOf(const QColor& colour) {
  return RGB(BYTE(colour.red()), BYTE(colour.green()), BYTE(colour.blue()));
}

}  // namespace

CadvWnd::CadvWnd(QWidget* parent) : QWidget(parent) {
  // The window paints every pixel of itself: Qt need not fill the parent's
  // background beneath it first.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

CadvWnd::~CadvWnd() = default;

void CadvWnd::RegisterWindowClass() {
  // The exchange returns the old value, so only the first caller registers, even with several
  // threads.
  if (g_windowClassRegistered.exchange(true)) return;
  ui::RegisterControlClass(
      QString::fromLatin1(kWindowClassName),
      [](const ui::ControlTemplate&, QWidget* parent) -> QWidget* { return new CadvWnd(parent); });
}

bool CadvWnd::IsWindowClassRegistered() {
  return g_windowClassRegistered.load();
}

BOOL CadvWnd::Create(const RECT& rect, QWidget* parent, int id, std::uint64_t styles) {
  if (!parent) return FALSE;
  // Comes before the geometry and show: the position is relative to the new parent, and Qt hides a
  // widget whose parent changes.
  setParent(parent);
  // The rectangle's right and bottom are the window's size.
  setGeometry(int(rect.left), int(rect.top), int(rect.right), int(rect.bottom));
  m_nId = id;
  setEnabled((styles & ui::style::DISABLED) == 0);
  if ((styles & ui::style::HIDDEN) == 0) show();
  return OnAttached();
}

BOOL CadvWnd::CreateFromItem(int id, ui::CControlHost* parent) {
  // The host deletes a replacement for an id it does not know: ask first.
  if (!parent || !parent->GetDlgItem(id)) return FALSE;
  if (!parent->ReplaceDlgItem(id, this)) return FALSE;
  m_nId = id;
  return OnAttached();
}

void CadvWnd::DrawContent(ILayoutCanvas* /*dc*/, const QRect& /*rect*/) {}

COLORREF CadvWnd::WindowColour() const {
  return ColourRefOf(palette().color(QPalette::Base));
}

COLORREF CadvWnd::FaceColour() const {
  return ColourRefOf(palette().color(QPalette::Button));
}

void CadvWnd::EraseBackground(ILayoutCanvas* dc, const QRect& rect) {
  if (!dc) return;
  // Only the bit of kOwnBackground counts: the initial flags 1 give the window colour, 2 or 3 the
  // own one.
  dc->FillRectangle(rect, (m_nFlags & kOwnBackground) ? m_crBackground : WindowColour());
}

// Only stores the values. In memory mode the old colour stays visible until the caller marks the
// bitmap dirty.
void CadvWnd::SetBackground(COLORREF colour, int flags) {
  m_crBackground = colour;
  m_nFlags = flags;
}

void CadvWnd::SetMemoryMode(BOOL on) {
  // Compared as bool, so any two nonzero values are the same mode and the existing bitmap is kept.
  if (bool(on) == bool(m_bMemoryMode)) return;
  m_bMemoryMode = on ? TRUE : FALSE;
  if (!m_bMemoryMode) {
    m_pMemoryBitmap.reset();
    return;
  }
  RebuildBitmap();
}

void CadvWnd::RebuildBitmap() {
  const qreal ratio = devicePixelRatioF();
  // Sized in device pixels: 120 x 80 at a ratio of 1.5 gives 180 x 120. With the ratio set on the
  // bitmap, drawing code keeps using the window's coordinates.
  auto bitmap = std::make_unique<QPixmap>(size() * ratio);
  bitmap->setDevicePixelRatio(ratio);
  m_pMemoryBitmap = std::move(bitmap);
  // A new pixmap has undefined content and must be drawn before it is copied.
  m_bDirty = TRUE;
}

void CadvWnd::DrawInto(QPaintDevice& device, const QRect& rect) {
  QPainter painter(&device);
  // A painter on a pixmap does not take over the window's font by itself; without this the two
  // modes could differ.
  painter.setFont(font());
  CPainterLayoutCanvas canvas(painter);
  EraseBackground(&canvas, rect);
  DrawContent(&canvas, rect);
}

void CadvWnd::paintEvent(QPaintEvent* /*event*/) {
  const QRect client = rect();
  if (!m_bMemoryMode) {
    // A paint of Qt always asks for the background.
    DrawInto(*this, client);
    return;
  }
  if (!m_pMemoryBitmap) RebuildBitmap();
  // A window without area yields a null pixmap, which cannot be painted on; the dirty flag stays
  // set.
  if (m_pMemoryBitmap->isNull()) return;
  if (m_bDirty) {
    DrawInto(*m_pMemoryBitmap, client);
    m_bDirty = FALSE;
  }
  QPainter painter(this);
  painter.drawPixmap(client.topLeft(), *m_pMemoryBitmap);
}

void CadvWnd::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (m_bMemoryMode) RebuildBitmap();
}

void CadvWnd::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  switch (event->type()) {
    case QEvent::PaletteChange:
      // The colours of the look changed: drawn anew in either mode.
      if (m_bMemoryMode) RebuildBitmap();
      update();
      break;
    case QEvent::StyleChange:
    case QEvent::FontChange:
      // A setting of the system changed.
      if (m_bMemoryMode) {
        RebuildBitmap();
        update();
      }
      break;
    default:
      break;
  }
}
