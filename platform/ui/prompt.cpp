/*
 * Routes questions to the user through one process-wide pointer, g_pPrompt, and implements the two
 * prompts that can stand behind it. The free functions add captions, cautious defaults and the
 * reduction to one file, then call Prompt(), which gives the installed prompt or else a shared
 * CQtPrompt. CQtPrompt turns the Windows style flags and filters into Qt dialogs and their results
 * back into ID values, paths or an empty result for a cancel. CScriptedPrompt takes its replies
 * from a queue instead, and both use CancelAnswerOf and AddDefaultExtension, so their answers
 * follow the same rules.
 */
#include "platform/ui/prompt.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>

#include "platform/ui/application.h"
#include "platform/ui/dialog_template.h"

namespace ui {

IPrompt::~IPrompt() = default;

namespace {

// Null stands for the Qt prompt. The pointer does not own its target, so an installed prompt must
// live until it is replaced.
IPrompt* g_pPrompt = nullptr;

CQtPrompt& QtPrompt() {
  static CQtPrompt prompt;
  return prompt;
}

// Looks for a dot only after the last slash, so a dot in a folder name does not count:
// "/tmp/v1.2/bericht" with "html" becomes "/tmp/v1.2/bericht.html". Without a slash the search
// starts at 0. An extension already there is kept, even a different one.
QString AddDefaultExtension(QString path, const QString& extension) {
  if (path.isEmpty() || extension.isEmpty()) return path;
  const qsizetype slash = path.lastIndexOf(u'/');
  if (path.indexOf(u'.', slash + 1) < 0) path += u'.' + extension;
  return path;
}

}  // namespace

IPrompt& Prompt() {
  return g_pPrompt != nullptr ? *g_pPrompt : QtPrompt();
}
void SetPrompt(IPrompt* prompt) {
  g_pPrompt = prompt;
}

// The previous pointer is read in the initializer list, before the body replaces it. Only the
// address of the prompt is taken here, so a prompt may pass itself while it is still being
// constructed.
CPromptScope::CPromptScope(IPrompt& prompt) : m_pPrompt(&prompt), m_pPrevious(g_pPrompt) {
  SetPrompt(m_pPrompt);
}

CPromptScope::~CPromptScope() {
  // If someone called SetPrompt in the meantime, that later choice stays in place.
  if (g_pPrompt == m_pPrompt) SetPrompt(m_pPrevious);
}

bool CanPrompt() {
  if (g_pPrompt != nullptr) return true;
  // The cast also fails for a plain QCoreApplication or QGuiApplication, which cannot show
  // widgets, and for no application at all.
  if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return false;
  const QString platform = QGuiApplication::platformName();
  return platform != u"offscreen" && platform != u"minimal";
}

QFont MessageBoxFont() {
  return QApplication::font("QMessageBox");
}

int MessageBox(const QString& text, unsigned type, QWidget* parent) {
  QString caption = QCoreApplication::applicationName();
  if (caption.isEmpty()) caption = QStringLiteral("Mero");
  return Prompt().MessageBox(text, caption, type, parent);
}

bool AskYesNoCautiously(const QString& text) {
  if (!CanPrompt()) return false;
  // MB_DEFBUTTON2 puts the default on the second button, here No. Comparing with IDYES makes every
  // other answer a no.
  return MessageBox(text, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
}

ReadOnlyChoice AskDeleteReadOnly(const QString& path) {
  if (!CanPrompt()) return ReadOnlyChoice::kKeep;
  // Without a slash lastIndexOf gives -1, so mid(0) keeps the whole path as the name.
  const QString name = path.mid(path.lastIndexOf(u'/') + 1);
  // No and Cancel stay apart for the caller: No keeps this file, while Cancel and any answer other
  // than Yes or No give kCancel.
  switch (Prompt().MessageBox(name + QStringLiteral(" is read olny. Do you want delete it?"),
                              QStringLiteral("Warning"), MB_YESNOCANCEL | MB_ICONQUESTION)) {
    case IDYES:
      return ReadOnlyChoice::kDelete;
    case IDNO:
      return ReadOnlyChoice::kKeep;
    default:
      return ReadOnlyChoice::kCancel;
  }
}

std::optional<QString> GetOpenFileName(const FileDialogRequest& request) {
  // Works on a copy, so the caller's request keeps its own multiple flag.
  FileDialogRequest single = request;
  single.multiple = false;
  const QStringList files = Prompt().GetOpenFileNames(single);
  if (files.isEmpty()) return std::nullopt;
  return files.front();
}

QString QtFileFilter(const QString& windowsFilter) {
  // "Text (*.txt)|*.txt|Alle (*.*)|*.*||" splits into four parts and two empty ones from the
  // closing bars. Once those are dropped, parts 0 and 1 form the first filter, 2 and 3 the second.
  QStringList parts = windowsFilter.split(u'|');
  while (!parts.isEmpty() && parts.back().isEmpty()) parts.pop_back();
  QStringList filters;
  // The bound i + 1 skips a last description that has no patterns: "ohne Muster||" leaves one part
  // and gives an empty filter.
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString description = parts[i];
    QStringList patterns = parts[i + 1].split(u';', Qt::SkipEmptyParts);
    for (QString& p : patterns) {
      p = p.trimmed();
      // On Windows "*.*" also matches names without a dot; as a Qt wildcard it would hide them.
      if (p == u"*.*") p = QStringLiteral("*");
    }
    // Qt reads the patterns from the parentheses of the description;
    // the description of the Windows form already carries them, possibly
    // with "*.*", so they are replaced by the real ones.
    const qsizetype open = description.lastIndexOf(u'(');
    if (open >= 0 && description.endsWith(u')')) description = description.left(open).trimmed();
    filters << description + QStringLiteral(" (") + patterns.join(u' ') + u')';
  }
  return filters.join(QStringLiteral(";;"));
}

// Only the type bits count, so icon and default button flags may be left in. A Yes/No box has no
// cancel button, hence No.
int CancelAnswerOf(unsigned type) {
  switch (type & MB_TYPEMASK) {
    case MB_OK:
      return IDOK;
    case MB_YESNO:
      return IDNO;
    case MB_ABORTRETRYIGNORE:
      return IDABORT;
    default:
      return IDCANCEL;  // OK/Cancel, Yes/No/Cancel, Retry/Cancel
  }
}

// --- Qt dialogs -------------------------------------------------------------

int CQtPrompt::MessageBox(const QString& text, const QString& caption, unsigned type,
                          QWidget* parent) {
  QMessageBox box(OwnerWindow(parent));
  box.setWindowTitle(caption);
  box.setText(text);
  // The icon is a number within its mask, not a set of single bits: 0x30 (warning) contains the
  // bits of 0x10 and 0x20, so the masked value has to be compared as a whole.
  switch (type & MB_ICONMASK) {
    case MB_ICONERROR:
      box.setIcon(QMessageBox::Critical);
      break;
    case MB_ICONQUESTION:
      box.setIcon(QMessageBox::Question);
      break;
    case MB_ICONWARNING:
      box.setIcon(QMessageBox::Warning);
      break;
    case MB_ICONINFORMATION:
      box.setIcon(QMessageBox::Information);
      break;
    default:
      break;
  }
  // Ties a button to the ID it answers. The index in choices is also the index in buttons below.
  struct Choice {
    QString text;
    int answer;
    QMessageBox::ButtonRole role;
  };
  // The order here is what MB_DEFBUTTON1 to 3 count. Where the buttons stand on screen is decided
  // by the style from their roles.
  std::vector<Choice> choices;
  const auto ok = Choice{QStringLiteral("OK"), IDOK, QMessageBox::AcceptRole};
  const auto cancel = Choice{QStringLiteral("Abbrechen"), IDCANCEL, QMessageBox::RejectRole};
  const auto yes = Choice{QStringLiteral("&Ja"), IDYES, QMessageBox::YesRole};
  const auto no = Choice{QStringLiteral("&Nein"), IDNO, QMessageBox::NoRole};
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
      choices = {ok, cancel};
      break;
    case MB_ABORTRETRYIGNORE:
      // This "Abbrechen" answers IDABORT, unlike the cancel choice above, which has the same
      // German word but answers IDCANCEL.
      choices = {{QStringLiteral("&Abbrechen"), IDABORT, QMessageBox::RejectRole},
                 {QStringLiteral("&Wiederholen"), IDRETRY, QMessageBox::AcceptRole},
                 {QStringLiteral("&Ignorieren"), IDIGNORE, QMessageBox::AcceptRole}};
      break;
    case MB_YESNOCANCEL:
      choices = {yes, no, cancel};
      break;
    case MB_YESNO:
      choices = {yes, no};
      break;
    case MB_RETRYCANCEL:
      choices = {{QStringLiteral("&Wiederholen"), IDRETRY, QMessageBox::AcceptRole}, cancel};
      break;
    // MB_OK and any type value without a case of its own end here, so choices always has at least
    // one entry.
    default:
      choices = {ok};
      break;
  }
  std::vector<QPushButton*> buttons;
  for (const Choice& c : choices) buttons.push_back(box.addButton(c.text, c.role));
  // MB_DEFBUTTON2 is 0x100, which shifts down to index 1. An index past the last button falls back
  // to the first: MB_OK with MB_DEFBUTTON3 gives 2, but there is one button, so 0 is used.
  const std::size_t def = ((type & MB_DEFMASK) >> 8);
  box.setDefaultButton(buttons[def < buttons.size() ? def : 0]);
  const int cancelAnswer = CancelAnswerOf(type);
  // Escape and the window's close button then act like a click on this button, which keeps closing
  // the box in line with CancelAnswerOf.
  for (std::size_t i = 0; i < choices.size(); ++i)
    if (choices[i].answer == cancelAnswer) box.setEscapeButton(buttons[i]);
  // For buttons added by text the result of exec() is not one of the ID values, so the answer is
  // found by comparing the clicked button.
  box.exec();
  for (std::size_t i = 0; i < buttons.size(); ++i)
    if (box.clickedButton() == buttons[i]) return choices[i].answer;
  // Reached when the box ended without a click on one of its buttons.
  return cancelAnswer;
}

