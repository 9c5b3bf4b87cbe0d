// How the uninstaller talks to the user: messages with an OK button,
// yes/no questions and the Yes/No/Cancel question before a read-only file
// is deleted. With a display they are message boxes; without one they go
// to the terminal; with answers given on the command line nobody is asked.
#pragma once

#include <QString>
#include <QStringList>
#include <memory>

#include "mero/services/disk_operation.h"

namespace uninst {

class CPrompt {
 public:
  enum Answer { Yes, No, Cancel };
  virtual ~CPrompt() = default;

  // The caption of every window: the program's name without extension.
  void SetCaption(const QString& caption) { m_strCaption = caption; }
  const QString& GetCaption() const { return m_strCaption; }

  virtual void Message(const QString& text) = 0;
  virtual bool Question(const QString& text) = 0;
  // Yes, No or Cancel; used before a read-only file is deleted.
  virtual Answer ReadOnlyQuestion(const QString& caption, const QString& text) = 0;

 private:
  QString m_strCaption;
};

// Answers from a list of letters, one per question in turn: "j" or "y"
// Yes, "n" No, "a" or "c" Cancel (Yes/No questions take Cancel as No);
// the last letter goes on answering once the list is used up, and an
// empty list answers No. Messages and questions are written to the
// stream (stdout when none) and kept for tests.
class CScriptedPrompt : public CPrompt {
 public:
  explicit CScriptedPrompt(const QString& answers, FILE* stream = stdout);

  void Message(const QString& text) override;
  bool Question(const QString& text) override;
  Answer ReadOnlyQuestion(const QString& caption, const QString& text) override;

  // Everything shown, in order: "message: ...", "question: ... -> ja".
  const QStringList& Log() const { return m_Log; }
  static bool IsValidAnswerList(const QString& answers);

 private:
  Answer Next();
  void Write(const QString& line);

  QString m_strAnswers;
  int m_nNext = 0;
  FILE* m_pStream;
  QStringList m_Log;
};

// Asks on the terminal: the text on stdout, the answer read from stdin
// ("j"/"ja"/"y"/"yes", "n"/"nein"/"no", "a" for Cancel). The end of the
// input answers No.
class CTerminalPrompt : public CPrompt {
 public:
  void Message(const QString& text) override;
  bool Question(const QString& text) override;
  Answer ReadOnlyQuestion(const QString& caption, const QString& text) override;

 private:
  Answer Ask(const QString& text, bool allow_cancel);
};

// Message boxes; needs the process's QApplication.
class CMessageBoxPrompt : public CPrompt {
 public:
  void Message(const QString& text) override;
  bool Question(const QString& text) override;
  Answer ReadOnlyQuestion(const QString& caption, const QString& text) override;
};

// True when a window can be shown: Qt is told to use a real platform, or
// QT_QPA_PLATFORM is not set and DISPLAY or WAYLAND_DISPLAY is.
bool HasDisplay();

// The read-only question of the file operations, passed to a prompt.
class CReadOnlyPromptAdapter : public CReadOnlyPrompt {
 public:
  explicit CReadOnlyPromptAdapter(CPrompt& prompt) : m_Prompt(prompt) {}
  Answer Ask(const QString& caption, const QString& text) override;

 private:
  CPrompt& m_Prompt;
};

}  // namespace uninst
