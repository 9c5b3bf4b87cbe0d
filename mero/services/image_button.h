// The push button of the dialogs and form pages that shows a bitmap (or an
// icon) beside or instead of its caption: OK with a green tick (bitmap
// 565), Cancel with a red sign (566), browse buttons with a folder (570).
//
// The button draws itself: frame, optional corner mark, image and caption
// at the places of its layout (automatic: image 4 pixels from the left,
// caption centred in the space right of it; or fixed positions).
#pragma once

#include "platform/win/win_types.h"

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QPoint>
#include <QPushButton>

#include <initializer_list>

class CImageButton : public QPushButton {
 public:
  explicit CImageButton(QWidget* parent = nullptr);
  ~CImageButton() override;

  // Loads the bitmap resource twice, the transparent colour replaced by the
  // button face (normal image) and by white (disabled image), each scaled
  // to width x height. FALSE when the resource is missing.
  BOOL SetImages(UINT bitmapId, int width, int height, COLORREF transparent);
  // The same without a transparent colour.
  BOOL SetImages(UINT bitmapId, int width, int height);
  // The same from an image in hand (the loaders end here).
  BOOL SetImagesFromImage(const QImage& image, int width, int height, const COLORREF* transparent);
  BOOL SetIconImage(UINT iconId, int width, int height);
  void SetCornerMark(COLORREF color);
  BOOL SetDefaultButton(BOOL on);
  int SetImageMargin(int pixels);
  int SetImageTextGap(int pixels);
  QPoint SetImagePos(int x, int y);
  QPoint SetTextPos(int x, int y);

  bool HasImage() const { return !m_normal.isNull() || !m_icon.isNull(); }
  QSize ImageSize() const { return QSize(m_nImageWidth, m_nImageHeight); }

  // Where image and caption go in a client area of that size (the text
  // extent given), pushed or not.
  struct Layout {
    QPoint image;
    QPoint text;
  };
  Layout ComputeLayout(const QSize& client, const QSize& textExtent, bool pushed) const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void Repaint();

  int m_bAutoLayout = 1;
  QPoint m_imagePos{-1, -1};
  QPoint m_textPos{-1, -1};
  int m_nImageMargin = 4;
  int m_nImageTextGap = 8;
  QIcon m_icon;
  QPixmap m_normal;
  QPixmap m_disabled;
  int m_nImageWidth = 0;
  int m_nImageHeight = 0;
  BYTE m_bCornerMark = 0;
  COLORREF m_cornerColor = 0;
  int m_bDefault = 0;
};

// Puts the tick and the red sign on the OK (1) and Cancel (2) buttons of a
// host built from a template, replacing them by image buttons with the
// same text and place; also a folder on the given browse buttons. Missing
// ids are skipped.
namespace ui {
class CControlHost;
}
void AttachStandardImageButtons(ui::CControlHost& host, std::initializer_list<int> browseIds = {});