QLocale GermanLocale() {
  return QLocale(QLocale::German, QLocale::Germany);
}

QVariant CGermanFileColumns::data(const QModelIndex& index, int role) const {
  // Null when the source is some other model; the base class then answers unchanged.
  const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
  // In QFileSystemModel column 1 is the size and column 3 the date of the last change. Other
  // columns and roles pass through.
  if (files && role == Qt::DisplayRole && (index.column() == 1 || index.column() == 3)) {
    // The file model understands only its own indexes, so the proxy's index is mapped before the
    // size or date is asked for.
    const QModelIndex source = mapToSource(index);
    if (index.column() == 1)
      return files->isDir(source) ? QVariant(QString())
                                  : QVariant(GermanLocale().formattedDataSize(files->size(source)));
    return GermanLocale().toString(files->lastModified(source), QLocale::ShortFormat);
  }
  return QIdentityProxyModel::data(index, role);
}

namespace {

// Qt's own file dialog, in German whatever the user's locale: its size and
// date columns through CGermanFileColumns (the file model formats them
// with the system's locale, which may be "C").
QStringList RunFileDialog(QWidget* parent, const QString& title, const QString& path,
                          const QString& filter, QFileDialog::FileMode mode,
                          QFileDialog::AcceptMode accept, QFileDialog::Options options) {
  QFileDialog dialog(OwnerWindow(parent), title, path, filter);
  dialog.setObjectName(QStringLiteral("FileDialog"));
  // The proxy model below takes effect only in Qt's own widget dialog, so the native one has to be
  // switched off first.
  dialog.setOptions(options | QFileDialog::DontUseNativeDialog);
  dialog.setFileMode(mode);
  dialog.setAcceptMode(accept);
  dialog.setLocale(GermanLocale());
  // The dialog is the parent and deletes the model with itself.
  dialog.setProxyModel(new CGermanFileColumns(&dialog));
  // An empty list is how the callers recognize a cancel.
  if (dialog.exec() != QDialog::Accepted) return {};
  return dialog.selectedFiles();
}

}  // namespace

