/*
 * Drives the options dialog by control id, as a user would, and compares three places where a
 * value can be: the control, the options object and the profile store. The fixture shows the
 * dialog without a modal loop, so a test can send commands and look at the result straight away.
 * Only the test of Edit runs the modal path, with a timer that answers the dialog from inside its
 * loop. Pickers and messages are answered by a scripted prompt created before the command that
 * asks.
 */
#include "mero/services/options_dialog.h"

#include "mero/services/edit_fields.h"
#include "mero/services/num_date_edit.h"
#include "mero/services/widget_test_support.h"
#include "platform/registry/profile.h"
#include "platform/ui/prompt.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace widget_test;
using Opt = COptions::Opt;

// The dialog keeps a pointer to the options, so they have to outlive it. The order of the two
// members ensures this too, since members are destroyed in reverse.
class OptionsDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(ui::EnsureGuiApplication(), nullptr);
    DeleteProfileSection("COptions");
    // Both values must be set before SetOptions, because the dialog copies them there and would
    // not see a later change.
    options.SetEMailAdresse("alt@example.org");
    options.SetHilfedatei("/hilfe/alt.chm");
    dialog = std::make_unique<COptions_Dialog>();
    dialog->SetOptions(&options);
    dialog->ShowModeless();
  }
  void TearDown() override { dialog.reset(); }
  // A failed ASSERT leaves only this helper, not the test that called it, so the calling test goes
  // on without the click.
  void ClickCheck(int id) {
    auto* box = dialog->GetDlgItemAs<QCheckBox>(id);
    ASSERT_NE(box, nullptr);
    box->click();
  }
  void SwitchTab(int index) {
    auto* tab = dialog->GetDlgItemAs<ui::CTabControl>(COptions_Dialog::IDC_TAB);
    ASSERT_NE(tab, nullptr);
    tab->TabBar()->setCurrentIndex(index);  // as the user's click
  }
  COptions options;
  std::unique_ptr<COptions_Dialog> dialog;
};

TEST_F(OptionsDialogTest, OpensOnTheFirstTabShowingOnlyItsControls) {
  // The last tab is static and shared by all dialogs. Setting it to 3 before the second dialog is
  // created shows that this value does not decide the opening tab.
  COptions_Dialog::s_nLastTab = 3;
  COptions_Dialog again;
  again.SetOptions(&options);
  again.ShowModeless();
  EXPECT_EQ(again.GetCurrentTab(), 0);
  EXPECT_TRUE(again.GetDlgItem(5549)->isVisible());
  EXPECT_FALSE(again.GetDlgItem(5584)->isVisible());
  auto* tab = again.GetDlgItemAs<ui::CTabControl>(COptions_Dialog::IDC_TAB);
  ASSERT_NE(tab, nullptr);
  ASSERT_EQ(tab->GetItemCount(), 7);
  const char* names[] = {"Allgemein",    "Verzeichnis",    "Erfassen",    "Speicherformat",
                         "Dateiformate", "Schnellansicht", "Schnellsuche"};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(tab->TabBar()->tabText(i), names[i]);
  for (int t = 0; t < COptions_Dialog::TabCount(); ++t) {
    // Each of the seven tabs is selected in turn and the controls of all seven are checked against
    // it, hidden ones included. An id listed for two tabs would fail, as it would have to be
    // visible and hidden at once.
    again.SelectTab(t);
    for (int shown = 0; shown < COptions_Dialog::TabCount(); ++shown) {
      for (int id : COptions_Dialog::TabControls(shown)) {
        ASSERT_NE(again.GetDlgItem(id), nullptr) << id;
        EXPECT_EQ(again.GetDlgItem(id)->isVisible(), shown == t) << "tab " << t << " id " << id;
      }
    }
  }
}

