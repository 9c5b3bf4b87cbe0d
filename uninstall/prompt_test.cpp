#include "uninstall/prompt.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include "platform/ui/application.h"
#include "uninstall/test_support.h"

namespace uninst {
namespace {

struct DisplayCase {
  const char* platform;
  const char* display;
  const char* wayland;
  bool shown;
};

TEST(PromptTest, MessageBoxesOnlyWhereAUserCanSeeThem) {
  const DisplayCase cases[] = {
      {nullptr, nullptr, nullptr, false},    {nullptr, ":0", nullptr, true},
      {nullptr, nullptr, "wayland-0", true}, {nullptr, "", "", false},
      {"offscreen", ":0", nullptr, false},   {"minimal", ":0", "wayland-0", false},
      {"xcb", nullptr, nullptr, true},       {"wayland:foo", nullptr, nullptr, true},
  };
  for (const DisplayCase& c : cases) {
    test::ScopedEnv platform("QT_QPA_PLATFORM", c.platform);
    test::ScopedEnv display("DISPLAY", c.display);
    test::ScopedEnv wayland("WAYLAND_DISPLAY", c.wayland);
    EXPECT_EQ(HasDisplay(), c.shown)
        << (c.platform ? c.platform : "-") << " " << (c.display ? c.display : "-");
  }
}

TEST(PromptTest, ScriptedAnswersGoInTurnAndTheLastOneRepeats) {
  CScriptedPrompt prompt(QStringLiteral("jNa"), nullptr);
  EXPECT_TRUE(prompt.Question(QStringLiteral("1?")));
  EXPECT_FALSE(prompt.Question(QStringLiteral("2?")));
  // Cancel answers a yes/no question with No.
  EXPECT_FALSE(prompt.Question(QStringLiteral("3?")));
  EXPECT_EQ(prompt.ReadOnlyQuestion(QStringLiteral("Warning"), QStringLiteral("4?")),
            CPrompt::Cancel);
  prompt.Message(QStringLiteral("Ende"));
  EXPECT_EQ(prompt.Log(),
            QStringList({"question: 1? -> ja", "question: 2? -> nein", "question: 3? -> nein",
                         "question (Warning): 4? -> abbrechen", "message: Ende"}));
  CScriptedPrompt none(QString(), nullptr);
  EXPECT_FALSE(none.Question(QStringLiteral("?")));
  EXPECT_EQ(none.ReadOnlyQuestion(QStringLiteral("Warning"), QStringLiteral("?")), CPrompt::No);
  EXPECT_TRUE(CScriptedPrompt::IsValidAnswerList(QStringLiteral("JYNAC")));
  EXPECT_FALSE(CScriptedPrompt::IsValidAnswerList(QStringLiteral("jx")));
}

// Clicks the button of the message box that will be open next and notes
// its caption and text.
struct BoxAnswer {
  QMessageBox::StandardButton button;
  QString caption;
  QString text;
};

void AnswerNextBox(BoxAnswer& answer) {
  QTimer::singleShot(0, [&answer] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    answer.caption = box->windowTitle();
    answer.text = box->text();
    QAbstractButton* button = box->button(answer.button);
    ASSERT_NE(button, nullptr);
    button->click();
  });
}

TEST(PromptTest, MessageBoxesCarryTheProgramNameAndTheAnswer) {
  ASSERT_NE(ui::EnsureGuiApplication(), nullptr);
  CMessageBoxPrompt prompt;
  prompt.SetCaption(QStringLiteral("inst"));
  BoxAnswer yes{QMessageBox::Yes, {}, {}};
  AnswerNextBox(yes);
  EXPECT_TRUE(prompt.Question(QStringLiteral("Einstellungen entfernen?")));
  EXPECT_EQ(yes.caption, QStringLiteral("inst"));
  EXPECT_EQ(yes.text, QStringLiteral("Einstellungen entfernen?"));
  BoxAnswer no{QMessageBox::No, {}, {}};
  AnswerNextBox(no);
  EXPECT_FALSE(prompt.Question(QStringLiteral("Weiter?")));
  BoxAnswer cancel{QMessageBox::Cancel, {}, {}};
  AnswerNextBox(cancel);
  EXPECT_EQ(prompt.ReadOnlyQuestion(QStringLiteral("Warning"),
                                    QStringLiteral("a.txt is read olny. Do you want delete it?")),
            CPrompt::Cancel);
  EXPECT_EQ(cancel.caption, QStringLiteral("Warning"));
  BoxAnswer ok{QMessageBox::Ok, {}, {}};
  AnswerNextBox(ok);
  prompt.Message(QStringLiteral("Fertig."));
  EXPECT_EQ(ok.text, QStringLiteral("Fertig."));
}

}  // namespace
}  // namespace uninst
