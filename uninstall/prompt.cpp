#include "uninstall/prompt.h"

#include <QMessageBox>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

namespace uninst {

namespace {

const char* Env(const char* name) {
  const char* value = std::getenv(name);
  return value && *value ? value : nullptr;
}

QString AnswerWord(CPrompt::Answer answer) {
  switch (answer) {
    case CPrompt::Yes:
      return QStringLiteral("ja");
    case CPrompt::No:
      return QStringLiteral("nein");
    case CPrompt::Cancel:
      break;
  }
  return QStringLiteral("abbrechen");
}

}  // namespace

// --- scripted answers -------------------------------------------------------

CScriptedPrompt::CScriptedPrompt(const QString& answers, FILE* stream)
    : m_strAnswers(answers.toLower()), m_pStream(stream) {}

bool CScriptedPrompt::IsValidAnswerList(const QString& answers) {
  for (QChar c : answers.toLower())
    if (!QStringLiteral("jynac").contains(c)) return false;
  return true;
}

CPrompt::Answer CScriptedPrompt::Next() {
  if (m_strAnswers.isEmpty()) return No;
  const QChar c = m_strAnswers[std::min<qsizetype>(m_nNext, m_strAnswers.size() - 1)];
  ++m_nNext;
  if (c == u'j' || c == u'y') return Yes;
  if (c == u'a' || c == u'c') return Cancel;
  return No;
}

void CScriptedPrompt::Write(const QString& line) {
  m_Log << line;
  if (m_pStream) {
    const QByteArray bytes = (line + u'\n').toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), m_pStream);
    std::fflush(m_pStream);
  }
}

void CScriptedPrompt::Message(const QString& text) {
  Write(QStringLiteral("message: ") + text);
}

bool CScriptedPrompt::Question(const QString& text) {
  const Answer answer = Next() == Yes ? Yes : No;
  Write(QStringLiteral("question: %1 -> %2").arg(text, AnswerWord(answer)));
  return answer == Yes;
}

CPrompt::Answer CScriptedPrompt::ReadOnlyQuestion(const QString& caption, const QString& text) {
  const Answer answer = Next();
  Write(QStringLiteral("question (%1): %2 -> %3").arg(caption, text, AnswerWord(answer)));
  return answer;
}

// --- terminal ---------------------------------------------------------------------

void CTerminalPrompt::Message(const QString& text) {
  std::cout << GetCaption().toStdString() << ": " << text.toStdString() << std::endl;
}

CPrompt::Answer CTerminalPrompt::Ask(const QString& text, bool allow_cancel) {
  for (;;) {
    std::cout << GetCaption().toStdString() << ": " << text.toStdString()
              << (allow_cancel ? " [j/n/a] " : " [j/n] ") << std::flush;
    std::string line;
    if (!std::getline(std::cin, line)) {
      std::cout << std::endl;
      return No;
    }
    const QString word = QString::fromStdString(line).trimmed().toLower();
    if (word == u"j" || word == u"ja" || word == u"y" || word == u"yes") return Yes;
    if (word == u"n" || word == u"nein" || word == u"no") return No;
    if (allow_cancel && (word == u"a" || word == u"abbrechen")) return Cancel;
  }
}

bool CTerminalPrompt::Question(const QString& text) {
  return Ask(text, false) == Yes;
}

CPrompt::Answer CTerminalPrompt::ReadOnlyQuestion(const QString& caption, const QString& text) {
  return Ask(caption + QStringLiteral(": ") + text, true);
}

// --- message boxes ------------------------------------------------------------------

void CMessageBoxPrompt::Message(const QString& text) {
  QMessageBox::information(nullptr, GetCaption(), text, QMessageBox::Ok);
}

bool CMessageBoxPrompt::Question(const QString& text) {
  return QMessageBox::question(nullptr, GetCaption(), text, QMessageBox::Yes | QMessageBox::No) ==
         QMessageBox::Yes;
}

CPrompt::Answer CMessageBoxPrompt::ReadOnlyQuestion(const QString& caption, const QString& text) {
  switch (QMessageBox::question(nullptr, caption, text,
                                QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel)) {
    case QMessageBox::Yes:
      return Yes;
    case QMessageBox::No:
      return No;
    default:
      return Cancel;
  }
}

bool HasDisplay() {
  if (const char* platform = Env("QT_QPA_PLATFORM")) {
    const QString name = QString::fromUtf8(platform).section(u':', 0, 0).toLower();
    // Platforms that draw nowhere a user could see.
    return name != u"offscreen" && name != u"minimal" && name != u"minimalegl" && name != u"vnc";
  }
  return Env("DISPLAY") || Env("WAYLAND_DISPLAY");
}

CReadOnlyPrompt::Answer CReadOnlyPromptAdapter::Ask(const QString& caption, const QString& text) {
  switch (m_Prompt.ReadOnlyQuestion(caption, text)) {
    case CPrompt::Yes:
      return CReadOnlyPrompt::Yes;
    case CPrompt::No:
      return CReadOnlyPrompt::No;
    case CPrompt::Cancel:
      break;
  }
  return CReadOnlyPrompt::Cancel;
}

}  // namespace uninst