QStringList CQtPrompt::GetOpenFileNames(const FileDialogRequest& request) {
  return RunFileDialog(request.parent, request.title, request.initialPath,
                       QtFileFilter(request.filter),
                       request.multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile,
                       QFileDialog::AcceptOpen, {});
}

std::optional<QString> CQtPrompt::GetSaveFileName(const FileDialogRequest& request) {
  QFileDialog::Options options;
  // Qt asks before replacing a file unless told not to, so the flag is passed on inverted.
  if (!request.overwritePrompt) options |= QFileDialog::DontConfirmOverwrite;
  const QStringList files = RunFileDialog(request.parent, request.title, request.initialPath,
                                          QtFileFilter(request.filter), QFileDialog::AnyFile,
                                          QFileDialog::AcceptSave, options);
  if (files.isEmpty() || files.front().isEmpty()) return std::nullopt;
  return AddDefaultExtension(files.front(), request.defaultExtension);
}

std::optional<QString> CQtPrompt::BrowseForFolder(const QString& title,
                                                  const QString& initialFolder, QWidget* parent) {
  const QStringList folders =
      RunFileDialog(parent, title, initialFolder, QString(), QFileDialog::Directory,
                    QFileDialog::AcceptOpen, QFileDialog::ShowDirsOnly);
  if (folders.isEmpty() || folders.front().isEmpty()) return std::nullopt;
  return folders.front();
}

