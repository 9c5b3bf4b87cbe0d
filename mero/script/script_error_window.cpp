/*
 * Presents a failed script for correction and reports whether the user confirmed it. Edit works on
 * copies of text and message, while the dialog reads the error position straight from the record
 * to place the caret. LoadCommandScript depends on the answer: TRUE makes it write the text and
 * parse again, FALSE makes it give up.
 */
#include "mero/script/script_error_window.h"

#include "mero/services/edit_fields.h"
#include "platform/mfc/archive.h"
#include "platform/ui/application.h"
#include "platform/ui/data_exchange.h"

#include <QApplication>
#include <QFont>
#include <QScrollBar>
#include <QTextCursor>
#include <QTimer>

#include <utility>

IMPLEMENT_SERIAL(CErrorwin, CObject, 1)

namespace {

ScriptErrorWindowFunction& WindowFunction() {
  static ScriptErrorWindowFunction function;
  return function;
}

}  // namespace

ScriptErrorWindowFunction SetScriptErrorWindowFunction(ScriptErrorWindowFunction function) {
  return std::exchange(WindowFunction(), std::move(function));
}

// --- CErrorwin -------------------------------------------------------------------------------

CErrorwin::CErrorwin() = default;
CErrorwin::~CErrorwin() = default;

void CErrorwin::Clear() {
  m_nErrorPosition = 0;
  m_nReserved = 0;
  m_strScriptText.clear();
  m_strMessage.clear();
}

BOOL CErrorwin::Edit(QWidget* parent) {
  // Asked before the QApplication test, so a replacement also answers where no widget could be
  // built.
  if (WindowFunction()) return WindowFunction()(*this, parent);
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return FALSE;
  CErrorwinDlg dialog(this, ui::OwnerWindow(parent));
  dialog.m_strScriptText = m_strScriptText;
  dialog.m_strMessage = m_strMessage;
  if (dialog.DoModal() != ui::IDOK) return FALSE;
  m_strScriptText = dialog.m_strScriptText;
  m_strMessage = dialog.m_strMessage;
  return TRUE;
}

// --- CErrorwinDlg ----------------------------------------------------------------------------

CErrorwinDlg::CErrorwinDlg(CErrorwin* record, QWidget* parent)
    : ui::CDialog(IDD, parent), m_pRecord(record) {}

CErrorwinDlg::~CErrorwinDlg() = default;

void CErrorwinDlg::DoDataExchange(ui::CDataExchange* dx) {
  if (!m_bControlsReady) {
    m_pText = SubclassDlgItem(5501, new CMemoEdit());
    if (m_pText) {
      m_pText->setLineWrapMode(QPlainTextEdit::NoWrap);
      QFont font(QStringLiteral("Fixedsys"));
      font.setPixelSize(12);
      font.setWeight(QFont::Normal);
      font.setFixedPitch(true);
      // Where "Fixedsys" is not installed, the hint makes Qt look for another monospaced font.
      font.setStyleHint(QFont::Monospace);
      m_pText->setFont(font);
    }
    m_pMessage = SubclassDlgItem(5500, new CNotifyChangeEdit());
    m_bControlsReady = true;
  }
  if (m_pText) {
    if (dx->m_bSaveAndValidate) {
      m_strScriptText = m_pText->toPlainText();
    } else if (!m_pText->hasFocus()) {
      m_pText->setPlainText(m_strScriptText);
      // Must follow setPlainText, which puts the caret back to the start.
      PlaceCaret();
    }
  }
  if (m_pMessage) {
    if (dx->m_bSaveAndValidate) {
      m_strMessage = m_pMessage->text();
    } else {
      m_pMessage->setText(m_strMessage);
    }
  }
}

void CErrorwinDlg::PlaceCaret() {
  // Without a record there is no position either, and -1 leaves caret, scrolling and focus alone.
  const int position = m_pRecord ? m_pRecord->GetErrorPosition() : -1;
  if (position < 0) return;
  // An offset beyond the end gives the whole text, so the caret cannot pass its end. For
  // "ab\r\ncd" and position 5 this is "ab\r\nc": five characters less one CR LF pair give caret 4,
  // just before the "d".
  const QStringView before = QStringView(m_strScriptText).left(position);
  const int lineFeeds = static_cast<int>(before.count(u'\n'));
  // The edit keeps a line break as one character: a CR before its LF does
  // not count.
  const int caret = static_cast<int>(before.size() - before.count(u"\r\n"));
  // With 24 line feeds before the error, 14 lines scroll off and the error line has ten lines
  // above it; up to ten line feeds nothing scrolls.
  const int scroll = lineFeeds > kLinesAboveError ? lineFeeds - kLinesAboveError : 0;
  // Caret and scroll value are captured by copy, because the lambda runs once more after this
  // method has returned.
  auto show = [this, caret, scroll] {
    if (!m_pText) return;
    QTextCursor cursor = m_pText->textCursor();
    cursor.setPosition(caret);
    m_pText->setTextCursor(cursor);
    // Without wrapping the scroll bar counts lines.
    m_pText->verticalScrollBar()->setValue(scroll);
  };
  show();
  // Once the window stands (and its scroll range is known) again, with the
  // focus on the text.
  QTimer::singleShot(0, m_pText, [this, show] {
    // The edit is the timer's context object: if it is destroyed before the event loop gets here,
    // Qt drops the call.
    show();
    if (m_pText) m_pText->setFocus(Qt::OtherFocusReason);
  });
}
