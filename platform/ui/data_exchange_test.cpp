/*
 * Runs the exchange routines against a real form page. A test installs a lambda as the page's
 * exchange, sets up the controls or the bound variables, calls UpdateData in one direction and
 * then compares variables, controls and message texts. The template comes from a script added once
 * for the suite, which has to happen before a Page is constructed because its constructor looks
 * the template up by id. Refusals show up as a false result and, where a test looks, as a text
 * collected by the scripted prompt.
 */
#include "platform/ui/data_exchange.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>

#include "platform/ui/dialog_builder.h"
#include "platform/ui/prompt.h"
#include "platform/ui/resource_script.h"
#include "platform/ui/ui_test_support.h"

namespace {

// The GROUP flags matter here: 1004 opens the radio group and 1007 closes it, so 1004 to 1006 have
// the indexes 0 to 2. 1008 is a pure list while 1009 accepts typed text, which gives the combo box
// routines both kinds to work on.
const char kForm[] = R"(
DIALOG 30101 "Austausch"
SIZE 200, 120
STYLE CHILD
BEGIN
  EDITTEXT    1001, "", 4, 4, 80, 13
  EDITTEXT    1002, "", 4, 20, 80, 27, MULTILINE | WANTRETURN
  CHECKBOX    1003, "Haken", 4, 50, 60, 10, TRISTATE
  RADIOBUTTON 1004, "a", 4, 62, 30, 10, GROUP
  RADIOBUTTON 1005, "b", 40, 62, 30, 10
  RADIOBUTTON 1006, "c", 76, 62, 30, 10
  CHECKBOX    1007, "danach", 110, 62, 60, 10, GROUP
  COMBOBOX    1008, "", 4, 76, 80, 60, DROPDOWNLIST
  COMBOBOX    1009, "", 90, 76, 80, 60, DROPDOWN
  DATEPICKER  1010, "", 4, 94, 60, 13
END
)";

// A page whose exchange is set per test.
class Page : public ui::CFormPage {
 public:
  // The template carries no list items, so they are added here. The pointers are used unchecked,
  // so template 30101 must already be registered.
  Page() : ui::CFormPage(30101) {
    auto* fixed = GetDlgItemAs<QComboBox>(1008);
    fixed->addItems(
        {QStringLiteral("JPG-Datei"), QStringLiteral("TIF-Datei"), QStringLiteral("PDF-Datei")});
    GetDlgItemAs<QComboBox>(1009)->addItems({QStringLiteral(","), QStringLiteral(".")});
  }
  std::function<void(ui::CDataExchange*)> exchange;
  // Without a lambda nothing is exchanged and UpdateData simply succeeds.
  void DoDataExchange(ui::CDataExchange* dx) override {
    if (exchange) exchange(dx);
  }
  QLineEdit* Edit() const { return GetDlgItemAs<QLineEdit>(1001); }
};

class DataExchangeTest : public ::testing::Test {
 protected:
  // The application object has to exist before the first widget is built.
  static void SetUpTestSuite() {
    ui::EnsureGuiApplication();
    ui::ScriptError error;
    ASSERT_TRUE(ui::AddResourceScript(QString::fromUtf8(kForm), "data_exchange_test", &error))
        << error.ToString().toStdString();
  }
  // Takes the form out again, so that suites running later in the same process do not find it.
  static void TearDownTestSuite() { ui::ClearAddedResourceScripts(); }
  // Built anew with the fixture for each test, so messages do not carry over from one test to the
  // next.
  ui::CScriptedPrompt prompt;
};

