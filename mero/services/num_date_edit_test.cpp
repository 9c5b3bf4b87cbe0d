/*
 * Drives the number and date fields through simulated keys and wheel events and checks what is
 * left in them: text, caret, hint, validity, bound variable and reported errors. Most cases put a
 * new field on a dialog made afresh for each test and run a table of inputs with expected results.
 * The hint cases call Validate on a bare field, after fixing "now" so that the day distances do
 * not depend on the day of the run. The parsing helpers for caret and step are also called
 * directly.
 */
#include "mero/services/num_date_edit.h"

#include "mero/services/date_utils.h"
#include "mero/services/options.h"
#include "mero/services/text_encoders.h"
#include "mero/services/text_utils.h"
#include "mero/services/widget_test_support.h"
#include "platform/win/numeric_locale_test_support.h"

#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace widget_test;

class NumDateEditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Qt needs its application object before the first widget is made, so this comes ahead of the
    // dialog.
    ASSERT_NE(ui::EnsureGuiApplication(), nullptr);
    ASSERT_TRUE(IsGermanDateFormat()) << "the built-in texts give the German order";
    dialog = std::make_unique<RecordingDialog>();
  }
  void TearDown() override { CDateEdit::SetNowForTests(COleDateTime(-1e12)); }
  std::unique_ptr<RecordingDialog> dialog;
};

// The keys arrive one at a time, so each is judged against the text before it: "12a" keeps "12"
// when the "a" is refused, and "1,5," loses only its second comma. A lone "." is refused for want
// of a digit, while a lone sign may stay as the start of a number. A refused character is taken
// back without an error report.
TEST_F(NumDateEditTest, NumberFieldKeepsOnlyNumbers) {
  struct Case {
    const char* typed;
    const char* left;
  } cases[] = {
      {"1,5", "1,5"},  // the comma counts as decimal point
      {"1.5", "1.5"}, {"12a", "12"}, {"+", "+"}, {"-", "-"},
      {"-3", "-3"},   {".", ""},     {"a", ""},  {"1,5,", "1,5"},
  };
  for (const Case& c : cases) {
    ErrorRecorder errors;
    auto* field = dialog->SubclassDlgItem(100, new CNumEdit());
    field->clear();
    QTest::keyClicks(field, c.typed);
    EXPECT_EQ(field->text(), c.left) << c.typed;
    EXPECT_TRUE(errors.reports.empty());
  }
}

// Under a German C locale (what Qt's application object sets from LANG)
// the field edits as any field does: decimals with "," or "." are typed,
// Backspace deletes, a key typed into a shown number without a selection
// lands at the caret; a whole-number field takes no decimal point.
TEST_F(NumDateEditTest, NumberFieldEditsLikeAnyFieldUnderAGermanLocale) {
  const locale_test::CGermanNumbers german;
  ASSERT_TRUE(german.Active());
  // Each step between must be acceptable too. "2,50" shrinks through "2,5" and "2," to "2" before
  // the 5 makes it "25". In "1.234,5" the point counts as the decimal mark until the comma arrives
  // and turns it into a thousands mark. With whole numbers only, the comma of "2,5" is dropped and
  // the 5 lands behind the 2.
  struct Case {
    const char* start;  // the field's text, the caret at its end
    const char* typed;  // "\b" is Backspace
    int integer;
    const char* left;
    double value;
  } cases[] = {
      {"", "2,5", 0, "2,5", 2.5},
      {"", "2.5", 0, "2.5", 2.5},
      {"", "3,5", 0, "3,5", 3.5},
      {"0,00", "\b", 0, "0,0", 0.0},
      {"2,50", "\b\b\b5", 0, "25", 25.0},
      {"1,00", "5", 0, "1,005", 1.005},
      {"", "1.234,5", 0, "1.234,5", 1234.5},
      {"", "2,5", 1, "25", 25.0},  // whole numbers only
      {"12", "\b", 1, "1", 1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start + std::string(" + ") + c.typed);
    ErrorRecorder errors;
    auto* field = dialog->SubclassDlgItem(100, new CNumEdit());
    field->SetIntegerDisplay(c.integer);
    field->setText(c.start);
    field->setCursorPosition(static_cast<int>(field->text().size()));
    // Keys are sent singly because Backspace has to go out as a key of its own, not as a typed
    // character.
    for (const char* k = c.typed; *k; ++k) {
      if (*k == '\b') {
        QTest::keyClick(field, Qt::Key_Backspace);
      } else {
        QTest::keyClicks(field, QString(QLatin1Char(*k)));
      }
    }
    EXPECT_EQ(field->text(), c.left);
    // The fallback of -1 matches no expected value, so a text that cannot be read does not pass
    // for the 0.0 of "0,0".
    EXPECT_DOUBLE_EQ(ReadDecimalText(field->text(), -1.0), c.value);
    EXPECT_TRUE(errors.reports.empty());
  }
}

