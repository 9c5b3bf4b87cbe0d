/*
 * Checks when a display counts, how the answer list is used up, what the terminal prints and
 * reads, and which caption and buttons a box carries. Questions go through AskYesNo, ShowMessage
 * or ui::Prompt() rather than straight to the prompt object, so the way from the helper to the
 * installed prompt is tested along with the answer. The environment, the stream buffers and the
 * installed prompt are shared by the whole process, so scoped objects change them for one case at
 * a time.
 */
#include "uninstall/prompt.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <iostream>
#include <sstream>

#include "uninstall/uninstall_app.h"
#include "uninstall/uninstall_test_support.h"

namespace uninst {
namespace {

// One environment and the result HasDisplay must give for it. Null means no value, and is printed
// as "-" when the check fails.
struct DisplayCase {
  const char* platform;
  const char* display;
  const char* wayland;
  bool shown;
};

// Without QT_QPA_PLATFORM either display variable is enough, and empty text counts as none. With
// it the other two do not matter: "xcb" alone is shown, "minimal" beside two displays is not.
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

// The answer list goes in turn through the one prompt seam; the last
// answer repeats, Cancel answers a Yes/No box with No, and what was shown
// is logged.
TEST(PromptTest, AnswerListGoesInTurnAndTheLastOneRepeats) {
  // The capital N shows that case does not matter. With a null stream the lines go to the log
  // only.
  CAnswerListPrompt prompt(QStringLiteral("jNa"), nullptr);
  const ui::CPromptScope installed(prompt);
  EXPECT_TRUE(AskYesNo(QStringLiteral("1?")));
  EXPECT_FALSE(AskYesNo(QStringLiteral("2?")));
  // The third letter is "a", which this box without Cancel turns into No.
  EXPECT_FALSE(AskYesNo(QStringLiteral("3?")));
  // The three letters are used up, so "a" answers again; this box has Cancel, and the same letter
  // now arrives as IDCANCEL.
  EXPECT_EQ(ui::Prompt().MessageBox(QStringLiteral("4?"), QStringLiteral("Warning"),
                                    ui::MB_YESNOCANCEL | ui::MB_ICONQUESTION),
            ui::IDCANCEL);
  ShowMessage(QStringLiteral("Ende"));
  EXPECT_EQ(prompt.Log(),
            QStringList({"question: 1? -> ja", "question: 2? -> nein", "question: 3? -> nein",
                         "question (Warning): 4? -> abbrechen", "message: Ende"}));
  // With an empty list both kinds of box get No, even the one that offers Cancel.
  CAnswerListPrompt none(QString(), nullptr);
  const ui::CPromptScope installed_none(none);
  EXPECT_FALSE(AskYesNo(QStringLiteral("?")));
  EXPECT_EQ(
      ui::Prompt().MessageBox(QStringLiteral("?"), QStringLiteral("Warning"), ui::MB_YESNOCANCEL),
      ui::IDNO);
  EXPECT_TRUE(CAnswerListPrompt::IsValidAnswerList(QStringLiteral("JYNAC")));
  EXPECT_FALSE(CAnswerListPrompt::IsValidAnswerList(QStringLiteral("jx")));
}

// Replaces the terminal (std::cin, std::cout) while it lives.
class ScopedTerminal {
 public:
  // Setting a buffer also clears the stream's state, so an end of input reached in one case does
  // not carry over to the next.
  explicit ScopedTerminal(const std::string& input)
      : m_in(input),
        m_old_in(std::cin.rdbuf(m_in.rdbuf())),
        m_old_out(std::cout.rdbuf(m_out.rdbuf())) {}
  // This body runs before the members are destroyed, so the standard streams have their own
  // buffers back before the string streams go.
  ~ScopedTerminal() {
    std::cin.rdbuf(m_old_in);
    std::cout.rdbuf(m_old_out);
  }
  std::string Output() const { return m_out.str(); }

 private:
  // The order of these members matters: the two pointers are initialised by calls that already use
  // the buffers of m_in and m_out, so the streams must be declared first.
  std::istringstream m_in;
  std::ostringstream m_out;
  std::streambuf* m_old_in;
  std::streambuf* m_old_out;
};

// The terminal asks until it understands the answer; the read-only
// question shows its own caption after the program's name, and the end of
// the input answers No.
TEST(PromptTest, TerminalAsksWithTheProgramsName) {
  // CTerminalPrompt reads this name at each box and puts it in front of the text.
  QCoreApplication::setApplicationName(QStringLiteral("uninstall"));
  CTerminalPrompt prompt;
  const ui::CPromptScope installed(prompt);
  {
    // "vielleicht" is no known answer, so the question appears twice. The typed words are not in
    // the output, as only std::cout is captured.
    ScopedTerminal terminal("vielleicht\nja\n");
    EXPECT_TRUE(AskYesNo(QStringLiteral("Weiter?")));
    EXPECT_EQ(terminal.Output(), "uninstall: Weiter? [j/n] uninstall: Weiter? [j/n] ");
  }
  {
    ScopedTerminal terminal("a\n");
    EXPECT_EQ(ui::Prompt().MessageBox(QStringLiteral("a.txt is read olny. Do you want delete it?"),
                                      QStringLiteral("Warning"),
                                      ui::MB_YESNOCANCEL | ui::MB_ICONQUESTION),
              ui::IDCANCEL);
    EXPECT_EQ(terminal.Output(),
              "uninstall: Warning: a.txt is read olny. Do you want delete it? [j/n/a] ");
  }
  {
    // The input ends at once: the question gets No, and the added line break lets the next message
    // start on its own line.
    ScopedTerminal terminal("");
    EXPECT_FALSE(AskYesNo(QStringLiteral("Weiter?")));
    ShowMessage(QStringLiteral("Fertig."));
    EXPECT_EQ(terminal.Output(), "uninstall: Weiter? [j/n] \nuninstall: Fertig.\n");
  }
}

// The program's messages and questions are captioned with its name
// without extension, and ask with the buttons the script means.
TEST(PromptTest, BoxesCarryTheProgramsNameAndTheirButtons) {
  CUninstallApp app;
  // The expected caption "inst" is the last part of this path.
  app.SetProgramPath(QStringLiteral("/tmp/uninstall-x/inst"));
  ui::CScriptedPrompt prompt;
  // One answer is enough for the two boxes, as ShowMessage does not use the result of its own.
  prompt.AnswerMessage(ui::IDYES);
  EXPECT_TRUE(AskYesNo(QStringLiteral("Einstellungen entfernen?")));
  ShowMessage(QStringLiteral("Fertig."));
  // Stops the test here when a box is missing, before the entries are read by index.
  ASSERT_EQ(prompt.Questions().size(), 2u);
  EXPECT_EQ(prompt.Questions()[0].caption, QStringLiteral("inst"));
  EXPECT_EQ(prompt.Questions()[0].type, ui::MB_YESNO | ui::MB_ICONQUESTION);
  EXPECT_EQ(prompt.Questions()[1].caption, QStringLiteral("inst"));
  EXPECT_EQ(prompt.Questions()[1].type & ui::MB_TYPEMASK, ui::MB_OK);
  EXPECT_EQ(prompt.Questions()[1].text, QStringLiteral("Fertig."));
}

}  // namespace
}  // namespace uninst