TEST_F(OptionsDialogTest, CancelAfterATabSwitchKeepsTheOptions) {
  ClickCheck(5550);  // "Drag & Drop erlauben"
  EXPECT_EQ(dialog->GetModified(), 1);
  dialog->SetDlgItemText(5549, "neu@example.org");
  SwitchTab(1);
  EXPECT_EQ(dialog->GetCurrentTab(), 1);
  // Checked before the cancel as well, so that a value applied by the tab switch is told apart
  // from one applied by closing.
  EXPECT_EQ(options.GetDragDropErlauben(), 0) << "a tab switch applies nothing";
  dialog->SendCommand(ui::IDCANCEL);
  EXPECT_EQ(dialog->result(), ui::IDCANCEL);
  EXPECT_EQ(options.GetDragDropErlauben(), 0);
  EXPECT_EQ(options.GetEMailAdresse(), "alt@example.org");
}

TEST_F(OptionsDialogTest, OkAppliesEveryValue) {
  ClickCheck(5550);
  dialog->SetDlgItemText(5549, "neu@example.org");
  dialog->SetDlgItemText(5530, "90");
  dialog->GetDlgItemAs<QComboBox>(5514)->setCurrentIndex(3);
  dialog->GetDlgItemAs<QComboBox>(5555)->setCurrentIndex(1);
  dialog->SendCommand(ui::IDOK);
  ASSERT_EQ(dialog->result(), ui::IDOK);
  // The fixture shows the dialog itself instead of going through RunOptionsDialog, so the copying
  // back is asked for here.
  dialog->Apply();
  EXPECT_EQ(options.GetDragDropErlauben(), 1);
  EXPECT_EQ(options.GetEMailAdresse(), "neu@example.org");
  EXPECT_EQ(options.GetJpgQualitatsstufe(), 90);
  EXPECT_EQ(options.GetTifKompression(), 3);
  EXPECT_EQ(options.GetSprache(), 1);
  // Nothing above touched this field or the decimal separator. They show that values which were
  // only displayed survive the way through the controls and back.
  EXPECT_EQ(options.GetHilfedatei(), "/hilfe/alt.chm");
  EXPECT_EQ(options.GetDezimaltrennzeichen(), ",") << "the editable box keeps its text";
}

TEST_F(OptionsDialogTest, NumberFieldWithoutIntegerKeepsTheDialogOpen) {
  ui::CScriptedPrompt prompt;
  prompt.AnswerMessage(ui::IDOK);
  dialog->SelectTab(6);
  // A lone sign holds no digits, so the exchange on OK reports it with one message and the dialog
  // stays open. The prompt above supplies the answer to that message.
  dialog->SetDlgItemText(5505, "+");
  dialog->SendCommand(ui::IDOK);
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_EQ(prompt.MessageTexts().size(), 1);
}

TEST_F(OptionsDialogTest, CancelledPickersLeaveTheFields) {
  ui::CScriptedPrompt prompt;
  // The answers are queued in the order of the commands below: a file, a cancelled file, a
  // cancelled folder, a folder. An empty optional stands for Cancel.
  prompt.AnswerFile(QString("/hilfe/neu.chm"));
  prompt.AnswerFile(std::nullopt);
  prompt.AnswerFolder(std::nullopt);
  prompt.AnswerFolder(QString("/daten/scripte"));
  dialog->SendCommand(5583);
  EXPECT_EQ(dialog->GetDlgItemText(5584), "/hilfe/neu.chm");
  dialog->SendCommand(5583);  // cancelled: the first choice stays
  EXPECT_EQ(dialog->GetDlgItemText(5584), "/hilfe/neu.chm");
  EXPECT_EQ(prompt.Questions()[0].filter, "Hilfedatei (*.chm)|*.chm||");
  // The field needs a text of its own first, otherwise a cancel that cleared it would go
  // unnoticed.
  dialog->SetDlgItemText(5570, "/alt/scripte");
  dialog->SendCommand(5565);
  EXPECT_EQ(dialog->GetDlgItemText(5570), "/alt/scripte");
  dialog->SendCommand(5565);
  EXPECT_EQ(dialog->GetDlgItemText(5570), "/daten/scripte");
  EXPECT_EQ(prompt.UnexpectedQuestions(), 0);
}

