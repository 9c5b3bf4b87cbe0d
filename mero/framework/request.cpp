/*
 * Hands out request type ids on first use and runs progress requests in two passes. The same
 * request goes through the handler twice: first its AppliesTo counts and refuses the entries, then
 * it accepts them until the popup is cancelled. The request only borrows the popup for the run.
 */
#include "mero/framework/request.h"

CTreeTypeIdCounter& CTreeTypeIdCounter::Instance() {
  static CTreeTypeIdCounter counter;
  return counter;
}

int MeroTakeTypeId(int& slot) {
  // Zero means no id yet; ids from the counter start at 1002, so a filled slot keeps its id.
  if (slot == 0) slot = CTreeTypeIdCounter::Instance().NextId();
  return slot;
}

CTreeRequest::~CTreeRequest() = default;

BOOL CTreeRequest::AppliesTo(CTreeEntry* /*entry*/) {
  return TRUE;
}

CTreeUpRequest::~CTreeUpRequest() = default;

CProgressRequest::CProgressRequest() = default;
CProgressRequest::~CProgressRequest() = default;

BOOL CProgressRequest::AppliesTo(CTreeEntry* /*entry*/) {
  if (m_nCounting) {
    ++m_nCount;
    return FALSE;
  }
  if (!m_pPopup) return TRUE;
  if (m_pPopup->IsCancelled()) return FALSE;
  m_pPopup->SetPos(m_nCount);
  m_pPopup->ShowIfHidden();
  m_pPopup->SetText(m_strTextPrefix + QLatin1Char(' ') + QString::number(m_nCount));
  return TRUE;
}

void CProgressRequest::ShowTextPrefix(QString prefix) {
  m_strTextPrefix = std::move(prefix);
  if (m_pPopup) m_pPopup->SetText(m_strTextPrefix + QLatin1Char(' ') + QString::number(m_nCount));
}

BOOL RunProgressRequest(CProgressRequest& request,
                        const std::function<BOOL(CTreeRequest&)>& handle) {
  std::unique_ptr<IProgressPopup> popup = CreateProgressPopup(request.GetTitle());
  request.SetPopup(popup.get());
  BOOL result = TRUE;
  try {
    // Both are set anew because a run with a work pass leaves the counting flag at 0, and a second
    // run must count first.
    request.SetCount(0);
    request.SetCounting(1);
    handle(request);
    if (request.GetCount() > 0) {
      popup->SetRange(0, request.GetCount(), 1);
      request.SetCounting(0);
      request.SetCount(0);
      handle(request);
    }
    result = popup->IsCancelled() ? FALSE : TRUE;
  } catch (...) {
    // The popup dies with the run; the request must not keep pointing at it.
    request.SetPopup(nullptr);
    throw;
  }
  request.SetPopup(nullptr);
  return result;
}
