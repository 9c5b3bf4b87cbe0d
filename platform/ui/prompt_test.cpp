/*
 * Tests the prompts from both sides. The scripted tests queue answers, ask through the public
 * functions and then compare the replies and the recorded questions. The filter test is a plain
 * table of conversions. The Qt tests open real modal dialogs, which block the caller, so a zero
 * timer set beforehand operates the dialog from inside its own event loop.
 */
#include "platform/ui/prompt.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractProxyModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "platform/ui/dialog_template.h"
#include "platform/ui/ui_test_support.h"

namespace {

TEST(ScriptedPrompt, AnswersInOrderAndRecordsTheQuestions) {
  // Constructing the prompt installs it, so the calls below reach it without being given the
  // object.
  ui::CScriptedPrompt prompt;
  prompt.AnswerMessage(ui::IDYES);
  // Queued with AnswerFile but used by an open question further down: file answers fit both open
  // and save.
  prompt.AnswerFile(QStringLiteral("/tmp/hilfe.chm"));
  prompt.AnswerFolder(std::nullopt);
  prompt.AnswerFiles({QStringLiteral("/a.tif"), QStringLiteral("/b.tif")});

  EXPECT_EQ(ui::MessageBox(QStringLiteral("Löschen?"), ui::MB_YESNO | ui::MB_ICONQUESTION),
            ui::IDYES);
  ui::FileDialogRequest help;
  help.filter = QStringLiteral("Hilfedatei (*.chm)|*.chm||");
  EXPECT_EQ(ui::GetOpenFileName(help).value_or(QString()), "/tmp/hilfe.chm");
  EXPECT_FALSE(ui::Prompt().BrowseForFolder(QString(), QStringLiteral("/start")).has_value());
  ui::FileDialogRequest many;
  many.multiple = true;
  // Both files come back because multiple is set; with the flag off the list would be cut to the
  // first.
  EXPECT_EQ(ui::Prompt().GetOpenFileNames(many).size(), 2);

  ASSERT_EQ(prompt.Questions().size(), 4u);
  EXPECT_EQ(prompt.Questions()[0].kind, ui::CScriptedPrompt::Kind::MessageBox);
  EXPECT_EQ(prompt.Questions()[0].text, QString::fromUtf8("Löschen?"));
  // The type is recorded with its icon bits, not reduced to the kind of box.
  EXPECT_EQ(prompt.Questions()[0].type, static_cast<unsigned>(ui::MB_YESNO | ui::MB_ICONQUESTION));
  EXPECT_EQ(prompt.Questions()[1].filter, "Hilfedatei (*.chm)|*.chm||");
  EXPECT_EQ(prompt.Questions()[2].initialPath, "/start");
  EXPECT_TRUE(prompt.AllAnswersUsed());
  EXPECT_EQ(prompt.UnexpectedQuestions(), 0);
}

TEST(ScriptedPrompt, UnscriptedQuestionsGetTheCautiousAnswer) {
  ui::CScriptedPrompt prompt;
  struct Case {
    unsigned type;
    int answer;
  } cases[] = {
      {ui::MB_OK, ui::IDOK},
      {ui::MB_OKCANCEL, ui::IDCANCEL},
      {ui::MB_YESNO, ui::IDNO},
      {ui::MB_YESNOCANCEL, ui::IDCANCEL},
      {ui::MB_RETRYCANCEL, ui::IDCANCEL},
      {ui::MB_ABORTRETRYIGNORE, ui::IDABORT},
  };
  for (const Case& c : cases) EXPECT_EQ(ui::MessageBox(QStringLiteral("?"), c.type), c.answer);
  EXPECT_FALSE(ui::Prompt().GetSaveFileName({}).has_value());
  // Six message boxes from the table and one save question, none of them with an answer queued.
  EXPECT_EQ(prompt.UnexpectedQuestions(), 7);

  // An answer of the wrong kind is not used for the question.
  prompt.AnswerFolder(QStringLiteral("/x"));
  // The folder answer is in front and does not fit, so the box gives its cancel choice. The answer
  // stays queued and serves the folder question after it.
  EXPECT_EQ(ui::MessageBox(QStringLiteral("?"), ui::MB_YESNO), ui::IDNO);
  EXPECT_FALSE(prompt.AllAnswersUsed());
  EXPECT_EQ(ui::Prompt().BrowseForFolder(QString(), QString()).value_or(QString()), "/x");
}

TEST(ScriptedPrompt, SaveAddsTheDefaultExtension) {
  ui::CScriptedPrompt prompt;
  prompt.AnswerFile(QStringLiteral("/tmp/bericht"));
  // Has a dot in the folder and one in the file name; the second is the one that keeps "html" from
  // being added.
  prompt.AnswerFile(QStringLiteral("/tmp/v1.2/bericht.rtf"));
  ui::FileDialogRequest request;
  request.defaultExtension = QStringLiteral("html");
  EXPECT_EQ(ui::Prompt().GetSaveFileName(request).value_or(QString()), "/tmp/bericht.html");
  EXPECT_EQ(ui::Prompt().GetSaveFileName(request).value_or(QString()), "/tmp/v1.2/bericht.rtf");
}

TEST(ScriptedPrompt, NestedPromptsRestoreThePreviousOne) {
  // Compares addresses, so the test holds whichever prompt was installed when it started.
  ui::IPrompt* original = &ui::Prompt();
  {
    ui::CScriptedPrompt outer;
    EXPECT_EQ(&ui::Prompt(), &outer);
    {
      ui::CScriptedPrompt inner;
      EXPECT_EQ(&ui::Prompt(), &inner);
    }
    EXPECT_EQ(&ui::Prompt(), &outer);
  }
  EXPECT_EQ(&ui::Prompt(), original);
}

// The cases cover several patterns in one filter, "*.*" turned into "*", a description without
// parentheses, an empty filter and a description without patterns.
TEST(FileFilter, WindowsFiltersBecomeQtFilters) {
  struct Case {
    const char* windows;
    const char* qt;
  } cases[] = {
      {"Hilfedatei (*.chm)|*.chm||", "Hilfedatei (*.chm)"},
      {"Bilder (*.tif;*.jpg)|*.tif;*.jpg|Alle Dateien (*.*)|*.*||",
       "Bilder (*.tif *.jpg);;Alle Dateien (*)"},
      {"Text|*.txt", "Text (*.txt)"},
      {"", ""},
      {"ohne Muster||", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ui::QtFileFilter(QString::fromUtf8(c.windows)), QString::fromUtf8(c.qt));
}

// The real message box: German buttons, and Escape answers its cancel choice.
TEST(QtPrompt, MessageBoxAnswersByButton) {
  ui::EnsureGuiApplication();
  ui::CQtPrompt prompt;
  struct Case {
    unsigned type;
    const char* press;  // button text, or nullptr for Escape
    int answer;
  } cases[] = {
      {ui::MB_YESNO, "&Ja", ui::IDYES},        {ui::MB_YESNO, nullptr, ui::IDNO},
      {ui::MB_YESNOCANCEL, "&Nein", ui::IDNO}, {ui::MB_YESNOCANCEL, nullptr, ui::IDCANCEL},
      {ui::MB_OKCANCEL, "OK", ui::IDOK},       {ui::MB_OK, nullptr, ui::IDOK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    QStringList buttons;
    // MessageBox returns only after the box is closed, so the timer is started first. It fires
    // once the box runs its event loop and is the active modal widget.
    QTimer::singleShot(0, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      ASSERT_NE(box, nullptr);
      // The texts are copied because the box no longer exists when they are checked after the
      // call.
      for (QAbstractButton* b : box->buttons()) buttons << b->text();
      if (c.press == nullptr) {
        // Goes through the escape button the prompt has set, so this checks the choice made by
        // CancelAnswerOf in the real box.
        QTest::keyClick(box, Qt::Key_Escape);
        return;
      }
      for (QAbstractButton* b : box->buttons())
        if (b->text() == QString::fromUtf8(c.press)) b->click();
    });
    EXPECT_EQ(prompt.MessageBox(QStringLiteral("Frage"), QStringLiteral("Mero"), c.type, nullptr),
              c.answer);
    if (c.type == ui::MB_YESNOCANCEL) {
      EXPECT_TRUE(buttons.contains("Abbrechen")) << buttons.join(u',').toStdString();
    }
  }
}

}  // namespace

namespace {

// Qt's file picker shows the sizes and dates of the files in German, also
// under the C locale, and gives the chosen file back.
TEST(QtPrompt, TheFilePickerIsGermanWhateverTheLocale) {
  ui::EnsureGuiApplication();
  // Kept to show at the end that the German dialog left the system locale as it was.
  const QLocale saved = QLocale::system();
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString file = dir.filePath(QStringLiteral("brief.txt"));
  {
    // The block closes the file before the picker opens, so its full size is on disk when the
    // model reads it.
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    // 2560 is 2.5 times 1024, so the formatted size has a fraction and shows the decimal sign of
    // the locale.
    out.write(QByteArray(2560, 'x'));
  }
  ui::CQtPrompt prompt;
  QString size;
  QString date;
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    auto* columns = dynamic_cast<QAbstractProxyModel*>(dialog->proxyModel());
    ASSERT_NE(columns, nullptr);
    // The dialog's model is the proxy with the German columns; the file model lies beneath it and
    // is needed to look up the file by path.
    auto* files = qobject_cast<QFileSystemModel*>(columns->sourceModel());
    ASSERT_NE(files, nullptr);
    // The model reads the folder on a thread of its own.
    QElapsedTimer timer;
    timer.start();
    QModelIndex row;
    // Waits until the row exists and its size has arrived, since both come in later than the
    // dialog. Handling events lets the results in; after ten seconds the loop gives up and the
    // comparisons below decide.
    while (timer.elapsed() < 10000) {
      row = columns->mapFromSource(files->index(file));
      if (row.isValid() && files->size(files->index(file)) == 2560) break;
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    // Read through the proxy's row, so the text is the one CGermanFileColumns makes, not the file
    // model's.
    size = row.siblingAtColumn(1).data().toString();
    date = row.siblingAtColumn(3).data().toString();
    dialog->selectFile(file);
    // accept() is protected in QFileDialog but public in QDialog. The call is virtual, so the file
    // dialog's own version still runs.
    static_cast<QDialog*>(dialog)->accept();
  });
  ui::FileDialogRequest request;
  request.initialPath = dir.path();
  EXPECT_EQ(prompt.GetOpenFileNames(request), QStringList{file});
  const QLocale german(QLocale::German, QLocale::Germany);
  EXPECT_EQ(size, german.formattedDataSize(2560));
  EXPECT_FALSE(size.contains(QStringLiteral("bytes"))) << size.toStdString();
  EXPECT_EQ(date, german.toString(QFileInfo(file).lastModified(), QLocale::ShortFormat));
  EXPECT_EQ(QLocale::system(), saved);
}

}  // namespace
