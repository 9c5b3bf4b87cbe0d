#include "mero/services/e_mail_dialog.h"

#include "mero/services/edit_fields.h"
#include "mero/services/image_button.h"
#include "platform/mfc/archive.h"
#include "platform/mfc/exception.h"
#include "platform/ui/application.h"
#include "platform/ui/prompt.h"
#include "platform/ui/ui_test_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QTimer>

#include <functional>

namespace {

// Runs the record's dialog; act gets the open dialog and ends it.
BOOL RunDialog(CEMailDialog& record, const std::function<void(CEMailDialogDlg&)>& act) {
  QTimer::singleShot(0, [&] {
    auto* dialog = dynamic_cast<CEMailDialogDlg*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    act(*dialog);
  });
  return record.Edit(nullptr);
}

CNotifyChangeEdit* An(CEMailDialogDlg& d) {
  return d.GetDlgItemAs<CNotifyChangeEdit>(CEMailDialogDlg::kAnEdit);
}
CNotifyChangeEdit* Betreff(CEMailDialogDlg& d) {
  return d.GetDlgItemAs<CNotifyChangeEdit>(CEMailDialogDlg::kBetreffEdit);
}
CMemoEdit* Text(CEMailDialogDlg& d) {
  return d.GetDlgItemAs<CMemoEdit>(CEMailDialogDlg::kTextEdit);
}

// The dialog opens on copies of the three texts, under its caption and
// labels, with the field keys and the pale yellow ground of its one-line
// fields; "Ok" takes the edited texts back (the message text with its
// line breaks), "Abbrechen" leaves the record as it was.
TEST(EMailDialog, OkTakesTheThreeTextsAndCancelLeavesThem) {
  ui::EnsureGuiApplication();
  CEMailDialog record;
  record.SetAn(QStringLiteral("anna@example.com"));
  record.SetBetreff(QStringLiteral("Rechnung"));
  record.SetText(QStringLiteral("Hallo"));
  QStringList shown;
  EXPECT_TRUE(RunDialog(record, [&](CEMailDialogDlg& dialog) {
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("EMailDialog"));
    struct Label {
      int id;
      const char* text;
    };
    for (const Label& l : {Label{CEMailDialogDlg::kAnLabel, "  An:"},
                           Label{CEMailDialogDlg::kBetreffLabel, "  Betreff:"},
                           Label{CEMailDialogDlg::kTextLabel, "  Text:"}}) {
      auto* label = dialog.GetDlgItemAs<QLabel>(l.id);
      ASSERT_NE(label, nullptr) << l.id;
      EXPECT_EQ(label->text(), QString::fromUtf8(l.text));
    }
    ASSERT_NE(An(dialog), nullptr);
    ASSERT_NE(Betreff(dialog), nullptr);
    ASSERT_NE(Text(dialog), nullptr);
    EXPECT_EQ(An(dialog)->GetFieldKey(), QStringLiteral("CEMailDialog_AN"));
    EXPECT_EQ(Betreff(dialog)->GetFieldKey(), QStringLiteral("CEMailDialog_BETREFF"));
    EXPECT_EQ(Text(dialog)->GetFieldKey(), QStringLiteral("CEMailDialog_TEXT"));
    for (CNotifyChangeEdit* edit : {An(dialog), Betreff(dialog)}) {
      EXPECT_EQ(edit->GetBkColor(), RGB(255, 255, 225));
      EXPECT_EQ(edit->GetNotifyDelay(), 100u);
    }
    EXPECT_NE(dialog.GetDlgItemAs<CImageButton>(ui::IDCANCEL), nullptr);
    shown << An(dialog)->text() << Betreff(dialog)->text() << Text(dialog)->toPlainText();
    An(dialog)->setText(QStringLiteral("bob@example.org; carla@example.net"));
    Betreff(dialog)->setText(QStringLiteral("Angebot 2024"));
    Text(dialog)->setPlainText(QStringLiteral("Zeile 1\nZeile 2"));
    dialog.OnOK();
  }));
  EXPECT_EQ(shown, (QStringList{"anna@example.com", "Rechnung", "Hallo"}));
  EXPECT_EQ(record.GetAn(), QStringLiteral("bob@example.org; carla@example.net"));
  EXPECT_EQ(record.GetBetreff(), QStringLiteral("Angebot 2024"));
  // The lines as a Windows edit gives them.
  EXPECT_EQ(record.GetText(), QStringLiteral("Zeile 1\r\nZeile 2"));

  const CEMailDialog before = record;
  EXPECT_FALSE(RunDialog(record, [](CEMailDialogDlg& dialog) {
    An(dialog)->setText(QStringLiteral("dora@example.com"));
    Text(dialog)->setPlainText(QStringLiteral("verworfen"));
    dialog.OnCancel();
  }));
  EXPECT_TRUE(record == before);
}

