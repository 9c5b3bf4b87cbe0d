// The note a browser shows in place of its pages (why nothing shows, or
// the engine's start): both the document views' browser and the engine's
// own lay it out alike.
#pragma once

#include <QLabel>
#include <QPalette>
#include <QStackedLayout>
#include <QWidget>

// Gives owner a stacked layout with the note as its first page.
inline QLabel* AddBrowserNote(QWidget* owner, QStackedLayout*& stack) {
  stack = new QStackedLayout(owner);
  stack->setContentsMargins(0, 0, 0, 0);
  auto* note = new QLabel(owner);
  note->setObjectName(QStringLiteral("BrowserNote"));
  note->setAlignment(Qt::AlignCenter);
  note->setWordWrap(true);
  note->setMargin(8);
  note->setAutoFillBackground(true);
  note->setBackgroundRole(QPalette::Base);
  stack->addWidget(note);
  return note;
}
