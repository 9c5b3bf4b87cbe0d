/*
 * Exercises the dialog builder from script text to live window. The resource script below is added
 * once for the suite, and the fixture's tests build dialogs or pages from its templates by id,
 * then drive them with simulated keys and clicks or through the host's own calls. The unit and tab
 * control tests need no template. The modal tests queue their actions before DoModal, because that
 * call blocks until the dialog ends. The added script and the main window pointer are shared by
 * the whole process, so the suite's teardown and the tests that set the pointer put them back.
 */
#include "platform/ui/dialog_builder.h"

#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QFontDatabase>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "platform/ui/application.h"
#include "platform/ui/data_exchange.h"
#include "platform/ui/prompt.h"
#include "platform/ui/resource_script.h"
#include "platform/ui/ui_test_support.h"

namespace {

// Every kind of control once, in a dialog of the size of a small options
// page.
const char kAllKinds[] = R"(
DIALOG 30001 "AlleArten"
SIZE 240, 170
CAPTION "Alle Arten"
FONT 8, "MS Sans Serif"
BEGIN
  LTEXT         5501, "  &Name:", 8, 8, 60, 10
  EDITTEXT      5502, "", 70, 6, 160, 13, AUTOHSCROLL
  EDITTEXT      5503, "", 8, 24, 222, 27, MULTILINE | AUTOVSCROLL
  CHECKBOX      5504, "Drag && Drop erlauben", 8, 56, 110, 10
  GROUPBOX      IDC_STATIC, "Art", 124, 54, 106, 40
  RADIOBUTTON   5505, "eins", 130, 64, 40, 10, GROUP
  RADIOBUTTON   5506, "zwei", 130, 76, 40, 10
  RADIOBUTTON   5507, "drei", 180, 64, 40, 10, GROUP
  COMBOBOX      5508, "", 8, 70, 110, 60, DROPDOWNLIST | VSCROLL
  LISTBOX       5509, "", 8, 98, 60, 40, SORT
  LISTCONTROL   5510, "", 72, 98, 60, 40, REPORT | SINGLESEL
  TREECONTROL   5511, "", 136, 98, 46, 40, HASBUTTONS | LINESATROOT
  DATEPICKER    5512, "", 186, 98, 48, 13
  EDITTEXT      5513, "7", 190, 114, 30, 13, NUMBER
  SPIN          5514, "", 220, 114, 10, 13, AUTOBUDDY | ALIGNRIGHT | SETBUDDYINT
  PROGRESS      5515, "", 8, 142, 120, 8
  CUSTOM        5516, "Bild", 136, 142, 40, 14, TABSTOP, CLASS "ProbeKnopf"
  PUSHBUTTON    IDCANCEL, "Abbrechen", 128, 154, 50, 14
  DEFPUSHBUTTON IDOK, "OK", 182, 154, 50, 14
END

DIALOG 30002 "Seite"
SIZE 120, 40
STYLE CHILD
BEGIN
  PUSHBUTTON  6801, "Neu", 4, 4, 40, 14
  PUSHBUTTON  6802, "Anders", 48, 4, 40, 14
  EDITTEXT    6803, "", 4, 22, 80, 13
END

DIALOG 30003 "Eingaben"
SIZE 160, 70
BEGIN
  EDITTEXT      7001, "", 4, 4, 150, 20, MULTILINE | WANTRETURN
  EDITTEXT      7002, "", 4, 26, 150, 20, MULTILINE
  COMBOBOX      7003, "", 4, 50, 60, 40, DROPDOWNLIST | SORT
  EDITTEXT      7004, "", 68, 50, 28, 13, UPPERCASE
  LTEXT         7005, "versteckt", 4, 64, 60, 6, HIDDEN
  DEFPUSHBUTTON IDOK, "OK", 100, 50, 50, 14
END
)";

// Tests on this fixture may build templates 30001 to 30003 by id. Tests that need no template use
// plain TEST and call EnsureGuiApplication themselves where they need Qt's application object.
class DialogBuilderTest : public ::testing::Test {
 protected:
  // The order matters: widgets and fonts need the application object, and the class of the CUSTOM
  // control must be known before a dialog with it is built.
  static void SetUpTestSuite() {
    ui::EnsureGuiApplication();
    // The name has to match the CLASS of control 5516. The brackets put around the text prove
    // later that this factory ran: "Bild" becomes "[Bild]". The object name set here is expected
    // to be replaced by the builder's own, "ctl_5516".
    ui::RegisterControlClass("ProbeKnopf", [](const ui::ControlTemplate& c, QWidget* parent) {
      auto* button = new QPushButton(QStringLiteral("[") + c.text + QStringLiteral("]"), parent);
      button->setObjectName(QStringLiteral("probe"));
      return button;
    });
    ui::ScriptError error;
    // The script is parsed here, so a mistake in it shows up with the parser's message rather than
    // as missing controls in single tests.
    ASSERT_TRUE(ui::AddResourceScript(QString::fromUtf8(kAllKinds), "dialog_builder_test", &error))
        << error.ToString().toStdString();
  }
  // Takes the templates out again, so that suites running later in the same process do not find
  // them.
  static void TearDownTestSuite() { ui::ClearAddedResourceScripts(); }
};

