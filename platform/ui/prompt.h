// The one way the program asks the user something: message boxes and the
// file and folder pickers go through the process-wide prompt. The default
// shows Qt dialogs; tests install a CScriptedPrompt that answers from a
// script and records every question.
#pragma once

#include <QString>
#include <QStringList>

#include <deque>
#include <optional>
#include <vector>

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

// The program's message box: caption = the application's name.
int MessageBox(const QString& text, unsigned type = MB_OK, QWidget* parent = nullptr);
// One file to open; nullopt when cancelled.
std::optional<QString> GetOpenFileName(const FileDialogRequest& request);

// "Text (*.txt)|*.txt|Alle (*.*)|*.*||" -> "Text (*.txt);;Alle (*)"
// (Qt's form; "*.*" means every file).
QString QtFileFilter(const QString& windowsFilter);

// The prompt of Qt's dialogs.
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
  CScriptedPrompt(const CScriptedPrompt&) = delete;
  CScriptedPrompt& operator=(const CScriptedPrompt&) = delete;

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
    QStringList files;
    std::optional<QString> path;
  };
  // The next answer when it fits the question's kind (file answers fit
  // open and save); a misfit stays queued and the question is unexpected.
  std::optional<Answer> Take(Kind kind);
  std::deque<Answer> m_answers;
  std::vector<Question> m_questions;
  int m_nUnexpected = 0;
  IPrompt* m_pPrevious = nullptr;
};

// The cancel choice of a message box type (what closing it answers).
int CancelAnswerOf(unsigned type);

}  // namespace ui
