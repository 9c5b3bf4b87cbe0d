// The document/view core that the tree document stands on: a document
// with its views, its modified flag, path and title, and the update
// broadcast through which views learn of changes. Views are interfaces
// here; the user interface's windows implement them.
//
// Questions to the user (save prompts, delete confirmations) are message
// boxes of the one prompt seam (platform/ui/prompt.h); a box that nobody
// answers gives its cautious answer (No, Cancel). Error reports go to the
// error window. A command is abandoned quietly with CUserException
// (platform/mfc/exception.h) once the user has been told why.
#pragma once

#include "platform/mfc/exception.h"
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
  // does not fit; the message goes to the error report.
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

// The framework's questions and its error report. The questions are the
// program's message boxes (ui::MessageBox with a question icon, so they go
// through the one prompt seam and a test's scripted prompt answers them);
// the report goes to the error window (ReportError of the services), which
// shows the message as its caption and the description inside, and with
// the countdown flag closes itself after five seconds.
PromptAnswer AskYesNo(const QString& text);
// helpContext names the question's help topic (kept for the callers).
PromptAnswer AskYesNoCancel(const QString& text, UINT helpContext);
void ReportFrameworkError(const QString& description, const QString& message, BOOL countdown);
