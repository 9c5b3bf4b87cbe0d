/*
 * Checks the error window, its record and the dialog for a new password. Some tests show a dialog
 * modeless and call OnTimer themselves, one call per countdown step. Others run the real
 * ReportError with ticks of 5 ms; it blocks until the window closes, so they look at the window
 * from a QTimer or an event filter that runs inside the modal loop. Where no window is wanted, an
 * ErrorRecorder collects the reports.
 */
#include "mero/services/error_window.h"

#include "mero/services/date_utils.h"
#include "mero/services/edit_fields.h"
#include "mero/services/image_button.h"
#include "mero/services/widget_test_support.h"
#include "platform/ui/application.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMainWindow>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using namespace widget_test;

class ErrorWindowTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(ui::EnsureGuiApplication(), nullptr); }
  // The tick interval is shared by the whole process, and TearDown also runs after a failed test,
  // so shortened ticks do not leak into the next one.
  void TearDown() override { CFehlerFensterDlg::SetTickInterval(1000); }
  // Fills a record without ReportError, with a fixed time, so the tests can compare the text
  // exactly. The five seconds are the same as in a real report.
  static void Fill(CFehlerFenster& record, const QString& message, int countdown) {
    record.SetMeldung(message);
    record.SetCountdown(countdown);
    record.SetSekunden(5);
    record.SetZeit("15.12.2026 10:00:00");
    record.SetBeschreibung("Beschreibung");
  }
};

// Calls the ticks by hand: six of them show 05 to 00 while the window stays open, and the seventh
// closes it with OK. The timer must have stopped by then.
TEST_F(ErrorWindowTest, CountdownRunsFrom05To00ThenClosesAsOk) {
  struct Case {
    const char* message;
    const char* suffix;
  } cases[] = {{"Eintrag kann nicht gelöscht werden", " Eintrag kann nicht gelöscht werden"},
               {"", " "}};  // an empty message leaves the digits and one blank
  for (const Case& c : cases) {
    CFehlerFenster record;
    Fill(record, c.message, 1);
    CFehlerFensterDlg dialog(&record);
    dialog.ShowModeless();
    EXPECT_EQ(dialog.windowTitle(), c.message) << "the plain message for the first second";
    EXPECT_TRUE(dialog.IsTimerRunning(1));
    for (int s = 5; s >= 0; --s) {
      dialog.OnTimer(1);
      // Padded to two digits with a zero, so 5 gives "05", followed by a blank and the message.
      EXPECT_EQ(dialog.windowTitle(), QString("%1").arg(s, 2, 10, QChar('0')) + c.suffix);
      EXPECT_TRUE(dialog.isVisible());
    }
    dialog.OnTimer(1);  // the seventh tick
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), ui::IDOK);
    EXPECT_FALSE(dialog.IsTimerRunning(1));
  }
}

TEST_F(ErrorWindowTest, WithoutCountdownTheWindowWaits) {
  CFehlerFenster record;
  Fill(record, "Das Verzeichnis existiert bereits.", 0);
  CFehlerFensterDlg dialog(&record);
  dialog.ShowModeless();
  // Ten ticks are more than the seven that would close a window with countdown, so the missing
  // flag alone keeps it open.
  for (int i = 0; i < 10; ++i) dialog.OnTimer(1);
  EXPECT_EQ(dialog.windowTitle(), "Das Verzeichnis existiert bereits.");
  EXPECT_TRUE(dialog.isVisible());
  dialog.SendCommand(ui::IDCANCEL);
  EXPECT_EQ(dialog.result(), ui::IDCANCEL);
}

