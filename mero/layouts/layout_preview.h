// The preview of a form layout on its form page: the page drawn at screen
// resolution (96 dpi) on a white A4 sheet, in a scrolling area, drawn anew
// whenever the page asks (the layout or one of its elements changed).
#pragma once

#include <QPointer>
#include <QScrollArea>

class CFormularlayout;
class QLabel;

class CLayoutPreview : public QScrollArea {
 public:
  explicit CLayoutPreview(QWidget* parent = nullptr);

  // The layout shown (none: an empty sheet).
  void SetLayout(CFormularlayout* layout);
  // Draws the layout again.
  void Refresh();
  // The picture shown.
  QImage GetImage() const;

  static constexpr int kDpi = 96;

 private:
  CFormularlayout* m_pLayout = nullptr;
  QLabel* m_pSheet;
};