// The options' decimal separator, when it is neither "," nor ".", is
// typed and read as the decimal point as well.
TEST_F(NumDateEditTest, NumberFieldTakesTheOptionsSeparator) {
  g_Options.SetDezimaltrennzeichen(QStringLiteral("'"));
  auto* field = dialog->SubclassDlgItem(100, new CNumEdit());
  field->clear();
  QTest::keyClicks(field, "2'5");
  EXPECT_EQ(field->text(), "2'5");
  EXPECT_DOUBLE_EQ(ReadDecimalText(field->text(), 0.0), 2.5);
  // A second separator would make "2'5'", which is read as "2.5." with two points, so the field
  // goes back to "2'5".
  QTest::keyClicks(field, "'");
  EXPECT_EQ(field->text(), "2'5");
  // The options are global, so the separator must not stay set for the tests that follow.
  g_Options.ResetDefaults();
}

// The key first makes "1x23" out of "123", and the bound variable sees that text before it is
// refused. Putting the text back alone would leave the caret at the end, so position 1 shows that
// the caret was restored as well.
TEST_F(NumDateEditTest, RefusedCharacterRestoresTextCaretAndBinding) {
  auto* field = dialog->SubclassDlgItem(100, new CNumEdit());
  field->clear();
  QString bound;
  field->BindText(&bound);
  QTest::keyClicks(field, "123");
  field->setCursorPosition(1);
  QTest::keyClick(field, Qt::Key_X);
  EXPECT_EQ(field->text(), "123");
  EXPECT_EQ(field->cursorPosition(), 1);
  EXPECT_EQ(bound, "123") << "the bound text follows the restored text";
}

// The fourth digit makes 1000, which is above 100, so the report names both values and the field
// returns to "100". The maximum is shown with two decimals unless the field displays whole
// numbers. "1" and "10" lie below the minimum of 50 on the way and still pass.
TEST_F(NumDateEditTest, ValueAboveTheMaximumIsReportedAndRefused) {
  struct Case {
    int integerDisplay;
    const char* shown;
  } cases[] = {{0, "100.00"}, {1, "100"}};
  for (const Case& c : cases) {
    ErrorRecorder errors;
    auto* field = dialog->SubclassDlgItem(100, new CNumEdit());
    field->clear();
    field->SetMaximum(100);
    field->SetIntegerDisplay(c.integerDisplay);
    field->SetMinimum(50);  // never tested while typing
    QTest::keyClicks(field, "100");
    EXPECT_EQ(field->text(), "100");
    EXPECT_TRUE(errors.reports.empty()) << "the maximum itself is accepted";
    QTest::keyClick(field, Qt::Key_0);
    EXPECT_EQ(field->text(), "100");
    ASSERT_EQ(errors.reports.size(), 1u);
    // The field passes its filled text as the description, an empty message and TRUE for the
    // countdown.
    EXPECT_EQ(errors.reports[0].description, QString("Wert 1000 zu groß (max. %1)").arg(c.shown));
    EXPECT_EQ(errors.reports[0].message, "");
    EXPECT_EQ(errors.reports[0].countdown, 1);
  }
}

TEST_F(NumDateEditTest, DateHintShowsWeekdayDateAndDistance) {
  // 29 November 2011, noon.
  CDateEdit::SetNowForTests(COleDateTime(2011, 11, 29, 12, 0, 0));
  // Noon shows that the time of day is cut off before subtracting. Without that, 28.11.2011 would
  // lie 1.5 days back and round to -2, and today itself would be half a day back and round to -1.
  struct Case {
    const char* text;
    const char* hint;
    int valid;
  } cases[] = {
      // The distance counts calendar days, whatever the hour now.
      {"01.12.2011", " (Do  [+2] )", 1},  // the complete form: no date repeated
      {"1.12.2011", " (Do, 01.12.2011 [+2] )", 1},
      {"30.11.11", " (Mi, 30.11.2011 [+1] )", 1},  // tomorrow
      {"30.11.2011", " (Mi  [+1] )", 1},
      {"28.11.2011", " (Mo  [-1] )", 1},
      {"29.11.2011", " (Di )", 1},  // today: no distance
      {"2.12.2011", " (Fr, 02.12.2011 [+3] )", 1},
      {"xyz", "(Fehler)", 0},
  };
  for (const Case& c : cases) {
    CDateEdit field;
    EXPECT_EQ(field.Validate(c.text), c.valid) << c.text;
    EXPECT_EQ(field.GetHint(), c.hint) << c.text;
  }
  // Both ends of the error range belong to it, so three characters give 0 and 2.
  CDateEdit field;
  field.Validate("xyz");
  EXPECT_EQ(field.GetErrorStart(), 0);
  EXPECT_EQ(field.GetErrorEnd(), 2);
}