TEST_F(ErrorWindowTest, FieldsShowTheRecordAndOkCopiesBack) {
  CFehlerFenster record;
  Fill(record, "Fehler", 0);
  CFehlerFensterDlg dialog(&record);
  // Edit normally copies these strings; a dialog built directly has to be given them before it is
  // shown.
  dialog.m_strZeit = record.GetZeit();
  dialog.m_strBeschreibung = record.GetBeschreibung();
  dialog.ShowModeless();
  ASSERT_NE(dialog.TimeField(), nullptr);
  ASSERT_NE(dialog.DescriptionField(), nullptr);
  EXPECT_EQ(dialog.TimeField()->text(), "15.12.2026 10:00:00");
  EXPECT_EQ(dialog.TimeField()->GetFieldKey(), "CFehlerFenster_ZEIT");
  EXPECT_EQ(dialog.TimeField()->GetNotifyDelay(), 100u);
  EXPECT_EQ(dialog.TimeField()->GetBkColor(), 0xE1FFFFu);
  EXPECT_EQ(dialog.DescriptionField()->GetFieldKey(), "CFehlerFenster_BESCHREIBUNG");
  // The dialog swaps the cancel button for an image button in its first data exchange, so this
  // also shows that the setup has run.
  EXPECT_NE(dynamic_cast<CImageButton*>(dialog.GetDlgItem(ui::IDCANCEL)), nullptr);
  // A refresh while the user types in the description leaves it alone.
  dialog.DescriptionField()->setFocus();
  dialog.activateWindow();
  QApplication::setActiveWindow(&dialog);
  dialog.DescriptionField()->setFocus();
  // Whether the focus is granted depends on the window system. Without it the refresh would
  // rightly replace the text, so the check is left out then.
  if (dialog.DescriptionField()->hasFocus()) {
    dialog.DescriptionField()->setPlainText("getippt");
    // A value that differs from the typed one, so a refresh that did write to the box would be
    // seen.
    dialog.m_strBeschreibung = "alt";
    dialog.UpdateData(false);
    EXPECT_EQ(dialog.DescriptionField()->toPlainText(), "getippt");
  }
  dialog.TimeField()->setText("geändert");
  dialog.SendCommand(ui::IDOK);
  EXPECT_EQ(dialog.result(), ui::IDOK);
  // OK reads the field into the dialog's string. The record is not looked at here: taking the
  // string over is the work of Edit or StoreBack.
  EXPECT_EQ(dialog.m_strZeit, "geändert");
}

// Every caption the shown report takes, in order: the window's own title
// changes, seen as they happen (however slowly the machine runs); the
// time field's text as the first of them finds it filled.
struct TCaptionRecorder : QObject {
  QStringList captions;
  QString time;
  // Installed on the application, so events of other objects pass through here too; the cast picks
  // out error windows. Returning false lets every event go on to its receiver.
  bool eventFilter(QObject* object, QEvent* event) override {
    if (event->type() == QEvent::WindowTitleChange) {
      if (auto* dialog = dynamic_cast<CFehlerFensterDlg*>(object)) {
        captions.push_back(dialog->windowTitle());
        // Kept from the first caption change that finds the field filled; later ones do not
        // replace it.
        if (time.isEmpty() && dialog->TimeField()) time = dialog->TimeField()->text();
      }
    }
    return false;
  }
};

// The report counts down from 05 to 00 on its own ticks and then closes by
// itself, answering 1: nobody clicks, and the captions it showed are the
// whole countdown.
TEST_F(ErrorWindowTest, ReportErrorClosesByItselfAndAnswersOne) {
  // Seven ticks of 5 ms take a few hundredths of a second instead of seven seconds.
  CFehlerFensterDlg::SetTickInterval(5);
  TCaptionRecorder recorder;
  qApp->installEventFilter(&recorder);
  // The picture of the window while it is up.
  QTimer watch;
  // Looks far more often than the window ticks, to catch the caption while it begins with 05.
  watch.setInterval(1);
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (auto* dialog = dynamic_cast<CFehlerFensterDlg*>(QApplication::activeModalWidget()))
      if (dialog->windowTitle().startsWith("05"))
        dialog->grab().save(OutputFile("error_window.png"));
  });
  watch.start();
  // Returns after the window has closed itself; the timer and the event filter do their work
  // during this call.
  EXPECT_EQ(ReportError("Die Beschreibung des Fehlers", "Fehler beim Lesen", TRUE), 1);
  // The recorder is a local object and would otherwise go on collecting captions.
  qApp->removeEventFilter(&recorder);
  QStringList countdown;
  // The caption before the first tick has no blank in front of the message and is dropped by the
  // ending; the same caption twice in a row counts once.
  for (const QString& caption : recorder.captions)
    if (caption.endsWith(" Fehler beim Lesen") &&
        (countdown.isEmpty() || countdown.back() != caption))
      countdown.push_back(caption);
  QStringList expected;
  for (int s = 5; s >= 0; --s)
    expected.push_back(QString("%1 Fehler beim Lesen").arg(s, 2, 10, QChar('0')));
  EXPECT_EQ(countdown, expected) << recorder.captions.join('|').toStdString();
  // Date, one blank, time of day.
  const QString& time = recorder.time;
  EXPECT_TRUE(time.startsWith(FormatDate(GetCurrentDateTime()).left(6))) << time.toStdString();
  EXPECT_TRUE(QRegularExpression("^\\S+ \\d\\d:\\d\\d:\\d\\d$").match(time).hasMatch())
      << time.toStdString();
}

