/*
 * Drives the edit fields with key presses, sent focus events and hand-called timer ticks, and
 * checks the text, the change flag and the commands that reach the dialog. The fixture puts a
 * CNotifyChangeEdit on control 100 of a RecordingDialog. Tests about the quiet delay move
 * clock.now forward, call OnNotifyTimer themselves and run ProcessPosted before they count
 * commands, so no real time has to pass. Tests for other field classes subclass a control of the
 * same dialog or build a field of their own.
 */
#include "mero/services/edit_fields.h"

#include "mero/services/num_date_edit.h"
#include "mero/services/widget_test_support.h"
#include "platform/ui/looks.h"

#include <QFocusEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace widget_test;

class EditFieldsTest : public ::testing::Test {
 protected:
  // A fatal failure here keeps gtest from running the test body, so the tests can use edit without
  // checking it again.
  void SetUp() override {
    ASSERT_NE(ui::EnsureGuiApplication(), nullptr);
    holder = std::make_unique<RecordingDialog>();
    edit = dialog().SubclassDlgItem(100, new CNotifyChangeEdit());
    ASSERT_NE(edit, nullptr);
  }
  // Sends the event straight to the widget, so its focus handling runs before this returns and
  // does not depend on the window system making the window active.
  static void Focus(QWidget* w, bool in) {
    QFocusEvent event(in ? QEvent::FocusIn : QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(w, &event);
  }
  // Declared before the dialog: members are destroyed in reverse order, so the clock outlives the
  // fields that are timed with it.
  ManualEditClock clock;
  std::unique_ptr<RecordingDialog> holder;
  RecordingDialog& dialog() { return *holder; }
  CNotifyChangeEdit* edit = nullptr;
};

TEST_F(EditFieldsTest, NotifiesOnceAfterTheQuietDelay) {
  const unsigned update = UpdateDocumentCommandId();
  EXPECT_EQ(update, ui::RegisterWindowMessage(u"VantoUpdateDocument"));
  EXPECT_EQ(edit->GetNotifyDelay(), 3000u);
  Focus(edit, true);
  EXPECT_EQ(edit->Notifier().Timer().interval(), 200) << "tested every 200 ms while focused";
  QTest::keyClicks(edit, "ab");
  // The second typing moves the start of the quiet time: "c" comes at 2000, so the tick at 5000
  // sees exactly 3000 ms and stays silent, and the one at 5001 sends.
  clock.now += 2000;
  QTest::keyClicks(edit, "c");  // restarts the quiet time
  EXPECT_TRUE(edit->GetChanged());
  clock.now += 3000;
  edit->OnNotifyTimer();
  ProcessPosted();
  EXPECT_EQ(dialog().Count(update), 0) << "3000 ms is not more than the delay";
  clock.now += 1;
  edit->OnNotifyTimer();
  ProcessPosted();
  EXPECT_EQ(dialog().Count(update), 1);
  EXPECT_FALSE(edit->GetChanged());
  // Far more than the delay passes without a key press, which shows that the sent notification
  // cleared the pending change.
  clock.now += 5000;
  edit->OnNotifyTimer();
  ProcessPosted();
  EXPECT_EQ(dialog().Count(update), 1) << "one change, one notification";
  Focus(edit, false);
  EXPECT_FALSE(edit->Notifier().Timer().isActive()) << "no timer after the focus left";
}

// Typing "c" and deleting it brings the text back to the reference "ab", yet the change flag
// stands and the command is still sent. Comparing the text with the reference must not cancel a
// pending notification.
TEST_F(EditFieldsTest, TypingTheReferenceBackKeepsAPendingNotification) {
  edit->SetReferenceText("ab");
  edit->setText("ab");
  QTest::keyClicks(edit, "c");
  QTest::keyClick(edit, Qt::Key_Backspace);
  EXPECT_EQ(edit->text(), "ab");
  EXPECT_TRUE(edit->GetChanged());
  clock.now += 3001;
  edit->OnNotifyTimer();
  ProcessPosted();
  EXPECT_EQ(dialog().Count(UpdateDocumentCommandId()), 1);
}

// Setting the text from code and binding no variable both leave the flag unset; the flag stands
// for what the user types.
TEST_F(EditFieldsTest, TextSetByTheOwnerIsNoChange) {
  edit->setText("vom Eintrag");
  edit->BindText(nullptr);
  EXPECT_FALSE(edit->GetChanged());
}

TEST_F(EditFieldsTest, BoundVariablesFollowEveryKeystroke) {
  QString text = "7";
  int number = 0;
  double value = 0;
  // The text binding fills the field with "7"; binding the two numbers afterwards leaves that text
  // alone, although both are 0.
  edit->BindText(&text);
  edit->SetBoundInt(&number);
  edit->SetBoundDouble(&value);
  EXPECT_EQ(edit->text(), "7");
  // Moves the caret behind the "7" without selecting it, so the typed characters are appended and
  // give "72.5".
  edit->end(false);
  QTest::keyClicks(edit, "2.5");
  EXPECT_EQ(text, "72.5");
  // The integer takes the part before the point, while the double gets the whole 72.5.
  EXPECT_EQ(number, 72);
  EXPECT_DOUBLE_EQ(value, 72.5);
  CNotifyChangeEdit orphan;  // no parent window: never notified
  int orphanValue = 0;
  orphan.BindInt(&orphanValue);
  QTest::keyClicks(&orphan, "5");
  EXPECT_EQ(orphanValue, 5);
  EXPECT_FALSE(orphan.GetChanged());
}

// With a limit of 3 the fourth key is refused and reported once; with 0 both keys are refused, one
// report each; -1 means no limit, so eight characters stay without a report.
TEST_F(EditFieldsTest, MaximumLengthCutsBeepsAndReports) {
  struct Case {
    int max;
    const char* typed;
    const char* left;
    int reports;
  } cases[] = {{3, "abcd", "abc", 1}, {0, "ab", "", 2}, {-1, "abcdefgh", "abcdefgh", 0}};
  for (const Case& c : cases) {
    // A new recorder for each case, so the reports of one limit are not counted with the next.
    ErrorRecorder errors;
    edit->clear();
    edit->SetMaxLength(c.max);
    QTest::keyClicks(edit, c.typed);
    EXPECT_EQ(edit->text(), c.left) << "max " << c.max;
    ASSERT_EQ(static_cast<int>(errors.reports.size()), c.reports) << "max " << c.max;
    if (c.reports > 0) {
      EXPECT_EQ(errors.reports[0].description,
                QString("Eingabe mit maximal %1 Zeichen").arg(c.max));
      EXPECT_EQ(errors.reports[0].message, "");
      EXPECT_EQ(errors.reports[0].countdown, 1);
    }
  }
}

// A field that calls every text with an "x" invalid.
class NoXEdit : public CNotifyChangeEdit {
 public:
  // Answers 0 for invalid. Empty text is invalid as well, which the test of the short mark in an
  // empty field relies on.
  int Validate(const QString& text) override {
    SetHint(QString());
    return text.contains('x') || text.isEmpty() ? 0 : 1;
  }
};

// Counts pure red pixels. The right and bottom edges of a QRect belong to it, hence <=, and
// positions outside the image are skipped, so the area may reach past the field.
int RedPixels(const QImage& image, const QRect& area) {
  int n = 0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      if (image.valid(x, y) && image.pixelColor(x, y) == QColor(255, 0, 0)) ++n;
  return n;
}

TEST_F(EditFieldsTest, InvalidTextGetsTheWavyMarkOnlyWithMarking) {
  auto* field = dialog().SubclassDlgItem(100, new NoXEdit());
  field->resize(200, 26);
  dialog().ShowModeless();
  QTest::keyClicks(field, "abx");
  EXPECT_FALSE(field->GetValid());
  CNotifyChangeEdit::Overlay o = field->ComputeOverlay();
  ASSERT_TRUE(o.draw);
  // Four rows starting one above the overlay's bottom, and one column more than its width, to
  // catch the whole wave.
  const QRect below(o.x0, o.bottom - 1, o.width + 1, 4);
  EXPECT_EQ(RedPixels(field->grab().toImage(), below), 0) << "marking is off by default";
  field->SetMarkInvalid(1);
  EXPECT_GT(RedPixels(field->grab().toImage(), below), o.width / 2);
  // An empty invalid field shows a mark of 6 pixels.
  field->clear();
  QTest::keyClick(field, Qt::Key_Backspace);
  EXPECT_FALSE(field->GetValid());
  o = field->ComputeOverlay();
  EXPECT_EQ(o.width, 6);
  const QImage image = field->grab().toImage();
  EXPECT_GT(RedPixels(image, QRect(o.x0, o.bottom - 1, 7, 4)), 3);
  // From the eighth pixel on nothing may be red, so the mark really ends after its short width.
  EXPECT_EQ(RedPixels(image, QRect(o.x0 + 8, o.bottom - 1, 40, 4)), 0);
  field->grab().save(OutputFile("edit_invalid_mark.png"));
  // A field too low for the mark draws none.
  field->resize(200, QFontMetrics(field->font()).height() + 2);
  EXPECT_FALSE(field->ComputeOverlay().draw);
  dialog().hide();
}

// By default the keypad's plus is typed like any character. Once the command is switched on, the
// key sends the command and leaves the text as it was.
TEST_F(EditFieldsTest, KeypadPlusSendsTheCommandOnlyWhenAsked) {
  const unsigned plus = PlusPressedCommandId();
  QTest::keyClick(edit, Qt::Key_Plus, Qt::KeypadModifier);
  EXPECT_EQ(edit->text(), "+");
  edit->SetPlusKeyCommand(1);
  QTest::keyClick(edit, Qt::Key_Plus, Qt::KeypadModifier);
  ProcessPosted();
  EXPECT_EQ(edit->text(), "+");
  EXPECT_EQ(dialog().Count(plus), 1);
  QTest::keyClick(edit, Qt::Key_Plus);  // the main keyboard's plus always types
  EXPECT_EQ(edit->text(), "++");
}

TEST_F(EditFieldsTest, CharacterFilterDropsRefusedCharacters) {
  struct DigitsOnly : CCharFilter {
    // Asked with the character's code; 0 drops the character, so "1a2" leaves "12".
    int Accept(unsigned c) override { return c >= '0' && c <= '9'; }
  };
  edit->SetCharFilter(new DigitsOnly);
  QTest::keyClicks(edit, "1a2");
  EXPECT_EQ(edit->text(), "12");
}

// No clock is moved here: two letters and one backspace give three commands at once, under the id
// passed to the constructor.
TEST_F(EditFieldsTest, ControlbarEditSendsOneCommandPerCharacter) {
  auto* bar = dialog().SubclassDlgItem(100, new CControlbarEdit(100));
  QTest::keyClicks(bar, "ab");
  QTest::keyClick(bar, Qt::Key_Backspace);
  ProcessPosted();
  EXPECT_EQ(dialog().Count(100), 3);
  EXPECT_EQ(bar->text(), "a");
}

TEST_F(EditFieldsTest, MemoEditNotifiesAndTakesLines) {
  auto* memo = dialog().SubclassDlgItem(102, new CMemoEdit());
  ASSERT_NE(memo, nullptr);
  memo->SetLines({"TIF", "JPG"});
  // Each line ends with a line break, the last one too.
  EXPECT_EQ(memo->GetWindowText(), "TIF\nJPG\n");
  EXPECT_FALSE(memo->GetChanged());
  memo->SetNotifyDelay(100);
  QTest::keyClicks(memo, "x");
  EXPECT_TRUE(memo->GetChanged());
  // One millisecond more than the delay of 100 set above, as the delay itself is not enough.
  clock.now += 101;
  memo->OnNotifyTimer();
  ProcessPosted();
  EXPECT_EQ(dialog().Count(UpdateDocumentCommandId()), 1);
}

TEST_F(EditFieldsTest, LastDateFieldIsForgottenWhenAnotherFieldGainsFocus) {
  QString key;
  // The hook writes to a local variable, so it has to be removed before the test returns.
  SetFieldKeyHook([&key](const QString& k) { key = k; });
  CDateEdit date(&dialog());
  Focus(&date, true);
  EXPECT_EQ(CurrentDateField(), &date);
  edit->SetFieldKey("CFehlerFenster_ZEIT");
  Focus(edit, true);
  EXPECT_EQ(CurrentDateField(), nullptr);
  EXPECT_EQ(key, "CFehlerFenster_ZEIT");
  SetFieldKeyHook(nullptr);
}

// Position 2 lies between "b" and "c". Focus uses the Tab reason, for which a plain QLineEdit
// selects its whole text, so the missing selection is part of the check.
TEST_F(EditFieldsTest, CaretOnFocusPlacesTheCaret) {
  edit->setText("abcdef");
  edit->SetCaretOnFocus(2);
  Focus(edit, true);
  EXPECT_EQ(edit->cursorPosition(), 2);
  EXPECT_FALSE(edit->hasSelectedText());
}

TEST_F(EditFieldsTest, ColoursAndLookAreCopied) {
  CEditEx a, b;
  a.SetBkColor(RGB(255, 255, 225));
  a.SetTextColor(RGB(10, 20, 30));
  // The size of 14 arrives in the copy's font as a pixel size.
  a.SetFontSpec(14, 400, 0, "Courier new");
  b.CopyLook(&a);
  EXPECT_EQ(b.GetBkColor(), RGB(255, 255, 225));
  EXPECT_EQ(b.GetTextColor(), RGB(10, 20, 30));
  EXPECT_EQ(b.font().pixelSize(), 14);
  EXPECT_EQ(b.palette().color(QPalette::Base), QColor(255, 255, 225));
  EXPECT_EQ(b.palette().color(QPalette::Text), QColor(10, 20, 30)) << "its own text colour stays";
}

// The program's pale field colour in every look: the field writes in a
// colour that stands out on it, greyed and hint texts too, while a field
// without a colour of its own keeps the look's.
TEST_F(EditFieldsTest, AFieldColourOfItsOwnKeepsItsTextReadableInEveryLook) {
  const QColor pale(255, 255, 225);
  for (const ui::Look look : {ui::Look::Light, ui::Look::Blue, ui::Look::Dark}) {
    ui::ApplyLook(look);
    // Built after the look is applied, so each round checks a field made under that look.
    CNotifyChangeEdit field;
    field.SetBkColor(RGB(255, 255, 225));
    const QPalette p = field.palette();
    EXPECT_EQ(p.color(QPalette::Base), pale);
    EXPECT_GE(ui::ContrastRatio(p.color(QPalette::Active, QPalette::Text), pale), ui::kTextContrast)
        << int(look);
    EXPECT_GE(ui::ContrastRatio(p.color(QPalette::Disabled, QPalette::Text), pale),
              ui::kTextContrast)
        << int(look);
    EXPECT_GE(ui::ContrastRatio(p.color(QPalette::PlaceholderText), pale), ui::kTextContrast)
        << int(look);
    CNotifyChangeEdit plain;
    EXPECT_EQ(plain.palette().color(QPalette::Text), ui::LookPalette(look).color(QPalette::Text))
        << int(look);
  }
  // The look holds for the whole application; later tests expect the light one again.
  ui::ApplyLook(ui::Look::Light);
}

}  // namespace