// With base 6 x 13 a horizontal unit is 1.5 pixels and a vertical one 1.625. For the first case
// that gives 108 * 6 / 4 = 162, 18 * 13 / 8 = 29.25 -> 29, 268 * 6 / 4 = 402 and 13 * 13 / 8 =
// 21.125 -> 21.
TEST(DialogUnits, MapLikeWindowsForKnownBaseUnits) {
  // Base units 6 x 13 are those of the 8 point system font at 96 dpi.
  const QSize base(6, 13);
  struct Case {
    QRect units;
    QRect pixels;
  } cases[] = {
      {{108, 18, 268, 13}, {162, 29, 402, 21}},
      {{8, 47, 368, 27}, {12, 76, 552, 44}},
      {{0, 0, 1, 1}, {0, 0, 2, 2}},  // halves round up
      {{3, 5, 0, 0}, {5, 8, 0, 0}},
      {{320, 80, 56, 14}, {480, 130, 84, 23}},
  };
  // The third case has a true half in its width (1.5 -> 2), the fourth in its x (4.5 -> 5).
  // Truncation would fail both, and also the 43.875 -> 44 of the second.
  for (const Case& c : cases) {
    EXPECT_EQ(ui::MapDialogRect(c.units, base), c.pixels);
  }
  // 380 * 6 / 4 = 570 exactly, and 102 * 13 / 8 = 165.75 rounds up to 166.
  EXPECT_EQ(ui::MapDialogSize(QSize(380, 102), base), QSize(570, 166));
}

// Uses font families, which depend on the machine, so the expected values are taken from the
// running system instead of being written down.
TEST(DialogUnits, FontFallsBackToTheApplicationFont) {
  ui::EnsureGuiApplication();
  ui::DialogTemplate tmpl;
  tmpl.fontName = QStringLiteral("Kein Solcher Font");
  tmpl.fontSize = 8;
  const QFont fallback = ui::DialogFont(tmpl);
  EXPECT_EQ(fallback.family(), QApplication::font().family());
  EXPECT_EQ(fallback.pointSize(), 8);
  // A family the system has is taken as named.
  const QStringList families = QFontDatabase::families();
  ASSERT_FALSE(families.isEmpty());
  // Any installed family would do. The first one is the fallback when the preferred one is absent,
  // which is why the list must not be empty.
  tmpl.fontName = families.contains(QStringLiteral("DejaVu Sans")) ? QStringLiteral("DejaVu Sans")
                                                                   : families.front();
  EXPECT_EQ(ui::DialogFont(tmpl).family(), tmpl.fontName);
  // The base units follow the font actually used: a bigger font, bigger units.
  const QSize small = ui::DialogBaseUnits(fallback);
  tmpl.fontSize = 16;
  const QSize big = ui::DialogBaseUnits(ui::DialogFont(tmpl));
  EXPECT_GT(small.width(), 2);
  EXPECT_GT(small.height(), 6);
  EXPECT_GT(big.width(), small.width());
  EXPECT_GT(big.height(), small.height());
}