// The caret alone selects the part: in "01.03.2012" position 1 is still the day, and one day back
// from 1 March reaches the leap day. Position 4 in "31.01.2012" lies in the month, and since the
// day is not shortened to fit, the result is an invalid date shown as question marks.
TEST_F(NumDateEditTest, ArrowKeysStepThePartUnderTheCaret) {
  struct Case {
    const char* text;
    int caret;
    Qt::Key key;
    const char* result;
  } cases[] = {
      {"01.12.2011", 3, Qt::Key_Down, "01.01.2012"},  // month part, over the year end
      {"01.12.2011", 0, Qt::Key_Down, "02.12.2011"},  // day part
      {"01.12.2011", 6, Qt::Key_Down, "01.12.2012"},  // year part
      {"01.01.2012", 3, Qt::Key_Up, "01.12.2011"},   {"01.03.2012", 1, Qt::Key_Up, "29.02.2012"},
      {"29.02.2012", 7, Qt::Key_Down, "??.??.????"},  // no 29 February 2013
      {"31.01.2012", 4, Qt::Key_Down, "??.??.????"},  // no 31 February
  };
  for (const Case& c : cases) {
    auto* field = dialog->SubclassDlgItem(100, new CDateEdit());
    field->clear();
    field->setText(c.text);
    field->setCursorPosition(c.caret);
    QTest::keyClick(field, c.key);
    EXPECT_EQ(field->text(), c.result) << c.text << " caret " << c.caret;
    EXPECT_EQ(field->cursorPosition(), c.caret) << "the selection is restored";
  }
}

// Stepping to 31 February leaves question marks in the field, and the check after the key must
// find them invalid instead of keeping the state of the earlier date.
TEST_F(NumDateEditTest, InvalidDateIsMarkedAfterAStep) {
  auto* field = dialog->SubclassDlgItem(100, new CDateEdit());
  field->clear();
  field->setText("31.01.2012");
  field->setCursorPosition(4);
  QTest::keyClick(field, Qt::Key_Down);
  EXPECT_EQ(field->GetValid(), 0);
  EXPECT_EQ(field->GetHint(), "(Fehler)");
}

TEST_F(NumDateEditTest, WheelForwardMovesTheDateBack) {
  auto* field = dialog->SubclassDlgItem(100, new CDateEdit());
  field->clear();
  field->resize(200, 24);
  field->setText("15.06.2020");
  const QPoint start(4, field->height() / 2);
  // The pointer stands near the left edge, so the caret the field derives from it falls in the day
  // part. A delta of 120 is one notch of a usual wheel, positive when turned away from the user.
  auto wheel = [&](int delta) {
    field->setCursorPosition(0);
    QWheelEvent event(QPointF(start.x() + 1, start.y()), field->mapToGlobal(QPointF(start)),
                      QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                      false);
    QCoreApplication::sendEvent(field, &event);
  };
  wheel(120);
  EXPECT_EQ(field->text(), "14.06.2020");
  wheel(-120);
  EXPECT_EQ(field->text(), "15.06.2020");
}

// The old text is replaced as a whole and the typed blank follows it; a trailing blank must
// therefore still parse as a date.
TEST_F(NumDateEditTest, SpaceGivesToday) {
  auto* field = dialog->SubclassDlgItem(100, new CDateEdit());
  field->clear();
  field->setText("1.1.2000");
  QTest::keyClick(field, Qt::Key_Space);
  EXPECT_EQ(field->text(), FormatDate(GetCurrentDateTime()) + " ") << "the blank is typed too";
  EXPECT_EQ(field->GetValid(), 1);
}

TEST_F(NumDateEditTest, StepHelpers) {
  EXPECT_EQ(DatePartAtCaret("01.12.2011", 2), 1) << "on the first point: month";
  EXPECT_EQ(DatePartAtCaret("01.12", 4), 2) << "no second point: year";
  EXPECT_EQ(DatePartAtCaret(".12.2011", 3), 0) << "a point at position 0 is no part mark";
  COleDateTime invalid;
  invalid.SetStatus(COleDateTime::invalid);
  // An invalid date is handed back before any part is looked at.
  EXPECT_EQ(StepDateValue(invalid, 1, 1).GetStatus(), COleDateTime::invalid);
}

}  // namespace
