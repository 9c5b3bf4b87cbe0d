/*
 * Keeps one edit stretched over the whole pane and passes the text into and out of it.
 */
#include "mero/panes/preview_pane.h"

#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>

CPreviewEdit::CPreviewEdit(QWidget* parent) : QPlainTextEdit(parent) {
  setObjectName(QString::number(CPreviewBar::kEditId));
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  QPalette colours = palette();
  colours.setColor(QPalette::Base, QColor(192, 192, 192));
  colours.setColor(QPalette::Text, Qt::black);
  setPalette(colours);
}

CPreviewBar::CPreviewBar(QWidget* parent) : QWidget(parent), m_pEdit(new CPreviewEdit(this)) {
  setObjectName(QStringLiteral("Preview"));
  m_pEdit->setGeometry(0, 0, 100, 100);
}

void CPreviewBar::SetPreviewText(const QString& text) {
  // Windows line breaks show as one break each.
  QString shown = text;
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  m_pEdit->setPlainText(shown);
}

// A text set with "\r\n" comes back with "\n", and with whatever the user has typed since.
QString CPreviewBar::GetPreviewText() const {
  return m_pEdit->toPlainText();
}

void CPreviewBar::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  painter.fillRect(event->rect(), Qt::black);
}

void CPreviewBar::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The edit covers the whole pane from the first resize on; until then it has the constructor's
  // 100 by 100 pixels, and paintEvent's black shows around it.
  m_pEdit->setGeometry(rect());
  m_pEdit->show();
}