// Compares real geometry with the template mapped by the dialog's own base units, so the test
// holds for whatever font the machine supplies.
TEST_F(DialogBuilderTest, ControlsStandAtTheirPlacesAndAreFoundById) {
  ui::CDialog dialog(30001);
  EXPECT_EQ(dialog.windowTitle(), "Alle Arten");
  const QSize base = dialog.BaseUnits();
  // Units must come from the font the dialog really uses. If they were taken from another one, the
  // texts would no longer fit the places computed for them.
  EXPECT_EQ(base, ui::DialogBaseUnits(dialog.font()));
  EXPECT_EQ(dialog.size(), ui::MapDialogSize(QSize(240, 170), base));
  const ui::DialogTemplate& tmpl = dialog.Template();
  for (const ui::ControlTemplate& c : tmpl.controls) {
    // These do not keep their template rectangle or cannot be looked up. A combo box shrinks to
    // its edit part, the spin moves into its buddy 5513 and narrows it, and IDC_STATIC names no
    // particular control because GetDlgCtrlID also answers it for "none".
    if (c.kind == ui::ControlKind::ComboBox || c.kind == ui::ControlKind::Spin || c.id == 5513 ||
        c.id == ui::IDC_STATIC)
      continue;
    SCOPED_TRACE(c.id);
    QWidget* w = dialog.GetDlgItem(c.id);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->geometry(), ui::MapDialogRect(QRect(c.x, c.y, c.cx, c.cy), base));
    EXPECT_EQ(dialog.GetDlgCtrlID(w), c.id);
  }
  // A combo box is as high as its edit part; the list drops below it.
  QWidget* combo = dialog.GetDlgItem(5508);
  EXPECT_EQ(combo->y(), ui::MapDialogRect(QRect(8, 70, 110, 60), base).y());
  EXPECT_LT(combo->height(), ui::MapDialogRect(QRect(8, 70, 110, 60), base).height());
  // The spin sits inside the right end of its buddy.
  QWidget* spin = dialog.GetDlgItem(5514);
  QWidget* buddy = dialog.GetDlgItem(5513);
  // In the template the edit spans 190 to 220 and the spin 220 to 230. Once aligned, both share
  // the span 190 to 220, so the spin's right edge is the edit's original one. QRect::right() is
  // left + width - 1, hence the + 1 for touching neighbours.
  EXPECT_EQ(buddy->geometry().right() + 1, spin->geometry().left());
  EXPECT_EQ(spin->geometry().right(), ui::MapDialogRect(QRect(190, 114, 30, 13), base).right());

  EXPECT_EQ(dialog.GetDlgItem(9999), nullptr);
  EXPECT_EQ(dialog.GetDlgItemAs<QLineEdit>(5503), nullptr) << "a multi-line edit is no QLineEdit";
}

