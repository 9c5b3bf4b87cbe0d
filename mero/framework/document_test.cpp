#include "mero/framework/document.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "mero/framework/pattern_test_entries.h"
#include "mero/services/error_window.h"
#include "platform/mfc/archive.h"
#include "platform/ui/prompt.h"

namespace {

// A document whose data is one string.
class CTextDocument : public CDocument {
 public:
  void Serialize(CArchive& ar) override {
    if (ar.IsStoring())
      ar << m_strText;
    else
      ar >> m_strText;
  }
  QString m_strText;
};

// The error reports that reach the error window, without showing it.
class ErrorWindowRecorder {
 public:
  ErrorWindowRecorder() {
    SetErrorWindowFunction([this](CFehlerFenster& record, QWidget*) {
      reports << record.GetMeldung() + QStringLiteral(" | ") + record.GetBeschreibung();
      return TRUE;
    });
  }
  ~ErrorWindowRecorder() { SetErrorWindowFunction(nullptr); }
  QStringList reports;
};

// The framework's questions are the program's message boxes: they reach the
// one prompt seam (here the scripted one) with their buttons and question
// icon, and its answers map back.
TEST(FrameworkPromptTest, QuestionsAreMessageBoxes) {
  ui::CScriptedPrompt prompt;
  prompt.AnswerMessage(ui::IDYES);
  prompt.AnswerMessage(ui::IDNO);
  prompt.AnswerMessage(ui::IDYES);
  prompt.AnswerMessage(ui::IDNO);
  prompt.AnswerMessage(ui::IDCANCEL);
  EXPECT_EQ(AskYesNo(QStringLiteral("Löschen?")), PromptAnswer::Yes);
  EXPECT_EQ(AskYesNo(QStringLiteral("Löschen?")), PromptAnswer::No);
  EXPECT_EQ(AskYesNoCancel(QStringLiteral("Speichern?"), 7), PromptAnswer::Yes);
  EXPECT_EQ(AskYesNoCancel(QStringLiteral("Speichern?"), 7), PromptAnswer::No);
  EXPECT_EQ(AskYesNoCancel(QStringLiteral("Speichern?"), 7), PromptAnswer::Cancel);
  // A question nobody answers gets the box's cancel choice.
  EXPECT_EQ(AskYesNo(QStringLiteral("Ohne Antwort")), PromptAnswer::No);
  EXPECT_EQ(AskYesNoCancel(QStringLiteral("Ohne Antwort"), 0), PromptAnswer::Cancel);
  EXPECT_EQ(prompt.UnexpectedQuestions(), 2);

  ASSERT_EQ(prompt.Questions().size(), 7u);
  EXPECT_EQ(prompt.Questions()[0].text, QStringLiteral("Löschen?"));
  EXPECT_EQ(prompt.Questions()[0].type, ui::MB_YESNO | ui::MB_ICONQUESTION);
  EXPECT_EQ(prompt.Questions()[2].type, ui::MB_YESNOCANCEL | ui::MB_ICONQUESTION);
  EXPECT_FALSE(prompt.Questions()[0].caption.isEmpty());  // the program's name
}

// An error report goes to the error window, never to a message box.
TEST(FrameworkPromptTest, ErrorsGoToTheErrorWindow) {
  ErrorWindowRecorder window;
  ui::CScriptedPrompt prompt;  // no message box may be shown instead
  ReportFrameworkError(QStringLiteral("Beschreibung"), QStringLiteral("Meldung"), FALSE);

  // A file that cannot be read is reported with its path.
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath(QStringLiteral("kaputt.qrf"));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("\xFF\xFF\xFF", 3);  // a string length beyond the data
  file.close();
  CTextDocument document;
  EXPECT_FALSE(document.OnOpenDocument(path));

  ASSERT_EQ(window.reports.size(), 2);
  EXPECT_EQ(window.reports[0], QStringLiteral("Meldung | Beschreibung"));
  EXPECT_TRUE(window.reports[1].endsWith(QStringLiteral(" | ") + path))
      << window.reports[1].toStdString();
  EXPECT_TRUE(prompt.Questions().empty());
}

// A document's question on closing goes the same way.
TEST(FrameworkPromptTest, SaveModifiedAsksThroughTheMessageBox) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  ui::CScriptedPrompt prompt;
  CTextDocument document;
  document.SetTitle(QStringLiteral("Projekt"));
  document.SetPathName(dir.filePath(QStringLiteral("p.qrf")));
  document.m_strText = QStringLiteral("Inhalt");
  document.SetModifiedFlag();
  prompt.AnswerMessage(ui::IDCANCEL);
  EXPECT_FALSE(document.SaveModified());
  prompt.AnswerMessage(ui::IDYES);
  EXPECT_TRUE(document.SaveModified());
  EXPECT_FALSE(document.IsModified());
  EXPECT_TRUE(QFile::exists(document.GetPathName()));
  ASSERT_EQ(prompt.MessageTexts(),
            (QStringList{QStringLiteral("Projekt"), QStringLiteral("Projekt")}));
  EXPECT_TRUE(prompt.AllAnswersUsed());
}

// The tests' recorder answers every question alike and keeps the error
// reports from the window; once it is gone, the prompt before it answers
// again.
TEST(FrameworkPromptTest, TheTestRecorderAnswersAndRecords) {
  ErrorWindowRecorder window;
  ui::CScriptedPrompt boxes;
  {
    CFrameworkPromptRecorder recorder;
    recorder.answer = PromptAnswer::Yes;
    EXPECT_EQ(AskYesNoCancel(QStringLiteral("Frage"), 0), PromptAnswer::Yes);
    EXPECT_EQ(AskYesNo(QStringLiteral("Noch eine?")), PromptAnswer::Yes);
    recorder.answer = PromptAnswer::Cancel;
    EXPECT_EQ(AskYesNoCancel(QStringLiteral("Abbrechen?"), 0), PromptAnswer::Cancel);
    EXPECT_EQ(AskYesNo(QStringLiteral("Nein?")), PromptAnswer::No);
    ReportFrameworkError(QStringLiteral("d"), QStringLiteral("m"), FALSE);
    EXPECT_EQ(recorder.asked, (QStringList{QStringLiteral("Frage"), QStringLiteral("Noch eine?"),
                                           QStringLiteral("Abbrechen?"), QStringLiteral("Nein?")}));
    EXPECT_EQ(recorder.errors, QStringList{QStringLiteral("m")});
  }
  EXPECT_TRUE(boxes.Questions().empty());
  EXPECT_TRUE(window.reports.isEmpty());
  boxes.AnswerMessage(ui::IDYES);
  EXPECT_EQ(AskYesNo(QStringLiteral("Frage")), PromptAnswer::Yes);
  EXPECT_EQ(boxes.Questions().size(), 1u);
}

}  // namespace
