// The one way a program of the tree asks the user something: message boxes
// and the file and folder pickers go through the process-wide prompt
// (IPrompt). The default shows Qt dialogs (CQtPrompt); a program that has no
// windows installs one of its own (the uninstaller asks on the terminal),
// and tests install a CScriptedPrompt that answers from a script and
// records every question. Nothing else shows a QMessageBox.
#pragma once

#include <QFont>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <deque>
#include <optional>
#include <vector>

#include "platform/ui/dialog_template.h"  // the answers: IDOK, IDYES, ...
#include "platform/win/file_tree.h"

class QWidget;

namespace ui {

// Message box types and icons, combined with "|" (the values of the
// Windows flags, so that numbers stored or passed along keep their sense).
enum : unsigned {
  MB_OK = 0x0,
  MB_OKCANCEL = 0x1,
  MB_ABORTRETRYIGNORE = 0x2,
  MB_YESNOCANCEL = 0x3,
  MB_YESNO = 0x4,
  MB_RETRYCANCEL = 0x5,
  MB_TYPEMASK = 0xF,
  MB_ICONERROR = 0x10,
  MB_ICONQUESTION = 0x20,
  MB_ICONWARNING = 0x30,
  MB_ICONINFORMATION = 0x40,
  MB_ICONMASK = 0xF0,
  MB_DEFBUTTON1 = 0x000,
  MB_DEFBUTTON2 = 0x100,
  MB_DEFBUTTON3 = 0x200,
  MB_DEFMASK = 0xF00,
  MB_ICONHAND = MB_ICONERROR,
  MB_ICONSTOP = MB_ICONERROR,
  MB_ICONEXCLAMATION = MB_ICONWARNING,
  MB_ICONASTERISK = MB_ICONINFORMATION,
};

// A file picker's request. The filter is in the Windows form
// "Hilfedatei (*.chm)|*.chm|Alle Dateien (*.*)|*.*||".
struct FileDialogRequest {
  QString title;  // empty: the picker's own
  QString filter;
  QString defaultExtension;     // without the dot; added when the name has none (save)
  QString initialPath;          // a file or a folder
  bool multiple = false;        // open: several files
  bool overwritePrompt = true;  // save: ask before replacing
  QWidget* parent = nullptr;
};

class IPrompt {
 public:
  virtual ~IPrompt();
  // Answers IDOK, IDCANCEL, IDYES, IDNO, IDABORT, IDRETRY or IDIGNORE.
  // Closing the box answers its cancel choice (IDCANCEL, IDNO for Yes/No,
  // IDOK for a box with OK only).
  virtual int MessageBox(const QString& text, const QString& caption, unsigned type,
                         QWidget* parent = nullptr) = 0;
  // The chosen files (one unless multiple); empty when cancelled.
  virtual QStringList GetOpenFileNames(const FileDialogRequest& request) = 0;
  // The chosen file; nullopt when cancelled.
  virtual std::optional<QString> GetSaveFileName(const FileDialogRequest& request) = 0;
  // The chosen folder; nullopt when cancelled.
  virtual std::optional<QString> BrowseForFolder(const QString& title, const QString& initialFolder,
                                                 QWidget* parent = nullptr) = 0;
};

// The installed prompt; the Qt prompt until one is set. SetPrompt(nullptr)
// restores the Qt prompt. Not owned.
IPrompt& Prompt();
void SetPrompt(IPrompt* prompt);

// Installs the prompt for the life of the object; the prompt installed
// before comes back after it.
class CPromptScope {
 public:
  explicit CPromptScope(IPrompt& prompt);
  ~CPromptScope();
  CPromptScope(const CPromptScope&) = delete;
  CPromptScope& operator=(const CPromptScope&) = delete;