// Class names are compared through Qt's meta-object, so a class in a namespace has to be written
// with it, as in "ui::CSpinButtons". Control 5516 is a QPushButton only because its registered
// factory makes one.
TEST_F(DialogBuilderTest, EachKindBecomesItsWidget) {
  ui::CDialog dialog(30001);
  struct Case {
    int id;
    const char* className;
  } cases[] = {
      {5501, "QLabel"},          {5502, "QLineEdit"},        {5503, "QPlainTextEdit"},
      {5504, "QCheckBox"},       {5505, "QRadioButton"},     {5508, "QComboBox"},
      {5509, "QListWidget"},     {5510, "QTreeWidget"},      {5511, "QTreeWidget"},
      {5512, "QDateEdit"},       {5514, "ui::CSpinButtons"}, {5515, "QProgressBar"},
      {ui::IDOK, "QPushButton"}, {5516, "QPushButton"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    ASSERT_NE(dialog.GetDlgItem(c.id), nullptr);
    EXPECT_TRUE(dialog.GetDlgItem(c.id)->inherits(c.className));
  }
  EXPECT_TRUE(dialog.GetDlgItemAs<QPushButton>(ui::IDOK)->isDefault());
  EXPECT_FALSE(dialog.GetDlgItemAs<QPushButton>(ui::IDCANCEL)->isDefault());
  EXPECT_FALSE(dialog.GetDlgItemAs<QComboBox>(5508)->isEditable()) << "DROPDOWNLIST has no edit";
  EXPECT_EQ(dialog.GetDlgItem(5516)->objectName(), "ctl_5516");
  EXPECT_EQ(dialog.GetDlgItemAs<QPushButton>(5516)->text(), "[Bild]") << "made by its class";
  // The label's buddy is the control that follows it in the template, so the mnemonic in "&Name:"
  // leads to that edit. Putting a control between the two in the script would change this.
  EXPECT_EQ(dialog.GetDlgItemAs<QLabel>(5501)->buddy(), dialog.GetDlgItem(5502));
  // The text comes back as the template wrote it, with the doubled ampersand and not the single
  // one that is displayed.
  EXPECT_EQ(dialog.GetDlgItemText(5504), "Drag && Drop erlauben");
}

TEST_F(DialogBuilderTest, TabOrderFollowsTheTemplate) {
  ui::CDialog dialog(30001);
  dialog.show();
  std::vector<int> order;
  QWidget* first = dialog.GetDlgItem(5502);
  QWidget* w = first;
  // Qt's focus chain is a ring, so the walk ends when it is back at its start. The guard bounds it
  // if the chain never returns there.
  for (int guard = 0; guard < 1000; ++guard) {
    // Composite controls (a date edit, a tree) put their parts in the chain.
    QWidget* control = w;
    // Climbs from an inner part to the control that holds it. For widgets outside all controls,
    // such as the dialog itself, the climb ends at null and the entry is dropped.
    while (control != nullptr && dialog.GetDlgCtrlID(control) == ui::IDC_STATIC)
      control = control->parentWidget();
    const int id = control != nullptr ? dialog.GetDlgCtrlID(control) : ui::IDC_STATIC;
    // Parts of one control that follow each other in the chain count once: a date edit and its
    // inner line edit add 5512 a single time.
    if (id != ui::IDC_STATIC && (order.empty() || order.back() != id)) order.push_back(id);
    w = w->nextInFocusChain();
    if (w == first) break;
  }
  // Labels, group boxes, the spin and the bar take no focus; of the radio
  // buttons each group's first is the stop.
  const std::vector<int> expected = {5502, 5503, 5504, 5505, 5506, 5507,         5508,    5509,
                                     5510, 5511, 5512, 5513, 5516, ui::IDCANCEL, ui::IDOK};
  std::vector<int> focusable;
  for (int id : order)
    if (dialog.GetDlgItem(id)->focusPolicy() != Qt::NoFocus) focusable.push_back(id);
  EXPECT_EQ(focusable, expected);
}

// GROUP stands on 5505 and 5507, so 5505 and 5506 form one group and 5507 another.
TEST_F(DialogBuilderTest, RadioButtonsAreExclusivePerGroup) {
  ui::CDialog dialog(30001);
  dialog.CheckDlgButton(5505, 1);
  dialog.CheckDlgButton(5507, 1);
  EXPECT_EQ(dialog.IsDlgButtonChecked(5505), 1) << "5507 starts a group of its own";
  dialog.CheckDlgButton(5506, 1);
  EXPECT_EQ(dialog.IsDlgButtonChecked(5505), 0);
  EXPECT_EQ(dialog.IsDlgButtonChecked(5506), 1);
  // Qt's own exclusive buttons refuse to uncheck the chosen one, so a plain setChecked(false)
  // would leave 5506 on. CheckDlgButton has to lift that rule for a moment to reach the empty
  // state.
  dialog.CheckDlgButton(5506, 0);
  EXPECT_EQ(dialog.IsDlgButtonChecked(5506), 0) << "a group may be left without a choice";
}

// Binds two members to edits of the template. Loading and saving both pass through DoDataExchange,
// so the members change only when a save runs, and the start values 7 and "alt" show whether one
// did.
class ValueDialog : public ui::CDialog {
 public:
  ValueDialog() : ui::CDialog(30001) {}
  void DoDataExchange(ui::CDataExchange* dx) override {
    ui::DDX_Text(dx, 5513, number);
    ui::DDX_Text(dx, 5502, name);
  }
  int number = 7;
  QString name = QStringLiteral("alt");
};

// Each way to end a dialog gets a fresh ValueDialog, so name starts as "alt" every time and a
// value saved in one case cannot hide a missing save in the next.
TEST_F(DialogBuilderTest, DefaultAndCancelButtonsEndTheDialog) {
  struct Case {
    const char* what;
    std::function<void(ui::CDialog&)> act;
    int result;
  } cases[] = {
      {"Enter presses the default button",
       [](ui::CDialog& d) { QTest::keyClick(&d, Qt::Key_Return); }, ui::IDOK},
      {"Escape cancels", [](ui::CDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); }, ui::IDCANCEL},
      {"the Cancel button",
       [](ui::CDialog& d) { QTest::mouseClick(d.GetDlgItem(ui::IDCANCEL), Qt::LeftButton); },
       ui::IDCANCEL},
      {"the OK button",
       [](ui::CDialog& d) { QTest::mouseClick(d.GetDlgItem(ui::IDOK), Qt::LeftButton); }, ui::IDOK},
      {"closing the window", [](ui::CDialog& d) { d.close(); }, ui::IDCANCEL},
      {"EndDialog with a code", [](ui::CDialog& d) { d.EndDialog(ui::IDNO); }, ui::IDNO},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ValueDialog dialog;
    // A zero timer fires once the event loop inside DoModal runs, which is after OnInitDialog has
    // loaded the controls. Text set before DoModal would be overwritten by that load.
    QTimer::singleShot(0, &dialog, [&] {
      dialog.GetDlgItemAs<QLineEdit>(5502)->setText(QStringLiteral("neu"));
      c.act(dialog);
    });
    EXPECT_EQ(dialog.DoModal(), c.result);
    EXPECT_EQ(dialog.name, c.result == ui::IDOK ? "neu" : "alt") << "values are saved on OK only";
  }
}

