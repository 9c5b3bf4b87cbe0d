/*
 * Runs the three name dialogs for real and checks the stored bytes of their objects. The dialog
 * tests go through one helper, which starts the modal dialog and acts on it from inside its event
 * loop. The record test needs no dialog: it stores one object, then loads the bytes unchanged and
 * with another version. Together they pin when the object's text is replaced, kept or emptied.
 */
#include "mero/projects/name_dialogs.h"

#include "mero/framework/stored_version.h"
#include "mero/services/edit_fields.h"
#include "mero/services/image_button.h"
#include "platform/mfc/archive.h"
#include "platform/ui/application.h"
#include "platform/ui/ui_test_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

struct DialogCase {
  // A factory, since the three classes differ and each case needs a fresh object.
  std::function<std::unique_ptr<CNameInput>()> make;
  int templateId;
  const char* caption;
  const char* label;
  const char* key;
};

const DialogCase kDialogs[] = {
    {[] { return std::make_unique<CEingabe_Dateiname>(); }, 1407, "Eingabe Dateiname",
     "  Dateiname:", "CEingabe_Dateiname_DATEINAME"},
    {[] { return std::make_unique<CNameDesOrdners>(); }, 1363, "Ordnername",
     "  Name des neuen Ordners:", "CNameDesOrdners_NAME_DES_NEUEN_ORDNERS"},
    {[] { return std::make_unique<CNeuerName>(); }, 1349, "NeuerName",
     "  Neuer Name:", "CNeuerName_NEUER_NAME"},
};

// Runs the dialog of the input; act gets the open dialog and ends it.
BOOL RunDialog(CNameInput& input, const std::function<void(CNameInputDialog&)>& act) {
  // The timer is set before Edit because Edit blocks until the dialog closes; the callback fires
  // inside the modal loop. The captured references stay valid because this function is still
  // waiting in Edit at that time.
  QTimer::singleShot(0, [&] {
    auto* dialog = dynamic_cast<CNameInputDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    act(*dialog);
  });
  return input.Edit(nullptr);
}

// Each dialog opens with the proposed text in its edit, under its caption
// and label; "Ok" gives the edited text back (unchanged, characters that a
// file name may not hold included), "Abbrechen" leaves the text.
TEST(NameDialogs, OkTakesTheTextAndCancelLeavesIt) {
  ui::EnsureGuiApplication();
  for (const DialogCase& c : kDialogs) {
    SCOPED_TRACE(c.caption);
    std::unique_ptr<CNameInput> input = c.make();
    EXPECT_EQ(input->GetTemplateId(), c.templateId);
    input->SetText(QStringLiteral("Vorschlag"));
    QString shown;
    EXPECT_TRUE(RunDialog(*input, [&](CNameInputDialog& dialog) {
      EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8(c.caption));
      auto* label = dialog.GetDlgItemAs<QLabel>(CNameInputDialog::kLabel);
      ASSERT_NE(label, nullptr);
      EXPECT_EQ(label->text(), QString::fromUtf8(c.label));
      auto* edit = dialog.GetDlgItemAs<CNotifyChangeEdit>(CNameInputDialog::kEdit);
      ASSERT_NE(edit, nullptr);
      EXPECT_EQ(edit->GetFieldKey(), QString::fromUtf8(c.key));
      EXPECT_EQ(edit->GetBkColor(), RGB(255, 255, 225));
      EXPECT_NE(dialog.GetDlgItemAs<CImageButton>(ui::IDCANCEL), nullptr);
      // Taken before the text is overwritten, so it proves that the proposal reached the edit.
      shown = edit->text();
      edit->setText(QStringLiteral("a/b*c?.tif"));
      dialog.OnOK();
    }));
    EXPECT_EQ(shown, QStringLiteral("Vorschlag"));
    EXPECT_EQ(input->GetText(), QStringLiteral("a/b*c?.tif"));

    // The same object is used again, so it opens with the text accepted above, and that text must
    // survive the cancel.
    EXPECT_FALSE(RunDialog(*input, [](CNameInputDialog& dialog) {
      dialog.GetDlgItemAs<CNotifyChangeEdit>(CNameInputDialog::kEdit)
          ->setText(QStringLiteral("verworfen"));
      dialog.OnCancel();
    }));
    EXPECT_EQ(input->GetText(), QStringLiteral("a/b*c?.tif"));

    // An empty edit is accepted by "Ok" as well and replaces the text.
    EXPECT_TRUE(RunDialog(*input, [](CNameInputDialog& dialog) {
      dialog.GetDlgItemAs<CNotifyChangeEdit>(CNameInputDialog::kEdit)->clear();
      dialog.OnOK();
    }));
    EXPECT_EQ(input->GetText(), QString());
  }
}

