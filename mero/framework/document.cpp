/*
 * Links documents with their views, loads and saves documents through file archives, and asks the
 * user before changes are lost. The link is kept on both sides: the document lists the view and
 * the view points back, and whichever goes first clears the other side. Open, save and close
 * report success as a BOOL, and failures other than CUserException go to the error report.
 */
#include "mero/framework/document.h"

#include "mero/services/error_window.h"
#include "platform/mfc/archive.h"
#include "platform/ui/prompt.h"

#include <algorithm>

CView::~CView() {
  if (m_pDocument) m_pDocument->RemoveView(this);
}

// Clears the back pointers, so that a view that outlives the document does not call RemoveView on
// a dead one.
CDocument::~CDocument() {
  for (CView* view : m_views) view->m_pDocument = nullptr;
}

void CDocument::AddView(CView* view) {
  if (!view || std::find(m_views.begin(), m_views.end(), view) != m_views.end()) return;
  // A view belongs to one document at a time, so it leaves the old one before it joins this one.
  if (view->m_pDocument) view->m_pDocument->RemoveView(view);
  m_views.push_back(view);
  view->m_pDocument = this;
}

void CDocument::RemoveView(CView* view) {
  auto it = std::find(m_views.begin(), m_views.end(), view);
  if (it == m_views.end()) return;
  m_views.erase(it);
  view->m_pDocument = nullptr;
}

void CDocument::UpdateAllViews(CView* sender, LPARAM hint, CObject* hintObject) {
  // A view may add or remove views while it is told: work on a copy and
  // skip views that left meanwhile.
  const std::vector<CView*> views = m_views;
  for (CView* view : views) {
    if (view == sender) continue;
    if (std::find(m_views.begin(), m_views.end(), view) == m_views.end()) continue;
    view->OnUpdate(sender, hint, hintObject);
  }
}

BOOL CDocument::OnNewDocument() {
  DeleteContents();
  SetModifiedFlag(FALSE);
  return TRUE;
}

BOOL CDocument::OnOpenDocument(const QString& path) {
  // Empties the document before loading, and again on failure, so that no half-read contents
  // remain.
  DeleteContents();
  try {
    CArchive ar = CArchive::ForFile(path, CArchive::load);
    Serialize(ar);
    ar.Close();
  } catch (const CUserException&) {
    DeleteContents();  // the user has been told already
    return FALSE;
  } catch (const CException& e) {
    DeleteContents();
    ReportFrameworkError(path, e.GetErrorMessage(), FALSE);
    return FALSE;
  }
  // Path and flag are set only after a complete load.
  SetPathName(path);
  SetModifiedFlag(FALSE);
  return TRUE;
}

BOOL CDocument::OnSaveDocument(const QString& path) {
  try {
    CArchive ar = CArchive::ForFile(path, CArchive::store);
    Serialize(ar);
    ar.Close();
  } catch (const CUserException&) {
    return FALSE;  // the user has been told already
  } catch (const CException& e) {
    ReportFrameworkError(path, e.GetErrorMessage(), FALSE);
    return FALSE;
  }
  // The path name is not changed here, so saving under another path leaves GetPathName as it was.
  SetModifiedFlag(FALSE);
  return TRUE;
}

void CDocument::OnCloseDocument() {
  DeleteContents();
}

BOOL CDocument::CanCloseFrame(CFrameWnd* /*frame*/) {
  return SaveModified();
}

BOOL CDocument::DoFileSave() {
  if (m_strPathName.isEmpty()) return FALSE;
  return OnSaveDocument(m_strPathName);
}

// TRUE means that closing may go on: nothing was changed, the user chose No, or saving worked. Yes
// without a path name gives FALSE, because DoFileSave has no file to write to.
BOOL CDocument::SaveModified() {
  if (!IsModified()) return TRUE;
  switch (AskYesNoCancel(m_strTitle, 0)) {
    case PromptAnswer::Yes:
      return DoFileSave();
    case PromptAnswer::No:
      return TRUE;
    case PromptAnswer::Cancel:
      break;
  }
  return FALSE;
}

PromptAnswer AskYesNo(const QString& text) {
  return ui::MessageBox(text, ui::MB_YESNO | ui::MB_ICONQUESTION) == ui::IDYES ? PromptAnswer::Yes
                                                                               : PromptAnswer::No;
}

PromptAnswer AskYesNoCancel(const QString& text, UINT /*helpContext*/) {
  switch (ui::MessageBox(text, ui::MB_YESNOCANCEL | ui::MB_ICONQUESTION)) {
    case ui::IDYES:
      return PromptAnswer::Yes;
    case ui::IDNO:
      return PromptAnswer::No;
    // Whatever is neither Yes nor No counts as Cancel.
    default:
      return PromptAnswer::Cancel;
  }
}

void ReportFrameworkError(const QString& description, const QString& message, BOOL countdown) {
  ReportError(description, message, countdown);
}