// A recipient text that names something other than a mail address keeps
// the dialog open with a message; an empty one is left to the mail
// program.
TEST(EMailDialog, OkIsRefusedForARecipientThatIsNoMailAddress) {
  ui::EnsureGuiApplication();
  ui::CScriptedPrompt prompt;
  ui::SetPrompt(&prompt);
  prompt.AnswerMessage(ui::IDOK);
  CEMailDialog record;
  bool stayedOpen = false;
  EXPECT_TRUE(RunDialog(record, [&](CEMailDialogDlg& dialog) {
    An(dialog)->setText(QStringLiteral("anna@example.com, Büro Meier"));
    dialog.OnOK();
    stayedOpen = dialog.isVisible();
    An(dialog)->clear();
    dialog.OnOK();
  }));
  ui::SetPrompt(nullptr);
  EXPECT_TRUE(stayedOpen);
  EXPECT_EQ(prompt.MessageTexts(), QStringList{"\"Büro Meier\" ist keine E-Mail-Adresse."});
  EXPECT_EQ(record.GetAn(), QString());
}

// The dialog as the user sees it: labels, fields and both buttons whole.
TEST(EMailDialog, LooksWhole) {
  ui::EnsureGuiApplication();
  CEMailDialog record;
  record.SetAn(QStringLiteral("anna.muster@example.com"));
  record.SetBetreff(QStringLiteral("Bauantrag, Seite 3"));
  record.SetText(QStringLiteral("Sehr geehrte Damen und Herren,\n\nanbei die Unterlagen."));
  RunDialog(record, [](CEMailDialogDlg& dialog) {
    const QImage shot = ui::test::GrabToPng(&dialog, QStringLiteral("e_mail_dialog_1332"));
    for (int id : {int(CEMailDialogDlg::kAnLabel), int(CEMailDialogDlg::kAnEdit),
                   int(CEMailDialogDlg::kBetreffLabel), int(CEMailDialogDlg::kBetreffEdit),
                   int(CEMailDialogDlg::kTextLabel), int(CEMailDialogDlg::kTextEdit), int(ui::IDOK),
                   int(ui::IDCANCEL)}) {
      QWidget* control = dialog.GetDlgItem(id);
      ASSERT_NE(control, nullptr) << id;
      EXPECT_TRUE(ui::test::IsShownWhole(control)) << id;
      EXPECT_TRUE(ui::test::ShowsItsText(shot, control, &dialog)) << id;
    }
    dialog.OnCancel();
  });
}

// The record: the int 1 and the three texts; a load from a file empties
// the texts first, a memory copy does not; any other version is refused.
// Copies and comparisons go through the stored form.
TEST(EMailDialog, StoredRecordCopiesAndComparisons) {
  CEMailDialog record;
  record.SetAn(QStringLiteral("a@b.de"));
  record.SetBetreff(QStringLiteral("Ü"));
  record.SetText(QStringLiteral("x"));
  CArchive store = CArchive::ForStoring();
  record.Serialize(store);
  store.Close();
  const QByteArray bytes = store.TakeData();
  EXPECT_EQ(bytes.toHex(' '), QByteArray("\x01\x00\x00\x00"
                                         "\x06"
                                         "a@b.de"
                                         "\x01\xDC"
                                         "\x01x",
                                         15)
                                  .toHex(' '));
  CEMailDialog back;
  back.SetText(QStringLiteral("vorher"));
  CArchive load = CArchive::ForLoading(bytes, QStringLiteral("/x/datei"));
  back.Serialize(load);
  EXPECT_TRUE(back == record);
  EXPECT_EQ(back.GetBetreff(), QStringLiteral("Ü"));

  QByteArray later = bytes;
  later[0] = 2;
  CEMailDialog refused;
  refused.SetAn(QStringLiteral("vorher"));
  CArchive bad = CArchive::ForLoading(later, QStringLiteral("/x/datei"));
  EXPECT_THROW(refused.Serialize(bad), CArchiveException);
  EXPECT_EQ(refused.GetAn(), QString());
  CEMailDialog kept;
  kept.SetAn(QStringLiteral("bleibt"));
  CArchive memory = CArchive::ForLoading(later, QStringLiteral("."));
  EXPECT_THROW(kept.Serialize(memory), CArchiveException);
  EXPECT_EQ(kept.GetAn(), QStringLiteral("bleibt"));

  CEMailDialog copy(record);
  EXPECT_TRUE(copy == record);
  copy.SetText(QStringLiteral("y"));
  EXPECT_FALSE(copy == record);
  copy = record;
  EXPECT_EQ(copy.GetText(), QStringLiteral("x"));
  copy.Reset();
  EXPECT_TRUE(copy.GetAn().isEmpty() && copy.GetBetreff().isEmpty() && copy.GetText().isEmpty());
}

}  // namespace