// The dialog as the user sees it: label, edit and both buttons whole.
TEST(NameDialogs, LooksWhole) {
  ui::EnsureGuiApplication();
  CNameDesOrdners input;
  input.SetText(QStringLiteral("Rechnungen 2024"));
  RunDialog(input, [](CNameInputDialog& dialog) {
    // The picture is taken while the dialog is open; the text checks below all look at this one
    // shot.
    const QImage shot = ui::test::GrabToPng(&dialog, QStringLiteral("name_dialog_1363"));
    // The ids come from different enums, so each is cast to int to give the braced list one
    // element type.
    for (int id : {int(CNameInputDialog::kLabel), int(CNameInputDialog::kEdit), int(ui::IDOK),
                   int(ui::IDCANCEL)}) {
      QWidget* control = dialog.GetDlgItem(id);
      ASSERT_NE(control, nullptr) << id;
      EXPECT_TRUE(ui::test::IsShownWhole(control)) << id;
      EXPECT_TRUE(ui::test::ShowsItsText(shot, control, &dialog)) << id;
    }
    dialog.OnCancel();
  });
}

// The record: the int 1 and the text; a load from a file empties the text
// first, a memory copy does not; any other version is refused.
TEST(NameDialogs, StoredRecord) {
  CNeuerName name;
  name.SetText(QStringLiteral("Angebot"));
  CArchive store = CArchive::ForStoring();
  name.Serialize(store);
  // The archive is closed before its bytes are taken.
  store.Close();
  const QByteArray bytes = store.TakeData();
  // The length 12 is given because the zero bytes would end a plain C string: 4 bytes of version,
  // 1 length byte (7) and 7 letters. The literal is split after \x07 because the "A" of "Angebot"
  // would otherwise be read as another hex digit.
  EXPECT_EQ(bytes.toHex(' '), QByteArray("\x01\x00\x00\x00\x07"
                                         "Angebot",
                                         12)
                                  .toHex(' '));
  CNeuerName back;
  back.SetText(QStringLiteral("vorher"));
  CArchive load = CArchive::ForLoading(bytes, QStringLiteral("/x/datei"));
  back.Serialize(load);
  EXPECT_EQ(back.GetText(), QStringLiteral("Angebot"));
  QByteArray later = bytes;
  // The version is stored with its low byte first, so changing byte 0 turns version 1 into 2.
  later[0] = 2;
  CNeuerName refused;
  refused.SetText(QStringLiteral("vorher"));
  CArchive bad = CArchive::ForLoading(later, QStringLiteral("/x/datei"));
  EXPECT_THROW(refused.Serialize(bad), CArchiveException);
  // The old text is gone although the load failed, since the reset comes before the version check.
  EXPECT_EQ(refused.GetText(), QString());
  CNeuerName copy;
  copy.SetText(QStringLiteral("bleibt"));
  // The file name "." marks a memory copy, for which no reset runs. The version is still refused
  // before the text is read, so the old text stays.
  CArchive memory = CArchive::ForLoading(later, QStringLiteral("."));
  EXPECT_THROW(copy.Serialize(memory), CArchiveException);
  EXPECT_EQ(copy.GetText(), QStringLiteral("bleibt"));
}

}  // namespace