// One callback plays both attempts. The first Return is refused by the data exchange and leaves
// the dialog open, the second finds "12" and ends it with IDOK.
TEST_F(DialogBuilderTest, OkWithABadNumberKeepsTheDialogOpen) {
  // Collects the messages instead of showing them. A real message box would wait for a user inside
  // the simulated key press.
  ui::CScriptedPrompt prompt;
  ValueDialog dialog;
  int tries = 0;
  QTimer::singleShot(0, &dialog, [&] {
    auto* edit = dialog.GetDlgItemAs<QLineEdit>(5513);
    EXPECT_EQ(edit->text(), "7") << "OnInitDialog loads the values";
    edit->setText(QStringLiteral("12"));  // NUMBER lets digits only through the keyboard
    // Without its validator the edit holds a text that is no number, so the conversion during the
    // save has to refuse it.
    edit->setValidator(nullptr);
    edit->setText(QStringLiteral("zwölf"));
    QTest::keyClick(&dialog, Qt::Key_Return);
    ++tries;
    // keyClick delivers the key before it returns, so the refusal, the focus and the selection can
    // be checked right here, before the text is corrected.
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.focusWidget(), edit) << "the refused field gets the focus";
    EXPECT_EQ(edit->selectedText(), QString::fromUtf8("zwölf"));
    edit->setText(QStringLiteral("12"));
    QTest::keyClick(&dialog, Qt::Key_Return);
  });
  EXPECT_EQ(dialog.DoModal(), ui::IDOK);
  EXPECT_EQ(tries, 1);
  EXPECT_EQ(dialog.number, 12);
  EXPECT_EQ(prompt.MessageTexts(), QStringList{ui::IntegerExpectedMessage()});
  // Fatal on purpose, since the next check reads element 0. The mask there leaves only the icon
  // bits of the type, so its button bits do not matter.
  ASSERT_EQ(prompt.Questions().size(), 1u);
  EXPECT_EQ(prompt.Questions()[0].type & ui::MB_ICONMASK,
            static_cast<unsigned>(ui::MB_ICONEXCLAMATION));
}

// Handles 6801 itself and leaves 6802 unmapped, so one page shows both a command that stops at the
// page and one that travels outwards.
class CommandPage : public ui::CFormPage {
 public:
  CommandPage() : ui::CFormPage(30002) {
    MapCommand(6801, [this] { ++handled; });
  }
  int handled = 0;
};

// A window that holds the router its pages' commands end at.
class RouterWindow : public QWidget, public ui::ICommandWindow {
 public:
  ui::CCommandRouter& Router() override { return router; }
  ui::CCommandRouter router;
};

// Follows the counters through the whole route: 6801 stops at the page, 6802 goes on to the frame,
// and nothing from the dialog gets that far.
TEST_F(DialogBuilderTest, PageButtonsRouteOnwardsAndDialogButtonsStayInside) {
  ui::CCmdTarget frame;
  int frameGot = 0;
  frame.MapCommand(6802, [&] { ++frameGot; });
  // A trap for the dialog's custom button: if its click left the dialog, this handler would raise
  // frameGot to 2.
  frame.MapCommand(5516, [&] { ++frameGot; });
  RouterWindow window;
  window.router.SetFrame(&frame);
  // The window is the main window too: still, a dialog keeps its commands.
  ui::SetMainWindow(&window);

  auto* page = new CommandPage;
  // The parent gives the page its way to the router and takes ownership of it. It is set before
  // show() because Qt shows existing children along with their window, while a child added later
  // needs a show() of its own.
  page->setParent(&window);
  window.show();
  EXPECT_EQ(page->size(), page->sizeHint());
  QTest::mouseClick(page->GetDlgItem(6801), Qt::LeftButton);
  EXPECT_EQ(page->handled, 1) << "the page's own handler";
  EXPECT_EQ(frameGot, 0);
  QTest::mouseClick(page->GetDlgItem(6802), Qt::LeftButton);
  EXPECT_EQ(frameGot, 1) << "unhandled by the page: on to the main window's chain";
  // The edit 6803 serves only as the starting point here; the id sent is that of another control,
  // as a control may report any command to its host.
  EXPECT_TRUE(ui::SendCommandToOwner(page->GetDlgItem(6803), 6801));
  EXPECT_EQ(page->handled, 2) << "a control's command reaches its page";
  EXPECT_EQ(ui::FindControlHost(page->GetDlgItem(6803)), page);

  ui::CDialog dialog(30001);
  dialog.show();
  QTest::mouseClick(dialog.GetDlgItem(5516), Qt::LeftButton);
  EXPECT_EQ(frameGot, 1) << "a dialog's buttons do not reach the main window";
  // The frame maps 6802 and the main window is set, yet the answer is false: the route ends at the
  // dialog.
  EXPECT_FALSE(dialog.SendCommand(6802));

  page->PostCommand(6801);
  EXPECT_EQ(page->handled, 2) << "posted: not yet";
  QCoreApplication::processEvents();
  EXPECT_EQ(page->handled, 3);
  // The window is a local, so the shared pointer must be cleared before it is destroyed. Later
  // tests also count on starting without a main window.
  ui::SetMainWindow(nullptr);
}

