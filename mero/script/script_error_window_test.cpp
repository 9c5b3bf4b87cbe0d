/*
 * Checks caret, scrolling, copying back and template of the error window on real widgets. The
 * modeless tests fill the dialog's members by hand, as Edit would do. Where the final scroll
 * position and focus matter, posted events are pumped first, because both are settled by a zero
 * timer. The modal test goes through Edit and has to queue its answer beforehand, since the call
 * blocks until the dialog closes.
 */
#include "mero/script/script_error_window.h"

#include <gtest/gtest.h>

#include "mero/services/edit_fields.h"
#include "mero/services/widget_test_support.h"
#include "platform/ui/application.h"

#include <QApplication>
#include <QScrollBar>
#include <QTextBlock>
#include <QTimer>

namespace {

using namespace widget_test;

class ScriptErrorWindowTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(ui::EnsureGuiApplication(), nullptr); }

  // Lines "Zeile 1" .. "Zeile <count>", each ended by CR LF as the loader
  // leaves them.
  static QString Lines(int count) {
    QString text;
    for (int i = 1; i <= count; ++i) text += QStringLiteral("Zeile %1\r\n").arg(i);
    return text;
  }
  // The offset of the character in that line (from 1) and column.
  static int Offset(const QString& text, int line, int column) {
    int offset = 0;
    for (int i = 1; i < line; ++i) offset = static_cast<int>(text.indexOf(u'\n', offset)) + 1;
    return offset + column;
  }
};

TEST_F(ScriptErrorWindowTest, TheCaretStandsAtTheErrorTenLinesBelowTheTop) {
  // The text must reach well below the view, or the scroll bar would stop short of the 14 lines
  // that the first case expects.
  const QString text = Lines(40);
  const struct {
    int errorPosition;
    int scrolled;     // lines scrolled off the top
    int caretBlock;   // line of the caret, from 0
    int caretColumn;  // -1: where the edit leaves it
  } cases[] = {
      {Offset(text, 25, 3), 14, 24, 3},  // 24 line feeds before it
      {Offset(text, 11, 0), 0, 10, 0},   // ten line feeds: no scrolling yet
      {Offset(text, 12, 1), 1, 11, 1},
      {Offset(text, 3, 2), 0, 2, 2},
      {-1, 0, 0, 0},  // no failure recorded: nothing moves
  };
  for (const auto& c : cases) {
    CErrorwin record;
    record.SetScriptText(text);
    record.SetMessage(QStringLiteral("Syntaxerror"));
    record.SetErrorPosition(c.errorPosition);
    CErrorwinDlg dialog(&record);
    dialog.m_strScriptText = record.GetScriptText();
    dialog.m_strMessage = record.GetMessage();
    dialog.ShowModeless();
    // Runs the zero timer of PlaceCaret, which scrolls again and sets the focus.
    ProcessPosted();
    CMemoEdit* edit = dialog.TextField();
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->verticalScrollBar()->value(), c.scrolled) << c.errorPosition;
    // A point near the top left corner lies in the first visible line, so this checks what is
    // really shown and not just the value of the scroll bar.
    EXPECT_EQ(edit->cursorForPosition(QPoint(4, 4)).blockNumber(), c.scrolled);
    EXPECT_EQ(edit->textCursor().blockNumber(), c.caretBlock) << c.errorPosition;
    EXPECT_EQ(edit->textCursor().positionInBlock(), c.caretColumn) << c.errorPosition;
    EXPECT_FALSE(edit->textCursor().hasSelection());
    EXPECT_EQ(edit->lineWrapMode(), QPlainTextEdit::NoWrap);
    EXPECT_EQ(dialog.MessageField()->text(), QStringLiteral("Syntaxerror"));
    // For -1 PlaceCaret returns before it queues the focus change, so nothing is expected of the
    // focus there.
    if (c.errorPosition >= 0) {
      EXPECT_TRUE(edit->hasFocus());
    }
    // Just one case scrolls by 14, so the picture is written once.
    if (c.scrolled == 14) dialog.grab().save(OutputFile(QStringLiteral("script_error_window.png")));
    dialog.EndDialog(ui::IDCANCEL);
  }
}

TEST_F(ScriptErrorWindowTest, OkCopiesTheTextBackCancelLeavesTheRecord) {
  for (const bool confirm : {true, false}) {
    CErrorwin record;
    record.SetScriptText(QStringLiteral("SCRIPT() x END\r\n"));
    record.SetMessage(QStringLiteral("Syntaxerror"));
    // Offset 9 is the "x" in "SCRIPT() x END".
    record.SetErrorPosition(9);
    // Queued before Edit, it fires inside the modal loop, when the dialog is the active modal
    // widget.
    QTimer::singleShot(0, [confirm] {
      auto* dialog = dynamic_cast<CErrorwinDlg*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      dialog->TextField()->setPlainText(QStringLiteral("SCRIPT() END\n"));
      if (confirm) {
        dialog->OnOK();
      } else {
        dialog->OnCancel();
      }
    });
    EXPECT_EQ(record.Edit(nullptr), confirm ? TRUE : FALSE);
    // After "Ok" the record holds the edit's text, with plain LF line ends; after cancelling it
    // still has its own text with CR LF.
    EXPECT_EQ(record.GetScriptText(),
              confirm ? QStringLiteral("SCRIPT() END\n") : QStringLiteral("SCRIPT() x END\r\n"));
    EXPECT_EQ(record.GetMessage(), QStringLiteral("Syntaxerror"));
  }
}

TEST_F(ScriptErrorWindowTest, TheDialogFollowsItsTemplate) {
  CErrorwin record;
  CErrorwinDlg dialog(&record);
  dialog.ShowModeless();
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Errorwin"));
  ASSERT_NE(dialog.GetDlgItem(ui::IDOK), nullptr);
  ASSERT_NE(dialog.GetDlgItem(ui::IDCANCEL), nullptr);
  EXPECT_EQ(dialog.TextField()->font().family(), QStringLiteral("Fixedsys"));
  EXPECT_TRUE(dialog.TextField()->font().fixedPitch());
  // A position other than 0 is set first, so that the 0 afterwards shows the work of Clear.
  record.SetErrorPosition(3);
  record.Clear();
  EXPECT_EQ(record.GetErrorPosition(), 0);
  EXPECT_TRUE(record.GetScriptText().isEmpty());
  dialog.EndDialog(ui::IDCANCEL);
}

}  // namespace