// A long message without a description (what many callers report) is read
// in the description box, not cut in the caption; a short one stays the
// caption with the description box as it came.
TEST_F(ErrorWindowTest, ALongMessageWithoutDescriptionIsShownInTheDescriptionBox) {
  CFehlerFensterDlg::SetTickInterval(5);
  const QString longMessage = QStringLiteral(
      "Die Exportdatei /home/anna/Export/kunden.csv kann nicht geschrieben werden: Der "
      "Datenträger ist voll.");
  // The first message is too long for a caption and the second has a line break, so both move to
  // the box under "Fehler". The third has 34 characters and stays the caption with an empty box.
  // The fourth is long but comes with a description, so it stays the caption and the box shows
  // that description.
  const struct {
    QString description, message, caption, box;
  } cases[] = {
      {QString(), longMessage, QStringLiteral("Fehler"), longMessage},
      {QString(), QStringLiteral("Zeile eins\nZeile zwei"), QStringLiteral("Fehler"),
       QStringLiteral("Zeile eins\nZeile zwei")},
      {QString(), QStringLiteral("Eintrag kann nicht gelöscht werden"),
       QStringLiteral("Eintrag kann nicht gelöscht werden"), QString()},
      {QStringLiteral("Die Datei fehlt."), longMessage, longMessage,
       QStringLiteral("Die Datei fehlt.")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message.toStdString());
    QString caption;
    QString box;
    QTimer watch;
    watch.setInterval(1);
    QObject::connect(&watch, &QTimer::timeout, [&] {
      if (auto* dialog = dynamic_cast<CFehlerFensterDlg*>(QApplication::activeModalWidget())) {
        // The first look at the visible window counts; once a caption is stored, later ticks are
        // ignored.
        if (!dialog->isVisible() || !caption.isEmpty()) return;
        caption = dialog->windowTitle();
        if (dialog->DescriptionField()) box = dialog->DescriptionField()->toPlainText();
      }
    });
    watch.start();
    // The countdown is on, so each window closes without a click and the loop can go on.
    EXPECT_EQ(ReportError(c.description, c.message, TRUE), 1);
    // Behind the countdown's digits once it has begun.
    EXPECT_TRUE(caption == c.caption || caption.endsWith(QLatin1Char(' ') + c.caption))
        << caption.toStdString();
    EXPECT_EQ(box, c.box);
  }
}