// Each window's pages reach the router of their own window; a page in a
// window of its own reaches the main window's, and nothing without one.
TEST_F(DialogBuilderTest, EachWindowsPagesReachTheirOwnWindowsRouter) {
  ui::CCmdTarget firstFrame;
  ui::CCmdTarget secondFrame;
  int firstGot = 0;
  int secondGot = 0;
  firstFrame.MapCommand(6802, [&] { ++firstGot; });
  secondFrame.MapCommand(6802, [&] { ++secondGot; });
  RouterWindow first;
  RouterWindow second;
  first.router.SetFrame(&firstFrame);
  second.router.SetFrame(&secondFrame);
  auto* firstPage = new CommandPage;
  firstPage->setParent(&first);
  auto* secondPage = new CommandPage;
  secondPage->setParent(&second);
  // No main window is set yet, so these routers can only be found through each page's own window.
  EXPECT_EQ(ui::CommandRouterOf(firstPage), &first.router);
  EXPECT_EQ(ui::CommandRouterOf(secondPage), &second.router);
  EXPECT_TRUE(secondPage->SendCommand(6802));
  EXPECT_TRUE(secondPage->SendCommand(6802));
  EXPECT_TRUE(firstPage->SendCommand(6802));
  EXPECT_EQ(firstGot, 1);
  EXPECT_EQ(secondGot, 2);

  CommandPage alone;
  // A page that is its own window has no router around it, and this null answer holds only while
  // no main window is set.
  EXPECT_EQ(ui::CommandRouterOf(&alone), nullptr);
  EXPECT_FALSE(alone.SendCommand(6802));
  // From here the main window's router is the fallback, for a lone page and for a null widget
  // alike. One more command raises secondGot from 2 to 3.
  ui::SetMainWindow(&second);
  EXPECT_EQ(ui::CommandRouterOf(&alone), &second.router);
  EXPECT_EQ(ui::CommandRouterOf(nullptr), &second.router);
  EXPECT_TRUE(alone.SendCommand(6802));
  EXPECT_EQ(secondGot, 3);
  ui::SetMainWindow(nullptr);
}

TEST_F(DialogBuilderTest, ReplacedControlTakesThePlaceOfTheOld) {
  ui::CDialog dialog(30001);
  int clicks = 0;
  // Takes the place of the dialog's own handling of IDCANCEL, so the click below is counted
  // instead of closing the dialog.
  dialog.MapCommand(ui::IDCANCEL, [&] { ++clicks; });
  const QRect place = dialog.GetDlgItem(ui::IDCANCEL)->geometry();
  QPointer<QWidget> old = dialog.GetDlgItem(ui::IDCANCEL);
  // A local class cannot carry Q_OBJECT. GetDlgItemAs still finds it, as it uses dynamic_cast and
  // not Qt's meta-object.
  struct Image : QPushButton {};
  auto* replacement = dialog.SubclassDlgItem(ui::IDCANCEL, new Image);
  ASSERT_NE(replacement, nullptr);
  // No events are processed in between, so the old widget must be deleted at once; a deletion
  // deferred to the event loop would fail here.
  EXPECT_TRUE(old.isNull()) << "the old widget is gone";
  EXPECT_EQ(dialog.GetDlgItem(ui::IDCANCEL), replacement);
  EXPECT_EQ(dialog.GetDlgItemAs<Image>(ui::IDCANCEL), replacement);
  EXPECT_EQ(replacement->geometry(), place);
  EXPECT_EQ(replacement->text(), "Abbrechen");
  EXPECT_EQ(replacement->parentWidget(), &dialog);
  dialog.show();
  QTest::mouseClick(replacement, Qt::LeftButton);
  EXPECT_EQ(clicks, 1) << "its clicks are the control's command";
  // Still between the custom button and OK in the tab order.
  EXPECT_EQ(dialog.GetDlgItem(5516)->nextInFocusChain(), replacement);
  EXPECT_EQ(replacement->nextInFocusChain(), dialog.GetDlgItem(ui::IDOK));
  // The label is not leaked: the host owns the replacement even when it turns it down, so a caller
  // must not touch it after a null answer.
  EXPECT_EQ(dialog.ReplaceDlgItem(4242, new QLabel), nullptr) << "unknown id";

  // A hidden control stays hidden in its new form, a shown one shown.
  ui::CDialog small(30003);
  QWidget* hidden = small.ReplaceDlgItem(7005, new QLabel);
  QWidget* shown = small.ReplaceDlgItem(7004, new QLineEdit);
  // isVisible() is false for every child of a window not yet shown, so the two states can be told
  // apart only after this.
  small.show();
  EXPECT_FALSE(hidden->isVisible());
  EXPECT_EQ(static_cast<QLabel*>(hidden)->text(), "versteckt");
  EXPECT_TRUE(shown->isVisible());
}

