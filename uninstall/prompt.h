// How the uninstaller talks to the user: on the one prompt seam
// (platform/ui/prompt.h). Messages are ui::MessageBox calls with OK, the
// script's questions MB_YESNO, and the read-only question of the file
// operations MB_YESNOCANCEL; their caption is the application's name (the
// program's name without extension, set by CUninstallApp).
//
// Which prompt answers is chosen once at start-up: with a display the Qt
// prompt shows message boxes (ui::CQtPrompt, the default); without one the
// terminal asks (CTerminalPrompt); with answers given on the command line
// nobody is asked (CAnswerListPrompt). The two of this file are installed
// with ui::SetPrompt or ui::CPromptScope.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdio>

#include "platform/ui/prompt.h"

namespace uninst {

// Shows the message with an OK button.
void ShowMessage(const QString& text);
// Asks the question with Yes and No; true for Yes.
bool AskYesNo(const QString& text);

// A prompt without pickers: the uninstaller never asks for a file or a
// folder, so these answer as cancelled.
class CMessagePrompt : public ui::IPrompt {
 public:
  QStringList GetOpenFileNames(const ui::FileDialogRequest& request) override;
  std::optional<QString> GetSaveFileName(const ui::FileDialogRequest& request) override;
  std::optional<QString> BrowseForFolder(const QString& title, const QString& initialFolder,
                                         QWidget* parent) override;
};

// Answers from a list of letters, one per question in turn: "j" or "y"
// Yes, "n" No, "a" or "c" Cancel (Yes/No questions take Cancel as No);
// the last letter goes on answering once the list is used up, and an
// empty list answers No. Messages and questions are written to the
// stream (stdout when none) and kept for tests.
class CAnswerListPrompt : public CMessagePrompt {
 public:
  explicit CAnswerListPrompt(const QString& answers, FILE* stream = stdout);

  int MessageBox(const QString& text, const QString& caption, unsigned type,
                 QWidget* parent = nullptr) override;

  // Everything shown, in order: "message: ...", "question: ... -> ja",
  // "question (Warning): ... -> abbrechen".
  const QStringList& Log() const { return m_Log; }
  static bool IsValidAnswerList(const QString& answers);

 private:
  int Next(unsigned type);
  void Write(const QString& line);

  QString m_strAnswers;
  int m_nNext = 0;
  FILE* m_pStream;
  QStringList m_Log;
};

// Asks on the terminal: "caption: text" on stdout, the answer read from
// stdin ("j"/"ja"/"y"/"yes", "n"/"nein"/"no", "a"/"abbrechen" for Cancel
// where the box has it). A box with its own caption (the read-only
// question's "Warning") is shown after the program's name. The end of the
// input answers No.
class CTerminalPrompt : public CMessagePrompt {
 public:
  int MessageBox(const QString& text, const QString& caption, unsigned type,
                 QWidget* parent = nullptr) override;
};

// True when a window can be shown: Qt is told to use a real platform, or
// QT_QPA_PLATFORM is not set and DISPLAY or WAYLAND_DISPLAY is.
bool HasDisplay();

}  // namespace uninst