TEST_F(ErrorWindowTest, AReportStandsCentredOnTheMainWindowWithItsMessageAsCaption) {
  CFehlerFensterDlg::SetTickInterval(5);
  // A main window that the screen holds, off its centre.
  QMainWindow main;
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  // Placed so that its centre differs clearly from the screen's. On a screen of 1920 x 1080 at 0,0
  // it covers x 10 to 1823 and y 20 to 971, which puts the centre at 916,495 instead of 959,539. A
  // window centred on the screen would therefore miss the tolerance of 2 pixels.
  main.setGeometry(screen.left() + 10, screen.top() + 20, screen.width() * 19 / 20 - 10,
                   screen.height() * 9 / 10 - 20);
  main.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
  // ReportError passes no parent, so the owner has to come from this setting.
  ui::SetMainWindow(&main);
  QWidget* owner = nullptr;
  QRect shown;
  QString caption;
  QTimer watch;
  watch.setInterval(1);
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (auto* dialog = dynamic_cast<CFehlerFensterDlg*>(QApplication::activeModalWidget())) {
      // Takes the first visible state. A window without a parent leaves owner null, and the check
      // after the report then fails.
      if (!dialog->isVisible() || owner) return;
      owner = dialog->parentWidget();
      shown = dialog->frameGeometry();
      caption = dialog->windowTitle();
    }
  });
  watch.start();
  EXPECT_EQ(ReportError(QString(), QStringLiteral("Das Verzeichnis existiert bereits."), TRUE), 1);
  // Cleared before the first fatal check: that one may leave the test early, and main is a local
  // window that ends with it.
  ui::SetMainWindow(nullptr);
  ASSERT_EQ(owner, &main);
  EXPECT_EQ(caption, QStringLiteral("Das Verzeichnis existiert bereits."));
  const QPoint offset = shown.center() - main.frameGeometry().center();
  // Two pixels of room, since the centre of a QRect is rounded to whole pixels.
  EXPECT_LE(std::abs(offset.x()), 2) << shown.x() << "," << shown.y();
  EXPECT_LE(std::abs(offset.y()), 2) << shown.x() << "," << shown.y();
  EXPECT_TRUE(main.frameGeometry().contains(shown)) << "the window stays within the main window";
}

// While the recorder exists the report opens no window and starts no countdown, so the call
// returns at once. The message arrives unchanged and TRUE is stored as 1.
TEST_F(ErrorWindowTest, ReplacedWindowGetsTheFilledRecord) {
  ErrorRecorder errors;
  EXPECT_EQ(ReportError("", "Eintrag kann nicht gelöscht werden", TRUE), 1);
  ASSERT_EQ(errors.reports.size(), 1u);
  EXPECT_EQ(errors.reports[0].message, "Eintrag kann nicht gelöscht werden");
  EXPECT_EQ(errors.reports[0].countdown, 1);
}

TEST_F(ErrorWindowTest, RecordResetEmptiesEverything) {
  CFehlerFenster record;
  // Gives every field a value other than its default, so a field that Reset forgot would show.
  Fill(record, "m", 1);
  record.Reset();
  EXPECT_EQ(record.GetMeldung(), "");
  EXPECT_EQ(record.GetZeit(), "");
  EXPECT_EQ(record.GetBeschreibung(), "");
  EXPECT_EQ(record.GetSekunden(), 0);
  EXPECT_EQ(record.GetCountdown(), 0);
}

TEST_F(ErrorWindowTest, NewPasswordMustMatchItsRepetition) {
  ErrorRecorder errors;
  QString password, repetition;
  CPasswortDlg dialog(10155, &password, &repetition);
  dialog.ShowModeless();
  // In this template 5503 takes the password and 5501 the repetition.
  dialog.SetDlgItemText(5503, "geheim");
  dialog.SetDlgItemText(5501, "anders");
  // OK reads both fields, finds them different and reports it; the recorder receives the report,
  // so no second window blocks the test.
  dialog.SendCommand(ui::IDOK);
  EXPECT_TRUE(dialog.isVisible()) << "the dialog stays open";
  ASSERT_EQ(errors.reports.size(), 1u);
  EXPECT_EQ(errors.reports[0].message, "Paßwort und Paßwortwiederholung stimmen nicht überein");
  // Correcting the repetition alone is enough: the first field still holds what was entered before
  // the refused OK.
  dialog.SetDlgItemText(5501, "geheim");
  dialog.SendCommand(ui::IDOK);
  EXPECT_EQ(dialog.result(), ui::IDOK);
  // The dialog wrote the password through the pointer it was given, without a record in between.
  EXPECT_EQ(password, "geheim");
}

}  // namespace