// --- Scripted prompt ----------------------------------------------------------

CScriptedPrompt::CScriptedPrompt() = default;
CScriptedPrompt::~CScriptedPrompt() = default;

void CScriptedPrompt::AnswerMessage(int answer) {
  m_answers.push_back({Kind::MessageBox, answer, {}});
}
void CScriptedPrompt::AnswerFiles(QStringList files) {
  m_answers.push_back({Kind::OpenFile, 0, std::move(files)});
}
void CScriptedPrompt::AnswerFile(std::optional<QString> file) {
  // A cancel is stored as an empty list. The kind says SaveFile, but Take lets the answer serve an
  // open question too.
  m_answers.push_back({Kind::SaveFile, 0, file ? QStringList{*file} : QStringList()});
}
void CScriptedPrompt::AnswerFolder(std::optional<QString> folder) {
  m_answers.push_back({Kind::Folder, 0, folder ? QStringList{*folder} : QStringList()});
}

QStringList CScriptedPrompt::MessageTexts() const {
  QStringList texts;
  for (const Question& q : m_questions)
    if (q.kind == Kind::MessageBox) texts << q.text;
  return texts;
}

// Empties the script and the record; the prompt stays installed.
void CScriptedPrompt::Clear() {
  m_answers.clear();
  m_questions.clear();
  m_nUnexpected = 0;
}

// Looks at the front answer only. A misfit there blocks the answers behind it until a question of
// its kind comes: with a folder answer in front, a message box gets nothing and counts as
// unexpected, and the next folder question takes it.
std::optional<CScriptedPrompt::Answer> CScriptedPrompt::Take(Kind kind) {
  const auto isFile = [](Kind k) { return k == Kind::OpenFile || k == Kind::SaveFile; };
  if (!m_answers.empty()) {
    const Kind queued = m_answers.front().kind;
    if (queued == kind || (isFile(queued) && isFile(kind))) {
      Answer a = std::move(m_answers.front());
      m_answers.pop_front();
      return a;
    }
  }
  ++m_nUnexpected;
  return std::nullopt;
}

int CScriptedPrompt::MessageBox(const QString& text, const QString& caption, unsigned type,
                                QWidget*) {
  // Recorded before the queue is asked, so that unexpected questions appear in the list as well.
  m_questions.push_back({Kind::MessageBox, text, caption, type, {}, {}});
  // The scripted number is returned as it is, without a check that the box type has such a button.
  if (auto a = Take(Kind::MessageBox)) return a->message;
  return CancelAnswerOf(type);
}

QStringList CScriptedPrompt::GetOpenFileNames(const FileDialogRequest& request) {
  m_questions.push_back(
      {Kind::OpenFile, request.title, {}, 0, request.filter, request.initialPath});
  // A single choice gets at most the first scripted file, as the real picker would give; a
  // scripted cancel stays an empty list.
  if (auto a = Take(Kind::OpenFile)) return request.multiple ? a->files : a->files.mid(0, 1);
  return {};
}

std::optional<QString> CScriptedPrompt::GetSaveFileName(const FileDialogRequest& request) {
  m_questions.push_back(
      {Kind::SaveFile, request.title, {}, 0, request.filter, request.initialPath});
  if (auto a = Take(Kind::SaveFile)) {
    if (a->files.isEmpty()) return std::nullopt;
    // Same completion as in CQtPrompt, so a script may name a file without its extension.
    return AddDefaultExtension(a->files.front(), request.defaultExtension);
  }
  return std::nullopt;
}

std::optional<QString> CScriptedPrompt::BrowseForFolder(const QString& title,
                                                        const QString& initialFolder, QWidget*) {
  m_questions.push_back({Kind::Folder, title, {}, 0, {}, initialFolder});
  // A scripted cancel and a missing answer both give nullopt, but only the missing one raises the
  // count of unexpected questions.
  if (auto a = Take(Kind::Folder); a && !a->files.isEmpty()) return a->files.front();
  return std::nullopt;
}

}  // namespace ui
