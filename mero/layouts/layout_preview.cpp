/*
 * Shows a picture of an A4 sheet in a label within a scroll area and replaces the whole picture at
 * each refresh.
 */
#include "mero/layouts/layout_preview.h"

#include "mero/layouts/form_layout.h"
#include "mero/layouts/layout_print.h"

#include <QLabel>
#include <QPixmap>

CLayoutPreview::CLayoutPreview(QWidget* parent) : QScrollArea(parent), m_pSheet(new QLabel) {
  setBackgroundRole(QPalette::Dark);
  setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  m_pSheet->setFrameShape(QFrame::Box);
  m_pSheet->setLineWidth(1);
  setWidget(m_pSheet);
  Refresh();
}

void CLayoutPreview::SetLayout(CFormularlayout* layout) {
  // The layout is not owned and must still exist at any later Refresh.
  m_pLayout = layout;
  Refresh();
}

void CLayoutPreview::Refresh() {
  const QSize sheet = A4Pixels(kDpi);
  QImage image;
  if (m_pLayout) {
    // A fresh session: a picture file changed meanwhile is read again.
    CLayoutDrawSession session;
    image = RenderLayoutImage(*m_pLayout, kDpi, sheet, &session);
  } else {
    image = QImage(sheet, QImage::Format_RGB32);
    image.fill(Qt::white);
  }
  m_pSheet->setPixmap(QPixmap::fromImage(image));
  // The scroll area does not resize its widget by itself, so the label has to be fitted to the new
  // picture.
  m_pSheet->resize(m_pSheet->sizeHint());
}

QImage CLayoutPreview::GetImage() const {
  return m_pSheet->pixmap().toImage();
}
