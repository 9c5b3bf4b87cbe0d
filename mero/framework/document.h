// The document/view core that the tree document stands on: a document
// with its views, its modified flag, path and title, and the update
// broadcast through which views learn of changes. Views are interfaces
// here; the user interface's windows implement them.
//
// Questions to the user (save prompts, delete confirmations, error
// reports) go through one prompt interface that the user interface
// installs and tests replace; without one nothing is asked and the
// cautious answer is taken (No, Cancel).
#pragma once

#include "platform/mfc/object.h"
#include "platform/win/win_types.h"

#include <QString>

#include <vector>

class CArchive;
class CDocument;

class CView {
 public:
  virtual ~CView();
  // hint: the update code; hintObject: the hint object or null.
  virtual void OnUpdate(CView* sender, LPARAM hint, CObject* hintObject) = 0;
  CDocument* GetDocument() const { return m_pDocument; }

 private:
  friend class CDocument;
  CDocument* m_pDocument = nullptr;
};

// The frame a document is shown in; only named by CanCloseFrame.
class CFrameWnd;

class CDocument : public CObject {
 public:
  ~CDocument() override;

  // Views are not owned; a view removes itself before it goes.
  void AddView(CView* view);
  void RemoveView(CView* view);
  const std::vector<CView*>& GetViews() const { return m_views; }
  // Every view except sender gets OnUpdate (sender, hint, object).
  void UpdateAllViews(CView* sender, LPARAM hint = 0, CObject* hintObject = nullptr);

  virtual void SetModifiedFlag(BOOL modified = TRUE) { m_bModified = modified; }
  virtual BOOL IsModified() { return m_bModified; }

  const QString& GetPathName() const { return m_strPathName; }
  virtual void SetPathName(const QString& path) { m_strPathName = path; }
  const QString& GetTitle() const { return m_strTitle; }
  virtual void SetTitle(const QString& title) { m_strTitle = title; }

  virtual void DeleteContents() {}
  // New document: DeleteContents, not modified. TRUE.
  virtual BOOL OnNewDocument();
  // Loads the file through a file archive (DeleteContents first). FALSE,
  // with the document emptied, when the file cannot be read or its data
  // does not fit; the message goes to the prompt's error report.
  virtual BOOL OnOpenDocument(const QString& path);
  // Stores into the file (written safely: the old file stays on failure).
  virtual BOOL OnSaveDocument(const QString& path);
  virtual void OnCloseDocument();
  virtual BOOL CanCloseFrame(CFrameWnd* frame);
  // Saves under the path name; FALSE without one or when writing fails.
  virtual BOOL DoFileSave();
  virtual BOOL SaveModified();

 protected:
  CDocument() = default;

 private:
  std::vector<CView*> m_views;
  BOOL m_bModified = FALSE;
  QString m_strPathName;
  QString m_strTitle;
};

enum class PromptAnswer { Yes, No, Cancel };

class IFrameworkPrompt {
 public:
  virtual ~IFrameworkPrompt();
  // A question with Yes and No (question icon).
  virtual PromptAnswer AskYesNo(const QString& text) = 0;
  // A question with Yes, No and Cancel; helpContext names its help topic.
  virtual PromptAnswer AskYesNoCancel(const QString& text, UINT helpContext) = 0;
  // The error report: message as caption, description inside; with the
  // countdown flag the window closes itself after five seconds.
  virtual void ReportError(const QString& description, const QString& message, BOOL countdown) = 0;
};

// What answers when no prompt is installed: the questions are the
// program's message boxes (ui::MessageBox, so they go through the
// installed ui::IPrompt, a test's scripted one included), the reports go
// to the error window (ReportError of the services).
class CDefaultFrameworkPrompt : public IFrameworkPrompt {
 public:
  PromptAnswer AskYesNo(const QString& text) override;
  PromptAnswer AskYesNoCancel(const QString& text, UINT helpContext) override;
  void ReportError(const QString& description, const QString& message, BOOL countdown) override;
};

// The installed prompt (not owned; null uninstalls, and the default
// prompt above answers). GetFrameworkPrompt answers the installed one, null
// when none is.
void SetFrameworkPrompt(IFrameworkPrompt* prompt);
IFrameworkPrompt* GetFrameworkPrompt();
PromptAnswer AskYesNo(const QString& text);
PromptAnswer AskYesNoCancel(const QString& text, UINT helpContext);
void ReportFrameworkError(const QString& description, const QString& message, BOOL countdown);

// Thrown to abandon a command quietly after the user was told why (the
// framework's user exception).
class CUserException : public std::exception {
 public:
  const char* what() const noexcept override { return "user exception"; }
};