// The same key has two meanings: 7001 keeps it as a line break, 7002 passes it on to the dialog,
// whose default button then ends DoModal.
TEST_F(DialogBuilderTest, EnterBreaksTheLineOnlyWhereTheEditWantsIt) {
  ui::CDialog dialog(30003);
  auto* wants = dialog.GetDlgItemAs<QPlainTextEdit>(7001);
  auto* plain = dialog.GetDlgItemAs<QPlainTextEdit>(7002);
  QTimer::singleShot(0, &dialog, [&] {
    wants->setFocus();
    QTest::keyClicks(wants, QStringLiteral("a"));
    QTest::keyClick(wants, Qt::Key_Return);
    QTest::keyClicks(wants, QStringLiteral("b"));
    EXPECT_TRUE(dialog.isVisible()) << "WANTRETURN: Enter is a line break";
    plain->setFocus();
    QTest::keyClicks(plain, QStringLiteral("c"));
    QTest::keyClick(plain, Qt::Key_Return);
  });
  EXPECT_EQ(dialog.DoModal(), ui::IDOK) << "without it Enter presses the default button";
  EXPECT_EQ(wants->toPlainText(), "a\nb");
  EXPECT_EQ(plain->toPlainText(), "c");
}

// Typing "ab" gives "AB" with the cursor at 2, Left moves it to 1, and "c" gives "ACB" with the
// cursor at 2. Rewriting the whole text in capitals without restoring the cursor would leave it at
// 3.
TEST_F(DialogBuilderTest, UppercaseEditChangesTypedLetters) {
  ui::CDialog dialog(30003);
  auto* edit = dialog.GetDlgItemAs<QLineEdit>(7004);
  dialog.show();
  edit->setFocus();
  QTest::keyClicks(edit, QString::fromUtf8("ab"));
  QTest::keyClick(edit, Qt::Key_Left);
  QTest::keyClicks(edit, QStringLiteral("c"));
  EXPECT_EQ(edit->text(), "ACB");
  EXPECT_EQ(edit->cursorPosition(), 2);
}

// Sorting happens on insertion: TIF and JPG become JPG, TIF, so index 1 is TIF. PDF then goes in
// between and moves TIF to index 2, and the current index has to move with it.
TEST_F(DialogBuilderTest, SortedComboKeepsItsItemsInOrder) {
  ui::CDialog dialog(30003);
  auto* combo = dialog.GetDlgItemAs<QComboBox>(7003);
  combo->addItems({QStringLiteral("TIF"), QStringLiteral("JPG")});
  combo->setCurrentIndex(1);  // TIF
  combo->addItem(QStringLiteral("PDF"));
  QStringList items;
  for (int i = 0; i < combo->count(); ++i) items << combo->itemText(i);
  EXPECT_EQ(items, (QStringList{"JPG", "PDF", "TIF"}));
  EXPECT_EQ(combo->currentText(), "TIF") << "the selection follows its item";
}

// Stops its timer from inside the timer's own callback, so KillTimer must work while that tick is
// still being handled.
class TimerDialog : public ui::CDialog {
 public:
  TimerDialog() : ui::CDialog(30002) {}
  void OnTimer(unsigned id) override {
    ticks.push_back(id);
    if (ticks.size() == 3) KillTimer(1);
  }
  std::vector<unsigned> ticks;
};