TEST_F(OptionsDialogTest, RefreshLeavesTheExtensionListBeingTyped) {
  dialog->SelectTab(4);
  auto* memo = dynamic_cast<CMemoEdit*>(dialog->GetDlgItem(5511));
  ASSERT_NE(memo, nullptr);
  const QString stored = memo->toPlainText();
  // A list nobody types in shows the stored value again.
  memo->setPlainText("TIF JPG anders");
  // With false the exchange runs from the dialog's copy to the controls, so the text set above is
  // overwritten.
  dialog->UpdateData(false);
  EXPECT_EQ(memo->toPlainText(), stored);
  // The one being typed in (it has the focus) is left as it is.
  dialog->activateWindow();
  QApplication::setActiveWindow(dialog.get());
  // A widget reports the focus only while its window is the active one, so the test waits for the
  // activation before setFocus.
  ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
  memo->setFocus();
  ASSERT_TRUE(memo->hasFocus());
  memo->setPlainText("TIF JPG getippt");
  dialog->UpdateData(false);
  EXPECT_EQ(memo->toPlainText(), "TIF JPG getippt");
}

TEST_F(OptionsDialogTest, FieldsCarryTheirKeysAndColour) {
  auto* mail = dynamic_cast<CNotifyChangeEdit*>(dialog->GetDlgItem(5549));
  ASSERT_NE(mail, nullptr);
  EXPECT_EQ(mail->GetFieldKey(), "COptions_E_MAIL_ADRESSE__ZUM_SENDEN_");
  // The mail field has a delay of its own, while the number field below uses the shared
  // g_nEditNotifyDelay.
  EXPECT_EQ(mail->GetNotifyDelay(), 100u);
  EXPECT_EQ(mail->GetBkColor(), RGB(255, 255, 225));
  auto* column = dynamic_cast<CNumEdit*>(dialog->GetDlgItem(5505));
  ASSERT_NE(column, nullptr);
  EXPECT_EQ(column->GetFieldKey(), "COptions_SPALTE_1");
  EXPECT_EQ(column->GetNotifyDelay(), g_nEditNotifyDelay);
  EXPECT_EQ(dialog->GetDlgItemAs<QComboBox>(5514)->count(), 8);
  EXPECT_EQ(dialog->GetDlgItemAs<QComboBox>(5532)->itemText(1), "TIF-Datei");
}

TEST_F(OptionsDialogTest, EditSavesToTheStoreOnOkOnly) {
  InstallOptionsDialog(options);
  // Edit blocks until the dialog closes, so the answer is queued beforehand and runs inside the
  // modal loop. The flag is captured by value because the timer fires after this lambda has
  // returned.
  auto answer = [](bool ok) {
    QTimer::singleShot(0, [ok] {
      // The fixture's own dialog is open too but not modal, so it is not the one found here.
      if (auto* d = dynamic_cast<COptions_Dialog*>(QApplication::activeModalWidget())) {
        auto* box = d->GetDlgItemAs<QCheckBox>(5550);
        box->click();
        d->SendCommand(ok ? ui::IDOK : ui::IDCANCEL);
      }
    });
  };
  answer(false);
  EXPECT_EQ(options.Edit(nullptr), 0);
  EXPECT_EQ(options.GetDragDropErlauben(), 0);
  // The fixture deleted the section, so getting the fallback "-" back proves that the cancelled
  // run wrote nothing.
  EXPECT_EQ(GetProfileString("COptions", "Drag___Drop_erlauben", "-"), "-");
  // The cancelled click left the option at 0, so the new dialog starts unchecked and this click
  // gives 1, stored as "Y".
  answer(true);
  EXPECT_EQ(options.Edit(nullptr), 1);
  EXPECT_EQ(options.GetDragDropErlauben(), 1);
  EXPECT_EQ(GetProfileString("COptions", "Drag___Drop_erlauben", "-"), "Y");
}

TEST_F(OptionsDialogTest, GrabEveryTab) {
  for (int t = 0; t < COptions_Dialog::TabCount(); ++t) {
    dialog->SelectTab(t);
    // Writes one picture per tab. Only the saving is checked, the pictures are not compared with
    // anything.
    EXPECT_TRUE(dialog->grab().save(OutputFile(QString("options_dialog_%1.png").arg(t))));
  }
}

}  // namespace
