/*
 * Checks the About box in three ways: the texts it builds, the dialog as it appears on screen, and
 * what it does with an archive. The dialog test runs the real modal dialog through Edit and
 * inspects it from a timer callback, because Edit does not return before the dialog is closed.
 */
#include "mero/shell/about_box.h"

#include "mero/services/edit_fields.h"
#include "mero/shell/shell_test_support.h"
#include "platform/mfc/archive.h"
#include "platform/ui/ui_test_support.h"

#include <QApplication>
#include <QLineEdit>
#include <QTimer>

namespace {

using AboutBoxTest = ShellTest;

TEST_F(AboutBoxTest, VersionAndBuildDateTexts) {
  // Tied to the numbers in version.h, so it has to change along with them.
  EXPECT_EQ(CAboutbox::ProgramVersionText(), QStringLiteral("Vers. 1.0.28"));
  struct Case {
    const char* date;
    const char* time;
    const char* text;
  };
  // The compiler's date format pads a one-digit day with a space, hence the two spaces in "Dec  5
  // 2026". The result has no padding in the date, while the time is passed on unchanged.
  const Case cases[] = {
      {"May 19 2011", "11:55:31", "19.5.2011 11:55:31"},
      {"Dec  5 2026", "07:00:01", "5.12.2026 07:00:01"},
      {"Jan 31 2027", "23:59:59", "31.1.2027 23:59:59"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CAboutbox::BuildDateText(QString::fromLatin1(c.date), QString::fromLatin1(c.time)),
              QString::fromLatin1(c.text));
  }
}

TEST_F(AboutBoxTest, DialogShowsTheTextsReadOnlyAndOkKeepsThem) {
  CAboutbox box;
  box.SetVersion(CAboutbox::ProgramVersionText());
  box.SetDatum(QStringLiteral("19.5.2011 11:55:31"));
  QString shownVersion;
  QString shownDatum;
  bool readOnly = false;
  COLORREF colour = 0;
  // Queued before Edit is called and run by the dialog's own event loop. What it sees goes into
  // the locals above and is checked after Edit has returned.
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<CAboutbox_Dialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Über..."));
    auto* version = dialog->GetDlgItemAs<CNotifyChangeEdit>(CAboutbox_Dialog::kVersionEdit);
    auto* datum = dialog->GetDlgItemAs<CNotifyChangeEdit>(CAboutbox_Dialog::kDatumEdit);
    ASSERT_NE(version, nullptr);
    ASSERT_NE(datum, nullptr);
    shownVersion = version->text();
    shownDatum = datum->text();
    readOnly = version->isReadOnly() && datum->isReadOnly();
    colour = version->GetBkColor();
    // The picture: both fields whole in the box, with their texts.
    const QImage shot = ui::test::GrabToPng(dialog, QStringLiteral("about_box"));
    for (QWidget* field : {static_cast<QWidget*>(version), static_cast<QWidget*>(datum)}) {
      EXPECT_TRUE(ui::test::IsShownWhole(field));
      EXPECT_TRUE(ui::test::ShowsItsText(shot, field, dialog));
    }
    // Ends the modal loop; Edit then returns TRUE and takes the texts back.
    dialog->OnOK();
  });
  EXPECT_TRUE(box.Edit(nullptr));
  EXPECT_EQ(shownVersion, QStringLiteral("Vers. 1.0.28"));
  EXPECT_EQ(shownDatum, QStringLiteral("19.5.2011 11:55:31"));
  EXPECT_TRUE(readOnly);
  EXPECT_EQ(colour, RGB(255, 255, 225));
  EXPECT_EQ(box.GetVersion(), QStringLiteral("Vers. 1.0.28"));
  EXPECT_EQ(box.GetDatum(), QStringLiteral("19.5.2011 11:55:31"));
}

TEST_F(AboutBoxTest, StoresNothingAndReadsOnlyItsVersion) {
  CAboutbox box;
  box.SetVersion(QStringLiteral("x"));
  CArchive out = CArchive::ForStoring();
  box.Serialize(out);
  EXPECT_TRUE(out.GetData().isEmpty());
  // A load takes the object version and nothing more.
  CArchive in = CArchive::ForLoading(QByteArray("\x01\x00\x00\x00\x07", 5));
  // Of the five bytes, the first four are the LONG 1 in little-endian order; the 07 must be left
  // over.
  box.Serialize(in);
  EXPECT_EQ(in.GetBytesLeft(), 1u);
  EXPECT_EQ(box.GetVersion(), QStringLiteral("x"));
}

}  // namespace