TEST_F(DialogBuilderTest, TimersTickUntilKilled) {
  TimerDialog dialog;
  dialog.SetTimer(1, 5);
  EXPECT_TRUE(dialog.IsTimerRunning(1));
  // Runs the event loop until the third tick, with two seconds as the limit for a slow machine;
  // three ticks of 5 ms normally need far less.
  QTRY_COMPARE_WITH_TIMEOUT(dialog.ticks.size(), std::size_t{3}, 2000);
  EXPECT_FALSE(dialog.IsTimerRunning(1));
  // A timer of six times the interval: a timer still running would have
  // ticked before it.
  QTimer later;
  later.setSingleShot(true);
  QSignalSpy ended(&later, &QTimer::timeout);
  later.start(30);
  // The wait ends as soon as the 30 ms timer fires; the long limit matters only on a stalled
  // machine.
  ASSERT_TRUE(ended.wait(60000));
  EXPECT_EQ(dialog.ticks.size(), 3u);
  EXPECT_EQ(dialog.ticks, (std::vector<unsigned>{1, 1, 1}));
}

// An unknown id is no fatal error: the dialog exists but holds no controls, so callers must expect
// null from GetDlgItem.
TEST_F(DialogBuilderTest, MissingTemplateGivesAnEmptyDialog) {
  ui::CDialog dialog(29999);
  EXPECT_TRUE(dialog.Controls().empty());
  EXPECT_EQ(dialog.GetDlgItem(ui::IDOK), nullptr);
}

TEST(TabControl, SelectionByCodeIsQuietAndByClickNotifies) {
  ui::EnsureGuiApplication();
  ui::CTabControl tabs;
  tabs.resize(300, 200);
  std::vector<int> changes;
  QObject::connect(&tabs, &ui::CTabControl::currentChanged, [&](int i) { changes.push_back(i); });
  EXPECT_EQ(tabs.InsertItem(0, QStringLiteral("Allgemein")), 0);
  EXPECT_EQ(tabs.InsertItem(1, QStringLiteral("Verzeichnis")), 1);
  EXPECT_EQ(tabs.GetItemCount(), 2);
  EXPECT_EQ(tabs.GetCurSel(), 0);
  // SetCurSel answers the selection it replaced, here 0, and not the new one. An index out of
  // range gives -1.
  EXPECT_EQ(tabs.SetCurSel(1), 0);
  EXPECT_EQ(tabs.SetCurSel(5), -1);
  // Also covers the insertions, where the first tab became the current one without a signal.
  EXPECT_TRUE(changes.empty());
  tabs.show();
  // Tab 1 is selected at this point, so a click on tab 0 is a real change. A click on the tab
  // already selected would not be one and would prove nothing.
  QTest::mouseClick(tabs.TabBar(), Qt::LeftButton, {}, tabs.TabBar()->tabRect(0).center());
  EXPECT_EQ(changes, std::vector<int>{0});
  EXPECT_GT(tabs.PageRect().top(), tabs.TabBar()->geometry().top());
}

// The list and the combo box are empty in the template and get items first, so that the picture
// has a text of theirs to show.
TEST_F(DialogBuilderTest, GrabOfAllKinds) {
  ui::CDialog dialog(30001);
  auto* list = dialog.GetDlgItemAs<QListWidget>(5509);
  list->addItems({QStringLiteral("b"), QStringLiteral("a")});
  EXPECT_EQ(list->item(0)->text(), "a") << "SORT keeps the list sorted";
  dialog.GetDlgItemAs<QComboBox>(5508)->addItems(
      {QStringLiteral("Deutsch"), QStringLiteral("English")});
  dialog.show();
  // The grab needs a window that is really on screen and laid out, so a failure here ends the
  // test.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  // The picture: every control stands whole inside the dialog, and the
  // controls with a text show it.
  const QImage shot = ui::test::GrabToPng(&dialog, QStringLiteral("dialog_all_kinds"));
  for (QWidget* control : dialog.Controls()) {
    if (control->isHidden()) continue;
    EXPECT_TRUE(ui::test::IsShownWhole(control)) << dialog.GetDlgCtrlID(control);
  }
  for (int id :
       {5501, 5504, 5505, 5506, 5507, 5508, 5509, 5513, int(ui::IDCANCEL), int(ui::IDOK)}) {
    QWidget* control = dialog.GetDlgItem(id);
    ASSERT_NE(control, nullptr) << id;
    EXPECT_TRUE(ui::test::ShowsItsText(shot, control, &dialog)) << id;
  }
}

}  // namespace