 private:
  IPrompt* m_pPrompt;
  IPrompt* m_pPrevious;
};

// True when a question reaches someone who can answer it: a prompt is
// installed (SetPrompt or CPromptScope; a test's scripted prompt counts),
// or the Qt prompt can show its box, that is, a QApplication exists on a
// platform that shows windows (not "offscreen" or "minimal"). A caller
// whose cautious answer is not the box's cancel choice asks this first and
// takes its cautious answer when it is false; the Qt prompt itself would
// wait for ever in front of a window nobody sees.
bool CanPrompt();

// The font of the program's message boxes (the style's font for them).
QFont MessageBoxFont();

// The program's message box: caption = the application's name.
int MessageBox(const QString& text, unsigned type = MB_OK, QWidget* parent = nullptr);
// A yes/no question whose cautious answer is no: "Nein" is the default
// button, and without anyone to ask (CanPrompt false) the answer is no.
bool AskYesNoCautiously(const QString& text);
// The question before a read-only file is deleted: "<name> is read olny. Do
// you want delete it?" (caption "Warning", Yes, No and Cancel). Without
// anyone to ask (CanPrompt false) the answer is to keep the file.
ReadOnlyChoice AskDeleteReadOnly(const QString& path);
// One file to open; nullopt when cancelled.
std::optional<QString> GetOpenFileName(const FileDialogRequest& request);

// "Text (*.txt)|*.txt|Alle (*.*)|*.*||" -> "Text (*.txt);;Alle (*)"
// (Qt's form; "*.*" means every file).
QString QtFileFilter(const QString& windowsFilter);

// The German locale of the program's own texts (Qt's dialogs use it
// whatever the user's locale is).
QLocale GermanLocale();

// The columns of Qt's file dialog in German: the size ("2,5 KB") and the
// date of the files through the German locale, not the system's.
class CGermanFileColumns : public QIdentityProxyModel {
 public:
  using QIdentityProxyModel::QIdentityProxyModel;
  QVariant data(const QModelIndex& index, int role) const override;
};

// The prompt of Qt's dialogs (the file and folder pickers are Qt's own,
// in German).
class CQtPrompt : public IPrompt {
 public:
  int MessageBox(const QString& text, const QString& caption, unsigned type,
                 QWidget* parent) override;
  QStringList GetOpenFileNames(const FileDialogRequest& request) override;
  std::optional<QString> GetSaveFileName(const FileDialogRequest& request) override;
  std::optional<QString> BrowseForFolder(const QString& title, const QString& initialFolder,
                                         QWidget* parent) override;
};

// A prompt for tests: installs itself while it lives (the previous prompt
// comes back after it), records every question and answers the queued
// answers in order. A question without a queued answer gets the cautious
// answer (the box's cancel choice, no file, no folder) and counts as
// unexpected.
class CScriptedPrompt : public IPrompt {
 public:
  enum class Kind { MessageBox, OpenFile, SaveFile, Folder };
  struct Question {
    Kind kind;
    QString text;     // message text, or the picker's title
    QString caption;  // message caption
    unsigned type = 0;
    QString filter;  // pickers
    QString initialPath;
  };

  CScriptedPrompt();
  ~CScriptedPrompt() override;

  // Queued answers, used in the order of the questions (of any kind).
  void AnswerMessage(int answer);
  void AnswerFiles(QStringList files);           // empty: cancel
  void AnswerFile(std::optional<QString> file);  // open or save; nullopt: cancel
  void AnswerFolder(std::optional<QString> folder);

  const std::vector<Question>& Questions() const { return m_questions; }
  // The message texts asked so far, in order.
  QStringList MessageTexts() const;
  int UnexpectedQuestions() const { return m_nUnexpected; }
  bool AllAnswersUsed() const { return m_answers.empty(); }
  void Clear();

  int MessageBox(const QString& text, const QString& caption, unsigned type,
                 QWidget* parent) override;
  QStringList GetOpenFileNames(const FileDialogRequest& request) override;
  std::optional<QString> GetSaveFileName(const FileDialogRequest& request) override;
  std::optional<QString> BrowseForFolder(const QString& title, const QString& initialFolder,
                                         QWidget* parent) override;

 private:
  struct Answer {
    Kind kind;
    int message = 0;
    QStringList files;  // the files or the folder chosen; none for a cancel
  };
  // The next answer when it fits the question's kind (file answers fit
  // open and save); a misfit stays queued and the question is unexpected.
  std::optional<Answer> Take(Kind kind);
  std::deque<Answer> m_answers;
  std::vector<Question> m_questions;
  int m_nUnexpected = 0;
  CPromptScope m_scope{*this};
};

// The cancel choice of a message box type (what closing it answers).
int CancelAnswerOf(unsigned type);

}  // namespace ui
