/*
 * Carries the uninstaller's messages and questions to whichever prompt is installed, and supplies
 * two prompts that need no window. ShowMessage and AskYesNo call ui::MessageBox, which reaches the
 * installed ui::IPrompt; CAnswerListPrompt then takes the next letter of a fixed list, while
 * CTerminalPrompt prints the text and reads a line. Both go by the type bits of the box, so its
 * icon makes no difference. HasDisplay is asked before a prompt is chosen, as its result decides
 * between message boxes and the terminal.
 */
#include "uninstall/prompt.h"

#include <QCoreApplication>
#include <cstdlib>
#include <iostream>
#include <string>

namespace uninst {

namespace {

// A variable that is set but empty counts as not set, so an empty DISPLAY is no display.
const char* Env(const char* name) {
  const char* value = std::getenv(name);
  return value && *value ? value : nullptr;
}

QString AnswerWord(int answer) {
  switch (answer) {
    case ui::IDYES:
      return QStringLiteral("ja");
    case ui::IDNO:
      return QStringLiteral("nein");
    default:
      return QStringLiteral("abbrechen");
  }
}

unsigned TypeOf(unsigned type) {
  return type & ui::MB_TYPEMASK;
}

}  // namespace

void ShowMessage(const QString& text) {
  ui::MessageBox(text, ui::MB_OK | ui::MB_ICONINFORMATION);
}

bool AskYesNo(const QString& text) {
  return ui::MessageBox(text, ui::MB_YESNO | ui::MB_ICONQUESTION) == ui::IDYES;
}

// --- without pickers ----------------------------------------------------------

QStringList CMessagePrompt::GetOpenFileNames(const ui::FileDialogRequest&) {
  return {};
}

std::optional<QString> CMessagePrompt::GetSaveFileName(const ui::FileDialogRequest&) {
  return std::nullopt;
}

std::optional<QString> CMessagePrompt::BrowseForFolder(const QString&, const QString&, QWidget*) {
  return std::nullopt;
}

// --- answers from the command line ------------------------------------------------

CAnswerListPrompt::CAnswerListPrompt(const QString& answers, FILE* stream)
    : m_strAnswers(answers.toLower()), m_pStream(stream) {}

// Upper case passes because the constructor lowers the letters too. An empty list is valid.
bool CAnswerListPrompt::IsValidAnswerList(const QString& answers) {
  for (QChar c : answers.toLower())
    if (!QStringLiteral("jynac").contains(c)) return false;
  return true;
}

// The index is held at the last letter: "jn" answers j, n, n, n. Messages with OK do not come here
// and so use up no letter.
int CAnswerListPrompt::Next(unsigned type) {
  int answer = ui::IDNO;
  // Without this check an empty list would be read at index -1.
  if (!m_strAnswers.isEmpty()) {
    const QChar c = m_strAnswers[std::min<qsizetype>(m_nNext, m_strAnswers.size() - 1)];
    ++m_nNext;
    if (c == u'j' || c == u'y') answer = ui::IDYES;
    if (c == u'a' || c == u'c') answer = ui::IDCANCEL;
  }
  // A box without Cancel takes it as its cancel choice (No).
  if (answer == ui::IDCANCEL && TypeOf(type) == ui::MB_YESNO) answer = ui::IDNO;
  return answer;
}

// The log is filled with or without a stream. The flush puts the line out at once, also when
// stdout is a pipe.
void CAnswerListPrompt::Write(const QString& line) {
  m_Log << line;
  if (m_pStream) {
    const QByteArray bytes = (line + u'\n').toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), m_pStream);
    std::fflush(m_pStream);
  }
}

int CAnswerListPrompt::MessageBox(const QString& text, const QString& caption, unsigned type,
                                  QWidget*) {
  switch (TypeOf(type)) {
    case ui::MB_OK:
      Write(QStringLiteral("message: ") + text);
      return ui::IDOK;
    case ui::MB_YESNO: {
      const int answer = Next(type);
      Write(QStringLiteral("question: %1 -> %2").arg(text, AnswerWord(answer)));
      return answer;
    }
    case ui::MB_YESNOCANCEL: {
      const int answer = Next(type);
      Write(QStringLiteral("question (%1): %2 -> %3").arg(caption, text, AnswerWord(answer)));
      return answer;
    }
    // No letter is taken here, so the questions that follow keep their place in the list.
    default:
      // Boxes the uninstaller does not show: their cancel choice.
      Write(QStringLiteral("question (%1): %2 -> %3")
                .arg(caption, text, AnswerWord(ui::CancelAnswerOf(type))));
      return ui::CancelAnswerOf(type);
  }
}

// --- terminal ---------------------------------------------------------------------

int CTerminalPrompt::MessageBox(const QString& text, const QString& caption, unsigned type,
                                QWidget*) {
  const QString program = QCoreApplication::applicationName();
  QString line = caption + QStringLiteral(": ") + text;
  // A box captioned with the program's name would otherwise show it twice.
  if (!program.isEmpty() && caption != program) line = program + QStringLiteral(": ") + line;
  const unsigned kind = TypeOf(type);
  // Boxes without a Yes/No choice are printed and answered without reading any input.
  if (kind != ui::MB_YESNO && kind != ui::MB_YESNOCANCEL) {
    std::cout << line.toStdString() << std::endl;
    return kind == ui::MB_OK ? ui::IDOK : ui::CancelAnswerOf(type);
  }
  const bool allow_cancel = kind == ui::MB_YESNOCANCEL;
  // The whole line is printed again until the word is understood; "a" is not an answer to a plain
  // Yes/No box and so asks again.
  for (;;) {
    std::cout << line.toStdString() << (allow_cancel ? " [j/n/a] " : " [j/n] ") << std::flush;
    std::string input;
    // Once the input has ended no answer can come, and the loop would never finish. The line break
    // closes the open question line.
    if (!std::getline(std::cin, input)) {
      std::cout << std::endl;
      return ui::IDNO;
    }
    const QString word = QString::fromStdString(input).trimmed().toLower();
    if (word == u"j" || word == u"ja" || word == u"y" || word == u"yes") return ui::IDYES;
    if (word == u"n" || word == u"nein" || word == u"no") return ui::IDNO;
    if (allow_cancel && (word == u"a" || word == u"abbrechen")) return ui::IDCANCEL;
  }
}

bool HasDisplay() {
  // A platform named for Qt decides alone: "offscreen" gives false even with DISPLAY set to ":0".
  if (const char* platform = Env("QT_QPA_PLATFORM")) {
    // Options may follow the name after a colon; "wayland:foo" is compared as "wayland".
    const QString name = QString::fromUtf8(platform).section(u':', 0, 0).toLower();
    // Platforms that draw nowhere a user could see.
    return name != u"offscreen" && name != u"minimal" && name != u"minimalegl" && name != u"vnc";
  }
  return Env("DISPLAY") || Env("WAYLAND_DISPLAY");
}

}  // namespace uninst
