/*
 * Draws push buttons that show a picture beside or instead of the caption. The setters store the
 * picture, its size and the placement and then ask for a repaint; paintEvent lets the style draw
 * the bevel, gets both positions from ComputeLayout and paints picture and caption itself. An icon
 * and a pair of pixmaps exclude each other, so setting one clears the other.
 * AttachStandardImageButtons puts such buttons in place of the plain ones of a dialog.
 */
#include "mero/services/image_button.h"

#include "platform/ui/dialog_builder.h"
#include "platform/ui/resource_script.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace {

// Fills the pixels of the transparent colour and then scales. The order matters: smooth scaling
// mixes neighbouring pixels, and mixed ones would no longer match the key and would leave a
// fringe. A null pointer keeps all colours.
QPixmap ReplaceColour(const QImage& source, const COLORREF* transparent, const QColor& with,
                      int width, int height) {
  // The 32-bit format is what allows each scan line to be read as an array of QRgb.
  QImage image = source.convertToFormat(QImage::Format_ARGB32);
  if (transparent) {
    const QRgb key =
        qRgb(GetRValue(*transparent), GetGValue(*transparent), GetBValue(*transparent));
    for (int y = 0; y < image.height(); ++y) {
      auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
      for (int x = 0; x < image.width(); ++x) {
        // The mask leaves the alpha byte out, so only red, green and blue have to match.
        if ((line[x] & 0xFFFFFF) == (key & 0xFFFFFF)) line[x] = with.rgb();
      }
    }
  }
  return QPixmap::fromImage(
      image.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

}  // namespace

CImageButton::CImageButton(QWidget* parent) : QPushButton(parent) {}
CImageButton::~CImageButton() = default;

void CImageButton::Repaint() {
  update();
}

BOOL CImageButton::SetImagesFromImage(const QImage& image, int width, int height,
                                      const COLORREF* transparent) {
  if (image.isNull() || width <= 0 || height <= 0) return FALSE;
  // The face colour is painted into the pixmap now, so the normal picture blends with the button
  // as the palette stands at this call.
  const QColor face = palette().color(QPalette::Button);
  m_normal = ReplaceColour(image, transparent, face, width, height);
  m_disabled = ReplaceColour(image, transparent, Qt::white, width, height);
  if (m_normal.isNull() || m_disabled.isNull()) return FALSE;
  m_nImageWidth = width;
  m_nImageHeight = height;
  // paintEvent prefers the icon, so an old one would hide the new pixmaps.
  m_icon = QIcon();
  Repaint();
  return TRUE;
}

BOOL CImageButton::SetImages(UINT bitmapId, int width, int height, COLORREF transparent) {
  return SetImagesFromImage(ui::LoadBitmapResource(static_cast<int>(bitmapId)), width, height,
                            &transparent);
}

BOOL CImageButton::SetImages(UINT bitmapId, int width, int height) {
  return SetImagesFromImage(ui::LoadBitmapResource(static_cast<int>(bitmapId)), width, height,
                            nullptr);
}

BOOL CImageButton::SetIconImage(UINT iconId, int width, int height) {
  const QImage image = ui::LoadBitmapResource(static_cast<int>(iconId));
  if (image.isNull()) return FALSE;
  m_icon = QIcon(QPixmap::fromImage(image));
  m_nImageWidth = width;
  m_nImageHeight = height;
  // Clearing the normal pixmap is enough, since paintEvent looks at it before it picks the
  // disabled one.
  m_normal = QPixmap();
  Repaint();
  return TRUE;
}

void CImageButton::SetCornerMark(COLORREF color) {
  m_bCornerMark = 1;
  m_cornerColor = color;
  Repaint();
}

BOOL CImageButton::SetDefaultButton(BOOL on) {
  const BOOL previous = m_bDefault;
  // This flag brings the black frame in paintEvent, while setDefault tells Qt which button the
  // Enter key presses.
  m_bDefault = on ? 1 : 0;
  setDefault(on != 0);
  Repaint();
  return previous;
}

// Margin and gap count only in the automatic layout, so setting either switches it on, while
// SetImagePos and SetTextPos switch it off. The last of these calls decides.
int CImageButton::SetImageMargin(int pixels) {
  const int previous = std::exchange(m_nImageMargin, pixels);
  m_bAutoLayout = 1;
  Repaint();
  return previous;
}

int CImageButton::SetImageTextGap(int pixels) {
  const int previous = std::exchange(m_nImageTextGap, pixels);
  m_bAutoLayout = 1;
  Repaint();
  return previous;
}

// A coordinate of -1 centres the image on that axis. The caption then follows m_textPos too, as
// the fixed layout applies to both.
QPoint CImageButton::SetImagePos(int x, int y) {
  const QPoint previous = std::exchange(m_imagePos, QPoint(x, y));
  m_bAutoLayout = 0;
  Repaint();
  return previous;
}

QPoint CImageButton::SetTextPos(int x, int y) {
  const QPoint previous = std::exchange(m_textPos, QPoint(x, y));
  m_bAutoLayout = 0;
  Repaint();
  return previous;
}

// Gives the top left corners of image and caption, both moved by one pixel when pushed. Example
// for the automatic layout: in a client area of 100 x 30, with an image of 20 x 20, margin 4, gap
// 6 and a caption of 40 x 14, the image is at (4, 5). 30 pixels stay free, half of them go before
// the caption, and it starts at (45, 7).
CImageButton::Layout CImageButton::ComputeLayout(const QSize& client, const QSize& textExtent,
                                                 bool pushed) const {
  const int p = pushed ? 1 : 0;
  const bool image = HasImage();
  const bool caption = textExtent.width() > 0;
  Layout layout;
  // Image.
  int ix, iy;
  if (m_bAutoLayout) {
    // Without a caption the image is centred and the margin has no effect.
    ix = caption ? m_nImageMargin : -1;
    iy = -1;
  } else {
    ix = m_imagePos.x();
    iy = m_imagePos.y();
  }
  if (ix == -1) ix = (client.width() - m_nImageWidth) / 2;
  if (iy == -1) iy = (client.height() - m_nImageHeight) / 2;
  layout.image = QPoint(ix + p, iy + p);
  // Caption.
  int tx, ty;
  if (m_bAutoLayout) {
    if (image) {
      int free =
          client.width() - (m_nImageWidth + m_nImageTextGap + m_nImageMargin) - textExtent.width();
      // A caption that is too long starts right after the gap instead of sliding back over the
      // image.
      if (free < 0) free = 0;
      tx = m_nImageMargin + m_nImageWidth + m_nImageTextGap + free / 2;
    } else {
      tx = -1;
    }
    ty = -1;
  } else {
    tx = m_textPos.x();
    ty = m_textPos.y();
  }
  if (tx == -1) tx = (client.width() - textExtent.width()) / 2;
  // Noted before ty is replaced, because only a centred caption is raised by one pixel; a fixed
  // position is kept as given.
  const bool centredY = ty == -1;
  if (centredY) ty = (client.height() - textExtent.height()) / 2;
  layout.text = QPoint(tx + p, ty + p - (centredY ? 1 : 0));
  return layout;
}

void CImageButton::paintEvent(QPaintEvent* /*event*/) {
  QStylePainter painter(this);
  QStyleOptionButton option;
  initStyleOption(&option);
  const bool pushed = isDown() || isChecked();
  const bool disabled = !isEnabled();
  QRect r = rect();
  // Leaves a one-pixel border free for the black frame, which the bevel would otherwise cover.
  if (m_bDefault) r.adjust(1, 1, -1, -1);
  // Frame only: the caption and image are ours.
  option.text.clear();
  option.icon = QIcon();
  option.rect = r;
  if (m_bDefault) {
    painter.setPen(Qt::black);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
  }
  painter.drawControl(QStyle::CE_PushButtonBevel, option);
  const int p = pushed ? 1 : 0;
  if (m_bCornerMark) {
    painter.setPen(
        QColor(GetRValue(m_cornerColor), GetGValue(m_cornerColor), GetBValue(m_cornerColor)));
    // Seven lines, each one pixel shorter than the last, fill a triangle in the top left corner.
    for (int i = 0; i < 7; ++i) {
      const int x0 = r.left() + p + 1;
      const int y = r.top() + p + 1 + i;
      painter.drawLine(x0, y, x0 + 7 - i - 1, y);
    }
  }
  const QString caption = text();
  const QFontMetrics metrics(font());
  // The width is measured without the mnemonic marks, since drawText shows them as an underline
  // and not as characters.
  QString plain = caption;
  plain.remove(QLatin1Char('&'));
  const QSize extent =
      caption.isEmpty() ? QSize(0, 0) : QSize(metrics.horizontalAdvance(plain), metrics.height());
  const Layout layout = ComputeLayout(size(), extent, pushed);
  if (!m_icon.isNull()) {
    m_icon.paint(&painter, QRect(layout.image, QSize(m_nImageWidth, m_nImageHeight)),
                 Qt::AlignCenter, disabled ? QIcon::Disabled : QIcon::Normal);
  } else if (!m_normal.isNull()) {
    painter.drawPixmap(layout.image, disabled ? m_disabled : m_normal);
  }
  if (!caption.isEmpty()) {
    const QRect textRect(layout.text, QSize(extent.width() + 2, extent.height()));
    painter.setPen(
        palette().color(disabled ? QPalette::Disabled : QPalette::Active, QPalette::ButtonText));
    painter.drawText(textRect, Qt::TextShowMnemonic | Qt::AlignLeft | Qt::AlignTop, caption);
  }
  if (!disabled && hasFocus()) {
    // The inset shrinks on small buttons: a shorter side of 8 pixels gives 2 instead of 3, so the
    // focus frame keeps some height.
    const int inset = qMin(3, qMin(r.width(), r.height()) / 4);
    QStyleOptionFocusRect focus;
    focus.initFrom(this);
    focus.rect = r.adjusted(inset, inset, -inset, -inset);
    painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
  }
}

void AttachStandardImageButtons(ui::CControlHost& host, std::initializer_list<int> browseIds) {
  struct Image {
    int id;
    UINT bitmap;
    int size;
  };
  std::vector<Image> images = {{1, 565, 20}, {2, 566, 20}};
  for (int id : browseIds) images.push_back({id, 570, 16});
  for (const Image& image : images) {
    QWidget* old = host.GetDlgItem(image.id);
    // A dialog need not have all of these controls; an id that is not found is passed over.
    if (!old) continue;
    auto* plain = qobject_cast<QPushButton*>(old);
    // Read before the control is replaced, because the new button does not start as the default
    // one.
    const bool isDefault = plain && plain->isDefault();
    auto* button = host.SubclassDlgItem(image.id, new CImageButton());
    if (!button) continue;
    button->SetImages(image.bitmap, image.size, image.size, RGB(255, 255, 255));
    if (isDefault) button->setDefault(true);
  }
}