TEST_F(DataExchangeTest, IntegersAreCheckedBeforeTheyAreTaken) {
  // 2147483647 is the largest int and is accepted; one more must be refused, not wrapped. Blanks
  // may surround the number but not split it.
  struct Case {
    const char* text;
    bool ok;
    int value;
  } cases[] = {
      {"12", true, 12},
      {"  -7 ", true, -7},
      {"+3", true, 3},
      {"0", true, 0},
      {"2147483647", true, 2147483647},
      {"2147483648", false, 0},
      {"", false, 0},
      {"12a", false, 0},
      {"1 2", false, 0},
      {"1,5", false, 0},
      {"zwölf", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Page page;
    // No case yields 99, so a refused text that still wrote to the variable would be noticed.
    int value = 99;
    page.exchange = [&](ui::CDataExchange* dx) { ui::DDX_Text(dx, 1001, value); };
    page.Edit()->setText(QString::fromUtf8(c.text));
    prompt.Clear();
    EXPECT_EQ(page.UpdateData(true), c.ok);
    EXPECT_EQ(value, c.ok ? c.value : 99) << "a refused text leaves the value alone";
    EXPECT_EQ(
        prompt.MessageTexts(),
        c.ok ? QStringList() : QStringList{QStringLiteral("Bitte geben Sie eine ganze Zahl ein.")});
  }
}

// Converted carelessly, -1 would turn into 4294967295. The test therefore shows that 5 survives
// the refusal, and then that the same large number is accepted when it is really typed.
TEST_F(DataExchangeTest, UnsignedRefusesNegativeNumbers) {
  Page page;
  unsigned value = 5;
  page.exchange = [&](ui::CDataExchange* dx) { ui::DDX_Text(dx, 1001, value); };
  page.Edit()->setText(QStringLiteral("-1"));
  EXPECT_FALSE(page.UpdateData(true));
  EXPECT_EQ(value, 5u);
  page.Edit()->setText(QStringLiteral("4294967295"));
  EXPECT_TRUE(page.UpdateData(true));
  EXPECT_EQ(value, 4294967295u);
}

TEST_F(DataExchangeTest, DecimalNumbersUseTheGivenDecimalCharacter) {
  // The decimal character is strict: "1.5" is refused when a comma is expected. An exponent is
  // allowed, but "1e999" exceeds a double and "inf" is not taken as a number.
  struct Case {
    const char* text;
    char decimal;
    bool ok;
    double value;
  } cases[] = {
      {"1,5", ',', true, 1.5},     {"1.5", '.', true, 1.5}, {"1.5", ',', false, 0},
      {"-0,25", ',', true, -0.25}, {",5", ',', true, 0.5},  {"1e3", '.', true, 1000},
      {"", '.', false, 0},         {"1,5,", ',', false, 0}, {"inf", '.', false, 0},
      {"1e999", '.', false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Page page;
    double value = 7;
    page.exchange = [&](ui::CDataExchange* dx) {
      ui::DDX_Text(dx, 1001, value, QLatin1Char(c.decimal));
    };
    page.Edit()->setText(QString::fromUtf8(c.text));
    EXPECT_EQ(page.UpdateData(true), c.ok);
    EXPECT_DOUBLE_EQ(value, c.ok ? c.value : 7);
  }
  Page page;
  double value = 2.75;
  page.exchange = [&](ui::CDataExchange* dx) { ui::DDX_Text(dx, 1001, value, QLatin1Char(',')); };
  page.UpdateData(false);
  EXPECT_EQ(page.Edit()->text(), "2,75");
}

TEST_F(DataExchangeTest, MultiLineTextKeepsCarriageReturnLineFeed) {
  Page page;
  // The breaks are mixed on purpose. The control holds plain line feeds, and saving writes a
  // carriage return before each, so the lone one after "jpg" comes back as a pair.
  QString text = QStringLiteral("tif\r\njpg\npdf");
  page.exchange = [&](ui::CDataExchange* dx) { ui::DDX_Text(dx, 1002, text); };
  ASSERT_TRUE(page.UpdateData(false));
  EXPECT_EQ(page.GetDlgItemAs<QPlainTextEdit>(1002)->toPlainText(), "tif\njpg\npdf");
  ASSERT_TRUE(page.UpdateData(true));
  EXPECT_EQ(text, "tif\r\njpg\r\npdf");
}

TEST_F(DataExchangeTest, ChecksRadiosAndListsGoBothWays) {
  Page page;
  int check = 2, radio = 2, index = 1, after = 1;
  QString separator = QStringLiteral(".");
  QDate date(2024, 2, 29);
  page.exchange = [&](ui::CDataExchange* dx) {
    ui::DDX_Check(dx, 1003, check);
    ui::DDX_Radio(dx, 1004, radio);
    ui::DDX_Check(dx, 1007, after);
    ui::DDX_CBIndex(dx, 1008, index);
    ui::DDX_CBString(dx, 1009, separator);
    ui::DDX_DateTime(dx, 1010, date);
  };
  ASSERT_TRUE(page.UpdateData(false));
  EXPECT_EQ(page.GetDlgItemAs<QCheckBox>(1003)->checkState(), Qt::PartiallyChecked);
  EXPECT_EQ(page.IsDlgButtonChecked(1006), 1);
  EXPECT_EQ(page.IsDlgButtonChecked(1007), 1) << "the next group is not part of the radio index";
  EXPECT_EQ(page.GetDlgItemAs<QComboBox>(1008)->currentText(), "TIF-Datei");
  EXPECT_EQ(page.GetDlgItemAs<QComboBox>(1009)->currentIndex(), 1);
  EXPECT_EQ(page.GetDlgItemAs<QDateEdit>(1010)->date(), QDate(2024, 2, 29));

  page.CheckDlgButton(1003, 0);
  // Checking 1004 must also uncheck 1006 through the exclusive group; otherwise the index read
  // back would not be 0.
  page.CheckDlgButton(1004, 1);
  page.GetDlgItemAs<QComboBox>(1008)->setCurrentIndex(2);
  page.GetDlgItemAs<QComboBox>(1009)->setEditText(QStringLiteral(";"));
  page.GetDlgItemAs<QDateEdit>(1010)->setDate(QDate(2025, 1, 31));
  ASSERT_TRUE(page.UpdateData(true));
  EXPECT_EQ(check, 0);
  EXPECT_EQ(radio, 0);
  EXPECT_EQ(index, 2);
  EXPECT_EQ(separator, ";") << "an editable box gives any typed text";
  EXPECT_EQ(date, QDate(2025, 1, 31));

  radio = -1;
  index = 7;  // beyond the list: nothing selected
  ASSERT_TRUE(page.UpdateData(false));
  for (int id : {1004, 1005, 1006}) EXPECT_EQ(page.IsDlgButtonChecked(id), 0);
  EXPECT_EQ(page.GetDlgItemAs<QComboBox>(1008)->currentIndex(), -1);
  ASSERT_TRUE(page.UpdateData(true));
  EXPECT_EQ(radio, -1);
  EXPECT_EQ(index, -1);
}

TEST_F(DataExchangeTest, MaxCharsLimitsTypingAndRefusesLongerTexts) {
  Page page;
  QString text = QStringLiteral("abc");
  page.exchange = [&](ui::CDataExchange* dx) {
    ui::DDX_Text(dx, 1001, text);
    ui::DDV_MaxChars(dx, text, 5);
  };
  ASSERT_TRUE(page.UpdateData(false));
  EXPECT_EQ(page.Edit()->maxLength(), 5);
  // Loading has set the limit to 5, and setText cuts a text at the limit, so it is raised to get
  // seven characters into the edit.
  page.Edit()->setMaxLength(100);  // as if the text came from elsewhere
  page.Edit()->setText(QStringLiteral("abcdefg"));
  EXPECT_FALSE(page.UpdateData(true));
  EXPECT_EQ(prompt.MessageTexts().value(0),
            QString::fromUtf8("Bitte geben Sie höchstens 5 Zeichen ein."));
  page.Edit()->setText(QStringLiteral("abcde"));
  EXPECT_TRUE(page.UpdateData(true));
  EXPECT_EQ(text, "abcde");
}

TEST_F(DataExchangeTest, RangeChecksStopTheExchange) {
  Page page;
  int value = 0;
  bool reachedLater = false;
  // The check follows the transfer because it works on the value just stored and refers to the
  // control prepared last.
  page.exchange = [&](ui::CDataExchange* dx) {
    ui::DDX_Text(dx, 1001, value);
    ui::DDV_MinMaxInt(dx, value, 1, 100);
    reachedLater = true;
  };
  page.Edit()->setText(QStringLiteral("101"));
  EXPECT_FALSE(page.UpdateData(true));
  EXPECT_FALSE(reachedLater) << "the exchange ends at the refused value";
  EXPECT_EQ(prompt.MessageTexts().value(0),
            QStringLiteral("Bitte geben Sie eine ganze Zahl zwischen 1 und 100 ein."));
  page.Edit()->setText(QStringLiteral("100"));
  EXPECT_TRUE(page.UpdateData(true));
  EXPECT_TRUE(reachedLater);
  // Loading never checks.
  value = 5000;
  EXPECT_TRUE(page.UpdateData(false));
  EXPECT_EQ(page.Edit()->text(), "5000");
}

// The exception is no CDataExchangeFailure, so UpdateData does not turn it into false but lets it
// pass to the caller.
TEST_F(DataExchangeTest, AControlTheTemplateLacksIsAProgrammingError) {
  Page page;
  QString text;
  page.exchange = [&](ui::CDataExchange* dx) { ui::DDX_Text(dx, 4242, text); };
  EXPECT_THROW(page.UpdateData(true), std::logic_error);
}

}  // namespace
